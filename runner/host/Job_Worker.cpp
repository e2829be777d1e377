#include "runner/host/Job_Worker.h"

#include "runner/platform/Platform.h"
#include "runner/script/Script.h"

namespace host {

void FreeJob(Job* p_job) {
  if (!p_job) return;
  script::MemFree(p_job->dependencies);
  script::MemFree(p_job);
}

JobWorker::JobWorker(JobManager& p_manager, int32_t p_index, bool p_has_thread)
    : m_manager(p_manager), m_index(p_index), m_has_thread(p_has_thread) {}

JobWorker::~JobWorker() {
  StopThread();
  // Jobs dropped unrun hand their user data to their discard function, with no lock held.
  for (;;) {
    Job* job;
    {
      platform::MutexLock guard(m_lock);
      job = m_ring.TakeFirst([](Job*) { return true; });
    }
    if (!job) break;
    if (job->discard) job->discard(job->user_data);
    FreeJob(job);
  }
}

void JobWorker::StopThread() {
  if (!m_has_thread) return;
  if (m_thread.HasHandle()) m_thread.RequestStop();
  m_thread.Join();
  m_thread.Close();
}

void JobWorker::SetState(WorkerState p_state) {
  m_state.store(static_cast<int32_t>(p_state), std::memory_order_release);
  m_state.notify_all();
}

void JobWorker::WaitWhileStopping() {
  constexpr auto kStopping = static_cast<int32_t>(WorkerState::Stopping);
  // The thread leaves Stopping without taking any lock, so waiting here cannot block it.
  while (m_state.load(std::memory_order_acquire) == kStopping)
    m_state.wait(kStopping, std::memory_order_acquire);
}

bool JobWorker::AddJob(Job* p_job) {
  m_thread.EnterSync();
  // Only a sync holder moves the state to Stopping, so it cannot start after this wait.
  if (m_has_thread) WaitWhileStopping();
  bool pushed;
  {
    platform::MutexLock guard(m_lock);
    pushed = m_ring.Push(p_job);
  }
  if (pushed) {
    m_wake_epoch.fetch_add(1, std::memory_order_acq_rel);
    if (m_has_thread) {
      RouseThread();
    } else {
      m_thread.Signal();
    }
  }
  m_thread.LeaveSync();
  return pushed;
}

void JobWorker::RouseThread() {
  WorkerState state = State();
  if (state == WorkerState::Ended) {
    ReapEndedThread();
    state = WorkerState::NoThread;
  }
  if (state == WorkerState::NoThread) {
    StartThread();
  } else {
    m_thread.Signal();
  }
}

void JobWorker::StartThread() {
  if (m_thread.HasHandle()) {
    platform::DebugConsole().Output("Job worker thread %d being restarted incorrectly\n", m_index);
    m_thread.RequestStop();
    m_thread.Join();
    m_thread.Close();
  }
  int64_t started_at = platform::NowMicroseconds();
  SetState(WorkerState::Running);
  // On failure the job stays queued; the next job for this worker tries again.
  if (!m_thread.Start(ThreadMain, this, "Job Worker Thread", ThreadPriority::Normal))
    SetState(WorkerState::NoThread);
  m_thread_start_time_us = platform::NowMicroseconds() - started_at;
}

void JobWorker::ReapEndedThread() {
  if (!m_has_thread) return;
  m_thread.EnterSync();
  if (State() == WorkerState::Ended) {
    m_thread.Join();
    m_thread.Close();
    SetState(WorkerState::NoThread);
  }
  m_thread.LeaveSync();
}

void JobWorker::Wake() {
  m_wake_epoch.fetch_add(1, std::memory_order_acq_rel);
  m_thread.Signal();
}

void JobWorker::ThreadMain(void* p_worker) {
  auto* worker = static_cast<JobWorker*>(p_worker);
  while (!worker->m_thread.IsStopRequested()) worker->Process(worker->m_manager.IdleTimeout());
  worker->SetState(WorkerState::Ended);
}

bool JobWorker::RunOneJob() {
  Job* job;
  {
    platform::MutexLock guard(m_lock);
    job = m_ring.TakeFirst([this](Job* p_job) { return m_manager.DependenciesMet(*p_job); });
  }
  if (!job) return false;
  m_current_job.store(job->id, std::memory_order_release);
  job->function(job->user_data);
  if (job->token != JobManager::kNoToken) m_manager.ReleaseTaskToken(job->token);
  m_current_job.store(-1, std::memory_order_release);
  FreeJob(job);
  return true;
}

void JobWorker::SleepUnlessWoken(uint64_t p_epoch, int64_t p_max_wait_us) {
  if (p_max_wait_us > 0 && m_wake_epoch.load(std::memory_order_acquire) == p_epoch) {
    (void)m_thread.Wait(p_max_wait_us);  // leaves the sync section
    return;
  }
  m_thread.LeaveSync();
}

bool JobWorker::Process(int64_t p_max_wait_us) {
  if (m_ring.Count() > 0) {
    if (State() != WorkerState::Running) SetState(WorkerState::Running);
    // Read before looking at the jobs: a token that goes or a job that comes after the look
    // moves the epoch on, and the sleep below does not start.
    uint64_t epoch = m_wake_epoch.load(std::memory_order_acquire);
    if (RunOneJob()) return true;
    m_thread.EnterSync();
    SleepUnlessWoken(epoch, p_max_wait_us);
    return false;
  }

  m_thread.EnterSync();
  int64_t idle_left = -1;  // > 0: sleep this long
  {
    platform::MutexLock guard(m_lock);
    if (m_ring.Count() == 0) {
      int64_t now = platform::NowMicroseconds();
      if (State() != WorkerState::Idle) {
        m_idle_since_us = now;
        SetState(WorkerState::Idle);
      }
      int64_t idle_for = now - m_idle_since_us;
      if (m_has_thread && idle_for >= m_manager.IdleTimeout()) {
        SetState(WorkerState::Stopping);
        m_thread.RequestStop();
      } else {
        idle_left = m_manager.IdleTimeout() - idle_for;
      }
    }
  }
  if (m_has_thread && idle_left > 0) {
    (void)m_thread.Wait(idle_left);  // leaves the sync section
    return false;
  }
  m_thread.LeaveSync();
  return false;
}

}  // namespace host
