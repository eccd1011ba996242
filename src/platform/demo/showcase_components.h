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

// A pop-up that closes in two steps, as the game's dialogs do: "Close" (its button, or a timer)
// sets the Animator's Close parameter so the closing clip plays, and the clip's ClosePanel event
// hides the object. Showing the object again restarts the animator in its opening state.
class DemoPopup : public Component {
 public:
  Animator* animator = nullptr;  // the one on this object when not set
  int opens = 0;
  int closeRequests = 0;
  int closes = 0;

  void Fields(FieldVisitor& v) override {
    v("animator", animator);
    v("opens", opens);
    v("closeRequests", closeRequests);
    v("closes", closes);
  }
  void OnEnable() override;
  bool Call(std::string_view method, const MessageArg& arg) override;
  // Starts the closing clip; ignored while it already plays.
  void Close();
  // The closing clip's end.
  void ClosePanel();
  bool Closing() const { return closing_; }

 private:
  Animator* Target();
  bool closing_ = false;
};

// Keeps a pop-up cycling on its own so a silent run shows every step: shown for `openSeconds`
// (or until something else closes it), closed through its animation, then shown again
// `closedSeconds` after it went. Lives on an object that stays shown.
class DemoPopupCycle : public Component {
 public:
  DemoPopup* popup = nullptr;
  float openSeconds = 3;
  float closedSeconds = 1.5f;

  void Fields(FieldVisitor& v) override {
    v("popup", popup);
    v("openSeconds", openSeconds);
    v("closedSeconds", closedSeconds);
  }
  void Start() override;

 private:
  Sequence Cycle();
  bool Shown() const;
};

}  // namespace tellomi
