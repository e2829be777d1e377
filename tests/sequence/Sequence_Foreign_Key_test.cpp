// A keyframe may hold a key of another class than its track's (a script can assign any key to any
// keyframe's channels): every reader takes such a key as no key at all, as for a keyframe without
// keys, rather than reading it as its own class.
#include <gtest/gtest.h>

#include "runner/sequence/Sequence_Eval.h"
#include "runner/sequence/Sequence_Events.h"
#include "tests/sequence/Sequence_Kinds_World.h"

namespace sequence {
namespace {

class ForeignKeyTest : public testing_support::PlaybackTestOn<testing_support::KindsWorld> {
 protected:
  // Adds to p_store a keyframe at p_frame holding p_key on channel 0.
  static void AddForeign(IKeyframeStore* p_store, float p_frame, float p_length, CTrackKeyBase* p_key) {
    p_key->channel = 0;
    ChannelMap* channels = NewChannelMap();
    channels->Insert(0, p_key);
    EXPECT_TRUE(p_store->AddKeyframe(p_frame, p_length, false, false, channels));
  }
  // A graphic key whose sprite index reads as whatever number the foreign reader looks for.
  static CGraphicTrackKey* Graphic(int32_t p_number) {
    auto* key = new CGraphicTrackKey();
    key->spriteIndex = p_number;
    return key;
  }
  // A sequence of length 60 with p_track on top, played from frame 5 for one step (its first
  // update also makes the instances and emitters of its keys).
  CSequenceInstance* EvaluateWith(CSequenceBaseTrack* p_track) {
    CSequence* sequence = NewSequence(60);
    sequence->AddTrackAtHead(p_track);
    CSequenceInstance* instance = Play(sequence, 5);
    Step(1, m_world.elements.size() - 1);
    return instance;
  }
};

TEST_F(ForeignKeyTest, TrackKindsTakeAKeyOfAnotherClassAsNone) {
  CSequence* nested = NewSequence(10);
  struct Case {
    TrackType type;
    CTrackKeyBase* key;
  };
  const Case cases[] = {
      {TrackType::Sequence, Graphic(nested->index)},  // would enter the nested sequence
      {TrackType::Particle, Graphic(1)},              // would make a system of asset 1
      {TrackType::Instance, Graphic(3)},              // would make an instance of object 3
      {TrackType::Audio, Graphic(4)},                 // would play sound 4
  };
  for (const Case& c : cases) {
    CSequenceBaseTrack* track = CreateTrack(c.type);
    AddForeign(track->GetKeyframeStore(), 0, 30, c.key);
    const TrackEvalNode* node = EvaluateWith(track)->activeTracks;
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->nestedSequence, nullptr) << int32_t(c.type);
    EXPECT_EQ(node->particleSystemID, c.type == TrackType::Particle ? -1 : 0) << int32_t(c.type);
    EXPECT_EQ(node->soundIndex, c.type == TrackType::Audio ? -1 : 0) << int32_t(c.type);
  }
  EXPECT_TRUE(m_world.made_systems.empty());
  EXPECT_TRUE(m_world.instances.empty());
  EXPECT_TRUE(m_world.played.empty());
  EXPECT_EQ(SequenceEvalStackDepth(), 0);
}

TEST_F(ForeignKeyTest, ParameterAndFramesTracksGiveNoValueFromAKeyOfAnotherClass) {
  for (TrackType type : {TrackType::Real, TrackType::Colour}) {
    CSequenceBaseTrack* track = CreateTrack(type);
    AddForeign(track->GetKeyframeStore(), 0, 10, new CBoolTrackKey());
    float value = -7;
    EXPECT_FALSE(EvaluateValue(track, 0, 5, 60, &value)) << int32_t(type);
    EXPECT_EQ(value, -7.0f) << int32_t(type);
  }
  CSequenceBaseTrack* frames = CreateTrack(TrackType::SpriteFrames);
  AddForeign(frames->GetKeyframeStore(), 0, 10, Graphic(6));
  EXPECT_EQ(EvaluateFramesAt(frames, 5), -1.0f);
}

TEST_F(ForeignKeyTest, AMessageKeyframeWithAKeyOfAnotherClassSendsNothing) {
  CSequence* sequence = NewSequence(60);
  AddForeign(sequence->messageEventKeyframes, 2, 0, new CBoolTrackKey());
  Play(sequence, 0.5f);
  m_world.fps = 15;  // the head passes frame 2 in the first step
  StepSequences();
  EXPECT_TRUE(m_world.broadcasts.empty());
  EXPECT_EQ(m_world.event_data, -1);
}

}  // namespace
}  // namespace sequence
