#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/ui/rect_transform.h"

namespace tellomi {
class Scene;
}

namespace tellomi::ui {

// The scale that fits a reference layout onto a screen: 2^lerp(log2 of the width ratio, log2 of
// the height ratio, match). match 0 keeps the reference width, 1 the reference height.
float CanvasScaleFactor(Vec2 screen, Vec2 reference, float matchWidthOrHeight);

// Root of a screen-space overlay. Its rect is the whole screen, in canvas units of
// screen / ScaleFactor(); a RectTransform on the canvas object itself is ignored. Canvases are
// drawn after the world in sortOrder (tree order among equals); inside one, later objects in
// the tree are drawn on top. A canvas under another canvas is part of the outer one.
class Canvas : public Component {
 public:
  int sortOrder = 0;
  Vec2 referenceResolution{1080, 1920};
  float matchWidthOrHeight = 0;

  ~Canvas() override;
  void Fields(FieldVisitor& v) override {
    v("sortOrder", sortOrder);
    v("referenceResolution", referenceResolution);
    v("matchWidthOrHeight", matchWidthOrHeight);
  }
  void OnEnable() override;
  void OnDisable() override;

  // Screen pixels per canvas unit, for the current Screen().
  float ScaleFactor() const;
  // The canvas rect in canvas units.
  Vec2 Size() const;
  UiNode RootNode() const;
  // No enabled canvas above it.
  bool IsRoot() const;

  // Enabled, active root canvases of the scene in drawing order.
  static std::vector<Canvas*> RootCanvases(Scene& scene);

 private:
  friend void RebuildUiOrder(Scene& scene);
  friend int UiDrawOrder(const GameObject& object);
  std::unordered_map<const GameObject*, int> order_;
  int64_t orderFrame_ = -1;
};

// The topmost enabled canvas above the object (or on it); null when there is none.
Canvas* RootCanvasOf(const GameObject& object);

// Drawing order of a UI object across all canvases: larger is drawn later, so on top. -1 when
// the object is under no canvas. Numbers hold for one frame and are rebuilt on the first
// question of the next (or by RebuildUiOrder).
int UiDrawOrder(const GameObject& object);
void RebuildUiOrder(Scene& scene);

}  // namespace tellomi::ui
