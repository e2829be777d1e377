#pragma once
// Ogg Vorbis images of the demo's synthesised music, for the data of compressed sounds in its
// audio group files. The reference encoder links only into demo_wad: never beside the runner's
// decoder (Tremor), whose functions carry the same names.
//
// Threads: any; no shared state.

#include <cstdint>
#include <string>
#include <vector>

namespace demo {

// A mono Ogg Vorbis stream of the samples at the rate (quality 0.4, a fixed serial number, so
// that the same samples always give the same bytes); empty, with *out_error set, when the encoder
// refuses the rate or the samples are empty.
[[nodiscard]] std::vector<uint8_t> OggVorbisImage(const std::vector<int16_t>& p_samples, int32_t p_rate,
                                                  std::string* out_error);

}  // namespace demo
