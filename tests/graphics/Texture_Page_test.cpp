// Texture pages: pages made from image data drawn whole, in part, tiled and as entries, read
// back on llvmpipe; the placeholder a loading page borrows; explicit loading; slot reuse; and a
// page decoded again after the device is lost.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "tests/gal/Gal_Fixture.h"
#include "tests/graphics/Image_Fixtures.h"
#include "tests/graphics/Texture_Load_Fixture.h"
#include "tests/support/Room_Drawing.h"

namespace {

using gal_test::Renderer;
using graphics::PageLoad;
using graphics::TexturePageTable;
using graphics::TPageEntry;

using image_test::kTexels;
using image_test::kWhite;

constexpr uint32_t kPageClear = 0xFF202020;

struct PageFixture {
  PageFixture() {
    if (!r.Ready()) return;
    r.graphics->render_states.SetStagePreset(false);
    EXPECT_TRUE(r.graphics->BeginFrame());
    r.graphics->targets.Clear(kPageClear, 1.0f, 0, graphics::kClearColour);
  }
  // A 4 x 2 page of kTexels from a PNG, as the game data file holds it.
  int32_t ChunkPage() {
    const std::vector<uint8_t> png = image_test::Png(kTexels, 4, 2);
    m_files.push_back(png);
    return pages().CreateFromChunk(m_files.back().data(), m_files.back().size(), 0);
  }
  TexturePageTable& pages() { return r.graphics->texture_pages; }
  // A new white p_size x p_size page, as its whole entry.
  TPageEntry WhiteEntry(int16_t p_size) {
    const std::vector<uint32_t> white(size_t(p_size * p_size), kWhite);
    const int32_t page =
        pages().CreateFromPixels(p_size, p_size, white.data(), white.size() * 4, graphics::kFormatRgba8);
    return TPageEntry{0, 0, p_size, p_size, 0, 0, p_size, p_size, p_size, p_size, int16_t(page)};
  }
  uint32_t Pixel(int32_t p_x, int32_t p_y) { return r.Pixel(p_x, p_y); }

  Renderer r{"sdl"};
  std::vector<std::vector<uint8_t>> m_files;
};

TEST(TexturePage, WholePagePartAndEntryLandWhereAsked) {
  PageFixture f;
  ASSERT_TRUE(f.r.Ready());
  const int32_t page = f.ChunkPage();
  // Whole page at (8, 4), scaled 2: texel (x, y) covers (8 + 2x, 4 + 2y).
  ASSERT_TRUE(f.pages().Draw(page, 0, 0, 8, 4, 2, 2, 0, 0xFFFFFF, 1));
  // Texels (1, 1) and (2, 1) scaled 4 at (40, 20).
  ASSERT_TRUE(f.pages().DrawPart(page, 1, 1, 2, 1, 40, 20, 4, 4, 0, 0xFFFFFF, 1));
  // An entry of texels (1..2, 0..1) sitting at (3, 1) of a 6 x 4 image, drawn at (20, 10).
  TPageEntry entry{1, 0, 2, 2, 3, 1, 2, 2, 6, 4, int16_t(page)};
  ASSERT_TRUE(f.pages().EntryDraw(&entry, 0, 0, 20, 10, 1, 1, 0, 0xFFFFFF, 1));
  // A part wholly left of the entry's cropped region draws nothing and still succeeds.
  ASSERT_TRUE(f.pages().EntryDrawPart(&entry, 0, 0, 2, 4, 50, 2, 1, 1, 0, 0xFFFFFF, 1));
  const struct {
    int32_t x, y;
    uint32_t expected;
  } cases[] = {{8, 4, kTexels[0]},   {15, 5, kTexels[3]},  {9, 7, kTexels[4]},   {14, 6, kTexels[7]},
               {16, 4, kPageClear},  {41, 21, kTexels[5]}, {46, 23, kTexels[6]}, {48, 21, kPageClear},
               {23, 11, kTexels[1]}, {24, 12, kTexels[6]}, {22, 11, kPageClear}, {50, 2, kPageClear}};
  for (const auto& c : cases) EXPECT_EQ(f.Pixel(c.x, c.y), c.expected) << c.x << "," << c.y;
}

TEST(TexturePage, RotatedAndTintedQuads) {
  PageFixture f;
  ASSERT_TRUE(f.r.Ready());
  const std::vector<uint32_t> white(4, kWhite);
  const int32_t page = f.pages().CreateFromPixels(2, 2, white.data(), 16, graphics::kFormatRgba8);
  // A quarter turn maps offset (px, py) to (py, -px): the 8 x 4 quad at (10, 20) covers
  // x 10..14 and y 12..20, tinted blue.
  ASSERT_TRUE(f.pages().Draw(page, 0, 0, 10, 20, 4, 2, 1.5707964f, 0xFF0000, 1));
  EXPECT_EQ(f.Pixel(12, 15), 0xFFFF0000u);
  EXPECT_EQ(f.Pixel(15, 15), kPageClear);
  EXPECT_EQ(f.Pixel(12, 21), kPageClear);
}

TEST(TexturePage, TiledDrawStartsBeforeTheAreaAndCoversIt) {
  PageFixture f;
  ASSERT_TRUE(f.r.Ready());
  const std::vector<uint32_t> quad = {0xFF0000FF, 0xFF00FF00, 0xFFFF0000, kWhite};
  const int32_t page = f.pages().CreateFromPixels(2, 2, quad.data(), 16, graphics::kFormatRgba8);
  // Tiles of 16 x 16 (texels 8 x 8) from x = 37: the first column starts at -11.
  ASSERT_TRUE(f.pages().DrawTiled(page, 0, 0, 37, 0, 8, 8, true, false, 0, 0, 64, 32, 0xFFFFFF, 1));
  EXPECT_EQ(f.Pixel(0, 0), quad[1]);      // -11..-3 texel 0, -3..5 texel 1
  EXPECT_EQ(f.Pixel(5, 0), quad[0]);      // the next tile starts at 5
  EXPECT_EQ(f.Pixel(60, 9), quad[2]);     // the tile at 53: texel (0, 1)
  EXPECT_EQ(f.Pixel(0, 20), kPageClear);  // one row only
}

// An area far from the origin (past where a float counts whole pixels) with 1-pixel tiles: the
// walk to the first tile and over the area ends, and the tiles drawn stay beside the area.
TEST(TexturePage, TiledDrawOfAFarAreaEnds) {
  PageFixture f;
  ASSERT_TRUE(f.r.Ready());
  const std::vector<uint32_t> quad = {kWhite, kWhite, kWhite, kWhite};
  const int32_t page = f.pages().CreateFromPixels(2, 2, quad.data(), 16, graphics::kFormatRgba8);
  const float far = 3.0e7f;
  EXPECT_TRUE(f.pages().DrawTiled(page, 0, 0, 5, 5, 0.5f, 0.5f, true, true, far, far, 4, 4, 0xFFFFFF, 1));
  EXPECT_EQ(f.Pixel(0, 0), kPageClear) << "nothing near the origin";
}

// Scales whose tiles are past the integer range, infinite or NaN draw no tile.
TEST(TexturePage, TiledDrawAtScalesPastTheIntegerRangeDrawsNothing) {
  PageFixture f;
  ASSERT_TRUE(f.r.Ready());
  const std::vector<uint32_t> quad = {kWhite, kWhite, kWhite, kWhite};
  const int32_t page = f.pages().CreateFromPixels(2, 2, quad.data(), 16, graphics::kFormatRgba8);
  for (float scale : {1e30f, std::numeric_limits<float>::infinity(), std::nanf("")}) {
    EXPECT_TRUE(f.pages().DrawTiled(page, 0, 0, 0, 0, scale, 1, true, true, 0, 0, 16, 16, 0xFFFFFF, 1));
    EXPECT_EQ(f.Pixel(1, 1), kPageClear) << scale;
  }
}

// With corner ids on, the low bits of red and blue carry each corner's number (top-left 0,
// top-right 1, bottom-right 2, bottom-left 3) in every routine: on a white 16 x 16 page the
// corner pixels of each quad read back with exactly those bits.
TEST(TexturePage, CornerIdsReachEveryQuadRoutine) {
  PageFixture f;
  ASSERT_TRUE(f.r.Ready());
  TPageEntry entry = f.WhiteEntry(16);
  const int32_t page = entry.texture_page;
  const uint32_t whites[4] = {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF};
  const auto corner_bits = [&](int32_t p_x, int32_t p_y) {
    return std::vector<uint32_t>{f.Pixel(p_x, p_y) & 0x10001, f.Pixel(p_x + 15, p_y) & 0x10001,
                                 f.Pixel(p_x + 15, p_y + 15) & 0x10001, f.Pixel(p_x, p_y + 15) & 0x10001};
  };
  const std::vector<uint32_t> ids = {0, 1, 0x10000, 0x10001};
  const std::vector<uint32_t> plain(4, 0x10001);
  f.r.graphics->draw.corner_id = true;
  const float view[4] = {32, 16, 40, 32};
  const float points[8] = {48, 16, 64, 16, 64, 32, 48, 32};
  const struct {
    const char* routine;
    std::function<bool()> draw;
    int32_t x, y;
  } cases[] = {
      {"Draw", [&] { return f.pages().Draw(page, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1); }, 0, 0},
      {"DrawPart", [&] { return f.pages().DrawPart(page, 0, 0, 16, 16, 16, 0, 1, 1, 0, 0xFFFFFF, 1); }, 16,
       0},
      {"DrawGeneral", [&] { return f.pages().DrawGeneral(page, 0, 0, 16, 16, 32, 0, 1, 1, 0, whites, 1); },
       32, 0},
      {"DrawTiled",
       [&] { return f.pages().DrawTiled(page, 0, 0, 48, 0, 1, 1, false, false, 48, 0, 16, 16, 0xFFFFFF, 1); },
       48, 0},
      {"EntryDraw", [&] { return f.pages().EntryDraw(&entry, 0, 0, 0, 16, 1, 1, 0, 0xFFFFFF, 1); }, 0, 16},
      {"EntryDrawPart",
       [&] { return f.pages().EntryDrawPart(&entry, 0, 0, 16, 16, 16, 16, 1, 1, 0, 0xFFFFFF, 1); }, 16, 16},
      {"EntryDrawTiled",
       [&] { return f.pages().EntryDrawTiled(&entry, 0, 0, 32, 16, 1, 1, false, true, view, 0xFFFFFF, 1); },
       32, 16},
      {"EntryDrawPos", [&] { return f.pages().EntryDrawPos(&entry, points, 0xFFFFFF, 1); }, 48, 16},
      {"DrawAt", [&] { return f.pages().DrawAt(page, 0, 0, 1); }, 0, 0},
      {"EntryDrawAt", [&] { return f.pages().EntryDrawAt(&entry, 16, 0, 1); }, 16, 0},
      {"EntryDrawGeneral",
       [&] { return f.pages().EntryDrawGeneral(&entry, 0, 0, 16, 16, 32, 0, 1, 1, 0, whites, 1); }, 32, 0},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(c.draw()) << c.routine;
    EXPECT_EQ(corner_bits(c.x, c.y), ids) << c.routine;
  }
  f.r.graphics->draw.corner_id = false;
  ASSERT_TRUE(f.pages().EntryDraw(&entry, 0, 0, 0, 16, 1, 1, 0, 0xFFFFFF, 1));
  EXPECT_EQ(corner_bits(0, 16), plain) << "off: every corner plain white";
}

bool g_perspective = false;  // what the test's camera hook answers

// Under a camera with perspective a tiled entry is drawn once, where it stands.
TEST(TexturePage, TiledEntryUnderAPerspectiveCameraIsDrawnOnce) {
  PageFixture f;
  ASSERT_TRUE(f.r.Ready());
  TPageEntry entry = f.WhiteEntry(4);
  const float view[4] = {0, 0, 64, 32};
  g_perspective = true;
  ::testing_support::RoomDrawingStandIn room(*f.r.graphics);
  room.perspective = [] { return g_perspective; };
  ASSERT_TRUE(f.pages().EntryDrawTiled(&entry, 0, 0, 20, 8, 2, 2, true, true, view, 0xFFFFFF, 1));
  EXPECT_EQ(f.Pixel(21, 9), kWhite);
  EXPECT_EQ(f.Pixel(13, 9), kPageClear) << "no tile beside it";
  EXPECT_EQ(f.Pixel(21, 17), kPageClear) << "nor below";
  g_perspective = false;
  ASSERT_TRUE(f.pages().EntryDrawTiled(&entry, 0, 0, 20, 8, 2, 2, true, true, view, 0xFFFFFF, 1));
  EXPECT_EQ(f.Pixel(13, 9), kWhite) << "orthographic: tiled";
  EXPECT_EQ(f.Pixel(5, 25), kWhite);
}

// The sprites' answer for the placeholder: sprite p_sprite's first frame sits on p_page.
class PlaceholderSprite final : public graphics::NoSpriteSource {
 public:
  PlaceholderSprite(int32_t p_sprite, int32_t p_page) : m_sprite(p_sprite), m_page(p_page) {
    graphics::SpriteService().Install(*this);
  }
  ~PlaceholderSprite() override { graphics::SpriteService().Remove(); }
  int32_t FirstFramePage(int32_t p_sprite) override { return p_sprite == m_sprite ? m_page : -1; }

 private:
  int32_t m_sprite, m_page;
};

TEST(TexturePage, LoadingPageBorrowsThePlaceholderOrDrawsNothing) {
  PageFixture f;
  ASSERT_TRUE(f.r.Ready());
  const int32_t placeholder = f.ChunkPage();
  PlaceholderSprite sprites(5, placeholder);
  f.r.graphics->texture_loads.SetMode(false, false, 5);
  const int32_t loading = f.pages().CreateFromChunk(nullptr, 0, 0);
  f.pages().SetExpectedSize(loading, 4, 2);
  graphics::TexturePage* page = f.pages().Get(loading);
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(page->borrowed);
  EXPECT_EQ(page->texture, f.pages().Find(placeholder)->texture);
  EXPECT_EQ(f.pages().GetNative(loading), nullptr);
  TPageEntry entry{0, 0, 4, 2, 0, 0, 4, 2, 4, 2, int16_t(loading)};
  ASSERT_TRUE(f.pages().EntryDraw(&entry, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1));
  EXPECT_EQ(f.Pixel(1, 0), kTexels[1]);

  // No placeholder sprite, or one without a page: nothing to draw.
  for (int32_t sprite : {-1, 6}) {
    f.r.graphics->texture_loads.SetMode(false, false, sprite);
    const int32_t other = f.pages().CreateFromChunk(nullptr, 0, 0);
    EXPECT_EQ(f.pages().Get(other), nullptr) << sprite;
    TPageEntry other_entry{0, 0, 4, 2, 0, 0, 4, 2, 4, 2, int16_t(other)};
    EXPECT_FALSE(f.pages().EntryDraw(&other_entry, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1)) << sprite;
  }
}

// In explicit mode a lookup loads only pages of internal groups; others wait to be asked for.
TEST(TexturePage, ExplicitModeLoadsOnlyInternalGroupsOnDemand) {
  texture_load_test::LoadFixture f;
  f.loads.SetMode(true, false, -1);
  TexturePageTable& pages = f.r.graphics->texture_pages;
  const int32_t loose = pages.CreateFromChunk(nullptr, 0, 0);
  EXPECT_EQ(pages.Get(loose), nullptr);
  EXPECT_EQ(pages.Get(f.indices[0]), nullptr) << "a dynamic group's page";
  EXPECT_EQ(f.loads.PendingRequests(), 0u);
  pages.Find(loose)->internal_group = true;
  EXPECT_EQ(pages.Get(loose), nullptr);
  EXPECT_EQ(f.loads.PendingRequests(), 1u);
  // Forced, the dynamic group's page loads its group.
  ASSERT_NE(pages.Get(f.indices[0], PageLoad{.accept_pending = true, .force = true}), nullptr);
  EXPECT_EQ(f.loads.GetGroupStatus(0), graphics::GroupStatus::Loading);
}

// A ready page's answer is kept for the rest of the frame, but not past a change of any page.
// Whether a lookup asked the load manager shows in its requests: the group's record is marked
// unloaded behind the table's back, so a lookup that asks queues the group's load.
TEST(TexturePage, ReadyAnswerStandsUntilAPageChangesOrTheFrameEnds) {
  using texture_load_test::g_files;
  texture_load_test::LoadFixture f;
  g_files["tex/level1_0.png"] = image_test::Png(texture_load_test::kRedImage, 2, 2);
  g_files["tex/level1_3.png"] = image_test::Png(texture_load_test::kRedImage, 2, 2);
  ASSERT_TRUE(f.loads.LoadGroup(0, false, false));
  TexturePageTable& pages = f.r.graphics->texture_pages;
  const int32_t page = f.indices[0];
  auto asks = [&](PageLoad p_load) {
    f.loads.Group(0)->loaded = false;
    const bool drawn = pages.Get(page, p_load) != nullptr;
    const bool asked = f.loads.PendingRequests() > 0;
    for (int i = 0; i < 16 && f.loads.PendingRequests() > 0; ++i) {
      f.loads.Update();
      texture_load_test::RunJobs();
    }
    EXPECT_EQ(f.loads.PendingRequests(), 0u);
    return std::pair{drawn, asked};
  };
  using Answer = std::pair<bool, bool>;  // drawn, asked
  ASSERT_NE(pages.Get(page), nullptr);   // found ready: kept
  EXPECT_EQ(asks({}), (Answer{true, false}));
  EXPECT_EQ(asks({.accept_pending = true}), (Answer{true, true})) << "never answered from a plain one";
  pages.NewFrame();
  EXPECT_EQ(asks({}), (Answer{true, true})) << "a new frame asks again";
  EXPECT_EQ(asks({}), (Answer{true, true})) << "an answer that asked for a load is not kept";
  // Unloaded within the frame: the next lookup asks for a load and has nothing to draw; once
  // loaded again, the page's answer is kept anew.
  pages.Unload(page);
  EXPECT_EQ(asks({}), (Answer{false, true}));
  ASSERT_TRUE(pages.Find(page)->Ready());
  ASSERT_NE(pages.Get(page), nullptr);
  EXPECT_EQ(asks({}), (Answer{true, false}));
}

TEST(TexturePage, UnloadedRunTimeSlotsAreReusedAndFilePagesKept) {
  PageFixture f;
  ASSERT_TRUE(f.r.Ready());
  const std::vector<uint32_t> white(4, kWhite);
  const int32_t file_page = f.ChunkPage();
  f.pages().Find(file_page)->page_number = 0;
  const int32_t first = f.pages().CreateFromPixels(2, 2, white.data(), 16, graphics::kFormatRgba8);
  f.pages().Unload(first);
  f.pages().Unload(file_page);
  EXPECT_EQ(f.pages().Find(first), nullptr);
  ASSERT_NE(f.pages().Find(file_page), nullptr);
  EXPECT_EQ(f.pages().Find(file_page)->texture, nullptr);
  EXPECT_EQ(f.pages().CreateFromPixels(2, 2, white.data(), 16, graphics::kFormatRgba8), first);
  EXPECT_FLOAT_EQ(f.pages().GetUVWidth(-1), 1.0f);
  EXPECT_FLOAT_EQ(f.pages().GetUVWidth(first), 1.0f);
  EXPECT_FLOAT_EQ(f.pages().GetUVWidth(999), 1.0f);
}

TEST(TexturePage, AlphaPageIsWhiteWithTheGivenAlpha) {
  PageFixture f;
  ASSERT_TRUE(f.r.Ready());
  const uint8_t alpha[4] = {0, 64, 128, 255};
  const int32_t page = f.pages().CreateFromAlpha8(2, 2, alpha);
  ASSERT_GE(page, 0);
  const graphics::GPUTexture* texture = f.pages().Find(page)->texture;
  ASSERT_NE(texture, nullptr);
  std::vector<uint32_t> words(4);
  std::memcpy(words.data(), texture->pixels.data(), 16);
  EXPECT_EQ(words, (std::vector<uint32_t>{0x00FFFFFF, 0x40FFFFFF, 0x80FFFFFF, 0xFFFFFFFF}));
}

TEST(TexturePage, ChunkPageIsDecodedAgainAfterADeviceLoss) {
  PageFixture f;
  ASSERT_TRUE(f.r.Ready());
  const int32_t page = f.ChunkPage();
  ASSERT_TRUE(f.pages().Draw(page, 0, 0, 0, 0, 2, 2, 0, 0xFFFFFF, 1));
  EXPECT_EQ(f.Pixel(3, 3), kTexels[5]);
  ASSERT_TRUE(f.r.graphics->PresentFrame(true));
  f.r.graphics->Device()->SimulateDeviceRemoved(gal::kDeviceHung);
  ASSERT_TRUE(f.r.graphics->BeginFrame());
  ASSERT_TRUE(f.r.graphics->PresentFrame(true));  // the present fails and the device is rebuilt
  ASSERT_FALSE(f.r.graphics->DeviceLost());
  ASSERT_TRUE(f.r.graphics->BeginFrame());
  f.r.graphics->render_states.SetStagePreset(false);
  f.r.graphics->targets.Clear(kPageClear, 1.0f, 0, graphics::kClearColour);
  ASSERT_TRUE(f.pages().Draw(page, 0, 0, 0, 0, 2, 2, 0, 0xFFFFFF, 1));
  EXPECT_EQ(f.Pixel(3, 3), kTexels[5]);
  EXPECT_EQ(f.Pixel(7, 1), kTexels[3]);
}

}  // namespace
