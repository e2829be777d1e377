#pragma once
// What a screenshot of the demo shows, counted for the tests that check a screen is drawn: its
// distinct colours, its pixels of the labels' grey and of white, and the pixels of a part of it
// that pass a test of their colour.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "runner/graphics/Graphics.h"

namespace app::testing_support {

struct ShotColours {
  size_t distinct = 0;
  int grey = 0;   // 0xAAAAAA, the unselected labels' and the version line's grey
  int white = 0;  // 0xFFFFFF
};

// The PNG file p_bytes decoded (an empty image, and a test failure, when it is damaged).
inline graphics::DecodedImage DecodeShot(const std::string& p_bytes) {
  graphics::ImageResult<graphics::DecodedImage> image =
      graphics::DecodeImage(std::span(reinterpret_cast<const uint8_t*>(p_bytes.data()), p_bytes.size()));
  EXPECT_TRUE(image.Ok()) << image.error;
  return image.Ok() ? std::move(*image.value) : graphics::DecodedImage{};
}

// The colours of the PNG file p_bytes; a failed decode is a test failure.
inline ShotColours CountShotColours(const std::string& p_bytes) {
  ShotColours counts;
  const graphics::DecodedImage image = DecodeShot(p_bytes);
  std::set<uint32_t> colours;
  const std::vector<uint8_t>& pixels = image.pixels;
  for (size_t i = 0; i + 3 < pixels.size(); i += 4) {
    const uint32_t rgb = uint32_t(pixels[i]) | uint32_t(pixels[i + 1]) << 8 | uint32_t(pixels[i + 2]) << 16;
    colours.insert(rgb);
    counts.grey += rgb == 0xAAAAAA;
    counts.white += rgb == 0xFFFFFF;
  }
  counts.distinct = colours.size();
  return counts;
}

// The pixels of the image's rectangle [p_x0, p_x1) x [p_y0, p_y1), given as fractions of its
// width and height, whose red, green and blue pass p_test.
inline size_t CountInRegion(const graphics::DecodedImage& p_image, double p_x0, double p_y0, double p_x1, double p_y1,
                            const std::function<bool(int, int, int)>& p_test) {
  size_t count = 0;
  const uint32_t width = p_image.width, height = p_image.height;
  for (uint32_t y = uint32_t(height * p_y0); y < uint32_t(height * p_y1); ++y) {
    for (uint32_t x = uint32_t(width * p_x0); x < uint32_t(width * p_x1); ++x) {
      const uint8_t* pixel = &p_image.pixels[(size_t(y) * width + x) * 4];
      if (p_test(pixel[0], pixel[1], pixel[2])) ++count;
    }
  }
  return count;
}

}  // namespace app::testing_support
