#pragma once
// Readers of the game data's audio chunks and of audio group files: "SOND" (the sounds),
// "AGRP" (the audio groups), "AUDO" (sound data, in the game data file and at byte 8 of every
// `audiogroup<N>.dat`). Each reader checks the whole input first (counts, offsets, texts, data
// entries against the bytes present) and only then registers sounds, creates groups or attaches
// data, so refused bytes change nothing.
//
// Layouts (little-endian; offsets count from the start of the file that holds them):
// - "SOND": u32 count, count u32 entry offsets (0: an empty slot, registered as "unused"); an
//   entry is 40 bytes: name offset, kind, -, file name offset (kind 100 only), -, gain (f32), -,
//   group id, data index, duration (f32).
// - "AGRP": u32 count, count u32 entry offsets; an entry is one u32 name offset (0: "unused").
// - "AUDO": u32 count, count u32 data entry offsets (0: none); a data entry is a u32 length and
//   that many bytes, which the sound's data image points at (length included).
// - audio group file: 8 bytes not read, "AUDO", a non-zero u32 size, then the "AUDO" payload.
//
// Invariants: data images handed to the library point into the input, which must outlive the
// sounds (the game data file stays for the run; a group file goes to the group until released).
//
// Threads: the main thread.

#include <cstdint>
#include <span>
#include <string>

namespace platform {
class ByteReader;
}

namespace audio {

// Maps a streamed sound's file name to the path it is read from; returns false when it cannot.
using StreamPathMapper = bool (*)(const char* p_name, std::string* out_path);

// Registers every sound of a "SOND" payload (p_file: the whole file its offsets count in).
// False, with the reason, when the chunk is malformed; nothing is registered then.
[[nodiscard]] bool ReadSoundChunk(platform::ByteReader p_payload, platform::ByteReader p_file,
                                  StreamPathMapper p_map_path, std::string* out_error);
// Creates the groups of an "AGRP" payload in order.
[[nodiscard]] bool ReadAudioGroupChunk(platform::ByteReader p_payload, platform::ByteReader p_file,
                                       std::string* out_error);
// Attaches the data entries of an "AUDO" payload to group p_group's sounds, entry i to the sound
// of data index i.
[[nodiscard]] bool AttachAudioData(int32_t p_group, platform::ByteReader p_payload,
                                   platform::ByteReader p_file, std::string* out_error);
// Checks a whole audio group file, attaches its entries to the group's sounds and starts the
// group's loading with the file as its data. False (the group untouched, the bytes the caller's)
// for a file that is not one ("id=%08x, size=%08x") or a group without sounds or not unloaded.
[[nodiscard]] bool LoadAudioGroupFile(int32_t p_group, std::span<const uint8_t> p_file,
                                      std::string* out_error);

}  // namespace audio
