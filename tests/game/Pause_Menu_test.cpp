// The pause menu in process: each page holds its buttons in the page table's order (the option
// pages ending with Back, the controls page only the remapping panel); the back input resumes on
// the root page and goes up a page deeper down (the cursor back where it stood, the settings
// saved), while a page asked for going forward starts at its top; a page's buttons enter one
// after another and stack in one column; the panel's rows made anew for another device end a
// capture that waited; resuming starts the next pause afresh at the root page, drops the menu's
// buttons at once and, once faded out, lets the game go (0.6 while a hit-stop holds).

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "runner/world/World.h"
#include "tests/gal/Gal_Fixture.h"
#include "tests/game/Builtin_Names.h"
#include "tests/game/Game_Fixture.h"
#include "tests/world/Collision_Fixture.h"

namespace {

using namespace game::testing_support;
using tsl::Value;

class PauseMenuTest : public GameTestOn<world::testing_support::CollisionTest> {
 protected:
  PauseMenuTest() { m_runner_variables = true; }
  void SetUp() override {
    GameTestOn::SetUp();
    ASSERT_TRUE(tsl::ResolveNames({}, {&t_instance_number}).empty());
    const auto count = int32_t(game::assets::Sprites().size());
    while (sprite::SpriteCount() < count) AddSprite({});
    m_renderer = std::make_unique<gal_test::Renderer>("null");
    LoadGame();
    StartGame();
    tsl::global[v_ui_width] = 640;
    tsl::global[v_ui_height] = 360;
    tsl::global[v_ui_scale] = 1;
    tsl::global[v_is_platform_pc] = true;
    tsl::global[v_menu_inputs] = tsl::Holder(m_input)[v_id];
  }
  void TearDown() override {
    GameTestOn::TearDown();
    m_renderer.reset();
  }
  // The pause menu opened on the history p_pages, and its first Begin Step run.
  void Open(std::vector<int> p_pages) {
    Value pages = tsl::NewArray({f_int64(0)});
    for (size_t i = 1; i < p_pages.size(); ++i) f_array_push(pages, p_pages[i]);
    tsl::global[v_pause_menu][v_pages] = pages;
    for (size_t i = 1; i < p_pages.size(); ++i) {
      f_array_push(tsl::global[v_pause_menu][v_last_xpos], 0);
      f_array_push(tsl::global[v_pause_menu][v_last_ypos], 0);
    }
    m_menu_id = f_instance_create_depth(0, 0, -15050, game::assets::o_pause);
    Step();
  }
  void Close() {
    f_instance_destroy(game::assets::o_pause);
    f_instance_destroy(game::assets::par_menu_element);
  }
  // One step: the input manager (the back input pressed when asked), the menu's Begin Step while
  // it lives, and every button's Step.
  void Step(bool p_back = false) {
    Frame();
    if (p_back) tsl::Holder{m_input}[v_id][v_back] = true;
    if (world::CInstance* menu = world::FindInstanceById(m_menu_id.Int()); menu && MenuLives()) {
      ASSERT_TRUE(world::PerformEventSafe(menu, menu, world::EventKind::Step, 1));
    }
    std::vector<world::CInstance*> buttons;
    const int count = t_instance_number(game::assets::o_button).Int();
    for (int i = 0; i < count; ++i)
      buttons.push_back(world::FindInstanceById(f_instance_find(game::assets::o_button, i).Int()));
    for (world::CInstance* button : buttons) {
      if (button) {
        ASSERT_TRUE(world::PerformEventSafe(button, button, world::EventKind::Step, 0));
      }
    }
  }
  bool MenuLives() const { return bool(f_instance_exists(m_menu_id)); }
  Value Menu(const tsl::Variable& p_name) const { return m_menu_id[p_name]; }
  std::vector<std::string> Labels() const {
    std::vector<std::string> labels;
    const Value buttons = Menu(v_buttons);
    for (int32_t i = 0; i < buttons.Length(); ++i) labels.push_back(buttons.At(i)[v_text].Get().Text());
    return labels;
  }

  std::unique_ptr<gal_test::Renderer> m_renderer;
  Value m_menu_id;
};

TEST_F(PauseMenuTest, EachPageHoldsItsButtonsInOrder) {
  const struct {
    std::vector<int> pages;
    bool finished;
    bool pc;
    std::vector<std::string> labels;
  } cases[] = {
      {{0}, false, true, {"resume_button", "options_button", "exit_button"}},
      {{0}, true, true, {"resume_button", "options_button", "mainmenu_button"}},
      {{0, 2},
       true,
       true,
       {"game_button", "audio_button", "video_button", "language_button", "controls_button", "back_button"}},
      {{0, 2, 3},
       true,
       true,
       {"aim_offset_panel", "auto_inventory_panel", "pause_out_of_focus_panel", "back_button"}},
      {{0, 2, 4}, true, true, {"general_panel", "music_panel", "sounds_panel", "back_button"}},
      {{0, 2, 5}, true, true, {"graphics_button", "screen_button", "back_button"}},
      {{0, 2, 5}, true, false, {"graphics_button", "back_button"}},
      {{0, 2, 5, 7},
       true,
       true,
       {"reduced_flashing_effects_panel", "screenshake_panel", "aberration_panel", "back_button"}},
      {{0, 2, 5, 8}, true, true, {"resolution_panel", "resize_button", "fullscreen_button", "back_button"}},
      {{0, 2, 9}, true, true, {"language_button", "back_button"}},
  };
  for (const auto& c : cases) {
    tsl::global[v_is_tutorial_finished] = c.finished;
    tsl::global[v_is_platform_pc] = c.pc;
    Open(c.pages);
    EXPECT_EQ(Labels(), c.labels) << c.pages.back();
    EXPECT_EQ(Global(v_menu_pos)[v_ysize].Get().Real(), double(c.labels.size() - 1));
    EXPECT_EQ(Menu(v_current_page).Real(), c.pages.back());
    Close();
  }
}

TEST_F(PauseMenuTest, TheControlsPageHoldsOnlyTheRemappingPanelMadeForTheMenu) {
  Open({0, 2, 6});
  EXPECT_TRUE(Labels().empty());
  EXPECT_EQ(t_instance_number(game::assets::o_controls).Real(), 1);
  EXPECT_EQ(o_controls[v_creator].Get().Real(), m_menu_id.Real());
}

// A pad taking over while a row waits for a key: the panel's rows are made anew for the pad and
// start idle, and the capture ends with the row that waited, so the menus move again and a pad
// row can be rebound.
TEST_F(PauseMenuTest, RowsMadeAnewForAnotherDeviceEndTheCaptureThatWaited) {
  Open({0, 2, 6});
  const Value panel = f_instance_find(game::assets::o_controls, 0);
  world::CInstance* panel_instance = world::FindInstanceById(panel.Int());
  ASSERT_NE(panel_instance, nullptr);
  panel[v_buttons].Get().At(0)[v_action]();
  ASSERT_TRUE(bool(Input(v_is_swapping_inputs)));
  tsl::Holder{m_input}[v_state] = f_int64(1);
  Step();
  ASSERT_TRUE(world::PerformEventSafe(panel_instance, panel_instance, world::EventKind::Step, 1));
  EXPECT_FALSE(bool(Input(v_is_swapping_inputs)));
  const Value row = panel[v_buttons].Get().At(0);
  EXPECT_EQ(row[v_input_name].Get().Text(), "jump") << "the pad's first action";
  row[v_action]();
  EXPECT_TRUE(bool(row[v_is_swapping_inputs])) << "a pad row starts a capture";
  EXPECT_TRUE(bool(Input(v_is_swapping_inputs)));
}

TEST_F(PauseMenuTest, OnAMobilePlatformTheRootPageHoldsOnlyResumeCentred) {
  tsl::global[v_is_platform_mobile] = true;
  Open({0});
  EXPECT_EQ(Labels(), std::vector<std::string>{"resume_button"});
  EXPECT_EQ(Global(v_menu_formath).Real(), 1);
  EXPECT_EQ(Menu(v_buttons).At(0)[v_formath].Get().Real(), 1);
}

TEST_F(PauseMenuTest, TheColumnsHeightLeavesNoGapAfterItsLastButton) {
  Open({0});
  Step();
  const Value buttons = Menu(v_buttons);
  double heights = 0;
  for (int32_t i = 0; i < buttons.Length(); ++i) heights += buttons.At(i)[v_button_height].Get().Real();
  const double gap = buttons.At(0)[v_sep].Get().Real();
  EXPECT_GT(heights, 0);
  EXPECT_EQ(Menu(v_buttons_total_height).Real(), heights + gap * (buttons.Length() - 1));
}

TEST_F(PauseMenuTest, GoingBackRestoresTheCursorSavesTheSettingsAndAForwardPageStartsAtTheTop) {
  Open({0, 2});
  tsl::global[v_pause_menu][v_last_ypos] = tsl::NewArray({3});
  std::vector<Value> old_buttons;
  for (int32_t i = 0; i < Menu(v_buttons).Length(); ++i) old_buttons.push_back(Menu(v_buttons).At(i)[v_id]);
  tsl::global[v_volume_music] = 0.25;
  Step(true);
  EXPECT_EQ(Menu(v_current_page).Real(), 0);
  EXPECT_EQ(Canonical(Global(v_pause_menu)), R"({"last_xpos":[],"last_ypos":[],"pages":[0]})");
  EXPECT_EQ(Global(v_menu_pos)[v_xpos].Get().Real(), 0);
  EXPECT_EQ(Global(v_menu_pos)[v_ypos].Get().Real(), 3) << "the row the sub-page was entered from";
  for (const Value& button : old_buttons)
    EXPECT_TRUE(!bool(f_instance_exists(button)) || bool(button[v_destroy]))
        << "the old page's buttons leave";
  EXPECT_EQ(Labels(), (std::vector<std::string>{"resume_button", "options_button", "exit_button"}));
  Step();  // the settings' write completes
  EXPECT_NE(SavedFile("Settings.json").find("0.25"), std::string::npos) << "the page left saved the settings";
  tsl::global[v_menu_pos][v_ypos] = 2;
  m_menu_id[v_page] = 2;  // a page asked for directly: forward, not back
  Step();
  EXPECT_EQ(Menu(v_current_page).Real(), 2);
  EXPECT_EQ(Global(v_menu_pos)[v_ypos].Get().Real(), 0);
}

// The root page's column, at scale 2 on a 720-pixel-high interface: button k is hidden until its
// (3k + 2)-th step; the buttons stack from the middle up by half the column's height, each the
// height of those above it and a scaled gap lower, and slide in to the scaled left border.
TEST_F(PauseMenuTest, TheButtonsEnterInTurnAndStackInOneCentredColumn) {
  tsl::global[v_ui_scale] = 2;
  tsl::global[v_ui_height] = 720;
  Open({0});
  const Value buttons = Menu(v_buttons);
  ASSERT_EQ(buttons.Length(), 3);
  for (int steps = 1; steps <= 8; ++steps) {
    for (int32_t k = 0; k < 3; ++k) {
      const bool entered = steps >= 3 * k + 2;
      EXPECT_EQ(bool(buttons.At(k)[v_available]), entered)
          << "button " << k << " after " << steps << " steps";
      EXPECT_EQ(buttons.At(k)[v_delay_start].Get().Real() == -1, entered);
    }
    Step();
  }
  for (int i = 0; i < 80; ++i) Step();
  const double total = Menu(v_buttons_total_height).Real();
  double y = 720 / 2.0 - total / 2;
  for (int32_t k = 0; k < 3; ++k) {
    const Value button = buttons.At(k);
    EXPECT_DOUBLE_EQ(button[v_ygui].Get().Real(), y) << k;
    EXPECT_NEAR(button[v_xgui].Get().Real(), 20 * 2, 1e-6) << k;
    y += button[v_button_height].Get().Real() + button[v_sep].Get().Real() * 2;
  }
}

TEST_F(PauseMenuTest, TheBackInputGoesUpAPageAndResumesOnTheRootPage) {
  tsl::global[v_is_game_on_sleep] = false;
  Open({0, 2, 4});
  Step(true);
  EXPECT_EQ(Menu(v_current_page).Real(), 2);
  EXPECT_FALSE(bool(Menu(v_destroy))) << "a sub-page goes back, it does not resume";
  EXPECT_EQ(Canonical(Global(v_pause_menu)[v_pages]), "[0,2.0]");
  Step(true);
  EXPECT_EQ(Menu(v_current_page).Real(), 0);
  EXPECT_FALSE(bool(Menu(v_destroy)));
  Step(true);
  EXPECT_TRUE(bool(Menu(v_destroy))) << "the root page's back resumes";
  EXPECT_EQ(t_instance_number(game::assets::o_button).Real(), 0) << "the menu's buttons go at once";
  EXPECT_TRUE(bool(Global(v_pause))) << "held until faded out";
  int steps = 0;
  while (MenuLives() && steps < 60) {
    Step();
    ++steps;
  }
  EXPECT_FALSE(MenuLives());
  EXPECT_LT(steps, 20);
  EXPECT_FALSE(bool(Global(v_pause)));
  EXPECT_EQ(Global(v_music_lowered).Real(), 0);
}

TEST_F(PauseMenuTest, ResumingFromASubPageStartsTheNextPauseAtTheRootAndKeepsAHitStop) {
  Open({0, 2, 4});
  tsl::global[v_is_game_on_sleep] = true;
  Menu(v_resume)();
  EXPECT_EQ(Canonical(Global(v_pause_menu)), R"({"last_xpos":[],"last_ypos":[],"pages":[0]})");
  for (int i = 0; i < 60 && MenuLives(); ++i) Step();
  EXPECT_FALSE(MenuLives());
  EXPECT_EQ(Global(v_pause).Real(), 0.6) << "the hit-stop still holds the game";
  Open({0});
  EXPECT_EQ(Menu(v_current_page).Real(), 0);
}

}  // namespace
