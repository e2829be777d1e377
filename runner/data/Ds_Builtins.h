#pragma once
// The built-in rows of the data-structure group, one table per kind, registered in their fixed
// order by RegisterDsFunctions. Internal to the data subsystem.

#include <cstdint>
#include <span>

#include "runner/script/Script.h"

namespace data {

// The signature of every built-in below, with the arguments they use named.
#define DS_BUILTIN(name)                                                                           \
  void name(script::RValue& r_result, script::VVObjectBase* p_self, script::VVObjectBase* p_other, \
            int p_argc, script::RValue* p_args)

struct DsBuiltinRow {
  const char* name;
  int32_t argument_count;  // -1: variable
  script::BuiltinRoutine function;
};

std::span<const DsBuiltinRow> DsCommonBuiltins();
std::span<const DsBuiltinRow> DsStackBuiltins();
std::span<const DsBuiltinRow> DsQueueBuiltins();
std::span<const DsBuiltinRow> DsListBuiltins();
std::span<const DsBuiltinRow> DsMapBuiltins();
std::span<const DsBuiltinRow> DsPriorityBuiltins();
std::span<const DsBuiltinRow> DsGridBuiltins();

// The grid's unguarded cell access, swapped in while release mode is on.
void DsGridGetUnguarded(script::RValue& r_result, script::VVObjectBase* p_self, script::VVObjectBase* p_other,
                        int p_argc, script::RValue* p_args);
void DsGridSetUnguarded(script::RValue& r_result, script::VVObjectBase* p_self, script::VVObjectBase* p_other,
                        int p_argc, script::RValue* p_args);
void DsGridGetGuarded(script::RValue& r_result, script::VVObjectBase* p_self, script::VVObjectBase* p_other,
                      int p_argc, script::RValue* p_args);
void DsGridSetGuarded(script::RValue& r_result, script::VVObjectBase* p_self, script::VVObjectBase* p_other,
                      int p_argc, script::RValue* p_args);

// Gives r_result a new string of a tracked text and frees the text (null: the empty string).
void ReturnOwnedText(script::RValue& r_result, char* p_text);

}  // namespace data
