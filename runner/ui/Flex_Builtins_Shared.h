#pragma once
// What the two files of the flexpanel_* built-ins share: their row type, the node argument, and
// the style rows (Flex_Style_Builtins.cpp).
//
// Threads: main thread only.

#include <cstdint>
#include <span>

#include "runner/script/Script.h"
#include "runner/ui/Flex_Panel.h"

namespace ui {

struct FlexBuiltinRow {
  const char* name;
  int32_t argument_count;  // -1: variable
  script::BuiltinRoutine function;
};

// The live node of argument p_index (a handle or an id); null after the error the argument raises.
[[nodiscard]] FlexNodeInfo* NodeArgument(const script::RValue* p_args, int32_t p_index);
// The style getters, then the style setters, in their registration order.
[[nodiscard]] std::span<const FlexBuiltinRow> FlexStyleBuiltins();

}  // namespace ui
