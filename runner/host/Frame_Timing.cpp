/*
 * Provides the runner's time source, the frame clock that advances by fixed periods, and the wait
 * that ends a frame. TimingWait takes a budget such as FrameWaitBudget computes, lets DecidePacing
 * choose between vertical syncs and sleeping, then spends the budget on jobs and object deletion
 * before sleeping the rest. The state lives in HostSystem, so ClockStart has to run before times
 * are read. Under the virtual clock, time advances only when something sleeps, which makes frame
 * times independent of the machine's load.
 */
#include "runner/host/Frame_Timing.h"

#include <time.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>

#include "runner/host/Frame_Spans.h"
#include "runner/host/Game_Options.h"
#include "runner/host/Host_Parts.h"
#include "runner/host/Job_Manager.h"
#include "runner/host/Window_Main.h"
#include "runner/platform/Platform.h"
#include "runner/script/Script.h"
#include "runner/script/Script_Host.h"

namespace host {

namespace {

constexpr int64_t kMicrosecondsPerSecond = 1000000;
constexpr int64_t kLongestSleepUs = 3000000;
constexpr int32_t kShortestPeriodMs = 1;
constexpr int32_t kLongestPeriodMs = 1000;
// Vertical sync paces the frame when the refresh rate is this close to a whole multiple of the
// target rate, for multiples below kMultipleLimit.
constexpr double kMultipleTolerance = 0.1;
constexpr int32_t kMultipleLimit = 5;

using detail::ClockState;
using detail::SchedulerState;

ClockState& Clock() {
  return HostSystem::State().clock;
}

SchedulerState& Scheduler() {
  return HostSystem::State().scheduler;
}

// Waits on CLOCK_MONOTONIC for the whole time, resuming after signals.
void WaitMicroseconds(int64_t p_microseconds) {
  timespec request{static_cast<time_t>(p_microseconds / kMicrosecondsPerSecond),
                   static_cast<long>((p_microseconds % kMicrosecondsPerSecond) * 1000)};
  // clock_nanosleep returns its error instead of setting errno. The wait is relative, and on EINTR
  // the time left is written back into the request, so the next turn waits only for the remainder.
  while (clock_nanosleep(CLOCK_MONOTONIC, 0, &request, &request) == EINTR) {
  }
}

}  // namespace

// --- Clock ---------------------------------------------------------------------------------------

void ClockStart(bool p_virtual) {
  ClockState& clock = Clock();
  clock.start_ns = platform::NowNanoseconds();
  clock.start_unix_seconds = int64_t(time(nullptr));
  clock.virtual_clock = p_virtual;
  clock.virtual_now_us.store(0);
}

int64_t GetTimeMicroseconds() {
  const ClockState& clock = Clock();
  // Both clocks count from ClockStart, so readings from before and after a restart cannot be
  // compared.
  if (clock.virtual_clock) return clock.virtual_now_us.load();
  return (platform::NowNanoseconds() - clock.start_ns) / 1000;
}

bool IsVirtualClock() {
  return Clock().virtual_clock;
}

int64_t CalendarSeconds() {
  const ClockState& clock = Clock();
  if (clock.virtual_clock)
    return clock.start_unix_seconds + clock.virtual_now_us.load() / kMicrosecondsPerSecond;
  return int64_t(time(nullptr));
}

// --- Frame clock -----------------------------------------------------------------------------------

double FrameClock::GetFPS() const {
  double speed = m_speed.load();
  if (speed > 0.0) return speed;
  int64_t delta = m_delta.load();
  // With no speed set, the rate comes from the last tick: a delta of 20,000 gives 50. Before the
  // first tick the delta is 0, and 30 stands in rather than a division by zero.
  return delta < 1 ? 30.0 : double(kMicrosecondsPerSecond) / double(delta);
}

// Clears the accumulated time and the delta, so the new speed starts without remains of the old
// one. Returns the previous last tick, not the previous speed.
int64_t FrameClock::SetFPS(double p_speed) {
  m_speed.exchange(p_speed);
  m_accumulated.exchange(0);
  m_delta.exchange(0);
  return m_last_tick.exchange(p_speed > 0.0 ? GetTimeMicroseconds() : 0);
}

void FrameClock::Reset() {
  SetFPS(m_speed.load());
}

int64_t FramePeriodMicroseconds(double p_speed) {
  // Written as a negated comparison so that NaN takes this exit too, as do zero and negative
  // speeds.
  if (!(p_speed > 0.0)) return kLongestFramePeriodUs;
  // Compared as doubles first: converting a period that does not fit an int64 is undefined.
  double period = double(kMicrosecondsPerSecond) / p_speed;
  if (!(period < double(kLongestFramePeriodUs))) return kLongestFramePeriodUs;
  // The fraction is dropped: a speed of 60 gives 16,666 microseconds.
  return static_cast<int64_t>(period);
}

void FrameClock::Tick() {
  double speed = m_speed.load();
  int64_t last = m_last_tick.load();
  int64_t next = GetTimeMicroseconds();
  // A tick an hour long from a clock near the end of 64 bits stays there instead of wrapping.
  if (speed > 0.0 && __builtin_add_overflow(last, FramePeriodMicroseconds(speed), &next)) next = INT64_MAX;
  m_delta.exchange(next - last);
  m_accumulated.fetch_add(next - last);
  m_last_tick.exchange(next);
}

FrameClock& GetFrameClock() {
  return HostSystem::State().frame_clock;
}

FrameCounts& GetFrameCounts() {
  return HostSystem::State().frame_counts;
}

int32_t WholeFrameRate() {
  double rate = GetFrameClock().GetFPS();
  // The cap keeps the conversion to int32_t in range, and the floor of 1 lets callers divide by
  // the result. A rate of 59.94 gives 59.
  return rate >= 1.0 ? static_cast<int32_t>(std::min(rate, 1.0e6)) : 1;
}

// --- Pacing ----------------------------------------------------------------------------------------

PacingSettings& GetPacingSettings() {
  return HostSystem::State().pacing;
}

// Works on copies and changes no settings; TimingWait writes the outcome back. The budget is
// returned untouched unless vertical syncs are to pace the frame, in which case it becomes 0.
PacingDecision DecidePacing(const PacingSettings& p_settings, bool p_speed_set, double p_target_rate,
                            int64_t p_budget_us) {
  PacingDecision decision{p_settings.method, p_settings.vsync_on, true, p_settings.swap_interval,
                          p_budget_us};
  if (p_settings.present_flag && decision.method == TimingMethod::CountVsync) {
    decision.method = TimingMethod::Sleep;
    decision.vsync_on = false;
  }
  if (decision.method == TimingMethod::NoWait || !p_settings.pacing_on) {
    decision.wait = false;
    return decision;
  }
  if (decision.method != TimingMethod::CountVsync || p_settings.vsync_counting_failed) return decision;
  // Starts again from 1 or 0, so a multiple stored by an earlier frame does not linger after the
  // target rate changes.
  decision.swap_interval = decision.vsync_on ? 1 : 0;
  if (!p_speed_set || p_target_rate <= 0.0) return decision;
  double ratio = double(p_settings.refresh_rate) / p_target_rate;
  double below = std::floor(ratio);
  double above = std::ceil(ratio);
  // A 120 Hz display and a target of 60 give a ratio of 2, so the interval is 2 and nothing is
  // slept. At 144 Hz the ratio is 2.4, which is 0.4 from 2, so the interval stays 1 and the budget
  // is kept.
  double nearest = ratio - below <= above - ratio ? below : above;
  // A multiple of 0 would pace nothing at all: a display far slower than the game sleeps.
  if (std::fabs(ratio - nearest) < kMultipleTolerance && nearest >= 1.0 && nearest < kMultipleLimit) {
    decision.swap_interval = std::max(static_cast<int32_t>(nearest), decision.swap_interval);
    decision.budget_us = 0;
  }
  return decision;
}

int64_t FrameWaitBudget(bool p_speed_set, double p_target_rate, int64_t p_now, int64_t p_frame_start,
                        int64_t p_overhead_us) {
  if (!p_speed_set || p_target_rate <= 0.0) return 0;
  int64_t period = std::min(FramePeriodMicroseconds(p_target_rate), kMicrosecondsPerSecond);
  const int64_t overhead = std::clamp<int64_t>(p_overhead_us, 0, kMicrosecondsPerSecond);
  // At 60 frames a second, with 4,000 microseconds used and an overhead of 500, this leaves 16,666
  // - 4,000 - 500 = 12,166. A late frame gets 0, never a negative wait.
  return std::clamp<int64_t>(period - (p_now - p_frame_start) - overhead, 0, kMicrosecondsPerSecond);
}

// --- Sleeping --------------------------------------------------------------------------------------

int32_t SleepMarginMs() {
  return GetRunnerOptions().sleep_margin_ms;
}

void PreciseSleep(int64_t p_microseconds, bool p_precise) {
  if (p_microseconds <= 0) return;
  p_microseconds = std::min(p_microseconds, kLongestSleepUs);
  ClockState& clock = Clock();
  if (clock.virtual_clock) {
    // Advancing the counter is the whole sleep here; no real time passes.
    clock.virtual_now_us.fetch_add(p_microseconds);
    return;
  }
  if (!p_precise) {
    WaitMicroseconds(p_microseconds);
    return;
  }
  int64_t start = GetTimeMicroseconds();
  // The coarse wait stops short by the margin because the system may wake the thread late; the
  // loop below polls the clock for the rest. For 16,000 microseconds and a margin of 10 ms, 6 ms
  // are slept and about 10 ms polled.
  int64_t coarse_ms = (p_microseconds - int64_t{SleepMarginMs()} * 1000) / 1000;
  if (coarse_ms > 0) WaitMicroseconds(coarse_ms * 1000);
  const bool main_thread = script::IsMainThread();
  // Also ends if the clock reads earlier than the start, as it can when messages handled in the
  // loop restart it.
  for (int64_t now = GetTimeMicroseconds(); now >= start && now < start + p_microseconds;
       now = GetTimeMicroseconds()) {
    if (main_thread) ProcessMessages();
  }
}

void SetSchedulerResolution(int32_t p_period_ms) {
  SchedulerState& scheduler = Scheduler();
  RunnerOptions& options = GetRunnerOptions();
  // The old margin is restored before a new one is saved; otherwise the margin lowered by the
  // previous call would be saved as the original. A period of 0 or less stops after this restore.
  if (scheduler.set) {
    scheduler.set = false;
    platform::DebugConsole().Output("Unsetting previous scheduler resolution of %d\n", scheduler.period_ms);
    options.sleep_margin_ms = scheduler.saved_margin_ms;
  }
  if (p_period_ms <= 0) return;
  int32_t period = std::clamp(p_period_ms, kShortestPeriodMs, kLongestPeriodMs);
  scheduler.set = true;
  scheduler.period_ms = period;
  platform::DebugConsole().Output("Setting scheduler resolution to %d\n", period);
  scheduler.saved_margin_ms = options.sleep_margin_ms;
  // The margin is only ever lowered: with a margin of 10, a period of 1 makes it 1, while a period
  // of 20 leaves it at 10.
  if (period < options.sleep_margin_ms) options.sleep_margin_ms = period;
}

int32_t GetSchedulerResolution() {
  const SchedulerState& scheduler = Scheduler();
  return scheduler.set ? scheduler.period_ms : -1;
}

// --- TimingWait ------------------------------------------------------------------------------------

void TimingWait(int64_t p_budget_us, bool p_speed_set, double p_target_rate) {
  PacingSettings& settings = GetPacingSettings();
  PacingDecision decision = DecidePacing(settings, p_speed_set, p_target_rate, p_budget_us);
  // Storing the decision makes it last: once the present flag has turned vertical sync counting
  // into sleeping, later frames start from sleeping even if the flag is cleared.
  settings.method = decision.method;
  settings.vsync_on = decision.vsync_on;
  settings.swap_interval = decision.swap_interval;
  if (!decision.wait) return;
  TimingSpan span("TimingWait", kSpanTimingWait);
  // The work below measures its time on the real clock; the virtual clock stands still while
  // work runs, so there the whole budget is slept.
  const bool keep_budget = IsVirtualClock();
  int64_t budget = decision.budget_us;
  if (JobManager* jobs = JobManager::Get()) {
    // Jobs come first and deletion gets what they leave, so on the real clock both shorten the
    // final sleep instead of lengthening the frame.
    int64_t left = jobs->RunMainThreadJobs(budget);
    if (!keep_budget) budget = left;
  }
  if (budget > 0) {
    // Under the virtual clock work takes no time, so every waiting object fits in the budget:
    // the real clock, which a loaded machine slows, must not decide what a run deletes.
    int64_t left = script::DeleteRecycledObjects(keep_budget ? INT64_MAX / 1000 : budget);
    if (!keep_budget) budget = left;
  }
  SleepMicroseconds(budget, true);
}

}  // namespace host
