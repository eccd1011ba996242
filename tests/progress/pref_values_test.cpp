/*
 * Checks how moments and integer lists travel between values and the text kept in the store. The
 * plain tests exercise the format and parse functions alone; the fixture tests go through the read
 * and write calls, where bad text must give the default and leave one logged problem. Moments are
 * local time with whole seconds, so anything finer is lost on the way. Expected moments are built
 * from calendar fields with the C library, independently of the parser under test.
 */
#include "progress/pref_values.h"

#include <chrono>
#include <ctime>

#include "progress/pref_keys.h"
#include "progress_fixture.h"

namespace tellomi {
namespace {

using namespace std::chrono;

// The local moment with these calendar fields.
Moment Local(int y, int mo, int d, int h, int mi, int s) {
  std::tm tm{};
  // The C calendar counts years from 1900 and months from 0, so December 2026 is stored as 126 and
  // 11.
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = s;
  // A negative flag lets mktime work out whether daylight saving applies on that date. A fixed 0
  // could shift summer moments by an hour.
  tm.tm_isdst = -1;
  return system_clock::from_time_t(std::mktime(&tm));
}

TEST(MomentTextTest, FormatIsFixedLocalText) {
  EXPECT_EQ(FormatMoment(Local(2026, 12, 23, 14, 5, 9)), "2026-12-23 14:05:09");
  EXPECT_EQ(FormatMoment(Local(1990, 1, 1, 0, 0, 0)), "1990-01-01 00:00:00");
  EXPECT_EQ(ParseMoment("2026-12-23 14:05:09"), Local(2026, 12, 23, 14, 5, 9));
}

TEST(MomentTextTest, MalformedTextDoesNotParse) {
  const char* bad[] = {
      "",
      "garbage",
      "2026-12-23",
      "2026-12-23 14:05:09x",
      " 2026-12-23 14:05:09",
      "2026/12/23 14:05:09",
      "2026-13-01 00:00:00",
      "2026-02-30 10:00:00",
      "2026-12-23 24:00:00",
      "2026-12-23 14:60:00",
      "12/23/2026 14:05:09",
      "2026-1a-23 14:05:09",
  };
  // The list covers wrong shape, stray characters at either end, and fields out of range.
  // "2026-02-30" has the right shape but names no real day, and must not roll over into March.
  for (const char* text : bad) EXPECT_FALSE(ParseMoment(text).has_value()) << text;
  // 2024 is a leap year, so this day exists.
  EXPECT_TRUE(ParseMoment("2024-02-29 23:59:59").has_value());
}

TEST_F(ProgressTest, StoredMomentReadsBackToTheSecond) {
  const Moment instants[] = {
      Local(2026, 12, 23, 14, 5, 9) + milliseconds(789),
      Local(2024, 2, 29, 23, 59, 59) + milliseconds(999),
      Local(2026, 6, 30, 0, 0, 0),
  };
  for (const Moment t : instants) {
    WallClock::Set(t);
    WriteMoment(KeyOf(PrefId::FreeTrialTime), WallClock::Now());
    // The stored text has no room for fractions: 14:05:09.789 comes back as 14:05:09, and
    // 23:59:59.999 must not round up into the next day.
    EXPECT_EQ(ReadMoment(KeyOf(PrefId::FreeTrialTime)), floor<seconds>(t))
        << Store().GetString("FreeTrialTime", "");
  }
}

TEST_F(ProgressTest, MomentDefaults) {
  // The half second shows that a default taken from the clock is cut down too.
  WallClock::Set(Local(2026, 3, 4, 5, 6, 7) + milliseconds(500));
  EXPECT_EQ(ReadMoment(KeyOf(PrefId::TimeToShowAds)), Local(1990, 1, 1, 0, 0, 0));
  EXPECT_EQ(ReadMoment(KeyOf(PrefId::FreeTrialTime)), Local(2026, 3, 4, 5, 6, 7));
  EXPECT_EQ(ReadMoment(KeyOf(PrefId::PremiumCountdownSavedAt)), Local(2026, 3, 4, 5, 6, 7));
  // A default named by the reader is cut to the second, as storing it would do.
  EXPECT_EQ(ReadMoment(KeyOf(PrefId::FreeTrialTime), Local(2026, 1, 2, 3, 4, 5) + milliseconds(900)),
            Local(2026, 1, 2, 3, 4, 5));
  // This read tells "never stored" apart from a real moment, and an absent key is not a problem.
  EXPECT_EQ(ReadMomentIfSet(KeyOf(PrefId::AutoUnlockPremiumChapter, 11)), std::nullopt);
  EXPECT_TRUE(problems_.empty());
}

TEST_F(ProgressTest, UnreadableStoredMomentFallsBackToTheDefaultAndIsLogged) {
  Store().SetString("TimeToShowAds", "not a moment");
  EXPECT_EQ(ReadMoment(KeyOf(PrefId::TimeToShowAds)), Local(1990, 1, 1, 0, 0, 0));
  Store().SetString("AutoUnlockPremiumChapter12", "2026-02-30 10:00:00");
  EXPECT_EQ(ReadMomentIfSet(KeyOf(PrefId::AutoUnlockPremiumChapter, 12)), std::nullopt);
  // One problem for each unreadable text, also where the result is merely "not set".
  EXPECT_EQ(problems_.size(), 2u);
}

TEST(IntListTest, ParseKeepsGoodPiecesAndCountsBadOnes) {
  struct Case {
    const char* text;
    std::vector<int32_t> values;
    int bad;
  };
  // Empty text holds no pieces at all, while a lone comma separates two empty ones and counts 2
  // bad. Spaces around a number are accepted but not inside it. 2147483647 is the largest 32-bit
  // value, so the next number up is a bad piece and does not wrap.
  const Case cases[] = {
      {"6,20,50,100", {6, 20, 50, 100}, 0},
      {"15", {15}, 0},
      {"", {}, 0},
      {"-3,+4", {-3, 4}, 0},
      {"1, 2 ", {1, 2}, 0},
      {"6,,50", {6, 50}, 1},
      {"6,x,50", {6, 50}, 1},
      {"6,20,", {6, 20}, 1},
      {",", {}, 2},
      {"5.5,7", {7}, 1},
      {"2147483647,2147483648", {2147483647}, 1},
      {"1 2", {}, 1},
  };
  for (const auto& c : cases) {
    const IntListParse parsed = ParseIntList(c.text);
    EXPECT_EQ(parsed.values, c.values) << '"' << c.text << '"';
    EXPECT_EQ(parsed.badPieces, c.bad) << '"' << c.text << '"';
  }
  EXPECT_EQ(FormatIntList({6, 20, 50, 100}), "6,20,50,100");
  EXPECT_EQ(FormatIntList({}), "");
}

TEST_F(ProgressTest, StoredListWithABadPieceReadsAsTheDefaultList) {
  Store().SetString("AdSetting_play", "3,3,x,3");
  // One bad piece discards the whole stored list. Keeping the good ones would give three entries,
  // and those after the gap would move to another position.
  EXPECT_EQ(ReadIntList(KeyOf(PrefId::AdSettingPlay)), (std::vector<int32_t>{5, 5, 4, 4}));
  EXPECT_EQ(problems_.size(), 1u);

  WriteIntList(KeyOf(PrefId::AdSettingPlay), {3, 3, 2, 2});
  EXPECT_EQ(Store().GetString("AdSetting_play", ""), "3,3,2,2");
  EXPECT_EQ(ReadIntList(KeyOf(PrefId::AdSettingPlay)), (std::vector<int32_t>{3, 3, 2, 2}));

  // An empty trial list is a valid remote answer: no trial levels.
  Store().SetString("FreeTrialLevel", "");
  // Stored empty text differs from an absent key, which would read as the default list of 15.
  EXPECT_TRUE(ReadIntList(KeyOf(PrefId::FreeTrialLevel)).empty());
}

}  // namespace
}  // namespace tellomi
