#include "runner/host/Job_Manager.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <thread>

#include "runner/host/Host.h"
#include "runner/host/Host_Parts.h"
#include "runner/host/Job_Worker.h"
#include "runner/host/Thread.h"
#include "runner/platform/Platform.h"
#include "runner/script/Script.h"

namespace host {

namespace {

constexpr int32_t kMaxWorkersExamined = 8;

// A worker index for submissions over many workers. Each thread has its own generator, so
// picks take no lock and leave the C library's random sequence alone.
int32_t RandomWorkerIndex(int32_t p_count) {
  thread_local std::minstd_rand engine(
      static_cast<uint32_t>(std::hash<std::thread::id>()(std::this_thread::get_id())) | 1u);
  return static_cast<int32_t>(engine() % static_cast<uint32_t>(p_count));
}

}  // namespace

JobManager::JobManager(const JobManagerConfig& p_config) {
  m_worker_count =
      p_config.worker_count > 0 ? p_config.worker_count : WorkerCountFor(GetHardwareThreadCount());
  m_idle_timeout_us =
      p_config.idle_timeout_us > 0 ? p_config.idle_timeout_us : JobManagerConfig{}.idle_timeout_us;
  m_workers = new JobWorker*[static_cast<size_t>(m_worker_count)];
  for (int32_t i = 0; i < m_worker_count; ++i) m_workers[i] = new JobWorker(*this, i, true);
  m_main_worker = new JobWorker(*this, kMainThreadWorker, false);
}

JobManager::~JobManager() {
  // Every thread stops before any worker goes: a job still finishing may release a token,
  // which wakes all workers.
  for (int32_t i = 0; i < m_worker_count; ++i) m_workers[i]->StopThread();
  for (int32_t i = 0; i < m_worker_count; ++i) delete m_workers[i];
  delete[] m_workers;
  delete m_main_worker;
}

JobManager& JobManager::Create(const JobManagerConfig& p_config) {
  std::unique_ptr<JobManager>& owned = HostSystem::State().jobs;
  RUNNER_ASSERT(!owned, "the job manager exists already");
  owned = std::make_unique<JobManager>(p_config);
  return *owned;
}

JobManager* JobManager::Get() {
  return HostSystem::State().jobs.get();
}

void JobManager::Destroy() {
  HostSystem::State().jobs.reset();
}

void CreateJobManager() {
  (void)JobManager::Create();
}

void DestroyJobManager() {
  JobManager::Destroy();
}

platform::IJobQueue* BackgroundJobs() {
  return HostSystem::Exists() ? JobManager::Get() : nullptr;
}

int64_t RunMainThreadJobsWithin(int64_t p_budget_us) {
  JobManager* jobs = HostSystem::Exists() ? JobManager::Get() : nullptr;
  return jobs != nullptr ? jobs->RunMainThreadJobs(p_budget_us) : p_budget_us;
}

JobWorker& JobManager::WorkerAt(int32_t p_index) const {
  if (p_index == kMainThreadWorker) return *m_main_worker;
  RUNNER_ASSERT(p_index >= 0 && p_index < m_worker_count, "worker index out of range");
  return *m_workers[p_index];
}

WorkerState JobManager::GetWorkerState(int32_t p_index) const {
  return WorkerAt(p_index).State();
}

uint32_t JobManager::QueuedJobCount(int32_t p_index) const {
  return WorkerAt(p_index).QueuedCount();
}

int64_t JobManager::CurrentJobId(int32_t p_index) const {
  return WorkerAt(p_index).CurrentJobId();
}

// Up to 8 workers are examined (all in order when there are at most 8, else random picks):
// the first idle one with an empty queue wins at once, else the first with the fewest jobs.
JobWorker& JobManager::ChooseWorker() {
  bool in_order = m_worker_count <= kMaxWorkersExamined;
  int32_t examined = std::min(m_worker_count, kMaxWorkersExamined);
  JobWorker* least_loaded = nullptr;
  uint32_t least_count = UINT32_MAX;
  for (int32_t i = 0; i < examined; ++i) {
    JobWorker& worker = *m_workers[in_order ? i : RandomWorkerIndex(m_worker_count)];
    uint32_t queued = worker.QueuedCount();
    if (queued == 0 && worker.State() == WorkerState::Idle) return worker;
    if (queued < least_count) {
      least_loaded = &worker;
      least_count = queued;
    }
  }
  return *least_loaded;
}

int64_t JobManager::SubmitJob(JobFunction p_function, void* p_user_data, void* p_completion, int32_t p_token,
                              const int32_t* p_dependencies, int32_t p_dependency_count, bool p_main_thread,
                              JobFunction p_discard) {
  if (!p_function) return -1;
  auto* job = static_cast<Job*>(script::MemAlloc(sizeof(Job), true));
  if (!job) return -1;
  int64_t id = m_next_job_id.fetch_add(1, std::memory_order_relaxed);
  job->id = id;
  job->function = p_function;
  job->user_data = p_user_data;
  job->completion = p_completion;
  job->discard = p_discard;
  job->token = kNoToken;
  // A token that does not exist is reported once and not held, so that finishing the job
  // does not report it a second time.
  if (p_token >= 0 && AcquireTaskToken(p_token)) job->token = p_token;
  if (p_dependencies && p_dependency_count > 0) {
    size_t bytes = sizeof(int32_t) * static_cast<size_t>(p_dependency_count);
    job->dependencies = static_cast<int32_t*>(script::MemAlloc(bytes, false));
    if (!job->dependencies) {
      if (job->token != kNoToken) ReleaseTaskToken(job->token);
      FreeJob(job);
      return -1;
    }
    std::memcpy(job->dependencies, p_dependencies, bytes);
    job->dependency_count = p_dependency_count;
  }
  JobWorker& worker = (m_worker_count == 0 || p_main_thread) ? *m_main_worker : ChooseWorker();
  if (!worker.AddJob(job)) {
    if (job->token != kNoToken) ReleaseTaskToken(job->token);
    FreeJob(job);
    return -1;
  }
  return id;  // the job may have run and gone already
}

bool JobManager::QueueBackgroundJob(JobFunction p_function, void* p_user_data, JobFunction p_discard) {
  return SubmitJob(p_function, p_user_data, nullptr, kNoToken, nullptr, 0, false, p_discard) >= 0;
}

int32_t JobManager::CreateTaskToken() {
  platform::MutexLock guard(m_lock);
  int32_t token;
  // After wrapping, numbers still held are passed over.
  do {
    token = m_next_token;
    m_next_token = token == INT32_MAX ? 0 : token + 1;
  } while (m_tokens.Contains(token));
  m_tokens.Insert(token, 1u);
  return token;
}

bool JobManager::AcquireTaskToken(int32_t p_token) {
  bool found;
  {
    platform::MutexLock guard(m_lock);
    uint32_t* count = m_tokens.Find(p_token);
    if (count) ++*count;
    found = count != nullptr;
  }
  if (!found)
    script::ReportRuntimeError("JobManager::AcquireTaskToken() - token %d doesn't exist\n", p_token);
  return found;
}

void JobManager::ReleaseTaskToken(int32_t p_token) {
  enum class Outcome { Decremented, Removed, Missing, BadCount };
  Outcome outcome;
  {
    platform::MutexLock guard(m_lock);
    uint32_t* count = m_tokens.Find(p_token);
    if (!count) {
      outcome = Outcome::Missing;
    } else if (*count == 1) {
      m_tokens.Remove(p_token);
      outcome = Outcome::Removed;
    } else if (*count == 0) {
      outcome = Outcome::BadCount;
    } else {
      --*count;
      outcome = Outcome::Decremented;
    }
  }
  // Errors are reported and workers woken with no lock held.
  switch (outcome) {
    case Outcome::Removed:
      WakeAllWorkers();
      break;
    case Outcome::Missing:
      script::ReportRuntimeError("JobManager::ReleaseTaskToken() - token %d doesn't exist\n", p_token);
      break;
    case Outcome::BadCount:
      script::ReportRuntimeError(
          "JobManager::ReleaseTaskToken() - token %d has invalid refcount %d - have you missed an acquire?\n",
          p_token, -1);  // the count less one, for a count of 0
      break;
    case Outcome::Decremented:
      break;
  }
}

bool JobManager::TokenExists(int32_t p_token) {
  platform::MutexLock guard(m_lock);
  return m_tokens.Contains(p_token);
}

bool JobManager::DependenciesMet(const Job& p_job) {
  if (p_job.dependency_count <= 0) return true;
  platform::MutexLock guard(m_lock);
  for (int32_t i = 0; i < p_job.dependency_count; ++i)
    if (m_tokens.Contains(p_job.dependencies[i])) return false;
  return true;
}

void JobManager::WakeAllWorkers() {
  for (int32_t i = 0; i < m_worker_count; ++i) m_workers[i]->Wake();
  m_main_worker->Wake();
}

int64_t JobManager::RunMainThreadJobs(int64_t p_budget_us) {
  int64_t deadline = platform::NowMicroseconds() + std::max<int64_t>(p_budget_us, 0);
  JobWorker& main_worker = *m_main_worker;
  while (main_worker.QueuedCount() > 0) {
    main_worker.Process(deadline - platform::NowMicroseconds());
    if (platform::NowMicroseconds() >= deadline) break;
  }
  if (m_worker_count > 0) {
    m_workers[m_reap_rotation % static_cast<uint32_t>(m_worker_count)]->ReapEndedThread();
    ++m_reap_rotation;
  }
  return std::max<int64_t>(0, deadline - platform::NowMicroseconds());
}

}  // namespace host
