#pragma once
// Named locks of the runner.
//
// A `Mutex` is a recursive exclusive lock standing in for a Windows critical section: the
// thread that holds it may take it again. Its name ("MemoryManagerMutex", "NurseryMutex",
// "TermMutex", ...) documents which data it guards; it is not stored. Modules that lock
// rarely create their lock on first use through `LazyMutex`, whose creation is safe from
// any thread and needs no static constructor.
//
// Guards: take a lock with `MutexLock` (RAII, neither copyable nor movable).

#include <atomic>
#include <mutex>

namespace platform {

class Mutex {
 public:
  explicit Mutex(const char* p_name = nullptr) {}
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  // Names a lock made without a name. The lock is usable from construction on, so this only
  // documents the guarded data at the call site; calling it again is harmless.
  void Init(const char* p_name) {}

  // Always succeeds; the result exists for callers that test it.
  bool Lock() {
    m_lock.lock();
    return true;
  }
  void Unlock() { m_lock.unlock(); }

 private:
  std::recursive_mutex m_lock;
};

class MutexLock {
 public:
  explicit MutexLock(Mutex& p_mutex) : m_mutex(p_mutex) { m_mutex.Lock(); }
  ~MutexLock() { m_mutex.Unlock(); }
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

 private:
  Mutex& m_mutex;
};

// A lock created on first use. Constant-initialised, so it works before and during static
// initialisation; the lock itself is never destroyed (it may be needed until the process ends).
class LazyMutex {
 public:
  constexpr explicit LazyMutex(const char* p_name) : m_name(p_name) {}
  LazyMutex(const LazyMutex&) = delete;
  LazyMutex& operator=(const LazyMutex&) = delete;

  Mutex& Get();
  const char* Name() const { return m_name; }

 private:
  const char* m_name;
  std::atomic<Mutex*> m_mutex{nullptr};
};

}  // namespace platform
