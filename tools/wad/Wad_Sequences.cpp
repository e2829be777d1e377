/*
 * Serialises animation curves and sequences into the records of the "ACRV" and "SEQN" chunks. A
 * sequence record is written front to back in one pass: its scalar fields, messages, a recursive
 * tree of tracks, event scripts and moments. Inside a track the type name decides whether keys
 * follow and how each is laid out. Lists are preceded by their counts and fields carry no tags, so
 * the order of the writes is the format itself. Curves share one channel writer, whether they
 * stand alone, belong to a track or sit inside a key.
 */
#include "tools/wad/Wad_Sequences.h"

namespace wad {

// Writes no channel count: the caller must have written p_channels.size() just before, as
// WriteEmbeddedCurve and WriteCurve do.
void WriteCurveChannels(Blob& p_blob, const std::vector<CurveChannelDesc>& p_channels) {
  for (const CurveChannelDesc& channel : p_channels) {
    p_blob.OptionalText(channel.name);
    p_blob.I32(channel.type);
    p_blob.I32(channel.iterations);
    p_blob.I32(static_cast<int32_t>(channel.points.size()));
    for (const CurvePointDesc& point : channel.points)
      for (float value : {point.posx, point.value, point.in_dx, point.in_dy, point.out_dx, point.out_dy})
        p_blob.F32(value);
  }
}

namespace {

// Goes in front of the type name in the file only. Descriptions hold the bare name, which the kind
// tests below compare, so "RealTrack" is stored as "GMRealTrack".
constexpr const char* kTypePrefix = "GM";

// Same as WriteCurve but without the leading name.
void WriteEmbeddedCurve(Blob& p_blob, const std::vector<CurveChannelDesc>& p_channels) {
  p_blob.U32(0);
  p_blob.I32(static_cast<int32_t>(p_channels.size()));
  WriteCurveChannels(p_blob, p_channels);
}

// Kinds whose key section starts with an interpolation word before the keyframe count.
bool IsParameterKind(const std::string& p_type) {
  return p_type == "RealTrack" || p_type == "ColourTrack" || p_type == "AudioEffectTrack";
}

// Lists the exceptions, so a type name not known here counts as keyed. Keyframes given to one of
// the four excluded kinds are not written.
bool HasKeySection(const std::string& p_type) {
  return p_type != "GroupTrack" && p_type != "ClipMaskTrack" && p_type != "ClipMask_Mask" &&
         p_type != "ClipMask_Subject";
}

// The layout depends on p_type alone. An embedded curve comes last, after the flag that announces
// it.
void WriteKey(Blob& p_blob, const std::string& p_type, const SequenceKeyDesc& p_key) {
  p_blob.I32(p_key.channel);
  if (p_type == "RealTrack" || p_type == "AudioEffectTrack") {
    p_blob.F32(p_key.value);
    p_blob.I32(p_key.curve ? 1 : 0);
    // For these kinds words[0] is the curve index, and -1 is written when it is absent.
    p_blob.I32(p_key.words.empty() ? -1 : p_key.words[0]);
    if (p_key.curve) WriteEmbeddedCurve(p_blob, *p_key.curve);
    return;
  }
  if (p_type == "ColourTrack") {
    // Here words[0] is the colour and words[1] the curve index, with the ownership flag between
    // them: channel 0 with words {255, 3} and no curve gives 0, 255, 0, 3.
    p_blob.I32(p_key.words.empty() ? -1 : p_key.words[0]);
    p_blob.I32(p_key.curve ? 1 : 0);
    p_blob.I32(p_key.words.size() < 2 ? -1 : p_key.words[1]);
    if (p_key.curve) WriteEmbeddedCurve(p_blob, *p_key.curve);
    return;
  }
  if (p_type == "StringTrack" || p_type == "TextTrack") p_blob.OptionalText(p_key.text);
  // No count goes before these words, so the caller must supply exactly as many as the kind has.
  // An audio key needs three (sound, emitter, mode); one too few would shift whatever follows.
  for (int32_t word : p_key.words) p_blob.I32(word);
}

// Ends with the key count, so the caller must write exactly that many keys next.
void WriteKeyframeHeader(Blob& p_blob, const SequenceKeyframeDesc& p_keyframe) {
  p_blob.F32(p_keyframe.frame);
  p_blob.F32(p_keyframe.length);
  WriteBool(p_blob, p_keyframe.stretch);
  WriteBool(p_blob, p_keyframe.disabled);
  p_blob.I32(static_cast<int32_t>(p_keyframe.keys.size()));
}

void WriteTrack(Blob& p_blob, const SequenceTrackDesc& p_track) {
  p_blob.Text(kTypePrefix + p_track.type);
  p_blob.OptionalText(p_track.name);
  p_blob.I32(p_track.sub_type);
  p_blob.I32(p_track.traits);
  WriteBool(p_blob, p_track.initial_only);
  // The three counts stand together ahead of the three lists, which then follow in the same order.
  p_blob.I32(static_cast<int32_t>(p_track.tags.size()));
  p_blob.I32(static_cast<int32_t>(p_track.owned_curves.size()));
  p_blob.I32(static_cast<int32_t>(p_track.sub_tracks.size()));
  for (auto [kind, linked] : p_track.tags) {
    p_blob.I32(kind);
    // Only kind 0 carries a track id; for other kinds the second number of the pair is dropped.
    if (kind == 0) p_blob.I32(linked);
  }
  for (const std::vector<CurveChannelDesc>& curve : p_track.owned_curves) {
    p_blob.Text("TSAnimCurve");
    WriteEmbeddedCurve(p_blob, curve);
  }
  // Each sub-track is written whole, its own keys included, before the key section of its parent
  // begins.
  for (const SequenceTrackDesc& sub : p_track.sub_tracks) WriteTrack(p_blob, sub);
  if (!HasKeySection(p_track.type)) return;
  // Comes after the test above, so tracks without a key section get no padding here.
  p_blob.Align(4);
  if (IsParameterKind(p_track.type)) p_blob.I32(p_track.interpolation);
  p_blob.I32(static_cast<int32_t>(p_track.keyframes.size()));
  for (const SequenceKeyframeDesc& keyframe : p_track.keyframes) {
    WriteKeyframeHeader(p_blob, keyframe);
    for (const SequenceKeyDesc& key : keyframe.keys) WriteKey(p_blob, p_track.type, key);
  }
}

// Message keys carry their texts; moment keys one function name (or none).
void WriteEventKeyframes(Blob& p_blob, const std::vector<SequenceKeyframeDesc>& p_keyframes, bool p_moments) {
  p_blob.I32(static_cast<int32_t>(p_keyframes.size()));
  for (const SequenceKeyframeDesc& keyframe : p_keyframes) {
    WriteKeyframeHeader(p_blob, keyframe);
    for (const SequenceKeyDesc& key : keyframe.keys) {
      p_blob.I32(key.channel);
      if (p_moments) {
        // A missing text writes 0 and nothing more, while a present but empty string still writes
        // 1 and a text. Moments ignore `texts`, and messages ignore `text`.
        p_blob.I32(key.text ? 1 : 0);
        if (key.text) p_blob.Text(*key.text);
        continue;
      }
      p_blob.I32(static_cast<int32_t>(key.texts.size()));
      for (const std::string& text : key.texts) p_blob.Text(text);
    }
  }
}

void WriteCurve(Blob& p_blob, const AnimCurveDesc& p_curve) {
  p_blob.OptionalText(p_curve.name);
  p_blob.U32(0);
  p_blob.I32(static_cast<int32_t>(p_curve.channels.size()));
  WriteCurveChannels(p_blob, p_curve.channels);
}

}  // namespace

// Adds no slot table or alignment of its own; the record starts wherever p_blob stands, which lets
// it be embedded in other records.
void WriteSequenceRecord(Blob& p_blob, const SequenceDesc& p_sequence) {
  p_blob.OptionalText(p_sequence.name);
  p_blob.I32(p_sequence.loop_mode);
  p_blob.F32(p_sequence.playback_speed);
  p_blob.I32(p_sequence.playback_speed_type);
  p_blob.F32(p_sequence.length);
  p_blob.I32(p_sequence.xorigin);
  p_blob.I32(p_sequence.yorigin);
  for (float value : {p_sequence.volume, p_sequence.width, p_sequence.height}) p_blob.F32(value);
  WriteEventKeyframes(p_blob, p_sequence.messages, false);
  p_blob.I32(static_cast<int32_t>(p_sequence.tracks.size()));
  for (const SequenceTrackDesc& track : p_sequence.tracks) WriteTrack(p_blob, track);
  p_blob.I32(static_cast<int32_t>(p_sequence.event_scripts.size()));
  for (const auto& [kind, function] : p_sequence.event_scripts) {
    p_blob.I32(kind);
    p_blob.Text(function);
  }
  WriteEventKeyframes(p_blob, p_sequence.moments, true);
}

// AddSlotChunk calls the record writer for the slots; an empty optional stands for an empty slot,
// so later sequences keep their index.
void AddSequences(WadWriter& p_writer, const std::vector<std::optional<SequenceDesc>>& p_slots) {
  AddSlotChunk(p_writer, "SEQN", p_slots, WriteSequenceRecord);
}

void AddAnimCurves(WadWriter& p_writer, const std::vector<std::optional<AnimCurveDesc>>& p_slots) {
  AddSlotChunk(p_writer, "ACRV", p_slots, WriteCurve);
}

}  // namespace wad
