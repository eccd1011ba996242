#pragma once

#include "platform/core/math.h"
#include "platform/render/draw_list.h"
#include "platform/scene/component.h"

namespace tellomi {
class GameObject;
}

namespace tellomi::ui {

class Canvas;

// A rect in canvas units with y up: (x, y) is the bottom-left corner. Layout values (anchors,
// pivot, anchoredPosition) use the same convention; only the final screen rects are y down.
struct UiRect {
  float x = 0, y = 0, w = 0, h = 0;
  float XMax() const { return x + w; }
  float YMax() const { return y + h; }
  Vec2 Size() const { return {w, h}; }
  Vec2 Center() const { return {x + w * 0.5f, y + h * 0.5f}; }
  bool operator==(const UiRect&) const = default;
};

// Canvas units to screen pixels (y down), per axis: the canvas scale and every element scale
// above (and including) the element.
struct UiSpace {
  float sx = 1, sy = 1, ox = 0, oy = 0;
  Vec2 ToScreen(Vec2 u) const { return {ox + sx * u.x, oy - sy * u.y}; }
  RectF ToScreen(const UiRect& r) const;
  // Screen pixels back to canvas units.
  Vec2 ToUnits(Vec2 screen) const;
  // This space with `scale` applied about `pivot` (canvas units).
  UiSpace ScaledAbout(Vec2 pivot, Vec2 scale) const;
};

// An element resolved down from its canvas: its layout rect and the space its rect (and its
// children's) map to the screen through.
struct UiNode {
  UiRect rect;
  UiSpace space;
  RectF Screen() const { return space.ToScreen(rect); }
};

struct RectLayout {
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 anchoredPosition;
  Vec2 sizeDelta{100, 100};
};

// The child's rect inside `parent`. The anchors are fractions of the parent rect; the pivot is
// a fraction of the child's own rect; anchoredPosition moves the pivot away from the anchor
// point (the anchors' rect at the pivot's fraction); sizeDelta adds to the anchors' span.
UiRect LayoutRect(const UiRect& parent, const RectLayout& layout);

// Position and size of a user-interface element relative to its parent's rect. The Transform's
// local scale (x, y) scales the element and its children about the pivot; its position and
// rotation are not used.
class RectTransform : public Component {
 public:
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 anchoredPosition;
  Vec2 sizeDelta{100, 100};

  void Fields(FieldVisitor& v) override {
    v("anchorMin", anchorMin);
    v("anchorMax", anchorMax);
    v("pivot", pivot);
    v("anchoredPosition", anchoredPosition);
    v("sizeDelta", sizeDelta);
  }

  RectLayout Layout() const { return {anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta}; }
  // This element inside an already resolved parent.
  UiNode NodeIn(const UiNode& parent) const;

  // Resolved through the parents up to the canvas (the whole screen when there is none).
  UiNode Node() const;
  RectF ScreenRect() const { return Node().Screen(); }
  Vec2 ScreenCenter() const;
  // Size in canvas units, without scale.
  Vec2 Size() const { return Node().rect.Size(); }

  // Changes sizeDelta so the rect gets this size in canvas units under its current parent.
  void SetSize(Vec2 size);
  void SetAnchors(Vec2 min, Vec2 max) {
    anchorMin = min;
    anchorMax = max;
  }
  // Anchors and pivot at one point, with the given size and offset.
  void Place(Vec2 anchor, Vec2 position, Vec2 size);
  // Fills the parent rect, inset by nothing.
  void Stretch();
};

// Where an object of the user interface is now.
struct UiPlacement {
  Canvas* canvas = nullptr;  // the root canvas; null when the object is under none
  UiNode node;
  bool clipped = false;   // inside a scroll list
  RectF clip;             // screen pixels: what the scroll lists around it let through
  RectF Visible() const;  // the screen rect, cut by the clip
};

UiPlacement PlaceUi(const GameObject& object);
// Inside the object's screen rect and every clip around it, on an enabled canvas.
bool UiContains(const GameObject& object, Vec2 screen);

bool RectContains(const RectF& r, Vec2 p);
RectF IntersectRects(const RectF& a, const RectF& b);
// The smallest whole-pixel rect that covers r.
RectI CoveringPixels(const RectF& r);

}  // namespace tellomi::ui
