/*
 * Keeps users, tokens, games and records in one SQLite file, reached through a pool of
 * connections. Reads just borrow a connection and can run beside a write, while writes take
 * writer_ first and then borrow, so one write runs at a time. AddRecord goes further: it queues
 * its record, and one waiting thread commits the whole queue in a single transaction for the
 * others. Db caches prepared statements per connection, so a statement may be used only while that
 * connection is borrowed. Errors surface as StoreUnavailable, except constraint violations, which
 * Step returns for the caller to judge.
 */
#include <sqlite3.h>

#include <condition_variable>
#include <exception>
#include <mutex>
#include <vector>
#include <string>

#include "cloud_store.h"
#include "connection_pool.h"

namespace cloud {

namespace {

// INTEGER PRIMARY KEY makes id the rowid itself, which is why sqlite3_last_insert_rowid gives the
// new user or record id.
const char* kSchema = R"(
CREATE TABLE IF NOT EXISTS users (
  id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE, password_hash TEXT NOT NULL,
  created_at TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS tokens (
  hash TEXT PRIMARY KEY, user_id INTEGER NOT NULL REFERENCES users(id), expires_at INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS games (
  id INTEGER PRIMARY KEY, package_name TEXT NOT NULL UNIQUE, created_at TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS records (
  id INTEGER PRIMARY KEY, user_id INTEGER NOT NULL REFERENCES users(id),
  game_id INTEGER NOT NULL REFERENCES games(id), data TEXT NOT NULL, created_at TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS records_by_owner ON records(user_id, game_id, id);
)";

// One connection with its own statements. It is opened with NOMUTEX, so SQLite does no locking for
// it and two threads must not use it at once; the pool's leases see to that.
class Db {
 public:
  explicit Db(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
      // A failed open can still leave a handle that must be closed. The message belongs to that
      // handle, so it is copied first.
      std::string msg = db_ ? sqlite3_errmsg(db_) : "out of memory";
      sqlite3_close(db_);
      db_ = nullptr;
      throw StoreUnavailable("sqlite: cannot open " + path + ": " + msg);
    }
    // Waits up to ten seconds for a lock held by another connection or process before reporting
    // busy.
    sqlite3_busy_timeout(db_, 10000);
    // Write-ahead logging lets readers carry on during a commit, and FULL syncs the log at each
    // commit, before a save is answered. The synchronous and foreign_keys settings belong to a
    // connection, not to the file, so each Db sets them again.
    Exec("PRAGMA journal_mode=WAL");
    Exec("PRAGMA synchronous=FULL");
    Exec("PRAGMA foreign_keys=ON");
  }
  ~Db() {
    // Statements go first, because sqlite3_close refuses to close a connection that still has
    // some.
    for (auto& [sql, st] : cache_) sqlite3_finalize(st);
    sqlite3_close(db_);
  }
  void Exec(const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
      std::string msg = err ? err : "?";
      sqlite3_free(err);
      throw StoreUnavailable(std::string("sqlite: ") + msg);
    }
  }
  // A cached statement, reset and cleared of bindings.
  sqlite3_stmt* Prepare(const char* sql) {
    // Compares pointers, not text, so sql must be a string literal or something else that outlives
    // this Db. Asking for the same statement again resets it, which ends any rows still being read
    // from it.
    for (auto& [s, st] : cache_)
      if (s == sql) {
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        return st;
      }
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, sql, -1, &st, nullptr) != SQLITE_OK)
      throw StoreUnavailable(std::string("sqlite: ") + sqlite3_errmsg(db_));
    cache_.emplace_back(sql, st);
    return st;
  }
  int Step(sqlite3_stmt* st) {
    int rc = sqlite3_step(st);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
      std::string msg = sqlite3_errmsg(db_);
      sqlite3_reset(st);
      // Returned rather than thrown, so CreateUser can report a taken name while other callers
      // turn it into an error.
      if (rc == SQLITE_CONSTRAINT) return rc;
      throw StoreUnavailable("sqlite: " + msg);
    }
    return rc;
  }
  sqlite3* raw() { return db_; }

 private:
  sqlite3* db_ = nullptr;
  std::vector<std::pair<const char*, sqlite3_stmt*>> cache_;
};

void BindText(sqlite3_stmt* st, int i, const std::string& s) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes, so s need not live until the statement runs.
  sqlite3_bind_text(st, i, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}
std::string ColumnText(sqlite3_stmt* st, int i) {
  const unsigned char* p = sqlite3_column_text(st, i);
  return p ? std::string(reinterpret_cast<const char*>(p), sqlite3_column_bytes(st, i)) : "";
}

// Rolls back unless committed.
class Transaction {
 public:
  // IMMEDIATE takes the write lock at the start, where the busy timeout can wait for it, instead
  // of upgrading from a read lock midway.
  explicit Transaction(Db& db) : db_(db) { db_.Exec("BEGIN IMMEDIATE"); }
  ~Transaction() {
    // Bypasses Exec, which throws: this may run while another exception is unwinding.
    if (!done_) sqlite3_exec(db_.raw(), "ROLLBACK", nullptr, nullptr, nullptr);
  }
  void Commit() {
    db_.Exec("COMMIT");
    // Reached only if COMMIT succeeded; after a failed one the destructor still rolls back.
    done_ = true;
  }

 private:
  Db& db_;
  bool done_ = false;
};

class SqliteCloudStore final : public CloudStore {
 public:
  SqliteCloudStore(const std::string& path, int connections) {
    auto first = std::make_unique<Db>(path);
    first->Exec(kSchema);
    pool_.Add(std::move(first));
    for (int i = 1; i < connections; ++i) pool_.Add(std::make_unique<Db>(path));
  }

  std::optional<int64_t> CreateUser(const std::string& name, const std::string& hash,
                                    const std::string& now) override {
    // Writers take this lock before they borrow. A waiting writer therefore holds no connection
    // and leaves them to the readers, and the fixed order keeps writers from deadlocking each
    // other.
    std::lock_guard write(writer_);
    auto db = pool_.Borrow();
    sqlite3_stmt* st = db->Prepare("INSERT INTO users(name, password_hash, created_at) VALUES(?,?,?)");
    BindText(st, 1, name);
    BindText(st, 2, hash);
    BindText(st, 3, now);
    if (db->Step(st) == SQLITE_CONSTRAINT) return std::nullopt;
    // The last rowid belongs to the connection, so it must be read before the lease ends.
    return sqlite3_last_insert_rowid(db->raw());
  }

  std::optional<UserRow> FindUser(const std::string& name) override {
    auto db = pool_.Borrow();
    sqlite3_stmt* st = db->Prepare("SELECT id, name, password_hash, created_at FROM users WHERE name=?");
    BindText(st, 1, name);
    if (db->Step(st) != SQLITE_ROW) return std::nullopt;
    UserRow u{sqlite3_column_int64(st, 0), ColumnText(st, 1), ColumnText(st, 2), ColumnText(st, 3)};
    // A statement stopped on a row keeps its read transaction open. The reset ends it before the
    // connection returns to the pool, and comes after the columns are copied, since it invalidates
    // them.
    sqlite3_reset(st);
    return u;
  }

  void SaveToken(const std::string& tokenHash, int64_t userId, int64_t expiresAt) override {
    std::lock_guard write(writer_);
    auto db = pool_.Borrow();
    sqlite3_stmt* st = db->Prepare("INSERT INTO tokens(hash, user_id, expires_at) VALUES(?,?,?)");
    BindText(st, 1, tokenHash);
    sqlite3_bind_int64(st, 2, userId);
    sqlite3_bind_int64(st, 3, expiresAt);
    if (db->Step(st) == SQLITE_CONSTRAINT) throw StoreUnavailable("sqlite: token clash");
  }

  std::optional<int64_t> TokenUser(const std::string& tokenHash, int64_t now) override {
    auto db = pool_.Borrow();
    sqlite3_stmt* st = db->Prepare("SELECT user_id FROM tokens WHERE hash=? AND expires_at>?");
    BindText(st, 1, tokenHash);
    sqlite3_bind_int64(st, 2, now);
    if (db->Step(st) != SQLITE_ROW) return std::nullopt;
    int64_t id = sqlite3_column_int64(st, 0);
    sqlite3_reset(st);
    return id;
  }

  void DropExpiredTokens(int64_t now) override {
    std::lock_guard write(writer_);
    auto db = pool_.Borrow();
    sqlite3_stmt* st = db->Prepare("DELETE FROM tokens WHERE expires_at<=?");
    sqlite3_bind_int64(st, 1, now);
    db->Step(st);
  }

  // Saves that arrive together share one transaction and one sync: the first waiting writer
  // commits everything queued so far, and each save is answered only after that commit.
  int64_t AddRecord(int64_t userId, const std::string& packageName, const std::string& data,
                    const std::string& now) override {
    // Lives on this thread's stack and points at the arguments. That holds because the function
    // does not return until the record is marked done.
    PendingRecord mine{userId, &packageName, &data, &now};
    std::unique_lock lock(queueMutex_);
    queue_.push_back(&mine);
    while (!mine.done) {
      // Someone else is committing. After waking, the loop looks again: this record may have been
      // in that batch, or this thread may have to commit the next one.
      if (committing_) {
        committed_.wait(lock);
        continue;
      }
      committing_ = true;
      std::vector<PendingRecord*> batch;
      // Takes the whole queue, this thread's record included. The lock is then released for the
      // slow part, so new saves can gather: if B, C and D arrive while A commits, one of them
      // later writes all three in one transaction.
      batch.swap(queue_);
      lock.unlock();
      std::exception_ptr failure;
      try {
        WriteBatch(batch);
      } catch (...) {
        // Held back so that committing_ is still cleared and the waiters wake. The batch is one
        // transaction, so its failure goes to each save in it.
        failure = std::current_exception();
      }
      lock.lock();
      for (PendingRecord* p : batch) {
        p->failure = failure;
        p->done = true;
      }
      committing_ = false;
      // Wakes all waiters, because finished saves and the next committer wait on the same
      // condition.
      committed_.notify_all();
    }
    if (mine.failure) std::rethrow_exception(mine.failure);
    return mine.id;
  }

  std::optional<RecordRow> LatestRecord(int64_t userId, const std::string& packageName) override {
    auto db = pool_.Borrow();
    // The newest id straight from the (user, game, id) index, however many records there are.
    sqlite3_stmt* st = db->Prepare(
        "SELECT r.id, r.created_at, r.data, g.id, g.package_name, g.created_at, u.id, u.created_at "
        "FROM records r JOIN games g ON g.id=r.game_id JOIN users u ON u.id=r.user_id "
        "WHERE r.id=(SELECT max(id) FROM records WHERE user_id=? AND "
        "           game_id=(SELECT id FROM games WHERE package_name=?))");
    sqlite3_bind_int64(st, 1, userId);
    BindText(st, 2, packageName);
    if (db->Step(st) != SQLITE_ROW) return std::nullopt;
    RecordRow row{sqlite3_column_int64(st, 0), ColumnText(st, 1), ColumnText(st, 2),
                  sqlite3_column_int64(st, 3), ColumnText(st, 4), ColumnText(st, 5),
                  sqlite3_column_int64(st, 6), ColumnText(st, 7)};
    sqlite3_reset(st);
    return row;
  }

  int64_t CountRecords() override {
    auto db = pool_.Borrow();
    sqlite3_stmt* st = db->Prepare("SELECT count(*) FROM records");
    db->Step(st);
    int64_t n = sqlite3_column_int64(st, 0);
    sqlite3_reset(st);
    return n;
  }

 private:
  // One queued save. The committing thread fills in id, failure and done; the owner reads them
  // only after seeing done under queueMutex_.
  struct PendingRecord {
    int64_t userId;
    const std::string* packageName;
    const std::string* data;
    const std::string* now;
    int64_t id = 0;
    bool done = false;
    std::exception_ptr failure;
  };

  void WriteBatch(const std::vector<PendingRecord*>& batch) {
    std::lock_guard write(writer_);
    auto db = pool_.Borrow();
    // Declared after the lease and the lock, so a rollback runs while both are still held.
    Transaction tx(*db);
    for (PendingRecord* p : batch) {
      sqlite3_stmt* g = db->Prepare(
          "INSERT INTO games(package_name, created_at) VALUES(?,?) ON CONFLICT(package_name) DO NOTHING");
      BindText(g, 1, *p->packageName);
      BindText(g, 2, *p->now);
      db->Step(g);
      // Finds the game id by package name. The row is there even if the statement above has just
      // created it, since both run in this transaction.
      sqlite3_stmt* r = db->Prepare(
          "INSERT INTO records(user_id, game_id, data, created_at) "
          "SELECT ?, id, ?, ? FROM games WHERE package_name=?");
      sqlite3_bind_int64(r, 1, p->userId);
      BindText(r, 2, *p->data);
      BindText(r, 3, *p->now);
      BindText(r, 4, *p->packageName);
      // An unknown user id breaks the foreign key; throwing here rolls back the whole batch.
      if (db->Step(r) == SQLITE_CONSTRAINT) throw StoreUnavailable("sqlite: record refused");
      p->id = sqlite3_last_insert_rowid(db->raw());
    }
    tx.Commit();
  }

  std::mutex queueMutex_;
  std::condition_variable committed_;
  std::vector<PendingRecord*> queue_;
  bool committing_ = false;
  // One writer at a time, queued here in order, rather than spinning in SQLite's busy wait.
  std::mutex writer_;
  ConnectionPool<Db> pool_;
};

}  // namespace

std::unique_ptr<CloudStore> OpenSqliteCloudStore(const std::string& path, int connections) {
  return std::make_unique<SqliteCloudStore>(path, connections < 1 ? 1 : connections);
}

}  // namespace cloud
