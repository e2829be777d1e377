#pragma once
// Colour arithmetic: channels of a colour word, hue/saturation/value conversions, blending and
// multiplying, and the three-byte colour triples of the particle system.
//
// A colour is one 32-bit word, red in bits 0-7, green 8-15, blue 16-23 (BGR). The conversions
// ignore bits 24-31 on input and produce 0 there. Hue, saturation and value are floats on a
// 0..255 scale (hue 255 is 360 degrees). All arithmetic is single precision, as the results
// the scripts see depend on it.
//
// Threads: pure functions, any thread.

#include <cstdint>

namespace graphics {

struct Hsv {
  float hue = 0, saturation = 0, value = 0;
};

[[nodiscard]] constexpr uint32_t ColourGetRed(uint32_t p_colour) {
  return p_colour & 0xFF;
}
[[nodiscard]] constexpr uint32_t ColourGetGreen(uint32_t p_colour) {
  return (p_colour >> 8) & 0xFF;
}
[[nodiscard]] constexpr uint32_t ColourGetBlue(uint32_t p_colour) {
  return (p_colour >> 16) & 0xFF;
}
// red + green x 256 + blue x 65536 without masking: a channel above 255 spills over.
[[nodiscard]] constexpr int64_t MakeColourRGB(int32_t p_red, int32_t p_green, int32_t p_blue) {
  return int64_t{p_red} + int64_t{p_green} * 256 + int64_t{p_blue} * 65536;
}

[[nodiscard]] Hsv ColourToHSV(uint32_t p_colour);
[[nodiscard]] Hsv ClampHSV(Hsv p_hsv);
[[nodiscard]] uint32_t HSVToColour(Hsv p_hsv);
// Channel-wise b x amount + a x (1 - amount), rounded half to even, wrapped to 8 bits.
[[nodiscard]] uint32_t MergeColour(uint32_t p_a, uint32_t p_b, float p_amount);
[[nodiscard]] uint32_t MultiplyColour(uint32_t p_a, uint32_t p_b);
// Triples are blue, green, red bytes in memory.
void ColourTripleSet(uint8_t p_triple[3], uint8_t p_red, uint8_t p_green, uint8_t p_blue);
[[nodiscard]] uint32_t ColourTripleGet(const uint8_t p_triple[3]);

}  // namespace graphics
