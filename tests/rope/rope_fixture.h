#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "objects/obstance.h"
#include "platform/audio/audio_system.h"
#include "platform/content/scene_io.h"
#include "platform/core/assets.h"
#include "platform/graphics/renderers.h"
#include "platform/input/input.h"
#include "platform/physics/physics2d.h"
#include "platform/scene/game_object.h"
#include "platform/scene/layers.h"
#include "platform/scene/scene.h"
#include "platform/scene/single_instance.h"
#include "platform/scene/transform.h"
#include "platform/store/active_store.h"
#include "platform/store/key_value_store.h"
#include "platform/view/camera.h"
#include "presentation/sound_manager.h"
#include "rope/rope_controller.h"
#include "rope/rope_listener.h"

namespace tellomi::rope_test {

// The stage side of the rope, recording what the rope tells it.
class FakeStage : public RopeListener {
 public:
  RopeController* rope = nullptr;
  bool moving = false;
  int connects = 0;
  int disconnects = 0;
  std::vector<Vec2> connectedPoints;  // what the crowd would copy at the last connection
  std::vector<std::pair<float, float>> lengths;

  bool IsHumenMoving() override { return moving; }
  void OnRopeDisconnected() override { ++disconnects; }
  void RopeConnected() override {
    ++connects;
    connectedPoints = rope->GetRopePositions();
  }
  void SetLength(float meter, float time) override { lengths.emplace_back(meter, time); }
};

// The rope template loaded into a physics scene with a camera, input and silent sound, the
// rope created with its anchor at (-3, 1) and its head at (-2.3, 1). One physics step a frame.
class RopeTest : public ::testing::Test {
 protected:
  static constexpr double kStep = 0.02;
  static constexpr Vec2 kAnchor{-3, 1};

  void SetUp() override {
    SetActiveStore(MakeMemoryStore());
    ResetAllSingleInstances();
    SoundManager::DeviceOptions().silent = true;
    LoadProjectLayers();
    input = scene.AddSystem(std::make_unique<InputSystem>());
    scene.AddDefaultSystems();

    GameObject* camObj = scene.CreateObject("Main Camera");
    camObj->SetTag("MainCamera");
    camObj->GetTransform().SetPosition({0, 0, -10});
    cam = camObj->AddComponent<Camera>();
    cam->orthographicSize = 7.5f;
    scene.CreateObject("Sound")->AddComponent<SoundManager>();

    LoadScene(scene, "templates/rope.json");
    rope = RopeController::Instance();
    ASSERT_NE(nullptr, rope);
    stage.rope = rope;
    rope->SetListener(&stage);
    rope->OnStart();
    rope->active = true;
    rope->Create({kAnchor.x - 1.2f, kAnchor.y + 0.09f, 1}, {}, true);
    Steps(1);
  }

  void TearDown() override {
    Physics2D::ResetLayerCollisions();
    ResetAllSingleInstances();
    SetActiveStore(nullptr);
  }

  static void LoadProjectLayers() {
    std::string text;
    ASSERT_TRUE(ReadTextFile(AssetPath("project.json"), text));
    SetLayerNames(nlohmann::json::parse(text)["layers"].get<std::vector<std::string>>());
  }

  void Steps(int n) {
    for (int i = 0; i < n; ++i) scene.RunFrame(kStep);
  }

  Vec2 Head() const { return rope->ropeHead->position(); }
  GameObject* HeadObject() const { return &rope->ropeHead->Object(); }
  Color LineColor() const { return rope->ropeLine->startColor; }
  AudioSystem& Audio() { return SoundManager::Instance()->Audio(); }

  void PointTo(Vec2 world) {
    screen_ = cam->WorldToScreen(world);
    input->QueuePointerMove(screen_);
  }
  // A press where the head is (or `offset` from it), picked through the colliders like a finger.
  void Press(Vec2 offset = {}) {
    screen_ = cam->WorldToScreen(Head() + offset);
    input->QueuePointerDown(screen_);
  }
  void Release() { input->QueuePointerUp(screen_); }
  void DragTo(Vec2 world, int steps) {
    PointTo(world);
    Steps(steps);
  }

  // A static round peg on the obstacle layer.
  GameObject* Peg(Vec2 at, float radius, float scale = 1) {
    GameObject* o = scene.CreateObject("Peg");
    o->SetLayer(NameToLayer("Obstacle"));
    o->GetTransform().SetPosition2D(at);
    o->GetTransform().SetLocalScale({scale, scale, 1});
    o->AddComponent<CircleCollider2D>()->radius = radius;
    o->AddComponent<Obstance>();
    return o;
  }

  // The rescue zone: a static square trigger under `parent` (or at the top level).
  Collider2D* Zone(Vec2 at, float size = 0.6f, GameObject* parent = nullptr) {
    GameObject* o = scene.CreateObject("Zone", parent);
    o->SetLayer(NameToLayer("RescueZone"));
    o->GetTransform().SetPosition2D(at);
    auto* box = o->AddComponent<BoxCollider2D>();
    box->size = {size, size};
    box->isTrigger = true;
    return box;
  }

  // Press, drag to `target`, release.
  void DragAndRelease(Vec2 target, int steps = 150) {
    Press();
    Steps(1);
    DragTo(target, steps);
    Release();
    Steps(1);
  }

  FakeStage stage;  // outlives the scene that points at it
  Scene scene;
  InputSystem* input = nullptr;
  Camera* cam = nullptr;
  RopeController* rope = nullptr;

 private:
  Vec2 screen_;
};

}  // namespace tellomi::rope_test
