// The motion-planning built-ins: the motion grids (`mp_grid_*`, and the grid conversions to and
// from a ds_grid) and the linear and potential planners (`mp_linear_*`, `mp_potential_*`). Each
// converts its arguments and calls one routine of Motion_Grid.h or Motion_Planning.h; the
// planners move self, the calling instance.
#include <cmath>

#include "runner/data/Data.h"
#include "runner/script/Script.h"
#include "runner/script/Script_Host.h"
#include "runner/world/Instance_Class.h"
#include "runner/world/Instance_Commands.h"
#include "runner/world/Instance_Iterator.h"
#include "runner/world/Motion_Grid.h"
#include "runner/world/Motion_Planning.h"
#include "runner/world/Path_Class.h"
#include "runner/world/World_Builtins.h"

namespace world {

namespace {

using script::RValue;
using script::VVObjectBase;

int32_t Int(RValue* p_args, int32_t p_index) {
  return script::ArgumentToInt32(p_args, p_index);
}
float Float(RValue* p_args, int32_t p_index) {
  return script::ArgumentToFloat(p_args, p_index);
}
bool Bool(RValue* p_args, int32_t p_index) {
  return script::ArgumentToBool(p_args, p_index);
}

// The result slot may already hold a value, so it is freed before the bool is written over it.
void SetBool(RValue& r_result, bool p_value) {
  script::RValueFree(&r_result);
  script::RValueInitBool(&r_result, p_value);
}

// The planners and the grid search write into an existing path only.
bool PathChecked(int32_t p_path) {
  // Callers stop on false without touching their result, so a missing path produces the error
  // report and leaves the result slot as it came in.
  if (PathExists(p_path)) return true;
  script::ReportRuntimeError("Trying to assign to a non-existing path.");
  return false;
}

// --- Grids ---------------------------------------------------------------------------------------

void MpGridCreate(RValue& r_result, VVObjectBase*, VVObjectBase*, int, RValue* p_args) {
  script::RValueSetReal(&r_result, GridCreate(Int(p_args, 0), Int(p_args, 1), Int(p_args, 2), Int(p_args, 3),
                                              Int(p_args, 4), Int(p_args, 5)));
}
void MpGridDestroy(RValue&, VVObjectBase*, VVObjectBase*, int, RValue* p_args) {
  GridDestroy(Int(p_args, 0));
}
void MpGridClearAll(RValue&, VVObjectBase*, VVObjectBase*, int, RValue* p_args) {
  GridClearAll(Int(p_args, 0));
}

// One body serves both setting and clearing. The table at the end picks the value, so
// mp_grid_add_cell writes kGridBlocked and mp_grid_clear_cell writes kGridFree through the same
// code.
template <int32_t kValue>
void MpGridCell(RValue&, VVObjectBase*, VVObjectBase*, int, RValue* p_args) {
  GridSetCell(Int(p_args, 0), Int(p_args, 1), Int(p_args, 2), kValue);
}

template <int32_t kValue>
void MpGridRectangle(RValue&, VVObjectBase*, VVObjectBase*, int, RValue* p_args) {
  GridSetRectangle(Int(p_args, 0), Int(p_args, 1), Int(p_args, 2), Int(p_args, 3), Int(p_args, 4), kValue);
}

void MpGridGetCell(RValue& r_result, VVObjectBase*, VVObjectBase*, int, RValue* p_args) {
  script::RValueSetReal(&r_result, GridGetCell(Int(p_args, 0), Int(p_args, 1), Int(p_args, 2)));
}

// Every live instance of the target blocks the cells it covers.
void MpGridAddInstances(RValue&, VVObjectBase* p_self, VVObjectBase* p_other, int, RValue* p_args) {
  // All three arguments are converted before the missing grid is tested, so their conversion
  // happens whether or not the grid exists.
  CGrid* grid = GridGet(Int(p_args, 0));
  const int32_t target = script::RValueToInt32(p_args[1]);
  const bool precise = Bool(p_args, 2);
  if (!grid) return;
  InstanceIterator it(target, p_self, p_other, false);
  // The iterator hands out plain script objects. AsInstance drops those that are not instances and
  // IsLive drops the instances no longer live, so neither kind marks cells.
  for (VVObjectBase* current = it.Current(); current; it.Advance(), current = it.Current())
    if (CInstance* instance = AsInstance(current); instance && instance->IsLive())
      grid->AddInstance(*instance, precise);
}

void MpGridPath(RValue& r_result, VVObjectBase*, VVObjectBase*, int, RValue* p_args) {
  // Only the grid and the path are read before the path check. The start, the goal and the
  // diagonal flag at 6 are converted once the path is known to exist.
  const int32_t grid = Int(p_args, 0), path = Int(p_args, 1);
  if (!PathChecked(path)) return;
  SetBool(r_result, GridFindPath(grid, path, Int(p_args, 2), Int(p_args, 3), Int(p_args, 4), Int(p_args, 5),
                                 Bool(p_args, 6)));
}

void MpGridDraw(RValue&, VVObjectBase*, VVObjectBase*, int, RValue* p_args) {
  GridDraw(Int(p_args, 0));
}

// A ds_grid or motion grid index from a reference or a number.
int32_t IndexOf(const RValue& p_value) {
  return script::IsKind(p_value, script::ValueKind::Ref) ? script::RefIndex(p_value)
                                                         : script::RValueToInt32(p_value);
}

// Whether both grids exist with the same size; otherwise reports which is wrong and answers false.
bool SizesMatch(const CGrid* p_grid, int32_t p_ds_grid, const char* p_invalid, const char* p_mismatch) {
  int32_t width = 0, height = 0;
  // The null test comes first because the size comparison below reads p_grid. DsGridSize fills
  // width and height and its failure counts as an invalid grid, so one message covers either side
  // missing.
  if (!p_grid || !data::DsGridSize(p_ds_grid, &width, &height)) {
    script::ReportRuntimeError("%s", p_invalid);
    return false;
  }
  // Both dimensions must be equal, not merely large enough: a 10 by 8 grid is refused against an 8
  // by 10 one. The callers loop over the motion grid's size alone and rely on this to stay within
  // the ds_grid.
  if (width != p_grid->columns || height != p_grid->rows) {
    script::ReportRuntimeError("%s", p_mismatch);
    return false;
  }
  return true;
}

// Each ds_grid cell becomes the grid's value as a number (-1 blocked, 0 free). Registered with one
// argument: without the second there is no destination.
void MpGridToDsGrid(RValue&, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  CGrid* grid = GridGet(Int(p_args, 0));
  // p_args[1] is read only when the call passed it, since the table row asks for one argument. The
  // -1 used otherwise goes through SizesMatch like any other index.
  const int32_t destination = p_argc > 1 ? IndexOf(p_args[1]) : -1;
  if (!SizesMatch(grid, destination, "Invalid source or destination grid",
                  "Error, grid sizes do not match (mp_grid_to_ds_grid) "))
    return;
  for (int32_t x = 0; x < grid->columns; ++x)
    for (int32_t y = 0; y < grid->rows; ++y) {
      RValue value;
      script::RValueInitReal(&value, grid->Cell(x, y));
      data::DsGridStore(destination, x, y, value);
    }
}

// --- Planners ------------------------------------------------------------------------------------

// The planners need self to be an instance; otherwise they do nothing and answer false.
template <bool kPotential, bool kForObject>
void MpStep(RValue& r_result, VVObjectBase* p_self, VVObjectBase*, int, RValue* p_args) {
  // The first three arguments are the same for the four step built-ins, and the fourth changes
  // meaning with kForObject: an object to avoid, or the check-all flag.
  const float x = Float(p_args, 0), y = Float(p_args, 1), step = Float(p_args, 2);
  // The object forms fix check_all at true, but IsFreeFor does not look at it for an object
  // target. The other forms aim at all instances and let the flag choose between any instance and
  // solid ones.
  const int32_t target = kForObject ? Int(p_args, 3) : kTargetAllInstances;
  const bool check_all = kForObject ? true : Bool(p_args, 3);
  CInstance* self = AsInstance(p_self);
  bool reached = false;
  if (self)
    reached = kPotential ? PotentialStep(*self, x, y, step, target, check_all)
                         : LinearStep(*self, x, y, step, target, check_all);
  SetBool(r_result, reached);
}

// The path index comes first here, so the goal and step sit one place later than in MpStep and the
// object or flag is argument 4.
template <bool kForObject>
void MpLinearPath(RValue& r_result, VVObjectBase* p_self, VVObjectBase*, int, RValue* p_args) {
  const int32_t path = Int(p_args, 0);
  if (!PathChecked(path)) return;
  const float x = Float(p_args, 1), y = Float(p_args, 2), step = Float(p_args, 3);
  const int32_t target = kForObject ? Int(p_args, 4) : kTargetAllInstances;
  const bool check_all = kForObject ? true : Bool(p_args, 4);
  CInstance* self = AsInstance(p_self);
  // The null test short-circuits, so *self is formed only for a real instance. A null self gives
  // false and leaves the path's points alone, as LinearPath is what empties it.
  SetBool(r_result, self && LinearPath(*self, path, x, y, step, target, check_all));
}

// The length factor takes argument 4, which pushes the object or flag to 5. That is why these rows
// ask for 6 arguments where the linear ones ask for 5.
template <bool kForObject>
void MpPotentialPath(RValue& r_result, VVObjectBase* p_self, VVObjectBase*, int, RValue* p_args) {
  const int32_t path = Int(p_args, 0);
  if (!PathChecked(path)) return;
  const float x = Float(p_args, 1), y = Float(p_args, 2), step = Float(p_args, 3), factor = Float(p_args, 4);
  const int32_t target = kForObject ? Int(p_args, 5) : kTargetAllInstances;
  const bool check_all = kForObject ? true : Bool(p_args, 5);
  CInstance* self = AsInstance(p_self);
  SetBool(r_result, self && PotentialPath(*self, path, x, y, step, factor, target, check_all));
}

// The settings belong to the world, not to the calling instance, so one call changes the later
// potential steps of other instances too.
void MpPotentialSettings(RValue&, VVObjectBase*, VVObjectBase*, int, RValue* p_args) {
  PotentialSettingsSet(Float(p_args, 0), Float(p_args, 1), Float(p_args, 2), Bool(p_args, 3));
}

}  // namespace

// Fills a motion grid from a ds_grid, with the decision per cell left to p_function when there is
// one. The function is called with the cell's value, x and y, and a true answer blocks the cell.
// It is not a row of the table below and takes its two grids as values, each a reference or a
// number.
void DsGridToMpGrid(const RValue& p_source, const RValue& p_grid, RValue* p_function, VVObjectBase* p_self,
                    VVObjectBase* p_other) {
  const int32_t source = IndexOf(p_source);
  CGrid* grid = GridGet(IndexOf(p_grid));
  if (!SizesMatch(grid, source, "ds_grid_to_mp_grid :: Invalid source or destination grid",
                  "ds_grid_to_mp_grid :: Error, grid sizes do not match"))
    return;
  // Cells are visited row by row: (0,0), (1,0) and so on before (0,1). A function with side
  // effects sees this order, which differs from the column order of MpGridToDsGrid.
  for (int32_t y = 0; y < grid->rows; ++y)
    for (int32_t x = 0; x < grid->columns; ++x) {
      const RValue* cell = data::DsGridCell(source, x, y);
      bool blocked;
      if (p_function) {
        RValue arguments[3];
        // Argument 0 is made undefined first so that the assignment writes over an initialised
        // value. It can hold more than a plain number, so it is freed after the call, while the
        // two reals need no release.
        script::RValueInitUndefined(&arguments[0]);
        script::RValueAssign(&arguments[0], cell);
        script::RValueInitReal(&arguments[1], x);
        script::RValueInitReal(&arguments[2], y);
        script::ScopedRValue answer;
        (void)script::InvokeMethod(p_self, p_other, answer.Get(), *p_function, 3, arguments);
        script::RValueFree(&arguments[0]);
        blocked = script::RValueToBool(*answer.Get());
      } else {
        // Without a function, a cell blocks unless its number is 0: 1, -1, 0.25 and NaN block. The
        // -1 and 0 written by MpGridToDsGrid therefore read back as the same blocked and free
        // cells.
        const double number = script::RValueToReal(*cell);
        blocked = number != 0 || std::isnan(number);
      }
      grid->Cell(x, y) = blocked ? kGridBlocked : kGridFree;
    }
}

// The rows have static storage, so the returned span stays valid after the call. Each row gives
// the script name, the argument count and the handler, and the template arguments must agree with
// the name: mp_potential_step_object needs MpStep<true, true> so that argument 3 is read as an
// object.
std::span<const WorldBuiltinRow> MotionPlanningBuiltins() {
  static constexpr WorldBuiltinRow kRows[] = {
      {"mp_linear_step", 4, MpStep<false, false>},
      {"mp_linear_path", 5, MpLinearPath<false>},
      {"mp_linear_step_object", 4, MpStep<false, true>},
      {"mp_linear_path_object", 5, MpLinearPath<true>},
      {"mp_potential_settings", 4, MpPotentialSettings},
      {"mp_potential_step", 4, MpStep<true, false>},
      {"mp_potential_path", 6, MpPotentialPath<false>},
      {"mp_potential_step_object", 4, MpStep<true, true>},
      {"mp_potential_path_object", 6, MpPotentialPath<true>},
      {"mp_grid_create", 6, MpGridCreate},
      {"mp_grid_destroy", 1, MpGridDestroy},
      {"mp_grid_clear_all", 1, MpGridClearAll},
      {"mp_grid_clear_cell", 3, MpGridCell<kGridFree>},
      {"mp_grid_clear_rectangle", 5, MpGridRectangle<kGridFree>},
      {"mp_grid_add_cell", 3, MpGridCell<kGridBlocked>},
      {"mp_grid_get_cell", 3, MpGridGetCell},
      {"mp_grid_add_rectangle", 5, MpGridRectangle<kGridBlocked>},
      {"mp_grid_add_instances", 3, MpGridAddInstances},
      {"mp_grid_path", 7, MpGridPath},
      {"mp_grid_draw", 1, MpGridDraw},
      {"mp_grid_to_ds_grid", 1, MpGridToDsGrid},
  };
  return kRows;
}

}  // namespace world
