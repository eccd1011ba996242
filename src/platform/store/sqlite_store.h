#pragma once

#include <memory>
#include <string>
#include <utility>

#include "platform/store/key_value_store.h"
#include "platform/store/memory_store.h"

struct sqlite3;
struct sqlite3_stmt;

namespace tellomi {

// One table in one file. Reads come from a cache filled at open; every write runs in its own
// synchronous transaction before the cache changes, so a completed call survives a crash.
class SqliteStore final : public KeyValueStore {
 public:
  struct OpenError {
    std::string message;
    bool busy = false;  // locked by another process, not broken
  };
  // Null with `error` filled when the file is not a usable store; the file is left in place.
  static std::unique_ptr<SqliteStore> Open(const std::string& path, OpenError& error);

  ~SqliteStore() override;
  SqliteStore(const SqliteStore&) = delete;
  SqliteStore& operator=(const SqliteStore&) = delete;

  int32_t GetInt(std::string_view key, int32_t def) const override;
  float GetFloat(std::string_view key, float def) const override;
  std::string GetString(std::string_view key, std::string_view def) const override;
  void SetInt(std::string_view key, int32_t v) override;
  void SetFloat(std::string_view key, float v) override;
  void SetString(std::string_view key, std::string_view v) override;
  bool HasKey(std::string_view key) const override;
  void DeleteKey(std::string_view key) override;
  void DeleteAll() override;
  std::vector<Entry> Entries() const override;

 private:
  SqliteStore(std::string path, sqlite3* db) : path_(std::move(path)), db_(db) {}
  bool CheckAndPrepare(OpenError& error);
  bool Load(OpenError& error);
  void Write(Entry entry);
  void Run(sqlite3_stmt* statement, std::string_view what, std::string_view key);

  std::string path_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* put_ = nullptr;
  sqlite3_stmt* delete_ = nullptr;
  sqlite3_stmt* clear_ = nullptr;
  MemoryStore cache_;
};

}  // namespace tellomi
