#pragma once
// Lasting<T>: static storage whose object is made (constant-initialised where T allows) and never
// destroyed. For what serves every thread until the process ends: an exit() from inside a run
// destroys statics in the reverse order of their making, and owners held by a static made before
// the consoles (a test framework's listeners) are freed after them and still print as they go.
// The object's blocks stay reachable through the storage, so the leak checker counts none.

#include <utility>

namespace platform {

template <typename T>
union Lasting {
  template <typename... Arguments>
  constexpr explicit Lasting(Arguments&&... p_arguments) : value(std::forward<Arguments>(p_arguments)...) {}
  Lasting(const Lasting&) = delete;
  Lasting& operator=(const Lasting&) = delete;
  ~Lasting() {}  // value's destructor never runs

  T value;
};

}  // namespace platform
