#pragma once
// Reading curves from the game data file into staging, and making the curves from it. The
// channel record format is shared by the "ACRV" chunk and the curves sequences carry.
//
// Threads: main thread only.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "runner/platform/Platform.h"
#include "runner/sequence/Anim_Curve.h"

namespace sequence {

struct StagedPoint {
  float posx, value, in_dx, in_dy, out_dx, out_dy;
};
struct StagedChannel {
  std::optional<std::string> name;
  int32_t type = 0;
  int32_t iterations = kDefaultIterations;
  std::vector<StagedPoint> points;
};
struct StagedCurve {
  std::optional<std::string> name;
  std::vector<StagedChannel> channels;
};

// The text at a file offset (0: none); false when it does not end inside the file.
[[nodiscard]] bool ReadFileText(platform::ByteReader& p_file, uint32_t p_offset,
                                std::optional<std::string>* out_text);
// p_count channel records back to back from r_record's position, which moves past them. False
// when a record or text does not fit.
[[nodiscard]] bool ReadChannelRecords(platform::ByteReader& r_record, platform::ByteReader& p_file,
                                      int32_t p_count, std::vector<StagedChannel>* out_channels);
// A curve record: name, an unused word, the channel count and the channels.
[[nodiscard]] bool ReadCurveRecord(platform::ByteReader& r_record, platform::ByteReader& p_file,
                                   StagedCurve* out_curve);
// Fills p_curve's name and channels from the staging.
void BuildCurve(CAnimCurve* p_curve, const StagedCurve& p_staged);

}  // namespace sequence
