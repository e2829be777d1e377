#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runner/world/World_Builtins.h"
#include "tests/script/Value_Test_Support.h"
#include "tests/support/Builtin_Call.h"
#include "tests/world/Room_Fixture.h"

namespace world {
namespace {

using script::RValue;
using Log = std::vector<std::string>;
using testing_support::kChild;
using testing_support::kMover;
using testing_support::kPlain;

class InstanceBuiltinsTest : public ::testing_support::BuiltinCallTestOn<testing_support::RoomTest> {
 protected:
  void SetUp() override {
    BuiltinCallTestOn::SetUp();
    RegisterGameFunctions();
  }
  static int32_t IdOf(const RValue& p_value) {
    EXPECT_EQ(script::RefTag(p_value), script::kRefTagInstance);
    return script::RefIndex(p_value);
  }
};

TEST_F(InstanceBuiltinsTest, FindingAndCountingSkipWhatIsNotLive) {
  CInstance* first = Spawn(kPlain);
  CInstance* second = Spawn(kChild);
  CInstance* third = Spawn(kPlain);
  first->flags |= kInstanceDeactivated;
  EXPECT_EQ(IdOf(Call("instance_find", {Num(kPlain), Num(0)})), second->id)
      << "the deactivated first is skipped";
  EXPECT_EQ(IdOf(Call("instance_find", {Num(kPlain), Num(1)})), third->id);
  EXPECT_EQ(IdOf(Call("instance_find", {Num(kPlain), Num(2)})), -4);
  EXPECT_EQ(IdOf(Call("instance_find", {Num(kPlain), Num(-1)})), -4);
  EXPECT_EQ(Real(Call("instance_number", {Num(kPlain)})), 2);
  EXPECT_EQ(Real(CallAs(first, second, "instance_number", {Num(-1)})), 0);
  EXPECT_EQ(Real(CallAs(first, second, "instance_number", {Num(-2)})), 1);
  struct ExistsCase {
    RValue target;
    bool exists;
  };
  const ExistsCase cases[] = {
      {Num(kPlain), true},
      {Num(kMover), false},
      {script::testing_support::Ref(script::kRefTagInstance, third->id), true},
      {script::testing_support::Ref(script::kRefTagInstance, first->id), false},
      {script::testing_support::Ref(script::AssetTag(script::AssetKind::Object), kChild), true},
      {script::testing_support::Ref(script::AssetTag(script::AssetKind::Sprite), kPlain), false},
      {Undefined(), false},
      {Array({Num(kPlain)}), false},
  };
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(Real(Call("instance_exists", {cases[i].target})), cases[i].exists) << "case " << i;
  EXPECT_EQ(IdOf(Call("instance_id_get", {Num(1)})), second->id);
  EXPECT_EQ(IdOf(Call("instance_id_get", {Num(3)})), -4);
  EXPECT_EQ(IdOf(Call("instance_nearest", {Num(0), Num(0), Num(kPlain)})), second->id);
}

TEST_F(InstanceBuiltinsTest, DestroyRunsBothEventsOrOnlyCleanUp) {
  CInstance* self = Spawn(kPlain);
  CInstance* quiet = Spawn(kPlain);
  TakeLog();
  CallAs(self, nullptr, "instance_destroy");
  EXPECT_EQ(TakeLog(), (Log{"E1.0#" + std::to_string(self->id), "E12.0#" + std::to_string(self->id)}));
  Call("instance_destroy", {Num(quiet->id), script::testing_support::Bool(false)});
  EXPECT_EQ(TakeLog(), (Log{"E12.0#" + std::to_string(quiet->id)}));
  EXPECT_TRUE(self->flags & kInstanceDeleted);
  EXPECT_TRUE(quiet->flags & kInstanceDeleted);
  Call("instance_destroy", {Num(kPlain)});
  EXPECT_TRUE(TakeLog().empty()) << "deleted instances are skipped";
}

TEST_F(InstanceBuiltinsTest, CreationCopiesAndReportsMissingObjects) {
  const RValue made = Call("instance_create_depth", {Num(3), Num(4), Num(-5), Num(kPlain)});
  CInstance* instance = FindInstanceById(IdOf(made));
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(instance->depth, -5);
  TakeLog();
  instance->image_angle = 30;
  const RValue copied = CallAs(instance, nullptr, "instance_copy", {script::testing_support::Bool(true)});
  CInstance* copy = FindInstanceById(IdOf(copied));
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, instance);
  EXPECT_EQ(copy->x, 3);
  EXPECT_EQ(copy->image_angle, 30);
  EXPECT_EQ(TakeLog(), (Log{"E14.0#" + std::to_string(copy->id), "E0.0#" + std::to_string(copy->id)}));
  std::string error = LastError([&] {
    EXPECT_EQ(IdOf(Call("instance_create_depth", {Num(0), Num(0), Num(0), Num(99)})), -1);
  });
  EXPECT_NE(error.find("Creating instance for non-existing object: 99"), std::string::npos) << error;
  error = LastError([&] { Call("instance_create_depth", {Num(0), Num(0), Num(0), Num(kPlain), Num(1)}); });
  EXPECT_NE(error.find("argument 5 needs to be a struct"), std::string::npos) << error;
  error =
      LastError([&] { CallAs(m_global, nullptr, "instance_copy", {script::testing_support::Bool(false)}); });
  EXPECT_NE(error.find("instance_copy : source is not an instance"), std::string::npos) << error;
}

TEST_F(InstanceBuiltinsTest, GeometryTests) {
  struct Case {
    const char* name;
    std::vector<double> args;
    double expected;
  };
  const Case cases[] = {
      {"point_in_rectangle", {5, 5, 0, 0, 10, 10}, 1},
      {"point_in_rectangle", {5, 5, 10, 10, 0, 0}, 0},  // corners are not reordered
      {"point_in_circle", {3, 4, 0, 0, 5}, 1},
      {"point_in_circle", {3, 4.1, 0, 0, 5}, 0},
      {"point_in_triangle", {1, 1, 0, 0, 10, 0, 0, 10}, 1},
      {"point_in_triangle", {5, 5, 0, 0, 10, 0, 0, 10}, 0},  // on the edge of the second and third corners
      {"point_in_triangle", {0, 0, 0, 0, 5, 5, 10, 10}, 0},  // degenerate
      {"rectangle_in_rectangle", {2, 2, 4, 4, 0, 0, 10, 10}, 1},
      {"rectangle_in_rectangle", {-5, 4, 15, 6, 4, -5, 6, 15}, 2},  // a plus sign
      {"rectangle_in_rectangle", {8, 8, 12, 12, 0, 0, 10, 10}, 2},
      {"rectangle_in_rectangle", {20, 20, 30, 30, 0, 0, 10, 10}, 0},
      {"rectangle_in_circle", {-1, -1, 1, 1, 0, 0, 5}, 1},
      {"rectangle_in_circle", {3, 3, 10, 10, 0, 0, 5}, 2},
      {"rectangle_in_circle", {4, 4, 10, 10, 0, 0, 5}, 0},
      {"rectangle_in_triangle", {1, 1, 2, 2, 0, 0, 10, 0, 0, 10}, 1},
      {"rectangle_in_triangle", {-1, -1, 1, 1, 0, 0, 10, 0, 0, 10}, 2},
      {"rectangle_in_triangle", {-5, -5, 20, 20, 1, 1, 3, 1, 1, 3}, 2},  // the triangle inside the rectangle
      {"rectangle_in_triangle", {8, 8, 9, 9, 0, 0, 10, 0, 0, 10}, 0},
  };
  for (const Case& c : cases) {
    std::vector<RValue> args;
    for (double arg : c.args) args.push_back(Num(arg));
    int32_t index = -1;
    ASSERT_TRUE(script::FindFunctionIndexByName(c.name, &index));
    RValue result;
    script::RValueInitUndefined(&result);
    script::BuiltinFunctionAt(index)->function(result, nullptr, nullptr, int(args.size()), args.data());
    EXPECT_EQ(result.val, c.expected) << c.name << " case " << (&c - cases);
  }
}

}  // namespace
}  // namespace world
