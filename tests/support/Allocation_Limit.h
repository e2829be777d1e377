#pragma once
// A smaller machine for the scope: the memory manager refuses any one block larger than p_bytes,
// as it refuses one larger than the machine's memory, and the previous limit comes back when the
// scope ends.
//
// Threads: the limit is the whole process's; tests hold it around their own requests only.

#include <cstdint>

#include "runner/script/Script.h"

namespace testing_support {

class AllocationLimit {
 public:
  explicit AllocationLimit(uint64_t p_bytes) : m_previous(script::LargestAllocation()) {
    script::SetLargestAllocation(p_bytes);
  }
  ~AllocationLimit() { script::SetLargestAllocation(m_previous); }
  AllocationLimit(const AllocationLimit&) = delete;
  AllocationLimit& operator=(const AllocationLimit&) = delete;

 private:
  uint64_t m_previous;
};

}  // namespace testing_support
