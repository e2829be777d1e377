#pragma once
// Variable and function names of compiled game code, declared once and resolved by the game
// data's link.
//
// The game's names are constant-initialised records in the generated names unit, listed in its
// link tables; the link writes each one's slot or index into it. A variable name used before any
// link resolves itself on first use; a function name that names nothing is reported when called.
//
// A function name that the link bound to a built-in keeps the built-in's table entry beside the
// index, so that a call reaches the built-in without the by-index lookup. The kept entry is a
// cache: it is taken again whenever the index or the built-in table changes (the table's
// generation), so a relink or a rebuilt table never calls a stale entry.
//
// Threads: main thread only.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "game/tsl/Tsl_Value.h"
#include "runner/script/Script.h"

namespace tsl {

// A variable name: its id becomes the slot id when the game data is linked.
class Variable {
 public:
  constexpr explicit Variable(const char* p_name) : m_link{p_name, -1} {}
  Variable(const Variable&) = delete;
  Variable& operator=(const Variable&) = delete;
  [[nodiscard]] int32_t Slot() const { return m_link.id >= 0 ? m_link.id : ResolveSlot(); }
  [[nodiscard]] const char* Name() const { return m_link.name; }
  [[nodiscard]] constexpr script::LinkName* Link() { return &m_link; }

 private:
  int32_t ResolveSlot() const;
  mutable script::LinkName m_link;
};

// A function name (a built-in, or a script or extension function called by number): its id
// becomes the function's index when the game data is linked. Calling it runs the function with
// the innermost context's self and other: `f_min(a, b)`.
class Function {
 public:
  constexpr explicit Function(const char* p_name) : m_link{p_name, -1} {}
  Function(const Function&) = delete;
  Function& operator=(const Function&) = delete;
  [[nodiscard]] int32_t Index() const { return m_link.id; }
  [[nodiscard]] const char* Name() const { return m_link.name; }
  [[nodiscard]] constexpr script::LinkName* Link() { return &m_link; }
  template <typename... Args>
  Value operator()(const Args&... p_args) const;

  // The built-in table's entry of the linked index, or null when the index names no built-in.
  [[nodiscard]] const script::BuiltinFunction* Builtin() const {
    if (m_link.id == m_cached_index && m_cached_generation == script::BuiltinTableGeneration())
      return m_cached;
    return CacheBuiltin();
  }

 private:
  const script::BuiltinFunction* CacheBuiltin() const;
  script::LinkName m_link;
  // The cache of Builtin(): the entry, and the index and table generation it was taken for.
  mutable const script::BuiltinFunction* m_cached = nullptr;
  mutable int32_t m_cached_index = -1;
  mutable uint32_t m_cached_generation = 0;
};

// Resolves the given names now, as the link would (tests and tools). Returns the function names
// that name nothing.
std::vector<std::string> ResolveNames(std::initializer_list<Variable*> p_variables,
                                      std::initializer_list<Function*> p_functions);
// The names of a null-terminated function table that the link left unresolved, in table order.
std::vector<std::string> UnresolvedNames(script::LinkName* const* p_function_table);

}  // namespace tsl
