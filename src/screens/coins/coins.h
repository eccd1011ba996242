#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace tellomi {

// The coin balance ("Coin") and the rules that change it. Every change reads and writes the
// store; nothing keeps the balance between calls.
namespace coins {

constexpr int32_t kPerStar = 5;
constexpr int32_t kFreeCoins = 100;
// At most this many coin icons fly for one reward; the rest is added to the counter at once.
constexpr int32_t kMaxFlying = 15;

int32_t Balance();
// Adds `amount` (never below 0 in effect) and returns the new balance.
int32_t Add(int32_t amount);
// Takes `price` unless the balance would fall below 0; false (and nothing changes) then.
bool Spend(int32_t price);
// Coins for a win with `stars` on a level whose stored best was `previousStars`.
int32_t ForWin(int32_t previousStars, int32_t stars);

// The one-time conversion of the stars of every Normal level into coins. Runs once per install
// ("CheckStarCoin"); with stars earned it adds 5 per star and hands the message to `show`.
// Returns the coins added.
int32_t ConvertEarnedStarsOnce(
    const std::function<void(const std::string& title, const std::string& text)>& show);

}  // namespace coins
}  // namespace tellomi
