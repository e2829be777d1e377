// The demo's skill tree in the real runner: the start-up room's layout becomes the game's list of
// all 266 nodes before the saved levels are loaded, so a level saved in one run is bought again in
// the next and the player's rebuilt totals carry it on the island; checked through the state dump,
// and a screenshot of the layout room with its nodes and arrows.

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "tests/app/Demo_Run_Fixture.h"
#include "tests/app/Game_Save.h"
#include "tests/app/Runner_Process.h"
#include "tests/support/Temp_Folder.h"
#include "tests/support/Test_Paths.h"

namespace app {
namespace {

using demo_run::LanguageFile;

constexpr int kNodeCount = 266;

json_object* Member(json_object* p_object, const char* p_name) {
  json_object* found = nullptr;
  EXPECT_TRUE(json_object_object_get_ex(p_object, p_name, &found)) << p_name;
  return found;
}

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

// The layout room drawn without a display through its one view of the whole tree: the nodes and
// the arrows (the placeholders' red and magenta over the blue background) stand in rows from the
// top of the tree to its bottom.
TEST_F(DemoSkillTreeLayoutTest, TheLayoutRoomShowsTheTreeRowByRow) {
  const graphics::DecodedImage image = Screenshot(60, {}, {"-room", "rm_start"});
  ASSERT_GT(image.width, 0);
  EXPECT_EQ(json_object_get_int(Member(Member(m_root, "instances"), "o_skill_arrow_any")), kNodeCount - 1)
      << "an arrow to every node but the root";
  std::set<size_t> rows;
  for (size_t i = 0; i + 3 < image.pixels.size(); i += 4) {
    const uint32_t rgb = Rgb(image, i);
    if ((rgb & 0xFF) > 150 && ((rgb >> 16) & 0xFF) < 150) rows.insert(i / 4 / size_t(image.width));
  }
  EXPECT_GE(rows.size(), 250u) << "the tree's forty rows of red node shapes, each several pixels high";
}

}  // namespace
}  // namespace app
