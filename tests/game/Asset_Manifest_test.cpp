// The asset manifest: the generated constants and tables, and the generator run on manifests
// written here.

#include "game/assets/Asset_Manifest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/assets/Asset_Names.h"
#include "tests/game/Game_Tools.h"
#include "tests/support/Test_Paths.h"

namespace game::assets {
namespace {

using testing_support::RunProcess;
using testing_support::TempFolder;

// Each row pins a constant twice: to the literal number, and through that number to the name in
// the table. A renumbered constant fails the first check, and a table shifted against the
// constants fails the second.
TEST(AssetManifest, ConstantsNameTheirTableEntriesAtTheIndicesTheGameUses) {
  struct Case {
    int32_t constant;
    int32_t index;
    const char* name;
  };
  for (const Case& test : {Case{o_alchemy_chest, 0, "o_alchemy_chest"}, Case{o_input, 86, "o_input"},
                           Case{o_level_setup, 141, "o_level_setup"}, Case{o_vfx, 524, "o_vfx"},
                           Case{par_npc_house, 547, "par_npc_house"}, Case{par_npc, 548, "par_npc"},
                           Case{par_player, 556, "par_player"}, Case{par_tree, 568, "par_tree"}}) {
    EXPECT_EQ(test.constant, test.index) << test.name;
    // This stops the test before the table is read out of range. The cast turns a negative index
    // into a huge one, so that is caught here too.
    ASSERT_LT(size_t(test.index), Objects().size());
    EXPECT_STREQ(Objects()[size_t(test.index)].name, test.name);
  }
  EXPECT_EQ(s_hud_dial_big, 890);
  EXPECT_STREQ(Sprites()[890].name, "s_hud_dial_big");
  EXPECT_STREQ(Shaders()[size_t(sh_outline)].name, "sh_outline");
  EXPECT_STREQ(Rooms()[size_t(StartRoom())].name, "rm_init");
}

// Checks each kind's table for its declared length and its placeholder flags, then the parent
// links between objects.
TEST(AssetManifest, EveryIndexHoldsAnAssetAndEveryParentANamedObject) {
  struct Kind {
    const char* prefix;
    std::vector<Asset> assets;
    int32_t count;
  };
  // Object entries carry a parent and more besides, so name and flag are copied into plain Assets
  // to let one loop check all the kinds.
  std::vector<Asset> objects;
  for (const ObjectAsset& object : Objects()) objects.push_back({object.name, object.placeholder});
  const std::vector<Kind> kinds = {
      {"o_", objects, kObjectCount},
      {"rm_", {Rooms().begin(), Rooms().end()}, kRoomCount},
      {"s_", {Sprites().begin(), Sprites().end()}, kSpriteCount},
      {"snd_", {Sounds().begin(), Sounds().end()}, kSoundCount},
      {"fnt_", {Fonts().begin(), Fonts().end()}, kFontCount},
      {"sh_", {Shaders().begin(), Shaders().end()}, kShaderCount},
      {"ts_", {Tilesets().begin(), Tilesets().end()}, kTilesetCount},
      {"audiogroup_", {AudioGroups().begin(), AudioGroups().end()}, kAudioGroupCount},
  };
  for (const Kind& kind : kinds) {
    // The tables are compared with the generated counts before their entries are looked at.
    ASSERT_EQ(int32_t(kind.assets.size()), kind.count) << kind.prefix;
    for (size_t i = 0; i < kind.assets.size(); ++i) {
      // A gap's name is built from the prefix and its own index: entry 3 of the sprites would be
      // s_placeholder_3. The flag must be set for exactly that name, so a real asset flagged as a
      // gap fails as much as an unflagged gap does.
      std::string placeholder = std::string(kind.prefix) + "placeholder_" + std::to_string(i);
      EXPECT_EQ(kind.assets[i].placeholder, kind.assets[i].name == placeholder) << kind.assets[i].name;
    }
  }
  for (const ObjectAsset& object : Objects()) {
    // A negative parent means the object has none.
    if (object.parent < 0) continue;
    ASSERT_LT(size_t(object.parent), Objects().size()) << object.name;
    EXPECT_FALSE(Objects()[size_t(object.parent)].placeholder) << object.name;
    // Parent chains end: no object is its own ancestor.
    int32_t steps = 0;
    // The walk is cut off by a step count, because a loop of parents would never reach a negative
    // one. A chain without a loop passes each object at most once, so it stays within
    // kObjectCount; a loop runs on to kObjectCount + 1 and fails the check below.
    for (int32_t at = object.parent; at >= 0 && steps <= kObjectCount; at = Objects()[size_t(at)].parent)
      ++steps;
    EXPECT_LE(steps, kObjectCount) << object.name << " is its own ancestor";
  }
  EXPECT_TRUE(Objects()[size_t(o_control)].persistent);
  EXPECT_TRUE(Objects()[size_t(o_input)].persistent);
  EXPECT_EQ(Objects()[size_t(o_turtle_player)].parent, par_player);
}

// Runs the generator script as a separate CMake process on small manifests, one per kind of
// mistake, and expects a failing exit code, the matching message and no names file.
TEST(AssetGenerator, StopsTheBuildForAManifestItCannotRead) {
  struct Case {
    const char* what;
    const char* manifest;
    const char* message;
  };
  const char* start = "room 0 rm_a start\n";
  // The message is only a part of the output to look for. The row with a name given twice uses an
  // object and a sprite, so names must be unique across kinds and not just within one.
  const std::vector<Case> cases = {
      {"unknown kind", "path 0 pth_a\n", "is none of the kinds"},
      {"index not a number", "object x o_a\n", "is not a number"},
      {"index given twice", "object 0 o_a\nobject 0 o_b\n", "object 0 is already o_a"},
      {"name given twice", "object 0 o_a\nsprite 0 o_a\n", "is given twice"},
      {"name kept for the gaps", "object 1 o_placeholder_0\n", "kept for the gaps"},
      {"unknown attribute", "sprite 0 s_a persistent\n", "is not an attribute of a sprite"},
      {"parent that is no object", "sprite 0 s_a\nobject 0 o_a parent=s_a\n", "is no object of the manifest"},
      {"no start room", "object 0 o_a\n", "no room is marked 'start'"},
      {"layer of no room", "layer rm_b Back 0 instances\n", "rm_b is no room of the manifest"},
      {"layer sprite that is no sprite", "layer rm_a Back 0 background sprite=rm_a\n",
       "is no sprite of the manifest"},
      {"unknown layer type", "layer rm_a Back 0 clouds\n", "is not a layer type"},
      {"tilemap without a tile set", "layer rm_a Ground 0 tilemap\n", "needs tileset=NAME"},
      {"attribute of another layer type", "layer rm_a Back 0 instances htiled\n",
       "is not an attribute of layers of type instances"},
  };
  for (const Case& test : cases) {
    TempFolder folder;
    // The start room is added to every row but the one that tests its absence; otherwise its lack
    // would be a second mistake. It comes last, so the rows with a layer of rm_a also show that a
    // layer may stand before its room.
    std::string manifest =
        folder.Write("Assets.manifest",
                     std::string(test.manifest) + (std::string(test.what) == "no start room" ? "" : start));
    // CMake needs the -D definitions before -P, or the script does not see them.
    testing_support::ProcessResult run =
        RunProcess({test_paths::kCmakeCommand, "-DMANIFEST=" + manifest, "-DOUTPUT_DIR=" + folder.Path(""),
                    "-P", test_paths::kAssetGenerator});
    std::string output = testing_support::OneSpaced(run.output);
    // A failing exit code alone could come from an unrelated error, so the message is looked for
    // as well.
    EXPECT_NE(run.exit_code, 0) << test.what;
    EXPECT_NE(output.find(test.message), std::string::npos) << test.what << ":\n" << run.output;
    EXPECT_EQ(folder.Read("Asset_Names.h"), "") << test.what << ": nothing is written";
  }
}

}  // namespace
}  // namespace game::assets
