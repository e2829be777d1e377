// Track evaluation: the walk over a track list into its node list, the parameter application
// and the combination of a node with its parent's values.
#include "runner/sequence/Sequence_Eval.h"

#include <algorithm>

#include "runner/sequence/Sequence_Eval_Kinds.h"
#include "runner/sequence/Sequence_Faces.h"
#include "runner/sequence/Sequence_Manager.h"

namespace sequence {

namespace {

// A colour word's components (red in the low byte) divided by 255, as red, green, blue, alpha.
std::array<float, 4> ColourComponents(uint32_t p_colour) {
  // 0x80FF0000 gives red 0, green 0, blue 1 and alpha 128/255, about 0.502.
  constexpr float kByte = 255.0f;
  return {float(p_colour & 0xFF) / kByte, float((p_colour >> 8) & 0xFF) / kByte,
          float((p_colour >> 16) & 0xFF) / kByte, float(p_colour >> 24) / kByte};
}

// Combines a changed node with its parent's values: what only the parent set is copied, what
// both set is multiplied (or added).
void CombineWithParent(TrackEvalNode* p_node, const TrackEvalNode* p_parent,
                       const CSequenceBaseTrack* p_parent_track) {
  // Bit 0 of the parent track's traits turns this shift off. Otherwise the child's matrix is moved
  // by the parent's origin before the parent's world transform is applied to it in EvaluateTracks.
  if ((p_parent_track == nullptr || (p_parent_track->traits & 1) == 0))
    p_node->matrix = p_node->matrix * Matrix44::Translation(p_parent->xorigin, p_parent->yorigin);
  // Must be taken before the next line merges the flags: afterwards no bit would be the parent's
  // alone, and nothing would be copied.
  const uint64_t only = p_parent->valueFlags & ~p_node->valueFlags;
  p_node->valueFlags |= p_parent->valueFlags;
  // The second branch tests the merged flags, so a value set by the node alone goes through it
  // too. With a parent gain of 0.5, a node's own gain of 0.8 becomes 0.4, while a node without a
  // gain of its own gets 0.5. The result overwrites the node's field, so the node's own value has
  // to be applied afresh before it is combined again.
  auto combine = [&](ParamKind p_kind, float& r_value, float p_parent_value, bool p_add) {
    if (only & ParamBit(p_kind))
      r_value = p_parent_value;
    else if (p_node->valueFlags & ParamBit(p_kind))
      r_value = p_add ? r_value + p_parent_value : r_value * p_parent_value;
  };
  for (size_t i = 0; i < 4; ++i) {
    combine(ParamKind::ColourMultiply, p_node->colourMultiply[i], p_parent->colourMultiply[i], false);
    combine(ParamKind::ColourAdd, p_node->colourAdd[i], p_parent->colourAdd[i], true);
  }
  combine(ParamKind::Gain, p_node->gain, p_parent->gain, false);
  combine(ParamKind::Pitch, p_node->pitch, p_parent->pitch, false);
  combine(ParamKind::Falloff, p_node->falloffRef, p_parent->falloffRef, false);
  combine(ParamKind::Falloff, p_node->falloffMax, p_parent->falloffMax, false);
  combine(ParamKind::Falloff, p_node->falloffFactor, p_parent->falloffFactor, false);
  combine(ParamKind::ImageSpeed, p_node->imageSpeed, p_parent->imageSpeed, false);
  combine(ParamKind::ImageIndex, p_node->imageIndex, p_parent->imageIndex, true);
}

// Reads one or more real channels of p_sub into p_fields (left as they are where it has none).
void ReadReals(CSequenceBaseTrack* p_sub, float p_head, float p_length,
               std::initializer_list<float*> p_fields) {
  // Channels are numbered by the order of the fields, so for falloff channel 0 is the reference, 1
  // the maximum and 2 the factor. An empty channel does not stop the ones after it.
  int32_t channel = 0;
  for (float* field : p_fields) (void)GetLinkedParameterValue(p_sub, channel++, p_head, p_length, field);
}

void ReadColour(CSequenceBaseTrack* p_sub, float p_head, float p_length, uint32_t p_start,
                uint32_t* r_colour) {
  // Read into a local, so *r_colour changes only when the track gives a colour.
  uint32_t colour = p_start;
  if (GetLinkedColourValue(p_sub, p_head, p_length, &colour)) *r_colour = colour;
}

// The frames an animated image speed advanced since the current keyframe of the evaluated track
// began; -1 when there is none.
float ImageFramePosition(CSequenceBaseTrack* p_track, CSequenceBaseTrack* p_speed, float p_head,
                         float p_length) {
  if (p_track->Type() != TrackType::Graphic && p_track->Type() != TrackType::Instance) return -1;
  IKeyframeStore* store = p_track->ResolveTrackKeyframeStore();
  // A missing store gives -1 as well, and the test of index below then returns before store is
  // used.
  const int32_t index = store != nullptr ? store->GetKeyframeIndexAt(p_head, p_length) : -1;
  float area = -1;
  // A constant speed of 2, a keyframe starting at frame 10 and the head at 16 give an area of 12
  // image frames.
  if (index < 0 || !IntegrateChannel(p_speed, 0, store->At(index)->frame, p_head, &area)) return -1;
  return area;
}

// Applies one parameter sub-track of kind p_kind to p_node.
void ApplyParameter(CSequenceBaseTrack* p_track, CSequenceBaseTrack* p_sub, ParamKind p_kind, float p_head,
                    float p_length, TrackEvalNode* p_node) {
  const TrackType type = p_sub->Type();
  const bool is_real = type == TrackType::Real;
  const bool has_value = is_real || type == TrackType::Colour || type == TrackType::AudioEffect;
  TextEffects& text = p_node->textEffects;
  // Starts from the present colour, so a track without a value keeps it. The alpha is always taken
  // again from the top byte: 0x80 gives about 0.502.
  auto colour_field = [&](uint32_t* r_colour, float* r_alpha) {
    if (type != TrackType::Colour) return false;
    ReadColour(p_sub, p_head, p_length, *r_colour, r_colour);
    *r_alpha = float(*r_colour >> 24) / 255.0f;
    return true;
  };
  // Returns whether the track's type fits the kind, not whether a value was found. A fitting track
  // with empty channels therefore still sets its value bit below, and the fields keep what they
  // held.
  auto reals = [&](bool p_accepts, std::initializer_list<float*> p_fields) {
    if (p_accepts) ReadReals(p_sub, p_head, p_length, p_fields);
    return p_accepts;
  };
  bool applied = true;
  switch (p_kind) {
    case ParamKind::Gain:
      applied = reals(is_real, {&p_node->gain});
      break;
    case ParamKind::Pitch:
      applied = reals(is_real, {&p_node->pitch});
      break;
    case ParamKind::Falloff:
      applied = reals(is_real, {&p_node->falloffRef, &p_node->falloffMax, &p_node->falloffFactor});
      break;
    case ParamKind::Rotation:
      applied = reals(has_value, {&p_node->rotation});
      break;
    case ParamKind::ColourAdd:
    case ParamKind::ColourMultiply: {
      if (!has_value) return;
      const bool multiply = p_kind == ParamKind::ColourMultiply;
      // The neutral colour of each operation, white with full alpha for multiply and zero for add.
      // A track without a value thus resets the field instead of leaving the last combined colour
      // in it.
      uint32_t colour = multiply ? 0xFFFFFFFFu : 0;
      ReadColour(p_sub, p_head, p_length, colour, &colour);
      (multiply ? p_node->colourMultiply : p_node->colourAdd) = ColourComponents(colour);
      break;
    }
    case ParamKind::Position:
      applied = reals(has_value, {&p_node->posx, &p_node->posy});
      break;
    case ParamKind::Scale:
      applied = reals(has_value, {&p_node->scalex, &p_node->scaley});
      break;
    case ParamKind::Origin:
      applied = reals(has_value, {&p_node->xorigin, &p_node->yorigin});
      break;
    case ParamKind::ImageSpeed:
      if (!is_real) return;
      ReadReals(p_sub, p_head, p_length, {&p_node->imageSpeed});
      // CombineWithParent merges the parent's value flags into the node but not its script flags,
      // so this bit still tells that the node has an image speed track of its own.
      p_node->scriptFlags |= kScriptImageSpeed;
      p_node->imageFramePosition = ImageFramePosition(p_track, p_sub, p_head, p_length);
      break;
    case ParamKind::ImageIndex:
      if (!is_real) return;
      ReadReals(p_sub, p_head, p_length, {&p_node->imageIndex});
      p_node->scriptFlags |= kScriptImageIndex;
      break;
    case ParamKind::FrameSize:
      applied = reals(is_real, {&p_node->frameSizeX, &p_node->frameSizeY});
      break;
    case ParamKind::CharacterSpacing:
      applied = reals(is_real, {&p_node->characterSpacing});
      break;
    case ParamKind::LineSpacing:
      applied = reals(is_real, {&p_node->lineSpacing});
      break;
    case ParamKind::ParagraphSpacing:
      applied = reals(is_real, {&p_node->paragraphSpacing});
      break;
    case ParamKind::TextThickness:
      applied = reals(is_real, {&text.thickness});
      break;
    case ParamKind::CoreColour:
      applied = colour_field(&text.coreColour, &text.coreAlpha);
      break;
    case ParamKind::GlowColour:
      applied = colour_field(&text.glowColour, &text.glowAlpha);
      break;
    case ParamKind::OutlineColour:
      applied = colour_field(&text.outlineColour, &text.outlineAlpha);
      break;
    case ParamKind::ShadowColour:
      applied = colour_field(&text.shadowColour, &text.shadowAlpha);
      break;
    case ParamKind::GlowStart:
      applied = reals(is_real, {&text.glowStart});
      break;
    case ParamKind::GlowEnd:
      applied = reals(is_real, {&text.glowEnd});
      break;
    case ParamKind::OutlineDist:
      applied = reals(is_real, {&text.outlineDist});
      break;
    case ParamKind::ShadowSoftness:
      applied = reals(is_real, {&text.shadowSoftness});
      break;
    case ParamKind::ShadowOffset:
      applied = reals(is_real, {&text.shadowOffsetX, &text.shadowOffsetY});
      break;
    // Kinds without a case, such as Mask and Subject, also end here and leave the node as it was.
    default:
      // The audio kinds act on the track's bus and effects, and set no value bit.
      if (type == TrackType::AudioEffect && p_kind >= ParamKind::AudioBus &&
          p_kind <= ParamKind::AudioEffectLast)
        ApplyAudioEffectParameter(p_track, p_sub, p_head, p_length);
      return;
  }
  if (applied) p_node->valueFlags |= ParamBit(p_kind);
}

}  // namespace

TrackEvalNode::TrackEvalNode() {
  // EvaluateTracks compares this kind before it casts a parent to a node, which tells nodes from
  // the instance at the top.
  m_kind = kEvalNodeKind;
  InstallEvalNodeFace(this);
}

bool TrackEvalNode::Mark(uint32_t* p_bitmap, int32_t p_bit_count) {
  if (!VVObjectBase::Mark(p_bitmap, p_bit_count)) return false;
  if (track != nullptr) {
    track->QueueForMark(false);
    if (track->Type() == TrackType::Sequence && nestedSequence != nullptr)
      nestedSequence->QueueForMark(false);
  }
  // Following next, parent and child links makes the whole node tree reachable from any one of its
  // nodes.
  for (TrackEvalNode* linked : {nextNode, parentNode, firstChildNode})
    if (linked != nullptr) linked->QueueForMark(false);
  return true;
}

void ApplyParameterTracks(CSequenceBaseTrack* p_track, float p_head, float p_length, TrackEvalNode* p_node,
                          uint32_t p_inherited) {
  // Only the origin and the flags start afresh. Other fields keep their last values, which is what
  // lets an initial-only value last without being read again.
  p_node->xorigin = p_node->yorigin = 0;
  p_node->valueFlags = 0;
  p_node->scriptFlags = 0;
  // The inherited mask is 32 bits wide, so kinds from 32 on are never held between calls and their
  // initial-only tracks apply each time. Origin is left out because it was just zeroed and has to
  // be read again.
  const uint64_t mask = uint64_t(p_inherited) & ~ParamBit(ParamKind::Origin);
  p_node->heldMask &= mask;
  uint64_t held = p_node->heldMask;
  for (CSequenceBaseTrack* sub = p_track->firstSubTrack; sub != nullptr; sub = sub->nextSibling) {
    if (!IsParameterType(sub->Type()) || !sub->IsEnabled()) continue;
    const auto kind = ParamKind(sub->subType);
    const uint64_t bit = uint64_t{1} << (uint32_t(sub->subType) % 64);
    if (sub->initialOnly) {
      // Already applied in an earlier call, or earlier in this list: the node's field still has
      // the value.
      if (held & bit) continue;
      // Only the first initial-only track of a kind applies.
      if (p_node->valueFlags & bit) continue;
      held |= bit;
    } else {
      // An ordinary track of the same kind ends the hold, as it writes the field on every
      // application. If it comes first in the list, the value flag makes a later initial-only
      // track give way to it.
      held &= ~bit;
    }
    ApplyParameter(p_track, sub, kind, p_head, p_length, p_node);
  }
  p_node->heldMask = held & mask;
}

// Works depth first: a node's values and matrix are finished before its children read them as
// their parent's.
void EvaluateTracks(const EvalContext& p_context, TrackEvalNode** r_slot, script::VVObjectBase* p_parent,
                    const Matrix44& p_transform, CSequenceBaseTrack* p_parent_track,
                    CSequenceBaseTrack* p_first, bool p_force) {
  for (CSequenceBaseTrack* track = p_first; track != nullptr; track = track->nextSibling) {
    // Skipped tracks do not advance r_slot, so nodes pair with the remaining tracks only. Enabling
    // or disabling a track shifts the pairing of those after it, which is why the node's track is
    // compared below.
    if (IsParameterType(track->Type()) || !track->IsEnabled()) continue;
    // Keeps the track on the evaluation path until the end of this turn, its sub-tracks included.
    // EvaluateAudioTrack finds its sound entry by that path.
    EvalStackScope track_scope(track);
    TrackEvalNode* node = *r_slot;
    if (node == nullptr) {
      node = new TrackEvalNode();
      if (p_parent != nullptr && p_parent->m_kind == kEvalNodeKind) {
        node->parentNode = static_cast<TrackEvalNode*>(p_parent);
        script::GCWriteBarrier(node, p_parent);
      }
      script::GCWriteBarrier(p_parent, node);
      *r_slot = node;
    }
    if (node->track != track) {
      node->track = track;
      script::GCWriteBarrier(node, track);
    }
    // A new node has a last position of -1, so it is evaluated at any other head position.
    const bool changed = p_force || node->lastPosition != p_context.head;
    if (changed) {
      const TrackEvalNode* parent = node->parentNode;
      // A kind may stay held only if the parent does not set it, or holds it too. When the parent
      // applies a fresh value each time, the child must reread its own, or the product would be
      // multiplied again on every step: 0.8 by 0.5 gives 0.4, then 0.2.
      const uint32_t inherited = parent != nullptr ? uint32_t(~parent->valueFlags | parent->heldMask) : ~0u;
      ApplyParameterTracks(track, p_context.head, p_context.sequence->length, node, inherited);
      node->lastPosition = p_context.head;
    }
    const TrackType type = track->Type();
    // These two run after the parameters and before the matrix is built, so any origin they leave
    // in the node goes into it.
    if (type == TrackType::Graphic) EvaluateGraphicTrack(p_context, track, node, changed);
    if (type == TrackType::Sequence) EvaluateSequenceTrackOrigins(p_context, track, node, changed);
    if (changed) {
      const TrackEvalNode* parent = node->parentNode;
      // The matrix lasts between calls and already contains the parent's origin shift, so it is
      // rebuilt from identity.
      node->matrix = Matrix44::Identity();
      BuildLocalMatrix(&node->matrix, node->posx, node->posy, node->scalex, node->scaley, node->rotation,
                       node->xorigin, node->yorigin);
      if (parent != nullptr) CombineWithParent(node, parent, p_parent_track);
    }
    // Worked out on every call, since p_transform can differ while the node's own matrix stays the
    // same.
    const Matrix44 world = node->matrix * p_transform;
    // The kinds are evaluated even when the head stood still. Audio, for one, must notice a pause,
    // a hidden track or a new volume.
    switch (type) {
      case TrackType::Audio:
        EvaluateAudioTrack(p_context, track, node, world);
        break;
      case TrackType::Sequence:
        EvaluateSequenceTrack(p_context, track, node, world, changed);
        break;
      case TrackType::Instance:
        EvaluateInstanceTrack(p_context, track, node, world);
        break;
      case TrackType::Text:
        EvaluateTextTrack(p_context, track, node);
        break;
      case TrackType::Particle:
        EvaluateParticleTrack(p_context, track, node, world);
        break;
      default:
        break;  // the others show nothing of their own here
    }
    // A change is passed down as p_force, because the children's values are combined with this
    // node's and would otherwise be stale.
    if (track->firstSubTrack != nullptr)
      EvaluateTracks(p_context, &node->firstChildNode, node, world, track, track->firstSubTrack, changed);
    r_slot = &node->nextNode;
  }
}

}  // namespace sequence
