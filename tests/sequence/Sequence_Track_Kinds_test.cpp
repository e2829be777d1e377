// What the track kinds that show something do at each evaluation: an instance track's instances
// (held, shown while their keyframe is current, placed from the world transform), one particle
// system per key path, the nested sequences a sequence track enters, and a text track's effect
// switches.
#include <gtest/gtest.h>

#include <cmath>

#include "runner/sequence/Sequence_Eval.h"
#include "tests/sequence/Sequence_Kinds_World.h"

namespace sequence {
namespace {

using testing_support::HeldInstance;
using testing_support::KindsWorld;

class KindsTest : public testing_support::PlaybackTestOn<KindsWorld> {
 protected:
  // A keyframe of one key of class K at p_frame, set up by p_fill; the key.
  template <class K, class Fill>
  K* AddKey(CSequenceBaseTrack* p_track, float p_frame, float p_length, Fill&& p_fill,
            bool p_stretch = false) {
    ChannelMap* channels = NewChannelMap();
    auto* key = new K();
    key->channel = 0;
    p_fill(key);
    channels->Insert(0, key);
    EXPECT_TRUE(p_track->GetKeyframeStore()->AddKeyframe(p_frame, p_length, p_stretch, false, channels));
    return key;
  }
  // A real parameter track of p_kind holding p_values (one per channel) from frame 0.
  CSequenceBaseTrack* Param(ParamKind p_kind, std::initializer_list<float> p_values) {
    CSequenceBaseTrack* track = CreateTrack(TrackType::Real);
    track->subType = int32_t(p_kind);
    ChannelMap* channels = NewChannelMap();
    int32_t channel = 0;
    for (float value : p_values) {
      auto* key = new CRealTrackKey();
      key->channel = channel;
      key->value = value;
      channels->Insert(channel++, key);
    }
    EXPECT_TRUE(track->GetKeyframeStore()->AddKeyframe(0, 1000, false, false, channels));
    return track;
  }
  // Updates element 0 once at p_head without moving it (its change flags set: the draw's update).
  void At(CSequenceInstance* p_instance, float p_head, float p_direction = 1) {
    p_instance->headPosition = p_head;
    p_instance->headDirection = p_direction;
    m_world.elements[0].changed |= 1;
    SequenceElementView view;
    ASSERT_TRUE(m_world.FindSequenceElement(m_world.elements[0].id, &view));
    UpdateSequenceInstance(view, true);
  }
};

TEST_F(KindsTest, TheInstanceOfTheCurrentKeyframeIsShownAndTheOthersHeldHidden) {
  CSequence* sequence = NewSequence(60);
  CSequenceBaseTrack* track = CreateTrack(TrackType::Instance);
  AddKey<CInstanceTrackKey>(track, 0, 20, [](CInstanceTrackKey* p_key) { p_key->objectIndex = 3; });
  AddKey<CInstanceTrackKey>(track, 30, 20, [](CInstanceTrackKey* p_key) { p_key->objectIndex = 4; });
  sequence->AddTrackAtHead(track);
  CSequenceInstance* instance = Play(sequence);
  instance->Pause();
  struct Case {
    float head;
    bool first_shown, second_shown;
    int32_t node_instance;
  };
  for (const Case& c :
       {Case{10, true, false, 100000}, Case{35, false, true, 100001}, Case{25, false, false, -4}}) {
    At(instance, c.head);
    ASSERT_EQ(m_world.instances.size(), 2u) << "made once, by the first update";
    const HeldInstance& first = m_world.instances[100000];
    const HeldInstance& second = m_world.instances[100001];
    EXPECT_EQ(first.object, 3);
    EXPECT_TRUE(first.held && second.held) << c.head;
    EXPECT_EQ(first.owner, instance);
    EXPECT_EQ(first.shown, c.first_shown) << c.head;
    EXPECT_EQ(second.shown, c.second_shown) << c.head;
    EXPECT_EQ(instance->activeTracks->instanceID, c.node_instance) << c.head;
  }
}

TEST_F(KindsTest, TheCurrentInstanceTakesTheTransformColourAndImage) {
  CSequence* sequence = NewSequence(60);
  CSequenceBaseTrack* track = CreateTrack(TrackType::Instance);
  AddKey<CInstanceTrackKey>(track, 0, 60, [](CInstanceTrackKey* p_key) { p_key->objectIndex = 1; });
  track->AddSubTrackAtHead(Param(ParamKind::Position, {5, 7}));
  track->AddSubTrackAtHead(Param(ParamKind::ImageIndex, {3}));
  sequence->AddTrackAtHead(track);
  CSequenceInstance* instance = Play(sequence);
  instance->Pause();
  testing_support::TestElement& element = m_world.elements[0];
  element.x = 100;
  element.blend = 0xFF0000FFu;  // red
  element.alpha = 0.5f;
  At(instance, 1);
  const TrackInstanceDrive& drive = m_world.instances[100000].drive;
  EXPECT_TRUE(drive.position);
  EXPECT_FLOAT_EQ(drive.x, 105);
  EXPECT_FLOAT_EQ(drive.y, 7);
  EXPECT_FALSE(drive.angle) << "no rotation track and the element's angle not changed";
  EXPECT_FALSE(drive.scale);
  EXPECT_TRUE(drive.colour) << "the element is tinted";
  EXPECT_EQ(drive.blend, 0x0000FFu);
  EXPECT_FLOAT_EQ(drive.alpha, 0.5f);
  EXPECT_TRUE(drive.image_index);
  EXPECT_FLOAT_EQ(drive.index, 3);
  // A mirrored element: the flip goes into the x scale when the angle comes out half a turn
  // from the node's own rotation, else into the y scale.
  struct Mirror {
    float xscale, yscale, degrees, drive_xscale, drive_yscale;
  };
  for (const Mirror& c : {Mirror{-1, 1, -360, -1, 1}, Mirror{1, -1, 0, 1, -1}}) {
    element.xscale = c.xscale;
    element.yscale = c.yscale;
    element.changed = ParamBit(ParamKind::Rotation) | ParamBit(ParamKind::Scale);
    At(instance, 2);
    const TrackInstanceDrive& mirrored = m_world.instances[100000].drive;
    ASSERT_TRUE(mirrored.angle && mirrored.scale);
    EXPECT_NEAR(mirrored.degrees, c.degrees, 1e-3) << c.xscale;
    EXPECT_FLOAT_EQ(mirrored.xscale, c.drive_xscale) << c.xscale;
    EXPECT_FLOAT_EQ(mirrored.yscale, c.drive_yscale) << c.xscale;
  }
}

TEST_F(KindsTest, AParticleKeyMadeAgainAt20GetsANewSystem) {
  CSequence* sequence = NewSequence(60);
  CSequenceBaseTrack* track = CreateTrack(TrackType::Particle);
  AddKey<CParticleTrackKey>(track, 0, 20, [](CParticleTrackKey* p_key) { p_key->particleSystemIndex = 2; });
  AddKey<CParticleTrackKey>(track, 20, 20, [](CParticleTrackKey* p_key) { p_key->particleSystemIndex = 2; });
  AddKey<CParticleTrackKey>(track, 45, 10, [](CParticleTrackKey* p_key) { p_key->particleSystemIndex = 99; });
  sequence->AddTrackAtHead(track);
  CSequenceInstance* instance = Play(sequence);
  instance->Pause();
  struct Case {
    float head;
    int32_t made, destroyed, node_system;
  };
  // The same key keeps its system; the next keyframe (same asset) makes a new one; a head off
  // every keyframe, or on a key whose asset does not exist, shows none.
  for (const Case& c : {Case{5, 1, 0, 0}, Case{19, 1, 0, 0}, Case{20, 2, 1, 1}, Case{42, 2, 2, -1},
                        Case{50, 2, 2, -1}, Case{10, 3, 2, 2}}) {
    At(instance, c.head);
    EXPECT_EQ(int32_t(m_world.made_systems.size()), c.made) << c.head;
    EXPECT_EQ(int32_t(m_world.destroyed_systems.size()), c.destroyed) << c.head;
    EXPECT_EQ(instance->activeTracks->particleSystemID, c.node_system) << c.head;
  }
  EXPECT_EQ(m_world.destroyed_systems, (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(m_world.steps[0], 2) << "stepped once per evaluation";
  EXPECT_EQ(instance->particle_map.Count(), 1u) << "one entry for the one path";
}

TEST_F(KindsTest, AWrappedStepRestartsTheSystemsEmitters) {
  CSequence* sequence = NewSequence(1, 1);
  sequence->playbackSpeedType = 1;  // a frame a step
  CSequenceBaseTrack* track = CreateTrack(TrackType::Particle);
  AddKey<CParticleTrackKey>(track, 0, 1, [](CParticleTrackKey* p_key) { p_key->particleSystemIndex = 1; });
  sequence->AddTrackAtHead(track);
  CSequenceInstance* instance = Play(sequence, 0.5f);
  sequence->playbackSpeed = 0.25f;
  Step();
  EXPECT_TRUE(m_world.restarted.empty());
  sequence->playbackSpeed = 0.75f;
  Step();  // 0.75 + 0.75 wraps to 0.5
  EXPECT_TRUE(instance->wrappedThisStep);
  EXPECT_EQ(m_world.restarted, (std::vector<int32_t>{0}));
}

// A sequence of length 30 whose sequence track enters a nested sequence from frame 10 for 5
// frames; the nested sequence holds one group track and a sequence track back to the outer one.
class NestedTest : public KindsTest {
 protected:
  void SetUp() override {
    KindsTest::SetUp();
    m_outer = NewSequence(30);
    m_nested = NewSequence(10);
    m_nested->xorigin = 2;
    m_group = CreateTrack(TrackType::Group);
    CSequenceBaseTrack* back = CreateTrack(TrackType::Sequence);
    AddKey<CSequenceTrackKey>(back, 0, 10,
                              [&](CSequenceTrackKey* p_key) { p_key->sequence = m_outer->index; });
    m_nested->AddTrackAtHead(back);
    m_nested->AddTrackAtHead(m_group);
    m_track = CreateTrack(TrackType::Sequence);
    AddKey<CSequenceTrackKey>(m_track, 10, 5,
                              [&](CSequenceTrackKey* p_key) { p_key->sequence = m_nested->index; });
    m_outer->AddTrackAtHead(m_track);
  }
  CSequence* m_outer = nullptr;
  CSequence* m_nested = nullptr;
  CSequenceBaseTrack* m_group = nullptr;
  CSequenceBaseTrack* m_track = nullptr;
};

TEST_F(NestedTest, EnteredFromItsFrameToJustBeforeItsEnd) {
  CSequenceInstance* instance = Play(m_outer);
  instance->Pause();
  struct Case {
    float head, direction;
    bool entered;
  };
  for (const Case& c : {Case{9.9f, 1, false}, Case{10, 1, true}, Case{12.5f, 1, true}, Case{14.9f, 1, true},
                        Case{15, 1, false}, Case{12, -1, true}, Case{20, 1, false}}) {
    At(instance, c.head, c.direction);
    TrackEvalNode* node = instance->activeTracks;
    ASSERT_EQ(node->track, m_track);
    EXPECT_EQ(node->sequenceID, c.entered ? m_nested->index : -1) << c.head;
    EXPECT_EQ(node->nestedSequence, c.entered ? m_nested : nullptr) << c.head;
    if (!c.entered) continue;
    // The nested sequence's nodes hang under the track's, at the nested head (the same speed:
    // the head less the keyframe's frame); the sequence track back to the outer sequence, already
    // on the way, enters nothing.
    TrackEvalNode* group = node->firstChildNode;
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->track, m_group);
    EXPECT_FLOAT_EQ(group->lastPosition, c.head - 10) << c.head;
    ASSERT_NE(group->nextNode, nullptr);
    EXPECT_EQ(group->nextNode->sequenceID, -1);
    EXPECT_EQ(group->nextNode->firstChildNode, nullptr);
    EXPECT_FLOAT_EQ(node->xorigin, 2) << "the nested sequence's origin, once";
  }
  EXPECT_EQ(SequenceEvalStackDepth(), 0);
}

TEST_F(KindsTest, TextEffectsSwitchOnOnlyForValuesThatShow) {
  CSequence* sequence = NewSequence(30);
  CSequenceBaseTrack* text = CreateTrack(TrackType::Text);
  AddKey<CTextTrackKey>(text, 0, 30, [](CTextTrackKey* p_key) { p_key->text = "hello"; });
  sequence->AddTrackAtHead(text);
  CSequenceInstance* instance = Play(sequence);
  instance->Pause();
  At(instance, 1);
  TextEffects& effects = instance->activeTracks->textEffects;
  effects.glowEnabled = true;
  At(instance, 2);
  EXPECT_FALSE(effects.effectsEnabled) << "no effect parameter";
  EXPECT_TRUE(effects.glowEnabled) << "left as it was";
  struct Case {
    ParamKind kind;
    std::initializer_list<float> values;
    bool effects, glow, outline, shadow;
  };
  const Case cases[] = {
      {ParamKind::TextThickness, {2}, true, false, false, false},
      {ParamKind::TextThickness, {0}, false, false, false, false},
      {ParamKind::GlowEnd, {5}, true, true, false, false},
      {ParamKind::OutlineDist, {0}, false, false, false, false},
      {ParamKind::OutlineDist, {1}, true, false, true, false},
      {ParamKind::ShadowOffset, {0, 3}, true, false, false, true},
  };
  float head = 3;
  for (const Case& c : cases) {
    // Only the newest parameter track is enabled.
    if (text->firstSubTrack != nullptr) text->firstSubTrack->SetTag(TagKind::Disable, true);
    text->AddSubTrackAtHead(Param(c.kind, c.values));
    At(instance, head++);
    EXPECT_EQ(effects.effectsEnabled, c.effects) << int32_t(c.kind);
    EXPECT_EQ(effects.glowEnabled, c.glow) << int32_t(c.kind);
    EXPECT_EQ(effects.outlineEnabled, c.outline) << int32_t(c.kind);
    EXPECT_EQ(effects.dropShadowEnabled, c.shadow) << int32_t(c.kind);
  }
}

}  // namespace
}  // namespace sequence
