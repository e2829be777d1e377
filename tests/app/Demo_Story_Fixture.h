#pragma once
// The story scenes of the demo island in the real runner (Demo_Run_Fixture.h): the island entered
// with -room, as a new game (which opens with the tutorial's opening scene) or as a continued one
// from a saved progress; the scenes watched through state dumps and screenshots taken on the way
// (-statedumpat), and the screenshots looked at in boxes given as shares of the window.
//
// Threads: the test's own.

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "runner/graphics/Graphics_Host.h"
#include "runner/platform/Platform.h"
#include "tests/app/Demo_Run_Fixture.h"
#include "tests/app/Game_Save.h"

namespace app::demo_story {

using demo_run::Member;
using testing_support::PlayerAction;
using testing_support::Tap;

using testing_support::kKeyD;
using testing_support::kKeyE;

// The frames on which the player steps off its marker and then uses the hammock.
inline constexpr int kStepAside = 30;
inline constexpr int kUseHammock = 45;

// A part of a screenshot: its left, top, right and bottom edges as shares of the width and height.
struct Box {
  double left;
  double top;
  double right;
  double bottom;
};
inline constexpr Box kWhole{0, 0, 1, 1};
// The top of the scene texts' band: the sky's light shafts above it hold near-white pixels too.
inline constexpr double kBelowTheShafts = 0.125;

inline bool IsWhite(uint32_t p_rgb) {
  return (p_rgb & 0xFF) > 230 && ((p_rgb >> 8) & 0xFF) > 230 && ((p_rgb >> 16) & 0xFF) > 230;
}
// Text faded over the scene: a grey lighter than the dark outline, whatever its opacity.
inline bool IsPaleGrey(uint32_t p_rgb) {
  const int r = int(p_rgb & 0xFF), g = int((p_rgb >> 8) & 0xFF), b = int((p_rgb >> 16) & 0xFF);
  return std::min({r, g, b}) > 100 && std::max({r, g, b}) - std::min({r, g, b}) < 24;
}
inline bool IsBlack(uint32_t p_rgb) {
  return (p_rgb & 0xFF) < 8 && ((p_rgb >> 8) & 0xFF) < 8 && ((p_rgb >> 16) & 0xFF) < 8;
}

class DemoStoryTest : public demo_run::DemoRunTest {
 protected:
  // The island, entered after the game's start-up, with further options.
  static std::vector<std::string> Island(std::vector<std::string> p_more = {}) {
    std::vector<std::string> options{"-room", "rm_main_island"};
    options.insert(options.end(), p_more.begin(), p_more.end());
    return options;
  }
  // A continued game: its saved progress p_progress (JSON members) with the tutorial finished.
  void SaveProgress(const std::string& p_progress) {
    WriteProgress(R"({"is_tutorial_finished": true)" + (p_progress.empty() ? "" : ", " + p_progress) + "}");
  }
  // A run of p_frames frames doing p_actions with p_options, with a dump and a screenshot after
  // each of p_frames_seen (read with DumpAt and ShotAt); m_root holds the last dump.
  void Watch(int p_frames, const std::vector<PlayerAction>& p_actions,
             const std::vector<std::string>& p_options, std::initializer_list<int> p_frames_seen) {
    std::vector<std::string> options{"-screenshot", m_folder.Path("shot.png")};
    for (const std::string& option : DumpsAt(p_options, p_frames_seen)) options.push_back(option);
    ASSERT_NE(Play(p_frames, p_actions, options), nullptr);
  }
  graphics::DecodedImage ShotAt(int p_frame) { return Shot("shot-" + std::to_string(p_frame) + ".png"); }

  static std::string Text(json_object* p_value) { return p_value ? json_object_get_string(p_value) : ""; }
  static double Number(json_object* p_object, const char* p_name) {
    return json_object_get_double(Member(p_object, p_name));
  }
  static bool Flag(json_object* p_object, const char* p_name) {
    return json_object_get_boolean(Member(p_object, p_name));
  }

  static size_t DistinctColours(const graphics::DecodedImage& p_image) {
    std::set<uint32_t> colours;
    for (size_t i = 0; i + 3 < p_image.pixels.size(); i += 4) colours.insert(Rgb(p_image, i));
    return colours.size();
  }
  // The share of the pixels of p_box whose colour passes p_test (0 for an empty box).
  template <typename Test>
  static double Share(const graphics::DecodedImage& p_image, Box p_box, Test p_test) {
    const auto at = [](double p_share, uint32_t p_size) { return uint32_t(p_share * p_size); };
    size_t passing = 0, all = 0;
    for (uint32_t y = at(p_box.top, p_image.height); y < at(p_box.bottom, p_image.height); ++y)
      for (uint32_t x = at(p_box.left, p_image.width); x < at(p_box.right, p_image.width); ++x, ++all)
        passing += p_test(Rgb(p_image, (size_t(y) * p_image.width + x) * 4));
    return all ? double(passing) / double(all) : 0;
  }
};

}  // namespace app::demo_story
