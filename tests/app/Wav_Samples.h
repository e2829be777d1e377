#pragma once
// The samples of a WAV image: the 16-bit samples of its "data" chunk, all channels interleaved,
// with its channel count and rate; from bytes (a sound of a data file) or from a file (what a
// headless run recorded with RUNNER_AUDIO_WAV). A chunk that runs past the bytes is read up to
// their end.

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

namespace app::testing_support {

inline std::vector<int16_t> WavSamples(std::span<const uint8_t> p_bytes, int32_t* out_channels,
                                       int32_t* out_rate = nullptr) {
  auto u16 = [&](size_t at) { return uint32_t(p_bytes[at]) | uint32_t(p_bytes[at + 1]) << 8; };
  auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
  std::vector<int16_t> samples;
  constexpr size_t kFormatBytes = 16;
  for (size_t at = 12; at + 8 <= p_bytes.size();) {
    const std::string tag(p_bytes.begin() + long(at), p_bytes.begin() + long(at) + 4);
    const size_t size = std::min<size_t>(u32(at + 4), p_bytes.size() - at - 8);
    if (tag == "fmt " && size >= kFormatBytes) {
      *out_channels = int32_t(u16(at + 10));
      if (out_rate != nullptr) *out_rate = int32_t(u32(at + 12));
    }
    if (tag == "data")
      for (size_t i = at + 8; i + 1 < at + 8 + size; i += 2) samples.push_back(int16_t(u16(i)));
    at += 8 + size + (size & 1);
  }
  return samples;
}

inline std::vector<int16_t> WavSamples(const std::string& p_path, int32_t* out_channels) {
  std::ifstream in(p_path, std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return WavSamples(std::span<const uint8_t>(bytes), out_channels);
}

}  // namespace app::testing_support
