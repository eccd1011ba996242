/*
 * Scrolls by changing the content's anchoredPosition, then measuring the placed rects and adding
 * the correction from ClampOffset. Update carries a press through its stages: tracking from the
 * press, dragging once past the threshold, then gliding on the velocity gathered during the drag.
 * The correction has to be measured after each move, because it is read from where the content now
 * is.
 */
#include "platform/ui/scroll_list.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/game_object.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"

namespace tellomi::ui {

TELLOMI_REGISTER_COMPONENT(ScrollList);

namespace {

// A screen movement in canvas units (y up).
Vec2 ScreenDeltaToUnits(const UiSpace& s, Vec2 d) {
  // Screen y runs down and units run up, hence the minus on y. An axis with almost no scale gives
  // no movement.
  return {std::fabs(s.sx) > kEpsilon ? d.x / s.sx : 0.0f,
          std::fabs(s.sy) > kEpsilon ? -d.y / s.sy : 0.0f};
}

}  // namespace

ScrollList* ScrollListAround(const GameObject& object) {
  // Starting at the parent lets a caller pass a found list's object back in to reach the next list
  // outward.
  for (GameObject* p = object.Parent(); p; p = p->Parent())
    if (auto* s = p->GetComponent<ScrollList>(); s && s->IsActiveAndEnabled()) return s;
  return nullptr;
}

Vec2 ScrollList::AxisMask(Vec2 v) const {
  return {horizontal ? v.x : 0.0f, vertical ? v.y : 0.0f};
}

// With a viewport from y 0 to 100 and content 300 high whose top is at 80, d.y is 20, which brings
// the tops level. The start edge is tested first, so content that fits is aligned there. An axis
// that does not scroll stays 0.
Vec2 ScrollList::ClampOffset() const {
  if (!content || content->IsDestroyed()) return {};
  UiRect v = PlaceUi(Object()).node.rect;
  UiRect c = PlaceUi(content->Object()).node.rect;
  Vec2 d;
  if (horizontal) {
    if (c.w <= v.w || c.x > v.x)
      d.x = v.x - c.x;
    else if (c.XMax() < v.XMax())
      d.x = v.XMax() - c.XMax();
  }
  if (vertical) {
    if (c.h <= v.h || c.YMax() < v.YMax())
      d.y = v.YMax() - c.YMax();
    else if (c.y > v.y)
      d.y = v.y - c.y;
  }
  return d;
}

void ScrollList::Clamp() {
  if (!content) return;
  content->anchoredPosition += ClampOffset();
}

void ScrollList::ScrollBy(Vec2 delta) {
  if (!content) return;
  content->anchoredPosition += AxisMask(delta);
  Clamp();
}

Vec2 ScrollList::NormalizedPosition() const {
  if (!content) return {};
  UiRect v = PlaceUi(Object()).node.rect;
  UiRect c = PlaceUi(content->Object()).node.rect;
  // Content 300 high in a viewport of 100 has a range of 200, so a top 50 above the viewport's
  // reads as 0.25. With no range the position is 0.
  Vec2 range{c.w - v.w, c.h - v.h};
  return {range.x > 0 ? Clamp01((v.x - c.x) / range.x) : 0.0f,
          range.y > 0 ? Clamp01((c.YMax() - v.YMax()) / range.y) : 0.0f};
}

void ScrollList::SetNormalizedPosition(Vec2 position) {
  if (!content) return;
  UiRect v = PlaceUi(Object()).node.rect;
  UiRect c = PlaceUi(content->Object()).node.rect;
  Vec2 range{std::max(0.0f, c.w - v.w), std::max(0.0f, c.h - v.h)};
  // The target edge minus the present edge is the distance to move, and shifting anchoredPosition
  // by it shifts the rect equally.
  Vec2 d{(v.x - Clamp01(position.x) * range.x) - c.x,
         (v.YMax() + Clamp01(position.y) * range.y) - c.YMax()};
  content->anchoredPosition += AxisMask(d);
  Clamp();
}

// Leaves velocity_ alone, since the glide after a release starts from it.
void ScrollList::EndTracking() {
  tracking_ = false;
  dragging_ = false;
}

void ScrollList::OnDisable() {
  EndTracking();
  velocity_ = {};
  wasHeld_ = false;
  UiElement::OnDisable();
}

void ScrollList::Update() {
  InputSystem* input = InputSystem::Of(GetScene());
  if (!input || !content || content->IsDestroyed()) return;
  float dt = GetScene().GetClock().UnscaledDeltaTime();
  bool held = input->PointerHeld();
  // Only the change from up to held starts tracking, so a press begun elsewhere does not grab the
  // list when it slides over.
  if (!tracking_ && held && !wasHeld_) {
    // A new press on the list or on anything inside it.
    GameObject* p = input->PressedObject();
    if (p && p->IsChildOf(&Object())) {
      tracking_ = true;
      dragging_ = false;
      pressScreen_ = input->PointerScreenPosition();
      velocity_ = {};
    }
  }
  wasHeld_ = held;

  if (tracking_ && !held) {
    EndTracking();
  } else if (tracking_) {
    UiSpace space = PlaceUi(Object()).node.space;
    Vec2 now = input->PointerScreenPosition();
    Vec2 moved = AxisMask(ScreenDeltaToUnits(space, now - pressScreen_));
    // The movement is masked first, so a sideways swipe never starts a drag on a list that only
    // scrolls vertically.
    if (!dragging_ && moved.Length() >= dragThreshold) {
      // From the press point, so the content stays under the finger.
      dragging_ = true;
      dragStartScreen_ = pressScreen_;
      dragStartContent_ = content->anchoredPosition;
    }
    if (dragging_) {
      Vec2 before = content->anchoredPosition;
      // Computed from the start of the drag instead of summed per frame, so rounding does not
      // build up.
      content->anchoredPosition =
          dragStartContent_ + AxisMask(ScreenDeltaToUnits(space, now - dragStartScreen_));
      Vec2 off = ClampOffset();
      content->anchoredPosition += off;
      // Pulling back from an edge moves the content at once.
      dragStartContent_ += off;
      if (dt > 0) {
        Vec2 step = (content->anchoredPosition - before) / dt;
        // Smooths the speed: a 0.02 s frame blends in 20% of the newest step, and from 0.1 s up
        // the step is taken whole. Holding still before the release therefore drains the glide.
        velocity_ = Vec2::Lerp(velocity_, step, std::min(1.0f, dt * 10));
      }
    }
    return;
  }

  if (inertia && velocity_.SqrLength() > 0 && dt > 0) {
    content->anchoredPosition += AxisMask(velocity_ * dt);
    Vec2 off = ClampOffset();
    content->anchoredPosition += off;
    // Running into an edge stops that axis and leaves the other gliding.
    if (off.x != 0) velocity_.x = 0;
    if (off.y != 0) velocity_.y = 0;
    // The power makes slowing independent of frame rate: 0.135 leaves 13.5% of the speed after one
    // second. Decay alone would tail off very slowly, so speeds under 1 are cut to zero.
    velocity_ *= std::pow(std::clamp(decelerationRate, 0.0f, 1.0f), dt);
    if (velocity_.Length() < 1) velocity_ = {};
  } else {
    velocity_ = {};
    // Clamps at rest too, so content or a viewport that changes size is pulled back into range.
    Clamp();
  }
}

}  // namespace tellomi::ui
