#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "level/level_data.h"

namespace tellomi {

// The outside services that the level and the game flow call but that are built elsewhere: the
// background (BackGroundManager), the bullet pool, analytics
// (FireBaseManager), advertisements (MasterControl), cross-promotion, the skin trial and the home
// screen's figures. Declared here, at the bottom of the game, so that the level side can call
// them without knowing the screens and services above it. Each service fills its own slot when
// its object is created and clears it when it goes; an empty slot logs the call and does nothing
// (a rewarded advertisement is then not granted).
struct GameServices {
  // The level's background: picture `index`, premium variant, event decoration allowed.
  std::function<void(int index, bool premium, bool allowEvent)> setBackground;
  // Every bullet of the bullet pool deactivated.
  std::function<void()> deactivateAllBullets;
  // Analytics: a named event, and a level start.
  std::function<void(std::string_view name)> logEvent;
  std::function<void(int level, GameMode mode)> logLevel;
  // The network state at the end of a Normal chapter.
  std::function<void(int chapter)> logInternet;
  // A rewarded advertisement; the callback gets true when it was watched to the end.
  std::function<void(std::function<void(bool)> done)> showRewardedAd;
  // While above 0, no interstitial may start.
  std::function<void(float seconds)> setInterstitialTimer;
  // An interstitial through the advertisement chain; false when the ad layer refused it.
  std::function<bool()> showInterstitialAd;
  // The cross-promotion interstitial, which the back key closes first.
  std::function<bool()> isCrossPromoShowing;
  std::function<void()> closeCrossPromo;
  // The level-start skin trial followed by the trial check, at a Normal level's set-up.
  std::function<void(int level)> runSkinTrial;
  // The crowd changed its skin; the home screen's figures follow.
  std::function<void()> skinChanged;
};

GameServices& Services();
// Empties every slot; for tests.
void ResetGameServices();

// Callers use these: they forward to the slot, or log once per slot when it is empty.
namespace game_services {
void SetBackground(int index, bool premium, bool allowEvent);
void DeactivateAllBullets();
void LogEvent(std::string_view name);
void LogLevel(int level, GameMode mode);
void LogInternet(int chapter);
void ShowRewardedAd(std::function<void(bool)> done);
void SetInterstitialTimer(float seconds);
bool ShowInterstitialAd();
bool IsCrossPromoShowing();
void CloseCrossPromo();
void RunSkinTrial(int level);
void SkinChanged();
}  // namespace game_services

}  // namespace tellomi
