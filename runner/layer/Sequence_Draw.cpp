// Sequence elements drawn: a sequence instance's tracks walked beside its evaluation nodes, each
// kind drawn in the world its node gives it.
#include "runner/layer/Sequence_Draw.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "runner/layer/Layer_Owner.h"
#include "runner/layer/Layer_Render.h"
#include "runner/layer/Layer_Scopes.h"
#include "runner/layer/Particle_Sim.h"
#include "runner/layer/Text_Item_Draw.h"
#include "runner/sequence/Sequence.h"
#include "runner/sprite/Sprite.h"
#include "runner/world/World.h"

namespace layer {

namespace {

using graphics::Graphics;
using sequence::CSequence;
using sequence::CSequenceBaseTrack;
using sequence::EvalStackScope;
using sequence::IKeyframeStore;
using sequence::KeyframeBase;
using sequence::Matrix44;
using sequence::TrackEvalNode;
using sequence::TrackType;

// A nine-slice sprite takes a track's scale into its draw once it is this far from 1.
constexpr float kNineSliceScaleTolerance = 0.001f;
constexpr float kColourByte = 255.0f;

int32_t& ClipDepth() {
  return CameraSystem::State().sequence_clip_depth;
}

graphics::Matrix44 ToGraphics(const Matrix44& p_matrix) {
  graphics::Matrix44 result;
  result.m = p_matrix.m;
  return result;
}

// A float as a whole number inside the int32 range (0 for one that is not a number).
int32_t WholeNumber(double p_value) {
  if (!std::isfinite(p_value)) return 0;
  return int32_t(std::clamp(std::trunc(p_value), double(std::numeric_limits<int32_t>::min()),
                            double(std::numeric_limits<int32_t>::max())));
}

// What the drawing of one element shares. The element's and the layer's fields are copied: a Draw
// event of an instance track may take the element or its layer away.
struct ElementDraw {
  Graphics& graphics;
  float layer_x, layer_y;  // the layer's offsets
  int32_t instance_id;
  sequence::CSequenceInstance* instance;
  uint32_t blend;  // red in the low byte
  float alpha;
  graphics::Matrix44 base;  // the world matrix before the element
  bool stopped = false;     // a Draw event took the sequence instance away: nothing more is drawn

  [[nodiscard]] graphics::Matrix44 World(const Matrix44& p_space) const { return ToGraphics(p_space) * base; }
};

// One walk of a track list: its sequence, heads and direction.
struct TrackWalk {
  const CSequence* sequence;
  float head;
  float last_head;
  float direction;
};

// The colour of a node: its two colour components summed, times the element's.
struct NodeColour {
  uint32_t colour;
  float alpha;
};

NodeColour ColourOf(const ElementDraw& p_draw, const TrackEvalNode& p_node) {
  uint32_t colour = 0;
  for (uint32_t channel = 0; channel < 3; ++channel) {
    const float element = float((p_draw.blend >> (8 * channel)) & 0xFF);
    const float value = (p_node.colourMultiply[channel] + p_node.colourAdd[channel]) * element;
    colour |= uint32_t(WholeNumber(std::clamp(value, 0.0f, kColourByte))) << (8 * channel);
  }
  const float alpha = std::clamp((p_node.colourMultiply[3] + p_node.colourAdd[3]) * p_draw.alpha, 0.0f, 1.0f);
  return {colour, std::isfinite(alpha) ? alpha : 0.0f};
}

// The keyframe of the track's store (links followed) active at the walk's head, or null.
KeyframeBase* ActiveKeyframe(CSequenceBaseTrack* p_track, const TrackWalk& p_walk, IKeyframeStore** out_store,
                             int32_t* out_index) {
  IKeyframeStore* store = p_track->ResolveTrackKeyframeStore();
  const int32_t index =
      store != nullptr ? store->GetKeyframeIndexAt(p_walk.head, p_walk.sequence->length) : -1;
  if (index < 0) return nullptr;
  if (out_store != nullptr) *out_store = store;
  if (out_index != nullptr) *out_index = index;
  return store->At(index);
}

template <class Key>
const Key* ActiveKey(CSequenceBaseTrack* p_track, const TrackWalk& p_walk) {
  const KeyframeBase* keyframe = ActiveKeyframe(p_track, p_walk, nullptr, nullptr);
  return keyframe != nullptr ? keyframe->FirstKeyAs<Key>() : nullptr;
}

// True while the element's sequence instance is the one the drawing began with.
bool StillPlaying(ElementDraw& r_draw) {
  if (!r_draw.stopped && sequence::Sequences().GetSequenceInstance(r_draw.instance_id) != r_draw.instance)
    r_draw.stopped = true;
  return !r_draw.stopped;
}

void DrawSequenceInstance(ElementDraw& r_draw, const TrackWalk& p_walk, TrackEvalNode* p_first_node,
                          bool p_skip_origin, const Matrix44& p_space);
void DrawTracks(ElementDraw& r_draw, const TrackWalk& p_walk, TrackEvalNode* p_first_node,
                CSequenceBaseTrack* p_first_track, const Matrix44& p_space);

// --- Sprite tracks ------------------------------------------------------------------------------

// The frame a sprite track shows of its key's sprite.
float SpriteTrackFrame(const TrackWalk& p_walk, const sprite::CSprite& p_sprite,
                       const IKeyframeStore& p_store, int32_t p_index, const TrackEvalNode& p_node) {
  const int32_t frames = p_sprite.frame_count;
  if (frames < 2) return 0;
  const CSequence* played = p_walk.sequence;
  const KeyframeBase* keyframe = p_store.At(p_index);
  const float start = keyframe->frame;
  const float t =
      std::min(std::max(p_walk.head, start), start + p_store.GetKeyframeLength(p_index, played->length)) -
      start;
  const CSequence* own = p_sprite.sequence;
  double rate = 1;
  if (own != nullptr)
    rate = sequence::FrameSequenceRatio(own, played, sequence::SequenceWorld().TargetFps());
  else if (p_sprite.playback_speed != 0)
    rate = p_sprite.playback_speed_type == 0 ? double(p_sprite.playback_speed) / double(played->playbackSpeed)
                                             : double(p_sprite.playback_speed);
  double position = rate * double(t);
  if ((p_node.scriptFlags & sequence::kScriptImageSpeed) && p_node.imageFramePosition >= 0)
    position = double(p_node.imageFramePosition) * rate;
  if (!std::isfinite(position)) position = 0;
  if (p_node.scriptFlags & sequence::kScriptImageIndex)
    return float(std::clamp(WholeNumber(p_node.imageIndex), 0, frames - 1));
  if (own != nullptr) {
    const CSequenceBaseTrack* first = own->FirstTrack();
    if (first == nullptr || first->Type() != TrackType::SpriteFrames) return 0;
    auto head = float(position);
    float direction = p_walk.direction;
    bool finished = false, wrapped = false;
    sequence::ApplySequenceLoopMode(own, &head, &direction, &finished, &wrapped);
    return sequence::FrameOfFrameSequence(own, head);  // -1: nothing drawn
  }
  const int32_t frame = WholeNumber(position) % frames;
  return float(frame < 0 ? frame + frames : frame);
}

// A nine-slice sprite keeps its borders: the track's scale moves from the world into the draw.
void DrawNineSliceTrack(const ElementDraw& p_draw, const sprite::CSprite& p_sprite, float p_frame, float p_x,
                        float p_y, const Matrix44& p_space, const NodeColour& p_colour) {
  Matrix44 space = p_space;
  const float xscale = std::hypot(space.m[0], space.m[1]);
  const float yscale = std::hypot(space.m[4], space.m[5]);
  const bool moved = (std::fabs(xscale - 1) > kNineSliceScaleTolerance ||
                      std::fabs(yscale - 1) > kNineSliceScaleTolerance) &&
                     xscale != 0 && yscale != 0;
  float scale_x = 1, scale_y = 1;
  if (moved) {
    for (size_t i = 0; i < 4; ++i) {
      space.m[i] /= xscale;
      space.m[4 + i] /= yscale;
    }
    scale_x = xscale;
    scale_y = yscale;
  }
  const WorldMatrixScope world(p_draw.graphics, p_draw.World(space));
  p_sprite.DrawExt(p_frame, p_x * scale_x, p_y * scale_y, scale_x, scale_y, 0, p_colour.colour,
                   p_colour.alpha);
}

void DrawSpriteTrack(const ElementDraw& p_draw, const TrackWalk& p_walk, CSequenceBaseTrack* p_track,
                     const TrackEvalNode& p_node, const Matrix44& p_space) {
  IKeyframeStore* store = nullptr;
  int32_t index = -1;
  const KeyframeBase* keyframe = ActiveKeyframe(p_track, p_walk, &store, &index);
  const auto* key = keyframe != nullptr ? keyframe->FirstKeyAs<sequence::CGraphicTrackKey>() : nullptr;
  const sprite::CSprite* sprite = key != nullptr ? sprite::FindSpriteByIndex(key->spriteIndex) : nullptr;
  if (sprite == nullptr) return;
  const float frame = SpriteTrackFrame(p_walk, *sprite, *store, index, p_node);
  const NodeColour colour = ColourOf(p_draw, p_node);
  const float x = float(sprite->x_origin) + p_draw.layer_x;
  const float y = float(sprite->y_origin) + p_draw.layer_y;
  if (sprite->NineSlice().enabled) return DrawNineSliceTrack(p_draw, *sprite, frame, x, y, p_space, colour);
  const auto& m = p_space.m;
  const float space[6] = {m[0], m[1], m[4], m[5], m[12], m[13]};
  sprite->DrawExtInSpace(frame, x, y, space, colour.colour, colour.alpha);
}

// --- Instance, particle and text tracks ---------------------------------------------------------

// The instances the keys of the active keyframe made are drawn by their Draw event, else their
// sprite, in the room's own world (they carry their positions).
void DrawInstanceTrack(ElementDraw& r_draw, const TrackWalk& p_walk, CSequenceBaseTrack* p_track) {
  const KeyframeBase* keyframe = ActiveKeyframe(p_track, p_walk, nullptr, nullptr);
  if (keyframe == nullptr) return;
  // The ids first: a Draw event may change the keyframe.
  std::vector<int32_t> ids;
  {
    EvalStackScope keyframe_scope(keyframe);
    for (uint32_t slot = 0; slot < keyframe->channels->Size(); ++slot) {
      const sequence::ChannelMap::Entry* entry = keyframe->channels->EntryAt(slot);
      if (entry == nullptr || entry->value == nullptr) continue;
      EvalStackScope key_scope(entry->value);
      const int32_t found = r_draw.instance->instance_map.Find(sequence::SequenceEvalStackPath());
      if (found >= 0) ids.push_back(r_draw.instance->instance_map.At(found).value.instance);
    }
  }
  const WorldMatrixScope identity(r_draw.graphics, graphics::Matrix44::Identity());
  for (const int32_t id : ids) {
    world::CInstance* instance = world::FindInstanceById(id);
    if (instance == nullptr || (instance->flags & world::kInstanceDrawnBySequence) == 0 ||
        !IsDrawable(*instance) || instance->object == nullptr)
      continue;
    if (!instance->object->HasEvent(world::EventKind::Draw, kDrawNormal)) {
      DrawInstanceSprite(*instance);
      continue;
    }
    (void)world::PerformEventSafe(instance, instance, world::EventKind::Draw, kDrawNormal);
    if (!StillPlaying(r_draw)) return;
  }
}

void DrawParticleTrack(const ElementDraw& p_draw, CSequenceBaseTrack* p_track, const TrackEvalNode& p_node,
                       const Matrix44& p_space) {
  // A system's path ends with its track twice.
  const EvalStackScope again(p_track);
  sequence::SequenceParticleMap& systems = p_draw.instance->particle_map;
  const int32_t slot = systems.Find(sequence::SequenceEvalStackPath());
  if (slot < 0 || systems.At(slot).value.system == -1) return;
  const NodeColour colour = ColourOf(p_draw, p_node);
  const WorldMatrixScope world(p_draw.graphics, p_draw.World(p_space));
  ParticleSystemDraw(systems.At(slot).value.system, colour.colour, colour.alpha);
}

graphics::FontEffectParams EffectsOf(const sequence::TextEffects& p_text) {
  graphics::FontEffectParams effects;
  effects.enabled = p_text.effectsEnabled;
  effects.thickness = p_text.thickness;
  effects.core_colour = p_text.coreColour;
  effects.core_alpha = p_text.coreAlpha;
  effects.glow_enable = p_text.glowEnabled;
  effects.glow_start = p_text.glowStart;
  effects.glow_end = p_text.glowEnd;
  effects.glow_colour = p_text.glowColour;
  effects.glow_alpha = p_text.glowAlpha;
  effects.outline_enable = p_text.outlineEnabled;
  effects.outline_distance = p_text.outlineDist;
  effects.outline_colour = p_text.outlineColour;
  effects.outline_alpha = p_text.outlineAlpha;
  effects.drop_shadow_enable = p_text.dropShadowEnabled;
  effects.drop_shadow_softness = p_text.shadowSoftness;
  effects.drop_shadow_offset_x = p_text.shadowOffsetX;
  effects.drop_shadow_offset_y = p_text.shadowOffsetY;
  effects.drop_shadow_colour = p_text.shadowColour;
  effects.drop_shadow_alpha = p_text.shadowAlpha;
  return effects;
}

void DrawTextTrack(const ElementDraw& p_draw, const TrackWalk& p_walk, CSequenceBaseTrack* p_track,
                   const TrackEvalNode& p_node, const Matrix44& p_space) {
  const auto* key = ActiveKey<sequence::CTextTrackKey>(p_track, p_walk);
  if (key == nullptr || key->text.empty()) return;
  const uint64_t values = p_node.valueFlags;
  auto has = [&](sequence::ParamKind p_kind) { return (values & sequence::ParamBit(p_kind)) != 0; };
  const graphics::FontEffectParams effects = EffectsOf(p_node.textEffects);
  TextItemStyle style;
  style.font = key->fontIndex;
  const NodeColour colour = ColourOf(p_draw, p_node);
  style.colour = colour.colour;
  style.alpha = colour.alpha;
  const bool framed = has(sequence::ParamKind::FrameSize);
  style.frame_width = framed ? WholeNumber(p_node.frameSizeX) : -1;
  style.frame_height = framed ? WholeNumber(p_node.frameSizeY) : -1;
  style.alignment = key->alignment;
  style.wrap = key->wrap;
  style.char_spacing = has(sequence::ParamKind::CharacterSpacing) ? p_node.characterSpacing : 0;
  style.line_spacing = has(sequence::ParamKind::LineSpacing) ? p_node.lineSpacing : 0;
  style.paragraph_spacing = has(sequence::ParamKind::ParagraphSpacing) ? p_node.paragraphSpacing : 0;
  style.effects = &effects;
  style.baseline = true;
  const WorldMatrixScope world(p_draw.graphics, p_draw.World(p_space));
  RenderTextItem(key->text, style);
}

// --- Nested sequences ---------------------------------------------------------------------------

void DrawNestedTrack(ElementDraw& r_draw, const TrackWalk& p_walk, CSequenceBaseTrack* p_track,
                     const TrackEvalNode& p_node, const Matrix44& p_space) {
  IKeyframeStore* store = nullptr;
  int32_t index = -1;
  const KeyframeBase* keyframe = ActiveKeyframe(p_track, p_walk, &store, &index);
  const auto* key = keyframe != nullptr ? keyframe->FirstKeyAs<sequence::CSequenceTrackKey>() : nullptr;
  const CSequence* nested = key != nullptr ? sequence::Sequences().GetSequence(key->sequence) : nullptr;
  // A sequence that reaches itself stops where it comes round again, as its evaluation does.
  if (nested == nullptr || sequence::SequenceEvalStackHolds(nested)) return;
  const CSequence* parent = p_walk.sequence;
  const float start = keyframe->frame;
  float span = keyframe->length;
  if (keyframe->stretch)
    span = (index + 1 < store->GetKeyframeCount() ? store->At(index + 1)->frame : parent->length) - start;
  const float whole_head = std::trunc(p_walk.head);
  if (!(start <= whole_head && whole_head < start + span)) return;
  float rate = 1;
  if (parent->playbackSpeed != 0)
    rate = parent->playbackSpeedType == 0 ? nested->playbackSpeed / parent->playbackSpeed
                                          : nested->playbackSpeed;
  if (p_node.scriptFlags & sequence::kScriptImageSpeed) rate *= p_node.imageSpeed;
  auto local = [&](float p_head) {
    return (std::min(std::max(p_head, start), start + span - 1) - start) * rate;
  };
  float head = local(p_walk.head);
  float direction = p_walk.head < p_walk.last_head ? -1.0f : 1.0f;
  bool finished = false, wrapped = false;
  sequence::ApplySequenceLoopMode(nested, &head, &direction, &finished, &wrapped);
  const EvalStackScope keyframe_scope(keyframe);
  const EvalStackScope key_scope(key);
  const EvalStackScope sequence_scope(nested);
  DrawSequenceInstance(r_draw, TrackWalk{nested, head, local(p_walk.last_head), direction},
                       p_node.firstChildNode, true, p_space);
}

// --- Clip masks ---------------------------------------------------------------------------------

// The sub-track of p_track of the kind and its node (paired by position, as evaluation pairs
// them); false when there is none, or it is hidden or switched off.
bool FindPart(CSequenceBaseTrack* p_track, const TrackEvalNode& p_node, TrackType p_kind,
              CSequenceBaseTrack** out_track, TrackEvalNode** out_node) {
  TrackEvalNode* node = p_node.firstChildNode;
  for (CSequenceBaseTrack* sub = p_track->firstSubTrack; sub != nullptr; sub = sub->nextSibling) {
    if (sequence::IsParameterType(sub->Type()) || !sub->IsEnabled()) continue;
    if (sub->Type() == p_kind) {
      *out_track = sub;
      *out_node = node;
      return node != nullptr && node->track == sub && sub->IsVisible();
    }
    if (node != nullptr) node = node->nextNode;
  }
  return false;
}

// The tracks under a mask or subject track, in the world of its node.
void DrawPart(ElementDraw& r_draw, const TrackWalk& p_walk, CSequenceBaseTrack* p_part,
              const TrackEvalNode& p_node, const Matrix44& p_space) {
  const EvalStackScope part_scope(p_part);
  DrawTracks(r_draw, p_walk, p_node.firstChildNode, p_part->firstSubTrack, p_node.matrix * p_space);
}

// The render states a clip mask changes, saved when it begins: the first five are the drawing's.
constexpr std::array<int, 9> kClipMaskStates = {
    graphics::kRsColourWrite, graphics::kRsDepthWrite, graphics::kRsAlphaTest,
    graphics::kRsAlphaRef,    graphics::kRsAlphaFunc,  graphics::kRsStencilEnable,
    graphics::kRsStencilFunc, graphics::kRsStencilRef, graphics::kRsStencilPass,
};
constexpr size_t kDrawingStates = 5;

// The states that write (or remove) the mask into the stencil without showing it: only texels
// with some alpha count, and only where the stencil reads p_level.
void SetMaskWriting(graphics::RenderStateManager& r_states, uint32_t p_level, uint32_t p_pass) {
  r_states.SetRenderState(graphics::kRsAlphaTest, 1);
  r_states.SetRenderState(graphics::kRsAlphaRef, 0);
  r_states.SetRenderState(graphics::kRsAlphaFunc, kCompareGreater);
  r_states.SetRenderState(graphics::kRsStencilEnable, 1);
  r_states.SetRenderState(graphics::kRsStencilFunc, kCompareEqual);
  r_states.SetRenderState(graphics::kRsColourWrite, 0);
  r_states.SetRenderState(graphics::kRsDepthWrite, 0);
  r_states.SetRenderState(graphics::kRsStencilRef, p_level);
  r_states.SetRenderState(graphics::kRsStencilPass, p_pass);
}

// The subject shows only where the mask raised the stencil by one level: the mask's pixels inside
// the region drawn now (stencil at the current level) are raised, the subject is drawn where the
// stencil reads one more, and the mask is drawn again to lower them. A clip mask inside the
// subject works one level up, so it shows only inside both masks. The outermost level saves the
// render states and gives them back; an inner one gives back the states it changed.
void DrawClipMask(ElementDraw& r_draw, const TrackWalk& p_walk, CSequenceBaseTrack* p_track,
                  const TrackEvalNode& p_node, const Matrix44& p_space) {
  CSequenceBaseTrack* mask = nullptr;
  CSequenceBaseTrack* subject = nullptr;
  TrackEvalNode* mask_node = nullptr;
  TrackEvalNode* subject_node = nullptr;
  if (!FindPart(p_track, p_node, TrackType::ClipMaskMask, &mask, &mask_node) ||
      !FindPart(p_track, p_node, TrackType::ClipMaskSubject, &subject, &subject_node))
    return;
  Graphics& graphics = r_draw.graphics;
  graphics::RenderStateManager& states = graphics.render_states;
  std::array<uint32_t, kClipMaskStates.size()> saved{};
  for (size_t i = 0; i < saved.size(); ++i) saved[i] = states.GetRenderState(kClipMaskStates[i]);
  int32_t& depth = ClipDepth();
  const auto level = uint32_t(depth);
  graphics.FlushBatch();
  if (level == 0) states.PushState();
  ++depth;
  SetMaskWriting(states, level, kStencilIncrement);
  DrawPart(r_draw, p_walk, mask, *mask_node, p_space);
  graphics.FlushBatch();
  for (size_t i = 0; i < kDrawingStates; ++i) states.SetRenderState(kClipMaskStates[i], saved[i]);
  states.SetRenderState(graphics::kRsStencilEnable, 1);
  states.SetRenderState(graphics::kRsStencilFunc, kCompareEqual);
  states.SetRenderState(graphics::kRsStencilRef, level + 1);
  states.SetRenderState(graphics::kRsStencilPass, kStencilKeep);
  DrawPart(r_draw, p_walk, subject, *subject_node, p_space);
  graphics.FlushBatch();
  SetMaskWriting(states, level + 1, kStencilDecrement);
  DrawPart(r_draw, p_walk, mask, *mask_node, p_space);
  graphics.FlushBatch();
  --depth;
  if (level == 0) {
    states.PopState(false);
    return;
  }
  for (size_t i = 0; i < saved.size(); ++i) states.SetRenderState(kClipMaskStates[i], saved[i]);
}

// --- The walk -----------------------------------------------------------------------------------

void DrawTrackKind(ElementDraw& r_draw, const TrackWalk& p_walk, CSequenceBaseTrack* p_track,
                   const TrackEvalNode& p_node, const Matrix44& p_space) {
  switch (p_track->Type()) {
    case TrackType::Graphic:
      return DrawSpriteTrack(r_draw, p_walk, p_track, p_node, p_space);
    case TrackType::Sequence:
      return DrawNestedTrack(r_draw, p_walk, p_track, p_node, p_space);
    case TrackType::ClipMask:
      return DrawClipMask(r_draw, p_walk, p_track, p_node, p_space);
    case TrackType::Instance:
      return DrawInstanceTrack(r_draw, p_walk, p_track);
    case TrackType::Text:
      return DrawTextTrack(r_draw, p_walk, p_track, p_node, p_space);
    case TrackType::Particle:
      return DrawParticleTrack(r_draw, p_track, p_node, p_space);
    default:
      return;  // nothing of its own; its sub-tracks are drawn
  }
}

void DrawTracks(ElementDraw& r_draw, const TrackWalk& p_walk, TrackEvalNode* p_first_node,
                CSequenceBaseTrack* p_first_track, const Matrix44& p_space) {
  TrackEvalNode* next_node = p_first_node;
  for (CSequenceBaseTrack* track = p_first_track; track != nullptr && !r_draw.stopped;) {
    CSequenceBaseTrack* next_track = track->nextSibling;
    const TrackType kind = track->Type();
    if (sequence::IsParameterType(kind) || !track->IsEnabled()) {
      track = next_track;
      continue;
    }
    TrackEvalNode* node = next_node;
    if (next_node != nullptr) next_node = next_node->nextNode;
    // A track added since the last evaluation has no node yet: it and its sub-tracks wait.
    if (track->IsVisible() && node != nullptr && node->track == track && kind != TrackType::ClipMaskMask &&
        kind != TrackType::ClipMaskSubject) {
      const EvalStackScope track_scope(track);
      const Matrix44 space = node->matrix * p_space;
      DrawTrackKind(r_draw, p_walk, track, *node, space);
      // Without child nodes the sub-tracks are parameter tracks only (or not evaluated yet).
      if (node->firstChildNode != nullptr && !r_draw.stopped)
        DrawTracks(r_draw, p_walk, node->firstChildNode, track->firstSubTrack, space);
    }
    if (r_draw.stopped) return;
    track = next_track;
  }
}

void DrawSequenceInstance(ElementDraw& r_draw, const TrackWalk& p_walk, TrackEvalNode* p_first_node,
                          bool p_skip_origin, const Matrix44& p_space) {
  const CSequence* played = p_walk.sequence;
  const bool offset = !p_skip_origin && (played->xorigin != 0 || played->yorigin != 0);
  const Matrix44 space =
      offset ? Matrix44::Translation(-played->xorigin, -played->yorigin) * p_space : p_space;
  DrawTracks(r_draw, p_walk, p_first_node, played->firstTrack, space);
}

}  // namespace

int32_t SequenceClipDepth() {
  return ClipDepth();
}

void DrawSequenceElement(const graphics::ViewBounds& /*p_cull*/, const world::CLayer& p_layer,
                         world::CSequenceElement& p_element) {
  Graphics* graphics = Graphics::Get();
  if (graphics == nullptr) return;
  sequence::UpdateSequenceInstance(world::ViewOfSequenceElement(p_element, &p_layer), true);
  sequence::SequenceManager& sequences = sequence::Sequences();
  sequence::CSequenceInstance* instance = sequences.GetSequenceInstance(p_element.instance_index);
  const CSequence* played = instance != nullptr ? sequences.GetSequence(instance->sequence) : nullptr;
  if (played == nullptr || instance->activeTracks == nullptr) return;
  ElementDraw draw{
      *graphics, p_layer.x_offset, p_layer.y_offset, p_element.instance_index,
      instance,  p_element.blend,  p_element.alpha,  graphics->targets.GetMatrix(graphics::kMatrixWorld)};
  // The element's own placement, for an element that is not at identity.
  sequence::Matrix44 space = sequence::Matrix44::Identity();
  if (p_element.x != 0 || p_element.y != 0 || p_element.angle != 0 || p_element.xscale != 1 ||
      p_element.yscale != 1) {
    sequence::Matrix44 turn;
    turn.m = graphics::BuildRotationZ(p_element.angle).m;
    space = sequence::Matrix44::Scale(p_element.xscale, p_element.yscale) * turn *
            sequence::Matrix44::Translation(p_element.x, p_element.y);
  }
  const EvalStackScope sequence_scope(played);
  DrawSequenceInstance(
      draw, TrackWalk{played, instance->headPosition, instance->lastHeadPosition, instance->headDirection},
      instance->activeTracks, false, space);
}

}  // namespace layer
