#pragma once
// An object of the game as its code names it (`par_player`, `o_camera`): the object's index, and
// a target for its instances' variables.
//
// The index serves wherever an index does: switch labels, tables, built-in arguments, values
// (`Value(o_camera)` is the number, as compiled code passes an object). `par_player[v_x]` is the
// compiled code's `par_player.x`: a read gives the variable of the object's first live instance
// (undefined when it has none), a write sets it on every instance of the object (none when it
// has none), and a compound assignment reads the first and writes them all, as the runtime's
// target entries do for an object index.
//
// Invariant: the index is fixed at compile time; the game's asset constants are the only objects
// made (game/assets/Asset_Globals.h).
//
// Threads: main thread only for members; the index itself is a constant.

#include <cstdint>

namespace tsl {

class Variable;
class VariableRef;

class ObjectIndex {
 public:
  constexpr explicit ObjectIndex(int32_t p_index) : m_index(p_index) {}
  constexpr operator int32_t() const { return m_index; }  // NOLINT: an object is its index
  // Two objects compare by index (without this, both the number's and the value's comparison fit).
  friend constexpr bool operator==(ObjectIndex, ObjectIndex) = default;

  // `object.name` (Tsl_Ref.cpp).
  [[nodiscard]] VariableRef operator[](const Variable& p_variable) const;

 private:
  int32_t m_index;
};

}  // namespace tsl
