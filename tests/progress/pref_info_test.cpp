/*
 * Checks the saved player progress: which keys are written, which defaults a fresh store gives,
 * and which values may not go down. Most tests go through a PrefInfo1 that SetUp has awakened and
 * compare its getters with the raw keys in the active store. The chapter tests also use two hooks
 * set there, one that supplies the number of chapters and one that records which chapters were
 * opened. The last test covers the static PrefInfo accessors, which need no instance.
 */
#include "progress/pref_info.h"

#include <functional>
#include <vector>

#include "level/level_data.h"
#include "progress_fixture.h"

namespace tellomi {
namespace {

class PrefInfo1Test : public ProgressTest {
 protected:
  // The base set-up comes first because Awake already writes to the store. The chapter total is
  // handed over as a function, so a test can still change chapterTotal_ afterwards.
  void SetUp() override {
    ProgressTest::SetUp();
    ASSERT_TRUE(pref_.Awake());
    pref_.SetChapterTotalSource([this] { return chapterTotal_; });
    pref_.SetChapterOpenedListener([this](int32_t c) { opened_.push_back(c); });
  }

  PrefInfo1 pref_;
  int32_t chapterTotal_ = 21;
  // Chapters the listener was told about, in order, so a test can also see that no call came.
  std::vector<int32_t> opened_;
};

TEST_F(PrefInfo1Test, FreshInstallReads) {
  for (int m = 0; m < TOTAL_MODE; ++m) {
    EXPECT_EQ(pref_.GetCurrentLevel(static_cast<GameMode>(m)), 0);
    EXPECT_EQ(pref_.GetLevelFinished(static_cast<GameMode>(m)), 0);
  }
  for (int32_t c = 1; c <= 21; ++c) {
    // A chapter with no stored state reads as closed; even chapter 1 is open only after
    // InitChapterState has run.
    EXPECT_EQ(pref_.GetChapterState(c), PrefInfo1::kChapterClosed) << c;
    EXPECT_EQ(Store().GetInt("ChapterPremium" + std::to_string(c), 0), 0);
  }
  EXPECT_EQ(PrefInfo::GetCoin(), 0);
  EXPECT_EQ(PrefInfo::GetHumanSkinID(), 0);
  EXPECT_TRUE(pref_.GetSkin(0));
  EXPECT_FALSE(pref_.GetSkin(1));
  EXPECT_EQ(pref_.GetSound(), 1);
  EXPECT_EQ(pref_.GetSfx(), 1);
  EXPECT_EQ(PrefInfo::GetLanguage(), 0);
  EXPECT_EQ(pref_.GetCurrentPremiumChapter(), 6);
  EXPECT_EQ(pref_.GetStar(1, GameMode::Normal), 0);
}

TEST_F(PrefInfo1Test, AwakeOwnsDefaultSkinAndASecondInstanceStaysOut) {
  // The default skin is written to the store by Awake, not merely assumed when it is read.
  EXPECT_EQ(Store().GetInt("Skin0", 0), 1);
  EXPECT_EQ(PrefInfo1::Instance(), &pref_);
  PrefInfo1 second;
  EXPECT_FALSE(second.Awake());
  EXPECT_EQ(PrefInfo1::Instance(), &pref_);
}

TEST_F(PrefInfo1Test, CurrentLevelNeverGoesDownAndModesAreSeparate) {
  pref_.SetCurrentLevel(9, GameMode::Normal);
  // A lower level is ignored, so replaying level 5 after reaching 9 loses nothing.
  pref_.SetCurrentLevel(5, GameMode::Normal);
  EXPECT_EQ(pref_.GetCurrentLevel(GameMode::Normal), 9);
  pref_.SetCurrentLevel(10, GameMode::Normal);
  EXPECT_EQ(pref_.GetCurrentLevel(GameMode::Normal), 10);

  pref_.SetCurrentLevel(3, GameMode::Time);
  // Normal uses the bare key CurrentLevel, and other modes append their name, which keeps the
  // counters apart.
  EXPECT_EQ(Store().GetInt("CurrentLevelTime", -1), 3);
  EXPECT_EQ(pref_.GetCurrentLevel(GameMode::Normal), 10);
  EXPECT_EQ(pref_.GetCurrentLevel(GameMode::Limit), 0);
}

TEST_F(PrefInfo1Test, StarsKeepTheBest) {
  struct Case {
    int32_t before;  // -1: never stored
    int32_t star;
    int32_t after;
  };
  const Case cases[] = {{-1, 2, 2}, {3, 2, 3}, {3, 3, 3}, {1, 3, 3}, {-1, 0, 0}};
  int32_t level = 1;
  for (const auto& c : cases) {
    // Each case has a level of its own, so stars from one row cannot affect the next; -1 leaves
    // the level without a key.
    if (c.before >= 0) pref_.SetStarOfLevel(level, c.before, GameMode::Normal);
    pref_.SetStarOfLevel(level, c.star, GameMode::Normal);
    EXPECT_EQ(pref_.GetStar(level, GameMode::Normal), c.after) << "case " << level;
    ++level;
  }
  // Storing 0 on a never-won level leaves a key behind, as the win panel would.
  EXPECT_TRUE(Store().HasKey("StarLevel5"));
  pref_.SetStarOfLevel(1, 3, GameMode::Challenge);
  EXPECT_EQ(pref_.GetStar(1, GameMode::Challenge), 3);
  // Level 1 holds 2 stars from the first row; the 3 stored for Challenge must not reach it.
  EXPECT_EQ(pref_.GetStar(1, GameMode::Normal), 2);
}

TEST_F(PrefInfo1Test, LevelStateAndSkipCount) {
  // A rewarded skip records state 1 and adds one skip; a win records state 2.
  auto skip = [this](int32_t level) {
    pref_.SaveStateLevel(level, PrefInfo1::kLevelSkipped);
    pref_.SetTotalSkipLevel(1);
  };
  // Winning calls just SaveStateLevel, so the refund of a skip checked below has to happen inside
  // that call.
  auto win = [this](int32_t level) { pref_.SaveStateLevel(level, PrefInfo1::kLevelWon); };
  auto state = [this](int32_t level) {
    return Store().GetInt("LevelState" + std::to_string(level), 0);
  };
  auto skips = [this] { return Store().GetInt("TotalSkip", 0); };

  skip(7);
  EXPECT_EQ(state(7), 1);
  EXPECT_EQ(skips(), 1);
  win(7);  // 1 -> 2 takes the skip back
  EXPECT_EQ(state(7), 2);
  EXPECT_EQ(skips(), 0);
  win(7);  // 2 stays, no second refund
  EXPECT_EQ(skips(), 0);
  skip(7);  // a won level stays won, but the skip is still counted
  EXPECT_EQ(state(7), 2);
  EXPECT_EQ(skips(), 1);

  win(8);  // 0 -> 2 refunds nothing
  EXPECT_EQ(state(8), 2);
  EXPECT_EQ(skips(), 1);
  // States only move up: saving 0 over a won level leaves 2.
  pref_.SaveStateLevel(8, PrefInfo1::kLevelNotFinished);
  EXPECT_EQ(state(8), 2);
}

TEST_F(PrefInfo1Test, OddStoredValuesReadAsTheKeysRange) {
  // A hand-edited or damaged store: each value reads as the nearest one the key can mean.
  struct Case {
    const char* key;
    int32_t stored;
    int32_t read;
    std::function<int32_t()> get;
  };
  // Reads are clamped to the key's range: 9 stars read as 3, -50 coins as 0 and a sound flag of 5
  // as 1. The row with 40 shows that a valid level passes unchanged.
  const Case cases[] = {
      {"CurrentLevel", -7, 0, [this] { return pref_.GetCurrentLevel(GameMode::Normal); }},
      {"CurrentLevel", 40, 40, [this] { return pref_.GetCurrentLevel(GameMode::Normal); }},
      {"StarLevel3", 9, 3, [this] { return pref_.GetStar(3, GameMode::Normal); }},
      {"StarLevel3", -1, 0, [this] { return pref_.GetStar(3, GameMode::Normal); }},
      {"Coin", -50, 0, [] { return PrefInfo::GetCoin(); }},
      {"Sound", 5, 1, [this] { return pref_.GetSound(); }},
      {"Sfx", -2, 0, [this] { return pref_.GetSfx(); }},
  };
  for (const Case& c : cases) {
    Store().SetInt(c.key, c.stored);
    EXPECT_EQ(c.get(), c.read) << c.key << " = " << c.stored;
  }
  // A real level still counts up from there.
  Store().SetInt("CurrentLevel", -7);
  pref_.SetCurrentLevel(1, GameMode::Normal);
  EXPECT_EQ(pref_.GetCurrentLevel(GameMode::Normal), 1);
}

TEST_F(PrefInfo1Test, LevelFinishedCountsPerMode) {
  pref_.IncreaseLevelFinished(GameMode::Normal);
  pref_.IncreaseLevelFinished(GameMode::Normal);
  pref_.IncreaseLevelFinished(GameMode::Limit);
  EXPECT_EQ(pref_.GetLevelFinished(GameMode::Normal), 2);
  EXPECT_EQ(pref_.GetLevelFinished(GameMode::Limit), 1);
  EXPECT_EQ(Store().GetInt("LevelFinishedLimit", 0), 1);
}

TEST_F(PrefInfo1Test, OpeningAChapterPastTheLastDoesNothing) {
  // The total is asked for when a chapter is opened, so this change after SetUp already counts.
  chapterTotal_ = 5;
  pref_.SetChapterState(5);
  pref_.SetChapterState(6);
  EXPECT_EQ(pref_.GetChapterState(5), PrefInfo1::kChapterOpen);
  // Chapter 6 lies past the total of 5: no key is written, and the listener hears of chapter 5
  // alone.
  EXPECT_FALSE(Store().HasKey("Chapter6"));
  EXPECT_EQ(opened_, std::vector<int32_t>{5});
}

TEST_F(PrefInfo1Test, InitChapterStateOnAFreshStore) {
  pref_.InitChapterState(11);
  for (int32_t c = 1; c <= 21; ++c) {
    SCOPED_TRACE(c);
    // With a premium start of 11, chapter 1 is open (0), chapters 2 to 10 are closed (1) and 11 to
    // 21 are premium (2).
    const int32_t expectedState = c == 1 ? 0 : c < 11 ? 1 : 2;
    EXPECT_EQ(pref_.GetChapterState(c), expectedState);
    // The fallback of -1 tells a missing key from a stored 0: chapter 1 gets no premium flag at
    // all, while 2 to 10 get an explicit 0.
    EXPECT_EQ(Store().GetInt("ChapterPremium" + std::to_string(c), -1), c >= 11  ? 1
                                                                        : c == 1 ? -1
                                                                                 : 0);
  }
  // Current level 0 counts as the end of a chapter: chapter 1 is (re)opened.
  EXPECT_EQ(opened_, std::vector<int32_t>{1});
  EXPECT_FALSE(Store().HasKey("Chapter22"));
}

TEST_F(PrefInfo1Test, InitChapterStateCapsThePremiumStart) {
  // With 21 chapters a start of 25 acts as 20, so chapter 19 is still an ordinary closed one.
  pref_.InitChapterState(25);
  EXPECT_EQ(pref_.GetChapterState(19), PrefInfo1::kChapterClosed);
  EXPECT_EQ(pref_.GetChapterState(20), PrefInfo1::kChapterPremium);
  EXPECT_EQ(Store().GetInt("ChapterPremium19", -1), 0);
  EXPECT_EQ(Store().GetInt("ChapterPremium20", -1), 1);
}

TEST_F(PrefInfo1Test, InitChapterStateKeepsOpenChaptersOpen) {
  // Chapter 4 is already open (0) and lies past the premium start of 3. It keeps its state but
  // still gets the premium flag, since the two are separate keys.
  Store().SetInt("Chapter4", 0);
  pref_.InitChapterState(3);
  EXPECT_EQ(pref_.GetChapterState(4), PrefInfo1::kChapterOpen);
  EXPECT_EQ(Store().GetInt("ChapterPremium4", 0), 1);
  EXPECT_EQ(pref_.GetChapterState(2), PrefInfo1::kChapterClosed);
  EXPECT_EQ(pref_.GetChapterState(3), PrefInfo1::kChapterPremium);
}

TEST_F(PrefInfo1Test, InitChapterStateOpensTheChapterAfterAFinishedOneUnlessPremium) {
  struct Case {
    int32_t currentLevel;
    int32_t chapter;
    int32_t state;
  };
  // 12 and 120 are multiples of 12 and so end chapters 1 and 10, which puts chapters 2 and 11 next
  // in line; 13 ends nothing. Being premium wins over being next.
  const Case cases[] = {
      {12, 2, PrefInfo1::kChapterOpen},       // end of chapter 1
      {13, 2, PrefInfo1::kChapterClosed},     // inside chapter 2: nothing opens
      {120, 11, PrefInfo1::kChapterPremium},  // end of chapter 10, chapter 11 is premium
  };
  for (const auto& c : cases) {
    // Each case needs an empty store. Chapter 2, opened by the first row, would otherwise stay
    // open in the second, and the current level could not go down.
    SetActiveStore(MakeMemoryStore());
    pref_.SetCurrentLevel(c.currentLevel, GameMode::Normal);
    pref_.InitChapterState(11);
    EXPECT_EQ(pref_.GetChapterState(c.chapter), c.state) << c.currentLevel;
  }
}

TEST_F(PrefInfo1Test, InitChapterStateIgnoresAPremiumStartBelowOne) {
  chapterTotal_ = 3;
  // A start of 0 must not write keys for chapters below 1. Chapter 1 stays the free, open one, and
  // premium begins at chapter 2.
  pref_.InitChapterState(0);
  EXPECT_FALSE(Store().HasKey("Chapter0"));
  EXPECT_FALSE(Store().HasKey("ChapterPremium0"));
  EXPECT_FALSE(Store().HasKey("Chapter-1"));
  EXPECT_EQ(pref_.GetChapterState(1), PrefInfo1::kChapterOpen);
  EXPECT_EQ(pref_.GetChapterState(2), PrefInfo1::kChapterPremium);
}

TEST_F(ProgressTest, StaticAccessorsUseTheirKeys) {
  PrefInfo::SetCoin(120);
  PrefInfo::SetHumanSkinID(4);
  PrefInfo::SetLanguage(2);
  PrefInfo::SetSelectedLevel(17, GameMode::Normal);
  PrefInfo::SetTotalPlayTime(PrefInfo::GetTotalPlayTime() + 1);
  EXPECT_EQ(Store().GetInt("Coin", 0), 120);
  EXPECT_EQ(Store().GetInt("HumanSkin", 0), 4);
  EXPECT_EQ(Store().GetInt("Language_Key", 0), 2);
  EXPECT_EQ(Store().GetInt("Selected_Normal_Level", 0), 17);
  EXPECT_EQ(Store().GetInt("Total_PlayTime", 0), 1);

  EXPECT_FALSE(PrefInfo::GetRemindUpdate(3));
  PrefInfo::SetRemindUpdate(3);
  EXPECT_TRUE(PrefInfo::GetRemindUpdate(3));
  // The reminder is kept per number: setting it for 3 leaves 4 unset.
  EXPECT_FALSE(PrefInfo::GetRemindUpdate(4));

  // A whole number of seconds, so the text form in the store has no fraction to lose on the way
  // back.
  const Moment t = std::chrono::system_clock::from_time_t(1'800'000'000);
  EXPECT_EQ(PrefInfo::SetLastTimePlay(t), t);
  EXPECT_EQ(ParseMoment(Store().GetString("Last_Time", "")), t);
}

}  // namespace
}  // namespace tellomi
