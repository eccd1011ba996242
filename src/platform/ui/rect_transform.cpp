/*
 * Resolves anchored layout values into rects and maps them to screen pixels. PlaceUi climbs from
 * an object to its topmost enabled canvas, then comes back down, and each RectTransform on the way
 * turns its parent's node into its own through NodeIn. ScreenRect, Size and UiContains all rest on
 * that walk. Nothing is cached, so a changed field shows in the next query and each query pays for
 * the ancestors again.
 */
#include "platform/ui/rect_transform.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/core/screen.h"
#include "platform/scene/game_object.h"
#include "platform/scene/registry.h"
#include "platform/ui/canvas.h"
#include "platform/ui/scroll_list.h"

namespace tellomi::ui {

TELLOMI_REGISTER_COMPONENT(RectTransform);

// The y flip swaps top and bottom, and a negative scale swaps sides too, so the corners are sorted
// to keep width and height from going negative.
RectF UiSpace::ToScreen(const UiRect& r) const {
  Vec2 a = ToScreen(Vec2{r.x, r.y});
  Vec2 b = ToScreen(Vec2{r.XMax(), r.YMax()});
  float x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  return {x0, y0, std::max(a.x, b.x) - x0, std::max(a.y, b.y) - y0};
}

// An axis scaled to nearly zero has no inverse and yields 0 instead of a division by zero.
Vec2 UiSpace::ToUnits(Vec2 screen) const {
  return {std::fabs(sx) > kEpsilon ? (screen.x - ox) / sx : 0.0f,
          std::fabs(sy) > kEpsilon ? (oy - screen.y) / sy : 0.0f};
}

// The offset is shifted so the pivot keeps its screen position. With sx 2, ox 0, pivot 50 and
// scale 0.5, ox becomes 50 and sx 1, so unit 50 still lands on pixel 100.
UiSpace UiSpace::ScaledAbout(Vec2 pivot, Vec2 scale) const {
  UiSpace s = *this;
  s.sx = sx * scale.x;
  s.sy = sy * scale.y;
  s.ox = ox + sx * pivot.x * (1 - scale.x);
  s.oy = oy - sy * pivot.y * (1 - scale.y);
  return s;
}

UiRect LayoutRect(const UiRect& parent, const RectLayout& l) {
  Vec2 lo{parent.x + l.anchorMin.x * parent.w, parent.y + l.anchorMin.y * parent.h};
  Vec2 hi{parent.x + l.anchorMax.x * parent.w, parent.y + l.anchorMax.y * parent.h};
  // For a parent 200 wide at x 0, anchors 0 and 1, pivot 0.5 and sizeDelta -20, the size is 180,
  // the reference point 100 and the left edge 10.
  Vec2 size = (hi - lo) + l.sizeDelta;
  Vec2 ref{lo.x + (hi.x - lo.x) * l.pivot.x, lo.y + (hi.y - lo.y) * l.pivot.y};
  Vec2 pivotAt = ref + l.anchoredPosition;
  return {pivotAt.x - size.x * l.pivot.x, pivotAt.y - size.y * l.pivot.y, size.x, size.y};
}

UiNode RectTransform::NodeIn(const UiNode& parent) const {
  UiNode n;
  n.rect = LayoutRect(parent.rect, Layout());
  n.space = parent.space;
  Vec3 s = Object().GetTransform().LocalScale();
  // Scale goes into the space only. The rect stays unscaled, so children are laid out against the
  // unscaled size and still shrink or grow on screen.
  if (s.x != 1 || s.y != 1) {
    Vec2 at{n.rect.x + n.rect.w * pivot.x, n.rect.y + n.rect.h * pivot.y};
    n.space = parent.space.ScaledAbout(at, {s.x, s.y});
  }
  return n;
}

UiNode RectTransform::Node() const {
  return PlaceUi(Object()).node;
}

Vec2 RectTransform::ScreenCenter() const {
  RectF r = ScreenRect();
  return {r.x + r.w * 0.5f, r.y + r.h * 0.5f};
}

void RectTransform::SetSize(Vec2 size) {
  Vec2 now = Size();
  // The anchors' span does not change here, so adding the difference is enough: a rect 180 wide
  // with sizeDelta -20, asked for 150, ends with -50.
  sizeDelta += size - now;
}

void RectTransform::Place(Vec2 anchor, Vec2 position, Vec2 size) {
  anchorMin = anchorMax = pivot = anchor;
  anchoredPosition = position;
  sizeDelta = size;
}

void RectTransform::Stretch() {
  anchorMin = {0, 0};
  anchorMax = {1, 1};
  anchoredPosition = {};
  sizeDelta = {};
}

namespace {

UiNode ScreenNode() {
  UiNode n;
  n.rect = {0, 0, static_cast<float>(Screen().width), static_cast<float>(Screen().height)};
  // An origin at the screen height puts unit y 0 on the bottom edge.
  n.space = {1, 1, 0, static_cast<float>(Screen().height)};
  return n;
}

}  // namespace

RectF UiPlacement::Visible() const {
  RectF r = node.Screen();
  return clipped ? IntersectRects(r, clip) : r;
}

UiPlacement PlaceUi(const GameObject& object) {
  std::vector<const GameObject*> chain;
  for (const GameObject* o = &object; o; o = o->Parent()) chain.push_back(o);
  UiPlacement out;
  int top = -1;
  // Searched from the root end, so the outermost enabled canvas wins over nested ones.
  for (int i = static_cast<int>(chain.size()) - 1; i >= 0 && top < 0; --i) {
    Canvas* c = chain[i]->GetComponent<Canvas>();
    if (c && c->Enabled()) {
      top = i;
      out.canvas = c;
    }
  }
  // Without a canvas the chain is still laid out, against the whole screen, but no clips are
  // gathered.
  if (!out.canvas) {
    UiNode n = ScreenNode();
    for (int i = static_cast<int>(chain.size()) - 1; i >= 0; --i)
      if (auto* rt = chain[i]->GetComponent<RectTransform>()) n = rt->NodeIn(n);
    out.node = n;
    return out;
  }
  UiNode n = out.canvas->RootNode();
  // Starts one below the canvas, whose own place comes from RootNode. At this point n is still the
  // parent's node, so a list clips what is under it but not itself.
  for (int i = top - 1; i >= 0; --i) {
    auto* list = chain[i + 1]->GetComponent<ScrollList>();
    if (list && list->Enabled()) {
      RectF viewport = n.Screen();
      out.clip = out.clipped ? IntersectRects(out.clip, viewport) : viewport;
      out.clipped = true;
    }
    if (auto* rt = chain[i]->GetComponent<RectTransform>()) n = rt->NodeIn(n);
  }
  out.node = n;
  return out;
}

bool UiContains(const GameObject& object, Vec2 screen) {
  UiPlacement p = PlaceUi(object);
  // An object outside any enabled canvas is never hit, though it still has a rect.
  if (!p.canvas) return false;
  if (p.clipped && !RectContains(p.clip, screen)) return false;
  return RectContains(p.node.Screen(), screen);
}

bool RectContains(const RectF& r, Vec2 p) {
  return p.x >= r.x && p.x <= r.x + r.w && p.y >= r.y && p.y <= r.y + r.h;
}

RectF IntersectRects(const RectF& a, const RectF& b) {
  float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  float x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
  // Rects that only touch, or miss each other, give a zero size, never a negative one.
  if (x1 <= x0 || y1 <= y0) return {x0, y0, 0, 0};
  return {x0, y0, x1 - x0, y1 - y0};
}

RectI CoveringPixels(const RectF& r) {
  // Rounds outward: x 10.4 with width 5 covers pixels 10 to 16, so it becomes 6 wide.
  int x0 = static_cast<int>(std::floor(r.x)), y0 = static_cast<int>(std::floor(r.y));
  int x1 = static_cast<int>(std::ceil(r.x + r.w)), y1 = static_cast<int>(std::ceil(r.y + r.h));
  return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace tellomi::ui
