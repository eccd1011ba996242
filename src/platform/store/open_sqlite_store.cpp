/*
 * Opens the SQLite store and, when that fails, steps down through fallbacks chosen by the kind of
 * error. A locked file leads to memory, an unwritable one to a read-only open, and a broken one is
 * moved aside before a second open. Every path returns a store, and every path but a clean first
 * open also logs its message and returns it in the result.
 */
#include <fmt/format.h>

#include <ctime>
#include <filesystem>
#include <system_error>

#include "platform/core/log.h"
#include "platform/store/key_value_store.h"
#include "platform/store/memory_store.h"
#include "platform/store/sqlite_store.h"

namespace tellomi {
namespace fs = std::filesystem;
namespace {

// SQLite's side files belong to the main file; a fresh store must not pick up a stale one.
constexpr const char* kCompanions[] = {"-wal", "-shm", "-journal"};

// Local time to the second, so two moves within one second get the same text; MoveAside tells them
// apart with a number.
std::string Timestamp() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
  return text;
}

// Looks at the name itself without following a symlink, so a dangling link still counts as
// present.
bool Exists(const fs::path& p) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(p, ec));
}

// The side names count too: a rename could replace a leftover side file there, or the moved
// database would end up paired with it.
bool TargetTaken(const std::string& target) {
  if (Exists(target)) return true;
  for (const char* suffix : kCompanions) {
    if (Exists(target + suffix)) return true;
  }
  return false;
}

// Both fields are filled when the main file moved but a side file did not.
struct MoveResult {
  std::string target;   // empty when the main file stayed where it was
  std::string failure;  // why the main file or one of its side files could not move
};

// Renames the file and its side files to one unused timestamped name.
MoveResult MoveAside(const std::string& path) {
  MoveResult result;
  const std::string base = path + ".broken-" + Timestamp();
  std::string target = base;
  // Tries the plain name first, then the same name with "-2", "-3" and so on until one is free.
  for (int n = 2; TargetTaken(target); ++n) target = fmt::format("{}-{}", base, n);
  std::error_code ec;
  // The main file goes first: if this fails, nothing has moved yet and `target` stays empty.
  fs::rename(path, target, ec);
  if (ec) {
    result.failure = ec.message();
    return result;
  }
  result.target = target;
  for (const char* suffix : kCompanions) {
    if (!Exists(path + suffix)) continue;
    fs::rename(path + suffix, target + suffix, ec);
    if (ec) {
      result.failure = fmt::format("{}{}: {}", path, suffix, ec.message());
      return result;
    }
  }
  return result;
}

// Takes the result built so far, so flags and the moved-to path set earlier survive. The message
// is logged before it is moved from.
SqliteStoreResult InMemory(SqliteStoreResult result, std::string message) {
  LogError("{}", message);
  result.store = MakeMemoryStore();
  result.inMemory = true;
  result.message = std::move(message);
  return result;
}

}  // namespace

SqliteStoreResult OpenSqliteStore(const std::string& path) {
  using Kind = SqliteStore::OpenError::Kind;
  SqliteStoreResult result;
  fs::path parent = fs::path(path).parent_path();
  std::error_code ec;
  if (!parent.empty()) fs::create_directories(parent, ec);  // a failure shows up at open

  SqliteStore::OpenError error;
  if (auto store = SqliteStore::Open(path, error)) {
    result.store = std::move(store);
    return result;
  }
  // Set before the cases split, so each outcome below carries it, the locked and read-only ones
  // included.
  result.recovered = true;
  if (error.kind == Kind::Busy) {
    return InMemory(std::move(result),
                    fmt::format("Settings file {} is locked by another process ({}); settings are "
                                "kept in memory only for this session",
                                path, error.message));
  }

  // A file that reads is the player's progress: it is played from memory, never moved aside.
  if (error.kind == Kind::Unavailable && Exists(path)) {
    // A separate error keeps the reason the first open failed for the messages below.
    SqliteStore::OpenError reading;
    if (auto store = SqliteStore::OpenReadOnly(path, reading)) {
      result.store = std::move(store);
      result.readOnly = true;
      result.message = fmt::format(
          "Settings file {} cannot be written ({}); its progress is read, but progress made "
          "now will not be kept",
          path, error.message);
      LogError("{}", result.message);
      return result;
    }
    // Only a file found broken while reading goes on to be moved; one that is locked or unreadable
    // stays where it is.
    if (reading.kind != Kind::Broken) {
      return InMemory(std::move(result),
                      fmt::format("Settings file {} can be neither written ({}) nor read ({}); "
                                  "settings are kept in memory only for this session",
                                  path, error.message, reading.message));
    }
    error = reading;
  }
  // An unavailable file gets here only when nothing exists at the path, so there is nothing to
  // read or move.
  if (error.kind != Kind::Broken) {
    return InMemory(std::move(result),
                    fmt::format("Settings file {} cannot be made ({}); settings are kept in "
                                "memory only for this session",
                                path, error.message));
  }

  std::string problem = fmt::format("Settings file {} is unusable ({})", path, error.message);
  MoveResult moved = MoveAside(path);
  // Recorded before the failure check, so a move that stopped at a side file still reports where
  // the main file went.
  result.movedTo = moved.target;
  if (!moved.failure.empty()) {
    return InMemory(std::move(result),
                    fmt::format("{} and could not be moved aside ({}); settings are kept in "
                                "memory only for this session",
                                problem, moved.failure));
  }
  problem += fmt::format("; moved it to {}", result.movedTo);

  // The second open is the last: whatever its error kind, failure ends in memory, so a file is
  // moved at most once per call.
  SqliteStore::OpenError fresh;
  if (auto store = SqliteStore::Open(path, fresh)) {
    result.store = std::move(store);
    result.message = problem + " and started a fresh one";
    LogError("{}", result.message);
    return result;
  }
  return InMemory(std::move(result),
                  fmt::format("{}; a fresh one cannot be made either ({}), so settings are kept "
                              "in memory only for this session",
                              problem, fresh.message));
}

}  // namespace tellomi
