#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/math.h"
#include "platform/geometry/easing.h"
#include "platform/geometry/tween_timing.h"
#include "platform/scene/scene.h"

namespace tellomi {

struct TweenState;

// A handle on a running tween. Settings are meant to be chained right after creation:
//   TweenRunner::Of(scene).Scale(panel, 1.0f, 0.3f).SetEase(Ease::OutBack).SetUnscaled();
// Every call is harmless once the tween has finished or been killed.
class Tween {
 public:
  Tween() = default;

  Tween& SetEase(Ease ease);
  Tween& SetDelay(float seconds);
  // loops plays in total; -1 repeats forever. Yoyo plays every other lap backwards.
  Tween& SetLoops(int loops, LoopType type = LoopType::Restart);
  // Real frame time instead of game time: runs while the game is paused at time scale 0.
  Tween& SetUnscaled(bool unscaled = true);
  Tween& OnComplete(std::function<void()> fn);

  // Stops it where it is; with complete it jumps to its end and calls OnComplete first.
  void Kill(bool complete = false);
  void Pause();
  void Play();
  bool IsActive() const;   // neither finished nor killed
  bool IsPlaying() const;  // active and not paused
  // Seconds run so far, the delay included.
  float Elapsed() const;

 private:
  friend class TweenRunner;
  explicit Tween(std::weak_ptr<TweenState> s) : state_(std::move(s)) {}
  std::weak_ptr<TweenState> state_;
};

struct PathOptions {
  bool closed = false;
  bool catmullRom = false;    // a smooth spline through the points instead of straight lines
  bool fromCurrent = true;    // start at the object's position, then visit the points
  bool local = false;         // points are in the parent's space
  bool orientToPath = false;  // turn the object's z angle along the direction of travel
};

// Runs every tween of a scene, once per frame before the per-frame updates, with game time or
// real time per tween. A tween is tied to an object: destroying the object kills the tween
// without calling OnComplete. Start values are read when the delay has run out.
class TweenRunner final : public SceneSystem {
 public:
  // The scene's runner, added on first use.
  static TweenRunner& Of(Scene& scene);

  TweenRunner() = default;
  ~TweenRunner() override;

  Tween Move(GameObject* o, Vec3 to, float duration);       // world position
  Tween MoveLocal(GameObject* o, Vec3 to, float duration);  // local position
  Tween MovePath(GameObject* o, std::vector<Vec3> points, float duration, PathOptions options = {});
  Tween Scale(GameObject* o, Vec3 to, float duration);  // local scale
  Tween Scale(GameObject* o, float to, float duration);
  // Local z angle in degrees, along the numbers (from 10 to 370 turns once).
  Tween Rotate(GameObject* o, float toDegrees, float duration);
  // The alpha of every component of `o` with a Color field named `field`.
  Tween Fade(GameObject* o, float toAlpha, float duration, std::string_view field = "color");
  // Any number field: "Type.field" or "Type.field.x" as in animation curves.
  Tween FieldTo(GameObject* o, std::string_view property, float to, float duration);
  // A value read at start and written every frame; `link` (may be null) ties its life.
  Tween To(GameObject* link, std::function<float()> get, std::function<void(float)> set, float to,
           float duration);
  Tween Value(GameObject* link, float from, float to, float duration,
              std::function<void(float)> set);
  // Calls fn after `seconds`; a tween with nothing to move.
  Tween Delay(GameObject* link, float seconds, std::function<void()> fn);

  // Kills the tweens tied to `o` (not those of its children); returns how many.
  int KillAll(GameObject* o, bool complete = false);
  void KillAll();
  size_t Count() const;
  size_t CountFor(const GameObject* o) const;

  // Advances every tween; BeginFrame calls it with the clock's frame times.
  void Tick(float dt, float unscaledDt);

  void BeginFrame(Scene& scene) override;
  void Forget(Component* c) override;

 private:
  Tween Add(GameObject* link, float duration, std::function<void()> begin,
            std::function<void(float)> apply);
  void Compact();

  std::vector<std::shared_ptr<TweenState>> tweens_;
  std::unordered_map<const Component*, GameObject*> links_;  // link component -> its object
  int ticking_ = 0;
};

}  // namespace tellomi
