#pragma once
// The sequence engine as the rest of the runner sees it: its owner (the curve, track and
// sequence registries), the interface through which it reaches the room, instances, audio and
// particles (installed once by the runner), the readers of the game data file's curve and
// sequence chunks and of a sprite's frame sequence, the step's sequence phases, and what
// sprites, instances and layers read of a sequence.
//
// Threads: main thread only.

#include <cstdint>
#include <span>
#include <string>

#include "runner/sequence/Sequence_Class.h"
#include "runner/sequence/Sequence_Eval_Kinds.h"  // the evaluation nodes and frames the drawing reads
#include "runner/sequence/Sequence_Events.h"
#include "runner/sequence/Sequence_Manager.h"
#include "runner/sequence/Sequence_Owner.h"
#include "runner/sequence/Sequence_Read.h"
#include "runner/sequence/Sequence_World.h"

namespace sequence {

// Reads the "ACRV" chunk: p_payload follows the chunk's header inside p_file. A chunk that does
// not fit registers nothing (false, the reason in out_error).
[[nodiscard]] bool ReadAnimCurveChunk(std::span<const uint8_t> p_payload, std::span<const uint8_t> p_file,
                                      std::string* out_error);

// Registers the animation-curve and sequence construction built-ins and the curve and sequence
// asset names.
void RegisterSequenceBuiltins();
void RegisterSequenceConstructionBuiltins();
// A sequence argument: a sequence struct, a sequence's name, or its index as an asset reference
// (checked against the registry's slots); null when none.
[[nodiscard]] CSequence* ArgumentToSequence(script::RValue* p_args, int32_t p_index);

// The store of a frame sequence's first track when that is a sprite-frames track with keyframes,
// else null: the frames a sprite's image index walks through.
[[nodiscard]] IKeyframeStore* SpriteFramesStore(const CSequence* p_sequence);
// The sprite frame such a track gives at a position, or -1.
[[nodiscard]] float SpriteFrameAt(const CSequence* p_sequence, float p_position);

}  // namespace sequence
