// Emitters and the listener on the silent device: the emitter table, settings reaching the
// attached voices, and the gain and pan a listener hears for an emitter's position.
#include <cmath>
#include <functional>
#include <limits>

#include "tests/audio/Audio_Playback_Fixture.h"

namespace audio {
namespace {

// Adds to the playback fixture a way to hear one block and a way to start a sound on an emitter.
// Settings such as positions reach the device at a tick, so a test calls Tick() before Levels() to
// hear them.
class EmitterTest : public PlaybackTest {
 protected:
  // Left and right levels of one mixed block (stereo float output).
  std::pair<float, float> Levels() {
    // MixBlock writes in the device's format, so the format has to be float before a float buffer
    // is handed to it.
    m_device->format = uint32_t(SampleFormat::StereoFloat);
    std::vector<float> out(2 * 480, 0.0f);
    MixBlock(*m_device, out.data(), 480);
    // Mixing and moving the sources on are separate steps; with both done here, the next call
    // hears the 480 frames that follow.
    AdvanceSources(*m_context, 480);
    return {out[2 * 479], out[2 * 479 + 1]};  // the last frame, after the gain ramps
  }

  // Callers compare the returned handle with -1, the value for a sound that got no voice.
  int32_t PlayOn(int32_t p_sound, int32_t p_emitter) {
    SoundPlayParams params;
    params.mode = int32_t(PlayMode::Emitter);
    params.sound = p_sound;
    params.emitter = p_emitter;
    int32_t handle = -2;
    EXPECT_EQ(VVAL_AudioPlay(&params, &handle), AudioResult::Ok);
    return handle;
  }
};

TEST_F(EmitterTest, FreedEmittersAreReusedWithFreshSettings) {
  int32_t a = -1, b = -1, c = -1;
  ASSERT_EQ(VVAL_EmitterCreate(&a), AudioResult::Ok);
  ASSERT_EQ(VVAL_EmitterCreate(&b), AudioResult::Ok);
  ASSERT_EQ(VVAL_EmitterSetFalloff(a, 5, 6, 7), AudioResult::Ok);
  // The global mask is set while a and b exist and c does not, so the test can tell a new
  // emitter's mask from one already given out.
  ASSERT_EQ(VVAL_ListenerSetGlobalMask(6), AudioResult::Ok);
  uint32_t mask = 0;
  ASSERT_EQ(VVAL_EmitterGetListenerMask(b, &mask), AudioResult::Ok);
  EXPECT_EQ(mask, 1u) << "existing emitters keep their mask";
  ASSERT_EQ(VVAL_EmitterFree(a), AudioResult::Ok);
  ASSERT_EQ(VVAL_EmitterCreate(&c), AudioResult::Ok);
  // Slot 0, freed by a, is handed out again before the table grows.
  EXPECT_EQ(c, 0);
  // The falloff of 5, 6, 7 given to a must not show through in the reused slot; it has the
  // defaults again, and the mask is the global one now in force.
  AudioEmitter* reused = Audio_GetEmitter(c);
  EXPECT_EQ(reused->falloff_reference, 100.0f);
  EXPECT_EQ(reused->falloff_maximum, 100000.0f);
  EXPECT_EQ(reused->falloff_factor, 1.0f);
  EXPECT_EQ(reused->listener_mask, 6u);

  // Negative values are accepted with Ok and stored as 0, not refused.
  ASSERT_EQ(VVAL_EmitterSetGain(c, -2), AudioResult::Ok);
  ASSERT_EQ(VVAL_EmitterSetPitch(c, -1), AudioResult::Ok);
  float value = -1;
  ASSERT_EQ(VVAL_EmitterGetGain(c, &value), AudioResult::Ok);
  EXPECT_EQ(value, 0.0f);
  ASSERT_EQ(VVAL_EmitterGetPitch(c, &value), AudioResult::Ok);
  EXPECT_EQ(value, 0.0f);
  // Index 7 lies beyond the two slots. Freeing it is an error, while asking whether it exists
  // succeeds and answers false.
  EXPECT_EQ(VVAL_EmitterFree(7), AudioResult::NoSuchHandle);
  bool exists = true;
  ASSERT_EQ(VVAL_EmitterExists(7, &exists), AudioResult::Ok);
  EXPECT_FALSE(exists);
  int32_t last = 0, size = 0, active = 0;
  ASSERT_EQ(VVAL_EngineGetNumEmitters(&last, &size, &active), AudioResult::Ok);
  // b in slot 1 is the last one, and c went into slot 0, so the table still has two slots and both
  // are active.
  EXPECT_EQ(last, 1);
  EXPECT_EQ(size, 2);
  EXPECT_EQ(active, 2);
}

TEST_F(EmitterTest, TheListenerIsOneWithIndexZero) {
  // Entries 6 to 8 hold the direction the listener looks in and 9 to 11 its up vector, so the
  // defaults put a 1 at index 8 and at index 10.
  float data[12] = {};
  EXPECT_EQ(VVAL_ListenerGetData(1, data), AudioResult::NoSuchHandle);
  ASSERT_EQ(VVAL_ListenerGetData(0, data), AudioResult::Ok);
  EXPECT_EQ(data[8], 1.0f) << "at (0, 0, 1)";
  EXPECT_EQ(data[10], 1.0f) << "up (0, 1, 0)";
  ListenerInfo info;
  ASSERT_EQ(VVAL_ListenerGetInfo(0, &info), AudioResult::Ok);
  EXPECT_STREQ(info.name, "default");
  EXPECT_EQ(info.mask, 1u);
  // Gain and position take different routes: the gain is clamped to 0 and written to the context
  // within the call, the position is held back until Tick().
  ASSERT_EQ(VVAL_ListenerSetGain(0, -1.0f), AudioResult::Ok);
  EXPECT_EQ(m_context->listener_gain, 0.0f) << "set on the device at once";
  ASSERT_EQ(VVAL_ListenerSetPosition(0, 4, 5, 6), AudioResult::Ok);
  EXPECT_EQ(m_context->listener_position[0], 0.0f) << "positions wait for the tick";
  Tick();
  EXPECT_EQ(m_context->listener_position[0], 4.0f);
}

// An emitter at the origin, the listener moved along x: the output of each case against the
// listener standing on the emitter. The sides mirror each other; the emitter's gain scales both.
TEST_F(EmitterTest, EmitterGainAndPanFollowTheListener) {
  const int32_t sound = AddSound("snd_emit", 2.0);
  int32_t emitter = -1;
  ASSERT_EQ(VVAL_EmitterCreate(&emitter), AudioResult::Ok);
  ASSERT_NE(PlayOn(sound, emitter), -1);
  struct Case {
    double listener_x;
    double emitter_gain;
    std::pair<float, float> levels;
  };
  // The checks below address these cases by index: 3 repeats case 1 and 4 repeats case 0, each at
  // half the emitter gain. Keep the order when adding cases.
  std::vector<Case> cases = {{0, 1, {}}, {-200, 1, {}}, {200, 1, {}}, {-200, 0.5, {}}, {0, 0.5, {}}};
  for (Case& c : cases) {
    ASSERT_EQ(VVAL_ListenerSetPosition(0, c.listener_x, 0, 0), AudioResult::Ok);
    ASSERT_EQ(VVAL_EmitterSetGain(emitter, c.emitter_gain), AudioResult::Ok);
    // The tick carries the new position to the context; without it the block would be mixed for
    // the previous case. One block is then thrown away, since a LinearRamp takes 720 frames and a
    // block has 480; the level read is that of frame 960.
    Tick();
    (void)Levels();
    c.levels = Levels();
  }
  const auto& [center_l, center_r] = cases[0].levels;
  EXPECT_GT(center_l, 0.05f);
  EXPECT_NEAR(center_l, center_r, 1e-4) << "the listener on the emitter hears both sides alike";
  const auto& [left_l, left_r] = cases[1].levels;
  const auto& [right_l, right_r] = cases[2].levels;
  // Only a difference is asked for, not which side is louder, so the check does not depend on the
  // listener's orientation.
  EXPECT_GT(std::fabs(left_l - left_r), 0.05f) << "off to one side, one channel is louder";
  EXPECT_NEAR(left_l, right_r, 1e-4) << "the other side mirrors it";
  EXPECT_NEAR(left_r, right_l, 1e-4);
  EXPECT_NEAR(cases[3].levels.first, 0.5f * left_l, 1e-3) << "the emitter's gain scales the voice";
  EXPECT_NEAR(cases[3].levels.second, 0.5f * left_r, 1e-3);
  EXPECT_NEAR(cases[4].levels.first, 0.5f * center_l, 1e-3);
}

TEST_F(EmitterTest, PositionsReachTheSourcesAtTheTickAndFreeingStopsTheVoices) {
  const int32_t sound = AddSound("snd_pos", 2.0);
  int32_t emitter = -1;
  ASSERT_EQ(VVAL_EmitterCreate(&emitter), AudioResult::Ok);
  const int32_t handle = PlayOn(sound, emitter);
  const uint32_t source = Audio_GetNoiseFromId(handle)->source_id;
  ASSERT_EQ(VVAL_EmitterSetPosition(emitter, 10, 20, 30), AudioResult::Ok);
  // The record is looked up once and read again after each change, which shows when a setting
  // arrives: the position at the tick, the falloff and the bus within their own calls.
  Source* record = FindSource(*m_context, source);
  EXPECT_EQ(record->position[0], 0.0f);
  Tick();
  EXPECT_EQ(record->position[0], 10.0f);
  EXPECT_EQ(record->position[2], 30.0f);
  ASSERT_EQ(VVAL_EmitterSetFalloff(emitter, 7, 8, 9), AudioResult::Ok);
  EXPECT_EQ(record->reference_distance, 7.0f);
  EXPECT_EQ(record->max_distance, 8.0f);
  EXPECT_EQ(record->rolloff, 9.0f);

  int32_t bus = -1;
  ASSERT_EQ(VVAL_BusCreate(&bus), AudioResult::Ok);
  ASSERT_EQ(VVAL_EmitterSetBus(emitter, bus), AudioResult::Ok);
  EXPECT_EQ(record->bus, AudioBusManager::Get()->FindBus(bus)) << "the voices follow the emitter's bus";
  int32_t got = -1;
  ASSERT_EQ(VVAL_EmitterGetBus(emitter, &got), AudioResult::Ok);
  EXPECT_EQ(got, bus);

  ASSERT_EQ(VVAL_EmitterFree(emitter), AudioResult::Ok);
  // Freeing the emitter stops the voices on it. The handle is given up at once, even though the
  // device may still be fading the sound out.
  EXPECT_EQ(Audio_GetNoiseFromId(handle), nullptr) << "a fading stop";
  EXPECT_EQ(VVAL_EmitterGetBus(emitter, &got), AudioResult::NoSuchHandle);
}

// A gain of NaN, through each setter of a factor of a voice's gain, counts as the lowest gain, 0:
// the getter says 0 and the voice falls silent, as for any gain below 0.
TEST_F(EmitterTest, ANanGainCountsAsZero) {
  // The group row expects the voice to fall silent, so the sound added below has to belong to this
  // group.
  int32_t group = -1;
  ASSERT_EQ(VVAL_GroupCreate("audiogroup_default", &group), AudioResult::Ok);
  const int32_t sound = AddSound("snd_nan", 2.0);
  int32_t emitter = -1;
  ASSERT_EQ(VVAL_EmitterCreate(&emitter), AudioResult::Ok);
  const int32_t handle = PlayOn(sound, emitter);
  ASSERT_NE(handle, -1);
  struct Case {
    const char* setter;
    std::function<AudioResult(float)> set;
    std::function<AudioResult(float*)> get;
  };
  // VVAL_AudioSetGain takes a voice's handle or a sound's index, so the first two rows differ only
  // in the id. The zero passed as time asks for the gain without a fade.
  const Case cases[] = {
      {"instance", [&](float p_gain) { return VVAL_AudioSetGain(handle, p_gain, 0); },
       [&](float* out_gain) { return VVAL_AudioGetGain(handle, out_gain); }},
      {"sound", [&](float p_gain) { return VVAL_AudioSetGain(sound, p_gain, 0); },
       [&](float* out_gain) { return VVAL_AudioGetGain(sound, out_gain); }},
      {"emitter", [&](float p_gain) { return VVAL_EmitterSetGain(emitter, p_gain); },
       [&](float* out_gain) { return VVAL_EmitterGetGain(emitter, out_gain); }},
      {"listener", [](float p_gain) { return VVAL_ListenerSetGain(0, p_gain); },
       [](float* out_gain) { return VVAL_ListenerGetGain(0, out_gain); }},
      {"group", [&](float p_gain) { return VVAL_GroupSetGain(group, p_gain, 0); },
       [&](float* out_gain) { return VVAL_GroupGetGain(group, out_gain); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setter);
    // A tick and one discarded block let the gain of 1 restored by the previous case take hold
    // before the voice is checked to be audible.
    Tick();
    (void)Levels();
    ASSERT_GT(Levels().first, 0.05f) << "heard before";
    ASSERT_EQ(c.set(std::numeric_limits<float>::quiet_NaN()), AudioResult::Ok);
    float gain = -1;
    // Each comparison with NaN is false, so a plain test for "below 0" would let it through into
    // the mix; the getter shows that the stored value is 0.
    ASSERT_EQ(c.get(&gain), AudioResult::Ok);
    EXPECT_EQ(gain, 0.0f);
    Tick();
    (void)Levels();
    const auto [left, right] = Levels();
    EXPECT_EQ(left, 0.0f);
    EXPECT_EQ(right, 0.0f);
    // The gains multiply, so a factor left at 0 would keep the voice silent in the cases that
    // follow.
    ASSERT_EQ(c.set(1.0f), AudioResult::Ok);
  }
}

}  // namespace
}  // namespace audio
