// What the SQLite store does with the file itself: durability, broken files, odd locations.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/log.h"
#include "platform/store/key_value_store.h"
#include "platform/store/sqlite_store.h"
#include "store/temp_dir.h"

namespace tellomi {
namespace {

namespace fs = std::filesystem;
using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

// Collects the error lines the store logs, so a test can see that a problem was reported.
class LoggedErrors {
 public:
  // The observer keeps a pointer to this object, so the object has to stay where it was built. It
  // must exist before the store is opened, as lines logged earlier are not seen; warnings are
  // passed over.
  LoggedErrors() {
    SetLogObserver([this](LogLevel level, std::string_view text) {
      if (level == LogLevel::Error) lines_.emplace_back(text);
    });
  }
  // The destructor's body runs before the members are destroyed, so the observer is gone before
  // lines_ is.
  ~LoggedErrors() { SetLogObserver({}); }
  const std::vector<std::string>& Lines() const { return lines_; }

 private:
  std::vector<std::string> lines_;
};

// SQLite names its side files by adding a suffix to the database's full name. Those of a moved
// file carry ".broken-" in their names too, and would otherwise be counted as further databases.
bool IsSideFile(const std::string& name) {
  for (std::string_view suffix : {"-wal", "-shm", "-journal"}) {
    if (name.ends_with(suffix)) return true;
  }
  return false;
}

// Files in `dir` that were moved aside, without their SQLite side files.
std::vector<std::string> MovedAsideFiles(const TempDir& dir) {
  std::vector<std::string> out;
  for (const auto& entry : fs::recursive_directory_iterator(dir.Path())) {
    const std::string name = entry.path().filename().string();
    if (name.find(".broken-") != std::string::npos && !IsSideFile(name)) {
      out.push_back(entry.path().string());
    }
  }
  // Directory iteration has no defined order, so the list is sorted to be comparable.
  std::sort(out.begin(), out.end());
  return out;
}

TEST(SqliteStore, WriteSurvivesTheProcessBeingKilled) {
  TempDir dir;
  const std::string path = dir.File("settings.db");
  // No store is open in the parent at this point, since an SQLite connection must not be carried
  // across a fork.
  const pid_t child = fork();
  ASSERT_NE(-1, child);
  if (child == 0) {
    // No close, no destructors: what the store reports stored must be on disk already.
    SqliteStoreResult result = OpenSqliteStore(path);
    for (int n = 0; n < 30; ++n) result.store->SetInt("level" + std::to_string(n), n * 10);
    result.store->SetString("name", "last write");
    // Only a Flush that returns true claims the data is stored. On a timeout the child exits
    // normally, and the parent's check for SIGKILL fails.
    if (!result.store->Flush(std::chrono::seconds(10))) _exit(1);
    // SIGKILL cannot be caught, so no cleanup of the store or of SQLite gets to run. The exit
    // below is reached only if raising the signal fails.
    raise(SIGKILL);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;

  SqliteStoreResult reopened = OpenSqliteStore(path);
  ASSERT_FALSE(reopened.recovered) << reopened.message;
  for (int n = 0; n < 30; ++n) {
    // The default of -1 tells a lost key from "level0", whose stored value is 0.
    EXPECT_EQ(n * 10, reopened.store->GetInt("level" + std::to_string(n), -1)) << n;
  }
  EXPECT_EQ("last write", reopened.store->GetString("name"));
}

// Another process holding the file locked: a child whose writer stops inside its transaction
// until told to go on.
class LockHolder {
 public:
  // Both pipes are made before the fork, so that parent and child share them. The child signals on
  // locked_ from inside its transaction and then blocks reading release_. The parent waits for
  // that byte, so once the constructor returns, the lock is held.
  explicit LockHolder(const std::string& path) {
    EXPECT_EQ(0, pipe(locked_));
    EXPECT_EQ(0, pipe(release_));
    child_ = fork();
    if (child_ == 0) {
      // Set after the fork and so only in the child's memory; stores opened in the parent commit
      // without stopping here.
      SqliteStore::SetFaultHook([this](SqliteStore::FaultPoint point, std::string_view) {
        if (point != SqliteStore::FaultPoint::BeforeCommit) return;
        char c = 1;
        if (write(locked_[1], &c, 1) != 1 || read(release_[0], &c, 1) != 1) _exit(3);
      });
      SqliteStoreResult held = OpenSqliteStore(path);
      if (held.recovered) _exit(2);
      held.store->SetString("holder", "was here");
      // The child's exit codes: 0 when its write was stored, 1 when the flush timed out, 2 when
      // its open had to recover, 3 when a pipe failed. The long timeout covers the time the parent
      // keeps the lock.
      _exit(held.store->Flush(std::chrono::seconds(60)) ? 0 : 1);
    }
    char c = 0;
    EXPECT_EQ(1, read(locked_[0], &c, 1));
  }
  // Lets the child commit and end; its exit status, 0 when it stored its own write.
  int Release() {
    char c = 1;
    EXPECT_EQ(1, write(release_[1], &c, 1));
    int status = -1;
    EXPECT_EQ(child_, waitpid(child_, &status, 0));
    // Marks the child as collected, so that the destructor does not release it a second time.
    child_ = -1;
    // A child ended by a signal gives 128 plus the signal number, as in a shell: SIGKILL, 9,
    // becomes 137. That cannot be mistaken for one of the child's own exit codes.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  ~LockHolder() {
    // A failed assertion leaves the test before it calls Release; without this the child would
    // stay behind, blocked on its pipe.
    if (child_ > 0) Release();
    for (int fd : {locked_[0], locked_[1], release_[0], release_[1]}) close(fd);
  }

 private:
  int locked_[2] = {-1, -1};
  int release_[2] = {-1, -1};
  pid_t child_ = -1;
};

TEST(SqliteStore, WritesUnderAHeldLockNeitherWaitNorGetLost) {
  TempDir dir;
  const std::string path = dir.File("settings.db");
  OpenSqliteStore(path).store->SetInt("Coin", 5);  // the file exists before the lock is taken

  LockHolder lock(path);
  SqliteStoreResult result = OpenSqliteStore(path);
  ASSERT_FALSE(result.recovered) << result.message;
  KeyValueStore& store = *result.store;
  EXPECT_EQ(5, store.GetInt("Coin"));

  // Enough writes that the queue is folded while it waits; order must survive the folding.
  using Clock = std::chrono::steady_clock;
  // Keeps the slowest single write rather than a total, since one write that waited for the lock
  // would be hidden in an average.
  Clock::duration slowest{};
  auto timed = [&](auto write) {
    const auto start = Clock::now();
    write();
    slowest = std::max(slowest, Clock::now() - start);
  };
  for (int n = 0; n < 2000; ++n) {
    // 50 keys are each written 40 times, which gives the queue plenty to fold.
    timed([&] { store.SetInt("key" + std::to_string(n % 50), n); });
  }
  // Sits between two runs of writes so that a wrong order shows: the "key" entries must vanish and
  // the "after" entries must stay. The holder's own write is committed before this queue gets
  // through, so the clear removes that as well.
  timed([&] { store.DeleteAll(); });
  for (int n = 0; n < 700; ++n) {
    timed([&] { store.SetInt("after" + std::to_string(n % 20), n); });
  }
  timed([&] {
    KeyValueStore::Batch win(store);
    store.SetInt("StarLevel1", 3);
    // The clear is already visible to reads, so Coin counts from 0 and becomes 15. A result of 20
    // would mean the old 5 had survived.
    store.SetInt("Coin", store.GetInt("Coin") + 15);
    store.DeleteKey("after0");
  });
  EXPECT_EQ(15, store.GetInt("Coin"));  // reads see the queued values
  EXPECT_FALSE(store.Flush(std::chrono::milliseconds(100)));  // nothing got through the lock
  // A write that waited for the lock would take the whole 2 s busy timeout; the margin is for
  // a loaded test machine, not for the write.
  EXPECT_LT(slowest, std::chrono::milliseconds(100))
      << std::chrono::duration_cast<std::chrono::microseconds>(slowest).count() << " us";

  // The 0 proves that the holder's write did reach the file. Only then does its absence after
  // reopening show that the queued clear removed it.
  EXPECT_EQ(0, lock.Release());
  EXPECT_TRUE(store.Flush(std::chrono::seconds(10)));
  // Closes the store, so that the values checked below come from the file and not from this
  // store's memory.
  result.store.reset();

  SqliteStoreResult reopened = OpenSqliteStore(path);
  ASSERT_FALSE(reopened.recovered) << reopened.message;
  std::vector<KeyValueStore::Entry> entries = reopened.store->Entries();
  EXPECT_EQ(21u, entries.size());  // after1..after19, Coin, StarLevel1: the clear came later
  EXPECT_FALSE(reopened.store->HasKey("holder"));
  EXPECT_FALSE(reopened.store->HasKey("key3"));
  EXPECT_FALSE(reopened.store->HasKey("after0"));
  EXPECT_EQ(699, reopened.store->GetInt("after19"));
  // 700 writes go round 20 keys, so the last round is 680 to 699: "after1" ends with 681 and
  // "after19" with 699.
  EXPECT_EQ(681, reopened.store->GetInt("after1"));
  EXPECT_EQ(15, reopened.store->GetInt("Coin"));
  EXPECT_EQ(3, reopened.store->GetInt("StarLevel1"));
}

TEST(SqliteStore, CreatesMissingFoldersAndAnEmptyFileIsAFreshStore) {
  TempDir dir;
  const std::string nested = (dir.Path() / "a" / "b" / "settings.db").string();
  {
    SqliteStoreResult result = OpenSqliteStore(nested);
    ASSERT_FALSE(result.recovered) << result.message;
    result.store->SetInt("x", 1);
  }
  // The block above has closed the first store, so this one has to find the value on disk.
  EXPECT_EQ(1, OpenSqliteStore(nested).store->GetInt("x"));

  // A crash while the file was first being made can leave it empty; nothing is lost by using it.
  const std::string empty = dir.File("empty.db");
  WriteBytes(empty, "");
  SqliteStoreResult result = OpenSqliteStore(empty);
  EXPECT_FALSE(result.recovered) << result.message;
  EXPECT_TRUE(MovedAsideFiles(dir).empty());
}

// A real store file whose table pages were overwritten.
std::string DamagedStore(const std::string& path) {
  {
    // The block closes the store before the file is read as plain bytes. 300 values of 100
    // characters are at least 30,000 bytes, well beyond the 12,288 needed below.
    SqliteStoreResult result = OpenSqliteStore(path);
    for (int n = 0; n < 300; ++n) {
      result.store->SetString("key" + std::to_string(n), std::string(100, char('a' + n % 26)));
    }
  }
  std::string bytes = ReadBytes(path);
  EXPECT_GT(bytes.size(), 3 * 4096u);
  // Overwrites bytes 4096 to 12287. The first 4096 stay as they were, so the file still begins
  // like a proper database and the damage lies deeper in.
  for (size_t n = 4096; n < 3 * 4096; ++n) bytes[n] = char(n * 7 + 3);
  return bytes;
}

struct BrokenFile {
  // Becomes part of the test's name, so it may hold only letters, digits and underscores.
  const char* name;
  // Returns the bytes to put in the file. The path is there for DamagedStore, which first builds a
  // real store at that place; the others ignore it.
  std::string (*make)(const std::string& path);
};

const BrokenFile kBrokenFiles[] = {
    {"text", [](const std::string&) { return std::string(5000, 'x') + " not a database"; }},
    {"few_bytes", [](const std::string&) { return std::string("\x01\x02\x03", 3); }},
    {"sqlite_header_then_noise",
     [](const std::string&) {
       // The length is given because the text holds a zero byte. Without it the string would end
       // after 15 characters and miss the last byte of SQLite's 16-byte header.
       std::string bytes("SQLite format 3\0", 16);
       for (int n = 0; n < 8192; ++n) bytes += char(n * 31 + 17);
       return bytes;
     }},
    {"damaged_store", DamagedStore},
};

// GoogleTest finds this by its name and the argument's type, and uses it to show the parameter in
// its output.
void PrintTo(const BrokenFile& f, std::ostream* os) {
  *os << f.name;
}

class BrokenFileTest : public ::testing::TestWithParam<BrokenFile> {};

TEST_P(BrokenFileTest, IsMovedAsideIntactAndAFreshStoreTakesItsPlace) {
  TempDir dir;
  const std::string path = dir.File("settings.db");
  const std::string garbage = GetParam().make(path);
  WriteBytes(path, garbage);

  // Built after make has run, so errors logged while the damaged store was being prepared are not
  // counted.
  LoggedErrors errors;
  {
    SqliteStoreResult result = OpenSqliteStore(path);
    ASSERT_NE(nullptr, result.store);
    EXPECT_TRUE(result.recovered);
    ASSERT_FALSE(result.movedTo.empty()) << result.message;
    EXPECT_EQ(garbage, ReadBytes(result.movedTo));
    // Exactly one file was set aside, and it is the one the result names.
    EXPECT_EQ(std::vector<std::string>{result.movedTo}, MovedAsideFiles(dir));
    // The player or a developer must be able to find the old file from the log.
    ASSERT_FALSE(errors.Lines().empty());
    EXPECT_NE(std::string::npos, errors.Lines().back().find(result.movedTo)) << result.message;

    EXPECT_TRUE(result.store->Entries().empty());
    result.store->SetInt("after", 5);
  }
  // The fresh store is a file again, not a stand-in for the session.
  SqliteStoreResult reopened = OpenSqliteStore(path);
  EXPECT_FALSE(reopened.recovered) << reopened.message;
  EXPECT_EQ(5, reopened.store->GetInt("after"));
}

INSTANTIATE_TEST_SUITE_P(SqliteStore, BrokenFileTest, ::testing::ValuesIn(kBrokenFiles),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(SqliteStore, RepeatedBreakageKeepsEveryMovedAsideFile) {
  TempDir dir;
  const std::string path = dir.File("settings.db");
  // Same second, so the timestamped names collide unless the store picks another.
  for (const char* garbage : {"first broken file", "second broken file", "third broken file"}) {
    WriteBytes(path, garbage);
    // The store is a temporary and closes at the end of the line, so the next round can overwrite
    // the fresh file it left at the same path.
    EXPECT_TRUE(OpenSqliteStore(path).recovered);
  }
  std::vector<std::string> contents;
  // Compares contents and not names, since the names depend on the time. They are sorted again
  // because the order of the names need not be the order of the texts.
  for (const std::string& moved : MovedAsideFiles(dir)) contents.push_back(ReadBytes(moved));
  std::sort(contents.begin(), contents.end());
  EXPECT_EQ(
      (std::vector<std::string>{"first broken file", "second broken file", "third broken file"}),
      contents);
}

TEST(SqliteStore, SideFilesOfABrokenFileMoveWithIt) {
  TempDir dir;
  const std::string path = dir.File("settings.db");
  WriteBytes(path, "broken main file");
  // A log left under the old name would lie next to the fresh database, where SQLite would take it
  // for that database's own.
  WriteBytes(path + "-wal", "stale log");
  SqliteStoreResult result = OpenSqliteStore(path);
  ASSERT_FALSE(result.movedTo.empty()) << result.message;
  EXPECT_EQ("stale log", ReadBytes(result.movedTo + "-wal"));
  result.store->SetInt("fresh", 1);
  result.store.reset();
  EXPECT_EQ(1, OpenSqliteStore(path).store->GetInt("fresh"));
}

// A store the game can read but not write: as a player would meet it, not as root, who may
// write anything. The child reports what it saw through a pipe.
struct ReadOnlyCase {
  const char* name;
  fs::perms file;
  // Tested apart from the file, because SQLite creates its side files in the folder: a writable
  // file in a folder without write permission is still a different case.
  fs::perms folder;
};

const ReadOnlyCase kReadOnlyCases[] = {
    {"file", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read,
     fs::perms::all},
    {"folder", fs::perms::all, fs::perms::owner_read | fs::perms::owner_exec |
                                   fs::perms::group_read | fs::perms::group_exec |
                                   fs::perms::others_read | fs::perms::others_exec},
};

class ReadOnlyStoreTest : public ::testing::TestWithParam<ReadOnlyCase> {};

TEST_P(ReadOnlyStoreTest, IsPlayedFromMemoryAndNeverMovedAside) {
  TempDir dir;
  const fs::path folder = dir.Path() / "data";
  fs::create_directory(folder);
  const std::string path = (folder / "settings.db").string();
  {
    SqliteStoreResult result = OpenSqliteStore(path);
    result.store->SetInt("CurrentLevel", 14);
    result.store->SetInt("Coin", 230);
  }
  // Taken after the store has closed, for the comparison at the end that shows the session left
  // the file untouched.
  const std::string bytes = ReadBytes(path);
  // The child may run as another user, who has to be able to pass through the temporary folder to
  // reach the data.
  fs::permissions(dir.Path(), fs::perms::all);
  fs::permissions(path, GetParam().file);
  fs::permissions(folder, GetParam().folder);

  int report[2];
  ASSERT_EQ(0, pipe(report));
  const pid_t child = fork();
  ASSERT_NE(-1, child);
  if (child == 0) {
    // Root passes permission checks, so a child running as root gives that up first. The group
    // goes before the user, since after setuid the process may no longer change its group.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
    SqliteStoreResult result = OpenSqliteStore(path);
    result.store->SetInt("Coin", 245);
    const bool flushed = result.store->Flush(std::chrono::milliseconds(200));
    std::string seen = fmt::format(
        "readOnly={} moved={} level={} coin={} flushed={} says={}", result.readOnly,
        !result.movedTo.empty(), result.store->GetInt("CurrentLevel"),
        result.store->GetInt("Coin"), flushed,
        result.message.find("will not be kept") != std::string::npos);
    // Status 0 means only that the whole report was sent; what it says is judged in the parent.
    _exit(write(report[1], seen.data(), seen.size()) == ssize_t(seen.size()) ? 0 : 1);
  }
  // With the parent's own write end closed, the read below returns 0 when the child ends without
  // reporting, instead of waiting for ever.
  close(report[1]);
  std::string seen(256, '\0');
  const ssize_t got = read(report[0], seen.data(), seen.size());
  close(report[0]);
  seen.resize(got > 0 ? size_t(got) : 0);
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  // Restored before the status is asserted, so that the temporary folder can be emptied even when
  // the test stops there.
  fs::permissions(folder, fs::perms::all);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

  // The level of 14 comes from the file, while 245 replaces the stored 230 for this session only.
  // The flush has to report false because the new value cannot reach the disk.
  EXPECT_EQ("readOnly=true moved=false level=14 coin=245 flushed=false says=true", seen);
  EXPECT_EQ(bytes, ReadBytes(path));
  EXPECT_TRUE(MovedAsideFiles(dir).empty());
}

INSTANTIATE_TEST_SUITE_P(SqliteStore, ReadOnlyStoreTest, ::testing::ValuesIn(kReadOnlyCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(SqliteStore, UnusableLocationFallsBackToMemoryForTheSession) {
  TempDir dir;
  WriteBytes(dir.File("plain-file"), "not a folder");
  // Uses an ordinary file as if it were a folder, so neither the folder nor a database in it can
  // be created.
  const std::string path = dir.File("plain-file") + "/settings.db";
  LoggedErrors errors;
  SqliteStoreResult result = OpenSqliteStore(path);
  ASSERT_NE(nullptr, result.store);
  EXPECT_TRUE(result.recovered);
  // There is no file at the path to move, so recovered can be true while movedTo is empty.
  EXPECT_TRUE(result.movedTo.empty());
  EXPECT_FALSE(errors.Lines().empty());
  EXPECT_NE(std::string::npos, result.message.find(path)) << result.message;
  result.store->SetString("still", "works");
  EXPECT_EQ("works", result.store->GetString("still"));
  EXPECT_EQ("not a folder", ReadBytes(dir.File("plain-file")));
}

// Sets or clears an environment variable for one test and puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // Copied into a string before the variable changes, because the pointer from getenv may not
    // outlast the setenv below. If the variable was not set, old_ stays empty and the destructor
    // removes the variable again.
    if (const char* old = getenv(name)) old_ = old;
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  // A copy would put the old value back a second time, possibly after another test had changed the
  // variable.
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  // Only the pointer is kept, so the name must outlive the object; the tests pass string literals.
  const char* name_;
  std::optional<std::string> old_;
};

TEST(UserDataDirectory, OverrideIsUsedCreatedAndEndsInASlash) {
  TempDir dir;
  const std::string wanted = (dir.Path() / "custom" / "place").string();
  ScopedEnv env("TELLOMI_USER_DIR", wanted.c_str());
  EXPECT_EQ(wanted + "/", UserDataDirectory());
  EXPECT_TRUE(fs::is_directory(wanted));

  {
    SqliteStoreResult result = OpenSettingsStore();
    ASSERT_FALSE(result.recovered) << result.message;
    result.store->SetInt("volume", 7);
  }
  EXPECT_TRUE(fs::exists(wanted + "/" + std::string(kSettingsFileName)));
  // Finds the directory through the variable again, so this also shows that repeated calls lead to
  // the same file.
  EXPECT_EQ(7, OpenSettingsStore().store->GetInt("volume"));
}

TEST(UserDataDirectory, WithoutOverrideIsTheGamesPreferenceFolder) {
  TempDir dir;
  ScopedEnv emptyOverride("TELLOMI_USER_DIR", "");  // empty means unset
  // XDG_DATA_HOME is the base for user data on Linux. Pointing it at the temporary folder keeps
  // the test out of the real home directory.
  ScopedEnv dataHome("XDG_DATA_HOME", dir.Path().c_str());
  const std::string got = UserDataDirectory();
  EXPECT_EQ((dir.Path() / "Tellomi" / "Tellomi").string() + "/", got);
  EXPECT_TRUE(fs::is_directory(got));
}

}  // namespace
}  // namespace tellomi
