/*
 * Passes promotion requests to a handler installed at run time and plays the star effect, falling
 * back to a log line when either is missing.
 */
#include "screens/screen_services.h"

#include <set>
#include <string>

#include "platform/core/log.h"
#include "platform/animation/particles.h"
#include "platform/scene/game_object.h"
#include "presentation/effects.h"
#include "screens/coins/coin_controller.h"

namespace tellomi::screen_services {

namespace {

// insert() reports true only for a new text, so "promotion home" and "promotion pause" are each
// logged once per run, whatever the level.
void Once(const std::string& what) {
  static std::set<std::string> told;
  if (told.insert(what).second) LogInfo("{}: no service yet", what);
}

}  // namespace

// A function-local static is built on first use, so a handler can be set even during another
// file's static initialization.
static std::function<void(std::string_view, int)>& PromotionHandler() {
  static std::function<void(std::string_view, int)> handler;
  return handler;
}

void SetPromotionHandler(std::function<void(std::string_view place, int level)> handler) {
  PromotionHandler() = std::move(handler);
}

void ShowPromotion(std::string_view place, int level) {
  if (PromotionHandler()) return PromotionHandler()(place, level);
  Once("promotion " + std::string(place));
}

void StarParticle(GameObject& star) {
  ParticleController* sparkles = ParticleController::Instance();
  if (!sparkles || !sparkles->starParticle) return Once("star particle");
  // An interface star: the world sparkle follows it on screen.
  if (auto* follow = sparkles->starParticle->GetComponent<FollowUiElement>()) {
    // The target is set and followed before playing, so the effect starts at this star, not the
    // previous one.
    follow->target = &star;
    follow->Follow();
    sparkles->starParticle->Object().SetActive(true);
    sparkles->starParticle->Play();
    return;
  }
  sparkles->ActiveStarParticle(star);
}

}  // namespace tellomi::screen_services
