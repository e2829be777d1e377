#include "runner/script/Variable_Global.h"

#include <cstring>
#include <vector>

#include "runner/script/Array_Record.h"
#include "runner/script/Buffer_Grow.h"
#include "runner/script/Code_Calls.h"
#include "runner/script/Error_Report.h"
#include "runner/script/GC_Collector.h"
#include "runner/script/Memory_Manager.h"
#include "runner/script/Object_Kinds.h"
#include "runner/script/Script.h"
#include "runner/script/Script_Owner.h"
#include "runner/script/Script_State.h"
#include "runner/script/Value_Convert.h"
#include "runner/script/Variable_Names.h"

namespace script {

namespace {

constexpr int32_t kDefaultFlagCount = 10000;

using detail::GlobalTables;

GlobalTables& Tables() {
  return ScriptSystem::State().globals;
}

VVObjectBase* UsableGlobal() {
  VVObjectBase* global = GCGlobalStruct();
  return global && (global->m_flags & kObjectGlobalTables) != 0 ? global : nullptr;
}

// The global variable of p_slot, created in the map when absent (kind unset).
RValue* GlobalCell(VVObjectBase* p_global, int32_t p_slot) {
  return p_global->GetOrCreateMapVariable(p_slot);
}

// An unset global named like a built-in function reads as a method of that built-in.
bool BuiltinFunctionForUnset(int32_t p_slot, RValue* out_value) {
  int32_t function = -1;
  if (!FindFunctionIndexByName(VariableNameFromSlot(p_slot), &function) || function < 0 ||
      function >= kFirstScriptFunction)
    return false;
  RValueFree(out_value);
  RValueInitFunctionMethod(out_value, function, nullptr);
  return true;
}

// Stores without index, keeping the flags word (7 for a variable that was unset). The caller
// holds p_global as the context; the cell stays where it is across the store.
void StoreKeepingFlags(VVObjectBase* p_global, int32_t p_slot, int32_t p_index, const RValue* p_value) {
  RValue* cell = GlobalCell(p_global, p_slot);
  uint32_t flags = cell->flags;
  bool was_unset = IsUnset(*cell);
  ArraySetElement(cell, p_value, p_global, p_index);
  cell->flags = was_unset ? 7u : flags;
}

}  // namespace

void ResetGlobalSlotFlags() {
  GlobalTables& tables = Tables();
  MemFree(tables.flags);
  tables.flags = static_cast<uint8_t*>(MemAlloc(kDefaultFlagCount, true));
  tables.flag_count = kDefaultFlagCount;
}

bool IsGlobalVariableSlot(int32_t p_slot) {
  const GlobalTables& tables = Tables();
  int64_t index = int64_t(p_slot) - kFirstScriptVariableSlot;
  return index >= 0 && index < tables.flag_count && tables.flags[index] != 0;
}

void SetGlobalVariableCount(int32_t p_count) {
  Tables().global_count = p_count;
}
int32_t GlobalVariableCount() {
  return Tables().global_count;
}

bool GetGlobalVariable(int32_t p_slot, int32_t p_index, RValue* out_value, bool p_for_write, bool p_grow) {
  VVObjectBase* global = UsableGlobal();
  if (!global) return false;
  RValue* cell = GlobalCell(global, p_slot);
  if (p_for_write && !IsKind(*cell, ValueKind::Array)) {
    RValueFree(cell);
    RValueInitNewArray(cell, 0);
    GCWriteBarrier(global, cell->pArray->m_holder);
  }
  bool read;
  {
    GcContextScope current_holder(global);
    read = ArrayIndexAccess(out_value, cell, global, p_index, p_for_write, p_grow);
  }
  if (IsUnset(*out_value) && BuiltinFunctionForUnset(p_slot, out_value)) return true;
  return read;
}

void SetGlobalVariable(int32_t p_slot, int32_t p_index, const RValue* p_value) {
  VVObjectBase* global = GCGlobalStruct();
  if (!global) return;
  GcContextScope context(global);
  if ((global->m_flags & kObjectGlobalTables) != 0) StoreKeepingFlags(global, p_slot, p_index, p_value);
}

void StoreGlobalVariable(int32_t p_slot, int32_t p_index, const RValue* p_value) {
  VVObjectBase* global = GCGlobalStruct();
  if (global && (global->m_flags & kObjectGlobalTables) == 0)
    (void)SetObjectVariable(global, p_slot, p_index, p_value);
  else
    SetGlobalVariable(p_slot, p_index, p_value);
}

void WriteGlobalsToBuffer(ValueStream* p_buffer) {
  const GlobalTables& tables = Tables();
  VVObjectBase* global = GCGlobalStruct();
  p_buffer->WriteS32(tables.global_count);
  for (int32_t slot = 0; slot < tables.global_count; ++slot) {
    RValue* cell = global->GetOrCreateMapVariable(slot);
    RValueWriteToBuffer(cell, p_buffer);
  }
  p_buffer->WriteS32(tables.flag_count);
  for (int32_t i = 0; i < tables.flag_count; ++i) p_buffer->WriteS32(tables.flags[i]);
  VariableMap* map = global->Variables();
  p_buffer->WriteS32(int32_t(map ? map->Used() : 0));
  if (!map) return;
  map->ForEach([&](int32_t p_slot, RValue*& p_cell) {
    p_buffer->WriteS32(p_slot);
    if (IsUnset(*p_cell)) {
      RValue method;
      RValueInitUnset(&method);
      if (BuiltinFunctionForUnset(p_slot, &method)) {
        GcContextScope context(global);
        RValueAssign(p_cell, &method);
      }
    }
    RValueWriteToBuffer(p_cell, p_buffer);
  });
}

namespace {

// A saved form read into staging before anything of the running game changes.
struct StagedGlobals {
  std::vector<RValue> globals;
  std::vector<uint8_t> flags;
  std::vector<std::pair<int32_t, RValue>> records;

  StagedGlobals() = default;
  StagedGlobals(const StagedGlobals&) = delete;
  StagedGlobals& operator=(const StagedGlobals&) = delete;
  ~StagedGlobals() {
    for (RValue& value : globals) RValueFree(&value);
    for (auto& record : records) RValueFree(&record.second);
  }
};

// Reads the whole saved form; false when it ends early or its declared count does not fit the game.
// The records may name more or fewer variables than the running game has made so far (a fresh
// run has made none): each one is restored, created when absent.
bool StageGlobals(ValueStream* p_buffer, int32_t p_global_count, StagedGlobals& r_staged) {
  if (p_buffer->ReadS32() != p_global_count) return false;
  for (int32_t slot = 0; slot < p_global_count && !p_buffer->Overran(); ++slot) {
    r_staged.globals.emplace_back();
    RValueReadFromBuffer(&r_staged.globals.back(), p_buffer);
  }
  int32_t flag_count = p_buffer->ReadS32();
  if (flag_count < 0) return false;
  // Each flag takes four bytes: a count larger than the buffer holds stops at its end.
  for (int32_t i = 0; i < flag_count && !p_buffer->Overran(); ++i)
    r_staged.flags.push_back(p_buffer->ReadS32() != 0 ? 1 : 0);
  int32_t record_count = p_buffer->ReadS32();
  if (record_count < 0) return false;
  for (int32_t i = 0; i < record_count && !p_buffer->Overran(); ++i) {
    int32_t slot = p_buffer->ReadS32();
    r_staged.records.emplace_back(slot, RValue{});
    RValueReadFromBuffer(&r_staged.records.back().second, p_buffer);
  }
  return !p_buffer->Overran();
}

}  // namespace

bool CheckGlobalsInBuffer(ValueStream* p_buffer) {
  VVObjectBase* global = GCGlobalStruct();
  StagedGlobals staged;
  return global && StageGlobals(p_buffer, Tables().global_count, staged);
}

bool ReadGlobalsFromBuffer(ValueStream* p_buffer) {
  GlobalTables& tables = Tables();
  VVObjectBase* global = GCGlobalStruct();
  StagedGlobals staged;
  if (!global || !StageGlobals(p_buffer, tables.global_count, staged)) {
    ReportRuntimeError("Save game format has changed");
    return false;
  }
  GcContextScope context(global);
  for (int32_t slot = 0; slot < tables.global_count; ++slot)
    RValueAssign(global->GetOrCreateMapVariable(slot), &staged.globals[size_t(slot)]);
  MemFree(tables.flags);
  tables.flags = staged.flags.empty() ? nullptr : static_cast<uint8_t*>(MemAlloc(staged.flags.size(), false));
  if (tables.flags) std::memcpy(tables.flags, staged.flags.data(), staged.flags.size());
  tables.flag_count = int32_t(staged.flags.size());
  // Restored even when the game declares no globals: those made at run time are saved all the same.
  for (auto& [slot, value] : staged.records) StoreKeepingFlags(global, slot, kArrayWholeValue, &value);
  return true;
}

}  // namespace script
