// The evaluation of graphic, instance, particle, sequence and text tracks, and the frames of
// frame sequences they read.
#include "runner/sequence/Sequence_Eval_Kinds.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "runner/sequence/Sequence_Events.h"
#include "runner/sequence/Sequence_Manager.h"

namespace sequence {

namespace {

// An instance with this flag is placed by its track whatever changed.
constexpr uint32_t kInstanceAlwaysPlaced = 0x2000000;
constexpr float kRadiansToDegrees = 57.2957763671875f;
constexpr float kMirrorTolerance = 0.0001f;
constexpr float kColourByte = 255.0f;
constexpr uint32_t kWhite = 0xFFFFFF;

bool HasBit(uint64_t p_flags, ParamKind p_kind) {
  return (p_flags & ParamBit(p_kind)) != 0;
}

// Whether the whole number of lengths in p_position is odd; a quotient that is not finite or does
// not fit 32 bits counts as even.
bool OddLengths(float p_position, float p_length) {
  const double quotient = double(p_position) / double(p_length);
  if (!std::isfinite(quotient) || std::fabs(quotient) >= double(std::numeric_limits<int32_t>::max()))
    return false;
  return (int32_t(quotient) & 1) != 0;
}

// Calls p_visit(key) for every key of p_keyframe in slot order, the key on the evaluation stack.
template <class Visit>
void ForEachKeyOf(const KeyframeBase* p_keyframe, Visit&& p_visit) {
  for (uint32_t slot = 0; slot < p_keyframe->channels->Size(); ++slot) {
    const ChannelMap::Entry* entry = p_keyframe->channels->EntryAt(slot);
    if (entry == nullptr || entry->value == nullptr) continue;
    EvalStackScope key_scope(entry->value);
    p_visit(entry->value);
  }
}

// --- Instance tracks ------------------------------------------------------------------------------

// The angle, scales and position of a world transform, as an instance holds them.
struct Placement {
  float degrees, xscale, yscale, x, y;
};

Placement Decompose(const Matrix44& p_world, float p_node_rotation) {
  const auto& m = p_world.m;
  Placement placed{std::atan2(m[1], m[0]) * -kRadiansToDegrees, std::sqrt(m[0] * m[0] + m[1] * m[1]),
                   std::sqrt(m[4] * m[4] + m[5] * m[5]), m[12], m[13]};
  // A mirrored transform: the flip goes into the x scale when the angle came out turned half
  // round from the node's own, else into the y scale.
  if (m[5] * m[0] - m[4] * m[1] < 0) {
    if (std::fabs(placed.degrees - p_node_rotation) > kMirrorTolerance) {
      placed.degrees -= 180;
      placed.xscale = -placed.xscale;
    } else {
      placed.yscale = -placed.yscale;
    }
  }
  return placed;
}

// What the current keyframe's instance takes from the node and the element.
TrackInstanceDrive InstanceDrive(const EvalContext& p_context, const TrackEvalNode& p_node,
                                 const TrackInstanceView& p_view, const Placement& p_placed) {
  const SequenceElementView& element = *p_context.element;
  const uint64_t values = p_node.valueFlags;
  const uint64_t asked = values | (element.changed != nullptr ? *element.changed : 0);
  TrackInstanceDrive drive;
  drive.position = (p_view.flags & kInstanceAlwaysPlaced) != 0 || HasBit(asked, ParamKind::Position) ||
                   element.layer_x != 0 || element.layer_y != 0;
  drive.x = p_placed.x;
  drive.y = p_placed.y;
  drive.angle = HasBit(asked, ParamKind::Rotation);
  drive.degrees = p_placed.degrees;
  drive.scale = HasBit(asked, ParamKind::Scale);
  drive.xscale = p_placed.xscale;
  drive.yscale = p_placed.yscale;
  const bool white = (element.blend & kWhite) == kWhite;
  drive.colour = HasBit(values, ParamKind::ColourMultiply) || !white || element.alpha != 1;
  if (drive.colour) {
    uint32_t blend = 0;
    for (uint32_t channel = 0; channel < 3; ++channel) {
      const float tint = white ? 1.0f : float((element.blend >> (8 * channel)) & 0xFF) / kColourByte;
      blend |= ColourLowByte(p_node.colourMultiply[channel] * tint * kColourByte) << (8 * channel);
    }
    drive.blend = blend;
    drive.alpha = element.alpha * p_node.colourMultiply[3];
  }
  drive.image_speed = HasBit(values, ParamKind::ImageSpeed);
  drive.speed = p_node.imageSpeed;
  if (HasBit(values, ParamKind::ImageIndex)) {
    drive.image_index = true;
    drive.index = p_node.imageIndex;
    return drive;
  }
  ISequenceWorld::SpriteView sprite;
  if (!drive.image_speed || p_node.imageFramePosition < 0 ||
      !SequenceWorld().FindSprite(p_view.sprite_index, &sprite) || sprite.frames == nullptr)
    return drive;
  const CSequence* frames = sprite.frames;
  const double ratio = FrameSequenceRatio(frames, p_context.sequence, SequenceWorld().TargetFps());
  const float position = WrapIntoSequence(frames, float(double(p_node.imageFramePosition) * ratio), nullptr);
  const CSequenceBaseTrack* first = frames->FirstTrack();
  if (first != nullptr && first->Type() == TrackType::SpriteFrames && first->GetKeyframeStore() != nullptr) {
    drive.image_index = true;
    drive.index = FrameOfFrameSequence(frames, position);
  }
  return drive;
}

// --- Sequence tracks ------------------------------------------------------------------------------

// Calls p_visit(keyframe, nested sequence, span) for every keyframe of a sequence track that the
// step passed or that holds the head, in index order, when its span covers the head truncated to
// a whole frame and the sequence its key names exists and is not already on the way here (a
// sequence that reaches itself stops there). The keyframe, its key and the nested sequence are
// on the evaluation stack during the visit.
template <class Visit>
void ForEachEnteredSequence(const EvalContext& p_context, CSequenceBaseTrack* p_track, Visit&& p_visit) {
  const CSequence* played = p_context.sequence;
  IKeyframeStore* store = p_track->ResolveTrackKeyframeStore();
  if (store == nullptr || played == nullptr) return;
  const float direction = played->playbackSpeed < 0 ? -p_context.direction : p_context.direction;
  StepRanges ranges;
  (void)store->GetKeyframeRangesForStep(played->loopmode, std::fabs(played->playbackSpeed), played->length,
                                        p_context.last_head, p_context.head, direction, &ranges, false,
                                        false);
  // The keyframes passed, whichever way the head went, and the one holding the head (a keyframe
  // that starts exactly at a head moving forwards is not among those passed).
  int32_t low = store->GetKeyframeIndexAt(p_context.head, played->length);
  int32_t high = low;
  for (size_t r = 0; r < ranges.starts.size(); ++r) {
    if (ranges.starts[r] < 0) continue;
    const int32_t a = std::min(ranges.starts[r], ranges.ends[r]);
    const int32_t b = std::max(ranges.starts[r], ranges.ends[r]);
    low = low < 0 ? a : std::min(low, a);
    high = std::max(high, b);
  }
  if (low < 0) return;
  const float whole_head = std::trunc(p_context.head);
  for (int32_t i = low; i <= high; ++i) {
    KeyframeBase* keyframe = store->At(i);
    auto* key = keyframe->FirstKeyAs<CSequenceTrackKey>();
    CSequence* nested = key != nullptr ? Sequences().GetSequence(key->sequence) : nullptr;
    if (nested == nullptr || SequenceEvalStackHolds(nested)) continue;
    const bool last = i + 1 == store->GetKeyframeCount();
    const float span = !keyframe->stretch
                           ? keyframe->length
                           : (last ? played->length : store->At(i + 1)->frame) - keyframe->frame;
    if (!(keyframe->frame <= whole_head && whole_head < keyframe->frame + span)) continue;
    EvalStackScope keyframe_scope(keyframe);
    EvalStackScope key_scope(key);
    EvalStackScope sequence_scope(nested);
    p_visit(*keyframe, nested, span);
  }
}

}  // namespace

// --- Frame sequences ----------------------------------------------------------------------------

double FrameSequenceRatio(const CSequence* p_frames, const CSequence* p_played, double p_fps) {
  const double played_speed = double(p_played->playbackSpeed);
  if (p_frames->playbackSpeedType == 0) return double(p_frames->playbackSpeed) / played_speed;
  return double(p_frames->playbackSpeed) * (p_fps / played_speed);
}

float WrapIntoSequence(const CSequence* p_target, float p_position, float* r_direction) {
  const float length = p_target->length;
  float position = p_position;
  switch (LoopMode(p_target->loopmode)) {
    case LoopMode::Once:
      return position <= 0 ? 0.0f : std::min(length, position);
    case LoopMode::Loop:
      return position < 0 || position >= length ? WrapFloat(position, length) : position;
    case LoopMode::PingPong: {
      if (!(position < 0 || position >= length)) return position;
      if (position < 0) position = -position;
      const bool reflected = OddLengths(position, length);
      position = WrapFloat(position, length);
      if (reflected) position = length - position;
      if (r_direction != nullptr) *r_direction = reflected ? -1.0f : 1.0f;
      return position;
    }
  }
  return position;  // any other mode leaves it alone
}

float FrameOfFrameSequence(const CSequence* p_frames, float p_position) {
  CSequenceBaseTrack* first = p_frames->FirstTrack();
  if (first == nullptr || first->Type() != TrackType::SpriteFrames) return -1;
  const IKeyframeStore* store = first->GetKeyframeStore();
  const int32_t at = store != nullptr ? store->GetKeyframeIndexAt(p_position, p_frames->length) : -1;
  const auto* key = at >= 0 ? store->At(at)->FirstKeyAs<CSpriteFramesTrackKey>() : nullptr;
  return key != nullptr ? float(key->imageIndex) : -1.0f;
}

// --- Graphic tracks -----------------------------------------------------------------------------

void EvaluateGraphicTrack(const EvalContext& p_context, CSequenceBaseTrack* p_track, TrackEvalNode* p_node,
                          bool p_changed) {
  p_node->spriteIndex = -1;
  IKeyframeStore* store = p_track->ResolveTrackKeyframeStore();
  const int32_t at =
      store != nullptr ? store->GetKeyframeIndexAt(p_context.head, p_context.sequence->length) : -1;
  const auto* key = at >= 0 ? store->At(at)->FirstKeyAs<CGraphicTrackKey>() : nullptr;
  ISequenceWorld& world = SequenceWorld();
  ISequenceWorld::SpriteView sprite;
  if (key == nullptr || !world.FindSprite(key->spriteIndex, &sprite)) return;
  p_node->spriteIndex = key->spriteIndex;
  // Added once each time the parameters were applied again (they reset the origin); added at
  // every evaluation it would grow while the head stands still.
  if (p_changed) {
    if (!(p_node->scriptFlags & kScriptXOrigin)) p_node->xorigin += float(sprite.x_origin);
    if (!(p_node->scriptFlags & kScriptYOrigin)) p_node->yorigin += float(sprite.y_origin);
  }
  const CSequence* frames = sprite.frames;
  if (frames == nullptr || (p_node->scriptFlags & kScriptImageIndex) || sprite.frame_count <= 1) return;
  const int32_t current = store->GetKeyframeIndexAt(p_context.head, frames->length);
  if (current < 0) return;
  const KeyframeBase* keyframe = store->At(current);
  float position = std::min(std::max(p_context.head, keyframe->frame),
                            keyframe->frame + store->GetKeyframeLength(current, frames->length)) -
                   keyframe->frame;
  const double fps = world.TargetFps();
  const double ratio = FrameSequenceRatio(frames, p_context.sequence, fps);
  const bool animated = (p_node->scriptFlags & kScriptImageSpeed) && p_node->imageFramePosition >= 0;
  position = float((animated ? double(p_node->imageFramePosition) : double(position)) * ratio);
  position = WrapIntoSequence(frames, position, nullptr);
  if (frames->FirstTrack() != nullptr && frames->FirstTrack()->Type() == TrackType::SpriteFrames)
    QueueSpriteMessageEvents(frames, p_context.instance->id, fps, frames->playbackSpeed, p_context.direction,
                             p_context.last_head, position);
}

// --- Instance tracks ------------------------------------------------------------------------------

void EvaluateInstanceTrack(const EvalContext& p_context, CSequenceBaseTrack* p_track, TrackEvalNode* p_node,
                           const Matrix44& p_world) {
  p_node->instanceID = kNoTrackInstance;
  IKeyframeStore* store = p_track->ResolveTrackKeyframeStore();
  if (store == nullptr) return;
  const Placement placed = Decompose(p_world, p_node->rotation);
  const int32_t current = store->GetKeyframeIndexAt(p_context.head, p_context.sequence->length);
  ISequenceWorld& world = SequenceWorld();
  SequenceInstanceMap& instances = p_context.instance->instance_map;
  // Every key is visited, so that the instances of keyframes no longer current are hidden.
  for (int32_t i = 0; i < store->GetKeyframeCount(); ++i) {
    const KeyframeBase* keyframe = store->At(i);
    EvalStackScope keyframe_scope(keyframe);
    ForEachKeyOf(keyframe, [&](CTrackKeyBase*) {
      const int32_t slot = instances.Find(SequenceEvalStackPath());
      if (slot < 0) return;
      const int32_t id = instances.At(slot).value.instance;
      TrackInstanceView view;
      if (id < 0 || !world.HoldTrackInstance(id, p_context.instance, i == current, &view) || i != current)
        return;
      p_node->instanceID = id;
      world.DriveTrackInstance(id, InstanceDrive(p_context, *p_node, view, placed));
    });
  }
}

// --- Particle tracks ------------------------------------------------------------------------------

void EvaluateParticleTrack(const EvalContext& p_context, CSequenceBaseTrack* p_track, TrackEvalNode* p_node,
                           const Matrix44& p_world) {
  p_node->particleSystemID = -1;
  IKeyframeStore* store = p_track->ResolveTrackKeyframeStore();
  const int32_t at =
      store != nullptr ? store->GetKeyframeIndexAt(p_context.head, p_context.sequence->length) : -1;
  auto* key = at >= 0 ? store->At(at)->FirstKeyAs<CParticleTrackKey>() : nullptr;
  // The track once more: a particle system's path ends with its track twice.
  EvalStackScope track_scope(p_track);
  ISequenceWorld& world = SequenceWorld();
  SequenceParticleMap& systems = p_context.instance->particle_map;
  const SequenceEvalPath& path = SequenceEvalStackPath();
  int32_t slot = systems.Find(path);
  if (slot >= 0) {
    ParticleEntry& entry = systems.At(slot).value;
    // Another keyframe, or none: the system of the last one goes.
    if (entry.system != -1 && entry.key != key) {
      world.DestroyParticleSystem(entry.system);
      entry.system = -1;
    }
  }
  if (key == nullptr || key->particleSystemIndex == -1) return;
  if (slot < 0) {
    systems.Insert(path, ParticleEntry{});
    slot = systems.Find(path);
  }
  ParticleEntry& entry = systems.At(slot).value;
  if (entry.system == -1) entry.system = world.CreateParticleSystem(key->particleSystemIndex);
  entry.key = key;
  if (entry.system == -1) return;  // tried again at the next evaluation
  p_node->particleSystemID = entry.system;
  world.StepParticleSystem(entry.system, p_world, p_context.instance->wrappedThisStep);
}

// --- Sequence tracks ------------------------------------------------------------------------------

void EvaluateSequenceTrackOrigins(const EvalContext& p_context, CSequenceBaseTrack* p_track,
                                  TrackEvalNode* p_node, bool p_changed) {
  p_node->sequenceID = -1;
  p_node->nestedSequence = nullptr;
  ForEachEnteredSequence(p_context, p_track, [&](const KeyframeBase&, CSequence* p_nested, float) {
    // Once each time the parameters were applied again, as a graphic track's sprite origin.
    if (!p_changed) return;
    if (!(p_node->scriptFlags & kScriptXOrigin)) p_node->xorigin += p_nested->xorigin;
    if (!(p_node->scriptFlags & kScriptYOrigin)) p_node->yorigin += p_nested->yorigin;
  });
}

void EvaluateSequenceTrack(const EvalContext& p_context, CSequenceBaseTrack* p_track, TrackEvalNode* p_node,
                           const Matrix44& p_world, bool p_changed) {
  p_node->sequenceID = -1;
  p_node->nestedSequence = nullptr;
  const CSequence* played = p_context.sequence;
  ForEachEnteredSequence(
      p_context, p_track, [&](const KeyframeBase& p_keyframe, CSequence* p_nested, float p_span) {
        p_node->sequenceID = p_nested->index;
        p_node->nestedSequence = p_nested;
        script::GCWriteBarrier(p_node, p_nested);
        const float start = p_keyframe.frame, end = p_keyframe.frame + p_span;
        float head = std::min(std::max(p_context.head, start), end) - start;
        float last_head = std::min(std::max(p_context.last_head, start), end) - start;
        float scale = 1;
        if (played->playbackSpeed != 0)
          scale = played->playbackSpeedType == 0 ? p_nested->playbackSpeed / played->playbackSpeed
                                                 : p_nested->playbackSpeed;
        head *= scale;
        last_head *= scale;
        float direction = p_context.last_head > p_context.head ? -1.0f : 1.0f;
        head = WrapIntoSequence(p_nested, head, &direction);
        const EvalContext nested{p_context.element, p_nested, p_context.instance, head, last_head, direction};
        EvaluateTracks(nested, &p_node->firstChildNode, p_node, p_world, p_track, p_nested->firstTrack,
                       p_changed);
      });
}

// --- Text tracks ----------------------------------------------------------------------------------

void EvaluateTextTrack(const EvalContext& p_context, CSequenceBaseTrack* p_track, TrackEvalNode* p_node) {
  IKeyframeStore* store = p_track->ResolveTrackKeyframeStore();
  if (store == nullptr || store->GetKeyframeIndexAt(p_context.head, p_context.sequence->length) < 0) return;
  TextEffects& text = p_node->textEffects;
  text.effectsEnabled = false;
  const uint64_t values = p_node->valueFlags;
  constexpr uint64_t kTextEffectBits = ((uint64_t{1} << 34) - 1) & ~((uint64_t{1} << 24) - 1);
  if ((values & kTextEffectBits) == 0) return;
  auto on = [&](ParamKind p_kind) { return HasBit(values, p_kind); };
  text.effectsEnabled =
      (on(ParamKind::TextThickness) && text.thickness != 0) ||
      (on(ParamKind::CoreColour) && ((text.coreColour & kWhite) != kWhite || text.coreAlpha != 1));
  text.glowEnabled =
      (on(ParamKind::GlowStart) && text.glowStart != 0) || (on(ParamKind::GlowEnd) && text.glowEnd != 0);
  text.outlineEnabled = on(ParamKind::OutlineDist) && text.outlineDist != 0;
  text.dropShadowEnabled =
      (on(ParamKind::ShadowSoftness) && text.shadowSoftness != 0) ||
      (on(ParamKind::ShadowOffset) && (text.shadowOffsetX != 0 || text.shadowOffsetY != 0));
  text.effectsEnabled =
      text.effectsEnabled || text.glowEnabled || text.outlineEnabled || text.dropShadowEnabled;
}

}  // namespace sequence
