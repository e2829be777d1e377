#pragma once
// A holder's variable tested against one exact real without taking a value: for rest tests run
// over many variables of many holders each step.
//
// Threads: main thread only.

#include <bit>
#include <cstdint>

#include "game/tsl/Tsl_Ref.h"

namespace tsl {

// ReadsExactly's read through the reference, for anything but a real in the holder's own cell.
[[nodiscard, gnu::noinline]] inline bool ReadThroughIsExactly(const Holder& p_holder,
                                                              const Variable& p_variable, uint64_t p_rest) {
  const Value value = p_holder[p_variable];
  return script::IsKind(value, script::ValueKind::Real) && std::bit_cast<uint64_t>(value.Real()) == p_rest;
}

// Whether p_holder[p_variable] reads as exactly the real p_rest, the sign of a zero included
// (any other kind is not it). A real in the holder's own cell of a script variable is compared
// where it lies, which is all a read of it does; anything else is read through the reference.
// Inlined, so that a test of many variables makes no call for those it finds so.
[[nodiscard, gnu::always_inline]] inline bool ReadsExactly(const Holder& p_holder, const Variable& p_variable,
                                                           double p_rest) {
  const uint64_t rest = std::bit_cast<uint64_t>(p_rest);
  if (const RValue* cell = OwnVariableCell(p_holder.Get(), p_variable.Slot());
      cell && script::IsKind(*cell, script::ValueKind::Real))
    return std::bit_cast<uint64_t>(cell->val) == rest;
  return ReadThroughIsExactly(p_holder, p_variable, rest);
}

}  // namespace tsl
