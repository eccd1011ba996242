// The reminders planned for the time the game is away, and the start from one of them.
#include <chrono>

#include "flow/flow_fixture.h"
#include "platform/net/event_sink.h"
#include "platform/net/notifications.h"
#include "services/local_notification_manager.h"

namespace tellomi {
namespace {

using namespace std::chrono_literals;

class NoticeTest : public FlowTest {
 protected:
  void SetUp() override {
    FlowTest::SetUp();
    Notifications().Reset();
    EventLog().Clear();
  }
  void TearDown() override {
    FlowTest::TearDown();
    Notifications().Reset();
    EventLog().Clear();
  }
  // Dereferences the parse result unchecked, so pass only full, valid texts such as "2026-12-23
  // 20:30:00".
  static Moment At(const char* text) { return *ParseMoment(text); }
  LocalNotificationManager& Noti() { return *LocalNotificationManager::Instance(); }
  // Searches the whole log, because loading can put other events around the one looked for.
  bool Logged(const std::string& name) {
    for (const auto& e : EventLog().Sent())
      if (e["name"] == name) return true;
    return false;
  }
};

TEST_F(NoticeTest, EachMoveToTheBackgroundReplansTheEightFromThen) {
  Load();
  WallClock::Set(At("2026-12-23 20:30:00"));
  // Plans a first set from 20:30. The pause at 21:00 must replace it: the count below stays 8, not
  // 16, and each time counts from 21:00.
  S().BroadcastPause(true);
  S().BroadcastPause(false);  // coming back cancels nothing
  WallClock::Set(At("2026-12-23 21:00:00"));
  S().BroadcastPause(true);
  const auto& planned = Notifications().Planned();
  ASSERT_EQ(planned.size(), 8u);
  // 2 h, 1, 3, 5, 7, 14, 21, 28 days after 21:00; the 2-hour one is 23:00, the rest 21:00.
  const char* due[] = {"2026-12-23 23:00:00", "2026-12-24 21:00:00", "2026-12-26 21:00:00",
                       "2026-12-28 21:00:00", "2026-12-30 21:00:00", "2027-01-06 21:00:00",
                       "2027-01-13 21:00:00", "2027-01-20 21:00:00"};
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(planned[static_cast<size_t>(i)].id, i);
    EXPECT_EQ(FormatMoment(planned[static_cast<size_t>(i)].when), due[i]);
    // The date parameter carries the notice's id as text, not a date. A start from the notice
    // hands it back.
    EXPECT_EQ(planned[static_cast<size_t>(i)].params.at("ParamKeyDate"), std::to_string(i));
    EXPECT_EQ(planned[static_cast<size_t>(i)].title, "Tellomi");
  }
  EXPECT_NE(planned[2].text.find("Don't give up"), std::string::npos);
}

TEST_F(NoticeTest, NoNoticeComesBeforeTenInTheMorning) {
  Load();
  // Only the hour is raised to ten; the minutes and the day stay, as 03:25 turning into 10:25
  // shows.
  WallClock::Set(At("2026-12-23 01:25:00"));
  S().BroadcastPause(true);
  // 03:25 becomes 10:25; the next day's 01:25 becomes 10:25 too.
  EXPECT_EQ(FormatMoment(Notifications().Planned()[0].when), "2026-12-23 10:25:00");
  EXPECT_EQ(FormatMoment(Notifications().Planned()[1].when), "2026-12-24 10:25:00");
}

TEST_F(NoticeTest, AChapterNoticeWaitsItsCountdownOnlyForPremiumChapters) {
  Load();
  WallClock::Set(At("2026-12-23 12:00:00"));
  // Waits in minutes. With premium chapters starting at 11, chapter 12 takes the second entry, so
  // 12:00 plus 60 minutes gives 13:00.
  WriteText(KeyOf(PrefId::NotiTimePremiumChapter), "30,60");
  WriteInt(KeyOf(PrefId::ChapterPremiumStart), 11);
  // Chapter 10 lies before the first premium chapter and 13 lies beyond the two listed waits;
  // neither plans a notice.
  Noti().SetNotiPremiumChapter(10);
  Noti().SetNotiPremiumChapter(13);
  EXPECT_TRUE(Notifications().Planned().empty());
  Noti().SetNotiPremiumChapter(12);
  ASSERT_EQ(Notifications().Planned().size(), 1u);
  // The id is 100 plus the chapter, which keeps it apart from the reminders' ids 0 to 7.
  EXPECT_EQ(Notifications().Planned()[0].id, 112);
  EXPECT_EQ(FormatMoment(Notifications().Planned()[0].when), "2026-12-23 13:00:00");
  // Takes the chapter number, not the notice id 112.
  Noti().CancelNotiPremiumChapter(12);
  EXPECT_TRUE(Notifications().Planned().empty());
}

struct LaunchCase {
  const char* name;
  const char* id;
  const char* type;
  const char* event;
  int openedChapter;  // 0: none
};

class LaunchTest : public NoticeTest, public ::testing::WithParamInterface<LaunchCase> {};

TEST_P(LaunchTest, AStartFromANoticeReportsItAndOpensItsChapter) {
  const LaunchCase& c = GetParam();
  // Set before Load(), so the notice is already there when the game starts.
  Notifications().SetLaunchNotice({{{"ParamKeyId", c.id}, {"ParamKeyDate", c.type}}});
  Load();
  // Both chapters must start out locked, meaning non-zero; otherwise finding a 0 afterwards would
  // prove nothing.
  for (int ch : {12, 13}) ASSERT_NE(ReadInt(KeyOf(PrefId::Chapter, ch)), 0);
  Run(0.6);
  EXPECT_TRUE(Logged(c.event)) << c.event;
  // Checks both directions: the expected chapter became 0 and the other did not. With
  // openedChapter 0, both must stay locked.
  for (int ch : {12, 13})
    EXPECT_EQ(ReadInt(KeyOf(PrefId::Chapter, ch)) == 0, ch == c.openedChapter) << ch;
}

// Ids 3 and 105 are reported as OPEN_NOTI with id and type, and open nothing. Id 112 is reported
// by its chapter, 112 - 100 = 12, and opens it.
INSTANTIATE_TEST_SUITE_P(
    Starts, LaunchTest,
    ::testing::Values(LaunchCase{"Reminder", "3", "3", "OPEN_NOTI_3_3", 0},
                      LaunchCase{"ChapterBelowSix", "105", "105", "OPEN_NOTI_105_105", 0},
                      LaunchCase{"PremiumChapter", "112", "112", "Noti_Premium_Click_Chapter_12", 12}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace tellomi
