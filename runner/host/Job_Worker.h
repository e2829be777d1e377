#pragma once
// One worker of the job manager: a ring of jobs, the thread that runs them (started by the
// first job, ended after a spell without work) and the worker's state.
//
// Invariants: the state moves to Idle or Stopping only while the worker holds its thread's
// sync section, and jobs are pushed only while the pusher holds it; so a push never meets a
// worker that has decided to sleep or stop without seeing it. The wake epoch grows with every
// push and every removed token; a worker whose jobs all wait sleeps only while the epoch is
// what it was before it looked at its jobs.
//
// The main-thread worker has no system thread; its `Thread` record is never started and only
// lends its sync channel, on which the main thread sleeps while its jobs wait.
//
// Threads: `AddJob` from any thread; `Process` from the worker's own thread (or, for the
// main-thread worker, the main thread); `ReapEndedThread` from the main thread.

#include <atomic>
#include <cstdint>

#include "runner/host/Job_Manager.h"
#include "runner/host/Job_Ring.h"
#include "runner/host/Thread.h"
#include "runner/platform/Platform.h"

namespace host {

class JobWorker {
 public:
  JobWorker(JobManager& p_manager, int32_t p_index, bool p_has_thread);
  // Stops and joins the thread; frees the jobs still queued, their user data through their
  // discard functions.
  ~JobWorker();
  JobWorker(const JobWorker&) = delete;
  JobWorker& operator=(const JobWorker&) = delete;

  // Queues p_job (ownership passes on success) and wakes or starts the thread. False when the
  // ring could not grow; the job stays the caller's.
  [[nodiscard]] bool AddJob(Job* p_job);

  // One step of the worker loop: runs one runnable job; finding only waiting jobs, sleeps at
  // most p_max_wait_us until woken; with an empty queue, goes idle and, idle too long, asks its
  // thread to stop. True when a job ran.
  bool Process(int64_t p_max_wait_us);

  // An ended thread is joined and released, and the state goes back to NoThread.
  void ReapEndedThread();
  // Asks the thread to stop and joins it (it finishes the job it is running).
  void StopThread();

  [[nodiscard]] WorkerState State() const {
    return static_cast<WorkerState>(m_state.load(std::memory_order_acquire));
  }
  [[nodiscard]] uint32_t QueuedCount() const { return m_ring.Count(); }
  [[nodiscard]] int64_t CurrentJobId() const { return m_current_job.load(std::memory_order_acquire); }
  [[nodiscard]] int32_t Index() const { return m_index; }
  // Advances the wake epoch and wakes the thread if it sleeps.
  void Wake();

 private:
  static void ThreadMain(void* p_worker);
  bool RunOneJob();
  void SetState(WorkerState p_state);
  // Under the sync section: returns once the state is no longer Stopping.
  void WaitWhileStopping();
  // Under the sync section, after a push: wakes, reaps or starts the thread as its state asks.
  void RouseThread();
  void StartThread();
  // Under the sync section: sleeps unless the epoch moved on from p_epoch.
  void SleepUnlessWoken(uint64_t p_epoch, int64_t p_max_wait_us);

  JobManager& m_manager;
  const int32_t m_index;
  const bool m_has_thread;
  Thread m_thread;
  JobRing m_ring;  // guarded by m_lock
  platform::Mutex m_lock{"JobWorker"};
  std::atomic<int32_t> m_state{static_cast<int32_t>(WorkerState::NoThread)};
  std::atomic<int64_t> m_current_job{-1};
  std::atomic<uint64_t> m_wake_epoch{0};
  int64_t m_idle_since_us = 0;         // the worker's own thread only
  int64_t m_thread_start_time_us = 0;  // how long the last thread start took
};

// Frees a job and its dependency array.
void FreeJob(Job* p_job);

}  // namespace host
