#pragma once
// Debug variable references ("dbgref" handles): a named place of a script variable (an instance's
// or struct's variable, an element of an array, or a member of a struct held by another
// reference), read and written by the debug views' controls. The target is held weakly: once it
// is gone the reference stays in the table and reads and writes nothing (both answer false).
//
// References live until the end of the run; a handle is the reference's index in the UI owner's
// table.
//
// Threads: main thread only.

#include <cstdint>
#include <string>

#include "runner/script/Script.h"

namespace ui {

inline constexpr uint32_t kRefTagDebugRef = 0x4000002;
inline constexpr int32_t kNoRefIndex = INT32_MIN;  // 0x80000000: no fixed index

struct DebugVariableRef {
  DebugVariableRef* base = nullptr;       // holds the array or struct this one selects in
  DebugVariableRef* index_ref = nullptr;  // its value is the array index
  script::CWeakRef* target = nullptr;     // the holder, for a reference without a base
  int32_t slot = -1;                      // -1 for array elements
  int32_t index = kNoRefIndex;
  std::string name;
};

// The makers; each returns the new handle.
int32_t CreateVariableRef(const char* p_name, script::VVObjectBase* p_target, int32_t p_slot,
                          int32_t p_index);
int32_t CreateIndexedVariableRef(const char* p_name, script::VVObjectBase* p_target, int32_t p_slot,
                                 int32_t p_index_ref);
int32_t CreateRefElement(int32_t p_base, int32_t p_index);
int32_t CreateRefMember(int32_t p_base, int32_t p_slot, int32_t p_index);
int32_t CreateRefOfRefIndexed(int32_t p_base, int32_t p_index_ref);

// The reference of a handle, or null.
[[nodiscard]] DebugVariableRef* DebugRefAt(int32_t p_handle);
[[nodiscard]] int32_t DebugRefCapacity();
// Reads the place into out_value (a copy the caller frees); false when it cannot be read.
[[nodiscard]] bool VariableRefGet(const DebugVariableRef& p_ref, script::RValue* out_value);
// Writes p_value to the place; false when it cannot be written.
[[nodiscard]] bool VariableRefSet(const DebugVariableRef& p_ref, const script::RValue& p_value);

// Registers ref_create.
void RegisterDebugRefBuiltins();

}  // namespace ui
