#pragma once
// CDS_Grid: a width x height array of script values stored row by row (cell (x, y) is element
// y * width + x), with whole-region changes, region statistics, searches, a sort by column,
// shuffling, resizing and copying.
//
// Regions are given by two corners in any order and clipped to the grid; disks by a centre and
// a radius, clipped to their bounding square. Both are visited with x outer and y inner.
// A width or height below 1 means no cells: the numbers are kept, and every method reads and
// writes no cell.
//
// Storage rules as for every container (Ds_Containers.h). Main thread only.

#include <cstdint>

#include "runner/data/Ds_Containers.h"

namespace data {

// The cell step behind every set, add and multiply.
enum class GridOp : int32_t {
  Set = 1,
  Add = 2,
  Multiply = 3,
};

class CDS_Grid {
 public:
  CDS_Grid(int32_t p_width, int32_t p_height);
  ~CDS_Grid();
  CDS_Grid(const CDS_Grid&) = delete;
  CDS_Grid& operator=(const CDS_Grid&) = delete;

  // Every cell released; a size below 1 keeps no storage, otherwise every cell is the real 0.
  void SetSize(int32_t p_width, int32_t p_height);
  void Resize(int32_t p_width, int32_t p_height);
  void Free();
  void Clear(const RValue& p_value);
  void Assign(const CDS_Grid& p_source);

  // Inside the size and backed by storage (a size the memory manager refused has no cells).
  [[nodiscard]] bool Contains(int32_t p_x, int32_t p_y) const {
    return m_cells && p_x >= 0 && p_y >= 0 && p_x < m_width && p_y < m_height;
  }
  // The cell, or null outside the grid.
  [[nodiscard]] RValue* Cell(int32_t p_x, int32_t p_y) {
    return Contains(p_x, p_y) ? &m_cells[Index(p_x, p_y)] : nullptr;
  }
  // Stores a copy of p_value into a cell inside the grid (nothing outside it).
  void StoreCell(int32_t p_x, int32_t p_y, const RValue& p_value);

  // Out of bounds: the release console's writing message, nothing changes.
  void ApplyCell(int32_t p_grid_index, GridOp p_op, int32_t p_x, int32_t p_y, const RValue& p_value);
  void ApplyRegion(GridOp p_op, int32_t p_x1, int32_t p_y1, int32_t p_x2, int32_t p_y2,
                   const RValue& p_value);
  void ApplyDisk(GridOp p_op, double p_xc, double p_yc, double p_r, const RValue& p_value);
  void ApplyGridRegion(GridOp p_op, CDS_Grid& p_source, int32_t p_x1, int32_t p_y1, int32_t p_x2,
                       int32_t p_y2, int32_t p_xpos, int32_t p_ypos);

  // Selections leave r_result unchanged when the region or disk holds no cell.
  void GetMax(RValue* r_result, int32_t p_x1, int32_t p_y1, int32_t p_x2, int32_t p_y2);
  void GetMin(RValue* r_result, int32_t p_x1, int32_t p_y1, int32_t p_x2, int32_t p_y2);
  void GetDiskMax(RValue* r_result, double p_xc, double p_yc, double p_r);
  void GetDiskMin(RValue* r_result, double p_xc, double p_yc, double p_r);
  void GetSum(RValue* r_result, int32_t p_x1, int32_t p_y1, int32_t p_x2, int32_t p_y2);
  void GetMean(RValue* r_result, int32_t p_x1, int32_t p_y1, int32_t p_x2, int32_t p_y2);
  void GetDiskSum(RValue* r_result, double p_xc, double p_yc, double p_r);
  void GetDiskMean(RValue* r_result, double p_xc, double p_yc, double p_r);

  // The first cell equal to p_value: found, x and y (false, -1, -1 when none).
  struct Found {
    bool exists = false;
    int32_t x = -1;
    int32_t y = -1;
  };
  [[nodiscard]] Found FindValue(int32_t p_x1, int32_t p_y1, int32_t p_x2, int32_t p_y2,
                                const RValue& p_value);
  [[nodiscard]] Found FindValueInDisk(double p_xc, double p_yc, double p_r, const RValue& p_value);

  // p_direction: +1 ascending, -1 descending. A column outside the grid changes nothing.
  void SortByColumn(int32_t p_column, int32_t p_direction);
  void Shuffle();

  [[nodiscard]] int32_t Width() const { return m_width; }
  [[nodiscard]] int32_t Height() const { return m_height; }
  [[nodiscard]] bool HasCells() const { return m_cells != nullptr; }
  [[nodiscard]] const RValue* Cells() const { return m_cells; }
  [[nodiscard]] const ProxyHolder& Proxy() const { return m_proxy; }
  void NoteValue(const RValue& p_value) { m_proxy.NoteValue(p_value, DsKind::Grid, this); }

 private:
  struct Rect {
    int32_t x0, y0, x1, y1;  // inclusive; empty when x0 > x1 or y0 > y1
  };
  [[nodiscard]] int64_t Index(int32_t p_x, int32_t p_y) const { return int64_t(p_y) * m_width + p_x; }
  [[nodiscard]] Rect ClipRegion(int32_t p_x1, int32_t p_y1, int32_t p_x2, int32_t p_y2) const;
  [[nodiscard]] Rect DiskBounds(double p_xc, double p_yc, double p_r) const;
  // Calls p_visit(x, y, cell) for every cell of the region, or of the disk.
  template <typename Visit>
  void ForRegion(const Rect& p_rect, Visit&& p_visit);
  template <typename Visit>
  void ForDisk(double p_xc, double p_yc, double p_r, Visit&& p_visit);
  void CellOp(GridOp p_op, RValue* p_cell, const RValue& p_value);
  void Select(RValue* r_result, const char* p_warning, bool p_maximum, bool p_disk, const Rect& p_rect,
              double p_xc, double p_yc, double p_r);
  void ReleaseCells();

  RValue* m_cells = nullptr;
  int32_t m_width = 0;
  int32_t m_height = 0;
  ProxyHolder m_proxy;
};

}  // namespace data
