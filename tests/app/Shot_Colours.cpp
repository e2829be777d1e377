// Screenshots decoded and their pixels counted by colour.
#include "tests/app/Shot_Colours.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <utility>
#include <vector>

namespace app::testing_support {

// Turns PNG bytes into pixels of four bytes each and tallies them by red, green and blue, ignoring
// the fourth byte. CountShotColours decodes for itself through DecodeShot, while the box, region
// and row counts take an image already decoded. CountInRegion only scales its fractions and hands
// over to CountInPixelBox, whose size check and clipping therefore serve both. HueSixth works on a
// bare colour, and nothing is kept between calls.
graphics::DecodedImage DecodeShot(const std::string& p_bytes) {
  graphics::ImageResult<graphics::DecodedImage> image =
      graphics::DecodeImage(std::span(reinterpret_cast<const uint8_t*>(p_bytes.data()), p_bytes.size()));
  EXPECT_TRUE(image.Ok()) << image.error;
  // EXPECT_TRUE lets the test run on, so a failed decode must still return something: an empty
  // image, which gives zero counts.
  return image.Ok() ? std::move(*image.value) : graphics::DecodedImage{};
}

ShotColours CountShotColours(const std::string& p_bytes) {
  ShotColours counts;
  const graphics::DecodedImage image = DecodeShot(p_bytes);
  std::set<uint32_t> colours;
  const std::vector<uint8_t>& pixels = image.pixels;
  // Written as i + 3 rather than size() - 3, which would wrap round on an empty buffer.
  for (size_t i = 0; i + 3 < pixels.size(); i += 4) {
    const uint32_t rgb = uint32_t(pixels[i]) | uint32_t(pixels[i + 1]) << 8 | uint32_t(pixels[i + 2]) << 16;
    colours.insert(rgb);
    counts.grey += rgb == 0xAAAAAA;
    counts.white += rgb == 0xFFFFFF;
  }
  counts.distinct = colours.size();
  return counts;
}

int CountInPixelBox(const graphics::DecodedImage& p_image, int p_x0, int p_y0, int p_x1, int p_y1,
                    const PixelTest& p_test) {
  const int width = int(p_image.width), height = int(p_image.height);
  // A short pixel buffer (a damaged decode) is a failure and counts none rather than reading past it.
  if (width < 0 || height < 0 || p_image.pixels.size() < size_t(width) * size_t(height) * 4) {
    ADD_FAILURE() << "a " << width << " x " << height << " image holds only " << p_image.pixels.size()
                  << " bytes";
    return 0;
  }
  int count = 0;
  // An inverted or wholly outside box leaves the start at or past the end, so no pixel is visited.
  for (int y = std::max(p_y0, 0); y < std::min(p_y1, height); ++y)
    for (int x = std::max(p_x0, 0); x < std::min(p_x1, width); ++x) {
      const uint8_t* pixel = &p_image.pixels[(size_t(y) * size_t(width) + size_t(x)) * 4];
      if (p_test(pixel[0], pixel[1], pixel[2])) ++count;
    }
  return count;
}

uint32_t RowCommonest(const graphics::DecodedImage& p_image, int p_y) {
  if (p_y < 0 || p_y >= p_image.height || p_image.pixels.size() < size_t(p_image.width) * size_t(p_y + 1) * 4)
    return 0;
  std::map<uint32_t, int> seen;
  const uint8_t* row = &p_image.pixels[size_t(p_y) * size_t(p_image.width) * 4];
  for (int x = 0; x < p_image.width; ++x, row += 4)
    ++seen[uint32_t(row[0]) | uint32_t(row[1]) << 8 | uint32_t(row[2]) << 16];
  uint32_t commonest = 0;
  int most = 0;
  // The map runs in ascending colour order and only a larger count replaces the leader, so a tie
  // goes to the smallest packed value.
  for (const auto& [colour, count] : seen)
    if (count > most) commonest = colour, most = count;
  return commonest;
}

size_t CountInRegion(const graphics::DecodedImage& p_image, double p_x0, double p_y0, double p_x1,
                     double p_y1, const PixelTest& p_test) {
  const double width = p_image.width, height = p_image.height;
  // Truncation puts regions that share a fraction on the same cut, so no pixel falls in both.
  return size_t(CountInPixelBox(p_image, int(width * p_x0), int(height * p_y0), int(width * p_x1),
                                int(height * p_y1), p_test));
}

int HueSixth(int p_r, int p_g, int p_b) {
  const int high = std::max({p_r, p_g, p_b}), low = std::min({p_r, p_g, p_b});
  if (high == low) return 0;
  double sixths = 0;
  // The highest channel sets the base (0, 2 or 4) and the other two shift it by at most one: (255,
  // 0, 200) gives -200/255, about -0.78, which rounds to -1.
  if (high == p_r)
    sixths = double(p_g - p_b) / (high - low);
  else if (high == p_g)
    sixths = 2 + double(p_b - p_r) / (high - low);
  else
    sixths = 4 + double(p_r - p_g) / (high - low);
  // C++'s % keeps the sign, so adding kHueSixths turns that -1 into 5.
  return (int(std::lround(sixths)) % kHueSixths + kHueSixths) % kHueSixths;
}

}  // namespace app::testing_support
