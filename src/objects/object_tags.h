#pragma once

#include <cstdint>
#include <string_view>

namespace tellomi {

// The tags and layers that level objects carry and that the game's code tests. Tags are
// compared by exact text; each object carries one.
namespace tags {
// Saw blades and other cutting hazards (trigger colliders): a figure they enter dies, unless
// the object also carries a Bomb.
inline constexpr std::string_view kSaw = "Saw";
// Balls burst on it, glassware breaks on it.
inline constexpr std::string_view kSpike = "Spike";
// Stick figures: a waiting figure touched by one on the rope joins it.
inline constexpr std::string_view kHuman = "Human";
inline constexpr std::string_view kTnt = "TNT";
inline constexpr std::string_view kBall = "Ball";
inline constexpr std::string_view kBalloon = "Balloon";
inline constexpr std::string_view kBlock = "Block";
inline constexpr std::string_view kGround = "Ground";
inline constexpr std::string_view kStick = "Stick";
inline constexpr std::string_view kBox = "Box";
inline constexpr std::string_view kGlass = "Glass";
inline constexpr std::string_view kUnderwater = "Underwater";
inline constexpr std::string_view kCoinUi = "CoinUI";
}  // namespace tags

// Layer names of assets/project.json that the game relies on.
namespace layers {
// Stick figures; arrows and bullets kill what they enter on it.
inline constexpr std::string_view kHuman = "Human";
// The screen-edge walls.
inline constexpr std::string_view kBackGround = "BackGround";
// Circles the rope wraps around; only the rope's collider meets them.
inline constexpr std::string_view kObstacle = "Obstacle";
// Everything else a level places: blocks, saws, hazards, mechanisms.
inline constexpr std::string_view kLevelObject = "LevelObject";
}  // namespace layers

// What a beam stops at when the level gives no mask of its own: figures, level objects, pegs,
// the walls and untagged scenery on Default.
uint32_t DefaultBeamMask();

}  // namespace tellomi
