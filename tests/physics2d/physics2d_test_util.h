/*
 * Shared base for the 2D physics tests: it builds a scene, offers short ways to fill it, and
 * records the hooks that components receive. A test creates objects with Make, adds bodies and
 * colliders to them, then calls Step, during which a ReportLog on an object writes down its
 * collision and trigger calls in order. Gravity and the layer table are static, not part of the
 * scene, so the fixture puts them back when a test ends.
 */
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "platform/physics/physics2d.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene.h"

namespace tellomi::test {

// Writes each report it receives as "<Hook> <other object>".
class ReportLog : public Component {
 public:
  std::vector<std::string> log;
  std::vector<Collision2D> enters;  // copies of what OnCollisionEnter2D saw

  void OnCollisionEnter2D(const Collision2D& c) override {
    Add("CollisionEnter", c.collider);
    enters.push_back(c);
  }
  void OnCollisionStay2D(const Collision2D& c) override { Add("CollisionStay", c.collider); }
  void OnCollisionExit2D(const Collision2D& c) override { Add("CollisionExit", c.collider); }
  void OnTriggerEnter2D(Collider2D* other) override { Add("TriggerEnter", other); }
  void OnTriggerStay2D(Collider2D* other) override { Add("TriggerStay", other); }
  void OnTriggerExit2D(Collider2D* other) override { Add("TriggerExit", other); }

  // Matches whole entries, hook and object name together, such as "CollisionEnter Ground".
  int Count(std::string_view entry) const {
    return static_cast<int>(std::count(log.begin(), log.end(), std::string(entry)));
  }
  // The log with consecutive repeats folded: "A", "B", "B", "C" reads "A", "B", "C".
  std::vector<std::string> Folded() const {
    std::vector<std::string> out;
    for (const std::string& s : log)
      if (out.empty() || out.back() != s) out.push_back(s);
    return out;
  }

 private:
  void Add(const char* hook, Collider2D* other) {
    log.push_back(std::string(hook) + " " + (other ? other->Object().Name() : "?"));
  }
};

// A scene with the default systems (physics among them), stepped one fixed step per frame.
class PhysicsTest : public ::testing::Test {
 public:
  PhysicsTest() {
    scene.AddDefaultSystems();
    physics = PhysicsSystem::Of(scene);
  }
  // Runs even when a failed assert leaves the test body early, so a changed gravity or ignored
  // layer pair cannot leak into the next test.
  ~PhysicsTest() override {
    Physics2D::ResetLayerCollisions();
    Physics2D::SetGravity({0, -9.81f});
  }

  void Step(int frames = 1) {
    // Each frame lasts one fixed step, so 50 frames are one simulated second.
    for (int i = 0; i < frames; ++i) scene.RunFrame(0.02);
  }

  GameObject* Make(const std::string& name, Vec2 at, GameObject* parent = nullptr) {
    GameObject* o = scene.CreateObject(name, parent);
    o->GetTransform().SetPosition2D(at);
    return o;
  }
  Rigidbody2D* Body(GameObject* o, RigidbodyType2D type = RigidbodyType2D::Dynamic) {
    auto* rb = o->AddComponent<Rigidbody2D>();
    rb->SetBodyType(type);
    return rb;
  }
  CircleCollider2D* Circle(GameObject* o, float radius, bool trigger = false) {
    auto* c = o->AddComponent<CircleCollider2D>();
    c->radius = radius;
    c->isTrigger = trigger;
    return c;
  }
  BoxCollider2D* Box(GameObject* o, Vec2 size, bool trigger = false) {
    auto* c = o->AddComponent<BoxCollider2D>();
    c->size = size;
    c->isTrigger = trigger;
    return c;
  }
  // A static floor whose top is at y = 0.
  GameObject* Ground() {
    // The centre at -0.5 with height 1 puts the top at 0. It gets no Rigidbody2D, so it does not
    // fall.
    GameObject* g = Make("Ground", {0, -0.5f});
    Box(g, {20, 1});
    return g;
  }

  Scene scene;
  PhysicsSystem* physics = nullptr;
};

}  // namespace tellomi::test
