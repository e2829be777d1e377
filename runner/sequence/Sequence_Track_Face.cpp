// The faces of tracks and keyframes: a track's name, kind, traits, sub-tracks, tag switches,
// link and keyframes (with the clip mask's mask and subject and the parameter tracks'
// interpolation), a keyframe's frame, length, flags and channels, and the store's own
// "keyframes" member.
#include <algorithm>
#include <array>

#include "runner/sequence/Sequence_Eval.h"
#include "runner/sequence/Sequence_Face_Lists.h"
#include "runner/sequence/Sequence_Faces.h"

namespace sequence {

namespace {

using script::RValue;
using script::VVObjectBase;

// Gives scripts their view of tracks, keyframes and keyframe stores. Tables of property names with
// a getter and a setter go to InstallFace, which is called with the table that fits the object's
// kind. An accessor first checks the kind of the object it is called on and does nothing for a
// wrong one. A getter finds the index in its first argument; a setter finds the value there and
// the index in the second. Track and channel lists are checked entry by entry before the old list
// is replaced, so a refused array changes nothing.
CSequenceBaseTrack* TrackOf(VVObjectBase* p_self) {
  return p_self != nullptr && p_self->m_kind == kTrackKind ? static_cast<CSequenceBaseTrack*>(p_self)
                                                           : nullptr;
}
KeyframeBase* KeyframeOf(VVObjectBase* p_self) {
  return p_self != nullptr && p_self->m_kind == kKeyframeKind ? static_cast<KeyframeBase*>(p_self) : nullptr;
}
// A copy of the pointers in store order. The store must not be null; callers test it first.
std::vector<KeyframeBase*> KeyframesOf(const IKeyframeStore* p_store) {
  std::vector<KeyframeBase*> keyframes;
  for (int32_t i = 0; i < p_store->GetKeyframeCount(); ++i) keyframes.push_back(p_store->At(i));
  return keyframes;
}
// The store a track's "keyframes" reads and writes: its link's, else its own.
IKeyframeStore* EffectiveStore(CSequenceBaseTrack* p_track) {
  // Once a linked track is found, its chain alone decides. If that chain has no store the result
  // is null, even when p_track has one, whereas ResolveTrackKeyframeStore would fall back to
  // p_track's own.
  if (CSequenceBaseTrack* linked = p_track->GetLinkedTrack()) return linked->ResolveTrackKeyframeStore();
  return p_track->GetKeyframeStore();
}

// The reader is a template argument, so each property gets a plain function that fits the table.
// When the index is refused, the result is left as it was.
template <void (*kRead)(CSequenceBaseTrack*, RValue&)>
void GetTrack(RValue& r_result, VVObjectBase* p_self, VVObjectBase*, int, RValue* p_args) {
  if (CSequenceBaseTrack* track = TrackOf(p_self); track != nullptr && !RefuseIndexedProperty(p_args[0]))
    kRead(track, r_result);
}
// The counterpart for writes: the index is the second argument here, because the value comes
// first.
template <void (*kWrite)(CSequenceBaseTrack*, const RValue&)>
void SetTrack(RValue&, VVObjectBase* p_self, VVObjectBase*, int, RValue* p_args) {
  if (CSequenceBaseTrack* track = TrackOf(p_self); track != nullptr && !RefuseIndexedProperty(p_args[1]))
    kWrite(track, p_args[0]);
}

void ReadType(CSequenceBaseTrack* p_track, RValue& r_result) {
  script::RValueSetReal(&r_result, p_track->type);
}
void ReadTrackName(CSequenceBaseTrack* p_track, RValue& r_result) {
  script::RValueSetStringCopy(&r_result, p_track->name.c_str());
}
void WriteTrackName(CSequenceBaseTrack* p_track, const RValue& p_value) {
  p_track->name = script::ArgumentToString(&p_value, 0);
  // The sub-type follows from the name and has no setter, so a rename from script also changes
  // which parameter the track stands for. Code that sets the name field directly must set subType
  // itself.
  p_track->subType = int32_t(ParameterKindFromName(p_track->name));
}
void ReadSubType(CSequenceBaseTrack* p_track, RValue& r_result) {
  script::RValueSetReal(&r_result, p_track->subType);
}
void ReadTraits(CSequenceBaseTrack* p_track, RValue& r_result) {
  // The old content is released before the result is set up as a 32-bit integer; the other numbers
  // read here go out as reals.
  script::RValueFree(&r_result);
  script::RValueInitInt32(&r_result, p_track->traits);
}
void WriteTraits(CSequenceBaseTrack* p_track, const RValue& p_value) {
  p_track->traits = script::RValueToInt32(p_value);
}
// The tags are stored as negatives and shown as positives: a track without the Invisible tag reads
// visible as 1. Only the Invisible and Disable tags fit this template.
template <TagKind kTag>
void ReadSwitch(CSequenceBaseTrack* p_track, RValue& r_result) {
  script::RValueSetReal(&r_result,
                        (kTag == TagKind::Invisible ? p_track->IsVisible() : p_track->IsEnabled()) ? 1 : 0);
}
// Writing false to visible, for example, calls SetTag with Invisible and true.
template <TagKind kTag>
void WriteSwitch(CSequenceBaseTrack* p_track, const RValue& p_value) {
  // On means without the tag.
  p_track->SetTag(kTag, !script::RValueToBool(p_value));
}
void ReadLinked(CSequenceBaseTrack* p_track, RValue& r_result) {
  // This asks whether the linked track can be found, not whether the tag is set. A link to an id
  // that is not in the registry reads 0, though HasLinkTag is true.
  script::RValueSetReal(&r_result, p_track->GetLinkedTrack() != nullptr ? 1 : 0);
}
void ReadLinkedTrack(CSequenceBaseTrack* p_track, RValue& r_result) {
  if (CSequenceBaseTrack* linked = p_track->GetLinkedTrack())
    script::RValueSetObject(&r_result, linked);
  else
    script::RValueSetReal(&r_result, -1);
}
void ReadInterpolation(CSequenceBaseTrack* p_track, RValue& r_result) {
  script::RValueSetReal(&r_result, p_track->interpolation);
}
void WriteInterpolation(CSequenceBaseTrack* p_track, const RValue& p_value) {
  const int32_t mode = script::RValueToInt32(p_value);
  // Only 0 and 1 are accepted. Writing 2 prints a console line and keeps the former mode, without
  // raising a script error.
  if (mode != 0 && mode != 1)
    return script::DebugConsolePrintf(
        "Trying to set interpolation property of track to out-of-bounds value %f\n", WrittenReal(p_value));
  p_track->interpolation = mode;
}

// The index is passed on to ReadStructList instead of being refused, so reads may be indexed
// although writes may not.
void GetSubTracks(RValue& r_result, VVObjectBase* p_self, VVObjectBase*, int, RValue* p_args) {
  if (CSequenceBaseTrack* track = TrackOf(p_self))
    ReadStructList(&r_result, TrackList(track->firstSubTrack), p_args[0]);
}
// Whether p_candidate is p_track or reaches it through sub-track lists: holding it would put the
// tree inside itself, and the walks over it would never end. The lists are walked, not the parent
// links: a track given to a second list keeps its place in the first.
bool IsAtOrAbove(const CSequenceBaseTrack* p_candidate, const CSequenceBaseTrack* p_track) {
  // Equality catches a track being given to itself. If G holds H and H holds T, asking about G and
  // T gives true, so G cannot become a sub-track of T. The recursion ends only because the lists
  // form no cycle, which is the rule its callers keep.
  if (p_candidate == p_track) return true;
  for (const CSequenceBaseTrack* sub = p_candidate->firstSubTrack; sub != nullptr; sub = sub->nextSibling)
    if (IsAtOrAbove(sub, p_track)) return true;
  return false;
}
void SetSubTracks(RValue&, VVObjectBase* p_self, VVObjectBase*, int, RValue* p_args) {
  CSequenceBaseTrack* track = TrackOf(p_self);
  if (track == nullptr) return;
  if (!IsWholeIndex(p_args[1]))
    return script::ReportRuntimeError("Can't currently set an individual element of the tracks property");
  std::vector<CSequenceBaseTrack*> tracks;
  if (!TracksFromArray(p_args[0], &tracks)) return;
  // All entries are checked before any is linked. If entry 2 is refused, entries 0 and 1 have not
  // been moved and the present list stands.
  for (size_t i = 0; i < tracks.size(); ++i)
    if (IsAtOrAbove(tracks[i], track))
      return script::ReportRuntimeError("Entry %d in array passed to tracks property holds this track",
                                        int32_t(i));
  // Both ends go by address, because a new list replaces the first and the last pointer together.
  LinkTrackList(track, track, tracks, &track->firstSubTrack, &track->lastSubTrack);
}

void GetTrackKeyframes(RValue& r_result, VVObjectBase* p_self, VVObjectBase*, int, RValue* p_args) {
  CSequenceBaseTrack* track = TrackOf(p_self);
  if (track == nullptr) return;
  const IKeyframeStore* store = EffectiveStore(track);
  // A track without a store, such as a group, reads as -1, the same answer linkedTrack gives when
  // there is no link.
  if (store == nullptr) return script::RValueSetReal(&r_result, -1);
  ReadStructList(&r_result, KeyframesOf(store), p_args[0]);
}
void SetTrackKeyframes(RValue&, VVObjectBase* p_self, VVObjectBase*, int, RValue* p_args) {
  CSequenceBaseTrack* track = TrackOf(p_self);
  if (track == nullptr) return;
  if (!IsWholeIndex(p_args[1]))
    return script::ReportRuntimeError("Can't currently set an individual element of the keyframes property");
  // With a link in place this is the linked track's store, so the write changes the keyframes of
  // that track and of the others that link to it.
  IKeyframeStore* store = EffectiveStore(track);
  if (store == nullptr) return script::ReportRuntimeError("Track data is corrupted");
  SetStoreKeyframesFromArray(store, p_args[0]);
}

// Mask and subject of a clip mask: the first sub-track of that type.
template <TrackType kType>
void GetPart(RValue& r_result, VVObjectBase* p_self, VVObjectBase*, int, RValue* p_args) {
  CSequenceBaseTrack* track = TrackOf(p_self);
  if (track == nullptr || RefuseIndexedProperty(p_args[0])) return;
  // The first match counts, which is also the one SetSubTrackOfType replaces, so a part that was
  // just set is the one read back.
  for (CSequenceBaseTrack* sub = track->firstSubTrack; sub != nullptr; sub = sub->nextSibling)
    if (sub->Type() == kType) return script::RValueSetObject(&r_result, sub);
  script::RValueSetReal(&r_result, -1);
}
template <TrackType kType>
void SetPart(RValue&, VVObjectBase* p_self, VVObjectBase*, int, RValue* p_args) {
  CSequenceBaseTrack* track = TrackOf(p_self);
  if (track == nullptr || RefuseIndexedProperty(p_args[1])) return;
  const RValue& value = p_args[0];
  // A value that is no object, or an object that is no track, becomes null here, so the test below
  // covers every refusal.
  CSequenceBaseTrack* part = script::IsKind(value, script::ValueKind::Object) ? TrackOf(value.pObj) : nullptr;
  if (part == nullptr || part->Type() != kType || IsAtOrAbove(part, track))
    return script::ReportRuntimeError(kType == TrackType::ClipMaskMask
                                          ? "Attempting to set mask track to an invalid value"
                                          : "Attempting to set subject track to an invalid value");
  // The part leaves the list it stood in and takes the place of the old one, or goes to the head
  // if there was none.
  track->SetSubTrackOfType(part, kType);
}

// A null setter marks a property as read-only. The count 10 is repeated in WithBase; a property
// added here needs it raised there too, or the kinds with extra properties would miss it.
constexpr std::array<FaceProperty, 10> kTrackProperties = {{
    {"type", GetTrack<ReadType>, nullptr},
    {"name", GetTrack<ReadTrackName>, SetTrack<WriteTrackName>},
    {"subType", GetTrack<ReadSubType>, nullptr},
    {"traits", GetTrack<ReadTraits>, SetTrack<WriteTraits>},
    {"tracks", GetSubTracks, SetSubTracks},
    {"visible", GetTrack<ReadSwitch<TagKind::Invisible>>, SetTrack<WriteSwitch<TagKind::Invisible>>},
    {"enabled", GetTrack<ReadSwitch<TagKind::Disable>>, SetTrack<WriteSwitch<TagKind::Disable>>},
    {"linked", GetTrack<ReadLinked>, nullptr},
    {"linkedTrack", GetTrack<ReadLinkedTrack>, nullptr},
    {"keyframes", GetTrackKeyframes, SetTrackKeyframes},
}};

// The base track's properties followed by a kind's own.
template <size_t kExtra>
constexpr std::array<FaceProperty, 10 + kExtra> WithBase(const std::array<FaceProperty, kExtra>& p_extra) {
  // Base entries fill places 0 to 9 and the kind's own start at 10. A clip mask thus has 12
  // properties, with mask at 10 and subject at 11.
  std::array<FaceProperty, 10 + kExtra> joined{};
  for (size_t i = 0; i < 10; ++i) joined[i] = kTrackProperties[i];
  for (size_t i = 0; i < kExtra; ++i) joined[10 + i] = p_extra[i];
  return joined;
}

// The count is spelled out because it cannot be deduced from a braced list.
constexpr auto kClipMaskProperties = WithBase<2>({{
    {"mask", GetPart<TrackType::ClipMaskMask>, SetPart<TrackType::ClipMaskMask>},
    {"subject", GetPart<TrackType::ClipMaskSubject>, SetPart<TrackType::ClipMaskSubject>},
}});
constexpr auto kParameterProperties =
    WithBase<1>({{{"interpolation", GetTrack<ReadInterpolation>, SetTrack<WriteInterpolation>}}});

// --- Keyframes ------------------------------------------------------------------------------------

template <float KeyframeBase::*kField>
void GetKeyframeFloat(RValue& r_result, VVObjectBase* p_self, VVObjectBase*, int, RValue* p_args) {
  if (KeyframeBase* keyframe = KeyframeOf(p_self); keyframe != nullptr && !RefuseIndexedProperty(p_args[0]))
    script::RValueSetReal(&r_result, keyframe->*kField);
}
// A keyframe's writes mark it changed, as a key's do, so that its track bakes its values again.
template <float KeyframeBase::*kField>
void SetKeyframeFloat(RValue&, VVObjectBase* p_self, VVObjectBase*, int, RValue* p_args) {
  KeyframeBase* keyframe = KeyframeOf(p_self);
  if (keyframe == nullptr || RefuseIndexedProperty(p_args[1])) return;
  // The field is set before the keyframe is marked changed, so the mark stands for the new value.
  keyframe->*kField = WrittenFloat(p_args[0]);
  keyframe->MarkChanged();
}
template <bool KeyframeBase::*kField>
void GetKeyframeFlag(RValue& r_result, VVObjectBase* p_self, VVObjectBase*, int, RValue* p_args) {
  if (KeyframeBase* keyframe = KeyframeOf(p_self); keyframe != nullptr && !RefuseIndexedProperty(p_args[0]))
    script::RValueSetReal(&r_result, keyframe->*kField ? 1 : 0);
}
// The mark is set by every accepted write, even one that leaves the flag as it was.
template <bool KeyframeBase::*kField>
void SetKeyframeFlag(RValue&, VVObjectBase* p_self, VVObjectBase*, int, RValue* p_args) {
  KeyframeBase* keyframe = KeyframeOf(p_self);
  if (keyframe == nullptr || RefuseIndexedProperty(p_args[1])) return;
  keyframe->*kField = script::RValueToBool(p_args[0]);
  keyframe->MarkChanged();
}

std::vector<CTrackKeyBase*> KeysInSlotOrder(const KeyframeBase* p_keyframe) {
  std::vector<CTrackKeyBase*> keys;
  // Size counts slots, and an empty slot gives a null entry that is skipped. The order is that of
  // the map's slots, not of the channel numbers.
  for (uint32_t i = 0; i < p_keyframe->channels->Size(); ++i)
    if (const ChannelMap::Entry* entry = p_keyframe->channels->EntryAt(i)) keys.push_back(entry->value);
  return keys;
}
void GetChannels(RValue& r_result, VVObjectBase* p_self, VVObjectBase*, int, RValue* p_args) {
  KeyframeBase* keyframe = KeyframeOf(p_self);
  if (keyframe == nullptr) return;
  std::vector<CTrackKeyBase*> keys = KeysInSlotOrder(keyframe);
  // An indexed read works on slot order, while a read of the whole list is sorted by channel. With
  // channels 3 and 0 in the slots in that order, the whole list is 0, 3, but the list that is
  // indexed begins with 3.
  if (!IsWholeIndex(p_args[0])) return ReadStructList(&r_result, keys, p_args[0]);
  std::stable_sort(keys.begin(), keys.end(), [](const CTrackKeyBase* p_a, const CTrackKeyBase* p_b) {
    return p_a->channel < p_b->channel;
  });
  MakeStructArray(&r_result, keys);
}
void SetChannels(RValue&, VVObjectBase* p_self, VVObjectBase*, int, RValue* p_args) {
  KeyframeBase* keyframe = KeyframeOf(p_self);
  if (keyframe == nullptr) return;
  if (!IsWholeIndex(p_args[1]))
    return script::ReportRuntimeError("Can't currently set an individual element of the channels property");
  const RValue& value = p_args[0];
  // A value that is no array is ignored without a message, while a wrong entry inside an array is
  // reported.
  if (!script::IsKind(value, script::ValueKind::Array) || value.pArray == nullptr) return;
  std::vector<CTrackKeyBase*> keys;
  for (int32_t i = 0; i < script::ArrayLength(value); ++i) {
    const RValue* element = script::ArrayElementAt(const_cast<RValue*>(&value), i);
    // The kind must be checked before the cast below, since an array from script can hold any
    // object.
    if (element == nullptr || !script::IsKind(*element, script::ValueKind::Object) ||
        element->pObj == nullptr || element->pObj->m_kind != kKeyKind)
      return script::ReportRuntimeError(
          "Entry %d in array passed to channels property is not an keyframe channel", i);
    keys.push_back(static_cast<CTrackKeyBase*>(element->pObj));
  }
  // The new map is made only after every entry has passed, so a failed write leaves the keyframe's
  // channels as they were.
  ChannelMap* channels = NewChannelMap();
  // A key is filed under its own channel number, not its place in the array: a key of channel 2 at
  // entry 0 is stored under 2.
  for (CTrackKeyBase* key : keys) channels->Insert(key->channel, key);
  keyframe->TakeChannels(channels);
  keyframe->MarkChanged();
}

// All of these can be written. The channels entry has its own pair of functions because it holds a
// list of keys instead of a single field.
constexpr FaceProperty kKeyframeProperties[] = {
    {"frame", GetKeyframeFloat<&KeyframeBase::frame>, SetKeyframeFloat<&KeyframeBase::frame>},
    {"length", GetKeyframeFloat<&KeyframeBase::length>, SetKeyframeFloat<&KeyframeBase::length>},
    {"stretch", GetKeyframeFlag<&KeyframeBase::stretch>, SetKeyframeFlag<&KeyframeBase::stretch>},
    {"disabled", GetKeyframeFlag<&KeyframeBase::disabled>, SetKeyframeFlag<&KeyframeBase::disabled>},
    {"channels", GetChannels, SetChannels},
};

}  // namespace

// The store's own "keyframes" member, bound to the store.
void GetStoreKeyframes(RValue& r_result, VVObjectBase* p_self, VVObjectBase*, int, RValue* p_args) {
  // The object here is the store itself, so no link is followed, unlike the property of the same
  // name on a track.
  if (p_self == nullptr || p_self->m_kind != kStoreKind) return;
  ReadStructList(&r_result, KeyframesOf(static_cast<IKeyframeStore*>(p_self)), p_args[0]);
}
void SetStoreKeyframes(RValue&, VVObjectBase* p_self, VVObjectBase*, int, RValue* p_args) {
  if (p_self == nullptr || p_self->m_kind != kStoreKind) return;
  if (!IsWholeIndex(p_args[1]))
    return script::ReportRuntimeError("Can't currently set an individual element of the keyframes property");
  // The same routine serves a track's keyframes property, so both ways of writing treat the array
  // alike.
  SetStoreKeyframesFromArray(static_cast<IKeyframeStore*>(p_self), p_args[0]);
}

// The parameter kinds share one property table but have separate faces and names. Kinds without a
// case, such as groups and the two parts of a clip mask, get the base face. A new parameter kind
// needs a case here as well as a place in IsParameterTrack.
void InstallTrackFace(VVObjectBase* p_track, TrackType p_type) {
  switch (p_type) {
    case TrackType::ClipMask:
      return InstallFace(p_track, Face::ClipMaskTrack,
                         {"SequenceClipMaskTrack", "SequenceClipMaskTrackPrototype", kClipMaskProperties});
    case TrackType::Real:
      return InstallFace(p_track, Face::RealTrack,
                         {"SequenceRealTrack", "SequenceRealTrackPrototype", kParameterProperties});
    case TrackType::Colour:
      return InstallFace(p_track, Face::ColourTrack,
                         {"SequenceColourTrack", "SequenceColourPrototype", kParameterProperties});
    case TrackType::AudioEffect:
      return InstallFace(
          p_track, Face::AudioEffectTrack,
          {"SequenceAudioEffectTrack", "SequenceAudioEffectTrackPrototype", kParameterProperties});
    default:
      return InstallFace(p_track, Face::Track, {"SequenceTrack", "SequenceTrackPrototype", kTrackProperties});
  }
}

// Keyframes share one face whatever type of key they hold; what differs lies in the keys reached
// through channels.
void InstallKeyframeFace(VVObjectBase* p_keyframe) {
  InstallFace(p_keyframe, Face::Keyframe,
              {"SequenceKeyframe", "SequenceKeyframePrototype", kKeyframeProperties});
}

}  // namespace sequence
