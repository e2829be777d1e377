// Parameter tracks: the kinds their names select, the baked channel table, evaluation by binary
// search, colour packing, linked values, integration, and the sprite frame of a frames track.
#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "runner/sequence/Anim_Curve.h"
#include "runner/sequence/Sequence.h"
#include "runner/sequence/Sequence_Eval.h"
#include "runner/sequence/Sequence_Eval_Kinds.h"

namespace sequence {

namespace {

struct KindName {
  const char* name;
  ParamKind kind;
};

// Names match whatever their letter case, so frameSize and FRAMESIZE share a row, while frame_size
// needs its own. The audio effect rows cast the numbers 34 to 45, so the compiler would not notice
// if ParamKind were renumbered.
constexpr KindName kKindNames[] = {
    {"position", ParamKind::Position},
    {"scale", ParamKind::Scale},
    {"gain", ParamKind::Gain},
    {"pitch", ParamKind::Pitch},
    {"falloff", ParamKind::Falloff},
    {"rotation", ParamKind::Rotation},
    {"blend_add", ParamKind::ColourAdd},
    {"blend_multiply", ParamKind::ColourMultiply},
    {"mask", ParamKind::Mask},
    {"subject", ParamKind::Subject},
    {"origin", ParamKind::Origin},
    {"image_speed", ParamKind::ImageSpeed},
    {"image_index", ParamKind::ImageIndex},
    {"image_angle", ParamKind::Rotation},
    {"image_blend", ParamKind::ColourMultiply},
    {"frameSize", ParamKind::FrameSize},
    {"frame_size", ParamKind::FrameSize},
    {"characterSpacing", ParamKind::CharacterSpacing},
    {"character_spacing", ParamKind::CharacterSpacing},
    {"lineSpacing", ParamKind::LineSpacing},
    {"line_spacing", ParamKind::LineSpacing},
    {"paragraphSpacing", ParamKind::ParagraphSpacing},
    {"paragraph_spacing", ParamKind::ParagraphSpacing},
    {"texteffect_thickness", ParamKind::TextThickness},
    {"texteffect_coreColour", ParamKind::CoreColour},
    {"texteffect_glowStart", ParamKind::GlowStart},
    {"texteffect_glowEnd", ParamKind::GlowEnd},
    {"texteffect_glowColour", ParamKind::GlowColour},
    {"texteffect_outlineDist", ParamKind::OutlineDist},
    {"texteffect_outlineColour", ParamKind::OutlineColour},
    {"textEffect_shadowSoftness", ParamKind::ShadowSoftness},
    {"textEffect_shadowOffset", ParamKind::ShadowOffset},
    {"textEffect_shadowColour", ParamKind::ShadowColour},
    {"audioEffect_bus", ParamKind(34)},
    {"audioEffect_bitcrusher", ParamKind(35)},
    {"audioEffect_compressor", ParamKind(36)},
    {"audioEffect_delay", ParamKind(37)},
    {"audioEffect_gain", ParamKind(38)},
    {"audioEffect_hishelf", ParamKind(39)},
    {"audioEffect_hpf2", ParamKind(40)},
    {"audioEffect_loshelf", ParamKind(41)},
    {"audioEffect_lpf2", ParamKind(42)},
    {"audioEffect_peakeq", ParamKind(43)},
    {"audioEffect_reverb1", ParamKind(44)},
    {"audioEffect_tremolo", ParamKind(45)},
};

constexpr float kByte = 255.0f;
constexpr int32_t kColourChannels = 4;

// A disabled track counts as having no keys. EvaluateChannel does not ask this itself;
// EvaluateValue, EvaluateColour and IntegrateChannel do so before they use the points.
bool HasKeys(const CSequenceBaseTrack* p_track) {
  return p_track->IsEnabled() && p_track->keyframeStore != nullptr &&
         p_track->keyframeStore->GetKeyframeCount() > 0;
}

// Channel 0 alpha, 1 red, 2 green, 3 blue of a colour word (red in the low byte); 0 above.
float ColourChannel(uint32_t p_colour, int32_t p_channel) {
  // For 0x80FF4020 channel 0 is 0x80 / 255, about 0.502, channel 1 is 0x20 / 255, about 0.125,
  // channel 2 is 0x40 / 255, about 0.251, and channel 3 is 1.
  constexpr int32_t kShift[kColourChannels] = {24, 0, 8, 16};
  if (p_channel < 0 || p_channel >= kColourChannels) return 0;
  return float((p_colour >> kShift[p_channel]) & 0xFF) / kByte;
}

void AddPoint(std::vector<BakedPoint>& r_points, float p_x, float p_y) {
  r_points.push_back({p_x, p_y});
}

void AppendCurveSamples(CAnimCurve* p_curve, CAnimCurveChannel* p_channel, std::vector<BakedPoint>& r_points,
                        float p_start, float p_span, float p_yscale) {
  if (p_channel->NeedsRebuild()) {
    p_channel->RebuildSamples();
    p_channel->MarkChanged();
  }
  for (const CurveSample& sample : p_channel->Samples())
    AddPoint(r_points, p_start + p_span * sample.x, p_yscale * sample.y);
}

// The key of channel p_channel, else the first key when the track may take it; a key that holds
// no value a parameter track reads (another kind's) counts as none.
CCurveKeyBase* ChannelKey(const KeyframeBase* p_keyframe, int32_t p_channel, bool p_colour) {
  if (CTrackKeyBase** found = p_keyframe->channels->Find(p_channel)) return CurveKeyOf(*found);
  CCurveKeyBase* first = CurveKeyOf(p_keyframe->FirstKey());
  if (first == nullptr || p_colour) return first;
  // One colour word holds all four channels, and a curve can have several, so such a key may serve
  // whichever channel was asked for. A plain number belongs to its own channel, and the others get
  // no point from this keyframe.
  return first->curveIndex != -1 || first->ownCurve != nullptr ? first : nullptr;
}

// Appends this keyframe's points after those already there. BakedPointAtOrBefore needs ascending
// positions, so keyframes have to be baked in frame order. p_end is one frame beyond the
// sequence's length.
void BakeKeyframe(CSequenceBaseTrack* p_track, int32_t p_index, int32_t p_channel, float p_end,
                  std::vector<BakedPoint>& r_points) {
  const IKeyframeStore* store = p_track->keyframeStore;
  const KeyframeBase* keyframe = store->At(p_index);
  const bool colour = p_track->Type() == TrackType::Colour;
  CCurveKeyBase* key = ChannelKey(keyframe, p_channel, colour);
  if (key == nullptr) return;
  const bool last = p_index + 1 == store->GetKeyframeCount();
  const float next = last ? 0.0f : store->At(p_index + 1)->frame;
  const float frame = keyframe->frame;
  if (key->curveIndex == -1 && key->ownCurve == nullptr) {
    // The value as the key's own class holds it.
    float value = 0;
    if (const auto* colour_key = KeyAs<CColorTrackKey>(key))
      value = ColourChannel(colour_key->colour, p_channel);
    else if (const auto* effect_key = KeyAs<CAudioEffectTrackKey>(key))
      value = effect_key->value;
    else
      value = static_cast<CRealTrackKey*>(key)->value;
    AddPoint(r_points, frame, value);
    // A second point ends the hold; a colour track's one frame earlier, except at the end.
    const float earlier = colour ? 1.0f : 0.0f;
    // A value at frame 10 with length 5 gives points at 10 and 15, or 10 and 14 on a colour track.
    // Without the second point an interpolated track would start sliding towards the next key at
    // once. Stretched up to a next key at 20, the hold ends at 20, or at 19 for a colour.
    if (!keyframe->stretch && keyframe->length > 1)
      AddPoint(r_points, frame + keyframe->length - earlier, value);
    else if (keyframe->stretch && last && p_end - frame > 1)
      AddPoint(r_points, p_end, value);
    else if (keyframe->stretch && !last && next > frame + 1)
      AddPoint(r_points, next - earlier, value);
    return;
  }
  // Curves are spread over whole frames: the keyframe's own length, or, when stretched, the
  // distance to the next key or to p_end. A last key at 10 with p_end 61 spans 51 frames.
  float span = std::trunc(keyframe->length);
  if (keyframe->stretch && last) {
    if (p_end <= 0) return;
    span = std::trunc(p_end - frame);
  } else if (keyframe->stretch && next > frame) {
    span = std::trunc(next - frame);
  }
  CAnimCurve* curve = key->Curve();
  if (curve == nullptr) {
    script::DebugConsolePrintf("Could not find anim curve.\n");
    return;
  }
  if (curve->channels.empty()) return;
  // A channel beyond the curve's last one uses that last one, so a curve with a single channel
  // drives channels 0 and 1 alike. The empty test above keeps back() valid.
  CAnimCurveChannel* source = size_t(p_channel) < curve->channels.size() ? curve->channels[size_t(p_channel)]
                                                                         : curve->channels.back();
  // Curve samples on a colour track count in bytes, so 255 becomes 1 and they end up on the same
  // scale as ColourChannel's results.
  if (source != nullptr)
    AppendCurveSamples(curve, source, r_points, frame, span, colour ? 1.0f / kByte : 1.0f);
}

// Re-bakes every channel asked for so far and p_channel.
void Rebake(CSequenceBaseTrack* p_track, int32_t p_channel, float p_length) {
  const auto known = int32_t(p_track->channelSamples.size());
  for (int32_t j = 0; j < std::max(known, p_channel + 1); ++j) {
    // A channel that only exists because the table grew past it is skipped. Channels beyond the
    // table's end are built on the way, so a first request for channel 2 builds 0 and 1 as well.
    if (j < int32_t(p_track->channelSamples.size()) && j != p_channel && !p_track->channelAsked[size_t(j)])
      continue;
    BuildChannelSamples(p_track, j, p_length);
  }
  // One stamp stands for the whole table, so it moves on only after the asked-for channels are
  // rebuilt; with just p_channel rebuilt, the others would keep old points and pass as current.
  if (p_track->keyframeStore != nullptr)
    p_track->changeStamp = std::max(p_track->changeStamp, p_track->keyframeStore->changeStamp);
}

}  // namespace

ParamKind ParameterKindFromName(std::string_view p_name) {
  // The lengths are compared first because strncasecmp stops after p_name's length and would
  // accept a mere beginning such as gai for gain. An empty name therefore matches no row.
  for (const KindName& row : kKindNames)
    if (p_name.size() == std::strlen(row.name) && strncasecmp(p_name.data(), row.name, p_name.size()) == 0)
      return row.kind;
  return ParamKind::None;
}

void BuildChannelSamples(CSequenceBaseTrack* p_track, int32_t p_channel, float p_length) {
  if (p_channel < 0 || !p_track->IsParameterTrack()) return;
  if (size_t(p_channel) >= p_track->channelSamples.size()) {
    p_track->channelSamples.resize(size_t(p_channel) + 1);
    p_track->channelAsked.resize(size_t(p_channel) + 1, false);
  }
  p_track->channelAsked[size_t(p_channel)] = true;
  std::vector<BakedPoint>& points = p_track->channelSamples[size_t(p_channel)];
  // Cleared before the store is tested, so a track that has lost its store ends with no points
  // instead of its former ones.
  points.clear();
  if (p_track->keyframeStore == nullptr) return;
  const float end = p_length + 1;
  for (int32_t i = 0; i < p_track->keyframeStore->GetKeyframeCount(); ++i)
    BakeKeyframe(p_track, i, p_channel, end, points);
}

// Halves the range while points[lo] is at or before the position, or lo is 0. With points at 0,
// 10, 20 and 30 and position 25, mid goes 2, 3, 2 and stops. Of points that share a position the
// last is found. An empty vector also gives 0, so callers must rule that out before indexing.
int32_t BakedPointAtOrBefore(const std::vector<BakedPoint>& p_points, float p_position) {
  const auto count = int32_t(p_points.size());
  int32_t lo = 0, hi = count, mid = count / 2;
  while (mid != lo) {
    if (p_points[size_t(mid)].position <= p_position)
      lo = mid;
    else
      hi = mid;
    mid = (lo + hi) / 2;
  }
  return mid;
}

bool EvaluateChannel(CSequenceBaseTrack* p_track, int32_t p_channel, float p_position, float p_length,
                     float* out_value) {
  if (out_value == nullptr || p_channel < 0 || !p_track->IsParameterTrack()) return false;
  const auto channel = size_t(p_channel);
  bool rebake = channel >= p_track->channelSamples.size() || p_track->channelSamples[channel].empty();
  // The store is asked for changes only when ChangeCounter has moved since this track's last
  // check, which keeps repeated reads cheap.
  if (!rebake && p_track->checkedStamp < ChangeCounter()) {
    rebake =
        p_track->keyframeStore != nullptr && p_track->keyframeStore->HasChangedSince(p_track->changeStamp);
    p_track->checkedStamp = ChangeCounter();
  }
  if (rebake) Rebake(p_track, p_channel, p_length);
  // Taken after Rebake, which may resize channelSamples and so move the vectors it holds.
  const std::vector<BakedPoint>& points = p_track->channelSamples[channel];
  if (p_track->Type() == TrackType::AudioEffect)
    return ReadAudioEffectChannel(p_track, p_channel, p_position, points, out_value);
  if (points.empty()) return false;
  if (p_position < points.front().position) {
    *out_value = points.front().value;
    return true;
  }
  if (p_position > points.back().position) {
    *out_value = points.back().value;
    return true;
  }
  const auto count = int32_t(points.size());
  const int32_t mid = BakedPointAtOrBefore(points, p_position);
  const BakedPoint& at = points[size_t(mid)];
  // Between (10, 1) and (20, 3), position 12.5 gives t 0.25 and the value 1.5. At the last point
  // there is nothing to blend with, so its value stands.
  if (p_track->interpolation != 0 && mid + 1 < count) {
    const BakedPoint& next = points[size_t(mid) + 1];
    const float t =
        next.position > at.position ? (p_position - at.position) / (next.position - at.position) : 0.0f;
    *out_value = (1 - t) * at.value + t * next.value;
  } else {
    *out_value = at.value;
  }
  return true;
}

bool EvaluateColour(CSequenceBaseTrack* p_track, float p_position, float p_length, uint32_t* out_colour) {
  if (p_track->Type() != TrackType::Colour || !HasKeys(p_track)) return false;
  std::array<float, kColourChannels> values{1, 1, 1, 1};
  for (int32_t c = 0; c < kColourChannels; ++c)
    if (!EvaluateChannel(p_track, c, p_position, p_length, &values[size_t(c)])) return false;
  // Truncates, so 0.5 gives 127. A NaN, a negative result or one of 255 and above gives 0xFF
  // before the conversion, which is undefined in C++ for values uint32_t cannot hold. The shifts
  // below mirror those of ColourChannel.
  auto byte = [](float p_value) {
    const float scaled = std::trunc(p_value * kByte);
    return scaled >= kByte || scaled < 0 || !(scaled == scaled) ? 0xFFu : uint32_t(scaled);
  };
  *out_colour = byte(values[0]) << 24 | byte(values[3]) << 16 | byte(values[2]) << 8 | byte(values[1]);
  return true;
}

bool EvaluateValue(CSequenceBaseTrack* p_track, int32_t p_channel, float p_position, float p_length,
                   float* out_value) {
  if (p_track->Type() == TrackType::Colour) {
    uint32_t colour = 0;
    if (!EvaluateColour(p_track, p_position, p_length, &colour)) return false;
    *out_value = float(colour);
    return true;
  }
  if (!p_track->IsParameterTrack() || !HasKeys(p_track)) return false;
  return EvaluateChannel(p_track, p_channel, p_position, p_length, out_value);
}

namespace {

CSequenceBaseTrack* LinkEnd(CSequenceBaseTrack* p_track) {
  CSequenceBaseTrack* track = p_track;
  // Links can form a loop that does not contain the starting track, such as A to B to C to B; the
  // comparison with p_track misses that one, so the step limit ends it.
  for (int32_t steps = 0; steps < kMaxLinkChain; ++steps) {
    CSequenceBaseTrack* next = track->GetLinkedTrack();
    if (next == nullptr || next == p_track) break;
    track = next;
  }
  return track;
}

}  // namespace

bool GetLinkedParameterValue(CSequenceBaseTrack* p_track, int32_t p_channel, float p_position, float p_length,
                             float* out_value) {
  // The end of the chain alone decides type, enabled state and keys; position and length stay the
  // caller's.
  return EvaluateValue(LinkEnd(p_track), p_channel, p_position, p_length, out_value);
}

bool GetLinkedColourValue(CSequenceBaseTrack* p_track, float p_position, float p_length,
                          uint32_t* out_colour) {
  return EvaluateColour(LinkEnd(p_track), p_position, p_length, out_colour);
}

bool IntegrateChannel(CSequenceBaseTrack* p_track, int32_t p_channel, float p_from, float p_to,
                      float* out_area) {
  // Reads the points as they stand and never bakes, so a channel must have been evaluated or built
  // before.
  if (out_area == nullptr || !HasKeys(p_track) || p_channel < 0 ||
      size_t(p_channel) >= p_track->channelSamples.size())
    return false;
  const std::vector<BakedPoint>& points = p_track->channelSamples[size_t(p_channel)];
  if (points.empty()) return false;
  const float a = p_from, b = p_to;
  if (!(b - a > 0)) {
    *out_area = 0;
    return true;
  }
  if (points.size() == 1) {
    *out_area = (b - a) * points[0].value;
    return true;
  }
  float area = std::max(0.0f, (std::min(points[0].position, b) - a) * points[0].value);
  size_t i = 0;
  for (; i + 1 < points.size() && b > points[i].position; ++i) {
    const BakedPoint &p = points[i], &q = points[i + 1];
    const float width = std::min(q.position, b) - std::max(a, p.position);
    // Also leaves out two points at one position, for which the slope would divide by zero.
    if (!(width > 0)) continue;
    if (p_track->interpolation == 1) {
      // The area of a trapezoid: from (10, 1) to (20, 3) between 12 and 16, slope is 0.2, start
      // 1.4 and width 4, which adds 1.6 + 5.6 = 7.2.
      const float slope = (q.value - p.value) / (q.position - p.position);
      const float start = p.value + slope * std::max(0.0f, a - p.position);
      area += slope / 2 * width * width + start * width;
    } else {
      area += width * p.value;
    }
  }
  const BakedPoint& reached = points[i];
  // Only true when the loop ran out of points; the last value is then held up to b.
  if (b > reached.position) area += std::max(0.0f, (b - std::max(a, reached.position)) * reached.value);
  *out_area = std::max(0.0f, area);
  return true;
}

float EvaluateFramesAt(CSequenceBaseTrack* p_track, float p_position) {
  const IKeyframeStore* store = p_track->keyframeStore;
  if (store == nullptr) return -1;
  // The span search without the end-of-sequence case: an end that no position equals.
  const int32_t r = store->GetKeyframeIndexAt(p_position, -kOpenSpanLength);
  auto value = [&](int32_t p_index, float* out) {
    if (p_index < 0 || p_index >= store->GetKeyframeCount()) return false;
    const auto* key = store->At(p_index)->FirstKeyAs<CSpriteFramesTrackKey>();
    if (key == nullptr) return false;
    *out = float(key->imageIndex);
    return true;
  };
  float vr = 0, vq = 0;
  const bool has_r = value(r, &vr);
  const bool has_q = r >= 0 && value(r + 1, &vq);
  // With image 2 at frame 0 and image 3 at frame 4, position 1 gives 2.25.
  if (has_r && has_q) {
    const float from = store->At(r)->frame, to = store->At(r + 1)->frame;
    return vr + (p_position - from) / (to - from) * (vq - vr);
  }
  // With no following frame key, the value climbs by one over the key's own length, taken as 1
  // when it is 0: image 7 at frame 10 with length 4 gives 7.25 at position 11.
  if (has_r) {
    const KeyframeBase* keyframe = store->At(r);
    const float end = keyframe->frame + (keyframe->length != 0 ? keyframe->length : 1.0f);
    return vr + (p_position - keyframe->frame) / (end - keyframe->frame);
  }
  if (has_q) return vq;
  return -1;
}

IKeyframeStore* SpriteFramesStore(const CSequence* p_sequence) {
  CSequenceBaseTrack* track = p_sequence != nullptr ? p_sequence->FirstTrack() : nullptr;
  if (track == nullptr || track->Type() != TrackType::SpriteFrames) return nullptr;
  IKeyframeStore* store = track->GetKeyframeStore();
  return store != nullptr && store->GetKeyframeCount() > 0 ? store : nullptr;
}

float SpriteFrameAt(const CSequence* p_sequence, float p_position) {
  CSequenceBaseTrack* track = p_sequence != nullptr ? p_sequence->FirstTrack() : nullptr;
  if (track == nullptr || track->Type() != TrackType::SpriteFrames) return -1;
  return EvaluateFramesAt(track, p_position);
}

}  // namespace sequence
