/*
 * Keeps users, tokens, games and records in PostgreSQL through libpq. Each store method borrows
 * one connection for its whole run, sends a parameterised statement and turns the text result into
 * numbers, strings or row structs. Conn checks the link before a statement, reconnects when libpq
 * knows it is down, and reports failures as StoreUnavailable; integrity errors go back to a caller
 * that asks for the code. The tables must exist before the first query, so the constructor creates
 * them, and the methods share nothing but the pool.
 */
#include <libpq-fe.h>

#include <cstring>
#include <string>
#include <vector>

#include "cloud_store.h"
#include "connection_pool.h"

namespace cloud {

namespace {

// Has to run inside a transaction, which the store's constructor wraps around it. The advisory
// lock lasts until the commit and makes servers that start together create the tables one after
// another, as IF NOT EXISTS alone can still collide. SET LOCAL hides the "already exists" notices
// for this transaction only.
const char* kSchema = R"(
SET LOCAL client_min_messages = warning;
SELECT pg_advisory_xact_lock(72317);
CREATE TABLE IF NOT EXISTS users (
  id BIGSERIAL PRIMARY KEY, name TEXT NOT NULL UNIQUE, password_hash TEXT NOT NULL,
  created_at TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS tokens (
  hash TEXT PRIMARY KEY, user_id BIGINT NOT NULL REFERENCES users(id), expires_at BIGINT NOT NULL);
CREATE TABLE IF NOT EXISTS games (
  id BIGSERIAL PRIMARY KEY, package_name TEXT NOT NULL UNIQUE, created_at TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS records (
  id BIGSERIAL PRIMARY KEY, user_id BIGINT NOT NULL REFERENCES users(id),
  game_id BIGINT NOT NULL REFERENCES games(id), data TEXT NOT NULL, created_at TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS records_by_owner ON records(user_id, game_id, id);
)";

using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;

class Conn {
 public:
  explicit Conn(const std::string& conninfo) : conninfo_(conninfo) { Connect(); }
  ~Conn() {
    if (pg_) PQfinish(pg_);
  }

  // A connection lost to a restart is opened again on the next use.
  void EnsureOpen() {
    // PQstatus reports what libpq already knows and asks the server nothing. A link that died
    // while idle passes here, its statement throws, and the following use reconnects.
    if (pg_ && PQstatus(pg_) == CONNECTION_OK) return;
    if (pg_) {
      // Reconnects with the parameters of the first attempt and blocks until that succeeds or
      // fails; the status test below covers both branches.
      PQreset(pg_);
    } else {
      Connect();
    }
    if (PQstatus(pg_) != CONNECTION_OK) throw StoreUnavailable(std::string("postgres: ") + PQerrorMessage(pg_));
  }

  // Runs one statement with text parameters; `sqlstate` gets the error code of a refused one.
  Result Run(const char* sql, const std::vector<std::string>& params, std::string* sqlstate = nullptr) {
    EnsureOpen();
    std::vector<const char*> values;
    // These pointers borrow from params, which outlives the call below.
    for (const std::string& p : params) values.push_back(p.c_str());
    // Without parameter types the server infers them from the statement, so numbers can travel as
    // text. The final 0 asks for text results, which Text and Int rely on.
    Result r(PQexecParams(pg_, sql, static_cast<int>(values.size()), nullptr, values.data(), nullptr,
                          nullptr, 0),
             &PQclear);
    ExecStatusType s = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
    if (s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK) return r;
    const char* state = r ? PQresultErrorField(r.get(), PG_DIAG_SQLSTATE) : nullptr;
    // A taken user name gives 23505, which starts with 23 and so returns normally when the caller
    // passed sqlstate. Without that pointer the same error throws.
    if (sqlstate && state && std::strncmp(state, "23", 2) == 0) {  // integrity: the caller decides
      *sqlstate = state;
      return r;
    }
    throw StoreUnavailable(std::string("postgres: ") + PQerrorMessage(pg_));
  }

  // PQexec accepts several statements in one string, which PQexecParams does not; the schema needs
  // that.
  void Script(const char* sql) {
    EnsureOpen();
    Result r(PQexec(pg_, sql), &PQclear);
    if (!r || (PQresultStatus(r.get()) != PGRES_COMMAND_OK && PQresultStatus(r.get()) != PGRES_TUPLES_OK))
      throw StoreUnavailable(std::string("postgres: ") + PQerrorMessage(pg_));
  }

 private:
  void Connect() {
    // The caller's settings come last and win; ours is only a default time-out.
    const char* keys[] = {"connect_timeout", "dbname", nullptr};
    const char* vals[] = {"3", conninfo_.c_str(), nullptr};
    // The final 1 makes libpq expand dbname as a whole connection string, so connect_timeout=10
    // inside it replaces the 3 given before it.
    pg_ = PQconnectdbParams(keys, vals, 1);
  }
  std::string conninfo_;
  PGconn* pg_ = nullptr;
};

std::string Text(const Result& r, int row, int col) {
  return std::string(PQgetvalue(r.get(), row, col), PQgetlength(r.get(), row, col));
}
// std::stoll throws on empty text, which is how a NULL would arrive, so this is for columns that
// cannot be NULL.
int64_t Int(const Result& r, int row, int col) { return std::stoll(Text(r, row, col)); }

class PostgresCloudStore final : public CloudStore {
 public:
  // The first connection finishes the schema before the others open. Conn's constructor does not
  // check its result, so only the first one, through Script, proves that the server answers; the
  // others are checked at their first statement.
  PostgresCloudStore(const std::string& conninfo, int connections) {
    auto first = std::make_unique<Conn>(conninfo);
    first->Script((std::string("BEGIN;") + kSchema + "COMMIT;").c_str());
    pool_.Add(std::move(first));
    for (int i = 1; i < connections; ++i) pool_.Add(std::make_unique<Conn>(conninfo));
  }

  std::optional<int64_t> CreateUser(const std::string& name, const std::string& hash,
                                    const std::string& now) override {
    auto c = pool_.Borrow();
    std::string state;
    Result r = c->Run("INSERT INTO users(name, password_hash, created_at) VALUES($1,$2,$3) RETURNING id",
                      {name, hash, now}, &state);
    // A code here means an integrity error, in practice a name that is already taken; the result
    // then has no row to read.
    if (!state.empty()) return std::nullopt;
    return Int(r, 0, 0);
  }

  std::optional<UserRow> FindUser(const std::string& name) override {
    auto c = pool_.Borrow();
    Result r = c->Run("SELECT id, name, password_hash, created_at FROM users WHERE name=$1", {name});
    if (PQntuples(r.get()) == 0) return std::nullopt;
    return UserRow{Int(r, 0, 0), Text(r, 0, 1), Text(r, 0, 2), Text(r, 0, 3)};
  }

  // Passes no sqlstate, so a repeated hash or an unknown user throws StoreUnavailable.
  void SaveToken(const std::string& tokenHash, int64_t userId, int64_t expiresAt) override {
    auto c = pool_.Borrow();
    c->Run("INSERT INTO tokens(hash, user_id, expires_at) VALUES($1,$2,$3)",
           {tokenHash, std::to_string(userId), std::to_string(expiresAt)});
  }

  std::optional<int64_t> TokenUser(const std::string& tokenHash, int64_t now) override {
    auto c = pool_.Borrow();
    // The comparison is strict and mirrors the <= in DropExpiredTokens: a token with expires_at
    // 100 is refused at now = 100, and may be deleted at that same moment.
    Result r = c->Run("SELECT user_id FROM tokens WHERE hash=$1 AND expires_at>$2",
                      {tokenHash, std::to_string(now)});
    if (PQntuples(r.get()) == 0) return std::nullopt;
    return Int(r, 0, 0);
  }

  void DropExpiredTokens(int64_t now) override {
    auto c = pool_.Borrow();
    c->Run("DELETE FROM tokens WHERE expires_at<=$1", {std::to_string(now)});
  }

  int64_t AddRecord(int64_t userId, const std::string& packageName, const std::string& data,
                    const std::string& now) override {
    auto c = pool_.Borrow();
    // One statement, so one transaction: the game row and the record go in together. When another
    // server makes the game row at the same moment, this statement's snapshot may miss it: again.
    for (int attempt = 0;; ++attempt) {
    // g returns an id only when this call created the game; otherwise the second branch of gid
    // looks up the existing row. RETURNING is needed because the outer query cannot see rows
    // inserted by its own WITH clause. No row back means no record was stored, so repeating cannot
    // store it twice.
    Result r = c->Run(
        "WITH g AS (INSERT INTO games(package_name, created_at) VALUES($2,$4) "
        "           ON CONFLICT (package_name) DO NOTHING RETURNING id), "
        "     gid AS (SELECT id FROM g UNION ALL SELECT id FROM games WHERE package_name=$2 LIMIT 1) "
        "INSERT INTO records(user_id, game_id, data, created_at) "
        "SELECT $1, id, $3, $4 FROM gid LIMIT 1 RETURNING id",
        {std::to_string(userId), packageName, data, now});
    if (PQntuples(r.get()) == 1) return Int(r, 0, 0);
    // Attempts 0, 1 and 2 make three tries in all.
    if (attempt == 2) throw StoreUnavailable("postgres: record not stored");
    }
  }

  std::optional<RecordRow> LatestRecord(int64_t userId, const std::string& packageName) override {
    auto c = pool_.Borrow();
    // The newest id straight from the (user, game, id) index, however many records there are.
    Result r = c->Run(
        "SELECT r.id, r.created_at, r.data, g.id, g.package_name, g.created_at, u.id, u.created_at "
        "FROM records r JOIN games g ON g.id=r.game_id JOIN users u ON u.id=r.user_id "
        "WHERE r.id=(SELECT max(id) FROM records WHERE user_id=$1 AND "
        "           game_id=(SELECT id FROM games WHERE package_name=$2))",
        {std::to_string(userId), packageName});
    // An unknown game or a user without records makes max(id) NULL, which equals no id, so both
    // cases end here.
    if (PQntuples(r.get()) == 0) return std::nullopt;
    return RecordRow{Int(r, 0, 0), Text(r, 0, 1), Text(r, 0, 2), Int(r, 0, 3),
                     Text(r, 0, 4), Text(r, 0, 5), Int(r, 0, 6), Text(r, 0, 7)};
  }

  int64_t CountRecords() override {
    auto c = pool_.Borrow();
    Result r = c->Run("SELECT count(*) FROM records", {});
    return Int(r, 0, 0);
  }

 private:
  ConnectionPool<Conn> pool_;
};

}  // namespace

// Throws StoreUnavailable when the first connection or the schema fails.
std::unique_ptr<CloudStore> OpenPostgresCloudStore(const std::string& conninfo, int connections) {
  return std::make_unique<PostgresCloudStore>(conninfo, connections < 1 ? 1 : connections);
}

}  // namespace cloud
