// Motion grids: cells set by cell, rectangle and id; shortest paths through free cells, with and
// without diagonals, never cutting a blocked corner; and the refusals that leave the path alone.

#include "runner/world/Motion_Grid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "runner/data/Data.h"
#include "runner/world/Path_Class.h"
#include "runner/world/World_Builtins.h"
#include "tests/support/Builtin_Call.h"
#include "tests/world/World_Fixture.h"

namespace world {
namespace {

constexpr int32_t kCell = 10;

class MotionGridTest : public testing_support::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    // 5 x 5 cells of 10 x 10 from (0, 0); a wall down column 2 from row 0 to row 3.
    m_grid = GridCreate(0, 0, 5, 5, kCell, kCell);
    GridSetRectangle(m_grid, 20, 0, 29, 39, kGridBlocked);
    m_path = PathAdd();
  }
  // The cell of a path point.
  static int32_t CellOf(float p_coordinate) { return int32_t(std::floor(p_coordinate / kCell)); }

  // Every step of the path moves one cell (straight, or diagonally when allowed) and never
  // through a blocked cell or past a blocked corner.
  void ExpectWalkable(bool p_diagonal) {
    const CPath* path = PathGet(m_path);
    for (int32_t i = 1; i < path->GetNumber(); ++i) {
      const PathPoint a = path->GetPoint(i - 1), b = path->GetPoint(i);
      const int32_t ha = CellOf(a.x), va = CellOf(a.y), hb = CellOf(b.x), vb = CellOf(b.y);
      const int32_t dh = std::abs(hb - ha), dv = std::abs(vb - va);
      EXPECT_EQ(GridGetCell(m_grid, hb, vb), kGridFree) << "point " << i;
      EXPECT_LE(dh, 1) << "point " << i;
      EXPECT_LE(dv, 1) << "point " << i;
      if (dh == 1 && dv == 1) {
        EXPECT_TRUE(p_diagonal) << "a diagonal step at point " << i;
        EXPECT_EQ(GridGetCell(m_grid, hb, va), kGridFree) << "a cut corner at point " << i;
        EXPECT_EQ(GridGetCell(m_grid, ha, vb), kGridFree) << "a cut corner at point " << i;
      }
    }
  }

  int32_t m_grid = -1;
  int32_t m_path = -1;
};

TEST_F(MotionGridTest, CellsAreSetByCellAndRectangleAndReadBack) {
  for (int32_t v = 0; v < 5; ++v) EXPECT_EQ(GridGetCell(m_grid, 2, v), v < 4 ? kGridBlocked : kGridFree) << v;
  EXPECT_EQ(GridGetCell(m_grid, 1, 0), kGridFree);
  GridSetCell(m_grid, 0, 4, kGridBlocked);
  EXPECT_EQ(GridGetCell(m_grid, 0, 4), kGridBlocked);
  EXPECT_EQ(GridGetCell(m_grid, 5, 0), kGridBlocked) << "outside the grid reads blocked";
  EXPECT_EQ(GridGetCell(m_grid + 7, 0, 0), kGridBlocked) << "an unknown grid reads blocked";
  GridClearAll(m_grid);
  for (int32_t v = 0; v < 5; ++v) EXPECT_EQ(GridGetCell(m_grid, 2, v), kGridFree) << v;
}

TEST_F(MotionGridTest, ShortestPathsGoAroundTheWall) {
  struct Case {
    bool diagonal;
    int32_t points;  // the start, the cells passed and the goal
  };
  // Straight: down 4, across 4, up 4. Diagonal: the one gap at (2, 4) is entered and left
  // straight, as both diagonals into it would cut the wall's corner.
  for (const Case c : {Case{false, 13}, Case{true, 11}}) {
    ASSERT_TRUE(GridFindPath(m_grid, m_path, 5, 5, 45, 5, c.diagonal)) << c.diagonal;
    const CPath* path = PathGet(m_path);
    ASSERT_EQ(path->GetNumber(), c.points) << c.diagonal;
    EXPECT_EQ(path->GetPoint(0).x, 5);
    EXPECT_EQ(path->GetPoint(c.points - 1).x, 45);
    EXPECT_EQ(path->GetPoint(c.points - 1).y, 5);
    EXPECT_FALSE(path->GetClosed());
    ExpectWalkable(c.diagonal);
    // The search leaves no labels behind: every free cell reads free again.
    for (int32_t h = 0; h < 5; ++h)
      for (int32_t v = 0; v < 5; ++v) {
        const int32_t cell = GridGetCell(m_grid, h, v);
        EXPECT_TRUE(cell == kGridFree || cell == kGridBlocked) << h << "," << v << ": " << cell;
      }
    EXPECT_EQ(GridGetCell(m_grid, 0, 0), kGridFree);
  }
}

TEST_F(MotionGridTest, RefusedSearchesLeaveThePathAsItWas) {
  PathGet(m_path)->AddPoint(1, 2, 100);
  GridSetCell(m_grid, 2, 4, kGridBlocked);  // the wall is whole now
  struct Case {
    const char* what;
    int32_t grid, xs, ys, xg, yg;
  };
  const Case cases[] = {
      {"no way through", m_grid, 5, 5, 45, 5},      {"the goal blocked", m_grid, 5, 5, 25, 5},
      {"the start outside", m_grid, 55, 5, 5, 5},   {"the goal outside", m_grid, 5, 5, 5, 95},
      {"an unknown grid", m_grid + 3, 5, 5, 15, 5},
  };
  for (const Case& c : cases) {
    for (bool diagonal : {false, true})
      EXPECT_FALSE(GridFindPath(c.grid, m_path, c.xs, c.ys, c.xg, c.yg, diagonal)) << c.what;
    EXPECT_EQ(PathGet(m_path)->GetNumber(), 1) << c.what;
  }
  EXPECT_FALSE(GridFindPath(m_grid, m_path + 5, 5, 5, 15, 5, false)) << "a missing path";
  EXPECT_EQ(GridGetCell(m_grid, 0, 0), kGridFree) << "a failed flood leaves no labels";
}

TEST_F(MotionGridTest, DestroyedSlotsAreReusedFirst) {
  const int32_t second = GridCreate(0, 0, 2, 2, 8, 8);
  EXPECT_EQ(second, m_grid + 1);
  GridDestroy(m_grid);
  EXPECT_EQ(GridGet(m_grid), nullptr);
  EXPECT_EQ(GridCreate(0, 0, 1, 1, 8, 8), m_grid);
  int32_t highest = 0, slots = 0;
  EXPECT_EQ(GridStats(&highest, &slots), 2);
  EXPECT_EQ(highest, second);
  EXPECT_EQ(slots, 2);
}

class MotionGridBuiltinTest : public ::testing_support::BuiltinCallTestOn<testing_support::WorldTest> {
 protected:
  void SetUp() override {
    BuiltinCallTestOn::SetUp();
    RegisterGameFunctions();
  }
  void TearDown() override {
    data::DestroyAllDataStructures();
    BuiltinCallTestOn::TearDown();
  }
};

// mp_grid_to_ds_grid is registered with one argument and needs a second, the ds_grid: called with
// one, it has no destination and says so, whatever lies beyond the arguments it was given.
TEST_F(MotionGridBuiltinTest, ToDsGridWithoutItsSecondArgumentHasNoDestination) {
  const int32_t grid = GridCreate(0, 0, 2, 2, kCell, kCell);
  GridSetCell(grid, 1, 0, kGridBlocked);
  const int32_t destination = data::DsGridCreateSized(2, 2);
  for (int32_t x = 0; x < 2; ++x)
    for (int32_t y = 0; y < 2; ++y) data::DsGridStore(destination, x, y, Num(7));
  int32_t index = -1;
  ASSERT_TRUE(script::FindFunctionIndexByName("mp_grid_to_ds_grid", &index));
  script::RValue args[2] = {Num(grid), Num(destination)};
  script::RValue result = Undefined();
  const std::string error = LastError([&] {
    script::CurrentBuiltinScope current(script::BuiltinFunctionAt(index));
    script::BuiltinFunctionAt(index)->function(result, nullptr, nullptr, 1, args);
  });
  EXPECT_NE(error.find("Invalid source or destination grid"), std::string::npos) << error;
  for (int32_t x = 0; x < 2; ++x)
    for (int32_t y = 0; y < 2; ++y) EXPECT_EQ(data::DsGridCell(destination, x, y)->val, 7) << x << ", " << y;
  // With both arguments the cells are copied.
  Call("mp_grid_to_ds_grid", {Num(grid), Num(destination)});
  EXPECT_EQ(data::DsGridCell(destination, 1, 0)->val, kGridBlocked);
  EXPECT_EQ(data::DsGridCell(destination, 0, 0)->val, kGridFree);
}

}  // namespace
}  // namespace world
