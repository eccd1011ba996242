#pragma once

// The engine demo (assets/scenes/demo.json): balls rain over pegs into a sensor while time
// pauses now and then. It proves physics, reports, timed sequences, cloning and the dump.

#include "platform/physics/physics2d.h"
#include "platform/scene/component.h"

namespace tellomi {

// Clones `ballTemplate` under `container` every `interval` game seconds at a random x across
// `spawnWidth`, dropping the oldest ball beyond `maxBalls`.
class DemoBallSpawner : public Component {
 public:
  GameObject* ballTemplate = nullptr;
  GameObject* container = nullptr;
  float interval = 0.25f;
  float spawnWidth = 5;
  int maxBalls = 60;
  int spawned = 0;

  void Fields(FieldVisitor& v) override {
    v("ballTemplate", ballTemplate);
    v("container", container);
    v("interval", interval);
    v("spawnWidth", spawnWidth);
    v("maxBalls", maxBalls);
    v("spawned", spawned);
  }
  void Start() override;
  bool Call(std::string_view method, const MessageArg& arg) override;
  void Spawn();
};

// Counts what enters its trigger; shown in the dump as demo.sensorCount.
class DemoSensorCounter : public Component {
 public:
  int count = 0;
  bool destroyEntering = true;

  void Fields(FieldVisitor& v) override {
    v("count", count);
    v("destroyEntering", destroyEntering);
  }
  void Awake() override;
  void OnTriggerEnter2D(Collider2D* other) override;
};

// Every `interval` game seconds, stops time for `pauseSeconds` of real time.
class DemoTimeToggler : public Component {
 public:
  float interval = 5;
  float pauseSeconds = 1;
  int pauses = 0;

  void Fields(FieldVisitor& v) override {
    v("interval", interval);
    v("pauseSeconds", pauseSeconds);
    v("pauses", pauses);
  }
  void Start() override;

 private:
  Sequence Run();
};

// Swings a kinematic peg about where it started by commanded moves.
class DemoPegMover : public Component {
 public:
  Vec2 travel{1.5f, 0};
  float period = 3;
  float spin = 90;  // degrees per second

  void Fields(FieldVisitor& v) override {
    v("travel", travel);
    v("period", period);
    v("spin", spin);
  }
  void Awake() override;
  void FixedUpdate() override;

 private:
  Vec2 origin_;
  float phase_ = 0;
};

}  // namespace tellomi
