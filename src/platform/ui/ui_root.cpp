/*
 * Finds where interface objects can be seen on screen, so a caller can point at them. VisibleRect
 * does the placing through PlaceUi and turns down whatever does not show; ScreenCenter and
 * TapPoints both go through it, so they agree on what counts as visible.
 */
#include "platform/ui/ui_root.h"

#include <algorithm>
#include <unordered_set>

#include "platform/scene/scene.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/selectable.h"

namespace tellomi::ui {

std::optional<RectF> UiRoot::VisibleRect(const GameObject& object) {
  if (object.IsDestroyed() || !object.ActiveInHierarchy()) return std::nullopt;
  UiPlacement p = PlaceUi(object);
  if (!p.canvas || !p.canvas->IsActiveAndEnabled()) return std::nullopt;
  RectF r = p.Visible();
  if (r.w <= 0 || r.h <= 0) return std::nullopt;
  return r;
}

std::optional<Vec2> UiRoot::ScreenCenter(const GameObject& object) {
  std::optional<RectF> r = VisibleRect(object);
  if (!r) return std::nullopt;
  // Centres on what is left after clipping: a 100 wide button cut to its right half (x 50, w 50)
  // gives 75, not 50.
  return Vec2{r->x + r->w * 0.5f, r->y + r->h * 0.5f};
}

std::vector<UiTapPoint> UiRoot::TapPoints(Scene& scene) {
  std::vector<std::pair<int, UiTapPoint>> found;
  std::unordered_set<const GameObject*> seen;
  for (Canvas* canvas : Canvas::RootCanvases(scene)) {
    std::vector<GameObject*> objects;
    for (Button* b : canvas->Object().GetComponentsInChildren<Button>())
      objects.push_back(&b->Object());
    for (Image* i : canvas->Object().GetComponentsInChildren<Image>())
      objects.push_back(&i->Object());
    for (GameObject* o : objects) {
      if (!seen.insert(o).second) continue;  // a button's own image
      std::optional<RectF> r = VisibleRect(*o);
      if (!r) continue;
      Vec2 centre{r->x + r->w * 0.5f, r->y + r->h * 0.5f};
      found.push_back({UiDrawOrder(*o), {"/" + o->Path(), centre, *r}});
    }
  }
  // Stable, so objects with equal draw order stay as collected: by canvas, buttons before images.
  std::stable_sort(found.begin(), found.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<UiTapPoint> out;
  for (auto& f : found) out.push_back(std::move(f.second));
  return out;
}

}  // namespace tellomi::ui
