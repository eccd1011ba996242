#pragma once

#include <functional>
#include <vector>

#include "platform/core/math.h"
#include "platform/input/keys.h"
#include "platform/scene/scene.h"

namespace tellomi {

struct PointerEvent {
  Vec2 screenPosition;
  Vec2 worldPosition;
};

// Something on the user-interface layer that can take a press: it is asked before the world.
class PointerTarget {
 public:
  virtual ~PointerTarget() = default;
  // Higher values are drawn later, so they are on top and asked first.
  virtual int PointerOrder() const = 0;
  virtual bool HitTest(Vec2 screen) const = 0;
  // The object whose components receive the press and the release.
  virtual GameObject* PointerObject() = 0;
  // False blocks presses but still hides what is under it (a disabled button).
  virtual bool BlocksPointer() const { return true; }
};

// Finds the object under a world point (physics colliders).
using WorldPicker = std::function<GameObject*(Vec2 world)>;

// Routes pointer and key input. Events queue up between frames and are handled in order at the
// start of the next frame, before any update.
class InputSystem : public SceneSystem {
 public:
  static InputSystem* Of(Scene& scene) { return scene.System<InputSystem>(); }

  void QueuePointerDown(Vec2 screen);
  void QueuePointerUp(Vec2 screen);
  void QueuePointerMove(Vec2 screen);
  void QueueKey(Key key);
  // A press delivered to this object, as if it had been hit; the next release goes to it too.
  void QueuePressOn(GameObject* object, Vec2 screen);

  // What reached the game in one frame, in order: the recorder writes a script from it.
  struct SeenEvent {
    enum class Type { Down, Up, Move, Key } type;
    Vec2 screen;
    Key key = Key::Unknown;
  };
  using FrameObserver = std::function<void(const std::vector<SeenEvent>& events)>;
  // Called at the start of every frame, with or without events.
  void SetFrameObserver(FrameObserver observer) { observer_ = std::move(observer); }

  void AddPointerTarget(PointerTarget* t);
  void RemovePointerTarget(PointerTarget* t);
  void SetWorldPicker(WorldPicker picker) { picker_ = std::move(picker); }

  Vec2 PointerScreenPosition() const { return pointer_; }
  Vec2 PointerWorldPosition() const;
  bool PointerHeld() const { return held_; }
  bool GetKeyDown(Key key) const;
  bool BackPressed() const { return GetKeyDown(Key::Escape) || GetKeyDown(Key::AndroidBack); }
  // What the current press went to, if any.
  GameObject* PressedObject() const { return pressed_; }

  void BeginFrame(Scene& scene) override;
  void EndFrame(Scene& scene) override;
  void Forget(Component* c) override;

 private:
  enum class Kind { Down, Up, Move, Key, PressOn };
  struct Event {
    Kind kind;
    Vec2 screen;
    Key key = Key::Unknown;
    GameObject* object = nullptr;
  };
  GameObject* Pick(Vec2 screen);
  void Deliver(GameObject* o, bool down, Vec2 screen);

  std::vector<Event> queue_;
  std::vector<Key> keysThisFrame_;
  std::vector<PointerTarget*> targets_;
  WorldPicker picker_;
  FrameObserver observer_;
  GameObject* pressed_ = nullptr;
  Vec2 pointer_;
  bool held_ = false;
};

}  // namespace tellomi
