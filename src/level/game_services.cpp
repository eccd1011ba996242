/*
 * Passes calls from the level side to handlers held in one shared table of slots, so that the
 * level runs with or without them. Each wrapper tests its slot on every call, so handlers can come
 * and go at run time. For an empty slot it logs, stays silent or returns a plain "no".
 */
#include "level/game_services.h"

#include <set>
#include <string>
#include <utility>

#include "platform/core/log.h"

namespace tellomi {

namespace {

std::set<std::string>& Reported() {
  static std::set<std::string> names;
  return names;
}

// Only the first call to a missing service is worth a line; later ones would flood the log.
void Missing(const char* slot, std::string_view what) {
  // The slot name alone is the key: after a line for background 3, a call for background 4 logs
  // nothing.
  if (Reported().insert(slot).second) LogInfo("{}: no service yet ({})", slot, what);
}

}  // namespace

GameServices& Services() {
  static GameServices services;
  return services;
}

void ResetGameServices() {
  // Both are emptied, so after a reset each missing slot logs its first call again.
  Services() = GameServices{};
  Reported().clear();
}

namespace game_services {

void SetBackground(int index, bool premium, bool allowEvent) {
  if (auto& f = Services().setBackground) return f(index, premium, allowEvent);
  Missing("setBackground", fmt::format("background {} premium {}", index, premium));
}

void DeactivateAllBullets() {
  if (auto& f = Services().deactivateAllBullets) return f();
  Missing("deactivateAllBullets", "bullets");
}

void LogEvent(std::string_view name) {
  if (auto& f = Services().logEvent) return f(name);
  // Not filtered through Missing, so without a handler each event still gets its own line.
  LogInfo("event {}", name);
}

void LogLevel(int level, GameMode mode) {
  if (auto& f = Services().logLevel) return f(level, mode);
  LogInfo("level start {} {}", level, ModeName(mode));
}

void LogInternet(int chapter) {
  if (auto& f = Services().logInternet) return f(chapter);
  Missing("logInternet", fmt::format("chapter {}", chapter));
}

void ShowRewardedAd(std::function<void(bool)> done) {
  if (auto& f = Services().showRewardedAd) return f(std::move(done));
  LogInfo("rewarded advertisement: no ad service, not granted");
  // The refusal arrives before this function returns, so callers must be ready for the callback
  // inside their own call.
  if (done) done(false);
}

bool ShowInterstitialAd() {
  if (auto& f = Services().showInterstitialAd) return f();
  Missing("showInterstitialAd", "interstitial not shown");
  return false;
}

void SetInterstitialTimer(float seconds) {
  if (auto& f = Services().setInterstitialTimer) return f(seconds);
  Missing("setInterstitialTimer", fmt::format("{} s", seconds));
}

bool IsCrossPromoShowing() {
  auto& f = Services().isCrossPromoShowing;
  // An empty slot counts as not showing.
  return f && f();
}

void CloseCrossPromo() {
  if (auto& f = Services().closeCrossPromo) f();
}

void RunSkinTrial(int level) {
  if (auto& f = Services().runSkinTrial) return f(level);
  Missing("runSkinTrial", fmt::format("level {}", level));
}

void SkinChanged() {
  if (auto& f = Services().skinChanged) f();
}

}  // namespace game_services
}  // namespace tellomi
