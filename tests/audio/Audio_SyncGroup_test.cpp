// Sync groups on the silent device: tracks in lock step through pause and resume, the state
// machine's refusals, stops with and without fades, and groups ending by themselves.
#include "tests/audio/Audio_Playback_Fixture.h"

namespace audio {
namespace {

// Sync groups are built from sounds, played through the public calls and checked by their state
// and by the positions of the voices their tracks use. RunBlocks moves the device on, in blocks of
// 1600 frames at 48 kHz; the end of a track or of a fade reaches the group's state only with the
// following Tick. Pause and resume take effect within the call, whereas stopping a playing group
// passes through Stopping while its sources fade. A refused operation often still returns Ok, so
// those tests look at the log and the state.
class SyncGroupTest : public PlaybackTest {
 protected:
  int32_t NewGroup(bool p_loop, std::initializer_list<int32_t> p_sounds) {
    int32_t group = -1;
    EXPECT_EQ(VVAL_SyncGroupCreate(p_loop, &group), AudioResult::Ok);
    // Tracks are added in the order given, and the same sound may appear more than once, each time
    // as a track of its own.
    for (int32_t sound : p_sounds) {
      int32_t track = -1;
      EXPECT_EQ(VVAL_SyncGroupAddSound(group, sound, &track), AudioResult::Ok);
    }
    return group;
  }
  // The slot is dereferenced without a check, so the group must exist; a freed one cannot be asked
  // for its state here.
  SyncGroupState State(int32_t p_group) {
    return AudioEngineState::Get()->SyncGroupSlotsGet(p_group)->GetState();
  }
  // Every voice of the sound's tracks: their positions.
  std::vector<float> TrackPositions() {
    std::vector<float> positions;
    // All active voices are collected, not those of one group, so the result matches a group's
    // tracks only while nothing else is playing.
    for (const auto& voice : Sounds().voices)
      if (voice->active) positions.push_back(Position(voice->noise_id));
    return positions;
  }
};

TEST_F(SyncGroupTest, TracksStayInLockStepThroughPauseAndResume) {
  const int32_t drums = AddSound("mus_drums", 2.0);
  const int32_t bass = AddSound("mus_bass", 3.0, 4096);
  const int32_t group = NewGroup(false, {drums, bass});
  ASSERT_EQ(VVAL_SyncGroupPlay(group), AudioResult::Ok);
  EXPECT_EQ(State(group), SyncGroupState::Playing);
  RunBlocks(5);
  ASSERT_EQ(VVAL_SyncGroupPause(group), AudioResult::Ok);
  bool flag = false;
  ASSERT_EQ(VVAL_SyncGroupIsPaused(group, &flag), AudioResult::Ok);
  EXPECT_TRUE(flag);
  ASSERT_EQ(VVAL_SyncGroupIsPlaying(group, &flag), AudioResult::Ok);
  EXPECT_TRUE(flag) << "a paused group counts as playing";
  // The seven blocks pass while the group is paused and must not count: 5 blocks before and 4
  // after give 9 * 1600 / 48000 = 0.3 seconds.
  RunBlocks(7);
  Tick();
  EXPECT_EQ(State(group), SyncGroupState::Paused) << "a paused group keeps its voices";
  ASSERT_EQ(VVAL_SyncGroupResume(group), AudioResult::Ok);
  RunBlocks(4);
  const std::vector<float> positions = TrackPositions();
  ASSERT_EQ(positions.size(), 2u);
  const double expected = 9 * 1600.0 / 48000.0;
  EXPECT_NEAR(positions[0], expected, 1e-4);
  // The tracks are compared exactly, without a tolerance, since lock step means the same position
  // and not just a close one.
  EXPECT_EQ(positions[0], positions[1]);
  float group_position = 0;
  ASSERT_EQ(VVAL_SyncGroupGetPlaybackPosition(group, &group_position), AudioResult::Ok);
  EXPECT_EQ(group_position, positions[0]);

  // Pausing all audio pauses the group as well as its voices, and resuming all brings it back to
  // Playing.
  ASSERT_EQ(VVAL_AudioPauseAll(), AudioResult::Ok);
  EXPECT_EQ(State(group), SyncGroupState::Paused);
  ASSERT_EQ(VVAL_AudioResumeAll(), AudioResult::Ok);
  EXPECT_EQ(State(group), SyncGroupState::Playing);
}

TEST_F(SyncGroupTest, TheStateMachineRefusesWhatItCannotDo) {
  const int32_t sound = AddSound("mus_lead", 2.0);
  const int32_t empty = NewGroup(false, {});
  // The call returns Ok although nothing starts: the refusal shows only in the log and in the
  // state, which stays Stopped.
  ASSERT_EQ(VVAL_SyncGroupPlay(empty), AudioResult::Ok);
  EXPECT_TRUE(LogHas("2:Error: Cannot play a sync group that contains no tracks"));
  EXPECT_EQ(State(empty), SyncGroupState::Stopped);
  ASSERT_EQ(VVAL_SyncGroupPause(empty), AudioResult::Ok);
  EXPECT_TRUE(LogHas("2:Error: Cannot pause a sync group that isn't playing"));
  // The -1 shows that the call really writes a 0 for a group that is not playing.
  float position = -1;
  ASSERT_EQ(VVAL_SyncGroupGetPlaybackPosition(empty, &position), AudioResult::Ok);
  EXPECT_EQ(position, 0.0f);

  const int32_t group = NewGroup(false, {sound});
  ASSERT_EQ(VVAL_SyncGroupPlay(group), AudioResult::Ok);
  int32_t track = -1;
  ASSERT_EQ(VVAL_SyncGroupAddSound(group, sound, &track), AudioResult::Ok);
  EXPECT_EQ(track, 0) << "refused, and still the last track's index";
  EXPECT_TRUE(LogHas("2:Error: Cannot add assets to a sync group that isn't stopped"));
  // An unknown sound or group is an error of the call itself, unlike the refusals above, which
  // only log.
  EXPECT_EQ(VVAL_SyncGroupAddSound(group, 55, &track), AudioResult::NoSuchHandle);
  EXPECT_EQ(VVAL_SyncGroupPlay(9), AudioResult::NoSuchHandle);
  // Freeing does not wait for a fade: no block has run since, yet no active voice is left.
  ASSERT_EQ(VVAL_SyncGroupFree(group), AudioResult::Ok);
  EXPECT_TRUE(TrackPositions().empty()) << "a freed group is force-stopped";

  int32_t again = -1;
  ASSERT_EQ(VVAL_SyncGroupCreate(false, &again), AudioResult::Ok);
  EXPECT_EQ(again, group) << "the slot is reused";
}

TEST_F(SyncGroupTest, StopsFadeOrEndAtOnceAndGroupsEndByThemselves) {
  const int32_t sound = AddSound("mus_short", 0.25);
  // Two tracks of one sound take two voices, which also means two end events in the count below.
  const int32_t paused = NewGroup(false, {sound, sound});
  ASSERT_EQ(VVAL_SyncGroupPlay(paused), AudioResult::Ok);
  RunBlocks(1);
  ASSERT_EQ(VVAL_SyncGroupPause(paused), AudioResult::Ok);
  // Paused sources are not being mixed and so could not run a fade; the group is Stopped within
  // the call, without a block or a tick.
  ASSERT_EQ(VVAL_SyncGroupStop(paused), AudioResult::Ok);
  EXPECT_EQ(State(paused), SyncGroupState::Stopped) << "paused sources stop at once";

  const int32_t fading = NewGroup(false, {sound});
  ASSERT_EQ(VVAL_SyncGroupPlay(fading), AudioResult::Ok);
  RunBlocks(1);
  ASSERT_EQ(VVAL_SyncGroupStop(fading), AudioResult::Ok);
  // A playing group only begins to fade here. It reaches Stopped after two more blocks and the
  // tick that notices the silent sources.
  EXPECT_EQ(State(fading), SyncGroupState::Stopping);
  RunBlocks(2);
  Tick();
  EXPECT_EQ(State(fading), SyncGroupState::Stopped) << "the tick sees the fade end";

  const int32_t once = NewGroup(false, {sound});
  const int32_t looping = NewGroup(true, {sound});
  ASSERT_EQ(VVAL_SyncGroupPlay(once), AudioResult::Ok);
  ASSERT_EQ(VVAL_SyncGroupPlay(looping), AudioResult::Ok);
  // 12 * 1600 / 48000 = 0.4 seconds is longer than the sound's 0.25, so the single pass is over
  // while the looping group has wrapped and plays on.
  RunBlocks(12);  // 0.4 s, past the sound's end
  Tick();
  EXPECT_EQ(State(once), SyncGroupState::Stopped);
  EXPECT_EQ(State(looping), SyncGroupState::Playing);
  int32_t ended = 0;
  PlaybackEndedEvent event;
  while (VVAL_AudioGetEndedEvent(&event) == AudioResult::Ok) ++ended;
  // Two tracks of the paused group, one of the fading group and one that ran out make four; the
  // looping group has not ended and adds none.
  EXPECT_EQ(ended, 4) << "one event per track played and ended";
}

// A change of the voice count frees every voice, the tracks' too: a playing or paused group has
// stopped, and the tick and the group's own operations touch none of the old voices.
TEST_F(SyncGroupTest, AChangeOfTheVoiceCountStopsTheGroups) {
  const int32_t drums = AddSound("mus_drums", 2.0);
  const int32_t bass = AddSound("mus_bass", 2.0, 4096);
  const int32_t playing = NewGroup(true, {drums, bass});
  const int32_t paused = NewGroup(true, {bass});
  ASSERT_EQ(VVAL_SyncGroupPlay(playing), AudioResult::Ok);
  ASSERT_EQ(VVAL_SyncGroupPlay(paused), AudioResult::Ok);
  RunBlocks(1);
  ASSERT_EQ(VVAL_SyncGroupPause(paused), AudioResult::Ok);
  // The old voices are gone as soon as the call returns, and new ones are made only when something
  // plays again, so the table is empty here.
  ASSERT_EQ(VVAL_EngineSetNumVoices(8), AudioResult::Ok);
  ASSERT_TRUE(Sounds().voices.empty());
  // The groups held voices that no longer exist, so this tick would fail if it still followed
  // them.
  Tick();
  EXPECT_EQ(State(playing), SyncGroupState::Stopped);
  EXPECT_EQ(State(paused), SyncGroupState::Stopped);
  ASSERT_EQ(VVAL_SyncGroupPlay(playing), AudioResult::Ok);
  EXPECT_EQ(State(playing), SyncGroupState::Playing) << "the group plays again on new voices";
  EXPECT_EQ(TrackPositions().size(), 2u);
  // This group has not played since the change, so freeing it has no voice to stop.
  ASSERT_EQ(VVAL_SyncGroupFree(paused), AudioResult::Ok);
}

}  // namespace
}  // namespace audio
