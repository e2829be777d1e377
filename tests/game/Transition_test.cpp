// Room transitions: room_transition and the effect it creates, the parent's two phases around the
// room change (its resets, callback, sound hook and end), and each effect's pace and cover: the
// cut, the fade, the two irises and the square tiles, stepped as the runner steps them (End Step,
// then Draw GUI End) and their covers read back from a real frame.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include "runner/world/World.h"
#include "tests/gal/Gal_Fixture.h"
#include "tests/game/Builtin_Names.h"
#include "tests/game/Game_Fixture.h"
#include "tests/game/Silent_Audio.h"
#include "tests/game/Test_Colours.h"
#include "tests/world/Collision_Fixture.h"

namespace {

using namespace game::testing_support;
using tsl::Value;

inline constinit tsl::Function t_method{"method"};

// The calls of the test's callback built-in.
int g_callbacks = 0;
void CountCallback(script::RValue& r_result, script::VVObjectBase*, script::VVObjectBase*, int,
                   script::RValue*) {
  ++g_callbacks;
  script::RValueSetReal(&r_result, 0);
}
constexpr char kCallback[] = "transition_test_callback";

constexpr double kUiRed = 0x0000FF;

class TransitionTest : public GameTestOn<world::testing_support::CollisionTest> {
 protected:
  void SetUp() override {
    GameTestOn::SetUp();
    script::RegisterBuiltinFunction(kCallback, CountCallback, 0);
    int32_t index = -1;
    ASSERT_TRUE(script::FindFunctionIndexByName(kCallback, &index));
    m_callback_index = index;
    ASSERT_TRUE(tsl::ResolveNames({}, {&t_instance_exists, &t_method, &t_draw_clear, &t_is_method,
                                       &t_draw_get_colour, &t_draw_get_alpha})
                    .empty());
    g_callbacks = 0;
    // A real frame to draw on (llvmpipe); the tests that look at the covers draw every step.
    m_renderer = std::make_unique<gal_test::Renderer>("sdl");
    ASSERT_TRUE(m_renderer->Ready());
    ASSERT_TRUE(m_renderer->graphics->BeginFrame());
    LoadGame();
    LoadRooms();
    StartGame();
    // The GUI layer as the camera module lays it out for the test's frame.
    tsl::global[v_ui_width] = gal_test::kWidth;
    tsl::global[v_ui_height] = gal_test::kHeight;
    tsl::global[v_ui_scale] = 1;
    tsl::global[v_cam_x] = 0;
    tsl::global[v_cam_y] = 0;
  }
  void TearDown() override {
    script::GetRunState().pending_room_change = script::kNoRoomChange;
    world::RoomModuleFree();
    GameTestOn::TearDown();
    m_renderer.reset();
  }

  // The rooms 0 to 5 of the game (the logos, the title, the credits, the island, the first
  // shallows, the start-up room the controller goes to), empty.
  void LoadRooms() {
    world::RoomModuleInit();
    std::vector<std::optional<wad::RoomDesc>> rooms;
    for (const char* name :
         {"rm_logo", "rm_title", "rm_credits", "rm_main_island", "rm_shallows_01", "rm_start"}) {
      wad::RoomDesc room;
      room.name = name;
      rooms.emplace_back(room);
    }
    wad::WadWriter writer(17);
    wad::AddRooms(writer, rooms);
    m_rooms = writer.Finish();
    ASSERT_TRUE(m_rooms.Ok()) << m_rooms.error;
    const wad::ChunkPlace& chunk = m_rooms.chunks.front();
    platform::ByteReader file(m_rooms.bytes.data(), m_rooms.bytes.size());
    platform::ByteReader payload(m_rooms.bytes.data() + chunk.offset + 8, chunk.size);
    std::string error;
    ASSERT_TRUE(world::RoomChunkRead(payload, file, 17, true, &error)) << error;
    script::GetRunState().pending_room_change = script::kNoRoomChange;
    world::SetCurrentRoom(&m_room);  // instances are made in the fixture's room
  }
  // Each step draws the effect's cover too.
  void UseFrame() { m_draw = true; }

  Value CountingCallback() const { return t_method(undefined, m_callback_index); }
  // room_transition to the island with the effect p_object.
  world::CInstance* Start(int32_t p_object) {
    m_effect = Run(tsl_Script_room_transition, game::assets::rm_main_island, p_object);
    return world::FindInstanceById(m_effect.Int());
  }
  Value Effect(const tsl::Variable& p_name) const { return m_effect[p_name]; }
  void SetEffect(const tsl::Variable& p_name, const Value& p_value) const { m_effect[p_name] = p_value; }
  bool EffectExists() const { return bool(t_instance_exists(m_effect)); }
  bool ChangeRequested() const { return m_changes > 0; }

  // One step of the effect as the runner runs it: End Step, then (with a frame) Draw GUI End.
  void Step() {
    world::CInstance* effect = world::FindInstanceById(m_effect.Int());
    ASSERT_NE(effect, nullptr);
    ASSERT_TRUE(world::PerformEventSafe(effect, effect, world::EventKind::Step, 2));
    // The room changes at the end of the frame; the persistent effect goes on in the new room.
    int32_t& pending = script::GetRunState().pending_room_change;
    if (pending != script::kNoRoomChange) {
      m_changed_to = pending;
      ++m_changes;
      pending = script::kNoRoomChange;
    }
    if (m_draw && EffectExists()) Draw();
  }
  void Draw() {
    world::CInstance* effect = world::FindInstanceById(m_effect.Int());
    t_draw_clear(kUiRed);
    ASSERT_TRUE(world::PerformEventSafe(effect, effect, world::EventKind::Draw, 75));
  }
  // Steps until the room change is requested (the change itself: the step count), at most p_limit.
  int StepsToChange(int p_limit = 400) {
    for (int step = 1; step <= p_limit; ++step) {
      Step();
      if (ChangeRequested()) return step;
    }
    return -1;
  }
  // Steps until the effect is gone, at most p_limit.
  int StepsToEnd(int p_limit = 400) {
    for (int step = 1; step <= p_limit; ++step) {
      Step();
      if (!EffectExists()) return step;
    }
    return -1;
  }
  uint32_t Pixel(int32_t p_x, int32_t p_y) { return m_renderer->Pixel(p_x, p_y); }

  Value m_effect;
  int32_t m_callback_index = -1;
  wad::WadFile m_rooms;
  std::unique_ptr<gal_test::Renderer> m_renderer;
  bool m_draw = false;
  int m_changes = 0;
  int32_t m_changed_to = -1;
};

// --- room_transition and the parent ---------------------------------------------------------------

TEST_F(TransitionTest, RoomTransition_GivesTheEffectItsDestinationDefaultsAndCallback) {
  Start(game::assets::o_transition_none);
  EXPECT_EQ(Effect(v_destination), game::assets::rm_main_island);
  EXPECT_TRUE(bool(Effect(v_do_play_sound_in)));
  EXPECT_TRUE(bool(Effect(v_do_play_sound_out)));
  EXPECT_TRUE(bool(t_is_method(Effect(v_when_change))));
  EXPECT_TRUE(bool(Global(v_transitioning)));
  EXPECT_FALSE(ChangeRequested()) << "nothing changes before the effect's first End Step";

  m_effect =
      Run(tsl_Script_room_transition, noone, game::assets::o_transition_fade, undefined, false, undefined);
  EXPECT_FALSE(bool(Effect(v_do_play_sound_in)));
  EXPECT_TRUE(bool(Effect(v_do_play_sound_out))) << "undefined counts as missing";
  EXPECT_EQ(Effect(v_destination), noone);
}

TEST_F(TransitionTest, TheCut_ChangesRoomWithItsResetsAndCallbackInItsFirstStepAndEndsInItsSecond) {
  Start(game::assets::o_transition_none);
  SetEffect(v_when_change, CountingCallback());
  tsl::global[v_pause] = true;
  tsl::global[v_all_inventories] =
      Parse(R"({"player":{"slot_number":2,"slots":[{"jellyfish":{"quantity":3},"text_quantity":0,)"
            R"("show_quantity":0},)"
            R"({"jellyfish":{"quantity":5},"text_quantity":1,"show_quantity":1},)"
            R"({"jellyfish":{"quantity":7},"text_quantity":2,"show_quantity":2}]}})");
  Step();
  EXPECT_EQ(m_changes, 1);
  EXPECT_EQ(m_changed_to, 3) << "room_goto(rm_main_island)";
  EXPECT_EQ(g_callbacks, 1);
  EXPECT_TRUE(bool(Global(v_in_game)));
  EXPECT_FALSE(bool(Global(v_pause))) << "all_reset ran";
  EXPECT_FALSE(bool(Effect(v_transition)));
  EXPECT_TRUE(bool(Global(v_transitioning)));
  EXPECT_EQ(Canonical(t_variable_struct_get(Global(v_all_inventories), "player")[v_slots]),
            Canonical(Parse(R"([{"jellyfish":{"quantity":3},"show_quantity":3,"text_quantity":3},)"
                            R"({"jellyfish":{"quantity":5},"show_quantity":5,"text_quantity":5},)"
                            R"({"jellyfish":{"quantity":7},"show_quantity":2,"text_quantity":2}])")))
      << "the shown counts of the slots below slot_number are level with the real ones";
  Step();
  EXPECT_FALSE(EffectExists());
  EXPECT_FALSE(bool(Global(v_transitioning)));
  EXPECT_EQ(g_callbacks, 1);
}

TEST_F(TransitionTest, TheSkipSwitch_ChangesFinishesAndPlaysTheOpeningHookInOneStep) {
  Start(game::assets::o_transition_fade);
  SetEffect(v_when_change_sound, CountingCallback());
  tsl::global[v_debug_cheats][v_skip_transition] = true;
  Step();
  EXPECT_TRUE(ChangeRequested());
  EXPECT_FALSE(EffectExists());
  EXPECT_FALSE(bool(Global(v_transitioning)));
  EXPECT_EQ(g_callbacks, 1) << "the opening hook";
}

TEST_F(TransitionTest, TheOpeningHook_RunsOnceAtTheFirstOpeningStepBelowFullCoverAndNeverWhenSilenced) {
  for (const bool sound_out : {true, false}) {
    g_callbacks = 0;
    m_effect = Run(tsl_Script_room_transition, game::assets::rm_main_island, game::assets::o_transition_fade,
                   undefined, true, sound_out);
    SetEffect(v_when_change_sound, CountingCallback());
    ASSERT_EQ(StepsToChange(), 40);
    EXPECT_EQ(g_callbacks, 0) << "not in the step of the change";
    Step();
    EXPECT_EQ(g_callbacks, sound_out ? 1 : 0);
    EXPECT_EQ(StepsToEnd(), 39);
    EXPECT_EQ(g_callbacks, sound_out ? 1 : 0);
    m_changes = 0;
  }
}

TEST_F(TransitionTest, TwoTransitions_TheFirstToFinishClearsTheFlag) {
  m_effect = Run(tsl_Script_room_transition, game::assets::rm_main_island, game::assets::o_transition_none);
  const Value cut = m_effect;
  const Value fade =
      Run(tsl_Script_room_transition, game::assets::rm_main_island, game::assets::o_transition_fade);
  Step();
  Step();
  EXPECT_FALSE(bool(t_instance_exists(cut)));
  EXPECT_TRUE(bool(t_instance_exists(fade)));
  EXPECT_FALSE(bool(Global(v_transitioning)));
}

// --- Each effect's pace ---------------------------------------------------------------------------

TEST_F(TransitionTest, TheFade_Takes40StepsEachWayAt0025AStep) {
  Start(game::assets::o_transition_fade);
  tsl::global[v_aberration] = 1;
  Step();
  EXPECT_NEAR(Global(v_aberration).Real(), 0.92, 1e-9) << "8% of the aberration goes each step";
  EXPECT_NEAR(Effect(v_progress).Real(), 0.025, 1e-9);
  m_changes = 0;
  Start(game::assets::o_transition_fade);
  EXPECT_EQ(StepsToChange(), 40);
  EXPECT_DOUBLE_EQ(Effect(v_progress).Real(), 1);
  Step();
  EXPECT_NEAR(Effect(v_progress).Real(), 0.975, 1e-9);
  EXPECT_EQ(StepsToEnd(), 39);
}

TEST_F(TransitionTest, TheSquare_Closes32StepsHolds10AndOpens32) {
  Start(game::assets::o_transition_square);
  EXPECT_EQ(StepsToChange(), 32);
  for (int step = 0; step < 10; ++step) {
    Step();
    EXPECT_DOUBLE_EQ(Effect(v_progress).Real(), 1) << "hold step " << step;
  }
  EXPECT_EQ(StepsToEnd(), 32);
}

TEST_F(TransitionTest, TheCircle_ChangesAtFullCoverThenStaysBlack29StepsBeforeOpening) {
  Start(game::assets::o_transition_circle);
  const int change = StepsToChange();
  ASSERT_GT(change, 1);
  EXPECT_DOUBLE_EQ(Effect(v_progress).Real(), 1);
  EXPECT_EQ(Effect(v_delay_out).Real(), 1) << "the step of the change counts the hold";
  int black = 0;
  for (; black < 100; ++black) {
    Step();
    if (Effect(v_progress).Real() < 1) break;
  }
  EXPECT_EQ(black, 29);
  EXPECT_GT(StepsToEnd(), 1);
}

TEST_F(TransitionTest, TheCircle_HoldsTheScreenBlackWhileTheIslandSimulates) {
  Start(game::assets::o_transition_circle);
  ASSERT_GT(StepsToChange(), 1);
  tsl::global[v_is_simulating] = true;
  for (int step = 0; step < 60; ++step) Step();
  EXPECT_DOUBLE_EQ(Effect(v_progress).Real(), 1);
  EXPECT_EQ(Effect(v_delay_out).Real(), 1) << "the hold does not count while simulating";
  tsl::global[v_is_simulating] = false;
  int black = 0;
  for (; black < 100; ++black) {
    Step();
    if (Effect(v_progress).Real() < 1) break;
  }
  EXPECT_EQ(black, 29);
}

TEST_F(TransitionTest, TheCircleEnd_WaitsNinetyFramesAndTheWindowsShrinkingBeforeTheChange) {
  UseFrame();
  Start(game::assets::o_transition_circle_end);
  int covered_at = -1;
  for (int step = 1; step < 400 && !ChangeRequested(); ++step) {
    Step();
    if (covered_at < 0 && Effect(v_progress).Real() >= 1) covered_at = step;
  }
  ASSERT_TRUE(ChangeRequested());
  EXPECT_LE(Effect(v_player_circle_lerp).Real(), 0.001);
  EXPECT_EQ(Effect(v_player_circle_delay).Real(), -32)
      << "90 frames of waiting, 31 of shrinking, the frame of the change";
  EXPECT_GT(covered_at, 0);
}

// In every step of both phases, in the old room and the new, the lowered music, the lowered sounds
// and the aberration each lose 8% of what is left (the change's resets clear them, so the opening
// phase starts them afresh).
TEST_F(TransitionTest, TheParent_EasesTheLoweredSoundsAndTheAberrationBackInBothPhases) {
  Start(game::assets::o_transition_fade);
  const struct {
    const tsl::Variable* name;
    double start;
  } eased[] = {{&v_game_music_lowered, 0.5}, {&v_game_sfx_lowered, 0.25}, {&v_aberration, 1}};
  constexpr int kChange = 40;
  for (int step = 1; step <= kChange + 20; ++step) {
    if (step == 1 || step == kChange + 1)
      for (const auto& e : eased) tsl::global[*e.name] = e.start;
    Step();
    ASSERT_EQ(ChangeRequested(), step >= kChange) << step;
    if (step == kChange) continue;
    const int eased_steps = step < kChange ? step : step - kChange;
    for (const auto& e : eased)
      EXPECT_NEAR(Global(*e.name).Real(), e.start * std::pow(0.92, eased_steps), 1e-9)
          << step << " " << e.start;
  }
}

// A GUI made larger or of another scale during the iris resizes its surface at the next draw, to
// the GUI's size plus one pixel of its scale.
TEST_F(TransitionTest, TheCircle_ResizesItsSurfaceWithTheGui) {
  UseFrame();
  Start(game::assets::o_transition_circle);
  const struct {
    double width, height, scale;
  } guis[] = {{64, 32, 1}, {128, 72, 1}, {128, 72, 0.5}, {64, 32, 4}};
  for (const auto& gui : guis) {
    tsl::global[v_ui_width] = gui.width;
    tsl::global[v_ui_height] = gui.height;
    tsl::global[v_ui_scale] = gui.scale;
    Draw();
    EXPECT_DOUBLE_EQ(Effect(v_surfw).Real(), gui.width + 1 / gui.scale);
    EXPECT_DOUBLE_EQ(Effect(v_surfh).Real(), gui.height + 1 / gui.scale);
    EXPECT_EQ(f_surface_get_width(Effect(v_surf)).Int(), int32_t(gui.width + 1 / gui.scale)) << gui.scale;
    EXPECT_EQ(f_surface_get_height(Effect(v_surf)).Int(), int32_t(gui.height + 1 / gui.scale)) << gui.scale;
  }
}

// --- The covers on a real frame: start, middle and end of each phase ------------------------------

TEST_F(TransitionTest, TheCircle_CoverIsADiscFromTheCentreAndTheOpeningAHoleFromTheCentre) {
  UseFrame();
  Start(game::assets::o_transition_circle);
  const int32_t cx = gal_test::kWidth / 2, cy = gal_test::kHeight / 2;
  const struct {
    bool closing;
    double progress;
    uint32_t centre, near_edge, corner;
  } cases[] = {
      {true, 0, kPixelRed, kPixelRed, kPixelRed},         // closing, start: nothing covered
      {true, 0.5, kPixelBlack, kPixelRed, kPixelRed},     // middle: a disc of a quarter of the radius
      {true, 1, kPixelBlack, kPixelBlack, kPixelBlack},   // end: all covered
      {false, 1, kPixelBlack, kPixelBlack, kPixelBlack},  // opening, start: all covered
      {false, 0.5, kPixelRed, kPixelRed, kPixelBlack},    // middle: a hole that leaves the corners black
      {false, 0, kPixelRed, kPixelRed, kPixelRed},        // end: all clear
  };
  for (const auto& row : cases) {
    SetEffect(v_transition, row.closing);
    SetEffect(v_progress, row.progress);
    Draw();
    EXPECT_EQ(Pixel(cx, cy), row.centre) << row.closing << " " << row.progress;
    EXPECT_EQ(Pixel(cx + 20, cy), row.near_edge) << row.closing << " " << row.progress;
    EXPECT_EQ(Pixel(0, 0), row.corner) << row.closing << " " << row.progress;
  }
  // The disc's edge in the middle of the closing: radius 45.25 x 0.25 from the surface's centre.
  SetEffect(v_transition, true);
  SetEffect(v_progress, 0.5);
  Draw();
  EXPECT_EQ(Pixel(cx + 9, cy), kPixelBlack);
  EXPECT_EQ(Pixel(cx + 13, cy), kPixelRed);
}

// The square's Draw GUI End lays its grid of animated tiles over the GUI in every step, closing
// and opening, at the pace it keeps without drawing.
TEST_F(TransitionTest, TheSquare_DrawsItsGridInEveryStepOfBothPhases) {
  constexpr int32_t kTileFrames = 8;
  for (int32_t index = sprite::SpriteCount(); index <= game::assets::s_transition_square;
       index = sprite::SpriteCount()) {
    SpriteShape shape{.width = 32, .height = 32};
    if (index == game::assets::s_transition_square) shape.frames = kTileFrames;
    ASSERT_EQ(AddSprite(shape), index);
  }
  UseFrame();
  Start(game::assets::o_transition_square);
  EXPECT_EQ(StepsToChange(), 32);
  EXPECT_EQ(StepsToEnd(), 10 + 32) << "the hold, then the opening";
}

TEST_F(TransitionTest, TheFade_CoversTheGuiAtItsProgressAndLeavesTheDrawStateWhite) {
  UseFrame();
  Start(game::assets::o_transition_fade);
  for (const double progress : {0.0, 0.5, 1.0}) {
    SetEffect(v_progress, progress);
    Draw();
    const uint32_t red = Pixel(10, 10) & 0xFF;
    EXPECT_NEAR(double(red), 255 * (1 - progress), 2) << progress;
    EXPECT_EQ(Pixel(10, 10) & 0xFFFF00, 0u) << progress;
  }
  EXPECT_EQ(t_draw_get_colour().Real(), 16777215);
  EXPECT_DOUBLE_EQ(t_draw_get_alpha().Real(), 1);
}

TEST_F(TransitionTest, TheCircles_FreeTheirSurfaceWhenDestroyed) {
  UseFrame();
  Start(game::assets::o_transition_circle);
  Draw();
  const Value surface = Effect(v_surf);
  ASSERT_TRUE(bool(f_surface_exists(surface)));
  f_instance_destroy(m_effect);
  EXPECT_FALSE(bool(f_surface_exists(surface)));
}

// --- The submarine effects' pace -----------------------------------------------------------------

TEST_F(TransitionTest, TheSubmarineLeave_ChangesAtFullCoverAndOpensFourStepsAfterTheSubmarineArrived) {
  Start(game::assets::o_transition_submarine_leave);
  EXPECT_EQ(StepsToChange(), 31);
  for (int step = 0; step < 50; ++step) Step();
  EXPECT_DOUBLE_EQ(Effect(v_progress).Real(), 1) << "held while the submarine drives in";
  EXPECT_EQ(Effect(v_delay_out).Real(), 0);
  SetEffect(v_is_animating, false);
  for (int step = 0; step < 4; ++step) {
    Step();
    EXPECT_DOUBLE_EQ(Effect(v_progress).Real(), 1) << step;
  }
  Step();
  EXPECT_NEAR(Effect(v_progress).Real(), 0.99, 1e-9);
  EXPECT_EQ(StepsToEnd(), 28) << "29 falling steps in all";
  EXPECT_FALSE(bool(Global(v_transitioning)));
}

TEST_F(TransitionTest, TheSubmarineTravel_WaitsCoversHoldsAndRevealsAfterTheSimulation) {
  Start(game::assets::o_transition_submarine_travel);
  for (int step = 0; step < 30; ++step) Step();
  EXPECT_DOUBLE_EQ(Effect(v_progress).Real(), 0) << "30 steps of waiting";
  Step();
  EXPECT_NEAR(Effect(v_progress).Real(), 0.001, 1e-12);
  EXPECT_EQ(StepsToChange(), 60) << "the change in the 91st step";
  EXPECT_EQ(Effect(v_delay_out).Real(), 1);
  tsl::global[v_is_simulating] = true;
  for (int step = 0; step < 20; ++step) Step();
  EXPECT_EQ(Effect(v_delay_out).Real(), 1) << "nothing counts while the level simulates";
  tsl::global[v_is_simulating] = false;
  for (int step = 0; step < 7; ++step) {
    Step();
    EXPECT_DOUBLE_EQ(Effect(v_progress).Real(), 1) << step;
  }
  Step();
  EXPECT_NEAR(Effect(v_progress).Real(), 0.99, 1e-9);
  EXPECT_EQ(StepsToEnd(), 28);
}

// The effects' sounds, on the audio engine's silent device, whose clock stands still: a sound once
// played is heard until the sounds are stopped.
class TransitionSoundTest : public TransitionTest {
 protected:
  void SetUp() override {
    TransitionTest::SetUp();
    m_audio.emplace();
    ASSERT_TRUE(tsl::ResolveNames({}, {&t_audio_is_playing, &t_audio_stop_all}).empty());
  }
  bool Heard(int32_t p_sound) { return bool(t_audio_is_playing(p_sound)); }
  std::optional<SilentAudio> m_audio;
};

// Each submarine effect plays its own pair of sounds: the travel its cover sound once the cover is
// half closed (its 53rd step) and its reveal sound in its first falling step, the leave the
// circle's cover sound in its first step and the circle's reveal sound; neither plays the other's.
TEST_F(TransitionSoundTest, EachSubmarineEffectPlaysItsOwnCoverAndRevealSounds) {
  struct Case {
    int32_t effect;
    int32_t cover, reveal;
    int cover_step;
    int32_t not_cover, not_reveal;
  };
  for (const Case& c :
       {Case{o_transition_submarine_travel, snd_transition_submarine_close, snd_transition_submarine_open, 53,
             snd_transition_circle_close, snd_transition_circle_open},
        Case{o_transition_submarine_leave, snd_transition_circle_close, snd_transition_circle_open, 1,
             snd_transition_submarine_close, snd_transition_submarine_open}}) {
    SCOPED_TRACE(c.effect);
    t_audio_stop_all();
    m_changes = 0;  // the change the previous case requested
    Start(c.effect);
    for (int step = 1; step < c.cover_step; ++step) Step();
    EXPECT_FALSE(Heard(c.cover));
    Step();
    EXPECT_TRUE(Heard(c.cover));
    ASSERT_GT(StepsToChange(), 0);
    SetEffect(v_is_animating, false);  // the leave's submarine has arrived
    for (int step = 0; bool(Effect(v_progress) >= 1); ++step) {
      ASSERT_LT(step, 60) << "the reveal begins";
      EXPECT_FALSE(Heard(c.reveal));
      Step();
    }
    EXPECT_TRUE(Heard(c.reveal));
    ASSERT_GT(StepsToEnd(), 0);
    EXPECT_FALSE(Heard(c.not_cover));
    EXPECT_FALSE(Heard(c.not_reveal));
  }
}

// The iris, the iris that ends on the player, the square, the fade and the cut: each plays its own
// closing sound by the change and its own opening sound by its end, and no other transition sound;
// with both sound flags false none plays at all.
TEST_F(TransitionSoundTest, EachEffectPlaysOnlyItsOwnSoundsAndNoneWhenSilenced) {
  constexpr int32_t kNone = -1;
  const int32_t every_sound[] = {snd_transition_circle_end_close, snd_transition_circle_close,
                                 snd_transition_circle_open,      snd_transition_square_close,
                                 snd_transition_square_open,      snd_transition_submarine_close,
                                 snd_transition_submarine_open};
  const struct {
    int32_t effect;
    int32_t closing, opening;
  } cases[] = {
      {o_transition_circle, snd_transition_circle_close, snd_transition_circle_open},
      {o_transition_circle_end, snd_transition_circle_end_close, snd_transition_circle_open},
      {o_transition_square, snd_transition_square_close, snd_transition_square_open},
      {o_transition_fade, kNone, kNone},
      {o_transition_none, kNone, kNone},
  };
  for (int32_t index = sprite::SpriteCount(); index <= game::assets::s_transition_square;
       index = sprite::SpriteCount())
    ASSERT_EQ(AddSprite(SpriteShape{.width = 32, .height = 32, .frames = 8}), index);
  UseFrame();  // the iris that ends on the player allows its change from its Draw GUI End
  auto heard_only = [&](const std::vector<int32_t>& p_sounds) {
    for (const int32_t sound : every_sound) {
      const bool expected = std::find(p_sounds.begin(), p_sounds.end(), sound) != p_sounds.end();
      EXPECT_EQ(Heard(sound), expected) << "sound " << sound;
    }
  };
  for (const auto& c : cases) {
    for (const bool sounds : {true, false}) {
      SCOPED_TRACE(testing::Message()
                   << "effect " << c.effect << (sounds ? " with" : " without") << " sounds");
      t_audio_stop_all();
      m_changes = 0;
      m_effect =
          Run(tsl_Script_room_transition, game::assets::rm_main_island, c.effect, undefined, sounds, sounds);
      ASSERT_GT(StepsToChange(), 0);
      const bool audible = sounds && c.closing != kNone;
      heard_only(audible ? std::vector<int32_t>{c.closing} : std::vector<int32_t>{});
      ASSERT_GT(StepsToEnd(), 0);
      heard_only(audible ? std::vector<int32_t>{c.closing, c.opening} : std::vector<int32_t>{});
    }
  }
}

}  // namespace
