// The button widget's shared logic in process: the pointer test (strictly inside either corner
// order, only for keyboard and mouse with the GUI cursor shown unless forced), the step's selection
// by pointer or cursor cell (never for an unavailable or unlabelled button, nor during a
// transition), a confirm button's question and second press, the hidden frames of its drawing, a
// label key the language lacks, and the building of a menu's buttons with create_button and
// adapt_buttons.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runner/input/Input.h"
#include "tests/gal/Gal_Fixture.h"
#include "tests/game/Builtin_Names.h"
#include "tests/game/Game_Fixture.h"
#include "tests/game/Silent_Audio.h"
#include "tests/world/Collision_Fixture.h"

namespace {

using namespace game::testing_support;
using tsl::Value;

// The test's own variable: every index a per-index callback was called with, in order.
inline constinit tsl::Variable t_indices{"indices"};

// A set-up callback: the button's label "play", its calls counted from 0.
script::RValue& WidgetLabel(script::VVObjectBase* p_self, script::VVObjectBase*, script::RValue& r_result,
                            int, script::RValue**) {
  tsl::Holder self(p_self);
  self[v_text] = "play"_s;
  self[v_text_base] = "play"_s;
  self[t_calls] = 0;
  script::RValueInitUndefined(&r_result);
  return r_result;
}
// A per-index callback: the index appended to the button's `indices` and set as its cell's row.
script::RValue& WidgetIndex(script::VVObjectBase* p_self, script::VVObjectBase*, script::RValue& r_result,
                            int, script::RValue** p_args) {
  tsl::Holder self(p_self);
  if (!f_is_array(self[t_indices])) self[t_indices] = tsl::NewArray();
  f_array_push(self[t_indices], Value::Copy(*p_args[0]));
  const Value cell = self[v_selector];
  cell[v_ypos] = Value::Copy(*p_args[0]);
  script::RValueInitUndefined(&r_result);
  return r_result;
}

constexpr int32_t kWidgetKeyboardAndMouse = 0, kWidgetGamepad = 1;
constexpr int32_t kUnselectedColour = 11184810, kSelectedColour = 16777215, kConfirmColour = 2763519;

class ButtonWidgetTest : public GameTestOn<world::testing_support::CollisionTest> {
 protected:
  ButtonWidgetTest() { m_runner_variables = true; }
  void SetUp() override {
    GameTestOn::SetUp();
    ASSERT_TRUE(tsl::ResolveNames({&t_calls, &t_indices}, {&t_audio_is_playing}).empty());
    m_renderer = std::make_unique<gal_test::Renderer>("null");
    m_audio.emplace();
    const auto count = int32_t(game::assets::Sprites().size());
    while (sprite::SpriteCount() < count) AddSprite({});
    LoadGame();
    StartGame();
    const Value map = Global(v_string_map);
    t_ds_map_add(map, "play", "Play");
    t_ds_map_add(map, "confirm_ask", "Are you sure?");
    tsl::global[v_transitioning] = false;
    tsl::global[v_pause] = false;
    Pointer(100, 60);
    m_px = f_device_mouse_x_to_gui(0).Real();
    m_py = f_device_mouse_y_to_gui(0).Real();
    Inputs(kWidgetKeyboardAndMouse, true, false);
  }
  void TearDown() override {
    GameTestOn::TearDown();
    m_renderer.reset();
  }
  static void Pointer(int32_t p_x, int32_t p_y) {
    input::MouseMoveMessage(p_x, p_y);
    input::InputUpdate();
  }
  // The device family the menus are driven by, whether the GUI cursor is shown, the confirm press.
  void Inputs(int32_t p_state, bool p_cursor, bool p_enter) {
    tsl::Holder input{m_input};
    input[v_state] = p_state;
    input[v_enter_pressed] = p_enter;
    input[v_enter_released] = true;
    tsl::global[v_cursor][v_available] = p_cursor;
  }
  // A labelled push button made by the controller, at the cell (0, p_row).
  Value Make(int32_t p_row = 0) {
    tsl::Context context("button test", m_control, nullptr);
    const Value button = create_button(-1, tsl::Method(WidgetLabel, nullptr));
    const Value cell = button[v_selector];
    cell[v_ypos] = p_row;
    button[v_action] = f_method(button, tsl::Method(CountCall, nullptr));
    return button;
  }
  // Places the button's measured box centred on the pointer (over) or far to its right; the
  // default positioning hook leaves it there.
  void Place(const Value& p_button, bool p_over) const {
    const double w = Value(p_button[v_button_width]).Real(), h = Value(p_button[v_button_height]).Real();
    p_button[v_xgui] = (p_over ? m_px : m_px + 200) - w / 2;
    p_button[v_ygui] = m_py - h / 2;
  }
  static void Step(const Value& p_button) {
    world::CInstance* instance = world::FindInstanceById(p_button.Int());
    ASSERT_NE(instance, nullptr);
    ASSERT_TRUE(world::PerformEventSafe(instance, instance, world::EventKind::Step, 0));
  }
  static void DrawGui(const Value& p_button) {
    world::CInstance* instance = world::FindInstanceById(p_button.Int());
    ASSERT_NE(instance, nullptr);
    ASSERT_TRUE(world::PerformEventSafe(instance, instance, world::EventKind::Draw, 64));
  }
  static void Cell(int32_t p_x, int32_t p_y) {
    tsl::global[v_menu_pos][v_xpos] = p_x;
    tsl::global[v_menu_pos][v_ypos] = p_y;
  }
  static double CellY() { return Value(tsl::global[v_menu_pos][v_ypos]).Real(); }
  static double Calls(const Value& p_button) { return Value(p_button[t_calls]).Real(); }
  static std::vector<double> Indices(const Value& p_button) {
    std::vector<double> indices;
    const Value list = p_button[t_indices];
    for (int32_t i = 0; i < list.Length(); ++i) indices.push_back(list.At(i).Real());
    return indices;
  }

  std::unique_ptr<gal_test::Renderer> m_renderer;
  std::optional<SilentAudio> m_audio;
  double m_px = 0, m_py = 0;
};

// The pointer test: strictly inside the rectangle of the two corners in either order, a point on
// an edge (or within the runtime's tolerance of it) outside; unless forced, never while a gamepad
// drives the menus or the GUI cursor is hidden.
TEST_F(ButtonWidgetTest, MouseGui_IsStrictlyInsideAndOnlyForTheShownPointerUnlessForced) {
  struct Case {
    const char* name;
    double x1, y1, x2, y2;  // corners relative to the pointer
    int32_t state;
    bool cursor, force, inside;
  };
  const Case cases[] = {
      {"inside", -10, -10, 10, 10, kWidgetKeyboardAndMouse, true, false, true},
      {"corners swapped", 10, 10, -10, -10, kWidgetKeyboardAndMouse, true, false, true},
      {"on the left edge", 0, -10, 10, 10, kWidgetKeyboardAndMouse, true, false, false},
      {"on the right edge", -10, -10, 0, 10, kWidgetKeyboardAndMouse, true, false, false},
      {"on the top edge", -10, 0, 10, 10, kWidgetKeyboardAndMouse, true, false, false},
      {"on the bottom edge", -10, -10, 10, 0, kWidgetKeyboardAndMouse, true, false, false},
      {"within the tolerance of an edge", -10, -10, 0.000005, 10, kWidgetKeyboardAndMouse, true, false,
       false},
      {"gamepad", -10, -10, 10, 10, kWidgetGamepad, true, false, false},
      {"gamepad, forced", -10, -10, 10, 10, kWidgetGamepad, true, true, true},
      {"cursor hidden", -10, -10, 10, 10, kWidgetKeyboardAndMouse, false, false, false},
      {"cursor hidden, forced", -10, -10, 10, 10, kWidgetKeyboardAndMouse, false, true, true},
      {"outside, forced", 5, 5, 10, 10, kWidgetKeyboardAndMouse, true, true, false},
  };
  for (const Case& c : cases) {
    Inputs(c.state, c.cursor, false);
    EXPECT_EQ(bool(mouse_gui(m_px + c.x1, m_py + c.y1, m_px + c.x2, m_py + c.y2, c.force)), c.inside)
        << c.name;
  }
}

// One step of a labelled push button: which buttons take the selection, and that hovering moves
// the shared cursor cell onto the button whether or not it can be selected.
TEST_F(ButtonWidgetTest, Step_SelectsByPointerOrCellOnlyWhatCanBeSelected) {
  struct Case {
    const char* name;
    bool over, on_cell, cursor, available, labelled, transitioning, always;
    bool selected, cell_moved;
  };
  const Case cases[] = {
      {"hovered", true, false, true, true, true, false, false, true, true},
      {"cell, cursor hidden", false, true, false, true, true, false, false, true, false},
      {"cell under a shown pointer elsewhere", false, true, true, true, true, false, false, false, false},
      {"nothing points at it", false, false, true, true, true, false, false, false, false},
      {"always selected", false, false, true, true, true, false, true, true, false},
      {"hovered but unavailable", true, false, true, false, true, false, false, false, true},
      {"hovered but unlabelled", true, false, true, true, false, false, false, false, true},
      {"hovered during a transition", true, false, true, true, true, true, false, false, true},
      {"always selected but unavailable", false, false, true, false, true, false, true, false, false},
  };
  for (const Case& c : cases) {
    const Value button = Make(3);
    Place(button, c.over);
    if (!c.labelled) button[v_text] = ""_s;
    if (!c.available) button[v_available] = false;
    button[v_always_selected] = c.always;
    tsl::global[v_transitioning] = c.transitioning;
    Inputs(kWidgetKeyboardAndMouse, c.cursor, false);
    Cell(0, c.on_cell ? 3 : 7);
    Step(button);
    EXPECT_EQ(bool(button[v_selected]), c.selected) << c.name;
    EXPECT_EQ(CellY(), c.cell_moved || c.on_cell ? 3 : 7) << c.name;
    if (c.selected) {
      EXPECT_EQ(Value(button[v_color]).Real(), kSelectedColour) << c.name;
      EXPECT_DOUBLE_EQ(Value(button[v_imagexscale]).Real(), 1.2) << c.name << ": squashed on selection";
    }
    tsl::global[v_transitioning] = false;
    button[v_destroy] = true;
    Step(button);
  }
}

// A confirm button asks on the first press and acts on the second; moving away takes the question
// back, so the next press asks again. A press on a button not yet hovered selects and confirms it
// in one step, sounding both.
TEST_F(ButtonWidgetTest, ConfirmButton_AsksFirstActsSecondAndForgetsTheQuestionWhenLeft) {
  const Value button = Make();
  button[v_confirm] = true;
  Place(button, true);
  Inputs(kWidgetKeyboardAndMouse, true, true);
  Step(button);
  EXPECT_TRUE(bool(button[v_selected]));
  EXPECT_TRUE(bool(t_audio_is_playing(game::assets::snd_button_select)));
  EXPECT_TRUE(bool(t_audio_is_playing(game::assets::snd_button_confirm)));
  EXPECT_EQ(Value(button[v_text]).Text(), "confirm_ask");
  EXPECT_EQ(Value(button[v_color]).Real(), kConfirmColour);
  EXPECT_TRUE(bool(button[v_confirmed]));
  EXPECT_EQ(Calls(button), 0) << "the first press only asks";
  EXPECT_FALSE(bool(Input(v_enter_released))) << "the press is used up";

  Place(button, false);
  Inputs(kWidgetKeyboardAndMouse, true, false);
  Step(button);
  EXPECT_FALSE(bool(button[v_selected]));
  EXPECT_FALSE(bool(button[v_confirmed]));
  EXPECT_EQ(Value(button[v_text]).Text(), "play");
  EXPECT_EQ(Value(button[v_color]).Real(), kUnselectedColour);

  Place(button, true);
  Inputs(kWidgetKeyboardAndMouse, true, true);
  Step(button);
  EXPECT_EQ(Value(button[v_text]).Text(), "confirm_ask") << "asked again";
  EXPECT_EQ(Calls(button), 0);
  Step(button);
  EXPECT_EQ(Calls(button), 1) << "the second press acts";
  EXPECT_FALSE(bool(button[v_confirmed]));
  EXPECT_EQ(Value(button[v_text]).Text(), "play");
  EXPECT_EQ(Value(button[v_color]).Real(), kSelectedColour);

  tsl::global[v_transitioning] = true;
  Step(button);
  EXPECT_EQ(Calls(button), 1) << "no press counts during a transition";
  EXPECT_FALSE(bool(button[v_selected]));
}

// A button told to stay hidden for 3 frames skips its drawing and its draw hooks for those 3 and
// draws from the fourth on.
TEST_F(ButtonWidgetTest, InvisibleFrames_SkipThatManyDrawsWithTheirHooks) {
  const Value button = Make();
  button[v_begin_draw] = f_method(button, tsl::Method(CountCall, nullptr));
  button[v_invisible_frames] = 3;
  std::vector<double> calls;
  for (int32_t frame = 0; frame < 5; ++frame) {
    DrawGui(button);
    calls.push_back(Calls(button));
  }
  EXPECT_EQ(calls, (std::vector<double>{0, 0, 0, 1, 2}));
  EXPECT_EQ(Value(button[v_invisible_frames]).Real(), 0);
}

// create_button joins the caller's array in order (or none), after its set-up has run and its label
// is measured; adapt_buttons runs the per-index callback on every button first, then installs the
// positioning callback, or with none leaves the hooks.
TEST_F(ButtonWidgetTest, CreateAndAdapt_OrderTheButtonsAndBindTheirCallbacks) {
  tsl::Context context("button test", m_control, nullptr);
  const Value loose = create_button();
  EXPECT_EQ(Value(loose[v_order_index]).Real(), 0);
  EXPECT_EQ(Value(loose[v_creator]).Real(), m_control->id);
  EXPECT_EQ(Value(loose[v_depth]).Real(), -15100);

  Value buttons = tsl::NewArray();
  const Value first = create_button(buttons, tsl::Method(WidgetLabel, nullptr));
  const Value second = create_button(buttons, tsl::Method(WidgetLabel, nullptr));
  ASSERT_EQ(buttons.Length(), 2);
  EXPECT_EQ(buttons.At(0).Real(), first.Real());
  EXPECT_EQ(buttons.At(1).Real(), second.Real());
  EXPECT_EQ(Value(second[v_order_index]).Real(), 1);
  EXPECT_GT(Value(first[v_button_width]).Real(), 0) << "measured with the label its set-up gave";
  EXPECT_EQ(Value(first[v_button_width]).Real(), Value(first[v_text_width]).Real());

  first[v_adjust_position] = f_method(first, tsl::Method(CountCall, nullptr));
  adapt_buttons(buttons, tsl::Method(WidgetIndex, nullptr));
  EXPECT_EQ(Indices(first), (std::vector<double>{0}));
  EXPECT_EQ(Indices(second), (std::vector<double>{1}));
  EXPECT_EQ(Value(Value(second[v_selector])[v_ypos]).Real(), 1);
  first[v_adjust_position]();
  EXPECT_EQ(Calls(first), 1) << "no positioning: the hook stays";
  first[t_calls] = 0;

  adapt_buttons(buttons, undefined, tsl::Method(CountCall, nullptr));
  first[v_adjust_position]();
  second[v_adjust_position]();
  second[v_adjust_position]();
  EXPECT_EQ(Calls(first), 1);
  EXPECT_EQ(Calls(second), 2) << "each bound to its own button";
  EXPECT_EQ(Indices(first), (std::vector<double>{0})) << "an omitted per-index callback does nothing";

  // With no buttons neither callback runs: called unbound, one would count in the caller's instance.
  tsl::Holder caller{m_control};
  caller[t_calls] = 0;
  adapt_buttons(tsl::NewArray(), tsl::Method(CountCall, nullptr), tsl::Method(CountCall, nullptr));
  EXPECT_EQ(Value(caller[t_calls]).Real(), 0) << "no buttons, no callback";
  EXPECT_EQ(Calls(first), 1) << "the earlier buttons untouched";
}

// A label key the language does not hold reads as undefined: the button of each kind still
// measures, steps and draws (selected, with its arrows), without failing.
TEST_F(ButtonWidgetTest, AMissingLabelKeyIsMeasuredSteppedAndDrawnWithoutFailing) {
  for (const int32_t type : {0, 1, 2}) {
    SCOPED_TRACE(type);
    const Value button = Make();
    button[v_type] = type;
    button[v_text] = "no_such_key"_s;
    button[v_text_base] = "no_such_key"_s;
    button[v_always_selected] = true;
    button[v_value_limit] = tsl::NewArray({0, 1});
    button[v_get_dimensions]();
    Step(button);
    EXPECT_TRUE(bool(button[v_selected]));
    DrawGui(button);
    button[v_destroy] = true;
    Step(button);
  }
}

}  // namespace
