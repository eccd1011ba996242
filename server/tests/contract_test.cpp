// One contract, two storages: every case runs on SQLite and, inside the throwaway cluster that
// with_postgres.sh starts, on PostgreSQL.
#include <gtest/gtest.h>
#include <httplib.h>
#include <sodium.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <thread>

#include "cloud_service.h"
#include "cloud_store.h"

namespace cloud {
namespace {

using Json = nlohmann::ordered_json;

// Keeps names apart between tests, processes and runs, as a PostgreSQL database may outlive one
// run. In process 4321 the first Unique("ann") starts with "ann4321_1_" and ends in up to six
// clock digits.
std::string Unique(const std::string& stem) {
  static std::atomic<int> n{0};
  return stem + std::to_string(::getpid()) + "_" + std::to_string(++n) + "_" +
         std::to_string(std::chrono::steady_clock::now().time_since_epoch().count() % 1000000);
}

// Returns null and fills skip when PostgreSQL is not configured. dir is set only for SQLite, so an
// empty dir tells TearDown that there is nothing to delete.
std::unique_ptr<CloudStore> OpenBackend(const std::string& backend, std::string& skip,
                                        std::filesystem::path& dir) {
  if (backend == "Postgres") {
    const char* conninfo = std::getenv("TELLOMI_TEST_POSTGRES");
    if (!conninfo) {
      skip = "TELLOMI_TEST_POSTGRES not set (with_postgres.sh sets it)";
      return nullptr;
    }
    return OpenPostgresCloudStore(conninfo, 8);
  }
  dir = std::filesystem::temp_directory_path() / Unique("tellomi-cloud-");
  std::filesystem::create_directories(dir);
  return OpenSqliteCloudStore((dir / "cloud.db").string(), 8);
}

// Runs the service behind a real HTTP server on a loopback port, with its own listening thread, so
// the tests go through the same routes as a client.
class Server {
 public:
  Server(CloudStore& store, ServiceOptions options) : service_(store, options) {
    service_.Install(http_);
    // Binding comes before the thread starts, so port_ is known before a client is made. The loop
    // below then holds the constructor until the server is running.
    port_ = http_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { http_.listen_after_bind(); });
    while (!http_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~Server() {
    // Makes listen_after_bind return; without it the join would wait forever.
    http_.stop();
    thread_.join();
  }
  // A new client for each call, so test threads share no connection.
  httplib::Client Client() const { return httplib::Client("127.0.0.1", port_); }

 private:
  CloudService service_;
  httplib::Server http_;
  int port_ = 0;
  std::thread thread_;
};

// Uses libsodium's cheapest password hashing to keep the tests quick, and a burst of 1000 so the
// login limit stays out of the way of tests that are not about it.
ServiceOptions FastOptions() {
  ServiceOptions o;
  o.hashOps = crypto_pwhash_OPSLIMIT_MIN;
  o.hashMemoryBytes = crypto_pwhash_MEMLIMIT_MIN;
  o.loginBurst = 1000;
  return o;
}

struct Account {
  std::string id, token;
};

class CloudContract : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override { Start(FastOptions()); }
  void TearDown() override {
    // The server uses the store, and the store holds the files open, so they go in this order.
    server_.reset();
    store_.reset();
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }
  // May be called again within a test: it replaces the server but keeps the store and its data.
  void Start(ServiceOptions options) {
    server_.reset();
    std::string skip;
    if (!store_) store_ = OpenBackend(GetParam(), skip, dir_);
    // The macro returns from Start only. As SetUp calls Start last, the skip also keeps the test
    // body from running with a null server_.
    if (!store_) GTEST_SKIP() << skip;
    server_ = std::make_unique<Server>(*store_, options);
  }

  httplib::Result Post(const std::string& path, const std::string& body, const std::string& token = "",
                       const std::string& type = "application/json") {
    httplib::Headers h;
    if (!token.empty()) h.emplace("Authorization", "Bearer " + token);
    return server_->Client().Post(path.c_str(), h, body, type.c_str());
  }
  httplib::Result Get(const std::string& path, const std::string& token = "") {
    httplib::Headers h;
    if (!token.empty()) h.emplace("Authorization", "Bearer " + token);
    return server_->Client().Get(path.c_str(), h);
  }
  Account Register(const std::string& name) {
    auto r = Post("/auth/register", Json{{"name", name}, {"password", "correct horse"}}.dump());
    EXPECT_TRUE(r && r->status == 200) << (r ? r->body : "no answer");
    Json j = Json::parse(r->body);
    return {j["user_id"].get<std::string>(), j["token"].get<std::string>()};
  }
  // data is a string that itself holds JSON, so dump() escapes its quotes: {"n":0} travels as
  // "{\"n\":0}".
  static std::string SaveBody(const std::string& game, const std::string& user, const std::string& data) {
    return Json{{"game_id", game}, {"user_id", user}, {"data", data}}.dump();
  }

  std::filesystem::path dir_;
  std::unique_ptr<CloudStore> store_;
  std::unique_ptr<Server> server_;
};

TEST_P(CloudContract, AccountsSaveAndQueryTheNewestRecord) {
  std::string name = Unique("ann");
  std::string game = Unique("com.tellomi.");
  Account a = Register(name);
  EXPECT_EQ(Post("/auth/register", Json{{"name", name}, {"password", "other password"}}.dump())->status, 409);
  // A wrong password and an unknown name must give the same status, so the status does not tell
  // which names exist.
  EXPECT_EQ(Post("/auth/login", Json{{"name", name}, {"password", "wrong horse"}}.dump())->status, 401);
  EXPECT_EQ(Post("/auth/login", Json{{"name", Unique("nobody")}, {"password", "correct horse"}}.dump())->status,
            401);
  auto login = Post("/auth/login", Json{{"name", name}, {"password", "correct horse"}}.dump());
  ASSERT_EQ(login->status, 200);
  Json lj = Json::parse(login->body);
  EXPECT_EQ(lj["user_id"], a.id);
  EXPECT_NE(lj["token"], a.token);  // each login its own token; both work
  std::string query = "/datas/user/" + a.id + "/game/" + game;

  auto none = Get(query, a.token);
  EXPECT_EQ(none->status, 404);

  int64_t before = store_->CountRecords();
  std::string first = R"({"date":"1/2/2027","userID":")" + a.id + R"(","totalLevel":3})";
  std::string second = R"({"date":"1/3/2027","userID":")" + a.id + R"(","totalLevel":5})";
  auto s1 = Post("/datas", SaveBody(game, a.id, first), a.token);
  // The second save uses the token from the login and the first the one from registration, which
  // shows that both work.
  auto s2 = Post("/datas", SaveBody(game, a.id, second), lj["token"].get<std::string>());
  ASSERT_EQ(s1->status, 200);
  EXPECT_EQ(s1->body, R"({"message":"Save data successfully!"})");
  EXPECT_EQ(s2->status, 200);
  EXPECT_EQ(store_->CountRecords(), before + 2);  // two saves, two records

  auto got = Get(query, a.token);
  ASSERT_EQ(got->status, 200);
  Json rec = Json::parse(got->body)["data"];
  std::vector<std::string> keys;
  for (auto& [k, v] : rec.items()) keys.push_back(k);
  // Checks the order of the keys too, which works because Json is the ordered variant and keeps
  // them as they were sent.
  EXPECT_EQ(keys, (std::vector<std::string>{"_id", "create_at", "updated_at", "__v", "game", "user", "data"}));
  // The newest record wins, and its data comes back as the very string that was sent.
  EXPECT_EQ(rec["data"], second);
  EXPECT_EQ(rec["game"]["package_name"], game);
  EXPECT_TRUE(rec["game"].contains("created_at"));
  EXPECT_EQ(rec["user"]["_id"], a.id);
  EXPECT_TRUE(rec["user"].contains("create_at"));

  // The store holds the token's hash only.
  EXPECT_FALSE(store_->TokenUser(a.token, 0));
  // An expired token is refused.
  unsigned char raw[crypto_hash_sha256_BYTES];
  // Builds another token of the same length by replacing the first two characters.
  std::string old = "00" + a.token.substr(2);
  crypto_hash_sha256(raw, reinterpret_cast<const unsigned char*>(old.data()), old.size());
  // Two hex digits for each of the 32 hash bytes and one terminator: 65 characters.
  char hex[sizeof raw * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, raw, sizeof raw);
  // Expiry 1 is long past for a current clock, so the query below has to be refused.
  store_->SaveToken(hex, std::stoll(a.id), 1);
  EXPECT_EQ(Get(query, old)->status, 401);
}

// Sends a table of bad requests, then checks that the record count has not moved. Nothing else may
// write to the same database meanwhile, or the count would differ.
TEST_P(CloudContract, RefusesWhatDoesNotBelongAndStoresNothing) {
  std::string game = Unique("com.tellomi.");
  Account a = Register(Unique("bo"));
  Account b = Register(Unique("cy"));
  std::string okData = R"({"date":"1/2/2027"})";
  // An empty token sends no Authorization header, and type matters only for POST.
  struct Case {
    const char* name;
    const char* method;
    std::string path, body, token, type;
    int status;
  };
  std::string q = "/datas/user/" + a.id + "/game/" + game;
  // The expected statuses follow a pattern: 401 for a missing or unknown token, 403 for a valid
  // token used on another user, 400 for malformed input, 413 for a body that is too large, 415 for
  // the wrong content type.
  std::vector<Case> cases = {
      {"query without a token", "GET", q, "", "", "", 401},
      {"query with a made-up token", "GET", q, "", std::string(64, 'a'), "", 401},
      {"query of another user", "GET", "/datas/user/" + b.id + "/game/" + game, "", a.token, "", 403},
      {"query with a word for an id", "GET", "/datas/user/abc/game/" + game, "", a.token, "", 400},
      {"query of a path-like package", "GET", "/datas/user/" + a.id + "/game/..%2F..", "", a.token, "", 404},
      {"save without a token", "POST", "/datas", SaveBody(game, a.id, okData), "", "application/json", 401},
      {"save with a made-up token", "POST", "/datas", SaveBody(game, a.id, okData), "x", "application/json", 401},
      {"save for another user", "POST", "/datas", SaveBody(game, b.id, okData), a.token, "application/json", 403},
      {"broken JSON", "POST", "/datas", R"({"game_id": )", a.token, "application/json", 400},
      {"empty body", "POST", "/datas", "", a.token, "application/json", 400},
      {"an array", "POST", "/datas", "[1,2]", a.token, "application/json", 400},
      {"user id as a number", "POST", "/datas",
       Json{{"game_id", game}, {"user_id", std::stoll(a.id)}, {"data", okData}}.dump(), a.token,
       "application/json", 400},
      {"data as an object", "POST", "/datas",
       Json{{"game_id", game}, {"user_id", a.id}, {"data", Json::object()}}.dump(), a.token, "application/json",
       400},
      {"data not JSON", "POST", "/datas", SaveBody(game, a.id, "not json"), a.token, "application/json", 400},
      {"no game id", "POST", "/datas", Json{{"user_id", a.id}, {"data", okData}}.dump(), a.token,
       "application/json", 400},
      {"package with a slash", "POST", "/datas", SaveBody("../etc", a.id, okData), a.token, "application/json",
       400},
      {"SQL in the package", "POST", "/datas", SaveBody("x'; DROP TABLE records;--", a.id, okData), a.token,
       "application/json", 400},
      {"not UTF-8", "POST", "/datas",
       R"({"game_id":")" + game + R"(","user_id":")" + a.id + "\",\"data\":\"\xff\xfe\"}", a.token,
       "application/json", 400},
      {"plain text type", "POST", "/datas", SaveBody(game, a.id, okData), a.token, "text/plain", 415},
      {"over 64 KB", "POST", "/datas", SaveBody(game, a.id, R"({"x":")" + std::string(70000, 'x') + "\"}"),
       a.token, "application/json", 413},
      {"login with numbers", "POST", "/auth/login", R"({"name":1,"password":2})", "", "application/json", 400},
      {"register with a short password", "POST", "/auth/register", R"({"name":"zed","password":"short"})", "",
       "application/json", 400},
      {"no such path", "GET", "/datas", "", a.token, "", 404},
  };
  int64_t before = store_->CountRecords();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = std::string(c.method) == "GET" ? Get(c.path, c.token) : Post(c.path, c.body, c.token, c.type);
    // Stops the test when there was no answer at all, before r is dereferenced.
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, c.status);
    // The false makes a body that is not JSON come back as a discarded value instead of an
    // exception, so the check below fails and prints the body. Unknown paths too must answer with
    // a JSON message.
    Json j = Json::parse(r->body, nullptr, false);
    EXPECT_TRUE(j.is_object() && j.contains("message") && j["message"].is_string()) << r->body;
  }
  EXPECT_EQ(store_->CountRecords(), before);
  EXPECT_EQ(Get(q, a.token)->status, 404);
}

TEST_P(CloudContract, ALoginFloodIsSlowedDown) {
  ServiceOptions o = FastOptions();
  o.loginBurst = 3;
  o.loginsPerMinute = 1;
  // Replaces the server from SetUp with one that has the tight limits.
  Start(o);
  std::string body = Json{{"name", Unique("flood")}, {"password", "whatever12"}}.dump();
  std::vector<int> got;
  for (int i = 0; i < 5; ++i) got.push_back(Post("/auth/login", body)->status);
  // The burst of 3 lets three attempts reach the password check, which fails with 401 as the name
  // is not registered. At one more per minute, the fourth and fifth come too soon and get 429.
  EXPECT_EQ(got, (std::vector<int>{401, 401, 401, 429, 429}));
}

// Four accounts with 25 saves each make 100 records. They share a game that does not exist yet, so
// the threads also race to create its row.
TEST_P(CloudContract, ConcurrentSavesAreAllKept) {
  std::string game = Unique("com.tellomi.");
  std::vector<Account> accounts;
  for (int i = 0; i < 4; ++i) accounts.push_back(Register(Unique("par")));
  int64_t before = store_->CountRecords();
  std::atomic<int> acked{0};
  std::vector<std::thread> threads;
  for (const Account& a : accounts)
    threads.emplace_back([&, a] {
      // Each thread waits for an answer before its next save, so the saves of one account have a
      // fixed order.
      for (int i = 0; i < 25; ++i) {
        auto r = Post("/datas", SaveBody(game, a.id, R"({"n":)" + std::to_string(i) + "}"), a.token);
        if (r && r->status == 200) ++acked;
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(acked.load(), 100);
  EXPECT_EQ(store_->CountRecords(), before + 100);
  for (const Account& a : accounts) {
    Json rec = Json::parse(Get("/datas/user/" + a.id + "/game/" + game, a.token)->body)["data"];
    // The last of 25 saves counted from 0 is n = 24, and it must be the newest whatever the other
    // accounts did in between.
    EXPECT_EQ(rec["data"], R"({"n":24})");
  }
}

// The parameter selects the backend and also ends the test name, as in
// Backends/CloudContract.ConcurrentSavesAreAllKept/Sqlite. OpenBackend compares it with "Postgres"
// exactly and uses SQLite for other values.
INSTANTIATE_TEST_SUITE_P(Backends, CloudContract, ::testing::Values("Sqlite", "Postgres"),
                         [](const ::testing::TestParamInfo<std::string>& p) { return p.param; });

}  // namespace
}  // namespace cloud
