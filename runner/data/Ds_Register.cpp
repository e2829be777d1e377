// Registration of the data-structure group and the grid's guard mode.
#include "runner/data/Data.h"
#include "runner/data/Data_State.h"
#include "runner/data/Ds_Builtins.h"
#include "runner/data/Ds_Table.h"
#include "runner/data/File_State.h"
#include "runner/script/Script.h"
#include "runner/script/Script_Host.h"

namespace data {

namespace {

// async_load: a reference to the map of the asynchronous event now running, to map -1 outside
// one. Read-only.
bool GetAsyncLoadVariable(script::VVObjectBase*, int32_t, script::RValue* r_out) {
  script::RValueFree(r_out);
  InitDsHandle(r_out, kTagDsMap, Ds().async_load_map);
  return true;
}

}  // namespace

void RegisterDsFunctions() {
  // The fixed order: the two common ones, then stacks, queues, lists, maps (the secure-map files
  // last), priority queues, grids.
  for (auto group : {DsCommonBuiltins(), DsStackBuiltins(), DsQueueBuiltins(), DsListBuiltins(),
                     DsMapBuiltins(), DsMapSecureBuiltins(), DsPriorityBuiltins(), DsGridBuiltins()})
    for (const DsBuiltinRow& row : group)
      script::RegisterBuiltinFunction(row.name, row.function, row.argument_count);
  script::SetHandleCategoryCheck(kTagDsList >> 24, DsHandleLive);
}

std::span<const script::BuiltinVariableRow> DataVariableRows() {
  static constexpr script::BuiltinVariableRow kRows[] = {{"async_load", GetAsyncLoadVariable, nullptr}};
  return kRows;
}

void RegisterDataVariables() {
  script::RegisterBuiltinVariableRows(DataVariableRows());
}

void SetDsGridGuardMode(bool p_guarded) {
  script::ReplaceBuiltinFunction("ds_grid_get", p_guarded ? DsGridGetGuarded : DsGridGetUnguarded);
  script::ReplaceBuiltinFunction("ds_grid_set", p_guarded ? DsGridSetGuarded : DsGridSetUnguarded);
}

}  // namespace data
