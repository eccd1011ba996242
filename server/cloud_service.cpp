/*
 * Serves accounts and cloud saves over HTTP, with a CloudStore doing the storage. Install routes
 * each request through a wrapper that turns exceptions into 503 or 500 replies, then into one
 * handler of Impl. Register and Login pass the rate limiter, check the body, hash or verify the
 * password and end by issuing a bearer token; Query and Store first resolve that token to a user
 * and refuse ids other than that user's own. All handlers share one Impl, so its limiter, hashing
 * semaphore and sweep time are built for use from several threads.
 */
#include "cloud_service.h"

#include <httplib.h>
#include <sodium.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <mutex>
#include <nlohmann/json.hpp>
#include <semaphore>
#include <unordered_map>

#include "cloud_store.h"

namespace cloud {

namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kSaved = "Save data successfully!";

void Reply(httplib::Response& res, int status, const Json& body) {
  res.status = status;
  res.set_content(body.dump(), "application/json");
}
void Refuse(httplib::Response& res, int status, const std::string& message) {
  Reply(res, status, Json{{"message", message}});
}

int64_t NowEpoch() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::string NowIso() {
  auto now = std::chrono::system_clock::now();
  // std::tm has no field below a second, so the milliseconds are taken separately, from the same
  // now so that both parts agree. The format pads 45 ms to .045.
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[96];  // room for any int the compiler can imagine in each field
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms));
  return buf;
}

std::string Hex(const unsigned char* p, size_t n) {
  // sodium_bin2hex also writes a closing NUL, hence the extra byte that pop_back removes: 32 input
  // bytes need 65 and return 64 characters.
  std::string out(n * 2 + 1, '\0');
  sodium_bin2hex(out.data(), out.size(), p, n);
  out.pop_back();
  return out;
}

// No salt goes in, so a token gives the same hash each time and the store can find its row by that
// hash without holding the token.
std::string TokenHash(const std::string& token) {
  unsigned char h[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(h, reinterpret_cast<const unsigned char*>(token.data()), token.size());
  return Hex(h, sizeof h);
}

bool ValidPackage(const std::string& s) {
  if (s.empty() || s.size() > 100) return false;
  for (char c : s)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-')) return false;
  return true;
}

// A user id as the paths and bodies carry it: decimal digits, no sign, no leading zero.
std::optional<int64_t> ParseUserId(const std::string& s) {
  // Eighteen digits stay below the int64_t limit of about 9.2e18, so stoll cannot overflow. The
  // leading zero test also refuses "0" itself.
  if (s.empty() || s.size() > 18 || s[0] == '0') return std::nullopt;
  for (char c : s)
    if (c < '0' || c > '9') return std::nullopt;
  return std::stoll(s);
}

bool ValidName(const std::string& s) {
  if (s.empty() || s.size() > 64) return false;
  // With unsigned char the bytes of a UTF-8 letter are 0x80 or more and pass; as signed values
  // they would be negative and fail the 0x20 test. The size limit counts bytes too.
  for (unsigned char c : s)
    if (c < 0x20 || c == 0x7f) return false;
  return true;
}

// Token buckets per client address.
class LoginLimiter {
 public:
  LoginLimiter(int burst, double perMinute) : burst_(burst), perSecond_(perMinute / 60.0) {}
  // Refills the client's bucket for the time gone by, then takes one token or refuses. With a
  // burst of 10 and 10 a minute, ten quick attempts pass, the next is refused, and about six
  // seconds later one more passes.
  bool Allow(const std::string& client) {
    double now = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    std::lock_guard lock(mutex_);
    if (buckets_.size() > 100000) {
      // A bucket that has refilled to the burst is equal to the one a new client gets, so erasing
      // it changes no later answer.
      for (auto it = buckets_.begin(); it != buckets_.end();)
        it = Level(it->second, now) >= burst_ ? buckets_.erase(it) : std::next(it);
    }
    // A first attempt starts with a full bucket; for a known client try_emplace leaves the
    // existing one as it is.
    auto [it, fresh] = buckets_.try_emplace(client, Bucket{static_cast<double>(burst_), now});
    Bucket& b = it->second;
    b.tokens = Level(b, now);
    // Tokens and time must move together, on a refusal too, or the same seconds would be credited
    // twice.
    b.at = now;
    if (b.tokens < 1) return false;
    b.tokens -= 1;
    return true;
  }

 private:
  struct Bucket {
    double tokens;
    double at;
  };
  // The level at a given time, worked out without storing it; the cap keeps a long pause from
  // saving up more than one burst.
  double Level(const Bucket& b, double now) const {
    return std::min<double>(burst_, b.tokens + (now - b.at) * perSecond_);
  }
  int burst_;
  double perSecond_;
  std::mutex mutex_;
  std::unordered_map<std::string, Bucket> buckets_;
};

}  // namespace

struct CloudService::Impl {
  // A reference, so the store must outlive the service.
  CloudStore& store;
  ServiceOptions options;
  LoginLimiter limiter;
  // Permits for password hashing, each of which takes hashMemoryBytes of memory. The constructor
  // clamps the count to 1 to 64: zero would block the first hash for good, and 64 is the maximum
  // of the type.
  std::counting_semaphore<64> hashing;
  std::atomic<int64_t> lastSweep{0};
  std::string dummyHash;  // verified against when a name is unknown, so both take as long

  Impl(CloudStore& s, ServiceOptions o)
      : store(s),
        options(o),
        limiter(o.loginBurst, o.loginsPerMinute),
        hashing(std::clamp(o.parallelHashes, 1, 64)) {
    // Made in the body because HashPassword needs options and hashing, which are initialised by
    // then.
    dummyHash = HashPassword("not a password of anyone");
  }

  // The result string carries a random salt and the cost settings, so equal passwords give
  // different strings and hashes made under older options still verify. The permit goes back
  // before the throw, and the exception reaches the client as a 503.
  std::string HashPassword(const std::string& pw) {
    char out[crypto_pwhash_STRBYTES];
    hashing.acquire();
    int rc = crypto_pwhash_str(out, pw.data(), pw.size(), options.hashOps, options.hashMemoryBytes);
    hashing.release();
    if (rc != 0) throw StoreUnavailable("out of memory for the password hash");
    return out;
  }
  bool VerifyPassword(const std::string& hash, const std::string& pw) {
    hashing.acquire();
    bool ok = crypto_pwhash_str_verify(hash.c_str(), pw.data(), pw.size()) == 0;
    hashing.release();
    return ok;
  }

  // The user whose token the request carries; nullopt after replying 401.
  std::optional<int64_t> Authorise(const httplib::Request& req, httplib::Response& res) {
    const std::string auth = req.get_header_value("Authorization");
    const std::string prefix = "Bearer ";
    // The <= also turns away a header that holds the prefix and no token. The prefix is matched
    // with its exact case.
    if (auth.size() <= prefix.size() || auth.compare(0, prefix.size(), prefix) != 0) {
      Refuse(res, 401, "login required");
      return std::nullopt;
    }
    std::optional<int64_t> user = store.TokenUser(TokenHash(auth.substr(prefix.size())), NowEpoch());
    if (!user) Refuse(res, 401, "login expired or not valid");
    return user;
  }

  // Name and password from a login or register body; nullopt after replying 400.
  std::optional<std::pair<std::string, std::string>> Credentials(const httplib::Request& req,
                                                                 httplib::Response& res) {
    // With exceptions switched off, broken JSON comes back as a discarded value, which the next
    // test catches.
    Json body = Json::parse(req.body, nullptr, false);
    if (body.is_discarded() || !body.is_object()) {
      Refuse(res, 400, "body must be a JSON object");
      return std::nullopt;
    }
    if (!body.contains("name") || !body["name"].is_string() || !body.contains("password") ||
        !body["password"].is_string()) {
      Refuse(res, 400, "name and password must be strings");
      return std::nullopt;
    }
    std::string name = body["name"].get<std::string>();
    std::string password = body["password"].get<std::string>();
    if (!ValidName(name)) {
      Refuse(res, 400, "name must be 1 to 64 characters without control characters");
      return std::nullopt;
    }
    if (password.size() < 8 || password.size() > 256) {
      Refuse(res, 400, "password must be 8 to 256 bytes");
      return std::nullopt;
    }
    return std::make_pair(name, password);
  }

  // Makes a login from 32 random bytes, sent as 64 hex digits. The client gets the token itself
  // while the store gets its hash and expiry, so a lost token cannot be read back and needs a new
  // login.
  void IssueToken(int64_t userId, httplib::Response& res) {
    unsigned char raw[32];
    randombytes_buf(raw, sizeof raw);
    std::string token = Hex(raw, sizeof raw);
    int64_t now = NowEpoch();
    store.SaveToken(TokenHash(token), userId, now + options.tokenSeconds);
    if (now - lastSweep.exchange(now) > 60) store.DropExpiredTokens(now);
    Reply(res, 200, Json{{"user_id", std::to_string(userId)}, {"token", token}});
  }

  void Register(const httplib::Request& req, httplib::Response& res) {
    // Comes before the body is parsed or hashed, so a refused attempt stays cheap; a malformed
    // body still uses up a token. Login draws on the same bucket.
    if (!limiter.Allow(req.remote_addr)) return Refuse(res, 429, "too many attempts, wait a minute");
    auto cred = Credentials(req, res);
    if (!cred) return;
    // The password is hashed before the name is known to be free; CreateUser decides that in one
    // step, so two requests for one name cannot both succeed.
    std::optional<int64_t> id = store.CreateUser(cred->first, HashPassword(cred->second), NowIso());
    if (!id) return Refuse(res, 409, "name taken");
    IssueToken(*id, res);
  }

  void Login(const httplib::Request& req, httplib::Response& res) {
    if (!limiter.Allow(req.remote_addr)) return Refuse(res, 429, "too many attempts, wait a minute");
    auto cred = Credentials(req, res);
    if (!cred) return;
    std::optional<UserRow> user = store.FindUser(cred->first);
    // Runs for unknown names as well, against dummyHash. The result alone is not enough, which is
    // why the next line also tests user, and both failures get the same reply.
    bool ok = VerifyPassword(user ? user->passwordHash : dummyHash, cred->second);
    if (!user || !ok) return Refuse(res, 401, "wrong name or password");
    IssueToken(user->id, res);
  }

  void Query(const httplib::Request& req, httplib::Response& res) {
    std::optional<int64_t> me = Authorise(req, res);
    if (!me) return;
    // The two captures of the route pattern in Install, in order: user id, then package.
    std::string idText = req.matches[1];
    std::string package = req.matches[2];
    std::optional<int64_t> id = ParseUserId(idText);
    if (!id || !ValidPackage(package)) return Refuse(res, 400, "bad user id or package name");
    if (*id != *me) return Refuse(res, 403, "not your record");
    std::optional<RecordRow> r = store.LatestRecord(*id, package);
    if (!r) return Refuse(res, 404, "no record");
    Json game = {{"name", r->packageName},        {"_id", std::to_string(r->gameId)},
                 {"package_name", r->packageName}, {"created_at", r->gameCreatedAt},
                 {"updated_at", r->gameCreatedAt}, {"__v", 0}};
    std::string uid = std::to_string(r->userId);
    Json user = {{"_id", uid},
                 {"facebook_id", uid},
                 {"create_at", r->userCreatedAt},
                 {"updated_at", r->userCreatedAt},
                 {"__v", 0}};
    // A record has no change time of its own, so updated_at repeats the creation time. data stays
    // a JSON string, which the client has to parse a second time.
    Json record = {{"_id", std::to_string(r->id)}, {"create_at", r->createdAt},
                   {"updated_at", r->createdAt},   {"__v", 0},
                   {"game", game},                 {"user", user},
                   {"data", r->data}};
    Reply(res, 200, Json{{"data", record}});
  }

  void Store(const httplib::Request& req, httplib::Response& res) {
    std::optional<int64_t> me = Authorise(req, res);
    if (!me) return;
    std::string type = req.get_header_value("Content-Type");
    // Compares the first 16 characters, so "application/json; charset=utf-8" is accepted.
    if (type.compare(0, 16, "application/json") != 0) return Refuse(res, 415, "body must be application/json");
    Json body = Json::parse(req.body, nullptr, false);
    if (body.is_discarded() || !body.is_object()) return Refuse(res, 400, "body must be a JSON object");
    // Returns a pointer into body, or null when the key is missing or not a string; body must stay
    // unchanged while the pointers are used.
    auto text = [&](const char* key) -> const Json* {
      auto it = body.find(key);
      return it != body.end() && it->is_string() ? &*it : nullptr;
    };
    const Json* game = text("game_id");
    const Json* user = text("user_id");
    const Json* data = text("data");
    if (!game || !user || !data) return Refuse(res, 400, "game_id, user_id and data must be strings");
    std::string package = game->get<std::string>();
    if (!ValidPackage(package)) return Refuse(res, 400, "bad package name");
    std::optional<int64_t> id = ParseUserId(user->get<std::string>());
    if (!id) return Refuse(res, 400, "bad user id");
    // Parsed just to check that it is an object; the text stored below is the client's own, with
    // its spacing and key order.
    Json record = Json::parse(data->get<std::string>(), nullptr, false);
    if (record.is_discarded() || !record.is_object()) return Refuse(res, 400, "data must hold a JSON object");
    if (*id != *me) return Refuse(res, 403, "not your record");
    store.AddRecord(*id, package, data->get<std::string>(), NowIso());
    Reply(res, 200, Json{{"message", kSaved}});
  }
};

CloudService::CloudService(CloudStore& store, ServiceOptions options) {
  // Must come before Impl is made, since its constructor already hashes. A result of 1 means the
  // library was started earlier, so just negative values are failures.
  if (sodium_init() < 0) throw std::runtime_error("libsodium cannot start");
  impl_ = std::make_unique<Impl>(store, options);
}

// Defined here, where Impl is complete; unique_ptr cannot delete the type that the header only
// declares.
CloudService::~CloudService() = default;

void CloudService::Install(httplib::Server& server) {
  // The handlers keep this raw pointer, so the service must live as long as the server can still
  // call them.
  Impl* impl = impl_.get();
  // A storage outage is a 503 for that request; the server goes on.
  auto guarded = [](auto fn) {
    return [fn](const httplib::Request& req, httplib::Response& res) {
      try {
        fn(req, res);
      } catch (const StoreUnavailable&) {
        // StoreUnavailable derives from std::exception, so its handler has to stand first or an
        // outage would be answered with 500.
        Refuse(res, 503, "storage unavailable, try again");
      } catch (const std::exception&) {
        Refuse(res, 500, "internal error");
      }
    };
  };
  server.set_payload_max_length(impl->options.maxBodyBytes);
  server.Post("/auth/register", guarded([impl](auto& q, auto& s) { impl->Register(q, s); }));
  server.Post("/auth/login", guarded([impl](auto& q, auto& s) { impl->Login(q, s); }));
  server.Get(R"(/datas/user/([^/]+)/game/([^/]+))", guarded([impl](auto& q, auto& s) { impl->Query(q, s); }));
  server.Post("/datas", guarded([impl](auto& q, auto& s) { impl->Store(q, s); }));
  // Answers httplib makes itself (no such path, body too large) carry a message too.
  server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
    // Runs for error replies from the handlers too; a body that is already set is left alone, so
    // their own messages survive.
    if (res.body.empty()) {
      const char* m = res.status == 404   ? "no such path"
                      : res.status == 413 ? "body too large"
                      : res.status == 405 ? "method not allowed"
                                          : "refused";
      res.set_content(Json{{"message", m}}.dump(), "application/json");
    }
  });
}

}  // namespace cloud
