/*
 * Checks the per-mode level lists, the arithmetic on level numbers and chapters, and the star
 * totals of a chapter. A DataLoader builds one Data list per game mode; its records count from 1
 * and are chained through next, and lookups hand out the list's own shared records. The LevelRules
 * tests are plain tables of input and expected result. The star tests write through PrefInfo1 or
 * straight to the store and read the sum back.
 */
#include "level/level_data.h"

#include <string>

#include "level/level_rules.h"
#include "progress/chapter_stars.h"
#include "progress/pref_info.h"
#include "progress_fixture.h"

namespace tellomi {
namespace {

using LevelRules::GetTotalLevel;

class LevelListsTest : public ProgressTest {
 protected:
  DataLoader loader_;
};

TEST_F(LevelListsTest, NormalListClampsPastTheEndAndChainsByNext) {
  const Data& normal = loader_.Load()[0];
  ASSERT_EQ(normal.Count(), 252);

  // Lookups count from 1, and a level past the end gives the last record instead of null.
  auto last = normal.Get(300);
  ASSERT_TRUE(last);
  EXPECT_EQ(last->level, 252);
  EXPECT_EQ(last->next, nullptr);

  auto first = normal.Get(1);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->level, 1);
  ASSERT_TRUE(first->next);
  EXPECT_EQ(first->next->level, 2);
  // The chain holds the list's own records, not copies.
  EXPECT_EQ(first->next, normal.Get(2));
}

TEST_F(LevelListsTest, EveryModeChainsItsOwnLevelsInOrder) {
  const LevelLists& lists = loader_.Load();
  for (int m = 0; m < TOTAL_MODE; ++m) {
    const auto mode = static_cast<GameMode>(m);
    // The lists are indexed by the mode's enum value, so their order must match GameMode.
    const Data& list = lists[static_cast<size_t>(m)];
    SCOPED_TRACE(std::string(ModeName(mode)));
    ASSERT_EQ(list.Count(), GetTotalLevel(mode));
    int seen = 0;
    // Walking the chain must meet 1, 2, 3 and so on without a gap and end after Count() records,
    // so no list may run on into the next mode's levels.
    for (auto rec = list.Get(1); rec; rec = rec->next) {
      ++seen;
      EXPECT_EQ(rec->level, seen);
      EXPECT_EQ(rec->mode, mode);
    }
    EXPECT_EQ(seen, list.Count());
  }
}

TEST_F(LevelListsTest, LoadBuildsOnceSoHeldRecordsStayTheListsOwn) {
  auto held = loader_.Load()[2].Get(5);
  // Pointers are compared: a second Load that built new lists would give an equal record at
  // another address.
  EXPECT_EQ(loader_.Load()[2].Get(5), held);
  EXPECT_EQ(loader_.ListOf(GameMode::Time).Get(5), held);
}

TEST_F(LevelListsTest, AwakeClaimsInstanceOnceAndLoads) {
  EXPECT_TRUE(loader_.Awake());
  EXPECT_EQ(DataLoader::Instance(), &loader_);
  DataLoader second;
  // The first loader keeps the claim; a later one is refused and leaves Instance() as it was.
  EXPECT_FALSE(second.Awake());
  EXPECT_EQ(DataLoader::Instance(), &loader_);
  EXPECT_EQ(DataLoader::Instance()->Load()[1].Count(), 35);
}

TEST(DataTest, AppendingLinksThePreviousRecordAndEmptyGetIsNull) {
  Data data;
  // Clamping has nothing to clamp to in an empty list, so the result is null.
  EXPECT_EQ(data.Get(1), nullptr);
  auto a = LevelData::Make(1, GameMode::Limit);
  auto b = LevelData::Make(2, GameMode::Limit);
  data.Add(a);
  EXPECT_EQ(a->next, nullptr);
  data.Add(b);
  EXPECT_EQ(a->next, b);
  // With two records, asking for 7 gives the second.
  EXPECT_EQ(data.Get(7), b);
}

TEST(LevelDataTest, EqualityComparesLevelAndModeOnly) {
  struct Case {
    int32_t la;
    GameMode ma;
    int32_t lb;
    GameMode mb;
    bool equal;
  };
  const Case cases[] = {
      {5, GameMode::Time, 5, GameMode::Time, true},
      {5, GameMode::Time, 5, GameMode::Limit, false},
      {5, GameMode::Time, 6, GameMode::Time, false},
      {0, GameMode::Normal, 0, GameMode::Normal, true},
  };
  for (const auto& c : cases) {
    auto a = LevelData::Make(c.la, c.ma);
    auto b = LevelData::Make(c.lb, c.mb);
    // Tries the overload taking a pointer and the one taking a reference, once from each side, so
    // equality must also be symmetric.
    EXPECT_EQ(a->Equals(b), c.equal) << c.la << " vs " << c.lb;
    EXPECT_EQ(b->Equals(*a), c.equal);
  }
  // A listed record equals a fresh one although only the listed one has a next.
  DataLoader loader;
  auto listed = loader.Load()[0].Get(3);
  ASSERT_TRUE(listed->next);
  EXPECT_TRUE(listed->Equals(LevelData::Make(3, GameMode::Normal)));
  EXPECT_FALSE(listed->Equals(LevelDataPtr()));
  EXPECT_TRUE(LevelData::None()->IsNone());
  EXPECT_FALSE(listed->IsNone());
}

TEST(LevelRulesTest, ThreeDigitLabel) {
  const std::pair<int32_t, const char*> cases[] = {{1, "001"},  {9, "009"},   {10, "010"},
                                                   {99, "099"}, {100, "100"}, {252, "252"}};
  for (const auto& [n, label] : cases) EXPECT_EQ(LevelRules::convertLv(n), label) << n;
}

TEST(LevelRulesTest, ChapterBoundaries) {
  using namespace LevelRules;
  // A chapter has 12 levels: level 12 gives (12 - 1) / 12 + 1 = 1, level 13 gives 2 and level 252
  // gives 21.
  const std::pair<int32_t, int32_t> chapterOf[] = {{1, 1},  {12, 1}, {13, 2},
                                                   {24, 2}, {25, 3}, {252, 21}};
  for (const auto& [level, chapter] : chapterOf) EXPECT_EQ(ChapterOfLevel(level), chapter) << level;

  EXPECT_TRUE(IsChapterEnd(12));
  EXPECT_FALSE(IsChapterStart(12));
  EXPECT_TRUE(IsChapterStart(13));
  EXPECT_FALSE(IsChapterEnd(13));
  EXPECT_EQ(FirstLevelOfChapter(2), 13);
  EXPECT_EQ(LastLevelOfChapter(2), 24);
  // After winning level 12 the finished chapter is 1, so chapter 2 follows.
  EXPECT_EQ(FinishedChapter(12), 1);
  EXPECT_EQ(FinishedChapter(252), 21);
  EXPECT_TRUE(HasChapterAfter(FinishedChapter(12), 21));
  EXPECT_FALSE(HasChapterAfter(FinishedChapter(252), 21));
  EXPECT_EQ(kMaxChapters, 21);
}

TEST(LevelRulesTest, NextLevelFromHomeStopsAtTheLastOfferedChapter) {
  EXPECT_EQ(LevelRules::NextNormalLevelToPlay(0, 21), 1);
  EXPECT_EQ(LevelRules::NextNormalLevelToPlay(23, 2), 24);
  // With two chapters on offer, 24 is the last level, so the answer stays at 24 instead of moving
  // on to 25.
  EXPECT_EQ(LevelRules::NextNormalLevelToPlay(24, 2), 24);
}

TEST(LevelRulesTest, BackgroundIndex) {
  struct Case {
    int32_t level;
    GameMode mode;
    int32_t index;
  };
  // Normal follows the chapter: (13 - 1) / 12 = 1 and (252 - 1) / 12 = 20. The rows for other
  // modes fit a cycle of 11: (11 - 1) % 11 = 10, while 12 and 23 both come back to 0. Level 0 must
  // not yield a negative index.
  const Case cases[] = {
      {12, GameMode::Time, 0},
      {1, GameMode::Time, 0},
      {11, GameMode::Limit, 10},
      {23, GameMode::Challenge, 0},
      {12, GameMode::Normal, 0},
      {13, GameMode::Normal, 1},
      {252, GameMode::Normal, 20},
      // A fresh install's home screen asks with current level 0.
      {0, GameMode::Normal, 0},
      {0, GameMode::Time, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LevelRules::BackgroundIndex(c.level, c.mode), c.index)
        << c.level << " " << ModeName(c.mode);
  }
}

TEST(LevelRulesTest, LevelCounts) {
  EXPECT_EQ(GetTotalLevel(GameMode::Normal), 252);
  EXPECT_EQ(GetTotalLevel(GameMode::Challenge), 35);
  EXPECT_EQ(GetTotalLevel(GameMode::Time), 45);
  EXPECT_EQ(GetTotalLevel(GameMode::Limit), 30);
  // A value outside the enum counts as a mode with no levels.
  EXPECT_EQ(GetTotalLevel(static_cast<GameMode>(7)), 0);
}

TEST_F(ProgressTest, StarsOfAChapterCountOnlyItsNormalLevels) {
  PrefInfo1 pref;
  ASSERT_TRUE(pref.Awake());
  pref.SetStarOfLevel(1, 3, GameMode::Normal);
  pref.SetStarOfLevel(2, 2, GameMode::Normal);
  pref.SetStarOfLevel(3, 1, GameMode::Normal);
  pref.SetStarOfLevel(13, 3, GameMode::Normal);  // chapter 2
  pref.SetStarOfLevel(4, 3, GameMode::Time);     // another mode
  // 3 + 2 + 1 = 6; the stars of level 13 and of the Time level must stay out.
  EXPECT_EQ(GetStarInChaper(1), 6);
  EXPECT_EQ(GetStarInChaper(2), 3);
  EXPECT_EQ(GetStarInChaper(3), 0);
}

TEST_F(ProgressTest, StarsOfAChapterReadBeforeTheServiceExists) {
  // Level 12 is the last one of chapter 1, so this also checks that the sum includes the chapter's
  // end. With no PrefInfo1 instance, the stars must come from the store.
  Store().SetInt("StarLevel12", 2);
  EXPECT_EQ(PrefInfo1::Instance(), nullptr);
  EXPECT_EQ(GetStarInChaper(1), 2);
}

}  // namespace
}  // namespace tellomi
