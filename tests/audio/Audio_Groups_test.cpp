// Audio groups: loading on a thread of their own, the loaded event, unloading once silent, the
// freed data, gains and the refusals.
#include <cstring>

#include "tests/audio/Audio_Playback_Fixture.h"
#include "tests/audio/Audio_Vorbis_Fixture.h"

namespace audio {
namespace {

class GroupTest : public PlaybackTest {
 protected:
  // Group 0 and a group "music" with one sound whose data is attached; the sound's index.
  int32_t MusicGroup() {
    EXPECT_EQ(VVAL_GroupCreate("audiogroup_default", &m_default), AudioResult::Ok);
    SoundAssetDesc desc;
    desc.name = "mus_theme";
    desc.group_id = 1;
    desc.duration = 1.0f;
    int32_t sound = -1;
    EXPECT_EQ(VVAL_AudioCreate(&desc, &sound), AudioResult::Ok);
    EXPECT_EQ(VVAL_GroupCreate("music", &m_music), AudioResult::Ok);
    m_images.push_back(WavDataImage(48000, 1000));
    EXPECT_EQ(VVAL_GroupSetAssetData(m_music, 0, m_images.back().data()), AudioResult::Ok);
    return sound;
  }
  // Waits for the group's loading thread to end, then ticks once: the tick that sees the load
  // done makes the group loaded.
  bool WaitForLoad(int32_t p_group) {
    AudioGroup* group = Sounds().groups.Find(p_group);
    if (group == nullptr) return false;
    group->JoinThread();
    Tick();
    return Sounds().groups.IsLoaded(p_group);
  }
  int32_t m_default = -1;
  int32_t m_music = -1;
};

TEST_F(GroupTest, AGroupLoadsPlaysAndUnloadsOnceSilent) {
  const int32_t sound = MusicGroup();
  double progress = -1;
  ASSERT_EQ(VVAL_GroupGetLoadProgress(0, &progress), AudioResult::Ok);
  EXPECT_EQ(progress, 100.0);
  EXPECT_EQ(Play(sound), -1) << "not loaded yet";
  const uint8_t group_file[4] = {1, 2, 3, 4};
  ASSERT_EQ(VVAL_GroupLoad(m_music, group_file), AudioResult::Ok);
  EXPECT_EQ(VVAL_GroupLoad(m_music, group_file), AudioResult::NotAllowed);
  ASSERT_TRUE(WaitForLoad(m_music));
  EXPECT_TRUE(LogHas("5:Audio group 1 -> Loading..."));
  EXPECT_TRUE(LogHas("5:Audio group 1 -> Loaded"));
  int32_t loaded = -1;
  ASSERT_EQ(VVAL_GroupGetLoadedEvent(&loaded), AudioResult::Ok);
  EXPECT_EQ(loaded, m_music);
  EXPECT_EQ(VVAL_GroupGetLoadedEvent(&loaded), AudioResult::Empty);

  const int32_t handle = Play(sound);
  ASSERT_NE(handle, -1);
  RunBlocks(1);
  ASSERT_EQ(VVAL_GroupUnload(m_music), AudioResult::Ok);
  int32_t state = -1;
  ASSERT_EQ(VVAL_GroupGetState(m_music, &state), AudioResult::Ok);
  EXPECT_EQ(state, int32_t(GroupState::Unloading));
  Tick();
  ASSERT_EQ(VVAL_GroupGetState(m_music, &state), AudioResult::Ok);
  EXPECT_EQ(state, int32_t(GroupState::Unloading)) << "its sound is still fading out";
  RunBlocks(2);
  Tick();
  ASSERT_EQ(VVAL_GroupGetState(m_music, &state), AudioResult::Ok);
  EXPECT_EQ(state, int32_t(GroupState::Unloaded));
  const uint8_t* freed = nullptr;
  ASSERT_EQ(VVAL_GroupGetFreedData(&freed), AudioResult::Ok);
  EXPECT_EQ(freed, group_file);
  EXPECT_EQ(Audio_GetSound(sound)->buffer_id, -1) << "the device buffer is freed";
  EXPECT_EQ(VVAL_GroupUnload(0), AudioResult::NotAllowed);
}

// On the virtual clock (the tick mixes) a group's load is over when the call returns, so the
// group counts as loaded at the first tick after it, however slow the machine is.
TEST_F(GroupTest, OnTheVirtualClockAGroupIsLoadedAtTheFirstTick) {
  AudioOptions options;
  options.silent_output = true;
  options.mix_in_tick = true;
  AudioSystem::Create(options);
  const int32_t sound = MusicGroup();
  const uint8_t group_file[4] = {1, 2, 3, 4};
  ASSERT_EQ(VVAL_GroupLoad(m_music, group_file), AudioResult::Ok);
  EXPECT_FALSE(Sounds().groups.IsLoaded(m_music)) << "loaded from the tick on, not before";
  Tick();
  EXPECT_TRUE(Sounds().groups.IsLoaded(m_music));
  EXPECT_NE(Play(sound), -1);
  AudioSystem::Destroy();
}

TEST_F(GroupTest, GainsAndListsOfGroups) {
  const int32_t sound = MusicGroup();
  ASSERT_EQ(VVAL_GroupSetGain(m_music, -1.0f, -5), AudioResult::Ok);
  float gain = -1;
  ASSERT_EQ(VVAL_GroupGetGain(m_music, &gain), AudioResult::Ok);
  EXPECT_EQ(gain, 0.0f);
  int32_t count = 0;
  ASSERT_EQ(VVAL_GroupGetAssetCount(m_music, &count), AudioResult::Ok);
  EXPECT_EQ(count, 1);
  int32_t ids[1] = {-1};
  ASSERT_EQ(VVAL_GroupGetAssetIds(1, ids), AudioResult::Ok);
  EXPECT_EQ(ids[0], sound);
  EXPECT_EQ(VVAL_GroupGetState(7, &count), AudioResult::NoSuchHandle);
  const char* name = nullptr;
  ASSERT_EQ(VVAL_GroupGetName(m_music, &name), AudioResult::Ok);
  EXPECT_STREQ(name, "music");
  int32_t empty = -1;
  ASSERT_EQ(VVAL_GroupCreate("empty", &empty), AudioResult::Ok);
  const uint8_t data[1] = {};
  EXPECT_EQ(VVAL_GroupLoad(empty, data), AudioResult::NotAllowed) << "a group without sounds";
}

// A compressed sound of a group played and stopped before its decoder has run: the group's data
// is handed back only once no decoder reads it (the workers are run here by UpdateAll).
TEST_F(GroupTest, AnUnloadedGroupsDataOutlivesTheDecodersReadingIt) {
  EXPECT_EQ(VVAL_GroupCreate("audiogroup_default", &m_default), AudioResult::Ok);
  EXPECT_EQ(VVAL_GroupCreate("music", &m_music), AudioResult::Ok);
  SoundAssetDesc desc;
  desc.name = "mus_compressed";
  desc.kind = int32_t(SoundKind::Compressed);
  desc.group_id = m_music;
  desc.duration = 1.0f;
  int32_t sound = -1;
  ASSERT_EQ(VVAL_AudioCreate(&desc, &sound), AudioResult::Ok);
  // The group's file block holds the sound's data entry, as a group file does.
  const std::vector<uint8_t> ogg = ReadVorbis(kLoopSine);
  ASSERT_FALSE(ogg.empty());
  auto* block = new uint8_t[4 + ogg.size()];
  const auto length = uint32_t(ogg.size());
  std::memcpy(block, &length, 4);
  std::memcpy(block + 4, ogg.data(), ogg.size());
  ASSERT_EQ(VVAL_GroupSetAssetData(m_music, 0, block), AudioResult::Ok);
  ASSERT_EQ(VVAL_GroupLoad(m_music, block), AudioResult::Ok);
  ASSERT_TRUE(WaitForLoad(m_music));

  ASSERT_NE(Play(sound), -1);
  ASSERT_EQ(VVAL_AudioStopAll(true), AudioResult::Ok);
  ASSERT_EQ(VVAL_GroupUnload(m_music), AudioResult::Ok);
  Tick();
  int32_t state = -1;
  ASSERT_EQ(VVAL_GroupGetState(m_music, &state), AudioResult::Ok);
  EXPECT_EQ(state, int32_t(GroupState::Unloading)) << "its decoder has not let go of the data";
  const uint8_t* freed = nullptr;
  if (VVAL_GroupGetFreedData(&freed) == AudioResult::Ok) delete[] freed;  // as the runner frees it

  DecoderPool& decoders = AudioEngineState::Get()->GetDecoderPool();
  for (int32_t i = 0; i < 4; ++i) decoders.UpdateAll();  // opens, then closes for the stopped voice
  Tick();
  ASSERT_EQ(VVAL_GroupGetState(m_music, &state), AudioResult::Ok);
  EXPECT_EQ(state, int32_t(GroupState::Unloaded));
  ASSERT_EQ(VVAL_GroupGetFreedData(&freed), AudioResult::Ok);
  EXPECT_EQ(freed, block);
  delete[] freed;
}

}  // namespace
}  // namespace audio
