#pragma once
// Motion grids: a rectangle of equal cells laid over the room, each free (0) or blocked (-1), in
// which a shortest path between two points through free cells is found by a breadth-first flood
// and written into a path asset.
//
// Cells are held column by column: cell (h, v) is at h * rows + v. During a search visited cells
// hold their distance label (the start 1, then one more per step); every label is reset to 0
// before the search returns, so outside a search only 0 and -1 occur.
//
// The grid table: a grid's id is its slot; creation takes the first empty slot, else appends one.
// Every routine that takes an id does nothing (or answers -1 or false) for an id that names no
// grid. The flood's queue is one ring buffer of the world, kept between searches (it starts at
// 4096 cells and doubles when a push would fill it), so searches are not re-entrant.
//
// Threads: main thread only.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace world {

class CInstance;

inline constexpr int32_t kGridFree = 0;
inline constexpr int32_t kGridBlocked = -1;

class CGrid {
 public:
  CGrid(int32_t p_left, int32_t p_top, int32_t p_columns, int32_t p_rows, int32_t p_cell_width,
        int32_t p_cell_height);

  [[nodiscard]] bool Contains(int32_t p_h, int32_t p_v) const {
    return p_h >= 0 && p_v >= 0 && p_h < columns && p_v < rows;
  }
  [[nodiscard]] int32_t& Cell(int32_t p_h, int32_t p_v) {
    return cells[size_t(p_h) * size_t(rows) + size_t(p_v)];
  }
  // Sets every cell the rectangle touches (corners in either order) to p_value.
  void SetRectangle(int32_t p_x1, int32_t p_y1, int32_t p_x2, int32_t p_y2, int32_t p_value);
  // Blocks the cells the instance covers: by its box, or, with p_precise (or for a rotated box
  // sprite without a mask), where its collision shape meets the cell.
  void AddInstance(CInstance& p_instance, bool p_precise);

  int32_t left, top;
  int32_t columns, rows;
  int32_t cell_width, cell_height;
  std::vector<int32_t> cells;
};

// The grid table (mp_grid_*). Sizes below 1 make a grid of no cells.
[[nodiscard]] int32_t GridCreate(int32_t p_left, int32_t p_top, int32_t p_columns, int32_t p_rows,
                                 int32_t p_cell_width, int32_t p_cell_height);
void GridDestroy(int32_t p_id);
[[nodiscard]] CGrid* GridGet(int32_t p_id);
void GridClearAll(int32_t p_id);
void GridSetCell(int32_t p_id, int32_t p_h, int32_t p_v, int32_t p_value);
// The cell's value; -1 for an unknown grid or a cell outside it.
[[nodiscard]] int32_t GridGetCell(int32_t p_id, int32_t p_h, int32_t p_v);
void GridSetRectangle(int32_t p_id, int32_t p_x1, int32_t p_y1, int32_t p_x2, int32_t p_y2, int32_t p_value);
// Finds a shortest path from (p_xs, p_ys) to (p_xg, p_yg) through free cells (with p_diagonal
// also diagonally, never cutting a blocked corner) and writes it into path p_path, a straight
// open path from the start point through the centres of the cells between to the goal point,
// every point at speed 100. False, the path untouched, when the path is missing, an end lies
// outside the grid or on a blocked cell, or no way exists.
[[nodiscard]] bool GridFindPath(int32_t p_id, int32_t p_path, int32_t p_xs, int32_t p_ys, int32_t p_xg,
                                int32_t p_yg, bool p_diagonal);
// Fills every cell's rectangle: red for a blocked cell, green for a free one.
void GridDraw(int32_t p_id);
// The number of grids, the highest id in use (-1 when none) and the table's slot count.
[[nodiscard]] int32_t GridStats(int32_t* out_highest, int32_t* out_slots);

}  // namespace world
