#pragma once
// A test's time limit on a wait, counted in the time the process could run. A shared machine's
// watcher stops (SIGSTOP) the test programs of other worktrees for minutes while it runs a suite;
// a deadline on the wall clock then runs out the moment the test resumes, before the peer, thread
// or child it waits for has had its turn. Here each look at the clock counts at most
// kMostCountedMs of what passed since the look before, so a stop costs one look's worth; a wait
// that looks every few milliseconds still runs out on time when nothing comes.
//
// Threads: the test's own.

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace testing_support {

class WaitLimit {
 public:
  // The longest a waiter may go between looks (a poll's timeout, a sleep).
  static constexpr int64_t kLookEveryMs = 100;
  static constexpr int64_t kMostCountedMs = 2 * kLookEveryMs;

  explicit WaitLimit(double p_seconds) : m_left_ms(int64_t(p_seconds * 1000)) {}
  // A look: the milliseconds left, at most kLookEveryMs (0 once the limit is used up).
  [[nodiscard]] int64_t NextWaitMs() {
    const Clock::time_point now = Clock::now();
    const int64_t passed = std::chrono::duration_cast<std::chrono::milliseconds>(now - m_looked).count();
    m_looked = now;
    m_left_ms -= std::min(passed, kMostCountedMs);
    return std::clamp<int64_t>(m_left_ms, 0, kLookEveryMs);
  }
  // A look: whether any time is left.
  [[nodiscard]] bool Left() { return NextWaitMs() > 0; }

 private:
  using Clock = std::chrono::steady_clock;
  int64_t m_left_ms;
  Clock::time_point m_looked = Clock::now();
};

}  // namespace testing_support
