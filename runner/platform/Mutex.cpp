#include "runner/platform/Mutex.h"

#include <new>

namespace platform {

Mutex& LazyMutex::Get() {
  Mutex* mutex = m_mutex.load(std::memory_order_acquire);
  if (mutex) return *mutex;
  // Two threads may race to create it; the loser deletes its copy.
  Mutex* created = new Mutex(m_name);
  if (m_mutex.compare_exchange_strong(mutex, created, std::memory_order_acq_rel)) return *created;
  delete created;
  return *mutex;
}

}  // namespace platform
