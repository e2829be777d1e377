#pragma once
// Track evaluation: a sequence instance's track tree, at one head position, becomes a parallel
// tree of evaluation nodes, one per enabled track that is not a parameter track, paired with
// the tracks by position in their list. A node holds its track's local transform (matrix) and
// the values the track's parameter sub-tracks give: position, rotation, scale, origin, colour
// multiply and add, audio gain, pitch and falloff, image index and speed, text sizes and
// effects. Parameters are applied again only when the head moved (or a caller forces it);
// nodes are never removed, and live as long as their instance.
//
// Threads: main thread only.

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "runner/sequence/Sequence_Class.h"
#include "runner/sequence/Sequence_Matrix.h"
#include "runner/sequence/Sequence_World.h"

namespace sequence {

// The low byte of a colour channel scaled to 0..255 and truncated (a negative value gives its
// two's-complement byte); 0 for NaN, infinities and values past the 64-bit range, whose
// conversion to an integer is undefined.
[[nodiscard]] inline uint32_t ColourLowByte(double p_scaled) {
  const double truncated = std::trunc(p_scaled);
  if (!std::isfinite(truncated) || std::fabs(truncated) >= 9.2e18) return 0;
  return uint32_t(int64_t(truncated)) & 0xFFu;
}

// The parameter kinds: what a parameter track drives (its subType), one bit each in a node's
// value flags.
enum class ParamKind : int32_t {
  None = 0,
  Gain = 5,
  Pitch = 6,
  Falloff = 7,
  Rotation = 8,
  ColourAdd = 9,
  ColourMultiply = 10,
  Mask = 12,
  Subject = 13,
  Position = 14,
  Scale = 15,
  Origin = 16,
  ImageSpeed = 17,
  ImageIndex = 18,
  FrameSize = 20,
  CharacterSpacing = 21,
  LineSpacing = 22,
  ParagraphSpacing = 23,
  TextThickness = 24,
  CoreColour = 25,
  GlowStart = 26,
  GlowEnd = 27,
  GlowColour = 28,
  OutlineDist = 29,
  OutlineColour = 30,
  ShadowSoftness = 31,
  ShadowOffset = 32,
  ShadowColour = 33,
  AudioBus = 34,
  AudioEffectLast = 45,
};
[[nodiscard]] constexpr uint64_t ParamBit(ParamKind p_kind) {
  return uint64_t{1} << (uint32_t(p_kind) % 64);
}
// The kind a track name selects (case ignored), 0 for none.
[[nodiscard]] ParamKind ParameterKindFromName(std::string_view p_name);

// The kinds whose tracks only feed values to the track above them: they get no evaluation node.
[[nodiscard]] constexpr bool IsParameterType(TrackType p_type) {
  switch (p_type) {
    case TrackType::Real:
    case TrackType::Colour:
    case TrackType::Bool:
    case TrackType::String:
    case TrackType::AudioEffect:
      return true;
    default:
      return false;
  }
}

// The instanceID of a node whose instance track's current keyframe drives no instance.
inline constexpr int32_t kNoTrackInstance = -4;

// Script flags of a node.
inline constexpr uint8_t kScriptXOrigin = 1;
inline constexpr uint8_t kScriptYOrigin = 2;
inline constexpr uint8_t kScriptImageSpeed = 4;
inline constexpr uint8_t kScriptImageIndex = 8;

struct TextEffects {
  bool effectsEnabled = false;
  float thickness = 0;
  uint32_t coreColour = 0xFFFFFFFFu;
  float coreAlpha = 1;
  bool glowEnabled = false;
  float glowStart = 0, glowEnd = 32;
  uint32_t glowColour = 0xFFFFFFFFu;
  float glowAlpha = 1;
  bool outlineEnabled = false;
  float outlineDist = 1;
  uint32_t outlineColour = 0xFF000000u;
  float outlineAlpha = 1;
  bool dropShadowEnabled = false;
  float shadowSoftness = 0;
  float shadowOffsetX = 0, shadowOffsetY = 0;
  uint32_t shadowColour = 0xFF000000u;
  float shadowAlpha = 1;
};

class TrackEvalNode final : public CSequenceBaseClass {
 public:
  TrackEvalNode();
  bool Mark(uint32_t* p_bitmap, int32_t p_bit_count) override;

  CSequenceBaseTrack* track = nullptr;
  Matrix44 matrix;
  float lastPosition = -1.0f;
  uint8_t scriptFlags = 0;
  uint64_t heldMask = 0;
  uint64_t valueFlags = 0;
  float posx = 0, posy = 0;
  float rotation = 0;
  float scalex = 1, scaley = 1;
  std::array<float, 4> colourMultiply{1, 1, 1, 1};  // red, green, blue, alpha
  std::array<float, 4> colourAdd{0, 0, 0, 0};
  float xorigin = 0, yorigin = 0;
  float gain = 1, pitch = 1;
  float falloffRef = 100, falloffMax = 10000, falloffFactor = 1;
  float imageIndex = 0, imageSpeed = 1;
  float imageFramePosition = 0;
  TextEffects textEffects;
  // What the track shows, by kind.
  int32_t spriteIndex = 0;
  int32_t emitterIndex = 0, soundIndex = 0;
  CSequence* nestedSequence = nullptr;
  int32_t sequenceID = 0;
  int32_t instanceID = 0;
  float frameSizeX = 0, frameSizeY = 0;
  float characterSpacing = 0, lineSpacing = 0, paragraphSpacing = 0;
  int32_t particleSystemID = 0;
  TrackEvalNode* nextNode = nullptr;
  TrackEvalNode* parentNode = nullptr;
  TrackEvalNode* firstChildNode = nullptr;
};

// Everything one walk of a track list shares.
struct EvalContext {
  const SequenceElementView* element;
  CSequence* sequence;
  CSequenceInstance* instance;
  float head;
  float last_head;
  float direction;
};

// Evaluates the list from p_first and everything under it into the node list at r_slot, whose
// owner is p_parent (a node, or the instance at the top); p_transform is the list's world
// transform. p_force re-applies parameters whatever the head did.
void EvaluateTracks(const EvalContext& p_context, TrackEvalNode** r_slot, script::VVObjectBase* p_parent,
                    const Matrix44& p_transform, CSequenceBaseTrack* p_parent_track,
                    CSequenceBaseTrack* p_first, bool p_force);
// Writes the values of the track's parameter sub-tracks at p_head into p_node.
void ApplyParameterTracks(CSequenceBaseTrack* p_track, float p_head, float p_length, TrackEvalNode* p_node,
                          uint32_t p_inherited);

// --- Parameter tracks ---------------------------------------------------------------------------
// The value of channel p_channel at p_position; false when the channel has no points. Bakes the
// channel table first when it is missing or the keyframes changed.
[[nodiscard]] bool EvaluateChannel(CSequenceBaseTrack* p_track, int32_t p_channel, float p_position,
                                   float p_length, float* out_value);
// The track's value (a colour track packs its four channels into a colour word); false when
// disabled, without keyframes, or without a value there.
[[nodiscard]] bool EvaluateValue(CSequenceBaseTrack* p_track, int32_t p_channel, float p_position,
                                 float p_length, float* out_value);
// A colour track's four channels packed into a colour word (alpha in the top byte, then blue,
// green, red); false as EvaluateValue.
[[nodiscard]] bool EvaluateColour(CSequenceBaseTrack* p_track, float p_position, float p_length,
                                  uint32_t* out_colour);
// The values of the last track of p_track's link chain.
[[nodiscard]] bool GetLinkedParameterValue(CSequenceBaseTrack* p_track, int32_t p_channel, float p_position,
                                           float p_length, float* out_value);
[[nodiscard]] bool GetLinkedColourValue(CSequenceBaseTrack* p_track, float p_position, float p_length,
                                        uint32_t* out_colour);
// The last of a channel's points at or before p_position, 0 when it is below them all (a binary
// search; the points are not empty).
[[nodiscard]] int32_t BakedPointAtOrBefore(const std::vector<BakedPoint>& p_points, float p_position);
// Rebuilds one channel's points from the keyframes.
void BuildChannelSamples(CSequenceBaseTrack* p_track, int32_t p_channel, float p_length);
// The area under the channel between p_from and p_to (the frames an animated image speed
// advanced); false when the track gives nothing.
[[nodiscard]] bool IntegrateChannel(CSequenceBaseTrack* p_track, int32_t p_channel, float p_from, float p_to,
                                    float* out_area);
// The sprite frame a frames track gives at p_position, or -1.
[[nodiscard]] float EvaluateFramesAt(CSequenceBaseTrack* p_track, float p_position);

}  // namespace sequence
