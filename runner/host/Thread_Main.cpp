#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <system_error>

#include "runner/host/Thread.h"
#include "runner/platform/Platform.h"

namespace host {

namespace {

// Nice values stand in for the priority classes: an unprivileged process may lower a thread's
// priority but not raise it, so a time-critical request is tried and may be refused.
constexpr int kBelowNormalNiceStep = 2;
constexpr int kTimeCriticalNiceStep = -5;

void ApplyPriority(ThreadPriority p_priority) {
  int step = 0;
  if (p_priority == ThreadPriority::BelowNormal) step = kBelowNormalNiceStep;
  if (p_priority == ThreadPriority::TimeCritical) step = kTimeCriticalNiceStep;
  if (step == 0) return;
  // On Linux the nice value of PRIO_PROCESS with a thread id is that thread's alone.
  auto tid = static_cast<id_t>(syscall(SYS_gettid));
  errno = 0;
  int current = getpriority(PRIO_PROCESS, tid);
  if (current == -1 && errno != 0) return;
  (void)setpriority(PRIO_PROCESS, tid, current + step);
}

}  // namespace

Thread::~Thread() {
  Close();
}

bool Thread::Start(ThreadFunction p_function, void* p_user_data, const char* p_name,
                   ThreadPriority p_priority) {
  if (m_handle.joinable()) {
    m_last_error = EBUSY;
    return false;
  }
  m_function = p_function;
  m_user_data = p_user_data;
  std::strncpy(m_name, p_name ? p_name : "", sizeof m_name - 1);
  {
    platform::MutexLock guard(m_stop_lock);
    m_stop = false;
  }
  m_running.store(true, std::memory_order_release);
  try {
    m_handle = std::thread(&Thread::Run, this, p_priority, m_name);
  } catch (const std::system_error& p_error) {
    m_last_error = p_error.code().value();
    m_running.store(false, std::memory_order_release);
    return false;
  }
  m_last_error = 0;
  return true;
}

void Thread::Run(ThreadPriority p_priority, const char* p_name) {
  if (p_name[0]) pthread_setname_np(pthread_self(), p_name);
  ApplyPriority(p_priority);
  m_function(m_pass_record ? static_cast<void*>(this) : m_user_data);
  m_running.store(false, std::memory_order_release);
}

void Thread::Join() {
  if (!m_handle.joinable() || m_handle.get_id() == std::this_thread::get_id()) return;
  m_handle.join();
}

void Thread::Close() {
  if (!m_handle.joinable()) return;
  // The thread itself cannot wait for its own end; it can only let go of its handle.
  if (m_handle.get_id() == std::this_thread::get_id()) {
    m_handle.detach();
    return;
  }
  m_handle.join();
}

void Thread::EnterSync() {
  std::thread::id self = std::this_thread::get_id();
  if (m_sync_owner.load(std::memory_order_relaxed) == self) {
    ++m_sync_count;
    return;
  }
  m_sync_lock.lock();
  m_sync_owner.store(self, std::memory_order_relaxed);
  m_sync_count = 1;
}

void Thread::LeaveSync() {
  RUNNER_ASSERT(m_sync_owner.load(std::memory_order_relaxed) == std::this_thread::get_id(),
                "sync section left by a thread that does not hold it");
  if (--m_sync_count > 0) return;
  m_sync_owner.store(std::thread::id(), std::memory_order_relaxed);
  m_sync_lock.unlock();
}

bool Thread::StopFlag() {
  platform::MutexLock guard(m_stop_lock);
  return m_stop;
}

bool Thread::IsStopRequested() {
  return StopFlag();
}

bool Thread::IsWaiting() {
  EnterSync();
  bool waiting = m_waiting;
  LeaveSync();
  return waiting;
}

void Thread::Signal() {
  EnterSync();
  if (m_waiting) {
    m_waiting = false;
    m_sync_wake.notify_all();
  }
  LeaveSync();
}

WaitResult Thread::Wait(int64_t p_microseconds) {
  EnterSync();
  m_sync_count = 1;  // only this entry is held while sleeping; it is left at the end
  if (StopFlag()) {
    LeaveSync();
    return WaitResult::Signalled;
  }
  m_waiting = true;
  WaitResult result = WaitResult::Signalled;
  std::unique_lock<std::mutex> held(m_sync_lock, std::adopt_lock);
  m_sync_owner.store(std::thread::id(), std::memory_order_relaxed);
  try {
    auto woken = [this] { return !m_waiting; };
    if (p_microseconds < 0) {
      m_sync_wake.wait(held, woken);
    } else {
      auto deadline = std::chrono::steady_clock::now() + std::chrono::microseconds(p_microseconds);
      if (!m_sync_wake.wait_until(held, deadline, woken)) result = WaitResult::TimedOut;
    }
  } catch (const std::system_error&) {
    result = WaitResult::Error;
  }
  m_waiting = false;
  held.release();
  m_sync_owner.store(std::this_thread::get_id(), std::memory_order_relaxed);
  m_sync_count = 1;
  LeaveSync();
  return result;
}

void Thread::RequestStop() {
  // The flag is set inside the sync section so that a thread about to sleep sees it (Wait
  // tests it in the same section) or is asleep already and gets the signal.
  EnterSync();
  {
    platform::MutexLock guard(m_stop_lock);
    m_stop = true;
  }
  Signal();
  LeaveSync();
}

int32_t GetHardwareThreadCount() {
  long count = sysconf(_SC_NPROCESSORS_ONLN);
  return count < 1 ? 1 : static_cast<int32_t>(count);
}

void SleepMilliseconds(int64_t p_milliseconds) {
  if (p_milliseconds <= 0) return;
  timespec remaining{static_cast<time_t>(p_milliseconds / 1000),
                     static_cast<long>((p_milliseconds % 1000) * 1000000)};
  while (clock_nanosleep(CLOCK_MONOTONIC, 0, &remaining, &remaining) == EINTR) {
  }
}

}  // namespace host
