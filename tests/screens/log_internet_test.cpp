/*
 * Checks what game_services::LogInternet leaves behind for a chapter: a text stored under that
 * chapter's key and an event. Each round empties the event log, sets the network flag, makes the
 * call and gives it two frames before both results are read.
 */
#include <string>
#include <vector>

#include "level/game_services.h"
#include "platform/net/event_sink.h"
#include "progress/pref_values.h"
#include "screens_fixture.h"

namespace tellomi {
namespace {

class LogInternetTest : public MainSceneTest {};

// The premium figures want the network state at each chapter's end from the chapter before the
// first premium one on, and nothing before it.
TEST_F(LogInternetTest, ChapterEndsFromTheOneBeforeThePremiumChaptersRecordTheNetwork) {
  struct Case {
    int chapter;
    bool network;
    const char* stored;
    const char* event;
  };
  // With the premium start stored as 11, chapter 10 is the first to record (11 - 1) and 9 falls
  // just short of it.
  const Case cases[] = {
      {9, true, "", ""},
      {10, true, "_internet", "premium_chap_010_end_internet"},
      {12, false, "_no_internet", "premium_chap_012_end_no_internet"},
  };
  Load();
  WriteInt(KeyOf(PrefId::ChapterPremiumStart), 11);
  for (const Case& c : cases) {
    EventLog().Clear();
    Ads().networkReachable = c.network;
    game_services::LogInternet(c.chapter);
    Frames(2);
    const PrefKey key = KeyOf(PrefId::InternetChapter, c.chapter);
    if (*c.stored) {
      EXPECT_EQ(ReadText(key), c.stored) << c.chapter;
    } else {
      EXPECT_FALSE(HasPref(key)) << c.chapter;
    }
    std::vector<std::string> sent;
    // Other events may share the log, so only names that begin with the prefix count; rfind with
    // position 0 is a starts-with test.
    for (const auto& e : EventLog().Sent())
      if (e["name"].get<std::string>().rfind("premium_chap_", 0) == 0) sent.push_back(e["name"]);
    EXPECT_EQ(sent, *c.event ? std::vector<std::string>{c.event} : std::vector<std::string>{})
        << c.chapter;
  }
}

}  // namespace
}  // namespace tellomi
