/*
 * Allocates a ring's pointer array up front and doubles it from Push on demand; if the first
 * allocation fails, the capacity stays 0 and the next push tries again through Grow.
 */
#include "runner/host/Job_Ring.h"

#include <cstring>

#include "runner/script/Script.h"

namespace host {

JobRing::JobRing() {
  m_jobs = static_cast<Job**>(script::MemAlloc(sizeof(Job*) * kInitialCapacity, true));
  if (m_jobs) m_capacity = kInitialCapacity;
}

JobRing::~JobRing() {
  script::MemFree(m_jobs);
}

bool JobRing::Grow() {
  uint32_t old_capacity = m_capacity;
  uint32_t new_capacity = old_capacity ? old_capacity * 2 : 2;
  auto* jobs = static_cast<Job**>(script::MemRealloc(m_jobs, sizeof(Job*) * new_capacity));
  if (!jobs) return false;
  // Entries [0, write) follow the old end when the ring wraps; they move there.
  if (m_write < m_read) {
    // With capacity 8, read 6 and write 5, the five pointers at 0 to 4 move to 8 to 12 and write
    // becomes 13, so the order from 6 on is unbroken.
    std::memcpy(jobs + old_capacity, jobs, sizeof(Job*) * m_write);
    std::memset(static_cast<void*>(jobs), 0, sizeof(Job*) * m_write);
    m_write += old_capacity;
  }
  m_jobs = jobs;
  m_capacity = new_capacity;
  return true;
}

bool JobRing::Push(Job* p_job) {
  if (Count() + 1 >= m_capacity && !Grow()) return false;
  m_jobs[m_write] = p_job;
  m_write = (m_write + 1) % m_capacity;
  uint32_t count = m_count.fetch_add(1, std::memory_order_acq_rel) + 1;
  if (count > m_peak) m_peak = count;
  return true;
}

}  // namespace host
