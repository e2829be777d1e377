#include "tools/wad/Wad_Sequences.h"

namespace wad {

void WriteCurveChannels(Blob& p_blob, const std::vector<CurveChannelDesc>& p_channels) {
  for (const CurveChannelDesc& channel : p_channels) {
    p_blob.OptionalText(channel.name);
    p_blob.I32(channel.type);
    p_blob.I32(channel.iterations);
    p_blob.I32(static_cast<int32_t>(channel.points.size()));
    for (const CurvePointDesc& point : channel.points)
      for (float value : {point.posx, point.value, point.in_dx, point.in_dy, point.out_dx, point.out_dy})
        p_blob.F32(value);
  }
}

namespace {

void WriteCurve(Blob& p_blob, const AnimCurveDesc& p_curve) {
  p_blob.OptionalText(p_curve.name);
  p_blob.U32(0);
  p_blob.I32(static_cast<int32_t>(p_curve.channels.size()));
  WriteCurveChannels(p_blob, p_curve.channels);
}

}  // namespace

void AddAnimCurves(WadWriter& p_writer, const std::vector<std::optional<AnimCurveDesc>>& p_slots) {
  AddSlotChunk(p_writer, "ACRV", p_slots, WriteCurve);
}

}  // namespace wad
