// The level manager (o_level_setup): its Create in the hub and in the dives of each biome (mode,
// biome and level, music range, results list, buttons, the player inside the submarine), the
// spawn areas read from their markers, the Step's save debouncer and dive state, the spawn
// scheduler's passes from a fixed seed, end_expedition, the leave and restart actions, the catch
// transfer's pace and the restart guide it consumes, and on a running audio engine the music
// rotation's first track, a wrapping track's loops and fall to silence, and the hub's ambience
// with its Clean Up.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runner/layer/Layer.h"
#include "runner/sprite/Sprite.h"
#include "runner/world/World.h"
#include "tests/game/Game_Fixture.h"
#include "tests/game/Level_Setup_Fixture.h"
#include "tests/game/Particle_Assets.h"
#include "tests/game/Silent_Audio.h"
#include "tests/host/Log_Capture.h"

namespace {

using namespace game::testing_support;
using tsl::Value;
namespace assets = game::assets;

struct CreateCase {
  const char* where;
  int32_t biome;
  bool in_hub;
  double current_music;
  const char* music_options;
  bool update_music;
  double resource_type;
  int32_t results_n;
  const char* state;
};

TEST_F(LevelSetupTest, TheCreate_ChoosesTheModeBiomeMusicRangeAndResultsOfTheRoom) {
  const CreateCase cases[] = {
      {"the hub", 0, true, 4, "[3,4,5]", false, -1, 3, "idle"},
      {"the shallows, their own track playing", 0, false, 9, "[8,9,10]", false, 3, 4, "expedition"},
      {"the shallows at the range's low bound", 0, false, 7, "[8,9,10]", true, 3, 4, "expedition"},
      {"the shallows at the range's high bound", 0, false, 11, "[8,9,10]", true, 3, 4, "expedition"},
      {"the swamp", 2, false, 0, "[18,19,20]", true, 5, 4, "expedition"},
  };
  for (const CreateCase& c : cases) {
    SCOPED_TRACE(c.where);
    tsl::global[v_current_music] = c.current_music;
    world::CInstance* manager = MakeManager(c.biome, c.in_hub);
    EXPECT_EQ(Global(v_game_mode).Real(), c.in_hub ? 0 : 1);
    EXPECT_EQ(Global(v_ocean_biome).Real(), c.in_hub ? 5 : c.biome) << "the hub takes the island entry";
    EXPECT_EQ(Var(manager, v_state).Text(), c.state);
    EXPECT_EQ(Json(Var(manager, v_music_options)), Json(Parse(c.music_options)));
    EXPECT_EQ(bool(Var(manager, v_update_music)), c.update_music);
    EXPECT_EQ(Global(v_resource_type).Real(), c.resource_type) << "the hub keeps the previous value";
    EXPECT_EQ(Var(manager, v_results_n).Real(), c.results_n);
    EXPECT_EQ(Var(manager, v_results).Length(), c.results_n);
    EXPECT_EQ(Var(manager, v_results).At(1).Real(), -1) << "the separator";
    EXPECT_EQ(Value(Var(manager, v_results).At(0)[v_value_ref]).Text(), "completion_time");
    EXPECT_TRUE(Global(v_biome_info) == Value(tsl::global[v_ocean_biomes][Global(v_ocean_biome)]));
    EXPECT_TRUE(Value(Var(manager, v_current_music_options)) ==
                Value(Global(v_biome_info)[v_current_music_options]))
        << "the biome's own array, not a copy";
    EXPECT_EQ(Var(manager, v_depth).Real(), 50) << "in front of the back props (60)";
    EXPECT_EQ(Var(manager, v_jellyfish_depth).Real(), 50) << "behind the player's layer (0)";
    EXPECT_EQ(Var(manager, v_behind_depth).Real(), 55);
    EXPECT_EQ(Global(v_all_collisions).Length(), 4);
    EXPECT_TRUE(bool(Global(v_is_simulating)));
    f_instance_destroy(assets::o_level_setup);
  }
}

TEST_F(LevelSetupTest, TheCreate_TakesTheLevelsTimersAndNamesTheBiomesResourceRow) {
  tsl::global[v_ocean_biomes][2][v_level_info][0][v_jellyfish_interval] = 90;
  world::CInstance* manager = MakeManager(2);
  EXPECT_EQ(Var(manager, v_base_timer_jellyfish).Real(), 90);
  EXPECT_EQ(Var(manager, v_base_timer_friendly_bubble).Real(), 60);
  EXPECT_EQ(Var(manager, v_base_chance_jellyfish).Real(), 100);
  EXPECT_EQ(Var(manager, v_delay_jellyfish).Real(), -1);
  EXPECT_EQ(Global(v_jellyfish_extra_health).Real(), 1);
  EXPECT_EQ(Global(v_resource_extra_health).Real(), 2);
  EXPECT_TRUE(Value(Var(manager, v_jellyfish_options)) == Value(Global(v_level_info)[v_jellyfish_options]));
  const Value row = Var(manager, v_results).At(3);
  EXPECT_EQ(Value(row[v_name]).Text(), "mushroom_collected");
  EXPECT_EQ(Value(row[v_value_ref]).Text(), "mushroom_collected");
  EXPECT_EQ(Value(row[v_lerp_in]).Real(), 0);
  EXPECT_TRUE(bool(Var(manager, v_do_generate_entities)));
}

TEST_F(LevelSetupTest, TheCreate_MakesTheRestartButtonAndTheTutorialOnlyAsTheTutorialAllows) {
  world::CInstance* manager = MakeManager(0);
  EXPECT_EQ(Var(manager, v_buttons_n).Real(), 2);
  EXPECT_EQ(Value(Var(manager, v_restart_button)[v_timer]).Real(), 10);
  EXPECT_EQ(Value(Var(manager, v_leave_button)[v_id]).Real(), 0);
  EXPECT_EQ(Value(Var(manager, v_restart_button)[v_id]).Real(), 1);
  EXPECT_EQ(Count(assets::o_tutorial_setup), 0);
  f_instance_destroy(assets::o_level_setup);

  tsl::global[v_is_tutorial_finished] = false;
  manager = MakeManager(0);
  EXPECT_EQ(Var(manager, v_buttons_n).Real(), 1);
  EXPECT_TRUE(Var(manager, v_restart_button).IsUndefined());
  EXPECT_EQ(Count(assets::o_tutorial_setup), 0) << "only the hub starts the tutorial";
  f_instance_destroy(assets::o_level_setup);
  MakeManager(0, true);
  EXPECT_EQ(Count(assets::o_tutorial_setup), 1);
  EXPECT_FALSE(bool(Global(v_can_use_store)));
}

TEST_F(LevelSetupTest, ARoomWithoutAPlayer_GetsOneRidingInsideTheSubmarine) {
  EnterRoom(false);
  Make(assets::o_submarine_leave, 300, 120);
  MakeManager(0);
  ASSERT_EQ(Count(assets::par_player), 1);
  world::CInstance* player = world::FindInstanceById(f_instance_find(assets::par_player, 0).Int());
  EXPECT_EQ(Var(player, v_state).Text(), "cutscene");
  Var(player, v_cutscene_function)();
  EXPECT_FALSE(bool(Var(player, v_do_draw_self)));
  EXPECT_EQ(Var(player, v_x).Real(), 300);
  EXPECT_EQ(Var(player, v_y).Real(), 120);
  f_instance_destroy(assets::o_level_setup);
  MakeManager(0);
  EXPECT_EQ(Count(assets::par_player), 1) << "a room with a player gets no second one";
}

TEST_F(LevelSetupTest, TheMarkers_BecomeAreasAndGo) {
  EnterRoom(false);
  world::CInstance* small = Make(assets::o_jellyfish_area, 0, 0);
  tsl::Holder{small}[v_image_xscale] = 10.0 / kLevelSpriteSide;
  tsl::Holder{small}[v_image_yscale] = 10.0 / kLevelSpriteSide;
  world::CInstance* mirrored = Make(assets::o_jellyfish_area, 2000, 0);
  tsl::Holder{mirrored}[v_image_xscale] = -1000.0 / kLevelSpriteSide;
  tsl::Holder{mirrored}[v_image_yscale] = 1000.0 / kLevelSpriteSide;
  Make(assets::o_resource_area, 50, 60);
  world::CInstance* walkers = Make(assets::o_npc_area, 100, 468);
  tsl::Holder{walkers}[v_image_xscale] = 2;
  const double walkers_bottom = Var(walkers, v_bbox_bottom).Real();
  world::CInstance* manager = MakeManager(0);
  EXPECT_EQ(Json(Var(manager, v_jellyfish_areas)), Json(Parse("[[0,0,10,10],[2000,0,1000,1000]]")));
  EXPECT_EQ(Json(Var(manager, v_resource_areas)), Json(Parse("[[50,60,82,92]]")));
  EXPECT_EQ(Json(Var(manager, v_npc_areas)), Json(Parse(("[[100," + std::to_string(int(walkers_bottom)) +
                                                         ",164," + std::to_string(int(walkers_bottom)) + "]]")
                                                            .c_str())));
  EXPECT_EQ(Var(manager, v_jellyfish_areas_n).Real(), 2);
  for (int32_t marker : {assets::o_jellyfish_area, assets::o_resource_area, assets::o_npc_area})
    EXPECT_EQ(Count(marker), 0);
  // Either area as likely, whatever its size; points of the mirrored one inside it.
  t_random_set_seed(7);
  const Value pick = Var(manager, v_get_random_area_position);
  int in_small = 0;
  for (int i = 0; i < 400; ++i) {
    const Value point = pick(Var(manager, v_jellyfish_areas));
    const double x = point.At(0).Real(), y = point.At(1).Real();
    if (x <= 10) {
      ++in_small;
      EXPECT_LE(y, 10);
    } else {
      EXPECT_GE(x, 1000);
      EXPECT_LE(x, 2000);
    }
  }
  EXPECT_GT(in_small, 150);
  EXPECT_LT(in_small, 250);
  const Value on_line = pick(Var(manager, v_npc_areas));
  EXPECT_EQ(on_line.At(1).Real(), walkers_bottom);
}

TEST_F(LevelSetupTest, TheBlockSpawnCheat_TurnsSpawningOffAndTheSimulationWithIt) {
  tsl::global[v_debug_cheats][v_block_entity_spawn] = true;
  world::CInstance* manager = MakeManager(0);
  EXPECT_FALSE(bool(Var(manager, v_do_generate_entities)));
  EXPECT_EQ(Var(manager, v_delay_jellyfish).Real(), -1) << "still initialised";
  Step(manager);
  EXPECT_FALSE(bool(Global(v_is_simulating)));
  EXPECT_EQ(Count(assets::par_jellyfish), 0);
}

TEST_F(LevelSetupTest, SaveRequests_AreWrittenAfterTheBurstOrAtTheSixteenthAndDroppedInTheTutorial) {
  world::CInstance* manager = MakeManager(0, true);
  tsl::Holder{manager}[v_save_state] = "save"_s;
  Step(manager, 45);
  EXPECT_EQ(Var(manager, v_save_state).Text(), "saving") << "45 frames after the frame that saw it";
  Step(manager);
  EXPECT_EQ(Var(manager, v_save_state).Text(), "");
  EXPECT_EQ(Var(manager, v_save_attempts).Real(), 0);

  for (int request = 1; request <= 16; ++request) {
    tsl::Holder{manager}[v_save_state] = "save"_s;
    Step(manager);
    EXPECT_EQ(Var(manager, v_save_state).Text(), request < 16 ? "saving" : "") << request;
  }

  tsl::global[v_is_tutorial_finished] = false;
  tsl::Holder{manager}[v_save_state] = "save"_s;
  Step(manager);
  EXPECT_EQ(Var(manager, v_save_state).Text(), "") << "dropped";
  tsl::global[v_is_tutorial_finished] = true;
  Step(manager, 50);
  EXPECT_EQ(Var(manager, v_save_attempts).Real(), 0) << "never written later";
}

TEST_F(LevelSetupTest, TheDive_GrantsItsDepthAchievementOnItsSixtyFirstFrameAndTheHubNone) {
  tsl::global[v_steam] = true;
  tsl::global[v_debug_cheats][v_block_entity_spawn] = true;
  world::CInstance* manager = MakeManager(2);
  Step(manager, 60);
  EXPECT_TRUE(m_services.Of("steam_set_achievement").empty());
  Step(manager);
  EXPECT_EQ(m_services.Of("steam_set_achievement"),
            std::vector<std::string>{"steam_set_achievement ACH_DEPTH_03"});
  EXPECT_FALSE(bool(Var(manager, v_check_depth_achievement)));
  f_instance_destroy(assets::o_level_setup);
  manager = MakeManager(0, true);
  Step(manager, 100);
  EXPECT_EQ(Var(manager, v_state).Text(), "idle");
  EXPECT_TRUE(bool(Var(manager, v_check_depth_achievement))) << "no achievement in the hub";
  EXPECT_EQ(m_services.Of("steam_set_achievement").size(), 1u);
}

// The level manager with the audio engine running (the silent device).
class LevelMusicTest : public LevelSetupTest {
 protected:
  void SetUp() override {
    LevelSetupTest::SetUp();
    m_audio.emplace();
  }
  void TearDown() override {
    LevelSetupTest::TearDown();
    m_audio.reset();
  }
  std::optional<SilentAudio> m_audio;
};

// The Begin Step that starts a track follows it in the same event, before the controller's End Step
// gives the new holder its voice: the track is at its start, and no voice that is not there is
// asked for its position (which printed an error for every new track).
TEST_F(LevelMusicTest, ANewTrackIsFollowedFromItsStartBeforeItsVoicePlays) {
  tsl::global[v_debug_cheats][v_block_entity_spawn] = true;
  tsl::global[v_current_music] = 0;
  world::CInstance* manager = MakeManager(0);
  ASSERT_TRUE(bool(Var(manager, v_update_music))) << "the dive's music is out of its range";
  host::testing_support::LogCapture log;
  ASSERT_TRUE(world::PerformEventSafe(manager, manager, world::EventKind::Step, 1));  // Begin Step
  EXPECT_FALSE(bool(Var(manager, v_update_music))) << "the first Begin Step starts the next track";
  EXPECT_EQ(Value(Global(v_current_music_holder)[v_audio]).Real(), -1) << "its voice comes at End Step";
  EXPECT_EQ(Var(manager, v_music_track_progress).Real(), 0);
  EXPECT_EQ(log.CountOf("Index did not map to an existing sound instance"), 0u) << log.Captured();
}

// A track that wraps to its start plays again while loops are left; the last wrap schedules the
// fall to silence (400 frames, then a 200-frame fade for the next track), counted even while the
// final cutscene holds the rotation, and the silence comes in the 401st frame after it.
TEST_F(LevelMusicTest, AWrappingTrackSpendsItsLoopsThenFallsSilentAfterItsWait) {
  tsl::global[v_debug_cheats][v_block_entity_spawn] = true;
  tsl::global[v_auto_music_system] = true;
  tsl::global[v_is_on_final_cutscene] = false;
  world::CInstance* manager = MakeManager(0);
  const auto begin_step = [&] {
    ASSERT_TRUE(world::PerformEventSafe(manager, manager, world::EventKind::Step, 1));
  };
  begin_step();
  const double track = Global(v_current_music).Real();
  ASSERT_NE(track, 0);
  // The new holder's voice has not started, so the track reads as at its start: a progress left
  // near the end makes the next frame see a wrap.
  tsl::Holder{manager}[v_music_loops] = 1;
  tsl::Holder{manager}[v_music_track_progress] = 0.9;
  begin_step();
  EXPECT_EQ(Var(manager, v_music_loops).Real(), 0);
  EXPECT_FALSE(bool(Var(manager, v_update_music))) << "a loop was left: the track goes on";
  EXPECT_EQ(Var(manager, v_last_music_track_progress).Real(), 0);
  tsl::global[v_is_on_final_cutscene] = true;
  tsl::Holder{manager}[v_music_track_progress] = 0.9;
  begin_step();
  EXPECT_TRUE(bool(Var(manager, v_update_music))) << "no loop left";
  EXPECT_TRUE(bool(Var(manager, v_do_music_goto_noone)));
  EXPECT_EQ(Var(manager, v_delay_update_music).Real(), 400);
  EXPECT_EQ(Var(manager, v_music_transition_delay).Real(), 200);
  begin_step();
  EXPECT_EQ(Var(manager, v_delay_update_music).Real(), 400) << "the final cutscene holds the wait";
  tsl::global[v_is_on_final_cutscene] = false;
  for (int frame = 0; frame < 400; ++frame) begin_step();
  EXPECT_EQ(Global(v_current_music).Real(), track) << "400 frames still wait";
  begin_step();
  EXPECT_EQ(Global(v_current_music).Real(), 0) << "the silent entry";
}

// The hub's ambience plays from the first unpaused frame and is started again whenever it has
// ended (not while paused); a dive plays none; the Clean Up stops every playing copy.
TEST_F(LevelMusicTest, TheHubsAmbience_PlaysAgainOnceEndedAndItsCleanUpSilencesIt) {
  tsl::global[v_auto_music_system] = false;
  struct Case {
    const char* where;
    bool in_hub;
    bool plays;
  };
  for (const Case& c : {Case{"a dive", false, false}, Case{"the hub", true, true}}) {
    SCOPED_TRACE(c.where);
    world::CInstance* manager = MakeManager(0, c.in_hub);
    const auto begin_step = [&] {
      ASSERT_TRUE(world::PerformEventSafe(manager, manager, world::EventKind::Step, 1));
    };
    begin_step();
    EXPECT_EQ(bool(f_audio_is_playing(assets::snd_ocean_ambience)), c.plays);
    if (!c.plays) {
      EXPECT_EQ(Var(manager, v_ambience_sound).Real(), -1);
      f_instance_destroy(manager);
      continue;
    }
    const Value first = Var(manager, v_ambience_sound);
    EXPECT_TRUE(bool(f_audio_is_playing(first)));
    EXPECT_EQ(Var(manager, v_ambience_sound_offset).Real(), 0) << "only the first starts at an offset";
    begin_step();
    EXPECT_TRUE(Var(manager, v_ambience_sound) == first) << "a playing ambience is kept";
    f_audio_stop_sound(first);
    tsl::global[v_pause] = true;
    begin_step();
    EXPECT_FALSE(bool(f_audio_is_playing(assets::snd_ocean_ambience))) << "not while paused";
    tsl::global[v_pause] = false;
    begin_step();
    const Value second = Var(manager, v_ambience_sound);
    EXPECT_FALSE(second == first);
    EXPECT_TRUE(bool(f_audio_is_playing(second)));
    ASSERT_TRUE(world::PerformEventSafe(manager, manager, world::EventKind::CleanUp, 0));
    EXPECT_FALSE(bool(f_audio_is_playing(assets::snd_ocean_ambience)));
  }
}

TEST_F(LevelSetupTest, TheLowOxygenLook_FollowsTheWarningAndFadesWhileThePlayerIsOutOfPlay) {
  tsl::global[v_debug_cheats][v_block_entity_spawn] = true;
  world::CInstance* manager = MakeManager(0);
  world::CInstance* player = world::FindInstanceById(f_instance_find(assets::par_player, 0).Int());
  tsl::Holder{player}[v_state] = "swim"_s;
  tsl::Holder{player}[v_oxygen_warn_amount] = 1;
  tsl::global[v_low_oxygen_lerp] = 0;
  tsl::global[v_on_hurt_lerp] = 0;
  Step(manager);
  EXPECT_DOUBLE_EQ(Global(v_low_oxygen_lerp).Real(), 0.1);
  EXPECT_DOUBLE_EQ(Global(v_ef_lpf_amount).Real(), 0)
      << "the pulse takes the look before this frame's easing";
  tsl::Holder{player}[v_state] = "dead"_s;
  Step(manager);
  EXPECT_DOUBLE_EQ(Global(v_low_oxygen_lerp).Real(), 0.09) << "fades at 10% a frame";
}

// The scheduler from a fixed seed: the counters forced to 0 so that every attempt falls at a
// known pass. A certain jellyfish every T + 1 passes, T the interval halved while simulating.
struct SpawnCase {
  const char* what;
  double interval;
  double chance;
  int frames;
  int jellyfish;
  double delay_after;
};

TEST_F(LevelSetupTest, TheScheduler_SpawnsOnItsRhythmFromAFixedSeed) {
  const SpawnCase cases[] = {
      // 30 x 47 passes at T = 300: attempts at passes 300, 601, 902, 1203; 1410 - 4 x 301 left.
      {"the warm-up at interval 600", 600, 100, 30, 4, 1410 - 4 * 301},
      // Then one pass a frame at T = 600: none in 10 frames.
      {"ten ordinary frames after it", 600, 100, 40, 4, 1410 - 4 * 301 + 10},
      // At T = 30 the warm-up would make 45; the cap holds 40 and the counter stops with it.
      {"the warm-up up to the cap", 60, 100, 30, 40, -1},
      {"a chance of 0", 600, 0, 30, 0, 1410 - 4 * 301},
  };
  for (const SpawnCase& c : cases) {
    SCOPED_TRACE(c.what);
    t_random_set_seed(11);
    tsl::global[v_ocean_biomes][0][v_level_info][0][v_jellyfish_interval] = c.interval;
    tsl::global[v_ocean_biomes][0][v_level_info][0][v_jellyfish_chance] = c.chance;
    world::CInstance* manager = MakeManager(0);
    tsl::Holder{manager}[v_jellyfish_areas] = Parse("[[100,100,200,200]]");
    tsl::Holder{manager}[v_resource_areas] = Parse("[[100,300,200,400]]");
    tsl::Holder{manager}[v_delay_jellyfish] = 0;
    tsl::Holder{manager}[v_delay_resource] = 0;
    tsl::Holder{manager}[v_delay_friendly_bubble] = 0;
    PlayerAndManagerStep(manager, c.frames);
    EXPECT_EQ(Count(assets::par_jellyfish), c.jellyfish);
    if (c.delay_after >= 0) {
      EXPECT_DOUBLE_EQ(Var(manager, v_delay_jellyfish).Real(), c.delay_after);
    }
    EXPECT_EQ(Count(assets::par_resource_block), 0) << "the level's blocks have a chance of 0";
    EXPECT_EQ(bool(Global(v_is_simulating)), c.frames <= 30);
    for (int32_t i = 0; i < Count(assets::par_jellyfish); ++i) {
      world::CInstance* jelly = world::FindInstanceById(f_instance_find(assets::par_jellyfish, i).Int());
      EXPECT_EQ(Var(jelly, v_object_index).Real(), assets::o_jellyfish_shallows_pink);
      EXPECT_GE(Var(jelly, v_x).Real(), 100);
      EXPECT_LE(Var(jelly, v_x).Real(), 200);
      const bool started = bool(Var(jelly, v_entity_has_started));
      EXPECT_EQ(Var(jelly, v_depth).Real(), started ? 50 : 55) << "behind the back props until it starts";
      EXPECT_EQ(Var(jelly, v_real_depth).Real(), 50);
      EXPECT_EQ(Var(jelly, v_jellyfish_type).Real(), 0) << "no rarity bonus";
    }
    f_instance_destroy(assets::par_jellyfish);
    f_instance_destroy(assets::o_level_setup);
  }
}

// After the warm-up the intervals follow the player's totals: the arrival factor (1 below an
// arrival speed of 5, else 1 + speed / 2), the jellyfish frequency, and only the current biome's
// resource frequency; the friendly bubbles divide by 1 + the factor.
TEST_F(LevelSetupTest, TheScheduler_ShortensItsIntervalsByTheArrivalAndFrequencyTotals) {
  const struct {
    int32_t biome;
    double arrival, jellyfish, scrap, crystal;
    double factor, resource;  // the arrival factor, the resource frequency that counts
  } cases[] = {
      {0, 0, 0, 0, 0, 1, 0},    {0, 2.5, 0, 0, 0, 1, 0}, {0, 4.99, 0.5, 2, 0, 1, 2}, {0, 5, 0, 0, 0, 3.5, 0},
      {0, 10, 0.5, 2, 1, 6, 2}, {0, 0, 0, 0, 2, 1, 0},   {2, 0, 0, 2, 2, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "biome " << c.biome << ", arrival " << c.arrival);
    world::CInstance* manager = MakeManager(c.biome);
    const Value player = f_instance_find(assets::par_player, 0);
    f_variable_instance_set(player, "bonus_entity_arrival_speed"_s, c.arrival);
    f_variable_instance_set(player, "bonus_player_jellyfish_frequency"_s, c.jellyfish);
    f_variable_instance_set(player, "bonus_player_scrap_frequency"_s, c.scrap);
    f_variable_instance_set(player, "bonus_player_crystal_frequency"_s, c.crystal);
    tsl::Holder{manager}[v_jellyfish_areas] = Parse("[[100,100,200,200]]");
    tsl::Holder{manager}[v_resource_areas] = Parse("[[100,300,200,400]]");
    PlayerAndManagerStep(manager, 31);
    ASSERT_FALSE(bool(Global(v_is_simulating)));
    EXPECT_DOUBLE_EQ(Global(v_entity_arrival_speed).Real(), c.arrival);
    EXPECT_DOUBLE_EQ(Var(manager, v_timer_jellyfish).Real(),
                     Var(manager, v_base_timer_jellyfish).Real() / ((1 + c.jellyfish) * c.factor));
    EXPECT_DOUBLE_EQ(Var(manager, v_timer_resource).Real(),
                     Var(manager, v_base_timer_resource).Real() / ((1 + c.resource) * c.factor));
    EXPECT_DOUBLE_EQ(Var(manager, v_timer_friendly_bubble).Real(),
                     Var(manager, v_base_timer_friendly_bubble).Real() / (1 + c.factor));
    f_instance_destroy(assets::par_jellyfish);
    f_instance_destroy(assets::o_level_setup);
  }
}

TEST_F(LevelSetupTest, TheScheduler_RollsTheRarestTypeFirst) {
  world::CInstance* manager = MakeManager(0);
  world::CInstance* player = world::FindInstanceById(f_instance_find(assets::par_player, 0).Int());
  tsl::Holder{player}[t_rainbow_chance] = 100;  // the totals are rebuilt from it
  tsl::Holder{player}[t_golden_chance] = 100;
  tsl::Holder{manager}[v_jellyfish_areas] = Parse("[[100,100,200,200]]");
  tsl::Holder{manager}[v_resource_areas] = Parse("[[100,300,200,400]]");
  tsl::Holder{manager}[v_delay_jellyfish] = 0;
  PlayerAndManagerStep(manager);
  ASSERT_GT(Count(assets::par_jellyfish), 0);
  world::CInstance* jelly = world::FindInstanceById(f_instance_find(assets::par_jellyfish, 0).Int());
  EXPECT_EQ(Var(jelly, v_jellyfish_type).Real(), 3);
  EXPECT_DOUBLE_EQ(Var(jelly, v_light_scale).Real(), 1.1);
}

TEST_F(LevelSetupTest, EndExpedition_ShowsTheResultsSavesAndSetsTheGuide) {
  tsl::global[v_debug_cheats][v_block_entity_spawn] = true;
  tsl::global[v_show_restart_button] = true;
  world::CInstance* manager = MakeManager(0);
  // A robot reads the player's totals (rebuilt by its Begin Step) and keeps the plasma gun's
  // create_plasma from its creation on.
  world::CInstance* player = world::FindInstanceById(f_instance_find(assets::par_player, 0).Int());
  ASSERT_TRUE(world::PerformEventSafe(player, player, world::EventKind::Step, 1));
  tsl::Holder{Spawn(assets::o_plasma_gun)}[v_create_plasma] = 0;
  Make(assets::o_robot_friend);
  // A carried jellyfish that the storage has room for.
  ASSERT_NE(inventory_add(tsl::Holder{player}[v_inventory], 2, 0, 1), -1);
  Var(manager, v_end_expedition)();
  EXPECT_EQ(Var(manager, v_state).Text(), "results");
  EXPECT_TRUE(Global(v_interactable_ui) == Var(manager, v_id));
  EXPECT_FALSE(bool(o_robot_friend[v_can_attack]));
  EXPECT_TRUE(bool(Var(manager, v_show_restart_guide_button)));
  EXPECT_TRUE(bool(Value(Var(manager, v_restart_button)[v_arrow_lerp_goal])));
  // The results frames: the buttons count their delay and the leave button comes in first.
  Step(manager, 10);
  EXPECT_TRUE(bool(Global(v_is_showing_results)));
  EXPECT_GT(Value(Var(manager, v_leave_button)[v_lerp_in]).Real(), 0);
  EXPECT_EQ(Value(Var(manager, v_restart_button)[v_lerp_in]).Real(), 0) << "ten steps later";
  Step(manager);
  EXPECT_DOUBLE_EQ(Value(Var(manager, v_restart_button)[v_lerp_in]).Real(), 0.1) << "on the eleventh";
}

TEST_F(LevelSetupTest, EndExpedition_SortsTheCatchAndGuidesOnlyToACatchTheStorageCanTake) {
  struct Case {
    const char* name;
    bool carried;
    bool storage_full;
    bool guide;
  };
  const Case cases[] = {{"nothing carried", false, false, false},
                        {"the storage has no room", true, true, false},
                        {"a catch that fits", true, false, true}};
  tsl::global[v_show_restart_button] = true;
  world::CInstance* manager = MakeManager(0);
  tsl::Holder player{world::FindInstanceById(f_instance_find(assets::par_player, 0).Int())};
  const Value inventory = player[v_inventory];
  const Value storage = player[v_submarine_inventory];
  inventory_step(inventory, 2, 4);
  // Each case from scratch: a second end_expedition repeats the whole of it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    inventory_clear(inventory);
    inventory_clear(storage);
    if (c.storage_full) {
      ASSERT_NE(inventory_add(storage, 1, 0, 1000), -1);
    }
    if (c.carried) {
      // The catch in the second slot, the first empty: the sort brings it to the front.
      ASSERT_NE(inventory_add(inventory, 3, 0, 1), -1);
      inventory[v_slots][1][v_jellyfish] = inventory[v_slots][0][v_jellyfish];
      inventory[v_slots][0][v_jellyfish] =
          f_variable_clone(tsl::global[v_inventory_slot_template][v_jellyfish]);
    }
    Var(manager, v_end_expedition)();
    EXPECT_EQ(bool(Var(manager, v_show_restart_guide_button)), c.guide);
    EXPECT_EQ(bool(Value(Var(manager, v_restart_button)[v_arrow_lerp_goal])), c.guide);
    if (c.carried) {
      EXPECT_EQ(Value(inventory[v_slots][0][v_jellyfish][v_id]).Real(), 3) << "sorted to the front";
    }
  }
}

TEST_F(LevelSetupTest, TheRestartAction_RecordsTheTransitionWhichTheStepRunsOnce) {
  tsl::global[v_debug_cheats][v_block_entity_spawn] = true;
  tsl::global[v_submarine_storage_available] = false;
  tsl::global[v_jellyfish_amount] = 7;
  EnterRoom(false);
  Make(assets::o_submarine_leave, 300, 120);
  world::CInstance* manager = MakeManager(0);
  Var(manager, v_end_expedition)();
  tsl::global[v_transitioning] = true;
  Value(Var(manager, v_restart_button)[v_action])();
  EXPECT_FALSE(bool(Var(manager, v_start_transition))) << "nothing while another transition runs";
  EXPECT_TRUE(bool(Var(manager, v_can_use_buttons)));
  tsl::global[v_transitioning] = false;
  Value(Var(manager, v_restart_button)[v_action])();
  EXPECT_TRUE(bool(Var(manager, v_start_transition)));
  EXPECT_FALSE(bool(Var(manager, v_can_use_buttons)));
  EXPECT_TRUE(bool(Global(v_level_was_restarted)));
  EXPECT_EQ(Global(v_last_jellyfish_amount).Real(), 7);
  EXPECT_EQ(Global(v_submarine_leave_x).Real(), 300);
  EXPECT_EQ(Value(Var(manager, v_restart_button)[v_shake_delay]).Real(), 999);
  EXPECT_EQ(Count(assets::o_transition_circle), 0);
  Step(manager);
  EXPECT_EQ(Count(assets::o_transition_circle), 1) << "without the storage the transition starts at once";
  EXPECT_FALSE(bool(Var(manager, v_start_transition)));
  EXPECT_EQ(world::FindInstanceById(f_instance_find(assets::o_transition_circle, 0).Int()) != nullptr, true);
  EXPECT_EQ(o_transition_circle[v_destination].Get().Real(), 4) << "the level's room";
}

// The leave action: nothing while another transition runs; then the catch is to go into the
// storage only with the automatic storage output, the count is kept, the level is not restarted and
// the leave submarine's place is left alone. Its transition takes the crates back to the island
// and, at the change of room, snaps the leaving ones to their place.
TEST_F(LevelSetupTest, TheLeaveAction_FillsOnlyWithTheAutoOutputAndSnapsTheLeavingCrates) {
  tsl::global[v_debug_cheats][v_block_entity_spawn] = true;
  for (const bool auto_output : {false, true}) {
    SCOPED_TRACE(auto_output ? "with the automatic output" : "without it");
    tsl::global[v_jellyfish_amount] = 5;
    tsl::global[v_submarine_leave_x] = -1;
    tsl::global[v_level_was_restarted] = true;
    EnterRoom(false);
    world::CInstance* manager = MakeManager(0);
    tsl::Holder{world::FindInstanceById(
        f_instance_find(assets::par_player, 0).Int())}[v_storage_auto_output] = auto_output;
    Var(manager, v_end_expedition)();
    const Value leave = Value(Var(manager, v_leave_button))[v_action];
    tsl::global[v_transitioning] = true;
    leave();
    EXPECT_FALSE(bool(Var(manager, v_start_transition))) << "nothing while another transition runs";
    EXPECT_TRUE(bool(Var(manager, v_can_use_buttons)));
    tsl::global[v_transitioning] = false;
    leave();
    EXPECT_TRUE(bool(Var(manager, v_start_transition)));
    EXPECT_EQ(bool(Var(manager, v_filling_inventory)), auto_output);
    EXPECT_FALSE(bool(Var(manager, v_can_use_buttons)));
    EXPECT_EQ(Global(v_last_jellyfish_amount).Real(), 5);
    EXPECT_FALSE(bool(Global(v_level_was_restarted)));
    EXPECT_EQ(Global(v_submarine_leave_x).Real(), -1) << "leaving does not move the next dive's submarine";
    // Two crates: the one that stays behind does not snap.
    world::CInstance* leaving = Make(assets::o_submarine_storage);
    world::CInstance* staying = Make(assets::o_submarine_storage);
    Var(manager, v_transition_function)();
    EXPECT_EQ(Var(leaving, v_state).Text(), "submarine_leave");
    ASSERT_EQ(Count(assets::o_transition_submarine_leave), 1);
    EXPECT_EQ(o_transition_submarine_leave[v_destination].Get().Real(), assets::rm_main_island);
    tsl::Holder{staying}[v_state] = "idle"_s;
    tsl::Holder{leaving}[v_snap_position] = false;
    tsl::Holder{staying}[v_snap_position] = false;
    const Value change = o_transition_submarine_leave[v_when_change];
    change();
    EXPECT_TRUE(bool(Var(leaving, v_snap_position)));
    EXPECT_FALSE(bool(Var(staying, v_snap_position)));
    f_instance_destroy(assets::o_transition_submarine_leave);
    f_instance_destroy(assets::o_submarine_storage);
    f_instance_destroy(Var(manager, v_id));
    tsl::global[v_transitioning] = false;
  }
}

TEST_F(LevelSetupTest, TheFirstFrame_BuildsTheResultsScreensInventoryHoldersOnce) {
  tsl::global[v_debug_cheats][v_block_entity_spawn] = true;
  for (bool storage : {false, true}) {
    SCOPED_TRACE(storage ? "with the storage" : "without the storage");
    tsl::global[v_submarine_storage_available] = storage;
    world::CInstance* manager = MakeManager(0);
    EXPECT_TRUE(bool(Var(manager, v_set_inventories)));
    Step(manager);
    EXPECT_FALSE(bool(Var(manager, v_set_inventories)));
    const Value holders = Var(manager, v_inventory_holder_array);
    ASSERT_EQ(Var(manager, v_inventory_holder_array_n).Real(), storage ? 2 : 1);
    const Value player = par_player[v_inventory];
    EXPECT_TRUE(Value(holders[0][v_inventory]) == player) << "the player's own inventory first";
    EXPECT_EQ(Value(holders[0][v_delay]).Real(), 15);
    EXPECT_EQ(Value(holders[0][v_lerp_in]).Real(), 0);
    if (storage) {
      EXPECT_TRUE(Value(holders[1][v_inventory]) == Value(par_player[v_submarine_inventory]));
      EXPECT_EQ(Value(holders[1][v_delay]).Real(), 6);
    }
    f_instance_destroy(Var(manager, v_id));
  }
}

// With particle systems at every index the game names: an emptied slot bursts.
class LevelTransferTest : public LevelSetupTest {
 protected:
  void SetUp() override {
    LevelSetupTest::SetUp();
    m_particle_owner.emplace();
    layer::InstallRoomParticles();
    m_particles = LoadParticleSystems(EmptyParticleSystems(assets::kParticleSystemCount));
  }
  void TearDown() override {
    layer::RemoveRoomParticles();
    m_particle_owner.reset();
    LevelSetupTest::TearDown();
  }
  // The dive ended and the restart button pressed; the frames stepped until the transition starts
  // (at most p_most).
  static int RestartFrames(world::CInstance* p_manager, int p_most) {
    Var(p_manager, v_end_expedition)();
    Value(Var(p_manager, v_restart_button)[v_action])();
    EXPECT_TRUE(bool(Var(p_manager, v_start_transition)));
    int frames = 0;
    while (bool(Var(p_manager, v_start_transition)) && frames < p_most) {
      Step(p_manager);
      ++frames;
    }
    return frames;
  }
  wad::WadFile m_particles;
  std::optional<layer::Particles> m_particle_owner;  // made in set-up, freed in tear-down
};

TEST_F(LevelTransferTest, TheRestartWithTheStorage_MovesTheCatchSlotBySlotThenTransitions) {
  tsl::global[v_debug_cheats][v_block_entity_spawn] = true;
  tsl::global[v_submarine_storage_available] = true;
  tsl::global[v_show_restart_button] = false;
  EnterRoom(false);
  Make(assets::o_submarine_leave, 300, 120);
  world::CInstance* manager = MakeManager(0);
  tsl::Holder player{world::FindInstanceById(f_instance_find(assets::par_player, 0).Int())};
  const Value inventory = player[v_inventory];
  const Value storage = player[v_submarine_inventory];
  // Three slots: two species, the middle slot empty.
  inventory_step(inventory, 3, 4);
  ASSERT_NE(inventory_add(inventory, 1, 0, 3), -1);
  ASSERT_NE(inventory_add(inventory, 2, 0, 4), -1);
  inventory[v_slots][2][v_jellyfish] = inventory[v_slots][1][v_jellyfish];
  inventory[v_slots][1][v_jellyfish] = f_variable_clone(tsl::global[v_inventory_slot_template][v_jellyfish]);
  // Last slot first: it moves at once, the first waits out the 4-frame delay after it, the empty
  // one between costs a frame; the transition starts in the frame the first slot has moved.
  EXPECT_EQ(RestartFrames(manager, 30), 7);
  EXPECT_FALSE(bool(Var(manager, v_start_transition)));
  EXPECT_EQ(Count(assets::o_transition_circle), 1);
  for (int32_t i = 0; i < 3; ++i)
    EXPECT_EQ(Value(inventory[v_slots][i][v_jellyfish][v_quantity]).Real(), 0) << "slot " << i << " emptied";
  double stored = 0;
  for (int32_t i = 0; i < 4; ++i) stored += Value(storage[v_slots][i][v_jellyfish][v_quantity]).Real();
  EXPECT_EQ(stored, 7) << "the whole catch is in the storage";
  EXPECT_DOUBLE_EQ(Var(manager, v_pitch_update_quantity).Real(), 0.04) << "a tick for each moved slot";
}

// The pace of the transfer by the size of the player's inventory (a slot every 5th frame below 9
// slots, every 4th from 9, every 3rd from 12), the tick's pitch raised 0.02 for each moved slot,
// and the restart guide: consumed with a 30-frame wait only when there was a catch.
TEST_F(LevelTransferTest, TheTransfer_PacesBySlotCountAndConsumesTheGuideOnlyWithACatch) {
  struct Case {
    const char* name;
    int32_t slots;
    bool catch_carried;
    bool guide;
    int frames;
    bool guide_left;
  };
  const Case cases[] = {{"8 slots", 8, true, false, 1 + 7 * 5, false},
                        {"9 slots", 9, true, false, 1 + 8 * 4, false},
                        {"12 slots", 12, true, false, 1 + 11 * 3, false},
                        {"8 slots and the guide", 8, true, true, 1 + 7 * 5 + 30, false},
                        {"no catch and the guide", 8, false, true, 8, true}};
  tsl::global[v_debug_cheats][v_block_entity_spawn] = true;
  tsl::global[v_submarine_storage_available] = true;
  EnterRoom(false);
  Make(assets::o_submarine_leave, 300, 120);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tsl::global[v_show_restart_button] = c.guide;
    tsl::global[v_transitioning] = false;
    world::CInstance* manager = MakeManager(0);
    tsl::Holder player{world::FindInstanceById(f_instance_find(assets::par_player, 0).Int())};
    const Value inventory = player[v_inventory];
    inventory_step(inventory, c.slots, 1);
    inventory_step(player[v_submarine_inventory], 1, 1000);
    if (c.catch_carried) {
      ASSERT_NE(inventory_add(inventory, 1, 0, c.slots), -1);
    }
    EXPECT_EQ(RestartFrames(manager, 100), c.frames);
    EXPECT_EQ(bool(Global(v_show_restart_button)), c.guide_left);
    EXPECT_NEAR(Var(manager, v_pitch_update_quantity).Real(), c.catch_carried ? 0.02 * c.slots : 0, 1e-9);
    f_instance_destroy(manager);
    f_instance_destroy(assets::o_transition_circle);
  }
}

}  // namespace
