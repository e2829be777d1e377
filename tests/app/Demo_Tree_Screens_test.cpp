// Two screens of the demo game in the real runner at a 1024 x 768 window, drawn without a display:
// the skill tree opened at the upgrade station, with its view, zoom, purchases and refund driven
// by the mouse and keys, and the tutorial's task list on a new game's island. The window is twice
// the pixel-perfect GUI (512 x 384), which is stretched over it; the checks look where the state
// dump says each thing stands, in GUI pixels times two.

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "runner/graphics/Graphics_Host.h"
#include "runner/input/Input.h"
#include "runner/platform/Platform.h"
#include "tests/app/Demo_Run_Fixture.h"
#include "tests/app/Game_Save.h"

namespace app {
namespace {

using demo_run::Member;

constexpr int kWindowWidth = 1024, kWindowHeight = 768;
constexpr int kGuiWidth = 512, kGuiHeight = 384;
constexpr int kWindowScale = kWindowWidth / kGuiWidth;
using testing_support::kKeyD;
using testing_support::kKeyE;

// A finished tutorial lets the station be used at once: the player walks right from its marker,
// jumps the low wall, stands at the station and presses E; the tree is open by frame 185.
constexpr int kWalk = 60, kTreeOpen = 150;
const std::vector<testing_support::PlayerAction> kToTheTree{
    testing_support::Hold(kWalk, kKeyD, 48), testing_support::Hold(kWalk + 2, platform::kKeySpace, 20),
    testing_support::Tap(kTreeOpen, kKeyE)};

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
  double Number(json_object* p_object, const char* p_name) {
    return json_object_get_double(Member(p_object, p_name));
  }
  // The selected node's card inside its border strip (4 pixels on each side, a little more for
  // the wobble), from the station's dump: drawn about its centre, 48 beyond the node's edge of its
  // side, bobbing up by 1 to 3 pixels.
  GuiBox CardPanel(json_object* p_station) {
    json_object* selected = Member(p_station, "skill_selected");
    const double xx = Number(selected, "xx"), yy = Number(selected, "yy");
    const double w = Number(p_station, "skill_desc_surfw"), h = Number(p_station, "skill_desc_surfh");
    const double side = Number(p_station, "surf_xside");
    const double cx = std::floor(xx + side * (48 + w / 2)) + 2, cy = std::floor(yy) - 2;
    return {cx - w / 2 + 8, cy - h / 2 + 8, cx + w / 2 - 8, cy + h / 2 - 8};
  }
};

// At the open tree the pointer rests on the middle of the window, where the tree's root (the
// submarine node) stands, and selects it. The backdrop's water fills the tree's area behind the
// root, and the root's card stands right of it (the side facing the middle for a node exactly in
// the middle), its dark panel over the whole card.
TEST_F(DemoTreeScreensTest, TheOpenTree_ShowsItsBackdropAndTheSelectedRootsCard) {
  std::filesystem::create_directories(m_folder.Path("Tessarine/save"));
  m_folder.Write("Tessarine/save/Game.json", game_save::FileOf(R"({"is_tutorial_finished": true})"));
  constexpr int kPoint = 190, kEnd = 200;
  std::vector<testing_support::PlayerAction> actions = kToTheTree;
  actions.push_back(testing_support::MoveMouse(kPoint, kWindowWidth / 2, kWindowHeight / 2));
  const graphics::DecodedImage shot = Screenshot(kEnd, actions, {"-seed", "7", "-room", "rm_main_island"});
  ASSERT_NE(m_root, nullptr);
  ExpectTheWindowTwiceTheGui(shot);
  json_object* station = state_dump::ObjectOf(m_root, "o_upgrade_area");
  EXPECT_TRUE(json_object_get_boolean(Global("skill_tree_ui")));
  EXPECT_GT(Number(station, "lerp_ui"), 0.99) << "the screen open";
  EXPECT_NEAR(Number(station, "lerp_ui_surface"), 1.0, 1e-9) << "the backdrop uncovered";
  json_object* selected = Member(station, "skill_selected");
  ASSERT_TRUE(json_object_is_type(selected, json_type_object)) << "a node under the pointer";
  EXPECT_STREQ(json_object_get_string(Member(Member(selected, "skill"), "name")), "o_skill_submarine");
  EXPECT_GT(Number(station, "skill_desc_lerp"), 0.99) << "the card open";
  EXPECT_EQ(json_object_get_int(Member(station, "surf_xside")), 1) << "the card right of the node";

  // The water between the screen's top-left corner and the root, up to the screen's edges: the
  // border's copy fixed to the screen (stretched like the area's own, so larger than the screen)
  // keeps its rim just past the top and left edges, and leaves no band along two of them.
  const double xx = Number(selected, "xx"), yy = Number(selected, "yy");
  EXPECT_EQ(Number(station, "bg_area_w"), 1104);
  EXPECT_EQ(Number(station, "bg_area_h"), 1920);
  EXPECT_GT(Share(shot, {10, 10, xx - 50, yy - 30}, IsWater), 0.95) << "the backdrop's water";
  EXPECT_GT(Share(shot, {0, 20, 7, 200}, IsWater), 0.95) << "no band along the left edge";
  EXPECT_GT(Share(shot, {20, 0, 200, 7}, IsWater), 0.95) << "no band along the top edge";
  // The card: one description line high, and within the screen.
  const GuiBox card = CardPanel(station);
  EXPECT_EQ(Number(station, "skill_desc_surfh"), 76 + 8)
      << "one description line: the background's height and the border round it";
  EXPECT_LE(card.right + 8, kGuiWidth) << "the whole card on the screen";
  EXPECT_GT(Share(shot, card, IsPanel), 0.5) << "the panel behind the texts and the price bar";
  // The texts' white: about 0.8% of the card's pixels in 12-pixel glyphs (none without them).
  EXPECT_GT(Share(shot, card, IsWhite), 0.004) << "the texts";
  EXPECT_LT(Share(shot, card, IsWater), 0.01) << "no water through the card";
}

// The first node of the bubble wing, a cell left of the root, selected before it is bought and
// without the coins for it: its card's value line is marked up as "now  ->  [variable]next[]",
// and the next value shows in the markup's "variable" green (0x22FF00). Nothing else on the card
// is green then: the level border's green part is empty at level 0 and the price bar is red.
TEST_F(DemoTreeScreensTest, ASelectedNodesCard_DrawsItsMarkedUpNextValueInTheVariableGreen) {
  std::filesystem::create_directories(m_folder.Path("Tessarine/save"));
  m_folder.Write(
      "Tessarine/save/Game.json",
      game_save::FileOf(R"({"is_tutorial_finished": true, "skills_saved": {"o_skill_submarine": 1}})"));
  constexpr int kPoint = 190, kEnd = 200, kCell = 64 * kWindowScale;
  std::vector<testing_support::PlayerAction> actions = kToTheTree;
  actions.push_back(testing_support::MoveMouse(kPoint, kWindowWidth / 2 - kCell, kWindowHeight / 2));
  const graphics::DecodedImage shot = Screenshot(kEnd, actions, {"-seed", "7", "-room", "rm_main_island"});
  ASSERT_NE(m_root, nullptr);
  ExpectTheWindowTwiceTheGui(shot);
  json_object* station = state_dump::ObjectOf(m_root, "o_upgrade_area");
  json_object* selected = Member(station, "skill_selected");
  ASSERT_TRUE(json_object_is_type(selected, json_type_object)) << "a node under the pointer";
  EXPECT_STREQ(json_object_get_string(Member(Member(selected, "skill"), "name")), "o_skill_bubble_damage_01");
  EXPECT_EQ(json_object_get_int(Member(Member(selected, "skill"), "level")), 0);
  EXPECT_GT(Number(station, "skill_desc_lerp"), 0.99) << "the card open";
  const auto is_variable_green = [](uint32_t p_rgb) {
    const int r = int(p_rgb & 0xFF), g = int((p_rgb >> 8) & 0xFF), b = int((p_rgb >> 16) & 0xFF);
    return r < 60 && g > 220 && b > 10 && b < 90;
  };
  const GuiBox card = CardPanel(station);
  EXPECT_GT(Share(shot, card, is_variable_green), 0.001) << "the next value in green";
  EXPECT_GT(Share(shot, card, IsWhite), 0.004) << "the other texts in white";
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
  json_object* tutorial = state_dump::ObjectOf(m_root, "o_tutorial_setup");
  EXPECT_DOUBLE_EQ(Number(tutorial, "tutorial_state"), 0.5) << "the first task up";
  json_object* tasks = Member(tutorial, "tasks");
  ASSERT_EQ(json_object_array_length(tasks), 1u);
  json_object* task = json_object_array_get_idx(tasks, 0);
  EXPECT_STREQ(json_object_get_string(Member(task, "task_text")), "tutorial_task_01");
  EXPECT_FALSE(json_object_get_boolean(Member(task, "completed")));
  EXPECT_GT(Number(task, "lerp_in"), 0.95) << "the line in";
  EXPECT_EQ(json_object_get_int(Member(task, "color")), 0xFFFFFF);

  // The line's text, white, in the band of its 14-pixel line; nothing of it left of its margin.
  EXPECT_GT(Share(shot, {20, 20, 140, 34}, IsWhite), 0.05) << "the task's text";
  EXPECT_LT(Share(shot, {0, 20, 18, 34}, IsWhite), 0.01) << "the text starts at its margin";
  EXPECT_LT(Share(shot, {20, 60, 140, 80}, IsWhite), 0.01) << "one line only";
}

// The tree's controls, driven by a played-back input file and checked through state dumps taken
// on the way: the view dragged with the right button and panned with the direction keys, the zoom
// by the wheel about the pointer, and, on a node that costs shell coins, levels bought with a
// click while the coins last, a click refused without them, and the debug refund of a level with
// the right button. A continued game stands at the station with the tree's root bought (prestige
// 1) and twelve shell coins; the first node of the bubble wing, 64 tree units left of the root,
// costs five.
constexpr int kRootX = kWindowWidth / 2, kRootY = kWindowHeight / 2;  // while the view is centred
constexpr int kCellWindow = 64 * kWindowScale;
constexpr int kShells = 12, kPrice = 5;
constexpr char kBubbleNode[] = "o_skill_bubble_damage_01";

class DemoTreeControlsTest : public DemoTreeScreensTest {
 protected:
  DemoTreeControlsTest() { m_dump_bulk = state_dump::Bulk::kWhole; }  // LevelOf reads all_skills
  void SetUp() override { SaveProgress(R"({"o_skill_submarine": 1})"); }
  // A finished tutorial with the shells and the levels p_skills (the saved skills' object).
  void SaveProgress(const std::string& p_skills) {
    std::filesystem::create_directories(m_folder.Path("Tessarine/save"));
    m_folder.Write("Tessarine/save/Game.json",
                   game_save::FileOf(R"({"is_tutorial_finished": true, "shell_coins": )" +
                                     std::to_string(kShells) + R"(, "skills_saved": )" + p_skills + "}"));
  }
  json_object* Station() { return Object("o_upgrade_area"); }
  double StationNumber(const char* p_name) { return Number(Station(), p_name); }
  // The level of the named node in the game's list of skills.
  int LevelOf(const char* p_name) {
    json_object* skills = Global("all_skills");
    for (size_t i = 0; i < json_object_array_length(skills); ++i) {
      json_object* skill = json_object_array_get_idx(skills, i);
      if (std::string(json_object_get_string(Member(skill, "name"))) == p_name)
        return json_object_get_int(Member(skill, "level"));
    }
    ADD_FAILURE() << p_name << " is not in all_skills";
    return -1;
  }
  std::string SelectedName() {
    json_object* selected = Member(Station(), "skill_selected");
    if (!json_object_is_type(selected, json_type_object)) return "";
    return json_object_get_string(Member(Member(selected, "skill"), "name"));
  }
  // The tree point under the GUI position p_gui (x or y) at the dump's view and zoom.
  double TreePointUnder(double p_gui, double p_centre, const char* p_offset) {
    return (p_gui - p_centre + StationNumber(p_offset)) * StationNumber("ui_zoom_factor");
  }
  double Coins() { return Number(Member(m_root, "globals"), "shell_coins"); }
};

// With the root bought the game stands at its first prestige, and the open tree's header shows the
// prestige title over its badge and, under them, the experience bar with its count of levels
// (bought over needed, centred a pixel above the bar's middle). The badge stands between the two:
// every row of the count shows its white strokes, the top half of the count's rows as well as the
// bottom half.
TEST_F(DemoTreeControlsTest, TheHeadersBadgeLeavesTheExperienceBarsCountInView) {
  constexpr int kShown = 240;
  // The count's box about its centre, in GUI pixels: as wide as "1/50" and the height of a line.
  constexpr double kHalfWidth = 12, kAbove = 6, kBelow = 4, kLeastWhite = 0.05;
  std::vector<testing_support::PlayerAction> actions = kToTheTree;
  actions.push_back(testing_support::MoveMouse(kTreeOpen + 1, kWindowWidth - 1, kWindowHeight - 1));
  const graphics::DecodedImage shot = Screenshot(kShown, actions, {"-seed", "7", "-room", "rm_main_island"});
  ASSERT_NE(m_root, nullptr);
  ExpectTheWindowTwiceTheGui(shot);
  ASSERT_EQ(json_object_get_int(Global("prestige_level")), 1);
  ASSERT_GT(StationNumber("prestige_lerp"), 0.99) << "the header shown";
  ASSERT_GE(StationNumber("xp_levels_needed"), 10) << "a count of two digits";
  const double x = StationNumber("xp_ui_x"), y = StationNumber("xp_ui_y") - 1;
  EXPECT_GE(Share(shot, {x - kHalfWidth, y - kAbove, x + kHalfWidth, y}, IsWhite), kLeastWhite)
      << "the count's upper half";
  EXPECT_GE(Share(shot, {x - kHalfWidth, y, x + kHalfWidth, y + kBelow}, IsWhite), kLeastWhite)
      << "the count's lower half";
}

// The pointer rests on the root, which it selects; the right button dragged 200 x 100 window
// pixels up and left moves the view 100 x 50 GUI pixels the other way (the first frame of the drag
// only takes the position), and the bought root keeps its level: without the debug switch the
// right button refunds nothing. D held pans the view right at the set speed, and after it is let
// go the view glides on to a stop. Two notches of the wheel down zoom out to a factor of 3 about
// the pointer, the tree point under it staying there; the root is drawn where the view puts the
// tree's origin, with the water round it.
TEST_F(DemoTreeControlsTest, TheView_IsDraggedPannedAndZoomedAboutThePointer) {
  constexpr int kPoint = 185, kDrag = 190, kDragged = 212, kPan = 220, kPanFrames = 30, kStopped = 290;
  constexpr int kZoom = 292, kZoomed = 360;
  using testing_support::Click, testing_support::Hold, testing_support::MoveMouse, testing_support::Wheel;
  constexpr int kDragX = kRootX - 200, kDragY = kRootY - 100;
  std::vector<testing_support::PlayerAction> actions = kToTheTree;
  actions.insert(actions.end(),
                 {MoveMouse(kPoint, kRootX, kRootY), Click(kDrag, kRootX, kRootY, 20, platform::kMouseRight),
                  MoveMouse(kDrag + 5, kRootX - 100, kRootY - 50), MoveMouse(kDrag + 10, kDragX, kDragY),
                  Hold(kPan, kKeyD, kPanFrames), Wheel(kZoom, -1), Wheel(kZoom + 2, -1)});
  const graphics::DecodedImage shot = Screenshot(
      kZoomed, actions,
      DumpsAt({"-seed", "7", "-room", "rm_main_island"}, {kDrag - 1, kDragged, kPan + kPanFrames, kStopped}));
  ASSERT_NE(m_root, nullptr);

  DumpAt(kDrag - 1);
  EXPECT_TRUE(json_object_get_boolean(Global("skill_tree_ui")));
  EXPECT_EQ(SelectedName(), "o_skill_submarine");
  const double x0 = StationNumber("ui_xoffset"), y0 = StationNumber("ui_yoffset");
  DumpAt(kDragged);
  EXPECT_NEAR(StationNumber("ui_xoffset") - x0, 100, 1e-6) << "dragged left: the view moves right";
  EXPECT_NEAR(StationNumber("ui_yoffset") - y0, 50, 1e-6);
  EXPECT_EQ(StationNumber("last_mouse_x"), -1) << "the drag over";
  EXPECT_EQ(LevelOf("o_skill_submarine"), 1) << "the right button refunds nothing without the debug switch";
  const double x1 = StationNumber("ui_xoffset"), y1 = StationNumber("ui_yoffset");

  DumpAt(kPan + kPanFrames);
  EXPECT_GT(StationNumber("camera_free_speed"), 4.9) << "eased up to the set speed of 5";
  EXPECT_NEAR(StationNumber("camera_free_speed_dir"), 0, 1e-9) << "to the right";
  const double x2 = StationNumber("ui_xoffset");
  EXPECT_GT(x2 - x1, 100);
  EXPECT_NEAR(StationNumber("ui_yoffset"), y1, 1e-6);
  DumpAt(kStopped);
  EXPECT_LT(StationNumber("camera_free_speed"), 0.01) << "eased down once D was let go";
  EXPECT_GT(StationNumber("ui_xoffset"), x2 + 10) << "the view glides on after the key";
  const double gui_x = kDragX / kWindowScale, gui_y = kDragY / kWindowScale;
  const double under_x = TreePointUnder(gui_x, kGuiWidth / 2, "ui_xoffset");
  const double under_y = TreePointUnder(gui_y, kGuiHeight / 2, "ui_yoffset");

  LastDump();
  EXPECT_EQ(json_object_get_double(Global("ui_zoom_factor_goal")), 3) << "two notches out from 1";
  EXPECT_NEAR(StationNumber("ui_zoom_factor"), 3, 0.01);
  // Within the view's rounding at each frame of the easing, times the zoom.
  EXPECT_NEAR(TreePointUnder(gui_x, kGuiWidth / 2, "ui_xoffset"), under_x, 3 * 1.5)
      << "the point under the pointer stays";
  EXPECT_NEAR(TreePointUnder(gui_y, kGuiHeight / 2, "ui_yoffset"), under_y, 3 * 1.5);
  const double root_x = kGuiWidth / 2 - StationNumber("ui_xoffset"),
               root_y = kGuiHeight / 2 - StationNumber("ui_yoffset");
  // The shrunken badge's rim and icon cover nearly half the box round its centre (44% measured; its
  // dark plate passes for water), the water alone all of it.
  EXPECT_LT(Share(shot, {root_x - 3, root_y - 3, root_x + 3, root_y + 3}, IsWater), 0.8)
      << "the root's badge";
  EXPECT_GT(Share(shot, {root_x + 60, root_y + 40, root_x + 200, root_y + 150}, IsWater), 0.95)
      << "water below the shrunken tree";
}

// The pointer on the bubble node selects it; two clicks buy two levels at five shell coins each,
// a third with two coins left is refused (the node wobbles, nothing is paid), and with the debug
// switch on the right button takes a level back, returning the price the node shows and saving.
TEST_F(DemoTreeControlsTest, ANodesLevels_AreBoughtWhileTheCoinsLastRefusedThenAndRefunded) {
  constexpr int kPoint = 185, kFirst = 195, kSecond = 205, kRefused = 215, kRefund = 225, kEnd = 300;
  constexpr int kSeen = 1;  // a click counts in the step after its frame
  constexpr int kNodeX = kRootX - kCellWindow, kNodeY = kRootY;
  using testing_support::Click, testing_support::MoveMouse;
  std::vector<testing_support::PlayerAction> actions = kToTheTree;
  actions.insert(actions.end(), {MoveMouse(kPoint, kNodeX, kNodeY), Click(kFirst, kNodeX, kNodeY),
                                 Click(kSecond, kNodeX, kNodeY), Click(kRefused, kNodeX, kNodeY),
                                 Click(kRefund, kNodeX, kNodeY, 1, platform::kMouseRight)});
  const graphics::DecodedImage shot = Screenshot(
      kEnd, actions,
      DumpsAt({"-seed", "7", "-room", "rm_main_island", "-global", "debug_cheats.downgrade_skills=1"},
              {kFirst - 1, kSecond + kSeen, kRefused + kSeen, kRefund + kSeen}));
  ASSERT_NE(m_root, nullptr);
  EXPECT_TRUE(json_object_get_boolean(Member(Global("debug_cheats"), "downgrade_skills")))
      << "set by -global";

  DumpAt(kFirst - 1);
  EXPECT_EQ(SelectedName(), kBubbleNode);
  EXPECT_EQ(LevelOf(kBubbleNode), 0);
  EXPECT_EQ(Coins(), kShells);
  DumpAt(kSecond + kSeen);
  EXPECT_EQ(LevelOf(kBubbleNode), 2) << "a level a click";
  EXPECT_EQ(Coins(), kShells - 2 * kPrice);
  DumpAt(kRefused + kSeen);
  EXPECT_EQ(LevelOf(kBubbleNode), 2) << "two coins buy no level";
  EXPECT_EQ(Coins(), kShells - 2 * kPrice) << "nothing paid";
  EXPECT_FALSE(json_object_get_boolean(Member(Member(Station(), "skill_selected"), "has_enough_money")));
  EXPECT_GT(Number(Member(Station(), "skill_selected"), "spring_angle"), 13) << "the refused node wobbles";
  DumpAt(kRefund + kSeen);
  EXPECT_EQ(LevelOf(kBubbleNode), 1) << "a level taken back";
  EXPECT_EQ(Coins(), kShells - kPrice) << "the shown price returned";
  EXPECT_EQ(json_object_get_int(Member(Global("skills_saved"), kBubbleNode)), 1) << "the saved level follows";

  // The save asked for by the refund keeps the lowered level.
  json_object* progress =
      json_tokener_parse(game_save::ProgressOf(m_folder.Read("Tessarine/save/Game.json")).c_str());
  ASSERT_NE(progress, nullptr);
  EXPECT_EQ(json_object_get_int(Member(Member(progress, "skills_saved"), kBubbleNode)), 1);
  json_object_put(progress);
  // The node's card stays open beside it, its panel drawn.
  LastDump();
  EXPECT_EQ(SelectedName(), kBubbleNode);
  EXPECT_GT(Share(shot, CardPanel(Station()), IsPanel), 0.5) << "the card's panel";
}

// The rare nodes' rainbow badges: the station paints three animated backgrounds with particles
// when it is made, for a rare node that the coins buy, for one they do not, and for one at its
// last level; on a badge's rim each shows sparkles of many hues about its own hue over the state's
// colour, where an ordinary node's rim has that one colour. With thirty shell coins the plasma tool
// (one cell right of the root, twenty shells) can be bought until three levels of the bubble node
// (one cell left, five shells each) leave fifteen; the submarine's full recovery (two cells down)
// is at its only level. The pointer rests in the window's corner but for the purchases, so no
// card covers a node.
struct HueBand {
  double low, high;  // degrees
  bool Holds(double p_hue) const { return p_hue >= low && p_hue <= high; }
};

// The hue in degrees of a clearly coloured pixel (saturated and bright), or -1.
double HueOf(uint32_t p_rgb) {
  const double r = (p_rgb & 0xFF) / 255.0, g = ((p_rgb >> 8) & 0xFF) / 255.0,
               b = ((p_rgb >> 16) & 0xFF) / 255.0;
  const double high = std::max({r, g, b}), low = std::min({r, g, b}), span = high - low;
  if (high < 0.4 || span < 0.5 * high) return -1;
  const double sixths = high == r   ? std::fmod((g - b) / span + 6, 6.0)
                        : high == g ? (b - r) / span + 2
                                    : (r - g) / span + 4;
  return sixths * 60;
}

// The hues on a badge's rim: its coloured pixels between 24 and 30 window pixels from the node's
// centre (the rim of the 32-pixel badge drawn at twice its size, less its edges).
struct RimHues {
  std::vector<double> hues;
  // The share of the hues within p_degrees of p_hue, on the circle.
  double ShareNear(double p_hue, double p_degrees) const {
    return Share([&](double hue) { return std::abs(std::remainder(hue - p_hue, 360.0)) <= p_degrees; });
  }
  template <typename Test>
  double Share(Test p_test) const {
    const auto passing = std::count_if(hues.begin(), hues.end(), p_test);
    return hues.empty() ? 0 : double(passing) / double(hues.size());
  }
};
RimHues RimHuesOf(const graphics::DecodedImage& p_shot, int p_cx, int p_cy) {
  constexpr double kInner = 24, kOuter = 30;
  RimHues rim;
  for (int y = p_cy - int(kOuter); y < p_cy + int(kOuter); ++y)
    for (int x = p_cx - int(kOuter); x < p_cx + int(kOuter); ++x) {
      const double d = std::hypot(x - p_cx + 0.5, y - p_cy + 0.5);
      if (d < kInner || d >= kOuter) continue;
      const uint8_t* pixel = &p_shot.pixels[(size_t(y) * p_shot.width + size_t(x)) * 4];
      const double hue = HueOf(uint32_t(pixel[0]) | uint32_t(pixel[1]) << 8 | uint32_t(pixel[2]) << 16);
      if (hue >= 0) rim.hues.push_back(hue);
    }
  return rim;
}
RimHues RimOf(const graphics::DecodedImage& p_shot, int p_cx, int p_cy) {
  RimHues rim = RimHuesOf(p_shot, p_cx, p_cy);
  EXPECT_GT(rim.hues.size(), 400u) << "a coloured rim";
  return rim;
}

TEST_F(DemoTreeControlsTest, RareNodesWearTheRainbowBackgroundOfTheirState) {
  m_folder.Write("Tessarine/save/Game.json",
                 game_save::FileOf(R"({"is_tutorial_finished": true, "shell_coins": 30, "skills_saved": )"
                                   R"({"o_skill_submarine": 1, "o_skill_submarine_recover": 1,)"
                                   R"( "o_skill_submarine_recover_all": 1}})"));
  constexpr int kBefore = 195, kAim = 200, kFirst = 205, kApart = 10, kAway = 240, kAfter = 400;
  // The views of the node once too dear (the last is the run's end).
  constexpr std::array kAfterViews{kAfter - 60, kAfter - 30, kAfter};
  const int plasma_x = kRootX + kCellWindow, bubble_x = kRootX - kCellWindow,
            recovery_y = kRootY + 2 * kCellWindow;
  using testing_support::Click, testing_support::MoveMouse;
  std::vector<testing_support::PlayerAction> actions = kToTheTree;
  actions.insert(actions.end(),
                 {MoveMouse(kTreeOpen + 1, kWindowWidth - 1, 0), MoveMouse(kAim, bubble_x, kRootY),
                  Click(kFirst, bubble_x, kRootY), Click(kFirst + kApart, bubble_x, kRootY),
                  Click(kFirst + 2 * kApart, bubble_x, kRootY), MoveMouse(kAway, kWindowWidth - 1, 0)});
  ASSERT_NE(Play(kAfter + 1, actions,
                 DumpsAt({"-seed", "7", "-room", "rm_main_island", "-screenshot", m_folder.Path("shot.png")},
                         {kBefore, kAfterViews[0], kAfterViews[1], kAfter})),
            nullptr);
  // The hue bands of the sparkles of each background, a little wider than the colours they are
  // made in (tinted by the sparkle's own pale yellow, blended at the edges), and the hue of the
  // state's colour under them.
  constexpr HueBand kCanBuyBand{30, 210}, kCantBuyBand{205, 360}, kMaxBand{118, 243};
  constexpr double kCanBuyHue = 128, kCantBuyHue = 345, kMaxHue = 181;
  const auto near = [](double p_hue, double p_to, double p_degrees) {
    return std::abs(std::remainder(p_hue - p_to, 360.0)) <= p_degrees;
  };
  // A rainbow: the state's colour does not fill the rim, and several 30-degree hue sectors within
  // the band, away from the state's colour, each hold a share of it (the node's own particles,
  // drawn over the badge from time to time, may add hues beyond the band).
  const auto expect_rainbow = [&](const RimHues& p_rim, HueBand p_band, double p_base) {
    constexpr double kSector = 30, kLeastInSector = 0.02;
    constexpr int kLeastSectors = 3;
    EXPECT_LT(p_rim.ShareNear(p_base, 10), 0.9) << "not the state's colour alone";
    int sectors = 0;
    for (double from = 0; from < 360; from += kSector) {
      sectors += p_rim.Share([&](double hue) {
        return hue >= from && hue < from + kSector && p_band.Holds(hue) && !near(hue, p_base, 10);
      }) >= kLeastInSector;
    }
    EXPECT_GE(sectors, kLeastSectors) << "sparkles of many hues within the band";
    EXPECT_GT(p_rim.Share([&](double hue) { return p_band.Holds(hue) && !near(hue, p_base, 10); }), 0.15)
        << "the sparkles' hues";
  };
  const auto expect_plain = [](const RimHues& p_rim, double p_hue) {
    EXPECT_GT(p_rim.ShareNear(p_hue, 5), 0.99) << "one colour";
  };

  DumpAt(kBefore);
  const graphics::DecodedImage before = Shot("shot-" + std::to_string(kBefore) + ".png");
  ExpectTheWindowTwiceTheGui(before);
  EXPECT_TRUE(json_object_get_boolean(Global("skill_tree_ui")));
  {
    SCOPED_TRACE("the plasma tool, affordable");
    expect_rainbow(RimOf(before, plasma_x, kRootY), kCanBuyBand, kCanBuyHue);
  }
  {
    SCOPED_TRACE("the full recovery, at its last level");
    expect_rainbow(RimOf(before, kRootX, recovery_y), kMaxBand, kMaxHue);
  }
  {
    SCOPED_TRACE("the ordinary bubble node, affordable");
    expect_plain(RimOf(before, bubble_x, kRootY), kCanBuyHue);
  }
  {
    SCOPED_TRACE("the root, at its last level");
    expect_plain(RimOf(before, kRootX, kRootY), kMaxHue);
  }
  DumpAt(kAfter);
  EXPECT_EQ(LevelOf(kBubbleNode), 3);
  EXPECT_EQ(Coins(), 15);
  EXPECT_EQ(LevelOf("o_skill_plasma_tool"), 0);
  // The node's own sparkles drift over its badge now and then, hiding parts of the rim: of the
  // views, the one whose rim shows the most of the band is checked.
  RimHues clearest;
  for (int view : kAfterViews) {
    RimHues rim = RimHuesOf(Shot("shot-" + std::to_string(view) + ".png"), plasma_x, kRootY);
    const auto in_band = [&](const RimHues& p_rim) {
      return p_rim.Share([&](double hue) { return kCantBuyBand.Holds(hue); }) * double(p_rim.hues.size());
    };
    if (in_band(rim) > in_band(clearest)) clearest = std::move(rim);
  }
  SCOPED_TRACE("the plasma tool, too dear now");
  EXPECT_GT(clearest.hues.size(), 400u) << "a coloured rim";
  expect_rainbow(clearest, kCantBuyBand, kCantBuyHue);
}

// A pad connected throughout: releasing its B button makes it the device in use (the view glides
// to centre the selected root, where it stands already), and from then on the D-pad jumps the
// selection from node to node: left to the bubble node 64 tree units away, right back to the root;
// a press held on only moves once.
TEST_F(DemoTreeControlsTest, ThePadsDirections_MoveTheSelectionFromNodeToNode) {
  constexpr int kPoint = 185, kSwitch = 190, kLeft = 200, kRight = 220, kEnd = 240;
  constexpr int kSeen = 1;  // a press counts in the step after its frame
  using testing_support::MoveMouse, testing_support::PadPress;
  std::vector<testing_support::PlayerAction> actions = kToTheTree;
  actions.insert(actions.end(),
                 {MoveMouse(kPoint, kRootX, kRootY), PadPress(kSwitch, input::kPadFaceB),
                  PadPress(kLeft, input::kPadDpadLeft, 10), PadPress(kRight, input::kPadDpadRight)});
  ASSERT_NE(
      Play(kEnd, actions,
           DumpsAt({"-seed", "7", "-room", "rm_main_island"}, {kSwitch - 1, kLeft - 1, kLeft + 8 + kSeen})),
      nullptr);
  json_object* input_manager = nullptr;
  const auto input_state = [&] {
    input_manager = state_dump::ObjectOf(m_root, "o_input");
    return json_object_get_int(Member(input_manager, "state"));
  };
  DumpAt(kSwitch - 1);
  EXPECT_EQ(input_state(), 0) << "the keyboard and mouse in use";
  EXPECT_EQ(SelectedName(), "o_skill_submarine") << "the pointer on the root";
  DumpAt(kLeft - 1);
  EXPECT_EQ(input_state(), 1) << "the pad in use once B was let go";
  EXPECT_EQ(json_object_get_int(Member(input_manager, "gamepad_device")), 0);
  EXPECT_EQ(SelectedName(), "o_skill_submarine");
  DumpAt(kLeft + 8 + kSeen);
  EXPECT_EQ(SelectedName(), kBubbleNode) << "left: the nearest node on that side";
  LastDump();
  EXPECT_EQ(SelectedName(), "o_skill_submarine") << "right: back to the root";
  EXPECT_EQ(LevelOf("o_skill_submarine"), 1) << "moving buys nothing";
}

// A continued game one level short of the second prestige (49 bought: the root, four ten-level
// value nodes and eight one-level ones; the second threshold is 50). Buying the bubble node's
// first level reaches it: the screen raises the prestige at once, bursts its particles, starts no
// opening scene (that is the first prestige's), and holds the full bar for 180 frames before it
// drains it for the next step, whose threshold is 95. Prestige takes nothing away: every level
// stays bought, and the next run works the same prestige out of the saved levels.
class DemoTreePrestigeTest : public DemoTreeControlsTest {
 protected:
  void SetUp() override {
    SaveProgress(
        R"({"o_skill_submarine": 1, "o_skill_jellyfish_value_01": 10, "o_skill_jellyfish_value_02": 10,)"
        R"( "o_skill_jellyfish_value_03": 10, "o_skill_jellyfish_value_04": 10,)"
        R"( "o_skill_jellyfish_value_rare_01": 1, "o_skill_jellyfish_value_rare_02": 1,)"
        R"( "o_skill_jellyfish_value_rare_03": 1, "o_skill_jellyfish_value_rare_04": 1,)"
        R"( "o_skill_jellyfish_insurance_01": 1, "o_skill_jellyfish_insurance_02": 1,)"
        R"( "o_skill_jellyfish_insurance_03": 1, "o_skill_biovalue_amount_01": 1})");
  }
};

TEST_F(DemoTreePrestigeTest, TheLevelThatReachesTheNextThreshold_RaisesThePrestigeAndTheBarDrainsForTheNext) {
  constexpr int kPoint = 185, kBuy = 195, kSeen = 2, kHold = 180, kHeld = kBuy + kHold / 2,
                kEnd = kBuy + kHold + 90;
  constexpr int kBefore = 49, kSecondPrestige = 2, kThirdThreshold = 95;
  constexpr int kNodeX = kRootX - kCellWindow, kNodeY = kRootY;
  using testing_support::Click, testing_support::MoveMouse;
  std::vector<testing_support::PlayerAction> actions = kToTheTree;
  actions.insert(actions.end(), {MoveMouse(kPoint, kNodeX, kNodeY), Click(kBuy, kNodeX, kNodeY)});
  ASSERT_NE(Play(kEnd, actions,
                 DumpsAt({"-seed", "7", "-room", "rm_main_island"}, {kBuy - 1, kBuy + kSeen, kHeld})),
            nullptr);

  DumpAt(kBuy - 1);
  EXPECT_EQ(json_object_get_int(Global("total_skill_levels_upgraded")), kBefore);
  EXPECT_EQ(json_object_get_int(Global("prestige_level")), 1);
  EXPECT_EQ(Number(Station(), "xp_levels_needed"), 50);
  EXPECT_EQ(SelectedName(), kBubbleNode);
  DumpAt(kBuy + kSeen);
  EXPECT_EQ(LevelOf(kBubbleNode), 1);
  EXPECT_EQ(json_object_get_int(Global("prestige_level")), kSecondPrestige) << "raised by the screen";
  EXPECT_STREQ(json_object_get_string(Member(Station(), "progress_state")), "level");
  EXPECT_EQ(Number(Station(), "xp_progress"), 1) << "the bar shown full";
  const double burst = Number(Station(), "prestige_particles_n");
  EXPECT_TRUE(burst >= 24 && burst <= 36) << burst;
  EXPECT_EQ(Count("o_cutscene_setup"), 0) << "no opening scene after the first prestige";
  DumpAt(kHeld);
  EXPECT_STREQ(json_object_get_string(Member(Station(), "progress_state")), "level") << "the full bar held";
  EXPECT_EQ(Number(Station(), "xp_progress"), 1);

  LastDump();
  EXPECT_STREQ(json_object_get_string(Member(Station(), "progress_state")), "idle")
      << "drained after the hold";
  EXPECT_EQ(Number(Station(), "xp_progress"), 0) << "emptied: the new step has none of its levels yet";
  EXPECT_EQ(Number(Station(), "xp_levels_needed"), kThirdThreshold);
  EXPECT_EQ(json_object_get_int(Global("prestige_level")), kSecondPrestige);
  EXPECT_EQ(json_object_get_int(Global("total_skill_levels_upgraded")), kBefore + 1);
  EXPECT_EQ(LevelOf("o_skill_jellyfish_value_04"), 10) << "the levels stay bought";

  ASSERT_NE(Play(60, {}, {"-room", "rm_main_island"}), nullptr);
  EXPECT_EQ(json_object_get_int(Global("prestige_level")), kSecondPrestige)
      << "worked out again from the save";
  EXPECT_EQ(json_object_get_int(Global("total_skill_levels_upgraded")), kBefore + 1);
}

// Nodes of several kinds around the root, each bought with a click in one run of a continued game
// with coins enough: their effects show in the world the next steps rebuild, on the player or in
// the globals. (Every node's first level, through the same buy action: Skill_Purchase_test.cpp.)
constexpr double kShellsHeld = 1000000, kScrapHeld = 100;

class DemoTreePurchasesTest : public DemoTreeControlsTest {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(m_folder.Path("Tessarine/save"));
    m_folder.Write(
        "Tessarine/save/Game.json",
        game_save::FileOf(R"({"is_tutorial_finished": true, "shell_coins": )" + std::to_string(kShellsHeld) +
                          R"(, "scrap_coins": )" + std::to_string(kScrapHeld) +
                          R"(, "skills_saved": {"o_skill_submarine": 1}})"));
  }
  // The stat's value in the dump: a variable of the player or a global (a flag reads 0 or 1).
  double Stat(bool p_on_player, const char* p_name) {
    return json_object_get_double(p_on_player ? Member(Object("o_turtle_player"), p_name) : Global(p_name));
  }
};

TEST_F(DemoTreePurchasesTest, NodesOfEachKindBoughtWithAClick_ChangeTheirStatInTheWorld) {
  constexpr int kFirst = 195, kApart = 12, kAim = 4, kSettle = 30;
  const struct {
    const char* node;
    int col;  // cells from the root, as the layout places it
    int row;
    bool on_player;
    const char* stat;
    double change;
    bool in_scrap;  // else in shells
    double price;
  } purchases[] = {
      // A stat grown, a flag raised, a stat paid for in scrap, and a node's own action.
      {"o_skill_oxygen_tank_01", -1, 1, true, "base_oxygen", 10, false, 5},
      {"o_skill_plasma_tool", 1, 0, false, "is_plasma_tool_available", 1, false, 20},
      {"o_skill_jellyfish_value_01", 1, 1, true, "total_bonus_jellyfish_value", 0.2, true, 5},
      {"o_skill_submarine_recover", 0, 1, true, "submarine_recover_area_range", 200, false, 250000},
  };
  using testing_support::Click, testing_support::MoveMouse;
  std::vector<testing_support::PlayerAction> actions = kToTheTree;
  int frame = kFirst;
  for (const auto& purchase : purchases) {
    const int x = kRootX + purchase.col * kCellWindow, y = kRootY + purchase.row * kCellWindow;
    actions.insert(actions.end(), {MoveMouse(frame - kAim, x, y), Click(frame, x, y)});
    frame += kApart;
  }
  const int end = frame + kSettle;
  ASSERT_NE(Play(end, actions, DumpsAt({"-seed", "7", "-room", "rm_main_island"}, {kFirst - kAim - 1})),
            nullptr);
  DumpAt(kFirst - kAim - 1);
  std::vector<double> before;
  for (const auto& purchase : purchases) before.push_back(Stat(purchase.on_player, purchase.stat));
  LastDump();
  double shells = kShellsHeld, scrap = kScrapHeld;
  for (size_t i = 0; i < std::size(purchases); ++i) {
    SCOPED_TRACE(purchases[i].node);
    EXPECT_EQ(LevelOf(purchases[i].node), 1) << "bought";
    EXPECT_NEAR(Stat(purchases[i].on_player, purchases[i].stat), before[i] + purchases[i].change, 1e-9);
    (purchases[i].in_scrap ? scrap : shells) -= purchases[i].price;
  }
  EXPECT_EQ(Coins(), shells) << "the shell prices paid";
  EXPECT_EQ(json_object_get_double(Global("scrap_coins")), scrap) << "the scrap price paid";
}

}  // namespace
}  // namespace app
