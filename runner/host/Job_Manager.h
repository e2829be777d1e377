#pragma once
// The job manager: a pool of worker threads with per-worker job rings, task tokens that let
// jobs wait for other work, and a main-thread worker that the frame feeds with its idle time.
//
// Workers: max(hardware threads - 2, 1) of them, indices 0 ... n-1, each with its own ring and
// a system thread started by its first job and ended after a spell without work (10 s); the
// next job starts it again. The main-thread worker (index -1) has no thread: its jobs run on
// the main thread in `RunMainThreadJobs`.
//
// Task tokens: numbers with a reference count in a Robin Hood table ("JobManager" lock). A job
// submitted with a token holds a reference until it has run; a job submitted with dependency
// tokens runs only once none of them is in the table any more. A worker whose queued jobs all
// wait sleeps until a token goes or a job arrives (no polling).
//
// Threads: any thread submits jobs and creates or releases tokens; `RunMainThreadJobs` is for
// the main thread. Jobs must not run script code or draw. Lock order: a worker's thread sync
// section, then its "JobWorker" lock, then the "JobManager" lock. Worker states, queue counts
// and current job ids are atomics, read without locks.

#include <atomic>
#include <cstdint>

#include "runner/host/Job_Ring.h"
#include "runner/platform/Platform.h"
#include "runner/script/Script.h"

namespace host {

class JobWorker;

// The state of a worker, as its atomic holds it.
enum class WorkerState : int32_t {
  NoThread = 0,  // no system thread (never started, or reaped after it ended)
  Running = 1,   // has jobs queued
  Idle = 2,      // queue empty, thread asleep on its condition
  Stopping = 3,  // idle too long: the thread was asked to stop
  Ended = 4,     // the thread function returned; the thread waits to be joined
};

struct JobManagerConfig {
  int32_t worker_count = 0;              // 0: from the hardware thread count
  int64_t idle_timeout_us = 10'000'000;  // a worker thread ends after this long idle
};

// max(hardware threads - 2, 1).
[[nodiscard]] constexpr int32_t WorkerCountFor(int32_t p_hardware_threads) {
  return p_hardware_threads - 2 > 1 ? p_hardware_threads - 2 : 1;
}

class JobManager final : public platform::IJobQueue {
 public:
  static constexpr int32_t kMainThreadWorker = -1;
  static constexpr int32_t kNoToken = -1;

  explicit JobManager(const JobManagerConfig& p_config = {});
  // Stops every worker thread (each finishes the job it is running) and joins it; jobs still
  // queued are dropped without running, their discard functions called. No job may be
  // submitted meanwhile.
  ~JobManager() override;
  JobManager(const JobManager&) = delete;
  JobManager& operator=(const JobManager&) = delete;

  // The runner's manager: made by start-up on the main thread, destroyed at shut-down.
  static JobManager& Create(const JobManagerConfig& p_config = {});
  [[nodiscard]] static JobManager* Get();
  static void Destroy();

  // Queues p_function(p_user_data). p_token (or kNoToken) is held until the job has run; the
  // p_dependency_count tokens of p_dependencies are copied. With p_main_thread (or without
  // workers) the main-thread worker takes it, else an idle worker or the least loaded one.
  // A job still queued when the manager goes is given to p_discard (when not null) instead.
  // The job's id, or -1 for a null function or when the job could not be queued.
  [[nodiscard]] int64_t SubmitJob(JobFunction p_function, void* p_user_data, void* p_completion,
                                  int32_t p_token, const int32_t* p_dependencies, int32_t p_dependency_count,
                                  bool p_main_thread, JobFunction p_discard = nullptr);

  // SubmitJob for any worker, without tokens.
  [[nodiscard]] bool QueueBackgroundJob(JobFunction p_function, void* p_user_data,
                                        JobFunction p_discard = nullptr) override;

  // A new token with reference count 1.
  [[nodiscard]] int32_t CreateTaskToken();
  // Drops one reference; the last one removes the token and wakes workers whose jobs wait.
  void ReleaseTaskToken(int32_t p_token);
  // Adds a reference; false (error reported) when the token does not exist.
  [[nodiscard]] bool AcquireTaskToken(int32_t p_token);
  [[nodiscard]] bool TokenExists(int32_t p_token);

  // Runs main-thread jobs until the queue is empty or p_budget_us has passed; at least one
  // step runs, so main-thread jobs progress when frames run late. A step that finds only
  // waiting jobs sleeps until a token goes or the time is up. Then one worker, in rotation,
  // has its ended thread reaped. Returns the budget left (0 or more).
  int64_t RunMainThreadJobs(int64_t p_budget_us);

  // True when every dependency token of p_job is gone (takes the "JobManager" lock).
  [[nodiscard]] bool DependenciesMet(const Job& p_job);

  [[nodiscard]] int32_t WorkerCount() const { return m_worker_count; }
  [[nodiscard]] int64_t IdleTimeout() const { return m_idle_timeout_us; }
  // p_index is 0 ... WorkerCount() - 1, or kMainThreadWorker.
  [[nodiscard]] WorkerState GetWorkerState(int32_t p_index) const;
  [[nodiscard]] uint32_t QueuedJobCount(int32_t p_index) const;
  [[nodiscard]] int64_t CurrentJobId(int32_t p_index) const;

 private:
  [[nodiscard]] JobWorker& WorkerAt(int32_t p_index) const;
  [[nodiscard]] JobWorker& ChooseWorker();
  void WakeAllWorkers();

  using TokenTable = script::RobinHoodMap<int32_t, uint32_t, script::Int32KeyTraits>;

  int32_t m_worker_count = 0;
  JobWorker** m_workers = nullptr;
  JobWorker* m_main_worker = nullptr;
  int64_t m_idle_timeout_us = 0;
  uint32_t m_reap_rotation = 0;  // main thread only
  platform::Mutex m_lock{"JobManager"};
  std::atomic<int64_t> m_next_job_id{0};  // the next job's id: ids are unique for the manager's life
  int32_t m_next_token = 0;               // guarded by m_lock
  TokenTable m_tokens;                    // guarded by m_lock; value: reference count
};

}  // namespace host
