// Cost of settings reads and writes on the SQLite store. Every write syncs to disk, so SetInt
// is bounded by the file system; GetInt comes from the cache.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/store/key_value_store.h"

namespace {

class BenchDir {
 public:
  BenchDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tellomi-store-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~BenchDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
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
    next = next + 1 == keys.size() ? 0 : next + 1;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SqliteSetInt)->Arg(1)->Arg(100);

void BM_SqliteGetInt(benchmark::State& state) {
  BenchDir dir;
  if (!dir.Ok()) return state.SkipWithError("no temp dir");
  tellomi::SqliteStoreResult result = tellomi::OpenSqliteStore(dir.File("settings.db"));
  if (result.recovered) return state.SkipWithError(result.message.c_str());
  const std::vector<std::string> keys = Keys(int(state.range(0)));
  for (size_t n = 0; n < keys.size(); ++n) result.store->SetInt(keys[n], int32_t(n));
  size_t next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(result.store->GetInt(keys[next], -1));
    next = next + 1 == keys.size() ? 0 : next + 1;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SqliteGetInt)->Arg(1)->Arg(100);

}  // namespace
