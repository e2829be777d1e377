#pragma once
// Builders of the animation-curve chunk ("ACRV").
//
// ACRV: u32 0 (a word readers skip), u32 slot count, one u32 record offset per slot (0: empty
// slot), then the records:
//   curve: name, u32 0 (unused), channel count, the channel records back to back;
//   channel: name, type (0 linear, 1 smooth, 2 bezier), iterations, point count, then per point
//     six floats: position, value, in-handle dx, dy, out-handle dx, dy.
// Names are text offsets (0: none).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/wad/Wad_Writer.h"

namespace wad {

struct CurvePointDesc {
  float posx = 0, value = 0;
  float in_dx = 0, in_dy = 0, out_dx = 0, out_dy = 0;
};

struct CurveChannelDesc {
  std::optional<std::string> name;
  int32_t type = 0;
  int32_t iterations = 16;
  std::vector<CurvePointDesc> points;
};

struct AnimCurveDesc {
  std::optional<std::string> name;
  std::vector<CurveChannelDesc> channels;
};

// The channel records of a curve, as the curve chunk and the sequence chunk write them.
void WriteCurveChannels(Blob& p_blob, const std::vector<CurveChannelDesc>& p_channels);
void AddAnimCurves(WadWriter& p_writer, const std::vector<std::optional<AnimCurveDesc>>& p_slots);

}  // namespace wad
