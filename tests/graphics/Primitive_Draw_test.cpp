// The draw state and the shapes, read back from the frame: every family in the draw colour and
// alpha, the user primitives, and the clears.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "runner/graphics/Graphics_Host.h"
#include "tests/graphics/Graphics_Builtin_Fixture.h"

namespace graphics_test {
namespace {

// Draws shapes through the script built-ins and compares single frame pixels, or the draw state
// itself, with expected values. Pixel words hold alpha in the top byte, then blue, green and red,
// so opaque red is 0xFF0000FF. Draw colour, alpha and circle precision persist between calls
// within a test, so the order of calls matters and a shape takes whatever was set last. Where
// earlier shapes would disturb a check, the frame is cleared first. Edge pixels are checked
// loosely where the rasteriser may choose between two neighbours, and blended ones within a
// tolerance.
constexpr uint32_t kOpaqueRed = 0xFF0000FF, kOpaqueGreen = 0xFF00FF00, kOpaqueBlue = 0xFFFF0000,
                   kBlack = 0xFF000000;

class PrimitiveTest : public GraphicsBuiltinTest {
 protected:
  void Colour(double p_colour) { Call("draw_set_colour", {Num(p_colour)}); }
  // Turns plain numbers into script values in the same order, so a long argument list can be
  // written once and picked from by index.
  std::vector<RValue> Nums(std::initializer_list<double> p_values) {
    std::vector<RValue> values;
    for (double value : p_values) values.push_back(Num(value));
    return values;
  }
};

TEST_F(PrimitiveTest, DrawStateClampsAndRounds) {
  const struct {
    const char* setter;
    double given;
    const char* getter;
    // Alpha is clamped to 0..1 and kept as a byte: 0.5 * 255 = 127.5 is cut to 127, so the getter
    // gives 127/255. Circle precision is rounded down to a multiple of 4 and kept within 4..64, so
    // 63 gives 60 and 0 gives 4.
    double expected;
  } cases[] = {
      {"draw_set_alpha", 1.5, "draw_get_alpha", 1},
      {"draw_set_alpha", -1, "draw_get_alpha", 0},
      {"draw_set_alpha", 0.5, "draw_get_alpha", 127.0 / 255.0},
      {"draw_set_circle_precision", 5, "draw_get_circle_precision", 4},
      {"draw_set_circle_precision", 63, "draw_get_circle_precision", 60},
      {"draw_set_circle_precision", 100, "draw_get_circle_precision", 64},
      {"draw_set_circle_precision", 0, "draw_get_circle_precision", 4},
      {"draw_set_svg_aa_level", 2, "draw_get_svg_aa_level", 1},
      {"draw_set_swf_aa_level", -2, "draw_get_swf_aa_level", 0},
  };
  // The rows run in order on one draw state. The 0.5 row must stay the last of the alpha rows,
  // because the colour word checked after the loop carries its 0x7F.
  for (const auto& c : cases) {
    Call(c.setter, {Num(c.given)});
    EXPECT_FLOAT_EQ(float(Real(Call(c.getter))), float(c.expected)) << c.setter << " " << c.given;
  }
  Call("draw_set_colour", {Num(0x123456)});
  EXPECT_EQ(Real(Call("draw_get_colour")), 0x123456);
  EXPECT_EQ(G().draw.ColourWord(), 0x7F123456u) << "the alpha byte of the last alpha case";
}

TEST_F(PrimitiveTest, RectanglesCoverTheirFarEdgeAndOutlinesLeaveTheInside) {
  Colour(kRed);
  // Both corners are inclusive: 0..9 fills ten pixels each way, so 9 is lit and 10 is not.
  Call("draw_rectangle", {Num(0), Num(0), Num(9), Num(9), Num(0)});
  EXPECT_EQ(Pixel(0, 0), kOpaqueRed);
  EXPECT_EQ(Pixel(9, 9), kOpaqueRed);
  EXPECT_EQ(Pixel(10, 5), kBlack);
  EXPECT_EQ(Pixel(5, 10), kBlack);

  Colour(kGreen);
  Call("draw_rectangle", {Num(20), Num(2), Num(30), Num(12), Num(1)});
  EXPECT_EQ(Pixel(25, 7), kBlack) << "inside the outline";
  // Each edge lights the pixel on its line or the one just outside it (the rasteriser's rule).
  const auto lit = [&](int p_x, int p_y, int p_dx, int p_dy) {
    // The step leads from the tested pixel to its neighbour across the edge. For the right edge at
    // x = 30, the call with 31 and -1 accepts pixel 31 or pixel 30.
    return Pixel(p_x, p_y) == kOpaqueGreen || Pixel(p_x + p_dx, p_y + p_dy) == kOpaqueGreen;
  };
  EXPECT_TRUE(lit(20, 7, -1, 0));
  EXPECT_TRUE(lit(31, 7, -1, 0));
  EXPECT_TRUE(lit(25, 2, 0, 1));
  EXPECT_TRUE(lit(25, 13, 0, -1));
  // These two pixels lie three in from the top and left edges, so an outline that grew thicker
  // inwards would fail here.
  EXPECT_EQ(Pixel(25, 5), kBlack);
  EXPECT_EQ(Pixel(23, 7), kBlack);

  // The four colours follow the box: the first belongs to the top left and the third to the bottom
  // right. The closing 0 asks for a filled shape.
  const auto args = Nums({40, 0, 49, 9, kRed, kGreen, kBlue, kWhite, 0});
  Call("draw_rectangle_colour",
       {args[0], args[1], args[2], args[3], args[4], args[5], args[6], args[7], args[8]});
  EXPECT_TRUE(gal_test::Near(Pixel(40, 0), kOpaqueRed, 40));
  EXPECT_TRUE(gal_test::Near(Pixel(49, 9), kOpaqueBlue, 40));
}

TEST_F(PrimitiveTest, CirclesEllipsesAndTrianglesFillTheirInsideOnly) {
  Colour(kBlue);
  Call("draw_circle", {Num(10), Num(10), Num(6), Num(0)});
  EXPECT_EQ(Pixel(10, 10), kOpaqueBlue);
  EXPECT_EQ(Pixel(10, 6), kOpaqueBlue);
  EXPECT_EQ(Pixel(3, 3), kBlack) << "outside the circle, inside its box";
  Call("draw_circle", {Num(30), Num(10), Num(6), Num(1)});
  EXPECT_EQ(Pixel(30, 10), kBlack) << "an outline circle is empty";

  // The first colour is the centre's and the second the rim's. With the shape moved one pixel down
  // and right, pixel (50, 3) has its middle about 7.5 from the centre of a radius of 8, so it is
  // about 94% red and needs the wider tolerance.
  Call("draw_circle_colour", {Num(50), Num(10), Num(8), Num(kWhite), Num(kRed), Num(0)});
  EXPECT_TRUE(gal_test::Near(Pixel(50, 10), 0xFFFFFFFF, 40)) << std::hex << Pixel(50, 10);
  EXPECT_TRUE(gal_test::Near(Pixel(50, 3), kOpaqueRed, 60)) << std::hex << Pixel(50, 3);

  // The next shapes overlap the circles' area, so the black checks need a fresh frame.
  Call("draw_clear", {Num(0)});
  Colour(kGreen);
  const auto t = Nums({0, 0, 20, 0, 0, 20, 0});
  Call("draw_triangle", {t[0], t[1], t[2], t[3], t[4], t[5], t[6]});
  EXPECT_EQ(Pixel(3, 3), kOpaqueGreen);
  // The long side runs along x + y = 20, and this pixel lies far beyond it.
  EXPECT_EQ(Pixel(18, 18), kBlack);
  Call("draw_ellipse", {Num(30), Num(0), Num(60), Num(10), Num(0)});
  EXPECT_EQ(Pixel(45, 5), kOpaqueGreen);
  // The ellipse fills the box given by its two corners; this pixel is inside the box but outside
  // the curve.
  EXPECT_EQ(Pixel(31, 1), kBlack);
}

TEST_F(PrimitiveTest, RoundRectanglesCutTheirCornersAndOutlinesLeaveTheInside) {
  // Corners of radius 5 (half the default 10): the corner pixel lies 6.4 from its arc's centre.
  Colour(kRed);
  Call("draw_roundrect", {Num(0), Num(0), Num(19), Num(19), Num(0)});
  // The filled shape sits one pixel right and down of its coordinates: column 0 stays black while
  // column 19 is lit.
  const struct {
    int x, y;
    uint32_t expected;
  } filled[] = {{10, 10, kOpaqueRed}, {1, 10, kOpaqueRed}, {10, 1, kOpaqueRed}, {19, 10, kOpaqueRed},
                {10, 19, kOpaqueRed}, {1, 1, kBlack},      {19, 19, kBlack},    {0, 10, kBlack}};
  for (const auto& c : filled) EXPECT_EQ(Pixel(c.x, c.y), c.expected) << c.x << "," << c.y;

  Colour(kGreen);
  Call("draw_roundrect", {Num(22), Num(0), Num(41), Num(19), Num(1)});
  EXPECT_EQ(Pixel(32, 10), kBlack) << "inside the outline";
  EXPECT_TRUE(Pixel(23, 10) == kOpaqueGreen || Pixel(22, 10) == kOpaqueGreen);
  EXPECT_TRUE(Pixel(32, 1) == kOpaqueGreen || Pixel(32, 0) == kOpaqueGreen);
  EXPECT_EQ(Pixel(23, 1), kBlack) << "the corner is cut";

  Call("draw_roundrect_colour", {Num(44), Num(0), Num(63), Num(19), Num(kWhite), Num(kRed), Num(0)});
  EXPECT_TRUE(gal_test::Near(Pixel(54, 10), 0xFFFFFFFF, 40)) << std::hex << Pixel(54, 10);
  EXPECT_TRUE(gal_test::Near(Pixel(45, 10), kOpaqueRed, 60)) << std::hex << Pixel(45, 10);
  EXPECT_EQ(Pixel(45, 1), kBlack);
}

// The outline switch is a script truth value: any number above 0.5 outlines, as true does.
TEST_F(PrimitiveTest, AnyTrueOutlineSwitchOutlines) {
  Colour(kRed);
  const struct {
    // The value 0.5 itself does not outline, and neither does -1, although it is not zero.
    double outline;
    bool outlined;
  } cases[] = {{1, true}, {2, true}, {0.75, true}, {-1, false}, {0.5, false}, {0, false}};
  for (const auto& c : cases) {
    Call("draw_clear", {Num(0)});
    Call("draw_rectangle", {Num(0), Num(0), Num(9), Num(9), Num(c.outline)});
    Call("draw_circle", {Num(20), Num(5), Num(5), Num(c.outline)});
    Call("draw_roundrect", {Num(30), Num(0), Num(49), Num(19), Num(c.outline)});
    const uint32_t inside = c.outlined ? kBlack : kOpaqueRed;
    EXPECT_EQ(Pixel(5, 5), inside) << "rectangle " << c.outline;
    // The pixel is one right and down of the given centre (20, 5), where the shape's pixel offset
    // puts the middle.
    EXPECT_EQ(Pixel(21, 6), inside) << "circle " << c.outline;
    EXPECT_EQ(Pixel(40, 10), inside) << "round rectangle " << c.outline;
  }
  // The button's up switch likewise: up puts white at the top left.
  Call("draw_clear", {Num(0)});
  Call("draw_button", {Num(0), Num(0), Num(20), Num(20), Num(2)});
  EXPECT_EQ(Pixel(1, 1), 0xFFFFFFFFu);
}

TEST_F(PrimitiveTest, LinesCarryThePixelOffsetAndWidth) {
  Colour(kRed);
  // The offset of one takes y = 3.5 to 4.5, the middle of pixel row 4, so the choice of row does
  // not hang on a rounding tie.
  Call("draw_line", {Num(0), Num(3.5), Num(30), Num(3.5)});
  EXPECT_EQ(Pixel(10, 4), kOpaqueRed) << "drawn one pixel down and right";
  EXPECT_EQ(Pixel(10, 3), kBlack);
  Call("draw_line_width", {Num(0), Num(15), Num(40), Num(15), Num(6)});
  // Six wide about y = 15 + 1 spans 13 to 19. Row 18 is lit only because of the offset; without it
  // the line would end at 18.
  for (int y = 14; y <= 18; ++y) EXPECT_EQ(Pixel(20, y), kOpaqueRed) << y;
  EXPECT_EQ(Pixel(20, 11), kBlack);
  Call("draw_arrow", {Num(40), Num(25), Num(60), Num(25), Num(10)});
  EXPECT_EQ(Pixel(57, 26), kOpaqueRed) << "inside the head";
  EXPECT_EQ(Pixel(45, 21), kBlack);
}

TEST_F(PrimitiveTest, AlphaBlendsShapesOverTheFrame) {
  Call("draw_clear", {Num(kBlue)});
  Colour(kRed);
  Call("draw_set_alpha", {Num(0.5)});
  Call("draw_rectangle", {Num(0), Num(0), Num(9), Num(9), Num(0)});
  // The alpha byte 127 gives red 127 (0x7F) and leaves blue 128 (0x80). The alpha channel blends
  // by the same factors: 127 * 127/255 + 255 * 128/255 is about 191 (0xBF).
  EXPECT_TRUE(gal_test::Near(Pixel(5, 5), 0xBF80007F, 2)) << std::hex << Pixel(5, 5);
}

TEST_F(PrimitiveTest, HealthBarsUseTheMergedColourAndStopAtZero) {
  const struct {
    double amount;
    uint32_t bar;  // colour of the bar's first pixel, 0 for none drawn
  } cases[] = {{50, 0xFF00FF00}, {100, 0xFFFF0000}, {0, 0}};
  for (const auto& c : cases) {
    // Green is none of the bar's, back's or border's colours, so a part that was not drawn cannot
    // pass for one that was.
    Call("draw_clear", {Num(kGreen)});
    const auto a = Nums({4, 4, 43, 13, c.amount, kWhite, kRed, kBlue, 0, 1, 1});
    // Colour at 50: the mid of red and blue; a bar of 50 takes exactly that mid.
    Call("draw_healthbar", {a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10]});
    const uint32_t expected = c.amount == 50 ? 0xFF800080u : c.bar;
    if (expected == 0)
      EXPECT_EQ(Pixel(9, 8), 0xFFFFFFFFu) << "only the back";
    else
      EXPECT_TRUE(gal_test::Near(Pixel(9, 8), expected, 1)) << c.amount << " " << std::hex << Pixel(9, 8);
    EXPECT_TRUE(Pixel(4, 8) == kBlack || Pixel(3, 8) == kBlack) << "the border";
    // Near the right end only a full bar reaches this pixel; at 50 and at 0 the white back shows.
    EXPECT_EQ(Pixel(39, 8), c.amount == 100 ? expected : 0xFFFFFFFFu) << c.amount;
  }
}

// A filled circle covers the same pixels in the same colours as its fan of triangles from the
// centre written out as a triangle list, at the least, the default and the most sides.
TEST_F(PrimitiveTest, AFilledCircleDrawsTheSamePixelsAsItsFanOfTriangles) {
  constexpr int kSide = 40;
  // The circle spans 20.5 - 15.25 = 5.25 to 35.75, inside the 40 pixel block. User vertices are
  // given with the offset already added, since the circle gets it from its own built-in.
  constexpr float kCentre = 19.5f, kRadius = 15.25f, kOffset = 1.0f;
  const auto block = [this] {
    std::vector<uint32_t> pixels;
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) pixels.push_back(Pixel(x, y));
    return pixels;
  };
  for (const int sides : {4, 24, 64}) {
    Call("draw_set_circle_precision", {Num(sides)});
    Call("draw_clear", {Num(0)});
    Call("draw_circle_colour", {Num(kCentre), Num(kCentre), Num(kRadius), Num(kWhite), Num(kRed), Num(0)});
    const std::vector<uint32_t> circle = block();

    Call("draw_clear", {Num(0)});
    Call("draw_primitive_begin", {Num(4)});  // a triangle list
    const float centre = kCentre + kOffset;
    const auto edge = [&](int p_point) {
      // The angle is worked out in float, as a tiny difference in a vertex could flip an edge
      // pixel. The last point is not wrapped to 0: it uses the full turn.
      const float angle = float(2 * p_point) * 3.1415927f / float(sides);
      Call("draw_vertex_colour", {Num(kRadius * std::cos(angle) + centre),
                                  Num(kRadius * std::sin(angle) + centre), Num(kRed), Num(1)});
    };
    for (int k = 0; k < sides; ++k) {
      Call("draw_vertex_colour", {Num(centre), Num(centre), Num(kWhite), Num(1)});
      edge(k);
      edge(k + 1);
    }
    Call("draw_primitive_end");
    const std::vector<uint32_t> fan = block();
    // Pixels are stored row by row, so this index, 20 * 40 + 20, is pixel (20, 20).
    EXPECT_NE(circle[size_t(kSide / 2 * kSide + kSide / 2)], kBlack)
        << sides << " sides: the middle is drawn";
    EXPECT_EQ(circle[0], kBlack) << sides << " sides: the corner is not";
    int differing = 0;
    for (size_t i = 0; i < circle.size(); ++i) differing += circle[i] != fan[i] ? 1 : 0;
    EXPECT_EQ(differing, 0) << sides << " sides";
  }
}

TEST_F(PrimitiveTest, UserPrimitivesCountWholeShapesAndKeepAtMost1001Vertices) {
  const struct {
    double kind;
    int vertices;
    bool drawn;
  } cases[] = {{5, 3, true}, {5, 2, false}, {4, 5, true}, {3, 1, false}, {7, 6, false}};
  // Leftover vertices are dropped: five vertices of kind 4 make one triangle and two spare. The
  // first three points cover pixel (4, 4), so one whole triangle is enough to light it.
  for (const auto& c : cases) {
    Call("draw_clear", {Num(0)});
    Call("draw_primitive_begin", {Num(c.kind)});
    const double xy[6][2] = {{0, 0}, {20, 0}, {0, 20}, {20, 20}, {40, 0}, {40, 20}};
    for (int i = 0; i < c.vertices; ++i)
      Call("draw_vertex_colour", {Num(xy[i][0]), Num(xy[i][1]), Num(kGreen), Num(1)});
    Call("draw_primitive_end");
    EXPECT_EQ(Pixel(4, 4), c.drawn ? kOpaqueGreen : kBlack) << c.kind << " " << c.vertices;
  }
  Call("draw_primitive_begin", {Num(1)});
  for (int i = 0; i < 1002; ++i) Call("draw_vertex", {Num(1), Num(1)});
  // The vertex after the 1001st is ignored without an error.
  EXPECT_EQ(G().draw.PrimitiveCount(), 1001);
  EXPECT_EQ(Raised([&] {
              Call("draw_primitive_begin_texture", {Num(4), Num(999)});
            }),
            "Illegal texture supplied.");
}

TEST_F(PrimitiveTest, ClearsTakeOnlyWhatTheyAreGiven) {
  Call("draw_clear_ext", {Num(kRed), Num(1)});
  EXPECT_EQ(Pixel(3, 3), kOpaqueRed);
  EXPECT_EQ(Raised([&] { Call("draw_clear_ext", {Num(kBlue)}); }),
            "draw_clear_ext() - argument alpha must be specified if argument col is not undefined");
  EXPECT_EQ(Raised([&] {
              Call("draw_clear_ext", {Undefined(), Num(1)});
            }),
            "draw_clear_ext() - argument col must be specified if argument alpha is not undefined");
  // Colour and alpha must be given together or both left undefined. The red checked next also
  // shows that the refused blue clear changed nothing.
  Call("draw_clear_ext", {Undefined(), Undefined(), Num(1.0)});
  EXPECT_EQ(Pixel(3, 3), kOpaqueRed) << "only the depth was cleared";
  EXPECT_EQ(Raised([&] {
              Call("draw_clear_depth", {Num(1), Num(2)});
            }),
            "draw_clear_depth() - should be passed a single parameter");
  Call("draw_clear_alpha", {Num(kGreen), Num(0.5)});
  // A clear writes its alpha instead of blending with it, so green stays at 0xFF beside the alpha
  // 0x7F.
  EXPECT_EQ(Pixel(3, 3), 0x7F00FF00u);
  EXPECT_EQ(Real(Call("draw_getpixel", {Num(3), Num(3)})), kGreen);
  EXPECT_EQ(Real(Call("draw_getpixel_ext", {Num(3), Num(3)})), double(0x7F00FF00u));
}

TEST_F(PrimitiveTest, QuadColoursCarryCornerIdsWhenAsked) {
  const uint32_t* plain = G().draw.PrepareVertexColours(0xFFFFFF, 0.5f);
  EXPECT_EQ(plain[3], 0x7FFFFFFFu);
  Call("shader_enable_corner_id", {Num(1)});
  const uint32_t* white = G().draw.PrepareVertexColours(0xFFFFFF, 0.5f);
  // The corner's index replaces two colour bits: its low bit goes to bit 0 and its high bit to bit
  // 16. Corner 2 of white therefore loses bit 0 only, giving 0x7FFFFFFE.
  const uint32_t expected_white[4] = {0x7FFEFFFE, 0x7FFEFFFF, 0x7FFFFFFE, 0x7FFFFFFF};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(white[i], expected_white[i]) << i;
  const uint32_t* other = G().draw.PrepareVertexColours(0x102030, 2.0f);
  // Both bits are clear in 0x102030, so here the ids add to the colour: corner 3 gives 0x112031.
  // The alpha of 2.0 is clamped to 0xFF.
  const uint32_t expected_other[4] = {0xFF102030, 0xFF102031, 0xFF112030, 0xFF112031};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(other[i], expected_other[i]) << i;
}

}  // namespace
}  // namespace graphics_test
