// Texture arguments given as pointer values that hold a page index rather than an entry, as
// font_get_texture gives them for a font without a glyph sheet (its glyph cache's page, or -1):
// the built-ins that take a texture read the index and never the address.
#include <gtest/gtest.h>

#include "runner/data/Data.h"
#include "tests/graphics/Font_Fixtures.h"
#include "tests/graphics/Graphics_Builtin_Fixture.h"

namespace graphics_test {
namespace {

constexpr char kFace[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr double kTriangleList = 4;

class TextureArgumentTest : public GraphicsBuiltinTest {
 protected:
  // The shader and buffer built-ins beside the graphics group, and FreeType faces read as files.
  void SetUp() override {
    GraphicsBuiltinTest::SetUp();
    graphics::RegisterShaderBuiltins();
    data::RegisterBufferBuiltins();
    G().fonts.Init();
    G().fonts.read_font_file = font_test::ReadFace;
  }
  void TearDown() override {
    data::FreeAllBuffers();
    GraphicsBuiltinTest::TearDown();
  }
  static RValue RefOf(int32_t p_index) {
    RValue value;
    script::RValueInitRef(&value, 0x1000006, p_index);  // a font reference
    return value;
  }
  // Every built-in that takes a texture, given p_texture.
  void TakeTexture(const RValue& p_texture) {
    Call("texture_set_stage", {Num(1), p_texture});
    Call("draw_primitive_begin_texture", {Num(kTriangleList), p_texture});
    Call("draw_vertex_texture", {Num(0), Num(0), Num(0), Num(0)});
    Call("draw_vertex_texture", {Num(8), Num(0), Num(1), Num(0)});
    Call("draw_vertex_texture", {Num(0), Num(8), Num(0), Num(1)});
    Call("draw_primitive_end");
    Call("vertex_format_begin");
    for (const char* adder :
         {"vertex_format_add_position", "vertex_format_add_colour", "vertex_format_add_texcoord"})
      Call(adder);
    const RValue format = Call("vertex_format_end");
    const RValue buffer = Call("vertex_create_buffer");
    Call("vertex_begin", {buffer, format});
    for (int corner = 0; corner < 3; ++corner) {
      Call("vertex_position", {buffer, Num(corner * 4), Num(corner == 2 ? 8 : 0)});
      Call("vertex_colour", {buffer, Num(kWhite), Num(1)});
      Call("vertex_texcoord", {buffer, Num(0), Num(0)});
    }
    Call("vertex_end", {buffer});
    Call("vertex_submit", {buffer, Num(kTriangleList), p_texture});
    G().FlushBatch();
  }
};

// The pointer value a font without a texture page gives.
TEST_F(TextureArgumentTest, APointerHoldingMinusOneIsNoTexture) {
  RValue texture;
  script::RValueInitPtr(&texture, reinterpret_cast<void*>(intptr_t{-1}), false);
  EXPECT_EQ(Real(Call("texture_get_texel_width", {texture})), 1);
  EXPECT_EQ(Real(Call("texture_get_texel_height", {texture})), 1);
  TakeTexture(texture);
  EXPECT_EQ(G().render_states.GetStageTexture(1), nullptr);
}

// A second font, whose cache page is not the first page (page 0 would be a null pointer).
TEST_F(TextureArgumentTest, AFontsCachePageIsTheTexture) {
  ASSERT_GE(G().fonts.Add(kFace, 12, false, false, 32, 127), 0);
  const int32_t second = G().fonts.Add(kFace, 20, false, false, 32, 127);
  ASSERT_GE(second, 0);
  const int32_t page_index = G().fonts.Find(second)->texture;
  ASSERT_GT(page_index, 0);
  const RValue texture = Call("font_get_texture", {RefOf(second)});
  ASSERT_EQ(reinterpret_cast<intptr_t>(texture.ptr), page_index);
  const graphics::TexturePage* page = G().texture_pages.Get(page_index);
  ASSERT_NE(page, nullptr);
  ASSERT_GT(page->texture_width, 0);
  EXPECT_DOUBLE_EQ(Real(Call("texture_get_texel_width", {texture})), 1.0 / page->texture_width);
  EXPECT_DOUBLE_EQ(Real(Call("texture_get_texel_height", {texture})), 1.0 / page->texture_height);
  TakeTexture(texture);
  EXPECT_EQ(G().render_states.GetStageTexture(1), page->texture);
}

// The first font's cache page is page 0, which font_get_texture gives as a null pointer: every
// built-in that takes a texture reads it as page 0, as the texel sizes do.
TEST_F(TextureArgumentTest, ANullPointerIsPageZero) {
  const int32_t font = G().fonts.Add(kFace, 12, false, false, 32, 127);
  ASSERT_GE(font, 0);
  ASSERT_EQ(G().fonts.Find(font)->texture, 0);
  const RValue texture = Call("font_get_texture", {RefOf(font)});
  ASSERT_EQ(texture.ptr, nullptr);
  const graphics::TexturePage* page = G().texture_pages.Get(0);
  ASSERT_NE(page, nullptr);
  ASSERT_GT(page->texture_width, 0);
  EXPECT_DOUBLE_EQ(Real(Call("texture_get_texel_width", {texture})), 1.0 / page->texture_width);
  TakeTexture(texture);
  EXPECT_EQ(G().render_states.GetStageTexture(1), page->texture);
}

}  // namespace
}  // namespace graphics_test
