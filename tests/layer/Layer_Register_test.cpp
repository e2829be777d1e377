/*
 * Checks what RegisterLayerBuiltins puts into the table of built-in functions: the order of the
 * entries, their argument counts, and one function entered under two names. The fixture leaves the
 * table empty, so each test registers the group itself before it looks anything up. Entries are
 * found by name through IndexOf and then read by index through BuiltinFunctionAt.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "runner/layer/Layer_Builtin_Args.h"
#include "runner/layer/Layer_Host.h"
#include "runner/world/World_Host.h"
#include "tests/support/Runtime_Fixture.h"

namespace layer {
namespace {

class LayerRegisterTest : public script::testing_support::RuntimeTest {
 protected:
  // Clearing after the base SetUp makes the table empty whatever the base has registered, so a
  // test's first function gets index 0.
  void SetUp() override {
    RuntimeTest::SetUp();
    script::ClearBuiltinFunctions();
  }
  // Undoes SetUp in reverse, so the layer entries are gone before the base is taken down.
  void TearDown() override {
    script::ClearBuiltinFunctions();
    RuntimeTest::TearDown();
  }
  // Answers -1 for a name that is not in the table. That is below every valid index, so a missing
  // name also fails the order check that follows "before".
  static int32_t IndexOf(const char* p_name) {
    int32_t index = -1;
    return script::FindFunctionIndexByName(p_name, &index) ? index : -1;
  }
};

// The group follows what registered before it, in its fixed order, every row of every module
// once and under its own argument count.
TEST_F(LayerRegisterTest, EveryRowIsRegisteredOnceInTheGroupOrder) {
  // Takes index 0, so the test shows that the group is appended to existing entries and does not
  // replace them.
  script::RegisterBuiltinFunction("before", nullptr, 0);
  RegisterLayerBuiltins();
  // A sample of the group in its order. Rows between two of these names may move without failing
  // the loop below, which just asks for rising indices.
  const std::vector<const char*> in_order = {"layer_get_id",
                                             "layer_get_type",
                                             "layer_background_get_id",
                                             "layer_background_get_speed",
                                             "layer_sprite_get_y",
                                             "instance_activate_layer",
                                             "layer_tilemap_destroy",
                                             "layer_tile_exists",
                                             "layer_instance_get_instance",
                                             "sequence_instance_exists",
                                             "layer_text_get_id",
                                             "layer_text_get_wrap"};
  int32_t previous = IndexOf("before");
  EXPECT_EQ(previous, 0);
  for (const char* name : in_order) {
    const int32_t index = IndexOf(name);
    EXPECT_GT(index, previous) << name;
    previous = index;
  }
  std::set<std::string> names;
  size_t rows = 0;
  // Each item is a function that returns one module's rows, and the functions must share one type
  // for this list to compile. A new module's table has to be added here for its rows to be
  // checked.
  for (auto table : {LayerGeneralBuiltins, LayerContentBuiltins, BackgroundElementBuiltins,
                     SpriteElementBuiltins, TextItemElementBuiltins, TileElementBuiltins, TilemapBuiltins}) {
    for (const LayerBuiltinRow& row : table()) {
      ++rows;
      names.insert(row.name);
      const script::BuiltinFunction* entry = script::BuiltinFunctionAt(IndexOf(row.name));
      ASSERT_NE(entry, nullptr) << row.name;
      EXPECT_EQ(entry->argument_count, row.argument_count) << row.name;
    }
  }
  // The set drops repeated names while rows counts each one, so the two agree only if no name
  // occurs twice, even across modules.
  EXPECT_EQ(names.size(), rows) << "no name twice";
  // Depends on the last name of in_order being the group's last row. A row registered after
  // layer_text_get_wrap has to take its place at the end of that list.
  EXPECT_EQ(script::BuiltinFunctionAt(IndexOf(*in_order.rbegin()) + 1), nullptr)
      << "the group ends the table";
}

// Registered argument counts as the layer group's table gives them, sampled across its families.
TEST_F(LayerRegisterTest, ArgumentCountsFollowTheGroupTable) {
  RegisterLayerBuiltins();
  // The counts are written out here because the test above compares the table with the rows
  // themselves, where a wrong number in a row would agree with its own entry.
  const std::pair<const char*, int32_t> expected[] = {{"layer_get_id", 1},
                                                      {"layer_create", 2},
                                                      {"layer_add_instance", 2},
                                                      {"layer_background_create", 2},
                                                      {"layer_sprite_get_id", 2},
                                                      {"layer_sprite_create", 4},
                                                      {"layer_tilemap_create", 6},
                                                      {"tilemap_set", 4},
                                                      {"tilemap_set_width", 1},
                                                      {"layer_tile_create", 8},
                                                      {"layer_tile_region", 5},
                                                      {"layer_text_create", 5},
                                                      {"instance_activate_layer", 1},
                                                      {"layer_instance_get_instance", 1}};
  for (const auto& [name, count] : expected) {
    const script::BuiltinFunction* entry = script::BuiltinFunctionAt(IndexOf(name));
    ASSERT_NE(entry, nullptr) << name;
    EXPECT_EQ(entry->argument_count, count) << name;
  }
}

// As both names lead to the same function, an error raised inside it can carry one name for both.
// The second name must come directly after the first in the table.
TEST_F(LayerRegisterTest, OneBuiltinServesBothBackgroundSpriteNames) {
  RegisterLayerBuiltins();
  const script::BuiltinFunction* sprite = script::BuiltinFunctionAt(IndexOf("layer_background_sprite"));
  const script::BuiltinFunction* change = script::BuiltinFunctionAt(IndexOf("layer_background_change"));
  // Stops the test if either name is missing, since both pointers are followed next.
  ASSERT_TRUE(sprite && change);
  EXPECT_EQ(sprite->function, change->function);
  EXPECT_EQ(IndexOf("layer_background_change"), IndexOf("layer_background_sprite") + 1);
  EXPECT_EQ(script::BuiltinFunctionAt(IndexOf("layer_create"))->argument_count, 2);
  // Registered with 2, although a call with the element's id alone is accepted as well.
  EXPECT_EQ(script::BuiltinFunctionAt(IndexOf("layer_tile_exists"))->argument_count, 2);
}

}  // namespace
}  // namespace layer
