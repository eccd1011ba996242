/*
 * Runs HTTP requests on a worker thread, through a libcurl opened at run time, and gives the
 * answers back on the thread that calls Poll. Send files the callback under a new id and queues a
 * Transfer; Run feeds it to curl's multi handle, Finish queues the result, and Poll matches it to
 * its callback by id. Answers that need no transfer wait in fakeAnswers and leave through Poll
 * too. The mutex guards incoming, finished and cancelled; the rest of the request bookkeeping has
 * no lock, so Send, Cancel and Poll belong on one thread.
 */
#include "platform/net/web_client.h"

// Plain functions, not the checking macros: they are called through pointers.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_set>

#include "platform/core/log.h"
#include "platform/core/shared_library.h"

namespace tellomi {

namespace {

// libcurl, opened when the first request to an address goes out: with every address empty (the
// default) a run never loads it or the TLS and name libraries it brings.
struct CurlLibrary {
  // True only when every symbol below was bound; check it before calling through the pointers.
  bool ok = false;
  std::string error;
  decltype(&::curl_global_init) global_init = nullptr;
  decltype(&::curl_easy_init) easy_init = nullptr;
  decltype(&::curl_easy_setopt) easy_setopt = nullptr;
  decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
  decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
  decltype(&::curl_easy_strerror) easy_strerror = nullptr;
  decltype(&::curl_slist_append) slist_append = nullptr;
  decltype(&::curl_slist_free_all) slist_free_all = nullptr;
  decltype(&::curl_multi_init) multi_init = nullptr;
  decltype(&::curl_multi_add_handle) multi_add_handle = nullptr;
  decltype(&::curl_multi_remove_handle) multi_remove_handle = nullptr;
  decltype(&::curl_multi_perform) multi_perform = nullptr;
  decltype(&::curl_multi_info_read) multi_info_read = nullptr;
  decltype(&::curl_multi_poll) multi_poll = nullptr;
  decltype(&::curl_multi_wakeup) multi_wakeup = nullptr;
  decltype(&::curl_multi_cleanup) multi_cleanup = nullptr;
};

// Opens and binds the library once, whichever thread asks first. A failure is kept for the run and
// not tried again. The library object is static so that the bound pointers stay valid after the
// lambda returns.
const CurlLibrary& Curl() {
  static CurlLibrary lib;
  static std::once_flag once;
  std::call_once(once, [] {
    static SharedLibrary curl({"libcurl.so.4", "libcurl-gnutls.so.4", "libcurl.so"});
    bool ok = curl.IsOpen();
    ok = ok && curl.Bind("curl_global_init", lib.global_init);
    ok = ok && curl.Bind("curl_easy_init", lib.easy_init);
    ok = ok && curl.Bind("curl_easy_setopt", lib.easy_setopt);
    ok = ok && curl.Bind("curl_easy_cleanup", lib.easy_cleanup);
    ok = ok && curl.Bind("curl_easy_getinfo", lib.easy_getinfo);
    ok = ok && curl.Bind("curl_easy_strerror", lib.easy_strerror);
    ok = ok && curl.Bind("curl_slist_append", lib.slist_append);
    ok = ok && curl.Bind("curl_slist_free_all", lib.slist_free_all);
    ok = ok && curl.Bind("curl_multi_init", lib.multi_init);
    ok = ok && curl.Bind("curl_multi_add_handle", lib.multi_add_handle);
    ok = ok && curl.Bind("curl_multi_remove_handle", lib.multi_remove_handle);
    ok = ok && curl.Bind("curl_multi_perform", lib.multi_perform);
    ok = ok && curl.Bind("curl_multi_info_read", lib.multi_info_read);
    ok = ok && curl.Bind("curl_multi_poll", lib.multi_poll);
    ok = ok && curl.Bind("curl_multi_wakeup", lib.multi_wakeup);
    ok = ok && curl.Bind("curl_multi_cleanup", lib.multi_cleanup);
    lib.ok = ok;
    if (!ok) lib.error = "network library unavailable: " + curl.Error();
    // curl's global set-up has to come before its other calls; inside call_once, no caller gets
    // the table before it is done.
    if (ok) lib.global_init(CURL_GLOBAL_DEFAULT);
  });
  return lib;
}


// One request on its way through the queues. It lives on the heap and only its unique_ptr moves,
// because curl keeps raw pointers to it, to its body and to its error buffer.
struct Transfer {
  uint64_t id = 0;
  WebRequest request;
  WebResponse response;
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  bool overLimit = false;
  char errorBuffer[CURL_ERROR_SIZE] = {};
};

// curl calls this on the worker for each piece of body. A body exactly at the limit passes: with
// 1048576 allowed and 1048000 held, a piece of 576 fits and one of 577 aborts.
size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  size_t n = size * count;
  if (t->response.body.size() + n > t->request.maxResponseBytes) {
    t->overLimit = true;
    return 0;  // aborts the transfer
  }
  t->response.body.append(data, n);
  return n;
}

// Gets one header line at a time. A status line such as "HTTP/1.1 200 OK" has no colon and is
// passed over, and repeated names are kept in order of arrival. Returning anything but n would
// abort the transfer.
size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  size_t n = size * count;
  std::string line(data, n);
  size_t colon = line.find(':');
  if (colon != std::string::npos) {
    std::string name = line.substr(0, colon);
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // For "Content-Type: text/html\r\n" the colon is at 12, b is 14 and e is 22, which gives the 9
    // characters of the value. For "X-Empty:\r\n" b is 8 and e is 7, so the value is empty.
    size_t b = line.find_first_not_of(" \t", colon + 1);
    size_t e = line.find_last_not_of(" \t\r\n");
    t->response.headers.emplace_back(
        name, b == std::string::npos || e < b ? "" : line.substr(b, e - b + 1));
  }
  return n;
}

// Fills a new easy handle from the request. On false nothing was created, so there is nothing to
// release. Redirects stay off, as is curl's default, so a 3xx answer reaches the callback as it
// is.
bool SetUp(Transfer& t) {
  CURL* c = Curl().easy_init();
  if (!c) return false;
  t.easy = c;
  const WebRequest& r = t.request;
  Curl().easy_setopt(c, CURLOPT_URL, r.url.c_str());
  Curl().easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  // Keeps curl from using signals for time-outs, which do not mix with a program of several
  // threads.
  Curl().easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  Curl().easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  Curl().easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  // A proxy setting in the environment must not catch requests to this machine.
  Curl().easy_setopt(c, CURLOPT_NOPROXY, "127.0.0.1,localhost,::1");
  // At least 1 ms, since curl reads a total time-out of 0 as no limit: 4 seconds gives 4000, while
  // 0 or a negative value gives 1.
  auto ms = static_cast<long>(std::max(0.001, r.timeoutSeconds) * 1000.0);
  Curl().easy_setopt(c, CURLOPT_TIMEOUT_MS, ms);
  Curl().easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, ms);
  // Refuses early when the server announces too large a size; OnBody catches answers that announce
  // none.
  Curl().easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(r.maxResponseBytes));
  Curl().easy_setopt(c, CURLOPT_WRITEFUNCTION, OnBody);
  Curl().easy_setopt(c, CURLOPT_WRITEDATA, &t);
  Curl().easy_setopt(c, CURLOPT_HEADERFUNCTION, OnHeader);
  Curl().easy_setopt(c, CURLOPT_HEADERDATA, &t);
  Curl().easy_setopt(c, CURLOPT_ERRORBUFFER, t.errorBuffer);
  if (r.method == "GET") {
    Curl().easy_setopt(c, CURLOPT_HTTPGET, 1L);
  } else {
    Curl().easy_setopt(c, CURLOPT_CUSTOMREQUEST, r.method.c_str());
  }
  // POST and PUT set a body even when it is empty, so that a length of 0 is sent. The explicit
  // size lets the body hold zero bytes. curl does not copy this data, so request.body must stay
  // untouched until the transfer ends.
  if (!r.body.empty() || r.method == "POST" || r.method == "PUT") {
    Curl().easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body.size()));
    Curl().easy_setopt(c, CURLOPT_POSTFIELDS, r.body.data());
  }
  // No "Expect: 100-continue" pause before a body.
  t.headers = Curl().slist_append(t.headers, "Expect:");
  // curl copies each string into the list, so the temporary may go; the list itself must live as
  // long as the handle uses it.
  for (const auto& [name, value] : r.headers)
    t.headers = Curl().slist_append(t.headers, (name + ": " + value).c_str());
  Curl().easy_setopt(c, CURLOPT_HTTPHEADER, t.headers);
  return true;
}

// The handle goes before the header list it points to. It must already be out of the multi handle.
// Clearing the pointers makes a second call do nothing.
void Release(Transfer& t) {
  if (t.easy) Curl().easy_cleanup(t.easy);
  if (t.headers) Curl().slist_free_all(t.headers);
  t.easy = nullptr;
  t.headers = nullptr;
}

}  // namespace

struct WebClient::Impl {
  mutable std::mutex mutex;
  std::deque<std::unique_ptr<Transfer>> incoming;  // sent, not yet picked up by the thread
  std::deque<std::unique_ptr<Transfer>> finished;  // waiting for Poll
  // Ids the worker should drop; Run takes them out when it does, or Poll when the transfer had
  // already finished.
  std::unordered_set<uint64_t> cancelled;
  std::map<uint64_t, Callback> callbacks;           // main thread only
  FakeHandler fake;                                 // main thread only
  std::deque<std::pair<uint64_t, WebResponse>> fakeAnswers;
  // Starts at 1, so 0 is never handed out as an id.
  uint64_t nextId = 1;
  std::atomic<bool> stop{false};
  CURLM* multi = nullptr;
  std::thread worker;

  void Run();
  // Opens the library and starts the transfer thread on the first real request.
  bool Start();
  void Finish(std::unique_ptr<Transfer> t, CURLcode code);
};

// Runs on the worker once the handle is out of the multi handle. An HTTP error such as 404 is
// still CURLE_OK here and keeps its status with an empty error. On failure the partial body is
// dropped, and the size limit is named first because curl would only report a failed write.
void WebClient::Impl::Finish(std::unique_ptr<Transfer> t, CURLcode code) {
  if (code == CURLE_OK) {
    Curl().easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &t->response.status);
  } else {
    t->response.status = 0;
    t->response.error = t->overLimit ? "answer larger than the limit"
                        : t->errorBuffer[0] ? std::string(t->errorBuffer)
                                            : std::string(Curl().easy_strerror(code));
    t->response.body.clear();
  }
  Release(*t);
  std::lock_guard lock(mutex);
  finished.push_back(std::move(t));
}

// Each round takes in new requests, drops cancelled ones, moves data, collects what is done and
// then waits. The lock covers only the queue work, so callers never wait for the network.
void WebClient::Impl::Run() {
  std::map<CURL*, std::unique_ptr<Transfer>> running;
  while (!stop.load()) {
    {
      std::lock_guard lock(mutex);
      while (!incoming.empty()) {
        std::unique_ptr<Transfer> t = std::move(incoming.front());
        incoming.pop_front();
        // Cancelled before pickup: no curl handle exists yet, so letting the Transfer go is
        // enough.
        if (cancelled.erase(t->id)) continue;
        if (!SetUp(*t)) {
          // Queued directly and not through Finish, which would lock the mutex already held here.
          // The status stays 0.
          t->response.error = "cannot start a transfer";
          finished.push_back(std::move(t));
          continue;
        }
        Curl().multi_add_handle(multi, t->easy);
        running.emplace(t->easy, std::move(t));
      }
      for (auto it = running.begin(); it != running.end();) {
        if (cancelled.erase(it->second->id)) {
          Curl().multi_remove_handle(multi, it->first);
          Release(*it->second);
          it = running.erase(it);
        } else {
          ++it;
        }
      }
    }
    int active = 0;
    Curl().multi_perform(multi, &active);
    int left = 0;
    while (CURLMsg* msg = Curl().multi_info_read(multi, &left)) {
      if (msg->msg != CURLMSG_DONE) continue;
      auto it = running.find(msg->easy_handle);
      if (it == running.end()) continue;
      // Read before the handle is removed, because removing it invalidates the message.
      CURLcode code = msg->data.result;
      Curl().multi_remove_handle(multi, msg->easy_handle);
      std::unique_ptr<Transfer> t = std::move(it->second);
      running.erase(it);
      Finish(std::move(t), code);
    }
    // Returns early on socket activity or on a wakeup from Send, Cancel or the destructor. A
    // wakeup sent before the wait starts still ends it, so none is lost.
    Curl().multi_poll(multi, nullptr, 0, running.empty() ? 1000 : 50, nullptr);
  }
  for (auto& [easy, t] : running) {
    Curl().multi_remove_handle(multi, easy);
    Release(*t);
  }
}

WebClient::WebClient() : impl_(std::make_unique<Impl>()) {}

// A null multi means the thread was never started. Otherwise stop is set before the wakeup so the
// loop sees it, and the join comes before the cleanup because Run still takes its handles out on
// the way.
WebClient::~WebClient() {
  if (!impl_->multi) return;
  impl_->stop = true;
  Curl().multi_wakeup(impl_->multi);
  impl_->worker.join();
  Curl().multi_cleanup(impl_->multi);
}

bool WebClient::Impl::Start() {
  if (multi) return true;
  if (!Curl().ok) return false;
  // Set before the thread starts, since Run uses it at once. If this fails, multi stays null and
  // the next Send tries again.
  multi = Curl().multi_init();
  if (!multi) return false;
  worker = std::thread([this] { Run(); });
  return true;
}

// The callback is filed first, so every path below can be answered through Poll; it never runs
// inside Send itself.
uint64_t WebClient::Send(WebRequest request, Callback callback) {
  uint64_t id = impl_->nextId++;
  impl_->callbacks.emplace(id, std::move(callback));
  // Checked before the address, so a handler also answers requests with an empty one, and curl is
  // not loaded for them.
  if (impl_->fake) {
    std::optional<WebResponse> answer = impl_->fake(request);
    WebResponse r;
    if (answer) {
      r = std::move(*answer);
    } else {
      r.error = "no answer";
    }
    impl_->fakeAnswers.emplace_back(id, std::move(r));
    return id;
  }
  if (request.url.empty()) {
    WebResponse r;
    r.error = "no address set";
    impl_->fakeAnswers.emplace_back(id, std::move(r));
    return id;
  }
  if (!impl_->Start()) {
    WebResponse r;
    r.error = Curl().ok ? "cannot start a transfer" : Curl().error;
    impl_->fakeAnswers.emplace_back(id, std::move(r));
    return id;
  }
  auto t = std::make_unique<Transfer>();
  t->id = id;
  t->request = std::move(request);
  {
    std::lock_guard lock(impl_->mutex);
    impl_->incoming.push_back(std::move(t));
  }
  Curl().multi_wakeup(impl_->multi);
  return id;
}

// Dropping the callback is what keeps it from running; the rest only saves work. An id that is
// unknown, already answered or cancelled before ends here.
void WebClient::Cancel(uint64_t id) {
  if (!impl_->callbacks.erase(id)) return;
  for (const auto& [fakeId, answer] : impl_->fakeAnswers)
    if (fakeId == id) return;  // never reached the thread
  if (!impl_->multi) return;
  std::lock_guard lock(impl_->mutex);
  impl_->cancelled.insert(id);
  Curl().multi_wakeup(impl_->multi);
}

size_t WebClient::Poll() {
  std::deque<std::pair<uint64_t, WebResponse>> ready;
  // Answers are taken out before any callback runs, so a Send made inside a callback is answered
  // at a later Poll. The lock below is released before the callbacks too, so they may call Send
  // and Cancel.
  ready.swap(impl_->fakeAnswers);
  {
    std::lock_guard lock(impl_->mutex);
    for (auto& t : impl_->finished) {
      impl_->cancelled.erase(t->id);
      ready.emplace_back(t->id, std::move(t->response));
    }
    impl_->finished.clear();
  }
  size_t ran = 0;
  for (auto& [id, response] : ready) {
    auto it = impl_->callbacks.find(id);
    if (it == impl_->callbacks.end()) continue;  // cancelled
    // Moved out and erased before the call, since the callback may change the map by sending
    // again. Pending no longer counts this request by then.
    Callback cb = std::move(it->second);
    impl_->callbacks.erase(it);
    if (!cb) continue;
    try {
      cb(response);
    } catch (const std::exception& e) {
      LogError("web answer handler failed: {}", e.what());
    }
    ++ran;
  }
  return ran;
}

size_t WebClient::Pending() const { return impl_->callbacks.size(); }

// Affects later calls to Send only; an empty handler sends them to the network again.
void WebClient::SetFakeHandler(FakeHandler handler) { impl_->fake = std::move(handler); }

WebClient& Web() {
  static WebClient client;
  return client;
}

}  // namespace tellomi
