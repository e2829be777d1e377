// Keyframes and stores: adding in frame order, the position and range searches, change stamps
// and marking.
#include "runner/sequence/Keyframe_Store.h"

#include <algorithm>

#include "runner/sequence/Anim_Curve.h"
#include "runner/sequence/Sequence_Faces.h"

namespace sequence {

// Keeps keyed values along a timeline and finds which keyframes a position or a moving head meets.
// A keyframe owns its channel map and deletes it, while the keys inside are only marked for the
// collector. AddKeyframe keeps a store ascending by frame, which the halving searches rely on.
// GetKeyframeRangesForStep splits a head's step at a loop or bounce and asks GetKeyframeIndexRange
// about each part. Change stamps are drawn upwards, a store's from its keyframes and a keyframe's
// from its keys and curves.
ChannelMap* NewChannelMap() {
  return new ChannelMap(kChannelMapInitialSize);
}

void DeleteChannelMap(ChannelMap* p_map) {
  delete p_map;
}

// --- Keyframes ----------------------------------------------------------------------------------

KeyframeBase::KeyframeBase(TrackType p_key_type) : channels(NewChannelMap()), m_key_type(p_key_type) {
  m_kind = kKeyframeKind;
  InstallKeyframeFace(this);
}

KeyframeBase::~KeyframeBase() {
  DeleteChannelMap(channels);
}

bool KeyframeBase::Mark(uint32_t* p_bitmap, int32_t p_bit_count) {
  if (!VVObjectBase::Mark(p_bitmap, p_bit_count)) return false;
  // Keys are held through the map, so they must be queued here; one that nothing else marks could
  // be freed while the keyframe still points to it.
  channels->ForEach([](int32_t, CTrackKeyBase*& p_key) {
    if (p_key != nullptr) p_key->QueueForMark(false);
  });
  return true;
}

void KeyframeBase::RefreshChangeStamp() {
  // The old stamp is copied because changeStamp rises during the walk, and every source must be
  // compared with the same starting value. From 5, sources at 9 and 7 both count as changed, and
  // max keeps 9.
  const int32_t since = changeStamp;
  const bool by_curve = m_key_type == TrackType::Real || m_key_type == TrackType::AudioEffect;
  auto consult = [&](CSequenceBaseClass* p_source) {
    if (p_source != nullptr && p_source->HasChangedSince(since))
      changeStamp = std::max(changeStamp, p_source->changeStamp);
  };
  channels->ForEach([&](int32_t, CTrackKeyBase*& p_key) {
    if (p_key == nullptr) return;
    consult(p_key);
    // Real and audio-effect keys change through the registered curves they name as well.
    if (const CCurveKeyBase* curve_key = by_curve ? CurveKeyOf(p_key) : nullptr)
      consult(Curves().GetCurve(curve_key->curveIndex));
  });
}

// The old map is deleted first, so p_channels must be a different map, and not null. The keyframe
// deletes it from now on.
void KeyframeBase::TakeChannels(ChannelMap* p_channels) {
  DeleteChannelMap(channels);
  channels = p_channels;
  channels->ForEach([this](int32_t, CTrackKeyBase*& p_key) {
    if (p_key != nullptr) script::GCWriteBarrier(this, p_key);
  });
}

CTrackKeyBase* KeyframeBase::FirstKey() const {
  // Empty slots give no entry and are passed over. Slot order need not follow channel numbers.
  for (uint32_t i = 0; i < channels->Size(); ++i)
    if (const ChannelMap::Entry* entry = channels->EntryAt(i)) return entry->value;
  return nullptr;
}

// --- Stores -------------------------------------------------------------------------------------

IKeyframeStore::IKeyframeStore(TrackType p_key_type) : m_key_type(p_key_type) {
  m_kind = kStoreKind;
  script::RValue self;
  script::RValueInitObject(&self, this);
  script::InitStructObject(&self);
  SetClassName("SequenceKeyframeStore");
  script::RValue keyframes;
  // The member is a property object, not an array, so script access goes through GetStoreKeyframes
  // and SetStoreKeyframes and m_keyframes stays private to the store.
  script::RValueInitObject(&keyframes,
                           script::CreatePropertyObject(this, GetStoreKeyframes, SetStoreKeyframes));
  SetMemberRValue("keyframes", &keyframes, 0);
}

bool IKeyframeStore::Mark(uint32_t* p_bitmap, int32_t p_bit_count) {
  if (!VVObjectBase::Mark(p_bitmap, p_bit_count)) return false;
  for (KeyframeBase* keyframe : m_keyframes)
    if (keyframe != nullptr) keyframe->QueueForMark(false);
  return true;
}

void IKeyframeStore::RefreshChangeStamp() {
  const int32_t since = changeStamp;
  for (KeyframeBase* keyframe : m_keyframes)
    if (keyframe != nullptr && keyframe->HasChangedSince(since))
      changeStamp = std::max(changeStamp, keyframe->changeStamp);
}

bool IKeyframeStore::AddKeyframe(float p_frame, float p_length, bool p_stretch, bool p_disabled,
                                 ChannelMap* p_channels) {
  // Tested before anything is made, so a refusal has nothing to undo and the caller still owns
  // p_channels.
  for (const KeyframeBase* keyframe : m_keyframes)
    if (keyframe->frame == p_frame) return false;
  // The first keyframe with a later frame marks the place: 15 added to 0, 10, 20 goes before 20,
  // and a frame later than all goes at the end.
  const auto place =
      std::find_if(m_keyframes.begin(), m_keyframes.end(),
                   [&](const KeyframeBase* p_keyframe) { return p_keyframe->frame > p_frame; });
  KeyframeBase* keyframe = CreateKeyframe(m_key_type);
  keyframe->frame = p_frame;
  keyframe->length = p_length;
  keyframe->stretch = p_stretch;
  keyframe->disabled = p_disabled;
  keyframe->TakeChannels(p_channels);
  m_keyframes.insert(place, keyframe);
  script::GCWriteBarrier(this, keyframe);
  keyframe->MarkChanged();
  MarkChanged();
  return true;
}

void IKeyframeStore::ReplaceKeyframes(std::vector<KeyframeBase*> p_keyframes) {
  m_keyframes = std::move(p_keyframes);
  // The barrier tells the collector of each reference the store has gained.
  for (KeyframeBase* keyframe : m_keyframes) script::GCWriteBarrier(this, keyframe);
  MarkChanged();
}

// The end is exclusive. A keyframe at 10 with length 5 ends at 15; stretched, with the next at 25,
// it ends at 25. p_index must be inside the array.
float IKeyframeStore::SpanEnd(size_t p_index) const {
  const KeyframeBase* keyframe = m_keyframes[p_index];
  if (!keyframe->stretch) return keyframe->frame + keyframe->length;
  if (p_index + 1 < m_keyframes.size()) return m_keyframes[p_index + 1]->frame;
  return keyframe->frame + kOpenSpanLength;
}

int32_t IKeyframeStore::GetKeyframeIndexAt(float p_position, float p_end) const {
  const auto count = int32_t(m_keyframes.size());
  if (count == 0) return -1;
  auto holds = [&](int32_t p_index) {
    return m_keyframes[size_t(p_index)]->frame <= p_position && p_position < SpanEnd(size_t(p_index));
  };
  int32_t lo = 0, hi = count, mid = count / 2;
  // Halves the array but stops early on a hit. With frames 0, 10, 20 of length 5, position 12 hits
  // index 1 on the first probe; position 17 moves lo to 1 and hi to 2, then ends on index 1, which
  // does not hold it.
  while (mid != lo) {
    if (holds(mid)) return mid;
    if (m_keyframes[size_t(mid)]->frame <= p_position)
      lo = mid;
    else
      hi = mid;
    mid = (lo + hi) / 2;
  }
  if (holds(mid)) return mid;
  // The sequence's last frame still finds the keyframe that ends with it.
  if (mid == count - 1 && p_position == p_end && SpanEnd(size_t(mid)) == p_end) return mid;
  return -1;
}

float IKeyframeStore::GetKeyframeLength(int32_t p_index, float p_end) const {
  if (p_index < 0 || p_index >= GetKeyframeCount()) return 0;
  const KeyframeBase* keyframe = m_keyframes[size_t(p_index)];
  if (!keyframe->stretch) return keyframe->length;
  const float next = p_index + 1 < GetKeyframeCount() ? m_keyframes[size_t(p_index) + 1]->frame : p_end;
  // Stretched from 10 with the next keyframe at 25 gives 14, one less than the distance between
  // them.
  return next - keyframe->frame - 1;
}

bool IKeyframeStore::GetKeyframeIndexRange(float p_from, float p_to, int32_t* out_first, int32_t* out_last,
                                           float p_direction, bool p_include_boundary,
                                           float p_boundary) const {
  const auto count = int32_t(m_keyframes.size());
  if (count == 0) return false;
  const bool reversed = p_from > p_to;
  const float lo = reversed ? p_to : p_from;
  const float hi = reversed ? p_from : p_to;
  const bool forward = p_direction > 0;
  // The side the head starts from is inclusive and the side it reaches is not, so a keyframe at 10
  // is not reached by a forward step 5 to 10 but is by the next, 10 to 15. p_include_boundary also
  // admits the timeline's own ends, 0 and p_boundary, when a step arrives there.
  const bool lower_inclusive = forward || (p_include_boundary && lo == 0);
  const bool upper_inclusive = !forward || (p_include_boundary && hi == p_boundary);
  const KeyframeBase* first_keyframe = m_keyframes.front();
  // Rules out ranges that stop before the first keyframe. The search below relies on this, as it
  // answers 0 without ever probing index 0.
  if (upper_inclusive ? first_keyframe->frame > hi : first_keyframe->frame >= hi) return false;
  auto ends_before_lo = [&](const KeyframeBase* p_keyframe) {
    const float end = p_keyframe->frame + p_keyframe->length;
    return end < lo || (end == lo && !lower_inclusive);
  };
  if (!m_keyframes.back()->stretch && ends_before_lo(m_keyframes.back())) return false;
  auto last_at_or_before = [&](float p_limit, bool p_inclusive) {
    int32_t low = 0, high = count, mid = count / 2;
    while (mid != low) {
      const float frame = m_keyframes[size_t(mid)]->frame;
      if (p_inclusive ? frame <= p_limit : frame < p_limit)
        low = mid;
      else
        high = mid;
      mid = (low + high) / 2;
    }
    return mid;
  };
  int32_t first = last_at_or_before(lo, true);
  // The keyframe found starts at or before lo, but may be over by then; the first one passed is
  // then the next.
  if (ends_before_lo(m_keyframes[size_t(first)])) ++first;
  const int32_t last = last_at_or_before(hi, upper_inclusive);
  // Happens when the range falls in a gap between keyframes. The outputs are written only after
  // this, so a failed call leaves them alone.
  if (last < first) return false;
  *out_first = reversed ? last : first;
  *out_last = reversed ? first : last;
  return true;
}

namespace {

// Ping-pong: a step that advanced less than 99 % of a full step is taken as a bounce.
float BounceThreshold(float p_step_scale) {
  // At a step scale of 0.5 a full step is 2 frames and the threshold 1.98, so an advance of 1.5
  // counts as a bounce. A scale of 0 or less gives 0.
  return p_step_scale > 0 ? 0.99f * (1.0f / p_step_scale) : 0.0f;
}

}  // namespace

bool IKeyframeStore::GetKeyframeRangesForStep(int32_t p_loop_mode, float p_step_scale, float p_length,
                                              float p_from, float p_to, float p_direction,
                                              StepRanges* out_ranges, bool p_include_boundary,
                                              bool p_wrapped) const {
  *out_ranges = StepRanges{};
  auto range = [&](int32_t p_range, float p_a, float p_b, float p_dir, bool p_inc, float p_bound) {
    return GetKeyframeIndexRange(p_a, p_b, &out_ranges->starts[size_t(p_range)],
                                 &out_ranges->ends[size_t(p_range)], p_dir, p_inc, p_bound);
  };
  const bool forward = p_direction > 0;
  bool found = false;
  switch (p_loop_mode) {
    case 0:
      return range(0, p_from, p_to, p_direction, p_include_boundary, p_length);
    case 1: {
      if (!p_wrapped && (forward ? p_from <= p_to : p_to <= p_from))
        return range(0, p_from, p_to, p_direction, p_include_boundary, p_length);
      // A step that wrapped is cut in two at the edge: with length 60, moving forwards from 55 to
      // 5 gives 55 to 60, then 0 to 5.
      const float edge = forward ? p_length : 0.0f;
      const float restart = forward ? 0.0f : p_length;
      if (!(p_include_boundary && p_from == edge))
        found = range(0, p_from, edge, p_direction, p_include_boundary, p_length);
      // The range call stands before found on purpose: the other way round, a hit in the first
      // range would skip the call and leave the second range empty.
      return range(1, restart, p_to, p_direction, p_include_boundary, p_length) || found;
    }
    case 2: {
      const float threshold = BounceThreshold(p_step_scale);
      const bool straight = !p_wrapped && (forward ? p_from <= p_to && p_to - p_from >= threshold
                                                   : p_to <= p_from && p_from - p_to >= threshold);
      if (straight) return range(0, p_from, p_to, p_direction, false, -1);
      // A bounce at the start (moving forwards now) or at the end (moving backwards now).
      const float edge = forward ? 0.0f : p_length;
      const bool skip = p_include_boundary && (forward ? p_from <= 0 : p_length <= p_from);
      // p_direction is the direction after the bounce, so the part before it is searched with the
      // sign turned. With length 60, moving from 58 to 59 backwards gives 58 to 60 forwards, then
      // 60 to 59. The first part leaves out its end, so a keyframe starting at 60 falls only in
      // the second.
      if (!skip) found = range(0, p_from, edge, -p_direction, false, -1);
      return range(1, edge, p_to, p_direction, p_include_boundary, p_length) || found;
    }
    default:
      return false;
  }
}

// --- Creation by key type ------------------------------------------------------------------------

namespace {

// The one table pairing key types with key classes, shared by keyframes and stores so that the two
// agree. The made object takes its key type from the class's kType, not from p_key_type, so each
// case must name the matching class. Other types give null.
template <template <class> class Made, class Base>
Base* MakeForKeyType(TrackType p_key_type) {
  switch (p_key_type) {
    case TrackType::Graphic:
      return new Made<CGraphicTrackKey>();
    case TrackType::Audio:
      return new Made<CAudioTrackKey>();
    case TrackType::Real:
      return new Made<CRealTrackKey>();
    case TrackType::Colour:
      return new Made<CColorTrackKey>();
    case TrackType::Bool:
      return new Made<CBoolTrackKey>();
    case TrackType::String:
      return new Made<CStringTrackKey>();
    case TrackType::Sequence:
      return new Made<CSequenceTrackKey>();
    case TrackType::SpriteFrames:
      return new Made<CSpriteFramesTrackKey>();
    case TrackType::Instance:
      return new Made<CInstanceTrackKey>();
    case TrackType::MessageEvents:
      return new Made<CMessageEventKey>();
    case TrackType::MomentEvents:
      return new Made<CMomentEventKey>();
    case TrackType::Text:
      return new Made<CTextTrackKey>();
    case TrackType::Particle:
      return new Made<CParticleTrackKey>();
    case TrackType::AudioEffect:
      return new Made<CAudioEffectTrackKey>();
    default:
      return nullptr;
  }
}

}  // namespace

KeyframeBase* CreateKeyframe(TrackType p_key_type) {
  return MakeForKeyType<Keyframe, KeyframeBase>(p_key_type);
}

IKeyframeStore* CreateKeyframeStore(TrackType p_key_type) {
  return MakeForKeyType<CKeyFrameStore, IKeyframeStore>(p_key_type);
}

}  // namespace sequence
