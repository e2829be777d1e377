// The interactable base (par_interactable) on its own, with a use method that counts its calls:
// its selection at the edge of its range (and about its reference point), behind an open
// interface, a press that reaches only the first of two selected objects, a press against a hold,
// the easing of its outline, and its stillness while the game is paused.

#include <gtest/gtest.h>

#include <vector>

#include "tests/game/Builtin_Names.h"
#include "tests/game/Station_Fixture.h"

namespace {

using namespace game::testing_support;
using tsl::Value;
namespace assets = game::assets;

script::RValue& Usable(script::VVObjectBase*, script::VVObjectBase*, script::RValue& r_result, int,
                       script::RValue**) {
  script::RValueInitBool(&r_result, true);
  return r_result;
}

class InteractableTest : public StationTest {
 protected:
  void SetUp() override {
    StationTest::SetUp();
    tsl::global[v_interactable_ui] = noone;
    Press(false);
    Hold(false);
  }
  // An interactable at (p_x, 116), on the player's line, always usable, counting its uses.
  static world::CInstance* Make(double p_x) {
    world::CInstance* made = Create(assets::par_interactable, p_x, 116);
    tsl::Holder object(made);
    object[v_can_interact] = tsl::Method(Usable, made);
    object[v_when_interact] = tsl::Method(CountCall, made);
    object[t_calls] = 0;
    return made;
  }
  static void Step(world::CInstance* p_object) {
    ASSERT_TRUE(world::PerformEventSafe(p_object, p_object, world::EventKind::Step, 0));
  }
  static Value Of(world::CInstance* p_object, const tsl::Variable& p_name) {
    return tsl::Holder{p_object}[p_name];
  }
  void Press(bool p_pressed) { tsl::Holder{m_input}[v_interact] = p_pressed; }
};

// The player stands at x 100; the range is 24 unless a row sets it.
TEST_F(InteractableTest, TheRange_SelectsUpToItsEdgeWithinTheRuntimesTolerance) {
  const struct {
    const char* name;
    double x, range, xoffset, yoffset;
    bool selected;
  } rows[] = {
      {"at the edge", 124, 24, 0, 0, true},
      {"a hair past the edge", 124.000005, 24, 0, 0, true},
      {"a pixel past the edge", 125, 24, 0, 0, false},
      {"the left edge", 76, 24, 0, 0, true},
      {"a wider range", 150, 50, 0, 0, true},
      {"the reference point moved onto the player", 150, 24, -50, 0, true},
      {"the reference point moved off the player", 100, 24, 0, -25, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    world::CInstance* object = Make(row.x);
    tsl::Holder holder(object);
    holder[v_range] = row.range;
    holder[v_range_xoffset] = row.xoffset;
    holder[v_range_yoffset] = row.yoffset;
    Step(object);
    EXPECT_EQ(bool(Of(object, v_is_selected)), row.selected);
    f_instance_destroy(Value(double(object->id)));
  }
}

TEST_F(InteractableTest, OnePress_IsUsedByTheFirstSelectedObjectSteppedAndClearedForTheRest) {
  world::CInstance* first = Make(110);
  world::CInstance* second = Make(90);
  Press(true);
  tsl::Holder{m_input}[v_ui_back] = true;
  Step(first);
  Step(second);
  EXPECT_TRUE(bool(Of(first, v_is_selected)));
  EXPECT_TRUE(bool(Of(second, v_is_selected))) << "both are outlined";
  EXPECT_EQ(Of(first, t_calls).Real(), 1);
  EXPECT_EQ(Of(second, t_calls).Real(), 0);
  EXPECT_FALSE(bool(tsl::Holder{m_input}[v_interact]));
  EXPECT_FALSE(bool(tsl::Holder{m_input}[v_ui_back])) << "the press closes no interface";
}

// Thirty steps of holding after a one-step press: a press-used object runs once, a hold-used one
// in every held step.
TEST_F(InteractableTest, AHold_UsesAHoldObjectEveryStepAndAPressObjectOnce) {
  for (const bool on_hold : {false, true}) {
    SCOPED_TRACE(on_hold);
    world::CInstance* object = Make(110);
    tsl::Holder{object}[v_interact_on_hold] = on_hold;
    for (int step = 0; step < 30; ++step) {
      Press(step == 0);
      Hold(true);
      Step(object);
    }
    EXPECT_EQ(Of(object, t_calls).Real(), on_hold ? 30 : 1);
    f_instance_destroy(Value(double(object->id)));
  }
}

// The outline's strength step by step: in at 0.1 + 0.2 x its value, out at 0.3; an open interface
// deselects everything.
TEST_F(InteractableTest, TheOutline_EasesInFasterAsItGrowsAndOutAtAFixedRateBehindAnInterface) {
  const struct {
    const char* name;
    double start;
    bool interface_open;
    std::vector<double> strengths;
  } rows[] = {
      {"selected", 0, false, {0.1, 0.208, 0.3201, 0.4317}},
      {"behind an open interface", 1, true, {0.7, 0.49, 0.343}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    world::CInstance* object = Make(110);
    tsl::Holder{object}[v_lerp_selected] = row.start;
    tsl::global[v_interactable_ui] = row.interface_open ? Value(double(m_player->id)) : Value(noone);
    for (double strength : row.strengths) {
      Step(object);
      EXPECT_EQ(bool(Of(object, v_is_selected)), !row.interface_open);
      EXPECT_NEAR(Of(object, v_lerp_selected).Real(), strength, 1e-4);
    }
    f_instance_destroy(Value(double(object->id)));
  }
}

TEST_F(InteractableTest, WhilePaused_NothingMovesAndTheAnimationStops) {
  world::CInstance* object = Make(110);
  tsl::Holder holder(object);
  holder[v_delay_white] = 48;
  holder[v_imagexscale] = 1.4;
  tsl::global[v_pause] = true;
  Press(true);
  Step(object);
  EXPECT_EQ(Of(object, v_image_speed).Real(), 0);
  EXPECT_EQ(Of(object, v_delay_white).Real(), 48);
  EXPECT_DOUBLE_EQ(Of(object, v_imagexscale).Real(), 1.4);
  EXPECT_DOUBLE_EQ(Of(object, v_lerp_selected).Real(), 0);
  EXPECT_EQ(Of(object, t_calls).Real(), 0);
  tsl::global[v_pause] = false;
  Step(object);
  EXPECT_EQ(Of(object, v_image_speed).Real(), 1);
  EXPECT_EQ(Of(object, v_delay_white).Real(), 47);
  EXPECT_DOUBLE_EQ(Of(object, v_imagexscale).Real(), 1.32);
  EXPECT_EQ(Of(object, t_calls).Real(), 1);
}

}  // namespace
