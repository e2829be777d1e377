// Two screens of the demo game in the real runner at a 1024 x 768 window, drawn without a display:
// the skill tree opened at the upgrade station, and the tutorial's task list on a new game's
// island. The window is twice the pixel-perfect GUI (512 x 384), which is stretched over it; the
// checks look where the state dump says each thing stands, in GUI pixels times two.

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "runner/graphics/Graphics.h"
#include "runner/platform/Platform.h"
#include "tests/app/Demo_Run_Fixture.h"
#include "tests/app/Game_Save.h"

namespace app {
namespace {

using demo_run::Member;

constexpr int kWindowWidth = 1024, kWindowHeight = 768;
constexpr int kGuiWidth = 512, kGuiHeight = 384;

// A rectangle in GUI pixels, its right and bottom edges excluded.
struct GuiBox {
  double left;
  double top;
  double right;
  double bottom;
};

// The water of the tree's backdrop: clearly blue. The card's panel: a dark navy, darker and less
// green than the water. Text: white.
bool IsWater(uint32_t p_rgb) {
  const int r = int(p_rgb & 0xFF), g = int((p_rgb >> 8) & 0xFF), b = int((p_rgb >> 16) & 0xFF);
  return b > r + 30 && b > g + 20 && g > 30;
}
bool IsPanel(uint32_t p_rgb) {
  const int r = int(p_rgb & 0xFF), g = int((p_rgb >> 8) & 0xFF), b = int((p_rgb >> 16) & 0xFF);
  return b > r + 15 && b < 80 && g < 30;
}
bool IsWhite(uint32_t p_rgb) {
  return (p_rgb & 0xFF) > 230 && ((p_rgb >> 8) & 0xFF) > 230 && ((p_rgb >> 16) & 0xFF) > 230;
}

class DemoTreeScreensTest : public demo_run::DemoRunTest {
 protected:
  // The share of the box's window pixels (the box clipped to the GUI) whose colour passes p_test.
  template <typename Test>
  double Share(const graphics::DecodedImage& p_image, GuiBox p_box, Test p_test) {
    const double scale = double(p_image.width) / kGuiWidth;
    const int left = int(std::lround(std::max(p_box.left, 0.0) * scale));
    const int top = int(std::lround(std::max(p_box.top, 0.0) * scale));
    const int right = int(std::lround(std::min(p_box.right, double(kGuiWidth)) * scale));
    const int bottom = int(std::lround(std::min(p_box.bottom, double(kGuiHeight)) * scale));
    int passing = 0, all = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x, ++all)
        if (p_test(Rgb(p_image, (size_t(y) * p_image.width + size_t(x)) * 4))) ++passing;
    EXPECT_GT(all, 0) << "an empty box";
    return all > 0 ? double(passing) / all : 0;
  }
  void ExpectTheWindowTwiceTheGui(const graphics::DecodedImage& p_shot) {
    ASSERT_EQ(p_shot.width, uint32_t(kWindowWidth));
    ASSERT_EQ(p_shot.height, uint32_t(kWindowHeight));
    EXPECT_EQ(json_object_get_int(Global("ui_width")), kGuiWidth);
    EXPECT_EQ(json_object_get_int(Global("ui_height")), kGuiHeight);
    EXPECT_TRUE(json_object_get_boolean(Global("pixel_perfect")));
  }
  double Number(json_object* p_object, const char* p_name) { return json_object_get_double(Member(p_object, p_name)); }
};

// A finished tutorial lets the station be used at once: the player walks right from its marker,
// jumps the low wall, stands at the station and presses E; the pointer then rests on the middle of
// the window, where the tree's root (the submarine node) stands, and selects it. The backdrop's
// water fills the tree's area behind the root, and the root's card stands right of it (the side
// facing the middle for a node exactly in the middle), its dark panel over the whole card.
TEST_F(DemoTreeScreensTest, TheOpenTree_ShowsItsBackdropAndTheSelectedRootsCard) {
  std::filesystem::create_directories(m_folder.Path("Tessarine/save"));
  m_folder.Write("Tessarine/save/Game.json", game_save::FileOf(R"({"is_tutorial_finished": true})"));
  constexpr int kWalk = 60, kOpen = 150, kPoint = 190, kEnd = 200;
  const graphics::DecodedImage shot =
      Screenshot(kEnd,
                 {testing_support::Hold(kWalk, platform::kKeyA + ('D' - 'A'), 48),
                  testing_support::Hold(kWalk + 2, platform::kKeySpace, 20),
                  testing_support::Tap(kOpen, platform::kKeyA + ('E' - 'A')),
                  testing_support::MoveMouse(kPoint, kWindowWidth / 2, kWindowHeight / 2)},
                 {"-seed", "7", "-room", "rm_main_island"});
  ASSERT_NE(m_root, nullptr);
  ExpectTheWindowTwiceTheGui(shot);
  json_object* station = Member(Member(m_root, "objects"), "o_upgrade_area");
  EXPECT_TRUE(json_object_get_boolean(Global("skill_tree_ui")));
  EXPECT_GT(Number(station, "lerp_ui"), 0.99) << "the screen open";
  EXPECT_NEAR(Number(station, "lerp_ui_surface"), 1.0, 1e-9) << "the backdrop uncovered";
  json_object* selected = Member(station, "skill_selected");
  ASSERT_TRUE(json_object_is_type(selected, json_type_object)) << "a node under the pointer";
  EXPECT_STREQ(json_object_get_string(Member(Member(selected, "skill"), "name")), "o_skill_submarine");
  EXPECT_GT(Number(station, "skill_desc_lerp"), 0.99) << "the card open";
  EXPECT_EQ(json_object_get_int(Member(station, "surf_xside")), 1) << "the card right of the node";

  // The water between the screen's top-left border and the root. The border's copy fixed to the
  // screen (stretched like the area's own, a solid and a half-dark sprite pixel wide) darkens the
  // GUI's top and left edges: up to 62 and 113 pixels in for this 1104 x 1920 area.
  const double xx = Number(selected, "xx"), yy = Number(selected, "yy");
  EXPECT_EQ(Number(station, "bg_area_w"), 1104);
  EXPECT_EQ(Number(station, "bg_area_h"), 1920);
  EXPECT_GT(Share(shot, {70, 120, xx - 50, yy - 30}, IsWater), 0.95) << "the backdrop's water";
  EXPECT_LT(Share(shot, {0, 0, 20, 40}, IsWater), 0.01) << "the fixed border's band";
  // The card about its centre: 48 beyond the node's edge of its side, bobbing up by 1 to 3 pixels;
  // its panel inside the border strip of 4 pixels on each side (a little less for the wobble).
  const double w = Number(station, "skill_desc_surfw"), h = Number(station, "skill_desc_surfh");
  const double cx = std::floor(xx + 48 + w / 2) + 2, cy = std::floor(yy) - 2;
  const GuiBox card{cx - w / 2 + 8, cy - h / 2 + 8, cx + w / 2 - 8, cy + h / 2 - 8};
  EXPECT_EQ(h, 76 + 8) << "one description line: the background's height and the border round it";
  EXPECT_GT(Share(shot, card, IsPanel), 0.5) << "the panel behind the texts and the price bar";
  EXPECT_GT(Share(shot, card, IsWhite), 0.02) << "the texts";
  EXPECT_LT(Share(shot, card, IsWater), 0.01) << "no water through the card";
}

// A new game's island: the opening scene ends by frame 1200, and thirty-one steps later the first
// task is put up; its line comes in over the next steps. The list stands at the GUI's top left, 20
// pixels in, the line's left edge at x = 20 and its middle half a line below y = 20 (ui_scale is 1
// in the pixel-perfect GUI), white while the task is open.
TEST_F(DemoTreeScreensTest, ANewGamesTaskList_ShowsTheFirstTaskAtTheTopLeft) {
  constexpr int kEnd = 1300;
  const graphics::DecodedImage shot = Screenshot(kEnd, {}, {"-room", "rm_main_island"});
  ASSERT_NE(m_root, nullptr);
  ExpectTheWindowTwiceTheGui(shot);
  EXPECT_EQ(json_object_get_int(Global("ui_scale")), 1);
  json_object* tutorial = Member(Member(m_root, "objects"), "o_tutorial_setup");
  EXPECT_DOUBLE_EQ(Number(tutorial, "tutorial_state"), 0.5) << "the first task up";
  json_object* tasks = Member(tutorial, "tasks");
  ASSERT_EQ(json_object_array_length(tasks), 1u);
  json_object* task = json_object_array_get_idx(tasks, 0);
  EXPECT_STREQ(json_object_get_string(Member(task, "task_text")), "tutorial_task_01");
  EXPECT_FALSE(json_object_get_boolean(Member(task, "completed")));
  EXPECT_GT(Number(task, "lerp_in"), 0.95) << "the line in";
  EXPECT_EQ(json_object_get_int(Member(task, "color")), 0xFFFFFF);

  // The line's text, white, in the band it stands in; nothing of it left of its margin.
  EXPECT_GT(Share(shot, {20, 20, 140, 40}, IsWhite), 0.05) << "the task's text";
  EXPECT_LT(Share(shot, {0, 20, 18, 40}, IsWhite), 0.01) << "the text starts at its margin";
  EXPECT_LT(Share(shot, {20, 60, 140, 80}, IsWhite), 0.01) << "one line only";
}

}  // namespace
}  // namespace app
