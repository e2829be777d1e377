// Audio tracks: the sound of the current keyframe started on its emitter at the head's offset
// (from the keyframe's end when the head goes backwards), restarted when the head turns, stopped
// when the keyframe ends or the instance pauses; the emitter following the track; the bus's eight
// effect slots; and the audio-effect channels read with their parameters' defaults.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "runner/sequence/Sequence_Eval.h"
#include "tests/script/Value_Test_Support.h"
#include "tests/sequence/Sequence_Kinds_World.h"
#include "tests/support/Show_Every_Error.h"

namespace sequence {
namespace {

using testing_support::KindsWorld;

constexpr int32_t kSound = 5;

// A sequence of 120 frames at 30 frames a second (half a frame a step at 60 steps a second) with
// one audio track whose keyframe plays sound 5 from frame 30 for 60 frames.
class AudioTrackTest : public testing_support::PlaybackTestOn<KindsWorld> {
 protected:
  void SetUp() override {
    PlaybackTestOn::SetUp();
    m_sequence = NewSequence(120, 1);
    m_track = CreateTrack(TrackType::Audio);
    ChannelMap* channels = NewChannelMap();
    auto* key = new CAudioTrackKey();
    key->channel = 0;
    key->soundIndex = kSound;
    channels->Insert(0, key);
    ASSERT_TRUE(m_track->GetKeyframeStore()->AddKeyframe(30, 60, false, false, channels));
    m_sequence->AddTrackAtHead(m_track);
  }
  // A new element of the sequence at p_head going p_direction, stepped once.
  CSequenceInstance* StartAt(float p_head, float p_direction) {
    CSequenceInstance* instance = Play(m_sequence, p_head);
    instance->headDirection = p_direction;
    m_element = m_world.elements.size() - 1;
    Step(1, m_element);
    return instance;
  }
  void StepAgain() { Step(1, m_element); }
  // An audio-effect sub-track of the audio track driving p_kind.
  CSequenceBaseTrack* AddEffectTrack(int32_t p_kind) {
    CSequenceBaseTrack* effect = CreateTrack(TrackType::AudioEffect);
    effect->subType = p_kind;
    m_track->AddSubTrackAtHead(effect);
    return effect;
  }

  CSequence* m_sequence = nullptr;
  CSequenceBaseTrack* m_track = nullptr;
  size_t m_element = 0;
};

TEST_F(AudioTrackTest, TheSoundStartsAtTheHeadsOffsetIntoItsKeyframe) {
  struct Case {
    float start, direction;
    double offset;  // seconds: frames into the keyframe (from its end going back) over 30
  };
  // Forwards to 45: 15 frames in. Backwards to 80: 30 + 60 - 1 - 80 frames from the end. A
  // direction of 0.5 is kept as 0, which counts as backwards: to 45 after a quarter frame.
  CSequenceInstance* instance = nullptr;
  for (const Case& c :
       {Case{44.5f, 1, 15.0 / 30}, Case{80.5f, -1, 9.0 / 30}, Case{44.75f, 0.5f, 44.0 / 30}}) {
    m_world.played.clear();
    instance = StartAt(c.start, c.direction);
    ASSERT_EQ(m_world.played.size(), 1u) << c.start;
    EXPECT_EQ(m_world.played[0].sound, kSound);
    EXPECT_FALSE(m_world.played[0].loop);
    EXPECT_NEAR(m_world.played[0].offset, c.offset, 1e-5) << c.start;
    EXPECT_EQ(instance->activeTracks->soundIndex, m_world.next_sound - 1);
    EXPECT_EQ(instance->activeTracks->emitterIndex, m_world.played[0].emitter);
  }
  // The direction kept as 0 is never turned: going back now stops nothing.
  instance->headDirection = -1;
  StepAgain();
  EXPECT_EQ(m_world.played.size(), 1u);
  EXPECT_TRUE(m_world.stopped.empty());
}

TEST_F(AudioTrackTest, TurningTheHeadRestartsTheSoundAndLeavingTheKeyframeStopsIt) {
  CSequenceInstance* instance = StartAt(44.5f, 1);
  instance->volume = 0.5f;
  m_world.elements[m_element].x = 10;
  StepAgain();
  ASSERT_EQ(m_world.played.size(), 1u) << "one sound while the head keeps its way";
  const int32_t emitter = m_world.played[0].emitter;
  EXPECT_FLOAT_EQ(m_world.emitter_gain[emitter], 0.5f) << "node gain x instance x sequence volume";
  EXPECT_FLOAT_EQ(m_world.emitter_at[emitter].first, 10) << "the emitter follows the track";
  instance->headDirection = -1;
  StepAgain();  // back to 45
  ASSERT_EQ(m_world.played.size(), 2u);
  EXPECT_EQ(m_world.stopped, (std::vector<int32_t>{500}));
  EXPECT_NEAR(m_world.played[1].offset, 44.0 / 30, 1e-5) << "from the keyframe's end";
  instance->headDirection = 1;
  instance->headPosition = 89.5f;
  StepAgain();  // to 90: past the keyframe
  EXPECT_EQ(m_world.stopped.back(), 501);
  EXPECT_EQ(instance->activeTracks->soundIndex, -1);
}

TEST_F(AudioTrackTest, APausedEvaluationStopsTheSoundAndPlayingStartsItAnew) {
  CSequenceInstance* instance = StartAt(44.5f, 1);
  ASSERT_EQ(m_world.played.size(), 1u);
  instance->Pause();
  m_world.elements[m_element].changed = 1;  // a paused element is evaluated when it changed
  Step(1, m_element);
  EXPECT_EQ(m_world.stopped, (std::vector<int32_t>{500}));
  instance->audio_map.ForEach([](SequenceAudioMap::Entry& p_entry) { EXPECT_EQ(p_entry.value.sound, -1); });
  instance->Play();
  StepAgain();
  ASSERT_EQ(m_world.played.size(), 2u);
  EXPECT_NEAR(m_world.played[1].offset, 15.5 / 30, 1e-5);
}

TEST_F(AudioTrackTest, EightEffectsFillTheBusFromTheTopAndANinthIsRefused) {
  for (int32_t k = 0; k < 9; ++k) (void)AddEffectTrack(35 + k);
  std::vector<CSequenceBaseTrack*> effects;  // in list order: kinds 43 down to 35
  for (CSequenceBaseTrack* sub = m_track->firstSubTrack; sub != nullptr; sub = sub->nextSibling)
    effects.push_back(sub);
  ::testing_support::ShowEveryError shown;
  const std::string printed = script::testing_support::CapturedOutput([&] { (void)StartAt(44.5f, 1); });
  EXPECT_NE(
      printed.find("Failed to push effect to bus. Audio tracks cannot hold more than 8 audio effect tracks"),
      std::string::npos)
      << printed;
  EXPECT_NE(printed.find(
                "Failed to assign effect to bus. Audio tracks cannot hold more than 8 audio effect tracks"),
            std::string::npos)
      << printed;
  ASSERT_NE(m_track->bus, nullptr);
  const testing_support::FakeAudioObject& bus = m_world.audio[m_track->bus];
  for (int32_t slot = 0; slot < 8; ++slot) {
    ASSERT_NE(effects[size_t(7 - slot)]->effect, nullptr);
    EXPECT_EQ(bus.slots[size_t(slot)], effects[size_t(7 - slot)]->effect) << slot;
  }
  ASSERT_NE(effects[8]->effect, nullptr) << "made, but in no slot";
  EXPECT_EQ(std::count(bus.slots.begin(), bus.slots.end(), effects[8]->effect), 0);
  EXPECT_EQ(m_world.audio[effects[0]->effect].type, 7) << "peak EQ";
  EXPECT_EQ(m_world.audio[effects[7]->effect].type, 11) << "compressor";
  EXPECT_EQ(m_world.emitter_bus[m_world.played[0].emitter], m_track->bus);
}

TEST_F(AudioTrackTest, AnInterpolatedEffectChannelStartsFromTheParametersDefault) {
  CSequenceBaseTrack* effect = AddEffectTrack(38);  // gain
  effect->interpolation = 1;
  ChannelMap* channels = NewChannelMap();
  const float values[] = {1, 50, 7};
  for (int32_t c = 0; c < 3; ++c) {
    auto* key = new CAudioEffectTrackKey();
    key->channel = c;
    key->value = values[c];
    channels->Insert(c, key);
  }
  ASSERT_TRUE(effect->GetKeyframeStore()->AddKeyframe(10, 5, false, false, channels));
  struct Case {
    float start;
    double switch_value, level, whole;
  };
  // Frame 5: parameter 1 halfway from its default 10 to 50, parameter 2 halfway from 2 to 7 and
  // rounded down, parameter 0 (never blended) still at its default.
  for (const Case& c : {Case{4.5f, 0, 30, 4}, Case{9.5f, 1, 50, 7}}) {
    (void)StartAt(c.start, 1);
    ASSERT_NE(effect->effect, nullptr);
    const std::vector<double>& parameters = m_world.audio[effect->effect].parameters;
    EXPECT_DOUBLE_EQ(parameters[0], c.switch_value) << c.start;
    EXPECT_DOUBLE_EQ(parameters[1], c.level) << c.start;
    EXPECT_DOUBLE_EQ(parameters[2], c.whole) << c.start;
  }
}

}  // namespace
}  // namespace sequence
