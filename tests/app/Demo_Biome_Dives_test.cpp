// Each biome's first dive drawn by the real runner without a display, entered as the travel screen
// would enter it: the water takes the biome's tone over most of the window, and the HUD's counter
// of the biome's currency shows that currency's colour and no other biome's. Each deeper level is
// its biome's dive as well, with the way back to the submarine.

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "tests/app/Demo_Run_Fixture.h"

namespace app::demo_run {
namespace {

struct Rgb8 {
  int r, g, b;
};

// The water's tone of each biome, told apart by hue: the shallows' deep blue, the glacial sea's
// pale blue, the swamp's green, the magma vents' red.
bool DeepBlue(const Rgb8& p) {
  return p.b > p.r + 40 && p.r < 60;
}
bool PaleBlue(const Rgb8& p) {
  return p.b > p.r + 30 && p.r >= 60;
}
bool Green(const Rgb8& p) {
  return p.g > p.r + 8 && p.g > p.b + 8;
}
bool Red(const Rgb8& p) {
  return p.r > p.g + 15 && p.r > p.b + 15;
}

// The currencies' colours as the demo draws their counters' icons.
constexpr Rgb8 kScrap{170, 150, 120};
constexpr Rgb8 kCrystal{120, 230, 250};
constexpr Rgb8 kMushroom{220, 90, 160};
constexpr Rgb8 kObsidian{90, 60, 130};
constexpr Rgb8 kCurrencies[] = {kScrap, kCrystal, kMushroom, kObsidian};

struct BiomeDive {
  const char* room;
  int biome;
  bool (*tone)(const Rgb8&);
  Rgb8 currency;
};
constexpr BiomeDive kDives[] = {{"rm_shallows_01", 0, DeepBlue, kScrap},
                                {"rm_glacial_01", 1, PaleBlue, kCrystal},
                                {"rm_swamp_01", 2, Green, kMushroom},
                                {"rm_magma_01", 3, Red, kObsidian}};

constexpr double kToneShare = 0.6;   // of the window's pixels in the biome's tone
constexpr int kCounterIcon = 400;    // pixels of the currency's colour on its counter (560 drawn)
constexpr int kStrayCurrency = 50;   // pixels of another currency's colour, at most
constexpr int kColourTolerance = 3;  // per channel, for the icons' filtered edges
constexpr size_t kSeveralColours = 8;
constexpr int kFrames = 120;  // the dive under way and the HUD's counters in

bool Near(const Rgb8& p_pixel, const Rgb8& p_colour) {
  return std::abs(p_pixel.r - p_colour.r) <= kColourTolerance &&
         std::abs(p_pixel.g - p_colour.g) <= kColourTolerance &&
         std::abs(p_pixel.b - p_colour.b) <= kColourTolerance;
}

class DemoBiomeDivesTest : public DemoRunTest {};

TEST_F(DemoBiomeDivesTest, EachBiomesDive_IsDrawnInItsWatersToneWithItsCurrencysCounter) {
  for (const BiomeDive& dive : kDives) {
    SCOPED_TRACE(dive.room);
    const graphics::DecodedImage shot =
        Screenshot(kFrames, {},
                   {"-seed", "5", "-room", dive.room, "-global", "ocean_biome=" + std::to_string(dive.biome),
                    "-global", "ocean_depth=0"});
    ASSERT_NE(m_root, nullptr);
    EXPECT_STREQ(json_object_get_string(Member(m_root, "room")), dive.room);
    ASSERT_GT(shot.pixels.size(), 0u);
    size_t pixels = 0, toned = 0;
    int currency[std::size(kCurrencies)] = {};
    std::set<uint32_t> colours;
    for (size_t at = 0; at + 3 < shot.pixels.size(); at += 4, ++pixels) {
      const Rgb8 pixel{shot.pixels[at], shot.pixels[at + 1], shot.pixels[at + 2]};
      colours.insert(Rgb(shot, at));
      toned += dive.tone(pixel);
      for (size_t i = 0; i < std::size(kCurrencies); ++i) currency[i] += Near(pixel, kCurrencies[i]);
    }
    EXPECT_GE(colours.size(), kSeveralColours);
    EXPECT_GE(double(toned), kToneShare * double(pixels)) << "the biome's water";
    for (size_t i = 0; i < std::size(kCurrencies); ++i) {
      if (Near(kCurrencies[i], dive.currency)) {
        EXPECT_GE(currency[i], kCounterIcon) << "the biome's currency counter";
      } else {
        EXPECT_LE(currency[i], kStrayCurrency) << "another biome's currency " << i;
      }
    }
  }
}

// The deeper levels, which the travel screen offers once the prestige has unlocked them (the
// shallows' second before the glacial sea's first). A fresh save has none of the oxygen skills a
// player has by then, so each is drawn early in the dive, before the deepest levels' drain ends it.
struct DeeperLevel {
  const char* room;
  int biome;
  int depth;
  bool (*tone)(const Rgb8&);
};
constexpr DeeperLevel kDeeperLevels[] = {
    {"rm_shallows_02", 0, 1, DeepBlue}, {"rm_shallows_03", 0, 2, DeepBlue}, {"rm_glacial_02", 1, 1, PaleBlue},
    {"rm_glacial_03", 1, 2, PaleBlue},  {"rm_swamp_02", 2, 1, Green},       {"rm_swamp_03", 2, 2, Green},
    {"rm_magma_02", 3, 1, Red},         {"rm_magma_03", 3, 2, Red}};
constexpr int kEarlyFrames = 90;

TEST_F(DemoBiomeDivesTest, EachDeeperLevel_IsItsBiomesDiveDrawnInItsWatersTone) {
  for (const DeeperLevel& level : kDeeperLevels) {
    SCOPED_TRACE(level.room);
    const graphics::DecodedImage shot = Screenshot(
        kEarlyFrames, {},
        {"-seed", "5", "-room", level.room, "-global", "ocean_biome=" + std::to_string(level.biome),
         "-global", "ocean_depth=" + std::to_string(level.depth)});
    ASSERT_NE(m_root, nullptr);
    EXPECT_STREQ(json_object_get_string(Member(m_root, "room")), level.room);
    // The level's manager and scene, the diver, and the submarine that takes the diver back.
    for (const char* object : {"o_level_setup", "o_visual_setup", "o_turtle_player", "o_submarine_leave"})
      EXPECT_EQ(Count(object), 1) << object;
    ASSERT_GT(shot.pixels.size(), 0u);
    size_t pixels = 0, toned = 0;
    std::set<uint32_t> colours;
    for (size_t at = 0; at + 3 < shot.pixels.size(); at += 4, ++pixels) {
      colours.insert(Rgb(shot, at));
      toned += level.tone({shot.pixels[at], shot.pixels[at + 1], shot.pixels[at + 2]});
    }
    EXPECT_GE(colours.size(), kSeveralColours);
    EXPECT_GE(double(toned), kToneShare * double(pixels)) << "the biome's water";
  }
}

}  // namespace
}  // namespace app::demo_run
