// A level frame with two guns, a bow and a cannon firing from the pool against one with the same
// bodies, the same balls bouncing and a silent pool. Shooting creates no object:
// "componentsMade" stays 0. "allocs/frame" of the two runs, as a ratio, is what showing a pooled
// shot costs below the objects: a shown shot's collider is switched back on, not rebuilt, and
// the physics keeps its lists, so both stay near 0 (a kept list growing now and then).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <sstream>
#include <string>

#include "platform/content/scene_io.h"
#include "platform/physics/physics2d.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene.h"

namespace {
std::atomic<long long> g_allocs{0};
}  // namespace

// The replacements below pair malloc with free on purpose; the compiler sees only one side
// of each pair when it inlines them.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

// Counts every allocation of the bench program; the count is read around measured frames only.
void* operator new(std::size_t n) {
  g_allocs.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace tellomi {
namespace {

std::string ShootingLevel(bool firing) {
  std::string o;
  auto add = [&](const std::string& s) { o += (o.empty() ? "" : ",\n") + s; };
  for (const char* w : {"[-4.5, 0]", "[4.5, 0]"})
    add(std::string(R"({"name": "Wall", "layer": "LevelObject", "position": )") + w +
        R"(, "components": [{"type": "BoxCollider2D", "size": [0.4, 14]}]})");
  add(R"({"name": "Floor", "layer": "LevelObject", "position": [0, -7],
          "components": [{"type": "BoxCollider2D", "size": [9, 0.4]}]})");
  // Something always moves in a level: balls bouncing on the floor for ever keep the physics
  // building its contact reports every step, shooting or not.
  for (const char* x : {"-1", "0", "1"})
    add(std::string(R"({"name": "Ball", "position": [)") + x + R"(, -5],
          "components": [{"type": "Rigidbody2D"},
                         {"type": "CircleCollider2D", "radius": 0.3, "bounciness": 1}]})");
  std::string pool;
  auto child = [&](const char* templ, int n) {
    for (int i = 0; i < n; ++i)
      pool += std::string(pool.empty() ? "" : ",") + R"({"name": "S", "template": ")" + templ +
              "\"}";
  };
  child("templates/bullet.json", 8);
  child("templates/arrow.json", 4);
  child("templates/cannonball.json", 4);
  add(R"({"name": "Pool", "components": [{"type": "BulletManager"}], "children": [)" + pool + "]}");
  const auto weapon = [&](const char* templ, const char* at, float scaleX) {
    add(std::string(R"({"name": "W", "template": ")") + templ + R"(", "position": )" + at +
        R"(, "scale": [)" + std::to_string(scaleX) + ", 1]" +
        (firing ? "" : R"(, "active": false)") + "}");
  };
  weapon("templates/gun.json", "[-3.5, 2]", 1);
  weapon("templates/gun.json", "[-3.5, -1]", 1);
  weapon("templates/bow.json", "[-3.5, 4]", 1);
  weapon("templates/canon.json", "[3.5, -5]", -1);
  return R"({"format": "tellomi-scene", "version": 1, "objects": [)" + o + "]}";
}

void BM_ShootingFrame(benchmark::State& state) {
  const bool firing = state.range(0) == 1;
  Scene scene;
  scene.AddDefaultSystems();
  std::istringstream in(ShootingLevel(firing));
  LoadSceneFromStream(scene, in, "shooting.json");
  // Past the first round of shots, so every pooled body has flown once.
  for (int i = 0; i < 600; ++i) scene.RunFrame(1.0 / 60);
  const long long before = g_allocs.load(std::memory_order_relaxed);
  const uint64_t components = Component::CreatedCount();
  long long frames = 0;
  for (auto _ : state) {
    scene.RunFrame(1.0 / 60);
    ++frames;
  }
  const long long allocs = g_allocs.load(std::memory_order_relaxed) - before;
  state.counters["allocs/frame"] = double(allocs) / double(frames);
  state.counters["componentsMade"] = double(Component::CreatedCount() - components);
  int flying = 0;
  for (GameObject* top : scene.RootObjects())
    if (top->Name() == "Pool")
      for (GameObject* shot : top->Children()) flying += shot->ActiveSelf();
  state.counters["flying"] = flying;
}
// Arg 0: the same bodies, weapons switched off (baseline); 1: everything firing.
BENCHMARK(BM_ShootingFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tellomi
