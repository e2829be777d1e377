#include "runner/script/Script_Owner.h"

#include "runner/script/Code_Calls.h"
#include "runner/script/Code_Main.h"
#include "runner/script/Memory_Manager.h"
#include "runner/script/Object_Base.h"
#include "runner/script/Script.h"
#include "runner/script/Script_State.h"
#include "runner/script/String_Record.h"
#include "runner/script/Value_Text.h"

namespace script {

namespace {

// Releases a value a table holds and leaves it undefined.
void ReleaseHeldValue(RValue& r_value) {
  RValueFree(&r_value);
  RValueInitUndefined(&r_value);
}

}  // namespace

ScriptSystem::ScriptSystem() {
  detail::InitCollector(State().gc);
}

// In order: the collector thread (its batch finished), the values the records hold, the tables,
// the recycled objects and the collector's own tables; the scratch arena goes with the parts, the
// record pool's chunks last of them. The variable cells' pool is not the owner's: it outlives
// every owner, as the memory manager does.
ScriptSystem::~ScriptSystem() {
  ScriptState& state = State();
  detail::ReleaseCollectorThread(state.collector_thread);
  ReleaseHeldValue(state.errors.last_error);
  ReleaseHeldValue(state.exceptions.handler);
  ReleaseHeldValue(state.exceptions.interpreter.pending_value);
  RuntimeFree(state.errors.form_text);
  state.errors.form_text = nullptr;
  detail::ReleaseScriptTable(state.scripts);
  CodeTableFree();
  ForgetScriptStaticStructs();
  ClearBuiltinVariables();
  delete state.builtin_variables.names;
  state.builtin_variables.names = nullptr;
  MemFree(state.builtin_functions.entries);
  state.builtin_functions.entries = nullptr;
  delete state.builtin_functions.by_name;
  state.builtin_functions.by_name = nullptr;
  detail::ReleaseVariableNames(state.names);
  MemFree(state.globals.flags);
  state.globals.flags = nullptr;
  VisitedSetClear();
  DeleteRecycledObjects();
  detail::ReleaseCollector(state.gc);
}

}  // namespace script
