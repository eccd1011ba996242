#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/wall_clock.h"
#include "platform/scene/component.h"
#include "platform/scene/single_instance.h"
#include "screens/framework/panel.h"

namespace tellomi {

class Animator;
class ParticleSystem;
class SkeletonAnimation;
namespace ui {
class Image;
class Text;
}  // namespace ui

// The panel after a won level: stores the stars, pays 5 coins for each star above the level's
// best, plays the stars one after another and offers exactly one bonus (more coins, a skin
// trial or free coins) for a rewarded advertisement. The next and replay buttons come after a
// short delay.
class WinGamePanel final : public Panel, public SingleInstance<WinGamePanel> {
 public:
  static constexpr float kButtonsDelay = 1.6f;
  static constexpr float kButtonsDelayWithCoins = 2.7f;
  static constexpr float kExtraCoinsDelay = 1.3f;
  static constexpr float kFirstStarDelay = 0.1f;
  static constexpr double kConnectionCheckGap = 60;
  static constexpr float kTrialChance = 0.1f;

  GameObject* replayButton = nullptr;
  GameObject* nextLevelButton = nullptr;
  GameObject* x2CoinButton = nullptr;
  GameObject* freeCoinBtn = nullptr;
  GameObject* freeTrialBtn = nullptr;
  GameObject* coinUI = nullptr;
  GameObject* completedUI = nullptr;
  std::vector<GameObject*> listStarUI;
  std::vector<GameObject*> listFadedStar;
  ui::Text* levelText = nullptr;
  ui::Text* coinText = nullptr;
  std::vector<ParticleSystem*> fireworks;
  SkeletonAnimation* groupAni = nullptr;
  std::string winSFX = "win";
  std::string clapSFX = "clap";
  GameObject* starObj = nullptr;
  ui::Image* planeImg = nullptr;
  std::string plane1Sprite;
  std::string plane2Sprite;
  ui::Image* freeTrialSkinImg = nullptr;
  std::vector<std::string> freeTrialSkinSprites;
  // The last successful connection check before a challenge level; an hour back at first.
  WallClock::TimePoint lastCheckTime;
  ui::Text* coinTextTop = nullptr;
  int currentFreeSkinID = 0;
  // 1: the offer adds the earned coins once more (X2); 4: four times more (X5).
  int extraCoin = 1;
  ui::Text* XCoinText = nullptr;
  int last = -1;
  int earnedCoin = 0;

  void Fields(FieldVisitor& v) override;
  bool Call(std::string_view method, const MessageArg& arg) override;
  void Awake() override;
  void OnDestroy() override;

  void Active() override;
  void Init() override;
  void SetUp() override;
  void Deactive() override;
  void Close() override;

  void OnNextLevelButton();
  void OnClickReplayButton();
  void OnClickX2CoinButton();
  void GetFreeTrial();
  void OnWatchAd();
  // The coin flight of `earn` coins once the cross-promotion is out of the way.
  void DisplayCoin(int earn);
  // The offered trial, granted once its advertisement was watched.
  void StartTrial(int skin);

 private:
  Sequence ShowButtonsLater(float seconds);
  Sequence FirstStarLater();
  Sequence ExtraCoins();
  Sequence DisplayCoinSequence(int earn);
  void OfferBonus(int previousStars);
  void GrantExtraCoins();
  void GoOn();
  // The top bar's coin count when it shows, else the panel's own.
  void TakeCounter();

  GameObject* ownCounter_ = nullptr;
  ui::Text* ownCoinText_ = nullptr;
};

// One star of the win panel. Its appear animation calls Sound(), HideFadedStar() and, at its
// end, Active(), which passes on to the next star while the level earned it.
class StarImgWinGame final : public Component {
 public:
  int idStar = 1;
  StarImgWinGame* next = nullptr;
  // Taken when the star starts.
  Animator* anim = nullptr;
  GameObject* fadedStar = nullptr;

  void Fields(FieldVisitor& v) override;
  bool Call(std::string_view method, const MessageArg& arg) override;
  void Start() override;

  void Sound();
  void HideFadedStar();
  void Active();
};

// One firework of the end-of-chapter display; its animation calls the operations.
class FireWorkEndGameController final : public Component {
 public:
  ParticleSystem* par = nullptr;
  ParticleSystem* trail = nullptr;
  bool isSound = false;

  void Fields(FieldVisitor& v) override;
  bool Call(std::string_view method, const MessageArg& arg) override;

  void FlySound();
  void Active();
  void Yay();
  void HideObject();
};

}  // namespace tellomi
