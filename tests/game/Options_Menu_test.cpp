// The menus' option rows in process: each set-up turns a new button into a control of one global
// setting. Toggles show the language's on and off words and write 0 or 1; sliders show a
// percentage and write their value (the volumes also ask for the gains); the music slider, while
// selected, lifts the lowered music; the language row follows the loaded language and is unusable
// with one language or while one loads; the window-size row opens on the view's size, stops at
// its ends and gives way in full-screen display; Resize applies the choice and keeps it.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "runner/world/World.h"
#include "tests/gal/Gal_Fixture.h"
#include "tests/game/Game_Fixture.h"
#include "tests/world/Collision_Fixture.h"

namespace {

using namespace game::testing_support;
using tsl::Value;

// Each test gets its own game with one pause menu in it. Button builds a row from one of that
// menu's set-ups, and the tests then call the methods stored on the row directly, so no page is
// opened and no input is simulated. The settings are globals of the game: a test writes them
// before it builds a row, because the row takes its opening value at that moment.
class OptionsMenuTest : public GameTestOn<world::testing_support::CollisionTest> {
 protected:
  OptionsMenuTest() { m_runner_variables = true; }
  void SetUp() override {
    GameTestOn::SetUp();
    // Every sprite of the game as a 16-pixel box: the selectors and sliders measure theirs.
    const auto count = int32_t(game::assets::Sprites().size());
    while (sprite::SpriteCount() < count) AddSprite({});
    // Made before the game loads and, in TearDown, released only after the base has torn the game
    // down, so a renderer exists for as long as the game does.
    m_renderer = std::make_unique<gal_test::Renderer>("null");
    LoadGame();
    StartGame();
    const Value map = Global(v_string_map);
    // The angle brackets tell a looked-up text from a bare key: "<on>" can only come from this
    // map, whereas the row labels below are expected as their plain keys.
    for (const char* key : {"on", "off", "language_name"})
      t_ds_map_add(map, key, std::string("<") + key + ">");
    // A menu to run the set-ups for: the pause menu (its Create runs the parent's).
    m_menu = world::FindInstanceById(f_instance_create_depth(0, 0, 0, game::assets::o_pause).Int());
    // A fatal failure here makes the test framework skip the test's body, so the tests may use
    // m_menu without checking it; TearDown still runs.
    ASSERT_NE(m_menu, nullptr);
  }
  void TearDown() override {
    GameTestOn::TearDown();
    m_renderer.reset();
  }
  // A new button made from the menu's set-up of that name, as a page build makes it.
  Value Button(const tsl::Variable& p_set_up) {
    // The context lives until the return, so the menu is the current instance while create_button
    // runs the set-up.
    tsl::Context context("options test", m_menu, nullptr);
    return create_button(-1, Menu()[p_set_up]);
  }
  // Made afresh on each call, but it refers to the live instance: a write through one holder is
  // seen through the next.
  tsl::Holder Menu() const { return tsl::Holder(m_menu); }
  static Value Field(const Value& p_button, const tsl::Variable& p_name) { return p_button[p_name]; }
  // Passes the value to the row's own text method, so a test can ask for the text of a value the
  // row does not hold.
  static std::string ValueText(const Value& p_button, const Value& p_value) {
    return p_button[v_get_value_text](p_value).Text();
  }

  std::unique_ptr<gal_test::Renderer> m_renderer;
  world::CInstance* m_menu = nullptr;
};

TEST_F(OptionsMenuTest, TogglesShowOnOrOffAndWriteZeroOrOne) {
  const struct {
    const tsl::Variable* set_up;
    const tsl::Variable* setting;
    const char* label;
  } toggles[] = {
      {&v_background_pause_panel, &v_pause_out_of_focus, "pause_out_of_focus_panel"},
      {&v_auto_inventory_panel, &v_open_inventory_when_full, "auto_inventory_panel"},
      {&v_stopwatch_panel, &v_speedrun_timer, "stopwatch_panel"},
      {&v_reduced_flashing_effects_panel, &v_reduced_flashing_effects, "reduced_flashing_effects_panel"}};
  for (const auto& toggle : toggles) {
    // Starting from false gives the row "<off>" to open on, and makes the later write of 1 a real
    // change that an action without effect would fail.
    tsl::global[*toggle.setting] = false;
    const Value button = Button(*toggle.set_up);
    EXPECT_EQ(Field(button, v_text).Text(), toggle.label);
    EXPECT_EQ(Field(button, v_type).Real(), 1) << "an option selector";
    EXPECT_TRUE(bool(Field(button, v_roll))) << "left and right both switch";
    EXPECT_EQ(Canonical(Field(button, v_value_limit)), "[0.0,1.0]");
    EXPECT_EQ(ValueText(button, Field(button, v_value)), "<off>") << toggle.label;
    EXPECT_EQ(ValueText(button, true), "<on>");
    button[v_action](1);
    EXPECT_EQ(Global(*toggle.setting).Real(), 1) << toggle.label;
    button[v_action](0);
    EXPECT_EQ(Global(*toggle.setting).Real(), 0) << toggle.label;
  }
}

TEST_F(OptionsMenuTest, SlidersShowAPercentageAndOnlyTheVolumesAskForTheGains) {
  const struct {
    const tsl::Variable* set_up;
    const tsl::Variable* setting;
    const char* label;
    bool volume;
  } sliders[] = {{&v_general_panel, &v_volume_general, "general_panel", true},
                 {&v_music_panel, &v_volume_music, "music_panel", true},
                 {&v_sound_panel, &v_volume_sounds, "sounds_panel", true},
                 {&v_aim_offset_panel, &v_aim_offset, "aim_offset_panel", false},
                 {&v_screenshake_panel, &v_screenshake_amount, "screenshake_panel", false},
                 {&v_aberration_panel, &v_aberration_amount, "aberration_panel", false}};
  for (const auto& slider : sliders) {
    // 0.375 is three eighths, exact in binary, so the plain equality checks hold; times 100 it is
    // 37.5, which also shows that the text keeps one decimal.
    tsl::global[*slider.setting] = 0.375;
    const Value button = Button(*slider.set_up);
    EXPECT_EQ(Field(button, v_text).Text(), slider.label);
    EXPECT_EQ(Field(button, v_type).Real(), 2) << "a slider";
    EXPECT_EQ(Field(button, v_value).Real(), 0.375) << "the setting as the page was built";
    EXPECT_EQ(ValueText(button, Field(button, v_value)), "37.5%");
    EXPECT_EQ(ValueText(button, 0), "0.0%");
    EXPECT_EQ(ValueText(button, 1), "100.0%");
    EXPECT_FALSE(bool(Field(button, v_update_value_size)));
    EXPECT_GT(Field(button, v_value_text_width).Real(), 0) << "as wide as 100.0%";
    // Cleared for each slider, because a volume slider before it leaves the flag true: without
    // this the aim offset, fourth in the table, would appear to ask for the gains.
    tsl::global[v_volume_update] = false;
    button[v_action](0.5);
    EXPECT_EQ(Global(*slider.setting).Real(), 0.5) << slider.label;
    EXPECT_EQ(bool(Global(v_volume_update)), slider.volume) << slider.label;
  }
}

TEST_F(OptionsMenuTest, TheSelectedMusicSliderLiftsTheLoweredMusic) {
  const Value button = Button(v_music_panel);
  // Both the level and the menu's flag start in the lowered state, so the unselected step can be
  // seen to leave them alone.
  tsl::global[v_music_lowered] = 1;
  Menu()[v_lower_music] = true;
  button[v_end_step]();
  EXPECT_EQ(Global(v_music_lowered).Real(), 1) << "not selected: nothing";
  EXPECT_TRUE(bool(Menu()[v_lower_music]));
  button[v_selected] = true;
  button[v_end_step]();
  EXPECT_NEAR(Global(v_music_lowered).Real(), 0.9, 1e-9);
  button[v_end_step]();
  // The second step tells a factor from a fixed amount: 0.9 x 0.9 is 0.81, whereas taking off 0.1
  // again would give 0.8.
  EXPECT_NEAR(Global(v_music_lowered).Real(), 0.81, 1e-9);
  EXPECT_FALSE(bool(Menu()[v_lower_music])) << "the menu stops lowering it";
}

TEST_F(OptionsMenuTest, PixelPerfectResizesForTheViewAndHidesTheInterfaceForTwoFrames) {
  tsl::global[v_pixel_perfect] = false;
  const Value button = Button(v_pixel_perfect_panel);
  EXPECT_EQ(ValueText(button, Field(button, v_value)), "<off>");
  // The reference state: at 1280 by 720 without pixel perfect the interface scale is 2. The action
  // must then work out the new scale by itself, since the test does not call update_resolution
  // again.
  update_resolution(1280, 720);
  EXPECT_EQ(Global(v_ui_scale).Real(), 2);
  button[v_action](1);
  EXPECT_EQ(Global(v_pixel_perfect).Real(), 1);
  EXPECT_EQ(Global(v_ui_scale).Real(), 1) << "the interface at the camera's size";
  EXPECT_EQ(Global(v_ui_width).Real(), 640);
  // The same count of 2 must reach three separate holders: the input, the row itself and the
  // cursor.
  EXPECT_EQ(Input(v_invisible_frames).Real(), 2);
  EXPECT_EQ(Field(button, v_invisible_frames).Real(), 2);
  EXPECT_EQ(Global(v_cursor)[v_invisible_frames].Get().Real(), 2);
}

TEST_F(OptionsMenuTest, TheLanguageRowFollowsTheLoadedLanguageAndWaitsForItsFile) {
  const auto record = [](const char* p_name) { return tsl::NewStruct({{v_name, Value(p_name)}}); };
  tsl::global[v_languages] = tsl::NewArray({record("English"), record("Francais"), record("Deutsch")});
  tsl::global[v_language_index] = 1;
  tsl::global[v_language_loading] = false;
  const Value button = Button(v_language_panel);
  EXPECT_EQ(Field(button, v_text).Text(), "language_button");
  EXPECT_EQ(Field(button, v_value).Real(), 1);
  // The upper limit is the last index, so three languages give 2.
  EXPECT_EQ(Canonical(Field(button, v_value_limit)), "[0.0,2.0]");
  EXPECT_TRUE(bool(Field(button, v_roll))) << "past the last language comes the first";
  EXPECT_EQ(ValueText(button, 2), "<language_name>") << "the loaded language's name, whatever the value";
  const struct {
    int languages;
    bool loading;
    // A row is usable only with more than one language and none loading. The last case turns
    // loading off again, so that the single language alone must make the row unusable.
    bool available;
  } cases[] = {{3, false, true}, {3, true, false}, {1, false, false}};
  for (const auto& c : cases) {
    // The list is replaced after the row was built, so the begin step has to read the global list
    // anew instead of keeping what it saw at creation.
    if (c.languages == 1) tsl::global[v_languages] = tsl::NewArray({record("English")});
    tsl::global[v_language_loading] = c.loading;
    button[v_begin_step]();
    EXPECT_EQ(bool(Field(button, v_available)), c.available) << c.languages << " " << c.loading;
  }
}

TEST_F(OptionsMenuTest, TheWindowRowsOpenOnTheViewSizeAndGiveWayInFullScreen) {
  tsl::global[v_fullscreen] = false;
  const Value sizes = Global(v_resolutions);
  const struct {
    int width, height;
    int index;
  } cases[] = {{1600, 900, 6}, {700, 400, 0}, {640, 360, 0}, {2560, 1080, 8}};
  for (const auto& c : cases) {
    tsl::global[v_view_width] = c.width;
    tsl::global[v_view_height] = c.height;
    const Value row = Button(v_resolution_panel);
    EXPECT_EQ(Field(row, v_value).Real(), c.index) << c.width;
    // Building the row also writes the pending choice, so Resize has a valid index even if the
    // player never touches the row.
    EXPECT_EQ(Global(v_new_resolution).Real(), c.index) << c.width;
    EXPECT_EQ(Field(row, v_value_limit).At(1).Real(), sizes.Length() - 1);
    EXPECT_FALSE(bool(Field(row, v_roll))) << "stops at both ends";
  }
  // Built while the view still has the last case's size, which is where the 2560 checked below
  // comes from.
  const Value row = Button(v_resolution_panel);
  EXPECT_EQ(ValueText(row, 6), "1600x900");
  row[v_action](0);
  EXPECT_EQ(Global(v_new_resolution).Real(), 0);
  EXPECT_EQ(Global(v_view_width).Real(), 2560) << "choosing changes nothing yet";
  const Value resize = Button(v_resize_button);
  const Value fullscreen = Button(v_fullscreen_button);
  EXPECT_EQ(Field(resize, v_text).Text(), "resize_button");
  EXPECT_EQ(Field(fullscreen, v_text).Text(), "fullscreen_button");
  // Full screen: the display's size shown, both window rows unusable; back to windowed, usable.
  fullscreen[v_action]();
  EXPECT_TRUE(bool(Global(v_fullscreen)));
  // Index 0 would read 640x360 in a window; in full screen the row ignores the index and shows the
  // display.
  EXPECT_EQ(ValueText(row, 0),
            std::to_string(f_display_get_width().Int()) + "x" + std::to_string(f_display_get_height().Int()));
  for (const Value& button : {row, resize}) {
    // Availability is worked out in the begin step, so it has to run after each change of mode
    // before the flag is read.
    button[v_begin_step]();
    EXPECT_FALSE(bool(Field(button, v_available)));
  }
  fullscreen[v_action]();
  EXPECT_FALSE(bool(Global(v_fullscreen))) << "twice gives the first value again";
  for (const Value& button : {row, resize}) {
    button[v_begin_step]();
    EXPECT_TRUE(bool(Field(button, v_available)));
  }
  // Resize from full screen: windowed, at the chosen (first) size, kept as the settings' size.
  tsl::global[v_fullscreen] = true;
  // The index 0 chosen earlier is still pending after both changes of mode, so this applies 640 by
  // 360.
  resize[v_action]();
  EXPECT_FALSE(bool(Global(v_fullscreen)));
  EXPECT_EQ(Global(v_view_width).Real(), 640);
  EXPECT_EQ(Global(v_view_height).Real(), 360);
  EXPECT_EQ(Global(v_resolution_w).Real(), 640);
  EXPECT_EQ(Global(v_resolution_h).Real(), 360);
}

}  // namespace
