// The link of the compiled game code: the global struct its code runs against, and the names of
// its link record bound to variable slots and function indices.
//
// The link record (runner/script/Code_Link.h) belongs to the compiled game; the loader owns the
// copy its generator filled. Binding writes the resolved slot or index into each {name, id}
// entry and into each call site's target, where the compiled code reads them.

#include <algorithm>
#include <string>

#include "runner/host/Game_Readers.h"
#include "runner/host/Host_Parts.h"
#include "runner/platform/Platform.h"
#include "runner/script/Script.h"
#include "runner/script/Script_Host.h"

namespace host {

namespace {

SlotCounts& Counts() {
  return HostSystem::State().slots;
}

// Compiled variables named by the variable table: built-in or load-time slots for ids below
// 100000; the instance-variable slot id - 100000 otherwise.
void BindVariables(script::LinkName** p_table) {
  const int32_t instance_slots = Counts().instance;
  for (script::LinkName** entry = p_table; entry && *entry; ++entry) {
    script::LinkName& name = **entry;
    if (!name.name) continue;
    // A name the record left unplaced takes the slot the runtime's name table gives it, so that
    // the slot names it back (struct_get_names, variable_struct_set by name).
    if (name.id < 0) {
      name.id = script::VariableSlotFromName(name.name);
      continue;
    }
    if (name.id < script::kFirstScriptVariableSlot) {
      name.id = script::VariableIndexAtLoad(name.name);
      continue;
    }
    int32_t position = name.id - script::kFirstScriptVariableSlot;
    // The compiled code sized its instance slots: a position past them is a broken record,
    // and growing the name lists to reach it could take any amount of memory.
    if (position >= std::max(instance_slots, 0)) {
      platform::ReleaseConsole().Output(
          "Compiled variable %s has the slot %d beyond the game's %d instance slots\n", name.name, name.id,
          instance_slots);
      continue;
    }
    script::VariableNamesPlaceAt(position, name.name);
  }
}

// Binds every function name; the names that name no function are listed in one line, so that a
// game's missing built-ins show at start-up rather than at their first call.
void BindFunctions(script::LinkName** p_table) {
  std::string missing;
  for (script::LinkName** entry = p_table; entry && *entry; ++entry) {
    script::LinkName& name = **entry;
    if (!name.name || script::FindFunctionIndexByName(name.name, &name.id)) continue;
    missing += missing.empty() ? "" : ", ";
    missing += name.name;
  }
  if (!missing.empty())
    platform::ReleaseConsole().OutputError("Compiled code names functions that do not exist: %s\n",
                                           missing.c_str());
}

// Each call site's target learns the number through which compiled code calls its function.
void BindCallSites(const script::CompiledCodeLinkRecord& p_link) {
  if (!p_link.call_sites) return;
  for (int32_t i = 0; i < p_link.code_count; ++i) {
    script::CallSiteTarget* target = p_link.call_sites[i].target;
    if (!target || !target->name) continue;
    int32_t index = -1;
    (void)script::FindFunctionIndexByName(target->name, &index);
    if (index > 0) target->index = index;
  }
}

}  // namespace

SlotCounts& GetSlotCounts() {
  return Counts();
}

void PrepareVariableSlots() {
  const script::CompiledCodeLinkRecord* link = script::LinkRecord();
  if (!link) return;
  SlotCounts& counts = Counts();
  if (!script::GCGlobalStruct() && link->global_slot_count >= 1) counts.global = link->global_slot_count;
  if (link->instance_slot_count >= 1) counts.instance = link->instance_slot_count;
  script::VariableNamesResize(counts.global, counts.instance);
  script::SetGlobalVariableCount(counts.global);
  script::LinkName** table = link->variable_table;
  for (int32_t i = 0; i < counts.global && table && table[i]; ++i) {
    script::LinkName& name = *table[i];
    if (!name.name) continue;
    name.id = script::VariableNamesBuildIndex(name.name);
    script::VariableNamesAddGlobal(name.name);
  }
  // The first pass gave the bytecode's names slots in the tables just emptied.
  if (script::HasBytecodeEntries()) RebindBytecodeVariables();
}

void CreateGlobalStruct() {
  if (!script::GCGlobalStruct()) {
    const SlotCounts& counts = Counts();
    auto slots = static_cast<uint32_t>(std::max({counts.global, counts.instance, 0}));
    script::VVObjectBase* global = script::CreateGlobalStructWithContainer(slots);
    // Made once the container exists, so that the container keeps the prototype too.
    script::VVObjectBase* prototype = script::ObjectPrototype();
    global->m_prototype = prototype;
    script::GCWriteBarrier(global, prototype);
  }
  script::GCThreadStart();
}

void LinkCompiledCode() {
  const script::CompiledCodeLinkRecord* link = script::LinkRecord();
  if (!link) return;
  BindVariables(link->variable_table);
  BindFunctions(link->function_table);
  BindCallSites(*link);
  // From here on runtime errors are thrown as script exceptions that the game's code can catch.
  script::GetErrorState().game_code_loaded = true;
}

}  // namespace host
