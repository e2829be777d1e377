/*
 * Registers the built-in script variables as the runner does, then reads and writes them by name
 * on one spawned instance. A name is turned into a slot and the slot's getter or setter does the
 * work, so the tests see the conversions, clamping and derived values a script would see. Values
 * read are held by the fixture until the test ends. The order of registration matters, since it
 * decides the slots.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runner/script/Script.h"
#include "runner/script/Script_Host.h"
#include "runner/world/World_Builtins.h"
#include "tests/script/Value_Test_Support.h"
#include "tests/world/Room_Fixture.h"

namespace world {
namespace {

using script::RValue;
using Log = std::vector<std::string>;
using testing_support::kMover;
using testing_support::kPlain;

class BuiltinVariablesTest : public testing_support::RoomTest {
 protected:
  void SetUp() override {
    RoomTest::SetUp();
    script::ResetBuiltinVariableTable();
    RegisterInstanceVariables();
    // Ends the block of instance variables: the count at this point becomes
    // BuiltinInstanceVariableCount. Registering a room or game variable earlier would make it
    // count as an instance variable and shift the slots after it.
    script::MarkBuiltinInstanceVariablesEnd();
    RegisterRoomVariables();
    RegisterGameStateVariables();
    m_instance = Spawn(kMover, 10, 20);
  }
  void TearDown() override {
    // Frees the values read before the base class takes down the room and its instances.
    for (RValue& value : m_held) script::RValueFree(&value);
    script::ClearBuiltinVariables();
    RoomTest::TearDown();
  }

  // Returns a reference into m_held, which may move when it grows. Use the result before the next
  // Get or Number, or copy what is needed from it.
  const RValue& Get(const char* p_name, int32_t p_index = script::kNoElementIndex,
                    script::VVObjectBase* p_self = nullptr) {
    const int32_t slot = script::FindBuiltinVariable(p_name);
    EXPECT_GE(slot, 0) << p_name;
    RValue& out = m_held.emplace_back();
    script::RValueInitUndefined(&out);
    EXPECT_TRUE(script::GetBuiltinVariable(p_self ? p_self : m_instance, slot, p_index, &out)) << p_name;
    return out;
  }
  // Takes the plain number, so it suits numeric variables only. References such as object_index
  // are read with Get and script::RefIndex.
  double Number(const char* p_name, int32_t p_index = script::kNoElementIndex) {
    return Get(p_name, p_index).val;
  }
  // Calls the setter directly on m_instance. The result is the setter's own, so false for a
  // settable variable means that the value was refused.
  bool Set(const char* p_name, double p_value, int32_t p_index = script::kNoElementIndex) {
    const script::BuiltinVariable* entry = script::BuiltinVariableAt(script::FindBuiltinVariable(p_name));
    EXPECT_TRUE(entry && entry->settable) << p_name;
    RValue value;
    script::RValueInitReal(&value, p_value);
    return entry && entry->setter(m_instance, p_index, &value);
  }

  CInstance* m_instance = nullptr;
  std::vector<RValue> m_held;
};

TEST_F(BuiltinVariablesTest, InstanceVariablesComeFirstInTheirFixedOrder) {
  EXPECT_EQ(script::FindBuiltinVariable("x"), 0);
  // These numbers follow from the order of registration, so a variable added in the middle moves
  // all later ones and breaks the checks.
  EXPECT_EQ(script::FindBuiltinVariable("gravity_direction"), 12);
  EXPECT_EQ(script::FindBuiltinVariable("alarm"), 16);
  EXPECT_EQ(script::FindBuiltinVariable("path_endaction"), 47);
  EXPECT_EQ(script::FindBuiltinVariable("pointer_invalid"), script::BuiltinInstanceVariableCount());
  EXPECT_FALSE(script::BuiltinVariableAt(script::FindBuiltinVariable("bbox_left"))->settable);
}

TEST_F(BuiltinVariablesTest, SettersConvertAndKeepDerivedValues) {
  struct FlagCase {
    const char* name;
    double value;
    uint32_t bit;
    bool set;
  };
  // The two flags treat numbers differently: -1 switches visible on but timeline_running off, and
  // 0.4 is not enough for visible although it is not zero. The rows run in order on the same
  // instance, so the second row of a pair has to flip the bit that the first one left.
  for (const FlagCase& c :
       {FlagCase{"visible", 0.4, kInstanceVisible, false}, FlagCase{"visible", -1, kInstanceVisible, true},
        FlagCase{"timeline_running", 0.6, kInstanceTimelineRunning, true},
        FlagCase{"timeline_running", -1, kInstanceTimelineRunning, false},
        FlagCase{"persistent", 0.6, kInstancePersistent, true}}) {
    EXPECT_TRUE(Set(c.name, c.value));
    EXPECT_EQ(bool(m_instance->flags & c.bit), c.set) << c.name << " = " << c.value;
    // A flag reads back as 1 or 0, not as the number written.
    EXPECT_EQ(Number(c.name), c.set ? 1 : 0);
  }
  // Alarms: indices outside 0 to 11 (and no index) mean alarm 0; values truncate.
  EXPECT_TRUE(Set("alarm", 2.9, 3));
  EXPECT_EQ(m_instance->alarm[3], 2);
  EXPECT_TRUE(Set("alarm", 7, 12));
  for (int32_t index : {12, -1, script::kNoElementIndex}) EXPECT_EQ(Number("alarm", index), 7) << index;
  // Position and motion go through the instance's setters.
  EXPECT_TRUE(Set("x", 40));
  EXPECT_EQ(m_instance->x, 40);
  EXPECT_EQ(m_instance->y, 20);
  EXPECT_TRUE(Set("hspeed", 3));
  EXPECT_TRUE(Set("vspeed", -4));
  // The speed is derived from both parts: the root of 3 * 3 + 4 * 4 is 5.
  EXPECT_EQ(Number("speed"), 5);
  EXPECT_TRUE(Set("solid", 1));
  EXPECT_TRUE(m_instance->flags & kInstanceSolid);
  EXPECT_EQ(Number("bbox_left"), 40) << "the box is brought up to date first";
  // image_single.
  m_instance->image_index = 1;
  // A negative value starts the animation again at speed 1 and keeps the current image. A value
  // such as 2 selects that image and stops the animation by setting the speed to 0.
  EXPECT_TRUE(Set("image_single", -1));
  EXPECT_EQ(m_instance->image_speed, 1);
  EXPECT_EQ(m_instance->image_index, 1);
  EXPECT_TRUE(Set("image_single", 2));
  EXPECT_EQ(m_instance->image_speed, 0);
  EXPECT_EQ(Number("image_single"), 2);
  EXPECT_EQ(Number("sprite_width"), 16);
  EXPECT_TRUE(Set("image_xscale", -2));
  // The width is 16 * -2; the sign of the scale is kept, so a mirrored instance has a negative
  // width.
  EXPECT_EQ(Number("sprite_width"), -32);
  m_instance->SetSpriteIndex(-1);
  EXPECT_EQ(Number("sprite_width"), 0);
}

// A write after a dot to an instance (by its id or its object) reaches a built-in variable's
// setter, where a plain variable is stored as it is.
TEST_F(BuiltinVariablesTest, WritesThroughATargetReachTheBuiltinsSetters) {
  CInstance* other = Spawn(kMover, 0, 0);
  RValue value;
  script::RValueInitReal(&value, 3);
  RValue by_id;
  script::RValueInitReal(&by_id, double(m_instance->id));
  script::SetTargetVariable(by_id, script::FindBuiltinVariable("hspeed"), script::kNoElementIndex, &value);
  EXPECT_EQ(Number("speed"), 3) << "the derived speed follows";
  // Had the write been stored as a plain variable, it would be found here, and the speed would not
  // have changed.
  EXPECT_EQ(m_instance->FindVariable(script::FindBuiltinVariable("hspeed")), nullptr) << "no plain variable";
  RValue by_object;
  script::RValueInitReal(&by_object, double(kMover));
  script::RValueInitReal(&value, 55);
  script::SetTargetVariable(by_object, script::FindBuiltinVariable("x"), script::kNoElementIndex, &value);
  EXPECT_EQ(m_instance->x, 55);
  EXPECT_EQ(other->x, 55) << "every instance of the object";
  // This name is not a built-in, so the write has no setter to go through and must end up as a
  // variable of the instance.
  const int32_t plain = script::VariableSlotFromName("wobble");
  script::SetTargetVariable(by_id, plain, script::kNoElementIndex, &value);
  ASSERT_NE(m_instance->FindVariable(plain), nullptr);
  EXPECT_EQ(m_instance->FindVariable(plain)->val, 55);
}

TEST_F(BuiltinVariablesTest, PathAndTimelineFieldsWithoutARecord) {
  const RValue& path = Get("path_index");
  // With no path the variable is still a reference of the path kind, with index -1, and not a bare
  // number.
  EXPECT_EQ(script::RefTag(path), script::AssetTag(script::AssetKind::Path));
  EXPECT_EQ(script::RefIndex(path), -1);
  EXPECT_EQ(Number("path_scale"), 1);
  EXPECT_EQ(Number("timeline_index"), -1);
  // The reads above gave their defaults without creating a record; the first write below creates
  // it.
  EXPECT_EQ(m_instance->path_state, nullptr);
  EXPECT_TRUE(Set("path_speed", 4));
  ASSERT_NE(m_instance->path_state, nullptr);
  // The new record starts with no path, so setting the speed alone does not start one.
  EXPECT_EQ(m_instance->path_state->path_index, -1);
  EXPECT_EQ(Number("timeline_speed"), 1);
  EXPECT_TRUE(Set("path_position", 1.5));
  EXPECT_EQ(Number("path_position"), 1) << "clamped";
  const RValue& object = Get("object_index");
  EXPECT_EQ(script::RefIndex(object), kMover);
  EXPECT_EQ(script::RefIndex(Get("id")), m_instance->id);
}

TEST_F(BuiltinVariablesTest, RoomViewAndGameStateVariables) {
  m_room.views[0].view_x = 5;
  m_room.views[3].view_x = 7;
  EXPECT_EQ(Number("view_xview", 9), 5) << "other indices name view 0";
  EXPECT_EQ(Number("view_xview", 3), 7);
  EXPECT_TRUE(Set("view_xport", 2.5, 3));
  EXPECT_EQ(m_room.views[3].port_x, 2) << "rounded, ties to even";
  Spawn(kPlain);
  EXPECT_EQ(Number("instance_count"), 2);
  EXPECT_EQ(script::RefIndex(Get("instance_id", 0)), m_instance->id);
  // Two instances exist, so valid indices are 0 and 1; one on either side gives "none" instead of
  // an error.
  for (int32_t index : {-1, 2})
    EXPECT_EQ(script::RefIndex(Get("instance_id", index)), script::kTargetNone) << index;
  EXPECT_TRUE(Set("transition_kind", 3));
  // The write is accepted, yet the variable still reads 0.
  EXPECT_EQ(Number("transition_kind"), 0);
  // Lives: the no-more-lives event when falling from above 0 to below 1, once.
  Spawn(kPlain);
  // Empties the log, so that what is counted next comes from the writes to lives alone.
  TakeLog();
  EXPECT_TRUE(Set("lives", 1));
  EXPECT_TRUE(Set("lives", 0));
  EXPECT_EQ(TakeLog().size(), 2u) << "one event on each o_plain instance";
  // From 0 to -1 the value was not above 0 before, so the event does not run again.
  EXPECT_TRUE(Set("lives", -1));
  EXPECT_TRUE(TakeLog().empty());
  // Room speed: a value that rounds to 0 is refused.
  std::string output = script::testing_support::CapturedOutput([&] { EXPECT_FALSE(Set("room_speed", 0.4)); });
  EXPECT_NE(output.find("Trying to set the room speed to a value <= 0."), std::string::npos);
  // Without a room.
  SetCurrentRoom(nullptr);
  EXPECT_EQ(Number("view_visible"), -1);
  EXPECT_EQ(Number("view_camera"), 0);
  EXPECT_EQ(Number("room_width"), -1);
  EXPECT_EQ(Number("instance_count"), -1);
  EXPECT_TRUE(Set("room_width", 100));
  SetCurrentRoom(&m_room);
  // The write made without a room reported success but changed nothing: the room still has its own
  // width.
  EXPECT_EQ(Number("room_width"), 640);
}

}  // namespace
}  // namespace world
