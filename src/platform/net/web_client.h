#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tellomi {

// Web requests that never block a frame.
//
//   uint64_t id = Web().Send({.method = "POST", .url = base + "/datas", .body = text,
//                             .headers = {{"Content-Type", "application/json"}}},
//                            [](const WebResponse& r) { ... });
//
// The transfer runs on the client's own thread; the callback runs on the main thread, inside
// Poll(), which the app calls once per frame. `status` 0 means no answer at all (time-out,
// refused connection, body over the limit, no address set); `error` then says why. TLS
// certificates and host names are always verified. Nothing here retries.
struct WebRequest {
  std::string method = "GET";  // GET, POST, PUT, DELETE
  std::string url;
  std::string body;            // sent as is; empty: no body
  std::vector<std::pair<std::string, std::string>> headers;
  double timeoutSeconds = 10;  // whole transfer, connection included
  size_t maxResponseBytes = 1 << 20;
};

struct WebResponse {
  long status = 0;
  std::string body;
  std::string error;  // empty when an HTTP answer came back
  std::vector<std::pair<std::string, std::string>> headers;  // names in lower case
};

class WebClient {
 public:
  using Callback = std::function<void(const WebResponse&)>;
  // Answers a request in place of the network (tests, scripts); nullopt: no answer, so the
  // request fails as unreachable. Runs on the main thread.
  using FakeHandler = std::function<std::optional<WebResponse>(const WebRequest&)>;

  WebClient();
  ~WebClient();  // drops unfinished requests without calling back
  WebClient(const WebClient&) = delete;
  WebClient& operator=(const WebClient&) = delete;

  uint64_t Send(WebRequest request, Callback callback);
  // The callback of a cancelled request never runs.
  void Cancel(uint64_t id);
  // Hands finished requests to their callbacks; call from the main thread between frames.
  // Returns how many callbacks ran.
  size_t Poll();
  // Requests sent and not yet handed back.
  size_t Pending() const;

  // While set, requests never reach the network: the handler answers them at the next Poll.
  void SetFakeHandler(FakeHandler handler);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The game's one client, polled by the app's main loop.
WebClient& Web();

}  // namespace tellomi
