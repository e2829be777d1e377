// Counting a screenshot's pixels in a box: boxes reaching past any edge count only the pixels
// inside, empty and inverted boxes count none, and a damaged image (fewer bytes than its size
// says) is a failure and counts none instead of reading past its pixels. A colour's sixth of the
// wheel follows its hue whatever its lightness, and wraps from magenta back to red.

#include "tests/app/Shot_Colours.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace app::testing_support {
namespace {

// A 4 x 3 image whose red channel holds each pixel's index (y * 4 + x), the rest black.
graphics::DecodedImage NumberedImage() {
  graphics::DecodedImage image;
  image.width = 4;
  image.height = 3;
  image.pixels.assign(size_t(4 * 3 * 4), 0);
  for (int i = 0; i < 4 * 3; ++i) image.pixels[size_t(i) * 4] = uint8_t(i);
  return image;
}

bool Any(int, int, int) {
  return true;
}

TEST(ShotColoursTest, CountInPixelBox_CountsOnlyThePixelsInsideTheImage) {
  const graphics::DecodedImage image = NumberedImage();
  struct Case {
    const char* what;
    int x0, y0, x1, y1;
    int expected;
  };
  const Case cases[] = {
      {"the whole image", 0, 0, 4, 3, 12},
      {"one pixel", 2, 1, 3, 2, 1},
      {"past the right and bottom edges", 2, 1, 100, 100, 4},
      {"past the left and top edges", -5, -5, 2, 1, 2},
      {"round the whole image", -10, -10, 10, 10, 12},
      {"empty", 2, 2, 2, 3, 0},
      {"inverted", 3, 2, 1, 0, 0},
      {"wholly outside", 4, 0, 8, 3, 0},
  };
  for (const Case& box : cases)
    EXPECT_EQ(CountInPixelBox(image, box.x0, box.y0, box.x1, box.y1, Any), box.expected) << box.what;
}

TEST(ShotColoursTest, CountInPixelBox_PassesEachPixelsOwnColour) {
  const graphics::DecodedImage image = NumberedImage();
  std::vector<int> seen;
  const int count = CountInPixelBox(image, 1, 1, 3, 3, [&](int r, int g, int b) {
    seen.push_back(r);
    return g == 0 && b == 0 && r % 2 == 1;
  });
  EXPECT_EQ(seen, (std::vector<int>{5, 6, 9, 10})) << "rows top to bottom, each left to right";
  EXPECT_EQ(count, 2);
  // The fractions of the same image: its right half's top row.
  EXPECT_EQ(CountInRegion(image, 0.5, 0, 1, 1.0 / 3, [](int r, int, int) { return r == 2 || r == 3; }), 2u);
}

TEST(ShotColoursTest, CountInPixelBox_FailsOnADamagedImageAndCountsNone) {
  graphics::DecodedImage image = NumberedImage();
  image.pixels.resize(image.pixels.size() - 4);
  int count = -1;
  EXPECT_NONFATAL_FAILURE(count = CountInPixelBox(image, 0, 0, 4, 3, Any), "holds only 44 bytes");
  EXPECT_EQ(count, 0);
  EXPECT_EQ(CountInPixelBox(graphics::DecodedImage{}, 0, 0, 4, 3, Any), 0) << "an empty image is no failure";
}

TEST(ShotColoursTest, HueSixth_NamesTheNearestSixthOfTheWheelWhateverTheLightness) {
  struct Case {
    const char* what;
    int r, g, b;
    int sixth;
  };
  const Case cases[] = {
      {"red", 255, 0, 0, 0},
      {"yellow", 255, 255, 0, 1},
      {"green", 0, 255, 0, 2},
      {"cyan", 0, 255, 255, 3},
      {"blue", 0, 0, 255, 4},
      {"magenta", 255, 0, 255, 5},
      {"a dark red", 40, 0, 0, 0},
      {"a pale pink", 255, 200, 255, 5},
      {"a greenish cyan", 0, 255, 150, 3},
      {"an orange nearer yellow", 255, 170, 0, 1},
      {"an orange nearer red", 255, 80, 0, 0},
      {"a red leaning to magenta", 255, 0, 40, 0},
      {"a magenta leaning to red", 255, 0, 200, 5},
      {"a grey", 128, 128, 128, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(HueSixth(c.r, c.g, c.b), c.sixth) << c.what;
}

}  // namespace
}  // namespace app::testing_support
