// Blocks, the effect base, gain fades, buses and the bus manager.
#include <cmath>
#include <limits>
#include <vector>

#include "tests/audio/Audio_Fixture.h"

namespace audio {
namespace {

// A request for 0 by 0 is raised to 1 by 1, so sample (0, 0) exists even then and reads as
// silence.
TEST(AudioBufferTest, ResizeShapesAtLeastOneByOneAndClears) {
  AudioBuffer block;
  block.Resize(0, 0);
  EXPECT_EQ(block.GetChannels(), 1);
  EXPECT_EQ(block.GetFrames(), 1);
  EXPECT_EQ(block.GetSample(0, 0), 0.0f);

  // Samples are interleaved: channel c of frame f sits at f * channels + c, so (1, 3) is index 3 *
  // 2 + 1 = 7, the last of the 8. Reads outside the shape, a negative channel included, give 0.
  block.Resize(2, 4);
  block.SetSample(1, 3, 0.5f);
  block.SetSample(2, 0, 9.0f);  // outside: ignored
  EXPECT_EQ(block.GetSamples()[3 * 2 + 1], 0.5f);
  EXPECT_EQ(block.GetSample(1, 3), 0.5f);
  EXPECT_EQ(block.GetSample(2, 0), 0.0f);
  EXPECT_EQ(block.GetSample(0, 4), 0.0f);
  EXPECT_EQ(block.GetSample(-1, 0), 0.0f);

  // Three samples fit in the room of eight, so the address taken here has to survive the next
  // Resize.
  const float* samples = block.GetSamples();
  block.Resize(1, 3);  // smaller: the allocation stays, the new shape is cleared
  EXPECT_EQ(block.GetSamples(), samples);
  for (int32_t f = 0; f < 3; ++f) EXPECT_EQ(block.GetSample(0, f), 0.0f);
}

// An id is used up only when an effect is made. The two refused types between second and third
// return null and consume none, so third still follows second directly.
TEST(AudioEffectTest, IdsCountEveryConstructionAndUnknownTypesMakeNothing) {
  const double params[] = {0.0};
  auto first = AudioEffect::Create(int32_t(EffectType::Gain), params, {});
  auto second = AudioEffect::Create(int32_t(EffectType::Delay), params, {48000, 2});
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->GetId(), first->GetId() + 1);
  EXPECT_EQ(AudioEffect::Create(12, params, {}), nullptr);
  EXPECT_EQ(AudioEffect::Create(-1, params, {}), nullptr);
  auto third = AudioEffect::Create(int32_t(EffectType::Gain), params, {});
  EXPECT_EQ(third->GetId(), second->GetId() + 1);
}

// SetBypass clamps into 0 to 1, takes NaN as 0 and returns the clamped value. The effect counts as
// bypassed from 0.25 already, not just at 1, while -3 ends at 0 and leaves it running.
TEST(AudioEffectTest, BypassClampsItsValue) {
  struct Case {
    double value;
    double clamped;
    bool bypassed;
  };
  const Case cases[] = {{0.0, 0.0, false}, {1.0, 1.0, true},   {0.25, 0.25, true},
                        {7.0, 1.0, true},  {-3.0, 0.0, false}, {std::nan(""), 0.0, false}};
  GainEffect effect({});
  for (const Case& c : cases) {
    EXPECT_EQ(effect.SetBypass(c.value), c.clamped) << c.value;
    EXPECT_EQ(effect.IsBypassed(), c.bypassed) << c.value;
  }
}

// Times are in nanoseconds, the length in milliseconds. 25 ms into the 100 the value is 1 + (0 -
// 1) * 0.25 = 0.75. Step returns true while the fade moves; at the end time it returns false and
// the value is the target.
TEST(GainFadeTest, RampsLinearlyAndEndsAtTheTarget) {
  GainFade fade;
  fade.Init(1.0f);
  fade.Start(0.0f, 100, 1000);  // 100 ms from t = 1000 ns
  ASSERT_EQ(RunningFades().size(), 1u);
  struct Point {
    int64_t now;
    float value;
    bool moving;
  };
  const Point points[] = {{1000, 1.0f, true},
                          {1000 + 25000000, 0.75f, true},
                          {1000 + 50000000, 0.5f, true},
                          {1000 + 99000000, 0.01f, true},
                          {1000 + 100000000, 0.0f, false}};
  for (const Point& p : points) {
    EXPECT_EQ(fade.Step(p.now), p.moving) << p.now;
    EXPECT_NEAR(fade.GetValue(), p.value, 1e-5f) << p.now;
  }
  // A pass at the end time drops the finished fade from the shared list while the object itself
  // still lives.
  StepRunningFades(1000 + 100000000);
  EXPECT_TRUE(RunningFades().empty());
}

// A restart ramps from the value reached so far, not from the old target, and must not enter the
// fade in the list twice. A length of 0 writes the target at once and takes the fade off the list,
// which leaves Step nothing to move.
TEST(GainFadeTest, RestartsFromTheCurrentValueAndZeroTimeIsImmediate) {
  GainFade fade;
  fade.Init(0.0f);
  fade.Start(1.0f, 10, 0);
  (void)fade.Step(5000000);  // halfway: 0.5
  fade.Start(0.0f, 10, 5000000);
  EXPECT_EQ(RunningFades().size(), 1u);  // the restart replaced the entry
  (void)fade.Step(10000000);
  EXPECT_NEAR(fade.GetValue(), 0.25f, 1e-5f);  // halfway from 0.5 to 0

  fade.Start(0.8f, 0, 10000000);
  EXPECT_EQ(fade.GetValue(), 0.8f);
  EXPECT_TRUE(RunningFades().empty());
  EXPECT_FALSE(fade.Step(10000000));

  {
    // The scope ends long before the 50 ms are over, so the destructor has to take the fade off
    // the list; an entry left there would refer to a dead object.
    GainFade other;
    other.Init(0.0f);
    other.Start(1.0f, 50, 0);
    EXPECT_EQ(RunningFades().size(), 1u);
  }
  EXPECT_TRUE(RunningFades().empty());  // a destroyed fade leaves the running fades
}

// A bus manager of its own and a silent device with one source per emitter voice.
class BusTest : public SilentDeviceTest {
 protected:
  void SetUp() override {
    // The base fixture comes up first and goes down last, so the manager lives entirely within it.
    SilentDeviceTest::SetUp();
    m_manager = &AudioBusManager::Create();
  }
  void TearDown() override {
    // Emitters sit on the manager's buses, so they are destroyed while the manager still exists.
    m_emitters.clear();
    AudioBusManager::Destroy();
    SilentDeviceTest::TearDown();
  }
  // CreateBus hands out an id, which FindBus turns into the bus itself.
  AudioBus& NewBus() { return *m_manager->FindBus(m_manager->CreateBus()); }
  // The vector holds pointers, so references returned earlier stay valid when it grows.
  AudioEmitter& NewEmitter() { return *m_emitters.emplace_back(std::make_unique<AudioEmitter>()); }
  // Fills every bus block (2 channels, 4 frames) with the bus's own value and mixes into a
  // zeroed output; returns the output's first sample.
  float Process(const std::vector<std::pair<AudioBus*, float>>& p_fills) {
    // The blocks get their shape before they are filled, because SetSample ignores positions
    // outside it.
    m_manager->PrepareBlocks(2, 2, 4);
    for (auto [bus, value] : p_fills)
      for (int32_t f = 0; f < 4; ++f)
        for (int32_t c = 0; c < 2; ++c) bus->GetBlock().SetSample(c, f, value);
    std::vector<float> output(8, 0.0f);
    m_manager->ProcessBuses(output.data(), 2, 4);
    // Constant input and even gains must give a constant output, which is what lets the first
    // sample stand for the whole block.
    for (float sample : output) EXPECT_EQ(sample, output[0]);
    return output[0];
  }

  AudioBusManager* m_manager = nullptr;
  std::vector<std::unique_ptr<AudioEmitter>> m_emitters;
};

// A bus applies its gain to its own block, which is then summed into the main bus, whose gain
// applies to the sum. The 3.0 has no effect until an emitter is on the bus: first (1 + 1) * 0.5 =
// 1, then (3 + 1) * 0.5 = 2.
TEST_F(BusTest, BusesRunTheirGainOnlyWithEmittersAndUnbypassed) {
  AudioBus& main = m_manager->GetMainBus();
  AudioBus& bus = NewBus();
  main.SetGain(0.5);
  bus.SetGain(3.0);
  // No emitter on the bus: summed at unity into the main bus, which is always processed.
  EXPECT_FLOAT_EQ(Process({{&bus, 1.0f}, {&main, 1.0f}}), (1.0f + 1.0f) * 0.5f);
  AudioEmitter& emitter = NewEmitter();
  m_manager->MoveEmitterToBus(&emitter, &bus);
  EXPECT_FLOAT_EQ(Process({{&bus, 1.0f}, {&main, 1.0f}}), (3.0f + 1.0f) * 0.5f);
  // Bypass drops the gain, not the signal: the bus still adds its 1. With the main bus bypassed as
  // well, the plain sum 1 + 1 = 2 comes out.
  bus.SetBypass(1);
  EXPECT_FLOAT_EQ(Process({{&bus, 1.0f}, {&main, 1.0f}}), (1.0f + 1.0f) * 0.5f);
  main.SetBypass(1);
  EXPECT_FLOAT_EQ(Process({{&bus, 1.0f}, {&main, 1.0f}}), 2.0f);
}

TEST_F(BusTest, SlotsRunInOrderAndKeepEffectsTheRegistryDropped) {
  AudioBus& main = m_manager->GetMainBus();
  // The first parameter is the bypass value, the second the gain.
  const double gain_two[] = {0.0, 2.0};
  const double gain_off[] = {1.0, 10.0};  // bypassed
  const int32_t doubling = m_manager->CreateEffect(int32_t(EffectType::Gain), gain_two);
  const int32_t bypassed = m_manager->CreateEffect(int32_t(EffectType::Gain), gain_off);
  EXPECT_EQ(m_manager->CreateEffect(99, gain_two), -1);
  main.SetSlot(0, m_manager->FindEffect(doubling));
  main.SetSlot(7, m_manager->FindEffect(bypassed));
  // Slots run from 0 to 7. If this call took effect, the doubling would run twice and give 4; if
  // the bypassed gain ran, the result would be 20.
  main.SetSlot(8, m_manager->FindEffect(doubling));  // no such slot
  EXPECT_EQ(main.GetSlot(8), nullptr);
  EXPECT_FLOAT_EQ(Process({{&main, 1.0f}}), 2.0f);

  // The registry and the slot share ownership of the effect. The weak pointer adds no owner, so it
  // expires once the slot, the last holder, is emptied.
  std::weak_ptr<AudioEffect> watch = m_manager->FindEffect(doubling);
  m_manager->DestroyEffect(doubling);
  EXPECT_EQ(m_manager->FindEffect(doubling), nullptr);
  EXPECT_FLOAT_EQ(Process({{&main, 1.0f}}), 2.0f);  // still in its slot
  main.SetSlot(0, nullptr);
  EXPECT_TRUE(watch.expired());
  EXPECT_FLOAT_EQ(Process({{&main, 1.0f}}), 1.0f);
}

TEST_F(BusTest, EmittersMoveBetweenBusesAndPointTheirVoicesThere) {
  AudioEmitter& emitter = NewEmitter();
  AudioBus& main = m_manager->GetMainBus();
  EXPECT_EQ(emitter.GetBus(), &main);
  EXPECT_EQ(main.GetEmitters(), std::vector<AudioEmitter*>{&emitter});

  // The voice ties a device source to the emitter. AttachNoise returns the index of the slot it
  // took, and moving the emitter later redirects the source through the voice's source id.
  EmitterVoice voice{NewSource(), true, &emitter};
  EXPECT_EQ(emitter.AttachNoise(&voice), 0);
  AudioBus& bus = NewBus();
  m_manager->MoveEmitterToBus(&emitter, &bus);
  EXPECT_TRUE(main.GetEmitters().empty());
  EXPECT_EQ(bus.GetEmitters(), std::vector<AudioEmitter*>{&emitter});
  EXPECT_EQ(FindSource(*m_context, voice.source_id)->bus, &bus);

  // Destroying a bus sends its emitters and their sources back to the main bus. GetBuses leaves
  // the main bus out, so its count drops to 0.
  m_manager->DestroyBus(&bus);
  EXPECT_EQ(emitter.GetBus(), &main);
  EXPECT_TRUE(main.GetEmitters().empty());  // played on, not listed
  EXPECT_EQ(FindSource(*m_context, voice.source_id)->bus, &main);
  EXPECT_EQ(m_manager->GetBuses().size(), 0u);
  m_manager->DestroyBus(&main);  // the main bus is never destroyed here
  EXPECT_EQ(m_manager->FindBus(main.GetId()), &main);
}

// The first free slot is taken, and a slot is free when it is empty or its voice is inactive. c
// gets 0 after a is detached, d gets 1 once b is inactive, and a, coming back with both occupied
// by active voices, opens slot 2.
TEST_F(BusTest, AttachReusesEmptyAndInactiveSlots) {
  AudioEmitter& emitter = NewEmitter();
  EmitterVoice a{1, true, &emitter}, b{2, true, &emitter}, c{3, true, &emitter}, d{4, true, &emitter};
  EXPECT_EQ(emitter.AttachNoise(&a), 0);
  EXPECT_EQ(emitter.AttachNoise(&b), 1);
  emitter.DetachNoise(&a);
  EXPECT_EQ(a.emitter, nullptr);
  EXPECT_EQ(emitter.AttachNoise(&c), 0);
  b.active = false;
  EXPECT_EQ(emitter.AttachNoise(&d), 1);
  EXPECT_EQ(emitter.AttachNoise(&a), 2);
}

}  // namespace
}  // namespace audio
