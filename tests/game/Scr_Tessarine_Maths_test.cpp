// The utility library's interpolation, angles and random choices, and its pie drawing read back
// from a frame.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>

#include "runner/script/Script_Exception.h"
#include "tests/gal/Gal_Fixture.h"
#include "tests/game/Builtin_Names.h"
#include "tests/game/Game_Fixture.h"

namespace {

using game::testing_support::GameTest;
using tsl::Value;

class ScrTessarineMathsTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    // The built-ins are called through these handles, so they are bound first, and the test goes
    // on only when the resolver reports nothing. The seed below is itself set through one of them.
    ASSERT_TRUE(
        tsl::ResolveNames({}, {&t_random_set_seed, &t_draw_get_alpha, &t_draw_get_colour, &t_draw_clear})
            .empty());
    // GoogleTest builds a fresh fixture for each test, so each one starts its draws from this
    // seed, and the counts below do not depend on which tests ran earlier.
    t_random_set_seed(7);
  }
  // Entries {weight: w} for the weighted choice.
  static Value Weighted(std::initializer_list<double> p_weights) {
    Value entries = tsl::NewArray();
    int32_t index = 0;
    // Entries are appended in the order of the weights, which the checks on ties and on At(0) or
    // At(1) rely on.
    for (double weight : p_weights) entries[index++] = tsl::NewStruct({{v_weight, weight}});
    return entries;
  }
};

TEST_F(ScrTessarineMathsTest, Interpolation_IsUnclampedAndInverseLerpOfAnEmptyRangeIsZero) {
  // 5 lies halfway through 0 to 10, giving 100 + 0.5 * 100 = 150. The next input, 20, is twice the
  // range and gives 300, where a clamped version would stop at 200.
  EXPECT_DOUBLE_EQ(Run(tsl_Script_map_value, 0, 10, 100, 200, 5).Real(), 150);
  EXPECT_DOUBLE_EQ(Run(tsl_Script_map_value, 0, 10, 100, 200, 20).Real(), 300);
  EXPECT_DOUBLE_EQ(Run(tsl_Script_map_value, 0, 4, -1, 1, 3).Real(), 0.5);
  EXPECT_TRUE(std::isinf(Run(tsl_Script_map_value, 2, 2, 0, 1, 5).Real())) << "equal bounds divide by zero";
  EXPECT_DOUBLE_EQ(Run(tsl_Script_inverse_lerp, 3, 3, 7).Real(), 0);
  // The bounds differ by only 0.000001. Plain division would give about 4 / 0.000001, four
  // million, so this row fails if the tolerant comparison becomes an exact one.
  EXPECT_DOUBLE_EQ(Run(tsl_Script_inverse_lerp, 3, 3.000001, 7).Real(), 0) << "tolerantly equal bounds";
  EXPECT_DOUBLE_EQ(Run(tsl_Script_inverse_lerp, 0, 10, -5).Real(), -0.5);
  EXPECT_DOUBLE_EQ(Run(tsl_Script_inverse_lerp, 10, 20, 25).Real(), 1.5);
}

TEST_F(ScrTessarineMathsTest, LerpDir_TakesTheShortestTurnWithoutWrappingTheResult) {
  // The result is the start plus a share of the signed shortest turn. From 350 to 10 the turn is
  // +20, so half of it gives 360, not 0; from 720 to 30 it gives 750. An exact half turn goes
  // against the sign of the target: 180 and 540 give -180, while -180 and -540 give 180.
  const struct {
    double from, to, amount, angle;
  } cases[] = {{350, 10, 0.5, 360}, {10, 350, 0.5, 0}, {0, 270, 1, -90},  {0, 180, 1, -180},
               {0, -180, 1, 180},   {0, 540, 1, -180}, {0, -540, 1, 180}, {90, 90, 0.3, 90},
               {0, 90, 0.5, 45},    {720, 30, 1, 750}, {45, 0, 0, 45}};
  for (const auto& row : cases)
    EXPECT_DOUBLE_EQ(Run(tsl_Script_lerp_dir, row.from, row.to, row.amount).Real(), row.angle)
        << row.from << " -> " << row.to << " x " << row.amount;
}

TEST_F(ScrTessarineMathsTest, AngularOffset_TurnsThePointWithTheSpriteIntoANewArray) {
  // With y growing downwards, a positive angle turns the point anticlockwise on the screen: (10,
  // 0) turned by 90 lands at (0, -10), straight above. At 45 degrees both parts have the size 10 *
  // 0.70710678.
  const struct {
    double x, y, angle, turned_x, turned_y;
  } cases[] = {{10, 0, 90, 0, -10},
               {0, 10, 90, 10, 0},
               {10, 0, 180, -10, 0},
               {3, 4, 0, 3, 4},
               {10, 0, 45, 7.0710678, -7.0710678}};
  for (const auto& row : cases) {
    const Value turned = Run(tsl_Script_angular_offset, row.x, row.y, row.angle);
    ASSERT_EQ(turned.Length(), 2);
    // Compared with a tolerance because the sine and cosine of angles such as 90 or 180 degrees
    // need not come out as exact zeros and ones in floating point.
    EXPECT_NEAR(turned.At(0).Real(), row.turned_x, 1e-6) << row.angle;
    EXPECT_NEAR(turned.At(1).Real(), row.turned_y, 1e-6) << row.angle;
  }
  Value first = Run(tsl_Script_angular_offset, 1, 1, 0);
  const Value second = Run(tsl_Script_angular_offset, 1, 1, 0);
  // Written after both calls, so a result array shared between them would show 99 in the second
  // one too.
  first.Set(0, Value(99));
  EXPECT_EQ(second.At(0).Real(), 1.0) << "a new array each call";
}

TEST_F(ScrTessarineMathsTest, Chance_OfAHundredAlwaysAndOfNothingOrBelowZeroNever) {
  int hits_of_half = 0;
  for (int draw = 0; draw < 2000; ++draw) {
    EXPECT_TRUE(Run(tsl_Script_get_chance, 100).Real());
    EXPECT_FALSE(Run(tsl_Script_get_chance, -1).Real());
    EXPECT_FALSE(Run(tsl_Script_get_chance, Value()).Real()) << "undefined is neither greater nor equal";
    hits_of_half += Run(tsl_Script_get_chance, 50).Real() > 0.5;
  }
  // 2000 draws at 50 should give about 1000 hits with a standard deviation near 22, so a margin of
  // 150 is wide enough for chance yet still catches a skewed comparison.
  EXPECT_GT(hits_of_half, 850);
  EXPECT_LT(hits_of_half, 1150);
  // The checks above read the result as a number and would accept 1 as well; this one requires a
  // real boolean.
  EXPECT_TRUE(script::IsKind(Run(tsl_Script_get_chance, 100), script::ValueKind::Bool));
}

TEST_F(ScrTessarineMathsTest, WeightedParticipant_FollowsTheWeightsAndTiesGoToTheEarlierEntry) {
  EXPECT_TRUE(Run(tsl_Script_get_weighted_participant, tsl::NewArray()).IsUndefined());
  EXPECT_TRUE(Run(tsl_Script_get_weighted_participant, 5).IsUndefined()) << "not an array: no entries";
  const Value zeros = Weighted({0, 0, 0});
  // With no weight anywhere the candidates tie, and the first entry must still come back rather
  // than undefined. Comparing Object() tests identity, since the three structs have equal
  // contents.
  EXPECT_EQ(Run(tsl_Script_get_weighted_participant, zeros).Object(), zeros.At(0).Object());

  const Value pair = Weighted({1, 3});
  int second = 0;
  for (int draw = 0; draw < 4000; ++draw) {
    const Value chosen = Run(tsl_Script_get_weighted_participant, pair);
    ASSERT_TRUE(chosen.Object() == pair.At(0).Object() || chosen.Object() == pair.At(1).Object())
        << "the entry itself";
    second += chosen.Object() == pair.At(1).Object();
  }
  // The second entry holds 3 of the 4 parts, so about 3000 of 4000 draws, with a standard
  // deviation near 27.
  EXPECT_GT(second, 2800);
  EXPECT_LT(second, 3200);
  // A leading entry of weight 0 is taken only by a draw of (almost) 0.
  const Value leading_zero = Weighted({0, 1});
  int first = 0;
  for (int draw = 0; draw < 500; ++draw)
    first += Run(tsl_Script_get_weighted_participant, leading_zero).Object() == leading_zero.At(0).Object();
  EXPECT_LT(first, 5);
}

TEST_F(ScrTessarineMathsTest, RandomValue_ReachesEveryIndexAndAnEmptyArrayIsAnError) {
  const Value array = tsl::NewArray({"a"_s, "b"_s, "c"_s});
  std::array<int, 3> seen{};
  for (int draw = 0; draw < 300; ++draw) {
    const std::string text = Run(tsl_Script_array_get_random_value, array).Text();
    // Checked before the letter is used as an index: 'a' maps to 0 and 'c' to 2, and an empty text
    // has no first letter to read.
    ASSERT_EQ(text.size(), 1u);
    ++seen[size_t(text[0] - 'a')];
  }
  // An even choice gives about 100 of the 300 draws to each letter. A range one too short would
  // leave the last count at 0.
  for (int count : seen) EXPECT_GT(count, 50);
  const Value inner = tsl::NewArray({tsl::NewStruct()});
  EXPECT_EQ(Run(tsl_Script_array_get_random_value, inner).Object(), inner.At(0).Object()) << "by reference";
  EXPECT_THROW(Run(tsl_Script_array_get_random_value, tsl::NewArray()), script::VVTSLException);
}

// draw_pie on a real frame of 64 x 32 pixels.
class DrawPieTest : public ScrTessarineMathsTest {
 protected:
  void SetUp() override {
    // The base comes first because it binds t_draw_clear, used below. The clear needs an open
    // frame, and it gives the pixel checks a known black background.
    ScrTessarineMathsTest::SetUp();
    m_renderer = std::make_unique<gal_test::Renderer>("sdl");
    ASSERT_TRUE(m_renderer->Ready());
    ASSERT_TRUE(m_renderer->graphics->BeginFrame());
    t_draw_clear(0);
  }
  void TearDown() override {
    // Released in the reverse order of SetUp, so the renderer goes while the base fixture is still
    // in place.
    m_renderer.reset();
    ScrTessarineMathsTest::TearDown();
  }
  uint32_t Pixel(int32_t p_x, int32_t p_y) { return m_renderer->Pixel(p_x, p_y); }
  // Script colours keep red in the lowest byte and blue in the third. Pixels read back have the
  // same order with alpha in the top byte, hence 0xFF0000FF for opaque red.
  static constexpr double kRed = 0x0000FF;
  static constexpr double kBlue = 0xFF0000;
  static constexpr uint32_t kOpaqueRed = 0xFF0000FF;
  static constexpr uint32_t kBlack = 0xFF000000;
  std::unique_ptr<gal_test::Renderer> m_renderer;
};

TEST_F(DrawPieTest, AQuarterFromStraightUpFillsTheUpperRightOnly) {
  // The arguments after the centre are the fraction, colour, radius, alpha and starting angle.
  // From 90, straight up, the pie grows clockwise. The sampled points lie 5 pixels from the centre
  // on each axis, about 7.1 away and so well inside the radius of 14.
  Run(tsl_Script_draw_pie, 32, 16, 0.25, kRed, 14, 1, 90);
  EXPECT_EQ(Pixel(37, 11), kOpaqueRed) << "up and right";
  EXPECT_EQ(Pixel(27, 11), kBlack) << "up and left";
  EXPECT_EQ(Pixel(37, 21), kBlack) << "down and right";
  EXPECT_EQ(Pixel(27, 21), kBlack) << "down and left";
  EXPECT_EQ(t_draw_get_colour().Real(), kRed) << "the pie's colour stays";
}

TEST_F(DrawPieTest, AWholeTurnFillsTheCircleAndAnAlphaOfOneIsLeft) {
  Run(tsl_Script_draw_pie, 32, 16, 1, kRed, 14, 0.5, 0);
  // At half alpha over black the red is darker than kOpaqueRed, so the points are only required
  // not to be black.
  for (const auto& [x, y] : {std::pair{37, 11}, {27, 11}, {37, 21}, {27, 21}})
    EXPECT_NE(Pixel(x, y), kBlack) << x << "," << y;
  EXPECT_EQ(Pixel(2, 2), kBlack) << "outside the radius";
  EXPECT_DOUBLE_EQ(t_draw_get_alpha().Real(), 1.0);
}

TEST_F(DrawPieTest, TooSmallAFractionDrawsNothing) {
  // Fractions of zero or below return with the drawing state untouched. Small positive ones such
  // as 1/128 also draw nothing, but by then the alpha has been put back to 1.
  const struct {
    double fraction;
    bool alpha_reset;
  } cases[] = {{0, false}, {-0.5, false}, {1.0 / 128, true}, {0.005, true}};
  for (const auto& row : cases) {
    // Blue and half alpha differ from what the pie would set, so either change shows. They are set
    // again for each row because some rows reset the alpha.
    f_draw_set_colour(kBlue);
    f_draw_set_alpha(0.5);
    Run(tsl_Script_draw_pie, 32, 16, row.fraction, kRed, 14, 1, 0);
    EXPECT_EQ(t_draw_get_colour().Real(), kBlue) << row.fraction;
    // The alpha is held as a byte: 0.5 * 255 = 127.5 is cut to 127, so it reads back as 127 / 255,
    // about 0.498, and not 0.5.
    EXPECT_NEAR(t_draw_get_alpha().Real(), row.alpha_reset ? 1.0 : 127.0 / 255.0, 1e-6) << row.fraction;
  }
  for (int32_t y = 0; y < gal_test::kHeight; y += 3)
    for (int32_t x = 0; x < gal_test::kWidth; x += 3) ASSERT_EQ(Pixel(x, y), kBlack) << x << "," << y;
}

}  // namespace
