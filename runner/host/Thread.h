#pragma once
// Threads of the runner: a thread record with a sleep/wake channel and a stop request.
//
// A `Thread` runs one function on its own system thread. Beside the handle it keeps:
// - a stop flag, set by `RequestStop` and read under the record's "TermMutex";
// - a running flag, true from `Start` until the thread function returns;
// - a sync record: a section (recursive for the thread that holds it, counted by an entry
//   count), a condition variable and a waiting flag. The owner thread sleeps in `Wait`;
//   other threads wake it with `Signal`.
//
// Wake protocol (no lost wake-ups): a waiter tests its wake condition while it holds the sync
// section and then calls `Wait`, which gives the section up only as it goes to sleep; a waker
// changes the condition while it holds the section and then calls `Signal`. `Wait` does not
// sleep once a stop was requested, so a thread that loops on `IsStopRequested` and `Wait`
// always sees `RequestStop`.
//
// The sync record lives as long as the record, so a record can be started again after it was
// joined and closed, and `Signal` is safe at any time.
//
// Threads: `Start`, `Join` and `Close` belong to the record's owner (one thread at a time);
// `Wait` is called by the thread that sleeps on the record; the rest from any thread.
// Lock order: the sync section, then "TermMutex".

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "runner/platform/Platform.h"

namespace host {

// Scheduling priority asked for at start.
enum class ThreadPriority : int {
  BelowNormal = 0,   // background work
  Normal = 1,        // job workers and most threads
  TimeCritical = 2,  // audio; granted only as far as the process may raise its priority
};

// What `Thread::Wait` ended with.
enum class WaitResult : int {
  Error = -1,     // the wait itself failed
  Signalled = 0,  // woken by `Signal` or `RequestStop`, or a stop was already requested
  TimedOut = 1,   // the time ran out first
};

// A thread function; it receives the user data, or the `Thread` itself when the record's
// pass-record flag is set.
using ThreadFunction = void (*)(void* p_argument);

class Thread {
 public:
  Thread() = default;
  // Waits for a thread still running: its owner must have stopped it first.
  ~Thread();
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // Runs p_function on a new thread. p_name labels the system thread (debuggers, `top`).
  // False when the thread could not be created (the error code is kept, see `LastError`) or
  // when the record still holds a thread that was not joined. Clears an earlier stop request.
  [[nodiscard]] bool Start(ThreadFunction p_function, void* p_user_data, const char* p_name,
                           ThreadPriority p_priority);

  // Hand the record itself to the thread function instead of the user data. Set before Start.
  void SetPassRecord(bool p_pass_record) { m_pass_record = p_pass_record; }

  // Waits without time-out for the thread to end. Does nothing without a thread or when called
  // by the thread itself.
  void Join();
  // Releases the thread handle, waiting for the thread first when it is still running.
  void Close();

  // Wakes the thread when it sleeps in `Wait`; does nothing otherwise.
  void Signal();
  // Sleeps until signalled or until p_microseconds have passed (negative: no time-out).
  // Every entry the calling thread holds in the sync section is given up: the caller holds
  // none when it returns.
  [[nodiscard]] WaitResult Wait(int64_t p_microseconds);

  // The sync section; the thread that holds it may enter again (each entry is left once).
  void EnterSync();
  void LeaveSync();

  // Sets the stop flag and wakes the thread.
  void RequestStop();
  [[nodiscard]] bool IsStopRequested();

  [[nodiscard]] bool IsRunning() const { return m_running.load(std::memory_order_acquire); }
  // True while the thread sleeps in `Wait` (read under the sync section).
  [[nodiscard]] bool IsWaiting();
  // True from a successful `Start` until `Close`.
  [[nodiscard]] bool HasHandle() const { return m_handle.joinable(); }
  // The system error code of the last failed `Start` (0 when none failed).
  [[nodiscard]] int LastError() const { return m_last_error; }

 private:
  void Run(ThreadPriority p_priority, const char* p_name);
  // Under the sync section: the stop flag, taken under "TermMutex".
  bool StopFlag();

  std::thread m_handle;
  int m_last_error = 0;
  bool m_stop = false;  // guarded by m_stop_lock
  std::atomic<bool> m_running{false};
  bool m_pass_record = false;
  ThreadFunction m_function = nullptr;
  void* m_user_data = nullptr;
  char m_name[16] = {};
  platform::Mutex m_stop_lock{"TermMutex"};

  // The sync record. The section is a plain mutex made re-entrant by the owner id and the
  // entry count, so that the condition variable can release it while the thread sleeps.
  std::mutex m_sync_lock;
  std::condition_variable m_sync_wake;
  std::atomic<std::thread::id> m_sync_owner{};
  int32_t m_sync_count = 0;  // entries of m_sync_owner
  bool m_waiting = false;    // guarded by the sync section
};

// The number of logical processors the system reports (at least 1).
[[nodiscard]] int32_t GetHardwareThreadCount();

// A plain sleep of p_milliseconds (nothing for 0 or less).
void SleepMilliseconds(int64_t p_milliseconds);

}  // namespace host
