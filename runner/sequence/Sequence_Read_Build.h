#pragma once
// Making sequences from their staging, once the whole chunk was read and checked.
//
// Threads: main thread only.

#include <optional>
#include <vector>

#include "runner/sequence/Sequence_Read_Staging.h"

namespace sequence {

class CSequence;

// The index of a staged sequence that reaches itself through its sequence tracks (their keys
// name sequences by index), or -1.
[[nodiscard]] int32_t FindSelfReachingSequence(const std::vector<std::optional<StagedSequence>>& p_staged);
// Registers one sequence per entry (an empty entry too), each at its index and from the data file.
void CommitSequences(const std::vector<std::optional<StagedSequence>>& p_staged);
// A frame sequence outside the registry, kept alive in the object container.
[[nodiscard]] CSequence* BuildFrameSequence(const StagedSequence& p_staged);

}  // namespace sequence
