// Colour conversions.
#include "runner/graphics/Colour_Convert.h"

#include <algorithm>
#include <cmath>

namespace graphics {

Hsv ColourToHSV(uint32_t p_colour) {
  const float r = float(ColourGetRed(p_colour)) / 255.0f;
  const float g = float(ColourGetGreen(p_colour)) / 255.0f;
  const float b = float(ColourGetBlue(p_colour)) / 255.0f;
  const float max = std::max({r, g, b});
  const float min = std::min({r, g, b});
  const float delta = max - min;
  const float saturation = max == 0.0f ? 0.0f : delta / max;
  float hue = 0.0f;
  if (saturation != 0.0f) {
    if (r == max) {
      hue = (g - b) * 60.0f / delta;
    } else if (g == max) {
      hue = (b - r) * 60.0f / delta + 120.0f;
    } else {
      hue = (r - g) * 60.0f / delta + 240.0f;
    }
    if (hue < 0.0f) hue += 360.0f;
  }
  return ClampHSV({hue * 255.0f / 360.0f, saturation * 255.0f, max * 255.0f});
}

Hsv ClampHSV(Hsv p_hsv) {
  return {std::clamp(p_hsv.hue, 0.0f, 255.0f), std::clamp(p_hsv.saturation, 0.0f, 255.0f),
          std::clamp(p_hsv.value, 0.0f, 255.0f)};
}

namespace {

uint32_t ChannelByte(float p_value) {
  const float scaled = std::trunc(p_value * 255.0f + 0.5f);
  if (scaled > 254.0f) return 255;
  if (scaled < 0.0f) return 0;
  return uint32_t(scaled);
}

}  // namespace

uint32_t HSVToColour(Hsv p_hsv) {
  float angle = p_hsv.hue * 360.0f / 255.0f;
  if (angle == 360.0f) angle = 0.0f;
  const float s = p_hsv.saturation / 255.0f;
  const float v = p_hsv.value / 255.0f;
  float red = v, green = v, blue = v;
  if (s != 0.0f) {
    angle /= 60.0f;
    const auto sector = int32_t(std::trunc(angle));
    const float f = angle - float(sector);
    const float p = (1.0f - s) * v;
    const float q = (1.0f - f * s) * v;
    const float t = (1.0f - (1.0f - f) * s) * v;
    switch (sector) {
      case 0:
        red = v, green = t, blue = p;
        break;
      case 1:
        red = q, green = v, blue = p;
        break;
      case 2:
        red = p, green = v, blue = t;
        break;
      case 3:
        red = p, green = q, blue = v;
        break;
      case 4:
        red = t, green = p, blue = v;
        break;
      default:
        red = v, green = p, blue = q;
        break;
    }
  }
  return ChannelByte(red) | ChannelByte(green) << 8 | ChannelByte(blue) << 16;
}

namespace {

// A rounded channel wrapped to 8 bits: amounts outside 0..1 wrap the channel rather than clamp
// it (no overflow for any amount). A channel already in 0..255 (every amount in 0..1) is kept
// as it is, without the division.
uint32_t WrappedChannel(float p_mixed) {
  if (p_mixed >= 0.0f && p_mixed < 256.0f) [[likely]]
    return uint32_t(p_mixed);
  double wrapped = std::isfinite(p_mixed) ? std::fmod(double(p_mixed), 256.0) : 0.0;
  if (wrapped < 0) wrapped += 256.0;
  return uint32_t(wrapped);
}

}  // namespace

uint32_t MergeColour(uint32_t p_a, uint32_t p_b, float p_amount) {
  // A colour merged with itself by an amount in 0..1 rounds back to itself in every channel (the
  // float error is far below half a unit): a flat gradient's corners, a particle whose colours
  // agree.
  if ((p_a & 0xFFFFFF) == (p_b & 0xFFFFFF) && p_amount >= 0.0f && p_amount <= 1.0f) return p_a & 0xFFFFFF;
  uint32_t result = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const float a = float((p_a >> shift) & 0xFF);
    const float b = float((p_b >> shift) & 0xFF);
    result |= WrappedChannel(std::nearbyint(b * p_amount + a * (1.0f - p_amount))) << shift;
  }
  return result;
}

uint32_t MultiplyColour(uint32_t p_a, uint32_t p_b) {
  uint32_t result = 0;
  for (int shift = 0; shift < 24; shift += 8)
    result |= (((p_a >> shift) & 0xFF) * ((p_b >> shift) & 0xFF) / 255) << shift;
  return result;
}

void ColourTripleSet(uint8_t p_triple[3], uint8_t p_red, uint8_t p_green, uint8_t p_blue) {
  p_triple[0] = p_blue;
  p_triple[1] = p_green;
  p_triple[2] = p_red;
}

uint32_t ColourTripleGet(const uint8_t p_triple[3]) {
  return uint32_t(p_triple[2]) + uint32_t(p_triple[1]) * 256 + uint32_t(p_triple[0]) * 65536;
}

}  // namespace graphics
