// One frame of a level full of moving parts: 20 blocks (half under their own gravity), 10 balls
// that fall through a pair of portals for ever, 4 platforms on their paths, springs, belts, a
// walker and turning parts. The baseline is the same bodies and colliders with no object components,
// so the ratio is what the families themselves cost. The frame budget is 0.5 ms.
#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

#include "objects/portal.h"
#include "platform/content/scene_io.h"
#include "platform/physics/physics2d.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene.h"

namespace tellomi {
namespace {

std::string F(float v) { return std::to_string(v); }
std::string At(float x, float y) { return "[" + F(x) + ", " + F(y) + "]"; }

// The scene text; without `families` every object keeps only its body, collider and drawing.
std::string BusyLevel(bool families) {
  auto comp = [&](const std::string& c) { return families ? ", " + c : std::string(); };
  std::string o;
  auto add = [&](const std::string& s) { o += (o.empty() ? "" : ",\n") + s; };
  // A closed box: floor, walls and ceiling.
  const char* walls[][2] = {{"[0, -7]", "[9, 0.4]"}, {"[-4.5, 0]", "[0.4, 14]"},
                            {"[4.5, 0]", "[0.4, 14]"}, {"[0, 7]", "[9, 0.4]"}};
  for (auto& w : walls)
    add(std::string(R"({"name": "Wall", "tag": "Ground", "position": )") + w[0] +
        R"(, "components": [{"type": "BoxCollider2D", "size": )" + w[1] + "}]}");
  // Springs on the floor's right half, where the blocks fall.
  for (int k = 0; k < 3; ++k)
    add(R"({"name": "Spring", "tag": "Ground", "position": )" + At(1.0f + 1.2f * k, -6.7f) +
        R"(, "components": [{"type": "BoxCollider2D", "size": [1, 0.2], "bounciness": 0.9})" +
        comp(R"({"type": "SpringController"})") + "]}");
  for (int k = 0; k < 20; ++k) {
    const int gravity = k % 2 == 0 ? 1 : k % 4;  // Down, or Left / Right / Up
    add(R"({"name": "Block", "tag": "Block", "position": )" +
        At(0.2f + 0.6f * float(k % 7), -4.0f + 0.9f * float(k / 7)) +
        R"(, "components": [{"type": "Rigidbody2D"}, {"type": "BoxCollider2D", "size": [0.5, 0.5]})" +
        comp(R"({"type": "Block", "gravityType": )" + std::to_string(gravity) + "}") +
        comp(R"({"type": "BlockController"})") + "]}");
  }
  for (int k = 0; k < 4; ++k) {
    const float y = -2.0f + 1.6f * float(k);
    add(R"({"name": "Platform)" + std::to_string(k) + R"(", "position": )" + At(-3, y) +
        R"(, "components": [{"type": "Rigidbody2D", "bodyType": 1},
            {"type": "BoxCollider2D", "size": [1, 0.2]})" +
        comp(R"({"type": "MoveablePlatform", "speed": 2, "wayPointHolder": "Path)" +
             std::to_string(k) + "\"}") +
        "]}");
    add(R"({"name": "Path)" + std::to_string(k) + R"(", "children": [{"name": "P", "position": )" +
        At(3, y) + "}, {\"name\": \"Q\", \"position\": " + At(0, y + 0.5f) + "}]}");
  }
  // Two belts on the left half: what falls there is carried towards the walls. The baseline's
  // belts stand still.
  for (int k = 0; k < 2; ++k)
    add(R"({"name": "Belt", "tag": "Ground", "position": )" + At(-3.4f + 1.9f * k, -6.2f) +
        R"(, "scale": [)" + (k == 0 ? "1" : "-1") +
        R"(, 1], "components": [{"type": "BoxCollider2D", "size": [1.8, 0.3], "surfaceSpeed": )" +
        (families ? "3" : "0") + "}" + comp(R"({"type": "Conveyor"})") + "]}");
  // Portal A along the whole floor, B under the ceiling: balls fall through them for ever.
  add(R"({"name": "PortalA", "position": [0, -6.5], "components": [
      {"type": "BoxCollider2D", "isTrigger": true, "size": [8.6, 0.4]})" +
      comp(R"({"type": "TeleportPortal", "other": "PortalB", "pos": "PortalA"})") + "]}");
  add(R"({"name": "PortalB", "position": [-2.5, 6.2], "components": [
      {"type": "BoxCollider2D", "isTrigger": true, "size": [3, 0.4]})" +
      comp(R"({"type": "TeleportPortal", "other": "PortalA", "pos": "PortalB"})") + "]}");
  for (int k = 0; k < 10; ++k)
    add(R"({"name": "Ball", "tag": "Ball", "position": )" + At(-3.6f + 0.3f * float(k), 5.0f) +
        R"(, "components": [{"type": "Rigidbody2D"}, {"type": "CircleCollider2D", "radius": 0.12})" +
        comp(R"({"type": "BallController"})") + "]}");
  add(R"({"name": "Hub", "position": [2, 3]})");
  add(R"({"name": "Circler", "position": [3, 3], "components": [{"type": "CircleCollider2D",
      "isTrigger": true, "radius": 0.45})" +
      comp(R"({"type": "RotateAroundObj", "speed": 90, "targetPos": "Hub"})") +
      comp(R"({"type": "RotateLimitAngle", "angle1": -40, "angle2": 40, "speed": 60})") + "]}");
  add(R"({"name": "Walker", "position": [1, 0], "components": [{"type": "CircleCollider2D",
      "isTrigger": true, "radius": 0.45})" +
      comp(R"({"type": "MoveTrackingPoint", "speed": 2, "poss": ["Hub", "PortalB"]})") + "]}");
  return R"({"format": "tellomi-scene", "version": 1, "objects": [)" + o + "]}";
}

void BM_ObjectsFrame(benchmark::State& state) {
  const bool families = state.range(0) == 1;
  Scene scene;
  scene.AddDefaultSystems();
  std::istringstream in(BusyLevel(families));
  LoadSceneFromStream(scene, in, "busy.json");
  // Past the start: blocks have flown to their walls, balls are falling through the portals.
  for (int i = 0; i < 120; ++i) scene.RunFrame(1.0 / 60);
  for (auto _ : state) scene.RunFrame(1.0 / 60);
  int moving = 0;
  for (GameObject* top : scene.RootObjects())
    if (auto* rb = top->GetComponent<Rigidbody2D>(); rb && rb->velocity().SqrLength() > 0.01f)
      ++moving;
  state.counters["moving"] = moving;
  int queued = 0;
  for (GameObject* top : scene.RootObjects())
    if (auto* p = top->GetComponent<TeleportPortal>()) queued += static_cast<int>(p->queue.size());
  state.counters["queued"] = queued;
  int portals = 0;
  for (GameObject* top : scene.RootObjects()) portals += top->GetComponent<TeleportPortal>() ? 1 : 0;
  state.counters["portals"] = portals;
  int flying = 0;
  for (GameObject* top : scene.RootObjects())
    if (top->CompareTag("Ball") && top->ActiveSelf() && top->GetTransform().Position().y > -6)
      ++flying;
  state.counters["ballsInFlight"] = flying;
}
// Arg 0: the bodies alone (baseline); 1: with every family's components.
BENCHMARK(BM_ObjectsFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tellomi
