// The audio chunk readers and audio group files, on files wadtool's writer builds: sounds,
// groups and embedded data registered and played, a group file loaded, and malformed input
// refused without a change.

#include "tests/audio/Audio_Playback_Fixture.h"
#include "tools/wad/Wad_Sounds.h"

namespace audio {
namespace {

// Works on a data file built in memory. The readers take a chunk's payload together with the whole
// file, because the entries in a payload are offsets into the file.
class ChunkTest : public PlaybackTest {
 protected:
  // A game data file with three sound slots (snd_click in group 0, an empty slot, mus_deep in
  // group 1), two groups and snd_click's data embedded.
  void SetUp() override {
    PlaybackTest::SetUp();
    wad::WadWriter writer;
    // The lengths agree with the data used: 4800 samples at 48000 Hz are 0.1 s here, and the 9600
    // of the group file loaded later are the 0.2 s of mus_deep.
    wad::SoundDesc click{"snd_click", wad::kSoundWav, "", 0.5f, 0, 0, 0.1f};
    wad::SoundDesc deep{"mus_deep", wad::kSoundWav, "", 1.0f, 1, 0, 0.2f};
    wad::AddSounds(writer, {click, std::nullopt, deep});
    wad::AddAudioGroups(writer, {"audiogroup_default", "music"});
    wad::AddAudioData(writer, {wad::WavImage(std::vector<int16_t>(4800, 9000), 48000)});
    m_file = writer.Finish();
    ASSERT_TRUE(m_file.Ok()) << m_file.error;
  }

  platform::ByteReader File() const { return platform::ByteReader(m_file.bytes); }
  platform::ByteReader Payload(const std::string& p_tag) const {
    for (const wad::ChunkPlace& place : m_file.chunks)
      if (place.tag == p_tag) return File().SubView(place.offset + 8, place.size);
    return platform::ByteReader(nullptr, 0);
  }
  // Sounds are read before the data is attached, so that the data of group 0 finds its sounds
  // registered. A failed ASSERT leaves this helper only; the calling test goes on.
  void ReadAll() {
    std::string error;
    ASSERT_TRUE(ReadSoundChunk(Payload("SOND"), File(), nullptr, &error)) << error;
    ASSERT_TRUE(ReadAudioGroupChunk(Payload("AGRP"), File(), &error)) << error;
    ASSERT_TRUE(AttachAudioData(0, Payload("AUDO"), File(), &error)) << error;
  }

  wad::WadFile m_file;
};

TEST_F(ChunkTest, SoundsGroupsAndDataAreReadAndPlay) {
  ReadAll();
  int32_t index = -1;
  ASSERT_EQ(VVAL_AudioFind("mus_deep", &index), AudioResult::Ok);
  EXPECT_EQ(index, 2) << "an empty slot still takes its index";
  EXPECT_EQ(Sounds().names[1], "unused");
  int32_t groups = 0;
  ASSERT_EQ(VVAL_GroupGetCount(&groups), AudioResult::Ok);
  EXPECT_EQ(groups, 2);
  float gain = 0;
  ASSERT_EQ(VVAL_AudioGetGain(0, &gain), AudioResult::Ok);
  EXPECT_EQ(gain, 0.5f);
  // Group 0 has its data embedded in the game file, so it is playable without loading a group
  // file.
  Audio_PrepareGroup(0);
  const int32_t click = Play(0);
  ASSERT_NE(click, -1);
  RunBlocks(1);
  // One block is 1600 frames, so at 48000 Hz the voice stands at about 0.033 s.
  EXPECT_NEAR(Position(click), 1600.0 / 48000.0, 1e-4);
  EXPECT_EQ(Play(2), -1) << "its group is not loaded";

  const std::vector<uint8_t> group_file =
      wad::BuildAudioGroupFile({wad::WavImage(std::vector<int16_t>(9600, 5), 48000)});
  std::string error;
  // Success here means that the file was accepted, not that the group is loaded. Joining the
  // thread and then ticking makes the completion certain without waiting on real time.
  ASSERT_TRUE(LoadAudioGroupFile(1, group_file, &error)) << error;
  // The load's thread ends, then the tick that sees it done makes the group loaded.
  if (AudioGroup* group = Sounds().groups.Find(1)) group->JoinThread();
  Tick();
  ASSERT_TRUE(Sounds().groups.IsLoaded(1));
  EXPECT_NE(Play(2), -1);
  // The refusal comes from the group's state, since the same bytes were accepted a moment ago.
  EXPECT_FALSE(LoadAudioGroupFile(1, group_file, &error)) << "a loaded group takes no second file";
  EXPECT_EQ(error, "audio group 1 is not unloaded");
}

TEST_F(ChunkTest, AGroupWithoutSoundsRefusesAGoodFileAndTakesNothingFromIt) {
  ReadAll();
  int32_t empty = -1;
  // Created after the chunks were read, so no sound names this group. The file itself is well
  // formed, which leaves the missing sounds as the reason for the refusal.
  ASSERT_EQ(VVAL_GroupCreate("empty", &empty), AudioResult::Ok);
  const std::vector<uint8_t> group_file =
      wad::BuildAudioGroupFile({wad::WavImage(std::vector<int16_t>(96, 5), 48000)});
  std::string error;
  EXPECT_FALSE(LoadAudioGroupFile(empty, group_file, &error));
  EXPECT_EQ(error, "audio group " + std::to_string(empty) + " has no sounds");
  int32_t state = -1;
  ASSERT_EQ(VVAL_GroupGetState(empty, &state), AudioResult::Ok);
  // The state has to remain Unloaded; a group left half way would refuse a later load.
  EXPECT_EQ(state, int32_t(GroupState::Unloaded));
  EXPECT_EQ(Audio_GetSound(2)->data_image, nullptr) << "no sound points into the refused file";
}

TEST_F(ChunkTest, MalformedInputIsRefusedWholeAndChangesNothing) {
  std::string error;
  // Counts that reach past the payload, offsets past the file.
  const uint8_t too_many[] = {0xFF, 0xFF, 0xFF, 0x0F, 1, 0, 0, 0};
  // The count is little-endian 0x0FFFFFFF, while the payload has room for a single four-byte
  // entry.
  EXPECT_FALSE(ReadSoundChunk(platform::ByteReader(too_many, sizeof too_many), File(), nullptr, &error));
  // One entry with offset 0x00FFFFF0, about 16 million, far past a file that holds some 10000
  // bytes of sound. All three readers must check it before they follow it.
  const uint8_t far_entry[] = {1, 0, 0, 0, 0xF0, 0xFF, 0xFF, 0x00};
  EXPECT_FALSE(ReadSoundChunk(platform::ByteReader(far_entry, sizeof far_entry), File(), nullptr, &error));
  EXPECT_FALSE(ReadAudioGroupChunk(platform::ByteReader(far_entry, sizeof far_entry), File(), &error));
  EXPECT_FALSE(AttachAudioData(0, platform::ByteReader(far_entry, sizeof far_entry), File(), &error));
  // Starts at -1 so that a 0 read back was really stored. The refused sounds and groups must not
  // have been registered in part.
  int32_t count = -1;
  ASSERT_EQ(VVAL_AudioGetCount(&count), AudioResult::Ok);
  EXPECT_EQ(count, 0);
  ASSERT_EQ(VVAL_GroupGetCount(&count), AudioResult::Ok);
  EXPECT_EQ(count, 0);

  ReadAll();
  std::vector<uint8_t> group_file =
      wad::BuildAudioGroupFile({wad::WavImage(std::vector<int16_t>(96, 5), 48000)});
  std::vector<uint8_t> wrong_tag = group_file;
  // Byte 8 follows the outer tag and size and is the first letter of the inner chunk's tag. Read
  // as a little-endian number, X, U, D, O become 4f445558, the id in the message. The size
  // reported is the file less the two eight-byte headers, hence the 16.
  wrong_tag[8] = 'X';
  EXPECT_FALSE(LoadAudioGroupFile(1, wrong_tag, &error));
  EXPECT_EQ(
      error, "id=4f445558, size=" + [&] {
        char size[16];
        std::snprintf(size, sizeof size, "%08x", uint32_t(group_file.size() - 16));
        return std::string(size);
      }());
  std::vector<uint8_t> cut(group_file.begin(), group_file.end() - 10);
  EXPECT_FALSE(LoadAudioGroupFile(1, cut, &error)) << "its one entry reaches past the end";
  // Twelve bytes end inside the second header, so there is no complete inner chunk to look at.
  EXPECT_FALSE(LoadAudioGroupFile(1, std::vector<uint8_t>(12, 0), &error));
  int32_t state = -1;
  ASSERT_EQ(VVAL_GroupGetState(1, &state), AudioResult::Ok);
  EXPECT_EQ(state, int32_t(GroupState::Unloaded)) << "and can be loaded later";
  // Sound 2 is in group 1; a pointer left here would refer to bytes of a refused file.
  EXPECT_EQ(Audio_GetSound(2)->data_image, nullptr);
}

}  // namespace
}  // namespace audio
