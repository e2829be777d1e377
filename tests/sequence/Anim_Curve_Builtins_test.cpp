// The animation-curve built-ins: resolving curves by struct, reference or index, channels by
// name or index, their refusals and texts, and scripts' own curves, channels and points.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runner/script/Script_Host.h"
#include "runner/sequence/Sequence.h"
#include "tests/sequence/Sequence_Fixture.h"

namespace sequence {
namespace {

using testing_support::SequenceTest;

// Registers the sequence built-ins anew for each test and calls them by name, as a script would.
// The base fixture is set up first and torn down last, so the registry is filled and emptied while
// the sequence state exists.
class CurveBuiltinsTest : public SequenceTest {
 protected:
  void SetUp() override {
    SequenceTest::SetUp();
    script::ClearBuiltinFunctions();
    RegisterSequenceBuiltins();
  }
  void TearDown() override {
    script::ClearBuiltinFunctions();
    SequenceTest::TearDown();
  }
  // Calls the built-in; the last error text is cleared first.
  script::RValue Call(const char* p_name, std::vector<script::RValue> p_args) {
    int32_t index = -1;
    // An EXPECT, because ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(script::FindFunctionIndexByName(p_name, &index)) << p_name;
    // Each call starts as a new event would: no earlier error silences this one's.
    script::GetRunState() = script::RunState{};
    script::GetErrorState() = script::ErrorState{};
    // Has to follow the reset above, which replaces the whole error state and would discard the
    // flag.
    script::GetErrorState().headless = true;
    script::SetLastErrorText("");
    script::RValue result;
    script::RValueInitUndefined(&result);
    script::BuiltinFunctionAt(index)->function(result, nullptr, nullptr, int32_t(p_args.size()),
                                               p_args.data());
    return result;
  }
  static script::RValue Num(double p_value) {
    script::RValue value;
    script::RValueInitReal(&value, p_value);
    return value;
  }
  static script::RValue Obj(script::VVObjectBase* p_object) {
    script::RValue value;
    script::RValueInitObject(&value, p_object);
    return value;
  }
  static script::RValue Text(const char* p_text) {
    script::RValue value;
    script::RValueInitStringCopy(&value, p_text);
    return value;
  }
  static std::string Error() { return script::LastErrorText(); }
  // Matches part of the text, so a test need not spell out everything the error message contains.
  static bool Raised(const char* p_text) { return Error().find(p_text) != std::string::npos; }
};

TEST_F(CurveBuiltinsTest, ChannelsByNameAndIndex) {
  CAnimCurve* curve = Curves().CreateCurve();
  auto* x = new CAnimCurveChannel();
  // The name counts only together with has_name, so both are set.
  x->name = "x", x->has_name = true;
  // The null second channel separates two refusals: index 1 is in range but holds no channel,
  // while index 2 is out of range.
  curve->SetChannels({x, nullptr});
  EXPECT_EQ(Call("animcurve_get_channel", {Obj(curve), Text("x")}).pObj, x);
  // Here the curve is given by its index, 0, instead of as an object; both forms must resolve to
  // the same curve.
  EXPECT_EQ(Call("animcurve_get_channel", {Num(0), Text("y")}).val, -1);
  EXPECT_EQ(Error(), "") << "a missing name raises nothing";
  EXPECT_EQ(Call("animcurve_get_channel", {Num(0), Num(0)}).pObj, x);
  (void)Call("animcurve_get_channel", {Num(0), Num(2)});
  EXPECT_TRUE(Raised("animcurve_get_channel() - specified channel index out of range")) << Error();
  (void)Call("animcurve_get_channel", {Num(0), Num(1)});
  EXPECT_TRUE(Raised("animcurve_get_channel() - specified channel is invalid")) << Error();
  // Unlike animcurve_get_channel, this one accepts only a name as its second argument, and a
  // number raises an error.
  EXPECT_EQ(Call("animcurve_get_channel_index", {Obj(curve), Text("x")}).val, 0);
  (void)Call("animcurve_get_channel_index", {Obj(curve), Num(0)});
  EXPECT_TRUE(Raised("second parameter must be channel name")) << Error();
  (void)Call("animcurve_get_channel", {Obj(x), Text("x")});
  // The object passed is a channel, so being a script object is not enough to count as a curve.
  EXPECT_TRUE(Raised("invalid object specified as curve object")) << Error();
}

TEST_F(CurveBuiltinsTest, AnIndexWithoutACurve) {
  (void)Curves().CreateCurve();
  (void)Curves().CreateCurve();
  // Leaves index 1 without a curve while curve 0 stays registered.
  Curves().DestroyCurve(Curves().GetCurve(1));
  // The two built-ins treat the empty index differently: asking for a channel quietly answers -1,
  // while animcurve_get raises an error.
  EXPECT_EQ(Call("animcurve_get_channel", {Num(1), Text("x")}).val, -1);
  EXPECT_EQ(Error(), "");
  (void)Call("animcurve_get", {Num(1)});
  EXPECT_TRUE(Raised("animcurve_get() - specified curve not valid")) << Error();
  EXPECT_EQ(Call("animcurve_get", {Num(0)}).pObj, Curves().GetCurve(0));
}

TEST_F(CurveBuiltinsTest, CreateDestroyAndExists) {
  script::RValue made = Call("animcurve_create", {});
  ASSERT_TRUE(script::IsKind(made, script::ValueKind::Object));
  auto* curve = static_cast<CAnimCurve*>(made.pObj);
  // The object is still used after animcurve_destroy has unregistered it, when its index is read
  // again.
  Keep("curve", curve);
  EXPECT_EQ(Call("animcurve_exists", {Obj(curve)}).val, 1);
  (void)Call("animcurve_destroy", {Obj(curve)});
  EXPECT_EQ(Call("animcurve_exists", {Obj(curve)}).val, 0);
  EXPECT_EQ(Call("animcurve_exists", {Num(curve->index)}).val, 0);
  script::RValue sprite;
  // A reference carries its asset kind, so one to a sprite is no curve whatever its index, and
  // asking raises nothing.
  script::RValueInitRef(&sprite, script::AssetTag(script::AssetKind::Sprite), 0);
  EXPECT_EQ(Call("animcurve_exists", {sprite}).val, 0);
  EXPECT_EQ(Error(), "");
  script::RValue again = Call("animcurve_create", {});
  EXPECT_EQ(static_cast<CAnimCurve*>(again.pObj)->index, curve->index) << "the freed slot is taken again";

  CAnimCurve* loaded = Curves().CreateCurve();
  // Marks the curve as loaded from the game's data, which animcurve_destroy must refuse to delete;
  // the curve has to be still registered afterwards.
  loaded->fromDataFile = true;
  (void)Call("animcurve_destroy", {Obj(loaded)});
  EXPECT_TRUE(Raised("animcurve_destroy() - can't delete a curve created in the IDE")) << Error();
  EXPECT_TRUE(Curves().Contains(loaded));
}

TEST_F(CurveBuiltinsTest, ScriptsBuildAndEvaluateChannels) {
  script::RValue channel = Call("animcurve_channel_new", {});
  // Checked before the cast below, which would be invalid for any other kind of object.
  ASSERT_EQ(channel.pObj->m_kind, kChannelKind);
  auto* built = static_cast<CAnimCurveChannel*>(channel.pObj);
  Keep("channel", built);
  std::vector<CCurvePoint*> points;
  for (float x : {0.0f, 1.0f}) {
    auto* point = static_cast<CCurvePoint*>(Call("animcurve_point_new", {}).pObj);
    // Gives the points (0, 0) and (1, 4), so evaluating at 0.25 yields 4 * 0.25 = 1.
    point->posx = x, point->value = 4 * x;
    points.push_back(point);
  }
  built->SetPoints(points);
  EXPECT_EQ(Call("animcurve_channel_evaluate", {Obj(built), Num(0.25)}).val, 1.0);
  // A number is not a channel: the call raises the error and still returns 0.
  EXPECT_EQ(Call("animcurve_channel_evaluate", {Num(3), Num(0.25)}).val, 0.0);
  EXPECT_TRUE(Raised("first parameter is not valid animation curve channel")) << Error();
}

}  // namespace
}  // namespace sequence
