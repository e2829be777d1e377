// The demo's skill tree in the real runner: the start-up room's layout becomes the game's list of
// all 266 nodes before the saved levels are loaded, so a level saved in one run is bought again in
// the next and the player's rebuilt totals carry it on the island; checked through the state dump,
// and a screenshot of the layout room with its nodes and arrows.

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <algorithm>
#include <cctype>
#include <cmath>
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
        testing_support::RunRunner({"-game", test_paths::kDemoData, "-headless", "-frames", "60",
                                    "-virtualclock", "-room", "rm_main_island", "-statedump", dump},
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
  json_object* player = state_dump::ObjectOf(second, "o_turtle_player");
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

class DemoSkillTreeLayoutTest : public demo_run::DemoRunTest {
 protected:
  DemoSkillTreeLayoutTest() { m_dump_bulk = state_dump::Bulk::kWhole; }  // the layout reads all_skills
};

// The layout room drawn without a display through its one view of the whole tree: the nodes'
// icons stand in rows from the top of the tree to its bottom. An icon's pictogram is drawn in a
// light colour whose green neither the blue water nor the orange arrows (nor their blends) reach;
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

// The layout room again, each node checked where its place in the game's list puts it (relative to
// the root, whose instance stands in the room). The room's one view shows its whole height at the
// design view's 16:9 proportions, centred on the room, stretched over the window. Every node's icon
// covers the water at its place; an orange arrow runs from each node's parent to it, seen halfway
// between their centres (in the gap between two icons); the grid's empty places, away from every
// node and arrow, show only water.
TEST_F(DemoSkillTreeLayoutTest, EveryNodeStandsAtItsPlaceWithAnArrowFromItsParent) {
  constexpr double kDesignAspect = 640.0 / 360.0;
  constexpr double kCell = 64;  // the layout's grid, in room pixels
  const graphics::DecodedImage image = Screenshot(60, {}, {"-room", "rm_start"});
  ASSERT_GT(image.width, 0);
  json_object* skills = Global("all_skills");
  ASSERT_EQ(json_object_array_length(skills), size_t(kNodeCount));
  const double room_w = json_object_get_double(Global("skill_tree_area_w"));
  const double room_h = json_object_get_double(Global("skill_tree_area_h"));
  const double view_w = double(int(room_h * kDesignAspect));
  const double view_x = double(int((room_w - view_w) / 2));
  const double scale_x = image.width / view_w, scale_y = image.height / room_h;
  struct Point {
    double x, y;
  };
  Point root{};
  std::vector<Point> places;  // in room pixels, by skill id
  for (size_t i = 0; i < json_object_array_length(skills); ++i) {
    json_object* skill = json_object_array_get_idx(skills, i);
    if (json_object_get_int(Member(skill, "skills_needed_n")) == 0) {
      json_object* instance = Object(json_object_get_string(Member(skill, "name")));
      root = {json_object_get_double(Member(instance, "x")), json_object_get_double(Member(instance, "y"))};
    }
  }
  for (size_t i = 0; i < json_object_array_length(skills); ++i) {
    json_object* skill = json_object_array_get_idx(skills, i);
    places.push_back({root.x + json_object_get_double(Member(skill, "x")),
                      root.y + json_object_get_double(Member(skill, "y"))});
  }
  // Whether a pixel within one of the room point p_at's window pixel satisfies p_test.
  const auto near = [&](Point p_at, auto p_test) {
    const int cx = int(std::lround((p_at.x - view_x) * scale_x)), cy = int(std::lround(p_at.y * scale_y));
    for (int y = cy - 1; y <= cy + 1; ++y)
      for (int x = cx - 1; x <= cx + 1; ++x)
        if (x >= 0 && y >= 0 && x < int(image.width) && y < int(image.height) &&
            p_test(Rgb(image, (size_t(y) * image.width + size_t(x)) * 4)))
          return true;
    return false;
  };
  // The water: deep blue, more than twice as blue as green, almost without red (the icons' dark
  // backgrounds are greener). The arrows: orange.
  const auto water = [](uint32_t p_rgb) {
    const uint32_t r = p_rgb & 0xFF, g = (p_rgb >> 8) & 0xFF, b = p_rgb >> 16;
    return r < 16 && b * 10 > g * 22;
  };
  const auto arrow = [](uint32_t p_rgb) {
    const uint32_t r = p_rgb & 0xFF, g = (p_rgb >> 8) & 0xFF, b = p_rgb >> 16;
    return r > 200 && g > 100 && g < 180 && b < 90;
  };
  std::vector<std::pair<Point, Point>> arrows;
  for (size_t i = 0; i < places.size(); ++i) {
    json_object* skill = json_object_array_get_idx(skills, i);
    const std::string name = json_object_get_string(Member(skill, "name"));
    EXPECT_TRUE(near(places[i], [&](uint32_t p_rgb) { return !water(p_rgb); }))
        << name << " is not drawn at its place";
    json_object* needed = Member(skill, "skills_needed");
    for (size_t j = 0; j < json_object_array_length(needed); ++j) {
      const Point from = places[size_t(json_object_get_int(json_object_array_get_idx(needed, j)))];
      arrows.push_back({from, places[i]});
      EXPECT_TRUE(near({(from.x + places[i].x) / 2, (from.y + places[i].y) / 2}, arrow))
          << "no arrow into " << name;
    }
  }
  EXPECT_EQ(arrows.size(), size_t(kNodeCount - 1)) << "one parent for every node but the root";
  // The distance from p to the segment a-b, in room pixels.
  const auto to_segment = [](Point p, Point a, Point b) {
    const double dx = b.x - a.x, dy = b.y - a.y, length2 = dx * dx + dy * dy;
    const double t =
        length2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length2, 0.0, 1.0) : 0.0;
    return std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy);
  };
  double left = places[0].x, right = left, top = places[0].y, bottom = top;
  for (const Point& place : places) {
    left = std::min(left, place.x), right = std::max(right, place.x);
    top = std::min(top, place.y), bottom = std::max(bottom, place.y);
  }
  size_t empty = 0;
  for (double y = top; y <= bottom; y += kCell) {
    for (double x = left; x <= right; x += kCell) {
      const Point at{x, y};
      if (std::any_of(places.begin(), places.end(),
                      [&](Point p) { return std::hypot(p.x - x, p.y - y) < kCell; }))
        continue;
      if (std::any_of(arrows.begin(), arrows.end(),
                      [&](const auto& a) { return to_segment(at, a.first, a.second) < kCell / 2; }))
        continue;
      ++empty;
      EXPECT_FALSE(near(at, [&](uint32_t p_rgb) { return !water(p_rgb); }))
          << "something drawn at the empty place " << x << ", " << y;
    }
  }
  EXPECT_GE(empty, 100u) << "empty places to check";
}

// The upgrade station repaired by the shellphone's node, in the hub: its console's screen lit
// with rows and the shellphone (a coral shell) on its top, where a bare disc of a placeholder's
// colour stood; and when its antenna plays, the mast's red light stands just above the console's
// top, not 80 pixels up in the sky.
class DemoRepairedStationTest : public demo_run::DemoRunTest {};

TEST_F(DemoRepairedStationTest, ItsScreenIsLitUnderTheShellphoneAndItsAntennaStandsOnIt) {
  WriteProgress(R"({"is_tutorial_finished": true, "shellphone_unlocked": true,)"
                R"( "skills_saved": {"o_skill_cellphone": 1}})");
  constexpr int kFirst = 90, kLast = 240, kApart = 3;
  std::vector<std::string> options{"-seed",          "5",           "-room",
                                   "rm_main_island", "-screenshot", m_folder.Path("shot.png")};
  for (int frame = kFirst; frame <= kLast; frame += kApart)
    options.insert(options.end(), {"-statedumpat", std::to_string(frame)});
  ASSERT_NE(Play(kLast + 1, {}, options), nullptr);
  int antenna_shots = 0;
  for (int frame = kFirst; frame <= kLast; frame += kApart) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    json_object* dump = KeptDumpAt(frame);
    ASSERT_NE(dump, nullptr);
    json_object* station = state_dump::ObjectOf(dump, "o_upgrade_area");
    ASSERT_NE(station, nullptr);
    const graphics::DecodedImage shot = Shot("shot-" + std::to_string(frame) + ".png");
    ASSERT_GT(shot.width, 0u);
    const double x = Number(station, "x"), y = Number(station, "y");
    const auto count = [&](double p_left, double p_top, double p_right, double p_bottom, auto p_test) {
      const WindowPoint from = WindowPointOf(dump, p_left, p_top),
                        to = WindowPointOf(dump, p_right, p_bottom);
      return testing_support::CountInPixelBox(shot, from.x, from.y, to.x, to.y, p_test);
    };
    if (frame == kFirst) {
      const auto lit = [](int r, int g, int b) { return r > 180 && g > 240 && b > 200 && b < 240; };
      const auto coral = [](int r, int g, int b) {
        return r > 220 && g > 110 && g < 150 && b > 90 && b < 130;
      };
      const auto disc = [](int r, int g, int b) { return r > 200 && g < 80 && b > 100; };
      EXPECT_GT(count(x - 12, y - 24, x + 12, y - 8, lit), 40) << "the screen's rows";
      EXPECT_GT(count(x, y - 34, x + 10, y - 24, coral), 10) << "the shellphone on the console";
      EXPECT_EQ(count(x - 16, y - 32, x + 16, y, disc), 0) << "no placeholder disc";
    }
    if (Number(station, "antenna_frame") < 0) continue;
    ++antenna_shots;
    const auto light = [](int r, int g, int b) { return r > 230 && g > 60 && g < 110 && b > 60 && b < 110; };
    EXPECT_GT(count(x - 16, y - 50, x - 4, y - 30, light), 4) << "the antenna's light above the console";
    EXPECT_EQ(count(x - 16, y - 100, x - 4, y - 60, light), 0) << "none high in the sky";
  }
  EXPECT_GT(antenna_shots, 0) << "the antenna played in the watched steps";
}

}  // namespace
}  // namespace app
