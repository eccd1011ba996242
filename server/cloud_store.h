#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace cloud {

// The storage is down or unreachable; the request gets a 503 and may be retried.
class StoreUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct UserRow {
  int64_t id = 0;
  std::string name;
  std::string passwordHash;
  std::string createdAt;
};

// One stored save with its game and user, as a query returns it.
struct RecordRow {
  int64_t id = 0;
  std::string createdAt;
  std::string data;
  int64_t gameId = 0;
  std::string packageName;
  std::string gameCreatedAt;
  int64_t userId = 0;
  std::string userCreatedAt;
};

// Accounts, login tokens and save records. Every call is one transaction and is durable when it
// returns. Safe to call from many threads. Backends throw StoreUnavailable when they cannot
// reach their storage; values are always bound, never spliced into SQL.
class CloudStore {
 public:
  virtual ~CloudStore() = default;

  // nullopt when the name is taken.
  virtual std::optional<int64_t> CreateUser(const std::string& name, const std::string& passwordHash,
                                            const std::string& now) = 0;
  virtual std::optional<UserRow> FindUser(const std::string& name) = 0;
  virtual void SaveToken(const std::string& tokenHash, int64_t userId, int64_t expiresAt) = 0;
  // The token's user while the token has not expired at `nowEpoch`.
  virtual std::optional<int64_t> TokenUser(const std::string& tokenHash, int64_t nowEpoch) = 0;
  // Drops tokens that expired before `nowEpoch`.
  virtual void DropExpiredTokens(int64_t nowEpoch) = 0;
  // Adds a record (the game row is made on first use) and returns its id.
  virtual int64_t AddRecord(int64_t userId, const std::string& packageName, const std::string& data,
                            const std::string& now) = 0;
  // The newest record of a user for a game.
  virtual std::optional<RecordRow> LatestRecord(int64_t userId, const std::string& packageName) = 0;
  virtual int64_t CountRecords() = 0;
};

// One file; WAL journal, synchronous FULL. ":memory:" is not supported (several connections).
std::unique_ptr<CloudStore> OpenSqliteCloudStore(const std::string& path, int connections);
// A libpq connection string ("host=/run/postgresql dbname=cloud"); the password, if any, comes
// from PGPASSWORD or ~/.pgpass, never from the command line. Creates the tables when missing.
std::unique_ptr<CloudStore> OpenPostgresCloudStore(const std::string& conninfo, int connections);

}  // namespace cloud
