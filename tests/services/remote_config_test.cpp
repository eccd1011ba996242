// The remote tuning document: what counts as one, and how it reaches the store.
#include "services/remote_config.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/scene/single_instance.h"
#include "platform/store/active_store.h"
#include "platform/store/memory_store.h"
#include "progress/pref_values.h"

namespace tellomi {
namespace {

// One body and whether it should be accepted as a remote document.
struct DocCase {
  const char* name;
  std::string body;
  bool ok;
};

class RemoteDocumentTest : public ::testing::TestWithParam<DocCase> {};

TEST_P(RemoteDocumentTest, OnlyAnObjectOfTextsWithinTheLimit) {
  std::string error;
  // The limit is 64 bytes. The Texts body has 44; the OverTheLimit body has 6 + 60 + 2 = 68 and is
  // otherwise valid, so only its length refuses it.
  const auto params = ParseRemoteDocument(GetParam().body, 64, &error);
  EXPECT_EQ(params.has_value(), GetParam().ok) << error;
  // An error text is set exactly when the document is refused, so callers can rely on either sign.
  EXPECT_EQ(error.empty(), GetParam().ok);
}

// A single value that is not text refuses the whole document. An empty object is still valid and
// simply carries no parameters.
INSTANTIATE_TEST_SUITE_P(
    Documents, RemoteDocumentTest,
    ::testing::Values(DocCase{"Texts", R"({"AdSetting_play":"1,1,1,1","version":"2.0"})", true},
                      DocCase{"Empty", "{}", true},
                      DocCase{"NotJson", R"({"AdSetting_play":)", false},
                      DocCase{"Array", R"(["AdSetting_play"])", false},
                      DocCase{"NumberValue", R"({"AdSetting_time_reward": 30})", false},
                      DocCase{"NestedValue", R"({"a": {"b": "c"}})", false},
                      DocCase{"OverTheLimit", "{\"a\":\"" + std::string(60, 'x') + "\"}", false}),
    [](const auto& p) { return std::string(p.param.name); });

// A full document: every parameter the copy knows, each a valid value.
RemoteParams Full() {
  // Built anew on each call, so a test can blank, replace or erase entries without touching the
  // others.
  return {{"AdSetting_time_reward", "40"},
          {"AdSetting_time_normal", "30,30,30,30"},
          {"AdSetting_play", "2,2,2,2"},
          {"AdSetting_level", "3,10,20,30"},
          {"level_show_rate", "8,16"},
          {"update_everyweek", "1"},
          {"version", "9.9.9"},
          {"noti_time_premiumchapter", "60,120"},
          {"chapter_premium_new", "9"},
          {"ads_inter_allow_setting", "0"},
          {"ads_inter_allow_shop", "0"},
          {"ads_inter_allow_replay", "0"},
          {"ads_inter_allow_home", "0"},
          {"ads_inter_allow_gameover", "0"},
          {"ads_inter_allow_wingame", "0"},
          {"Ad_Promoverse_Level_Show", "12"},
          {"timelimitchallenge_level_unlock", "11"},
          {"hardestchallenge_level_unlock", "22"},
          {"donate_chapter_new", "3"},
          {"free_trial_level", "7,9"},
          {"limitchallenge_level_unlock", "33"}};
}

// The copy runs against a fresh in-memory store, and the hooks only record their calls. HasPref()
// is therefore false until the copy or the test itself writes a key.
class RemoteCopyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetActiveStore(MakeMemoryStore());
    ResetAllSingleInstances();
    hooks_.loadRule = [this] {
      // Records the stored level list at the moment of the call, which shows that the value was
      // written before the rule is loaded.
      calls_.push_back("loadRule:" + ReadText(KeyOf(PrefId::AdSettingLevel)));
    };
    hooks_.updateVersion = [this](const std::string& v) {
      calls_.push_back("version:" + v);
      // Stands in for a version check: a text without a dot returns false, and that ends the copy.
      return v.find('.') != std::string::npos;
    };
    hooks_.premiumSetUp = [this] {
      // Reads the stored first premium chapter, so the record also shows that it was written
      // before the rebuild.
      calls_.push_back("premium:" + std::to_string(ReadInt(KeyOf(PrefId::ChapterPremiumStart))));
    };
  }
  void TearDown() override { SetActiveStore(nullptr); }

  RemoteCopyHooks hooks_;
  std::vector<std::string> calls_;
};

TEST_F(RemoteCopyTest, AFullDocumentFillsEveryKeyInOrder) {
  const RemoteCopyReport r = CopyRemoteConfig(Full(), hooks_);
  EXPECT_TRUE(r.complete);
  // One comparison checks the order of the hooks, that each ran once, and what the store held at
  // the time.
  EXPECT_EQ(calls_, (std::vector<std::string>{"loadRule:3,10,20,30", "version:9.9.9", "premium:9"}));
  EXPECT_EQ(ReadInt(KeyOf(PrefId::AdSettingTimeReward)), 40);
  EXPECT_EQ(ReadText(KeyOf(PrefId::LevelShowRate)), "8,16");
  EXPECT_EQ(ReadInt(KeyOf(PrefId::UpdateEveryWeek)), 1);
  EXPECT_EQ(ReadText(KeyOf(PrefId::NotiTimePremiumChapter)), "60,120");
  EXPECT_EQ(ReadInt(KeyOf(PrefId::AdsInterAllowHome)), 0);
  EXPECT_EQ(ReadInt(KeyOf(PrefId::AdPromoverseLevelShow)), 12);
  EXPECT_EQ(ReadInt(KeyOf(PrefId::TimeLevelUnlock)), 11);
  EXPECT_EQ(ReadInt(KeyOf(PrefId::HardestLevelUnlock)), 22);
  EXPECT_EQ(ReadInt(KeyOf(PrefId::DonateChapter)), 3);
  EXPECT_EQ(ReadText(KeyOf(PrefId::FreeTrialLevel)), "7,9");
  EXPECT_EQ(ReadInt(KeyOf(PrefId::LimitLevelUnlock)), 33);
}

TEST_F(RemoteCopyTest, EmptyTextsOfTheFirstStepsLeaveTheirKeys) {
  RemoteParams p = Full();
  // For these five an empty text means "no change" and the copy goes on. An empty switch value, by
  // contrast, stops it.
  for (const char* k : {"AdSetting_time_reward", "AdSetting_level", "update_everyweek",
                        "version", "chapter_premium_new"})
    p[k] = "";
  // A value from before the copy, which must survive the empty parameter.
  WriteInt(KeyOf(PrefId::ChapterPremiumStart), 14);
  const RemoteCopyReport r = CopyRemoteConfig(p, hooks_);
  EXPECT_TRUE(r.complete);
  EXPECT_FALSE(HasPref(KeyOf(PrefId::AdSettingTimeReward)));
  EXPECT_FALSE(HasPref(KeyOf(PrefId::AdSettingLevel)));
  EXPECT_FALSE(HasPref(KeyOf(PrefId::UpdateEveryWeek)));
  // No new first premium chapter: the layout is not rebuilt.
  EXPECT_EQ(ReadInt(KeyOf(PrefId::ChapterPremiumStart)), 14);
  // The rule is loaded even without a new level list, and then reads the default "6,20,50,100". An
  // empty version never reaches its hook.
  EXPECT_EQ(calls_, (std::vector<std::string>{"loadRule:6,20,50,100"}));
  // The last parameter of the copy was still stored, so the empty texts did not end it early.
  EXPECT_EQ(ReadInt(KeyOf(PrefId::LimitLevelUnlock)), 33);
}

// Brackets a stop from both sides: lastStored must have been written and firstKept must still be
// missing.
struct StopCase {
  const char* name;
  const char* param;
  const char* value;
  PrefId lastStored;  // written before the stop
  PrefId firstKept;   // left as it was
};

class RemoteStopTest : public RemoteCopyTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(RemoteStopTest, ABadValueEndsTheCopyKeepingWhatCameBefore) {
  RemoteParams p = Full();
  // "<absent>" is a marker of this table, not a value to send: it erases the parameter, which is a
  // different case from sending an empty text.
  if (std::string(GetParam().value) == "<absent>")
    p.erase(GetParam().param);
  else
    p[GetParam().param] = GetParam().value;
  const RemoteCopyReport r = CopyRemoteConfig(p, hooks_);
  EXPECT_FALSE(r.complete);
  // The report names the parameter that stopped the copy, so a partial result can be traced to its
  // cause.
  EXPECT_EQ(r.stoppedAt, GetParam().param);
  EXPECT_TRUE(HasPref(KeyOf(GetParam().lastStored)));
  EXPECT_FALSE(HasPref(KeyOf(GetParam().firstKept)));
}

// The stops fall early, midway and at the last parameter. "3x" shows that the whole text must be a
// number, and 99999999999 is beyond the 32-bit maximum of 2147483647.
INSTANTIATE_TEST_SUITE_P(
    Stops, RemoteStopTest,
    ::testing::Values(
        StopCase{"HomeSwitchEmpty", "ads_inter_allow_home", "", PrefId::ChapterPremiumStart,
                 PrefId::AdPromoverseLevelShow},
        StopCase{"HomeSwitchAbsent", "ads_inter_allow_home", "<absent>",
                 PrefId::NotiTimePremiumChapter, PrefId::TimeLevelUnlock},
        StopCase{"VersionNotDotted", "version", "soon", PrefId::UpdateEveryWeek,
                 PrefId::NotiTimePremiumChapter},
        StopCase{"DonateNotANumber", "donate_chapter_new", "3x", PrefId::HardestLevelUnlock,
                 PrefId::DonateChapter},
        StopCase{"LimitOverflows", "limitchallenge_level_unlock", "99999999999",
                 PrefId::FreeTrialLevel, PrefId::LimitLevelUnlock}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(RemoteCopyTest, TheSixSwitchesGoInAllOrNone) {
  RemoteParams p = Full();
  // The five switches before it are valid, so finding none of them stored shows that all six are
  // checked before the first is written.
  p["ads_inter_allow_wingame"] = "yes";  // the last of the six
  CopyRemoteConfig(p, hooks_);
  for (PrefId id : {PrefId::AdsInterAllowSetting, PrefId::AdsInterAllowShop,
                    PrefId::AdsInterAllowReplay, PrefId::AdsInterAllowHome,
                    PrefId::AdsInterAllowGameOver, PrefId::AdsInterAllowWinGame})
    EXPECT_FALSE(HasPref(KeyOf(id))) << KeyDef(id).base;
}

}  // namespace
}  // namespace tellomi
