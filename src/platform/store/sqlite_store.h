#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/store/key_value_store.h"
#include "platform/store/memory_store.h"

struct sqlite3;
struct sqlite3_stmt;

namespace tellomi {

// One table in one file. Reads come from a cache filled at open. A write changes the cache at
// once and joins a queue; a writer thread commits the queue in order, each commit a synchronous
// transaction, so whatever it reports stored survives a crash. When the file is locked the
// writer keeps the queue and tries again; the caller never waits for the disk.
class SqliteStore final : public KeyValueStore {
 public:
  struct OpenError {
    enum class Kind {
      Unavailable,  // cannot be opened or written as it is (missing folder, no permission)
      Busy,         // locked by another process
      Broken,       // opens, but is not a store: not SQLite, damaged, or foreign tables
    };
    Kind kind = Kind::Unavailable;
    std::string message;
  };
  // Null with `error` filled when the file is not a usable store; the file is left in place.
  static std::unique_ptr<SqliteStore> Open(const std::string& path, OpenError& error);
  // Reads the file without ever writing it; every write then stays in memory.
  static std::unique_ptr<SqliteStore> OpenReadOnly(const std::string& path, OpenError& error);

  // Where a test can stop the process: each write call (on the caller's thread), and on the
  // writer thread each statement of a commit, just before its COMMIT and just after it.
  enum class FaultPoint { Write, Statement, BeforeCommit, AfterCommit };
  using FaultHook = std::function<void(FaultPoint, std::string_view key)>;
  // Install before any store opens; empty removes it.
  static void SetFaultHook(FaultHook hook);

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
  void BeginBatch() override;
  void EndBatch() override;
  bool Flush(std::chrono::milliseconds timeout) override;

  bool ReadOnly() const { return readOnly_; }

 private:
  struct Op {
    enum class Kind { Put, Delete, Clear };
    Kind kind;
    Entry entry;  // the key alone for a delete
  };

  SqliteStore(std::string path, sqlite3* db) : path_(std::move(path)), db_(db) {}
  bool CheckSchema(OpenError& error, bool& fresh);
  bool PrepareForWriting(bool fresh, OpenError& error);
  bool Load(OpenError& error);
  void Queue(Op op);
  void WriterLoop();
  // Writer thread: all of `ops` in one transaction; false with `failure` set when not stored.
  bool Commit(const std::vector<Op>& ops, std::string& failure);
  bool Step(sqlite3_stmt* statement, std::string& failure);

  std::string path_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* put_ = nullptr;
  sqlite3_stmt* delete_ = nullptr;
  sqlite3_stmt* clear_ = nullptr;
  MemoryStore cache_;
  bool readOnly_ = false;
  bool keptInMemory_ = false;  // a read-only store was written to

  // Caller's thread only: the open batch's writes, held back until its outermost end.
  int batchDepth_ = 0;
  std::vector<Op> batch_;

  std::mutex mutex_;
  std::condition_variable wake_;    // the writer: work arrived, or stop
  std::condition_variable stored_;  // Flush: the queue became empty
  std::vector<Op> queued_;          // whole batches, in order, not yet taken by the writer
  size_t taken_ = 0;                // writes the writer holds and has not stored yet
  bool stop_ = false;
  std::thread writer_;
};

}  // namespace tellomi
