#pragma once
// The sequence engine as the rest of the runner sees it: its owner (which holds the curve,
// track and sequence registries), the readers of the game data file's curve and sequence
// chunks, and what sprites, instances and layers read of a sequence.
//
// Threads: main thread only.

#include <cstdint>
#include <span>
#include <string>

#include "runner/sequence/Sequence_Class.h"
#include "runner/sequence/Sequence_Owner.h"

namespace sequence {

// Reads the "ACRV" chunk: p_payload follows the chunk's header inside p_file. A chunk that does
// not fit registers nothing (false, the reason in out_error).
[[nodiscard]] bool ReadAnimCurveChunk(std::span<const uint8_t> p_payload, std::span<const uint8_t> p_file,
                                      std::string* out_error);

}  // namespace sequence
