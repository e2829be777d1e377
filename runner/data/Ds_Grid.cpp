// CDS_Grid: cells, regions, disks and whole-grid operations.
#include "runner/data/Ds_Grid.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "runner/data/Ds_Table.h"
#include "runner/platform/Platform.h"
#include "runner/script/Script.h"

namespace data {

using script::RValueCopyConstruct;
using script::RValueFree;
using script::ValueKind;

namespace {

// Stores a grid of script values as one row-major array, the cell (x, y) at y * width + x, and
// runs single-cell, region, disk and whole-grid operations over it. Region and disk calls first
// reduce their arguments to a rectangle inside the grid, then hand each cell to a visitor that
// changes, compares or sums it. Writes that store a caller's value make the collector proxy first,
// then open a store scope, copy the value and only then free the old one. Sorting and shuffling
// move values as they are, without copying references.
constexpr size_t kJoinBufferSize = 1024;

// Compares the whole kind word, so a string carrying a nesting mark in bit 30 or 31 does not
// match.
bool IsStringKindWord(const RValue& p_value) {
  return p_value.kind == uint32_t(ValueKind::String);
}

double AsReal(const RValue& p_value) {
  return p_value.kind == uint32_t(ValueKind::Real) ? p_value.val : script::RValueToReal(p_value);
}

}  // namespace

// SetSize begins by releasing the current cells, so m_cells must already be null when this body
// runs.
CDS_Grid::CDS_Grid(int32_t p_width, int32_t p_height) {
  SetSize(p_width, p_height);
}

CDS_Grid::~CDS_Grid() {
  Free();
}

// Frees the values but leaves the array and the dimensions in place; the caller must then free or
// replace the array.
void CDS_Grid::ReleaseCells() {
  if (!m_cells) return;
  // Counted in 64 bits: a 50000 by 50000 grid has 2500000000 cells, more than an int32_t holds.
  int64_t count = int64_t(m_width) * m_height;
  for (int64_t i = 0; i < count; ++i) RValueFree(&m_cells[i]);
}

// Discards the old contents; Resize is the call that keeps them. The dimensions are recorded
// before the allocation, so a size below 1 or a refused allocation leaves m_cells null beside the
// requested size.
void CDS_Grid::SetSize(int32_t p_width, int32_t p_height) {
  ReleaseCells();
  script::MemFree(m_cells);
  m_cells = nullptr;
  m_width = p_width;
  m_height = p_height;
  if (p_width < 1 || p_height < 1) return;
  // Zeroed bytes are the real 0.
  m_cells =
      static_cast<RValue*>(script::MemAlloc(uint64_t(p_width) * uint64_t(p_height) * sizeof(RValue), true));
}

// The values go before the dimensions are reset, because ReleaseCells takes its cell count from
// them.
void CDS_Grid::Free() {
  ReleaseCells();
  script::MemFree(m_cells);
  m_cells = nullptr;
  m_width = 0;
  m_height = 0;
  m_proxy.Release();
}

// Writes outside the grid are dropped silently, unlike ApplyCell, which reports them.
void CDS_Grid::StoreCell(int32_t p_x, int32_t p_y, const RValue& p_value) {
  if (!Contains(p_x, p_y)) return;
  RValue* cell = &m_cells[Index(p_x, p_y)];
  // Must come before the scope: the scope pushes the proxy that exists at that moment, and this
  // call may be what creates it.
  NoteValue(p_value);
  StoreScope scope(m_proxy, p_value);
  // Copying before freeing matters when p_value is the cell itself or is kept alive only by it.
  RValue copy;
  RValueCopyConstruct(&copy, &p_value);
  RValueFree(cell);
  *cell = copy;
}

void CDS_Grid::Clear(const RValue& p_value) {
  if (!m_cells) return;
  for (int32_t x = 0; x < m_width; ++x)
    for (int32_t y = 0; y < m_height; ++y) StoreCell(x, y, p_value);
}

void CDS_Grid::Assign(const CDS_Grid& p_source) {
  // Without this test SetSize would free the very cells about to be copied.
  if (&p_source == this) return;
  SetSize(p_source.m_width, p_source.m_height);
  // Runs before the scope opens, so that the copies below are made with this grid's proxy on the
  // context stack.
  m_proxy.Follow(p_source.m_proxy, DsKind::Grid, this);
  if (!m_cells) return;
  StoreScope scope(m_proxy);
  int64_t count = int64_t(m_width) * m_height;
  // The new cells are zeroed and hold no references, so they can be constructed over without being
  // freed.
  for (int64_t i = 0; i < count; ++i) RValueCopyConstruct(&m_cells[i], &p_source.m_cells[i]);
}

// Keeps the overlap of the old and new sizes and fills the rest with 0. Going from 4x3 to 2x5
// keeps the left two columns of three rows. A new size below 1 drops every cell.
void CDS_Grid::Resize(int32_t p_width, int32_t p_height) {
  RValue* old_cells = m_cells;
  int32_t old_width = m_width;
  int32_t old_height = m_height;
  // Detaches the old array so that SetSize finds nothing to release; the values are still needed
  // for the copy and for the way back on failure.
  m_cells = nullptr;
  m_width = 0;
  m_height = 0;
  SetSize(p_width, p_height);
  if (p_width >= 1 && p_height >= 1 && !m_cells) {
    // The memory manager refused the new size (and reported it): the grid stays as it was.
    m_cells = old_cells;
    m_width = old_width;
    m_height = old_height;
    return;
  }
  if (old_cells && m_cells) {
    // Source cells are indexed with the old width, since the row stride changes: from width 4 to
    // width 2, cell (1, 2) moves from slot 9 to slot 5.
    int32_t width = std::min(old_width, m_width);
    int32_t height = std::min(old_height, m_height);
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x) StoreCell(x, y, old_cells[int64_t(y) * old_width + x]);
  }
  if (old_cells) {
    // StoreCell took its own references, so the old array's references are all released here,
    // including those of cells cut off.
    for (int64_t i = 0; i < int64_t(old_width) * old_height; ++i) RValueFree(&old_cells[i]);
    script::MemFree(old_cells);
  }
}

// Changes one cell in place. Set and a mixed Add share the store at the end; the other paths
// return early. Each path finishes reading p_value before it frees the cell, because
// ApplyGridRegion may pass the cell's own value.
void CDS_Grid::CellOp(GridOp p_op, RValue* p_cell, const RValue& p_value) {
  switch (p_op) {
    case GridOp::Set:
      break;
    case GridOp::Add:
      if (IsStringKindWord(*p_cell) && IsStringKindWord(p_value)) {
        char joined[kJoinBufferSize];
        // The join is cut to the buffer: longer texts keep their first 1023 bytes.
        std::snprintf(joined, sizeof(joined), "%s%s", p_cell->pString ? p_cell->pString->Text() : "",
                      p_value.pString ? p_value.pString->Text() : "");
        RValue text;
        script::RValueInitStringCopy(&text, joined);
        RValueFree(p_cell);
        *p_cell = text;
        return;
      }
      if (!script::IsKind(*p_cell, ValueKind::String) && !script::IsKind(p_value, ValueKind::String) &&
          !script::IsKind(*p_cell, ValueKind::Object) && !script::IsKind(p_value, ValueKind::Object)) {
        // The result is stored as a real, whatever kinds the two operands had.
        double sum = AsReal(*p_cell) + AsReal(p_value);
        RValueFree(p_cell);
        script::RValueInitReal(p_cell, sum);
        return;
      }
      break;  // mixed: as set
    case GridOp::Multiply: {
      // A string on either side leaves the cell unchanged, whereas a mixed Add replaces it.
      if (IsStringKindWord(*p_cell) || IsStringKindWord(p_value)) return;
      double product = AsReal(*p_cell) * AsReal(p_value);
      RValueFree(p_cell);
      script::RValueInitReal(p_cell, product);
      return;
    }
    default:
      return;
  }
  NoteValue(p_value);
  StoreScope scope(m_proxy, p_value);
  RValue copy;
  RValueCopyConstruct(&copy, &p_value);
  RValueFree(p_cell);
  *p_cell = copy;
}

// p_grid_index serves only the message. The separate test of m_cells covers a grid whose
// dimensions were recorded but whose storage was refused.
void CDS_Grid::ApplyCell(int32_t p_grid_index, GridOp p_op, int32_t p_x, int32_t p_y, const RValue& p_value) {
  if (!Contains(p_x, p_y) || !m_cells) {
    platform::ReleaseConsole().Output("Grid %d, index out of bounds writing [%d,%d] - size is [%d,%d]\n",
                                      p_grid_index, p_x, p_y, m_width, m_height);
    return;
  }
  CellOp(p_op, &m_cells[Index(p_x, p_y)], p_value);
}

// Accepts the corners in any order and returns inclusive bounds. On a 10x10 grid, (7, 2) to (3,
// 12) becomes columns 3 to 7 and rows 2 to 9. A region wholly outside gives a low bound above its
// high one, which ForRegion walks zero times.
CDS_Grid::Rect CDS_Grid::ClipRegion(int32_t p_x1, int32_t p_y1, int32_t p_x2, int32_t p_y2) const {
  if (!m_cells) return {0, 0, -1, -1};
  return {std::max(0, std::min(p_x1, p_x2)), std::max(0, std::min(p_y1, p_y2)),
          std::min(m_width - 1, std::max(p_x1, p_x2)), std::min(m_height - 1, std::max(p_y1, p_y2))};
}

CDS_Grid::Rect CDS_Grid::DiskBounds(double p_xc, double p_yc, double p_r) const {
  if (!m_cells || std::isnan(p_xc + p_yc + p_r)) return {0, 0, -1, -1};
  // Clamped in doubles first, so huge or infinite centres never overflow the integer bounds.
  auto clamp = [](double p_value, int32_t p_high) {
    // The range runs one step past the grid on both sides, so a distant disk stays empty: with
    // width 10, a finite centre far to the right gives a low bound of 11 against a high bound of
    // 9.
    return int32_t(std::clamp(p_value, -1.0, double(p_high) + 1.0));
  };
  return {std::max(0, clamp(std::floor(p_xc - p_r), m_width)),
          std::max(0, clamp(std::floor(p_yc - p_r), m_height)),
          std::min(m_width - 1, clamp(std::ceil(p_xc + p_r), m_width)),
          std::min(m_height - 1, clamp(std::ceil(p_yc + p_r), m_height))};
}

// Walks column by column, y fastest. It does no bounds check, so the rectangle must come from
// ClipRegion or DiskBounds. The order decides which of several equal cells Select and FindValue
// settle on.
template <typename Visit>
void CDS_Grid::ForRegion(const Rect& p_rect, Visit&& p_visit) {
  for (int32_t x = p_rect.x0; x <= p_rect.x1; ++x)
    for (int32_t y = p_rect.y0; y <= p_rect.y1; ++y) p_visit(x, y, m_cells[Index(x, y)]);
}

template <typename Visit>
void CDS_Grid::ForDisk(double p_xc, double p_yc, double p_r, Visit&& p_visit) {
  ForRegion(DiskBounds(p_xc, p_yc, p_r), [&](int32_t p_x, int32_t p_y, RValue& p_cell) {
    double dx = p_x - p_xc;
    double dy = p_y - p_yc;
    // The rim counts as inside. With centre (2, 2) and radius 1 the bounds cover nine cells, but
    // the corners have squared distance 2 and drop out, leaving five.
    if (dx * dx + dy * dy <= p_r * p_r) p_visit(p_x, p_y, p_cell);
  });
}

void CDS_Grid::ApplyRegion(GridOp p_op, int32_t p_x1, int32_t p_y1, int32_t p_x2, int32_t p_y2,
                           const RValue& p_value) {
  ForRegion(ClipRegion(p_x1, p_y1, p_x2, p_y2),
            [&](int32_t, int32_t, RValue& p_cell) { CellOp(p_op, &p_cell, p_value); });
}

void CDS_Grid::ApplyDisk(GridOp p_op, double p_xc, double p_yc, double p_r, const RValue& p_value) {
  ForDisk(p_xc, p_yc, p_r, [&](int32_t, int32_t, RValue& p_cell) { CellOp(p_op, &p_cell, p_value); });
}

// Applies p_op to each target cell with the matching source cell. The source's clipped top-left
// corner lands on (p_xpos, p_ypos), and targets outside this grid are skipped. p_source may be
// this grid.
void CDS_Grid::ApplyGridRegion(GridOp p_op, CDS_Grid& p_source, int32_t p_x1, int32_t p_y1, int32_t p_x2,
                               int32_t p_y2, int32_t p_xpos, int32_t p_ypos) {
  Rect source = p_source.ClipRegion(p_x1, p_y1, p_x2, p_y2);
  if (!m_cells || source.x0 > source.x1 || source.y0 > source.y1) return;
  m_proxy.Follow(p_source.m_proxy, DsKind::Grid, this);
  // Visit so that a source cell is read before the same grid overwrites it.
  bool right_to_left = p_xpos > source.x0;
  bool bottom_to_top = p_ypos > source.y0;
  int32_t columns = source.x1 - source.x0 + 1;
  int32_t rows = source.y1 - source.y0 + 1;
  for (int32_t column = 0; column < columns; ++column) {
    int32_t sx = right_to_left ? source.x1 - column : source.x0 + column;
    // Computed in 64 bits so that a large p_xpos cannot wrap round into a valid column.
    int64_t tx = int64_t(p_xpos) + sx - source.x0;
    if (tx < 0 || tx >= m_width) continue;
    for (int32_t row = 0; row < rows; ++row) {
      int32_t sy = bottom_to_top ? source.y1 - row : source.y0 + row;
      int64_t ty = int64_t(p_ypos) + sy - source.y0;
      if (ty < 0 || ty >= m_height) continue;
      RValue value = p_source.m_cells[p_source.Index(sx, sy)];  // borrowed: CellOp copies it first
      CellOp(p_op, &m_cells[Index(int32_t(tx), int32_t(ty))], value);
    }
  }
}

// Keeps a pointer to the best cell, which stays valid because the walk stores nothing. Either
// p_rect or the disk arguments are used, as p_disk says.
void CDS_Grid::Select(RValue* r_result, const char* p_warning, bool p_maximum, bool p_disk,
                      const Rect& p_rect, double p_xc, double p_yc, double p_r) {
  const RValue* best = nullptr;
  bool mixed = false;
  auto visit = [&](int32_t, int32_t, RValue& p_cell) {
    if (!best) {
      best = &p_cell;
      return;
    }
    // Compares each cell with the best so far and latches, so the warning appears at most once,
    // after the walk.
    if (script::BuiltinCheckingEnabled() && (IsStringKindWord(*best) != IsStringKindWord(p_cell)))
      mixed = true;
    int32_t order = script::RValueCompare(*best, p_cell, DsPrecision(), false);
    // The strict test keeps the earlier cell on a tie, including values that differ by less than
    // the epsilon.
    if (p_maximum ? order < 0 : order > 0) best = &p_cell;
  };
  if (p_disk)
    ForDisk(p_xc, p_yc, p_r, visit);
  else
    ForRegion(p_rect, visit);
  // With no cell visited, r_result keeps whatever the caller put there.
  if (!best) return;
  if (mixed) platform::ReleaseConsole().OutputError("%s", p_warning);
  script::RValueAssign(r_result, best);
}

void CDS_Grid::GetMax(RValue* r_result, int32_t p_x1, int32_t p_y1, int32_t p_x2, int32_t p_y2) {
  Select(r_result, "Warning:: ds_grid_get_max called on grid with mix of strings and numerical values\n",
         true, false, ClipRegion(p_x1, p_y1, p_x2, p_y2), 0, 0, 0);
}
void CDS_Grid::GetMin(RValue* r_result, int32_t p_x1, int32_t p_y1, int32_t p_x2, int32_t p_y2) {
  Select(r_result, "Warning:: ds_grid_get_min called on grid with mix of strings and numerical values\n",
         false, false, ClipRegion(p_x1, p_y1, p_x2, p_y2), 0, 0, 0);
}
void CDS_Grid::GetDiskMax(RValue* r_result, double p_xc, double p_yc, double p_r) {
  Select(r_result, "Warning:: ds_grid_get_max called on grid with mix of strings and numerical values\n",
         true, true, {}, p_xc, p_yc, p_r);
}
void CDS_Grid::GetDiskMin(RValue* r_result, double p_xc, double p_yc, double p_r) {
  Select(r_result, "Warning:: ds_grid_get_disk_min called on grid with mix of strings and numerical values\n",
         false, true, {}, p_xc, p_yc, p_r);
}

namespace {

// Sums with ArgumentToReal, which reads numeric strings and reports other kinds.
struct Tally {
  double sum = 0;
  int64_t count = 0;
};

}  // namespace

void CDS_Grid::GetSum(RValue* r_result, int32_t p_x1, int32_t p_y1, int32_t p_x2, int32_t p_y2) {
  Tally tally;
  ForRegion(ClipRegion(p_x1, p_y1, p_x2, p_y2), [&](int32_t, int32_t, RValue& p_cell) {
    tally.sum += script::ArgumentToReal(&p_cell, 0);
    ++tally.count;
  });
  script::RValueSetReal(r_result, tally.sum);
}

void CDS_Grid::GetMean(RValue* r_result, int32_t p_x1, int32_t p_y1, int32_t p_x2, int32_t p_y2) {
  Tally tally;
  ForRegion(ClipRegion(p_x1, p_y1, p_x2, p_y2), [&](int32_t, int32_t, RValue& p_cell) {
    tally.sum += script::ArgumentToReal(&p_cell, 0);
    ++tally.count;
  });
  // An empty region returns the sum, 0, instead of dividing by zero.
  script::RValueSetReal(r_result, tally.count ? tally.sum / double(tally.count) : tally.sum);
}

// Skips every cell whose kind word is not exactly Real, where GetSum passes each cell to
// ArgumentToReal.
void CDS_Grid::GetDiskSum(RValue* r_result, double p_xc, double p_yc, double p_r) {
  Tally tally;
  ForDisk(p_xc, p_yc, p_r, [&](int32_t, int32_t, RValue& p_cell) {
    if (p_cell.kind == uint32_t(ValueKind::Real)) tally.sum += p_cell.val;
  });
  script::RValueSetReal(r_result, tally.sum);
}

// Skipped cells do not enter the count either: 2, "a" and 4 average to 3.
void CDS_Grid::GetDiskMean(RValue* r_result, double p_xc, double p_yc, double p_r) {
  Tally tally;
  ForDisk(p_xc, p_yc, p_r, [&](int32_t, int32_t, RValue& p_cell) {
    if (p_cell.kind != uint32_t(ValueKind::Real)) return;
    tally.sum += p_cell.val;
    ++tally.count;
  });
  script::RValueSetReal(r_result, tally.count ? tally.sum / double(tally.count) : tally.sum);
}

CDS_Grid::Found CDS_Grid::FindValue(int32_t p_x1, int32_t p_y1, int32_t p_x2, int32_t p_y2,
                                    const RValue& p_value) {
  Found found;
  ForRegion(ClipRegion(p_x1, p_y1, p_x2, p_y2), [&](int32_t p_x, int32_t p_y, RValue& p_cell) {
    // The visitor cannot stop the walk, so later matches are ignored instead. Columns come first:
    // a match at (0, 3) wins over one at (1, 0).
    if (!found.exists && script::RValueCompare(p_cell, p_value, DsPrecision(), false) == 0)
      found = {true, p_x, p_y};
  });
  return found;
}

CDS_Grid::Found CDS_Grid::FindValueInDisk(double p_xc, double p_yc, double p_r, const RValue& p_value) {
  Found found;
  ForDisk(p_xc, p_yc, p_r, [&](int32_t p_x, int32_t p_y, RValue& p_cell) {
    if (!found.exists && script::RValueCompare(p_cell, p_value, DsPrecision(), false) == 0)
      found = {true, p_x, p_y};
  });
  return found;
}

namespace {

struct ColumnSort {
  const RValue* cells;
  int32_t width;
  int32_t column;
  int32_t direction;
};

// Receives two row numbers and compares those rows' cells in the sort column; a direction of -1
// reverses the order.
int CompareRows(const void* p_left, const void* p_right, void* p_context) {
  auto* sort = static_cast<const ColumnSort*>(p_context);
  const RValue& left =
      sort->cells[int64_t(*static_cast<const int32_t*>(p_left)) * sort->width + sort->column];
  const RValue& right =
      sort->cells[int64_t(*static_cast<const int32_t*>(p_right)) * sort->width + sort->column];
  return script::RValueCompare(left, right, DsPrecision(), false) * sort->direction;
}

}  // namespace

// Sorts row numbers first, then moves the rows. Column values 5, 1, 3 sorted ascending give rows
// {1, 2, 0}, so row 0 receives old row 1. The order of rows that compare equal is not guaranteed.
void CDS_Grid::SortByColumn(int32_t p_column, int32_t p_direction) {
  if (!m_cells || p_column < 0 || p_column >= m_width) return;
  std::vector<int32_t> rows(static_cast<size_t>(m_height));
  for (int32_t y = 0; y < m_height; ++y) rows[size_t(y)] = y;
  ColumnSort sort{m_cells, m_width, p_column, p_direction};
  qsort_r(rows.data(), rows.size(), sizeof(int32_t), CompareRows, &sort);
  // Rows move whole, as bytes: every value keeps its one reference.
  size_t row_bytes = size_t(m_width) * sizeof(RValue);
  // The rows are read from a full snapshot, as writing one in place may destroy a row still to be
  // moved.
  std::vector<unsigned char> copy(row_bytes * size_t(m_height));
  std::memcpy(copy.data(), static_cast<const void*>(m_cells), copy.size());
  for (int32_t y = 0; y < m_height; ++y)
    if (rows[size_t(y)] != y)
      std::memcpy(static_cast<void*>(&m_cells[Index(0, y)]),
                  copy.data() + row_bytes * size_t(rows[size_t(y)]), row_bytes);
}

// Makes eight random swaps per cell, 96 for a 4x3 grid. Each round draws four numbers even when
// both positions coincide and nothing is swapped.
void CDS_Grid::Shuffle() {
  if (!m_cells) return;
  int64_t rounds = int64_t(m_width) * m_height * 8;
  for (int64_t round = 0; round < rounds; ++round) {
    int32_t x1 = DsRandom(m_width);
    int32_t x2 = DsRandom(m_width);
    int32_t y1 = DsRandom(m_height);
    int32_t y2 = DsRandom(m_height);
    if (x1 == x2 && y1 == y2) continue;
    std::swap(m_cells[Index(x1, y1)], m_cells[Index(x2, y2)]);
  }
}

}  // namespace data
