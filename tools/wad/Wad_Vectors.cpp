// Vector sprites from triangle lists' text (the form is in Wad_Sprites.h).
#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <utility>

#include "tools/wad/Wad_Sprites.h"

namespace wad {

namespace {

// Indexes run from 0 to 65535, so the last one still fits the uint16_t that Corner stores.
constexpr size_t kMaxShapePoints = 65536;  // what the runner's drawing holds in one shape
constexpr int32_t kSwfKind = 1;
constexpr int32_t kSvgKind = 3;

// The words of a line, split at spaces and tabs.
std::vector<std::string_view> LineWords(std::string_view p_line) {
  // The words are views into the caller's text, which must outlive them.
  std::vector<std::string_view> words;
  size_t at = 0;
  while (at < p_line.size()) {
    // Counting '\r' as a separator keeps CRLF line ends out of the last word.
    const size_t start = p_line.find_first_not_of(" \t\r", at);
    if (start == std::string_view::npos) break;
    const size_t end = std::min(p_line.find_first_of(" \t\r", start), p_line.size());
    words.push_back(p_line.substr(start, end - start));
    at = end;
  }
  return words;
}

// The whole word must be consumed, so "1.5x" fails. Infinities and NaN are refused too, which also
// keeps NaN out of the ordered keys of ShapeBuilder::places.
bool ReadFloat(std::string_view p_word, float* out_value) {
  const auto [end, error] = std::from_chars(p_word.data(), p_word.data() + p_word.size(), *out_value);
  return error == std::errc() && end == p_word.data() + p_word.size() && std::isfinite(*out_value);
}

// One shape being read: its points by place, so that shared corners are one point.
struct ShapeBuilder {
  VectorShapeDesc shape;
  std::map<std::pair<float, float>, uint16_t> places;

  bool Corner(float p_x, float p_y, float p_unit) {
    // Keys are the unscaled coordinates, compared exactly. A new corner takes the count of stored
    // points as its index: with six floats in points, the next index is 3. A known corner only
    // adds its index to triangles.
    auto [at, added] = places.try_emplace({p_x, p_y}, uint16_t(0));
    if (added) {
      // The key is already in the map with index 0 here, so the builder must not be used after a
      // false return. The caller gives up on the whole sprite.
      if (shape.points.size() / 2 >= kMaxShapePoints) return false;
      at->second = uint16_t(shape.points.size() / 2);
      shape.points.push_back(p_x * p_unit);
      shape.points.push_back(p_y * p_unit);
    }
    shape.triangles.push_back(at->second);
    return true;
  }
};

}  // namespace

std::optional<SpriteDesc> VectorSpriteFromTriangles(const std::string& p_name, int32_t p_kind,
                                                    std::string_view p_text, std::string* out_error) {
  if (p_kind != kSwfKind && p_kind != kSvgKind) {
    *out_error = "kind " + std::to_string(p_kind) + " is not a vector kind (1 or 3)";
    return std::nullopt;
  }
  const float unit = p_kind == kSwfKind ? kVectorTwipsPerPixel : 1.0f;
  std::vector<ShapeBuilder> shapes;
  float right = 0, bottom = 0;
  size_t line_number = 0;
  auto fail = [&](const std::string& p_why) {
    *out_error = "line " + std::to_string(line_number) + ": " + p_why;
    return std::nullopt;
  };
  for (size_t at = 0; at <= p_text.size();) {
    const size_t end = std::min(p_text.find('\n', at), p_text.size());
    const std::vector<std::string_view> words = LineWords(p_text.substr(at, end - at));
    at = end + 1;
    ++line_number;
    if (words.empty() || words[0].starts_with('#')) continue;
    if (words[0] == "fill") {
      uint32_t colour = 0;
      // A wrong word count leaves hex empty, so the size test below rejects it together with bad
      // digits and a "0x" prefix.
      const std::string_view hex = words.size() == 2 ? words[1] : std::string_view();
      const auto [last, error] = std::from_chars(hex.data(), hex.data() + hex.size(), colour, 16);
      if (hex.size() != 8 || error != std::errc() || last != hex.data() + hex.size())
        return fail("a fill takes one colour word of eight hex digits");
      // Each fill starts a new builder, so corners are shared within a shape but not between
      // shapes, even when the colours match.
      shapes.emplace_back().shape.colour = colour;
      continue;
    }
    float corners[6];
    if (words.size() != 6) return fail("a triangle is six numbers, x and y of each corner");
    for (size_t i = 0; i < 6; ++i)
      if (!ReadFloat(words[i], &corners[i])) return fail("\"" + std::string(words[i]) + "\" is not a number");
    if (shapes.empty()) return fail("a triangle before the first fill");
    for (size_t i = 0; i < 6; i += 2) {
      if (!shapes.back().Corner(corners[i], corners[i + 1], unit))
        return fail("the shape holds more than " + std::to_string(kMaxShapePoints) + " points");
      // The extents use the coordinates before scaling by unit. They start at 0, so negative
      // corners never widen the sprite.
      right = std::max(right, corners[i]);
      bottom = std::max(bottom, corners[i + 1]);
    }
  }
  VectorDesc vector;
  // A fill that no triangle follows is dropped here, and the remaining shapes keep their order.
  for (ShapeBuilder& builder : shapes)
    if (!builder.shape.triangles.empty()) vector.shapes.push_back(std::move(builder.shape));
  if (vector.shapes.empty()) {
    *out_error = "no triangle";
    return std::nullopt;
  }
  SpriteDesc sprite;
  sprite.name = p_name;
  sprite.kind = p_kind;
  // Rounding up keeps a partly covered pixel: a right edge of 12.25 gives width 13 and bbox_right
  // 12. The minimum of 1 covers shapes that lie wholly at or below zero.
  sprite.width = std::max(1, int32_t(std::ceil(right)));
  sprite.height = std::max(1, int32_t(std::ceil(bottom)));
  sprite.bbox_right = sprite.width - 1;
  sprite.bbox_bottom = sprite.height - 1;
  vector.bounds = {0, float(sprite.width), 0, float(sprite.height)};
  vector.width = sprite.width;
  vector.height = sprite.height;
  sprite.vector = std::move(vector);
  return sprite;
}

}  // namespace wad
