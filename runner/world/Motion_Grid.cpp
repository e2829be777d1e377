/*
 * Keeps a table of cell grids and finds routes through their free cells with a breadth-first
 * flood. GridFindPath labels the start cell, lets Flood spread rising labels outward through a
 * ring queue, then has WalkBack follow the falling labels from the goal while it adds points to a
 * path. Those points come out goal first, so the path is reversed at the end, and the labels are
 * wiped last because the walk reads them. Grids and queue both live in the world's state, so a
 * search empties the queue before its first push. Obstacles are put in beforehand, by rectangle,
 * by instance or cell by cell.
 */
#include "runner/world/Motion_Grid.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "runner/graphics/Graphics_Host.h"
#include "runner/sprite/Sprite.h"
#include "runner/world/Instance_Class.h"
#include "runner/world/Path_Class.h"
#include "runner/world/World.h"
#include "runner/world/World_State.h"

namespace world {

namespace {

constexpr int32_t kFirstQueueCapacity = 4096;
constexpr float kPathPointSpeed = 100;
constexpr uint32_t kBlockedColour = 0x0000FF;  // red
constexpr uint32_t kFreeColour = 0x008000;     // green
// Boxes are shrunk by this much before they are turned into cells, unless boxes are whole pixels.
constexpr float kBoxInset = 0.0001f;

detail::MotionGridState& Grids() {
  return World::State().motion_grids;
}

// --- The flood's queue ---------------------------------------------------------------------------

void QueueClear() {
  // Only the indices are reset; the storage keeps its size, so later searches reuse what an
  // earlier one grew.
  detail::GridQueue& queue = Grids().queue;
  queue.head = queue.tail = queue.count = 0;
}

// Grows when a push would fill the ring (one slot always stays empty), keeping the order.
void QueuePush(int32_t p_cell) {
  detail::GridQueue& queue = Grids().queue;
  const int32_t capacity = int32_t(queue.cells.size());
  // With 4096 slots the push that finds 4095 cells waiting doubles the ring to 8192. The very
  // first push finds capacity 0 and takes this branch too; count is 0 then, so the copy loop below
  // never reaches its modulo by zero.
  if (queue.count + 1 >= capacity) {
    std::vector<int32_t> grown(capacity == 0 ? kFirstQueueCapacity : size_t(capacity) * 2);
    for (int32_t i = 0; i < queue.count; ++i)
      grown[size_t(i)] = queue.cells[size_t((queue.head + i) % capacity)];
    queue.cells.swap(grown);
    // The copy laid the waiting cells out from slot 0 in queue order, so head and tail must be
    // restarted to match.
    queue.head = 0;
    queue.tail = queue.count;
  }
  queue.cells[size_t(queue.tail)] = p_cell;
  queue.tail = (queue.tail + 1) % int32_t(queue.cells.size());
  ++queue.count;
}

// The queue must not be empty: nothing is checked here, and Flood tests the count before each
// call.
int32_t QueuePop() {
  detail::GridQueue& queue = Grids().queue;
  const int32_t cell = queue.cells[size_t(queue.head)];
  queue.head = (queue.head + 1) % int32_t(queue.cells.size());
  --queue.count;
  return cell;
}

// --- The search ----------------------------------------------------------------------------------

struct CellPlace {
  // Column and row of a cell, or a step between two cells when used as an offset.
  int32_t h, v;
};

// The neighbour offsets in the order cells are labelled: left, right, up, down, then the
// diagonals down-left, up-left, down-right, up-right, each allowed only when both of its
// straight neighbours were.
constexpr CellPlace kStraight[4] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
// A diagonal step with the two straight steps that flank it. For example {{-1, 1}, 0, 3} goes
// down-left and needs entries 0 (left) and 3 (down) of kStraight.
struct Diagonal {
  CellPlace step;
  int32_t horizontal;  // the straight neighbours it needs, as indices of kStraight
  int32_t vertical;
};
constexpr Diagonal kFloodDiagonals[4] = {{{-1, 1}, 0, 3}, {{-1, -1}, 0, 2}, {{1, 1}, 1, 3}, {{1, -1}, 1, 2}};
// The walk back tries the diagonals down-left, down-right, up-left, up-right.
constexpr Diagonal kWalkDiagonals[4] = {{{-1, 1}, 0, 3}, {{1, 1}, 1, 3}, {{-1, -1}, 0, 2}, {{1, -1}, 1, 2}};

// Labels each reached cell with its step count from the start, a diagonal step counting as one
// like a straight one. A cell is labelled at the moment it is queued and only free cells are
// taken, so none is queued twice and the loop ends even when the goal can't be reached.
void Flood(CGrid& r_grid, CellPlace p_goal, bool p_diagonal, bool* out_found) {
  *out_found = false;
  while (Grids().queue.count > 0) {
    const int32_t cell = QueuePop();
    // Undoes h * rows + v: with 10 rows, index 34 is column 3, row 4. Rows can't be 0 here, since
    // only cells inside the grid are queued.
    const CellPlace at{cell / r_grid.rows, cell % r_grid.rows};
    // Stopping here can leave cells in the queue; the next search clears them.
    if (at.h == p_goal.h && at.v == p_goal.v) {
      *out_found = true;
      return;
    }
    const int32_t label = r_grid.Cell(at.h, at.v) + 1;
    bool qualified[4] = {};
    auto visit = [&](CellPlace p_step) {
      const int32_t h = at.h + p_step.h, v = at.v + p_step.v;
      if (!r_grid.Contains(h, v) || r_grid.Cell(h, v) != kGridFree) return false;
      r_grid.Cell(h, v) = label;
      QueuePush(h * r_grid.rows + v);
      return true;
    };
    // A straight neighbour qualifies for the diagonals when it is inside and free (even if it
    // was labelled just now by this cell).
    for (int32_t i = 0; i < 4; ++i) {
      const int32_t h = at.h + kStraight[i].h, v = at.v + kStraight[i].v;
      // Must be read before visit, which labels the cell and would make it look taken.
      qualified[i] = r_grid.Contains(h, v) && r_grid.Cell(h, v) == kGridFree;
      visit(kStraight[i]);
    }
    if (!p_diagonal) continue;
    for (const Diagonal& diagonal : kFloodDiagonals)
      if (qualified[diagonal.horizontal] && qualified[diagonal.vertical]) visit(diagonal.step);
  }
}

// From the goal back to the start along falling labels, adding the centre of each cell passed
// (the start's excepted).
void WalkBack(CGrid& r_grid, CPath& r_path, CellPlace p_start, CellPlace p_goal, bool p_diagonal) {
  // Starting on the goal cell without adding its centre leaves room for the exact goal point,
  // which the caller has already added. When start and goal share a cell the loop doesn't run at
  // all.
  CellPlace at = p_goal;
  while (at.h != p_start.h || at.v != p_start.v) {
    // A goal labelled 7 is six steps away: the walk passes labels 6 down to 2, adding five
    // centres, and stops at label 1, the start.
    const int32_t wanted = r_grid.Cell(at.h, at.v) - 1;
    auto labelled = [&](CellPlace p_step) {
      const int32_t h = at.h + p_step.h, v = at.v + p_step.v;
      return r_grid.Contains(h, v) && r_grid.Cell(h, v) == wanted;
    };
    // Looser than the flood's test, which wants a cell still free: by now the flanking cells may
    // carry labels, so only blocked ones are refused.
    auto open = [&](CellPlace p_step) {
      const int32_t h = at.h + p_step.h, v = at.v + p_step.v;
      return r_grid.Contains(h, v) && r_grid.Cell(h, v) != kGridBlocked;
    };
    // The first match wins, so a straight step is preferred to a diagonal one with the same label.
    const CellPlace* next = nullptr;
    for (const CellPlace& step : kStraight)
      if (!next && labelled(step)) next = &step;
    if (!next && p_diagonal)
      for (const Diagonal& diagonal : kWalkDiagonals)
        if (!next && labelled(diagonal.step) && open(kStraight[diagonal.horizontal]) &&
            open(kStraight[diagonal.vertical]))
          next = &diagonal.step;
    if (!next) return;  // cannot happen after a flood that reached the goal
    at = {at.h + next->h, at.v + next->v};
    if (at.h == p_start.h && at.v == p_start.v) break;
    // The centre in room coordinates: column 2 of 32-wide cells with left 0 gives 64 + 16 = 80.
    r_path.AddPoint(float(at.h * r_grid.cell_width + r_grid.left) + float(r_grid.cell_width) * 0.5f,
                    float(at.v * r_grid.cell_height + r_grid.top) + float(r_grid.cell_height) * 0.5f,
                    kPathPointSpeed);
  }
}

// Blocked cells are negative and so survive; only positive labels go back to free.
void ResetLabels(CGrid& r_grid) {
  for (int32_t& cell : r_grid.cells)
    if (cell > 0) cell = kGridFree;
}

}  // namespace

// --- CGrid ---------------------------------------------------------------------------------------

CGrid::CGrid(int32_t p_left, int32_t p_top, int32_t p_columns, int32_t p_rows, int32_t p_cell_width,
             int32_t p_cell_height)
    : left(p_left),
      top(p_top),
      columns(std::max(p_columns, 0)),
      rows(std::max(p_rows, 0)),
      cell_width(p_cell_width),
      cell_height(p_cell_height),
      cells(size_t(columns) * size_t(rows), kGridFree) {}

void CGrid::SetRectangle(int32_t p_x1, int32_t p_y1, int32_t p_x2, int32_t p_y2, int32_t p_value) {
  if (cell_width == 0 || cell_height == 0) return;
  // Both ends are inclusive and clamped to the grid. With left 0 and 32-wide cells, x from 40 to
  // 100 covers columns 1 to 3. A rectangle wholly past the right edge gives h1 above h2, and
  // nothing is written.
  const int32_t h1 = std::max((std::min(p_x1, p_x2) - left) / cell_width, 0);
  const int32_t h2 = std::min((std::max(p_x1, p_x2) - left) / cell_width, columns - 1);
  const int32_t v1 = std::max((std::min(p_y1, p_y2) - top) / cell_height, 0);
  const int32_t v2 = std::min((std::max(p_y1, p_y2) - top) / cell_height, rows - 1);
  for (int32_t h = h1; h <= h2; ++h)
    for (int32_t v = v1; v <= v2; ++v) Cell(h, v) = p_value;
}

void CGrid::AddInstance(CInstance& p_instance, bool p_precise) {
  if (cell_width == 0 || cell_height == 0) return;
  // Without the inset a box from 32 to 64 over 32-wide cells would also claim column 2, because 64
  // / 32 is 2; pulled in to 63.9999 it stays in column 1.
  const float inset = sprite::GetCollisionSettings().inclusive_bounds ? 0.0f : kBoxInset;
  // The box fields read below have to be current for the instance's present position.
  p_instance.RefreshBoundingBox(true);
  const int32_t h1 = std::max(int32_t((p_instance.bbox_left + inset - float(left)) / float(cell_width)), 0);
  const int32_t h2 =
      std::min(int32_t((p_instance.bbox_right - inset - float(left)) / float(cell_width)), columns - 1);
  const int32_t v1 = std::max(int32_t((p_instance.bbox_top + inset - float(top)) / float(cell_height)), 0);
  const int32_t v2 =
      std::min(int32_t((p_instance.bbox_bottom - inset - float(top)) / float(cell_height)), rows - 1);
  // A rotated box sprite without a mask of its own is tested by its shape, never by its box.
  const sprite::CSprite* own = sprite::FindSpriteByIndex(p_instance.sprite_index);
  // Here the box only narrows down which cells to try; the collision test then decides for each
  // one.
  const bool by_shape = p_precise || (p_instance.mask_index < 0 && own &&
                                      own->collision_kind == sprite::CollisionKind::RotatedRectangle);
  for (int32_t h = h1; h <= h2; ++h)
    for (int32_t v = v1; v <= v2; ++v) {
      int32_t& cell = Cell(h, v);
      if (!by_shape) {
        cell = kGridBlocked;
        continue;
      }
      // An already blocked cell can't change, so the costlier shape test is skipped.
      if (cell == kGridBlocked) continue;
      // The tested rectangle ends one pixel short of the next cell: a 32-wide cell at 32 is tested
      // from 32 to 63.
      const float x1 = float(h * cell_width + left), y1 = float(v * cell_height + top);
      if (p_instance.CollisionRectangle(x1, y1, x1 + float(cell_width) - 1, y1 + float(cell_height) - 1,
                                        true))
        cell = kGridBlocked;
    }
}

// --- The table -----------------------------------------------------------------------------------

int32_t GridCreate(int32_t p_left, int32_t p_top, int32_t p_columns, int32_t p_rows, int32_t p_cell_width,
                   int32_t p_cell_height) {
  std::vector<std::unique_ptr<CGrid>>& grids = Grids().grids;
  auto grid = std::make_unique<CGrid>(p_left, p_top, p_columns, p_rows, p_cell_width, p_cell_height);
  // Reusing an emptied slot keeps other ids unchanged: with slots 0 to 2 and slot 1 destroyed, the
  // next grid gets id 1.
  const auto empty = std::find(grids.begin(), grids.end(), nullptr);
  if (empty != grids.end()) {
    *empty = std::move(grid);
    return int32_t(empty - grids.begin());
  }
  grids.push_back(std::move(grid));
  return int32_t(grids.size()) - 1;
}

// The table keeps ownership, so the pointer is good only until the grid is destroyed. Table growth
// moves the owning pointers, not the grids themselves.
CGrid* GridGet(int32_t p_id) {
  std::vector<std::unique_ptr<CGrid>>& grids = Grids().grids;
  return p_id >= 0 && size_t(p_id) < grids.size() ? grids[size_t(p_id)].get() : nullptr;
}

void GridDestroy(int32_t p_id) {
  // The slot is emptied, not erased, since erasing would shift the ids of later grids. A second
  // destroy finds null and does nothing.
  if (GridGet(p_id)) Grids().grids[size_t(p_id)].reset();
}

void GridClearAll(int32_t p_id) {
  if (CGrid* grid = GridGet(p_id)) std::fill(grid->cells.begin(), grid->cells.end(), kGridFree);
}

void GridSetCell(int32_t p_id, int32_t p_h, int32_t p_v, int32_t p_value) {
  CGrid* grid = GridGet(p_id);
  if (grid && grid->Contains(p_h, p_v)) grid->Cell(p_h, p_v) = p_value;
}

int32_t GridGetCell(int32_t p_id, int32_t p_h, int32_t p_v) {
  CGrid* grid = GridGet(p_id);
  return grid && grid->Contains(p_h, p_v) ? grid->Cell(p_h, p_v) : kGridBlocked;
}

void GridSetRectangle(int32_t p_id, int32_t p_x1, int32_t p_y1, int32_t p_x2, int32_t p_y2, int32_t p_value) {
  if (CGrid* grid = GridGet(p_id)) grid->SetRectangle(p_x1, p_y1, p_x2, p_y2, p_value);
}

bool GridFindPath(int32_t p_id, int32_t p_path, int32_t p_xs, int32_t p_ys, int32_t p_xg, int32_t p_yg,
                  bool p_diagonal) {
  CGrid* grid = GridGet(p_id);
  CPath* path = PathGet(p_path);
  if (!grid || !path || grid->cell_width == 0 || grid->cell_height == 0) return false;
  const CellPlace start{(p_xs - grid->left) / grid->cell_width, (p_ys - grid->top) / grid->cell_height};
  const CellPlace goal{(p_xg - grid->left) / grid->cell_width, (p_yg - grid->top) / grid->cell_height};
  if (!grid->Contains(start.h, start.v) || !grid->Contains(goal.h, goal.v)) return false;
  if (grid->Cell(start.h, start.v) == kGridBlocked || grid->Cell(goal.h, goal.v) == kGridBlocked)
    return false;
  // The start counts from 1 because 0 means free and unvisited; its neighbours become 2.
  grid->Cell(start.h, start.v) = 1;
  QueueClear();
  QueuePush(start.h * grid->rows + start.v);
  bool found = false;
  Flood(*grid, goal, p_diagonal, &found);
  if (found) {
    // The path is emptied only once a way is known, so a failed search leaves its old points
    // alone.
    path->Clear();
    path->SetKind(uint32_t(PathKind::Straight));
    path->SetClosed(false);
    // Built from the goal back, then turned around.
    path->AddPoint(float(p_xg), float(p_yg), kPathPointSpeed);
    WalkBack(*grid, *path, start, goal, p_diagonal);
    path->AddPoint(float(p_xs), float(p_ys), kPathPointSpeed);
    path->Reverse();
  }
  // Needed after a failed search too, since leftover labels would count as taken cells in the next
  // flood.
  ResetLabels(*grid);
  return found;
}

void GridDraw(int32_t p_id) {
  CGrid* grid = GridGet(p_id);
  graphics::Graphics* graphics = graphics::Graphics::Get();
  if (!grid || !graphics) return;
  for (int32_t h = 0; h < grid->columns; ++h)
    for (int32_t v = 0; v < grid->rows; ++v) {
      // Only -1 draws as blocked; any other value gets the free colour.
      const uint32_t colour = grid->Cell(h, v) == kGridBlocked ? kBlockedColour : kFreeColour;
      const uint32_t colours[4] = {colour, colour, colour, colour};
      const float x = float(grid->left + h * grid->cell_width), y = float(grid->top + v * grid->cell_height);
      graphics->draw.RectangleColour(x, y, x + float(grid->cell_width), y + float(grid->cell_height), colours,
                                     false);
    }
}

int32_t GridStats(int32_t* out_highest, int32_t* out_slots) {
  const std::vector<std::unique_ptr<CGrid>>& grids = Grids().grids;
  int32_t count = 0, highest = -1;
  for (size_t i = 0; i < grids.size(); ++i)
    if (grids[i]) {
      ++count;
      // Slots are visited in rising order, so the last live one leaves the highest id. Slots
      // holding grid, empty, grid, empty give count 2, highest 2 and 4 slots.
      highest = int32_t(i);
    }
  if (out_highest) *out_highest = highest;
  if (out_slots) *out_slots = int32_t(grids.size());
  return count;
}

// Hands the live count out through a pointer as well; each of the three pointers may be null.
void MotionGridCounts(int32_t* out_live, int32_t* out_highest, int32_t* out_slots) {
  const int32_t live = GridStats(out_highest, out_slots);
  if (out_live) *out_live = live;
}

}  // namespace world
