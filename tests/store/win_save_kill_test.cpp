// A win played by the real game in a child process, killed at each of its writes and at each
// step of their commit: the file must then hold the level as it was before the win or as the
// whole win left it, never a part of it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <string>
#include <string_view>

#include "flow/game_setup.h"
#include "platform/app/app.h"
#include "platform/scene/single_instance.h"
#include "platform/store/key_value_store.h"
#include "platform/store/sqlite_store.h"
#include "store/temp_dir.h"

namespace tellomi {
namespace {

// Level 1 from the home screen, won with three stars, until the win panel shows. Plain waits,
// not checks on the state dump, keep each of the many runs short.
constexpr const char* kWinScript = R"({
  "format": "tellomi-script",
  "version": 1,
  "steps": [
    {"wait": 1.5},
    {"tap": {"object": "/Canvas/Home/MidPanel/PlayButton"}},
    {"wait": 1.0},
    {"wait": 0.6},
    {"press": {"object": "/GameplayStage/Rope/Head"}},
    {"drag": {"points": [[0.0, 1.91], [1.3, -3.4]], "seconds": 1.0, "press": false,
              "release": false}},
    {"wait": 1.0},
    {"release": {"world": [1.3, -3.4]}},
    {"wait": 0.3},
    {"hold": {"object": "/GameplayStage/HoldControl/HoldButton", "seconds": 1.3}},
    {"wait": 3.0}
  ]
})";

struct WinKeys {
  int levelState, levelFinished, currentLevel, coin, star;
  bool operator==(const WinKeys&) const = default;
};

std::ostream& operator<<(std::ostream& os, const WinKeys& k) {
  return os << "LevelState1=" << k.levelState << " LevelFinished=" << k.levelFinished
            << " CurrentLevel=" << k.currentLevel << " Coin=" << k.coin
            << " StarLevel1=" << k.star;
}

constexpr WinKeys kBefore{0, 0, 0, 7, 0};
constexpr WinKeys kAfter{2, 1, 1, 22, 3};

WinKeys Stored(const std::string& path) {
  SqliteStoreResult result = OpenSqliteStore(path);
  EXPECT_FALSE(result.recovered) << result.message;
  const KeyValueStore& s = *result.store;
  return {s.GetInt("LevelState1"), s.GetInt("LevelFinished"), s.GetInt("CurrentLevel"),
          s.GetInt("Coin"), s.GetInt("StarLevel1")};
}

// Plays the win in a child that dies at the `killAt`-th store event from the win's first
// write on. True when the child was killed, false when it ran to its end first.
bool PlayWinKilledAt(const std::string& store, const std::string& script, int killAt) {
  const pid_t child = fork();
  if (child == 0) {
    static std::atomic<bool> armed{false};
    static std::atomic<int> events{0};
    SqliteStore::SetFaultHook([killAt](SqliteStore::FaultPoint point, std::string_view key) {
      if (point == SqliteStore::FaultPoint::Write && key == "LevelState1") armed = true;
      if (armed && ++events == killAt) raise(SIGKILL);
    });
    AppOptions options;
    options.headless = true;
    options.script = script;
    options.storePath = store;
    ResetAllSingleInstances();
    _exit(RunApp(options, SetUpGame));
  }
  int status = 0;
  EXPECT_EQ(child, waitpid(child, &status, 0));
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) return true;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
  return false;
}

TEST(WinSave, AKillAtAnyWriteLeavesTheWholeWinOrNoneOfIt) {
  test::TempDir dir;
  const std::string script = dir.File("win.json");
  std::ofstream(script) << kWinScript;
  const std::string store = dir.File("settings.db");

  // Kills move forward one event at a time; once a kill finds the whole win stored, every
  // later one would too.
  int killsBefore = 0;
  for (int killAt = 1;; ++killAt) {
    ASSERT_LT(killAt, 200) << "the win never finished";
    std::remove(store.c_str());
    for (const char* side : {"-wal", "-shm"}) std::remove((store + side).c_str());
    {
      SqliteStoreResult fresh = OpenSqliteStore(store);
      fresh.store->SetInt("CheckStarCoin", 1);
      fresh.store->SetInt("Coin", 7);
    }
    const bool killed = PlayWinKilledAt(store, script, killAt);
    const WinKeys stored = Stored(store);
    SCOPED_TRACE(::testing::Message() << "killed at event " << killAt << ": " << stored);
    if (stored == kAfter) break;
    ASSERT_TRUE(killed) << "the win ran to its end without storing it";
    ASSERT_EQ(kBefore, stored);
    ++killsBefore;
  }
  // The win's own writes come before its commit, so some kills must have found nothing stored.
  EXPECT_GE(killsBefore, 5);
}

}  // namespace
}  // namespace tellomi
