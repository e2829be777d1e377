// Tables, handles, ds_exists, the precision, the grid guard and the registration order.
#include <cstring>

#include "runner/data/Ds_Containers.h"
#include "tests/data/Ds_Fixture.h"

namespace data {
namespace {

using testing_support::DsTest;

// Checks how containers are found and named. A handle carries a kind tag in its upper 32 bits and
// a slot index below; built-ins compare the tag with the kind they expect, then look the index up
// in that kind's table. ds_exists answers false where other built-ins raise an error, and the C++
// services work on bare indices without a tag. The literal indices rely on tables that start empty
// for each test, while precision and grid guard are settings that calls change for later ones.
TEST_F(DsTest, Table_ReusesTheLowestFreeSlot) {
  RValue first = Call("ds_list_create");
  RValue second = Call("ds_list_create");
  Call("ds_list_create");
  EXPECT_EQ(Index(first), 0);
  EXPECT_EQ(Index(second), 1);
  // Opens a gap at 1 between the live slots 0 and 2. The next list fills the gap, and the one
  // after it extends the table to 3.
  Call("ds_list_destroy", {second});
  EXPECT_EQ(Index(Call("ds_list_create")), 1);
  EXPECT_EQ(Index(Call("ds_list_create")), 3);
  // Kinds have tables of their own: the first map is index 0 too, with the map's tag.
  RValue map = Call("ds_map_create");
  EXPECT_EQ(Index(map), 0);
  EXPECT_EQ(uint32_t(uint64_t(map.v64) >> 32), kTagDsMap);
}

TEST_F(DsTest, Exists_AnswersByKindAndLiveSlot) {
  RValue list = Call("ds_list_create");
  RValue grid = Call("ds_grid_create", {Num(2), Num(2)});
  // Kind 2 is the list and 5 the grid. Both containers sit at index 0 of their tables, so for
  // {grid, 2} only the tag can give false. A plain number has no tag and is looked up in the table
  // of the kind asked for: 0 finds the list, 1 finds nothing.
  struct Case {
    RValue handle;
    int kind;
    bool exists;
  } cases[] = {
      {Undefined(), 2, false}, {list, 1, false}, {Num(0), 7, false}, {Num(0), 2, true},
      {list, 2, true},         {grid, 5, true},  {grid, 2, false},   {Num(1), 2, false},
  };
  for (const Case& c : cases) {
    const RValue& answer = Call("ds_exists", {c.handle, Num(c.kind)});
    EXPECT_EQ(answer.kind, uint32_t(script::ValueKind::Bool));
    EXPECT_EQ(answer.val != 0, c.exists) << "kind " << c.kind;
  }
  // The slot stays in the table but holds no list, so an index within the table's range is not
  // enough to exist.
  Call("ds_list_destroy", {list});
  EXPECT_EQ(Call("ds_exists", {Num(0), Num(2)}).val, 0);
}

// ds_exists only answers: a handle or kind that is no number is no container, never an error.
TEST_F(DsTest, Exists_RaisesNothingForValuesThatAreNoHandles) {
  (void)Call("ds_list_create");
  RValue structure;
  script::CreateStructValue(&structure);
  // Text that reads as a number counts as one, so "0" finds the list at index 0. An array holding
  // 0 is not unwrapped, neither as handle nor as kind.
  struct Case {
    RValue handle;
    RValue kind;
    bool exists;
  } cases[] = {
      {Numbers({0}), Num(2), false}, {structure, Num(2), false},   {Str("abc"), Num(2), false},
      {Str("0"), Num(2), true},      {Num(0), Str("list"), false}, {Num(0), Numbers({2}), false},
  };
  for (const Case& c : cases) {
    // Starts as true so that a call cut short by an error cannot pass for the expected false.
    bool exists = true;
    EXPECT_EQ(LastError([&] {
                exists = Call("ds_exists", {c.handle, c.kind}).val != 0;
              }),
              "")
        << script::KindName(c.handle) << " " << script::KindName(c.kind);
    EXPECT_EQ(exists, c.exists) << script::KindName(c.handle) << " " << script::KindName(c.kind);
  }
}

TEST_F(DsTest, Handles_BadOnesRaiseTheirTexts) {
  RValue list = Call("ds_list_create");
  Call("ds_list_destroy", {list});
  // The destroyed list leaves its slot behind, so the table's length is still 1 and the message
  // reports index 0 against it.
  std::string invalid = LastError([&] { Call("ds_list_add", {list, Num(1)}); });
  EXPECT_NE(invalid.find("ds_list_add argument 1 invalid reference to (ds_list) - requested 0 max is 1"),
            std::string::npos)
      << invalid;
  RValue map = Call("ds_map_create");
  // The tag is what gets reported here: the map's index 0 would also be within the list table's
  // range.
  std::string wrong = LastError([&] { Call("ds_list_size", {map}); });
  EXPECT_NE(wrong.find("ds_list_size argument 1 incorrect type (ds_map) expecting a ds_list"),
            std::string::npos)
      << wrong;
  // Destroying a destroyed list or map is no error; a destroyed grid is.
  EXPECT_EQ(LastError([&] { Call("ds_list_destroy", {list}); }), "");
  // One destroyed grid leaves a slot that is in range but empty, so the second destroy fails on
  // the reference and not on the type.
  RValue grid = Call("ds_grid_create", {Num(1), Num(1)});
  Call("ds_grid_destroy", {grid});
  EXPECT_NE(LastError([&] { Call("ds_grid_destroy", {grid}); }).find("invalid reference to (ds_grid)"),
            std::string::npos);
  EXPECT_NE(LastError([&] { Call("ds_stack_size", {Undefined()}); }).find("incorrect type (undefined)"),
            std::string::npos);
}

TEST_F(DsTest, Precision_IsTheAbsoluteValueAndGovernsSearches) {
  Call("ds_set_precision", {Num(-0.5)});
  EXPECT_EQ(DsPrecision(), 0.5);
  RValue list = Call("ds_list_create");
  Call("ds_list_add", {list, Num(10)});
  // 10.4 and 10 differ by 0.4, which is within 0.5 and so counts as equal; at 1e-08 the same
  // search finds nothing.
  EXPECT_EQ(Real(Call("ds_list_find_index", {list, Num(10.4)})), 0);
  Call("ds_set_precision", {Num(1e-08)});
  EXPECT_EQ(Real(Call("ds_list_find_index", {list, Num(10.4)})), -1);
}

TEST_F(DsTest, GridGuard_SwapsOnlyGetAndSet) {
  // Reads the routine registered under the name at the moment of the call. Switching the guard
  // replaces the table entry, so the lookup has to be repeated after each switch.
  auto function_of = [](const char* p_name) {
    int32_t index = -1;
    EXPECT_TRUE(script::FindFunctionIndexByName(p_name, &index));
    return script::BuiltinFunctionAt(index)->function;
  };
  script::BuiltinRoutine guarded_get = function_of("ds_grid_get");
  // Serves as the control: a grid built-in that must keep its routine when the mode changes.
  script::BuiltinRoutine add = function_of("ds_grid_add");
  SetDsGridGuardMode(false);
  EXPECT_NE(function_of("ds_grid_get"), guarded_get);
  EXPECT_EQ(function_of("ds_grid_add"), add);
  RValue grid = Call("ds_grid_create", {Num(2), Num(2)});
  Call("ds_grid_set", {grid, Num(1), Num(1), Num(7)});
  EXPECT_EQ(Real(Call("ds_grid_get", {grid, Num(1), Num(1)})), 7);
  // Brings back the very routine found at the start and leaves the function table as later tests
  // expect it.
  SetDsGridGuardMode(true);
  EXPECT_EQ(function_of("ds_grid_get"), guarded_get);
}

TEST_F(DsTest, Registration_KeepsTheGroupOrder) {
  const char* order[] = {"ds_set_precision", "ds_exists",     "ds_stack_create",    "ds_queue_create",
                         "ds_list_create",   "ds_map_create", "ds_priority_create", "ds_grid_create"};
  // Starts below the first valid index, so the first name passes with index 0 or higher.
  int32_t previous = -1;
  for (const char* name : order) {
    int32_t index = -1;
    ASSERT_TRUE(script::FindFunctionIndexByName(name, &index)) << name;
    EXPECT_GT(index, previous) << name;
    previous = index;
  }
  // The map group is its 28 ordinary built-ins and the four secure-map ones: 137 in all.
  EXPECT_EQ(script::BuiltinFunctionCount(), 2 + 11 + 12 + 23 + 32 + 16 + 41);
  // Adjacent indices show more than rising ones do: no built-in may be registered between the two
  // groups.
  int32_t secure = -1;
  int32_t priority = -1;
  ASSERT_TRUE(script::FindFunctionIndexByName("ds_map_secure_load_buffer", &secure));
  ASSERT_TRUE(script::FindFunctionIndexByName("ds_priority_create", &priority));
  EXPECT_EQ(secure + 1, priority) << "the secure-map built-ins close the map group";
}

TEST_F(DsTest, Services_AddToMapsByIndex) {
  const char* keys[] = {"status", "id", "status"};
  const double reals[] = {200, 7, 404};
  int32_t map = CreateDsMapFromPairs(3, keys, reals, nullptr);
  RValue handle;
  // The services return a bare index; without the tag added here, the value would not be a map
  // handle for the built-ins.
  InitDsHandle(&handle, kTagDsMap, map);
  EXPECT_EQ(Real(Call("ds_map_find_value", {handle, Str("status")})), 200);  // the first one wins
  EXPECT_EQ(Real(Call("ds_map_size", {handle})), 2);
  EXPECT_TRUE(DsMapAddRealSafe(map, "id", 9));  // live map: true, even for a present key
  EXPECT_EQ(Real(Call("ds_map_find_value", {handle, Str("id")})), 7);
  // No map lives at the next index. This call reports that with false, while DsMapAddFast below
  // raises an error for a missing map.
  EXPECT_FALSE(DsMapAddRealSafe(map + 1, "x", 1));
  int32_t list = DsListCreate();
  // Adds the map's index to the list and marks the entry as a map. From then on the list owns the
  // map, and clearing the list ends the map's life too.
  DsListAddMap(list, map);
  RValue list_handle;
  InitDsHandle(&list_handle, kTagDsList, list);
  EXPECT_EQ(Call("ds_list_is_map", {list_handle, Num(0)}).val, 1);
  DsListClear(list);  // destroys the marked map
  EXPECT_EQ(FindDsMapByIndex(map), nullptr);
  EXPECT_NE(
      LastError([&] { DsMapAddFast(5, Num(1), Num(1)); }).find("Data structure with index 5, does not exist"),
      std::string::npos);
}

}  // namespace
}  // namespace data
