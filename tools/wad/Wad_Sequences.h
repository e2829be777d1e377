#pragma once
// Builders of the animation-curve chunk ("ACRV") and the sequence chunk ("SEQN").
//
// ACRV: u32 0 (a word readers skip), u32 slot count, one u32 record offset per slot (0: empty
// slot), then the records:
//   curve: name, u32 0 (unused), channel count, the channel records back to back;
//   channel: name, type (0 linear, 1 smooth, 2 bezier), iterations, point count, then per point
//     six floats: position, value, in-handle dx, dy, out-handle dx, dy.
// Names are text offsets (0: none).
//
// SEQN: the same slot table, then the sequence records:
//   sequence: name, loop mode, playback speed (float), speed type, length (float), x and y origin
//     (integers), volume, width, height (floats); the message keyframes (count, then each), the
//     top-level tracks (count, then each), the event scripts (count, then {kind, function name}),
//     the moment keyframes (count, then each);
//   keyframe: frame, length (floats), stretch, disabled, key count, then the keys;
//   message key: channel, text count, the texts; moment key: channel, 1, the function name
//     (0, nothing after it, for none);
//   track: type name (with a two-letter prefix, "GMRealTrack"), name, sub type, traits,
//     initial only, tag count, resource count, sub-track count; the tags ({kind}, a link
//     {0, track id}), the resources (a name; "TSAnimCurve" followed by an embedded curve: one
//     unused word, channel count, channel records), the sub-tracks, then for keyed kinds the key
//     section: (parameter kinds) interpolation, keyframe count, keyframes;
//   keys by kind: channel then graphic sprite; audio sound, emitter, mode; real and audio effect
//     value (float), owns curve, curve index (an embedded curve follows when owned); colour
//     colour word, owns curve, curve index; bool value; string text; sequence index; frames image;
//     instance object; text: text, wrap, alignment, font; particle system.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/wad/Wad_Writer.h"

namespace wad {

struct CurvePointDesc {
  float posx = 0, value = 0;
  float in_dx = 0, in_dy = 0, out_dx = 0, out_dy = 0;
};

struct CurveChannelDesc {
  std::optional<std::string> name;
  int32_t type = 0;
  int32_t iterations = 16;
  std::vector<CurvePointDesc> points;
};

struct AnimCurveDesc {
  std::optional<std::string> name;
  std::vector<CurveChannelDesc> channels;
};

// One key: its channel and fields in record order (the kind's layout above; `value` is the float
// of real and audio-effect keys, `text` the text of string and text keys, `texts` the messages).
struct SequenceKeyDesc {
  int32_t channel = 0;
  std::vector<int32_t> words;  // the integer fields after the channel (and after value or text)
  float value = 0;
  std::optional<std::string> text;
  std::vector<std::string> texts;
  std::optional<std::vector<CurveChannelDesc>> curve;  // an embedded curve (owns curve set)
};

struct SequenceKeyframeDesc {
  float frame = 0, length = 1;
  bool stretch = false, disabled = false;
  std::vector<SequenceKeyDesc> keys;
};

struct SequenceTrackDesc {
  std::string type;  // the kind's name without prefix: "RealTrack", "GroupTrack", ...
  std::optional<std::string> name;
  int32_t sub_type = 0, traits = 0;
  bool initial_only = false;
  std::vector<std::pair<int32_t, int32_t>> tags;  // kind, linked track id (links only)
  std::vector<std::vector<CurveChannelDesc>> owned_curves;
  std::vector<SequenceTrackDesc> sub_tracks;
  int32_t interpolation = 0;
  std::vector<SequenceKeyframeDesc> keyframes;
};

struct SequenceDesc {
  std::optional<std::string> name;
  int32_t loop_mode = 0;
  float playback_speed = 30;
  int32_t playback_speed_type = 0;
  float length = 60;
  int32_t xorigin = 0, yorigin = 0;
  float volume = 1, width = 0, height = 0;
  std::vector<SequenceKeyframeDesc> messages;  // keys with texts
  std::vector<SequenceTrackDesc> tracks;
  std::vector<std::pair<int32_t, std::string>> event_scripts;
  std::vector<SequenceKeyframeDesc> moments;  // keys with a function name in text
};

// One sequence record, as the sequence chunk and the sprite records that carry a frame sequence
// write it.
void WriteSequenceRecord(Blob& p_blob, const SequenceDesc& p_sequence);
void AddSequences(WadWriter& p_writer, const std::vector<std::optional<SequenceDesc>>& p_slots);

// The channel records of a curve, as the curve chunk and the sequence chunk write them.
void WriteCurveChannels(Blob& p_blob, const std::vector<CurveChannelDesc>& p_channels);
void AddAnimCurves(WadWriter& p_writer, const std::vector<std::optional<AnimCurveDesc>>& p_slots);

}  // namespace wad
