/*
 * Samples each curve of a bound clip and writes the value to a transform, the active flag or a
 * component field, and picks out the clip events that a stretch of play time passes over. Bind
 * must come first: it makes one target slot per curve, and Apply walks curves and slots in step,
 * finding object and component through the slot's kept pointers. ForEachEventIn stands apart and
 * keeps no state between calls.
 */
#include "platform/animation/clip_binding.h"

#include <algorithm>
#include <cmath>

#include "platform/animation/field_access.h"
#include "platform/core/log.h"
#include "platform/scene/game_object.h"

namespace tellomi {
namespace {

constexpr double kMaxLapsPerWindow = 8;

bool HasChild(const GameObject* parent, const GameObject* child) {
  const auto& kids = parent->Children();
  return std::find(kids.begin(), kids.end(), child) != kids.end();
}

// The address is matched against the object's own list before IsDestroyed is called, so a kept
// pointer that has left the list is not dereferenced.
bool HasComponent(const GameObject* object, const Component* c) {
  for (auto& own : object->Components())
    if (own.get() == c) return !c->IsDestroyed();
  return false;
}

}  // namespace

// Binding the same pair again keeps the found targets and the warned flags; a new root or clip
// drops both.
void ClipBinding::Bind(GameObject* root, ClipPtr clip) {
  if (root == root_ && clip == clip_) return;
  root_ = root;
  clip_ = std::move(clip);
  targets_.assign(clip_ ? clip_->curves.size() : 0, Target{});
}

// An empty chain means the root itself and passes. Names are not compared again, so a renamed
// child stays bound, while one moved to another parent fails here and is looked up afresh.
bool ClipBinding::ChainValid(const Target& t) const {
  const GameObject* parent = root_;
  for (const GameObject* step : t.chain) {
    // Pointer comparison first: a stale pointer is never dereferenced.
    if (!HasChild(parent, step) || step->IsDestroyed()) return false;
    parent = step;
  }
  return true;
}

void ClipBinding::Warn(const ClipCurve& curve, Target& t, const char* what) {
  // One flag serves every kind of problem, so a curve warns once per binding and not on each
  // frame.
  if (t.warned) return;
  t.warned = true;
  LogWarn("animation '{}' on '{}': {} '{}' {}", clip_->name, root_->Path(), curve.property,
          curve.path.empty() ? std::string("(self)") : curve.path, what);
}

GameObject* ClipBinding::Resolve(const ClipCurve& curve, Target& t) {
  if (t.object && ChainValid(t)) return t.object;
  t.chain.clear();
  t.object = nullptr;
  t.component = nullptr;
  GameObject* o = root_;
  std::string_view rest = curve.path;
  // For "Panel/Icon" the first pass takes "Panel" and leaves "Icon"; the second finds no slash and
  // ends the loop. Among children of the same name the first live one wins.
  while (!rest.empty()) {
    size_t slash = rest.find('/');
    std::string_view name = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    GameObject* next = nullptr;
    for (GameObject* child : o->Children())
      if (!child->IsDestroyed() && child->Name() == name) {
        next = child;
        break;
      }
    // The slot stays empty, so the next Apply searches again and picks up a child added later.
    if (!next) {
      t.chain.clear();
      Warn(curve, t, "has no object");
      return nullptr;
    }
    t.chain.push_back(next);
    o = next;
  }
  t.object = o;
  return o;
}

Component* ClipBinding::ResolveComponent(const ClipCurve& curve, Target& t, GameObject* object) {
  if (t.component && HasComponent(object, t.component)) return t.component;
  t.component = FindComponentByType(*object, curve.componentType);
  if (!t.component) Warn(curve, t, "has no such component");
  return t.component;
}

void ClipBinding::Apply(float clipTime) {
  if (!root_ || !clip_) return;
  for (size_t i = 0; i < clip_->curves.size(); ++i) {
    const ClipCurve& curve = clip_->curves[i];
    Target& t = targets_[i];
    GameObject* o = Resolve(curve, t);
    if (!o) continue;
    if (curve.target != CurveTarget::Field) {
      float v = curve.SampleNumber(clipTime);
      Transform& tr = o->GetTransform();
      switch (curve.target) {
        case CurveTarget::PositionX: {
          Vec3 p = tr.LocalPosition();
          // The other axes are read back and kept, so separate curves can drive x, y and z. An
          // unchanged value skips the setter.
          if (p.x != v) tr.SetLocalPosition({v, p.y, p.z});
          break;
        }
        case CurveTarget::PositionY: {
          Vec3 p = tr.LocalPosition();
          if (p.y != v) tr.SetLocalPosition({p.x, v, p.z});
          break;
        }
        case CurveTarget::PositionZ: {
          Vec3 p = tr.LocalPosition();
          if (p.z != v) tr.SetLocalPosition({p.x, p.y, v});
          break;
        }
        case CurveTarget::RotationZ:
          if (tr.LocalRotationZ() != v) tr.SetLocalRotationZ(v);
          break;
        case CurveTarget::ScaleX: {
          Vec3 s = tr.LocalScale();
          if (s.x != v) tr.SetLocalScale({v, s.y, s.z});
          break;
        }
        case CurveTarget::ScaleY: {
          Vec3 s = tr.LocalScale();
          if (s.y != v) tr.SetLocalScale({s.x, v, s.z});
          break;
        }
        case CurveTarget::Active:
          o->SetActive(v > 0.5f);
          break;
        case CurveTarget::Field:
          break;
      }
      continue;
    }
    Component* c = ResolveComponent(curve, t, o);
    if (!c) continue;
    FieldAccess r = FieldAccess::Done;
    switch (curve.value) {
      case CurveValue::Number:
        r = SetFieldNumber(*c, curve.fieldName, curve.channel, curve.SampleNumber(clipTime));
        break;
      case CurveValue::Colour:
        r = SetFieldColour(*c, curve.fieldName, curve.SampleColour(clipTime));
        break;
      case CurveValue::Text:
        r = SetFieldText(*c, curve.fieldName, curve.SampleText(clipTime));
        break;
    }
    if (r == FieldAccess::NoField) Warn(curve, t, "names no field of that component");
    if (r == FieldAccess::WrongType) Warn(curve, t, "does not fit the field's type");
  }
}

void ForEachEventIn(const AnimationClip& clip, double from, double to, bool includeFrom,
                    const std::function<bool(const ClipEvent&)>& fire) {
  if (clip.events.empty() || to < from) return;
  const double len = clip.length;
  auto inWindow = [&](double t) { return (t > from || (includeFrom && t >= from)) && t <= to; };
  if (!clip.loop || !(len > 0)) {
    // The clip holds its last frame: clamping makes the window empty once it has ended.
    from = std::clamp(from, 0.0, std::max(len, 0.0));
    to = std::clamp(to, 0.0, std::max(len, 0.0));
    // With a length of 1, (0.9, 1.3] becomes (0.9, 1] and an event at 1 fires; the following (1.3,
    // 1.6] shrinks to nothing.
    if (to == from && !includeFrom) return;
    for (const ClipEvent& e : clip.events)
      if (inWindow(e.time) && !fire(e)) return;
    return;
  }
  // Events are shifted by whole laps: at length 2 the window (1.5, 4.5] covers laps 0 to 2, so an
  // event at 0.5 is tried at 0.5, 2.5 and 4.5 and fires for the last two.
  double firstLap = std::floor(std::max(from, 0.0) / len);
  double lastLap = std::floor(to / len);
  // At length 0.5 a window (0, 20] ends in lap 40 and starts at lap 32 instead of 0, which bounds
  // the work after a long frame.
  firstLap = std::max(firstLap, lastLap - kMaxLapsPerWindow);
  for (double lap = firstLap; lap <= lastLap; ++lap)
    for (const ClipEvent& e : clip.events)
      if (inWindow(lap * len + e.time) && !fire(e)) return;
}

}  // namespace tellomi
