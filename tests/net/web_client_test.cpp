/*
 * Exercises WebClient against a real HTTP server on loopback, then against a fake handler, and
 * checks how ServiceSettings looks up values in JSON. A request goes out through Send and its
 * answer arrives in a callback made from Poll, so the tests keep polling as a game loop would. The
 * callbacks write plain locals without a lock, which relies on Poll running them on the test's own
 * thread. Each test that needs the server declares it before the client, so the client is
 * destroyed first while the server is still up.
 */
#include "platform/net/web_client.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/net/service_settings.h"

namespace tellomi {
namespace {

using namespace std::chrono_literals;

// A loopback server with a few paths, one of which holds its answer until the test ends.
class LoopbackServer {
 public:
  // Routes are registered before the listening thread starts, so no request can arrive while the
  // table is still being filled.
  LoopbackServer() {
    server_.Get("/hello", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("hi", "text/plain");
    });
    server_.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(req.get_header_value("X-Probe") + "|" + req.get_header_value("Content-Type") +
                          "|" + req.body,
                      "text/plain");
    });
    server_.Get("/big", [](const httplib::Request&, httplib::Response& res) {
      // 65536 bytes, 64 times the 1024-byte limit that the "answer over the limit" case sets.
      res.set_content(std::string(64 * 1024, 'x'), "text/plain");
    });
    server_.Get("/fail", [](const httplib::Request&, httplib::Response& res) { res.status = 500; });
    server_.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
      std::this_thread::sleep_for(300ms);
      res.set_content("late", "text/plain");
    });
    server_.Get("/stall", [this](const httplib::Request&, httplib::Response& res) {
      std::unique_lock lock(mutex_);
      // The predicate covers both a spurious wake-up and a release that came before the wait
      // began. The 30 s cap ends the handler even if nobody releases it.
      released_.wait_for(lock, 30s, [this] { return release_; });
      res.set_content("too late", "text/plain");
    });
    // Binding here rather than in the thread means port_ is known before Url can be called, and
    // any free port will do, so parallel runs don't collide.
    port_ = server_.bind_to_any_port("127.0.0.1");
    // The constructor returns only once the server is running. Otherwise a test could send too
    // early, or the destructor could call stop() before there was a listen loop to stop.
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(1ms);
  }
  // The order matters: stalled handlers are let go first, then the server stops, then the thread
  // is joined. Without the release, join() could wait for a /stall handler to use up its 30 s.
  ~LoopbackServer() {
    {
      // Setting the flag under the mutex keeps a handler from testing it, finding it false and
      // then missing the notify before it sleeps.
      std::lock_guard lock(mutex_);
      release_ = true;
    }
    released_.notify_all();
    server_.stop();
    thread_.join();
  }
  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable released_;
  bool release_ = false;
};

// Runs "frames" (poll + a short sleep) until every request is back; returns the frame count.
int RunFrames(WebClient& client, std::chrono::milliseconds limit = 5s) {
  int frames = 0;
  auto end = std::chrono::steady_clock::now() + limit;
  // The time limit turns a lost answer into failed expectations in the caller instead of a hung
  // test run, so a return does not prove that nothing is pending.
  while (client.Pending() > 0 && std::chrono::steady_clock::now() < end) {
    client.Poll();
    ++frames;
    std::this_thread::sleep_for(2ms);
  }
  return frames;
}

TEST(WebClient, AnswersComeBackThroughPoll) {
  LoopbackServer server;
  struct Case {
    const char* name;
    WebRequest request;
    // A status of 0 stands for no usable HTTP answer. A 404 or 500 is still an answer, so those
    // cases expect the status with an empty error text.
    long status;
    std::string body;
    bool failed;
  };
  std::vector<Case> cases = {
      {"get", {.url = server.Url("/hello")}, 200, "hi", false},
      {"post with body and headers",
       {.method = "POST",
        .url = server.Url("/echo"),
        .body = R"({"a":1})",
        .headers = {{"X-Probe", "p1"}, {"Content-Type", "application/json"}}},
       200,
       R"(p1|application/json|{"a":1})",
       false},
      {"not found", {.url = server.Url("/nothing")}, 404, "", false},
      {"server error", {.url = server.Url("/fail")}, 500, "", false},
      {"answer over the limit", {.url = server.Url("/big"), .maxResponseBytes = 1024}, 0, "", true},
      {"nobody listening", {.url = "http://127.0.0.1:1/x", .timeoutSeconds = 2}, 0, "", true},
      {"no address", {.url = ""}, 0, "", true},
      {"not a web address", {.url = "file:///etc/passwd"}, 0, "", true},
  };
  WebClient client;
  // Both vectors get their full size up front because the callbacks hold references to them and
  // write by index; i is captured by value since the loop moves on before any callback runs.
  std::vector<WebResponse> got(cases.size());
  std::vector<int> calls(cases.size(), 0);
  for (size_t i = 0; i < cases.size(); ++i)
    client.Send(cases[i].request, [&, i](const WebResponse& r) {
      got[i] = r;
      ++calls[i];
    });
  // Nothing is handed back before the game polls.
  EXPECT_EQ(calls, std::vector<int>(cases.size(), 0));
  RunFrames(client);
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    // Counting the calls catches an answer delivered twice as well as one never delivered.
    EXPECT_EQ(calls[i], 1);
    EXPECT_EQ(got[i].status, cases[i].status);
    // An empty expected body means "don't compare", so error pages may carry any text.
    if (!cases[i].body.empty()) {
      EXPECT_EQ(got[i].body, cases[i].body);
    }
    EXPECT_EQ(!got[i].error.empty(), cases[i].failed) << got[i].error;
  }
}

TEST(WebClient, FramesGoOnWhileAServerStalls) {
  LoopbackServer server;
  WebClient client;
  WebResponse stalled, slow;
  bool stalledBack = false;
  // Starts at -1 so that a callback that never came fails the lower bound below.
  int framesAtSlow = -1;
  int frame = 0;
  // The client's 0.8 s timeout must end this request, since the server would hold it far longer
  // than the 5 s loop below.
  client.Send({.url = server.Url("/stall"), .timeoutSeconds = 0.8}, [&](const WebResponse& r) {
    stalled = r;
    stalledBack = true;
  });
  client.Send({.url = server.Url("/slow")}, [&](const WebResponse& r) {
    slow = r;
    framesAtSlow = frame;
  });
  auto start = std::chrono::steady_clock::now();
  while (!stalledBack && std::chrono::steady_clock::now() - start < 5s) {
    client.Poll();
    ++frame;
    std::this_thread::sleep_for(5ms);
  }
  double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ASSERT_TRUE(stalledBack);
  EXPECT_EQ(stalled.status, 0);
  EXPECT_FALSE(stalled.error.empty());
  EXPECT_GT(waited, 0.7);
  // With 5 ms sleeps, 0.8 s allows at most about 160 polls and the 300 ms answer comes by about
  // poll 60. The bounds of 60 and 10 leave room for slow machines yet fail if Poll blocks.
  EXPECT_LT(waited, 2.5);
  // Each poll returned at once: about one frame per 5 ms passed while the server held on.
  EXPECT_GT(frame, 60);
  EXPECT_EQ(slow.body, "late");  // a second request was not held up behind the stalled one
  EXPECT_GT(framesAtSlow, 10);
  EXPECT_LT(framesAtSlow, frame);
}

TEST(WebClient, CancelledAndDroppedRequestsNeverCallBack) {
  LoopbackServer server;
  // Declared outside the inner block so the count can still be read after the client is destroyed.
  int calls = 0;
  {
    WebClient client;
    uint64_t id = client.Send({.url = server.Url("/slow")}, [&](const WebResponse&) { ++calls; });
    uint64_t fast = client.Send({.url = server.Url("/hello")}, [&](const WebResponse&) { ++calls; });
    client.Cancel(id);
    RunFrames(client);
    // Only /hello may count: /slow was cancelled before the first poll.
    EXPECT_EQ(calls, 1);
    (void)fast;
    // A request still running when the client goes is dropped without a callback.
    client.Send({.url = server.Url("/stall")}, [&](const WebResponse&) { ++calls; });
  }
  EXPECT_EQ(calls, 1);
}

TEST(WebClient, AFakeAnswersInPlaceOfTheNetwork) {
  WebClient client;
  std::vector<std::string> seen;
  client.SetFakeHandler([&](const WebRequest& r) -> std::optional<WebResponse> {
    seen.push_back(r.method + " " + r.url + " " + r.body);
    // An empty optional plays a failed request: the callback still comes, with status 0 and an
    // error text.
    if (r.url == "http://x/none") return std::nullopt;
    return WebResponse{.status = 201, .body = "made"};
  });
  WebResponse a, b;
  client.Send({.method = "POST", .url = "http://x/a", .body = "1"}, [&](const WebResponse& r) { a = r; });
  client.Send({.url = "http://x/none"}, [&](const WebResponse& r) { b = r; });
  EXPECT_EQ(a.status, 0);  // not before the poll
  // Poll returns the number of answers it handed over, here both the success and the failure.
  EXPECT_EQ(client.Poll(), 2u);
  EXPECT_EQ(a.status, 201);
  EXPECT_EQ(a.body, "made");
  EXPECT_EQ(b.status, 0);
  EXPECT_FALSE(b.error.empty());
  // The second entry shows the defaults: the method is GET, and the empty body leaves a trailing
  // space.
  EXPECT_EQ(seen, (std::vector<std::string>{"POST http://x/a 1", "GET http://x/none "}));
}

TEST(ServiceSettings, ReadsByPathWithDefaults) {
  ServiceSettings s;
  s.LoadText(R"({"format":"tellomi-services","version":1,
                 "cloudSave":{"baseUrl":"http://127.0.0.1:1","timeoutSeconds":4}})",
             "t.json");
  EXPECT_EQ(s.Text("cloudSave.baseUrl"), "http://127.0.0.1:1");
  EXPECT_EQ(s.Number("cloudSave.timeoutSeconds", 0), 4);
  EXPECT_EQ(s.Text("cloudSave.timeoutSeconds", "d"), "d");  // wrong type: the default
  // baseUrl is a string, so the path cannot go deeper and the default comes back instead of an
  // exception.
  EXPECT_EQ(s.Text("cloudSave.baseUrl.deeper", "d"), "d");
  EXPECT_EQ(s.Number("missing.key", 7), 7);
  // Set takes text, yet Number must read it as 2.5 and prefer it to the 4 from the file.
  s.Set("cloudSave.timeoutSeconds", "2.5");  // as given on the command line
  EXPECT_EQ(s.Number("cloudSave.timeoutSeconds", 0), 2.5);
  // The loaded text has no analytics section, so Set has to create the whole path.
  s.Set("analytics.url", "http://127.0.0.1:2");
  EXPECT_EQ(s.Text("analytics.url"), "http://127.0.0.1:2");
  // A foreign format name is refused even though the JSON is valid; the next line covers text that
  // doesn't parse.
  EXPECT_THROW(s.LoadText(R"({"format":"other","version":1})", "bad.json"), std::exception);
  EXPECT_THROW(s.LoadText("{", "broken.json"), std::exception);
}

TEST(ServiceSettings, ShippedFilePointsNowhere) {
  ServiceSettings s;
  s.LoadFile(std::string(TELLOMI_SOURCE_DIR) + "/assets/services.json");
  EXPECT_EQ(s.Text("cloudSave.baseUrl", "unset"), "");
}

}  // namespace
}  // namespace tellomi
