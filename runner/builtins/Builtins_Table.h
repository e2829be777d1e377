#pragma once
// Rows of the general built-ins, one table per module, registered in their fixed order.
// Internal to the built-ins subsystem.

#include <cstdint>
#include <span>

#include "runner/script/Builtin_Types.h"

namespace builtins {

struct BuiltinRow {
  const char* name;
  int32_t argument_count;  // -1: variable
  script::BuiltinRoutine function;
};

std::span<const BuiltinRow> MathBuiltins();
std::span<const BuiltinRow> RandomBuiltins();

}  // namespace builtins
