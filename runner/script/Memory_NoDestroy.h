#pragma once
// Storage for a process-wide object that is constant-initialised and never destroyed: the
// memory manager's pools must outlive every static destructor that may still free a block.

#include <utility>

namespace script {

template <typename T>
class NoDestroy {
 public:
  constexpr NoDestroy() : m_value() {}
  ~NoDestroy() {}
  NoDestroy(const NoDestroy&) = delete;
  NoDestroy& operator=(const NoDestroy&) = delete;

  constexpr T& Get() { return m_value; }

 private:
  union {
    T m_value;
  };
};

}  // namespace script
