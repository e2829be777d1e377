#pragma once
// What a screenshot of the demo shows, counted for the tests that check a screen is drawn: its
// distinct colours, its pixels of the labels' grey and of white, and the pixels of a part of it
// that pass a test of their colour. A box reaching past the image counts only what lies inside; an
// image with fewer pixels than its size says is a test failure and counts none. The sixth of the
// colour wheel that a colour lies nearest tells the hues a picture shows.
//
// Threads: the test's own.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "runner/graphics/Image_Codecs.h"

namespace app::testing_support {

struct ShotColours {
  size_t distinct = 0;
  int grey = 0;   // 0xAAAAAA, the unselected labels' and the version line's grey
  int white = 0;  // 0xFFFFFF
};

// A test of one pixel's red, green and blue (each 0 to 255).
using PixelTest = std::function<bool(int, int, int)>;

// The PNG file p_bytes decoded (an empty image, and a test failure, when it is damaged).
graphics::DecodedImage DecodeShot(const std::string& p_bytes);

// The colours of the PNG file p_bytes; a failed decode is a test failure.
ShotColours CountShotColours(const std::string& p_bytes);

// The pixels of the image's box [p_x0, p_x1) x [p_y0, p_y1), in pixels and clipped to the image,
// that pass p_test.
int CountInPixelBox(const graphics::DecodedImage& p_image, int p_x0, int p_y0, int p_x1, int p_y1,
                    const PixelTest& p_test);

// The pixels of the image's rectangle [p_x0, p_x1) x [p_y0, p_y1), given as fractions of its
// width and height, that pass p_test.
size_t CountInRegion(const graphics::DecodedImage& p_image, double p_x0, double p_y0, double p_x1,
                     double p_y1, const PixelTest& p_test);

// The commonest colour of the image's row p_y, as 0xBBGGRR (0 for a row outside the image): in a
// dive's picture the water's there, whose tone changes only with the depth.
uint32_t RowCommonest(const graphics::DecodedImage& p_image, int p_y);

// The number of sixths of the colour wheel.
inline constexpr int kHueSixths = 6;

// The sixth of the colour wheel (0 red, 1 yellow, 2 green, 3 cyan, 4 blue, 5 magenta) that the
// colour (p_r, p_g, p_b) lies nearest; a grey, which has no hue, counts as red.
int HueSixth(int p_r, int p_g, int p_b);

}  // namespace app::testing_support
