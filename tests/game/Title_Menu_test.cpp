// The title screen's menu in process, driven by a pad: the pad's confirm opens the main page from
// the press-start page, the buttons enter one after another, the pad's down moves the shared cursor
// to Options and its confirm opens the options page, pushed on the title's history with the row it
// was left from; the main page's buttons follow the progress (Play or Continue and New game) and
// the platform, as do the option pages' rows; the press-start page ignores F11, Shift and Escape.
// The first title's intro: a dark pause, the logo's burst, a second pause, then the background's
// rise; ended burst particles leave the title's list.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "runner/world/World.h"
#include "tests/gal/Gal_Fixture.h"
#include "tests/game/Builtin_Names.h"
#include "tests/game/Game_Fixture.h"
#include "tests/game/Pad_Buttons.h"

namespace {

using namespace game::testing_support;
using tsl::Value;

class TitleMenuTest : public GameTest {
 protected:
  // The runner's variables too: the intro reads current_time.
  TitleMenuTest() {
    m_instance_variables = true;
    m_runner_variables = true;
  }
  void SetUp() override {
    GameTest::SetUp();
    ASSERT_TRUE(tsl::ResolveNames({}, {&t_instance_number}).empty());
    m_renderer = std::make_unique<gal_test::Renderer>("null");
    LoadGame();
    input::SetGamepadCount(input::kStandardPadSlots);
    input::SetGamepadSlot(0, &m_pad);
    StartGame();
    tsl::global[v_ui_width] = 640;
    tsl::global[v_ui_height] = 360;
    tsl::global[v_ui_scale] = 1;
    // The background has risen: the press-start page takes the start input; the title music plays
    // already (the logo started it), so the title does not start it again.
    tsl::global[v_parallax_menu_offset_position] = 0;
    tsl::global[v_current_music] = 1;
  }
  void TearDown() override {
    input::SetGamepadSlot(0, nullptr);
    input::SetGamepadCount(0);
    GameTest::TearDown();
    m_renderer.reset();
  }
  void MakeTitle() {
    m_menu = world::FindInstanceById(f_instance_create_depth(0, 0, 0, game::assets::o_menu).Int());
    ASSERT_NE(m_menu, nullptr);
  }
  // One step: the pad's state and the input manager, the cursor, the title's Begin Step and every
  // button's Step.
  void Step(std::vector<size_t> p_held = {}) {
    std::vector<float> buttons(16, 0.0f);
    for (size_t index : p_held) buttons[index] = 1.0f;
    const std::vector<float> axes(4, 0.0f);
    m_pad.Store(buttons, axes);
    Frame();
    world::CInstance* cursor = world::FindInstanceById(Global(v_cursor).Int());
    ASSERT_NE(cursor, nullptr);
    ASSERT_TRUE(world::PerformEventSafe(cursor, cursor, world::EventKind::Step, 0));
    ASSERT_TRUE(world::PerformEventSafe(m_menu, m_menu, world::EventKind::Step, 1));
    const int count = t_instance_number(game::assets::o_button).Int();
    std::vector<world::CInstance*> buttons_now;
    for (int i = 0; i < count; ++i)
      buttons_now.push_back(world::FindInstanceById(f_instance_find(game::assets::o_button, i).Int()));
    for (world::CInstance* button : buttons_now) {
      if (!button) continue;
      ASSERT_TRUE(world::PerformEventSafe(button, button, world::EventKind::Step, 0));
    }
  }
  Value Menu(const tsl::Variable& p_name) const { return tsl::Holder(m_menu)[p_name]; }
  // The title's intro, logo and prompt (Draw GUI Begin).
  void DrawGuiBegin(int32_t p_frames = 1) {
    for (int32_t i = 0; i < p_frames; ++i)
      ASSERT_TRUE(world::PerformEventSafe(m_menu, m_menu, world::EventKind::Draw, 74));
  }
  // The title's menu and buttons gone, for the next case to make its own.
  static void DropTitle() {
    f_instance_destroy(game::assets::o_button);
    f_instance_destroy(game::assets::o_menu);
  }
  // The label keys of the title's buttons, in order.
  std::vector<std::string> Labels() const {
    std::vector<std::string> labels;
    const Value buttons = Menu(v_buttons);
    for (int32_t i = 0; i < buttons.Length(); ++i) labels.push_back(buttons.At(i)[v_text].Get().Text());
    return labels;
  }

  input::CGamepad m_pad{16, 4};
  std::unique_ptr<gal_test::Renderer> m_renderer;
  world::CInstance* m_menu = nullptr;
};

TEST_F(TitleMenuTest, ThePadOpensTheMainPageAndThenTheOptionsPage) {
  m_pad.SetConnected(true);
  MakeTitle();
  Step();
  EXPECT_EQ(Menu(v_current_page).Real(), 0);
  // The pad's confirm, pressed and released, makes it the device in use; its next press opens the
  // main page, built in the following step.
  Step({kPadFaceA});
  Step();
  ASSERT_EQ(Input(v_state).Real(), 1) << "the pad is in use";
  EXPECT_EQ(Menu(v_current_page).Real(), 0);
  Step({kPadFaceA});
  Step();
  EXPECT_EQ(Menu(v_current_page).Real(), 1);
  EXPECT_EQ(Canonical(Menu(v_menu)[v_pages]), "[0,1.0]");
  EXPECT_EQ(Labels(), (std::vector<std::string>{"play_button", "options_button", "credits_button",
                                                "discord_button", "exit_button"}));
  EXPECT_EQ(Global(v_menu_pos)[v_ysize].Get().Real(), 4);
  // The buttons enter three steps apart: the last one, fifth, in its 14th step.
  for (int i = 0; i < 14; ++i) Step();
  for (int32_t i = 0; i < 5; ++i) EXPECT_TRUE(bool(Menu(v_buttons).At(i)[v_available])) << i;
  EXPECT_TRUE(bool(Menu(v_buttons).At(0)[v_selected])) << "the cursor stands on Play";
  Step({kPadDpadDown});
  Step();
  EXPECT_EQ(Global(v_menu_pos)[v_ypos].Get().Real(), 1);
  EXPECT_FALSE(bool(Menu(v_buttons).At(0)[v_selected]));
  EXPECT_TRUE(bool(Menu(v_buttons).At(1)[v_selected])) << "Options";
  Step({kPadFaceA});
  Step();
  EXPECT_EQ(Menu(v_current_page).Real(), 2);
  EXPECT_EQ(Canonical(Menu(v_menu)), R"({"last_xpos":[0.0,0.0],"last_ypos":[0.0,1.0],"pages":[0,1.0,2.0]})");
  EXPECT_EQ(Labels(), (std::vector<std::string>{"game_button", "audio_button", "video_button",
                                                "language_button", "controls_button", "back_button"}));
  EXPECT_EQ(Global(v_menu_pos)[v_ypos].Get().Real(), 0)
      << "a page reached going forward starts on its first row";
}

// Opening the title names the main menu as the presence's title and picture, over what a dive
// left there; the detail line is not the title's to change.
TEST_F(TitleMenuTest, OpeningTheTitle_ShowsTheMainMenuPresence) {
  tsl::global[v_discord] = true;
  tsl::global[v_discord_rp_info] = tsl::NewStruct({{v_title_text, "ds_glacial"},
                                                   {v_details_text, "- Prestige 03"},
                                                   {v_small_image, "ds_small_icon"},
                                                   {v_large_image, "ds_glacial"}});
  MakeTitle();
  tsl::global[v_discord] = false;
  EXPECT_EQ(Canonical(Global(v_discord_rp_info)),
            R"({"details_text":"- Prestige 03","large_image":"ds_main_menu","small_image":"ds_small_icon",)"
            R"("title_text":"ds_main_menu"})");
  EXPECT_TRUE(bool(Global(v_discord_rp_update)));
}

TEST_F(TitleMenuTest, TheMainPageFollowsTheProgress) {
  const struct {
    bool finished;
    std::vector<std::string> labels;
  } cases[] = {{false, {"play_button", "options_button", "credits_button", "discord_button", "exit_button"}},
               {true,
                {"continue_button", "new_game_button", "options_button", "credits_button", "discord_button",
                 "exit_button"}}};
  for (const auto& c : cases) {
    tsl::global[v_is_tutorial_finished] = c.finished;
    tsl::global[v_main_menu][v_pages] = tsl::NewArray({f_int64(0), 1});
    MakeTitle();
    Step();
    EXPECT_EQ(Labels(), c.labels) << c.finished;
    DropTitle();
  }
}

// The main page, the game options and the video page follow the platform; a page the title does
// not have builds nothing. The cursor's column is as long as the page.
TEST_F(TitleMenuTest, ThePagesButtonsFollowThePlatform) {
  // Each row: the page, the platform flags (PC, console, Steam Deck, web portal) and the labels.
  const struct {
    int32_t page;
    bool pc, console, steam_deck, web_portal;
    const char* labels;
  } cases[] = {
      {1, true, false, false, false, "play_button options_button credits_button discord_button exit_button"},
      {1, true, false, true, false, "play_button options_button credits_button exit_button"},
      {1, false, false, false, true, "play_button options_button credits_button discord_button"},
      {1, false, true, false, false, "play_button options_button credits_button exit_button"},
      {3, true, false, false, false,
       "aim_offset_panel auto_inventory_panel pause_out_of_focus_panel back_button"},
      {3, false, true, false, false, "aim_offset_panel auto_inventory_panel back_button"},
      {3, true, false, true, false, "aim_offset_panel auto_inventory_panel back_button"},
      {5, true, false, false, false, "graphics_button screen_button back_button"},
      {5, true, false, true, false, "graphics_button back_button"},
      {5, false, true, false, false, "graphics_button back_button"},
      {10, true, false, false, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("page " + std::to_string(c.page) + " pc " + std::to_string(c.pc) + " console " +
                 std::to_string(c.console) + " deck " + std::to_string(c.steam_deck) + " portal " +
                 std::to_string(c.web_portal));
    tsl::global[v_is_tutorial_finished] = false;
    tsl::global[v_is_platform_pc] = c.pc;
    tsl::global[v_is_platform_console] = c.console;
    tsl::global[v_is_steam_deck] = c.steam_deck;
    tsl::global[v_is_kpgames] = c.web_portal;
    tsl::global[v_main_menu][v_pages] = tsl::NewArray({f_int64(0), c.page});
    MakeTitle();
    Step();
    const std::vector<std::string> labels = Labels();
    std::string joined;
    for (const std::string& label : labels) joined += (joined.empty() ? "" : " ") + label;
    EXPECT_EQ(joined, c.labels);
    EXPECT_EQ(Menu(v_current_page).Real(), c.page);
    EXPECT_EQ(Global(v_menu_pos)[v_xsize].Get().Real(), 0);
    EXPECT_EQ(Global(v_menu_pos)[v_ysize].Get().Real(), double(labels.size()) - 1);
    DropTitle();
  }
}

// On the press-start page any key opens the main page, but F11, Shift and Escape do not, alone or
// beside another key (Enter aside: it is also the menus' own confirm input, which counts anyway).
TEST_F(TitleMenuTest, ThePressStartPageTakesAnyKeyButF11ShiftAndEscape) {
  constexpr int32_t kKeyA = 65;
  const struct {
    std::vector<int32_t> keys;
    bool opens;
  } cases[] = {{{vk_f11}, false},
               {{vk_shift}, false},
               {{vk_escape}, false},
               {{kKeyA}, true},
               {{vk_enter}, true},
               {{vk_space}, true},
               {{vk_shift, kKeyA}, false},
               {{vk_f11, kKeyA}, false},
               {{vk_escape, vk_space}, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.keys));
    tsl::global[v_set_menu_pages]();
    MakeTitle();
    Step();
    ASSERT_EQ(Menu(v_current_page).Real(), 0);
    for (int32_t key : c.keys) input::KeyDownMessage(key, 0, false);
    Step();
    for (int32_t key : c.keys) input::KeyUpMessage(key, 0);
    Step();
    EXPECT_EQ(Menu(v_current_page).Real(), c.opens ? 1 : 0);
    EXPECT_EQ(Global(v_main_menu)[v_pages].Get().Length(), c.opens ? 2 : 1);
    DropTitle();
  }
}

// The first title of a run: a dark pause without the logo, the burst frame, a second pause with the
// background still far below, then the rise; the debug cheat shortens both pauses and quickens the
// rise.
TEST_F(TitleMenuTest, TheIntro_ADarkPauseTheBurstASecondPauseThenTheRise) {
  const struct {
    bool faster;
    int32_t dark_frames, second_frames;
    double quickening;
  } cases[] = {{false, 121, 90, 0.001}, {true, 11, 10, 0.401}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.faster ? "faster" : "normal");
    tsl::global[v_debug_cheats][v_faster_cutscenes] = c.faster;
    tsl::global[v_parallax_menu_offset_position] = -1;
    MakeTitle();
    ASSERT_EQ(Menu(v_state).Text(), "");
    // Where the background's first drawing puts it: ten screen heights below its rest.
    constexpr double far_below = 3600;
    tsl::global[v_parallax_menu_offset_position] = far_below;
    DrawGuiBegin(c.dark_frames - 1);
    EXPECT_EQ(Menu(v_state).Text(), "") << "still dark";
    EXPECT_FALSE(bool(Menu(v_show_logo)));
    DrawGuiBegin();
    EXPECT_EQ(Menu(v_state).Text(), "in");
    EXPECT_FALSE(bool(Menu(v_show_logo)));
    EXPECT_EQ(Menu(v_logo_particles_n).Real(), 0);
    DrawGuiBegin();
    EXPECT_EQ(Menu(v_state).Text(), "parallax");
    EXPECT_TRUE(bool(Menu(v_show_logo)));
    EXPECT_EQ(Menu(v_logo_particles_n).Real(), 48);
    EXPECT_EQ(Menu(v_logo_particles).Length(), 48);
    EXPECT_EQ(Menu(v_logo_delay_white).Real(), 35) << "the flash drawn once in the burst frame";
    DrawGuiBegin(c.second_frames);
    EXPECT_DOUBLE_EQ(Global(v_parallax_menu_offset_position).Real(), far_below) << "the second pause";
    DrawGuiBegin();
    EXPECT_DOUBLE_EQ(Global(v_parallax_menu_offset_position).Real(), far_below * 0.99);
    EXPECT_DOUBLE_EQ(Menu(v_parallax_lerp_speed).Real(), 0.01 + 0.99 * c.quickening);
    DropTitle();
    f_instance_destroy(game::assets::o_vfx);
  }
}

// Ended burst particles leave the title's list, neighbours too: none is skipped.
TEST_F(TitleMenuTest, EndedBurstParticlesLeaveTheListWithoutSkippingANeighbour) {
  tsl::global[v_parallax_menu_offset_position] = 3600;
  MakeTitle();
  tsl::Holder{m_menu}[v_state] = Value("in");
  DrawGuiBegin();
  const Value particles = Menu(v_logo_particles);
  ASSERT_EQ(particles.Length(), 48);
  // Two neighbours in the middle, and the last one.
  const Value ended[] = {particles.At(5), particles.At(6), particles.At(47)};
  for (const Value& particle : ended) f_instance_destroy(particle);
  DrawGuiBegin();
  EXPECT_EQ(Menu(v_logo_particles_n).Real(), 45);
  ASSERT_EQ(Menu(v_logo_particles).Length(), 45);
  for (int32_t i = 0; i < 45; ++i) {
    EXPECT_TRUE(bool(f_instance_exists(Menu(v_logo_particles).At(i)))) << i;
    for (const Value& particle : ended) EXPECT_NE(Menu(v_logo_particles).At(i).Real(), particle.Real()) << i;
  }
}

}  // namespace
