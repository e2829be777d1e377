// The demo game's effects and small pictures as its data file holds them: the one-shot effects
// animate and end faint or empty, the pops and rims are rings open in the middle, the bubbles carry
// their sign, the travel screen's icons show their biome's colours and their depth, the houses
// under repair stand between the ruin and the finished house, and the warning is a triangle.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "game/assets/Asset_Manifest.h"
#include "game/assets/Asset_Names.h"
#include "runner/sprite/Sprite.h"
#include "tests/gal/Gal_Fixture.h"
#include "tests/game/Demo_Data_Fixture.h"

namespace game {
namespace {

constexpr uint8_t kShowing = 0x80;  // an alpha that shows on screen

struct Rgb {
  int r, g, b;
};
Rgb RgbAt(const SpriteFrameArt& p_art, int32_t p_x, int32_t p_y) {
  const uint8_t* pixel = p_art.At(p_x, p_y);
  return {pixel[0], pixel[1], pixel[2]};
}

// The pixels of a frame that show and that p_test accepts.
int32_t Count(const SpriteFrameArt& p_art, const std::function<bool(Rgb)>& p_test) {
  int32_t count = 0;
  for (int32_t y = 0; y < p_art.height; ++y)
    for (int32_t x = 0; x < p_art.width; ++x)
      count += p_art.Alpha(x, y) >= kShowing && p_test(RgbAt(p_art, x, y));
  return count;
}
// The summed alpha of a frame (how much of it shows) and its strongest alpha.
int64_t Coverage(const SpriteFrameArt& p_art) {
  int64_t sum = 0;
  for (size_t i = 3; i < p_art.rgba.size(); i += 4) sum += p_art.rgba[i];
  return sum;
}
int32_t Strongest(const SpriteFrameArt& p_art) {
  int32_t strongest = 0;
  for (size_t i = 3; i < p_art.rgba.size(); i += 4) strongest = std::max(strongest, int32_t(p_art.rgba[i]));
  return strongest;
}

class DemoArt : public DemoData {
 protected:
  void SetUp() override {
    DemoData::SetUp();
    m_renderer.emplace("null");
    ASSERT_TRUE(m_renderer->Ready());
    app::RegisterTexturePageSteps();
    Load();
  }
  void TearDown() override {
    m_renderer.reset();
    DemoData::TearDown();
  }
  SpriteFrameArt Art(int32_t p_sprite, int32_t p_frame = 0) {
    SpriteFrameArt art = FrameArt(m_renderer->graphics, p_sprite, p_frame);
    EXPECT_GT(art.width, 0) << assets::Sprites()[size_t(p_sprite)].name << " frame " << p_frame;
    return art;
  }
  std::optional<gal_test::Renderer> m_renderer;  // made once the loader's runtime has started
};

// Every frame differs from the one before; the effects that end with their animation (the
// one-shot effect object ends a sprite of more than one frame with its last) are smaller or
// fainter in their last frame than in their first.
TEST_F(DemoArt, TheEffectsAnimateAndTheOneShotOnesEndFainter) {
  struct Case {
    int32_t sprite;
    int32_t frames;
    bool fades;
  };
  constexpr Case kCases[] = {
      {assets::s_bubble_pop, 4, true},
      {assets::s_bubble_chain_pop, 4, true},
      {assets::s_block_break_burst, 12, true},
      {assets::s_results_button_particle, 3, true},
      {assets::s_player_bubble_overlay, 6, true},
      {assets::s_bubble_explosion, 8, true},
      {assets::s_bubble_muzzle_flash, 2, true},
      {assets::s_plasma_hit, 8, false},
      {assets::s_plasma_beam_end, 4, false},
      {assets::s_plasma_beam_end_glow, 4, false},
      {assets::s_skill_light_overlay, 8, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(assets::Sprites()[size_t(c.sprite)].name);
    const sprite::CSprite* sprite = sprite::FindSpriteByIndex(c.sprite);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->frame_count, c.frames);
    SpriteFrameArt before = Art(c.sprite, 0);
    for (int32_t frame = 1; frame < c.frames; ++frame) {
      SpriteFrameArt art = Art(c.sprite, frame);
      EXPECT_NE(art.rgba, before.rgba) << "frame " << frame << " is the one before";
      before = std::move(art);
    }
    if (c.fades) {
      const SpriteFrameArt first = Art(c.sprite, 0), last = Art(c.sprite, c.frames - 1);
      EXPECT_TRUE(Coverage(last) < Coverage(first) * 3 / 4 || Strongest(last) < Strongest(first) * 3 / 4)
          << "smaller or fainter at the end: " << Coverage(first) << " and " << Strongest(first) << ", then "
          << Coverage(last) << " and " << Strongest(last);
    }
  }
}

// The pops and the explosions' rims are rings: clear in the middle, showing on the way out; the
// bubbles of the friendly and the starfish carry their sign in the middle, in its colour.
TEST_F(DemoArt, ThePopsAndRimsAreRingsAndTheBubblesCarryTheirSign) {
  for (const int32_t ring : {assets::s_bubble_pop, assets::s_bubble_explosion_overlay,
                             assets::s_plasma_explosion_overlay, assets::s_friendly_bubble_pop}) {
    SCOPED_TRACE(assets::Sprites()[size_t(ring)].name);
    const SpriteFrameArt art = Art(ring);
    ASSERT_EQ(art.width, 32);
    const int32_t middle = art.width / 2;
    EXPECT_EQ(art.Alpha(middle, middle), 0) << "clear in the middle";
    int32_t out = middle;
    while (out < art.width && art.Alpha(out, middle) < kShowing) ++out;
    EXPECT_LT(out, art.width) << "a ring shows on the way out";
  }
  const auto heart = [](Rgb p_c) { return p_c.r >= 200 && p_c.g <= 120 && p_c.b >= 90; };
  const auto star = [](Rgb p_c) { return p_c.r >= 230 && p_c.g >= 130 && p_c.g <= 190 && p_c.b <= 90; };
  const SpriteFrameArt friendly = Art(assets::s_friendly_bubble);
  const SpriteFrameArt starfish = Art(assets::s_bubble_starfish);
  EXPECT_TRUE(heart(RgbAt(friendly, 16, 17))) << "the friendly bubble's heart";
  EXPECT_GE(Count(friendly, heart), 20);
  EXPECT_TRUE(star(RgbAt(starfish, 16, 16))) << "the starfish's star";
  EXPECT_EQ(Count(friendly, star), 0);
  EXPECT_EQ(Count(starfish, heart), 0);
}

// The biome icons in their waters' colours: the shallows a yellow sun over blue water, the glacial
// waters a pale ice-blue flake and nothing warm, the swamp green, the magma depths orange lava on a
// dark mountain; the depth icons sink one, two and three chevrons, the deepest in gold.
TEST_F(DemoArt, TheTravelScreensIconsShowTheirBiomeAndTheirDepth) {
  const auto sun = [](Rgb p_c) { return p_c.r >= 220 && p_c.g >= 180 && p_c.b <= 100; };
  const auto water = [](Rgb p_c) { return p_c.b >= 180 && p_c.r <= 80; };
  const auto ice = [](Rgb p_c) { return p_c.r >= 190 && p_c.g >= 230 && p_c.b >= 240; };
  const auto green = [](Rgb p_c) { return p_c.g >= p_c.r + 40 && p_c.g >= p_c.b + 60; };
  const auto lava = [](Rgb p_c) { return p_c.r >= 220 && p_c.g <= 160 && p_c.b <= 60; };
  const auto rock = [](Rgb p_c) { return p_c.r <= 100 && p_c.g <= 70 && p_c.b <= 70; };
  const auto warm = [&](Rgb p_c) { return sun(p_c) || lava(p_c); };
  constexpr int32_t kMarked = 12;  // pixels of a colour, at the least
  const SpriteFrameArt shallows = Art(assets::s_icon_shallows), glacial = Art(assets::s_icon_glacial);
  const SpriteFrameArt swamp = Art(assets::s_icon_swamp), magma = Art(assets::s_icon_magma);
  EXPECT_GE(Count(shallows, sun), kMarked);
  EXPECT_GE(Count(shallows, water), kMarked);
  EXPECT_GE(Count(glacial, ice), kMarked);
  EXPECT_EQ(Count(glacial, warm), 0);
  EXPECT_GE(Count(swamp, green), kMarked);
  EXPECT_EQ(Count(swamp, warm), 0);
  EXPECT_GE(Count(magma, lava), kMarked);
  EXPECT_GE(Count(magma, rock), kMarked);
  EXPECT_EQ(Count(magma, water), 0);

  const auto gold = [](Rgb p_c) { return p_c.r >= 230 && p_c.g >= 190 && p_c.b <= 120; };
  const auto white = [](Rgb p_c) { return p_c.r >= 220 && p_c.g >= 220 && p_c.b >= 220; };
  int32_t chevrons = 0;
  for (const int32_t depth : {assets::s_depth_01, assets::s_depth_02, assets::s_depth_03}) {
    SCOPED_TRACE(assets::Sprites()[size_t(depth)].name);
    const SpriteFrameArt art = Art(depth);
    const int32_t marks = Count(art, white) + Count(art, gold);
    EXPECT_GE(Count(art, gold), 8) << "the deepest chevron in gold";
    EXPECT_GT(marks, chevrons) << "one chevron more than the depth above";
    chevrons = marks;
    // Gold below every white chevron.
    int32_t lowest_white = -1, highest_gold = art.height;
    for (int32_t y = 0; y < art.height; ++y)
      for (int32_t x = 0; x < art.width; ++x) {
        if (art.Alpha(x, y) < kShowing) continue;
        if (white(RgbAt(art, x, y))) lowest_white = std::max(lowest_white, y);
        if (gold(RgbAt(art, x, y))) highest_gold = std::min(highest_gold, y);
      }
    EXPECT_GT(highest_gold, lowest_white);
  }
}

// The first repair stage keeps the ruin's grey walls and boards them inside wooden poles; the
// second has the finished house's sandy walls under a roof tiled on its left half only.
TEST_F(DemoArt, TheHousesUnderRepairStandBetweenTheRuinAndTheHouse) {
  const auto grey = [](Rgb p_c) { return std::abs(p_c.r - p_c.g) <= 10 && p_c.r >= 60 && p_c.r <= 140; };
  const auto wood = [](Rgb p_c) { return p_c.r >= p_c.g + 30 && p_c.g >= p_c.b + 20 && p_c.r <= 200; };
  const auto sand = [](Rgb p_c) { return p_c.r >= 210 && p_c.g >= 180 && p_c.b >= 130 && p_c.b <= 170; };
  const auto tile = [](Rgb p_c) { return p_c.r >= 180 && p_c.g <= 80; };
  const SpriteFrameArt ruin = Art(assets::s_npc_house_01_abandoned), house = Art(assets::s_npc_house_01);
  const SpriteFrameArt first = Art(assets::s_house_repair_01), second = Art(assets::s_house_repair_02);
  EXPECT_GE(Count(first, grey), Count(ruin, grey) / 2) << "the ruin's walls";
  EXPECT_GE(Count(first, wood), 40) << "the poles and the planks";
  EXPECT_EQ(Count(first, sand), 0);
  EXPECT_GE(Count(second, sand), Count(house, sand) * 3 / 4) << "the house's walls";
  EXPECT_EQ(Count(second, grey), 0);
  int32_t left = 0, right = 0;
  for (int32_t y = 0; y < second.height; ++y)
    for (int32_t x = 0; x < second.width; ++x)
      if (second.Alpha(x, y) >= kShowing && tile(RgbAt(second, x, y))) (x < 16 ? left : right) += 1;
  EXPECT_GE(left, 30) << "the left half tiled";
  EXPECT_EQ(right, 0) << "the right half's rafters bare";
}

// The magma jellyfish's warning: a triangle on its base, narrow at the top and as wide as the
// cell at the bottom, yellow inside a red rim.
TEST_F(DemoArt, TheWarningIsATriangleStandingOnItsBase) {
  const SpriteFrameArt art = Art(assets::s_magma_warning);
  const auto width = [&](int32_t p_y) {
    int32_t shown = 0;
    for (int32_t x = 0; x < art.width; ++x) shown += art.Alpha(x, p_y) >= kShowing;
    return shown;
  };
  int32_t top = 0;
  while (top < art.height && width(top) == 0) ++top;
  int32_t bottom = art.height - 1;
  while (bottom > top && width(bottom) == 0) --bottom;
  ASSERT_LT(top, bottom);
  EXPECT_LE(width(top), 4);
  EXPECT_GE(width(bottom), art.width - 4);
  for (int32_t y = top + 1; y <= bottom; ++y) EXPECT_GE(width(y), width(y - 1)) << "row " << y;
  EXPECT_GE(Count(art, [](Rgb p_c) { return p_c.r >= 230 && p_c.g >= 180 && p_c.b <= 80; }), 100);
  EXPECT_GE(Count(art, [](Rgb p_c) { return p_c.r >= 180 && p_c.g <= 60; }), 40);
}

}  // namespace
}  // namespace game
