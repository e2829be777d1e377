#pragma once
// Builders of the audio chunks: sounds ("SOND"), audio groups ("AGRP") and sound data ("AUDO"),
// and of audio group files (`audiogroup<N>.dat`: a FORM header, then one "AUDO" chunk whose
// offsets count from the start of that file).
//
// "SOND" and "AGRP" are tables of slots (u32 N, then N u32 offsets of records, 0 for an empty
// slot); a sound record is 40 bytes, a group record one name offset. "AUDO" lists data entries,
// each a u32 length and that many bytes, starting at a multiple of 4.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/wad/Wad_Writer.h"

namespace wad {

// Kind codes of sounds.
inline constexpr int32_t kSoundStreamed = 100;
inline constexpr int32_t kSoundWav = 101;
inline constexpr int32_t kSoundCompressed = 102;
inline constexpr int32_t kSoundDecodeOnLoad = 103;

struct SoundDesc {
  std::string name;
  int32_t kind = kSoundWav;
  std::string file;  // the streamed file's name (kind 100 only)
  float gain = 1.0f;
  int32_t group = 0;
  int32_t data_index = -1;  // the sound's entry in its group's "AUDO" table
  float duration = -1.0f;   // seconds
};
void AddSounds(WadWriter& p_writer, const std::vector<std::optional<SoundDesc>>& p_slots);
// The groups by id, from 0; an empty name writes an empty slot.
void AddAudioGroups(WadWriter& p_writer, const std::vector<std::string>& p_names);
// The data entries by data index; an empty image writes an entry of none.
void AddAudioData(WadWriter& p_writer, const std::vector<std::vector<uint8_t>>& p_images);
[[nodiscard]] std::vector<uint8_t> BuildAudioGroupFile(const std::vector<std::vector<uint8_t>>& p_images);

// A mono 16-bit WAV image of the samples at the rate.
[[nodiscard]] std::vector<uint8_t> WavImage(const std::vector<int16_t>& p_samples, int32_t p_rate);

}  // namespace wad
