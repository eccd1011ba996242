#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/single_instance.h"

namespace tellomi {

// One of the maker's games, from assets/promotion/games.json.
struct PromotedItem {
  std::string id;           // short name used in event names
  std::string name;
  std::string packageName;  // store identifier
  float starRate = 0;
  std::string icon;  // picture under assets/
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

  void Fields(FieldVisitor& v) override;
  void Awake() override;
  void OnDestroy() override;
  void OnApplicationFocus(bool focused) override;

  void LoadDataGame();
  void GetCurrentPackage();
  // A per-screen house ad: shown from `levelShow` on, while a game is promoted.
  bool Show(PromoteType type, int level);
  bool Show(PromoteType type);
  void OpenUrl();

  static const char* TypeName(PromoteType type);
};

}  // namespace tellomi
