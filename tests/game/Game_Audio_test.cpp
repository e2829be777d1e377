// The game's sound and music on a running audio engine (the silent device, driven by the test's
// clock): the master effect chain and its resets, the volume of effects and the emitters of
// positional sounds, the sounds' cool-downs, the audio groups' gains, and the music playlist's
// cross-fades.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "runner/audio/Audio_Host.h"
#include "runner/world/Time_Source.h"
#include "tests/game/Builtin_Names.h"
#include "tests/game/Game_Fixture.h"
#include "tests/game/Script_Table.h"
#include "tests/game/Silent_Audio.h"

namespace {

using namespace game::testing_support;
using tsl::Value;

// A handle holds only a builtin's name until SetUp resolves it, so a handle added here must also
// be added to the list given to tsl::ResolveNames. That list also names handles that are declared
// elsewhere.
inline constinit tsl::Function t_audio_stop_sound{"audio_stop_sound"};
inline constinit tsl::Function t_audio_sound_get_track_position{"audio_sound_get_track_position"};
inline constinit tsl::Function t_audio_group_get_gain{"audio_group_get_gain"};
inline constinit tsl::Function t_audio_emitter_create{"audio_emitter_create"};
inline constinit tsl::Function t_audio_emitter_exists{"audio_emitter_exists"};
inline constinit tsl::Function t_audio_emitter_get_x{"audio_emitter_get_x"};

// The tests advance time by three separate clocks. BeginStep applies the effect amounts and
// requested volumes, frees finished emitters and counts the cool-downs down; EndStep starts queued
// music and moves its fades; Frames moves the audio engine. None of them runs the others, so a
// test has to advance the clock that its expectation depends on.
class GameAudioTest : public GameTest {
 protected:
  // Set in the constructor so that the flag already holds when GameTest::SetUp runs.
  GameAudioTest() { m_runner_variables = true; }
  void SetUp() override {
    GameTest::SetUp();
    // A fatal assertion ends SetUp here, so with an unresolved name neither the engine nor the
    // game is started.
    ASSERT_TRUE(
        tsl::ResolveNames(
            {}, {&t_audio_is_playing, &t_audio_stop_sound, &t_audio_sound_get_gain, &t_audio_sound_get_pitch,
                 &t_audio_sound_get_track_position, &t_audio_group_get_gain, &t_audio_emitter_create,
                 &t_audio_emitter_exists, &t_audio_emitter_get_x, &t_variable_global_get,
                 &t_audio_sound_get_asset, &t_audio_stop_all, &t_camera_create_view})
            .empty());
    // The optional delays the engine's construction until GameTest::SetUp is done. It has to exist
    // before StartGame, because start-up already puts the effects on the main bus, and the scripts
    // have to be loaded by then too.
    m_audio.emplace();
    LoadGame();
    LoadScripts();
    StartGame();
  }
  // The scripts are freed while the world still exists. The engine goes last, when the fixture
  // object and its m_audio member are destroyed after TearDown.
  void TearDown() override {
    script::Script_Free();
    GameTest::TearDown();
  }
  // Sixty frames make one second of sound, so Frames(30) moves a playing piece on by half a
  // second. No game event runs meanwhile.
  static void Frames(int32_t p_count) { SilentAudio::Frames(p_count); }
  // Step subtype 1 is Begin Step and subtype 2, used by EndStep, is End Step. A failed ASSERT_TRUE
  // returns only from this helper, so the calling test records the failure and goes on.
  void BeginStep() { ASSERT_TRUE(world::PerformEventSafe(m_control, m_control, world::EventKind::Step, 1)); }
  void EndStep() { ASSERT_TRUE(world::PerformEventSafe(m_control, m_control, world::EventKind::Step, 2)); }
  static void Set(const tsl::Variable& p_name, const Value& p_value) { tsl::global[p_name] = p_value; }
  Value Control(const tsl::Variable& p_name) const { return tsl::Holder(m_control)[p_name]; }
  static double Gain(const Value& p_audio) { return t_audio_sound_get_gain(p_audio).Real(); }
  static double R(const Value& p_value) { return p_value.Real(); }

  // The game's scripts and constructors, so that the music's `new music_holder` finds its
  // constructor.
  void LoadScripts() { LoadScriptTable(); }

  // The engine, made after the world and torn down after it.
  std::optional<SilentAudio> m_audio;
};

// The silent engine holds a sound for every sound of the manifest: its last one plays too.
TEST_F(GameAudioTest, TheManifestsLastSoundPlays) {
  // Sound indices start at 0, so the last one is the count less one. An engine that held fewer
  // sounds than the manifest would fail at this index first.
  const auto last = int32_t(game::assets::Sounds().size()) - 1;
  const Value audio = play_sound(last);
  EXPECT_GE(R(audio), 0);
  EXPECT_TRUE(bool(t_audio_is_playing(audio))) << "sound " << last;
}

// --- The master effect chain -----------------------------------------------------------------------

TEST_F(GameAudioTest, StartUpPutsTheFiveEffectsOnTheMainBusInOrder) {
  // The order of the names below is the order of the slots: gain in slot 0, low-pass in 1,
  // high-pass in 2, distortion in 3 and reverb in 4. The comparison shows that the bus holds the
  // control object's own effects, so a later change to those reaches the bus.
  const Value effects = Global(v_audio_bus_main)[v_effects];
  const tsl::Variable* names[] = {&v_audio_ef_gain, &v_audio_ef_lpf, &v_audio_ef_hpf, &v_audio_ef_distortion,
                                  &v_audio_ef_reverb};
  for (int32_t slot = 0; slot < 5; ++slot)
    EXPECT_TRUE(bool(effects.At(slot) == Control(*names[slot]))) << "slot " << slot;
  EXPECT_TRUE(effects.At(5).IsUndefined()) << "slots 5 and up stay empty";
  EXPECT_DOUBLE_EQ(R(Control(v_audio_ef_lpf)[v_cutoff]), 20000);
  EXPECT_DOUBLE_EQ(R(Control(v_audio_ef_lpf)[v_q]), 1);
  EXPECT_DOUBLE_EQ(R(Control(v_audio_ef_distortion)[v_factor]), 35);
  EXPECT_DOUBLE_EQ(R(Control(v_audio_ef_distortion)[v_mix]), 0);
  // No Begin Step has run since start-up, so the request is still pending. A test about later
  // requests has to let one Begin Step use this one up first.
  EXPECT_TRUE(Global(v_volume_update)) << "the volumes wait to be applied";
}

TEST_F(GameAudioTest, TheResetsPutTheAmountsAtRestAtOnceOrEightPercentAStep) {
  Set(v_ef_lpf_amount, 1);
  Set(v_ef_gain_amount, 0);
  Set(v_music_lowered, 0.5);
  Global(v_audio_effect_lerp_reset)();
  // The eased reset moves each amount 8 % of the way to its rest value. Rest is 0 for the
  // low-pass, so 1 becomes 0.92, but 1 for the gain, so 0 becomes 0.08.
  EXPECT_NEAR(Global(v_ef_lpf_amount).Real(), 0.92, 1e-12);
  EXPECT_NEAR(Global(v_ef_gain_amount).Real(), 0.08, 1e-12);
  EXPECT_DOUBLE_EQ(Global(v_music_lowered).Real(), 0.5) << "the eased reset leaves the lowering alone";

  for (const tsl::Variable* name : {&v_ef_hpf_amount, &v_ef_distortion_amount, &v_ef_reverb_amount,
                                    &v_game_sfx_lowered, &v_game_music_lowered})
    Set(*name, 0.7);
  // Unlike the eased reset, this one reaches the rest values in a single call and also clears the
  // three lowering amounts. The gain is checked apart from the rest because it rests at 1 and not
  // at 0.
  Global(v_audio_reset)();
  EXPECT_DOUBLE_EQ(Global(v_ef_gain_amount).Real(), 1);
  for (const tsl::Variable* name :
       {&v_ef_lpf_amount, &v_ef_hpf_amount, &v_ef_distortion_amount, &v_ef_reverb_amount, &v_music_lowered,
        &v_game_sfx_lowered, &v_game_music_lowered})
    EXPECT_DOUBLE_EQ(Global(*name).Real(), 0) << name->Name();
}

TEST_F(GameAudioTest, BeginStepDrivesTheEffectsFromTheirAmounts) {
  // The amounts map to cut-offs by curves, not linearly. At 0.5 the low-pass gives 20000 x (1 -
  // 0.5^0.1), about 1339 Hz, and the high-pass 20000 x 0.5^4 = 1250 Hz. At the ends the curves
  // reach 0 Hz, which the filters hold at 10.
  struct Case {
    double lpf_amount, hpf_amount, lpf_cutoff, hpf_cutoff;
  };
  // The filters' own ranges keep their cut-offs at 10 Hz and above.
  const Case cases[] = {
      {0, 0, 20000, 10}, {1, 1, 10, 20000}, {0.5, 0.5, 20000 * (1 - std::pow(0.5, 0.1)), 20000 * 0.0625}};
  for (const Case& c : cases) {
    Set(v_ef_lpf_amount, c.lpf_amount);
    Set(v_ef_hpf_amount, c.hpf_amount);
    // These three amounts pass to their effects unchanged: the gain as it is, distortion and
    // reverb as their mix. Three different values would reveal an amount sent to the wrong effect.
    Set(v_ef_gain_amount, 0.25);
    Set(v_ef_distortion_amount, 0.5);
    Set(v_ef_reverb_amount, 0.75);
    BeginStep();
    EXPECT_NEAR(R(Control(v_audio_ef_lpf)[v_cutoff]), c.lpf_cutoff, 0.01) << c.lpf_amount;
    EXPECT_NEAR(R(Control(v_audio_ef_hpf)[v_cutoff]), c.hpf_cutoff, 0.01) << c.hpf_amount;
    EXPECT_DOUBLE_EQ(R(Control(v_audio_ef_gain)[v_gain]), 0.25);
    EXPECT_DOUBLE_EQ(R(Control(v_audio_ef_distortion)[v_mix]), 0.5);
    EXPECT_DOUBLE_EQ(R(Control(v_audio_ef_reverb)[v_mix]), 0.75);
  }
}

TEST_F(GameAudioTest, AVolumeRequestSetsTheThreeGroupsGainsOnce) {
  Set(v_volume_general, 0.5);
  Set(v_volume_sounds, 0.8);
  Set(v_volume_music, 0.6);
  Set(v_game_sfx_lowered, 0.25);
  Set(v_music_lowered, 0.5);
  Set(v_game_music_lowered, 0.5);
  // The gains are recomputed only when this flag is set, and the Begin Step that does so clears it
  // again.
  Set(v_volume_update, true);
  BeginStep();
  EXPECT_FALSE(Global(v_volume_update));
  // Group 3 gets sounds x general = 0.8 x 0.5 = 0.4. Group 1 is also lowered by 0.25, giving 0.4 x
  // 0.75 = 0.3. Group 2 takes the music volume, both music lowerings and a fixed factor of 0.8,
  // giving 0.06.
  EXPECT_NEAR(t_audio_group_get_gain(3).Real(), 0.4, 1e-6);
  EXPECT_NEAR(t_audio_group_get_gain(1).Real(), 0.3, 1e-6);
  EXPECT_NEAR(t_audio_group_get_gain(2).Real(), 0.6 * 0.5 * 0.5 * 0.5 * 0.8, 1e-6);
  Set(v_volume_sounds, 0);
  BeginStep();
  EXPECT_NEAR(t_audio_group_get_gain(3).Real(), 0.4, 1e-6) << "no request, no change";
}

// The volumes read from Settings.json reach the groups' gains at the next Begin Step, as a
// slider's change does, and not only once the pause menu asks for them again.
TEST_F(GameAudioTest, TheVolumesLoadedFromTheSettingsFileSetTheGroupsGains) {
  // This uses up the request left by start-up. If it were still pending, the Begin Step after the
  // load would apply the new volumes even if loading had made no request of its own.
  Frame();
  BeginStep();
  EXPECT_NEAR(t_audio_group_get_gain(3).Real(), 0.5, 1e-6) << "the defaults' gains at start";
  WriteSavedFile("Settings.json", R"({"volume_general": 0.5, "volume_sounds": 0.8, "volume_music": 0.6})");
  Run(tsl_Script_settings_scr_load);
  Frame();
  // Fatal, so that a failure further down can only mean that the volumes were read but not
  // applied.
  ASSERT_DOUBLE_EQ(Global(v_volume_sounds).Real(), 0.8) << "the file is read";
  BeginStep();
  EXPECT_NEAR(t_audio_group_get_gain(3).Real(), 0.4, 1e-6);
  // The test does not set the lowering amounts, so the expected gains use whatever start-up left
  // in them.
  EXPECT_NEAR(t_audio_group_get_gain(1).Real(), 0.4 * (1 - Global(v_game_sfx_lowered).Real()), 1e-6);
  EXPECT_NEAR(
      t_audio_group_get_gain(2).Real(),
      0.6 * 0.5 * (1 - Global(v_music_lowered).Real()) * (1 - Global(v_game_music_lowered).Real()) * 0.8,
      1e-6);
}

// --- Sound effects ---------------------------------------------------------------------------------

TEST_F(GameAudioTest, PlaySoundTakesItsGainFromTheSettingsAndSpreadsItsPitch) {
  Set(v_volume_general, 0.5);
  Set(v_volume_sounds, 0.8);
  Set(v_game_sfx_lowered, 0.5);
  // With no further arguments the sound has its own volume of 1 and no pitch spread, so the gain
  // is 0.8 x 0.5 x 0.5 = 0.2 and the pitch exactly 1.
  const Value plain = Run(tsl_Script_play_sound, 7);
  EXPECT_TRUE(t_audio_is_playing(plain));
  EXPECT_NEAR(Gain(plain), 0.2, 1e-6) << "volume_sounds x volume_general x (1 - game_sfx_lowered)";
  EXPECT_DOUBLE_EQ(t_audio_sound_get_pitch(plain).Real(), 1);
  // The sixth argument is the sound's own volume and the last one ignores the lowering: 0.5 x 0.8
  // x 0.5 = 0.2. With the lowering applied it would be 0.1, and without the own volume 0.4.
  const Value unlowered = Run(tsl_Script_play_sound, 7, 0, 1, 0, false, 0.5, 0, true);
  EXPECT_NEAR(Gain(unlowered), 0.2, 1e-6) << "own volume 0.5, the lowering ignored";
  // Both start outside the possible range of 0.9 to 1.1, so the first draw replaces them. A pitch
  // drawn once and reused would leave a difference of 0 at the end.
  double lowest = 2, highest = 0;
  for (int i = 0; i < 40; ++i) {
    const double pitch = t_audio_sound_get_pitch(Run(tsl_Script_play_sound, 7, 0, 1, 0.1)).Real();
    lowest = std::min(lowest, pitch);
    highest = std::max(highest, pitch);
  }
  EXPECT_GE(lowest, 0.9 - 1e-6);
  EXPECT_LE(highest, 1.1 + 1e-6);
  EXPECT_GT(highest - lowest, 0.05) << "drawn anew at every call";
}

TEST_F(GameAudioTest, OwnEmittersAreFreedInTheFirstBeginStepAfterTheirSoundStops) {
  std::vector<Value> sounds;
  // The x positions run from 100 to 109, so the emitter of the first holder can be recognised by
  // its x of 100.
  for (int i = 0; i < 10; ++i) sounds.push_back(Run(tsl_Script_play_sound_at, 100 + i, 50, 9));
  const Value holders = Global(v_emitter_holders);
  ASSERT_EQ(holders.Length(), 10);
  const Value first_emitter = Value(holders.At(0)[v_emitter]);
  EXPECT_DOUBLE_EQ(t_audio_emitter_get_x(first_emitter).Real(), 100);
  // Two neighbours stop; both go in the same step, the rest stay.
  t_audio_stop_sound(sounds[3]);
  // Neighbours are the hard case for removal from an array: a loop that removes an entry and then
  // steps forward skips the one that moved into its place, which would leave 9 holders instead of
  // 8.
  t_audio_stop_sound(sounds[4]);
  // The engine gets two frames to carry out the stops before Begin Step looks for finished sounds.
  Frames(2);
  BeginStep();
  EXPECT_EQ(Global(v_emitter_holders).Length(), 8);
  // This is the full length of a silent sound plus five frames, so the eight remaining sounds end
  // by themselves without being stopped.
  Frames(int32_t(SilentAudio::kSoundSeconds * 60) + 5);
  BeginStep();
  EXPECT_EQ(Global(v_emitter_holders).Length(), 0) << "every sound ended";
  EXPECT_FALSE(t_audio_emitter_exists(first_emitter)) << "its emitter was freed";

  const Value mine = t_audio_emitter_create();
  // The last argument hands over an emitter. It is moved to the sound's position but not entered
  // in emitter_holders, so the clean-up in Begin Step does not free it and the caller has to.
  Run(tsl_Script_play_sound_at, 30, 40, 9, 1, 1, 0, false, 1, mine);
  EXPECT_EQ(Global(v_emitter_holders).Length(), 0) << "a caller's emitter stays the caller's";
  EXPECT_DOUBLE_EQ(t_audio_emitter_get_x(mine).Real(), 30);
}

TEST_F(GameAudioTest, CoolDownsCountDownOnlyWhileTheGameRunsInAPlayingRoom) {
  Set(v_in_game, true);
  // Starting at 2, the counter stays at 2 in the paused step, then goes to 1 and 0 in the two
  // running ones. The fourth Begin Step checks that it stops there.
  Set(v_hurt_delay_sound, 2);
  Set(v_pause, true);
  BeginStep();
  EXPECT_EQ(t_variable_global_get("hurt_delay_sound").Real(), 2) << "paused: the counters stand";
  Set(v_pause, false);
  BeginStep();
  BeginStep();
  EXPECT_EQ(t_variable_global_get("hurt_delay_sound").Real(), 0);
  BeginStep();
  EXPECT_EQ(t_variable_global_get("hurt_delay_sound").Real(), 0) << "never below 0";
}

// --- Music -----------------------------------------------------------------------------------------

TEST_F(GameAudioTest, MusicPlayQueuesAHolderWithItsDefaults) {
  // The argument is the music's own index, not a sound asset: music 1 plays mus_title. Queuing
  // starts nothing yet, so the holder's audio is -1 until an End Step.
  Run(tsl_Script_music_play, 1);
  const Value playlist = Global(v_playlist);
  ASSERT_EQ(playlist.Length(), 1);
  const Value holder = playlist.At(0);
  EXPECT_TRUE(bool(Global(v_current_music_holder) == holder));
  EXPECT_EQ(Global(v_current_music).Real(), 1);
  EXPECT_EQ(R(holder[v_progress_index]), 0);
  EXPECT_EQ(R(holder[v_music_audio]), game::assets::mus_title);
  EXPECT_TRUE(holder[v_automatic_progress]);
  EXPECT_EQ(R(holder[v_timer_base]), 60);
  EXPECT_EQ(R(holder[v_progress_change]), 0);
  EXPECT_EQ(R(holder[v_audio]), -1);
  // Sections are clamped to the music's one section.
  Run(tsl_Script_music_play, 3, 5);
  // Both 5 and -2 end up as section 0. The same music queued twice makes two playlist entries,
  // which is why entries 1 and 2 both exist.
  Run(tsl_Script_music_play, 3, -2);
  EXPECT_EQ(R(Global(v_playlist).At(1)[v_progress_index]), 0);
  EXPECT_EQ(R(Global(v_playlist).At(2)[v_progress_index]), 0);
}

TEST_F(GameAudioTest, ANewMusicFadesInWhileTheOldFadesOutThenReplacesIt) {
  Set(v_volume_general, 1);
  Set(v_volume_music, 1);
  Run(tsl_Script_music_play, 1);
  // The default fade takes 60 steps and this is exactly its length. With both volumes at 1, a full
  // piece has a gain of 0.8.
  for (int i = 0; i < 60; ++i) EndStep();
  const Value first = Value(Global(v_playlist).At(0)[v_audio]);
  EXPECT_TRUE(t_audio_is_playing(first));
  EXPECT_NEAR(Gain(first), 0.8, 1e-4) << "fully faded in: the whole music gain";

  Run(tsl_Script_music_play, 3);
  EndStep();
  const Value second = Value(Global(v_playlist).At(1)[v_audio]);
  // The new piece has 1/60 of the fade behind it and the old one keeps the other 59/60, so the two
  // gains still add up to 0.8.
  EXPECT_NEAR(Gain(second), 0.8 / 60, 1e-4);
  EXPECT_NEAR(Gain(first), 0.8 * 59 / 60, 1e-4);
  // Together with the step above this makes 59, one short of the full fade, so both pieces are
  // still in the playlist. The next step completes the fade and removes the old one.
  for (int i = 0; i < 58; ++i) EndStep();
  EXPECT_EQ(Global(v_playlist).Length(), 2) << "still fading";
  EndStep();
  EXPECT_EQ(Global(v_playlist).Length(), 1) << "the old piece leaves once the new one is full";
  EXPECT_NEAR(Gain(second), 0.8, 1e-3);
  Frames(2);
  EXPECT_FALSE(t_audio_is_playing(first)) << "and is stopped";
}

// Three pieces: the newest sounds at its own progress and each older one in the share the newer
// ones leave; the newest, fading fastest, removes both older ones once it is full.
TEST_F(GameAudioTest, APieceFullyFadedInFirstRemovesEveryOlderPiece) {
  Set(v_volume_general, 1);
  Set(v_volume_music, 1);
  Run(tsl_Script_music_play, 1);
  for (int i = 0; i < 60; ++i) EndStep();
  // The last argument is the fade's length in steps: 600 for the middle piece and 10 for the
  // newest, so the newest is full long before the middle one.
  Run(tsl_Script_music_play, 3, 0, true, 600);
  Run(tsl_Script_music_play, 4, 0, true, 10);
  for (int i = 0; i < 9; ++i) EndStep();
  ASSERT_EQ(Global(v_playlist).Length(), 3);
  const Value oldest = Value(Global(v_playlist).At(0)[v_audio]);
  const Value middle = Value(Global(v_playlist).At(1)[v_audio]);
  const Value newest = Value(Global(v_playlist).At(2)[v_audio]);
  // After nine steps the newest stands at 9/10 and the middle at 9/600 = 0.015. The newest leaves
  // a share of 0.1, of which the middle takes 0.015 and the oldest the other 0.985. The three
  // gains add up to 0.8.
  EXPECT_NEAR(Gain(newest), 0.8 * 0.9, 1e-4);
  EXPECT_NEAR(Gain(middle), 0.8 * 0.1 * 0.015, 1e-4);
  EXPECT_NEAR(Gain(oldest), 0.8 * 0.1 * 0.985, 1e-4);
  EndStep();
  ASSERT_EQ(Global(v_playlist).Length(), 1) << "both older pieces leave in the same step";
  EXPECT_EQ(R(Global(v_playlist).At(0)[v_music_index]), 4);
  EXPECT_NEAR(Gain(newest), 0.8, 1e-3);
  Frames(2);
  EXPECT_FALSE(t_audio_is_playing(oldest));
  EXPECT_FALSE(t_audio_is_playing(middle));
  EXPECT_TRUE(t_audio_is_playing(newest));
}

TEST_F(GameAudioTest, TheSameMusicAgainStartsAtThePlayingPiecesPosition) {
  Run(tsl_Script_music_play, 1);
  EndStep();
  Frames(30);
  const double position = t_audio_sound_get_track_position(Value(Global(v_playlist).At(0)[v_audio])).Real();
  // The position has to be well away from 0, or a piece that started at its beginning would also
  // pass the comparison below.
  ASSERT_GT(position, 0.4);
  Run(tsl_Script_music_play, 1);
  EndStep();
  const Value again = Value(Global(v_playlist).At(1)[v_audio]);
  EXPECT_NEAR(t_audio_sound_get_track_position(again).Real(), position, 0.02);
}

TEST_F(GameAudioTest, SilenceFadesTheMusicOutAndLoweringMutesWithoutStopping) {
  Set(v_volume_general, 1);
  Set(v_volume_music, 1);
  Run(tsl_Script_music_play, 1);
  for (int i = 0; i < 60; ++i) EndStep();
  const Value music = Value(Global(v_playlist).At(0)[v_audio]);
  // Lowering scales the gain and leaves the playlist alone, so at 1 the piece is silent but keeps
  // its place and can come back.
  Set(v_music_lowered, 1);
  EndStep();
  EXPECT_EQ(Gain(music), 0);
  EXPECT_TRUE(t_audio_is_playing(music)) << "a lowered music plays on";
  Set(v_music_lowered, 0);
  // Music 0 is silence, queued as a piece of its own with a fade of 4 steps. After one step the
  // old music has 3/4 of 0.8 = 0.6 left, and after four it is removed as for any other new piece.
  Run(tsl_Script_music_play, 0, 0, true, 4);
  EndStep();
  EXPECT_NEAR(Gain(music), 0.8 * 0.75, 1e-4) << "a quarter of the way out";
  for (int i = 0; i < 3; ++i) EndStep();
  EXPECT_EQ(Global(v_playlist).Length(), 1) << "only the silent piece is left";
  Frames(2);
  EXPECT_FALSE(t_audio_is_playing(music));
}

TEST_F(GameAudioTest, TheLogoStartsTheTitleMusicFifteenFramesAfterItAppears) {
  Set(v_volume_general, 1);
  Set(v_volume_music, 1);
  world::CInstance* logo = Spawn(game::assets::o_logo);
  ASSERT_TRUE(world::PerformEventSafe(logo, logo, world::EventKind::Create, 0));
  // A tick of 16667 microseconds is one frame at 60 per second. Stopping one short of fifteen
  // shows that the music does not start early.
  for (int frame = 0; frame < 14; ++frame) world::TimeSourcesTick(16667);
  EXPECT_EQ(Global(v_playlist).Length(), 0) << "fourteen frames";
  world::TimeSourcesTick(16667);
  ASSERT_EQ(Global(v_playlist).Length(), 1) << "fifteen frames";
  EXPECT_EQ(Global(v_current_music).Real(), 1);
  // The logo's timer only queues the music. This End Step creates its sound, so there is no audio
  // to read from the holder before it.
  EndStep();
  const Value music = Value(Global(v_playlist).At(0)[v_audio]);
  ASSERT_TRUE(t_audio_is_playing(music));
  Frames(30);
  EXPECT_NEAR(t_audio_sound_get_track_position(music).Real(), 0.5, 0.05) << "half a second of it heard";
}

// --- The ocean's sounds ---------------------------------------------------------------------------

// Whether the sound instance plays one of the three sounds.
bool PlaysOneOf(const Value& p_audio, const int32_t (&p_sounds)[3]) {
  // The parameter is a reference to an array of exactly three, so a list of another length does
  // not compile. A sound instance that has already stopped does not count, even if its asset
  // matches.
  const double asset = t_audio_sound_get_asset(p_audio).Real();
  return t_audio_is_playing(p_audio) &&
         (asset == p_sounds[0] || asset == p_sounds[1] || asset == p_sounds[2]);
}

TEST_F(GameAudioTest, ACoinsPickUpPlaysOneOfItsCurrencysSoundsAndCoinsTakenTogetherPlayOne) {
  tsl::Holder player{Spawn(o_turtle_player)};
  player[v_total_bonus_player_pickup_range] = 0;
  Set(v_skill_tree_ui_lerp, 0.25);
  // The expected gain comes from the game's own volume script, so it follows the current settings.
  // The 0.75 is 1 less the skill tree's 0.25.
  const double gain = Run(tsl_Script_sound_get_volume, 0.75).Real();
  struct Row {
    int32_t type;
    int32_t sounds[3];
  };
  const Row rows[] = {
      {1, {snd_collect_shell_1, snd_collect_shell_2, snd_collect_shell_3}},
      {3, {snd_collect_scrap_1, snd_collect_scrap_2, snd_collect_scrap_3}},
      {4, {snd_collect_crystal_1, snd_collect_crystal_2, snd_collect_crystal_3}},
      {5, {snd_collect_mushroom_1, snd_collect_mushroom_2, snd_collect_mushroom_3}},
      {6, {snd_collect_obsidian_1, snd_collect_obsidian_2, snd_collect_obsidian_3}},
      {7, {snd_collect_flask_1, snd_collect_flask_2, snd_collect_flask_3}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.type);
    // The player keeps the last pick-up sound, and it decides whether the next coin is heard.
    // Stopping all sounds and clearing it lets each currency start afresh.
    t_audio_stop_all();
    player[v_collect_sound] = -1;
    std::vector<Value> coins;
    for (int i = 0; i < 2; ++i) {
      // The type is passed in the creation struct, so it is set before the coin's Create event
      // runs.
      coins.push_back(
          f_instance_create_depth(0, 0, 0, par_collectable, tsl::NewStruct({{v_type, row.type}})));
      coins.back()[v_value] = 1;
    }
    coins[0][v_collect]();
    const Value sound = player[v_collect_sound];
    EXPECT_TRUE(PlaysOneOf(sound, row.sounds));
    EXPECT_NEAR(Gain(sound), gain, 1e-6) << "quieter by the skill tree's opening";
    // The player's sound has to be the same instance as before, which shows that the second coin
    // neither started a sound of its own nor replaced the first.
    coins[1][v_collect]();
    EXPECT_TRUE(bool(Value(player[v_collect_sound]) == sound))
        << "a second pick-up in the same instant is silent";
    for (const Value& coin : coins) f_instance_destroy(coin);
  }
}

TEST_F(GameAudioTest, AHitBlockPlaysOneOfItsKindsSoundsUnlessAHurtSoundJustPlayed) {
  struct Row {
    int32_t coin_type;
    script::CompiledFunction when_hurt_sound;
    int32_t sounds[3];
  };
  const Row rows[] = {
      {4,
       tsl_Script_anon_40_1_40_tsl_Object_par_crystal_block_Create_0,
       {snd_hit_crystal_1, snd_hit_crystal_2, snd_hit_crystal_3}},
      {3,
       tsl_Script_anon_40_204_40_tsl_Object_par_scrap_block_Create_0,
       {snd_hit_scrap_1, snd_hit_scrap_2, snd_hit_scrap_3}},
      {5,
       tsl_Script_anon_40_210_40_tsl_Object_par_mush_block_Create_0,
       {snd_hit_mushroom_1, snd_hit_mushroom_2, snd_hit_mushroom_3}},
      {6,
       tsl_Script_anon_40_210_40_tsl_Object_par_obsidian_block_Create_0,
       {snd_hit_obsidian_1, snd_hit_obsidian_2, snd_hit_obsidian_3}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.coin_type);
    // A crystal block serves for every row: the row's coin type is set on it and the row's hurt
    // method is bound to it. What is tested is that method, not the other blocks' creation.
    world::CInstance* block = Spawn(o_crystal_block_01);
    tsl::Holder{block}[v_coin_type] = row.coin_type;
    const Value when_hurt_sound = tsl::Method(row.when_hurt_sound, block);
    Set(v_hurt_delay_sound, 0);
    // No Begin Step runs in this test, so the holders of earlier rows stay in the list. Counting
    // from here makes each row independent of them.
    const Value emitters = Global(v_emitter_holders).Length();
    when_hurt_sound(true);
    const Value holders = Global(v_emitter_holders);
    ASSERT_EQ(holders.Length(), emitters.Int() + 1);
    EXPECT_TRUE(PlaysOneOf(holders.At(holders.Length() - 1)[v_audio], row.sounds));
    // The first hit raised hurt_delay_sound and nothing has counted it down since, so this one
    // adds no holder.
    when_hurt_sound(false);
    EXPECT_EQ(Global(v_emitter_holders).Length(), emitters.Int() + 1) << "held back for two steps";
  }
}

// The sound instance of the last emitter play_sound_at made.
Value LastPositionalSound() {
  // New holders are appended, so the last one belongs to the latest positional sound. With an
  // empty list the result is -1, which is no sound instance.
  const Value holders = tsl::global[v_emitter_holders];
  return holders.Length() > 0 ? Value(holders.At(holders.Length() - 1)[v_audio]) : Value(-1);
}

TEST_F(GameAudioTest, AJellyfishsHurtSoundRisesAsItsLifeFallsAndQuietsUnderItsBubbleLayersOwn) {
  Set(v_jellyfish_execute_threshold, 0.2);
  Set(v_camera, t_camera_create_view(0, 0, 640, 360));  // the hit's shake asks whether the view sees it
  // The pitch starts to rise at a life of 100 x (1 - 0.2) = 80. The rise is not linear: at 40,
  // halfway down, it has gained a quarter of the 0.7, so 0.95 + 0.175 = 1.125.
  struct Row {
    double last_life;
    bool bubble_layer;
    double pitch;  // before the spread of 0.05
    double volume;
  };
  // With a life of 100 and the threshold at 0.2, the pitch is 0.95 at 80 and rises to 1.65 at 0.
  const Row rows[] = {{80, false, 0.95, 0.9}, {0, false, 1.65, 0.9}, {40, true, 1.125, 0.2}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.last_life);
    t_audio_stop_all();
    world::CInstance* instance = Spawn(o_jellyfish_shallows_green);
    tsl::Holder jellyfish{instance};
    // The first entry spells out std::pair so that the type of the list's elements can be deduced;
    // the plain braces after it then convert to that type.
    for (const auto& [name, value] : {std::pair{&v_state, Value("idle")},
                                      {&v_squish_factor, Value(0.5)},
                                      {&v_timer_white, Value(10)},
                                      {&v_life_max, Value(100)},
                                      {&v_last_life, Value(row.last_life)},
                                      {&v_do_play_bubble_layer, Value(row.bubble_layer)}})
      jellyfish[*name] = value;
    const Value when_hurt =
        tsl::Method(tsl_Script_anon_40_5079_40_tsl_Object_par_jellyfish_Create_0, instance);
    Set(v_hurt_delay_sound, 0);
    const int32_t before = Global(v_emitter_holders).Length();
    when_hurt(10, false);
    const Value holders = Global(v_emitter_holders);
    // With the bubble layer a hit makes two positional sounds. The layer's comes first, at index
    // before, and the hurt sound last, where LastPositionalSound finds it.
    ASSERT_EQ(holders.Length(), before + (row.bubble_layer ? 2 : 1));
    if (row.bubble_layer) {
      const Value layer = holders.At(before)[v_audio];
      EXPECT_EQ(t_audio_sound_get_asset(layer).Real(), snd_jellyfish_hurt_bubble);
      EXPECT_NEAR(t_audio_sound_get_pitch(layer).Real(), row.pitch, 1e-6)
          << "the layer's own sound is not spread";
    }
    const Value hurt = LastPositionalSound();
    const double asset = t_audio_sound_get_asset(hurt).Real();
    EXPECT_TRUE(asset >= snd_jellyfish_hurt_1 && asset <= snd_jellyfish_hurt_4) << asset;
    // The hurt sound's pitch may differ from the computed one by its random spread of 0.05,
    // whereas the layer's has to match it exactly.
    EXPECT_NEAR(t_audio_sound_get_pitch(hurt).Real(), row.pitch, 0.05 + 1e-6);
    EXPECT_NEAR(Gain(hurt), Run(tsl_Script_sound_get_volume, row.volume).Real(), 1e-6);
    when_hurt(10, false);
    EXPECT_EQ(Global(v_emitter_holders).Length(), holders.Length())
        << "a second hit in the same step is silent";
  }
}

TEST_F(GameAudioTest, ABubblesPopCutsTheLastPopOffAndIsHeldBackForTwoSteps) {
  world::CInstance* instance = Spawn(o_bubble_projectile, 40, 30);
  tsl::Holder bubble{instance};
  bubble[v_vfx_sprite] = s_bubble_pop;
  bubble[v_vfx_color] = 16777215;
  bubble[v_dir] = 0;
  bubble[v_vel] = 4;
  const Value pop = tsl::Method(tsl_Script_anon_40_2_40_tsl_Object_o_bubble_projectile_Create_0, instance);
  // A pop is heard only when this counter is at 0, and it then sets the counter to 2. Clearing it
  // by hand further down does the work of two Begin Steps.
  Set(v_bubble_destroy_delay_sound, 0);
  pop();
  const Value first = LastPositionalSound();
  ASSERT_TRUE(t_audio_is_playing(first));
  EXPECT_EQ(t_audio_sound_get_asset(first).Real(), snd_bubble_pop);
  EXPECT_EQ(
      t_audio_emitter_get_x(Global(v_emitter_holders).At(Global(v_emitter_holders).Length() - 1)[v_emitter])
          .Real(),
      40);
  EXPECT_EQ(Global(v_bubble_destroy_delay_sound).Real(), 2);
  pop();
  // The last holder still has the first pop's sound, so the second call made no new one.
  EXPECT_TRUE(bool(LastPositionalSound() == first)) << "held back";
  Set(v_bubble_destroy_delay_sound, 0);
  pop();
  EXPECT_FALSE(t_audio_is_playing(first)) << "the new pop cuts the last one off";
  EXPECT_TRUE(t_audio_is_playing(LastPositionalSound()));
}

TEST_F(GameAudioTest, AResultsButtonSoundsItsSelectionOnceAndEveryPress) {
  world::CInstance* instance = Spawn(o_level_setup);
  tsl::Holder level{instance};
  // The button's constructor method works on the level's list and count of buttons, so both have
  // to exist before it is called.
  level[v_buttons] = tsl::NewArray();
  level[v_buttons_n] = 0;
  const Value button = tsl::Method(tsl_Script_anon_40_8800_40_tsl_Object_o_level_setup_Create_0, instance)();
  button[v_select]();
  // Asking with the sound asset instead of an instance is true while any instance of that sound
  // plays, so the button does not have to expose its sound.
  EXPECT_TRUE(t_audio_is_playing(snd_button_select));
  // Without this, the sound of the first selection would still be playing and would hide that the
  // second one is silent.
  t_audio_stop_all();
  button[v_select]();
  EXPECT_FALSE(t_audio_is_playing(snd_button_select)) << "already selected: silent";
  for (int32_t press = 0; press < 2; ++press) {
    button[v_action_effect]();
    EXPECT_TRUE(t_audio_is_playing(snd_button_confirm)) << "press " << press;
  }
}

}  // namespace
