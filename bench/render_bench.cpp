// What one drawn frame of the presentation showcase costs at phone size (1080 x 1920) on the
// software renderer: the scene's frame, the world, the interface, the flush and the present.
// The loaded cases add what a busy level draws on top: 300 sprites, 20 lines and 5 emitters.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <exception>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "platform/content/scene_io.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/screen.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/graphics_stack.h"
#include "platform/graphics/ui_hook.h"
#include "platform/input/input.h"
#include "platform/render/renderer.h"
#include "platform/scene/scene.h"
#include "platform/view/camera.h"
#include "platform/window/window.h"

namespace tellomi {
namespace {

constexpr int kWidth = 1080;
constexpr int kHeight = 1920;
constexpr double kDt = 1.0 / 60.0;
constexpr int kWarmUpFrames = 90;  // every texture and text made, the effects in full flow

// Pickups, hazards and debris: three pictures, each on its own order so they batch as a game's
// do. Positions come from a fixed sequence so every run draws the same frame.
nlohmann::json ExtraLoad() {
  uint32_t seed = 12345;
  auto next = [&seed](float lo, float hi) {
    seed = seed * 1664525u + 1013904223u;
    return lo + (hi - lo) * static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
  };
  const char* sprites[] = {"art/icons/coin.svg", "art/icons/star_full.svg",
                           "art/objects/glass_shard_1.svg"};
  nlohmann::json objects = nlohmann::json::array();
  for (int i = 0; i < 300; ++i) {
    const int kind = i % 3;
    objects.push_back({{"name", "Load" + std::to_string(i)},
                       {"position", {next(-4.0f, 4.0f), next(-7.0f, 7.0f)}},
                       {"rotation", kind == 2 ? next(0.0f, 360.0f) : 0.0f},
                       {"components",
                        {{{"type", "SpriteRenderer"},
                          {"sprite", sprites[kind]},
                          {"size", {0.45, 0.45}},
                          {"sortingOrder", 30 + kind}}}}});
  }
  for (int i = 0; i < 20; ++i) {
    nlohmann::json points = nlohmann::json::array();
    const float y = next(-6.5f, 6.5f);
    for (int k = 0; k < 4; ++k) points.push_back({-3.8f + 2.5f * k, y + next(-0.6f, 0.6f), 0.0f});
    objects.push_back({{"name", "LoadLine" + std::to_string(i)},
                       {"components",
                        {{{"type", "LineRenderer"},
                          {"points", points},
                          {"startWidth", 0.12},
                          {"endWidth", 0.12},
                          {"texture", "art/stage/rope_tile.svg"},
                          {"textureMode", 1},
                          {"sortingOrder", 33}},
                         {{"type", "TextureScroller"}, {"speed", {-1.2, 0}}}}}});
  }
  const char* effects[] = {"effects/fire.json", "effects/smoke.json", "effects/sparks.json",
                           "effects/confetti.json", "effects/firework.json"};
  for (int i = 0; i < 5; ++i) {
    nlohmann::json system = {{"type", "ParticleSystem"}, {"preset", effects[i]}, {"loop", true}};
    if (i >= 3) system["duration"] = 1.2;  // the bursts go off again and again
    objects.push_back(
        {{"name", "LoadFx" + std::to_string(i)},
         {"position", {-3.2f + 1.6f * i, -4.5f}},
         {"components",
          {system,
           {{"type", "ParticleRenderer"}, {"blend", i == 1 ? 0 : 1}, {"sortingOrder", 34 + i}}}}});
  }
  return {{"format", "tellomi-scene"}, {"version", 1}, {"objects", objects}};
}

class Showcase {
 public:
  bool Open(bool loaded) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("TELLOMI_SILENT_AUDIO", "1", 0);
    WindowOptions wo;
    wo.headless = true;
    wo.width = kWidth;
    wo.height = kHeight;
    stack_ = GraphicsStack::Open(wo);
    if (!stack_) return false;
    renderer_ = &stack_->GetRenderer();
    graphics_ = stack_->Get();
    Screen().width = kWidth;
    Screen().height = kHeight;
    GameRandom().Seed(1);
    scene_ = std::make_unique<Scene>();
    scene_->AddSystem(std::make_unique<InputSystem>());
    scene_->AddDefaultSystems();
    try {
      LoadScene(*scene_, "scenes/showcase.json");
      if (loaded) {
        std::istringstream extra(ExtraLoad().dump());
        LoadSceneFromStream(*scene_, extra, "bench load");
      }
    } catch (const std::exception& e) {
      LogError("{}", e.what());
      return false;
    }
    for (int i = 0; i < kWarmUpFrames; ++i) Frame(true);
    return true;
  }

  ~Showcase() {
    scene_.reset();
    stack_.reset();
  }

  // The presenter's frame, with or without the scene's own update.
  void Frame(bool update) {
    if (update) scene_->RunFrame(kDt);
    Camera* cam = Camera::Main();
    renderer_->BeginFrame(cam ? cam->backgroundColor : Color::Black());
    DrawWorld(*scene_, graphics_);
    DrawUiLayer(*scene_, graphics_);
    renderer_->Flush();
    renderer_->EndFrame();
  }

  const FrameStats& Stats() const { return renderer_->LastFrameStats(); }

 private:
  std::unique_ptr<GraphicsStack> stack_;
  Renderer* renderer_ = nullptr;
  Graphics graphics_;
  std::unique_ptr<Scene> scene_;
};

void Run(benchmark::State& state, bool update, bool loaded) {
  Showcase showcase;
  if (!showcase.Open(loaded)) {
    state.SkipWithError("no headless renderer or no showcase scene");
    return;
  }
  double calls = 0, items = 0, triangles = 0, ms = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    showcase.Frame(update);
    ms +=
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    calls += showcase.Stats().drawCalls;
    items += showcase.Stats().items;
    triangles += showcase.Stats().triangles;
  }
  auto perFrame = [](double v) {
    return benchmark::Counter(v, benchmark::Counter::kAvgIterations);
  };
  state.counters["msPerFrame"] = perFrame(ms);
  state.counters["drawCalls"] = perFrame(calls);
  state.counters["items"] = perFrame(items);
  state.counters["triangles"] = perFrame(triangles);
}

// RunFrame + DrawWorld + UI + Flush + EndFrame.
void BM_ShowcaseFrame(benchmark::State& state) {
  Run(state, true, false);
}
// The same frame drawn again without updating the scene: the drawing share of the cost.
void BM_ShowcaseDrawOnly(benchmark::State& state) {
  Run(state, false, false);
}
// With the extra sprites, lines and emitters.
void BM_ShowcaseLoadedFrame(benchmark::State& state) {
  Run(state, true, true);
}
void BM_ShowcaseLoadedDrawOnly(benchmark::State& state) {
  Run(state, false, true);
}

BENCHMARK(BM_ShowcaseFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ShowcaseDrawOnly)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ShowcaseLoadedFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ShowcaseLoadedDrawOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace tellomi
