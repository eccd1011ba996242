#include "platform/store/sqlite_store.h"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <unordered_set>
#include <utility>

#include "platform/core/log.h"

namespace tellomi {
namespace {

constexpr const char* kCreateSql =
    "CREATE TABLE kv (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value);"
    "PRAGMA user_version = 1;";

// The numbers in the file are fixed here, so reordering the enum never misreads old files.
int TypeCode(KeyValueStore::Type type) {
  switch (type) {
    case KeyValueStore::Type::Int:
      return 1;
    case KeyValueStore::Type::Float:
      return 2;
    case KeyValueStore::Type::Text:
      return 3;
  }
  return 0;
}

bool TypeFromCode(int code, KeyValueStore::Type& type) {
  switch (code) {
    case 1:
      type = KeyValueStore::Type::Int;
      return true;
    case 2:
      type = KeyValueStore::Type::Float;
      return true;
    case 3:
      type = KeyValueStore::Type::Text;
      return true;
    default:
      return false;
  }
}

std::string ColumnText(sqlite3_stmt* st, int col) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
  return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(st, col))) : "";
}

using Kind = SqliteStore::OpenError::Kind;

bool Fail(sqlite3* db, SqliteStore::OpenError& error, std::string_view what) {
  switch (sqlite3_errcode(db)) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      error.kind = Kind::Busy;
      break;
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
      error.kind = Kind::Broken;
      break;
    default:
      // No permission, no room, a folder that cannot hold the log: the file itself is fine.
      error.kind = Kind::Unavailable;
      break;
  }
  error.message = fmt::format("{}: {}", what, sqlite3_errmsg(db));
  return false;
}

bool Broken(SqliteStore::OpenError& error, std::string message) {
  error.kind = Kind::Broken;
  error.message = std::move(message);
  return false;
}

SqliteStore::FaultHook& Hook() {
  static SqliteStore::FaultHook hook;
  return hook;
}

void AtFault(SqliteStore::FaultPoint point, std::string_view key) {
  if (Hook()) Hook()(point, key);
}

// A path as an SQLite URI, for the open flags only a URI can carry.
std::string FileUri(const std::string& path, std::string_view query) {
  std::string uri = "file:";
  for (char c : path) {
    if (c == '%' || c == '?' || c == '#') {
      uri += fmt::format("%{:02X}", static_cast<unsigned char>(c));
    } else {
      uri += c;
    }
  }
  uri += '?';
  uri += query;
  return uri;
}

// Steps a statement without parameters to its end; `rows` gets the first column of each row.
bool Query(sqlite3* db, const char* sql, std::vector<std::string>* rows) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) return false;
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    if (rows) rows->push_back(ColumnText(st, 0));
  }
  sqlite3_finalize(st);
  return rc == SQLITE_DONE;
}

}  // namespace

std::unique_ptr<SqliteStore> SqliteStore::Open(const std::string& path, OpenError& error) {
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  // The store owns the handle from here, so every early return closes it.
  std::unique_ptr<SqliteStore> store(new SqliteStore(path, db));
  if (rc != SQLITE_OK) {
    Fail(db, error, "cannot open");
    return nullptr;
  }
  // Closing a WAL database checkpoints it and deletes the log. A file that fails the checks
  // below is moved aside for a post-mortem, so until then the close must leave its log alone.
  sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  // SQLite quietly opens an unwritable file read-only; the caller reads it that way instead.
  if (sqlite3_db_readonly(db, "main") == 1) {
    error = {.kind = Kind::Unavailable, .message = "file is read-only"};
    return nullptr;
  }
  sqlite3_busy_timeout(db, 2000);
  bool fresh = false;
  if (!store->CheckSchema(error, fresh) || !store->PrepareForWriting(fresh, error) ||
      !store->Load(error)) {
    return nullptr;
  }
  sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
  // A writer that is stuck behind a lock gives way quickly, so it can take newer writes along.
  sqlite3_busy_timeout(db, 20);
  store->writer_ = std::thread([s = store.get()] { s->WriterLoop(); });
  return store;
}

std::unique_ptr<SqliteStore> SqliteStore::OpenReadOnly(const std::string& path,
                                                       OpenError& error) {
  auto attempt = [&](const std::string& uri) -> std::unique_ptr<SqliteStore> {
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    std::unique_ptr<SqliteStore> store(new SqliteStore(path, db));
    store->readOnly_ = true;
    if (rc != SQLITE_OK) {
      Fail(db, error, "cannot open");
      return nullptr;
    }
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_busy_timeout(db, 2000);
    bool fresh = false;
    // An empty file has no table yet and reads as an empty store.
    if (!store->CheckSchema(error, fresh) || (!fresh && !store->Load(error))) return nullptr;
    return store;
  };
  if (auto store = attempt(FileUri(path, "mode=ro"))) return store;
  // A log needs a shared-memory file beside it, which an unwritable folder cannot take. With
  // no log present nobody is writing the file, so it can be read as it lies.
  std::error_code ec;
  if (error.kind != Kind::Unavailable || std::filesystem::exists(path + "-wal", ec)) return nullptr;
  return attempt(FileUri(path, "immutable=1"));
}

bool SqliteStore::CheckSchema(OpenError& error, bool& fresh) {
  std::vector<std::string> rows;
  if (!Query(db_, "PRAGMA integrity_check", &rows)) return Fail(db_, error, "cannot read");
  if (rows.empty() || rows.front() != "ok") {
    return Broken(error, fmt::format("integrity check failed: {}",
                                     rows.empty() ? "" : rows.front()));
  }

  rows.clear();
  if (!Query(db_,
             "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite^_%' "
             "ESCAPE '^' ORDER BY name",
             &rows)) {
    return Fail(db_, error, "cannot read schema");
  }
  fresh = rows.empty();
  if (fresh) return true;
  if (rows != std::vector<std::string>{"kv"}) {
    return Broken(error,
                  fmt::format("unexpected tables ({}): not a settings store", fmt::join(rows, ", ")));
  }
  // Exactly our columns, with the key as the primary key, or the upsert would not replace.
  rows.clear();
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db_, "PRAGMA table_info(kv)", -1, &st, nullptr) != SQLITE_OK) {
    return Fail(db_, error, "cannot read schema");
  }
  while (sqlite3_step(st) == SQLITE_ROW) {
    rows.push_back(ColumnText(st, 1) + (sqlite3_column_int(st, 5) == 1 ? "*" : ""));
  }
  sqlite3_finalize(st);
  if (rows != std::vector<std::string>{"key*", "type", "value"}) {
    return Broken(error,
                  fmt::format("wrong schema, table kv has columns ({})", fmt::join(rows, ", ")));
  }
  return true;
}

bool SqliteStore::PrepareForWriting(bool fresh, OpenError& error) {
  // WAL plus a full sync on every commit: a finished write survives a crash or power cut.
  if (!Query(db_, "PRAGMA journal_mode = WAL", nullptr) ||
      !Query(db_, "PRAGMA synchronous = FULL", nullptr)) {
    return Fail(db_, error, "cannot set journal mode");
  }
  if (fresh && sqlite3_exec(db_, kCreateSql, nullptr, nullptr, nullptr) != SQLITE_OK) {
    return Fail(db_, error, "cannot create table");
  }
  auto prepare = [this](const char* sql, sqlite3_stmt** st) {
    return sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, st, nullptr) == SQLITE_OK;
  };
  if (!prepare("INSERT OR REPLACE INTO kv (key, type, value) VALUES (?1, ?2, ?3)", &put_) ||
      !prepare("DELETE FROM kv WHERE key = ?1", &delete_) || !prepare("DELETE FROM kv", &clear_)) {
    return Fail(db_, error, "cannot prepare statements");
  }
  return true;
}

bool SqliteStore::Load(OpenError& error) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db_, "SELECT key, type, value FROM kv", -1, &st, nullptr) != SQLITE_OK) {
    return Fail(db_, error, "cannot read entries");
  }
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    Entry entry;
    entry.key = ColumnText(st, 0);
    int code = sqlite3_column_int(st, 1);
    if (!TypeFromCode(code, entry.type)) {
      LogWarn("Settings store {}: ignoring key '{}' of unknown type {}", path_, entry.key, code);
      continue;
    }
    switch (entry.type) {
      case Type::Int:
        entry.i = sqlite3_column_int(st, 2);
        break;
      case Type::Float:
        // SQLite stores NaN as NULL.
        entry.f = sqlite3_column_type(st, 2) == SQLITE_NULL
                      ? std::numeric_limits<float>::quiet_NaN()
                      : static_cast<float>(sqlite3_column_double(st, 2));
        break;
      case Type::Text:
        entry.s = ColumnText(st, 2);
        break;
    }
    cache_.Put(std::move(entry));
  }
  sqlite3_finalize(st);
  if (rc != SQLITE_DONE) {
    cache_.DeleteAll();
    return Fail(db_, error, "cannot read entries");
  }
  return true;
}


SqliteStore::~SqliteStore() {
  if (writer_.joinable()) {
    // The window is gone by now, so quitting can wait a while for a lock to clear; whatever
    // still cannot be stored is named.
    if (!Flush(std::chrono::seconds(20))) {
      std::lock_guard lock(mutex_);
      LogError("Settings store {}: still locked at quit, {} of this session's writes are lost",
               path_, queued_.size() + taken_);
    }
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    writer_.join();
  }
  for (sqlite3_stmt* st : {put_, delete_, clear_}) sqlite3_finalize(st);
  sqlite3_close_v2(db_);
}

void SqliteStore::SetFaultHook(FaultHook hook) {
  Hook() = std::move(hook);
}

int32_t SqliteStore::GetInt(std::string_view key, int32_t def) const {
  return cache_.GetInt(key, def);
}
float SqliteStore::GetFloat(std::string_view key, float def) const {
  return cache_.GetFloat(key, def);
}
std::string SqliteStore::GetString(std::string_view key, std::string_view def) const {
  return cache_.GetString(key, def);
}
bool SqliteStore::HasKey(std::string_view key) const {
  return cache_.HasKey(key);
}
std::vector<KeyValueStore::Entry> SqliteStore::Entries() const {
  return cache_.Entries();
}

void SqliteStore::SetInt(std::string_view key, int32_t v) {
  Queue({Op::Kind::Put, {.key = std::string(key), .type = Type::Int, .i = v}});
}
void SqliteStore::SetFloat(std::string_view key, float v) {
  Queue({Op::Kind::Put, {.key = std::string(key), .type = Type::Float, .f = v}});
}
void SqliteStore::SetString(std::string_view key, std::string_view v) {
  Queue({Op::Kind::Put, {.key = std::string(key), .type = Type::Text, .s = std::string(v)}});
}
void SqliteStore::DeleteKey(std::string_view key) {
  // A default string_view has a null data pointer; it still names the empty key.
  Queue({Op::Kind::Delete, {.key = key.empty() ? std::string() : std::string(key)}});
}
void SqliteStore::DeleteAll() {
  Queue({Op::Kind::Clear, {}});
}

void SqliteStore::BeginBatch() {
  ++batchDepth_;
}

void SqliteStore::EndBatch() {
  if (batchDepth_ == 0 || --batchDepth_ > 0 || batch_.empty()) return;
  {
    std::lock_guard lock(mutex_);
    std::move(batch_.begin(), batch_.end(), std::back_inserter(queued_));
  }
  batch_.clear();
  wake_.notify_one();
}

bool SqliteStore::Flush(std::chrono::milliseconds timeout) {
  if (readOnly_) return !keptInMemory_;
  std::unique_lock lock(mutex_);
  return stored_.wait_for(lock, timeout, [this] { return queued_.empty() && taken_ == 0; });
}

void SqliteStore::Queue(Op op) {
  AtFault(FaultPoint::Write, op.entry.key);
  switch (op.kind) {
    case Op::Kind::Put:
      cache_.Put(op.entry);
      break;
    case Op::Kind::Delete:
      cache_.DeleteKey(op.entry.key);
      break;
    case Op::Kind::Clear:
      cache_.DeleteAll();
      break;
  }
  if (readOnly_) {
    keptInMemory_ = true;
    return;
  }
  if (batchDepth_ > 0) {
    batch_.push_back(std::move(op));
    return;
  }
  {
    std::lock_guard lock(mutex_);
    queued_.push_back(std::move(op));
  }
  wake_.notify_one();
}

void SqliteStore::WriterLoop() {
  constexpr auto kFirstRetry = std::chrono::milliseconds(10);
  constexpr auto kLastRetry = std::chrono::milliseconds(250);
  constexpr size_t kCompactAbove = 512;
  std::vector<Op> work;  // taken from the queue, not yet stored
  auto retry = kFirstRetry;
  std::string reported;  // the failure last logged, so a long lock logs once
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stop_ || !queued_.empty() || !work.empty(); });
    if (stop_) return;
    // Everything queued rides along: batches arrive whole, so one commit keeps each whole.
    std::move(queued_.begin(), queued_.end(), std::back_inserter(work));
    queued_.clear();
    // What one commit of `work` leaves: after the last clear, the last write of each key. A
    // long lock then holds one write per key, however many the game makes.
    if (work.size() > kCompactAbove) {
      std::vector<Op> kept;
      std::unordered_set<std::string> seen;
      bool cleared = false;
      for (auto it = work.rbegin(); it != work.rend() && !cleared; ++it) {
        if (it->kind == Op::Kind::Clear) {
          cleared = true;
          kept.push_back(std::move(*it));
        } else if (seen.insert(it->entry.key).second) {
          kept.push_back(std::move(*it));
        }
      }
      std::reverse(kept.begin(), kept.end());
      work = std::move(kept);
    }
    taken_ = work.size();
    lock.unlock();

    std::string failure;
    const bool stored = Commit(work, failure);

    lock.lock();
    if (stored) {
      if (!reported.empty()) LogInfo("Settings store {}: saving again", path_);
      reported.clear();
      work.clear();
      taken_ = 0;
      retry = kFirstRetry;
      if (queued_.empty()) stored_.notify_all();
      continue;
    }
    if (failure != reported) {
      LogError("Settings store {}: could not save {} writes yet ({}); kept in memory, retrying",
               path_, work.size(), failure);
      reported = failure;
    }
    wake_.wait_for(lock, retry, [&] { return stop_; });
    retry = std::min(retry * 2, kLastRetry);
  }
}

bool SqliteStore::Step(sqlite3_stmt* statement, std::string& failure) {
  const bool done = sqlite3_step(statement) == SQLITE_DONE;
  if (!done) failure = sqlite3_errmsg(db_);
  sqlite3_reset(statement);
  sqlite3_clear_bindings(statement);
  return done;
}

bool SqliteStore::Commit(const std::vector<Op>& ops, std::string& failure) {
  if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
    failure = sqlite3_errmsg(db_);
    return false;
  }
  bool ok = true;
  for (const Op& op : ops) {
    const Entry& e = op.entry;
    switch (op.kind) {
      case Op::Kind::Put:
        sqlite3_bind_text(put_, 1, e.key.data(), static_cast<int>(e.key.size()), SQLITE_STATIC);
        sqlite3_bind_int(put_, 2, TypeCode(e.type));
        switch (e.type) {
          case Type::Int:
            sqlite3_bind_int(put_, 3, e.i);
            break;
          case Type::Float:
            sqlite3_bind_double(put_, 3, e.f);
            break;
          case Type::Text:
            sqlite3_bind_text(put_, 3, e.s.data(), static_cast<int>(e.s.size()), SQLITE_STATIC);
            break;
        }
        ok = Step(put_, failure);
        break;
      case Op::Kind::Delete:
        // A null pointer would bind SQL NULL, which matches no key, not even the empty one.
        sqlite3_bind_text(delete_, 1, e.key.c_str(), static_cast<int>(e.key.size()),
                          SQLITE_STATIC);
        ok = Step(delete_, failure);
        break;
      case Op::Kind::Clear:
        ok = Step(clear_, failure);
        break;
    }
    if (!ok) break;
    AtFault(FaultPoint::Statement, e.key);
  }
  if (ok) {
    AtFault(FaultPoint::BeforeCommit, "");
    ok = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!ok) failure = sqlite3_errmsg(db_);
  }
  if (!ok) {
    if (sqlite3_get_autocommit(db_) == 0) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
  }
  AtFault(FaultPoint::AfterCommit, "");
  return true;
}

}  // namespace tellomi
