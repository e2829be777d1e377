#pragma once
// Sequences: timed tracks of keys. What the rest of the runner reads so far is a sprite's own
// frame sequence: its first track, that track's type and its keys' start times and lengths
// (an instance taking a new sprite rewinds to the first key).
//
// A sequence is owned by whoever made it (the sequence loader, or a test); sprites only point
// at theirs. Main thread only.

#include <cstdint>
#include <vector>

namespace sequence {

// Track types.
inline constexpr int32_t kTrackSpriteFrames = 13;

struct SequenceKey {
  float start = 0;  // in frames of the sequence
  float length = 1;
};

struct SequenceTrack {
  int32_t type = 0;
  std::vector<SequenceKey> keys;
};

class CSequence {
 public:
  std::vector<SequenceTrack> tracks;

  // The first track, or null for a sequence without tracks.
  [[nodiscard]] const SequenceTrack* FirstTrack() const { return tracks.empty() ? nullptr : &tracks.front(); }
};

}  // namespace sequence
