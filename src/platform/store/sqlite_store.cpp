#include "platform/store/sqlite_store.h"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <sqlite3.h>

#include <limits>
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

bool Fail(sqlite3* db, SqliteStore::OpenError& error, std::string_view what) {
  int code = sqlite3_errcode(db);
  error.busy = code == SQLITE_BUSY || code == SQLITE_LOCKED;
  error.message = fmt::format("{}: {}", what, sqlite3_errmsg(db));
  return false;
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
  if (!store->CheckAndPrepare(error) || !store->Load(error)) return nullptr;
  sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
  return store;
}

bool SqliteStore::CheckAndPrepare(OpenError& error) {
  // SQLite quietly opens an unwritable file read-only; for us that file is unusable.
  if (sqlite3_db_readonly(db_, "main") == 1) {
    error.message = "file is read-only";
    return false;
  }
  sqlite3_busy_timeout(db_, 2000);

  std::vector<std::string> rows;
  if (!Query(db_, "PRAGMA integrity_check", &rows)) return Fail(db_, error, "cannot read");
  if (rows.empty() || rows.front() != "ok") {
    error.message = fmt::format("integrity check failed: {}", rows.empty() ? "" : rows.front());
    return false;
  }

  rows.clear();
  if (!Query(db_,
             "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite^_%' "
             "ESCAPE '^' ORDER BY name",
             &rows)) {
    return Fail(db_, error, "cannot read schema");
  }
  bool fresh = rows.empty();
  if (!fresh) {
    if (rows != std::vector<std::string>{"kv"}) {
      error.message =
          fmt::format("unexpected tables ({}): not a settings store", fmt::join(rows, ", "));
      return false;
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
      error.message = fmt::format("wrong schema, table kv has columns ({})", fmt::join(rows, ", "));
      return false;
    }
  }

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
  for (sqlite3_stmt* st : {put_, delete_, clear_}) sqlite3_finalize(st);
  sqlite3_close_v2(db_);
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
  Write({.key = std::string(key), .type = Type::Int, .i = v});
}
void SqliteStore::SetFloat(std::string_view key, float v) {
  Write({.key = std::string(key), .type = Type::Float, .f = v});
}
void SqliteStore::SetString(std::string_view key, std::string_view v) {
  Write({.key = std::string(key), .type = Type::Text, .s = std::string(v)});
}

void SqliteStore::Write(Entry entry) {
  sqlite3_bind_text(put_, 1, entry.key.data(), static_cast<int>(entry.key.size()), SQLITE_STATIC);
  sqlite3_bind_int(put_, 2, TypeCode(entry.type));
  switch (entry.type) {
    case Type::Int:
      sqlite3_bind_int(put_, 3, entry.i);
      break;
    case Type::Float:
      sqlite3_bind_double(put_, 3, entry.f);
      break;
    case Type::Text:
      sqlite3_bind_text(put_, 3, entry.s.data(), static_cast<int>(entry.s.size()), SQLITE_STATIC);
      break;
  }
  Run(put_, "save", entry.key);
  // Even when the disk refuses, the session keeps the value, so the game stays consistent.
  cache_.Put(std::move(entry));
}

void SqliteStore::DeleteKey(std::string_view key) {
  // A null pointer would bind SQL NULL, which matches no key, not even the empty one.
  sqlite3_bind_text(delete_, 1, key.data() ? key.data() : "", static_cast<int>(key.size()),
                    SQLITE_STATIC);
  Run(delete_, "delete", key);
  cache_.DeleteKey(key);
}

void SqliteStore::DeleteAll() {
  Run(clear_, "delete", "all keys");
  cache_.DeleteAll();
}

void SqliteStore::Run(sqlite3_stmt* statement, std::string_view what, std::string_view key) {
  if (sqlite3_step(statement) != SQLITE_DONE) {
    LogError("Settings store {}: could not {} '{}': {}", path_, what, key, sqlite3_errmsg(db_));
  }
  sqlite3_reset(statement);
  sqlite3_clear_bindings(statement);
}

}  // namespace tellomi
