// The demo's skill tree in the real runner: the start-up room's layout becomes the game's list of
// all 266 nodes before the saved levels are loaded, so a level saved in one run is bought again in
// the next and the player's rebuilt totals carry it on the island; checked through the state dump,
// and a screenshot of the layout room with its nodes and arrows.

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "tests/app/Demo_Run_Fixture.h"
#include "tests/app/Game_Save.h"
#include "tests/app/Runner_Process.h"
#include "tests/app/State_Dump_Lookup.h"
#include "tests/support/Temp_Folder.h"
#include "tests/support/Test_Paths.h"

namespace app {
namespace {

using demo_run::LanguageFile;
using state_dump::Member;

constexpr int kNodeCount = 266;

// The key base of a node's texts: its name less a last "_" part that holds a digit.
std::string TextBase(const std::string& p_name) {
  const size_t cut = p_name.rfind('_');
  const std::string last = p_name.substr(cut + 1);
  const bool numbered = std::any_of(last.begin(), last.end(), [](char c) { return std::isdigit(c); });
  return numbered ? p_name.substr(0, cut) : p_name;
}

class DemoSkillTreeTest : public ::testing::Test {
 protected:
  // A run into the island; its state dump parsed (the caller puts it).
  json_object* RunToIsland() {
    const std::string dump = m_folder.Path("state.json");
    testing_support::RunnerRun run =
        testing_support::RunRunner({"-game", test_paths::kDemoData, "-headless", "-frames", "60", "-virtualclock",
                                    "-room", "rm_main_island", "-statedump", dump},
                                   m_folder.Path("output.txt"), {"XDG_DATA_HOME=" + m_folder.Root()});
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_EQ(run.output.find("ERROR"), std::string::npos) << run.output;
    return json_tokener_parse(m_folder.Read("state.json").c_str());
  }
  // The struct of the named node in the dump's all_skills.
  static json_object* SkillNamed(json_object* p_skills, const char* p_name) {
    for (size_t i = 0; i < json_object_array_length(p_skills); ++i) {
      json_object* skill = json_object_array_get_idx(p_skills, i);
      if (std::string(json_object_get_string(Member(skill, "name"))) == p_name) return skill;
    }
    ADD_FAILURE() << p_name << " is not in all_skills";
    return nullptr;
  }

  ::testing_support::TempFolder m_folder;
};

TEST_F(DemoSkillTreeTest, TheStartUpRoomBuildsEveryNodeAndASavedLevelComesBackInTheNextRun) {
  json_object* first = RunToIsland();
  ASSERT_NE(first, nullptr);
  json_object* skills = Member(Member(first, "globals"), "all_skills");
  ASSERT_EQ(json_object_array_length(skills), size_t(kNodeCount));
  json_object* root = SkillNamed(skills, "o_skill_submarine");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(json_object_get_int(Member(root, "level")), 0);
  EXPECT_EQ(json_object_get_int(Member(root, "depth")), 0) << "the tree's root";
  EXPECT_EQ(json_object_get_int(Member(SkillNamed(skills, "o_skill_bubble_damage_01"), "depth")), 1);
  EXPECT_EQ(json_object_get_int(Member(SkillNamed(skills, "o_skill_bubble_damage_02"), "depth")), 2);
  EXPECT_GT(json_object_get_int(Member(Member(first, "globals"), "skill_tree_area_w")), 640);
  // Every node has its title and description in both languages.
  for (const char* file : {"english_en_language_file.json", "french_fr_language_file.json"}) {
    json_object* texts = LanguageFile(file);
    ASSERT_NE(texts, nullptr) << file;
    for (size_t i = 0; i < json_object_array_length(skills); ++i) {
      const std::string base =
          TextBase(json_object_get_string(Member(json_object_array_get_idx(skills, i), "name")));
      for (const char* suffix : {"_name", "_description"})
        EXPECT_TRUE(json_object_object_get_ex(texts, (base + suffix).c_str(), nullptr))
            << file << ": " << base << suffix;
    }
    // And the tree screen's own texts: a free price, the last level, the prestige header.
    for (const char* key : {"level_abbreviation", "skill_submarine_upgrade_value",
                            "skill_submarine_upgrade_price", "skill_max", "prestige_title"})
      EXPECT_TRUE(json_object_object_get_ex(texts, key, nullptr)) << file << ": " << key;
    json_object_put(texts);
  }
  json_object_put(first);

  // Three levels of the root saved, as a purchase would save them.
  const std::string saved = m_folder.Read("Tessarine/save/Game.json");
  ASSERT_FALSE(saved.empty());
  json_object* progress = json_tokener_parse(game_save::ProgressOf(saved).c_str());
  ASSERT_NE(progress, nullptr) << saved;
  json_object_object_add(Member(progress, "skills_saved"), "o_skill_bubble_damage_01",
                         json_object_new_int(3));
  m_folder.Write("Tessarine/save/Game.json",
                 game_save::FileOf(json_object_to_json_string_ext(progress, JSON_C_TO_STRING_PLAIN)));
  json_object_put(progress);

  json_object* second = RunToIsland();
  ASSERT_NE(second, nullptr);
  skills = Member(Member(second, "globals"), "all_skills");
  EXPECT_EQ(json_object_get_int(Member(SkillNamed(skills, "o_skill_bubble_damage_01"), "level")), 3);
  EXPECT_EQ(json_object_get_int(Member(Member(second, "globals"), "total_skill_levels_upgraded")), 3);
  json_object* player = Member(Member(second, "objects"), "o_turtle_player");
  EXPECT_NEAR(json_object_get_double(Member(player, "total_bonus_bubble_damage")), 0.15, 1e-9)
      << "the rebuild applies the loaded levels";
  json_object_put(second);
}

// A new game has no coins of any kind: the tree's one open node is its root, the free submarine
// node, so the first level a player can buy is that one (the playthrough buys it).
TEST_F(DemoSkillTreeTest, ANewGameCanBuyOnlyTheFreeSubmarineNode) {
  json_object* state = RunToIsland();
  ASSERT_NE(state, nullptr);
  json_object* globals = Member(state, "globals");
  EXPECT_EQ(json_object_get_int(Member(globals, "shell_coins")), 0);
  json_object* skills = Member(globals, "all_skills");
  std::vector<std::string> open;
  for (size_t i = 0; i < json_object_array_length(skills); ++i) {
    json_object* skill = json_object_array_get_idx(skills, i);
    if (json_object_get_boolean(Member(skill, "is_unlocked")))
      open.push_back(json_object_get_string(Member(skill, "name")));
  }
  EXPECT_EQ(open, std::vector<std::string>{"o_skill_submarine"});
  json_object* root = SkillNamed(skills, "o_skill_submarine");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(json_object_get_int(Member(root, "currency")), 0) << "the currency that counts as always enough";
  json_object* prices = Member(root, "prices");
  ASSERT_EQ(json_object_array_length(prices), 1u);
  EXPECT_EQ(json_object_get_double(json_object_array_get_idx(prices, 0)), 0);
  json_object_put(state);
}

class DemoSkillTreeLayoutTest : public demo_run::DemoRunTest {};

// The layout room drawn without a display through its one view of the whole tree: the nodes'
// icons stand in rows from the top of the tree to its bottom. An icon's pictogram is drawn in a
// light colour whose green neither the blue water nor the magenta arrows (nor their blends) reach;
// the ground's tiles along the window's bottom are left out. At this scale a tree row is about 19
// window pixels apart from the next, and the rows whose pictograms show form bands a few pixels
// high (146 pixel rows in 31 bands, from the top row to the bottom one, when measured); an arrow
// lies over some icons, so not every one of the tree's 37 rows has a band.
TEST_F(DemoSkillTreeLayoutTest, TheLayoutRoomShowsTheTreeRowByRow) {
  constexpr uint32_t kPictogramGreen = 150;
  constexpr int kGroundRows = 24;
  constexpr size_t kBandGap = 6;  // pixel rows apart that start a new band (a tree row is ~19 apart)
  const graphics::DecodedImage image = Screenshot(60, {}, {"-room", "rm_start"});
  ASSERT_GT(image.height, kGroundRows);
  EXPECT_EQ(json_object_get_int(Member(Member(m_root, "instances"), "o_skill_arrow_any")), kNodeCount - 1)
      << "an arrow to every node but the root";
  std::set<size_t> rows;
  const size_t above_ground = size_t(image.width) * size_t(image.height - kGroundRows) * 4;
  for (size_t i = 0; i + 3 < above_ground; i += 4)
    if (((Rgb(image, i) >> 8) & 0xFF) > kPictogramGreen) rows.insert(i / 4 / size_t(image.width));
  ASSERT_FALSE(rows.empty());
  size_t bands = 1;
  for (auto row = std::next(rows.begin()); row != rows.end(); ++row)
    if (*row - *std::prev(row) > kBandGap) ++bands;
  EXPECT_GE(rows.size(), 140u) << "the pictograms' rows, each several pixels high";
  EXPECT_GE(bands, 30u) << "a band of pictograms for nearly every row of the tree";
  const size_t tenth = size_t(image.height) / 10;
  EXPECT_LT(*rows.begin(), tenth) << "the tree's top row near the window's top";
  EXPECT_GT(*rows.rbegin(), size_t(image.height - kGroundRows) - tenth) << "its bottom row near the ground";
}

}  // namespace
}  // namespace app
