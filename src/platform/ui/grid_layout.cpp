/*
 * Arranges child rects in equal cells. Layout collects the active children, asks CellCounts for
 * the grid's shape, optionally resizes its own rect to fit, then aligns the block and writes each
 * child's anchors, size and position. Child order decides the cell, so moving a sibling moves its
 * cell.
 */
#include "platform/ui/grid_layout.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/scene/game_object.h"
#include "platform/scene/registry.h"
#include "platform/ui/rect_transform.h"

namespace tellomi::ui {

TELLOMI_REGISTER_COMPONENT(GridLayout);

namespace {

// Rounds up for positive counts: 7 items in rows of 3 give (7 + 3 - 1) / 3 = 3 rows.
int CeilDiv(int a, int b) {
  return b > 0 ? (a + b - 1) / b : 0;
}

}  // namespace

void GridLayout::CellCounts(int count, Vec2 size, int& columns, int& rows) const {
  columns = rows = 0;
  if (count <= 0) return;
  int cols = 1, rws = 1;
  switch (constraint) {
    case GridConstraint::FixedColumnCount:
      cols = std::max(1, constraintCount);
      rws = CeilDiv(count, cols);
      break;
    case GridConstraint::FixedRowCount:
      rws = std::max(1, constraintCount);
      cols = CeilDiv(count, rws);
      break;
    case GridConstraint::Flexible:
      if (startAxis == GridAxis::Horizontal) {
        // N columns have N - 1 gaps, so one extra spacing makes the division exact: width 320,
        // cells 100 and spacing 10 give 330 / 110 = 3. The small term added before floor keeps a
        // rounding error from losing a column.
        float free = size.x - padding.left - padding.right + spacing.x;
        float step = cellSize.x + spacing.x;
        cols = step > 0 ? std::max(1, static_cast<int>(std::floor(free / step + 1e-4f))) : count;
        rws = CeilDiv(count, cols);
      } else {
        float free = size.y - padding.top - padding.bottom + spacing.y;
        float step = cellSize.y + spacing.y;
        rws = step > 0 ? std::max(1, static_cast<int>(std::floor(free / step + 1e-4f))) : count;
        cols = CeilDiv(count, rws);
      }
      break;
  }
  // Trims lines that would stay empty. Four children in 3 fixed columns, filled vertically, need 2
  // rows; two columns then hold them all, so columns drops from 3 to 2.
  if (startAxis == GridAxis::Horizontal) {
    columns = std::clamp(cols, 1, count);
    rows = std::clamp(rws, 1, CeilDiv(count, cols));
  } else {
    rows = std::clamp(rws, 1, count);
    columns = std::clamp(cols, 1, CeilDiv(count, rws));
  }
}

void GridLayout::Layout() {
  auto* self = GetComponent<RectTransform>();
  if (!self) return;
  std::vector<RectTransform*> items;
  for (GameObject* child : Object().Children())
    if (!child->IsDestroyed() && child->ActiveSelf())
      if (auto* rt = child->GetComponent<RectTransform>()) items.push_back(rt);
  int n = static_cast<int>(items.size());

  UiRect rect = self->Node().rect;
  int cols = 0, rows = 0;
  CellCounts(n, rect.Size(), cols, rows);
  // The last cell has no gap after it; the floor at zero covers an empty grid, where subtracting
  // the spacing would go negative.
  Vec2 cells{std::max(0.0f, cols * (cellSize.x + spacing.x) - spacing.x),
             std::max(0.0f, rows * (cellSize.y + spacing.y) - spacing.y)};
  Vec2 need{padding.left + padding.right + cells.x, padding.top + padding.bottom + cells.y};
  if (fitContent) {
    bool growsDown = constraint == GridConstraint::FixedColumnCount ||
                     (constraint == GridConstraint::Flexible && startAxis == GridAxis::Horizontal);
    // Adds the difference instead of assigning the size: need 460 against a height of 300 adds
    // 160, and a surplus shrinks the rect.
    if (growsDown)
      self->sizeDelta.y += need.y - rect.h;
    else
      self->sizeDelta.x += need.x - rect.w;
    // The alignment below must use the size after the change.
    rect = self->Node().rect;
  }

  Vec2 f = AlignFactors(childAlignment);
  // The block of cells sits in the space the padding leaves.
  float startX = padding.left + (rect.w - need.x) * f.x;
  float startY = padding.top + (rect.h - need.y) * f.y;
  int perMain = startAxis == GridAxis::Horizontal ? cols : rows;
  // An odd corner value mirrors columns, and 2 or more mirrors rows. With value 3 in a 3 by 2
  // grid, child 0 goes to column 2, row 1.
  int corner = static_cast<int>(startCorner);
  for (int i = 0; i < n; ++i) {
    int px = startAxis == GridAxis::Horizontal ? i % perMain : i / perMain;
    int py = startAxis == GridAxis::Horizontal ? i / perMain : i % perMain;
    if (corner % 2 == 1) px = cols - 1 - px;
    if (corner / 2 == 1) py = rows - 1 - py;
    float left = startX + px * (cellSize.x + spacing.x);
    float top = startY + py * (cellSize.y + spacing.y);
    RectTransform* c = items[i];
    c->anchorMin = c->anchorMax = {0, 1};
    c->sizeDelta = cellSize;
    // Offsets run down from the top-left anchor, hence the minus, and point at the pivot. A
    // centred pivot in a 100 by 100 cell at left 110, top 0 gives (160, -50).
    c->anchoredPosition = {left + c->pivot.x * cellSize.x, -(top + (1 - c->pivot.y) * cellSize.y)};
  }
}

}  // namespace tellomi::ui
