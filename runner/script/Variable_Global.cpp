#include "runner/script/Variable_Global.h"

#include <cstring>
#include <vector>

#include "runner/data/Buffer.h"
#include "runner/script/Array_Record.h"
#include "runner/script/Builtin_Functions.h"
#include "runner/script/Code_Calls.h"
#include "runner/script/Error_Report.h"
#include "runner/script/GC_Collector.h"
#include "runner/script/Memory_Manager.h"
#include "runner/script/Object_Kinds.h"
#include "runner/script/Value_Convert.h"
#include "runner/script/Variable_Names.h"

namespace script {

namespace {

constexpr int32_t kDefaultFlagCount = 10000;

struct GlobalTables {
  uint8_t* flags = nullptr;
  int32_t flag_count = 0;
  int32_t global_count = 0;
};

GlobalTables& Tables() {
  static GlobalTables* tables = new GlobalTables();
  return *tables;
}

VVObjectBase* UsableGlobal() {
  VVObjectBase* global = GCGlobalStruct();
  return global && global->m_slot_count != 0 ? global : nullptr;
}

// The global variable of p_slot, created in the map when absent (kind unset).
RValue* GlobalCell(VVObjectBase* p_global, int32_t p_slot) { return p_global->GetOrCreateMapVariable(p_slot); }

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

// Stores without index, keeping the flags word (7 for a variable that was unset).
void StoreKeepingFlags(VVObjectBase* p_global, int32_t p_slot, int32_t p_index, const RValue* p_value) {
  RValue* cell = GlobalCell(p_global, p_slot);
  uint32_t flags = cell->flags;
  bool was_unset = IsUnset(*cell);
  {
    GcContextScope context(p_global);
    ArraySetElement(cell, p_value, p_global, p_index);
  }
  cell = GlobalCell(p_global, p_slot);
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

void SetGlobalVariableCount(int32_t p_count) { Tables().global_count = p_count; }
int32_t GlobalVariableCount() { return Tables().global_count; }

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
  if (global->m_slot_count != 0) StoreKeepingFlags(global, p_slot, p_index, p_value);
}

void WriteGlobalsToBuffer(data::IBuffer* p_buffer) {
  const GlobalTables& tables = Tables();
  VVObjectBase* global = GCGlobalStruct();
  p_buffer->WriteS32(tables.global_count);
  for (int32_t slot = 0; slot < tables.global_count; ++slot) {
    RValue* cell = global->GetOrCreateMapVariable(slot);
    RValueWriteToBuffer(cell, p_buffer);
  }
  p_buffer->WriteS32(tables.flag_count);
  for (int32_t i = 0; i < tables.flag_count; ++i) p_buffer->WriteS32(tables.flags[i]);
  p_buffer->WriteS32(int32_t(global->m_variables ? global->m_variables->Used() : 0));
  if (!global->m_variables) return;
  global->m_variables->ForEach([&](int32_t p_slot, RValue*& p_cell) {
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

bool ReadGlobalsFromBuffer(data::IBuffer* p_buffer) {
  GlobalTables& tables = Tables();
  VVObjectBase* global = GCGlobalStruct();
  if (p_buffer->ReadS32() != tables.global_count || !global) {
    ReportRuntimeError("Save game format has changed");
    return false;
  }
  for (int32_t slot = 0; slot < tables.global_count; ++slot) {
    RValue value;
    RValueReadFromBuffer(&value, p_buffer);
    GcContextScope context(global);
    RValueAssign(global->GetOrCreateMapVariable(slot), &value);
    RValueFree(&value);
  }
  int32_t flag_count = p_buffer->ReadS32();
  if (flag_count < 0) flag_count = 0;
  // The table is sized by what the buffer holds: each flag takes four bytes.
  std::vector<uint8_t> flags;
  for (int32_t i = 0; i < flag_count && !p_buffer->AtEnd(); ++i) flags.push_back(p_buffer->ReadS32() != 0 ? 1 : 0);
  MemFree(tables.flags);
  tables.flags = flags.empty() ? nullptr : static_cast<uint8_t*>(MemAlloc(flags.size(), false));
  if (tables.flags) std::memcpy(tables.flags, flags.data(), flags.size());
  tables.flag_count = int32_t(flags.size());

  int32_t records = p_buffer->ReadS32();
  if (records != int32_t(global->m_variables ? global->m_variables->Used() : 0))
    ReportRuntimeError("Save game format has changed");
  for (int32_t i = 0; i < records && !p_buffer->AtEnd(); ++i) {
    int32_t slot = p_buffer->ReadS32();
    RValue value;
    RValueReadFromBuffer(&value, p_buffer);
    if (global->m_slot_count != 0) StoreKeepingFlags(global, slot, kArrayWholeValue, &value);
    RValueFree(&value);
  }
  return true;
}

}  // namespace script
