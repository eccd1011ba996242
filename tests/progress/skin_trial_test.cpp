/*
 * Follows a lent skin from the level start that hands it out to the one that takes it back. All
 * state lives in the store: the lent skin, its start time, the skin worn before, and a mark for
 * each level that has lent one. The tests therefore set up keys, call the level start with a
 * chosen moment, and compare both the returned result and the keys. Time is passed in, so no test
 * waits or sets the clock.
 */
#include <chrono>
#include <string>
#include <vector>

#include "platform/core/random.h"
#include "progress/pref_info.h"
#include "progress/pref_values.h"
#include "progress/prefs.h"
#include "progress/skin_trial.h"
#include "progress_fixture.h"

namespace tellomi {
namespace {

using std::chrono::seconds;

const Moment kNoon = *ParseMoment("2026-12-23 12:00:00");

class SkinTrialTest : public ProgressTest {
 protected:
  skin_trial::LevelStart At(int level, Moment when) {
    return skin_trial::AtNormalLevel(level, when, random_);
  }
  Random random_{3};
};

// Which level starts lend a skin, and which one.
TEST_F(SkinTrialTest, ALevelStartLendsASkinOnlyWhenItQualifies) {
  struct Case {
    const char* name;
    bool firstDone;        // "HalloweenEvent"
    const char* levels;    // "FreeTrialLevel", null for the default
    std::vector<int> owned;
    int level;
    bool alreadyLentHere;  // "TrialSkin" + level
    int lent;              // 0: none; -1: any candidate
  };
  const Case cases[] = {
      {"the first start lends 6 whatever the level", false, nullptr, {}, 9, false, 6},
      {"after it only listed levels", true, nullptr, {}, 9, false, 0},
      {"the default list names 15", true, nullptr, {}, 15, false, -1},
      {"a remote list", true, "3,40", {}, 40, false, -1},
      {"entries compared as text", true, "015", {}, 15, false, 0},
      {"once per level", true, nullptr, {}, 15, true, 0},
      {"only skins 1 to 7 not owned", true, nullptr, {1, 2, 3, 4, 5, 7}, 15, false, 6},
      {"all seven owned: none", false, nullptr, {1, 2, 3, 4, 5, 6, 7}, 2, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The fixture empties the store once per test, not per row, so marks and owned skins from the
    // previous row would otherwise carry over.
    SetActiveStore(MakeMemoryStore());
    WriteInt(KeyOf(PrefId::HalloweenEvent), c.firstDone ? 1 : 0);
    // Written as raw text, since a list of integers could not keep the leading zero of "015". With
    // null the key stays absent and the default applies.
    if (c.levels) WriteText(KeyOf(PrefId::FreeTrialLevel), c.levels);
    for (int id : c.owned) Prefs().SaveSkin(id);
    if (c.alreadyLentHere) WriteInt(KeyOf(PrefId::TrialSkin, c.level), 1);
    // 9 lies outside the lendable 1 to 7, so it cannot be mistaken for a lent skin.
    PrefInfo::SetHumanSkinID(9);

    const skin_trial::LevelStart done = At(c.level, kNoon);
    EXPECT_EQ(ReadInt(KeyOf(PrefId::HalloweenEvent)), 1) << "set by the first start, lent or not";
    EXPECT_EQ(done.ended, 0);
    if (c.lent == 0) {
      EXPECT_EQ(done.started, 0);
      EXPECT_EQ(PrefInfo::GetHumanSkinID(), 9);
      EXPECT_EQ(ReadInt(KeyOf(PrefId::FreeTrialSkin)), 0);
      continue;
    }
    // With -1 the pick is random, so only its range and its not being owned are checked.
    if (c.lent > 0) {
      EXPECT_EQ(done.started, c.lent);
    }
    EXPECT_GE(done.started, 1);
    EXPECT_LE(done.started, 7);
    // Lending must not make the player the owner.
    EXPECT_FALSE(Prefs().GetSkin(done.started));
    EXPECT_EQ(done.wear, done.started);
    EXPECT_EQ(PrefInfo::GetHumanSkinID(), done.started);
    EXPECT_EQ(ReadInt(KeyOf(PrefId::FreeTrialSkin)), done.started);
    EXPECT_EQ(ReadInt(KeyOf(PrefId::LastUseSkin)), 9);
    EXPECT_EQ(ReadInt(KeyOf(PrefId::TrialSkin, c.level)), 1);
    EXPECT_EQ(ReadMoment(KeyOf(PrefId::FreeTrialTime)), kNoon);
  }
}

// A trial started at 12:00 lasts through 12:10:00 and ends at the first start after it; while
// it lasts, a skin chosen in the shop gives way to the lent one.
TEST_F(SkinTrialTest, ATrialEndsAtTheFirstStartMoreThanTenMinutesLater) {
  PrefInfo::SetHumanSkinID(2);
  // The store is new, so this counts as the first start and lends 6.
  ASSERT_EQ(At(1, kNoon).started, 6);
  EXPECT_TRUE(skin_trial::Running());

  PrefInfo::SetHumanSkinID(0);
  // 600 seconds is exactly ten minutes and still inside the trial; one second more ends it.
  skin_trial::LevelStart done = At(2, kNoon + seconds(600));
  EXPECT_EQ(done.ended, 0);
  EXPECT_EQ(done.wear, 6);
  EXPECT_EQ(PrefInfo::GetHumanSkinID(), 6);

  done = At(3, kNoon + seconds(601));
  EXPECT_EQ(done.ended, 6);
  // The skin remembered is the 2 worn when the trial began, not the 0 chosen while it ran.
  EXPECT_EQ(done.wear, 2) << "the skin worn before the trial comes back";
  EXPECT_EQ(PrefInfo::GetHumanSkinID(), 2);
  EXPECT_FALSE(skin_trial::Running());

  done = At(4, kNoon + seconds(700));
  EXPECT_EQ(done.ended, 0);
  EXPECT_EQ(done.wear, -1) << "no trial, no change";
}

// The win panel's trial: the same keys, the skin worn before remembered.
TEST_F(SkinTrialTest, AnOfferedTrialEndsLikeAnyOther) {
  PrefInfo::SetHumanSkinID(3);
  skin_trial::StartOffered(5, kNoon);
  EXPECT_EQ(PrefInfo::GetHumanSkinID(), 5);
  EXPECT_EQ(ReadInt(KeyOf(PrefId::LastUseSkin)), 3);
  // Without this mark the start at level 7 would count as the first one and could lend a skin of
  // its own, hiding the restored one.
  WriteInt(KeyOf(PrefId::HalloweenEvent), 1);
  const skin_trial::LevelStart done = At(7, kNoon + seconds(11 * 60));
  EXPECT_EQ(done.ended, 5);
  EXPECT_EQ(PrefInfo::GetHumanSkinID(), 3);
}

}  // namespace
}  // namespace tellomi
