/*
 * Runs small counting and logging jobs through a job manager to check when, where and in what
 * order they run. A job carries its data behind a void pointer and goes to the main thread's queue
 * or to a worker's; it may hold one token and wait on others, and can run once those it waits on
 * are gone. The tests drive main-thread jobs by calling RunMainThreadJobs, while worker jobs
 * proceed on their own and report through atomics or a locked list. Waits are bounded polls that
 * precede the checks depending on them.
 */
#include "runner/host/Job_Manager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "runner/host/Thread.h"
#include "tests/host/Log_Capture.h"

namespace host {
namespace {

using testing_support::LogCapture;

// Far more than the queued jobs need, so a positive remainder shows that the call returned early
// instead of sleeping out its budget.
constexpr int64_t kLongBudgetUs = 60'000'000;

// Polls p_done for up to a minute; a hang shows as a failure, not as a stuck test run.
template <typename Done>
bool EventuallyTrue(Done&& p_done) {
  for (int i = 0; i < 60000; ++i) {
    if (p_done()) return true;
    SleepMilliseconds(1);
  }
  // Asks once more, because the condition may have come true during the last sleep.
  return p_done();
}

// Runs main-thread jobs until p_done holds (or a minute of budget is spent).
template <typename Done>
bool RunMainUntil(JobManager& p_manager, Done&& p_done) {
  // Sixty rounds of one second each. The condition is asked before each round, so jobs still
  // queued when it holds are left alone.
  for (int i = 0; i < 60 && !p_done(); ++i) (void)p_manager.RunMainThreadJobs(1'000'000);
  return p_done();
}

// A job that appends its number to a shared list.
struct OrderLog {
  // Guards order, which a worker may be appending to while the test thread reads it.
  std::mutex lock;
  std::vector<int> order;
  std::vector<int> Snapshot() {
    std::lock_guard<std::mutex> guard(lock);
    return order;
  }
};
// The manager gets a bare pointer to this, so an entry must stay alive and in place until its job
// has run.
struct OrderEntry {
  OrderLog* log;
  int number;
};
void AppendNumber(void* p_entry) {
  auto* entry = static_cast<OrderEntry*>(p_entry);
  std::lock_guard<std::mutex> guard(entry->log->lock);
  entry->log->order.push_back(entry->number);
}

// Queues an AppendNumber job for the main thread. A p_token of -1 means the job holds no token,
// and an empty p_dependencies lets it run at once. The dependency array lives only as long as this
// call.
int64_t SubmitMain(JobManager& p_manager, OrderEntry* p_entry, int32_t p_token = -1,
                   std::vector<int32_t> p_dependencies = {}) {
  return p_manager.SubmitJob(AppendNumber, p_entry, nullptr, p_token, p_dependencies.data(),
                             static_cast<int32_t>(p_dependencies.size()), true);
}

TEST(JobManager, WorkerCountIsHardwareThreadsLessTwoAndAtLeastOne) {
  // Two threads are taken off and the result is raised to at least 1: 8 gives 6 and 3 gives 1,
  // while 2 would give 0 and so becomes 1.
  const std::pair<int32_t, int32_t> cases[] = {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 2}, {8, 6}, {64, 62}};
  for (auto [hardware, workers] : cases) EXPECT_EQ(WorkerCountFor(hardware), workers) << hardware;
  JobManager manager;
  EXPECT_EQ(manager.WorkerCount(), WorkerCountFor(GetHardwareThreadCount()));
  for (int32_t i = 0; i < manager.WorkerCount(); ++i)
    EXPECT_EQ(manager.GetWorkerState(i), WorkerState::NoThread) << "threads start with the first job";
}

TEST(JobManager, ANullFunctionIsRefusedAndIdsIncrease) {
  JobManager manager({.worker_count = 1});
  EXPECT_EQ(manager.SubmitJob(nullptr, nullptr, nullptr, -1, nullptr, 0, true), -1);
  OrderLog log;
  OrderEntry a{&log, 1}, b{&log, 2};
  int64_t first = SubmitMain(manager, &a);
  int64_t second = SubmitMain(manager, &b);
  EXPECT_GE(first, 0);
  EXPECT_GT(second, first);
  // Runs both jobs before the test ends, so neither is left in the queue pointing at a local
  // entry.
  EXPECT_TRUE(RunMainUntil(manager, [&] { return log.Snapshot().size() == 2; }));
}

TEST(JobManager, AWaitingJobRunsAfterTheTokensLastReleaseAndOthersRunFirst) {
  JobManager manager({.worker_count = 1});
  OrderLog log;
  OrderEntry waiting{&log, 1}, free_job{&log, 2};
  int32_t token = manager.CreateTaskToken();
  ASSERT_GE(SubmitMain(manager, &waiting, -1, {token}), 0);
  ASSERT_GE(SubmitMain(manager, &free_job), 0);

  // The waiting job cannot run while the token exists; the main thread sleeps out the budget.
  EXPECT_EQ(manager.RunMainThreadJobs(2000), 0);
  EXPECT_EQ(log.Snapshot(), std::vector<int>{2});
  // The waiting job was passed over, not dropped: it stays queued for a later call.
  EXPECT_EQ(manager.QueuedJobCount(JobManager::kMainThreadWorker), 1u);

  manager.ReleaseTaskToken(token);
  EXPECT_FALSE(manager.TokenExists(token));
  int64_t left = manager.RunMainThreadJobs(kLongBudgetUs);
  EXPECT_EQ(log.Snapshot(), (std::vector<int>{2, 1}));
  // The call returns as soon as the queue is empty, with the unspent part of its budget.
  EXPECT_GT(left, 0);
  EXPECT_LE(left, kLongBudgetUs);
}

TEST(JobManager, JobsHoldingATokenKeepItUntilTheyHaveRun) {
  JobManager manager({.worker_count = 1});
  OrderLog log;
  OrderEntry waiting{&log, 0}, holders[3] = {{&log, 1}, {&log, 2}, {&log, 3}};
  int32_t token = manager.CreateTaskToken();
  ASSERT_GE(SubmitMain(manager, &waiting, -1, {token}), 0);
  // Each submission adds a reference at once, not when the job starts: one from the creator plus
  // three makes four.
  for (OrderEntry& holder : holders) ASSERT_GE(SubmitMain(manager, &holder, token), 0);
  manager.ReleaseTaskToken(token);  // the creator's reference; three holders remain
  EXPECT_TRUE(manager.TokenExists(token));
  EXPECT_TRUE(RunMainUntil(manager, [&] { return log.Snapshot().size() == 4; }));
  // The waiting job was submitted first yet comes last, since the third holder's end drops the
  // last reference.
  EXPECT_EQ(log.Snapshot(), (std::vector<int>{1, 2, 3, 0}));
  EXPECT_FALSE(manager.TokenExists(token));
}

TEST(JobManager, TokenMisuseIsReported) {
  LogCapture log;
  JobManager manager({.worker_count = 1});
  int32_t token = manager.CreateTaskToken();
  manager.ReleaseTaskToken(token);
  // The first release is a valid one and must log nothing, so the report counted below belongs to
  // the second.
  EXPECT_EQ(log.CountOf("doesn't exist"), 0u);
  manager.ReleaseTaskToken(token);
  EXPECT_EQ(
      log.CountOf("JobManager::ReleaseTaskToken() - token " + std::to_string(token) + " doesn't exist\n"), 1u)
      << log.Captured();

  // A job given an unknown token is reported once and still runs.
  OrderLog order;
  OrderEntry entry{&order, 7};
  ASSERT_GE(SubmitMain(manager, &entry, 4242), 0);
  EXPECT_TRUE(RunMainUntil(manager, [&] { return order.Snapshot().size() == 1; }));
  EXPECT_EQ(log.CountOf("JobManager::AcquireTaskToken() - token 4242 doesn't exist\n"), 1u);
  // The job never got a reference to 4242, so its end must not try to give one back, which would
  // log a second report.
  EXPECT_EQ(log.CountOf("ReleaseTaskToken() - token 4242"), 0u);
}

TEST(JobManager, NewTokensAreDistinctAndStartWithOneReference) {
  JobManager manager({.worker_count = 1});
  int32_t a = manager.CreateTaskToken();
  int32_t b = manager.CreateTaskToken();
  EXPECT_NE(a, b);
  // The count goes from 1 to 2 here, so the first release below leaves the token alive and the
  // second removes it.
  EXPECT_TRUE(manager.AcquireTaskToken(a));
  manager.ReleaseTaskToken(a);
  EXPECT_TRUE(manager.TokenExists(a));
  manager.ReleaseTaskToken(a);
  EXPECT_FALSE(manager.TokenExists(a));
  EXPECT_TRUE(manager.TokenExists(b));
}

struct SleepyJob {
  std::atomic<int>* runs;
  int64_t sleep_ms;
};
void SleepThenCount(void* p_job) {
  auto* job = static_cast<SleepyJob*>(p_job);
  SleepMilliseconds(job->sleep_ms);
  // Counts after the sleep, so the number shows finished jobs, not started ones.
  ++*job->runs;
}

TEST(JobManager, MainThreadJobsRunWithinTheBudgetAndAtLeastOneStepRuns) {
  JobManager manager({.worker_count = 1});
  std::atomic<int> runs{0};
  // All three submissions share this struct. Its 5 ms sleep overruns the 1000 us budget in the
  // first step, and the call then reports 0 left, not a negative number.
  SleepyJob job{&runs, 5};
  for (int i = 0; i < 3; ++i)
    ASSERT_GE(manager.SubmitJob(SleepThenCount, &job, nullptr, -1, nullptr, 0, true), 0);
  // The first job outlasts a 1 ms budget: the rest waits for the next frame.
  EXPECT_EQ(manager.RunMainThreadJobs(1000), 0);
  EXPECT_EQ(runs.load(), 1);
  // A frame that is already late still runs one step.
  EXPECT_EQ(manager.RunMainThreadJobs(0), 0);
  EXPECT_EQ(runs.load(), 2);
  int64_t left = manager.RunMainThreadJobs(kLongBudgetUs);
  EXPECT_EQ(runs.load(), 3);
  EXPECT_GT(left, 0);
  EXPECT_EQ(manager.QueuedJobCount(JobManager::kMainThreadWorker), 0u);
}

struct ThreadProbe {
  std::atomic<int> runs{0};
  std::atomic<int> on_main{0};
  std::thread::id main_id;
  // Stays at -1 until RecordRuns has run; 0 could not serve as the mark because it is a possible
  // count.
  std::atomic<int> seen_at_last{-1};
};
void CountOffMain(void* p_probe) {
  auto* probe = static_cast<ThreadProbe*>(p_probe);
  if (std::this_thread::get_id() == probe->main_id) ++probe->on_main;
  ++probe->runs;
}
void RecordRuns(void* p_probe) {
  auto* probe = static_cast<ThreadProbe*>(p_probe);
  probe->seen_at_last = probe->runs.load();
}

TEST(JobManager, WorkerJobsRunOnWorkerThreadsAndATokenGatesTheMainThread) {
  JobManager manager({.worker_count = 3});
  ThreadProbe probe;
  // Set before any job is submitted, because the workers read this plain field without a lock.
  probe.main_id = std::this_thread::get_id();
  // The creator's reference keeps the token alive during the loop. Without it, a quick worker
  // could finish the jobs so far and remove the token before the next submission.
  int32_t token = manager.CreateTaskToken();
  for (int i = 0; i < 300; ++i)
    ASSERT_GE(manager.SubmitJob(CountOffMain, &probe, nullptr, token, nullptr, 0, false), 0);
  manager.ReleaseTaskToken(token);
  ASSERT_GE(manager.SubmitJob(RecordRuns, &probe, nullptr, -1, &token, 1, true), 0);
  EXPECT_TRUE(RunMainUntil(manager, [&] { return probe.seen_at_last.load() >= 0; }));
  // Anything below 300 would mean the main-thread job got past the token while workers still held
  // it.
  EXPECT_EQ(probe.seen_at_last.load(), 300);
  EXPECT_EQ(probe.on_main.load(), 0);
}

// A job that holds its worker until the test lets it go.
struct Gate {
  std::atomic<bool> entered{false};
  std::atomic<bool> open{false};
  std::atomic<bool> finished{false};
};
void WaitAtGate(void* p_gate) {
  auto* gate = static_cast<Gate*>(p_gate);
  // Tells the test that a worker has taken this job, so it is no longer in the queue.
  gate->entered = true;
  while (!gate->open) SleepMilliseconds(1);
  gate->finished = true;
}
struct AfterGate {
  Gate* gate;
  std::atomic<int> ran{0};
  std::atomic<bool> saw_gate_finished{false};
};
void RunAfterGate(void* p_after) {
  auto* after = static_cast<AfterGate*>(p_after);
  // Stored before ran is raised, so a test that sees ran at 1 can already rely on this flag.
  after->saw_gate_finished = after->gate->finished.load();
  ++after->ran;
}

TEST(JobManager, AJobOnAnotherWorkerWaitsForTheTokenOfARunningJob) {
  JobManager manager({.worker_count = 2});
  Gate gate;
  AfterGate after{&gate};
  int32_t token = manager.CreateTaskToken();
  // Worker 0 takes the waiting job and sleeps on it; worker 1, the less loaded, takes the
  // gate job, whose end must wake worker 0.
  ASSERT_GE(manager.SubmitJob(RunAfterGate, &after, nullptr, -1, &token, 1, false), 0);
  ASSERT_GE(manager.SubmitJob(WaitAtGate, &gate, nullptr, token, nullptr, 0, false), 0);
  // From here the gate job's reference alone keeps the token, so its end is what frees the waiting
  // job.
  manager.ReleaseTaskToken(token);
  ASSERT_TRUE(EventuallyTrue([&] { return gate.entered.load(); }));
  EXPECT_EQ(manager.QueuedJobCount(0), 1u);
  // Gives worker 0 time to run the job too early, if it were going to.
  SleepMilliseconds(5);
  EXPECT_EQ(after.ran.load(), 0);
  gate.open = true;
  ASSERT_TRUE(EventuallyTrue([&] { return after.ran.load() == 1; }));
  EXPECT_TRUE(after.saw_gate_finished.load());
}

TEST(JobManager, AQueueThatGrowsUnderLoadKeepsItsOrder) {
  JobManager manager({.worker_count = 1});
  Gate gate;
  ASSERT_GE(manager.SubmitJob(WaitAtGate, &gate, nullptr, -1, nullptr, 0, false), 0);
  // The gate job must have left the queue first; otherwise the count of 250 below could read 251.
  ASSERT_TRUE(EventuallyTrue([&] { return gate.entered.load(); }));
  OrderLog log;
  std::vector<OrderEntry> entries;
  // Filled completely before any address is handed out, as a growing vector would move the entries
  // away from under the jobs.
  for (int i = 0; i < 500; ++i) entries.push_back({&log, i});
  for (int i = 0; i < 250; ++i)
    ASSERT_GE(manager.SubmitJob(AppendNumber, &entries[i], nullptr, -1, nullptr, 0, false), 0);
  EXPECT_EQ(manager.QueuedJobCount(0), 250u);
  gate.open = true;
  // The rest arrives while the worker drains the ring, so its indices wrap as it grows.
  for (int i = 250; i < 500; ++i)
    ASSERT_GE(manager.SubmitJob(AppendNumber, &entries[i], nullptr, -1, nullptr, 0, false), 0);
  ASSERT_TRUE(EventuallyTrue([&] { return log.Snapshot().size() == 500; }));
  std::vector<int> expected(500);
  for (int i = 0; i < 500; ++i) expected[i] = i;
  // With a single worker and no tokens, jobs must run exactly in the order they were submitted.
  EXPECT_EQ(log.Snapshot(), expected);
}

void CountJob(void* p_counter) {
  ++*static_cast<std::atomic<int>*>(p_counter);
}

TEST(JobManager, ManySubmittersEachJobRunsOnce) {
  JobManager manager({.worker_count = 3});
  constexpr int kSubmitters = 4;
  constexpr int kJobsEach = 400;
  // One counter per job shows a lost job as 0 and a repeated one as 2, which a shared total could
  // hide. The vector gets its full size here because atomics cannot be moved.
  std::vector<std::atomic<int>> counters(kSubmitters * kJobsEach);
  std::vector<std::thread> submitters;
  for (int s = 0; s < kSubmitters; ++s) {
    submitters.emplace_back([&, s] {
      for (int i = 0; i < kJobsEach; ++i) {
        // Gives each submitter its own block of 400: submitter 2 with i at 5 uses counter 805.
        std::atomic<int>* counter = &counters[static_cast<size_t>(s * kJobsEach + i)];
        (void)manager.SubmitJob(CountJob, counter, nullptr, -1, nullptr, 0, false);
      }
    });
  }
  // No submitter may still be adding jobs when the queues are checked, or empty ones would prove
  // nothing.
  for (std::thread& submitter : submitters) submitter.join();
  ASSERT_TRUE(EventuallyTrue([&] {
    // An empty queue is not enough, since a job being run has already left it; the worker's
    // current id must be -1 too.
    for (int32_t w = 0; w < manager.WorkerCount(); ++w)
      if (manager.QueuedJobCount(w) != 0 || manager.CurrentJobId(w) != -1) return false;
    return true;
  }));
  // A job is counted before the worker clears its current id, so every count is final.
  for (size_t i = 0; i < counters.size(); ++i) ASSERT_EQ(counters[i].load(), 1) << i;
}

TEST(JobManager, AnIdleWorkerEndsItsThreadAndTheNextJobStartsANewOne) {
  LogCapture log;
  // A worker with nothing to do gives up after 2 ms, which keeps the waits for its end short.
  JobManager manager({.worker_count = 1, .idle_timeout_us = 2000});
  std::atomic<int> runs{0};
  for (int round = 1; round <= 2; ++round) {
    ASSERT_GE(manager.SubmitJob(CountJob, &runs, nullptr, -1, nullptr, 0, false), 0);
    ASSERT_TRUE(EventuallyTrue([&] { return runs.load() == round; }));
    // Ended means the thread is over but its slot has not been reaped yet.
    ASSERT_TRUE(EventuallyTrue([&] { return manager.GetWorkerState(0) == WorkerState::Ended; }));
    if (round == 1) {
      // The frame reaps ended threads in rotation; the second time the next job does.
      (void)manager.RunMainThreadJobs(0);
      EXPECT_EQ(manager.GetWorkerState(0), WorkerState::NoThread);
    }
  }
  // The worker is still in the Ended state after round 2, so this submission itself has to clear
  // the old thread and start another.
  ASSERT_GE(manager.SubmitJob(CountJob, &runs, nullptr, -1, nullptr, 0, false), 0);
  ASSERT_TRUE(EventuallyTrue([&] { return runs.load() == 3; }));
  EXPECT_EQ(log.CountOf("being restarted incorrectly"), 0u) << log.Captured();
}

TEST(JobManager, ShutDownWithJobsStillWaitingDropsThem) {
  // Declared outside the block so that it outlives the manager, whose jobs point to it.
  std::atomic<int> runs{0};
  {
    JobManager manager({.worker_count = 2});
    int32_t never_released = manager.CreateTaskToken();
    for (int i = 0; i < 20; ++i)
      ASSERT_GE(manager.SubmitJob(CountJob, &runs, nullptr, -1, &never_released, 1, i % 2 == 0), 0);
    // Makes sure that shutdown meets a live worker thread with jobs it cannot run, not just one
    // that has yet to start.
    ASSERT_TRUE(EventuallyTrue([&] { return manager.GetWorkerState(0) == WorkerState::Running; }));
  }
  EXPECT_EQ(runs.load(), 0);
}

// Jobs still queued when the manager goes hand their user data to their discard functions, once
// each, whether they waited on a worker or on the main thread; a job that ran is not discarded.
TEST(JobManager, ShutDownGivesTheJobsItDropsToTheirDiscardFunctions) {
  struct Counts {
    std::atomic<int> runs{0};
    std::atomic<int> discards{0};
  };
  // Captures nothing, so it converts to the plain function pointer that SubmitJob takes.
  auto discard = [](void* p_counts) { ++static_cast<Counts*>(p_counts)->discards; };
  auto run = [](void* p_counts) { ++static_cast<Counts*>(p_counts)->runs; };
  Counts counts;
  {
    JobManager manager({.worker_count = 2});
    ASSERT_GE(manager.SubmitJob(run, &counts, nullptr, -1, nullptr, 0, true, discard), 0);
    // This job also has a discard function but runs to its end, so it must not add to the
    // discards.
    ASSERT_TRUE(RunMainUntil(manager, [&] { return counts.runs.load() == 1; }));
    int32_t never_released = manager.CreateTaskToken();
    // Even numbers go to the main thread and odd ones to the workers, five each. All wait on a
    // token that is never released.
    for (int i = 0; i < 10; ++i)
      ASSERT_GE(manager.SubmitJob(run, &counts, nullptr, -1, &never_released, 1, i % 2 == 0, discard), 0);
  }
  EXPECT_EQ(counts.runs.load(), 1);
  // Read after the block has destroyed the manager: ten dropped jobs give ten, and an eleventh
  // would mean that the finished job was discarded as well.
  EXPECT_EQ(counts.discards.load(), 10);
}

TEST(JobManager, TheRunnersManagerIsMadeAndDestroyedOnce) {
  // Needs a process in which no shared manager is alive, so a test that creates one must destroy
  // it again.
  EXPECT_EQ(JobManager::Get(), nullptr);
  JobManager& manager = JobManager::Create({.worker_count = 1});
  EXPECT_EQ(JobManager::Get(), &manager);
  JobManager::Destroy();
  EXPECT_EQ(JobManager::Get(), nullptr);
}

}  // namespace
}  // namespace host
