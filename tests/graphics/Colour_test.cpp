// Colour arithmetic and the colour built-ins.
#include <gtest/gtest.h>

#include "runner/graphics/Colour_Convert.h"
#include "runner/graphics/Graphics_Host.h"
#include "tests/gal/Gal_Fixture.h"
#include "tests/support/Builtin_Call.h"

namespace {

using graphics::Hsv;
using script::RValue;

TEST(Colour, HueSaturationValueOfKnownColours) {
  // Red is the low byte of a colour, and hue runs over 255 steps instead of 360 degrees: green at
  // 120 degrees is 120 * 255 / 360 = 85, and blue at 240 is 170. Greys have neither hue nor
  // saturation.
  const struct {
    uint32_t colour;
    float hue, saturation, value;
  } cases[] = {{0x0000FF, 0, 255, 255},   {0x00FF00, 85, 255, 255}, {0xFF0000, 170, 255, 255},
               {0xFFFFFF, 0, 0, 255},     {0x808080, 0, 0, 128},    {0x000000, 0, 0, 0},
               {0xFF00FF00, 85, 255, 255}};  // the top byte is ignored
  for (const auto& c : cases) {
    const Hsv hsv = graphics::ColourToHSV(c.colour);
    EXPECT_NEAR(hsv.hue, c.hue, 1e-3) << std::hex << c.colour;
    EXPECT_NEAR(hsv.saturation, c.saturation, 1e-3) << std::hex << c.colour;
    EXPECT_NEAR(hsv.value, c.value, 1e-3) << std::hex << c.colour;
  }
  // The way back must be exact although hue and saturation are fractions, so the conversion has to
  // round to the original channel values.
  for (uint32_t colour : {0x0000FFu, 0x123456u, 0x00FF80u, 0xC0C0C0u, 0x7F3F1Fu})
    EXPECT_EQ(graphics::HSVToColour(graphics::ColourToHSV(colour)), colour) << std::hex << colour;
}

TEST(Colour, MergeRoundsHalvesToEvenAndWraps) {
  // Each channel is a + (b - a) * amount, rounded and cut to its low byte. Here 127.5 goes to the
  // even 128, or 0x80. Amounts beyond 1 are not clamped, hence the wrapping below.
  EXPECT_EQ(graphics::MergeColour(0x000000, 0xFFFFFF, 0.5f), 0x808080u);
  EXPECT_EQ(graphics::MergeColour(0x000010, 0x0000FF, 2.0f), 0x0000EEu);     // 510 - 16 = 494 wraps to 238
  EXPECT_EQ(graphics::MergeColour(0x0000FF, 0x000000, 2.0f), 0x000001u);     // -255 wraps to 1
  EXPECT_EQ(graphics::MergeColour(0x000000, 0x0000FF, 1.0019f), 0x0000FFu);  // 255.48 rounds to 255
  EXPECT_EQ(graphics::MergeColour(0x000000, 0x0000FF, 1.002f), 0x000000u);   // 255.51 rounds to 256: 0
  EXPECT_EQ(graphics::MergeColour(0x0000FF, 0x000000, 1.0019f), 0x000000u);  // -0.48 rounds to -0: 0
  EXPECT_EQ(graphics::MergeColour(0x0000FF, 0x000000, 1.002f), 0x0000FFu);   // -0.51 rounds to -1: 255
  // A colour merged with itself is itself, its top byte dropped, for every amount in 0..1.
  for (float amount : {0.0f, 0.3f, 0.5f, 0.999f, 1.0f})
    for (uint32_t colour : {0x000000u, 0xFFFFFFu, 0x7F3F1Fu, 0x01FE80u})
      EXPECT_EQ(graphics::MergeColour(colour | 0xAB000000u, colour, amount), colour) << std::hex << colour;
  EXPECT_EQ(graphics::MergeColour(0x0000FF, 0x0000FF, 2.0f), 0x0000FFu);  // 510 - 255
  // Products this large fit no integer, so only repeatability is asked for, not a particular
  // colour.
  EXPECT_EQ(graphics::MergeColour(0x112233, 0x445566, 1e30f),
            graphics::MergeColour(0x112233, 0x445566, 1e30f));
  // Channels multiply as fractions of 255: 255 * 128 / 255 = 128, 128 * 128 / 255 = 64 and 64 *
  // 128 / 255 = 32.
  EXPECT_EQ(graphics::MultiplyColour(0xFF8040, 0x808080), 0x804020u);
  uint8_t triple[3];
  // The triple stores its channels in reverse, so the first argument, red, lands last; reading it
  // back restores red to the low byte.
  graphics::ColourTripleSet(triple, 1, 2, 3);
  EXPECT_EQ(triple[0], 3);
  EXPECT_EQ(graphics::ColourTripleGet(triple), 0x030201u);
}

class ColourBuiltins : public testing_support::BuiltinCallTest {
 protected:
  void SetUp() override {
    BuiltinCallTest::SetUp();
    // Registration makes the built-ins callable by name in the tests below.
    graphics::RegisterGraphicsBuiltins();
  }
};

TEST_F(ColourBuiltins, BothSpellingsGiveTheSameNumbers) {
  // Channels given to make_colour_rgb are not masked, so a red of 256 spills into green. The hsv
  // arguments are clamped instead: hue -10 becomes 0 and saturation 300 becomes 255, leaving pure
  // red at 128. A hue of 255 is a full turn, red again.
  const struct {
    const char* name;
    std::initializer_list<double> args;
    double expected;
  } cases[] = {
      {"colour_get_red", {0x123456}, 0x56},          {"color_get_green", {0x123456}, 0x34},
      {"colour_get_blue", {0x123456}, 0x12},         {"color_get_hue", {0x808080}, 0},
      {"colour_get_value", {0xFFFFFF}, 255},         {"make_colour_rgb", {256, 0, 0}, 256},
      {"make_color_rgb", {1, 2, 3}, 0x030201},       {"make_colour_hsv", {255, 255, 255}, 0x0000FF},
      {"make_color_hsv", {-10, 300, 128}, 0x000080}, {"merge_colour", {0, 0xFFFFFF, 0.5}, 0x808080},
      {"merge_color", {0x0000FF, 0x000000, 2}, 1},
  };
  for (const auto& c : cases) {
    std::vector<RValue> args;
    for (double arg : c.args) args.push_back(Num(arg));
    const RValue* result = nullptr;
    // Rows hold either one or three arguments. A row of two would reach the default branch and
    // read past the end of args, so it needs a case of its own.
    switch (args.size()) {
      case 1:
        result = &Call(c.name, {args[0]});
        break;
      default:
        result = &Call(c.name, {args[0], args[1], args[2]});
        break;
    }
    EXPECT_DOUBLE_EQ(Real(*result), c.expected) << c.name;
  }
}

TEST_F(ColourBuiltins, TextureQueriesWithoutAPageAndTheGlobalScaleRule) {
  EXPECT_EQ(Contents(Call("texture_get_uvs", {Num(3)})), (std::vector<double>{0, 0, 1, 1, 0, 0, 1, 1}));
  EXPECT_DOUBLE_EQ(Real(Call("texture_get_width", {Num(-1)})), 1.0);
  // Six is even yet no power of two, so a test for evenness would not be enough.
  for (double bad : {0.0, -2.0, 3.0, 6.0}) {
    EXPECT_NE(LastError([&] {
                Call("texture_global_scale", {Num(bad)});
              }).find("texture global scale needs to be a positive power of 2 integer (i.e. 1, 2, 4, 8....)"),
              std::string::npos)
        << bad;
  }
  for (double good : {1.0, 2.0, 64.0})
    EXPECT_EQ(LastError([&] { Call("texture_global_scale", {Num(good)}); }), "");
}

TEST_F(ColourBuiltins, TextureUvsOfAnEntryOnAPage) {
  // The entry needs a real page to refer to, because its coordinates are divided by that page's
  // size.
  gal_test::Renderer r("sdl");
  ASSERT_TRUE(r.Ready());
  std::vector<uint32_t> pixels(256 * 128, 0xFFFFFFFF);
  const int32_t page = r.graphics->texture_pages.CreateFromPixels(256, 128, pixels.data(), pixels.size() * 4,
                                                                  graphics::kFormatRgba8);
  // On the 256 x 128 page the corners are 64 / 256 = 0.25, 32 / 128 = 0.25, 96 / 256 = 0.375 and
  // 48 / 128 = 0.375. The offsets 4 and 2 pass through unscaled, and the last pair is the cropped
  // share of the full size, 32 / 40 and 16 / 20.
  graphics::TPageEntry entry{64, 32, 32, 16, 4, 2, 32, 16, 40, 20, int16_t(page)};
  RValue pointer;
  // The value only points at the local entry, which must therefore outlive the calls.
  pointer.ptr = &entry;
  pointer.flags = 0;
  pointer.kind = uint32_t(script::ValueKind::Ptr);
  EXPECT_EQ(Contents(Call("texture_get_uvs", {pointer})),
            (std::vector<double>{0.25, 0.25, 0.375, 0.375, 4, 2, 0.8f, 0.8f}));
  EXPECT_DOUBLE_EQ(Real(Call("texture_get_width", {pointer})), 1.0);
  // A pointer value holding a page index (a font without a glyph sheet) is never read as an entry.
  for (const intptr_t index : {intptr_t(-1), intptr_t(0), intptr_t(page)}) {
    // Following such a small number as an address would crash. Even the index of the page just
    // made gives the default whole rectangle.
    RValue held;
    script::RValueInitPtr(&held, reinterpret_cast<void*>(index));
    EXPECT_EQ(Contents(Call("texture_get_uvs", {held})), (std::vector<double>{0, 0, 1, 1, 0, 0, 1, 1}))
        << index;
    EXPECT_DOUBLE_EQ(Real(Call("texture_get_height", {held})), 1.0) << index;
  }
}

}  // namespace
