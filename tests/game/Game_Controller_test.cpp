// The controller's upkeep and the outside services: achievements, the presence line, the
// services' start-up, the hit-stops and the in-game clock, screenshots, pausing on focus loss and
// on the pause action, the pause menu's hold, and the held particle systems.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "runner/layer/Layer.h"
#include "tests/gal/Gal_Fixture.h"
#include "tests/game/Builtin_Names.h"
#include "tests/game/Game_Fixture.h"
#include "tests/host/Log_Capture.h"

namespace {

using namespace game::testing_support;
using tsl::Value;

// This handle and the three after it carry only a name until SetUp passes their addresses to
// ResolveNames. A call before that has no built-in behind it, so a new handle must also be added
// to the list there.
inline constinit tsl::Function t_window_set_size{"window_set_size"};
inline constinit tsl::Function t_window_get_showborder{"window_get_showborder"};
inline constinit tsl::Function t_display_get_width{"display_get_width"};
inline constinit tsl::Function t_display_get_height{"display_get_height"};

// Tests write the globals with Set, fire single events on m_control, then read back the globals
// and the recorded m_services calls. Nothing runs between those events unless a test asks for it,
// so each expected value can be counted in steps.
class GameControllerTest : public GameTest {
 protected:
  // The runner's variables: the window checks resize the application surface.
  GameControllerTest() { m_runner_variables = true; }
  // The order matters: the names are resolved and the renderer exists before LoadGame and
  // StartGame run any game code. A non-empty result from ResolveNames is a failure, and the fatal
  // assertion then leaves this function before the game is started.
  void SetUp() override {
    GameTest::SetUp();
    ASSERT_TRUE(tsl::ResolveNames({}, {&t_instance_number, &t_window_set_size, &t_window_get_showborder,
                                       &t_display_get_width, &t_display_get_height})
                    .empty());
    // The headless device: screenshots have a renderer to ask, and no pixels.
    m_renderer = std::make_unique<gal_test::Renderer>("null");
    LoadGame();
    StartGame();
  }
  // The renderer goes last, so it is still there while the base class takes the game down. When
  // SetUp stopped early the pointer is null, and reset does nothing.
  void TearDown() override {
    GameTest::TearDown();
    m_renderer.reset();
  }
  // Step events are told apart by their second number: 1 is Begin Step, 2 is End Step and 0 the
  // plain Step used for the cursor. A fatal assertion in these helpers leaves only the helper, so
  // the calling test runs on after the failure is recorded.
  void BeginStep() { ASSERT_TRUE(world::PerformEventSafe(m_control, m_control, world::EventKind::Step, 1)); }
  void EndStep() { ASSERT_TRUE(world::PerformEventSafe(m_control, m_control, world::EventKind::Step, 2)); }
  // One whole step of the two instances: input, Begin Steps, the asynchronous phase, End Step.
  void Step() {
    // Frame comes first so that key messages posted before the call are already taken in when the
    // controller's Begin Step looks at them.
    Frame();
    BeginStep();
    EndStep();
  }
  static double PauseMenus() { return t_instance_number(game::assets::o_pause).Real(); }
  static void Set(const tsl::Variable& p_name, const Value& p_value) { tsl::global[p_name] = p_value; }

  std::unique_ptr<gal_test::Renderer> m_renderer;
};

// --- Achievements ----------------------------------------------------------------------------------

TEST_F(GameControllerTest, Achievements_WithTheStoreOffAskNothing) {
  Set(v_steam, false);
  // The game's start has already recorded service calls, so the list is emptied before anything is
  // compared with it.
  m_services.calls.clear();
  // With the store off the answer is -1, which differs from the 0 of a locked achievement: a
  // caller can tell "not asked" from "not unlocked".
  EXPECT_EQ(Run(tsl_Script_get_achievement, "ACH_WAVE").Real(), -1);
  EXPECT_EQ(Run(tsl_Script_has_all_achievements).Real(), -1);
  Run(tsl_Script_set_achievement, "ACH_WAVE");
  Run(tsl_Script_reset_achievement, "ACH_WAVE");
  EXPECT_TRUE(m_services.calls.empty());
}

TEST_F(GameControllerTest, Achievements_TheLastRegularOneGrantsTheAllAchievementsOne) {
  Set(v_steam, true);
  const Value ids = Global(v_all_achievements);
  ASSERT_EQ(ids.Length(), 12);
  EXPECT_EQ(ids.At(0).Text(), "ACH_DEPTH_01");
  EXPECT_EQ(ids.At(11).Text(), "ACH_ALL_SKILLS");
  // The loop stops at 11 on purpose. Index 11, ACH_ALL_SKILLS, stays locked, so granting it is
  // what completes the list below.
  for (int32_t i = 0; i < 11; ++i) m_services.unlocked.insert(ids.At(i).Text());

  m_services.calls.clear();
  Run(tsl_Script_set_achievement, "ACH_WAVE");
  EXPECT_EQ(m_services.calls, std::vector<std::string>{"steam_get_achievement ACH_WAVE"})
      << "already unlocked";

  m_services.calls.clear();
  Run(tsl_Script_set_achievement, "ACH_ALL_SKILLS");
  // One question is for the id itself, which is still locked, and twelve come from the walk over
  // the list after it is granted; no early stop happens, since all twelve are now unlocked. The
  // grant of ACH_ALL_ACHIEVEMENTS asks nothing first, or the count would be 14.
  EXPECT_EQ(m_services.Of("steam_get_achievement").size(), 13u) << "the id, then the twelve of the list";
  EXPECT_EQ(m_services.Of("steam_set_achievement"),
            (std::vector<std::string>{"steam_set_achievement ACH_ALL_SKILLS",
                                      "steam_set_achievement ACH_ALL_ACHIEVEMENTS"}));

  m_services.unlocked.erase("ACH_DEPTH_02");
  m_services.calls.clear();
  // Real() gives a double, and any value but 0 is true to C++. The check therefore also rejects
  // the -1 of a store that is off.
  EXPECT_FALSE(Run(tsl_Script_has_all_achievements).Real());
  // The first id is unlocked and the second, just erased, is locked, so the walk ends after two
  // questions out of twelve.
  EXPECT_EQ(m_services.calls.size(), 2u) << "stops at the first locked id";
  Run(tsl_Script_reset_achievement, "ACH_DEPTH_01");
  EXPECT_EQ(m_services.Of("steam_clear_achievement"),
            std::vector<std::string>{"steam_clear_achievement ACH_DEPTH_01"});
  Run(tsl_Script_reset_achievement, "ACH_DEPTH_02");
  // The calls are not emptied between the two resets, so a count still at 1 is the earlier clear
  // of ACH_DEPTH_01 and nothing new.
  EXPECT_EQ(m_services.Of("steam_clear_achievement").size(), 1u) << "a locked one is not cleared";
}

// --- Platform services and the presence line -------------------------------------------------------

TEST_F(GameControllerTest, PlatformStart_StartsTheServicesOnlyOnThePcAndSendsTheStartTimeAnyway) {
  // The runner's stand-ins answer "not available": both flags end false, the start time was sent.
  EXPECT_FALSE(bool(Global(v_steam)));
  EXPECT_FALSE(bool(Global(v_discord)));
  EXPECT_EQ(m_services.Of("steam_initialised").size(), 1u);
  // The size is asserted fatally for the timestamps below because element 0 is read next; an empty
  // list would make that read invalid.
  ASSERT_EQ(m_services.Of("np_initdiscord").size(), 1u);
  ASSERT_EQ(m_services.Of("np_setpresence_timestamps").size(), 1u);
  EXPECT_NE(m_services.Of("np_setpresence_timestamps")[0].find(" 0 1"), std::string::npos);

  // v_steam is both a request and a result. Off the PC it ends false and neither service is asked.
  // On the PC a false value keeps the store from being asked even though it would answer, as in
  // the second row. The third row shows the start time going out although the presence service
  // does not come up.
  const struct {
    bool pc, steam_before, store_running, presence_running;
    bool steam, discord;
    size_t store_asked, presence_asked;
  } cases[] = {{false, true, true, true, false, false, 0, 0},
               {true, false, true, true, false, true, 0, 1},
               {true, true, true, false, true, false, 1, 1}};
  for (const auto& row : cases) {
    // Everything the load script reads is put in place before it runs, and the record is emptied
    // so that the counts belong to this row alone.
    m_services.calls.clear();
    m_services.store_running = row.store_running;
    m_services.presence_running = row.presence_running;
    Set(v_is_platform_pc, row.pc);
    Set(v_steam, row.steam_before);
    Run(tsl_Script_platforms_scr_load);
    EXPECT_EQ(bool(Global(v_steam)), row.steam) << row.pc << row.steam_before;
    EXPECT_EQ(bool(Global(v_discord)), row.discord) << row.pc << row.steam_before;
    EXPECT_EQ(m_services.Of("steam_initialised").size(), row.store_asked);
    EXPECT_EQ(m_services.Of("np_initdiscord").size(), row.presence_asked);
    EXPECT_EQ(m_services.Of("np_setpresence_timestamps").size(), row.presence_asked);
  }
}

TEST_F(GameControllerTest, Presence_IsSentOnceAfterAChangeWithThePrestigeLine) {
  Set(v_discord, false);
  Run(tsl_Script_discord_rp_update_info, "ds_glacial");
  EXPECT_FALSE(bool(Global(v_discord_rp_update))) << "the service is off";
  EXPECT_EQ(Canonical(Global(v_discord_rp_info)),
            R"({"details_text":"","large_image":"","small_image":"","title_text":""})");

  Set(v_discord, true);
  // The second argument names the large image. It stays in v_discord_rp_info when a later call
  // leaves it out, which is why the prestige rows below, called with a title only, still expect
  // ds_main_menu as their image.
  Run(tsl_Script_discord_rp_update_info, "ds_main_menu", "ds_main_menu");
  EXPECT_EQ(Canonical(Global(v_discord_rp_info)),
            R"({"details_text":"","large_image":"ds_main_menu","small_image":"ds_small_icon",)"
            R"("title_text":"ds_main_menu"})");
  m_services.calls.clear();
  // The record holds the title as a key, and the send turns it into its display text, while the
  // image keys go out unchanged. The word undefined sits where the prestige line appears in the
  // rows further down.
  BeginStep();
  EXPECT_EQ(m_services.Of("np_setpresence"),
            std::vector<std::string>{
                "np_setpresence Snoozing out in the main menu undefined ds_main_menu ds_small_icon"});
  EXPECT_FALSE(bool(Global(v_discord_rp_update)));
  // The first step lowered v_discord_rp_update, so this one must tick the service without sending:
  // one np_setpresence but two np_update calls over the two steps.
  BeginStep();
  EXPECT_EQ(m_services.Of("np_setpresence").size(), 1u) << "one send per request";
  EXPECT_EQ(m_services.Of("np_update").size(), 2u) << "a tick every step";

  // The rows cover the edges of the prestige text: 3 is padded to two digits, 10 and 12 are
  // printed as they are, and 13 is the first level tried here that reads Max.
  const struct {
    double prestige;
    const char* details;
  } levels[] = {{3, "- Prestige 03"}, {10, "- Prestige 10"}, {12, "- Prestige 12"}, {13, "- Prestige Max"}};
  for (const auto& level : levels) {
    Set(v_prestige_level, level.prestige);
    Run(tsl_Script_discord_rp_update_info, "ds_glacial");
    m_services.calls.clear();
    BeginStep();
    EXPECT_EQ(m_services.Of("np_setpresence"),
              std::vector<std::string>{std::string("np_setpresence Reaching glacial depths ") +
                                       level.details + " ds_main_menu ds_small_icon"});
  }
}

TEST_F(GameControllerTest, GameEnd_ClearsThePresenceThenShutsTheStoreDown) {
  Set(v_discord, true);
  Set(v_steam, true);
  m_services.calls.clear();
  // Other event 3 is the game's end. The whole list is compared, so the order is checked as well:
  // the presence is cleared before the store is shut down. With both flags off the same event
  // calls neither service.
  ASSERT_TRUE(world::PerformEventSafe(m_control, m_control, world::EventKind::Other, 3));
  EXPECT_EQ(m_services.calls, (std::vector<std::string>{"np_clearpresence", "steam_shutdown"}));
  Set(v_discord, false);
  Set(v_steam, false);
  m_services.calls.clear();
  ASSERT_TRUE(world::PerformEventSafe(m_control, m_control, world::EventKind::Other, 3));
  EXPECT_TRUE(m_services.calls.empty());
}

// --- Clock and hit-stops ---------------------------------------------------------------------------

TEST_F(GameControllerTest, Clock_RunsInPlayAndStandsStillWhilePausedOrInTheSkillTree) {
  ASSERT_TRUE(bool(Run(tsl_Script_try_in_game, 4)));
  EXPECT_FALSE(bool(Run(tsl_Script_try_in_game, 0)));
  EXPECT_FALSE(bool(Run(tsl_Script_try_in_game, 2)));
  EXPECT_TRUE(bool(Run(tsl_Script_try_in_game, noone)));
  EXPECT_TRUE(bool(Run(tsl_Script_try_in_game))) << "the current room is no room outside play";
  Set(v_time, 0);
  Set(v_aberration, 1);
  BeginStep();
  EXPECT_EQ(Global(v_time).Real(), 10);
  // Each step multiplies the aberration by 0.84, so 1 becomes 0.84 and the next step gives 0.7056.
  // The second step runs with the skill tree open, which separates this decay from the clock:
  // v_time stays at 10.
  EXPECT_NEAR(Global(v_aberration).Real(), 0.84, 1e-9);
  Set(v_skill_tree_ui, true);
  BeginStep();
  EXPECT_EQ(Global(v_time).Real(), 10) << "the skill tree stops the clock";
  EXPECT_NEAR(Global(v_aberration).Real(), 0.84 * 0.84, 1e-9) << "but the aberration still decays";
  Set(v_skill_tree_ui, false);
  Set(v_pause, true);
  BeginStep();
  EXPECT_EQ(Global(v_time).Real(), 10);
  Set(v_pause, false);
  Set(v_time, 600);
  BeginStep();
  EXPECT_EQ(Global(v_jellyfish_rainbow_color).Real(), f_make_color_hsv(101, 255, 255).Real());
}

TEST_F(GameControllerTest, HitStop_HoldsTheGameForItsFramesThenLetsGo) {
  // The delay is used up first, then the frames. With a delay of 1 and 3 frames, step one leaves
  // the pause off, steps two to four hold it at 0.6, and step five lets go and removes the holder.
  Set(v_sleep_holders, tsl::NewArray({tsl::NewStruct({{v_sleep_frames, 3}, {v_delay_sleep, 1}})}));
  BeginStep();
  EXPECT_FALSE(bool(Global(v_pause))) << "waiting";
  for (int step = 0; step < 3; ++step) {
    BeginStep();
    // A hit-stop pauses with 0.6 and a menu with 1. Both count as paused, but the different values
    // let the code tell who holds the game, so the exact number is checked and not just its truth.
    EXPECT_DOUBLE_EQ(Global(v_pause).Real(), 0.6) << step;
    EXPECT_TRUE(bool(Global(v_is_game_on_sleep)));
  }
  BeginStep();
  EXPECT_FALSE(bool(Global(v_pause)));
  EXPECT_FALSE(bool(Global(v_is_game_on_sleep)));
  EXPECT_EQ(Global(v_sleep_holders).Length(), 0);

  // Under a menu's pause: the hold leaves the pause at true and never counts down.
  Set(v_pause, true);
  // Without a menu this holder would hold for one step and be gone in the second. After three
  // steps under the menu it must still have its single frame left, and the pause must still be 1,
  // not 0.6.
  Set(v_sleep_holders, tsl::NewArray({tsl::NewStruct({{v_sleep_frames, 1}, {v_delay_sleep, 0}})}));
  f_instance_create_depth(0, 0, 0, game::assets::o_pause);
  for (int step = 0; step < 3; ++step) BeginStep();
  EXPECT_EQ(Global(v_pause).Real(), 1.0);
  EXPECT_EQ(Global(v_sleep_holders).At(0)[v_sleep_frames].Get().Real(), 1.0);
}

TEST_F(GameControllerTest, HitStop_AnEndingHolderBeforeAHoldingOneLeavesThePauseOn) {
  // Removing an entry from an array moves the next one into its place, so two ended holders side
  // by side show that neither is skipped. The third still holds in the same step, and the release
  // by the first two must not undo its 0.6.
  Set(v_sleep_holders, tsl::NewArray({tsl::NewStruct({{v_sleep_frames, 0}, {v_delay_sleep, 0}}),
                                      tsl::NewStruct({{v_sleep_frames, 0}, {v_delay_sleep, 0}}),
                                      tsl::NewStruct({{v_sleep_frames, 2}, {v_delay_sleep, 0}})}));
  BeginStep();
  EXPECT_EQ(Global(v_sleep_holders).Length(), 1) << "adjacent ended holders all leave";
  EXPECT_DOUBLE_EQ(Global(v_pause).Real(), 0.6);
}

// --- Screenshots -----------------------------------------------------------------------------------

TEST_F(GameControllerTest, Screenshot_OnePerPressAndNoneWithinTenSteps) {
  Set(v_screenshot_index, 0);
  // The key's release is only posted here and is taken in by the next Frame. The plain steps
  // between two presses therefore also make sure that the next one counts as a new press and not
  // as a key still held.
  auto press_f12 = [&] {
    input::KeyDownMessage(vk_f12, 0, false);
    Frame();
    BeginStep();
    input::KeyUpMessage(vk_f12, 0);
  };
  press_f12();
  EXPECT_EQ(Global(v_screenshot_index).Real(), 1);
  for (int step = 0; step < 5; ++step) {
    Frame();
    BeginStep();
  }
  press_f12();
  EXPECT_EQ(Global(v_screenshot_index).Real(), 1) << "six steps after the last one";
  // Four plain steps and the press itself make five steps since the refused press and eleven since
  // the last screenshot. The press counts, so a refused press does not start the wait again.
  for (int step = 0; step < 4; ++step) {
    Frame();
    BeginStep();
  }
  press_f12();
  EXPECT_EQ(Global(v_screenshot_index).Real(), 2) << "eleven steps after the last one";
  // The settings are written asynchronously: the file holds the new index only after the frame and
  // the dispatch of the asynchronous events have run.
  Frame();
  data::DispatchAsyncEvents(world::AsyncEvents);
  EXPECT_NE(SavedFile("Settings.json").find("\"screenshot_index\":2"), std::string::npos)
      << "the index is saved";
}

// --- The window ------------------------------------------------------------------------------------

TEST_F(GameControllerTest, WindowSize_TheViewFollowsTheWindowAndASmallerOneIsBroughtUpToTheDesignSize) {
  struct Row {
    int32_t window_w, window_h;
    int32_t view_w, view_h;  // afterwards
    bool resized;
  };
  // The rows share one world, so each starts from the window the row before left, and their order
  // matters. The second 800 by 450 is no change. At 640 by 359 the view already has the design
  // size, yet v_camera_resizing is set, because the window itself was too small.
  const Row rows[] = {{800, 450, 800, 450, true}, {800, 450, 800, 450, false}, {639, 360, 640, 360, true},
                      {640, 359, 640, 360, true}, {640, 360, 640, 360, false}, {1366, 768, 1366, 768, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.window_w) + "x" + std::to_string(row.window_h));
    t_window_set_size(row.window_w, row.window_h);
    Frame();
    BeginStep();
    EXPECT_EQ(Global(v_view_width).Real(), row.view_w);
    EXPECT_EQ(Global(v_view_height).Real(), row.view_h);
    EXPECT_EQ(bool(Global(v_camera_resizing)), row.resized);
  }
}

TEST_F(GameControllerTest, Fullscreen_F11OrAltEnterFlipsItOnceTheWindowIsSetUpOnAPc) {
  Set(v_is_platform_pc, true);
  Set(v_fullscreen, false);
  Set(v_resolution_w, 1280);
  Set(v_resolution_h, 720);
  // All keys go down before the one Frame, so a chord such as Alt and Enter is seen within the
  // same step. The releases wait until the Begin Step has looked at them.
  auto press = [&](std::initializer_list<int32_t> p_keys) {
    for (int32_t key : p_keys) input::KeyDownMessage(key, 0, false);
    Frame();
    BeginStep();
    for (int32_t key : p_keys) input::KeyUpMessage(key, 0);
  };
  press({vk_f11});
  EXPECT_FALSE(Global(v_fullscreen)) << "not before the window's set-up";
  tsl::Holder control{m_control};
  // An alarm at -1 is not running. The toggle is refused while alarm 0 is still pending, as the
  // first F11 showed; writing -1 opens it without running the set-up event.
  control[v_alarm][0] = -1;  // the window's set-up has run
  press({vk_enter});
  EXPECT_FALSE(Global(v_fullscreen)) << "Enter alone";
  press({vk_f11});
  EXPECT_TRUE(Global(v_fullscreen));
  EXPECT_FALSE(t_window_get_showborder());
  // Fullscreen takes the view size from the display. Leaving it goes back to v_resolution_w and
  // v_resolution_h, the 1280 by 720 set at the top, and not to the size the view had before.
  EXPECT_EQ(Global(v_view_width).Real(), t_display_get_width().Real());
  EXPECT_EQ(Global(v_view_height).Real(), t_display_get_height().Real());
  press({vk_alt, vk_enter});
  EXPECT_FALSE(Global(v_fullscreen));
  EXPECT_TRUE(t_window_get_showborder());
  EXPECT_EQ(Global(v_view_width).Real(), 1280);
  EXPECT_EQ(Global(v_view_height).Real(), 720);
  Frame();
  data::DispatchAsyncEvents(world::AsyncEvents);
  EXPECT_NE(SavedFile("Settings.json").find("\"fullscreen\":false"), std::string::npos)
      << "each change is saved";
  Set(v_is_platform_pc, false);
  press({vk_f11});
  EXPECT_FALSE(Global(v_fullscreen)) << "no toggle off the PC";
}

// The window's set-up takes the saved size outside fullscreen: a side that is no whole number of
// pixels from 1 to 16384 in Settings.json keeps its default (a 0 stopped the set-up with an error,
// a side past the 32-bit range wrapped) with a logged line that says so, the other side is taken
// as saved.
TEST_F(GameControllerTest, WindowSetUp_ASavedSizeOutOfRangeKeepsItsDefaultSide) {
  // The sizes are kept as text and pasted into the JSON unchanged, so forms such as 1e10 and 800.5
  // reach the game's own reader. 16384 with 16385 puts both sides of the upper limit in one row:
  // the width is taken and the height falls back to 720.
  const struct {
    const char* width;
    const char* height;
    double view_w, view_h;
  } cases[] = {{"800", "600", 800, 600},   {"0", "600", 1280, 600},     {"800", "-1", 800, 720},
               {"1e10", "600", 1280, 600}, {"800.5", "600", 1280, 600}, {"16384", "16385", 16384, 720},
               {"0", "0", 1280, 720}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.width) + " x " + c.height);
    WriteSavedFile("Settings.json", std::string(R"({"fullscreen": false, "resolution_w": )") + c.width +
                                        R"(, "resolution_h": )" + c.height + "}");
    host::testing_support::LogCapture log;
    // The rows run in one world, so this call has to bring the defaults back before the file is
    // read. Otherwise the 800 taken in the first row would stay where the second expects 1280.
    Run(tsl_Script_settings_scr_load);
    Frame();
    ASSERT_FALSE(bool(Global(v_fullscreen))) << "the file is read";
    const std::string said = log.Captured();
    for (const auto& [side, saved, taken] :
         {std::tuple{"resolution_w", c.width, c.view_w}, std::tuple{"resolution_h", c.height, c.view_h}}) {
      const std::string line =
          std::string("Settings.json: ") + side + " is not a whole number from 1 to 16384; the default stays";
      // The line must appear exactly when the saved number was not taken. A saved 800 taken as 800
      // must be silent; a saved 0 that became 1280 must be logged.
      EXPECT_EQ(said.find(line) != std::string::npos, std::stod(saved) != taken) << side << "\n" << said;
    }
    ASSERT_TRUE(world::PerformEventSafe(m_control, m_control, world::EventKind::Alarm, 0));
    EXPECT_EQ(Global(v_view_width).Real(), c.view_w);
    EXPECT_EQ(Global(v_view_height).Real(), c.view_h);
  }
}

// --- Pausing ---------------------------------------------------------------------------------------

TEST_F(GameControllerTest, Pause_OnFocusLossOnlyWhenAskedAndOnceWhilePaused) {
  // No window here: the game never has the focus.
  Set(v_pause_out_of_focus, false);
  Step();
  EXPECT_EQ(PauseMenus(), 0);
  Set(v_pause_out_of_focus, true);
  // The owner of the menu's input is cleared first, so the check below proves that opening the
  // menu set it.
  Set(v_menu_inputs, noone);
  Step();
  EXPECT_EQ(PauseMenus(), 1);
  EXPECT_TRUE(Global(v_menu_inputs) == Value(m_input->id)) << "the first input manager";
  Set(v_pause, true);  // the menu's own pause
  Step();
  EXPECT_EQ(PauseMenus(), 1);
}

TEST_F(GameControllerTest, Pause_OnThePauseActionOutsideTransitionsAndWhenNothingElseIsOpen) {
  // The second Step takes in the release, so that the next call is a new press. Without it the key
  // would look held from one case to the next.
  auto press_escape = [&] {
    input::KeyDownMessage(vk_escape, 0, false);
    Step();
    input::KeyUpMessage(vk_escape, 0);
    Step();
  };
  Set(v_transitioning, true);
  press_escape();
  EXPECT_EQ(PauseMenus(), 0) << "during a room transition";
  Set(v_transitioning, false);
  Set(v_skill_tree_ui, true);
  press_escape();
  EXPECT_EQ(PauseMenus(), 0) << "with the skill tree open";
  Set(v_skill_tree_ui, false);
  Set(v_pause, 0.6);
  press_escape();
  EXPECT_EQ(PauseMenus(), 1) << "a hit-stop does not keep the menu away";
  press_escape();
  EXPECT_EQ(PauseMenus(), 1) << "one menu";
}

TEST_F(GameControllerTest, Pause_TheMenuHoldsThePauseAndAResumeReleasesItOnceFadedOut) {
  Set(v_pause_out_of_focus, true);
  for (int step = 0; step < 3; ++step) Step();
  EXPECT_EQ(PauseMenus(), 1) << "the menu's pause keeps the unfocused window from opening more";
  EXPECT_EQ(Global(v_pause).Real(), 1);
  Set(v_pause_out_of_focus, false);
  world::CInstance* menu = world::FindInstanceById(f_instance_find(game::assets::o_pause, 0).Int());
  ASSERT_NE(menu, nullptr);
  // From here on only the menu's own Begin Step is fired. What happens to the pause until the end
  // of the test is therefore the menu's doing and not the controller's.
  auto menu_step = [&] { return world::PerformEventSafe(menu, menu, world::EventKind::Step, 1); };
  for (int step = 0; step < 10; ++step) ASSERT_TRUE(menu_step());
  o_pause[v_resume]();
  // The sleep flag is raised without any holder, so the menu finds a hit-stop running when it
  // leaves and must hand the pause over as 0.6 instead of clearing it.
  Set(v_is_game_on_sleep, true);
  int steps = 0;
  // The count is checked before each menu step, so the menu pointer is not used once the instance
  // is gone. The limit of 60 turns a menu that never leaves into a failed check instead of an
  // endless loop.
  while (PauseMenus() > 0 && steps < 60) {
    EXPECT_EQ(Global(v_pause).Real(), 1) << "held while it fades out";
    ASSERT_TRUE(menu_step());
    ++steps;
  }
  EXPECT_EQ(PauseMenus(), 0);
  EXPECT_GT(steps, 1) << "it fades out over several steps";
  EXPECT_DOUBLE_EQ(Global(v_pause).Real(), 0.6) << "a running hit-stop keeps the game held";
}

// --- Particle systems ------------------------------------------------------------------------------

class ParticleHoldersTest : public GameControllerTest {
 protected:
  // The pending clear-all is used up here by one End Step. Left in place, it would remove the
  // holders a test sets up in that test's first unpaused step.
  void SetUp() override {
    GameControllerTest::SetUp();
    ASSERT_TRUE(tsl::ResolveNames({}, {&t_part_system_create}).empty());
    world::InitLayerPools();
    m_particle_owner.emplace();
    layer::InstallRoomParticles();
    // The run's reset asks for every held system to go; the first unpaused End Step serves it.
    ASSERT_TRUE(bool(Global(v_part_system_clear_all)));
    EndStep();
    ASSERT_FALSE(bool(Global(v_part_system_clear_all)));
  }
  // The room's particles are removed while their owner still exists, and both go before the base
  // class takes down the game.
  void TearDown() override {
    layer::RemoveRoomParticles();
    m_particle_owner.reset();
    GameControllerTest::TearDown();
  }
  static Value Holder(const Value& p_system, const Value& p_time) {
    return tsl::NewStruct({{v_id, p_system}, {v_time, p_time}});
  }
  std::optional<layer::Particles> m_particle_owner;  // made in set-up, freed in tear-down
};

TEST_F(ParticleHoldersTest, AHolderWithoutATimeLastsUntilAClearAll) {
  const Value system = t_part_system_create();
  const Value gone = t_part_system_create();
  f_part_system_destroy(gone);
  // A holder with time 5 would last six steps by its age. After only five it is gone, so it left
  // because its system no longer exists.
  Set(v_part_system_holders, tsl::NewArray({Holder(gone, 5), Holder(system, Value())}));
  for (int step = 0; step < 5; ++step) EndStep();
  EXPECT_EQ(Global(v_part_system_holders).Length(), 1) << "the vanished system's holder went at once";
  EXPECT_TRUE(Global(v_part_system_holders).At(0)[v_time].Get().IsUndefined());
  Set(v_part_system_clear_all, true);
  Set(v_pause, true);
  EndStep();
  EXPECT_EQ(Global(v_part_system_holders).Length(), 1) << "the request waits for an unpaused step";
  Set(v_pause, false);
  EndStep();
  EXPECT_EQ(Global(v_part_system_holders).Length(), 0);
  EXPECT_FALSE(bool(f_part_system_exists(system)));
}

// A held system with time t lasts t + 1 unpaused steps and is destroyed in the last; paused
// steps do not age it; neighbours that end in the same step all leave.
TEST_F(ParticleHoldersTest, ATimedHolderLastsItsTimeAndOneStepAndNeighboursEndTogether) {
  // The four times cover one step each: both zeros end in the first step, while 1 and 3 become 0
  // and 2. The paused step changes nothing. Then the 0 ends and 2 becomes 1, then 0, and the last
  // system goes in the fourth unpaused step.
  const double times[] = {0, 0, 1, 3};
  // The handles are kept apart from the holders, in the same order, so that a system can still be
  // asked about after its holder has left the array.
  std::vector<Value> systems;
  Value holders = tsl::NewArray();
  for (double time : times) {
    systems.push_back(t_part_system_create());
    f_array_push(holders, Holder(systems.back(), time));
  }
  Set(v_part_system_holders, holders);
  // After each step: the holders left, with their times, and whether each system still exists.
  const struct {
    bool paused;
    std::vector<double> times_left;
    std::vector<bool> exists;
  } steps[] = {{false, {0, 2}, {false, false, true, true}},
               {true, {0, 2}, {false, false, true, true}},
               {false, {1}, {false, false, false, true}},
               {false, {0}, {false, false, false, true}},
               {false, {}, {false, false, false, false}}};
  for (size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE("step " + std::to_string(i));
    Set(v_pause, steps[i].paused);
    EndStep();
    const Value left = Global(v_part_system_holders);
    std::vector<double> times_left;
    for (int32_t j = 0; j < left.Length(); ++j) times_left.push_back(left.At(j)[v_time].Get().Real());
    EXPECT_EQ(times_left, steps[i].times_left);
    for (size_t j = 0; j < systems.size(); ++j)
      EXPECT_EQ(bool(f_part_system_exists(systems[j])), steps[i].exists[j]) << "system " << j;
  }
}

// --- The cursor ------------------------------------------------------------------------------------

class CursorTest : public GameControllerTest {
 protected:
  // Not the runner's own variables (the controller's Begin Step, which needs them, is not run);
  // the instances' built-ins are, so the cursor's image_alpha holds single precision as in the
  // runner.
  CursorTest() { m_runner_variables = false; }
  void SetUp() override {
    GameControllerTest::SetUp();
    m_cursor = Value(Global(v_cursor));
    ASSERT_TRUE(bool(f_instance_exists(m_cursor)));
  }
  // One step of the input manager and the cursor, the mouse at (x, y).
  void MouseStep(int32_t p_x, int32_t p_y) {
    // The position is posted before Frame, so the input manager has it when the cursor's Step
    // event runs. The instance is looked up by its id each time, and a cursor that no longer
    // exists fails the assertion.
    input::MouseMoveMessage(p_x, p_y);
    Frame();
    // The manager of this world is made by the test, not by the game's start: the cursor is
    // handed its id here, as the manager hands it every step in the runner.
    m_cursor[v_input] = Value(m_input->id);
    world::CInstance* cursor = world::FindInstanceById(m_cursor.Int());
    ASSERT_NE(cursor, nullptr);
    ASSERT_TRUE(world::PerformEventSafe(cursor, cursor, world::EventKind::Step, 0));
  }
  double Cursor(const tsl::Variable& p_name) const { return m_cursor[p_name].Get().Real(); }
  Value m_cursor;
};

TEST_F(CursorTest, StartsOffScreenAndVisible) {
  EXPECT_EQ(Cursor(v_xgui), -500);
  EXPECT_EQ(Cursor(v_old_y), -500);
  EXPECT_EQ(Cursor(v_delay_alpha), 60);
  EXPECT_EQ(Cursor(v_image_alpha), 1) << "available off the consoles";
}

TEST_F(CursorTest, MovesOfMoreThanFivePixelsCountAndAnIdleCursorFadesOutsidePlay) {
  Set(v_in_game, false);
  MouseStep(100, 100);
  EXPECT_EQ(Cursor(v_xgui), 100);
  // The distance is the sum of both axes: 3 and 3 make 6, which is over five, while the straight
  // line would be only about 4.2. The next move, 2 and 3, makes exactly 5 and does not count.
  MouseStep(103, 103);
  EXPECT_EQ(Cursor(v_has_moved), 1) << "3 and 3";
  MouseStep(105, 106);
  EXPECT_EQ(Cursor(v_has_moved), 0) << "2 and 3";
  // With the step just before, these 59 make sixty at rest. The delay reaches 0 in the last of
  // them, and the fade begins in that same step.
  for (int step = 0; step < 59; ++step) MouseStep(105, 106);
  EXPECT_EQ(Cursor(v_delay_alpha), 0) << "sixty steps at rest";
  EXPECT_FLOAT_EQ(Cursor(v_image_alpha), 0.88) << "the first step of the fade";
  MouseStep(105, 106);
  EXPECT_FLOAT_EQ(Cursor(v_image_alpha), 0.88 * 0.88);
  MouseStep(120, 106);
  EXPECT_EQ(Cursor(v_delay_alpha), 60) << "a move wakes it";
  // Waking closes 22 percent of the gap to 1 in each step: from 0.7744 the first gives about
  // 0.824. The comparison is a float one because image_alpha is stored in single precision.
  EXPECT_FLOAT_EQ(Cursor(v_image_alpha), 0.88 * 0.88 + (1 - 0.88 * 0.88) * 0.22);
}

TEST_F(CursorTest, InPlayItNeverFadesButTheDebugSwitchHidesIt) {
  Set(v_in_game, true);
  // Seventy steps are more than the sixty of the delay, so a countdown running in play would have
  // reached the fade by now.
  for (int step = 0; step < 70; ++step) MouseStep(50, 50);
  EXPECT_EQ(Cursor(v_delay_alpha), 60);
  EXPECT_EQ(Cursor(v_image_alpha), 1);
  Set(v_dbg_hide_cursor, true);
  MouseStep(50, 50);
  EXPECT_FLOAT_EQ(Cursor(v_image_alpha), 0.88);
}

TEST_F(CursorTest, ACutsceneMakesItUnavailableAtOnce) {
  Set(v_in_game, true);
  Set(v_in_cutscene, true);
  // The mouse also jumps here from its off-screen start, a move that would normally set the delay
  // to 60. The cutscene wins: the delay is 0 at once, though the image still fades by 0.88 a step
  // and does not vanish.
  MouseStep(50, 50);
  EXPECT_EQ(Cursor(v_available), 0);
  EXPECT_EQ(Cursor(v_delay_alpha), 0);
  EXPECT_FLOAT_EQ(Cursor(v_image_alpha), 0.88);
}

}  // namespace
