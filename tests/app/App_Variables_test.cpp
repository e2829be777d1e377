// The runner's built-in variable table: every group in its fixed order, and the game-wide
// values read where their owners keep them.

#include <gtest/gtest.h>

#include <string>

#include "runner/app/App_Frame.h"
#include "runner/app/App_Startup.h"
#include "runner/app/App_State.h"
#include "runner/builtins/Builtins.h"
#include "runner/data/Data.h"
#include "runner/host/Host.h"
#include "runner/input/Input.h"
#include "runner/script/Script.h"
#include "runner/world/World.h"
#include "tests/script/Value_Test_Support.h"
#include "tests/world/World_Fixture.h"

namespace app {
namespace {

using script::RValue;
using script::testing_support::CapturedOutput;
using script::testing_support::ErrorLine;

// Checks the built-in variable table by name: a name is looked up to a slot, and that slot is read
// through the script module's getter or written through the entry's own setter. The fixture
// registers the table on top of the world fixture and a created Runner, so each test starts with
// the variables in place. Tests set up state directly in the host, world, data or input module and
// then read the variable, which shows that the table reaches the owner's value. Refused accesses
// are judged by both the failed result and the captured error line.
class VariablesTest : public world::testing_support::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    Runner::Create();
    RegisterBuiltinVariables();
  }
  // Undoes SetUp in reverse: the table is reset while the Runner and the world still exist, and
  // the world goes last.
  void TearDown() override {
    script::ResetBuiltinVariableTable();
    Runner::Destroy();
    WorldTest::TearDown();
  }
  // The value of a game-wide variable (element index p_index) as compiled code reads it.
  static RValue Read(const char* p_name, int32_t p_index = script::kNoElementIndex,
                     script::VVObjectBase* p_self = nullptr) {
    RValue value;
    // A failed read is recorded but does not stop the test, since a fatal assertion cannot be used
    // in a function that returns a value.
    EXPECT_TRUE(script::GetBuiltinVariable(p_self, script::FindBuiltinVariable(p_name), p_index, &value))
        << p_name;
    return value;
  }
  // Calls the entry's setter directly, without an element index. False means that the name has no
  // entry, that the entry has no setter, or that the setter refused the value.
  static bool Write(const char* p_name, const RValue& p_value, script::VVObjectBase* p_self = nullptr) {
    const script::BuiltinVariable* entry = script::BuiltinVariableAt(script::FindBuiltinVariable(p_name));
    return entry && entry->setter && entry->setter(p_self, script::kNoElementIndex, &p_value);
  }

  builtins::BuiltinsSystem m_builtins;  // the date variables' time zone, as start-up makes it
};

// Instance variables fill slots 0 to 90 and the game-wide ones follow, so a game-wide slot is its
// place in the group plus 91: room is 25 + 91 = 116. The last one sampled, audio_bus_main, lands
// on 191, and os_type must come directly after it at 192.
TEST_F(VariablesTest, EveryGroupTakesItsSlotsInOrder) {
  const int32_t instance_count = script::BuiltinInstanceVariableCount();
  EXPECT_EQ(instance_count, 91);
  struct Slot {
    const char* name;
    int32_t slot;  // from 0 in the instance group; game-wide ones counted from the group's start
    bool game_wide;
  };
  const Slot slots[] = {
      {"x", 0, false},
      {"timeline_loop", 52, false},
      {"async_load", 53, false},
      {"event_data", 54, false},
      {"phy_rotation", 55, false},
      {"display_aa", 83, false},
      {"delta_time", 84, false},
      {"drawn_by_sequence", 90, false},
      {"argument_relative", 0, true},
      {"argument15", 17, true},
      {"debug_mode", 19, true},
      {"room", 25, true},
      {"game_id", 33, true},
      {"program_directory", 40, true},
      {"view_camera", 66, true},
      {"mouse_x", 67, true},
      {"keyboard_string", 74, true},
      {"caption_health", 81, true},
      {"fps", 82, true},
      {"current_second", 91, true},
      {"event_action", 95, true},
      {"error_last", 97, true},
      {"font_texture_page_size", 99, true},
      {"audio_bus_main", 100, true},
  };
  for (const Slot& slot : slots)
    EXPECT_EQ(script::FindBuiltinVariable(slot.name), slot.slot + (slot.game_wide ? instance_count : 0))
        << slot.name;
  EXPECT_EQ(script::FindBuiltinVariable("os_type"), instance_count + 101) << "the platform group follows";
}

TEST_F(VariablesTest, GameWideValuesAreReadWhereTheyAreKept) {
  host::GetFrameCounts().counted_fps = 42;
  EXPECT_EQ(script::RValueToReal(Read("fps")), 42);
  // Milliseconds of the runner's clock, read between two readings of it.
  const int64_t before = host::GetTimeMicroseconds() / 1000;
  const double now = script::RValueToReal(Read("current_time"));
  const int64_t after = host::GetTimeMicroseconds() / 1000;
  EXPECT_GE(now, double(before));
  // Both bounds are cut to whole milliseconds, so this one relies on the variable being cut too:
  // 1000.4 would exceed an upper bound of 1000.
  EXPECT_LE(now, double(after));
  const RValue relative = Read("argument_relative");
  EXPECT_EQ(script::RValueToReal(relative), 0);
  world::ArgumentRelative() = true;
  EXPECT_EQ(script::RValueToReal(Read("argument_relative")), 1);
  // The flag lives in the world module, not in the fixture, so it is put back by hand.
  world::ArgumentRelative() = false;
  const RValue year = Read("current_year");
  EXPECT_GE(script::RValueToReal(year), 2024);
  const RValue working = Read("working_directory");
  const std::string folder = script::StringText(working);
  EXPECT_EQ(folder.back(), '/');
}

// With no script running, the numbered form still reads successfully and gives undefined, while
// the indexed form, argument with element 3, fails and prints an error.
TEST_F(VariablesTest, ArgumentsNeedARunningScript) {
  EXPECT_EQ(script::RValueToReal(Read("argument_count")), 0);
  EXPECT_TRUE(script::IsUndefined(Read("argument3")));
  script::RValue value;
  const std::string output = CapturedOutput([&] {
    EXPECT_FALSE(script::GetBuiltinVariable(nullptr, script::FindBuiltinVariable("argument"), 3, &value));
  });
  EXPECT_EQ(output, ErrorLine("illegal access of argument, argument is not provided to script"));
}

TEST_F(VariablesTest, TheLastErrorKeepsOnlyTexts) {
  script::RValue text;
  script::RValueInitStringCopy(&text, "broken");
  EXPECT_TRUE(Write("error_last", text));
  // Freed before the variable is read back, so the text found below has to be held by the variable
  // itself.
  script::RValueFree(&text);
  // The setter reports success even though it ignores the number, so a true result does not prove
  // that the value was stored.
  EXPECT_TRUE(Write("error_last", script::testing_support::Real(5)));
  RValue last = Read("error_last");
  EXPECT_STREQ(script::StringText(last), "broken") << "a number leaves the text as it was";
  script::RValueFree(&last);
  // The number is taken as a truth value split between 0.4 and 0.6, not as nonzero. Writing the
  // true case first makes the second write a visible change.
  EXPECT_TRUE(Write("error_occurred", script::testing_support::Real(0.6)));
  EXPECT_EQ(script::RValueToReal(Read("error_occurred")), 1);
  EXPECT_TRUE(Write("error_occurred", script::testing_support::Real(0.4)));
  EXPECT_EQ(script::RValueToReal(Read("error_occurred")), 0);
}

// An index of -1 still reads as a map reference carrying -1, not as undefined. Because -1 comes
// second in the loop, both modules are left at -1 afterwards.
TEST_F(VariablesTest, EventMapsReadAsMapReferences) {
  ASSERT_TRUE(LoadObjects({Named("o_ball")}));
  world::CInstance* ball = Spawn(0);
  struct Case {
    const char* name;
    void (*set)(int32_t);
  };
  for (const Case& test :
       {Case{"async_load", data::SetAsyncLoadMap}, Case{"event_data", input::SetCurrentEventData}})
    for (int32_t map : {3, -1}) {
      test.set(map);
      const RValue value = Read(test.name, script::kNoElementIndex, ball);
      ASSERT_TRUE(script::IsKind(value, script::ValueKind::Ref)) << test.name;
      EXPECT_EQ(script::RefTag(value), data::kTagDsMap) << test.name;
      EXPECT_EQ(script::RefIndex(value), map) << test.name;
    }
}

// Goes through two refusals in turn: first the room has no physics world, then it has one but the
// instance has no body. Each has its own message, and the second names the object.
TEST_F(VariablesTest, PhysicsValuesWithoutABodyReadUndefinedAndRefuseWrites) {
  ASSERT_TRUE(LoadObjects({Named("o_ball")}));
  world::CInstance* ball = Spawn(0);
  EXPECT_TRUE(script::IsUndefined(Read("phy_rotation", script::kNoElementIndex, ball)));
  std::string output =
      CapturedOutput([&] { EXPECT_FALSE(Write("phy_position_x", script::testing_support::Real(3), ball)); });
  EXPECT_EQ(output, ErrorLine("Can not set any physics properties as physics has not been in this room."));
  // An empty physics world is enough to move the setter on to its check of the object.
  m_room.physics = std::make_unique<world::RoomPhysicsWorld>();
  output =
      CapturedOutput([&] { EXPECT_FALSE(Write("phy_position_x", script::testing_support::Real(3), ball)); });
  EXPECT_EQ(output,
            ErrorLine("Can not set the physics property for object \"o_ball\", as physics have not been "
                      "enabled for this object."));
  // Unlike phy_rotation above, the collision count has a plain value without a body: zero.
  EXPECT_EQ(script::RValueToReal(Read("phy_collision_points", script::kNoElementIndex, ball)), 0);
  m_room.physics.reset();
}

}  // namespace
}  // namespace app
