#include "runner/host/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "runner/platform/Platform.h"

namespace host {
namespace {

// Polls p_done for up to a minute; a hang shows as a failure, not as a stuck test run.
template <typename Done>
bool EventuallyHolds(Done&& p_done) {
  for (int i = 0; i < 60000; ++i) {
    if (p_done()) return true;
    SleepMilliseconds(1);
  }
  return p_done();
}

struct WaitProbe {
  Thread* thread = nullptr;
  int64_t wait_us = -1;
  std::atomic<int> result{99};
};

void WaitOnce(void* p_probe) {
  auto* probe = static_cast<WaitProbe*>(p_probe);
  probe->result = static_cast<int>(probe->thread->Wait(probe->wait_us));
}

TEST(Thread, WaitTimesOutWithOne) {
  Thread thread;
  WaitProbe probe{&thread, 2000};
  ASSERT_TRUE(thread.Start(WaitOnce, &probe, "wait probe", ThreadPriority::Normal));
  thread.Join();
  EXPECT_EQ(probe.result.load(), 1);
  EXPECT_EQ(probe.result.load(), static_cast<int>(WaitResult::TimedOut));
  EXPECT_FALSE(thread.IsRunning());
}

TEST(Thread, SignalEndsAWaitWithoutTimeOutWithZero) {
  Thread thread;
  WaitProbe probe{&thread, -1};
  ASSERT_TRUE(thread.Start(WaitOnce, &probe, "wait probe", ThreadPriority::Normal));
  // The waiting flag is set under the sync section, so once it reads true here the signal
  // cannot be lost.
  ASSERT_TRUE(EventuallyHolds([&] { return thread.IsWaiting(); }));
  thread.Signal();
  thread.Join();
  EXPECT_EQ(probe.result.load(), static_cast<int>(WaitResult::Signalled));
  EXPECT_FALSE(thread.IsWaiting());
}

TEST(Thread, SignalWithoutAWaiterIsNotKept) {
  Thread thread;
  thread.Signal();  // nobody waits: nothing happens
  WaitProbe probe{&thread, 1000};
  ASSERT_TRUE(thread.Start(WaitOnce, &probe, "wait probe", ThreadPriority::Normal));
  thread.Join();
  EXPECT_EQ(probe.result.load(), static_cast<int>(WaitResult::TimedOut));
}

TEST(Thread, WaitGivesUpEveryEntryOfTheSyncSection) {
  Thread record;
  record.EnterSync();
  record.EnterSync();
  EXPECT_EQ(record.Wait(500), WaitResult::TimedOut);
  // Another thread can take the section now: the waiter holds nothing.
  std::atomic<bool> entered{false};
  std::thread other([&] {
    record.EnterSync();
    entered = true;
    record.LeaveSync();
  });
  other.join();
  EXPECT_TRUE(entered.load());
}

TEST(Thread, SyncSectionIsReentrantForItsHolder) {
  Thread record;
  std::atomic<int> progress{0};
  std::atomic<int> seen_on_entry{-1};
  record.EnterSync();
  record.EnterSync();  // a second entry by the holder does not block
  std::thread other([&] {
    record.EnterSync();
    seen_on_entry = progress.load();
    record.LeaveSync();
  });
  SleepMilliseconds(2);
  record.LeaveSync();
  SleepMilliseconds(2);
  progress = 1;  // still held once: the other thread cannot have entered yet
  record.LeaveSync();
  other.join();
  EXPECT_EQ(seen_on_entry.load(), 1);
}

void LoopUntilStopped(void* p_thread) {
  auto* thread = static_cast<Thread*>(p_thread);
  while (!thread->IsStopRequested()) (void)thread->Wait(-1);
}

TEST(Thread, RequestStopEndsAThreadThatWaitsForever) {
  // Repeated so that the request falls at every point of the loop: before the wait, between
  // the flag test and the wait, and during it.
  for (int round = 0; round < 200; ++round) {
    Thread thread;
    thread.SetPassRecord(true);
    ASSERT_TRUE(thread.Start(LoopUntilStopped, nullptr, "stop probe", ThreadPriority::Normal));
    if (round % 2) std::this_thread::yield();
    thread.RequestStop();
    thread.Join();
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_TRUE(thread.IsStopRequested());
  }
}

TEST(Thread, ARecordStartsAgainAfterItWasJoinedAndClosed) {
  Thread thread;
  std::atomic<int> runs{0};
  auto count = [](void* p_runs) { ++*static_cast<std::atomic<int>*>(p_runs); };
  ASSERT_TRUE(thread.Start(count, &runs, "run", ThreadPriority::BelowNormal));
  // A record still holding a thread refuses to start another.
  EXPECT_FALSE(thread.Start(count, &runs, "run", ThreadPriority::Normal));
  EXPECT_NE(thread.LastError(), 0);
  thread.Join();
  thread.Close();
  EXPECT_FALSE(thread.HasHandle());
  ASSERT_TRUE(thread.Start(count, &runs, "run", ThreadPriority::TimeCritical));
  EXPECT_EQ(thread.LastError(), 0);
  thread.Join();
  EXPECT_EQ(runs.load(), 2);
}

TEST(Thread, StartClearsAnEarlierStopRequest) {
  Thread thread;
  thread.RequestStop();
  EXPECT_TRUE(thread.IsStopRequested());
  std::atomic<bool> stopped_at_start{true};
  struct Probe {
    Thread* thread;
    std::atomic<bool>* stopped;
  } probe{&thread, &stopped_at_start};
  ASSERT_TRUE(thread.Start(
      [](void* p) {
        auto* probe = static_cast<Probe*>(p);
        *probe->stopped = probe->thread->IsStopRequested();
      },
      &probe, "probe", ThreadPriority::Normal));
  thread.Join();
  EXPECT_FALSE(stopped_at_start.load());
}

TEST(Mutex, InitNamesALockThatStaysRecursive) {
  platform::Mutex mutex;
  mutex.Init("JobManager");
  EXPECT_TRUE(mutex.Lock());
  EXPECT_TRUE(mutex.Lock());
  mutex.Unlock();
  mutex.Unlock();
  std::atomic<bool> taken{false};
  std::thread other([&] {
    platform::MutexLock guard(mutex);
    taken = true;
  });
  other.join();
  EXPECT_TRUE(taken.load());
}

TEST(Platform, HardwareThreadsAndSleep) {
  EXPECT_GE(GetHardwareThreadCount(), 1);
  int64_t before = platform::NowMicroseconds();
  SleepMilliseconds(3);
  EXPECT_GE(platform::NowMicroseconds() - before, 3000);
}

}  // namespace
}  // namespace host
