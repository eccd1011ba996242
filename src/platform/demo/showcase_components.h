#pragma once

// Small behaviours of the presentation showcase (assets/scenes/showcase.json). Each does one
// visible thing so the scene can be authored without game code.

#include <string>
#include <vector>

#include "platform/animation/animator.h"
#include "platform/core/math.h"
#include "platform/scene/component.h"

namespace tellomi {

// Turns its object about z at `speed` degrees per second (saws, gears, reels).
class Spinner : public Component {
 public:
  float speed = 180;
  bool unscaledTime = false;

  void Fields(FieldVisitor& v) override {
    v("speed", speed);
    v("unscaledTime", unscaledTime);
  }
  void Update() override;
};

// Scrolls the texture of the LineRenderer on its object, in repeats per second.
class TextureScroller : public Component {
 public:
  Vec2 speed{1, 0};

  void Fields(FieldVisitor& v) override { v("speed", speed); }
  void Update() override;
};

// Moves its object along `points` with a path tween from its first Start, looping `loops`
// times (-1 forever).
class DemoPathMover : public Component {
 public:
  std::vector<Vec3> points;
  float duration = 4;
  bool closed = true;
  bool smooth = true;
  bool orientToPath = false;
  bool yoyo = false;
  int loops = -1;
  std::string ease = "linear";

  void Fields(FieldVisitor& v) override {
    v("points", points);
    v("duration", duration);
    v("closed", closed);
    v("smooth", smooth);
    v("orientToPath", orientToPath);
    v("yoyo", yoyo);
    v("loops", loops);
    v("ease", ease);
  }
  void Start() override;
};

// A button's press animation: "Press" (the button's onClick, or a timer) sets the Animator's
// "Active" flag; the press clip's events call Sfx and DoActive, which log and count, and
// DoActive clears the flag so the animator goes back to idle.
class DemoButtonFx : public Component {
 public:
  Animator* animator = nullptr;  // the one on this object when not set
  float autoPressDelay = 0;      // seconds before the first timed press
  float autoPressInterval = 0;   // 0: presses come from clicks only
  int presses = 0;
  int sfxCount = 0;
  int activeCount = 0;

  void Fields(FieldVisitor& v) override {
    v("animator", animator);
    v("autoPressDelay", autoPressDelay);
    v("autoPressInterval", autoPressInterval);
    v("presses", presses);
    v("sfxCount", sfxCount);
    v("activeCount", activeCount);
  }
  void Start() override;
  bool Call(std::string_view method, const MessageArg& arg) override;
  void Press();

 private:
  Animator* Target();
};

}  // namespace tellomi
