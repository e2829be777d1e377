// The demo game in the real runner: once started, the ocean's content tables (biomes with their
// depth levels, jellyfish rarities and species, currencies) are in place for the dive manager,
// the stores and the coins to read, and the magma explosion sprites have been drawn.

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <string>

#include "tests/app/Runner_Process.h"
#include "tests/app/State_Dump_Lookup.h"
#include "tests/app/State_Dump_Reader.h"
#include "tests/support/Temp_Folder.h"
#include "tests/support/Test_Paths.h"

namespace app {
namespace {

using state_dump::Member;

json_object* Element(json_object* p_array, size_t p_index) {
  EXPECT_TRUE(json_object_is_type(p_array, json_type_array));
  return json_object_array_get_idx(p_array, p_index);
}

TEST(OceanTablesRunTest, TheStartedGame_HoldsTheBiomesSpeciesAndCurrencies) {
  ::testing_support::TempFolder folder;
  const std::string dump = folder.Path("state.json");
  testing_support::RunnerRun run = testing_support::RunRunner(
      {"-game", test_paths::kDemoData, "-headless", "-frames", "5", "-virtualclock", "-statedump", dump},
      folder.Path("output.txt"), {"XDG_DATA_HOME=" + folder.Root()});
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(run.output.find("ERROR"), std::string::npos) << run.output;
  json_object* root = state_dump::Parse(folder.Read("state.json"));
  ASSERT_NE(root, nullptr) << folder.Read("state.json");
  json_object* globals = Member(root, "globals");
  json_object* biomes = Member(globals, "ocean_biomes");
  ASSERT_EQ(json_object_array_length(biomes), 6u);
  EXPECT_EQ(json_object_get_int(Member(globals, "ocean_biome")), -2);
  json_object* glacial_deep = Element(Member(Element(biomes, 1), "level_info"), 2);
  EXPECT_EQ(json_object_get_int(Member(glacial_deep, "depth")), 600);
  EXPECT_EQ(json_object_get_int(Member(glacial_deep, "oxygen_drain_amount")), 200);
  EXPECT_STREQ(json_object_get_string(Member(Element(biomes, 5), "discord_name")), "ds_island");
  json_object* species = Member(globals, "jellyfishes_info");
  ASSERT_EQ(json_object_array_length(species), 12u);
  EXPECT_STREQ(json_object_get_string(Member(Element(species, 11), "name")), "jl_magma_red");
  EXPECT_EQ(json_object_array_length(Member(globals, "jellyfish_type_info")), 4u);
  json_object* currencies = Member(globals, "all_collectables_info");
  ASSERT_EQ(json_object_array_length(currencies), 8u);
  EXPECT_STREQ(json_object_get_string(Member(Element(currencies, 4), "name")), "crystal_coins");
  // The explosion sprites are drawn at start, after the data file's sprites.
  const std::string first = json_object_get_string(Member(globals, "magma_jellyfish_explosion_sprite_01"));
  const std::string last = json_object_get_string(Member(globals, "magma_jellyfish_explosion_sprite_03"));
  EXPECT_EQ(first.rfind("ref sprite ", 0), 0u) << first;
  EXPECT_EQ(last.rfind("ref sprite ", 0), 0u) << last;
  EXPECT_NE(first, last);
  json_object_put(root);
}

}  // namespace
}  // namespace app
