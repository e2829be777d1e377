// Two screens of the demo game in the real runner, drawn without a display and checked in the
// screenshot where the state dump says they stand: a dive's results screen (its title, the labels
// of its rows and the title of the player's inventory panel, in the language files' texts), and
// the jellyfish store's inventory panel on the island after the player has handed it a jellyfish.

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "runner/graphics/Graphics_Host.h"
#include "runner/platform/Platform.h"
#include "tests/app/Demo_Run_Fixture.h"
#include "tests/app/Game_Save.h"

namespace app {
namespace {

using demo_run::Member;

// A rectangle of the screenshot in window pixels, its right and bottom edges excluded.
struct PixelBox {
  int left;
  int top;
  int right;
  int bottom;
};

class DemoHubScreensTest : public demo_run::DemoRunTest {
 protected:
  using DemoRunTest::Number;
  // The pixels of p_box (clipped to the image) whose colour, as 0xBBGGRR, passes p_test.
  template <typename Test>
  static int Count(const graphics::DecodedImage& p_image, PixelBox p_box, Test p_test) {
    return testing_support::CountInPixelBox(
        p_image, p_box.left, p_box.top, p_box.right, p_box.bottom,
        [&](int r, int g, int b) { return p_test(uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16); });
  }
  static int White(const graphics::DecodedImage& p_image, PixelBox p_box) {
    return Count(p_image, p_box, [](uint32_t p_rgb) { return p_rgb == 0xFFFFFF; });
  }
  double Number(const char* p_global) { return json_object_get_double(Global(p_global)); }
  // The largest difference of the red, green and blue of two colours.
  static int ChannelDistance(uint32_t p_a, uint32_t p_b) {
    int most = 0;
    for (int shift : {0, 8, 16})
      most = std::max(most, std::abs(int((p_a >> shift) & 0xFF) - int((p_b >> shift) & 0xFF)));
    return most;
  }
  // How far the water's shades stray from its most common colour in any channel.
  static constexpr int kWaterShades = 16;

  // The store's first slot and the player's first stack after one step of a hand-over.
  struct HandOverStep {
    int frame;
    double held, target, shown;  // the store's stack, the count its number is to reach, the shown count
    double white, number_white;  // the picture's and the number's flashes
    double spring, ease, store_squash;  // the slot's spring and ease, the store's own squash
    double given;                       // the player's stack
  };
  std::vector<HandOverStep> HandOver(int p_from, int p_to) {
    std::vector<HandOverStep> steps;
    for (int frame = p_from; frame <= p_to; ++frame) {
      const Dump dump = OwnedDumpAt(frame);
      if (!dump) continue;
      json_object* store = state_dump::ObjectOf(dump.get(), "o_jellyfish_store");
      json_object* player = state_dump::ObjectOf(dump.get(), "o_turtle_player");
      json_object* slot = json_object_array_get_idx(Member(Member(store, "inventory"), "slots"), 0);
      json_object* given = json_object_array_get_idx(Member(Member(player, "inventory"), "slots"), 0);
      steps.push_back({frame, Number(Member(slot, "jellyfish"), "quantity"), Number(slot, "text_quantity"),
                       Number(slot, "show_quantity"), Number(slot, "delay_white"),
                       Number(slot, "delay_number_white"), Number(slot, "spring_xscl"), Number(slot, "xscl"),
                       Number(store, "springxscale"), Number(Member(given, "jellyfish"), "quantity")});
    }
    return steps;
  }
  // The launches, arrivals and reveals of the hand-over watched from p_from to p_to.
  void CheckTheHandOver(int p_from, int p_to) {
    constexpr double kFlightSquash = 1.05, kPop = 1.4, kFlash = 24, kShortestFlight = 12;
    const std::vector<HandOverStep> steps = HandOver(p_from, p_to);
    ASSERT_EQ(steps.size(), size_t(p_to - p_from + 1));
    std::vector<int> launches, arrivals, reveals;
    for (size_t i = 1; i < steps.size(); ++i) {
      const HandOverStep& before = steps[i - 1];
      const HandOverStep& now = steps[i];
      SCOPED_TRACE("frame " + std::to_string(now.frame));
      EXPECT_LE(now.target, now.held) << "only what the store holds is counted";
      if (now.held > before.held) {
        launches.push_back(now.frame);
        EXPECT_EQ(now.held - before.held, 1);
        EXPECT_EQ(now.given, before.given - 1) << "the player's stack gives it at the launch";
        EXPECT_EQ(now.target, before.target) << "the store's number does not move at the launch";
      }
      if (now.target > before.target) {
        arrivals.push_back(now.frame);
        EXPECT_EQ(now.target - before.target, 1);
        EXPECT_DOUBLE_EQ(now.store_squash, kFlightSquash) << "the store squashes as the jellyfish lands";
      }
      if (now.shown > before.shown) {
        reveals.push_back(now.frame);
        EXPECT_EQ(now.shown, now.target);
        EXPECT_EQ(now.white, kFlash);
        if (before.shown <= 0) {
          EXPECT_DOUBLE_EQ(now.spring, kPop) << "into the empty slot: the spring";
          EXPECT_EQ(now.number_white, kFlash);
        } else {
          EXPECT_DOUBLE_EQ(now.ease, kPop) << "onto a shown stack: the ease";
          EXPECT_EQ(now.number_white, std::max(before.number_white - 1, 0.0)) << "no number flash in a store";
        }
      } else if (before.white > 0) {
        EXPECT_EQ(now.white, before.white - 1) << "the flash counts down";
      }
    }
    ASSERT_GE(launches.size(), 3u);
    ASSERT_GE(arrivals.size(), 2u);
    ASSERT_GE(reveals.size(), 2u);
    for (size_t k = 0; k < arrivals.size(); ++k) {
      EXPECT_GE(arrivals[k] - launches[k], kShortestFlight) << "flight " << k << " drifts, then homes in";
      EXPECT_EQ(reveals[k], arrivals[k] + 1) << "revealed in the step after its arrival";
    }
    // The first reveal's spring swings back under 1 before the second reveal.
    double lowest = kPop;
    for (const HandOverStep& step : steps)
      if (step.frame > reveals[0] && step.frame < reveals[1]) lowest = std::min(lowest, step.spring);
    EXPECT_LT(lowest, 1.0) << "the spring overshoots on its way back";
  }
};

// A shallows dive whose player has an oxygen maximum of 1: it drowns at once, is carried back to
// the submarine and the dive ends, so the results screen is up and fully in by frame 720. The GUI
// is drawn at the window's size over the GUI's (ui_width by ui_height); the title stands at
// (W/2 - W/12, 64), the rows 20 apart from 60 below it with their labels 140 left of its centre
// (the second row is the blank spacer), and the panel titles at (W/2 + W/3, 40).
TEST_F(DemoHubScreensTest, ADivesResultsScreen_ShowsItsTitleRowLabelsAndPanelTitle) {
  const graphics::DecodedImage shot =
      Screenshot(720, {},
                 {"-seed", "5", "-room", "rm_shallows_01", "-global", "ocean_biome=0", "-global",
                  "ocean_depth=0", "-global", "oxygen_jellyfish_permanent_increase=-99"});
  ASSERT_NE(m_root, nullptr);
  ASSERT_GT(shot.width, 0u);
  json_object* level = state_dump::ObjectOf(m_root, "o_level_setup");
  ASSERT_STREQ(json_object_get_string(Member(level, "state")), "results");
  ASSERT_NEAR(json_object_get_double(Member(level, "lerp_results")), 1.0, 1e-3) << "the screen fully in";

  // Every text the screen looks up is in every language file the demo ships; the title is the
  // text of the run's language.
  std::vector<std::string> keys{"expedition_end"};
  json_object* results = Member(level, "results");
  for (size_t i = 0; i < json_object_array_length(results); ++i) {
    json_object* row = json_object_array_get_idx(results, i);
    if (json_object_is_type(row, json_type_object))
      keys.push_back(json_object_get_string(Member(row, "name")));
  }
  json_object* holders = Member(level, "inventory_holder_array");
  for (size_t i = 0; i < json_object_array_length(holders); ++i)
    keys.push_back(
        json_object_get_string(Member(Member(json_object_array_get_idx(holders, i), "inventory"), "name")));
  EXPECT_GE(keys.size(), 5u) << "title, time, jellyfish, the biome's resource and the player's panel";
  const std::filesystem::path folder =
      std::filesystem::path(test_paths::kDemoData).parent_path() / "localizations";
  int languages = 0;
  std::set<std::string> titles;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string file = entry.path().filename().string();
    if (!file.ends_with("_language_file.json")) continue;
    ++languages;
    json_object* texts = demo_run::LanguageFile(file.c_str());
    ASSERT_NE(texts, nullptr) << file;
    for (const std::string& key : keys)
      EXPECT_TRUE(json_object_object_get_ex(texts, key.c_str(), nullptr)) << file << ": " << key;
    json_object* title = nullptr;
    if (json_object_object_get_ex(texts, "expedition_end", &title))
      titles.insert(json_object_get_string(title));
    json_object_put(texts);
  }
  EXPECT_GE(languages, 2);
  EXPECT_EQ(titles.count(json_object_get_string(Member(level, "title_text"))), 1u)
      << "the title is the run's language's";

  // GUI coordinates to window pixels.
  const double gui_w = Number("ui_width");
  const double scale_x = shot.width / gui_w, scale_y = shot.height / Number("ui_height");
  const auto box = [&](double p_left, double p_top, double p_right, double p_bottom) {
    return PixelBox{int(std::lround(p_left * scale_x)), int(std::lround(p_top * scale_y)),
                    int(std::lround(p_right * scale_x)), int(std::lround(p_bottom * scale_y))};
  };
  // The texts' pure white pixels, about half of those measured in the demo's 12-pixel glyphs (the
  // title 84, the labels 20 to 36, the panel title 28); none where a text is missing.
  const double tx = gui_w / 2 - gui_w / 12, ty = 64;
  EXPECT_GE(White(shot, box(tx - 60, ty - 6, tx + 60, ty + 6)), 40) << "the title";
  const double label = tx - 140;
  for (int row = 0; row < int(json_object_array_length(results)); ++row) {
    const double ry = ty + 60 + 20 * row;
    const int white = White(shot, box(label, ry - 5, label + 50, ry + 5));
    if (json_object_is_type(json_object_array_get_idx(results, row), json_type_object))
      EXPECT_GE(white, 10) << "the label of row " << row;
    else
      EXPECT_EQ(white, 0) << "the blank row " << row;
  }
  const double ix = gui_w / 2 + gui_w / 3, iy = 40;
  EXPECT_GE(White(shot, box(ix - 40, iy - 6, ix + 40, iy + 6)), 14) << "the player's panel title";
  EXPECT_EQ(White(shot, box(0, 0, 30, 30)), 0) << "the overlay's corner";
}

// The progress of a finished tutorial with one skill level bought (so prestige 1, which lets the
// player use the stations' panels) and three pink jellyfish in the player's inventory. The player
// wakes on its marker, walks right along the island's floor until it stands at the store, and
// holds interact: the store takes the jellyfish one by one, each flying from the player to the
// store, and opens its panel above itself. Watched in a dump of every step of the hand-over: a
// jellyfish leaves the player's stack and joins the store's at its launch while the store's
// number stays; it is counted in when its flight arrives (the store's target count rises and the
// store squashes by the flight's 1.05), and the store's slot reveals it in the next step. The
// first, into the empty slot, bounces in on the slot's spring (1.4, then under 1 on the way
// back) with the picture's and the number's flashes at 24 steps, counting down; a later one pops
// the picture through its ease (1.4) and, the store's not being the player's inventory, leaves
// the number's flash as it was. The panel's place in the window comes from its room position
// through the view: the view's top-left corner is (cam_x, cam_y), its size camera_width by
// camera_height times camera_size, drawn over the whole window.
TEST_F(DemoHubScreensTest, TheJellyfishHandedToTheStore_FlyInAreCountedOnArrivalAndShowInItsPanel) {
  constexpr const char* kProgress =
      R"({"is_tutorial_finished": true, "skills_saved": {"o_skill_bubble_damage_01": 1},)"
      R"( "_all_inventories": {"player_inventory": {"name": "player_inventory",)"
      R"( "slot_number": 1, "slot_capacity": 4, "slots": [{"id": 0, "type": 0, "quantity": 3}]}}})";
  WriteProgress(kProgress);
  constexpr int kWalk = 60, kWalkFrames = 200, kHold = kWalk + kWalkFrames + 10, kEnd = kHold + 90;
  // Three launches 11 steps apart and their flights of about 28 steps are seen by then.
  constexpr int kWatched = kHold + 56;
  const std::vector<testing_support::PlayerAction> actions{
      testing_support::Hold(kWalk, platform::kKeyA + ('D' - 'A'), kWalkFrames),
      testing_support::Hold(kHold, platform::kKeyA + ('E' - 'A'), kEnd - kHold)};
  std::vector<std::string> options{"-seed", "5", "-room", "rm_main_island", "-global", "prestige_level=1"};
  for (int frame = kHold; frame <= kWatched; ++frame)
    options.insert(options.end(), {"-statedumpat", std::to_string(frame)});
  const graphics::DecodedImage shot = Screenshot(kEnd, actions, options);
  ASSERT_NE(m_root, nullptr);
  ASSERT_GT(shot.width, 0u);
  CheckTheHandOver(kHold, kWatched);
  json_object* store = state_dump::ObjectOf(m_root, "o_jellyfish_store");
  json_object* player = state_dump::ObjectOf(m_root, "o_turtle_player");
  const auto front = [](json_object* p_owner) {
    json_object* slot = json_object_array_get_idx(Member(Member(p_owner, "inventory"), "slots"), 0);
    return json_object_get_int(Member(Member(slot, "jellyfish"), "quantity"));
  };
  EXPECT_GE(front(store), 1) << "jellyfish handed over; the player stands at "
                             << json_object_get_double(Member(player, "x"));
  EXPECT_EQ(front(store) + front(player), 3) << "none sold yet, none lost";
  EXPECT_NEAR(json_object_get_double(Member(store, "lerp_inventory")), 1.0, 0.05) << "the panel open";

  // Room to window pixels.
  const double view_w = Number("camera_width") * Number("camera_size");
  const double view_h = Number("camera_height") * Number("camera_size");
  const double scale_x = shot.width / view_w, scale_y = shot.height / view_h;
  const double cam_x = Number("cam_x"), cam_y = Number("cam_y");
  const auto box = [&](double p_left, double p_top, double p_right, double p_bottom) {
    return PixelBox{int(std::lround((p_left - cam_x) * scale_x)), int(std::lround((p_top - cam_y) * scale_y)),
                    int(std::lround((p_right - cam_x) * scale_x)),
                    int(std::lround((p_bottom - cam_y) * scale_y))};
  };
  // The panel: centred on the store, its bottom edge 82 above it.
  const double sx = json_object_get_double(Member(store, "x")),
               sy = json_object_get_double(Member(store, "y"));
  const double half_w = json_object_get_double(Member(store, "inventory_total_w")) / 2;
  const double h = json_object_get_double(Member(store, "inventory_total_h"));
  ASSERT_GT(half_w, 0.0);
  const PixelBox panel = box(sx - half_w + 2, sy - 82 - h + 2, sx + half_w - 2, sy - 82 - 2);
  std::set<uint32_t> colours;
  Count(shot, panel, [&](uint32_t p_rgb) { return colours.insert(p_rgb).second; });
  EXPECT_GE(colours.size(), 6u) << "the panel, its slot and the jellyfish in it";
  // The water (the most common colour in the lower half of the same box moved its own width and a
  // margin to the left, which holds nothing but water below the island's surface line, and the
  // shades the ocean's surface pass gives it around that colour) is hidden by the panel.
  const int width = panel.right - panel.left, area = width * (panel.bottom - panel.top);
  const PixelBox beside{panel.left - width - 8, (panel.top + panel.bottom) / 2, panel.right - width - 8,
                        panel.bottom};
  const int beside_area = width * (beside.bottom - beside.top);
  std::map<uint32_t, int> beside_colours;
  Count(shot, beside, [&](uint32_t p_rgb) { return ++beside_colours[p_rgb] > 0; });
  const auto water =
      std::max_element(beside_colours.begin(), beside_colours.end(),
                       [](const auto& p_a, const auto& p_b) { return p_a.second < p_b.second; });
  ASSERT_NE(water, beside_colours.end());
  const auto is_water = [&](uint32_t p_rgb) { return ChannelDistance(p_rgb, water->first) <= kWaterShades; };
  EXPECT_GT(Count(shot, beside, is_water), beside_area * 9 / 10) << "water beside the panel";
  EXPECT_LT(Count(shot, panel, is_water), area / 10);
}

}  // namespace
}  // namespace app
