/*
 * Plays driver scripts in forked child processes and turns what each run leaves on disk into a
 * RunResult. Parent and child share nothing but files named after the parent's process id and the
 * script's index: the child writes its script, dumps, exit code and error output, and the parent
 * reads and removes them once wait() reports the child. The rope's bends come from an extra dump
 * step slipped into the script before it is played. BeginToolRun and EndToolRun bracket all this
 * by setting and clearing the process-wide store and singletons.
 */
#include "tools/level_runs.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "flow/game_setup.h"
#include "platform/app/app.h"
#include "platform/content/scene_io.h"
#include "platform/core/assets.h"
#include "platform/core/log.h"
#include "platform/scene/layers.h"
#include "platform/scene/single_instance.h"
#include "platform/store/active_store.h"
#include "platform/store/memory_store.h"

namespace tellomi::level_tools {

namespace {

using nlohmann::json;

// A missing or short vector counts as the origin, so one absent field does not stop the reading of
// a dump.
json Vec(const json& v) { return v.is_array() && v.size() >= 2 ? v : json::array({0, 0}); }

// Positive when the way b0 to b1 turns counter-clockwise from the way a0 to a1: (1,0) then (0,1)
// gives 1, (1,0) then (0,-1) gives -1.
double Cross(const json& a0, const json& a1, const json& b0, const json& b1) {
  const double ax = a1[0].get<double>() - a0[0].get<double>();
  const double ay = a1[1].get<double>() - a0[1].get<double>();
  const double bx = b1[0].get<double>() - b0[0].get<double>();
  const double by = b1[1].get<double>() - b0[1].get<double>();
  return ax * by - ay * bx;
}

template <typename Fn>
void ForEachObject(const json& o, const Fn& fn) {
  fn(o);
  if (o.contains("children"))
    for (const json& c : o["children"]) ForEachObject(c, fn);
}

// The rope's bends, one per peg in a row, with the way the rope turns there.
void ReadRope(const json& dump, RunResult& r) {
  if (!dump.contains("scene")) return;
  for (const json& top : dump["scene"]) {
    ForEachObject(top, [&](const json& o) {
      if (!o.contains("components")) return;
      for (const json& c : o["components"]) {
        if (c.value("type", "") != "RopeController") continue;
        r.connected = c.value("wasConnected", false);
        r.ropeLength = c.value("currentRopeLength", 0.0);
        const json& nodes = c.contains("nodes") ? c["nodes"] : json::array();
        const json end = Vec(c.contains("positions") && !c["positions"].empty()
                                 ? c["positions"].back()
                                 : json());
        // Groups of nodes on one peg.
        std::vector<std::pair<size_t, size_t>> groups;
        // Only neighbouring nodes are joined: pegs A, A, B, A give three groups, so a peg the rope
        // comes back to counts as a new bend.
        for (size_t i = 0; i < nodes.size(); ++i) {
          const std::string peg = nodes[i].value("obstance", "");
          if (groups.empty() || nodes[groups.back().first].value("obstance", "") != peg)
            groups.push_back({i, i});
          else
            groups.back().second = i;
        }
        for (size_t g = 0; g < groups.size(); ++g) {
          const json& first = nodes[groups[g].first];
          const json& last = nodes[groups[g].second];
          // The rope leaves a peg towards the first touching point of the next group, or towards
          // its last position after the last peg.
          const json next = g + 1 < groups.size() ? Vec(nodes[groups[g + 1].first]["linearPos1"])
                                                  : end;
          // Compares the way into the group's first node with the way out of its last, so a peg
          // touched by several nodes still gives one turn.
          const double turn = Cross(Vec(first["prePos"]), Vec(first["linearPos1"]),
                                    Vec(last["linearPos2"]), next);
          std::string peg = first.value("obstance", "");
          // "/Levels/Normal/012/map0/Static/PegTop" names the peg by its place in the map.
          if (const size_t at = peg.find("/map"); at != std::string::npos) {
            // Here the search for the slash starts behind the one in "/map", so the example
            // becomes "Static/PegTop" and the same peg has one name in every map.
            const size_t slash = peg.find('/', at + 1);
            peg = slash == std::string::npos ? peg : peg.substr(slash + 1);
          }
          // A turn of exactly 0 counts as 'R'.
          r.bends.push_back({peg, turn > 0 ? 'L' : 'R'});
        }
      }
    });
  }
}

// The rope as it stands once connected: a dump right after the release's first check or before
// the first hold, whichever comes first.
json WithRopeDump(json script, const std::string& file) {
  if (!script.contains("steps")) return script;
  json& steps = script["steps"];
  bool released = false;
  for (size_t i = 0; i < steps.size(); ++i) {
    const json& s = steps[i];
    if (!released) {
      released = s.contains("release") || (s.contains("drag") && s["drag"].value("release", false));
      continue;
    }
    if (s.contains("expect") || s.contains("hold")) {
      // After an expect but before a hold: release, wait, hold becomes release, wait, dump, hold.
      // The insert invalidates s and i's meaning, so the function returns at once.
      steps.insert(steps.begin() + static_cast<long>(i) + (s.contains("expect") ? 1 : 0),
                   json{{"dump", file}});
      return script;
    }
  }
  return script;
}

// The child's side: play, then leave the result where the parent reads it.
[[noreturn]] void RunChild(const json& script, const std::string& base) {
  // Standard output is dropped, while standard error goes to the file in which Collect looks for
  // the driver's message.
  const int quiet = open("/dev/null", O_WRONLY);
  const int err = open((base + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (quiet >= 0) dup2(quiet, STDOUT_FILENO);
  if (err >= 0) dup2(err, STDERR_FILENO);
  {
    // The block closes the stream, so the whole script is on disk before RunApp opens it.
    std::ofstream out(base + ".json");
    out << WithRopeDump(script, base + ".rope.json").dump();
  }
  AppOptions options;
  options.headless = true;
  options.script = base + ".json";
  options.dump = base + ".dump.json";
  // The fork copied the parent's singletons; the game must start with its own.
  ResetAllSingleInstances();
  const int code = RunApp(options, SetUpGame);
  std::ofstream(base + ".code") << code;
  // _exit skips the exit handlers and static destructors copied from the parent, and with them the
  // flushing of stdio, so that is done by hand.
  std::fflush(nullptr);
  // The status is 0 whatever the game returned: its code travels in the .code file, and the parent
  // uses the status only to notice a crash.
  _exit(0);
}

// Must run after the child has ended, since it reads the files once and then deletes them.
RunResult Collect(const std::string& base) {
  RunResult r;
  {
    std::ifstream in(base + ".code");
    // A child that died before writing its code gets 70, so Won() is false for it.
    if (!(in >> r.exitCode)) r.exitCode = 70;
  }
  {
    std::ifstream in(base + ".err");
    std::string line;
    // With several such lines the last one stays; 8 is the length of the prefix.
    while (std::getline(in, line))
      if (line.rfind("FAILED: ", 0) == 0) r.failure = line.substr(8);
  }
  const json dump = ReadJsonFile(base + ".dump.json");
  if (dump.is_object() && dump.contains("game")) {
    const json& g = dump["game"];
    r.reported = g.value("isWon", false);
    r.stars = g.value("stars", 0);
    r.saved = g.value("saved", 0);
    r.dead = g.value("dead", 0);
  }
  const json rope = ReadJsonFile(base + ".rope.json");
  if (rope.is_object()) ReadRope(rope, r);
  // This list must name every file RunChild leaves, or they pile up in /tmp; removing one that was
  // never written does no harm.
  for (const char* ext : {".json", ".dump.json", ".rope.json", ".code", ".err"})
    std::remove((base + ext).c_str());
  return r;
}

}  // namespace

int DefaultJobs() {
  // CI runs the check beside other tests: it asks for fewer processes at once.
  if (const char* jobs = std::getenv("TELLOMI_LEVEL_JOBS"); jobs && std::atoi(jobs) > 0)
    return std::min(std::atoi(jobs), 32);
  // May be 0 when the count is unknown, which the clamp turns into 1; 12 processors give 6 jobs,
  // 32 give 8.
  const unsigned n = std::thread::hardware_concurrency();
  return std::clamp(static_cast<int>(n / 2), 1, 8);
}

// Keeps up to `jobs` children alive and starts the next as soon as one ends; the map from process
// id to index puts each result in its script's place, whatever order they finish in.
std::vector<RunResult> PlayScripts(const std::vector<json>& scripts, int jobs) {
  std::vector<RunResult> results(scripts.size());
  std::map<pid_t, size_t> running;
  const std::string dir = "/tmp/tellomi-levels-" + std::to_string(getpid()) + "-";
  auto base = [&](size_t i) { return dir + std::to_string(i); };
  size_t next = 0;
  // Text still in the stdio buffers would be copied into each child and flushed again there.
  std::fflush(nullptr);
  while (next < scripts.size() || !running.empty()) {
    // At least one job, since with none no child would start and wait() would have nothing to wait
    // for.
    while (next < scripts.size() && static_cast<int>(running.size()) < std::max(1, jobs)) {
      const pid_t pid = fork();
      // RunChild never returns, so a child does not go on with the parent's loop.
      if (pid == 0) RunChild(scripts[next], base(next));
      if (pid < 0) {
        // A failed fork is recorded as this script's result and not tried again.
        results[next].exitCode = 70;
        results[next].failure = "could not start a run";
      } else {
        running[pid] = next;
      }
      ++next;
    }
    int status = 0;
    const pid_t done = wait(&status);
    // Results not collected by then keep exit code -1 and do not count as won.
    if (done < 0) break;
    auto it = running.find(done);
    // A child that was not started here is passed over.
    if (it == running.end()) continue;
    results[it->second] = Collect(base(it->second));
    // The driver's own message, when there is one, says more than the crash and is kept.
    if (!WIFEXITED(status) && results[it->second].failure.empty())
      results[it->second].failure = "the run crashed";
    running.erase(it);
  }
  return results;
}

// Callers test is_object(), which is false for a discarded value, so a missing file needs no
// handling of its own.
json ReadJsonFile(const std::string& path) {
  std::ifstream in(path);
  return json::parse(in, nullptr, /*allow_exceptions=*/false);
}

void BeginToolRun() {
  SetLogQuiet(true);
  SetActiveStore(MakeMemoryStore());
  ResetAllSingleInstances();
  const json project = ReadJsonFile(AssetPath("project.json"));
  if (project.is_object() && project.contains("layers"))
    SetLayerNames(project["layers"].get<std::vector<std::string>>());
}

void EndToolRun() {
  ResetAllSingleInstances();
  SetActiveStore(nullptr);
}

}  // namespace tellomi::level_tools
