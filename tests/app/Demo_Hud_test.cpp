// The player's heads-up display in a shallows dive of the demo game in the real runner, one run
// shared by the cases: the state dump shows the display drawn (its shadow offsets written, the
// counters made, the title banner waiting for the camera, which -room leaves centred) and a
// screenshot shows the oxygen dial's green ring in the bottom left and the tools bar's slot in the
// bottom right, and the currency counters beside the oxygen dial each showing its whole amount
// clear of the inventory's key guide below them.

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "runner/graphics/Graphics_Host.h"
#include "tests/app/Runner_Process.h"
#include "tests/app/State_Dump_Lookup.h"
#include "tests/app/State_Dump_Reader.h"
#include "tests/support/Temp_Folder.h"
#include "tests/support/Test_Paths.h"

namespace app {
namespace {

using state_dump::Member;

// The bottom-left and bottom-right corners of the window: the left or right third of its bottom
// third.
struct Corner {
  int left, top, right, bottom;
};
Corner CornerOf(const graphics::DecodedImage& p_image, bool p_right) {
  const int width = int(p_image.width), height = int(p_image.height);
  return {p_right ? width * 2 / 3 : 0, height * 2 / 3, p_right ? width : width / 3, height};
}

// The pixels of one corner of the image that pass a test of their red, green and blue.
size_t CountInCorner(const graphics::DecodedImage& p_image, bool p_right,
                     const std::function<bool(int, int, int)>& p_test) {
  size_t count = 0;
  const Corner corner = CornerOf(p_image, p_right);
  for (int y = corner.top; y < corner.bottom; ++y) {
    for (int x = corner.left; x < corner.right; ++x) {
      const uint8_t* pixel = &p_image.pixels[(size_t(y) * p_image.width + size_t(x)) * 4];
      if (p_test(pixel[0], pixel[1], pixel[2])) ++count;
    }
  }
  return count;
}

class DemoHudTest : public ::testing::Test {
 protected:
  // One run of the dive for the suite, drawn without a display.
  static void SetUpTestSuite() {
    s_folder = std::make_unique<::testing_support::TempFolder>();
    s_run = testing_support::RunRunner(
        {"-game", test_paths::kDemoData, "-frames", "420", "-virtualclock", "-seed", "5", "-room",
         "rm_shallows_01", "-global", "ocean_biome=0", "-global", "ocean_depth=0", "-screenshot",
         s_folder->Path("hud.png"), "-statedump", s_folder->Path("state.json")},
        s_folder->Path("output.txt"),
        {"XDG_DATA_HOME=" + s_folder->Root(), "SDL_VIDEODRIVER=offscreen", "GALLIUM_DRIVER=llvmpipe",
         "RUNNER_WINDOW=sdl"});
    s_root = state_dump::Parse(s_folder->Read("state.json"));
    const std::string bytes = s_folder->Read("hud.png");
    graphics::ImageResult<graphics::DecodedImage> image =
        graphics::DecodeImage(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    if (image.Ok()) s_image = *image.value;
  }
  // The run's folder outlives a suite with a failed case, moved aside for a look.
  static void TearDownTestSuite() {
    if (s_root) json_object_put(s_root);
    s_root = nullptr;
    if (s_failed) {
      std::error_code ignored;
      std::filesystem::rename(s_folder->Root(), s_folder->Root() + "-kept", ignored);
      std::cout << "kept the failed suite's folder " << s_folder->Root() << "-kept\n";
    }
    s_folder.reset();
  }
  void TearDown() override { s_failed = s_failed || HasFailure(); }
  void SetUp() override {
    ASSERT_EQ(s_run.exit_code, 0) << s_run.output;
    EXPECT_EQ(s_run.output.find("ERROR"), std::string::npos) << s_run.output;
    ASSERT_NE(s_root, nullptr) << s_folder->Read("state.json");
    ASSERT_GT(s_image.width, 0u) << "the screenshot";
  }
  static json_object* Player() { return state_dump::ObjectOf(s_root, "o_turtle_player"); }

  inline static std::unique_ptr<::testing_support::TempFolder> s_folder;
  inline static testing_support::RunnerRun s_run;
  inline static json_object* s_root = nullptr;
  inline static graphics::DecodedImage s_image;
  inline static bool s_failed = false;
};

TEST_F(DemoHudTest, AShallowsDive_DrawsTheDialsCountersAndToolsBar) {
  json_object* player = Player();
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(json_object_get_int(Member(player, "shadow_xoffset")), 2) << "the display was drawn";
  EXPECT_EQ(json_object_get_int(Member(player, "collectables_n")), 7);
  // A dive entered by -room keeps its camera centred, so the banner waits for it to follow.
  EXPECT_STREQ(json_object_get_string(Member(player, "title_state")), "in");
  EXPECT_EQ(json_object_get_int(Member(player, "delay_title")), 120);

  // The oxygen dial's ring: the settled gain layer, green (57, 255, 102), over the value layer.
  EXPECT_GE(CountInCorner(s_image, false, [](int r, int g, int b) { return r < 100 && g > 220 && b < 140; }),
            30u);
  // The bubble gun's dial: its gain layer, light blue (129, 226, 255).
  EXPECT_GE(
      CountInCorner(s_image, false,
                    [](int r, int g, int b) { return r > 110 && r < 150 && g > 205 && g < 245 && b > 235; }),
      30u);
  // The tools bar's slot: its dark blue face (30, 50, 90) with a light edge (200, 220, 240).
  EXPECT_GE(
      CountInCorner(s_image, true,
                    [](int r, int g, int b) { return r > 170 && r < 230 && g > 195 && b > 215 && b < 255; }),
      20u);
}

// The counters stand in a column beside the oxygen dial, a row for each counter shown, and the
// inventory's key guide (the open-inventory key's glyph, a pale grey key cap with its name in dark
// letters) peeks up from the closed panel below them. Each counter's amount shows whole: its
// digits, white strokes outlined in black, fill a band of rows as tall as the first counter's,
// and no digit lies on or beside the key cap.
TEST_F(DemoHudTest, EachCountersAmountShowsWholeClearOfTheInventorysKeyGuide) {
  constexpr int kBright = 200, kBlack = 20, kDark = 130, kGrey = 12, kReach = 4, kSolid = 2, kMargin = 2,
                kGap = 6;
  json_object* player = Player();
  ASSERT_NE(player, nullptr);
  EXPECT_GT(json_object_get_double(Member(player, "lerp_guide_inventory")), 0.99) << "the guide slid up";
  json_object* counters = Member(player, "collectables");
  int shown = 0;
  for (size_t i = 0; i < json_object_array_length(counters); ++i)
    shown += json_object_get_double(Member(json_object_array_get_idx(counters, i), "lerp_in")) > 0.01;
  ASSERT_GE(shown, 2) << "the shell coins and the shallows' scrap";

  const Corner corner = CornerOf(s_image, false);
  const auto rgb = [&](int p_x, int p_y) {
    const uint8_t* pixel = &s_image.pixels[(size_t(p_y) * s_image.width + size_t(p_x)) * 4];
    return std::array<int, 3>{pixel[0], pixel[1], pixel[2]};
  };
  const auto inside = [&](int p_x, int p_y) {
    return p_x >= corner.left && p_x < corner.right && p_y >= corner.top && p_y < corner.bottom;
  };
  const auto bright = [&](int p_x, int p_y) {
    if (!inside(p_x, p_y)) return false;
    const auto [r, g, b] = rgb(p_x, p_y);
    return std::min({r, g, b}) >= kBright;
  };
  const auto black = [&](int p_x, int p_y) {
    if (!inside(p_x, p_y)) return false;
    const auto [r, g, b] = rgb(p_x, p_y);
    return std::max({r, g, b}) <= kBlack;
  };
  // Whether black lies within kReach pixels of (p_x, p_y) in the direction (p_dx, p_dy).
  const auto black_toward = [&](int p_x, int p_y, int p_dx, int p_dy) {
    for (int step = 1; step <= kReach; ++step)
      if (black(p_x + p_dx * step, p_y + p_dy * step)) return true;
    return false;
  };
  // A digit's stroke: a bright pixel between black on both sides, across or along.
  const auto stroke = [&](int p_x, int p_y) {
    return bright(p_x, p_y) && ((black_toward(p_x, p_y, -1, 0) && black_toward(p_x, p_y, 1, 0)) ||
                                (black_toward(p_x, p_y, 0, -1) && black_toward(p_x, p_y, 0, 1)));
  };
  // The key cap's face: a bright grey all round, wider than any stroke (the dials' rims are bluish).
  const auto face = [&](int p_x, int p_y) {
    for (int dy = -kSolid; dy <= kSolid; ++dy) {
      for (int dx = -kSolid; dx <= kSolid; ++dx) {
        if (!bright(p_x + dx, p_y + dy)) return false;
        const auto [r, g, b] = rgb(p_x + dx, p_y + dy);
        if (std::max({r, g, b}) - std::min({r, g, b}) > kGrey) return false;
      }
    }
    return true;
  };
  Corner cap{corner.right, corner.bottom, corner.left, corner.top};
  std::vector<std::pair<int, int>> strokes;
  for (int y = corner.top; y < corner.bottom; ++y) {
    for (int x = corner.left; x < corner.right; ++x) {
      if (face(x, y)) {
        cap = {std::min(cap.left, x), std::min(cap.top, y), std::max(cap.right, x), std::max(cap.bottom, y)};
      } else if (stroke(x, y)) {
        strokes.emplace_back(x, y);
      }
    }
  }
  ASSERT_LT(cap.left, cap.right) << "the key cap drawn";
  int letters = 0;
  for (int y = cap.top; y <= cap.bottom; ++y)
    for (int x = cap.left; x <= cap.right; ++x) {
      const auto [r, g, b] = rgb(x, y);
      letters += std::max({r, g, b}) <= kDark;
    }
  EXPECT_GE(letters, 10) << "the key's name on the cap";

  // The digits' bands of rows, top to bottom (rows apart by more than kGap start a new band).
  struct Band {
    int top, bottom;
  };
  std::vector<Band> bands;
  std::sort(strokes.begin(), strokes.end(),
            [](auto p_one, auto p_other) { return p_one.second < p_other.second; });
  for (const auto& [x, y] : strokes) {
    EXPECT_FALSE(x >= cap.left - kMargin && x <= cap.right + kMargin && y >= cap.top - kMargin &&
                 y <= cap.bottom + kMargin)
        << "a digit beside the key cap at " << x << ", " << y;
    if (bands.empty() || y > bands.back().bottom + kGap) bands.push_back({y, y});
    bands.back().bottom = y;
  }
  ASSERT_EQ(bands.size(), size_t(shown)) << "a row of digits for each counter shown";
  for (const Band& band : bands)
    EXPECT_NEAR(band.bottom - band.top, bands.front().bottom - bands.front().top, 1)
        << "the digits from row " << band.top << " whole";
}

}  // namespace
}  // namespace app
