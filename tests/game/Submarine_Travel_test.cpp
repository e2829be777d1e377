// The hub submarine (o_submarine_travel, under par_submarine and par_interactable): the slots its
// set_biomes builds from the biome table, the prestige level and the effects already shown;
// selection and confirmation; the confirm button's start of the dive (destination, transition,
// the player boarding, the stations' timers kept at the change of room); the screen opened by
// the interact press only after the first prestige, closed by the back input; the one-time reveal
// of the hidden depths; the dialog buttons' staggered appearance and pad input; the travel screen's
// grid (unlock effects, pad moves, confirm presses) and confirm panel as drawn frames; the travel,
// the arrival and the trail of the moving submarine; the return from a dive, on which the leave
// transition sends the submarine in.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runner/layer/Layer.h"
#include "runner/sprite/Sprite.h"
#include "tests/gal/Gal_Fixture.h"
#include "tests/game/Game_Fixture.h"
#include "tests/game/Particle_Assets.h"
#include "tests/game/Script_Table.h"
#include "tests/game/Shader_Assets.h"
#include "tools/wad/Wad_Particles.h"

namespace {

using namespace game::testing_support;
using tsl::Value;
namespace assets = game::assets;

constexpr int32_t kSlots = 12;
constexpr double kRange = 96;

class SubmarineTravelTest : public GameTest {
 protected:
  SubmarineTravelTest() { m_runner_variables = true; }
  void SetUp() override {
    GameTest::SetUp();
    m_renderer = std::make_unique<gal_test::Renderer>("null");
    m_particle_owner.emplace();
    layer::InstallRoomParticles();
    std::vector<std::optional<wad::ParticleSystemDesc>> systems(assets::ps_depth_unlock + 1);
    wad::ParticleSystemDesc empty;
    empty.name = "ps_test";
    for (int32_t index : {assets::ps_submarine_enter, assets::ps_submarine_travel, assets::ps_depth_unlock})
      systems[size_t(index)] = empty;
    m_particles_file = LoadParticleSystems(systems);
    LoadGame();
    // The transitions draw with the game's shaders and sprites (the colour ramp's texture, the
    // figures): every one of the manifest as an empty slot.
    m_shaders = LoadEmptyShaders();
    const int32_t last_sprite = int32_t(assets::Sprites().size()) - 1;
    while (sprite::SpriteAdd(std::make_unique<sprite::CSprite>(), "spr_test") < last_sprite) {
    }
    LoadScriptTable();
    StartGame();
    tsl::global[v_pause] = false;
    tsl::global[v_transitioning] = false;
    tsl::global[v_interactable_ui] = noone;
    tsl::global[v_game_mode] = 0;
    tsl::global[v_prestige_level] = 1;
    tsl::global[v_depths_unlocked_effected] = 0;
    tsl::global[v_depths_reveal_effected] = false;
    tsl::global[v_is_tutorial_finished] = false;
    Input(v_state, 0);
    m_submarine = Make(assets::o_submarine_travel, 200, 400);
  }
  void TearDown() override {
    layer::RemoveRoomParticles();
    m_particle_owner.reset();
    GameTest::TearDown();
    m_renderer.reset();
  }
  world::CInstance* Make(int32_t p_object, double p_x, double p_y) {
    return world::FindInstanceById(f_instance_create_depth(p_x, p_y, 0, p_object).Int());
  }
  // A stand-in player at (x, y), free to act, without the player's own events.
  world::CInstance* MakePlayer(float p_x, float p_y) {
    world::CInstance* player = Spawn(assets::par_player, p_x, p_y);
    tsl::Holder self(player);
    self[v_can_interact] = true;
    self[v_state] = "idle"_s;
    return player;
  }
  void Input(const tsl::Variable& p_name, const Value& p_value) { tsl::Holder{m_input}[p_name] = p_value; }
  Value Sub(const tsl::Variable& p_name) const { return tsl::Holder{m_submarine}[p_name]; }
  void SetSub(const tsl::Variable& p_name, const Value& p_value) {
    tsl::Holder{m_submarine}[p_name] = p_value;
  }
  Value Slot(int p_index) const { return Sub(v_biome_slots).At(p_index); }
  void Step(int p_frames = 1) {
    for (int frame = 0; frame < p_frames; ++frame)
      ASSERT_TRUE(world::PerformEventSafe(m_submarine, m_submarine, world::EventKind::Step, 0)) << frame;
  }
  void SetBiomes() { Sub(v_set_biomes)(); }
  // Frames of the travel screen's Draw GUI pass, which reads the grid's input and advances it.
  void DrawScreen(int p_frames = 1) {
    for (int frame = 0; frame < p_frames; ++frame)
      ASSERT_TRUE(world::PerformEventSafe(m_submarine, m_submarine, world::EventKind::Draw, 64)) << frame;
  }
  // The screen open and fully shown, its slots built (the reveal's amount as the Step leaves it
  // in "block").
  void OpenScreen() {
    Sub(v_open_ui)();
    SetSub(v_lerp_ui, 1);
    SetSub(v_lerp_reveal, 0);
  }
  static std::vector<double> Field(const Value& p_slots, const tsl::Variable& p_name) {
    std::vector<double> values;
    for (int32_t i = 0; i < p_slots.Length(); ++i) values.push_back(Value(p_slots.At(i)[p_name]).Real());
    return values;
  }

  std::unique_ptr<gal_test::Renderer> m_renderer;
  wad::WadFile m_particles_file;
  wad::WadFile m_shaders;
  world::CInstance* m_submarine = nullptr;
  std::optional<layer::Particles> m_particle_owner;  // made in set-up, freed in tear-down
};

// --- set_biomes ------------------------------------------------------------------------------------

TEST_F(SubmarineTravelTest, SetBiomes_ANewGameHasTwelveLockedSlotsOfWhichTheFirstThreeShow) {
  tsl::global[v_prestige_level] = 0;
  SetBiomes();
  EXPECT_EQ(Global(v_depths_unlocked_effected).Real(), -1) << "clamped to the prestige level less one";
  ASSERT_EQ(Sub(v_biome_slots_n).Real(), kSlots);
  EXPECT_EQ(Sub(v_biome_holders_n).Real(), 4);
  const Value slots = Sub(v_biome_slots);
  EXPECT_EQ(Field(slots, v_is_unlocked), std::vector<double>(kSlots, 0));
  EXPECT_EQ(Field(slots, v_delay_unlock), std::vector<double>(kSlots, -1));
  std::vector<double> revealed(kSlots, 0);
  revealed[0] = revealed[1] = revealed[2] = 1;
  EXPECT_EQ(Field(slots, v_is_revealed), revealed);
  EXPECT_EQ(Field(slots, v_biome_index), (std::vector<double>{0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3}));
  EXPECT_EQ(Field(slots, v_depth_index), (std::vector<double>{0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2}));
  tsl::global[v_depths_reveal_effected] = true;
  SetBiomes();
  EXPECT_EQ(Field(Sub(v_biome_slots), v_is_revealed), std::vector<double>(kSlots, 1))
      << "once the reveal has played";
}

TEST_F(SubmarineTravelTest, SetBiomes_StaggersTheUnlockEffectsStillToBeShown) {
  tsl::global[v_prestige_level] = 3;
  tsl::global[v_depths_unlocked_effected] = 0;
  SetBiomes();
  const Value slots = Sub(v_biome_slots);
  std::vector<double> unlocked(kSlots, 0), delays(kSlots, -1), pitches(kSlots, 1);
  unlocked[0] = unlocked[1] = unlocked[2] = 1;
  delays[1] = 60, delays[2] = 70;
  pitches[2] = 1.02;
  EXPECT_EQ(Field(slots, v_is_unlocked), unlocked);
  EXPECT_EQ(Field(slots, v_delay_unlock), delays);
  EXPECT_EQ(Field(slots, v_pitch_unlock), pitches);
  EXPECT_TRUE(bool(Value(slots.At(0)[v_is_unlocked_effected])));
  EXPECT_FALSE(bool(Value(slots.At(1)[v_is_unlocked_effected])));
  // A lower prestige level than the effects shown: clamped down, no slot waits.
  tsl::global[v_depths_unlocked_effected] = 5;
  tsl::global[v_prestige_level] = 2;
  SetBiomes();
  EXPECT_EQ(Global(v_depths_unlocked_effected).Real(), 1);
  EXPECT_EQ(Field(Sub(v_biome_slots), v_delay_unlock), std::vector<double>(kSlots, -1));
}

TEST_F(SubmarineTravelTest, SetBiomes_NamesEachDepthAndListsItsChances) {
  // Biome 0's one level: 100 m, jellyfish weighted 6 and 4, resources 4, 3 and 1; biome 1's:
  // 1200 m, one jellyfish, no resource list.
  tsl::global[v_ocean_biomes] = Parse(R"([
    {"name":"shallows_title","icon_sprite":1,"level_info":[{"depth":100,"depth_sprite":2,"room_level":4,
      "jellyfish_options":[{"jellyfish":115,"weight":6},{"jellyfish":116,"weight":4}],
      "resource_options":[{"resource":211,"weight":4},{"resource":212,"weight":3},{"resource":213,
          "weight":1}]}]},
    {"name":"glacial_title","icon_sprite":1,"level_info":[{"depth":1200,"depth_sprite":2,"room_level":11,
      "jellyfish_options":[{"jellyfish":109,"weight":2}]}]},
    {"name":"swamp_title","icon_sprite":1},
    {"name":"magma_title","icon_sprite":1,"level_info":[]}])");
  SetBiomes();
  ASSERT_EQ(Sub(v_biome_slots_n).Real(), 2) << "a biome without levels has a holder and no slot";
  EXPECT_EQ(Sub(v_biome_holders_n).Real(), 4);
  EXPECT_EQ(Value(Slot(0)[v_depth_name]).Text(), " 100m");
  EXPECT_EQ(Value(Slot(1)[v_depth_name]).Text(), "1200m");
  std::vector<std::string> texts;
  for (int32_t i = 0; i < Value(Slot(0)[v_area_info]).Length(); ++i)
    texts.push_back(Value(Value(Slot(0)[v_area_info]).At(i)[v_text]).Text());
  EXPECT_EQ(texts, (std::vector<std::string>{"jellyfishes_subtitle", "60.0%", "40.0%", "resources_subtitle",
                                             "50.0%", "37.5%", "12.5%"}));
  EXPECT_EQ(Value(Slot(0)[v_area_info_n]).Real(), 7);
  EXPECT_EQ(Value(Value(Slot(0)[v_area_info]).At(0)[v_sprite]).Real(), -1)
      << "a subtitle line has no picture";
  EXPECT_EQ(Value(Value(Slot(0)[v_area_info]).At(1)[v_sprite]).Real(), f_object_get_sprite(115).Real());
  const Value single = Slot(1)[v_area_info];
  ASSERT_EQ(single.Length(), 3) << "a missing resource list gives only its subtitle";
  EXPECT_EQ(Value(single.At(1)[v_text]).Text(), "100.0%");
  EXPECT_EQ(Value(single.At(1)[v_sprite]).Real(), f_object_get_sprite(109).Real());
  EXPECT_EQ(Value(single.At(2)[v_text]).Text(), "resources_subtitle");
}

// --- selection and confirmation -----------------------------------------------------------------

TEST_F(SubmarineTravelTest, SelectBiomeSlot_HighlightsOneSlotAndCarriesItOverARebuild) {
  SetBiomes();
  tsl::global[v_last_biome_slot_selected] = 7;
  Sub(v_select_biome_slot)(5, false);
  EXPECT_EQ(Global(v_last_biome_slot_selected).Real(), 5);
  EXPECT_TRUE(bool(Value(Slot(5)[v_is_selected])));
  EXPECT_EQ(Value(Slot(5)[v_spring_angle]).Real(), 20) << "the slot springs without its sound";
  Slot(5)[v_spring_angle] = 0;
  Sub(v_select_biome_slot)(5);
  EXPECT_EQ(Value(Slot(5)[v_spring_angle]).Real(), 0) << "the selected index again changes nothing";
  SetBiomes();
  EXPECT_TRUE(bool(Value(Slot(5)[v_is_selected]))) << "the new record of the same biome and depth";
  EXPECT_EQ(Canonical(Sub(v_biome_slot_selected)), Canonical(Slot(5)));
  Sub(v_select_biome_slot)(-1);
  EXPECT_EQ(Sub(v_biome_slot_selected).Real(), -1);
  EXPECT_EQ(Sub(v_biome_slot_selected_index).Real(), -1);
  EXPECT_FALSE(bool(Value(Slot(5)[v_is_selected])));
  EXPECT_EQ(Global(v_last_biome_slot_selected).Real(), 5) << "clearing keeps the last one";
}

TEST_F(SubmarineTravelTest, ConfirmBiomeSlot_OpensTheConfirmViewAndASecondOneOnlyRestartsItsOwnLines) {
  SetBiomes();
  Sub(v_confirm_biome_slot)(Slot(0));
  EXPECT_EQ(Sub(v_state).Text(), "confirm");
  EXPECT_EQ(Sub(v_lerp_confirm).Real(), 1);
  EXPECT_TRUE(bool(Value(Slot(0)[v_is_confirmed])));
  EXPECT_EQ(Value(Value(Slot(4)[v_area_info]).At(0)[v_delay]).Real(), -6) << "every slot's lines restart";
  Sub(v_confirm_biome_slot)(Slot(1));
  EXPECT_FALSE(bool(Value(Slot(0)[v_is_confirmed])));
  EXPECT_TRUE(bool(Value(Slot(1)[v_is_confirmed])));
  EXPECT_DOUBLE_EQ(Sub(v_lerp_confirm).Real(), 0.4);
  EXPECT_EQ(Value(Value(Slot(1)[v_area_info]).At(0)[v_delay]).Real(), -4);
  EXPECT_EQ(Value(Value(Slot(4)[v_area_info]).At(0)[v_delay]).Real(), -6) << "the other slots' lines stay";
  // Back to the biomes: the confirmation undone.
  Sub(v_back_ui)();
  EXPECT_EQ(Sub(v_state).Text(), "biome");
  EXPECT_EQ(Sub(v_biome_slot_confirmed).Real(), -1);
  EXPECT_FALSE(bool(Value(Slot(1)[v_is_confirmed])));
}

// --- the dive's start -----------------------------------------------------------------------------

TEST_F(SubmarineTravelTest, TheConfirmButton_SendsTheSubmarineToTheConfirmedDiveAndBoardsThePlayer) {
  world::CInstance* player = MakePlayer(260, 380);
  SetBiomes();
  Sub(v_open_ui)();
  Sub(v_confirm_biome_slot)(Slot(4));  // biome 1, depth 1
  Value(Sub(v_confirm_button))[v_action]();
  EXPECT_EQ(Global(v_ocean_biome).Real(), 1);
  EXPECT_EQ(Global(v_ocean_depth).Real(), 1);
  EXPECT_EQ(Sub(v_biome_slot_confirmed).Real(), -1) << "back_ui ran after the destination was read";
  EXPECT_EQ(Global(v_interactable_ui).Real(), noone) << "the screen closed";
  EXPECT_EQ(Sub(v_state).Text(), "travel");
  EXPECT_EQ(Sub(v_camera_yoffset).Real(), -20) << "the player's height";
  const Value transition = f_instance_find(assets::o_transition_submarine_travel, 0);
  ASSERT_NE(transition.Real(), noone);
  const Value level = Value(Value(Global(v_ocean_biomes).At(1)[v_level_info]).At(1));
  EXPECT_EQ(transition[v_destination].Get().Real(), Value(level[v_room_level]).Real());
  tsl::Holder boarding(player);
  EXPECT_EQ(Value(boarding[v_state]).Text(), "cutscene");
  const Value board = boarding[v_cutscene_function];
  board();
  EXPECT_DOUBLE_EQ(Value(boarding[v_travel_lerp]).Real(), 0.2);
  EXPECT_DOUBLE_EQ(Value(boarding[v_x]).Real(), 260 + (200 - 260) * 0.2);
  EXPECT_FALSE(bool(Value(boarding[v_do_draw_self])));
  // The change of room keeps the stations' running timers and saves only after the tutorial.
  world::CInstance* store = Spawn(assets::o_jellyfish_store, 0, 0);
  tsl::Holder{store}[v_delay_sell_jellyfish] = 17;
  transition[v_when_change]();
  EXPECT_EQ(Global(v_delay_sell_jellyfish).Real(), 17);
  EXPECT_EQ(SavedFile("Game.json"), "") << "no save before the tutorial is done";
}

TEST_F(SubmarineTravelTest, WithoutAConfirmedSlot_TheConfirmButtonFallsBackToTheFirstDive) {
  MakePlayer(200, 400);
  Value(Sub(v_confirm_button))[v_action]();
  EXPECT_EQ(Global(v_ocean_biome).Real(), 0);
  EXPECT_EQ(Global(v_ocean_depth).Real(), 0);
  EXPECT_EQ(f_instance_find(assets::o_transition_submarine_travel, 0)[v_destination].Get().Real(),
            assets::rm_shallows_01);
}

TEST_F(SubmarineTravelTest, TheTravel_AcceleratesTowardsFourAndTurnsIntoASteepDive) {
  Spawn(assets::o_camera, 0, 0);
  SetSub(v_state, "travel"_s);
  Step();
  EXPECT_DOUBLE_EQ(Sub(v_vel).Real(), 4 * 0.005) << "from rest, the slowest acceleration";
  EXPECT_NEAR(Sub(v_dir).Real(), 350 - 50 * 0.005, 1e-9);
  Step(400);
  EXPECT_GT(Sub(v_vel).Real(), 3.9);
  EXPECT_LT(Sub(v_vel).Real(), 4);
  EXPECT_LT(Sub(v_dir).Real(), 345);
  EXPECT_GT(Sub(v_dir).Real(), 300);
  EXPECT_GT(Sub(v_x).Real(), 600);
  EXPECT_GT(Sub(v_y).Real(), 500) << "diving: y grows downwards";
}

TEST_F(SubmarineTravelTest, TheArrival_SailsInFromTheLeftAndMoorsAtItsPlace) {
  MakePlayer(1000, 400);
  SetSub(v_x, 0);
  SetSub(v_xtravel_start, 0);
  SetSub(v_state, "enter"_s);
  Step();
  EXPECT_DOUBLE_EQ(Sub(v_vel).Real(), 4.5);
  EXPECT_DOUBLE_EQ(Sub(v_lerp_travel).Real(), 0.75);
  EXPECT_FALSE(bool(Sub(v_can_interact)())) << "not while sailing in";
  int steps = 1;
  while (Sub(v_state).Text() == "enter" && steps < 1000) {
    Step();
    ++steps;
  }
  EXPECT_EQ(Sub(v_state).Text(), "biome");
  EXPECT_EQ(Sub(v_x).Real(), 200);
  EXPECT_EQ(Sub(v_vel).Real(), 0);
  EXPECT_DOUBLE_EQ(Sub(v_springxscale).Real(), 1.1);
}

// The return from a dive: the leave transition, at full cover in the island, sends the island's
// submarine out to the left and holds the cover while it sails in; once it has come 30% of its way,
// and four steps more, the island is uncovered and the transition ends, the submarine mooring later.
TEST_F(SubmarineTravelTest, TheReturnFromADive_SailsTheSubmarineInAndThenUncoversTheIsland) {
  tsl::global[v_ui_width] = 640;
  tsl::global[v_ui_height] = 360;
  tsl::global[v_ui_scale] = 1;
  tsl::global[v_cam_x] = 0;
  tsl::global[v_cam_y] = 0;
  const Value effect =
      Run(tsl_Script_room_transition, assets::rm_main_island, assets::o_transition_submarine_leave);
  world::CInstance* transition = world::FindInstanceById(effect.Int());
  ASSERT_NE(transition, nullptr);
  const auto of_effect = [&](const tsl::Variable& p_name) { return Value(effect[p_name]); };
  const double sent_to = 200 - (640 - Sub(v_sprite_width).Real());
  int change = -1, entry = -1, released = -1, end = -1;
  double progress_at_release = 0;
  // Frames as the runner runs them: the submarine's Step, the effect's End Step, its Draw GUI End
  // (none in the frame that changes the room: the runner draws the island first in the next).
  for (int frame = 1; frame <= 600 && end < 0; ++frame) {
    Step();
    ASSERT_TRUE(world::PerformEventSafe(transition, transition, world::EventKind::Step, 2)) << frame;
    int32_t& pending = script::GetRunState().pending_room_change;
    if (pending != script::kNoRoomChange) {
      EXPECT_EQ(pending, assets::rm_main_island);
      change = frame;
      pending = script::kNoRoomChange;  // the fixture's room plays the island
      continue;
    }
    if (!bool(f_instance_exists(effect))) {
      end = frame;
      break;
    }
    ASSERT_TRUE(world::PerformEventSafe(transition, transition, world::EventKind::Draw, 75)) << frame;
    if (entry < 0 && Sub(v_state).Text() == "enter") {
      entry = frame;
      EXPECT_EQ(frame, change + 1) << "sent out in the first frame of the reveal";
      EXPECT_DOUBLE_EQ(Sub(v_x).Real(), sent_to);
      EXPECT_DOUBLE_EQ(Sub(v_xtravel_start).Real(), sent_to);
    }
    if (released < 0 && change > 0 && !bool(of_effect(v_is_animating))) {
      released = frame;
      progress_at_release = Sub(v_enter_progress).Real();
    }
    if (change > 0) {
      EXPECT_TRUE(bool(Global(v_transitioning))) << frame;
    }
  }
  EXPECT_EQ(change, 31);
  ASSERT_GT(entry, 0) << "the submarine never sailed in";
  ASSERT_GT(released, entry) << "the cover held for good";
  EXPECT_GE(progress_at_release, 0.3);
  EXPECT_LT(progress_at_release, 0.4) << "let go as soon as it came 30% of its way";
  EXPECT_EQ(end, released + 4 + 29) << "four steps at full cover, then 29 falling";
  EXPECT_FALSE(bool(Global(v_transitioning)));
  for (int frame = 0; frame < 600 && Sub(v_state).Text() == "enter"; ++frame) Step();
  EXPECT_EQ(Sub(v_state).Text(), "biome");
  EXPECT_EQ(Sub(v_x).Real(), 200) << "moored at its place";
}

// --- the screen --------------------------------------------------------------------------------------

TEST_F(SubmarineTravelTest, TheInteractPress_OpensTheScreenOnlyInRangeAndAfterTheFirstPrestige) {
  world::CInstance* player = MakePlayer(200 + kRange, 400);  // exactly at the range
  struct Case {
    double prestige;
    float player_x;
    bool opens;
  };
  for (const Case& c :
       {Case{0, 200 + kRange, false}, Case{1, 200 + kRange + 1, false}, Case{1, 200 + kRange, true}}) {
    tsl::global[v_prestige_level] = c.prestige;
    tsl::global[v_interactable_ui] = noone;
    tsl::Holder{player}[v_x] = c.player_x;
    Input(v_interact, true);
    Input(v_ui_back, false);
    Step();
    EXPECT_EQ(Global(v_interactable_ui).Real() == Sub(v_id).Real(), c.opens)
        << c.prestige << " " << c.player_x;
    EXPECT_EQ(bool(tsl::Holder{m_input}[v_interact].Get()), !c.opens) << "the press used up only when used";
  }
  EXPECT_EQ(Sub(v_biome_slots_n).Real(), kSlots) << "opening rebuilt the slots";
  // The interact press closes it again with keyboard and mouse (a later step, the same press
  // does not reopen it).
  Input(v_interact, true);
  Step();
  EXPECT_EQ(Global(v_interactable_ui).Real(), noone);
  EXPECT_FALSE(bool(tsl::Holder{m_input}[v_interact].Get()));
}

TEST_F(SubmarineTravelTest, TheBackInput_LeavesTheConfirmViewFirstAndCannotCloseDuringTheReveal) {
  SetBiomes();
  Sub(v_open_ui)();
  Sub(v_confirm_biome_slot)(Slot(0));
  Input(v_ui_back, true);
  Step();
  EXPECT_EQ(Sub(v_state).Text(), "biome");
  EXPECT_EQ(Global(v_interactable_ui).Real(), Sub(v_id).Real()) << "still open";
  SetSub(v_reveal_state, "unlocking"_s);
  Input(v_ui_back, true);
  Step();
  EXPECT_EQ(Global(v_interactable_ui).Real(), Sub(v_id).Real()) << "not while the reveal plays";
  SetSub(v_reveal_state, "revealed"_s);
  Input(v_ui_back, true);
  Step();
  EXPECT_EQ(Global(v_interactable_ui).Real(), noone);
}

TEST_F(SubmarineTravelTest, TheDialogButtons_SlideInOneAfterTheOtherOnceAChoiceIsConfirmed) {
  SetBiomes();
  Input(v_state, 1);  // a gamepad: the confirm button starts out selected
  Sub(v_confirm_biome_slot)(Slot(0));
  EXPECT_TRUE(bool(Value(Sub(v_confirm_button)[v_is_selected])));
  EXPECT_FALSE(bool(Value(Sub(v_cancel_button)[v_is_selected])));
  Step();
  EXPECT_GT(Value(Sub(v_confirm_button)[v_lerp_in]).Real(), 0) << "the confirm button at once";
  for (int frame = 2; frame <= 8; ++frame) {
    Step();
    ASSERT_EQ(Value(Sub(v_cancel_button)[v_lerp_in]).Real(), 0) << "frame " << frame;
  }
  Step();
  EXPECT_GT(Value(Sub(v_cancel_button)[v_lerp_in]).Real(), 0) << "eight steps later";
  // The two buttons are copies that share nothing; selecting one deselects the other.
  Value(Sub(v_confirm_button)[v_select])();
  EXPECT_TRUE(bool(Value(Sub(v_confirm_button)[v_is_selected])));
  Value(Sub(v_cancel_button)[v_select])();
  EXPECT_FALSE(bool(Value(Sub(v_confirm_button)[v_is_selected])));
  EXPECT_TRUE(bool(Value(Sub(v_cancel_button)[v_is_selected])));
}

// With a pad, nothing is selected until left or right is pressed; then either direction selects
// the other button, one move per press, and only while the dialog is open. The confirm input
// presses the selected button: its effect, then its action.
TEST_F(SubmarineTravelTest, TheDialogButtons_TakeThePadsMovesAndItsPress) {
  SetBiomes();
  Sub(v_confirm_biome_slot)(Slot(0));  // with keys and mouse: no button selected yet
  Input(v_state, 1);
  const Value confirm = Sub(v_confirm_button), cancel = Sub(v_cancel_button);
  const auto draw_both = [&] {
    Sub(v_button_draw)(100, 100, confirm, 1);
    Sub(v_button_draw)(180, 100, cancel, 1);
  };
  struct Move {
    bool left, right;
    bool confirm_selected, cancel_selected;
  };
  for (const Move& m :
       {Move{false, false, false, false}, Move{false, true, true, false}, Move{false, true, false, true},
        Move{true, false, true, false}, Move{true, false, false, true}}) {
    Input(v_left_menu_pressed, m.left);
    Input(v_right_menu_pressed, m.right);
    draw_both();
    EXPECT_EQ(bool(Value(confirm[v_is_selected])), m.confirm_selected) << m.left << m.right;
    EXPECT_EQ(bool(Value(cancel[v_is_selected])), m.cancel_selected) << m.left << m.right;
    EXPECT_FALSE(bool(tsl::Holder{m_input}[v_left_menu_pressed].Get()) ||
                 bool(tsl::Holder{m_input}[v_right_menu_pressed].Get()))
        << "the press used up";
  }
  Input(v_enter_pressed, true);
  draw_both();
  EXPECT_EQ(Sub(v_state).Text(), "biome") << "the cancel button's action ran";
  EXPECT_EQ(Value(cancel[v_delay]).Real(), -8) << "held on screen";
  EXPECT_EQ(Value(cancel[v_delay_white]).Real(), 12);
  EXPECT_DOUBLE_EQ(Value(cancel[v_xscl]).Real(), 1.4);
  EXPECT_GE(Value(cancel[v_particles_n]).Real(), 8);
  EXPECT_LE(Value(cancel[v_particles_n]).Real(), 12);
  EXPECT_FALSE(bool(Value(cancel[v_is_selected]))) << "back_ui deselects";
  // Closed: left and right select nothing.
  Input(v_enter_pressed, false);
  Input(v_right_menu_pressed, true);
  draw_both();
  EXPECT_FALSE(bool(Value(confirm[v_is_selected])) || bool(Value(cancel[v_is_selected])));
}

// --- the trail ---------------------------------------------------------------------------------------

TEST_F(SubmarineTravelTest, AtSpeedOne_TheTrailGainsOneParticleEveryElevenSteps) {
  SetSub(v_state, "confirm"_s);  // not travelling: the speed stays where the test puts it
  SetSub(v_dir, 0);
  SetSub(v_vel, 1);
  for (int step = 1; step <= 10; ++step) {
    Step();
    ASSERT_EQ(Sub(v_particles_n).Real(), 0) << step;
  }
  Step();
  EXPECT_EQ(Sub(v_particles_n).Real(), 1) << "on the 11th step";
  EXPECT_EQ(f_instance_number(assets::o_vfx).Real(), 1);
  SetSub(v_vel, 0);
  Step(30);
  EXPECT_EQ(Sub(v_particles_n).Real(), 1) << "standing still: no emission, no pruning";
}

// --- the reveal ------------------------------------------------------------------------------------

// Once the screen is open at the third prestige the hidden depths are revealed once: after the
// wait the panel grows, then each hidden slot appears in turn, and the stage's end is recorded in
// global.depths_reveal_effected (saved only once the tutorial is over).
TEST_F(SubmarineTravelTest, TheReveal_UncoversTheHiddenDepthsOneByOneAndRecordsItsEnd) {
  struct Case {
    bool faster;  // the faster-cutscenes option
    bool tutorial_done;
    int unlocking_after;  // steps of "revealing"
    int first, spacing;   // the step of "unlocking" that reveals slot 3, and the gap to the next
    int ends;             // the step of "unlocking" that ends the reveal
  };
  tsl::global[v_prestige_level] = 3;
  for (const Case& c : {Case{false, true, 120, 16, 6, 90}, Case{true, false, 30, 12, 2, 50}}) {
    tsl::global[v_debug_cheats][v_faster_cutscenes] = c.faster;
    tsl::global[v_is_tutorial_finished] = c.tutorial_done;
    tsl::global[v_depths_reveal_effected] = false;
    WriteSavedFile("Game.json", "");
    SetSub(v_reveal_state, "block"_s);
    SetSub(v_delay_reveal, 0);
    OpenScreen();
    Step();
    ASSERT_EQ(Sub(v_reveal_state).Text(), "revealing") << c.faster;
    Step(c.unlocking_after - 1);
    EXPECT_EQ(Sub(v_reveal_state).Text(), "revealing") << c.faster;
    EXPECT_GT(Sub(v_lerp_reveal).Real(), 0.4) << "the panel has grown";
    Step();
    ASSERT_EQ(Sub(v_reveal_state).Text(), "unlocking") << c.faster;
    int unlocking = 0;
    for (int slot = 3; slot < kSlots; ++slot) {
      const int at = c.first + c.spacing * (slot - 3);
      Step(at - 1 - unlocking);
      EXPECT_FALSE(bool(Value(Slot(slot)[v_is_revealed]))) << c.faster << " slot " << slot;
      Step();
      unlocking = at;
      EXPECT_TRUE(bool(Value(Slot(slot)[v_is_revealed]))) << c.faster << " slot " << slot;
    }
    Step(c.ends - 1 - unlocking);
    EXPECT_EQ(Sub(v_reveal_state).Text(), "unlocking") << c.faster;
    EXPECT_FALSE(bool(Global(v_depths_reveal_effected)));
    Step();
    EXPECT_EQ(Sub(v_reveal_state).Text(), "revealed") << c.faster;
    EXPECT_TRUE(bool(Global(v_depths_reveal_effected)));
    Frame();  // a save completes
    EXPECT_EQ(SavedFile("Game.json").empty(), !c.tutorial_done) << c.faster;
  }
}

// --- the travel screen's grid ---------------------------------------------------------------------

// Each unlock effect still due plays once its countdown has run out in drawn, unpaused frames of
// the open screen (delay + 1 frames), and counts itself in global.depths_unlocked_effected; a
// hidden slot's countdown waits.
TEST_F(SubmarineTravelTest, TheGrid_PlaysEachDueUnlockOnceItsCountdownHasRunOut) {
  tsl::global[v_prestige_level] = 5;  // slots 0 to 4 unlocked; 3 and 4 still hidden
  tsl::global[v_depths_unlocked_effected] = 0;
  OpenScreen();
  EXPECT_EQ(Field(Sub(v_biome_slots), v_delay_unlock),
            (std::vector<double>{-1, 60, 70, 80, 90, -1, -1, -1, -1, -1, -1, -1}));
  // Neither a paused frame nor a closed screen's counts.
  tsl::global[v_pause] = true;
  DrawScreen(30);
  tsl::global[v_pause] = false;
  SetSub(v_lerp_ui, 0.01);
  DrawScreen(30);
  SetSub(v_lerp_ui, 1);
  EXPECT_EQ(Value(Slot(1)[v_delay_unlock]).Real(), 60);
  struct Case {
    int frames;          // drawn frames so far
    double effected;     // global.depths_unlocked_effected then
    double first_flash;  // slot 1's white flash, 36 steps from its unlock
    bool second_shown;   // slot 2 shows as unlocked
  };
  int drawn = 0;
  for (const Case& c : {Case{60, 0, 0, false}, Case{61, 1, 36, false}, Case{70, 1, 27, false},
                        Case{71, 2, 26, true}, Case{200, 2, 0, true}}) {
    DrawScreen(c.frames - drawn);
    drawn = c.frames;
    EXPECT_EQ(Global(v_depths_unlocked_effected).Real(), c.effected) << c.frames;
    EXPECT_EQ(Value(Slot(1)[v_delay_white]).Real(), c.first_flash) << c.frames;
    EXPECT_EQ(bool(Value(Slot(2)[v_is_unlocked_effected])), c.second_shown) << c.frames;
  }
  EXPECT_EQ(Value(Slot(1)[v_delay_unlock]).Real(), -1) << "played once";
  EXPECT_EQ(Value(Slot(3)[v_delay_unlock]).Real(), 80) << "a hidden slot's countdown waits";
  EXPECT_EQ(Value(Slot(4)[v_delay_unlock]).Real(), 90);
}

// With a pad in the biome view a slot is always selected: left and right wrap within its row, up
// and down move a row and wrap between the first and the last; before the reveal only the first
// row can be reached.
TEST_F(SubmarineTravelTest, TheGrid_MovesThePadsSelectionWithinTheRowsAndWrapsBetweenThem) {
  struct Case {
    bool revealed;
    int from;  // the selected index, -1 for none
    int dx, dy;
    int to;
  };
  const Case cases[] = {
      {true, 0, 1, 0, 1},   {true, 2, 1, 0, 0},   {true, 3, -1, 0, 5},  {true, 4, 0, 1, 7},
      {true, 10, 0, 1, 1},  {true, 1, 0, -1, 10}, {true, 5, 1, 1, 3},   {true, 6, 0, 0, 6},
      {false, -1, 0, 0, 0}, {false, 1, 0, 1, 1},  {false, 2, 0, -1, 2}, {false, 7, 0, 0, 2},
      {false, 0, -1, 0, 2},
  };
  tsl::global[v_prestige_level] = 12;
  tsl::global[v_depths_unlocked_effected] = 11;
  Input(v_state, 1);
  for (const Case& c : cases) {
    tsl::global[v_depths_reveal_effected] = c.revealed;
    SetSub(v_reveal_state, c.revealed ? "revealed"_s : "block"_s);
    OpenScreen();
    SetSub(v_state, "biome"_s);
    Sub(v_select_biome_slot)(c.from, false);
    SetSub(v_biome_slot_selected_index, c.from);
    Input(v_right_menu_pressed, c.dx > 0);
    Input(v_left_menu_pressed, c.dx < 0);
    Input(v_down_menu_pressed, c.dy > 0);
    Input(v_up_menu_pressed, c.dy < 0);
    DrawScreen();
    EXPECT_EQ(Sub(v_biome_slot_selected_index).Real(), c.to)
        << c.revealed << " " << c.from << " " << c.dx << " " << c.dy;
    for (int i = 0; i < kSlots; ++i)
      EXPECT_EQ(bool(Value(Slot(i)[v_is_selected])), i == c.to) << c.from << " highlights only slot " << c.to;
  }
}

// The confirm press on the selected card: a locked one shakes, an unlocked one is confirmed, the
// confirmed one answers through the selected dialog button; while an unlock effect is due the
// cards before it take no press (and leave it for later).
TEST_F(SubmarineTravelTest, TheGrid_ConfirmPressActsOnTheSelectedCardAsItsStateAllows) {
  struct Case {
    const char* name;
    double prestige;
    int selected;
    bool confirmed_first;     // slot 0 already confirmed, the cancel button selected
    const char* state_after;  // the submarine's state
    int confirmed_after;      // the index of the confirmed slot, -1 for none
    bool press_used;
  };
  const Case cases[] = {
      {"a locked depth shakes", 1, 1, false, "biome", -1, true},
      {"an unlocked depth is confirmed", 1, 0, false, "confirm", 0, true},
      {"before a due unlock: ignored", 3, 0, false, "biome", -1, false},
      {"at or after a due unlock", 3, 2, false, "confirm", 2, true},
      {"the confirmed card answers through the cancel button", 1, 0, true, "biome", -1, true},
  };
  Input(v_state, 1);
  for (const Case& c : cases) {
    tsl::global[v_prestige_level] = c.prestige;
    tsl::global[v_depths_unlocked_effected] = 0;
    Sub(v_back_ui)();  // each case from the biome view, no confirmation, no button selected
    OpenScreen();
    Sub(v_select_biome_slot)(c.selected, false);
    if (c.confirmed_first) {
      Sub(v_confirm_biome_slot)(Slot(0));
      Value(Sub(v_cancel_button)[v_select])();
    }
    Slot(c.selected)[v_spring_angle] = 0;
    Input(v_enter_pressed, true);
    DrawScreen();
    EXPECT_EQ(Sub(v_state).Text(), c.state_after) << c.name;
    const Value confirmed = Sub(v_biome_slot_confirmed);
    EXPECT_EQ(confirmed == -1
                  ? -1
                  : Value(confirmed[v_depth_index]).Real() + 3 * Value(confirmed[v_biome_index]).Real(),
              c.confirmed_after)
        << c.name;
    EXPECT_EQ(!bool(tsl::Holder{m_input}[v_enter_pressed].Get()), c.press_used) << c.name;
    const double angle = Value(Slot(c.selected)[v_spring_angle]).Real();
    // A shake throws the angle to 12 degrees either way; the frame's spring has swung it back once.
    EXPECT_NEAR(std::abs(angle), c.selected == 1 ? 12 - 12 * 0.8 * 0.3 : 0, 1e-9) << c.name;
  }
}

// --- the confirm panel -------------------------------------------------------------------------------

// After the first confirmation every line waits from -6 up to 4 x (its index + 1) drawn frames,
// then eases in (outside the biome view) and ticks once as it passes 0.1; paused frames count
// nothing.
TEST_F(SubmarineTravelTest, TheConfirmPanel_CascadesItsLinesInFourFramesApart) {
  OpenScreen();
  Sub(v_confirm_biome_slot)(Slot(0));
  const Value lines = Slot(0)[v_area_info];
  const int count = int(lines.Length());
  ASSERT_GE(count, 3);
  const auto started = [&] {
    int n = 0;
    for (int k = 0; k < count; ++k) n += Value(lines.At(k)[v_lerp_in]).Real() > 0;
    return n;
  };
  tsl::global[v_pause] = true;
  DrawScreen(20);
  tsl::global[v_pause] = false;
  EXPECT_EQ(Value(lines.At(0)[v_delay]).Real(), -6) << "paused frames count nothing";
  struct Case {
    int frames;
    int started;  // lines easing in
  };
  int drawn = 0;
  for (const Case& c : {Case{10, 0}, Case{11, 1}, Case{14, 1}, Case{15, 2}, Case{19, 3}}) {
    DrawScreen(c.frames - drawn);
    drawn = c.frames;
    EXPECT_EQ(started(), c.started) << c.frames;
  }
  double ease = 0;  // the first line's nine frames of easing, faster as it grows
  for (int frame = 11; frame <= 19; ++frame) ease += (1 - ease) * (0.1 + 0.3 * ease);
  EXPECT_DOUBLE_EQ(Value(lines.At(0)[v_lerp_in]).Real(), ease);
  EXPECT_FALSE(bool(Value(lines.At(0)[v_do_play_sound]))) << "its tick played";
  EXPECT_TRUE(bool(Value(lines.At(2)[v_do_play_sound]))) << "not yet past 0.1";
  // Back in the biome view the lines still waiting keep counting but do not appear.
  SetSub(v_state, "biome"_s);
  SetSub(v_lerp_state, 1);
  DrawScreen(40);
  EXPECT_EQ(Value(lines.At(count - 1)[v_lerp_in]).Real(), 0);
  EXPECT_EQ(Value(lines.At(count - 1)[v_delay]).Real(), 4 * count);
}

}  // namespace
