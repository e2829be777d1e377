#pragma once
// Frame timing: the runner's microsecond clock, the frame clock that turns the game speed into
// a tick and a rate, the pacing decision, the precise sleep, and TimingWait, which spends what
// is left of a frame on main-thread work and then sleeps until the frame is due.
//
// The clock counts microseconds of CLOCK_MONOTONIC since `ClockStart`. Under the virtual clock
// (`-virtualclock`) it stands still except when the runner sleeps, and a sleep advances it by
// exactly the time asked: frames then start at exact multiples of the frame period and a run
// is the same every time.
//
// The frame clock's invariant: with a game speed set, every tick advances the last tick by the
// whole-microsecond period 1,000,000 / speed, whatever the real time, so game time does not
// drift when frames run late. Without a speed a tick takes the real time.
//
// Threads: the frame clock's fields are atomics that any thread may read; everything else
// belongs to the main thread.

#include <atomic>
#include <cstdint>

#include "runner/host/Host_Services.h"
#include "runner/platform/Config.h"

namespace host {

// --- Clock ---------------------------------------------------------------------------------------

// Starts the clock at 0 (InitRunner); p_virtual chooses the virtual clock.
void ClockStart(bool p_virtual);
// Microseconds since ClockStart.
[[nodiscard]] int64_t GetTimeMicroseconds();
[[nodiscard]] bool IsVirtualClock();
// The calendar's time in whole seconds since the Unix epoch. Under the virtual clock it is the
// whole second at which the clock started plus the virtual time passed, so that what a run reads
// of the date moves only with its frames and a recorded run repeats.
[[nodiscard]] int64_t CalendarSeconds();

// --- Frame clock -----------------------------------------------------------------------------------

// The longest period a tick takes: a speed slower than one frame an hour (down to a denormal)
// ticks once an hour, so the clock's arithmetic stays inside 64 bits.
inline constexpr int64_t kLongestFramePeriodUs = int64_t{3600} * 1000000;
// The whole-microsecond period of a speed above 0: 1,000,000 / speed truncated, within
// 0 ... kLongestFramePeriodUs (0 for speeds above a million frames a second and for infinity).
[[nodiscard]] int64_t FramePeriodMicroseconds(double p_speed);

class FrameClock {
 public:
  // The speed when set; otherwise 1,000,000 / the last delta, or 30 when the delta is below 1.
  [[nodiscard]] double GetFPS() const;
  // Stores the speed, clears the accumulated time and the delta, and restarts the tick at now
  // (at 0 when the speed is unset). Returns the previous last tick.
  int64_t SetFPS(double p_speed);
  // SetFPS with the speed it has.
  void Reset();
  // Once a frame: advances the last tick by one period (speed set) or to now, and accumulates.
  void Tick();

  [[nodiscard]] double Speed() const { return m_speed.load(); }
  [[nodiscard]] bool HasSpeed() const { return m_speed.load() > 0.0; }
  [[nodiscard]] int64_t LastTick() const { return m_last_tick.load(); }
  [[nodiscard]] int64_t Delta() const { return m_delta.load(); }
  [[nodiscard]] int64_t Accumulated() const { return m_accumulated.load(); }

 private:
  std::atomic<int64_t> m_accumulated{0};
  std::atomic<int64_t> m_last_tick{0};
  std::atomic<double> m_speed{0.0};
  std::atomic<int64_t> m_delta{0};
};

// The game's frame clock; before the entry runs its speed is 0 and it is reset.
[[nodiscard]] FrameClock& GetFrameClock();
// The rate used where a whole number of frames per second is needed (timers, the hidden
// wallpaper window's sleep): the frame clock's rate, never below 1.
[[nodiscard]] int32_t WholeFrameRate();

// --- Frame counts ----------------------------------------------------------------------------------

// What the runner's frame counts as it runs, for the subsystems that keep or show it: saved games
// keep the frames drawn, the room drawing reads the frame number, the particles' `fps`.
struct FrameCounts {
  int64_t frames_run = 0;    // frames run since the game was prepared
  int64_t frames_drawn = 0;  // frames drawn since start-up (a loaded game sets it back)
  int32_t counted_fps = 0;   // frames of the last whole second
};
[[nodiscard]] FrameCounts& GetFrameCounts();

// --- Pacing ----------------------------------------------------------------------------------------

enum class TimingMethod : int32_t {
  Sleep = 0,       // sleep until the frame is due
  CountVsync = 1,  // let vertical-sync waits pace the frame when the rates fit (the default)
  NoWait = 2,      // run frames back to back
};

struct PacingSettings {
  TimingMethod method = TimingMethod::CountVsync;
  bool pacing_on = true;  // off while a debugger controls the game
  bool vsync_on = false;
  bool vsync_counting_failed = false;  // the device cannot count vertical syncs
  bool present_flag = false;           // forbids vertical-sync counting
  float refresh_rate = float(platform::kFallbackRateHz);
  int32_t swap_interval = 0;  // given to the present
};
[[nodiscard]] PacingSettings& GetPacingSettings();

struct PacingDecision {
  TimingMethod method = TimingMethod::CountVsync;  // after the present-flag fallback
  bool vsync_on = false;
  bool wait = true;  // false: no work and no sleep this frame
  int32_t swap_interval = 0;
  int64_t budget_us = 0;  // what is left to spend and sleep
};

// The decision of TimingWait's first three steps, as a pure function: the present flag turns
// vertical-sync counting into sleeping; method NoWait or pacing off waits for nothing; method
// CountVsync with working counting starts the swap interval at 1 (vertical sync on) or 0, and
// when a speed is set and the refresh rate is within 0.1 of a whole multiple n (1 to 4) of the
// target rate, the swap interval becomes max(n, that start) and nothing is slept.
[[nodiscard]] PacingDecision DecidePacing(const PacingSettings& p_settings, bool p_speed_set,
                                          double p_target_rate, int64_t p_budget_us);

// The frame's wait budget: with a speed set, one period at p_target_rate less the time since
// the frame started and less p_overhead_us (the profiler's own bookkeeping in the frame before),
// within 0 ... 1,000,000; without, 0.
[[nodiscard]] int64_t FrameWaitBudget(bool p_speed_set, double p_target_rate, int64_t p_now,
                                      int64_t p_frame_start, int64_t p_overhead_us = 0);

// --- Sleeping --------------------------------------------------------------------------------------

// The margin (milliseconds) below which a precise sleep spins instead of waiting: the runner
// options' sleep margin.
[[nodiscard]] int32_t SleepMarginMs();

// Sleeps p_microseconds (nothing for 0 or less, at most 3,000,000). Not precise: one wait on
// CLOCK_MONOTONIC. Precise: a wait that stops the margin early, then a spin that pumps the
// window's messages (main thread only) until the time is reached. Under the virtual clock the
// clock advances by the time instead.
void PreciseSleep(int64_t p_microseconds, bool p_precise);
inline void SleepMicroseconds(int64_t p_microseconds, bool p_precise) {
  PreciseSleep(p_microseconds, p_precise);
}

// Sets the scheduler period (milliseconds, clamped to 1 ... 1,000) after removing the one set
// before ("Unsetting previous scheduler resolution of %d\n", the saved margin restored); 0 or
// less only removes. Setting logs "Setting scheduler resolution to %d\n", saves the margin and
// lowers it to the period when the period is smaller. The monotonic clock's sleeps are fine
// grained already: the period only bounds the sleep margin.
void SetSchedulerResolution(int32_t p_period_ms);
// The period set, or -1.
[[nodiscard]] int32_t GetSchedulerResolution();

// --- TimingWait ------------------------------------------------------------------------------------

// Step 4 of the frame: decides the pacing (writing the fallback and the swap interval back into
// the settings), then, unless nothing is to wait, runs main-thread jobs and deletes recycled
// objects within the budget and sleeps precisely for the rest.
void TimingWait(int64_t p_budget_us, bool p_speed_set, double p_target_rate);

}  // namespace host
