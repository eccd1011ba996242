/*
 * Runs a small physics scene from four components. The spawner clones balls on a repeating
 * message, the counter tallies what enters its trigger and can destroy it, the toggler stops the
 * clock from a sequence, and the peg mover steers its body in fixed steps. Before destroying, the
 * counter looks up the spawner's template so that later clones still have a source.
 */
#include "platform/demo/demo_components.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/content/scene_io.h"
#include "platform/core/random.h"
#include "platform/driver/state_dump.h"
#include "platform/scene/game_object.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"

namespace tellomi {

TELLOMI_REGISTER_COMPONENT(DemoBallSpawner);
TELLOMI_REGISTER_COMPONENT(DemoSensorCounter);
TELLOMI_REGISTER_COMPONENT(DemoTimeToggler);
TELLOMI_REGISTER_COMPONENT(DemoPegMover);

void DemoBallSpawner::Start() {
  InvokeRepeating("Spawn", interval, interval);
}

bool DemoBallSpawner::Call(std::string_view method, const MessageArg& arg) {
  if (method == "Spawn") {
    // A probe gets the same answer without spawning a ball.
    if (arg.probe) return true;
    Spawn();
    return true;
  }
  return Component::Call(method, arg);
}

void DemoBallSpawner::Spawn() {
  if (!ballTemplate || !container) return;
  GameObject* oldest = nullptr;
  int live = 0;
  for (GameObject* child : container->Children()) {
    // A destroyed child can still be listed; counting it would drop another ball too early.
    if (child->IsDestroyed()) continue;
    if (!oldest) oldest = child;
    ++live;
  }
  // Tested before the new ball is added: with maxBalls 60 and 60 live, one goes and the clone
  // brings the count back to 60.
  if (live >= maxBalls && oldest) GetScene().Destroy(oldest);
  GameObject* ball = CloneObject(ballTemplate, container, "Ball" + std::to_string(++spawned));
  const float half = spawnWidth * 0.5f;
  const Vec2 at = GetTransform().Position2D() + Vec2{GameRandom().Range(-half, half), 0};
  ball->GetTransform().SetPosition2D(at);
  ball->SetActive(true);
}

void DemoSensorCounter::Awake() {
  // Finds the counter at dump time instead of capturing this, so the section does not depend on
  // this component staying alive.
  RegisterDumpSection("demo", [](Scene& scene) -> nlohmann::json {
    auto* counter = scene.FindObjectOfType<DemoSensorCounter>(true);
    if (!counter) return nullptr;
    return {{"sensorCount", counter->count}};
  });
}

void DemoSensorCounter::OnTriggerEnter2D(Collider2D* other) {
  ++count;
  if (!destroyEntering) return;
  Rigidbody2D* rb = other->attachedRigidbody();
  GameObject* target = rb ? &rb->Object() : &other->Object();
  // A spawner's template (an active one falls like any ball) stays: the spawner clones it later.
  if (auto* spawner = GetScene().FindObjectOfType<DemoBallSpawner>(true))
    for (GameObject* o = spawner->ballTemplate; o; o = o->Parent())
      if (o == target) return;
  GetScene().Destroy(target);
}

void DemoTimeToggler::Start() {
  StartSequence(Run());
}

Sequence DemoTimeToggler::Run() {
  Clock& clock = GetScene().GetClock();
  for (;;) {
    co_await WaitSeconds{interval};
    clock.SetTimeScale(0);
    ++pauses;
    // Real seconds are needed here: game time stands still at scale 0, so WaitSeconds would not
    // end.
    co_await WaitRealSeconds{pauseSeconds};
    clock.SetTimeScale(1);
  }
}

void DemoPegMover::Awake() {
  origin_ = GetTransform().Position2D();
}

void DemoPegMover::FixedUpdate() {
  Rigidbody2D* rb = GetComponent<Rigidbody2D>();
  if (!rb || period <= 0) return;
  phase_ += GetScene().GetClock().FixedDeltaTime();
  // With period 3 the peg is a full travel from origin_ at phase 0.75 and back at origin_ at 1.5.
  const float s = std::sin(2 * kPi * phase_ / period);
  rb->MovePosition(origin_ + travel * s);
  rb->MoveRotation(spin * phase_);
}

}  // namespace tellomi
