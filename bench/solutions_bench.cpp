// How fast the headless driver plays the shipped level solutions and the chapter tour, as game
// time over wall time (game seconds are frames / 60). Each script runs through the app exactly
// as ctest runs it, in this one process.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "flow/game_setup.h"
#include "platform/app/app.h"
#include "platform/scene/scene.h"

namespace {

using namespace tellomi;

// PlayScripts adds one to each scene, and every EndFrame call raises a counter that lives outside
// that scene.
class FrameCounter : public SceneSystem {
 public:
  explicit FrameCounter(int64_t* frames) : frames_(frames) {}
  void EndFrame(Scene&) override { ++*frames_; }

 private:
  // Not owned: it points at a local of PlayScripts that outlives each RunApp call, so the count
  // runs on over all scripts.
  int64_t* frames_;
};

std::vector<std::string> Solutions() {
  std::vector<std::string> out;
  const std::filesystem::path root = std::filesystem::path(TELLOMI_SOURCE_DIR) / "assets/levels";
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    const std::string name = entry.path().filename().string();
    // The suffix is 14 characters long, so the size test asks for a name in front of it:
    // 3.solution.json has 15 and passes.
    if (name.size() > 14 && name.ends_with(".solution.json")) out.push_back(entry.path().string());
  }
  // Directory iteration has no specified order; sorting keeps the playing order the same between
  // runs.
  std::sort(out.begin(), out.end());
  return out;
}

void PlayScripts(benchmark::State& state, const std::vector<std::string>& scripts) {
  int64_t frames = 0;
  int failures = 0;
  double wall = 0, cpu = 0;
  for (auto _ : state) {
    for (const std::string& script : scripts) {
      AppOptions options;
      options.headless = true;
      options.script = script;
      options.seeded = true;
      // Both clocks span the whole RunApp call, so setting up and closing the app count as well as
      // the frames.
      const auto t0 = std::chrono::steady_clock::now();
      const std::clock_t c0 = std::clock();
      const int code = RunApp(options, [&frames](Scene& scene, const AppOptions& o) {
        SetUpGame(scene, o);
        scene.AddSystem(std::make_unique<FrameCounter>(&frames));
      });
      wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      cpu += double(std::clock() - c0) / CLOCKS_PER_SEC;
      // A failed script still adds its frames and time to the totals, so read the speeds together
      // with this count.
      if (code != 0) ++failures;
    }
  }
  // For example, 7200 frames are 120 game seconds; played in 4 wall seconds they give an
  // x_real_time of 30.
  const double game = double(frames) / 60.0;
  state.counters["scripts"] = double(scripts.size());
  state.counters["failures"] = failures;
  state.counters["game_s"] = game;
  state.counters["wall_s"] = wall;
  state.counters["x_real_time"] = wall > 0 ? game / wall : 0;
  // The same over this process's processor time: steadier on a busy machine.
  state.counters["x_cpu_time"] = cpu > 0 ? game / cpu : 0;
}

void BM_SolutionScripts(benchmark::State& state) {
  const std::vector<std::string> scripts = Solutions();
  if (scripts.empty()) {
    state.SkipWithError("no solution scripts found");
    return;
  }
  PlayScripts(state, scripts);
}
// A single iteration plays the list once, so the counters are the totals of one pass.
BENCHMARK(BM_SolutionScripts)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ChapterTour(benchmark::State& state) {
  PlayScripts(state, {std::string(TELLOMI_SOURCE_DIR) + "/tests/scripts/chapter1_tour.json"});
}
BENCHMARK(BM_ChapterTour)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
