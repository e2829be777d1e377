#pragma once
// The staging of a sequence record: what the file says, before any object is made.
//
// Threads: main thread only.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "runner/sequence/Anim_Curve_Read.h"
#include "runner/sequence/Sequence_Keys.h"

namespace sequence {

struct StagedKey {
  int32_t channel = 0;
  int32_t words[4] = {-1, -1, 0, -1};  // the key's integer fields in record order
  float value = 0;
  std::optional<std::string> text;
  std::vector<std::optional<std::string>> messages;
  std::optional<StagedCurve> curve;  // an embedded curve the key owns
};

struct StagedKeyframe {
  float frame = 0, length = 0;
  bool stretch = false, disabled = false;
  std::vector<StagedKey> keys;
};

struct StagedTrack {
  TrackType type = TrackType::None;
  std::optional<std::string> name;
  int32_t sub_type = 0, traits = 0;
  bool initial_only = false;
  std::vector<std::pair<int32_t, int32_t>> tags;  // kind, linked track id
  std::vector<StagedCurve> owned_curves;
  std::vector<StagedTrack> sub_tracks;  // in file order
  int32_t interpolation = 0;
  std::vector<StagedKeyframe> keyframes;
};

struct StagedSequence {
  std::optional<std::string> name;
  int32_t loopmode = 0;
  float playback_speed = 0;
  int32_t playback_speed_type = 0;
  float length = 0;
  int32_t xorigin = 0, yorigin = 0;
  float volume = 1, width = 0, height = 0;
  std::vector<StagedKeyframe> messages;
  std::vector<StagedTrack> tracks;  // in file order
  std::vector<std::pair<int32_t, std::string>> event_scripts;
  std::vector<StagedKeyframe> moments;
};

}  // namespace sequence
