/*
 * Loads a rig on demand, advances its animation each frame and turns the posed figure into
 * renderer items. Update moves the state by the frame's time, applies it to the skeleton and
 * computes world transforms; Draw then submits that pose. SetAnimation, AddAnimation, SetSkin and
 * BoneWorldPosition load the rig themselves, so they may run before Awake. Events from the state
 * come back through OnEvent, which updates the track names and counts before it calls the
 * listeners.
 */
#include "platform/graphics/skeleton_animation.h"

#include <unordered_map>

#include "platform/core/log.h"
#include "platform/render/renderer.h"
#include "platform/render/texture_cache.h"
#include "platform/scene/game_object.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"
#include "platform/skeleton/skeleton_loader.h"
#include "platform/view/camera.h"

namespace tellomi {

TELLOMI_REGISTER_COMPONENT(SkeletonAnimation);

namespace {

// Rigs are shared by every figure that wears them.
std::shared_ptr<const SkeletonData> LoadShared(const std::string& path) {
  // Holds its own reference to each rig until the program ends, so a rig outlives its last figure.
  // A load that throws adds no entry.
  static std::unordered_map<std::string, std::shared_ptr<const SkeletonData>> cache;
  auto it = cache.find(path);
  if (it != cache.end()) return it->second;
  auto data = LoadSkeletonData(path);
  cache[path] = data;
  return data;
}

}  // namespace

// After a failed rig load loadFailed_ stops further tries, so a bad path is not read and logged
// again on every Update.
bool SkeletonAnimation::EnsureLoaded() {
  if (skeleton_) return true;
  if (loadFailed_) return false;
  try {
    auto data = LoadShared(skeletonData);
    skeleton_ = std::make_unique<Skeleton>(data);
    state_ = std::make_unique<AnimationState>(data);
    // Set before the first SetAnimation, so events raised from then on reach OnEvent. The lambda
    // holds this, so the component must stay at its address while state_ lives.
    state_->SetListener([this](const AnimationEvent& e) { OnEvent(e); });
    if (!initialSkinName.empty()) skeleton_->SetSkin(initialSkinName);
    // Checked here first, so an unknown default name stays silent. SetAnimation calls EnsureLoaded
    // again, which returns at once because skeleton_ is already set.
    if (!animationName.empty() && data->FindAnimation(animationName))
      SetAnimation(0, animationName, loop);
    // Leaves a complete pose behind, so the figure can be drawn or asked for bone positions before
    // its first Update.
    skeleton_->SetToSetupPose();
    state_->Apply(*skeleton_);
    skeleton_->UpdateWorldTransforms();
    return true;
  } catch (const std::exception& e) {
    loadFailed_ = true;
    LogError("'{}': skeleton {}: {}", Object().Path(), skeletonData, e.what());
    return false;
  }
}

void SkeletonAnimation::Awake() { EnsureLoaded(); }

TrackEntry* SkeletonAnimation::SetAnimation(int track, std::string_view name, bool loopIt) {
  if (!EnsureLoaded()) return nullptr;
  if (!skeleton_->Data().FindAnimation(name)) {
    LogWarn("'{}': no animation '{}'", Object().Path(), name);
    return nullptr;
  }
  // Written at once for a direct change. AddAnimation leaves current_ alone: a queued animation
  // gets its name there when its Start event reaches OnEvent.
  current_[track] = std::string(name);
  return state_->SetAnimation(track, name, loopIt);
}

TrackEntry* SkeletonAnimation::AddAnimation(int track, std::string_view name, bool loopIt,
                                            float delay) {
  if (!EnsureLoaded()) return nullptr;
  if (!skeleton_->Data().FindAnimation(name)) {
    LogWarn("'{}': no animation '{}'", Object().Path(), name);
    return nullptr;
  }
  return state_->AddAnimation(track, name, loopIt, delay);
}

bool SkeletonAnimation::SetSkin(std::string_view name) {
  if (!EnsureLoaded()) return false;
  initialSkinName = std::string(name);
  return skeleton_->SetSkin(name);
}

// Does not load the rig, so it is false for every name until EnsureLoaded has succeeded.
bool SkeletonAnimation::HasAnimation(std::string_view name) const {
  return skeleton_ && skeleton_->Data().FindAnimation(name) != nullptr;
}

int SkeletonAnimation::EventCount(std::string_view name) const {
  auto it = eventCounts_.find(name);
  return it == eventCounts_.end() ? 0 : it->second;
}

const std::string& SkeletonAnimation::CurrentAnimation(int track) const {
  // Static, because the function returns a reference that must outlive the call.
  static const std::string none;
  auto it = current_.find(track);
  return it == current_.end() ? none : it->second;
}

void SkeletonAnimation::OnEvent(const AnimationEvent& e) {
  if (e.type == AnimationEventType::Start && e.animation) current_[e.track] = e.animation->name;
  // Counted before the listeners run, so a listener that asks EventCount already sees this event:
  // on the third one it reads 3.
  ++eventCounts_[std::string(e.Name())];
  // Copy: a listener may add listeners.
  auto listeners = listeners_;
  for (auto& l : listeners) l(e);
}

Vec2 SkeletonAnimation::BoneWorldPosition(std::string_view bone) {
  if (!EnsureLoaded()) return GetTransform().Position2D();
  int i = skeleton_->FindBone(bone);
  // A missing bone has a negative index; like a rig that did not load, it gives the object's own
  // position.
  if (i < 0) return GetTransform().Position2D();
  Vec2 local = skeleton_->BoneWorldPosition(i);  // flip already applied by the skeleton
  return GetTransform().TransformPoint(local);
}

void SkeletonAnimation::Update() {
  if (!EnsureLoaded()) return;
  const Clock& clock = GetScene().GetClock();
  // timeScale works on top of either clock: a 0.02 s frame at timeScale 2 advances the state by
  // 0.04 s.
  float dt = (unscaledTime ? clock.UnscaledDeltaTime() : clock.DeltaTime()) * timeScale;
  state_->Update(dt);
  state_->Apply(*skeleton_);
  // The flip must be set before the world transforms are computed, since BoneWorldPosition counts
  // on it being in them.
  skeleton_->SetFlipX(flipX);
  skeleton_->UpdateWorldTransforms();
}

void SkeletonAnimation::Draw(WorldDrawContext& ctx) {
  if (!skeleton_ || color.a <= 0) return;
  skeleton_->SetTint(color);
  const DrawList& list = skeleton_->BuildDrawList();
  const Affine2D& m = GetTransform().WorldMatrix();
  DrawItem item;
  ApplyKeys(item, Keys());
  for (const DrawPrimitive& p : list.primitives) {
    if (p.kind == DrawKind::Polyline) continue;
    auto pts = list.PointsOf(p);
    if (p.kind == DrawKind::Image) {
      if (!ctx.graphics.textures || !p.imagePath || pts.size() < 4) continue;
      QuadCorners c = {ctx.ToScreen(m.Apply(pts[0])), ctx.ToScreen(m.Apply(pts[1])),
                       ctx.ToScreen(m.Apply(pts[2])), ctx.ToScreen(m.Apply(pts[3]))};
      // The lengths of two neighbouring edges on screen tell the cache the size wanted: corners
      // (0,0), (30,0), (30,40) give 30 by 40.
      Vec2 px{Vec2::Distance(c[0], c[1]), Vec2::Distance(c[1], c[2])};
      DrawItem img = MakeQuad(c, p.color, ctx.graphics.textures->Get(*p.imagePath, px).texture);
      ApplyKeys(img, Keys());
      // Shapes gathered so far go out before the image, which keeps the list's order. The
      // moved-from item is then made anew and needs its keys again.
      ctx.graphics.renderer->Submit(std::move(item));
      item = DrawItem{};
      ApplyKeys(item, Keys());
      ctx.graphics.renderer->Submit(std::move(img));
      continue;
    }
    // All plain shapes of the figure go in one item, so it costs one draw call.
    int base = static_cast<int>(item.vertices.size());
    for (Vec2 pt : pts) item.vertices.push_back({ctx.ToScreen(m.Apply(pt)), p.color, {0, 0}});
    // Indices count from the primitive's own first point. With 4 vertices already in the item, 0,
    // 1, 2 become 4, 5, 6.
    for (uint16_t idx : list.IndicesOf(p)) item.indices.push_back(base + idx);
  }
  ctx.graphics.renderer->Submit(std::move(item));
}

}  // namespace tellomi
