// Playback: the loop modes, the head's motion by speed and speed type, pausing and finishing, the
// registry's slots, and the evaluation stack's paths and per-instance maps.
#include <gtest/gtest.h>

#include <cmath>

#include "runner/sequence/Sequence_Eval.h"
#include "tests/sequence/Sequence_Test_World.h"

namespace sequence {
namespace {

using testing_support::PlaybackTest;

// The first four members go into the call and the last four are what must come out. The table
// fills them by position, so their order matters.
struct LoopCase {
  int32_t mode;
  float length, head, direction;
  float head_after, direction_after;
  bool finished, wrapped;
};

TEST_F(PlaybackTest, LoopModes) {
  // Ping-pong mirrors the head at both ends: 61 becomes 2 * 60 - 61 = 59 and turns round, while
  // 121 becomes -1 and then 1, two turns that leave the direction at 1. Looping counts the length
  // itself as past the end, so 60 gives 0.
  const LoopCase cases[] = {
      {0, 60, 60.5f, 1, 60, 1, true, true},  // play once runs out forwards
      {0, 60, 0, -1, 0, -1, true, true},     // and backwards at 0
      {0, 60, 0, 1, 0, 1, false, false},     // at 0 moving inwards: no finish
      {0, 60, 30, 1, 30, 1, false, false},
      {1, 60, 60.25f, 1, 0.25f, 1, false, true},  // loop
      {1, 60, -0.5f, -1, 59.5f, -1, false, true},
      {1, 60, 60, 1, 0, 1, false, true},
      {1, 0, 5, 1, 5, 1, false, true},      // length 0 leaves the head alone
      {2, 60, 61, 1, 59, -1, false, true},  // ping-pong
      {2, 60, -1, -1, 1, 1, false, true},
      {2, 60, 121, 1, 1, 1, false, true},
      {2, 60, 60, 1, 60, -1, false, true},
      {2, 0, -3, -1, 3, 1, false, true},    // length 0: non-negative, forwards
      {3, 60, 99, 1, 99, 1, false, false},  // any other mode: unbounded
  };
  for (const LoopCase& c : cases) {
    CSequence* sequence = NewSequence(c.length, c.mode);
    float head = c.head, direction = c.direction;
    // finished starts true so that the rows expecting false pass only if the call clears it;
    // wrapped starts false for the opposite reason.
    bool finished = true, wrapped = false;
    ApplySequenceLoopMode(sequence, &head, &direction, &finished, &wrapped);
    EXPECT_FLOAT_EQ(head, c.head_after) << c.mode << " at " << c.head;
    EXPECT_EQ(direction, c.direction_after) << c.mode << " at " << c.head;
    EXPECT_EQ(finished, c.finished) << c.mode << " at " << c.head;
    EXPECT_EQ(wrapped, c.wrapped) << c.mode << " at " << c.head;
  }
}

TEST_F(PlaybackTest, PlayOnceAdvancesBySpeedAndFinishes) {
  CSequence* sequence = NewSequence(60);
  CSequenceInstance* instance = Play(sequence);
  Step();
  EXPECT_FLOAT_EQ(instance->headPosition, 0.5f);  // 30 frames a second at 60 steps a second
  // The head is at 0.5, and 119 more steps of 0.5 bring it to exactly 60, the step in which it
  // finishes.
  Step(119);
  EXPECT_FLOAT_EQ(instance->headPosition, 60);
  EXPECT_TRUE(instance->finished);
  Step(5);
  EXPECT_FLOAT_EQ(instance->headPosition, 60);
  // Turned round, it plays again and is no longer finished.
  instance->headDirection = -1;
  // Set by hand so that the last check shows the update clearing the element's change flags.
  m_world.elements[0].changed = 1;
  Step();
  EXPECT_FALSE(instance->finished);
  EXPECT_EQ(m_world.elements[0].changed, 0u);
}

TEST_F(PlaybackTest, SpeedTypesAndScale) {
  CSequence* per_frame = NewSequence(100, 1);
  per_frame->playbackSpeedType = 1;
  per_frame->playbackSpeed = 2;
  CSequenceInstance* instance = Play(per_frame);
  instance->speedScale = 1.5f;
  m_world.fps = 15;  // a speed per game frame ignores the rate
  // Each step moves 2 * 1.5 = 3 frames, so two steps reach 6.
  Step(2);
  EXPECT_FLOAT_EQ(instance->headPosition, 6);
  instance->headDirection = -1;
  // The head goes 6, 3, 0, -3, and -3 + 100 = 97. The wrap falls in the last of the three steps,
  // which is why wrappedThisStep is still set afterwards.
  Step(3);
  EXPECT_FLOAT_EQ(instance->headPosition, 97);  // looped back past 0
  EXPECT_TRUE(instance->wrappedThisStep);
}

TEST_F(PlaybackTest, APausedInstanceIsEvaluatedOnceThenOnlyWhenChanged) {
  CSequence* sequence = NewSequence(60);
  sequence->AddTrackAtHead(CreateTrack(TrackType::Group));
  CSequenceInstance* instance = Play(sequence, 10);
  instance->Pause();
  Step(3);
  ASSERT_NE(instance->activeTracks, nullptr);  // its first frame shows
  EXPECT_TRUE(instance->initialised);
  EXPECT_FLOAT_EQ(instance->headPosition, 10);
  instance->activeTracks->lastPosition = -5;  // a mark the next evaluation overwrites
  Step();
  EXPECT_EQ(instance->activeTracks->lastPosition, -5) << "a paused, unchanged instance is not evaluated";
  instance->headPosition = 20;
  // The change flag asks for the evaluation that the paused step above skipped. The view is then
  // fetched by hand because Step passes false to the update, and this one needs true.
  m_world.elements[0].changed = 1;
  SequenceElementView view;
  ASSERT_TRUE(m_world.FindSequenceElement(0, &view));
  UpdateSequenceInstance(view, true);
  EXPECT_EQ(instance->activeTracks->lastPosition, 20);
  EXPECT_FLOAT_EQ(instance->headPosition, 20) << "the draw's update does not move the head";
  instance->Play();
  Step();
  EXPECT_FLOAT_EQ(instance->headPosition, 20.5f);
}

TEST_F(PlaybackTest, RegistrySlotsAreReused) {
  SequenceManager& manager = Sequences();
  std::vector<CSequence*> made;
  // The five sequences take indices 0 to 4.
  for (int32_t i = 0; i < 5; ++i) made.push_back(manager.CreateSequence());
  made[1]->name = "Intro", made[1]->has_name = true;
  made[4]->name = "Intro", made[4]->has_name = true;
  // Two sequences share the name, and the one in the lower slot is found. Case counts in the
  // comparison.
  EXPECT_EQ(manager.FindSequenceByName("Intro"), made[1]);
  EXPECT_EQ(manager.FindSequenceByName("intro"), nullptr);
  manager.DestroySequence(made[3]);
  EXPECT_EQ(manager.GetSequence(3), nullptr);
  EXPECT_FALSE(manager.IsSequenceRegistered(made[3]));
  // The freed slot 3 is filled before a new index 5 would be used.
  EXPECT_EQ(manager.CreateSequence()->index, 3);
  EXPECT_EQ(manager.GetSequence(-1), nullptr);
  EXPECT_EQ(manager.GetSequence(manager.SequenceCapacity()), nullptr);
}

// --- Paths and maps -----------------------------------------------------------------------------

TEST_F(PlaybackTest, PathMapsReplaceGrowAndRemove) {
  SequenceInstanceMap map;
  std::vector<SequenceEvalPath> paths;
  // Paths are made of addresses, so the items' values play no part. All eight paths begin with the
  // same item and differ in the second, so a lookup has to compare past the first.
  static const int32_t kItems[8] = {};
  for (int32_t i = 0; i < 8; ++i) paths.push_back({&kItems[0], &kItems[i]});
  for (int32_t i = 0; i < 5; ++i) map.Insert(paths[size_t(i)], {nullptr, i, -1, false});
  EXPECT_EQ(map.Size(), 8u);
  map.Insert(paths[2], {nullptr, 22, -1, false});
  EXPECT_EQ(map.Count(), 5u) << "an equal path replaces";
  EXPECT_EQ(map.At(map.Find(paths[2])).value.object, 22);
  map.Insert(paths[5], {nullptr, 5, -1, false});  // five before it: the map doubles first
  EXPECT_EQ(map.Size(), 16u);
  map.RemoveAt(map.Find(paths[1]));
  EXPECT_EQ(map.Find(paths[1]), -1);
  // Path 2 is left out because its entry now holds 22 and not its own number; the others must
  // still be found after a neighbour is removed.
  for (int32_t i : {0, 3, 4, 5}) EXPECT_EQ(map.At(map.Find(paths[size_t(i)])).value.object, i) << i;
  // Repeating the same item gives a longer path, which must hash differently from the short one.
  EXPECT_NE(PathHash({&kItems[0]}), PathHash({&kItems[0], &kItems[0]}));
}

TEST_F(PlaybackTest, OneKeyReachedThroughTwoSequenceTracksHasTwoPaths) {
  CSequence* inner = NewSequence(10);
  CSequenceBaseTrack* audio = CreateTrack(TrackType::Audio);
  ChannelMap* channels = NewChannelMap();
  auto* sound = new CAudioTrackKey();
  sound->soundIndex = 3;
  channels->Insert(0, sound);
  ASSERT_TRUE(audio->GetKeyframeStore()->AddKeyframe(0, 10, false, false, channels));
  inner->AddTrackAtHead(audio);
  CSequence* outer = NewSequence(10);
  // Both tracks name the same inner sequence, so its single audio key is reached by two paths and
  // needs two emitters.
  for (int32_t i = 0; i < 2; ++i) {
    CSequenceBaseTrack* nested = CreateTrack(TrackType::Sequence);
    ChannelMap* keys = NewChannelMap();
    auto* key = new CSequenceTrackKey();
    key->sequence = inner->index;
    keys->Insert(0, key);
    ASSERT_TRUE(nested->GetKeyframeStore()->AddKeyframe(0, 10, false, false, keys));
    outer->AddTrackAtHead(nested);
  }
  struct EmitterWorld final : public NoSequenceWorld {
    int32_t CreateEmitter() override { return next++; }
    bool EmitterExists(int32_t p_emitter) override { return p_emitter >= 0 && p_emitter < next; }
    int32_t next = 0;
  } world;
  SequenceWorldService().Install(world);
  CSequenceInstance* instance = Play(outer);
  {
    // Puts outer on the evaluation stack for the direct call below. The block closes the scope
    // before the depth is checked to be 0.
    EvalStackScope scope(outer);
    instance->CreateAudioEmitters(outer->firstTrack);
  }
  EXPECT_EQ(instance->audio_map.Count(), 2u);
  EXPECT_EQ(world.next, 2);
  EXPECT_EQ(SequenceEvalStackDepth(), 0);
  // The local world is about to be destroyed, so m_world goes back in first. The checks since it
  // was installed are EXPECT and not ASSERT, as an early return would skip this line.
  SequenceWorldService().Install(m_world);
}

}  // namespace
}  // namespace sequence
