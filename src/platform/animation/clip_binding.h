#pragma once

#include <functional>
#include <vector>

#include "platform/animation/animation_clip.h"

namespace tellomi {

class GameObject;

// A clip bound to one object: each curve's target object and component are looked up once and
// kept, and checked cheaply (by pointer, against the parent's children) before every use, so a
// child destroyed or replaced later is looked up again instead of being written through a
// stale pointer.
class ClipBinding {
 public:
  void Bind(GameObject* root, ClipPtr clip);
  const ClipPtr& Clip() const { return clip_; }
  GameObject* Root() const { return root_; }

  // Writes every curve's value at `clipTime` (already wrapped or clamped).
  void Apply(float clipTime);

 private:
  struct Target {
    std::vector<GameObject*> chain;  // root's child, grandchild, ... down to the target
    GameObject* object = nullptr;
    Component* component = nullptr;
    bool warned = false;
  };

  GameObject* Resolve(const ClipCurve& curve, Target& target);
  Component* ResolveComponent(const ClipCurve& curve, Target& target, GameObject* object);
  bool ChainValid(const Target& target) const;
  void Warn(const ClipCurve& curve, Target& target, const char* what);

  GameObject* root_ = nullptr;
  ClipPtr clip_;
  std::vector<Target> targets_;
};

// Calls `fire` for each event whose time falls in the play-time window (from, to], or [from, to]
// when `includeFrom`; play time runs on past the clip's length and wraps for looping clips, so
// every pass over an event fires it once and a clamped clip's last event fires once. Stops
// when `fire` returns false. Long windows over a short looping clip fire the last few laps only.
void ForEachEventIn(const AnimationClip& clip, double from, double to, bool includeFrom,
                    const std::function<bool(const ClipEvent&)>& fire);

}  // namespace tellomi
