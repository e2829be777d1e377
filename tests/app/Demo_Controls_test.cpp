// The remapping panel of the demo's title screen in the real runner, headless on the virtual clock
// and driven by played-back keys: the controls page opens the panel, a row waits for the next key
// and binds it (handing the action's old key to the action that had the new one), the reset
// button restores the defaults after asking, every change is in Inputs.json and a second run
// starts with it; a screenshot of the panel with its rows, their key glyphs and its title; and the
// game's cursor following the played-back mouse.

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <string>
#include <vector>

#include "tests/app/Demo_Run_Fixture.h"

namespace app {
namespace {

using testing_support::PlayerAction;
using testing_support::Tap;
using namespace demo_run;

// The taps that open the panel from the title (start, Options, then Controls, the fifth row of
// the options page), and the frame by which all its rows have entered.
constexpr int kPanelReady = kTitleReady + 170;
// The panel's rows for the keyboard, in the order of the keyboard's default actions, then the
// reset and back buttons.
constexpr int kJumpRow = 5;
constexpr int kResetRow = 11;

std::vector<PlayerAction> OpenPanel() {
  const int s = kTitleReady;
  return {Tap(s, platform::kKeyEnter),     Tap(s + 40, platform::kKeyDown),  Tap(s + 50, platform::kKeyEnter),
          Tap(s + 80, platform::kKeyDown), Tap(s + 85, platform::kKeyDown),  Tap(s + 90, platform::kKeyDown),
          Tap(s + 95, platform::kKeyDown), Tap(s + 100, platform::kKeyEnter)};
}

// From p_frame: the cursor down p_row rows, Enter on that row, then p_key; returns the frame after.
int BindRow(std::vector<PlayerAction>& r_actions, int p_frame, int p_row, int p_key) {
  for (int i = 0; i < p_row; ++i) r_actions.push_back(Tap(p_frame + 4 * i, platform::kKeyDown));
  const int enter = p_frame + 4 * p_row + 4;
  r_actions.push_back(Tap(enter, platform::kKeyEnter));
  r_actions.push_back(Tap(enter + 10, p_key));
  return enter + 20;
}

class DemoControlsTest : public DemoRunTest {
 protected:
  // The name of the keyboard input bound to p_action in the input manager of the last dump.
  std::string Bound(const char* p_action) {
    json_object* map = Member(state_dump::ObjectOf(m_root, "o_input"), "keyboard_and_mouse_map");
    return json_object_get_string(Member(Member(map, p_action), "name"));
  }
  // The [family, input] pair Inputs.json keeps for p_action.
  std::string Saved(const char* p_action) {
    json_object* file = json_tokener_parse(m_folder.Read("Tessarine/save/Inputs.json").c_str());
    EXPECT_NE(file, nullptr) << "Inputs.json";
    if (file == nullptr) return "";
    const std::string pair =
        Plain(Member(Member(Member(file, "player_01"), "keyboard_and_mouse_map"), p_action));
    json_object_put(file);
    return pair;
  }
};

// Enter on the first row ("up", on W) and then K: "up" is on K in the game and in Inputs.json, and
// the next run of the game, on the same save area, starts with "up" on K.
TEST_F(DemoControlsTest, ARowBindsTheNextKeyAndTheNextRunStartsWithIt) {
  std::vector<PlayerAction> actions = OpenPanel();
  const int end = BindRow(actions, kPanelReady, 0, platform::kKeyA + ('K' - 'A'));
  ASSERT_NE(Play(end, actions), nullptr);
  EXPECT_EQ(json_object_get_int(Member(Member(m_root, "instances"), "o_controls")), 1);
  EXPECT_EQ(json_object_get_int(Member(Member(m_root, "instances"), "o_button")), 13)
      << "11 rows, reset and back";
  EXPECT_EQ(Bound("up"), "K");
  EXPECT_EQ(Saved("up"), R"(["keyboard","K"])");
  EXPECT_FALSE(
      json_object_get_boolean(Member(state_dump::ObjectOf(m_root, "o_input"), "is_swapping_inputs")));
  ASSERT_NE(Play(60, {}), nullptr);
  EXPECT_EQ(Bound("up"), "K") << "the saved bindings are read at start";
  EXPECT_EQ(Bound("left"), "A");
}

// "jump" (on SPACE) takes E, which "interact" had: "interact" takes SPACE; nothing else moves.
TEST_F(DemoControlsTest, TakingAnotherActionsKeyHandsItTheOldOne) {
  std::vector<PlayerAction> actions = OpenPanel();
  const int end = BindRow(actions, kPanelReady, kJumpRow, platform::kKeyA + ('E' - 'A'));
  ASSERT_NE(Play(end, actions), nullptr);
  EXPECT_EQ(Bound("jump"), "E");
  EXPECT_EQ(Bound("interact"), "SPACE");
  EXPECT_EQ(Bound("up"), "W");
  EXPECT_EQ(Bound("open_skilltree"), "W");
  EXPECT_EQ(Saved("interact"), R"(["keyboard","SPACE"])");
}

// After "up" went to K, the reset button asks first and then puts every keyboard action back on
// its default, in the game and in Inputs.json.
TEST_F(DemoControlsTest, TheResetButtonRestoresTheDefaultsOnItsSecondPress) {
  std::vector<PlayerAction> actions = OpenPanel();
  int frame = BindRow(actions, kPanelReady, 0, platform::kKeyA + ('K' - 'A'));
  for (int i = 0; i < kResetRow; ++i) actions.push_back(Tap(frame + 4 * i, platform::kKeyDown));
  frame += 4 * kResetRow + 4;
  const int asked = frame + 10;
  actions.push_back(Tap(frame, platform::kKeyEnter));
  actions.push_back(Tap(asked, platform::kKeyEnter));
  ASSERT_NE(Play(frame + 20, actions, DumpsAt({}, {asked})), nullptr);
  DumpAt(asked);
  EXPECT_EQ(Bound("up"), "K") << "the first press only asks";
  LastDump();
  EXPECT_EQ(Bound("up"), "W");
  EXPECT_EQ(Saved("up"), R"(["keyboard","W"])");
}

// The panel drawn: its title, the rows' labels and, right of each row, its key's glyph (a light
// key cap).
TEST_F(DemoControlsTest, ThePanelIsDrawnWithItsRowsAndTheirKeyGlyphs) {
  const graphics::DecodedImage image = Screenshot(kPanelReady, OpenPanel());
  int key_cap = 0, label = 0;
  for (size_t i = 0; i + 3 < image.pixels.size(); i += 4) {
    const uint32_t rgb = Rgb(image, i);
    key_cap += rgb == 0xE8E1E1;  // the cap's face, 225 225 232
    label += rgb == 0xAAAAAA || rgb == 0xFFFFFF;
  }
  EXPECT_GE(key_cap, 11 * 100) << "a key cap beside each of the 11 rows";
  EXPECT_GE(label, 500) << "the labels' grey and white text";
}

// The game's cursor follows the played-back mouse: moved to (600, 400) in the 1024 x 768 window,
// it stands at (300, 200) on the 512 x 384 interface, and its white arrow is drawn there with its
// tip on that point.
TEST_F(DemoControlsTest, TheCursorFollowsThePlayedBackMouseAndIsDrawnThere) {
  const int start = kTitleReady;
  const graphics::DecodedImage image = Screenshot(
      start + 40, {Tap(start, platform::kKeyEnter), testing_support::MoveMouse(start + 20, 600, 400)});
  json_object* cursor = state_dump::ObjectOf(m_root, "o_cursor");
  EXPECT_EQ(json_object_get_int(Member(cursor, "xgui")), 300);
  EXPECT_EQ(json_object_get_int(Member(cursor, "ygui")), 200);
  EXPECT_TRUE(json_object_get_boolean(Member(cursor, "available")));
  ASSERT_EQ(image.width, 1024);
  int white = 0;
  for (int y = 400; y < 460; ++y) {
    for (int x = 600; x < 660; ++x) {
      const uint32_t rgb = Rgb(image, (size_t(y) * size_t(image.width) + size_t(x)) * 4);
      white += (rgb & 0xFF) >= 240 && (rgb >> 8 & 0xFF) >= 240 && (rgb >> 16 & 0xFF) >= 240;
    }
  }
  EXPECT_GE(white, 100) << "the arrow below and right of its tip";
}

}  // namespace
}  // namespace app
