#pragma once
// The samples of a WAV file a headless run recorded (RUNNER_AUDIO_WAV): the 16-bit samples of its
// "data" chunk, all channels interleaved, and its channel count.

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace app::testing_support {

inline std::vector<int16_t> WavSamples(const std::string& p_path, int32_t* out_channels) {
  std::ifstream in(p_path, std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto u32 = [&](size_t at) {
    return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
           uint32_t(bytes[at + 3]) << 24;
  };
  std::vector<int16_t> samples;
  for (size_t at = 12; at + 8 <= bytes.size();) {
    const std::string tag(bytes.begin() + long(at), bytes.begin() + long(at) + 4);
    const uint32_t size = u32(at + 4);
    if (tag == "fmt ") *out_channels = int32_t(bytes[at + 10]) | int32_t(bytes[at + 11]) << 8;
    if (tag == "data")
      for (size_t i = at + 8; i + 1 < bytes.size() && i < at + 8 + size; i += 2)
        samples.push_back(int16_t(uint16_t(bytes[i]) | uint16_t(bytes[i + 1]) << 8));
    at += 8 + size + (size & 1);
  }
  return samples;
}

}  // namespace app::testing_support
