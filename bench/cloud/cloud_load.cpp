// A bounded load client for tellomi-cloud: a fixed number of connections, each sending one
// request after another (keep-alive) for a fixed time. Prints requests per second, latency
// percentiles, errors by kind, and a per-second timeline of answers.
//
//   cloud_load --port 8390 --mode query|save|mixed --seconds 30 --connections 32 --users 64
//
// Users are registered first (the server needs a login burst of at least --users for that).
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Filled from the registration answers before the run starts; after that the worker threads only
// read it, so it needs no lock.
struct Account {
  std::string id, token;
};

// Each worker fills its own without locking and adds it to the shared total once, after its last
// request. perSecond is keyed by whole seconds since the start, then by status.
struct Tally {
  std::vector<double> latenciesMs;
  std::map<int, long> statuses;  // 0: no answer
  std::map<int, std::map<int, long>> perSecond;
  long acked = 0;                // saves answered 200
};

}  // namespace

int main(int argc, char** argv) {
  std::string host = "127.0.0.1";
  int port = 8390;
  std::string mode = "query";
  double seconds = 30;
  int connections = 32;
  int users = 64;
  std::string game = "com.tellomi.bench";
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string a = argv[i], v = argv[i + 1];
    if (a == "--host") host = v;
    else if (a == "--port") port = std::stoi(v);
    else if (a == "--mode") mode = v;
    else if (a == "--seconds") seconds = std::stod(v);
    else if (a == "--connections") connections = std::stoi(v);
    else if (a == "--users") users = std::stoi(v);
    else if (a == "--game") game = v;
    else {
      std::fprintf(stderr, "unknown option %s\n", a.c_str());
      return 64;
    }
  }
  // Accounts, and one record each so that queries find something.
  std::vector<Account> accounts;
  // Keeps the user names of one run apart from those of earlier runs on the same server.
  std::string stamp = std::to_string(std::chrono::system_clock::now().time_since_epoch().count());
  {
    httplib::Client c(host, port);
    for (int u = 0; u < users; ++u) {
      nlohmann::json body = {{"name", "bench" + stamp + "_" + std::to_string(u)}, {"password", "bench password"}};
      auto r = c.Post("/auth/register", body.dump(), "application/json");
      // A missing answer counts as status 0, as it does in the run. One failed registration ends
      // the program, so the run starts with all accounts or not at all.
      if (!r || r->status != 200) {
        std::fprintf(stderr, "register failed: %d %s\n", r ? r->status : 0, r ? r->body.c_str() : "");
        return 1;
      }
      auto j = nlohmann::json::parse(r->body);
      accounts.push_back({j["user_id"], j["token"]});
    }
  }
  // Already dumped to text here, so saveBody embeds it as a JSON string inside the outer object,
  // not as a nested object.
  std::string record = nlohmann::json{{"date", "12/25/2026"}, {"totalLevel", 12}, {"dataArray", {120, 42, 13}},
                                      {"levelStats", std::vector<std::vector<int>>(4, std::vector<int>(60, 3))}}
                           .dump();
  auto saveBody = [&](const Account& a) {
    return nlohmann::json{{"game_id", game}, {"user_id", a.id}, {"data", record}}.dump();
  };
  // Kept apart from the run's own count; a failed save here lowers the number but does not stop
  // the program.
  long warmAcked = 0;
  {
    httplib::Client c(host, port);
    for (const Account& a : accounts) {
      auto r = c.Post("/datas", {{"Authorization", "Bearer " + a.token}}, saveBody(a), "application/json");
      if (r && r->status == 200) ++warmAcked;
    }
  }

  std::fprintf(stderr, "running\n");
  std::mutex mutex;
  Tally total;
  auto start = Clock::now();
  auto end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  std::vector<std::thread> threads;
  for (int t = 0; t < connections; ++t) {
    // t is copied because the loop changes it while threads start. The rest is captured by
    // reference, which holds because main joins every thread before those locals go away.
    threads.emplace_back([&, t] {
      Tally mine;
      httplib::Client c(host, port);
      c.set_keep_alive(true);
      c.set_tcp_nodelay(true);
      c.set_connection_timeout(2);
      c.set_read_timeout(5);
      long n = 0;
      // The deadline is checked only between requests, so one begun just before it still runs to
      // its answer or timeout.
      while (Clock::now() < end) {
        // Strides through the accounts: with 32 connections and 64 users, thread 3 alternates
        // between accounts 3 and 35 and shares neither. With fewer users than connections, threads
        // share accounts.
        const Account& a = accounts[static_cast<size_t>(t + n * connections) % accounts.size()];
        // In mixed mode n = 0, 5, 10 and so on save, one request in five. A mode that is neither
        // save nor mixed only queries.
        bool save = mode == "save" || (mode == "mixed" && n % 5 == 0);
        ++n;
        httplib::Headers h = {{"Authorization", "Bearer " + a.token}};
        // The save body or the query path is built after this point, so that small cost is part of
        // the latency.
        auto t0 = Clock::now();
        httplib::Result r = save ? c.Post("/datas", h, saveBody(a), "application/json")
                                 : c.Get(("/datas/user/" + a.id + "/game/" + game).c_str(), h);
        auto t1 = Clock::now();
        int status = r ? r->status : 0;
        // Requests without an answer are recorded too, so timeouts raise the percentiles.
        mine.latenciesMs.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        mine.statuses[status]++;
        // Filed under the second the request finished in: 2.7 s goes to row 2.
        mine.perSecond[static_cast<int>(std::chrono::duration<double>(t1 - start).count())][status]++;
        if (save && status == 200) mine.acked++;
        if (!r) std::this_thread::sleep_for(std::chrono::milliseconds(20));  // server away: do not spin
      }
      std::lock_guard lock(mutex);
      total.latenciesMs.insert(total.latenciesMs.end(), mine.latenciesMs.begin(), mine.latenciesMs.end());
      for (auto& [s, k] : mine.statuses) total.statuses[s] += k;
      for (auto& [sec, m] : mine.perSecond)
        for (auto& [s, k] : m) total.perSecond[sec][s] += k;
      total.acked += mine.acked;
    });
  }
  for (auto& t : threads) t.join();
  // Taken after the joins, so the rate is divided by the real time, including requests that
  // outlasted the deadline.
  double ran = std::chrono::duration<double>(Clock::now() - start).count();
  std::sort(total.latenciesMs.begin(), total.latenciesMs.end());
  // Needs the sorted list. The index is cut down to a whole number: 250 samples at 0.99 give
  // 247.5, so index 247. The min keeps p = 1 inside the list.
  auto pct = [&](double p) {
    if (total.latenciesMs.empty()) return 0.0;
    return total.latenciesMs[std::min(total.latenciesMs.size() - 1,
                                      static_cast<size_t>(p * static_cast<double>(total.latenciesMs.size())))];
  };
  // count comes first because indexing a missing 200 would insert it and print a false 200:0
  // below.
  long ok = total.statuses.count(200) ? total.statuses[200] : 0;
  long all = static_cast<long>(total.latenciesMs.size());
  std::printf("mode %s, %d connections, %.1f s: %ld requests, %.0f req/s, p50 %.2f ms, p99 %.2f ms, errors %ld\n",
              mode.c_str(), connections, ran, all, static_cast<double>(all) / ran, pct(0.50), pct(0.99), all - ok);
  std::printf("answers:");
  for (auto& [s, k] : total.statuses) std::printf(" %d:%ld", s, k);
  std::printf("\nacknowledged saves: %ld (and %ld before the run)\n", total.acked, warmAcked);
  std::printf("timeline (second: status:count ...):\n");
  // A second in which no request finished has no row, so a stall shows as a gap in the numbers.
  for (auto& [sec, m] : total.perSecond) {
    std::printf("  %3d:", sec);
    for (auto& [s, k] : m) std::printf(" %d:%ld", s, k);
    std::printf("\n");
  }
  return 0;
}
