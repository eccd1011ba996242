// The liquid's cost at phone size (1080 x 1920, software renderer): 300 drops blended by the
// threshold pass against the same 300 drops drawn as plain sprites, each frame timed in the same
// process; and the physics of 300 poured drops with a waterfall and a water zone against the
// same level without them.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "objects/liquid.h"
#include "platform/content/scene_io.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/screen.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/graphics_stack.h"
#include "platform/render/renderer.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene.h"
#include "platform/view/camera.h"
#include "platform/window/window.h"

namespace tellomi {
namespace {

constexpr int kWidth = 1080;
constexpr int kHeight = 1920;
constexpr double kDt = 1.0 / 60.0;
constexpr int kDrops = 300;

using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point since) {
  return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}
// This thread's processor time in ms: on a machine shared with other builds the wall clock
// also counts the time the thread waited for a core.
double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

// Camera, backdrop and 300 drops in a pool; `blended` puts them on the liquid's layer with the
// pass, otherwise they are ordinary sprites.
nlohmann::json DropScene(bool blended) {
  nlohmann::json objects = nlohmann::json::array();
  objects.push_back({{"name", "Main Camera"},
                     {"tag", "MainCamera"},
                     {"position", {0, 0, -10}},
                     {"components", {{{"type", "Camera"}, {"orthographicSize", 7.5}}}}});
  objects.push_back({{"name", "Backdrop"},
                     {"position", {0, 0, 5}},
                     {"components",
                      {{{"type", "SpriteRenderer"},
                        {"sprite", "art/backgrounds/bg_beach.svg"},
                        {"size", {8.44, 15}},
                        {"sortingOrder", -10}}}}});
  uint32_t seed = 777;
  auto next = [&seed](float lo, float hi) {
    seed = seed * 1664525u + 1013904223u;
    return lo + (hi - lo) * static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
  };
  for (int i = 0; i < kDrops; ++i)
    objects.push_back({{"name", "Drop" + std::to_string(i)},
                       {"layer", blended ? "Water" : "Default"},
                       {"position", {next(-3.5f, 3.5f), next(-6.0f, -3.0f)}},
                       {"components",
                        {{{"type", "SpriteRenderer"},
                          {"sprite", "art/objects/water_drop.svg"},
                          {"size", {0.4, 0.4}}}}}});
  if (blended)
    objects.push_back({{"name", "Liquid"}, {"template", "templates/liquid_manager.json"}});
  return {{"format", "tellomi-scene"}, {"version", 1}, {"objects", objects}};
}

class DropFrame {
 public:
  bool Open(GraphicsStack& stack, bool blended) {
    graphics_ = stack.Get();
    renderer_ = &stack.GetRenderer();
    scene_ = std::make_unique<Scene>();
    scene_->AddDefaultSystems();
    try {
      std::istringstream in(DropScene(blended).dump());
      LoadSceneFromStream(*scene_, in, "liquid bench");
    } catch (const std::exception& e) {
      LogError("{}", e.what());
      return false;
    }
    scene_->RunFrame(kDt);
    for (int i = 0; i < 5; ++i) Draw();
    return true;
  }
  // One presented frame of the world.
  double Draw() {
    const auto start = Clock::now();
    renderer_->BeginFrame(Color::Black());
    DrawWorld(*scene_, graphics_);
    renderer_->Flush();
    renderer_->EndFrame();
    return Ms(start);
  }

 private:
  Graphics graphics_;
  Renderer* renderer_ = nullptr;
  std::unique_ptr<Scene> scene_;
};

void BM_LiquidPassFrame(benchmark::State& state) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  WindowOptions wo;
  wo.headless = true;
  wo.width = kWidth;
  wo.height = kHeight;
  auto stack = GraphicsStack::Open(wo);
  if (!stack) {
    state.SkipWithError("no headless renderer");
    return;
  }
  Screen().width = kWidth;
  Screen().height = kHeight;
  DropFrame plain, blended;
  if (!plain.Open(*stack, false) || !blended.Open(*stack, true)) {
    state.SkipWithError("the scenes did not load");
    return;
  }
  double msPlain = 0, msBlended = 0;
  for (auto _ : state) {
    msPlain += plain.Draw();
    msBlended += blended.Draw();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["msPlain"] = msPlain / n;
  state.counters["msLiquid"] = msBlended / n;
  state.counters["ratio"] = msBlended / msPlain;
}

// A level's worth of water: a tank, a water zone, a waterfall and, with `drops`, 300 drops
// poured into the tank.
nlohmann::json WaterLevel(bool drops) {
  nlohmann::json objects = nlohmann::json::array();
  objects.push_back({{"name", "Tank"},
                     {"position", {0, -5.5}},
                     {"components",
                      {{{"type", "BoxCollider2D"}, {"size", {7, 0.3}}},
                       {{"type", "BoxCollider2D"}, {"size", {0.3, 5}}, {"offset", {-3.5, 2.5}}},
                       {{"type", "BoxCollider2D"}, {"size", {0.3, 5}}, {"offset", {3.5, 2.5}}}}}});
  objects.push_back({{"name", "Water"},
                     {"template", "templates/water_zone.json"},
                     {"position", {0, -4.5}},
                     {"scale", {6.8, 2}}});
  objects.push_back({{"name", "Fall"}, {"template", "templates/waterfall.json"}});
  if (drops)
    objects.push_back({{"name", "Pour"},
                       {"template", "templates/liquid.json"},
                       {"position", {0, -1}}});
  return {{"format", "tellomi-scene"}, {"version", 1}, {"objects", objects}};
}

// Wall ms per frame; `cpuMs` gets the processor ms per frame.
double SimulateFrames(bool drops, int frames, int settle, double& cpuMs) {
  Scene scene;
  scene.AddDefaultSystems();
  GameRandom().Seed(1);
  std::istringstream in(WaterLevel(drops).dump());
  LoadSceneFromStream(scene, in, "water bench");
  if (drops) {
    // The template's pourer, set to 300 drops in a wide area before it starts.
    for (GameObject* top : scene.RootObjects())
      if (auto* pour = top->GetComponent<LiquidGenarate>()) {
        pour->_numLiquid = kDrops;
        pour->_width = 6;
        pour->_height = 3;
      }
  }
  for (int i = 0; i < settle; ++i) scene.RunFrame(kDt);
  const auto start = Clock::now();
  const double cpuStart = ThreadCpuMs();
  for (int i = 0; i < frames; ++i) scene.RunFrame(kDt);
  cpuMs = (ThreadCpuMs() - cpuStart) / frames;
  return Ms(start) / frames;
}

void BM_LiquidSimulation(benchmark::State& state) {
  double without = 0, with = 0, cpuWith = 0;
  for (auto _ : state) {
    const int settle = static_cast<int>(state.range(0));
    double cpu = 0;
    without += SimulateFrames(false, 120, settle, cpu);
    with += SimulateFrames(true, 120, settle, cpu);
    cpuWith += cpu;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["msWithout"] = without / n;
  state.counters["msWith300Drops"] = with / n;
  state.counters["cpuMsWith300Drops"] = cpuWith / n;
  state.counters["ratio"] = with / without;
}

BENCHMARK(BM_LiquidPassFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(40);
// Timed while the drops still flow (after 1 s) and once they have come to rest (after 5 s).
BENCHMARK(BM_LiquidSimulation)->Arg(60)->Arg(300)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
}  // namespace tellomi
