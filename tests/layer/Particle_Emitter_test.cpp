// Emitters: emitting into regions of every shape and distribution, relative and chance numbers,
// the delay and interval timers, and the slots of destroyed emitters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "runner/host/Host.h"
#include "runner/world/World_Host.h"
#include "tests/layer/Particle_Fixture.h"

namespace layer {
namespace {

using testing_support::ParticleTest;

// p_count particles emitted over the region (0, 0)-(100, 50) with the shape and distribution.
std::vector<CParticle> Emitted(ParticleTest::Made p_made, int32_t p_shape, int32_t p_distribution,
                               int32_t p_count) {
  // Each call makes its own type with default settings. No step is run after the burst, so the
  // particles returned are still at the positions where they spawned. The sides differ, 100 by 50,
  // so a test that scales positions must divide each axis by its own length.
  const int32_t type = ParticleTypeCreate();
  ParticleEmitterSetRegion(p_made.system, p_made.emitter, 0, 100, 0, 50, p_shape, p_distribution);
  ParticleEmitterBurst(p_made.system, p_made.emitter, type, float(p_count));
  return ParticleTest::Live(p_made);
}

TEST_F(ParticleTest, ParticleRegion_EveryShapeKeepsItsParticlesInside) {
  struct Case {
    RegionShape shape;
    bool (*inside)(float p_u, float p_v);  // the position as fractions of the region
  };
  // Working in fractions lets one test serve each shape whatever the region's proportions. The
  // small tolerances allow for float rounding at the border, where a correct particle may land a
  // hair outside.
  const Case cases[] = {
      {RegionShape::kRectangle,
       [](float p_u, float p_v) { return p_u >= 0 && p_u < 1 && p_v >= 0 && p_v < 1; }},
      {RegionShape::kEllipse,
       [](float p_u, float p_v) {
         // In fractions the ellipse becomes a circle of radius 0.5 about (0.5, 0.5). The point
         // (100, 25) gives 0.25 + 0 and lies on the border, while the corner (0, 0) gives 0.25 +
         // 0.25 = 0.5 and is rejected.
         return (p_u - 0.5f) * (p_u - 0.5f) + (p_v - 0.5f) * (p_v - 0.5f) <= 0.25f + 1e-5f;
       }},
      {RegionShape::kDiamond,
       [](float p_u, float p_v) { return std::fabs(p_u - 0.5f) + std::fabs(p_v - 0.5f) <= 0.5f + 1e-5f; }},
      {RegionShape::kLine,
       [](float p_u, float p_v) { return std::fabs(p_u - p_v) < 1e-5f && p_u >= 0 && p_u < 1; }},
  };
  for (const Case& c : cases)
    for (const auto distribution :
         {RegionDistribution::kLinear, RegionDistribution::kGaussian, RegionDistribution::kInverseGaussian}) {
      SCOPED_TRACE(testing::Message()
                   << "shape " << int32_t(c.shape) << " distribution " << int32_t(distribution));
      // A new system for each pair of shape and distribution, so the count of 500 holds no
      // particles from an earlier pair.
      const Made made = SystemWithEmitter();
      const std::vector<CParticle> live = Emitted(made, int32_t(c.shape), int32_t(distribution), 500);
      ASSERT_EQ(live.size(), 500u);
      for (const CParticle& particle : live) ASSERT_TRUE(c.inside(particle.x / 100, particle.y / 50));
    }
}

// The share of particles in the middle third of the region's width.
double MiddleShare(const std::vector<CParticle>& p_particles) {
  // The bounds 33.3 and 66.7 are thirds of the 100-pixel width used by Emitted. The list must not
  // be empty, or the division below gives NaN.
  const auto middle = std::count_if(p_particles.begin(), p_particles.end(), [](const CParticle& p_particle) {
    return p_particle.x >= 33.3f && p_particle.x < 66.7f;
  });
  return double(middle) / double(p_particles.size());
}

TEST_F(ParticleTest, ParticleRegion_GaussianBunchesInTheMiddleAndInverseTowardsTheEdges) {
  const double linear =
      MiddleShare(Emitted(SystemWithEmitter(), 0, int32_t(RegionDistribution::kLinear), 4000));
  const double gaussian =
      MiddleShare(Emitted(SystemWithEmitter(), 0, int32_t(RegionDistribution::kGaussian), 4000));
  const double inverse =
      MiddleShare(Emitted(SystemWithEmitter(), 0, int32_t(RegionDistribution::kInverseGaussian), 4000));
  // With 4000 even samples the share of a third has a standard deviation of about 0.0075, so 0.04
  // leaves more than five deviations and chance alone hardly ever fails it. The other two bounds
  // sit well to either side of a third.
  EXPECT_NEAR(linear, 1.0 / 3, 0.04);
  EXPECT_GT(gaussian, 0.6);
  EXPECT_LT(inverse, 0.25);
}

TEST_F(ParticleTest, ParticleRegion_NumbersAreWholeFractionRelativeOrChance) {
  struct Case {
    const char* name;
    float number;
    bool relative;
    double low, high;  // particles per emission, averaged over 1000 emissions
  };
  // Equal bounds mean that the number has no randomness, so the average must match exactly. A
  // number of 2.5 emits 2 or 3 with even chances, and -4 emits one particle a quarter of the time,
  // averaging 0.25; their ranges leave room for chance over 1000 bursts.
  const Case cases[] = {
      {"whole", 3, false, 3, 3},
      {"a half more", 2.5f, false, 2.4, 2.6},
      {"relative 10 on 100 x 100", 10, true, 3, 3},
      {"one in four", -4, false, 0.2, 0.3},
      {"below one chance is certain", -0.5f, false, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Made made = SystemWithEmitter();
    const int32_t type = ParticleTypeCreate();
    ParticleEmitterSetRegion(made.system, made.emitter, 0, 100, 0, 100, 0, 0);
    ParticleEmitterSetRelative(made.system, made.emitter, c.relative);
    // The bursts pile up in one emitter and no step runs between them, so none dies before the
    // total is taken.
    for (int i = 0; i < 1000; ++i) ParticleEmitterBurst(made.system, made.emitter, type, c.number);
    const double average = ParticleSystemCountParticles(made.system) / 1000.0;
    EXPECT_GE(average, c.low);
    EXPECT_LE(average, c.high);
  }
}

TEST_F(ParticleTest, ParticleEmitter_NewStreamEmitterWaitsForItsNumberThenEmitsEveryStep) {
  const Made made = SystemWithEmitter();
  const int32_t type = ParticleTypeCreate();
  // Steps taken before a stream is set emit nothing and are not made up later: the final count is
  // 3 steps times 2, with no interval set.
  Steps(made.system, 3);
  EXPECT_EQ(ParticleSystemCountParticles(made.system), 0);
  ParticleEmitterSetStream(made.system, made.emitter, type, 2);
  Steps(made.system, 3);
  EXPECT_EQ(ParticleSystemCountParticles(made.system), 6);
}

TEST_F(ParticleTest, ParticleEmitter_DelayHoldsTheFirstEmissionAndTheInterval) {
  const Made made = SystemWithEmitter();
  const int32_t type = ParticleTypeCreate();
  ParticleEmitterSetStream(made.system, made.emitter, type, 1);
  // Equal bounds leave nothing to roll, so the timers are exact. The delay runs out on step 30,
  // which emits at once; the interval only then starts to count its 5 steps, putting the second
  // emission on step 35.
  ParticleEmitterSetDelay(made.system, made.emitter, 30, 30, int32_t(TimeUnit::kFrames));
  ParticleEmitterSetInterval(made.system, made.emitter, 5, 5, int32_t(TimeUnit::kFrames));
  Steps(made.system, 29);
  EXPECT_EQ(ParticleSystemCountParticles(made.system), 0);
  Steps(made.system, 1);  // the delay ends: one emission
  EXPECT_EQ(ParticleSystemCountParticles(made.system), 1);
  EXPECT_EQ(EmitterOf(made).interval_left, 5);  // untouched during the delay
  Steps(made.system, 5);
  EXPECT_EQ(ParticleSystemCountParticles(made.system), 2);
}

TEST_F(ParticleTest, ParticleEmitter_BurstModeEmitsOnlyWhenItsDelayEnds) {
  const Made made = SystemWithEmitter();
  const int32_t type = ParticleTypeCreate();
  // The mode is set on the emitter itself, and setting the stream afterwards supplies the type and
  // number without changing it. The one emission of 4 comes when the delay of 2 ends; a streaming
  // emitter would add 4 more on each later step.
  EmitterOf(made).mode = int32_t(EmitterMode::kBurst);
  ParticleEmitterSetStream(made.system, made.emitter, type, 4);
  ParticleEmitterSetDelay(made.system, made.emitter, 2, 2, int32_t(TimeUnit::kFrames));
  Steps(made.system, 10);
  EXPECT_EQ(ParticleSystemCountParticles(made.system), 4);
}

TEST_F(ParticleTest, ParticleEmitter_RolledTimesStayInTheirRange) {
  for (int i = 0; i < 200; ++i) {
    // The bounds are given in reverse on purpose: the roll still falls between them. Frames come
    // out whole, 4 to 9 here, and the upper bound is never reached, while seconds keep their
    // fraction.
    const double frames = RollEmitterTime(10, 4, int32_t(TimeUnit::kFrames));
    EXPECT_GE(frames, 4);
    EXPECT_LT(frames, 10);
    EXPECT_EQ(frames, std::trunc(frames));
    const double seconds = RollEmitterTime(0.5, 0.75, int32_t(TimeUnit::kSeconds));
    EXPECT_GE(seconds, 0.5);
    EXPECT_LT(seconds, 0.75);
  }
  EXPECT_EQ(RollEmitterTime(3, 3.5, int32_t(TimeUnit::kFrames)), 3);  // no whole frame to add
}

TEST_F(ParticleTest, ParticleEmitter_SecondsCountTheFrameTime) {
  // Four frames a second: each frame's delta time is a quarter of a second.
  host::GetFrameClock().SetFPS(4);
  // The new rate shows in the delta only after a tick. The check below stops the test if the delta
  // is not 250000 microseconds, since the count of steps rests on it: 4 steps fill the one-second
  // interval, so 8 steps emit twice.
  host::GetFrameClock().Tick();
  ASSERT_EQ(host::GetFrameClock().Delta(), 250000);
  const Made made = SystemWithEmitter();
  const int32_t type = ParticleTypeCreate();
  ParticleEmitterSetStream(made.system, made.emitter, type, 1);
  ParticleEmitterSetInterval(made.system, made.emitter, 1, 1, int32_t(TimeUnit::kSeconds));
  Steps(made.system, 8);  // two seconds: two emissions
  EXPECT_EQ(ParticleSystemCountParticles(made.system), 2);
}

TEST_F(ParticleTest, ParticleEmitter_DestroyedEmitterDrainsBeforeItsSlotIsReused) {
  const Made made = SystemWithEmitter();
  const int32_t type = ParticleTypeCreate();
  // A fixed life of 3 steps sets when the slot becomes free: one step to see the particles move,
  // then two more to let them die.
  ParticleTypeSetLife(type, 3, 3);
  ParticleTypeSetSpeed(type, {1, 1, 0, 0});
  ParticleEmitterBurst(made.system, made.emitter, type, 2);
  const int32_t live_before = ParticleEmitterLiveCount();
  ParticleEmitterDestroy(made.system, made.emitter);
  EXPECT_EQ(ParticleEmitterLiveCount(), live_before - 1);
  EXPECT_FALSE(ParticleEmitterExists(made.system, made.emitter));
  // The destroyed emitter no longer exists for callers, but its slot is held while particles
  // remain in it. Giving the slot out now would mix them with those of the new emitter.
  EXPECT_NE(ParticleEmitterCreate(made.system), made.emitter);  // still draining
  Steps(made.system, 1);
  EXPECT_EQ(Live(made).at(0).x, 1);  // its particles go on moving
  Steps(made.system, 2);
  EXPECT_EQ(ParticleSystemCountParticles(made.system), 0);
  EXPECT_EQ(ParticleEmitterCreate(made.system), made.emitter);
}

TEST_F(ParticleTest, ParticleEmitter_DisabledEmitterFreezesItsParticles) {
  const Made made = SystemWithEmitter();
  const int32_t type = ParticleTypeCreate();
  ParticleTypeSetSpeed(type, {1, 1, 0, 0});
  // The burst has to come before disabling, since a disabled emitter would refuse it and leave no
  // particle to watch. Its age staying at 0 after 5 steps shows that the particle is not updated
  // at all, rather than merely standing still.
  ParticleEmitterBurst(made.system, made.emitter, type, 1);
  ParticleEmitterEnable(made.system, made.emitter, false);
  Steps(made.system, 5);
  EXPECT_EQ(Live(made).at(0).age, 0);
  ParticleEmitterBurst(made.system, made.emitter, type, 1);  // a disabled emitter does not emit
  EXPECT_EQ(ParticleSystemCountParticles(made.system), 1);
}

TEST_F(ParticleTest, ParticleEmitter_CreateIntoDisabledEmittersMakesANewOne) {
  const Made made = SystemWithEmitter();
  const int32_t type = ParticleTypeCreate();
  ParticleEmitterEnable(made.system, made.emitter, false);
  ParticlesCreate(made.system, 3, 4, type, 5, false, 0);
  EXPECT_EQ(EmitterOf(made).count, 0);
  // An assertion, not an expectation, because the next line indexes slot 1 and must not run if no
  // second emitter was made. The 5 particles belong there, while the disabled emitter stays empty.
  ASSERT_EQ(ParticleEmitterSlotCount(made.system), 2);
  EXPECT_EQ(ParticleSystemGet(made.system)->emitters[1]->count, 5);
}

}  // namespace
}  // namespace layer
