// Grids: creation, cell access and its messages, regions, disks, statistics, copying, sorting.
#include "runner/data/Ds_Grid.h"

#include "tests/data/Ds_Fixture.h"
#include "tests/support/Allocation_Limit.h"

namespace data {
namespace {

using testing_support::DsTest;

// Cell values name their own position, so a misplaced cell shows up by its number: (1,1) holds 11
// and (0,1) holds 10. They stay distinct up to a width of 10.
class GridTest : public DsTest {
 protected:
  // A new grid whose cells are x + 10 * y.
  RValue Counting(int p_width, int p_height) {
    RValue grid = Call("ds_grid_create", {Num(p_width), Num(p_height)});
    for (int x = 0; x < p_width; ++x)
      for (int y = 0; y < p_height; ++y) Call("ds_grid_set", {grid, Num(x), Num(y), Num(x + 10 * y)});
    return grid;
  }
  double At(const RValue& p_grid, int p_x, int p_y) {
    return Real(Call("ds_grid_get", {p_grid, Num(p_x), Num(p_y)}));
  }
};

TEST_F(GridTest, Create_RefusesNegativeSizesAndAllowsEmpty) {
  const RValue* handle = nullptr;
  std::string error = LastError([&] { handle = &Call("ds_grid_create", {Num(-1), Num(3)}); });
  EXPECT_NE(error.find("ds_grid_create :: invalid ds_grid size (-1, 3)"), std::string::npos) << error;
  EXPECT_EQ(Index(*handle), -1);
  EXPECT_EQ(Call("ds_exists", {*handle, Num(5)}).val, 0);
  // A 0 by 0 grid is a valid container without cells, so even (0,0) is out of bounds. The message
  // calls it Grid 0, which shows that the refused creation above used up no index.
  RValue empty = Call("ds_grid_create", {Num(0), Num(0)});
  host::testing_support::LogCapture log;
  EXPECT_TRUE(script::IsUndefined(Call("ds_grid_get", {empty, Num(0), Num(0)})));
  EXPECT_NE(log.Captured().find("Grid 0, index out of bounds reading [0,0] - size is [0,0]"),
            std::string::npos);
}

TEST_F(GridTest, Cells_OutOfBoundsPrintAndChangeNothing) {
  RValue grid = Counting(2, 2);
  host::testing_support::LogCapture log;
  // Column 2 is the first one past a width of 2, so this checks the exact edge, while the next
  // call goes past the height. Each prints one message, hence the count of 2.
  Call("ds_grid_set", {grid, Num(2), Num(0), Num(9)});
  Call("ds_grid_add", {grid, Num(0), Num(5), Num(9)});
  EXPECT_EQ(log.CountOf("Grid 0, index out of bounds writing"), 2u) << log.Captured();
  // The post form returns the value from before the write, here 1 + 10 * 1, and leaves 7; the pre
  // form returns the value just written.
  EXPECT_EQ(Real(Call("ds_grid_set_post", {grid, Num(1), Num(1), Num(7)})), 11);
  EXPECT_EQ(Real(Call("ds_grid_set_pre", {grid, Num(1), Num(1), Num(8)})), 8);
  EXPECT_EQ(At(grid, 1, 1), 8);
}

// Storage the memory manager refuses is reported; the grid then reads and writes no cell it
// does not have, and a refused resize keeps the cells it had.
TEST_F(GridTest, RefusedStorageIsNeverReadOrWritten) {
  RValue kept = Counting(2, 2);
  const RValue* made = nullptr;
  {
    ::testing_support::AllocationLimit limit(1 << 20);
    // A million cells against a limit of 1,048,576 bytes would leave about one byte a cell, far
    // less than an RValue takes, so the request must fail.
    EXPECT_NE(LastError([&] {
                made = &Call("ds_grid_create", {Num(1000), Num(1000)});
              }).find("Memory allocation failed"),
              std::string::npos);
    EXPECT_NE(LastError([&] {
                Call("ds_grid_resize", {kept, Num(1000), Num(1000)});
              }).find("Memory allocation failed"),
              std::string::npos);
  }
  // The refused creation still returned a handle. Its grid has to count as having no cells: if it
  // kept the size 1000 by 1000, the calls below would pass the bounds check and touch storage that
  // was never obtained.
  RValue empty = *made;
  host::testing_support::LogCapture log;
  EXPECT_TRUE(script::IsUndefined(Call("ds_grid_get", {empty, Num(0), Num(0)})));
  Call("ds_grid_set", {empty, Num(0), Num(0), Num(1)});
  Call("ds_grid_set_post", {empty, Num(1), Num(1), Num(1)});
  EXPECT_EQ(log.CountOf("index out of bounds"), 3u) << log.Captured();
  // The new size may be taken over only once the new storage exists; here the old size and the old
  // cells both survive.
  EXPECT_EQ(Real(Call("ds_grid_width", {kept})), 2);
  EXPECT_EQ(At(kept, 1, 1), 11);
}

TEST_F(GridTest, CellOps_FollowTheKinds) {
  RValue grid = Call("ds_grid_create", {Num(1), Num(1)});
  // Adding joins two strings and sums two numbers, but when the kinds differ the added value
  // replaces the cell: "a" plus 2 gives 2, and 2 plus "a" gives "a". Multiplying a string by a
  // number leaves the string alone.
  struct Case {
    RValue start;
    const char* op;
    RValue value;
    const char* text;  // expected string, or null for a number
    double number;
  } cases[] = {
      {Str("a"), "ds_grid_add", Str("b"), "ab", 0},      {Str("a"), "ds_grid_add", Num(2), nullptr, 2},
      {Num(2), "ds_grid_add", Str("a"), "a", 0},         {Str("a"), "ds_grid_multiply", Num(3), "a", 0},
      {Num(1.5), "ds_grid_add", Int64(3), nullptr, 4.5}, {Num(2), "ds_grid_multiply", Num(3), nullptr, 6},
  };
  for (const Case& c : cases) {
    Call("ds_grid_set", {grid, Num(0), Num(0), c.start});
    Call(c.op, {grid, Num(0), Num(0), c.value});
    const RValue& cell = Call("ds_grid_get", {grid, Num(0), Num(0)});
    if (c.text)
      EXPECT_EQ(Text(cell), c.text) << c.op;
    else
      EXPECT_EQ(Real(cell), c.number) << c.op;
  }
}

TEST_F(GridTest, Regions_AreClippedAndDisksCoverTheirCells) {
  RValue grid = Call("ds_grid_create", {Num(4), Num(4)});
  // The corners come in the wrong order and lie outside the grid. Ordered, they span x -3..5 and y
  // 2..5; clipped, 4 columns by 2 rows, so 8 cells of value 1.
  Call("ds_grid_set_region", {grid, Num(5), Num(5), Num(-3), Num(2), Num(1)});
  EXPECT_EQ(Real(Call("ds_grid_get_sum", {grid, Num(0), Num(0), Num(3), Num(3)})), 8);  // x 0..3, y 2..3
  EXPECT_EQ(At(grid, 0, 1), 0);
  struct Disk {
    double x, y, r;
    double covered;
  } disks[] = {{1.5, 1.5, 0, 0}, {1, 1, 0, 1}, {1, 1, 1, 5}};
  // Setting 1 into zeroed cells makes the sum a count of covered cells. Radius 0 at (1.5, 1.5)
  // meets no cell position, and at (1, 1) just that cell. Radius 1 adds the four neighbours at
  // distance exactly 1, so the edge belongs to the disk, while the diagonals at about 1.41 do not.
  // Each case needs its own grid, or earlier cells would be counted again.
  for (const Disk& d : disks) {
    RValue counted = Call("ds_grid_create", {Num(4), Num(4)});
    Call("ds_grid_set_disk", {counted, Num(d.x), Num(d.y), Num(d.r), Num(1)});
    EXPECT_EQ(Real(Call("ds_grid_get_sum", {counted, Num(0), Num(0), Num(3), Num(3)})), d.covered) << d.r;
  }
  // A disk far outside, or with a huge radius, stays inside the grid.
  Call("ds_grid_set_disk", {grid, Num(1e300), Num(-1e300), Num(5), Num(7)});
  // This radius takes in all 16 cells, each set to 2, which gives the sum of 32.
  Call("ds_grid_set_disk", {grid, Num(1), Num(1), Num(1e308), Num(2)});
  EXPECT_EQ(Real(Call("ds_grid_get_sum", {grid, Num(0), Num(0), Num(3), Num(3)})), 32);
}

TEST_F(GridTest, Statistics_SelectAndAverage) {
  RValue grid = Call("ds_grid_create", {Num(3), Num(1)});
  Call("ds_grid_set", {grid, Num(0), Num(0), Num(3)});
  Call("ds_grid_set", {grid, Num(1), Num(0), Str("x")});
  Call("ds_grid_set", {grid, Num(2), Num(0), Num(5)});
  {
    host::testing_support::LogCapture log;
    Call("ds_grid_get_max", {grid, Num(0), Num(0), Num(2), Num(0)});
    EXPECT_NE(log.Captured().find(
                  "Warning:: ds_grid_get_max called on grid with mix of strings and numerical values"),
              std::string::npos);
  }
  RValue mixed = Call("ds_grid_create", {Num(3), Num(1)});
  Call("ds_grid_set", {mixed, Num(0), Num(0), Num(2)});
  Call("ds_grid_set", {mixed, Num(1), Num(0), Str("4")});
  Call("ds_grid_set", {mixed, Num(2), Num(0), Int64(6)});
  EXPECT_EQ(Real(Call("ds_grid_get_disk_mean", {mixed, Num(1), Num(0), Num(1)})), 2);  // only the real counts
  // The same three cells average 2 by disk and 4 by region, so the region mean counts the Int64 6
  // that the disk mean passes over.
  EXPECT_EQ(Real(Call("ds_grid_get_mean", {mixed, Num(0), Num(0), Num(2), Num(0)})), 4);
  RValue ties = Call("ds_grid_create", {Num(3), Num(1)});
  Call("ds_grid_set", {ties, Num(0), Num(0), Num(1)});
  Call("ds_grid_set", {ties, Num(1), Num(0), Num(5)});
  Call("ds_grid_set", {ties, Num(2), Num(0), Num(5)});
  // Both column 1 and column 2 hold 5; the search returns the lower x. A value that is not found
  // gives -1.
  EXPECT_EQ(Real(Call("ds_grid_value_x", {ties, Num(0), Num(0), Num(2), Num(0), Num(5)})), 1);
  EXPECT_EQ(Real(Call("ds_grid_value_y", {ties, Num(0), Num(0), Num(2), Num(0), Num(9)})), -1);
  EXPECT_EQ(Real(Call("ds_grid_value_disk_exists", {ties, Num(0), Num(0), Num(0.5), Num(1)})), 1);
}

TEST_F(GridTest, GridRegion_OntoItselfDoesNotSmear) {
  RValue grid = Counting(4, 2);
  // Source and destination overlap, shifted by one column. Copying cell by cell from the left
  // would read columns already overwritten and spread column 0 over the grid. The fourth source
  // column would land at x 4 and is dropped, and column 0 is no destination, so it keeps its
  // values.
  Call("ds_grid_set_grid_region", {grid, grid, Num(0), Num(0), Num(3), Num(1), Num(1), Num(0)});
  for (int y = 0; y < 2; ++y) {
    EXPECT_EQ(At(grid, 0, y), 10 * y);
    for (int x = 1; x < 4; ++x) EXPECT_EQ(At(grid, x, y), x - 1 + 10 * y) << x << "," << y;
  }
  Call("ds_grid_add_grid_region",
       {grid, grid, Num(0), Num(0), Num(0), Num(0), Num(-5), Num(-5)});  // lands outside
  EXPECT_EQ(At(grid, 0, 0), 0);
}

TEST_F(GridTest, Resize_SortAndCopy) {
  RValue grid = Counting(3, 2);
  // The grid loses column 2 and gains row 2. Kept cells stay at their coordinates, so (1,1) is
  // still 11, and new cells start as 0.
  Call("ds_grid_resize", {grid, Num(2), Num(3)});
  EXPECT_EQ(At(grid, 1, 1), 11);
  EXPECT_EQ(At(grid, 1, 2), 0);
  EXPECT_EQ(Real(Call("ds_grid_width", {grid})), 2);
  Call("ds_grid_sort", {grid, Num(1), Num(0)});  // descending by column 1: rows 11, 1, 0
  EXPECT_EQ(At(grid, 1, 0), 11);
  // Whole rows move with their sort key: the 10 that stood beside the 11 has come to the top with
  // it.
  EXPECT_EQ(At(grid, 0, 0), 10);
  EXPECT_EQ(At(grid, 1, 2), 0);
  // Column 2 is one past the last. An ascending sort that did run would bring the 0 row to the
  // top, so the 11 shows that nothing moved.
  Call("ds_grid_sort", {grid, Num(2), Num(1)});  // a column equal to the width: nothing
  EXPECT_EQ(At(grid, 1, 0), 11);
  RValue copy = Call("ds_grid_create", {Num(1), Num(1)});
  // Copying replaces the size as well as the cells: the 1 by 1 target becomes 2 by 3.
  Call("ds_grid_copy", {copy, grid});
  EXPECT_EQ(Real(Call("ds_grid_height", {copy})), 3);
  EXPECT_EQ(At(copy, 0, 0), 10);
  RValue single = Call("ds_grid_create", {Num(1), Num(1)});
  Call("ds_grid_set", {single, Num(0), Num(0), Str("s")});
  Call("ds_grid_shuffle", {single});
  EXPECT_EQ(Text(Call("ds_grid_get", {single, Num(0), Num(0)})), "s");
}

TEST_F(GridTest, ToMpGrid_WithoutPlanningGridsIsAnInvalidDestination) {
  RValue grid = Counting(2, 2);
  EXPECT_NE(LastError([&] {
              Call("ds_grid_to_mp_grid", {grid, Num(0)});
            }).find("ds_grid_to_mp_grid :: Invalid source or destination grid"),
            std::string::npos);
}

}  // namespace
}  // namespace data
