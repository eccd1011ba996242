#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/graphics/graphics.h"
#include "platform/skeleton/animation_state.h"
#include "platform/skeleton/skeleton.h"

namespace tellomi {

// A skeletal figure in the world: plays animations by name on tracks, wears a skin by name, and
// reports named animation events. Its origin is the object's position; the transform's scale
// sizes it and a negative x scale (or flipX) mirrors it.
class SkeletonAnimation : public WorldDrawable {
 public:
  std::string skeletonData = "figures/stickman.json";
  std::string initialSkinName = "default";
  std::string animationName = "idle";
  bool loop = true;
  float timeScale = 1;
  bool flipX = false;
  bool unscaledTime = false;  // menus animate while the game is paused
  Color color = Color::White();

  using EventListener = std::function<void(const AnimationEvent&)>;

  // Null (and a log line) when the animation is unknown.
  TrackEntry* SetAnimation(int track, std::string_view name, bool loopIt);
  TrackEntry* AddAnimation(int track, std::string_view name, bool loopIt, float delay = 0);
  bool SetSkin(std::string_view name);
  bool HasAnimation(std::string_view name) const;
  // Every event of every track; a new listener replaces none of the earlier ones.
  void AddListener(EventListener listener) { listeners_.push_back(std::move(listener)); }
  // How many times a named event (or "complete", "start"...) has been seen; sequences wait on it.
  int EventCount(std::string_view name) const;
  const std::string& CurrentAnimation(int track = 0) const;
  Vec2 BoneWorldPosition(std::string_view bone);

  bool Ready() const { return skeleton_ != nullptr; }
  Skeleton* GetSkeleton() { return skeleton_.get(); }
  AnimationState* State() { return state_.get(); }

  void Awake() override;
  void Update() override;
  void Draw(WorldDrawContext& context) override;
  void Fields(FieldVisitor& v) override {
    v("skeletonData", skeletonData);
    v("initialSkinName", initialSkinName);
    v("animationName", animationName);
    v("loop", loop);
    v("timeScale", timeScale);
    v("flipX", flipX);
    v("unscaledTime", unscaledTime);
    v("color", color);
    DrawableFields(v);
  }

 private:
  bool EnsureLoaded();
  void OnEvent(const AnimationEvent& e);

  std::unique_ptr<Skeleton> skeleton_;
  std::unique_ptr<AnimationState> state_;
  std::vector<EventListener> listeners_;
  std::map<std::string, int, std::less<>> eventCounts_;
  std::map<int, std::string> current_;
  bool loadFailed_ = false;
};

}  // namespace tellomi
