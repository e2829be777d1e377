// The new-catch bubble of the player's display in a shallows dive of the real runner, drawn
// without a display: carrying jellyfish not yet seen, the bubble beside the oxygen dial shows their
// count. Two runs alike but for the count carried (none, then three) differ only where the bubble
// is drawn, and there the count's white digit stands on the bubble's dark face, in its middle.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/app/Demo_Run_Fixture.h"

namespace app::demo_run {
namespace {

// A step by which the bubble has popped, eased back and faded in whole.
constexpr int kNewCatchShown = 200;

struct BubbleColour {
  int r, g, b;
};
BubbleColour At(const graphics::DecodedImage& p_image, int p_x, int p_y) {
  const size_t at = (size_t(p_y) * size_t(p_image.width) + size_t(p_x)) * 4;
  return {p_image.pixels[at], p_image.pixels[at + 1], p_image.pixels[at + 2]};
}
// The white of the count's strokes, and the bubble's dark face around them: a deep blue, unlike
// its black shadow and the shallows' teal water.
bool White(BubbleColour p_c) {
  return std::min({p_c.r, p_c.g, p_c.b}) >= 200;
}
bool Face(BubbleColour p_c) {
  return std::max({p_c.r, p_c.g, p_c.b}) <= 110 && p_c.b >= 50 && p_c.b >= p_c.g + 25 && p_c.b >= p_c.r + 30;
}

class DemoCatchBubbleTest : public DemoRunTest {
 protected:
  // The dive's screenshot on kNewCatchShown, carrying p_carried jellyfish.
  graphics::DecodedImage Carrying(int p_carried) {
    return Screenshot(kNewCatchShown, {},
                      {"-seed", "5", "-room", "rm_shallows_01", "-global", "ocean_biome=0", "-global",
                       "ocean_depth=0", "-global", "debug_cheats.unlimited_oxygen=1", "-global",
                       "jellyfish_amount=" + std::to_string(p_carried)});
  }
};

TEST_F(DemoCatchBubbleTest, TheCountOfANewCatchShowsWhiteInTheMiddleOfTheBubblesDarkFace) {
  constexpr int kCarried = 3, kReach = 6, kLeastStrokes = 12, kLeastFace = 150, kOffCentre = 3;
  const graphics::DecodedImage none = Carrying(0);
  const graphics::DecodedImage three = Carrying(kCarried);
  ASSERT_GT(none.width, 0);
  ASSERT_EQ(three.width, none.width);
  ASSERT_EQ(three.height, none.height);

  // Where the two differ: the bubble and its shadow, in the bottom left of the window.
  int left = three.width, right = -1, top = three.height, bottom = -1;
  for (int y = 0; y < three.height; ++y)
    for (int x = 0; x < three.width; ++x) {
      const BubbleColour a = At(none, x, y), b = At(three, x, y);
      if (a.r == b.r && a.g == b.g && a.b == b.b) continue;
      left = std::min(left, x), right = std::max(right, x), top = std::min(top, y),
      bottom = std::max(bottom, y);
    }
  ASSERT_GE(right, left) << "the bubble drawn";
  EXPECT_LT(right, three.width / 2) << "beside the oxygen dial";
  EXPECT_GT(top, three.height / 2);

  // The digit's strokes: white with the face within kReach on both sides, across or along.
  const auto face_toward = [&](int p_x, int p_y, int p_dx, int p_dy) {
    for (int step = 1; step <= kReach; ++step) {
      const int x = p_x + p_dx * step, y = p_y + p_dy * step;
      if (x < left || x > right || y < top || y > bottom) return false;
      if (Face(At(three, x, y))) return true;
    }
    return false;
  };
  int strokes = 0, face = 0, stroke_left = right, stroke_right = left;
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x) {
      const BubbleColour c = At(three, x, y);
      face += Face(c);
      if (!White(c)) continue;
      if ((face_toward(x, y, -1, 0) && face_toward(x, y, 1, 0)) ||
          (face_toward(x, y, 0, -1) && face_toward(x, y, 0, 1))) {
        ++strokes;
        stroke_left = std::min(stroke_left, x), stroke_right = std::max(stroke_right, x);
      }
    }
  EXPECT_GE(face, kLeastFace) << "the bubble's dark face";
  ASSERT_GE(strokes, kLeastStrokes) << "the count's white strokes on the face";
  // The count stands in the middle of the face, which the bubble's width fits to it.
  int face_left = right, face_right = left;
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x)
      if (Face(At(three, x, y))) face_left = std::min(face_left, x), face_right = std::max(face_right, x);
  EXPECT_NEAR((stroke_left + stroke_right) / 2.0, (face_left + face_right) / 2.0, kOffCentre)
      << "the count from " << stroke_left << " to " << stroke_right << ", the face from " << face_left
      << " to " << face_right;
}

}  // namespace
}  // namespace app::demo_run
