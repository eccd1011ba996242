#pragma once

#include "platform/scene/component.h"
#include "platform/ui/alignment.h"

namespace tellomi::ui {

enum class GridConstraint { Flexible = 0, FixedColumnCount = 1, FixedRowCount = 2 };
enum class GridCorner { UpperLeft = 0, UpperRight = 1, LowerLeft = 2, LowerRight = 3 };
enum class GridAxis { Horizontal = 0, Vertical = 1 };

struct UiPadding {
  float left = 0, right = 0, top = 0, bottom = 0;
  void Fields(FieldVisitor& v) {
    v("left", left);
    v("right", right);
    v("top", top);
    v("bottom", bottom);
  }
};

// Places the active children (those with a RectTransform) in a grid of equal cells, filling
// along startAxis from startCorner; the block of cells sits in the rect by childAlignment.
// Flexible fits as many columns as the width allows (rows, with a vertical start axis). With
// fitContent the rect grows along the axis the grid grows in, so a scroll list can use it as
// content. Lays out every LateUpdate and before drawing.
class GridLayout : public Component {
 public:
  Vec2 cellSize{100, 100};
  Vec2 spacing;
  GridConstraint constraint = GridConstraint::Flexible;
  int constraintCount = 2;
  GridCorner startCorner = GridCorner::UpperLeft;
  GridAxis startAxis = GridAxis::Horizontal;
  TextAnchor childAlignment = TextAnchor::UpperLeft;
  UiPadding padding;
  bool fitContent = false;

  void Fields(FieldVisitor& v) override {
    v("cellSize", cellSize);
    v("spacing", spacing);
    v("constraint", constraint);
    v("constraintCount", constraintCount);
    v("startCorner", startCorner);
    v("startAxis", startAxis);
    v("childAlignment", childAlignment);
    v("padding", padding);
    v("fitContent", fitContent);
  }
  void LateUpdate() override { Layout(); }

  void Layout();
  // Columns and rows used for `count` children in a rect of `size` canvas units.
  void CellCounts(int count, Vec2 size, int& columns, int& rows) const;
};

}  // namespace tellomi::ui
