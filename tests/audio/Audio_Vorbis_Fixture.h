#pragma once
// Test Ogg Vorbis files, made at build time by the tests' own encoder (tests/audio/synth): sines
// of 0.5 amplitude, channel c at (c + 1) × the base frequency.

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/Test_Paths.h"

namespace audio {

struct VorbisFile {
  const char* name;
  int32_t channels;
  int32_t rate;
  int64_t frames;
  double frequency;
};

// 48 kHz mono, 480 Hz: a whole number of periods, so it loops seamlessly over its length.
inline constexpr VorbisFile kLoopSine{"loop_sine.ogg", 1, 48000, 48000, 480.0};
// 44.1 kHz stereo, 1000 frames.
inline constexpr VorbisFile kShortStereo{"short_stereo.ogg", 2, 44100, 1000, 441.0};

inline std::string VorbisPath(const VorbisFile& p_file) {
  return std::string(test_paths::kAudioTestData) + "/" + p_file.name;
}

inline std::vector<uint8_t> ReadVorbis(const VorbisFile& p_file) {
  std::ifstream in(VorbisPath(p_file), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace audio
