#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/scene/component.h"
#include "platform/scene/single_instance.h"

namespace tellomi {

class GameObject;

// One of the maker's games, from assets/promotion/games.json.
struct PromotedItem {
  std::string id;           // short name used in event names
  std::string name;
  std::string packageName;  // store identifier
  float starRate = 0;
  std::string icon;    // picture under assets/
  std::string poster;  // the tall advertisement picture (house interstitial, home)
  std::string banner;  // the wide one (house banner, panels)
  bool isInstalled = false;
};

// Chooses the maker's game to advertise: the first of the list that is not installed. The
// house advertisements of the screens and of the ad chain show it.
class PromoteController final : public Component, public SingleInstance<PromoteController> {
 public:
  enum class PromoteType { Home = 0, End, Pause, Setting, Quit, Banner, Inter, Reward, Win };

  std::string gamesFile = "promotion/games.json";
  std::vector<PromotedItem> listGames;
  std::string currentPackage;
  std::string currentName;
  int index = -1;
  std::string currentPos;
  int levelShow = 30;
  // House ads that advertise this game itself, shown without a promoted game or at random.
  std::vector<GameObject*> adsOfflineInter;
  std::vector<GameObject*> adsOfflineBanner;

  void Fields(FieldVisitor& v) override;
  void Awake() override;
  void OnDestroy() override;
  void OnApplicationFocus(bool focused) override;

  void LoadDataGame();
  void GetCurrentPackage();
  // A per-screen house ad: shown from `levelShow` on, while a game is promoted.
  bool Show(PromoteType type, int level);
  bool Show(PromoteType type);
  // The house banner and interstitial of the ad chain; the interstitial throws when it has
  // nothing to show.
  bool ShowBannerAds();
  void HideBannerAds();
  void ShowInterAds();
  void CloseInterAds();
  bool IsInterShowing() const;
  void BannerClick();
  void InterClick();
  void OpenUrl();
  // Hides every house ad showing.
  void Reset();

  // The prepared ads of a position, one per game in list order (built on first use, once the
  // screens exist).
  const std::vector<GameObject*>& Ads(PromoteType type);
  GameObject* Current(PromoteType type) const { return current_[static_cast<int>(type)]; }
  nlohmann::json DumpState() const;

  static const char* TypeName(PromoteType type);

 private:
  void BuildAds();
  void ShowAt(PromoteType type, GameObject* ad);
  void Hide(PromoteType type);

  bool built_ = false;
  std::array<std::vector<GameObject*>, 9> ads_;
  std::array<GameObject*, 9> current_{};
};

}  // namespace tellomi
