/*
 * Applies the coin rules to the balance stored by PrefInfo. Spend refuses to go below 0, ForWin
 * only computes and leaves the payment to its caller, and ConvertEarnedStarsOnce pays for stored
 * stars a single time.
 */
#include "screens/coins/coins.h"

#include "level/level_rules.h"
#include "progress/pref_info.h"
#include "progress/pref_values.h"
#include "progress/prefs.h"

namespace tellomi::coins {

int32_t Balance() {
  return PrefInfo::GetCoin();
}

int32_t Add(int32_t amount) {
  PrefInfo::SetCoin(PrefInfo::GetCoin() + amount);
  return PrefInfo::GetCoin();
}

bool Spend(int32_t price) {
  const int32_t left = PrefInfo::GetCoin() - price;
  if (left < 0) return false;
  PrefInfo::SetCoin(left);
  return true;
}

// Only newly gained stars pay: going from 1 to 3 gives 5 * 2 = 10, and an equal or lower result
// gives 0.
int32_t ForWin(int32_t previousStars, int32_t stars) {
  return previousStars < stars ? kPerStar * (stars - previousStars) : 0;
}

int32_t ConvertEarnedStarsOnce(
    const std::function<void(const std::string& title, const std::string& text)>& show) {
  const PrefKey done = KeyOf(PrefId::CheckStarCoin);
  if (ReadInt(done) == 1) return 0;
  PrefBatch batch;  // coins paid once: the payment and its mark go together
  int32_t stars = 0;
  const int32_t total = LevelRules::GetTotalLevel(GameMode::Normal);
  for (int32_t level = 1; level <= total; ++level)
    stars += Prefs().GetStar(level, GameMode::Normal);
  int32_t added = 0;
  if (stars > 0) {
    added = kPerStar * stars;
    if (show)
      show("MESSAGE", "Introducing new COIN system!!\nYou have " + std::to_string(stars) +
                          " stars\nSo you've earned: " + std::to_string(added) + " coins");
    Add(added);
  }
  // Written even when no stars were found, so stars earned later are not converted as well.
  WriteInt(done, 1);
  return added;
}

}  // namespace tellomi::coins
