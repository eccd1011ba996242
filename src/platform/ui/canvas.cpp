/*
 * Keeps a list of the enabled canvases, turns the screen size into canvas units and numbers
 * objects for drawing order. UiDrawOrder finds the outermost canvas of an object and looks the
 * object up in that canvas's map. An old frame stamp or a missing object makes RebuildUiOrder
 * renumber the scene's root canvases in one run, so numbers from different canvases can be
 * compared.
 */
#include "platform/ui/canvas.h"

#include <algorithm>
#include <cmath>

#include "platform/core/screen.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"

namespace tellomi::ui {

TELLOMI_REGISTER_COMPONENT(Canvas);

namespace {

// Enabled canvases of every scene; few, so a list does.
std::vector<Canvas*>& EnabledCanvases() {
  static std::vector<Canvas*> list;
  return list;
}

// Sibling indices from the root down. Vectors compare element by element, so a parent {0} sorts
// before its child {0, 2}, and both before {1}.
std::vector<int> TreePosition(const GameObject& o) {
  std::vector<int> path;
  for (const GameObject* p = &o; p; p = p->Parent()) path.push_back(p->SiblingIndex());
  std::reverse(path.begin(), path.end());
  return path;
}

// Numbers a parent before its children and finishes one child's subtree before the next sibling. A
// destroyed child is skipped with all below it.
void Number(const GameObject& o, int& next, std::unordered_map<const GameObject*, int>& out) {
  out[&o] = next++;
  for (GameObject* child : o.Children())
    if (!child->IsDestroyed()) Number(*child, next, out);
}

}  // namespace

float CanvasScaleFactor(Vec2 screen, Vec2 reference, float match) {
  if (screen.x <= 0 || screen.y <= 0 || reference.x <= 0 || reference.y <= 0) return 1;
  float logW = std::log2(screen.x / reference.x);
  float logH = std::log2(screen.y / reference.y);
  float t = Clamp01(match);
  // Blending logarithms treats doubling and halving as equal steps. A 2160x1920 screen with a
  // 1080x1920 reference gives logs 1 and 0; match 0.5 yields 2^0.5, about 1.41.
  return std::exp2(logW + (logH - logW) * t);
}

Canvas::~Canvas() {
  std::erase(EnabledCanvases(), this);
}

void Canvas::OnEnable() {
  EnabledCanvases().push_back(this);
  orderFrame_ = -1;
}

void Canvas::OnDisable() {
  std::erase(EnabledCanvases(), this);
}

float Canvas::ScaleFactor() const {
  Vec2 screen{static_cast<float>(Screen().width), static_cast<float>(Screen().height)};
  return CanvasScaleFactor(screen, referenceResolution, matchWidthOrHeight);
}

Vec2 Canvas::Size() const {
  float s = ScaleFactor();
  return {Screen().width / s, Screen().height / s};
}

UiNode Canvas::RootNode() const {
  float s = ScaleFactor();
  UiNode n;
  n.rect = {0, 0, Screen().width / s, Screen().height / s};
  n.space = {s, s, 0, static_cast<float>(Screen().height)};
  return n;
}

bool Canvas::IsRoot() const {
  for (const GameObject* o = Object().Parent(); o; o = o->Parent()) {
    Canvas* c = o->GetComponent<Canvas>();
    if (c && c->Enabled()) return false;
  }
  return true;
}

std::vector<Canvas*> Canvas::RootCanvases(Scene& scene) {
  std::vector<std::pair<Canvas*, std::vector<int>>> found;
  for (Canvas* c : EnabledCanvases())
    if (&c->GetScene() == &scene && c->IsActiveAndEnabled() && c->IsRoot())
      found.emplace_back(c, TreePosition(c->Object()));
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
    if (a.first->sortOrder != b.first->sortOrder) return a.first->sortOrder < b.first->sortOrder;
    return a.second < b.second;
  });
  std::vector<Canvas*> out;
  for (auto& f : found) out.push_back(f.first);
  return out;
}

Canvas* RootCanvasOf(const GameObject& object) {
  Canvas* top = nullptr;
  for (const GameObject* o = &object; o; o = o->Parent()) {
    Canvas* c = o->GetComponent<Canvas>();
    // No early exit: a later hit is higher in the tree and replaces the earlier one, which leaves
    // the outermost canvas.
    if (c && c->Enabled()) top = c;
  }
  return top;
}

void RebuildUiOrder(Scene& scene) {
  int64_t frame = scene.GetClock().FrameCount();
  int next = 0;
  for (Canvas* c : Canvas::RootCanvases(scene)) {
    c->order_.clear();
    c->orderFrame_ = frame;
    // next carries on from canvas to canvas, so everything in a later canvas gets larger numbers.
    Number(c->Object(), next, c->order_);
  }
}

int UiDrawOrder(const GameObject& object) {
  Canvas* c = RootCanvasOf(object);
  if (!c || !c->IsActiveAndEnabled()) return -1;
  Scene& scene = object.GetScene();
  if (c->orderFrame_ != scene.GetClock().FrameCount()) RebuildUiOrder(scene);
  auto it = c->order_.find(&object);
  if (it == c->order_.end()) {
    // Made or moved here since the numbers were taken.
    RebuildUiOrder(scene);
    it = c->order_.find(&object);
    if (it == c->order_.end()) return -1;
  }
  return it->second;
}

}  // namespace tellomi::ui
