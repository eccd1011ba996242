/*
 * Pins down the preference key table from three sides: the text an id turns into, the table's own
 * entries, and what a store with nothing in it reads back. The text matters because a value saved
 * under one name is not found under another, so a changed expectation here means saved progress is
 * no longer read. The plain tests need no store; those on the fixture read through the active
 * store and watch the collected problems. Defaults are checked twice, first for being parseable
 * and then for their actual values.
 */
#include "progress/pref_keys.h"

#include <set>
#include <string>

#include "progress/pref_values.h"
#include "progress_fixture.h"

namespace tellomi {
namespace {

// A mode adds its name at the end, except that Normal adds nothing; a number comes before the
// mode, so level 25 in Time mode gives "StarLevel25Time". Some ids break the pattern with
// underscores or a name unlike their own, which is why whole strings are compared.
TEST(PrefKeyTest, KeysAreBuiltPerModeAndNumber) {
  struct Case {
    PrefKey key;
    const char* text;
  };
  const Case cases[] = {
      {KeyOf(PrefId::CurrentLevel, GameMode::Normal), "CurrentLevel"},
      {KeyOf(PrefId::CurrentLevel, GameMode::Challenge), "CurrentLevelChallenge"},
      {KeyOf(PrefId::CurrentLevel, GameMode::Time), "CurrentLevelTime"},
      {KeyOf(PrefId::CurrentLevel, GameMode::Limit), "CurrentLevelLimit"},
      {KeyOf(PrefId::StarLevel, 25, GameMode::Normal), "StarLevel25"},
      {KeyOf(PrefId::StarLevel, 25, GameMode::Time), "StarLevel25Time"},
      {KeyOf(PrefId::LevelFinished, GameMode::Limit), "LevelFinishedLimit"},
      {KeyOf(PrefId::LevelState, 7), "LevelState7"},
      {KeyOf(PrefId::Chapter, 7), "Chapter7"},
      {KeyOf(PrefId::ChapterPremium, 11), "ChapterPremium11"},
      {KeyOf(PrefId::AutoUnlockPremiumChapter, 12), "AutoUnlockPremiumChapter12"},
      {KeyOf(PrefId::Skin, 0), "Skin0"},
      {KeyOf(PrefId::RateIn, 10), "Rate_In_10"},
      {KeyOf(PrefId::RemindUpdateVersion, 2), "RemindUpdate_Version_2"},
      {KeyOf(PrefId::InternetChapter, 4), "InternetChapter4"},
      // The mode name sits inside this one, Normal included.
      {KeyOf(PrefId::SelectedLevel, GameMode::Normal), "Selected_Normal_Level"},
      {KeyOf(PrefId::SelectedLevel, GameMode::Time), "Selected_Time_Level"},
      {KeyOf(PrefId::LanguageKey), "Language_Key"},
      {KeyOf(PrefId::ChapterPremiumStart), "chapter_premium_start2"},
      {KeyOf(PrefId::PremiumCountdownLeft), "noti_time_premiumchapter_countdown_time"},
      {KeyOf(PrefId::TotalPlayTime), "Total_PlayTime"},
      {KeyOf(PrefId::LastTime), "Last_Time"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.key.name, c.text);
}

TEST_F(ProgressTest, KeyBuiltWithArgumentsItDoesNotTakeIsReported) {
  // A missing number becomes 0 and a surplus one is dropped, so both calls still give a usable
  // key. Each logs one problem, hence two in total.
  EXPECT_EQ(KeyOf(PrefId::Chapter).name, "Chapter0");
  EXPECT_EQ(KeyOf(PrefId::Coin, 3).name, "Coin");
  EXPECT_EQ(problems_.size(), 2u);
}

TEST(PrefKeyTest, TableDefaultsAreWellFormedAndNamesUnique) {
  std::set<std::string_view> bases;
  std::set<std::string_view> params;
  for (const PrefKeyDef& entry : PrefTable()) {
    SCOPED_TRACE(std::string(entry.base));
    // The insert reports false for a name already in the set. Two entries with the same base would
    // read and overwrite each other's value.
    EXPECT_TRUE(bases.insert(entry.base).second);
    // Several entries may have no remote parameter, so the empty name is left out of the
    // uniqueness check.
    if (!entry.remoteParam.empty()) {
      EXPECT_TRUE(params.insert(entry.remoteParam).second);
      // The way back must land on the same entry, or a remote value would be filed under another
      // id.
      EXPECT_EQ(FindByRemoteParam(entry.remoteParam), entry.id);
    }
    // Other kinds of default do not come from the table's text, so there is nothing to parse.
    if (entry.defaultKind != PrefDefault::Value) continue;
    if (entry.type == PrefType::IntList) {
      // Text defaults are parsed when read. A typo in the table would otherwise show up only as a
      // wrong value at run time.
      const IntListParse parsed = ParseIntList(entry.textDefault);
      EXPECT_EQ(parsed.badPieces, 0);
      EXPECT_FALSE(parsed.values.empty());
    }
    if (entry.type == PrefType::Moment) {
      EXPECT_TRUE(ParseMoment(entry.textDefault).has_value());
    }
  }
  EXPECT_EQ(FindByRemoteParam("chapter_premium_new"), PrefId::ChapterPremiumStart);
  EXPECT_EQ(FindByRemoteParam("free_trial_level"), PrefId::FreeTrialLevel);
  // An unknown name gives no id instead of some fallback entry.
  EXPECT_EQ(FindByRemoteParam("no_such_param"), std::nullopt);
}

TEST_F(ProgressTest, FreshStoreReadsTheDefaults) {
  struct IntCase {
    PrefKey key;
    int32_t expected;
  };
  // Zero is not the general default: chapters read 1, sound and vibration start on, and the unlock
  // levels have their own numbers. Changing one in the table changes what players with nothing
  // stored get.
  const IntCase ints[] = {
      {KeyOf(PrefId::CurrentLevel, GameMode::Time), 0},
      {KeyOf(PrefId::StarLevel, 5, GameMode::Normal), 0},
      {KeyOf(PrefId::Chapter, 9), 1},
      {KeyOf(PrefId::ChapterPremium, 15), 0},
      {KeyOf(PrefId::CurrentPremiumChapter), 6},
      {KeyOf(PrefId::Coin), 0},
      {KeyOf(PrefId::Sound), 1},
      {KeyOf(PrefId::Sfx), 1},
      {KeyOf(PrefId::Vibration), 1},
      {KeyOf(PrefId::LanguageKey), 0},
      {KeyOf(PrefId::Rate), 0},
      {KeyOf(PrefId::AdSettingTimeReward), 25},
      {KeyOf(PrefId::ChapterPremiumStart), 11},
      {KeyOf(PrefId::AdsInterAllowSetting), 1},
      {KeyOf(PrefId::AdsInterAllowReplay), 1},
      {KeyOf(PrefId::AdsInterAllowHome), 1},
      {KeyOf(PrefId::AdsInterAllowGameOver), 1},
      {KeyOf(PrefId::AdsInterAllowWinGame), 1},
      {KeyOf(PrefId::AdPromoverseLevelShow), 30},
      {KeyOf(PrefId::TimeLevelUnlock), 40},
      {KeyOf(PrefId::HardestLevelUnlock), 60},
      {KeyOf(PrefId::DonateChapter), 5},
      {KeyOf(PrefId::LimitLevelUnlock), 75},
      {KeyOf(PrefId::UpdateEveryWeek), 0},
  };
  for (const auto& c : ints) EXPECT_EQ(ReadInt(c.key), c.expected) << c.key.name;

  struct ListCase {
    PrefId id;
    std::vector<int32_t> expected;
  };
  const ListCase lists[] = {
      {PrefId::AdSettingLevel, {6, 20, 50, 100}},
      {PrefId::AdSettingPlay, {5, 5, 4, 4}},
      {PrefId::AdSettingTimeNormal, {55, 50, 45, 40}},
      {PrefId::LevelShowRate, {10, 25}},
      {PrefId::NotiTimePremiumChapter, {1, 2, 5, 10, 15, 30, 45, 60, 120, 240, 480, 1200}},
      {PrefId::FreeTrialLevel, {15}},
  };
  for (const auto& c : lists) EXPECT_EQ(ReadIntList(KeyOf(c.id)), c.expected) << KeyDef(c.id).base;

  // The number picks the key but not the default: chapter 3 has no text of its own and gets the
  // shared one.
  EXPECT_EQ(ReadText(KeyOf(PrefId::InternetChapter, 3)), "_internet");
  // The 60 is handed in by the caller and comes back because nothing is stored.
  EXPECT_FLOAT_EQ(ReadFloat(KeyOf(PrefId::PremiumCountdownLeft), 60.f), 60.f);
  // Reads never write: the store is still empty.
  EXPECT_TRUE(Store().Entries().empty());
  // Falling back to a default because a key is absent is normal and must not be logged.
  EXPECT_TRUE(problems_.empty());
}

}  // namespace
}  // namespace tellomi
