// The ds_grid built-ins. Main thread only; no lock.
#include "runner/data/Ds_Builtins.h"
#include "runner/data/Ds_Grid.h"
#include "runner/data/Ds_Table.h"
#include "runner/data/Ds_Text.h"
#include "runner/platform/Platform.h"
#include "runner/script/Script.h"

namespace data {

using script::ArgumentToInt32;
using script::ArgumentToReal;
using script::RValue;

namespace {

int32_t I(RValue* p_args, int32_t p_index) {
  return ArgumentToInt32(p_args, p_index);
}
double R(RValue* p_args, int32_t p_index) {
  return ArgumentToReal(p_args, p_index);
}

// The result first becomes a grid handle with index -1 and gets the real index only if
// DsGridCreateSized returns 0 or more, so a refused creation hands the script a grid-tagged handle
// to no slot.
DS_BUILTIN(ds_grid_create) {
  int32_t width = I(p_args, 0);
  int32_t height = I(p_args, 1);
  script::RValueFree(&r_result);
  InitDsHandle(&r_result, kTagDsGrid, -1);
  int32_t index = DsGridCreateSized(width, height);
  if (index >= 0) InitDsHandle(&r_result, kTagDsGrid, index);
}

DS_BUILTIN(ds_grid_destroy) {
  int32_t index = -1;
  if (!ArgumentToGrid(p_args, 0, &index)) return;
  CDS_Grid* grid = Ds().grids.slots[index];
  // The slot is emptied before the delete, so a table lookup made while the destructor runs finds
  // no grid instead of one half torn down.
  Ds().grids.slots[index] = nullptr;
  delete grid;
}

DS_BUILTIN(ds_grid_copy) {
  CDS_Grid* target = ArgumentToGrid(p_args, 0);
  // The source argument is looked at only once the target has been found.
  CDS_Grid* source = target ? ArgumentToGrid(p_args, 1) : nullptr;
  if (source) target->Assign(*source);
}

DS_BUILTIN(ds_grid_resize) {
  if (CDS_Grid* grid = ArgumentToGrid(p_args, 0)) grid->Resize(I(p_args, 1), I(p_args, 2));
}

// When the handle names no grid, r_result stays as the caller passed it. The other reading
// built-ins of this group keep the same rule.
DS_BUILTIN(ds_grid_width) {
  if (CDS_Grid* grid = ArgumentToGrid(p_args, 0)) script::RValueSetReal(&r_result, grid->Width());
}

DS_BUILTIN(ds_grid_height) {
  if (CDS_Grid* grid = ArgumentToGrid(p_args, 0)) script::RValueSetReal(&r_result, grid->Height());
}

DS_BUILTIN(ds_grid_clear) {
  if (CDS_Grid* grid = ArgumentToGrid(p_args, 0)) grid->Clear(p_args[1]);
}

// The store of ds_grid_set and its two siblings; p_guarded tests the bounds first.
enum class SetResult { None, Pre, Post };

// Finds the grid, checks the position and stores argument 3. Pre returns the new value and Post
// the one it replaced, like ++x and x++: with 5 in the cell and 7 being stored, Pre gives 7, Post
// gives 5 and None leaves r_result alone.
void GridSet(RValue& r_result, RValue* p_args, SetResult p_result, bool p_guarded) {
  int32_t index = -1;
  CDS_Grid* grid = ArgumentToGrid(p_args, 0, &index);
  if (!grid) return;
  int32_t x = I(p_args, 1);
  int32_t y = I(p_args, 2);
  // The guard decides only whether a message is written. With p_guarded false an outside position
  // falls through to the null check on the cell below and is dropped silently.
  if (p_guarded && !grid->Contains(x, y)) {
    platform::ReleaseConsole().Output("Grid %d, index out of bounds writing [%d,%d] - size is [%d,%d]\n",
                                      index, x, y, grid->Width(), grid->Height());
    return;
  }
  RValue* cell = grid->Cell(x, y);
  if (!cell) return;  // the unguarded variant still never writes outside the cells
  // The old value has to be taken before StoreCell, which overwrites the cell this pointer refers
  // to.
  if (p_result == SetResult::Post) script::RValueAssign(&r_result, cell);
  grid->StoreCell(x, y, p_args[3]);
  // The result comes from the argument, not from the cell, so it needs no second lookup after the
  // store.
  if (p_result == SetResult::Pre) script::RValueAssign(&r_result, &p_args[3]);
}

// Cell() does the bounds test for both variants, and both return undefined outside the grid. The
// guarded one also writes the message with the grid's index and size.
void GridGet(RValue& r_result, RValue* p_args, bool p_guarded) {
  int32_t index = -1;
  CDS_Grid* grid = ArgumentToGrid(p_args, 0, &index);
  if (!grid) return;
  int32_t x = I(p_args, 1);
  int32_t y = I(p_args, 2);
  RValue* cell = grid->Cell(x, y);
  if (!cell) {
    if (p_guarded)
      platform::ReleaseConsole().Output("Grid %d, index out of bounds reading [%d,%d] - size is [%d,%d]\n",
                                        index, x, y, grid->Width(), grid->Height());
    script::RValueSetUndefined(&r_result);
    return;
  }
  ReturnStoredValue(&r_result, *cell);
}

DS_BUILTIN(ds_grid_set_pre) {
  GridSet(r_result, p_args, SetResult::Pre, true);
}
DS_BUILTIN(ds_grid_set_post) {
  GridSet(r_result, p_args, SetResult::Post, true);
}

// No bounds test is made here: ApplyCell does its own, and the table index is passed along because
// its message needs it, the grid object being unaware of its own slot.
void Cell(RValue* p_args, GridOp p_op) {
  int32_t index = -1;
  if (CDS_Grid* grid = ArgumentToGrid(p_args, 0, &index))
    grid->ApplyCell(index, p_op, I(p_args, 1), I(p_args, 2), p_args[3]);
}
DS_BUILTIN(ds_grid_add) {
  Cell(p_args, GridOp::Add);
}
DS_BUILTIN(ds_grid_multiply) {
  Cell(p_args, GridOp::Multiply);
}

// Arguments 1 to 4 are the two corners x1, y1, x2, y2 and argument 5 is the value. The value is
// handed over unconverted, so the grid method decides what each kind of value means for the
// operation.
void CellRegion(RValue* p_args, GridOp p_op) {
  if (CDS_Grid* grid = ArgumentToGrid(p_args, 0))
    grid->ApplyRegion(p_op, I(p_args, 1), I(p_args, 2), I(p_args, 3), I(p_args, 4), p_args[5]);
}
DS_BUILTIN(ds_grid_set_region) {
  CellRegion(p_args, GridOp::Set);
}
DS_BUILTIN(ds_grid_add_region) {
  CellRegion(p_args, GridOp::Add);
}
DS_BUILTIN(ds_grid_multiply_region) {
  CellRegion(p_args, GridOp::Multiply);
}

// Centre and radius are read as reals, so a centre such as (2.5, 2.5) between cells keeps its
// fraction. A disk takes one number less than a region, which puts the value at argument 4, not 5.
void Disk(RValue* p_args, GridOp p_op) {
  if (CDS_Grid* grid = ArgumentToGrid(p_args, 0))
    grid->ApplyDisk(p_op, R(p_args, 1), R(p_args, 2), R(p_args, 3), p_args[4]);
}
DS_BUILTIN(ds_grid_set_disk) {
  Disk(p_args, GridOp::Set);
}
DS_BUILTIN(ds_grid_add_disk) {
  Disk(p_args, GridOp::Add);
}
DS_BUILTIN(ds_grid_multiply_disk) {
  Disk(p_args, GridOp::Multiply);
}

// Argument 0 is the grid that is changed and argument 1 the one that is read. Arguments 2 to 5 are
// the source corners and 6 and 7 the position in the target, which makes the 8 arguments given in
// the table.
void GridRegion(RValue* p_args, GridOp p_op) {
  CDS_Grid* grid = ArgumentToGrid(p_args, 0);
  CDS_Grid* source = grid ? ArgumentToGrid(p_args, 1) : nullptr;
  if (source)
    grid->ApplyGridRegion(p_op, *source, I(p_args, 2), I(p_args, 3), I(p_args, 4), I(p_args, 5), I(p_args, 6),
                          I(p_args, 7));
}
DS_BUILTIN(ds_grid_set_grid_region) {
  GridRegion(p_args, GridOp::Set);
}
DS_BUILTIN(ds_grid_add_grid_region) {
  GridRegion(p_args, GridOp::Add);
}
DS_BUILTIN(ds_grid_multiply_grid_region) {
  GridRegion(p_args, GridOp::Multiply);
}

using RegionStat = void (CDS_Grid::*)(RValue*, int32_t, int32_t, int32_t, int32_t);
using DiskStat = void (CDS_Grid::*)(RValue*, double, double, double);

// The type of the member pointer picks the overload: GetSum takes four int32_t and lands here,
// GetDiskSum takes three doubles and lands in the one below. This works while each of these method
// names has a single signature in CDS_Grid; a second, matching the other form, would make the
// calls ambiguous.
void Stat(RValue& r_result, RValue* p_args, RegionStat p_stat) {
  if (CDS_Grid* grid = ArgumentToGrid(p_args, 0))
    (grid->*p_stat)(&r_result, I(p_args, 1), I(p_args, 2), I(p_args, 3), I(p_args, 4));
}
// The disk form: centre x, centre y and radius from arguments 1 to 3, none of them rounded to
// whole cells.
void Stat(RValue& r_result, RValue* p_args, DiskStat p_stat) {
  if (CDS_Grid* grid = ArgumentToGrid(p_args, 0))
    (grid->*p_stat)(&r_result, R(p_args, 1), R(p_args, 2), R(p_args, 3));
}
DS_BUILTIN(ds_grid_get_sum) {
  Stat(r_result, p_args, &CDS_Grid::GetSum);
}
DS_BUILTIN(ds_grid_get_max) {
  Stat(r_result, p_args, &CDS_Grid::GetMax);
}
DS_BUILTIN(ds_grid_get_min) {
  Stat(r_result, p_args, &CDS_Grid::GetMin);
}
DS_BUILTIN(ds_grid_get_mean) {
  Stat(r_result, p_args, &CDS_Grid::GetMean);
}
DS_BUILTIN(ds_grid_get_disk_sum) {
  Stat(r_result, p_args, &CDS_Grid::GetDiskSum);
}
DS_BUILTIN(ds_grid_get_disk_max) {
  Stat(r_result, p_args, &CDS_Grid::GetDiskMax);
}
DS_BUILTIN(ds_grid_get_disk_min) {
  Stat(r_result, p_args, &CDS_Grid::GetDiskMin);
}
DS_BUILTIN(ds_grid_get_disk_mean) {
  Stat(r_result, p_args, &CDS_Grid::GetDiskMean);
}

enum class FoundField { Exists, X, Y };

// Turns one search result into the number a built-in returns. A hit at (4, 2) gives 1, 4 or 2
// depending on the field; no hit gives 0 for Exists and -1 for X or Y, so a script can test a
// coordinate for -1.
void ReturnFound(RValue& r_result, const CDS_Grid::Found& p_found, FoundField p_field) {
  switch (p_field) {
    case FoundField::Exists:
      script::RValueSetReal(&r_result, p_found.exists ? 1 : 0);
      break;
    case FoundField::X:
      script::RValueSetReal(&r_result, p_found.x);
      break;
    case FoundField::Y:
      script::RValueSetReal(&r_result, p_found.y);
      break;
  }
}

// Each call runs its own search and keeps one field of the answer. A script that asks for exists,
// x and y therefore searches the region three times, and the answers belong together only if the
// grid is not changed between the calls.
void Value(RValue& r_result, RValue* p_args, FoundField p_field) {
  if (CDS_Grid* grid = ArgumentToGrid(p_args, 0))
    ReturnFound(r_result, grid->FindValue(I(p_args, 1), I(p_args, 2), I(p_args, 3), I(p_args, 4), p_args[5]),
                p_field);
}
// Same as Value for a disk, with the value to look for at argument 4 because a disk needs three
// numbers.
void ValueDisk(RValue& r_result, RValue* p_args, FoundField p_field) {
  if (CDS_Grid* grid = ArgumentToGrid(p_args, 0))
    ReturnFound(r_result, grid->FindValueInDisk(R(p_args, 1), R(p_args, 2), R(p_args, 3), p_args[4]),
                p_field);
}
DS_BUILTIN(ds_grid_value_exists) {
  Value(r_result, p_args, FoundField::Exists);
}
DS_BUILTIN(ds_grid_value_x) {
  Value(r_result, p_args, FoundField::X);
}
DS_BUILTIN(ds_grid_value_y) {
  Value(r_result, p_args, FoundField::Y);
}
DS_BUILTIN(ds_grid_value_disk_exists) {
  ValueDisk(r_result, p_args, FoundField::Exists);
}
DS_BUILTIN(ds_grid_value_disk_x) {
  ValueDisk(r_result, p_args, FoundField::X);
}
DS_BUILTIN(ds_grid_value_disk_y) {
  ValueDisk(r_result, p_args, FoundField::Y);
}

DS_BUILTIN(ds_grid_shuffle) {
  if (CDS_Grid* grid = ArgumentToGrid(p_args, 0)) grid->Shuffle();
}

DS_BUILTIN(ds_grid_sort) {
  // The script's flag becomes the direction SortByColumn expects: true gives +1, false gives -1.
  if (CDS_Grid* grid = ArgumentToGrid(p_args, 0))
    grid->SortByColumn(I(p_args, 1), script::ArgumentToBool(p_args, 2) ? 1 : -1);
}

DS_BUILTIN(ds_grid_write) {
  // WriteGrid's text passes to ReturnOwnedText, which copies it into the result and frees it, so
  // it must not be used or freed here.
  if (CDS_Grid* grid = ArgumentToGrid(p_args, 0)) ReturnOwnedText(r_result, WriteGrid(*grid));
}

DS_BUILTIN(ds_grid_read) {
  CDS_Grid* grid = ArgumentToGrid(p_args, 0);
  // The kind is tested before anything is read, so an argument that is not a string leaves the
  // grid's contents as they were.
  if (!grid || !script::IsKind(p_args[1], script::ValueKind::String)) return;
  // The third argument is optional, so p_argc must be tested before it is touched. Leaving it out,
  // or passing 0 or less, means not legacy.
  bool legacy = p_argc > 2 && I(p_args, 2) > 0;
  (void)ReadGrid(grid, script::ArgumentToString(p_args, 1), legacy);
}

// Motion-planning grids are the world's path planning's.
DS_BUILTIN(ds_grid_to_mp_grid) {
  (void)R(p_args, 0);
  (void)R(p_args, 1);
  // A third argument is optional, but when given it must convert to a method, otherwise nothing is
  // done.
  if (p_argc >= 3 && !script::ArgumentToMethod(p_args, 2, p_self, p_other)) return;
  // The two numbers read above are thrown away; the service gets the raw arguments. A null third
  // pointer tells it that no method was given.
  DsWorldService().Get().GridToMotionGrid(p_args[0], p_args[1], p_argc >= 3 ? &p_args[2] : nullptr, p_self,
                                          p_other);
}

// Script name, argument count and function. A count of -1 marks a variable number of arguments,
// and those functions test p_argc themselves. The other counts must cover the highest argument
// index read: ds_grid_set_region reads p_args[5] and so needs 6. The two unguarded variants have
// no row here.
constexpr DsBuiltinRow kGrid[] = {
    {"ds_grid_create", 2, ds_grid_create},
    {"ds_grid_destroy", 1, ds_grid_destroy},
    {"ds_grid_copy", 2, ds_grid_copy},
    {"ds_grid_resize", 3, ds_grid_resize},
    {"ds_grid_width", 1, ds_grid_width},
    {"ds_grid_height", 1, ds_grid_height},
    {"ds_grid_clear", 2, ds_grid_clear},
    {"ds_grid_set", 4, DsGridSetGuarded},
    {"ds_grid_set_pre", 4, ds_grid_set_pre},
    {"ds_grid_set_post", 4, ds_grid_set_post},
    {"ds_grid_add", 4, ds_grid_add},
    {"ds_grid_multiply", 4, ds_grid_multiply},
    {"ds_grid_set_region", 6, ds_grid_set_region},
    {"ds_grid_add_region", 6, ds_grid_add_region},
    {"ds_grid_multiply_region", 6, ds_grid_multiply_region},
    {"ds_grid_set_disk", 5, ds_grid_set_disk},
    {"ds_grid_add_disk", 5, ds_grid_add_disk},
    {"ds_grid_multiply_disk", 5, ds_grid_multiply_disk},
    {"ds_grid_set_grid_region", 8, ds_grid_set_grid_region},
    {"ds_grid_add_grid_region", 8, ds_grid_add_grid_region},
    {"ds_grid_multiply_grid_region", 8, ds_grid_multiply_grid_region},
    {"ds_grid_get", 3, DsGridGetGuarded},
    {"ds_grid_get_sum", 5, ds_grid_get_sum},
    {"ds_grid_get_max", 5, ds_grid_get_max},
    {"ds_grid_get_min", 5, ds_grid_get_min},
    {"ds_grid_get_mean", 5, ds_grid_get_mean},
    {"ds_grid_get_disk_sum", 4, ds_grid_get_disk_sum},
    {"ds_grid_get_disk_max", 4, ds_grid_get_disk_max},
    {"ds_grid_get_disk_min", 4, ds_grid_get_disk_min},
    {"ds_grid_get_disk_mean", 4, ds_grid_get_disk_mean},
    {"ds_grid_value_exists", 6, ds_grid_value_exists},
    {"ds_grid_value_x", 6, ds_grid_value_x},
    {"ds_grid_value_y", 6, ds_grid_value_y},
    {"ds_grid_value_disk_exists", 5, ds_grid_value_disk_exists},
    {"ds_grid_value_disk_x", 5, ds_grid_value_disk_x},
    {"ds_grid_value_disk_y", 5, ds_grid_value_disk_y},
    {"ds_grid_shuffle", 1, ds_grid_shuffle},
    {"ds_grid_sort", 3, ds_grid_sort},
    {"ds_grid_write", 1, ds_grid_write},
    {"ds_grid_read", -1, ds_grid_read},
    {"ds_grid_to_mp_grid", -1, ds_grid_to_mp_grid},
};
// Stops the build when a row is added or lost without the number being changed too.
static_assert(std::size(kGrid) == 41, "the grid group is 41 built-ins");

}  // namespace

// Defined outside the unnamed namespace, unlike the functions around it, so other files can link
// to it. The table above already uses it under the name ds_grid_set.
DS_BUILTIN(DsGridSetGuarded) {
  GridSet(r_result, p_args, SetResult::None, true);
}
// The same store without the message: a position outside the grid changes nothing and says
// nothing.
DS_BUILTIN(DsGridSetUnguarded) {
  GridSet(r_result, p_args, SetResult::None, false);
}
DS_BUILTIN(DsGridGetGuarded) {
  GridGet(r_result, p_args, true);
}
// Outside the grid this returns undefined, like the guarded form, but writes no message.
DS_BUILTIN(DsGridGetUnguarded) {
  GridGet(r_result, p_args, false);
}

// The span points into a constant array with static lifetime, so the caller may keep it.
std::span<const DsBuiltinRow> DsGridBuiltins() {
  return kGrid;
}

}  // namespace data
