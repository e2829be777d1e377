#pragma once
// Reading sequences from the game data file: the "SEQN" chunk and the sequence record a sprite
// record carries for its frame sequence. Everything is read into staging first, every count,
// offset and text checked against the file and the track nesting capped; a sequence that
// reaches itself through its sequence tracks is refused too. Only then are the objects made, so
// a refused chunk registers nothing.
//
// Threads: main thread only.

#include <cstdint>
#include <span>
#include <string>

namespace sequence {

class CSequence;

// The deepest track nesting a record may have.
inline constexpr int32_t kMaxTrackDepth = 64;

// Reads the "SEQN" payload (inside p_file); false, nothing registered, with the reason.
[[nodiscard]] bool ReadSequenceChunk(std::span<const uint8_t> p_payload, std::span<const uint8_t> p_file,
                                     std::string* out_error);
// A sprite's frame sequence from the record at p_offset of p_file: made outside the registry and
// kept alive in the object container; null (the reason in out_error) when the record is malformed.
[[nodiscard]] CSequence* LoadFrameSequence(std::span<const uint8_t> p_file, uint32_t p_offset,
                                           std::string* out_error);
// Whether that record reads whole (the reason in out_error when not); nothing is made.
[[nodiscard]] bool CheckFrameSequence(std::span<const uint8_t> p_file, uint32_t p_offset,
                                      std::string* out_error);
// Binds the sequences' event scripts and their moment keys' functions by name, once the
// function table is linked.
void PrepareSequences();

}  // namespace sequence
