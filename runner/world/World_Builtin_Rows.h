#pragma once
// The table row the world's built-in groups are registered from.
//
// Threads: main thread only (registration happens at start-up).

#include <cstdint>
#include <span>

#include "runner/script/Script.h"

namespace world {

struct WorldBuiltinRow {
  const char* name;
  int32_t argument_count;  // -1: variable
  script::BuiltinRoutine function;
};

inline void RegisterWorldBuiltinRows(std::span<const WorldBuiltinRow> p_rows) {
  for (const WorldBuiltinRow& row : p_rows)
    script::RegisterBuiltinFunction(row.name, row.function, row.argument_count);
}

}  // namespace world
