#pragma once

#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_element.h"

namespace tellomi::ui {

// A viewport (its own rect) over a larger content rect that the pointer drags. A press on the
// list or on anything inside it starts tracking; past dragThreshold it scrolls, and a button
// under the finger then does not click. Content is kept inside: its top (left) edge may not
// come below (right of) the viewport's, nor its bottom (right) edge above (left of) it; content
// smaller than the viewport sticks to the top (left). After a release the content glides on,
// slowing by decelerationRate per second. Children are clipped to the viewport. Runs on
// unscaled time, so it works while the game is paused.
class ScrollList : public UiElement {
 public:
  RectTransform* content = nullptr;
  bool vertical = true;
  bool horizontal = false;
  bool inertia = true;
  float decelerationRate = 0.135f;
  float dragThreshold = 12;  // canvas units

  void Fields(FieldVisitor& v) override {
    v("content", content);
    v("vertical", vertical);
    v("horizontal", horizontal);
    v("inertia", inertia);
    v("decelerationRate", decelerationRate);
    v("dragThreshold", dragThreshold);
  }
  void OnDisable() override;
  void Update() override;

  // Moves the content by canvas units (y up), clamped.
  void ScrollBy(Vec2 delta);
  // 0..1 along each axis: 0 shows the start (top / left), 1 the end.
  Vec2 NormalizedPosition() const;
  void SetNormalizedPosition(Vec2 position);
  // The content offset needed to bring it back inside; zero when it is.
  Vec2 ClampOffset() const;
  void Clamp();

  bool IsDragging() const { return dragging_; }
  Vec2 Velocity() const { return velocity_; }
  void StopMovement() { velocity_ = {}; }

 private:
  Vec2 AxisMask(Vec2 v) const;
  void EndTracking();

  bool tracking_ = false;
  bool dragging_ = false;
  bool wasHeld_ = false;
  Vec2 pressScreen_;
  Vec2 dragStartScreen_;
  Vec2 dragStartContent_;
  Vec2 velocity_;  // canvas units per second
};

// The innermost enabled scroll list around an object (not the object itself); null if none.
ScrollList* ScrollListAround(const GameObject& object);

}  // namespace tellomi::ui
