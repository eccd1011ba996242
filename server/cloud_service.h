#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace httplib {
class Server;
}

namespace cloud {

class CloudStore;

struct ServiceOptions {
  int64_t tokenSeconds = 30 * 24 * 3600;  // a login lasts this long
  size_t maxBodyBytes = 64 * 1024;
  // Logins and registrations per client address: a burst, then this many a minute.
  int loginBurst = 10;
  double loginsPerMinute = 10;
  // Argon2id cost; the defaults are libsodium's "interactive" level.
  unsigned long long hashOps = 2;
  size_t hashMemoryBytes = 64u << 20;
  int parallelHashes = 4;  // at most this many hashes at once, so a flood cannot eat the memory
};

// The cloud-save API on an httplib server:
//   POST /auth/register, POST /auth/login   {"name","password"} -> {"user_id","token"}
//   GET  /datas/user/{id}/game/{package}    -> {"data": record} or 404
//   POST /datas                              {"game_id","user_id","data"} -> {"message"}
// Save requests need "Authorization: Bearer <token>" of the same user.
class CloudService {
 public:
  CloudService(CloudStore& store, ServiceOptions options);
  ~CloudService();
  void Install(httplib::Server& server);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace cloud
