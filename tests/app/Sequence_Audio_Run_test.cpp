// A sequence's audio track heard in the real runner's mix: a headless run on the silent device
// with RUNNER_AUDIO_WAV records what it mixed. The sound starts at the head's offset into its
// keyframe, starts again from the keyframe's other end when a ping-pong head turns, and an audio
// track of nine effect tracks reports that its bus holds eight.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/app/Runner_Process.h"
#include "tests/app/Wav_Samples.h"
#include "tests/support/Temp_Folder.h"
#include "tests/support/Test_Paths.h"
#include "tools/wad/Wad_Assets.h"
#include "tools/wad/Wad_File.h"
#include "tools/wad/Wad_Header.h"
#include "tools/wad/Wad_Layers.h"
#include "tools/wad/Wad_Sequences.h"
#include "tools/wad/Wad_Sounds.h"

namespace app {
namespace {

using testing_support::RunnerRun;
using testing_support::WavSamples;

constexpr int32_t kAudioRoomSpeed = 60;
constexpr int32_t kMixRate = 48000;
// The sound: half a second at a low level, then a second and a half at a high one, so where it
// started shows in the mix.
constexpr int16_t kLow = 4000, kHigh = 16000;
constexpr double kLowSeconds = 0.5, kVoiceSeconds = 2.0;
// The first of the audio-effect parameter kinds (the bus's own parameters come before it).
constexpr int32_t kFirstEffectKind = 35;

// A ping-pong sequence of 90 frames at 30 frames a second whose audio track plays the sound from
// frame 30 to its end, with p_effects audio-effect tracks under it; the element starts at 44.5.
wad::WadFile AudioGame(int32_t p_effects) {
  wad::WadWriter writer;
  wad::Gen8Desc general;
  general.project_name = "SequenceAudio";
  general.display_name = "SequenceAudio";
  general.room_order = {0};
  general.game_speed = kAudioRoomSpeed;
  wad::AddGeneralSettings(writer, general);
  wad::AddOptions(writer, wad::OptionsDesc{});
  wad::AddCode(writer, {});
  wad::SequenceTrackDesc audio;
  audio.type = "AudioTrack";
  audio.name = "voice";
  wad::SequenceKeyDesc key;
  key.words = {0, -1, 0};  // sound 0, no emitter yet, played once
  audio.keyframes = {{30, 60, false, false, {key}}};
  for (int32_t k = 0; k < p_effects; ++k) {
    wad::SequenceTrackDesc effect;
    effect.type = "AudioEffectTrack";
    effect.sub_type = kFirstEffectKind + k;
    audio.sub_tracks.push_back(effect);
  }
  wad::SequenceDesc sequence;
  sequence.name = "sq_voice";
  sequence.loop_mode = 2;  // ping-pong
  sequence.length = 90;
  sequence.tracks = {audio};
  wad::AddSequences(writer, {sequence});
  wad::RoomDesc room;
  room.name = "rm_voice";
  room.speed = kAudioRoomSpeed;
  wad::LayerDesc assets;
  assets.name = "Assets";
  assets.id = 1;
  assets.type = int32_t(wad::LayerDescType::kAssets);
  wad::LayerSequenceDesc element;
  element.sequence_index = 0;
  element.head_position = 44.5f;
  assets.sequences = std::vector<wad::LayerSequenceDesc>{element};
  room.layers = {assets};
  wad::AddRooms(writer, {room});
  std::vector<int16_t> samples(size_t(kVoiceSeconds * kMixRate), kHigh);
  std::fill_n(samples.begin(), size_t(kLowSeconds * kMixRate), kLow);
  wad::AddSounds(writer, {wad::SoundDesc{"snd_voice", wad::kSoundWav, "", 1.0f, 0, 0, float(kVoiceSeconds)}});
  wad::AddAudioGroups(writer, {"audiogroup_default"});
  wad::AddAudioData(writer, {wad::WavImage(samples, kMixRate)});
  writer.AddStringTable();
  return writer.Finish();
}

struct AudioRun {
  RunnerRun run;
  std::vector<int16_t> samples;
  int32_t channels = 0;
};

AudioRun RunAudioGame(const ::testing_support::TempFolder& p_temp, int32_t p_effects, int32_t p_frames) {
  AudioRun result;
  const wad::WadFile file = AudioGame(p_effects);
  EXPECT_TRUE(file.Ok()) << file.error;
  const std::string path = p_temp.Root() + "/data.win";
  EXPECT_TRUE(wad::WriteFileBytes(path, file.bytes));
  const std::string wav = p_temp.Root() + "/mix.wav";
  result.run = testing_support::RunProgram(
      test_paths::kSequenceGame,
      {"-game", path, "-headless", "-frames", std::to_string(p_frames), "-virtualclock"},
      p_temp.Root() + "/output.txt", {"RUNNER_AUDIO_WAV=" + wav});
  result.samples = WavSamples(wav, &result.channels);
  return result;
}

// The seconds into the mix of the first sample at the low level (panned, each side hears a share
// of it: below half the high level, above a fifth of the low), or -1.
double FirstLowSeconds(const AudioRun& p_run) {
  for (size_t i = 0; i < p_run.samples.size(); ++i) {
    const int16_t sample = p_run.samples[i];
    if (sample > kLow / 5 && sample < kHigh / 2) return double(i / size_t(p_run.channels)) / kMixRate;
  }
  return -1;
}

TEST(SequenceAudioRunTest, TheSoundStartsAtItsOffsetAndAgainFromTheOtherEndWhenTheHeadTurns) {
  ::testing_support::TempFolder temp;
  // 150 steps: the head goes from 44.5 to 90 in the first 91 (half a frame a step), turns, and
  // comes back to 60.
  const AudioRun heard = RunAudioGame(temp, 0, 150);
  ASSERT_EQ(heard.run.exit_code, 0) << heard.run.output;
  ASSERT_GT(heard.channels, 0);
  ASSERT_GT(heard.samples.size(), size_t(2 * kMixRate * heard.channels)) << "two seconds and more were mixed";
  // Entered at frame 45, 15 frames into its keyframe: the sound starts half a second in, past its
  // low part; the first second holds the high level only.
  int16_t peak = 0;
  size_t loud = 0;
  for (size_t i = 0; i < size_t(kMixRate * heard.channels); ++i) {
    peak = std::max(peak, heard.samples[i]);
    if (heard.samples[i] > kHigh / 2) ++loud;
  }
  EXPECT_GT(peak, kHigh / 2);
  EXPECT_GT(loud, size_t(kMixRate * heard.channels) / 2) << "the high part from the start";
  // The head turns at 90, a second and a half in: the sound starts again from the keyframe's end,
  // which is the sound's start, so its low part is heard then and not before.
  EXPECT_NEAR(FirstLowSeconds(heard), 1.5, 0.1);
}

TEST(SequenceAudioRunTest, ANinthEffectTrackIsRefusedASlotOnTheBus) {
  ::testing_support::TempFolder temp;
  const AudioRun eight = RunAudioGame(temp, 8, 10);
  EXPECT_EQ(eight.run.exit_code, 0) << eight.run.output;
  EXPECT_EQ(eight.run.output.find("cannot hold more than 8"), std::string::npos) << eight.run.output;
  const AudioRun nine = RunAudioGame(temp, 9, 10);
  // The report goes through the runtime error path, which ends the game outside a script's catch.
  EXPECT_EQ(nine.run.exit_code, 1) << nine.run.output;
  EXPECT_NE(nine.run.output.find("Audio tracks cannot hold more than 8 audio effect tracks"),
            std::string::npos)
      << nine.run.output;
}

}  // namespace
}  // namespace app
