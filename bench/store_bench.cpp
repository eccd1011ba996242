// Cost of settings reads and writes on the SQLite store, as the frame sees it: a write only
// joins the writer thread's queue, a read comes from the cache. With the file locked by another
// process a write must cost the frame no more than without.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/store/key_value_store.h"
#include "platform/store/sqlite_store.h"

namespace {

// Owns a fresh temporary directory and removes it with its contents. Declare it before any store
// opened inside it: locals are destroyed in reverse order, so the store goes first.
class BenchDir {
 public:
  BenchDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tellomi-store-bench-XXXXXX").string();
    // mkdtemp replaces the X characters in the buffer itself, so pattern holds the real path
    // afterwards. On failure path_ stays empty, which is what Ok reports.
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~BenchDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  // A copy would be a second owner and remove the directory while the first still uses it.
  BenchDir(const BenchDir&) = delete;
  BenchDir& operator=(const BenchDir&) = delete;

  bool Ok() const { return !path_.empty(); }
  std::string File(const char* name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

std::vector<std::string> Keys(int count) {
  std::vector<std::string> keys;
  for (int n = 0; n < count; ++n) keys.push_back("level." + std::to_string(n) + ".stars");
  return keys;
}

// range(0): distinct keys in the store, cycled through.
void BM_SqliteSetInt(benchmark::State& state) {
  BenchDir dir;
  if (!dir.Ok()) return state.SkipWithError("no temp dir");
  tellomi::SqliteStoreResult result = tellomi::OpenSqliteStore(dir.File("settings.db"));
  if (result.recovered) return state.SkipWithError(result.message.c_str());
  const std::vector<std::string> keys = Keys(int(state.range(0)));
  size_t next = 0;
  int32_t value = 0;
  for (auto _ : state) {
    result.store->SetInt(keys[next], ++value);
    // Wraps to the first key after the last: with 100 keys 99 is followed by 0, with one key next
    // stays 0. The rising value makes each write to a key differ from its last one.
    next = next + 1 == keys.size() ? 0 : next + 1;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SqliteSetInt)->Arg(1)->Arg(100);

// The same writes while a child process holds the file's write lock for the whole run.
void BM_SqliteSetIntUnderLock(benchmark::State& state) {
  BenchDir dir;
  if (!dir.Ok()) return state.SkipWithError("no temp dir");
  const std::string path = dir.File("settings.db");
  // The file is made through a temporary store that is destroyed before fork, because a child
  // process gets only the forking thread and could not use a store whose writer thread stayed
  // behind.
  tellomi::OpenSqliteStore(path).store->SetInt("made", 1);
  int locked[2], release[2];
  if (pipe(locked) != 0 || pipe(release) != 0) return state.SkipWithError("no pipe");
  const pid_t child = fork();
  if (child == 0) {
    tellomi::SqliteStore::SetFaultHook([&](tellomi::SqliteStore::FaultPoint point,
                                           std::string_view) {
      // The byte sent tells the parent that the child stands just before its commit; the blocking
      // read then keeps it there until the parent writes to release.
      char c = 1;
      if (point == tellomi::SqliteStore::FaultPoint::BeforeCommit &&
          (write(locked[1], &c, 1) != 1 || read(release[0], &c, 1) != 1)) {
        _exit(3);
      }
    });
    tellomi::SqliteStoreResult held = tellomi::OpenSqliteStore(path);
    held.store->SetInt("holder", 1);
    // _exit skips destructors, so the child's copy of dir does not delete the directory the parent
    // is using.
    _exit(held.store->Flush(std::chrono::seconds(60)) ? 0 : 1);
  }
  char c = 0;
  if (read(locked[0], &c, 1) != 1) return state.SkipWithError("lock not taken");
  {
    tellomi::SqliteStoreResult result = tellomi::OpenSqliteStore(path);
    const std::vector<std::string> keys = Keys(int(state.range(0)));
    size_t next = 0;
    int32_t value = 0;
    for (auto _ : state) {
      result.store->SetInt(keys[next], ++value);
      next = next + 1 == keys.size() ? 0 : next + 1;
    }
    state.SetItemsProcessed(state.iterations());
    if (write(release[1], &c, 1) != 1) state.SkipWithError("cannot release the lock");
    int status = 0;
    // Once the child has exited its lock is gone, and the Flush below can wait for the queued
    // writes to reach the file.
    waitpid(child, &status, 0);
    if (!result.store->Flush(std::chrono::seconds(10))) state.SkipWithError("writes not stored");
  }
  for (int fd : {locked[0], locked[1], release[0], release[1]}) close(fd);
}
BENCHMARK(BM_SqliteSetIntUnderLock)->Arg(1)->Arg(100);

void BM_SqliteGetInt(benchmark::State& state) {
  BenchDir dir;
  if (!dir.Ok()) return state.SkipWithError("no temp dir");
  tellomi::SqliteStoreResult result = tellomi::OpenSqliteStore(dir.File("settings.db"));
  if (result.recovered) return state.SkipWithError(result.message.c_str());
  const std::vector<std::string> keys = Keys(int(state.range(0)));
  // Filled before the timed loop, so each read asks for a key that was set and not for the -1
  // default.
  for (size_t n = 0; n < keys.size(); ++n) result.store->SetInt(keys[n], int32_t(n));
  size_t next = 0;
  for (auto _ : state) {
    // DoNotOptimize keeps the compiler from dropping a read whose result is unused.
    benchmark::DoNotOptimize(result.store->GetInt(keys[next], -1));
    next = next + 1 == keys.size() ? 0 : next + 1;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SqliteGetInt)->Arg(1)->Arg(100);

}  // namespace
