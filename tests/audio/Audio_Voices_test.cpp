// Sound assets, instances and voices on the silent device: registration and lookup, loop points,
// pitch limits, positions as the device advances, voice stealing by priority, stops with fades
// and the playback-end events.
#include "tests/audio/Audio_Playback_Fixture.h"

namespace audio {
namespace {

using SoundTest = PlaybackTest;

// Sounds are registered, played as instances on voices and checked through the public calls, with
// a look into the voice table where those show too little. Many calls take either a sound id or an
// instance handle, and the number's range decides which is meant. RunBlocks moves the device on by
// 1600 frames a block at 48 kHz, and Tick then brings the engine up to date: it advances fades,
// writes gains to the sources and queues the end events. A test that leaves out the tick sees the
// old state.
TEST_F(SoundTest, IdsSelectTheirTableAndNamesTheFirstIndex) {
  const int32_t first = AddSound("snd_hit", 1.0);
  const int32_t second = AddSound("snd_hit", 0.5);
  int32_t found = -1;
  ASSERT_EQ(VVAL_AudioFind("snd_hit", &found), AudioResult::Ok);
  EXPECT_EQ(found, first);
  EXPECT_EQ(VVAL_AudioFind("nothing", &found), AudioResult::OutOfRange);
  EXPECT_STREQ(VVAL_GetErrorString(), "Name did not map to an existing audio asset\n");

  int32_t buffer_sound = -1;
  const int16_t samples[4] = {};
  ASSERT_EQ(
      VVAL_BufferSoundCreate(reinterpret_cast<const uint8_t*>(samples), 9, 2, 48000, 0, 8, 0, &buffer_sound),
      AudioResult::Ok);
  // Ids of buffer sounds start at 100000, apart from those of the sound table, so the two kinds
  // can be told apart by number.
  EXPECT_EQ(buffer_sound, 100000);
  struct Case {
    int32_t id;
    SoundAsset* expected;
  };
  const Case cases[] = {
      {-1, nullptr},
      {99999, nullptr},
      {100000, Audio_GetSound(buffer_sound)},
      {400000 + second, Audio_GetSound(second)},  // the sound table's slot modulo 100000
      {200000, nullptr},
  };
  // An id is first placed by its range and then looked up in that range's table. 400000 + second
  // lies in the instance range, yet here it finds the sound itself, because the remainder modulo
  // 100000 is the sound's slot.
  for (const Case& c : cases) EXPECT_EQ(Audio_GetSound(c.id), c.expected) << c.id;
  EXPECT_NE(Audio_GetSound(buffer_sound), nullptr);

  int32_t count = 0;
  ASSERT_EQ(VVAL_AudioGetCount(&count), AudioResult::Ok);
  // Two table sounds and one buffer sound are counted together, and the ids come back in that
  // order.
  ASSERT_EQ(count, 3);
  // VVAL_AudioGetIds gets a bare pointer and no length, so the array must first be sized from the
  // count.
  std::vector<int32_t> ids(size_t(count), -1);
  ASSERT_EQ(VVAL_AudioGetIds(ids.data()), AudioResult::Ok);
  EXPECT_EQ(ids, (std::vector<int32_t>{first, second, 100000}));
  // The text shows that the call overwrites the pointer with null and does not merely leave it
  // alone.
  const char* name = "unset";
  ASSERT_EQ(VVAL_AudioGetName(buffer_sound, &name), AudioResult::Ok);
  EXPECT_EQ(name, nullptr) << "only the sound table has names";
}

TEST_F(SoundTest, KindCodesSetTheDataFlags) {
  struct Case {
    int32_t kind;
    uint8_t streamed, compressed, decode;
  };
  // 50 and 100 mean streamed and compressed, 102 compressed only and 103 decoded on preparation
  // only. 101 sets none of the flags although it follows 100 directly, nor do the negative kind
  // and 200.
  const Case cases[] = {{-3, 0, 0, 0},  {0, 0, 0, 0},   {50, 1, 1, 0},  {100, 1, 1, 0},
                        {101, 0, 0, 0}, {102, 0, 1, 0}, {103, 0, 0, 1}, {200, 0, 0, 0}};
  for (const Case& c : cases) {
    // A new asset for each case keeps flags set by one kind from showing up in the next.
    SoundAsset sound;
    sound.SetKind(c.kind);
    EXPECT_EQ(sound.streamed, c.streamed) << c.kind;
    EXPECT_EQ(sound.compressed, c.compressed) << c.kind;
    EXPECT_EQ(sound.decode_on_prepare, c.decode) << c.kind;
  }
}

TEST_F(SoundTest, SoundLoopPointsAreClippedWithWarnings) {
  const int32_t sound = AddSound("snd_loop", 2.0);
  struct Case {
    double loop_start;  // set first (unclipped)
    double request;
    double stored;
    const char* warning;  // none: ""
  };
  const Case ends[] = {
      {0.0, 0.0, 0.0, ""},
      {0.0, 3.0, 2.0, "cannot be greater than the duration"},
      {0.0, -1.0, 0.0, "cannot be less than the loop start"},
      {1.0, 0.5, 1.0, "cannot be less than the loop start"},
  };
  for (const Case& c : ends) {
    // The loop start is written straight into the asset, so that it is not itself clipped against
    // the loop end left by the case before.
    Audio_GetSound(sound)->loop_start = c.loop_start;
    // Each case looks for its own warning, or for none, so earlier ones have to go.
    CapturedLog().clear();
    // A value out of range is not an error: the call returns Ok, stores the nearest allowed value
    // and logs a warning. With the start at 1.0, a request of 0.5 is stored as 1.0.
    ASSERT_EQ(VVAL_LoopSetEnd(sound, c.request), AudioResult::Ok);
    double stored = -9;
    ASSERT_EQ(VVAL_LoopGetEnd(sound, &stored), AudioResult::Ok);
    EXPECT_EQ(stored, c.stored) << c.request;
    if (*c.warning != '\0')
      EXPECT_TRUE(LogHas(c.warning)) << c.request;
    else
      EXPECT_FALSE(LogHas("Warning")) << c.request;
  }
  Audio_GetSound(sound)->loop_start = 0.0;
  ASSERT_EQ(VVAL_LoopSetEnd(sound, 0.0), AudioResult::Ok);
  // The end is 0 at this point, which stands for the full 2 seconds, so a start of 5 is cut to 2
  // and not to 0.
  ASSERT_EQ(VVAL_LoopSetStart(sound, 5.0), AudioResult::Ok);
  double start = -1;
  ASSERT_EQ(VVAL_LoopGetStart(sound, &start), AudioResult::Ok);
  EXPECT_EQ(start, 2.0) << "a loop end of 0 is the sound's duration";
  ASSERT_EQ(VVAL_LoopSetStart(sound, -1.0), AudioResult::Ok);
  ASSERT_EQ(VVAL_LoopGetStart(sound, &start), AudioResult::Ok);
  EXPECT_EQ(start, 0.0);

  bool loop = true;
  // The loop state belongs to a playing instance, so a sound id is refused here although the loop
  // points accept it.
  EXPECT_EQ(VVAL_LoopGetState(sound, &loop), AudioResult::NoSuchInstance);
  // Clipping needs a known length, so with a negative duration the call fails and stores nothing
  // new to compare with.
  Audio_GetSound(sound)->info.duration = -1.0;
  EXPECT_EQ(VVAL_LoopSetEnd(sound, 1.0), AudioResult::Failed);
  EXPECT_STREQ(VVAL_GetErrorString(), "Audio asset did not have a valid duration\n");
  int32_t queue = -1;
  ASSERT_EQ(VVAL_QueueCreate(2, 48000, 0, true, &queue), AudioResult::Ok);
  // A queue has a valid id, yet the result is the same as for an unknown handle; only the error
  // text tells the two apart.
  EXPECT_EQ(VVAL_LoopSetStart(queue, 0.0), AudioResult::NoSuchHandle);
  EXPECT_STREQ(VVAL_GetErrorString(), "Audio queues do not support looping operations\n");
}

TEST_F(SoundTest, PitchIsTheClampedProductWithItsMessages) {
  const int32_t sound = AddSound("snd_pitch", 1.0);
  Audio_GetSound(sound)->pitch = 3.0f;
  // This voice is built by hand and is not in the voice table; it needs only the sound's id to
  // find the asset's pitch.
  AudioNoise voice(0);
  voice.sound_id = sound;
  voice.pitch = 2.0f;
  // The voice's 2 times the sound's 3 gives 6, which is within the limit for uncompressed sounds.
  EXPECT_FLOAT_EQ(voice.GetPitch(), 6.0f);
  EXPECT_FALSE(LogHas("clipped"));
  // Marking the voice as decoded lowers the upper limit to 4, so the same product of 6 is now cut,
  // with a warning and a note on the reason.
  voice.decoded = 1;
  EXPECT_FLOAT_EQ(voice.GetPitch(), 4.0f);
  EXPECT_TRUE(LogHas("3:Warning: Source pitch was clipped to 4.000000"));
  EXPECT_TRUE(LogHas("4:Note: Compressed sounds have a lower pitch limit than uncompressed sounds"));
  voice.pitch = 0.0f;
  // The lower limit is 1/256, so a pitch of 0 does not bring the voice to a standstill.
  EXPECT_FLOAT_EQ(voice.GetPitch(), 0.00390625f);
}

TEST_F(SoundTest, APlayingSoundMovesWithTheDeviceAndEndsWithOneEvent) {
  const int32_t sound = AddSound("snd_long", 2.0);
  const int32_t handle = Play(sound);
  ASSERT_EQ(handle, kFirstInstanceHandle);
  EXPECT_EQ(Position(handle), 0.0f);
  ASSERT_EQ(RunBlocks(10), 10);  // 10 blocks of 1600 frames at 48 kHz
  Tick();
  EXPECT_NEAR(Position(handle), 16000.0 / 48000.0, 1e-4);
  bool playing = false;
  ASSERT_EQ(VVAL_AudioIsPlaying(handle, &playing), AudioResult::Ok);
  EXPECT_TRUE(playing);
  // Asked with a sound id, the call answers for the sound's instances, here the single one
  // playing.
  ASSERT_EQ(VVAL_AudioIsPlaying(sound, &playing), AudioResult::Ok);
  EXPECT_TRUE(playing);

  ASSERT_EQ(VVAL_AudioPause(handle), AudioResult::Ok);
  RunBlocks(5);
  Tick();
  EXPECT_NEAR(Position(handle), 16000.0 / 48000.0, 1e-4) << "a paused voice does not move";
  bool paused = false;
  ASSERT_EQ(VVAL_AudioIsPaused(handle, &paused), AudioResult::Ok);
  EXPECT_TRUE(paused);
  // The pause was made through the handle and the resume goes through the sound id, which reaches
  // the same instance.
  ASSERT_EQ(VVAL_AudioResume(sound), AudioResult::Ok);
  // 60 blocks are 2 seconds on top of the 0.33 already played, well past the sound's length of 2
  // seconds.
  RunBlocks(60);  // past the end
  Tick();
  ASSERT_EQ(VVAL_AudioIsPlaying(handle, &playing), AudioResult::Ok);
  EXPECT_FALSE(playing);
  PlaybackEndedEvent event;
  ASSERT_EQ(VVAL_AudioGetEndedEvent(&event), AudioResult::Ok);
  EXPECT_EQ(event.handle, handle);
  EXPECT_EQ(event.sound_id, sound);
  // The sound ran out by itself, which the event tells apart from a stop by a call. It is reported
  // once, and the next request finds the queue empty.
  EXPECT_EQ(event.was_stopped, 0);
  EXPECT_EQ(VVAL_AudioGetEndedEvent(&event), AudioResult::Empty);
}

TEST_F(SoundTest, StartPositionsAndSeeksOfSoundsAndInstances) {
  const int32_t sound = AddSound("snd_seek", 2.0);
  // The position must lie below the duration: exactly 2.0 in a sound of 2 seconds is already
  // refused.
  EXPECT_EQ(VVAL_AudioSetPlaybackPosition(sound, 2.0f), AudioResult::OutOfRange);
  ASSERT_EQ(VVAL_AudioSetPlaybackPosition(sound, 1.5f), AudioResult::Ok);
  EXPECT_EQ(Position(sound), 1.5f);
  const int32_t handle = Play(sound);
  EXPECT_NEAR(Position(handle), 1.5, 1e-4) << "new voices start at the sound's start position";
  // Seeking an instance moves that instance only. Three blocks add 0.1 seconds, so it then stands
  // at 0.35.
  ASSERT_EQ(VVAL_AudioSetPlaybackPosition(handle, 0.25f), AudioResult::Ok);
  RunBlocks(3);
  EXPECT_NEAR(Position(handle), 0.25 + 4800.0 / 48000.0, 1e-4);
  float seconds = 0;
  EXPECT_EQ(VVAL_AudioGetPlaybackPosition(-4, &seconds), AudioResult::NoSuchInstance);
}

TEST_F(SoundTest, GainsAndPitchesOfSoundsAndInstances) {
  // The last argument is the sound's own gain, 0.5, by which the gains of its instances are
  // multiplied.
  const int32_t sound = AddSound("snd_gain", 2.0, 8192, 0.5f);
  const int32_t handle = Play(sound);
  ASSERT_EQ(VVAL_AudioSetGain(handle, -1.0f, 0), AudioResult::Ok);
  float gain = -1;
  ASSERT_EQ(VVAL_AudioGetGain(handle, &gain), AudioResult::Ok);
  // A negative gain is accepted and stored as 0, and the call still returns Ok.
  EXPECT_EQ(gain, 0.0f);
  ASSERT_EQ(VVAL_AudioSetGain(handle, 0.8f, 0), AudioResult::Ok);
  EXPECT_FLOAT_EQ(Audio_GetNoiseFromId(handle)->GetGain(), 0.4f) << "instance gain times sound gain";
  // A timed fade of the sound's gain reaches its target on the tick's clock.
  ASSERT_EQ(VVAL_AudioSetGain(sound, 1.0f, 100), AudioResult::Ok);
  RunBlocks(4);  // a little over 133 ms
  Tick();
  ASSERT_EQ(VVAL_AudioGetGain(sound, &gain), AudioResult::Ok);
  EXPECT_EQ(gain, 1.0f);
  RunBlocks(1);  // the source ramps to its new gain over a block
  float source_gain = 0;
  vvalGetSourcef(Audio_GetNoiseFromId(handle)->source_id, SourceParam::Gain, &source_gain);
  // The sound's gain has faded up to 1, so the instance's 0.8 is now the whole product, where it
  // was 0.4 before the fade.
  EXPECT_FLOAT_EQ(source_gain, 0.8f) << "the tick writes the effective gain to the source";

  ASSERT_EQ(VVAL_AudioSetPitch(sound, 0.0f), AudioResult::Ok);
  float pitch = -1;
  ASSERT_EQ(VVAL_AudioGetPitch(sound, &pitch), AudioResult::Ok);
  // A pitch of 0 is stored as the smallest positive normal float, so the stored pitch stays above
  // zero.
  EXPECT_EQ(pitch, std::numeric_limits<float>::min());
  // Both numbers are unknown, but the range decides the error: 77 would be a sound, 499999 an
  // instance.
  EXPECT_EQ(VVAL_AudioSetGain(77, 1.0f, 0), AudioResult::NoSuchHandle);
  EXPECT_EQ(VVAL_AudioSetPitch(499999, 1.0f), AudioResult::NoSuchInstance);
}

// The voice table full, each case plays on two voices with the given priorities and asks for a
// third sound: the voice it steals, or none.
TEST_F(SoundTest, AFullVoiceTableStealsTheLowestPriority) {
  struct Case {
    float first, second, request;
    int32_t stolen;  // voice index, -1 none
  };
  const Case cases[] = {
      {5, 5, 5, -1},  // equal priority is not enough
      {5, 5, 6, 0},   // the first of the equal lowest
      {3, 1, 6, 1},   // the lowest
      {3, 1, 2, 1},  {3, 1, 1, -1},
  };
  SetVoices(2);
  const int32_t sound = AddSound("snd_voice", 2.0);
  for (const Case& c : cases) {
    // The immediate stop empties both voices between cases; a fading one would be stolen first and
    // spoil the next case.
    ASSERT_EQ(VVAL_AudioStopAll(true), AudioResult::Ok);
    const int32_t a = Play(sound, c.first);
    const int32_t b = Play(sound, c.second);
    ASSERT_NE(a, -1);
    ASSERT_NE(b, -1);
    const int32_t handle = Play(sound, c.request);
    ASSERT_EQ(Sounds().voices.size(), 2u);
    if (c.stolen < 0) {
      // A play that finds no voice is not an error, it just gives the handle -1.
      EXPECT_EQ(handle, -1) << c.request;
      continue;
    }
    ASSERT_NE(handle, -1) << c.request;
    // With priorities 3 and 1, a request of 2 takes voice 1, while a request of 1 gets nothing,
    // because it must be higher than the lowest and not equal to it.
    EXPECT_EQ(Audio_GetNoiseFromId(handle)->voice_index, c.stolen) << c.request;
    const int32_t victim = c.stolen == 0 ? a : b;
    EXPECT_EQ(Audio_GetNoiseFromId(victim), nullptr) << "the stolen voice's handle is gone";
  }
}

TEST_F(SoundTest, AFadingVoiceIsStolenFirstAndNotFoundByItsHandle) {
  SetVoices(2);
  const int32_t sound = AddSound("snd_fade", 2.0);
  // The voice to be stopped has the highest priority, so if it is taken later, that is due to the
  // fade and not to the priorities.
  const int32_t a = Play(sound, 9);
  const int32_t b = Play(sound, 1);
  RunBlocks(1);
  ASSERT_EQ(VVAL_AudioStop(a), AudioResult::Ok);  // a fading stop
  AudioNoise& fading = *Sounds().voices[0];
  // The voice stays in the table until its fade is over, but the handle no longer finds it: it
  // does not count as playing and cannot be paused.
  EXPECT_EQ(fading.stopping, 1);
  bool playing = true;
  ASSERT_EQ(VVAL_AudioIsPlaying(a, &playing), AudioResult::Ok);
  EXPECT_FALSE(playing);
  EXPECT_EQ(VVAL_AudioPause(a), AudioResult::NoSuchInstance);
  // Priority 0 is below both voices, so without the fading one this play would be refused.
  const int32_t c = Play(sound, 0);
  ASSERT_NE(c, -1) << "the fading voice goes whatever the priority";
  EXPECT_EQ(Audio_GetNoiseFromId(c)->voice_index, 0);
  EXPECT_NE(Audio_GetNoiseFromId(b), nullptr);
  // Stopping an unknown instance is accepted silently, unlike pausing one.
  EXPECT_EQ(VVAL_AudioStop(456789), AudioResult::Ok);
  RunBlocks(2);
  Tick();
  PlaybackEndedEvent event;
  ASSERT_EQ(VVAL_AudioGetEndedEvent(&event), AudioResult::Ok);
  // The theft does not swallow the event: the stopped instance is still reported under its old
  // handle, although its voice now plays another.
  EXPECT_EQ(event.handle, a);
  EXPECT_EQ(event.was_stopped, 1);
}

TEST_F(SoundTest, AnUnloadedGroupOrAMissingEmitterRefusesThePlay) {
  int32_t group = -1;
  // The first group takes index 0, so that "music" gets 1, the number the message shows. The
  // second call overwrites the variable, and the sound joins "music".
  ASSERT_EQ(VVAL_GroupCreate("audiogroup_default", &group), AudioResult::Ok);
  ASSERT_EQ(VVAL_GroupCreate("music", &group), AudioResult::Ok);
  SoundAssetDesc desc;
  desc.name = "snd_music";
  desc.group_id = group;
  int32_t sound = -1;
  ASSERT_EQ(VVAL_AudioCreate(&desc, &sound), AudioResult::Ok);
  EXPECT_EQ(Play(sound), -1);
  EXPECT_TRUE(LogHas("2:Error: Audio group for snd_music (1) is not loaded"));

  const int32_t plain = AddSound("snd_plain", 1.0);
  SoundPlayParams params;
  params.mode = int32_t(PlayMode::Emitter);
  params.sound = plain;
  params.emitter = 3;
  // Starting from 0 shows that the call itself writes the -1. It returns Ok even so, and the
  // reason for the refusal is found only in the log.
  int32_t handle = 0;
  ASSERT_EQ(VVAL_AudioPlay(&params, &handle), AudioResult::Ok);
  EXPECT_EQ(handle, -1);
  EXPECT_TRUE(LogHas("2:Error: No emitter found for index 3"));
  int32_t emitter = -1;
  ASSERT_EQ(VVAL_EmitterCreate(&emitter), AudioResult::Ok);
  // The freed emitter's slot still exists but is inactive, so the message differs from the one for
  // an index that was never created.
  ASSERT_EQ(VVAL_EmitterFree(emitter), AudioResult::Ok);
  params.emitter = emitter;
  ASSERT_EQ(VVAL_AudioPlay(&params, &handle), AudioResult::Ok);
  EXPECT_EQ(handle, -1);
  EXPECT_TRUE(LogHas("2:Error: Emitter 0 is inactive"));
}

TEST_F(SoundTest, InstanceLoopPointsAreClippedAgainstTheInstance) {
  const int32_t sound = AddSound("snd_iloop", 2.0);
  const int32_t handle = Play(sound, 0, true);
  bool loop = false;
  ASSERT_EQ(VVAL_LoopGetState(handle, &loop), AudioResult::Ok);
  EXPECT_TRUE(loop);
  ASSERT_EQ(VVAL_LoopSetStart(handle, -1.0), AudioResult::Ok);
  EXPECT_TRUE(LogHas("cannot be negative (-1.000000)"));
  // A negative start is reported once, as negative, and is not compared with the loop end as well.
  EXPECT_FALSE(LogHas("greater than the loop end"));
  // The instance's loop end is 0, which is read as the end of the sound, so 3.0 is cut to 2.0.
  ASSERT_EQ(VVAL_LoopSetStart(handle, 3.0), AudioResult::Ok);
  double value = -1;
  ASSERT_EQ(VVAL_LoopGetStart(handle, &value), AudioResult::Ok);
  EXPECT_EQ(value, 2.0) << "a loop end of 0 compares with the sound's length";
  ASSERT_EQ(VVAL_LoopSetEnd(handle, -2.0), AudioResult::Ok);
  ASSERT_EQ(VVAL_LoopGetEnd(handle, &value), AudioResult::Ok);
  // A negative end is stored as 0, meaning the sound's length, and is not raised to the loop
  // start, which is at 2.0 by now.
  EXPECT_EQ(value, 0.0);
  // Looping can be switched off while the instance plays, without stopping it first.
  ASSERT_EQ(VVAL_LoopSetState(handle, false), AudioResult::Ok);
  ASSERT_EQ(VVAL_LoopGetState(handle, &loop), AudioResult::Ok);
  EXPECT_FALSE(loop);
}

}  // namespace
}  // namespace audio
