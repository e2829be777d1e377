#pragma once
// Jobs and the ring of jobs a worker holds.
//
// A `Job` is one queued call: function, user data, the task token it holds while queued and
// running (released when it has run), and the tokens it waits for.
//
// `JobRing` is a ring of job pointers {array, read index, write index, capacity}. Invariants:
// the queued jobs sit at read, read + 1, ... up to (not including) write, modulo the capacity;
// one entry always stays free, so read == write means empty and count <= capacity - 1. A push
// that would fill the last free entry doubles the array first and unwraps it: the wrapped
// part (indices below the read index) moves behind the old end, keeping the order.
//
// Threads: none of its own. The owning worker guards every call with its "JobWorker" lock;
// only `Count` may be read without it.

#include <atomic>
#include <cstdint>

#include "runner/platform/Platform.h"

namespace host {

using JobFunction = platform::JobFunction;

struct Job {
  int64_t id;
  JobFunction function;
  void* user_data;
  void* completion;     // kept for the submitter; the manager does not read it
  JobFunction discard;  // given the user data of a job dropped without running; may be null
  int32_t token;        // held while queued and running; -1 none
  int32_t dependency_count;
  int32_t* dependencies;  // tokens that must all be gone before the job runs
};

class JobRing {
 public:
  static constexpr uint32_t kInitialCapacity = 8;

  JobRing();
  // Frees the array, not the jobs it still holds.
  ~JobRing();
  JobRing(const JobRing&) = delete;
  JobRing& operator=(const JobRing&) = delete;

  [[nodiscard]] uint32_t Count() const { return m_count.load(std::memory_order_acquire); }
  [[nodiscard]] uint32_t Capacity() const { return m_capacity; }
  [[nodiscard]] uint32_t Peak() const { return m_peak; }
  [[nodiscard]] uint32_t ReadIndex() const { return m_read; }
  [[nodiscard]] uint32_t WriteIndex() const { return m_write; }

  // Appends p_job, growing first when the ring is full. False (nothing changed) when the
  // array could not grow.
  [[nodiscard]] bool Push(Job* p_job);

  // Takes the first job from the read index on for which p_is_runnable(job) holds: the job at
  // the read index moves into its place and the read index advances. Null when none holds.
  template <typename Predicate>
  [[nodiscard]] Job* TakeFirst(Predicate&& p_is_runnable) {
    for (uint32_t at = m_read; at != m_write; at = (at + 1) % m_capacity) {
      Job* job = m_jobs[at];
      if (!p_is_runnable(job)) continue;
      m_jobs[at] = m_jobs[m_read];
      m_jobs[m_read] = nullptr;
      m_read = (m_read + 1) % m_capacity;
      m_count.fetch_sub(1, std::memory_order_acq_rel);
      return job;
    }
    return nullptr;
  }

 private:
  [[nodiscard]] bool Grow();

  Job** m_jobs = nullptr;
  uint32_t m_read = 0;
  uint32_t m_write = 0;
  uint32_t m_capacity = 0;
  std::atomic<uint32_t> m_count{0};
  uint32_t m_peak = 0;
};

}  // namespace host
