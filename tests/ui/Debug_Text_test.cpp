// The debug font and its text: the glyph table, widths, tabs and spaces, outlined text drawn on
// llvmpipe, the texture groups' display that the window mask's bit 0x80 draws at the frame's
// end, and the virtual keys drawn in the overlay's screen state.
#include <gtest/gtest.h>

#include <climits>
#include <optional>

#include "runner/input/Input.h"
#include "runner/layer/Layer.h"
#include "runner/ui/Overlay_Host.h"
#include "runner/ui/Ui.h"
#include "runner/ui/Ui_Owner.h"
#include "tests/sprite/Sprite_Draw_Fixture.h"
#include "tests/ui/Ui_Fixture.h"
#include "tests/world/World_Fixture.h"

namespace ui {
namespace {

constexpr uint32_t kBlack = 0xFF000000u;

class DebugTextTest : public testing_support::UiTestOn<world::testing_support::WorldTest> {
 protected:
  void SetUp() override {
    UiTestOn::SetUp();
    m_draw.emplace();
  }
  void TearDown() override {
    m_ui.reset();  // the font textures go while the renderer is there
    m_draw.reset();
    UiTestOn::TearDown();
  }
  static int32_t Width(char p_code) {
    LoadDebugFont();
    return Overlay().debug_font.glyphs[size_t(p_code)].width;
  }
  // The pixels of the rectangle that differ from the cleared frame.
  int32_t ChangedPixels(int32_t p_x0, int32_t p_y0, int32_t p_x1, int32_t p_y1) {
    m_draw->r.graphics->FlushBatch();
    int32_t changed = 0;
    for (int32_t y = p_y0; y < p_y1; ++y)
      for (int32_t x = p_x0; x < p_x1; ++x) changed += m_draw->Pixel(x, y) != sprite_test::kClear;
    return changed;
  }
  std::optional<sprite_test::DrawFixture> m_draw;
};

TEST_F(DebugTextTest, EveryCodeFrom32To136HasACellOnTheImage) {
  DebugOverlayInitGraphics();
  const DebugFont& font = Overlay().debug_font;
  ASSERT_EQ(font.pixels.size(), size_t(kDebugFontWidth) * kDebugFontHeight);
  for (int32_t code = 32; code < kDebugFontGlyphs; ++code) {
    const DebugGlyph& glyph = font.glyphs[size_t(code)];
    EXPECT_GT(glyph.width, 0) << code;
    EXPECT_GT(glyph.height, 0) << code;
    EXPECT_LE(glyph.u + glyph.width, kDebugFontWidth) << code;
    EXPECT_LE(glyph.v + glyph.height, kDebugFontHeight) << code;
  }
  EXPECT_EQ(font.glyphs[31].width, 0) << "control codes have none";
  EXPECT_EQ(DebugTextLineHeight(), font.glyphs['@'].height + 2);
  // A glyph's cell holds coverage; the space's holds none.
  auto covered = [&](char p_code) {
    const DebugGlyph& glyph = font.glyphs[size_t(p_code)];
    int32_t count = 0;
    for (int32_t y = glyph.v; y < glyph.v + glyph.height; ++y)
      for (int32_t x = glyph.u; x < glyph.u + glyph.width; ++x)
        count += (font.pixels[size_t(y) * kDebugFontWidth + size_t(x)] >> 24) != 0;
    return count;
  };
  EXPECT_GT(covered('W'), 0);
  EXPECT_EQ(covered(' '), 0);
}

TEST_F(DebugTextTest, WidthsTabsAndSpaces) {
  ASSERT_TRUE(m_draw->r.Ready());
  EXPECT_EQ(DebugTextWidth("abc", 2), Width('a') + Width('b')) << "at most the count";
  EXPECT_EQ(DebugTextWidth("ab", 10), Width('a') + Width('b')) << "the text ends first";
  const ScreenOverlayDraw screen;
  struct Case {
    float x;
    float scale_x;
    const char* text;
    int32_t width;
  };
  const Case cases[] = {
      {3, 1, "a\tb", 64 + Width('b') - 3},  // the tab goes to the next multiple of 64
      {64, 1, "\tb", Width('b')},           // already on a stop: it stays
      {2.75f, 1, "a", Width('a') - 1},      // the pen starts at 2, the width counts from 2.75
      {0, 2, "ab", Width('a') * 2 + Width('b') * 2},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DrawDebugText(c.x, 0, c.scale_x, 1, kBlack, c.text, INT32_MAX), c.width) << c.text;
  m_draw->r.graphics->FlushBatch();
  const uint32_t vertices = m_draw->r.graphics->batch.Statistics().frame_vertices;
  EXPECT_EQ(DrawDebugText(0, 0, 1, 1, sprite_test::kWhite, "   ", INT32_MAX), 3 * Width(' '));
  m_draw->r.graphics->FlushBatch();
  EXPECT_EQ(m_draw->r.graphics->batch.Statistics().frame_vertices, vertices) << "spaces draw no quad";
}

TEST_F(DebugTextTest, OutlinedTextDrawsTheOutlineAroundTheText) {
  ASSERT_TRUE(m_draw->r.Ready());
  int32_t width = 0;
  {
    const ScreenOverlayDraw screen;
    width = DrawDebugTextOutlined(4, 4, kBlack, sprite_test::kWhite, "%c%d", 'H', 1);
    EXPECT_EQ(DrawDebugTextOutlined(4, 20, kBlack, sprite_test::kWhite, nullptr), 0);
  }
  EXPECT_EQ(width, Width('H') + Width('1') + 2);
  m_draw->r.graphics->FlushBatch();
  int32_t white = 0, black = 0;
  for (int32_t y = 0; y < 4 + DebugTextLineHeight(); ++y) {
    for (int32_t x = 0; x < 4 + width; ++x) {
      white += gal_test::Near(m_draw->Pixel(x, y), sprite_test::kWhite, 8);
      black += gal_test::Near(m_draw->Pixel(x, y), kBlack, 8);
    }
  }
  EXPECT_GT(white, 4) << "the text";
  EXPECT_GT(black, white) << "the outline, four times over, around it";
  EXPECT_EQ(ChangedPixels(0, 4 + DebugTextLineHeight() + 1, gal_test::kWidth, gal_test::kHeight), 0)
      << "nothing below the line, and nothing for a null format";
  EXPECT_EQ(ChangedPixels(4 + width + 1, 0, gal_test::kWidth, gal_test::kHeight), 0) << "nor right of it";
}

TEST_F(DebugTextTest, TheTextureGroupsDisplayDrawsOnlyWhileItsBitIsSet) {
  ASSERT_TRUE(m_draw->r.Ready());
  DebugOverlayBeginFrame();
  DebugOverlayEndFrame();
  EXPECT_EQ(ChangedPixels(0, 0, gal_test::kWidth, gal_test::kHeight), 0) << "hidden: nothing drawn";
  DebugOverlayOpenWindows(kOverlayTextureGroupInfo);  // the overlay itself stays hidden
  DebugOverlayBeginFrame();
  DebugOverlayEndFrame();
  EXPECT_GT(ChangedPixels(8, 7, gal_test::kWidth, 7 + DebugTextLineHeight()), 20) << "its title";
  EXPECT_EQ(ChangedPixels(0, 0, gal_test::kWidth, 6), 0) << "above its margin";
}

// The virtual keys draw in the overlay's screen state: culling the game left on (either way
// round) hides no key, and the game's render states are back afterwards.
TEST_F(DebugTextTest, VirtualKeysDrawInTheScreenStateWhateverStatesTheGameLeftOn) {
  ASSERT_TRUE(m_draw->r.Ready());
  const layer::CameraSystem layers;
  layer::ScreenOverlayService().Install(UiSystem::State().screen_overlay);
  input::VirtualKey* key = input::VirtualKeyAlloc();
  ASSERT_NE(key, nullptr);
  key->flags = input::kVirtualKeyInUse | input::kVirtualKeyShown;
  key->x = 4, key->y = 4, key->right = 12, key->bottom = 12;
  graphics::RenderStateManager& states = m_draw->r.graphics->render_states;
  for (const uint32_t cull : {1u, 2u}) {
    SCOPED_TRACE(cull);
    m_draw->r.graphics->targets.Clear(sprite_test::kClear, 1.0f, 0, graphics::kClearColour);
    states.SetRenderState(graphics::kRsCullMode, cull);
    layer::DrawVirtualKeys();
    EXPECT_EQ(m_draw->Pixel(8, 8), sprite_test::kWhite);
    EXPECT_EQ(m_draw->Pixel(2, 2), sprite_test::kClear);
    EXPECT_EQ(states.GetRenderState(graphics::kRsCullMode), cull) << "the game's state is back";
  }
  states.SetRenderState(graphics::kRsCullMode, 0);
  input::VirtualKeysClear();
  layer::ScreenOverlayService().Remove();
}

}  // namespace
}  // namespace ui
