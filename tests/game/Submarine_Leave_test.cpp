// The dive-site submarine (o_submarine_leave): its place after a restart, the glide that lets the
// player out once no hub submarine is left, the dialog early in the game or the leave at once
// otherwise, the dialog's dismissal, the refill area's tick rhythm and what a tick fills, its
// dialog buttons chosen by keys and pads, and what it has from par_submarine: the player's
// silhouette's surface and the moving sound.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "runner/layer/Layer.h"
#include "runner/sprite/Sprite.h"
#include "tests/gal/Gal_Fixture.h"
#include "tests/game/Game_Fixture.h"
#include "tests/game/Particle_Assets.h"
#include "tests/game/Shader_Assets.h"
#include "tests/game/Silent_Audio.h"
#include "tools/wad/Wad_Particles.h"

namespace {

using namespace game::testing_support;
using tsl::Value;
namespace assets = game::assets;

constexpr int32_t kSubmarineSpriteSide = 32;

// A test's own variable: how often the manager's end_expedition ran.
inline constinit tsl::Variable t_ended{"ended"};

// The manager's end_expedition: counts the ends on the manager and opens its results screen.
script::RValue& CountEnd(script::VVObjectBase* p_self, script::VVObjectBase*, script::RValue& r_result, int,
                         script::RValue**) {
  tsl::Holder self(p_self);
  self[t_ended] = Value(self[t_ended]) + 1;
  tsl::global[v_interactable_ui] = self[v_id].Get();
  script::RValueInitUndefined(&r_result);
  return r_result;
}

class SubmarineLeaveTest : public GameTest {
 protected:
  SubmarineLeaveTest() { m_runner_variables = true; }
  void SetUp() override {
    GameTest::SetUp();
    ASSERT_TRUE(tsl::ResolveNames({&t_ended}, {}).empty());
    m_renderer = std::make_unique<gal_test::Renderer>("null");
    m_particle_owner.emplace();
    layer::InstallRoomParticles();
    std::vector<std::optional<wad::ParticleSystemDesc>> systems(assets::ps_submarine_refill + 1);
    wad::ParticleSystemDesc empty;
    empty.name = "ps_test";
    for (int32_t index : {assets::ps_submarine_enter, assets::ps_submarine_refill})
      systems[size_t(index)] = empty;
    m_particles_file = LoadParticleSystems(systems);
    LoadGame();
    // Sprites up to the refill area's, 32 x 32 pixels: the buttons' faces are measured.
    while (true) {
      auto sprite = std::make_unique<sprite::CSprite>();
      sprite->width = sprite->height = kSubmarineSpriteSide;
      sprite->bbox_right = sprite->bbox_bottom = kSubmarineSpriteSide - 1;
      if (sprite::SpriteAdd(std::move(sprite), "spr_test") >= assets::s_refill_area) break;
    }
    StartGame();
    tsl::global[v_pause] = false;
    tsl::global[v_transitioning] = false;
    tsl::global[v_interactable_ui] = noone;
    tsl::global[v_prestige_level] = 0;
    tsl::global[v_low_oxygen_lerp] = 0;
    tsl::global[v_level_was_restarted] = false;
    tsl::global[v_submarine_leave_x] = -1;
    tsl::global[v_submarine_leave_y] = -1;
    tsl::Holder{m_input}[v_state] = 0;
    m_player = Spawn(assets::par_player, 0, 0);
    tsl::Holder player(m_player);
    player[v_state] = "cutscene"_s;
    player[v_is_inventory_full] = false;
    player[v_submarine_recover_amount] = 0;
    player[v_submarine_recover_all_tanks] = false;
    player[v_submarine_recover_area_range] = 0;
    world::CInstance* manager = Spawn(assets::o_level_setup, 0, 0);
    tsl::Holder{manager}[t_ended] = 0;
    tsl::Holder{manager}[v_end_expedition] = tsl::Method(CountEnd, manager);
    m_manager = manager;
  }
  void TearDown() override {
    sprite::Sprites_Free();
    layer::RemoveRoomParticles();
    m_particle_owner.reset();
    GameTest::TearDown();
    m_renderer.reset();
  }
  void MakeSubmarine(double p_x = 300, double p_y = 200) {
    m_submarine =
        world::FindInstanceById(f_instance_create_depth(p_x, p_y, 0, assets::o_submarine_leave).Int());
  }
  Value Sub(const tsl::Variable& p_name) const { return tsl::Holder{m_submarine}[p_name]; }
  void SetSub(const tsl::Variable& p_name, const Value& p_value) {
    tsl::Holder{m_submarine}[p_name] = p_value;
  }
  Value Player(const tsl::Variable& p_name) const { return tsl::Holder{m_player}[p_name]; }
  void SetPlayer(const tsl::Variable& p_name, const Value& p_value) {
    tsl::Holder{m_player}[p_name] = p_value;
  }
  void Step(int p_frames = 1) {
    for (int frame = 0; frame < p_frames; ++frame)
      ASSERT_TRUE(world::PerformEventSafe(m_submarine, m_submarine, world::EventKind::Step, 0)) << frame;
  }
  // The submarine parked and usable, the player next to it.
  void Park() {
    MakeSubmarine();
    Step();
    SetPlayer(v_x, 300);
    SetPlayer(v_y, 200);
    SetPlayer(v_state, "swim"_s);
  }

  std::unique_ptr<gal_test::Renderer> m_renderer;
  wad::WadFile m_particles_file;
  world::CInstance* m_submarine = nullptr;
  world::CInstance* m_player = nullptr;
  world::CInstance* m_manager = nullptr;
  std::optional<layer::Particles> m_particle_owner;  // made in set-up, freed in tear-down
};

TEST_F(SubmarineLeaveTest, ARestartedDive_PlacesTheSubmarineWhereTheLastOneStoodOnlyWithBothCoordinates) {
  struct Case {
    double stored_x, stored_y, x, y;
  };
  for (const Case& c : {Case{500, 120, 500, 120}, Case{500, -1, 300, 200}}) {
    tsl::global[v_submarine_leave_x] = c.stored_x;
    tsl::global[v_submarine_leave_y] = c.stored_y;
    MakeSubmarine();
    EXPECT_EQ(Sub(v_x).Real(), c.x);
    EXPECT_EQ(Sub(v_y).Real(), c.y);
    EXPECT_EQ(Global(v_submarine_leave_x).Real(), -1);
    EXPECT_EQ(Global(v_submarine_leave_y).Real(), -1);
  }
}

TEST_F(SubmarineLeaveTest, WithoutAHubSubmarine_TheFirstStepLetsThePlayerOutAndParks) {
  tsl::global[v_level_was_restarted] = true;
  MakeSubmarine();
  EXPECT_EQ(Sub(v_bubble_delay_start).Real(), 0) << "a restarted dive shows its bubble at once";
  Step();
  EXPECT_DOUBLE_EQ(Sub(v_dir).Real(), 270.5);
  EXPECT_EQ(Value(Player(v_state)).Text(), "swim");
  EXPECT_TRUE(bool(Player(v_do_draw_self)));
  EXPECT_EQ(Player(v_x).Real(), 364);
  EXPECT_EQ(Player(v_y).Real(), 264);
  EXPECT_EQ(Sub(v_state).Text(), "interact");
}

TEST_F(SubmarineLeaveTest, WhileTheHubSubmarineIsThere_ThePlayerStaysInside) {
  Spawn(assets::o_submarine_travel, 0, 0);
  MakeSubmarine();
  Step(30);
  EXPECT_EQ(Sub(v_state).Text(), "move");
  EXPECT_EQ(Value(Player(v_state)).Text(), "cutscene");
  EXPECT_FALSE(bool(Sub(v_can_interact)()));
}

TEST_F(SubmarineLeaveTest, EarlyInTheGame_UsingItAsksFirst_OtherwiseTheDiveEndsAtOnce) {
  Park();
  EXPECT_TRUE(bool(Sub(v_can_interact)()));
  EXPECT_FALSE(bool(Sub(v_interact_on_hold))) << "a press early in the game";
  Sub(v_when_interact)();
  EXPECT_EQ(Sub(v_state).Text(), "confirm");
  EXPECT_EQ(Global(v_interactable_ui).Real(), Sub(v_id).Real());
  EXPECT_EQ(Sub(v_ui_spring_angle).Real(), 20);
  EXPECT_EQ(tsl::Holder{m_manager}[t_ended].Get().Real(), 0);
  // The cancel button closes it; a full inventory ends the dive without asking.
  Value(Sub(v_cancel_button)[v_action])();
  EXPECT_EQ(Sub(v_state).Text(), "interact");
  EXPECT_EQ(Global(v_interactable_ui).Real(), noone);
  SetPlayer(v_is_inventory_full, true);
  Sub(v_when_interact)();
  EXPECT_EQ(tsl::Holder{m_manager}[t_ended].Get().Real(), 1);
  EXPECT_EQ(tsl::Holder{m_manager}[v_timer_lerp_results].Get().Real(), 24);
  EXPECT_EQ(Value(Player(v_state)).Text(), "leave");
  EXPECT_EQ(Global(v_interactable_ui).Real(), noone) << "closed after the manager opened its results";
  EXPECT_EQ(Sub(v_delay_white).Real(), 24) << "the boarding flash";
  EXPECT_FALSE(bool(Sub(v_can_interact)())) << "never again once the player is leaving";
  // Past the first prestige, holding interact ends it.
  tsl::global[v_prestige_level] = 2;
  Step();
  EXPECT_TRUE(bool(Sub(v_interact_on_hold)));
}

TEST_F(SubmarineLeaveTest, TheOpenDialog_ClosesOnInteractWithKeysButNotWithAPadAndOnThePlayersDeath) {
  Park();
  Sub(v_open_ui)();
  tsl::Holder input(m_input);
  input[v_state] = 1;
  input[v_interact] = true;
  Step();
  EXPECT_EQ(Sub(v_state).Text(), "confirm") << "a pad's interact does not close it";
  input[v_interact] = false;
  SetPlayer(v_state, "dead"_s);
  Step();
  EXPECT_EQ(Sub(v_state).Text(), "interact");
  SetPlayer(v_state, "swim"_s);
  Sub(v_open_ui)();
  input[v_state] = 0;
  input[v_interact] = true;
  input[v_pause] = true;
  Step();
  EXPECT_EQ(Global(v_interactable_ui).Real(), noone);
  EXPECT_FALSE(bool(input[v_pause].Get()));
  EXPECT_FALSE(bool(input[v_interact].Get()));
}

TEST_F(SubmarineLeaveTest, TheRefillArea_TicksAtShrinkingIntervalsWhileThePlayerStaysInside) {
  SetPlayer(v_submarine_recover_area_range, 100);
  Park();
  SetPlayer(v_state, "dead"_s);  // no meter changes: the rhythm alone
  SetPlayer(v_x, 1000);
  Step();
  EXPECT_EQ(Sub(v_bubble_timer).Real(), 60) << "outside";
  SetPlayer(v_x, Sub(v_bubble_x));
  SetPlayer(v_y, Sub(v_bubble_y));
  std::vector<int> ticks;
  for (int step = 1; step <= 300; ++step) {
    const double before = Sub(v_bubble_timer).Real();
    Step();
    if (Sub(v_bubble_timer).Real() != before || (before == 15 && Sub(v_bubble_delay).Real() == 0))
      ticks.push_back(step);
    EXPECT_TRUE(bool(Player(v_oxygen_invulnerable))) << step;
  }
  ASSERT_GE(ticks.size(), 7u);
  EXPECT_EQ(std::vector<int>(ticks.begin(), ticks.begin() + 7),
            (std::vector<int>{61, 61 + 53, 61 + 53 + 45, 61 + 53 + 45 + 37, 61 + 53 + 45 + 37 + 29,
                              61 + 53 + 45 + 37 + 29 + 21, 61 + 53 + 45 + 37 + 29 + 21 + 16}));
}

TEST_F(SubmarineLeaveTest, WithAPad_TheButtonsAreChosenByLeftAndRightAndWrap) {
  Park();
  Sub(v_open_ui)();
  tsl::Holder input(m_input);
  input[v_state] = 1;
  input[v_enter_pressed] = false;
  const auto draw_both = [&] {
    for (int i = 0; i < 2; ++i) Sub(v_button_draw)(100 + 80 * i, 100, Value(Sub(v_buttons)).At(i), 1);
  };
  input[v_left_menu_pressed] = false;
  input[v_right_menu_pressed] = false;
  draw_both();
  EXPECT_TRUE(bool(Value(Sub(v_confirm_button)[v_is_selected]))) << "a button is selected at once";
  input[v_left_menu_pressed] = true;
  draw_both();
  EXPECT_TRUE(bool(Value(Sub(v_cancel_button)[v_is_selected]))) << "left on the first wraps to the last";
  EXPECT_FALSE(bool(Value(Sub(v_confirm_button)[v_is_selected])));
  EXPECT_FALSE(bool(input[v_left_menu_pressed].Get())) << "one move per press";
  input[v_right_menu_pressed] = true;
  draw_both();
  EXPECT_TRUE(bool(Value(Sub(v_confirm_button)[v_is_selected])));
  // The confirm input presses the selected button: the dive ends.
  input[v_enter_pressed] = true;
  draw_both();
  EXPECT_EQ(tsl::Holder{m_manager}[t_ended].Get().Real(), 1);
}

// A refill tick adds the recover share of each maximum to the oxygen when it is low and, with the
// all-tanks skill, to both tanks on every tick; only a tick that raised a low meter counts as a
// refill (the player's burst, squash, flash and invulnerability, and the tanks' meters' delays).
TEST_F(SubmarineLeaveTest, ARefillTick_FillsTheLowMetersAndShowsItOnlyWhenItDid) {
  struct Case {
    const char* name;
    const char* player_state;
    bool all_tanks;
    double oxygen, bubbles, plasma;                    // before, of maxima 100, 10 and 20
    double oxygen_after, bubbles_after, plasma_after;  // the tanks are clamped by the player's step
    bool refilled;
    bool bubbles_delay, plasma_delay;  // their meters' delays set to 24
  };
  const Case cases[] = {
      {"low oxygen", "swim", false, 50, 4, 5, 60, 4, 5, true, false, false},
      {"full oxygen", "swim", false, 100, 4, 5, 100, 4, 5, false, false, false},
      {"oxygen nearly full", "swim", false, 95, 4, 5, 100, 4, 5, true, false, false},
      {"full oxygen, low bubbles", "swim", true, 100, 4, 20, 100, 5, 22, true, true, false},
      {"everything full", "swim", true, 100, 10, 20, 100, 11, 22, false, false, false},
      {"all low", "swim", true, 50, 4, 5, 60, 5, 7, true, true, true},
      {"the player leaving", "leave", true, 50, 4, 5, 50, 4, 5, false, false, false},
      {"the player dead", "dead", false, 50, 4, 5, 50, 4, 5, false, false, false},
  };
  SetPlayer(v_submarine_recover_area_range, 100);
  SetPlayer(v_submarine_recover_amount, 0.1);
  SetPlayer(v_oxygen_change, tsl::Method(tsl_Script_anon_40_5_40_tsl_Object_par_player_Create_0, m_player));
  SetPlayer(v_oxygen_max, 100);
  SetPlayer(v_bubbles_max, 10);
  SetPlayer(v_plasma_max, 20);
  for (const Case& c : cases) {
    SetPlayer(v_submarine_recover_all_tanks, c.all_tanks);
    MakeSubmarine();
    Step();  // the skills read; the player still inside, outside the area
    SetPlayer(v_state, Value(c.player_state));
    SetPlayer(v_oxygen, c.oxygen);
    SetPlayer(v_bubbles, c.bubbles);
    SetPlayer(v_plasma, c.plasma);
    for (const tsl::Variable* cleared : {&v_delay_white, &v_delay_extra_invulnerability,
                                         &v_delay_bubbles_real, &v_delay_plasma_real, &v_invulnerable})
      SetPlayer(*cleared, 0);
    SetPlayer(v_springxscale, 1);
    SetPlayer(v_x, Sub(v_bubble_x));
    SetPlayer(v_y, Sub(v_bubble_y));
    SetSub(v_bubble_delay, Sub(v_bubble_timer));  // this step's is a tick
    Step();
    EXPECT_DOUBLE_EQ(Player(v_oxygen).Real(), c.oxygen_after) << c.name;
    EXPECT_DOUBLE_EQ(Player(v_bubbles).Real(), c.bubbles_after) << c.name;
    EXPECT_DOUBLE_EQ(Player(v_plasma).Real(), c.plasma_after) << c.name;
    EXPECT_EQ(Player(v_delay_white).Real(), c.refilled ? 12 : 0) << c.name;
    EXPECT_EQ(bool(Player(v_invulnerable)), c.refilled) << c.name;
    EXPECT_EQ(Player(v_delay_extra_invulnerability).Real(), c.refilled ? 60 : 0) << c.name;
    EXPECT_DOUBLE_EQ(Player(v_springxscale).Real(), c.refilled ? 1.15 : 1) << c.name;
    EXPECT_EQ(Player(v_delay_bubbles_real).Real(), c.bubbles_delay ? 24 : 0) << c.name;
    EXPECT_EQ(Player(v_delay_plasma_real).Real(), c.plasma_delay ? 24 : 0) << c.name;
    EXPECT_EQ(Sub(v_bubble_delay).Real(), 0) << c.name;
    f_instance_destroy(Sub(v_id));
  }
}

// The player's silhouette over the hull keeps one surface while the player is in range, frees it
// once the player has left, and is not drawn at all (nor its surface freed) during a cutscene.
TEST_F(SubmarineLeaveTest, TheSilhouette_KeepsItsSurfaceOnlyWhileThePlayerIsInRange) {
  const wad::WadFile shaders = LoadEmptyShaders();  // the mask shader
  Park();
  SetPlayer(v_sprite_index, assets::s_refill_area);  // 32 x 32
  SetPlayer(v_do_draw_self, true);
  for (const tsl::Variable* one : {&v_imagexscale, &v_imageyscale, &v_springxscale, &v_springyscale})
    SetPlayer(*one, 1);
  SetPlayer(v_imageangle, 0);
  tsl::global[v_in_cutscene] = false;
  tsl::global[v_dbg_hide_player] = false;
  const auto draw_end = [&] {
    ASSERT_TRUE(world::PerformEventSafe(m_submarine, m_submarine, world::EventKind::Draw, 73));
  };
  struct Case {
    double player_x;  // the submarine stands at 300, its range 80 about x - 4
    bool cutscene;
    bool surface;  // the silhouette's surface exists after the pass
    bool same;     // it is the surface the row before left
  };
  Value previous = -1;
  for (const Case& c :
       {Case{300, false, true, false}, Case{370, false, true, true}, Case{400, false, false, false},
        Case{300, false, true, false}, Case{400, true, true, true}, Case{400, false, false, false}}) {
    SetPlayer(v_x, c.player_x);
    tsl::global[v_in_cutscene] = c.cutscene;
    Step();
    draw_end();
    const Value surface = Sub(v_player_surface);
    EXPECT_EQ(bool(f_surface_exists(surface)), c.surface) << c.player_x << " " << c.cutscene;
    if (c.same) {
      EXPECT_EQ(surface.Real(), previous.Real())
          << "the surface is kept: " << c.player_x << " " << c.cutscene;
    }
    previous = surface;
  }
}

// The submarine with the audio engine on the silent device.
class SubmarineSoundTest : public SubmarineLeaveTest {
 protected:
  void SetUp() override {
    SubmarineLeaveTest::SetUp();
    m_audio.emplace();
  }
  void TearDown() override {
    SubmarineLeaveTest::TearDown();
    m_audio.reset();
  }
  std::optional<SilentAudio> m_audio;
};

// The moving sound starts once the submarine moves faster than 0.01 a step, starts again whenever
// it has ended while it still does, and stops once the speed falls to 0.01.
TEST_F(SubmarineSoundTest, TheMovingSound_PlaysWhileTheSubmarineMovesFasterThanAHundredth) {
  MakeSubmarine();
  SetSub(v_state, "interact"_s);  // parked: the speed stays where the test puts it
  SetSub(v_dir, 0);
  struct Case {
    double vel;
    bool end_it_first;  // the sound ended before the step
    bool playing;
    bool same_sound;  // the instance of the step before
  };
  Value before = -1;
  for (const Case& c :
       {Case{0.005, false, false, true}, Case{2, false, true, false}, Case{2, false, true, true},
        Case{2, true, true, false}, Case{0.01, false, false, false}}) {
    if (c.end_it_first) f_audio_stop_sound(Sub(v_submarine_moving_sound));
    SetSub(v_vel, c.vel);
    Step();
    const Value sound = Sub(v_submarine_moving_sound);
    EXPECT_EQ(sound != -1 && bool(f_audio_is_playing(sound)), c.playing) << c.vel << c.end_it_first;
    EXPECT_EQ(sound == before, c.same_sound) << c.vel << c.end_it_first;
    EXPECT_EQ(sound.Real() == -1, !c.playing) << "a stopped sound is forgotten";
    before = sound;
  }
}

}  // namespace
