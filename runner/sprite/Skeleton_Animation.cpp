// Timelines applied to a posed skeleton by kind, and the animation state's tracks and mixes.
#include "runner/sprite/Skeleton_Animation.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace sprite::skel {

namespace {

// A value moved by a key's target p_target (absolute) as p_blend says.
float Blend(float p_pose, float p_setup, float p_target, float p_alpha, MixBlend p_blend) {
  // With setup 10, pose 50, target 30 and alpha 0.5, Setup gives 20, First and Replace give 40 and
  // Add gives 60. Setup ignores the pose, so whatever was written there before is lost; Add lays
  // the key's distance from setup on top of the pose.
  switch (p_blend) {
    case MixBlend::Setup:
      return p_setup + (p_target - p_setup) * p_alpha;
    case MixBlend::First:
    case MixBlend::Replace:
      return p_pose + (p_target - p_pose) * p_alpha;
    case MixBlend::Add:
      return p_pose + (p_target - p_setup) * p_alpha;
  }
  return p_pose;
}

// Before the first key: setup returns to setup, first eases towards it, the others keep the pose.
float BeforeFirst(float p_pose, float p_setup, float p_alpha, MixBlend p_blend) {
  if (p_blend == MixBlend::Setup) return p_setup;
  if (p_blend == MixBlend::First) return p_pose + (p_setup - p_pose) * p_alpha;
  return p_pose;
}

// The bone fields each bone timeline keys: up to two, the keys absolute (translate, shear) or
// relative to setup (rotate) or multiplying it (scale).
enum class KeyForm : uint8_t { Offset, Factor };
// One row per bone timeline kind, as pointers to members, so that ApplyBone needs no branch per
// field. The fields and setup arrays run in step, and a null second field ends the row for kinds
// with one value.
struct BoneRow {
  TimelineKind kind;
  float Bone::*fields[2];
  float BoneData::*setup[2];
  KeyForm form;
};
constexpr BoneRow kBoneRows[] = {
    {TimelineKind::Rotate, {&Bone::rotation, nullptr}, {&BoneData::rotation, nullptr}, KeyForm::Offset},
    {TimelineKind::Translate, {&Bone::x, &Bone::y}, {&BoneData::x, &BoneData::y}, KeyForm::Offset},
    {TimelineKind::TranslateX, {&Bone::x, nullptr}, {&BoneData::x, nullptr}, KeyForm::Offset},
    {TimelineKind::TranslateY, {&Bone::y, nullptr}, {&BoneData::y, nullptr}, KeyForm::Offset},
    {TimelineKind::Scale,
     {&Bone::scale_x, &Bone::scale_y},
     {&BoneData::scale_x, &BoneData::scale_y},
     KeyForm::Factor},
    {TimelineKind::ScaleX, {&Bone::scale_x, nullptr}, {&BoneData::scale_x, nullptr}, KeyForm::Factor},
    {TimelineKind::ScaleY, {&Bone::scale_y, nullptr}, {&BoneData::scale_y, nullptr}, KeyForm::Factor},
    {TimelineKind::Shear,
     {&Bone::shear_x, &Bone::shear_y},
     {&BoneData::shear_x, &BoneData::shear_y},
     KeyForm::Offset},
    {TimelineKind::ShearX, {&Bone::shear_x, nullptr}, {&BoneData::shear_x, nullptr}, KeyForm::Offset},
    {TimelineKind::ShearY, {&Bone::shear_y, nullptr}, {&BoneData::shear_y, nullptr}, KeyForm::Offset},
};

// Moves the fields named by the row, each with its own value of the timeline. An inactive bone is
// left untouched, and frames must hold at least one key because the first is read unconditionally.
void ApplyBone(const Timeline& p_timeline, const BoneRow& p_row, Skeleton& r_skeleton, float p_time,
               float p_alpha, MixBlend p_blend) {
  Bone& bone = r_skeleton.bones[size_t(p_timeline.target)];
  if (!bone.active) return;
  const bool before = p_time < p_timeline.frames[0];
  for (int v = 0; v < 2 && p_row.fields[v]; ++v) {
    float& pose = bone.*p_row.fields[v];
    const float setup = bone.data->*p_row.setup[v];
    if (before) {
      pose = BeforeFirst(pose, setup, p_alpha, p_blend);
      continue;
    }
    const float key = p_timeline.ValueAt(p_time, v);
    // Factor keys scale the setup value (setup 2, key 1.5: target 3); Offset keys, translate and
    // shear among them, are added to it (setup 10, key 5: target 15).
    float target = p_row.form == KeyForm::Factor ? key * setup : setup + key;
    // From a pose of 350 to a target of 10 the difference is -340, which remainder turns into 20;
    // the target becomes 370 and the bone turns 20 degrees forward instead of 340 back. Setup
    // blending is left out because it starts from the setup value and not from the pose.
    if (p_row.kind == TimelineKind::Rotate && p_blend != MixBlend::Setup) {
      // Turn the short way round from the pose.
      target = pose + std::remainder(target - pose, 360.0f);
    }
    pose = Blend(pose, setup, target, p_alpha, p_blend);
  }
}

// The slot channels a colour timeline keys, in its value order.
int ColourChannels(const Timeline& p_timeline, Slot& r_slot, float* (&out_pose)[7],
                   const float* (&out_setup)[7]) {
  Colour& light = r_slot.colour;
  Colour& dark = r_slot.dark;
  const Colour& setup_light = r_slot.data->colour;
  const Colour& setup_dark = r_slot.data->dark;
  int n = 0;
  // Pose and setup pointers are stored at the same index, and that index is also the one ValueAt
  // is asked for, so the order of the add calls must match the order of the values in a key.
  const auto add = [&](float& r_pose, const float& p_setup) {
    out_pose[n] = &r_pose;
    out_setup[n++] = &p_setup;
  };
  const TimelineKind kind = p_timeline.kind;
  // An Alpha timeline skips the three light channels, which makes alpha its value 0; in Rgba and
  // Rgba2 alpha is value 3.
  if (kind != TimelineKind::Alpha) {
    add(light.r, setup_light.r);
    add(light.g, setup_light.g);
    add(light.b, setup_light.b);
  }
  if (kind == TimelineKind::Rgba || kind == TimelineKind::Alpha || kind == TimelineKind::Rgba2)
    add(light.a, setup_light.a);
  // The dark channels come last: values 4 to 6 for Rgba2, which fills all seven places, but 3 to 5
  // for Rgb2, which has no alpha.
  if (kind == TimelineKind::Rgba2 || kind == TimelineKind::Rgb2) {
    add(dark.r, setup_dark.r);
    add(dark.g, setup_dark.g);
    add(dark.b, setup_dark.b);
  }
  return n;
}

void ApplyColour(const Timeline& p_timeline, Skeleton& r_skeleton, float p_time, float p_alpha,
                 MixBlend p_blend) {
  Slot& slot = r_skeleton.slots[size_t(p_timeline.target)];
  if (!slot.bone->active) return;
  // ColourChannels fills only the first entries of both arrays; those from channels on stay
  // uninitialised and must not be read.
  float* pose[7];
  const float* setup[7];
  const int channels = ColourChannels(p_timeline, slot, pose, setup);
  const bool before = p_time < p_timeline.frames[0];
  for (int v = 0; v < channels; ++v)
    *pose[v] = before ? BeforeFirst(*pose[v], *setup[v], p_alpha, p_blend)
                      : Blend(*pose[v], *setup[v], p_timeline.ValueAt(p_time, v), p_alpha, p_blend);
}

// An attachment can't be blended, so p_discrete decides who may choose it. ApplyMixingFrom passes
// false: an outgoing animation never shows its keyed attachment and at most puts the setup one
// back, while the track's current entry switches to its key at once, whatever its alpha.
void ApplyAttachment(const Timeline& p_timeline, Skeleton& r_skeleton, float p_time, MixBlend p_blend,
                     bool p_discrete) {
  Slot& slot = r_skeleton.slots[size_t(p_timeline.target)];
  if (!slot.bone->active) return;
  // An empty name is a key that shows nothing, so it clears the slot instead of being looked up.
  const auto set = [&](const std::string& p_name) {
    slot.SetAttachment(p_name.empty() ? nullptr : r_skeleton.GetAttachment(p_timeline.target, p_name));
  };
  if (!p_discrete || p_time < p_timeline.frames[0]) {
    if (p_blend == MixBlend::Setup || (p_discrete && p_blend == MixBlend::First)) set(slot.data->attachment);
    return;
  }
  set(p_timeline.names[size_t(p_timeline.FrameAt(p_time))]);
}

// Follows the same rule as attachments: without p_discrete the keyed orders are ignored, and only
// Setup blending brings the setup order back.
void ApplyDrawOrder(const Timeline& p_timeline, Skeleton& r_skeleton, float p_time, MixBlend p_blend,
                    bool p_discrete) {
  const auto setup = [&] {
    // The setup order is the order of the slots array itself. draw_order is written by index and
    // never resized here, so it must already have an entry for each slot.
    for (size_t i = 0; i < r_skeleton.slots.size(); ++i) r_skeleton.draw_order[i] = &r_skeleton.slots[i];
  };
  if (!p_discrete || p_time < p_timeline.frames[0]) {
    if (p_blend == MixBlend::Setup || (p_discrete && p_blend == MixBlend::First)) setup();
    return;
  }
  const std::vector<int32_t>& order = p_timeline.draw_orders[size_t(p_timeline.FrameAt(p_time))];
  // An empty list is a key that stands for the setup order.
  if (order.empty()) {
    setup();
    return;
  }
  // Each entry is the index of the slot that takes this position: {2, 0, 1} puts slot 2 at
  // position 0, slot 0 at 1 and slot 1 at 2.
  for (size_t i = 0; i < order.size(); ++i) r_skeleton.draw_order[i] = &r_skeleton.slots[size_t(order[i])];
}

void ApplyDeform(const Timeline& p_timeline, Skeleton& r_skeleton, float p_time, float p_alpha,
                 MixBlend p_blend) {
  Slot& slot = r_skeleton.slots[size_t(p_timeline.target)];
  if (!slot.bone->active || !slot.attachment) return;
  const AttachmentKind kind = slot.attachment->kind;
  // These kinds have to be turned away before the static_cast below, which does no check of its
  // own.
  if (kind == AttachmentKind::Region || kind == AttachmentKind::Point) return;
  const auto& attachment = static_cast<const VertexAttachment&>(*slot.attachment);
  // Keys fit only the vertices they were made for. The slot's attachment of this moment is
  // compared by its timeline_owner, so several attachments can share one timeline, and an
  // attachment timeline earlier in the list decides whether this one takes effect.
  if (attachment.timeline_owner != p_timeline.deform_attachment) return;
  const VertexAttachment& owner = *p_timeline.deform_attachment;
  const bool weighted = !owner.bones.empty();
  const size_t length = p_timeline.deforms.front().size();
  std::vector<float>& deform = slot.deform;
  // The pose the keys blend with: the attachment's own vertices (offsets of 0 when weighted).
  const auto setup_value = [&](size_t p_index) { return weighted ? 0.0f : owner.vertices[p_index]; };
  // A buffer of another length holds no pose of these vertices, so it is refilled with setup
  // values; otherwise First and Replace would blend from unrelated numbers.
  if (deform.size() != length) {
    deform.resize(length);
    for (size_t i = 0; i < length; ++i) deform[i] = setup_value(i);
  }
  if (p_time < p_timeline.frames[0]) {
    for (size_t i = 0; i < length; ++i) deform[i] = BeforeFirst(deform[i], setup_value(i), p_alpha, p_blend);
    return;
  }
  const int32_t frame = p_timeline.FrameAt(p_time);
  const std::vector<float>& from = p_timeline.deforms[size_t(frame)];
  // From the last key on there is nothing to ease towards, so both ends are the same key and the
  // curve isn't asked. Between keys, 4 and 8 at 0.25 give a target of 5.
  const bool last = frame + 1 >= p_timeline.FrameCount();
  const float percent = last ? 0 : p_timeline.CurvePercent(p_time, frame);
  const std::vector<float>& to = last ? from : p_timeline.deforms[size_t(frame + 1)];
  for (size_t i = 0; i < length; ++i) {
    const float target = from[i] + (to[i] - from[i]) * percent;
    deform[i] = Blend(deform[i], setup_value(i), target, p_alpha, p_blend);
  }
}

// Each case fills pose, setup and the number of values, and the loop at the end blends them all
// alike. Pose entries past that number stay null. An inactive constraint returns early, with
// nothing written.
void ApplyConstraint(const Timeline& p_timeline, Skeleton& r_skeleton, float p_time, float p_alpha,
                     MixBlend p_blend) {
  float* pose[6] = {};
  float setup[6] = {};
  int values = 0;
  const bool before = p_time < p_timeline.frames[0];
  switch (p_timeline.kind) {
    case TimelineKind::Ik: {
      IkConstraint& ik = r_skeleton.iks[size_t(p_timeline.target)];
      if (!ik.active) return;
      pose[0] = &ik.mix, pose[1] = &ik.softness;
      setup[0] = ik.data->mix, setup[1] = ik.data->softness;
      values = 2;
      if (before) {
        // Bend, compress and stretch can't be blended. Before the first key they go back to setup
        // only under Setup blending; the other modes keep what is there.
        if (p_blend == MixBlend::Setup) {
          ik.bend = ik.data->bend;
          ik.compress = ik.data->compress;
          ik.stretch = ik.data->stretch;
        }
      } else {
        // From the first key on the flags are taken whole from the current key, whatever the
        // alpha, so an entry that is fading out writes them too.
        const size_t frame = size_t(p_timeline.FrameAt(p_time));
        ik.bend = p_timeline.ik_bend[frame];
        ik.compress = p_timeline.ik_compress[frame] != 0;
        ik.stretch = p_timeline.ik_stretch[frame] != 0;
      }
      break;
    }
    case TimelineKind::Transform: {
      TransformConstraint& t = r_skeleton.transforms[size_t(p_timeline.target)];
      if (!t.active) return;
      float* fields[6] = {&t.mix_rotate, &t.mix_x, &t.mix_y, &t.mix_scale_x, &t.mix_scale_y, &t.mix_shear_y};
      const TransformData& d = *t.data;
      const float setups[6] = {d.mix_rotate, d.mix_x, d.mix_y, d.mix_scale_x, d.mix_scale_y, d.mix_shear_y};
      std::copy(fields, fields + 6, pose);
      std::copy(setups, setups + 6, setup);
      values = 6;
      break;
    }
    // The path kinds share this case. The cast-free lookup in paths relies on ApplyAnimation
    // sending only Ik, Transform and the three path kinds here.
    default: {
      PathConstraint& path = r_skeleton.paths[size_t(p_timeline.target)];
      if (!path.active) return;
      const PathData& d = *path.data;
      if (p_timeline.kind == TimelineKind::PathPosition) {
        pose[0] = &path.position, setup[0] = d.position, values = 1;
      } else if (p_timeline.kind == TimelineKind::PathSpacing) {
        pose[0] = &path.spacing, setup[0] = d.spacing, values = 1;
      } else {
        pose[0] = &path.mix_rotate, pose[1] = &path.mix_x, pose[2] = &path.mix_y;
        setup[0] = d.mix_rotate, setup[1] = d.mix_x, setup[2] = d.mix_y;
        values = 3;
      }
      break;
    }
  }
  for (int v = 0; v < values; ++v)
    *pose[v] = before ? BeforeFirst(*pose[v], setup[v], p_alpha, p_blend)
                      : Blend(*pose[v], setup[v], p_timeline.ValueAt(p_time, v), p_alpha, p_blend);
}

// The events keyed in (p_last, p_time], through the wrap when p_last is past p_time.
void CollectEvents(const Timeline& p_timeline, float p_last, float p_time,
                   std::vector<const Event*>& r_events) {
  const size_t count = p_timeline.events.size();
  // With a duration of 2, a last time of 1.8 and a time of 0.1, this first takes the keys after
  // 1.8, then the ones up to 0.1. Setting p_last to -1 lets a key at exactly 0 count, and the
  // events stay in playing order.
  if (p_last > p_time) {
    for (size_t i = 0; i < count; ++i)
      if (p_timeline.frames[i] > p_last) r_events.push_back(&p_timeline.events[i]);
    p_last = -1;
  }
  for (size_t i = 0; i < count; ++i)
    if (p_timeline.frames[i] > p_last && p_timeline.frames[i] <= p_time)
      r_events.push_back(&p_timeline.events[i]);
}

}  // namespace

// Applies the timelines in list order, so a later one sees what an earlier one wrote. A timeline
// flagged in p_flags takes p_flagged_alpha and p_flagged_blend instead of the common pair; this
// lets one animation fade some values while it holds others.
void ApplyAnimation(const Animation& p_animation, Skeleton& r_skeleton, float p_last_time, float p_time,
                    bool p_loop, std::vector<const Event*>* out_events, float p_alpha, MixBlend p_blend,
                    bool p_discrete, const std::vector<uint8_t>* p_flags, float p_flagged_alpha,
                    MixBlend p_flagged_blend) {
  if (p_loop && p_animation.duration > 0) {
    p_time = std::fmod(p_time, p_animation.duration);
    // A negative last time is kept as it is. Wrapping -1 by a duration of 1 would give zero, and
    // an event keyed at 0 would then no longer count as later than it.
    if (p_last_time > 0) p_last_time = std::fmod(p_last_time, p_animation.duration);
  }
  for (size_t i = 0; i < p_animation.timelines.size(); ++i) {
    const Timeline& timeline = p_animation.timelines[i];
    // Timelines past the end of the flags count as not flagged, so an empty list means the common
    // alpha and blend for all.
    const bool flagged = p_flags && i < p_flags->size() && (*p_flags)[i] != 0;
    const float alpha = flagged ? p_flagged_alpha : p_alpha;
    const MixBlend blend = flagged ? p_flagged_blend : p_blend;
    switch (timeline.kind) {
      case TimelineKind::Rgba:
      case TimelineKind::Rgb:
      case TimelineKind::Alpha:
      case TimelineKind::Rgba2:
      case TimelineKind::Rgb2:
        ApplyColour(timeline, r_skeleton, p_time, alpha, blend);
        break;
      case TimelineKind::Attachment:
        ApplyAttachment(timeline, r_skeleton, p_time, blend, p_discrete);
        break;
      case TimelineKind::Deform:
        ApplyDeform(timeline, r_skeleton, p_time, alpha, blend);
        break;
      case TimelineKind::DrawOrder:
        ApplyDrawOrder(timeline, r_skeleton, p_time, blend, p_discrete);
        break;
      case TimelineKind::Event:
        // Without out_events no events are gathered; ApplyMixingFrom uses this to keep outgoing
        // animations silent.
        if (out_events) CollectEvents(timeline, p_last_time, p_time, *out_events);
        break;
      case TimelineKind::Ik:
      case TimelineKind::Transform:
      case TimelineKind::PathPosition:
      case TimelineKind::PathSpacing:
      case TimelineKind::PathMix:
        ApplyConstraint(timeline, r_skeleton, p_time, alpha, blend);
        break;
      // The remaining kinds are looked up in kBoneRows; a kind without a row there changes
      // nothing.
      default:
        for (const BoneRow& row : kBoneRows)
          if (row.kind == timeline.kind) ApplyBone(timeline, row, r_skeleton, p_time, alpha, blend);
        break;
    }
  }
}

// ---- Mixes ------------------------------------------------------------------------------------------

void StateData::SetMix(const Animation* p_from, const Animation* p_to, float p_duration) {
  m_mixes[{p_from, p_to}] = p_duration;
}

// Stores nothing and returns false when either name is unknown.
bool StateData::SetMix(std::string_view p_from, std::string_view p_to, float p_duration) {
  const Animation* from = data.FindAnimation(p_from);
  const Animation* to = data.FindAnimation(p_to);
  if (!from || !to) return false;
  SetMix(from, to, p_duration);
  return true;
}

// Mixes have a direction: one set from A to B doesn't serve B to A, which falls back to
// default_mix unless it has its own.
float StateData::GetMix(const Animation* p_from, const Animation* p_to) const {
  const auto found = m_mixes.find({p_from, p_to});
  return found == m_mixes.end() ? default_mix : found->second;
}

// ---- Tracks -----------------------------------------------------------------------------------------

float TrackEntry::AnimationTime() const {
  // A looping entry wraps, so 5 seconds of a 2 second animation is 1; the zero duration test
  // avoids fmod by 0, which is not a number. An entry that doesn't loop stops at the duration and
  // holds its last pose.
  const float duration = animation ? animation->duration : 0;
  if (loop) return duration > 0 ? std::fmod(track_time, duration) : 0;
  return std::min(track_time, duration);
}

// Compares addresses, so only the shared object from EmptyAnimation counts, not just any animation
// without timelines.
bool TrackEntry::IsEmpty() const {
  return animation == &AnimationState::EmptyAnimation();
}

const Animation& AnimationState::EmptyAnimation() {
  static const Animation empty{"<empty>", 0, {}};
  return empty;
}

namespace {

// Per timeline of p_of: whether p_other keys the same value.
std::vector<uint8_t> KeyedBy(const Animation& p_of, const std::unordered_set<uint64_t>& p_other) {
  std::vector<uint8_t> flags(p_of.timelines.size());
  for (size_t i = 0; i < flags.size(); ++i) flags[i] = p_other.count(p_of.timelines[i].Property()) != 0;
  return flags;
}

std::unordered_set<uint64_t> Properties(const Animation& p_animation) {
  std::unordered_set<uint64_t> properties;
  for (const Timeline& timeline : p_animation.timelines) properties.insert(timeline.Property());
  return properties;
}

}  // namespace

// The -1 asks Start to look the mix duration up in the state data.
TrackEntry* AnimationState::SetAnimation(int32_t p_track, const Animation* p_animation, bool p_loop) {
  return Start(p_track, p_animation, p_loop, -1);
}

// Replaces the track's entry and, when there is a mix, keeps the old one alive as mixing_from of
// the new. Returns null for a track out of range or a null animation. The state owns the returned
// entry, which is gone once it is cleared, replaced without a mix or mixed out.
TrackEntry* AnimationState::Start(int32_t p_track, const Animation* p_animation, bool p_loop, float p_mix) {
  if (p_track < 0 || p_track >= kMaxTracks || !p_animation) return nullptr;
  if (size_t(p_track) >= m_tracks.size()) m_tracks.resize(size_t(p_track) + 1);
  std::unique_ptr<TrackEntry>& slot = m_tracks[size_t(p_track)];
  auto entry = std::make_unique<TrackEntry>();
  entry->animation = p_animation;
  entry->track = p_track;
  entry->loop = p_loop;
  if (slot) {
    entry->mix_duration = p_mix >= 0 ? p_mix : m_data.GetMix(slot->animation, p_animation);
    // With a duration of 0 the old entry isn't linked, and the assignment to slot below destroys
    // it together with its chain.
    if (entry->mix_duration > 0) {
      // An entry never applied gives nothing to mix from: its own mix carries on instead.
      entry->mixing_from = slot->next_track_last < 0 ? std::move(slot->mixing_from) : std::move(slot);
    }
  }
  if (entry->mixing_from) {
    // Properties of the whole chain are gathered, since an older entry that is still fading also
    // writes to the pose the new animation starts from.
    std::unordered_set<uint64_t> from_properties;
    for (const TrackEntry* from = entry->mixing_from.get(); from; from = from->mixing_from.get())
      from_properties.merge(Properties(*from->animation));
    entry->keyed_by_from = KeyedBy(*p_animation, from_properties);
    // Marks what the new animation takes over. With setup 0, old key 10, new key 20 and a mix of
    // 0.5, the old value is held at 10 and the result is 15; were it faded as well, it would drop
    // to 5 and give 12.5, a dip towards setup.
    entry->mixing_from->keyed_by_to = KeyedBy(*entry->mixing_from->animation, Properties(*p_animation));
  }
  slot = std::move(entry);
  return slot.get();
}

// Fades the track out: the empty animation keys nothing, so only the old entry's fading shows. The
// clamp keeps a negative mix from being read by Start as a request for the stored one.
TrackEntry* AnimationState::SetEmptyAnimation(int32_t p_track, float p_mix) {
  return Start(p_track, &EmptyAnimation(), false, std::max(0.0f, p_mix));
}

// Drops the entry and the chain it mixes from but keeps the place, so other tracks keep their
// numbers. The skeleton's pose isn't touched.
void AnimationState::ClearTrack(int32_t p_track) {
  if (p_track >= 0 && size_t(p_track) < m_tracks.size()) m_tracks[size_t(p_track)].reset();
}

void AnimationState::ClearTracks() {
  m_tracks.clear();
}

TrackEntry* AnimationState::Current(int32_t p_track) const {
  if (p_track < 0 || size_t(p_track) >= m_tracks.size()) return nullptr;
  return m_tracks[size_t(p_track)].get();
}

void AnimationState::UpdateMixingFrom(TrackEntry& r_to, float p_seconds) {
  TrackEntry* from = r_to.mixing_from.get();
  if (!from) return;
  // The older end of the chain goes first, because this entry may be unlinked below.
  UpdateMixingFrom(*from, p_seconds);
  from->animation_last = from->next_animation_last;
  from->track_last = from->next_track_last;
  // The test comes before the time is added, so a finished mix is applied once at full strength.
  // With a duration of 0.2 and steps of 0.1, the second update reaches 0.2 and the third unlinks
  // the entry; the Apply in between brings the lowest track's unshared values fully back to setup.
  if (r_to.mix_time > 0 && r_to.mix_time >= r_to.mix_duration) {
    // This destroys the finished entry and links its own predecessor in its place, so from must
    // not be used afterwards.
    r_to.mixing_from = std::move(from->mixing_from);
    return;
  }
  from->track_time += p_seconds * from->time_scale;
  // The mix runs in plain seconds; time_scale changes only how fast the animations play.
  r_to.mix_time += p_seconds;
}

// Advances the times without touching a skeleton. The last times are taken from what Apply
// recorded, so several updates before one Apply still leave the whole span to be searched for
// events. An empty entry is removed only after it has been applied.
void AnimationState::Update(float p_seconds) {
  for (auto& slot : m_tracks) {
    TrackEntry* current = slot.get();
    if (!current) continue;
    current->animation_last = current->next_animation_last;
    current->track_last = current->next_track_last;
    if (current->mixing_from) UpdateMixingFrom(*current, p_seconds);
    current->track_time += p_seconds * current->time_scale;
    // A track mixed out to nothing is done once its mix is.
    if (current->IsEmpty() && !current->mixing_from && current->next_track_last >= 0) slot.reset();
  }
}

// Poses the outgoing chain, oldest first, and returns how far r_to is mixed in, for the caller to
// scale its alpha by. r_to must have a mixing_from.
float AnimationState::ApplyMixingFrom(TrackEntry& r_to, Skeleton& r_skeleton, bool p_lowest) {
  TrackEntry& from = *r_to.mixing_from;
  if (from.mixing_from) ApplyMixingFrom(from, r_skeleton, p_lowest);
  // A duration of 0 counts as fully mixed, which also avoids dividing by it.
  const float mix = r_to.mix_duration <= 0 ? 1.0f : std::min(1.0f, r_to.mix_time / r_to.mix_duration);
  const MixBlend blend = p_lowest ? MixBlend::Setup : MixBlend::Replace;
  const float time = from.AnimationTime();
  // Timelines the next animation doesn't key fade by 1 - mix; those in keyed_by_to keep the full
  // alpha, and the next animation covers them.
  ApplyAnimation(*from.animation, r_skeleton, from.animation_last, time, from.loop, nullptr,
                 from.alpha * (1 - mix), blend, false, &from.keyed_by_to, from.alpha, blend);
  from.next_animation_last = time;
  from.next_track_last = from.track_time;
  return mix;
}

// Poses the skeleton track by track, higher numbers over lower ones, and records the times that
// the next Update turns into the last ones. Events are handed out only after the final track is
// done.
void AnimationState::Apply(Skeleton& r_skeleton) {
  m_fired.clear();
  // Stays true until the first track that has an entry, which need not be track 0. That track
  // starts from setup; the ones above blend over its pose.
  bool lowest = true;
  for (auto& slot : m_tracks) {
    TrackEntry* current = slot.get();
    if (!current) continue;
    float mix = current->alpha;
    // An alpha of 0.8 with 0.1 of a 0.2 second mix gone gives 0.4. The outgoing pose has to be
    // written first, since the values shared with it are blended from there.
    if (current->mixing_from) mix *= ApplyMixingFrom(*current, r_skeleton, lowest);
    const float time = current->AnimationTime();
    m_events.clear();
    // At full strength keyed values simply become their targets, and First brings values before
    // their first key back to setup.
    if (lowest && !current->mixing_from && mix == 1) {
      ApplyAnimation(*current->animation, r_skeleton, current->animation_last, time, current->loop, &m_events,
                     1, MixBlend::First, true);
    } else {
      // On the lowest track, values no outgoing entry keys are blended from setup, while those in
      // keyed_by_from use Replace and carry on from the pose just written.
      ApplyAnimation(*current->animation, r_skeleton, current->animation_last, time, current->loop, &m_events,
                     mix, lowest ? MixBlend::Setup : MixBlend::Replace, true,
                     current->mixing_from ? &current->keyed_by_from : nullptr, mix, MixBlend::Replace);
    }
    for (const Event* event : m_events) m_fired.push_back({current->track, event});
    current->next_animation_last = time;
    current->next_track_last = current->track_time;
    lowest = false;
  }
  // By now no track is being walked, so a listener that starts or clears one doesn't disturb the
  // loop above. The events point into the animations' timelines, which must still exist here.
  if (!listener) return;
  for (size_t i = 0; i < m_fired.size(); ++i) listener->EventFired(m_fired[i].track, *m_fired[i].event);
}

}  // namespace sprite::skel
