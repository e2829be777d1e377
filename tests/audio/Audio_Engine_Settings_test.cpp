// The engine settings, the debug interface and the shut-down on the silent device.
#include <cstring>

#include "tests/audio/Audio_Playback_Fixture.h"
#include "tests/audio/Audio_Vorbis_Fixture.h"

namespace audio {
namespace {

using EngineSettingsTest = PlaybackTest;

TEST_F(EngineSettingsTest, FalloffModelsAndVoiceCounts) {
  // A value outside the known models is refused, leaves an error string and keeps the current
  // model, 0.
  EXPECT_EQ(VVAL_EngineSetFalloffModel(9), AudioResult::OutOfRange);
  EXPECT_STREQ(VVAL_GetErrorString(), "Value does not map to an audio falloff model\n");
  EXPECT_EQ(Library().falloff_model, 0);
  ASSERT_EQ(VVAL_EngineSetFalloffModel(7), AudioResult::Ok);
  // A valid model is passed on at once, without a tick, to both the context and the source code's
  // own setting.
  EXPECT_EQ(m_context->distance_model, 0xD007u);
  EXPECT_EQ(GetSourceDistanceModel(), 0xD007u);

  const int32_t sound = AddSound("snd_any", 1.0);
  const int32_t handle = Play(sound);
  CapturedLog().clear();
  // 128 is the count already in force, so the voices are not rebuilt and the playing handle
  // survives.
  ASSERT_EQ(VVAL_EngineSetNumVoices(128), AudioResult::Ok);
  EXPECT_TRUE(CapturedLog().empty()) << "the same count changes nothing";
  EXPECT_NE(Audio_GetNoiseFromId(handle), nullptr);
  // A negative count is taken as 0. Changing the count stops what plays, so the handle's ended
  // event below is flagged as stopped.
  ASSERT_EQ(VVAL_EngineSetNumVoices(-5), AudioResult::Ok);
  EXPECT_TRUE(LogHas("4:Setting audio channel count to 0"));
  EXPECT_EQ(AudioEngineState::Get()->GetNumVoices(), 0);
  EXPECT_TRUE(Sounds().voices.empty());
  EXPECT_EQ(Play(sound), -1) << "no voice to be had";
  PlaybackEndedEvent event;
  ASSERT_EQ(VVAL_AudioGetEndedEvent(&event), AudioResult::Ok);
  EXPECT_EQ(event.handle, handle);
  EXPECT_EQ(event.was_stopped, 1);
  // Going back above 0 creates voices again, so sounds can play after a spell with none.
  ASSERT_EQ(VVAL_EngineSetNumVoices(4), AudioResult::Ok);
  EXPECT_NE(Play(sound), -1);
}

TEST_F(EngineSettingsTest, QueriesAndTheDebugSignal) {
  bool available = false;
  ASSERT_EQ(VVAL_EngineIsAvailable(&available), AudioResult::Ok);
  EXPECT_TRUE(available);
  int32_t rate = 0;
  ASSERT_EQ(VVAL_EngineGetSampleRate(&rate), AudioResult::Ok);
  EXPECT_EQ(rate, 48000);
  DebugSignal signal;
  // Both calls are refused until debug mode is on. Once acquired, the signal is released again
  // before the test goes on.
  EXPECT_EQ(VVAL_EngineAcquireDebugSignal(&signal), AudioResult::NotAllowed);
  EXPECT_EQ(VVAL_EngineReleaseDebugSignal(), AudioResult::NotAllowed);
  ASSERT_EQ(VVAL_EngineSetDebugMode(true), AudioResult::Ok);
  ASSERT_EQ(VVAL_EngineAcquireDebugSignal(&signal), AudioResult::Ok);
  ASSERT_EQ(VVAL_EngineReleaseDebugSignal(), AudioResult::Ok);

  const int32_t sound = AddSound("snd_debug", 1.0);
  const int32_t handle = Play(sound);
  RunBlocks(1);
  int32_t count = 0;
  ASSERT_EQ(VVAL_EngineGetNumSources(&count), AudioResult::Ok);
  ASSERT_EQ(count, 128);
  // There is one record for each source, playing or idle. VVAL_EngineGetDebugInfo receives just a
  // pointer, so the caller has to provide room for the full count.
  std::vector<SourceDebugInfo> records(static_cast<size_t>(count));
  ASSERT_EQ(VVAL_EngineGetDebugInfo(records.data()), AudioResult::Ok);
  const uint32_t source = Audio_GetNoiseFromId(handle)->source_id;
  // Searched by source id, so the test does not rely on which source the voice was given.
  const auto playing = std::find_if(records.begin(), records.end(), [&](const SourceDebugInfo& record) {
    return record.source_id == source;
  });
  ASSERT_NE(playing, records.end());
  EXPECT_STREQ(playing->name, "snd_debug");
  EXPECT_EQ(playing->state, 2);
  // One block of 1600 frames has been run since the sound started.
  EXPECT_EQ(playing->frames, 1600);
  // The last source is idle, and its record carries the name "none".
  EXPECT_STREQ(records.back().name, "none");
}

TEST_F(EngineSettingsTest, TheDebugRecordsGainIsScaledAndSaturates) {
  struct Case {
    float gain;
    int32_t recorded;
  };
  // The record holds gain × 65535 cut to an integer: 0.5 gives 32767.5 and so 32767. A gain of
  // 40000 would give 2621400000, more than an int32_t can hold, so it stops at 2147483647.
  const Case cases[] = {{0.5f, 32767}, {1.0f, 65535}, {40000.0f, 2147483647}, {1e9f, 2147483647}};
  const int32_t sound = AddSound("snd_loud", 10.0);
  const int32_t handle = Play(sound);
  RunBlocks(1);
  const uint32_t source = Audio_GetNoiseFromId(handle)->source_id;
  for (const Case& c : cases) {
    ASSERT_EQ(VVAL_AudioSetGain(handle, c.gain, 0), AudioResult::Ok);
    // The new gain needs a tick and a block before the source's record shows it.
    Tick();
    RunBlocks(1);
    std::vector<SourceDebugInfo> records(128);
    ASSERT_EQ(VVAL_EngineGetDebugInfo(records.data()), AudioResult::Ok);
    const auto playing = std::find_if(records.begin(), records.end(), [&](const SourceDebugInfo& record) {
      return record.source_id == source;
    });
    ASSERT_NE(playing, records.end());
    EXPECT_EQ(playing->gain, c.recorded) << c.gain;
  }
}

// A compressed sound started just before shut-down: the workers (here run by UpdateAll) must not
// open its data after the sounds and their groups' data are gone.
TEST_F(EngineSettingsTest, ShutDownEndsTheDecodingTasksBeforeTheSoundsGo) {
  const std::vector<uint8_t> ogg = ReadVorbis(kLoopSine);
  ASSERT_FALSE(ogg.empty());
  // The image is laid out as the length in 4 bytes followed by the Ogg data, so the decoder can
  // tell where the data ends.
  auto image = std::make_unique<uint8_t[]>(4 + ogg.size());
  const auto length = uint32_t(ogg.size());
  std::memcpy(image.get(), &length, 4);
  std::memcpy(image.get() + 4, ogg.data(), ogg.size());
  SoundAssetDesc desc;
  desc.name = "mus_compressed";
  desc.kind = int32_t(SoundKind::Compressed);
  desc.data_index = 7;
  desc.duration = 1.0f;
  int32_t sound = -1;
  ASSERT_EQ(VVAL_AudioCreate(&desc, &sound), AudioResult::Ok);
  // The index is the one in the sound's description; it ties the sound to this image, which must
  // stay alive as long as a decoder may read it.
  ASSERT_EQ(VVAL_GroupSetAssetData(0, desc.data_index, image.get()), AudioResult::Ok);
  Audio_GetSound(sound)->Prepare();
  ASSERT_NE(Play(sound), -1);
  BufferQueuePool& queues = AudioEngineState::Get()->GetBufferQueuePool();
  // A decoding task takes a queue from the pool, so fewer available than owned proves that a task
  // is pending when the shut-down begins.
  ASSERT_LT(queues.AvailableCount(), queues.OwnedCount()) << "the task holds a queue";

  Audio_QuitPlayback();
  EXPECT_EQ(queues.AvailableCount(), queues.OwnedCount()) << "no task is left";
  image.reset();  // the data goes, as a group's file does after the shut-down
  // A task left over would read the freed image here; with all queues returned there is nothing to
  // update.
  AudioEngineState::Get()->GetDecoderPool().UpdateAll();
}

}  // namespace
}  // namespace audio
