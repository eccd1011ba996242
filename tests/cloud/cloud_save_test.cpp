/*
 * Tests cloud saving in three steps: reading a server's answer, turning progress into a record and
 * back, and the full trip through dialog, panel and a real service on the loopback address. The
 * first two call the functions directly. In the full trip the test plays the user, while its
 * frames poll the web client and a second thread runs the server. The active store, the service
 * settings and the log observer belong to the whole process, so the tests that depend on them
 * install their own first.
 */
#include <gtest/gtest.h>
#include <httplib.h>
#include <sodium.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <thread>

#include "cloud_service.h"
#include "cloud_store.h"
#include "platform/core/log.h"
#include "platform/net/service_settings.h"
#include "platform/net/web_client.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene.h"
#include "platform/scene/single_instance.h"
#include "platform/social/social_login.h"
#include "platform/store/active_store.h"
#include "platform/store/memory_store.h"
#include "platform/ui/input_field.h"
#include "platform/ui/text.h"
#include "progress/cloud_save.h"
#include "progress/pref_keys.h"
#include "progress/pref_values.h"

namespace tellomi {
namespace {

TEST(CloudAnswer, ReadAsTheGameReadsIt) {
  struct Case {
    const char* name;
    long status;
    std::string body;
    int code;
    // Absent and empty are different results: a failure has no data at all, while a good answer
    // without a data field has an empty text.
    std::optional<std::string> message, data;
  };
  // A missing record is a normal result with code 1 and a fixed message, whatever the body says. A
  // message in a 200 answer turns it into a failure and is passed on, but the message of a refused
  // request is not.
  std::vector<Case> cases = {
      {"no record", 404, R"({"message":"no record"})", 1, "NO SAVE", std::nullopt},
      {"a message makes it unusable", 200, R"({"message":"busy","data":{"a":1}})", -1, "busy", std::nullopt},
      {"a non-text message", 200, R"({"message":5})", -1, "5", std::nullopt},
      {"a data object comes on as JSON text", 200, R"({"data":{"a":1,"b":[2]}})", 1, "OK", R"({"a":1,"b":[2]})"},
      {"a data string is taken unchanged", 200, R"({"data":"{\"x\":1}"})", 1, "OK", R"({"x":1})"},
      {"a data array", 200, R"({"data":[1,2]})", 1, "OK", "[1,2]"},
      {"no data field", 200, R"({"other":1})", 1, "OK", ""},
      {"a broken body", 200, "<html>", -1, std::nullopt, std::nullopt},
      {"a body that is not an object", 200, "[1]", -1, std::nullopt, std::nullopt},
      {"a server error", 500, R"({"data":{"a":1}})", -1, std::nullopt, std::nullopt},
      {"refused", 401, R"({"message":"login required"})", -1, std::nullopt, std::nullopt},
      {"no answer at all", 0, "", -1, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameData g = ReadCloudAnswer(c.status, c.body);
    EXPECT_EQ(g.code, c.code);
    EXPECT_EQ(g.message, c.message);
    EXPECT_EQ(g.data, c.data);
    // The raw body is kept in every case, also when it could not be used.
    EXPECT_EQ(g.result, c.body);
  }
}

TEST(SaveData, WrittenInItsFieldOrderAndReadBackLeniently) {
  SaveData s;
  s.date = "1/2/2027";
  s.userID = "7";
  s.totalLevel = 3;
  // Values are appended, so their meaning depends on the order of the calls; Get counts from 0,
  // which makes 42.5 number 1.
  s.Push(10);
  s.Push(42.5);
  // The empty second row has to survive the trip, because rows are told apart by their position.
  s.levelStats = {{3, 2}, {}};
  // The ordered type keeps the keys as they were written; the plain one would sort them by name
  // and hide a changed order.
  nlohmann::ordered_json j = nlohmann::ordered_json::parse(s.ToJson());
  std::vector<std::string> keys;
  for (auto& [k, v] : j.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{
                      "date", "userID", "totalLevel", "totalStarNormal", "dataArray", "totalStar", "levelStats",
                      "levelSingleHint", "effectUnlock", "chapterUnlock", "totalStarChapter", "achievementLevels",
                      "hintUseLevel", "levelFinish", "pet", "character", "dailyGift", "item", "itemGroup",
                      "hintUse"}));
  SaveData back = SaveData::FromJson(s.ToJson());
  EXPECT_EQ(back.levelStats, s.levelStats);
  EXPECT_EQ(back.Get(1), 42.5);
  EXPECT_EQ(back.Get(5), 0);         // none there, no default: 0
  EXPECT_EQ(back.Get(5, "d"), "d");  // none there: the default
  // A mistyped field keeps its empty value; the rest is read.
  SaveData odd = SaveData::FromJson(R"({"date":"x","totalLevel":"three","levelStats":[[1,"a"]]})");
  EXPECT_EQ(odd.date, "x");
  EXPECT_EQ(odd.totalLevel, 0);
  // One wrong element empties the whole field: the valid 1 beside it is not kept.
  EXPECT_TRUE(odd.levelStats.empty());
  // Leniency ends at the top level: text that is not an object throws.
  EXPECT_THROW(SaveData::FromJson("[1]"), std::exception);
}

TEST(CloudProgress, ARecordCarriesTheProgressAndRestoringNeverLowersIt) {
  SetActiveStore(MakeMemoryStore());
  WriteInt(KeyOf(PrefId::Coin), 120);
  WriteInt(KeyOf(PrefId::TotalPlayTime), 42);
  WriteInt(KeyOf(PrefId::StarLevel, 1, GameMode::Normal), 3);
  WriteInt(KeyOf(PrefId::StarLevel, 2, GameMode::Normal), 2);
  WriteInt(KeyOf(PrefId::StarLevel, 4, GameMode::Time), 1);
  WriteInt(KeyOf(PrefId::CurrentLevel, GameMode::Normal), 3);
  WriteInt(KeyOf(PrefId::LevelFinished, GameMode::Normal), 2);
  WriteInt(KeyOf(PrefId::Skin, 3), 1);
  // Goes through the JSON text and back, so the checks below also cover what is lost or changed in
  // writing.
  SaveData r = SaveData::FromJson(CollectProgress("7", "1/2/2027").ToJson());
  // Comes from the finished levels, 2, and not from the current level, 3.
  EXPECT_EQ(r.totalLevel, 2);
  // Adds the stars of the normal mode, 3 + 2; the star in the time mode is left out.
  EXPECT_EQ(r.totalStarNormal, 5);
  EXPECT_EQ(r.Get(1), 42);
  // One row per mode, with level n at index n - 1, up to the last level that has stars. Level 4 in
  // the time mode therefore has three zeros before it.
  EXPECT_EQ(r.levelStats[0], (std::vector<int32_t>{3, 2}));
  EXPECT_EQ(r.levelStats[2], (std::vector<int32_t>{0, 0, 0, 1}));
  // Lists the numbers of the skins owned, not a flag for each skin.
  EXPECT_EQ(r.character, (std::vector<int32_t>{3}));

  // Another device: less of some things, more of others.
  SetActiveStore(MakeMemoryStore());
  WriteInt(KeyOf(PrefId::Coin), 500);
  WriteInt(KeyOf(PrefId::StarLevel, 1, GameMode::Normal), 1);
  WriteInt(KeyOf(PrefId::StarLevel, 9, GameMode::Normal), 3);
  // For each value the larger one wins: 500 coins stay against 120, and level 1 rises from 1 star
  // to 3. Level 9 lies beyond the end of the record and is left alone.
  ApplyProgress(r);
  EXPECT_EQ(ReadInt(KeyOf(PrefId::Coin)), 500);
  EXPECT_EQ(ReadInt(KeyOf(PrefId::StarLevel, 1, GameMode::Normal)), 3);
  EXPECT_EQ(ReadInt(KeyOf(PrefId::StarLevel, 2, GameMode::Normal)), 2);
  EXPECT_EQ(ReadInt(KeyOf(PrefId::StarLevel, 9, GameMode::Normal)), 3);
  EXPECT_EQ(ReadInt(KeyOf(PrefId::StarLevel, 4, GameMode::Time)), 1);
  EXPECT_EQ(ReadInt(KeyOf(PrefId::CurrentLevel, GameMode::Normal)), 3);
  EXPECT_EQ(ReadInt(KeyOf(PrefId::Skin, 3)), 1);
  // Out-of-range values in a record are cut to what the game has.
  SaveData bad;
  bad.levelStats = {{9, -4}};
  // Two fillers, so that 99999 lands at index 2, where the current level is kept. It is cut to
  // 252, and the 9 stars above to 3.
  bad.Push(0);
  bad.Push(0);
  bad.Push(99999);
  ApplyProgress(bad);
  EXPECT_EQ(ReadInt(KeyOf(PrefId::StarLevel, 1, GameMode::Normal)), 3);
  EXPECT_EQ(ReadInt(KeyOf(PrefId::CurrentLevel, GameMode::Normal)), 252);
}

// The game against the real server on loopback: sign in through the dialog, no record, save,
// open again, see the record, restore.
class CloudRoundTrip : public ::testing::Test {
 protected:
  void SetUp() override {
    // Returns 1 when the library was already set up by an earlier test, so only a negative result
    // is a failure.
    ASSERT_GE(sodium_init(), 0);
    SetActiveStore(MakeMemoryStore());
    // Done before the objects below are created, so that instances from an earlier test cannot
    // take their place.
    ResetAllSingleInstances();
    SetSocialLogin(nullptr);
    // The process id keeps test programs that run side by side out of each other's database.
    dir_ = std::filesystem::temp_directory_path() / ("tellomi-cloud-rt-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    store_ = cloud::OpenSqliteCloudStore((dir_ / "cloud.db").string(), 4);
    cloud::ServiceOptions o;
    // The lowest hashing cost the library allows, since each registration and sign-in here hashes
    // a password and the test waits for it.
    o.hashOps = crypto_pwhash_OPSLIMIT_MIN;
    o.hashMemoryBytes = crypto_pwhash_MEMLIMIT_MIN;
    service_ = std::make_unique<cloud::CloudService>(*store_, o);
    service_->Install(http_);
    http_.set_keep_alive_timeout(1);  // stop() waits for an idle kept-alive connection
    // Binding first gives a free port whose number is known before the thread starts. Listening
    // blocks, so it gets a thread of its own, and the loop after it waits until requests can be
    // taken.
    int port = http_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { http_.listen_after_bind(); });
    while (!http_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ServiceConfig().Clear();
    // Has to wait for the port, and has to be set before the game sends its first request.
    ServiceConfig().Set("cloudSave.baseUrl", "http://127.0.0.1:" + std::to_string(port));

    GameObject* dialogObj = scene_.CreateObject("CloudLogin");
    dialog_ = dialogObj->AddComponent<CloudLoginDialog>();
    dialog_->nameField = scene_.CreateObject("Name", dialogObj)->AddComponent<ui::InputField>();
    dialog_->passwordField = scene_.CreateObject("Password", dialogObj)->AddComponent<ui::InputField>();
    dialog_->problemText = scene_.CreateObject("Problem", dialogObj)->AddComponent<ui::Text>();
    dialogObj->SetActive(false);
    GameObject* panelObj = scene_.CreateObject("CloudSavingPanel");
    panel_ = panelObj->AddComponent<CloudSavingPanel>();
    panel_->description = scene_.CreateObject("Description", panelObj)->AddComponent<ui::Text>();
    panel_->buttons = scene_.CreateObject("Buttons", panelObj);
    panelObj->SetActive(false);
    GameObject* c = scene_.CreateObject("CloudSave");
    // Kept inactive while its panel and dialog are filled in, so that it becomes active with both
    // in place.
    c->SetActive(false);
    controller_ = c->AddComponent<CloudSaveController>();
    controller_->panel = panel_;
    controller_->loginDialog = dialog_;
    c->SetActive(true);
    scene_.Commit();
    Frames(1);
    // Installed last, so the collected log holds what the test itself causes and not the set-up.
    SetLogObserver([this](LogLevel, std::string_view line) { log_ += std::string(line) + "\n"; });
  }
  // The observer goes first because it points to this object. The server has to be stopped before
  // the join, since its thread does not return until then, and a thread still joinable when
  // destroyed would end the program.
  void TearDown() override {
    SetLogObserver(nullptr);
    http_.stop();
    thread_.join();
    std::filesystem::remove_all(dir_);
    ServiceConfig().Clear();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      // Polled on the test's own thread before each frame, so answers are handled between frames
      // and not in the middle of one.
      Web().Poll();
      scene_.RunFrame(1.0 / 60);
    }
  }
  // Runs frames until `done`, giving the loopback server real time to answer.
  bool Until(const std::function<bool()>& done) {
    // Gives up after 600 rounds, which is at least 1.2 s of real time and 10 s of scene time, so a
    // missing answer fails the test instead of hanging it.
    for (int i = 0; i < 600 && !done(); ++i) {
      Frames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Asks once more, because the last frame may have brought the result.
    return done();
  }
  bool PanelShown() { return panel_->Object().ActiveSelf(); }

  std::filesystem::path dir_;
  std::unique_ptr<cloud::CloudStore> store_;
  std::unique_ptr<cloud::CloudService> service_;
  httplib::Server http_;
  std::thread thread_;
  Scene scene_;
  CloudLoginDialog* dialog_ = nullptr;
  CloudSavingPanel* panel_ = nullptr;
  CloudSaveController* controller_ = nullptr;
  std::string log_;
};

TEST_F(CloudRoundTrip, SignInSaveReopenAndRestore) {
  controller_->LoginWithFB_CloudSave();
  ASSERT_TRUE(dialog_->Asking());
  dialog_->nameField->SetText("ann");
  dialog_->passwordField->SetText("correct horse");
  dialog_->OnClickSignIn();  // no such account yet
  // Relies on the dialog not asking while the request is under way; otherwise the wait would end
  // at once, before the problem text is there.
  ASSERT_TRUE(Until([&] { return dialog_->Asking(); }));
  EXPECT_EQ(dialog_->problemText->text, "WRONG NAME OR PASSWORD");
  EXPECT_EQ(dialog_->passwordField->text, "");
  // Only the password is typed again: a failed attempt clears it but leaves the name.
  dialog_->passwordField->SetText("correct horse");
  dialog_->OnClickRegister();
  ASSERT_TRUE(Until([&] { return PanelShown(); }));
  EXPECT_EQ(panel_->description->text, "NO SAVE FOUND");
  std::string token = ActiveStore().GetString(DesktopSocialLogin::kTokenKey);
  EXPECT_EQ(token.size(), 64u);
  std::string id = ActiveStore().GetString(DesktopSocialLogin::kUserIdKey);

  // Written to the store before saving, because that is where the record takes its values from.
  WriteInt(KeyOf(PrefId::LevelFinished, GameMode::Normal), 4);
  WriteInt(KeyOf(PrefId::TotalPlayTime), 17);
  WriteInt(KeyOf(PrefId::StarLevel, 1, GameMode::Normal), 3);
  panel_->SaveData();
  ASSERT_TRUE(Until([&] { return !PanelShown(); }));  // the success message closes it
  EXPECT_EQ(store_->CountRecords(), 1);

  // This device loses its progress; the player opens the panel again, signed in already.
  WriteInt(KeyOf(PrefId::StarLevel, 1, GameMode::Normal), 0);
  controller_->LoginWithFB_CloudSave();
  // The stored token is enough, so the dialog stays closed.
  EXPECT_FALSE(dialog_->Asking());
  ASSERT_TRUE(Until([&] { return PanelShown(); }));
  // Level and minutes are the values saved above, now read from the server's record.
  EXPECT_EQ(panel_->description->text, "Date: " + ShortDate() + "\nTotal Level: 4\nPlay time: 17 min");
  EXPECT_EQ(panel_->currentId, id);
  panel_->RetrieveData();  // no confirmation object in this panel: restores at once
  EXPECT_EQ(ReadInt(KeyOf(PrefId::StarLevel, 1, GameMode::Normal)), 3);

  // Neither the token nor the password may appear in the log, not even after the failed attempt.
  EXPECT_EQ(log_.find(token), std::string::npos);
  EXPECT_EQ(log_.find("correct horse"), std::string::npos);
}

TEST_F(CloudRoundTrip, AStaleTokenSignsOutAndShowsNothing) {
  // Has the length of a real token but was not issued by this server, so the refusal has to come
  // from the service and not from a check on the device.
  ActiveStore().SetString(DesktopSocialLogin::kTokenKey, std::string(64, 'a'));
  ActiveStore().SetString(DesktopSocialLogin::kUserIdKey, "1");
  controller_->LoginWithFB_CloudSave();
  ASSERT_TRUE(Until([&] { return !Social().IsLoggedIn(); }));
  // A few more frames, so that a panel opening late would still be noticed.
  Frames(5);
  EXPECT_FALSE(PanelShown());
  // The next login asks for the name and password again.
  controller_->LoginWithFB_CloudSave();
  EXPECT_TRUE(dialog_->Asking());
  dialog_->OnClickCancel();
  EXPECT_FALSE(dialog_->Asking());
}

}  // namespace
}  // namespace tellomi
