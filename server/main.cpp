// tellomi-cloud: the cloud-save server. See docs/cloud.md.
#include <httplib.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "cloud_service.h"
#include "cloud_store.h"

namespace {

// A signal handler receives only the signal number, so the server to stop has to be reachable
// through a global.
httplib::Server* g_server = nullptr;

// stop() makes listen_after_bind return in main, so the process ends by the normal return and the
// destructors there still run.
void OnSignal(int) {
  if (g_server) g_server->stop();
}

const char* kUsage = R"(Usage: tellomi-cloud [options]

  --listen ADDR          Address to bind (default 127.0.0.1).
  --port N               Port (default 8390; 0 picks a free one and prints it).
  --sqlite FILE          Keep everything in this SQLite file (default cloud.db).
  --postgres CONNINFO    Use PostgreSQL instead (libpq connection string, e.g.
                         "host=/run/postgresql dbname=tellomi_cloud"); the password comes from
                         PGPASSWORD or ~/.pgpass, never from the command line.
  --threads N            Worker threads, and storage connections (default 16).
  --token-days N         How long a login lasts (default 30).
  --login-burst N        Logins and registrations one address may make at once (default 10),
  --logins-per-minute N  and then per minute (default 10).
  --hash-memory-mb N     Argon2id memory per password hash (default 64).
  --hash-ops N           Argon2id passes (default 2).
  --help                 This text.
)";

}  // namespace

// Exit codes: 64 for a bad command line, 2 when the storage or the port cannot be opened, 0 after
// --help or a stopped server.
int main(int argc, char** argv) {
  std::string listen = "127.0.0.1";
  int port = 8390;
  std::string sqlite = "cloud.db";
  std::string postgres;
  int threads = 16;
  cloud::ServiceOptions options;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Moves the loop's own index past the value: for "--port 9000" at i = 1 it returns argv[2],
    // and the next turn looks at argv[3].
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "%s needs a value\n", a.c_str());
        std::exit(64);
      }
      return argv[++i];
    };
    // strtoll stops at the first character it cannot use, so "12x" leaves end on the x and is
    // refused. Empty text needs its own test, because end then already points at the terminator.
    auto number = [&]() -> long long {
      std::string v = value();
      char* end = nullptr;
      long long n = std::strtoll(v.c_str(), &end, 10);
      if (v.empty() || *end != '\0' || n < 0) {
        std::fprintf(stderr, "%s needs a whole number >= 0\n", a.c_str());
        std::exit(64);
      }
      return n;
    };
    if (a == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a == "--listen") {
      listen = value();
    } else if (a == "--port") {
      port = static_cast<int>(number());
    } else if (a == "--sqlite") {
      sqlite = value();
    } else if (a == "--postgres") {
      postgres = value();
    } else if (a == "--threads") {
      threads = std::max(1, static_cast<int>(number()));
    } else if (a == "--token-days") {
      options.tokenSeconds = number() * 24 * 3600;
    } else if (a == "--login-burst") {
      options.loginBurst = std::max(1, static_cast<int>(number()));
    } else if (a == "--logins-per-minute") {
      options.loginsPerMinute = static_cast<double>(number());
    } else if (a == "--hash-memory-mb") {
      // The shift by 20 turns megabytes into bytes: 64 becomes 67108864. A 0 is raised to 1 first.
      options.hashMemoryBytes = static_cast<size_t>(std::max(1LL, number())) << 20;
    } else if (a == "--hash-ops") {
      options.hashOps = static_cast<unsigned long long>(std::max(1LL, number()));
    } else {
      std::fprintf(stderr, "unknown option %s\n%s", a.c_str(), kUsage);
      return 64;
    }
  }

  std::unique_ptr<cloud::CloudStore> store;
  try {
    // A non-empty --postgres wins even when --sqlite is given too.
    store = postgres.empty() ? cloud::OpenSqliteCloudStore(sqlite, threads)
                             : cloud::OpenPostgresCloudStore(postgres, threads);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "cannot open the storage: %s\n", e.what());
    return 2;
  }
  // Destruction runs in reverse order: the server goes first, then the service, and the store they
  // work on last.
  cloud::CloudService service(*store, options);
  httplib::Server server;
  server.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
  service.Install(server);
  // Small answers on kept-alive connections: without this each waits out a delayed ACK.
  server.set_tcp_nodelay(true);
  server.set_keep_alive_max_count(100000);
  // Both ways of binding end in one number: the port in use, or a negative value on failure. With
  // port 0 the system's choice is what gets printed below.
  int bound = port == 0 ? server.bind_to_any_port(listen) : (server.bind_to_port(listen, port) ? port : -1);
  if (bound < 0) {
    std::fprintf(stderr, "cannot listen on %s:%d\n", listen.c_str(), port);
    return 2;
  }
  // Set before the handlers are installed, so a signal finds the server.
  g_server = &server;
  std::signal(SIGTERM, OnSignal);
  std::signal(SIGINT, OnSignal);
  std::printf("tellomi-cloud listening on %s:%d (%s)\n", listen.c_str(), bound,
              postgres.empty() ? "sqlite" : "postgres");
  // Output to a pipe or file is buffered, and the next call blocks, so without the flush a script
  // waiting for the port would see nothing.
  std::fflush(stdout);
  server.listen_after_bind();
  return 0;
}
