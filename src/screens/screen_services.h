#pragma once

#include <functional>
#include <string_view>

namespace tellomi {

class GameObject;

// Services the screens call that are built elsewhere and not in the game yet: the
// cross-promotion placements and the effect particles. Each logs its call once per kind and
// otherwise does nothing.
namespace screen_services {
// The cross-promotion's placement ("home", "pause", "win", "end" with the current Normal level;
// "setting", "quit" without one).
void ShowPromotion(std::string_view place, int level);
// The cross-promotion fills this when it starts; empty: the call is logged once.
void SetPromotionHandler(std::function<void(std::string_view place, int level)> handler);
// The star particle at a win panel star.
void StarParticle(GameObject& star);
}  // namespace screen_services

}  // namespace tellomi
