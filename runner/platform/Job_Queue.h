#pragma once
// Where work for another thread goes: the interface through which code below the host queues a
// background job. The host's job manager implements it; whoever holds the manager hands it down.
//
// Threads: any thread may queue a job; the job runs on a worker thread and must not run script
// code or draw.

namespace platform {

using JobFunction = void (*)(void* p_user_data);

class IJobQueue {
 public:
  virtual ~IJobQueue() = default;
  // Queues p_function(p_user_data) for a worker thread. False when it could not be queued: the
  // caller still owns p_user_data.
  [[nodiscard]] virtual bool QueueBackgroundJob(JobFunction p_function, void* p_user_data) = 0;
};

}  // namespace platform
