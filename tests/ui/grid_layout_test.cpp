/*
 * Lays out five children in a 500x500 grid and compares where their top left corners end up on the
 * screen. One test runs through constraint, start corner, axis and alignment; the other covers
 * padding, inactive children and a grid that fits its height to its content. Cells are 100 units
 * with gaps of 10, so neighbours are 110 apart.
 */
#include "platform/ui/grid_layout.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/scene/game_object.h"
#include "ui_fixture.h"

namespace tellomi::ui {
namespace {

class GridLayoutTest : public UiTest {
 protected:
  GridLayoutTest() {
    gridRect = Box("Grid", nullptr, 0, 0, 500, 500);
    grid = gridRect->Object().AddComponent<GridLayout>();
    grid->cellSize = {100, 100};
    grid->spacing = {10, 10};
    // The children start at 7x7 and in one place, so a size of 100 or a new position can only come
    // from the layout.
    for (int i = 0; i < 5; ++i)
      cells.push_back(Box("C" + std::to_string(i), &gridRect->Object(), 0, 0, 7, 7));
    cells[3]->pivot = {.5f, .5f};  // the pivot a child had must not matter
  }
  // Lays out first, then reads the corners. Inactive children are listed as well, though their
  // size isn't checked, so an index here matches the one in `cells`.
  std::vector<Vec2> TopLefts() {
    grid->Layout();
    std::vector<Vec2> out;
    for (auto* c : cells) {
      RectF r = c->ScreenRect();
      if (c->Object().ActiveSelf()) {
        EXPECT_FLOAT_EQ(r.w, 100);
        EXPECT_FLOAT_EQ(r.h, 100);
      }
      out.push_back({r.x, r.y});
    }
    return out;
  }
  RectTransform* gridRect = nullptr;
  GridLayout* grid = nullptr;
  std::vector<RectTransform*> cells;
};

TEST_F(GridLayoutTest, PlacesCellsByConstraintCornerAxisAndAlignment) {
  struct Case {
    const char* name;
    GridConstraint constraint;
    int count;
    GridCorner corner;
    GridAxis axis;
    TextAnchor align;
    std::vector<Vec2> want;
  };
  using C = GridConstraint;
  // Four columns need 4 * 100 + 3 * 10 = 430 and fit; five would need 540. The corner sets the
  // order inside the block of cells and the alignment places the block: centred, three columns
  // take 320, which leaves 90 on each side, and two rows take 210, which leaves 145.
  const Case cases[] = {
      {"flexible fits four columns",
       C::Flexible,
       0,
       GridCorner::UpperLeft,
       GridAxis::Horizontal,
       TextAnchor::UpperLeft,
       {{0, 0}, {110, 0}, {220, 0}, {330, 0}, {0, 110}}},
      {"two columns from the right",
       C::FixedColumnCount,
       2,
       GridCorner::UpperRight,
       GridAxis::Horizontal,
       TextAnchor::UpperLeft,
       {{110, 0}, {0, 0}, {110, 110}, {0, 110}, {110, 220}}},
      {"two columns from the bottom",
       C::FixedColumnCount,
       2,
       GridCorner::LowerLeft,
       GridAxis::Horizontal,
       TextAnchor::UpperLeft,
       {{0, 220}, {110, 220}, {0, 110}, {110, 110}, {0, 0}}},
      {"three columns centred",
       C::FixedColumnCount,
       3,
       GridCorner::UpperLeft,
       GridAxis::Horizontal,
       TextAnchor::MiddleCenter,
       {{90, 145}, {200, 145}, {310, 145}, {90, 255}, {200, 255}}},
      {"two rows down first",
       C::FixedRowCount,
       2,
       GridCorner::UpperLeft,
       GridAxis::Vertical,
       TextAnchor::UpperLeft,
       {{0, 0}, {0, 110}, {110, 0}, {110, 110}, {220, 0}}},
      {"lower right alignment",
       C::FixedColumnCount,
       2,
       GridCorner::UpperLeft,
       GridAxis::Horizontal,
       TextAnchor::LowerRight,
       {{290, 180}, {400, 180}, {290, 290}, {400, 290}, {290, 400}}},
  };
  // All cases share one grid, so each must set all five properties or it would inherit from the
  // one before.
  for (const auto& c : cases) {
    grid->constraint = c.constraint;
    grid->constraintCount = c.count;
    grid->startCorner = c.corner;
    grid->startAxis = c.axis;
    grid->childAlignment = c.align;
    std::vector<Vec2> got = TopLefts();
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_FLOAT_EQ(got[i].x, c.want[i].x) << c.name << " cell " << i;
      EXPECT_FLOAT_EQ(got[i].y, c.want[i].y) << c.name << " cell " << i;
    }
  }
}

TEST_F(GridLayoutTest, PaddingInactiveChildrenAndFittingTheContent) {
  grid->constraint = GridConstraint::FixedColumnCount;
  grid->constraintCount = 2;
  // The first number moves the cells right by 20, the third moves them down by 30, and the fourth
  // shows up below them once the height fits the content.
  grid->padding = {20, 0, 30, 40};
  cells[1]->Object().SetActive(false);
  std::vector<Vec2> got = TopLefts();
  EXPECT_EQ(got[0], (Vec2{20, 30}));
  EXPECT_EQ(got[2], (Vec2{130, 30})) << "the inactive cell leaves no gap";
  EXPECT_EQ(got[3], (Vec2{20, 140}));
  EXPECT_EQ(got[4], (Vec2{130, 140}));

  // Four active cells in two columns: two rows plus the padding.
  grid->fitContent = true;
  grid->Layout();
  EXPECT_FLOAT_EQ(gridRect->ScreenRect().h, 30 + 210 + 40);
  EXPECT_FLOAT_EQ(gridRect->ScreenRect().y, 0) << "grows down from its top pivot";
  cells[1]->Object().SetActive(true);
  // Layout isn't called by hand here. The fifth cell opens a third row, so the rows take 3 * 100 +
  // 2 * 10 = 320.
  scene.RunFrame(1.0 / 60);  // lays out in LateUpdate too
  EXPECT_FLOAT_EQ(gridRect->ScreenRect().h, 30 + 320 + 40);
}

}  // namespace
}  // namespace tellomi::ui
