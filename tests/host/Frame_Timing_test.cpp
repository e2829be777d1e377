// Frame timing: the pacing decision, the wait budget, the frame clock on the virtual clock, the
// precise sleep's limits and the scheduler period's effect on the sleep margin.

#include "runner/host/Frame_Timing.h"

#include <gtest/gtest.h>

#include <limits>

#include "runner/host/Game_Options.h"
#include "runner/host/Job_Manager.h"

namespace host {
namespace {

class FrameTimingTest : public ::testing::Test {
 protected:
  void SetUp() override { ClockStart(true); }
  void TearDown() override {
    ClockStart(false);
    SetSchedulerResolution(0);
    GetRunnerOptions() = RunnerOptions{};
    GetPacingSettings() = PacingSettings{};
  }
};

TEST_F(FrameTimingTest, DecidePacing_PacesByVerticalSyncOnlyNearWholeMultiples) {
  struct Row {
    const char* name;
    PacingSettings settings;
    bool speed_set;
    double target;
    TimingMethod method;
    bool wait;
    int32_t swap_interval;
    int64_t budget;
  };
  PacingSettings vsync;
  vsync.vsync_on = true;
  auto with = [](PacingSettings p_settings, auto p_change) {
    p_change(p_settings);
    return p_settings;
  };
  const Row rows[] = {
      {"60 on 144 Hz: sleep", with(vsync, [](auto& s) { s.refresh_rate = 144; }), true, 60,
       TimingMethod::CountVsync, true, 1, 5000},
      {"30 on 60 Hz: two syncs", with(vsync, [](auto& s) { s.refresh_rate = 60; }), true, 30,
       TimingMethod::CountVsync, true, 2, 0},
      {"30 on 60 Hz, sync off", with(vsync, [](auto& s) { s.vsync_on = false; }), true, 30,
       TimingMethod::CountVsync, true, 2, 0},
      {"60 on 59.94 Hz", with(vsync, [](auto& s) { s.refresh_rate = 59.94f; }), true, 60,
       TimingMethod::CountVsync, true, 1, 0},
      {"60 on 300 Hz: five is too many", with(vsync, [](auto& s) { s.refresh_rate = 300; }), true, 60,
       TimingMethod::CountVsync, true, 1, 5000},
      {"240 on 60 Hz: no multiple", vsync, true, 240, TimingMethod::CountVsync, true, 1, 5000},
      {"speed unset", vsync, false, 60, TimingMethod::CountVsync, true, 1, 5000},
      {"counting failed",
       with(vsync,
            [](auto& s) {
              s.vsync_counting_failed = true;
              s.swap_interval = 7;
            }),
       true, 60, TimingMethod::CountVsync, true, 7, 5000},
      {"present flag: sleep", with(vsync, [](auto& s) { s.present_flag = true; }), true, 60,
       TimingMethod::Sleep, true, 0, 5000},
      {"no waiting", with(vsync, [](auto& s) { s.method = TimingMethod::NoWait; }), true, 60,
       TimingMethod::NoWait, false, 0, 5000},
      {"pacing off", with(vsync, [](auto& s) { s.pacing_on = false; }), true, 60, TimingMethod::CountVsync,
       false, 0, 5000},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    PacingDecision decision = DecidePacing(row.settings, row.speed_set, row.target, 5000);
    EXPECT_EQ(decision.method, row.method);
    EXPECT_EQ(decision.wait, row.wait);
    if (row.wait) {
      EXPECT_EQ(decision.swap_interval, row.swap_interval);
      EXPECT_EQ(decision.budget_us, row.budget);
    }
  }
}

TEST_F(FrameTimingTest, FrameWaitBudget_IsThePeriodLeftWithinASecond) {
  EXPECT_EQ(FrameWaitBudget(false, 60, 5000, 0), 0) << "no speed: no wait";
  EXPECT_EQ(FrameWaitBudget(true, 60, 1000, 0), 15666);
  EXPECT_EQ(FrameWaitBudget(true, 60, 20000, 0), 0) << "a late frame does not wait";
  EXPECT_EQ(FrameWaitBudget(true, 0.5, 0, 0), 1000000) << "at most a second";
}

// The profiler's bookkeeping of the frame before comes off the wait.
TEST_F(FrameTimingTest, FrameWaitBudget_LeavesOutTheProfilersOverhead) {
  const struct {
    bool speed_set;
    int64_t now;
    int64_t overhead;
    int64_t budget;
  } cases[] = {
      {true, 1000, 0, 15666}, {true, 1000, 666, 15000}, {true, 1000, 20000, 0},
      {false, 1000, 666, 0},  {true, 1000, -5, 15666},  // no overhead is below nothing
  };
  for (const auto& c : cases)
    EXPECT_EQ(FrameWaitBudget(c.speed_set, 60, c.now, 0, c.overhead), c.budget) << c.overhead;
  EXPECT_EQ(FrameWaitBudget(true, 0.5, 0, 0, 250000), 750000) << "from a wait of a second";
}

TEST_F(FrameTimingTest, FrameClockWithSpeed_AdvancesByWholePeriodsWhateverTheTimeBetweenTicks) {
  FrameClock clock;
  PreciseSleep(12345, false);
  EXPECT_EQ(clock.SetFPS(60), 0);
  EXPECT_EQ(clock.LastTick(), 12345) << "the tick restarts at now";
  for (int i = 0; i < 600; ++i) {
    PreciseSleep(i % 3 == 0 ? 40000 : 1000, false);  // late and early frames
    clock.Tick();
  }
  EXPECT_EQ(clock.LastTick(), 12345 + 600 * 16666);
  EXPECT_EQ(clock.Accumulated(), 600 * 16666);
  EXPECT_EQ(clock.Delta(), 16666);
  EXPECT_DOUBLE_EQ(clock.GetFPS(), 60.0);
}

// A speed read from a file may be any float: a denormal's period does not fit an integer and a
// huge speed's period is below a microsecond. The clock stays defined and never runs backwards.
TEST_F(FrameTimingTest, FrameClockWithAnExtremeSpeed_TicksForwardByABoundedPeriod) {
  const double speeds[] = {1.0e-40, 1.0e-12, 3.0e38, std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::denorm_min()};
  for (double speed : speeds) {
    SCOPED_TRACE(speed);
    FrameClock clock;
    clock.SetFPS(speed);
    int64_t before = clock.LastTick();
    for (int i = 0; i < 3; ++i) clock.Tick();
    EXPECT_GE(clock.Delta(), 0);
    EXPECT_LE(clock.Delta(), kLongestFramePeriodUs);
    EXPECT_GE(clock.LastTick(), before);
    EXPECT_EQ(clock.Accumulated(), clock.LastTick() - before);
    EXPECT_EQ(FrameWaitBudget(true, speed, 0, 0), speed < 1.0 ? 1000000 : 0);
  }
}

TEST_F(FrameTimingTest, FrameClockWithoutSpeed_FollowsTheClock) {
  FrameClock clock;
  clock.SetFPS(0);
  EXPECT_EQ(clock.LastTick(), 0);
  EXPECT_DOUBLE_EQ(clock.GetFPS(), 30.0) << "no delta yet";
  PreciseSleep(20000, false);
  clock.Tick();
  EXPECT_EQ(clock.Delta(), 20000);
  EXPECT_DOUBLE_EQ(clock.GetFPS(), 50.0);
}

TEST_F(FrameTimingTest, PreciseSleep_IsCappedAtThreeSecondsAndIgnoresNegativeTimes) {
  PreciseSleep(5000000, true);
  EXPECT_EQ(GetTimeMicroseconds(), 3000000);
  PreciseSleep(-10, true);
  EXPECT_EQ(GetTimeMicroseconds(), 3000000);
}

TEST_F(FrameTimingTest, PreciseSleepOnTheRealClock_NeverReturnsEarly) {
  ClockStart(false);
  for (bool precise : {false, true}) {
    int64_t start = GetTimeMicroseconds();
    PreciseSleep(2000, precise);
    EXPECT_GE(GetTimeMicroseconds() - start, 2000) << (precise ? "precise" : "plain");
  }
}

TEST_F(FrameTimingTest, SchedulerPeriod_LowersTheSleepMarginUntilRemoved) {
  GetRunnerOptions().sleep_margin_ms = 10;
  SetSchedulerResolution(1);
  EXPECT_EQ(GetSchedulerResolution(), 1);
  EXPECT_EQ(SleepMarginMs(), 1);
  SetSchedulerResolution(0);
  EXPECT_EQ(GetSchedulerResolution(), -1);
  EXPECT_EQ(SleepMarginMs(), 10);
}

TEST_F(FrameTimingTest, TimingWait_GivesTheBudgetToWorkThenSleepsTheRest) {
  JobManager& jobs = JobManager::Create();
  static int s_runs = 0;
  s_runs = 0;
  const auto count_run = [](void*) { ++s_runs; };
  ASSERT_GE(jobs.SubmitJob(count_run, nullptr, nullptr, JobManager::kNoToken, nullptr, 0, true), 0);
  GetPacingSettings().vsync_counting_failed = true;
  TimingWait(10000, true, 60);
  EXPECT_EQ(s_runs, 1) << "the wait ran the main thread's job";
  EXPECT_EQ(GetTimeMicroseconds(), 10000) << "the virtual clock sleeps the whole budget";

  ASSERT_GE(jobs.SubmitJob(count_run, nullptr, nullptr, JobManager::kNoToken, nullptr, 0, true), 0);
  GetPacingSettings().method = TimingMethod::NoWait;
  TimingWait(10000, true, 60);
  EXPECT_EQ(s_runs, 1) << "no work and no sleep without waiting";
  EXPECT_EQ(GetTimeMicroseconds(), 10000);
  JobManager::Destroy();
}

}  // namespace
}  // namespace host
