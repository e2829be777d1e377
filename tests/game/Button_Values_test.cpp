// The button widget's value kinds in process, driven through the menu input state: the option
// selector's left and right presses (clamped at its limits, or rolling over to the other limit,
// only while selected, both at once cancelling), reported to its action with the new value text;
// the slider's held direction (one step at once, then a double step on two frames of every five
// after the start delay) and its drag, which follows the pointer clamped to the limits until the
// confirm input is released.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "runner/input/Input.h"
#include "tests/gal/Gal_Fixture.h"
#include "tests/game/Game_Fixture.h"
#include "tests/world/Collision_Fixture.h"

namespace {

using namespace game::testing_support;
using tsl::Value;

// The test's own variable: every value the button's action was called with, in order.
inline constinit tsl::Variable t_reported{"reported"};

// A button's action: the value recorded on the button.
script::RValue& Record(script::VVObjectBase* p_self, script::VVObjectBase*, script::RValue& r_result, int,
                       script::RValue** p_args) {
  tsl::Holder self(p_self);
  Value reported = self[t_reported];
  f_array_push(reported, Value::Copy(*p_args[0]));
  script::RValueInitUndefined(&r_result);
  return r_result;
}
// A button's get_value_text: the value as text.
script::RValue& ValueText(script::VVObjectBase*, script::VVObjectBase*, script::RValue& r_result, int,
                          script::RValue** p_args) {
  return tsl::Return(r_result, f_string(Value::Copy(*p_args[0])));
}

constexpr int32_t kOptionSelector = 1, kSlider = 2;

// The menu input state of one frame.
struct Held {
  bool left_pressed = false, right_pressed = false, left = false, right = false, enter_released = false;
};

class ButtonValuesTest : public GameTestOn<world::testing_support::CollisionTest> {
 protected:
  ButtonValuesTest() { m_runner_variables = true; }
  void SetUp() override {
    GameTestOn::SetUp();
    ASSERT_TRUE(tsl::ResolveNames({&t_reported}, {}).empty());
    m_renderer = std::make_unique<gal_test::Renderer>("null");
    while (AddSprite({}) < game::assets::s_slider_bg) {
    }
    LoadGame();
    StartGame();
    tsl::global[v_ui_width] = 640;
    tsl::global[v_ui_height] = 360;
    tsl::global[v_ui_scale] = 1;
    Inputs({});
  }
  void TearDown() override {
    GameTestOn::TearDown();
    m_renderer.reset();
  }
  // A button of the kind, selected, from value over [low, high], reporting to its action.
  void Make(int32_t p_type, double p_value, double p_low, double p_high, bool p_roll = false) {
    const Value made = f_instance_create_depth(0, 0, 0, game::assets::o_button,
                                               tsl::NewStruct({{v_creator, m_control->id}}));
    m_button = world::FindInstanceById(made.Int());
    ASSERT_NE(m_button, nullptr);
    tsl::Holder button{m_button};
    button[v_type] = p_type;
    button[v_text] = "volume"_s;
    button[v_value] = p_value;
    button[v_value_limit] = tsl::NewArray({p_low, p_high});
    button[v_roll] = p_roll;
    button[v_selected] = true;
    button[t_reported] = tsl::NewArray();
    button[v_action] = tsl::Method(Record, m_button);
    button[v_get_value_text] = tsl::Method(ValueText, m_button);
    button[v_get_dimensions]();
  }
  void Inputs(const Held& p_held) {
    tsl::Holder input{m_input};
    input[v_enter_pressed] = false;
    input[v_enter_released] = p_held.enter_released;
    input[v_left_menu_pressed] = p_held.left_pressed;
    input[v_right_menu_pressed] = p_held.right_pressed;
    input[v_left_menu] = int(p_held.left);
    input[v_right_menu] = int(p_held.right);
  }
  // One drawn frame of the button (its input is handled after its drawing).
  void DrawGui(const Held& p_held = {}) {
    Inputs(p_held);
    ASSERT_TRUE(world::PerformEventSafe(m_button, m_button, world::EventKind::Draw, 64));
  }
  Value Button(const tsl::Variable& p_name) const { return tsl::Holder{m_button}[p_name]; }
  double ValueNow() const { return Button(v_value).Real(); }
  std::vector<double> Reported() const {
    std::vector<double> values;
    const Value reported = Button(t_reported);
    for (int32_t i = 0; i < reported.Length(); ++i) values.push_back(reported.At(i).Real());
    return values;
  }

  std::unique_ptr<gal_test::Renderer> m_renderer;
  world::CInstance* m_button = nullptr;
};

// Presses on an option selector: a step inside the range is reported with its new text; at a limit
// it stays put without a report unless it rolls to the other limit; both at once cancel out; an
// unselected selector ignores its presses.
TEST_F(ButtonValuesTest, OptionSelector_StepsClampsOrRollsOnlyWhileSelected) {
  struct Case {
    const char* name;
    bool roll, selected;
    double value;
    Held held;
    double after;
    std::vector<double> reported;
  };
  const Held left{.left_pressed = true}, right{.right_pressed = true},
      both{.left_pressed = true, .right_pressed = true};
  for (const Case& c : {Case{"left inside", false, true, 1, left, 0, {0}},
                        Case{"right inside", false, true, 1, right, 2, {2}},
                        Case{"left at the bottom", false, true, 0, left, 0, {}},
                        Case{"right at the top", false, true, 2, right, 2, {}},
                        Case{"left at the bottom, rolling", true, true, 0, left, 2, {2}},
                        Case{"right at the top, rolling", true, true, 2, right, 0, {0}},
                        Case{"both at once", false, true, 1, both, 1, {}},
                        Case{"not selected", false, false, 1, left, 1, {}}}) {
    SCOPED_TRACE(c.name);
    Make(kOptionSelector, c.value, 0, 2, c.roll);
    tsl::Holder{m_button}[v_selected] = c.selected;
    DrawGui(c.held);
    EXPECT_EQ(ValueNow(), c.after);
    EXPECT_EQ(Reported(), c.reported);
    if (!c.reported.empty()) {
      EXPECT_EQ(Button(v_value_text).Text(), f_string(c.after).Text());
    }
    f_instance_destroy(m_button->id);
  }
}

// A held direction on a selected slider: 0.005 on the first frame, nothing until the 33rd, then
// 0.010 on frames 33, 34, 38, 39, 43, 44; letting go resets the repeat.
TEST_F(ButtonValuesTest, Slider_HeldDirectionStepsOnceThenRepeatsDoubled) {
  Make(kSlider, 0.5, 0, 1);
  const Held right{.right = true};
  std::vector<int32_t> moved;
  for (int32_t frame = 1; frame <= 45; ++frame) {
    const double before = ValueNow();
    DrawGui(right);
    if (ValueNow() != before) moved.push_back(frame);
  }
  EXPECT_EQ(moved, (std::vector<int32_t>{1, 33, 34, 38, 39, 43, 44}));
  EXPECT_NEAR(ValueNow(), 0.5 + 0.005 + 6 * 0.010, 1e-9);
  EXPECT_EQ(Reported().size(), 7u);
  DrawGui();
  EXPECT_EQ(Button(v_delay_start_increment).Real(), 0);
  EXPECT_EQ(Button(v_delay_increment).Real(), 0);
  tsl::Holder{m_button}[v_selected] = false;
  const double kept = ValueNow();
  DrawGui(right);
  EXPECT_EQ(ValueNow(), kept) << "an unselected slider ignores held keys";
}

// A slider being dragged follows the pointer clamped to its limits, reporting every frame, until
// the confirm input is released.
TEST_F(ButtonValuesTest, Slider_DragFollowsThePointerClampedUntilReleased) {
  Make(kSlider, 0.5, 0, 1);
  tsl::global[v_cursor][v_available] = true;
  tsl::Holder{m_button}[v_slider_following] = true;
  input::MouseMoveMessage(-5000, 10);
  input::InputUpdate();
  DrawGui();
  EXPECT_EQ(ValueNow(), 0) << "far left gives the lower limit";
  input::MouseMoveMessage(20000, 10);
  input::InputUpdate();
  DrawGui();
  EXPECT_EQ(ValueNow(), 1) << "far right gives the upper limit";
  DrawGui();
  EXPECT_EQ(Reported(), (std::vector<double>{0, 1, 1})) << "reported every frame of the drag";
  DrawGui({.enter_released = true});
  EXPECT_FALSE(bool(Button(v_slider_following)));
  input::MouseMoveMessage(-5000, 10);
  input::InputUpdate();
  DrawGui();
  EXPECT_EQ(ValueNow(), 1) << "released, the pointer no longer moves it";
}

}  // namespace
