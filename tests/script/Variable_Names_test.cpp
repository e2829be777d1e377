/*
 * Tests how names become variable slots: built-ins get ids in order of registration, while other
 * names get script slots from kFirstScriptVariableSlot up. Creating calls add an unknown name, and
 * lookups answer -1 for it. The name tables are shared state outside the fixture, so each test
 * starts from a reset and a fresh registration.
 */
#include "runner/script/Variable_Names.h"

#include <gtest/gtest.h>

#include <string>

#include "runner/script/Script.h"

namespace script {
namespace {

class VariableNamesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetBuiltinVariableTable();
    RegisterBuiltinVariable("x", nullptr, nullptr);
    RegisterBuiltinVariable("y", nullptr, nullptr);
    // Must come between y and room: ids 0 and 1 are then instance variables, and room gets id 2,
    // the first after them.
    MarkBuiltinInstanceVariablesEnd();
    RegisterBuiltinVariable("room", nullptr, nullptr);
    // No globals, and room for 4 script names, which the growth test starts from.
    VariableNamesResize(0, 4);
  }
  void TearDown() override { ResetBuiltinVariableTable(); }
};

TEST_F(VariableNamesTest, NewNamesTakeTheNextScriptSlot) {
  // These 37 names take script slots 0 to 36, so the next new name gets 37, and asking again
  // returns the same slot.
  for (int i = 0; i < 37; ++i) VariableNamesBuildIndex(("loaded_" + std::to_string(i)).c_str());
  EXPECT_EQ(VariableSlotFromName("made_at_run_time"), kFirstScriptVariableSlot + 37);
  EXPECT_EQ(VariableSlotFromName("made_at_run_time"), kFirstScriptVariableSlot + 37);
  EXPECT_STREQ(VariableNameFromSlot(kFirstScriptVariableSlot + 37), "made_at_run_time");
  EXPECT_STREQ(VariableNameFromSlot(kFirstScriptVariableSlot + 38), "<unknown variable>");
}

TEST_F(VariableNamesTest, BuiltInNamesKeepTheirIds) {
  EXPECT_EQ(FindBuiltinVariable("x"), 0);
  EXPECT_EQ(BuiltinInstanceVariableCount(), 2);
  EXPECT_EQ(FindBuiltinVariable("room"), BuiltinInstanceVariableCount());
  EXPECT_EQ(VariableSlotFromName("x"), 0);
  EXPECT_EQ(VariableNamesBuildIndex("y"), 1);
  EXPECT_EQ(VariableNamesScriptCount(), 0) << "a built-in gets no script slot";
  EXPECT_STREQ(GetBuiltinVariableName(-1), "<unknown built-in variable>");
  EXPECT_STREQ(GetBuiltinVariableName(BuiltinVariableCount()), "<unknown built-in variable>");
  EXPECT_STREQ(VariableNameFromSlot(2), "room");
}

TEST_F(VariableNamesTest, LookupNeverCreates) {
  EXPECT_EQ(VariableSlotLookup("fresh"), -1);
  EXPECT_EQ(VariableSlotFromNameOrBuiltin("fresh"), -1);
  EXPECT_EQ(VariableNamesScriptCount(), 0);
  // The first call here that may create the name; the lookups after it must find this slot.
  int32_t slot = VariableSlotFromName("fresh");
  EXPECT_EQ(VariableSlotLookup("fresh"), slot);
  EXPECT_EQ(VariableSlotByKind("fresh", 0), slot);
  // Kind 3 searches the built-ins, where room has id 2 and fresh is absent.
  EXPECT_EQ(VariableSlotByKind("fresh", 3), -1);
  EXPECT_EQ(VariableSlotByKind("room", 3), 2);
}

// The dispose member's slot is whatever the name map gives it, by each way a name enters the
// map, and none again once the names are reset.
TEST_F(VariableNamesTest, TheDisposeSlotFollowsTheNameMap) {
  EXPECT_EQ(VariableDisposeSlot(), -1);
  VariableSlotFromName("@@Dispose");
  EXPECT_EQ(VariableDisposeSlot(), -1) << "only the exact name counts";
  const struct {
    const char* route;
    void (*name)();
  } kRoutes[] = {
      {"load time", [] { VariableNamesBuildIndex(kDisposeMemberName); }},
      {"run time", [] { VariableSlotFromName(kDisposeMemberName); }},
      {"link step", [] { VariableNamesPlaceAt(5, kDisposeMemberName); }},
  };
  for (const auto& route : kRoutes) {
    SCOPED_TRACE(route.route);
    // Resizing drops the names of the previous route, so the slot is -1 again and each route is
    // tested alone.
    VariableNamesResize(0, 4);
    ASSERT_EQ(VariableDisposeSlot(), -1);
    // Takes the first script slot, so the load and run time routes must give the dispose name a
    // later one.
    VariableSlotFromName("before");
    route.name();
    EXPECT_GE(VariableDisposeSlot(), kFirstScriptVariableSlot);
    EXPECT_EQ(VariableDisposeSlot(), VariableSlotLookup(kDisposeMemberName));
  }
  // The link step route left the name at place 5.
  VariableNamesPlaceAt(9, kDisposeMemberName);
  EXPECT_EQ(VariableDisposeSlot(), kFirstScriptVariableSlot + 9) << "a new place for the name moves the slot";
}

TEST_F(VariableNamesTest, AFullNameListGrowsByHalf) {
  for (int i = 0; i < 4; ++i) VariableSlotFromName(("n" + std::to_string(i)).c_str());
  EXPECT_EQ(VariableNamesScriptCapacity(), 4);
  // The fifth name no longer fits in 4 places.
  VariableSlotFromName("n4");
  EXPECT_EQ(VariableNamesScriptCapacity(), 7);
}

TEST_F(VariableNamesTest, GlobalsResolveByPositionAtLoad) {
  VariableNamesResize(2, 4);
  VariableNamesAddGlobal("score");
  VariableNamesAddGlobal("lives");
  // A global resolves to its position in the list, here 1, and not to a script slot.
  EXPECT_EQ(VariableNamesBuildIndex("lives"), 1);
  EXPECT_EQ(VariableIndexAtLoad("x"), 0);
  // Neither a global nor a built-in, so loading gives the name a script slot and finds it again
  // the second time.
  int32_t first = VariableIndexAtLoad("old_layout_name");
  EXPECT_EQ(VariableIndexAtLoad("old_layout_name"), first);
  EXPECT_GE(first, kFirstScriptVariableSlot);
}

}  // namespace
}  // namespace script
