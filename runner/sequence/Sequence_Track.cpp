// Tracks: construction by kind, the registry by id, tags and links, sub-track lists, marking and
// what a freed track gives back.
#include "runner/sequence/Sequence_Track.h"

#include "runner/sequence/Anim_Curve.h"
#include "runner/sequence/Sequence_Class.h"
#include "runner/sequence/Sequence_Faces.h"
#include "runner/sequence/Sequence_Owner.h"

namespace sequence {

namespace {

// Builds tracks, keeps their lists and links, and gives back what they own. One table ties a kind
// to its record name and key type, and creation and name lookup both read it. A new track enters
// the registry under its id, and a link tag later finds another track, and so its keyframe store,
// through that id. A list change updates the holder's ends, the siblings and the write barriers
// together. Free and PreFree both go through ReleaseOwnedCurves, which also takes the track out of
// the registry.
struct KindRow {
  TrackType type;
  const char* file_name;
  TrackType key_type;
};

// A kind without a row cannot be created or named by a record. Key type None means the track gets
// no store of its own, as for a group or a clip mask.
constexpr KindRow kKinds[] = {
    {TrackType::Graphic, "GraphicTrack", TrackType::Graphic},
    {TrackType::Audio, "AudioTrack", TrackType::Audio},
    {TrackType::Real, "RealTrack", TrackType::Real},
    {TrackType::Colour, "ColourTrack", TrackType::Colour},
    {TrackType::Bool, "BoolTrack", TrackType::Bool},
    {TrackType::String, "StringTrack", TrackType::String},
    {TrackType::Sequence, "SequenceTrack", TrackType::Sequence},
    {TrackType::ClipMask, "ClipMaskTrack", TrackType::None},
    {TrackType::ClipMaskMask, "ClipMask_Mask", TrackType::None},
    {TrackType::ClipMaskSubject, "ClipMask_Subject", TrackType::None},
    {TrackType::Group, "GroupTrack", TrackType::None},
    {TrackType::SpriteFrames, "SpriteFramesTrack", TrackType::SpriteFrames},
    {TrackType::Instance, "InstanceTrack", TrackType::Instance},
    {TrackType::Text, "TextTrack", TrackType::Text},
    {TrackType::Particle, "ParticleTrack", TrackType::Particle},
    {TrackType::AudioEffect, "AudioEffectTrack", TrackType::AudioEffect},
};

const KindRow* FindKind(TrackType p_type) {
  for (const KindRow& row : kKinds)
    if (row.type == p_type) return &row;
  return nullptr;
}

// Takes p_track out of the list from *r_first to *r_last when it stands there; its neighbours
// close up.
void UnlinkFromList(script::VVObjectBase* p_owner, CSequenceBaseTrack** r_first, CSequenceBaseTrack** r_last,
                    CSequenceBaseTrack* p_track) {
  // The list is searched first because the sibling pointers alone do not tell which list the track
  // is in. A track that is not found keeps its pointers. With A, B, C, taking out B joins A and C
  // and leaves both ends alone; taking out A makes B the first.
  const CSequenceBaseTrack* listed = *r_first;
  while (listed != nullptr && listed != p_track) listed = listed->nextSibling;
  if (listed == nullptr) return;
  CSequenceBaseTrack* previous = p_track->previousSibling;
  CSequenceBaseTrack* next = p_track->nextSibling;
  if (previous != nullptr)
    previous->nextSibling = next;
  else
    *r_first = next;
  if (next != nullptr)
    next->previousSibling = previous;
  else
    *r_last = previous;
  if (previous != nullptr && next != nullptr) {
    script::GCWriteBarrier(previous, next);
    script::GCWriteBarrier(next, previous);
  } else if (previous == nullptr && next != nullptr) {
    // The old head is gone, so the owner now refers to the next track directly.
    script::GCWriteBarrier(p_owner, next);
  }
  // Cleared so that the track carries no old neighbours into the next list.
  p_track->previousSibling = p_track->nextSibling = nullptr;
}

}  // namespace

// The counter is read, then raised: at 7 the track gets id 7 and the next one 8. The store is made
// only here, from the key type, and the face is chosen from the kind.
CSequenceBaseTrack::CSequenceBaseTrack(TrackType p_type, TrackType p_key_type) {
  m_kind = kTrackKind;
  SequenceState& state = SequenceSystem::State();
  trackId = state.track_id_counter++;
  state.track_registry.Insert(trackId, this);
  type = int32_t(p_type);
  if (p_key_type != TrackType::None) {
    keyframeStore = CreateKeyframeStore(p_key_type);
    script::GCWriteBarrier(this, keyframeStore);
  }
  InstallTrackFace(this, p_type);
}

// These are the kinds whose face carries the interpolation property; InstallTrackFace must agree
// with this list.
bool CSequenceBaseTrack::IsParameterTrack() const {
  const TrackType kind = Type();
  return kind == TrackType::Real || kind == TrackType::Colour || kind == TrackType::AudioEffect;
}

// When the base returns false, nothing further is queued. Otherwise the track queues its holder,
// parent, sub-tracks and later siblings, so reaching one track of a tree reaches the tree around
// it.
bool CSequenceBaseTrack::Mark(uint32_t* p_bitmap, int32_t p_bit_count) {
  if (!VVObjectBase::Mark(p_bitmap, p_bit_count)) return false;
  for (CAnimCurve* curve : ownedCurves)
    if (curve != nullptr) curve->QueueForMark(false);
  if (parent != nullptr) parent->QueueForMark(false);
  for (CSequenceBaseTrack* sub = firstSubTrack; sub != nullptr; sub = sub->nextSibling)
    sub->QueueForMark(false);
  for (CSequenceBaseTrack* next = nextSibling; next != nullptr; next = next->nextSibling)
    next->QueueForMark(false);
  // The resolved store may belong to a linked track, so the track's own store is queued separately
  // below.
  if (IKeyframeStore* store = ResolveTrackKeyframeStore()) store->QueueForMark(false);
  if (keyframeStore != nullptr) keyframeStore->QueueForMark(false);
  if (linked_track != nullptr) linked_track->QueueForMark(false);
  if (listHolder != nullptr) listHolder->QueueForMark(false);
  if (bus != nullptr) bus->QueueForMark(false);
  if (effect != nullptr) effect->QueueForMark(false);
  return true;
}

void CSequenceBaseTrack::ReleaseOwnedCurves() {
  // Without the sequence system there are no registries to give anything back to.
  if (!SequenceSystem::Exists()) return;
  SequenceState& state = SequenceSystem::State();
  for (CAnimCurve* curve : ownedCurves)
    if (curve != nullptr) state.curves.DestroyCurve(curve);
  // Emptying the list lets Free follow PreFree without destroying a curve twice.
  ownedCurves.clear();
  (void)state.track_registry.Remove(trackId);
}

void CSequenceBaseTrack::Free(bool p_keep_map) {
  ReleaseOwnedCurves();
  CSequenceBaseClass::Free(p_keep_map);
}

void CSequenceBaseTrack::PreFree() {
  ReleaseOwnedCurves();
  CSequenceBaseClass::PreFree();
}

CSequenceBaseTrack* CSequenceBaseTrack::GetLinkedTrack() {
  if (!tag_link) return nullptr;
  // Only a found track is cached. A link to id 12 set before track 12 exists gives null, and is
  // looked up again at each call until that track is registered.
  if (linked_track == nullptr) {
    linked_track = FindTrackById(linked_track_id);
    if (linked_track != nullptr) script::GCWriteBarrier(this, linked_track);
  }
  return linked_track;
}

IKeyframeStore* CSequenceBaseTrack::ResolveTrackKeyframeStore() {
  // Links are followed to the end of the chain; a chain that returns to a track it passed ends
  // there, so a cycle of links cannot hang the walk.
  CSequenceBaseTrack* track = this;
  // Only a return to the starting track is noticed at once. A loop further on, such as A to B to C
  // to B, runs until the step limit.
  for (int32_t steps = 0; steps < kMaxLinkChain; ++steps) {
    CSequenceBaseTrack* next = track->GetLinkedTrack();
    if (next == nullptr || next == this) break;
    track = next;
  }
  // If the last track has no store, the starting track's own is used, not that of a track in
  // between.
  return track->keyframeStore != nullptr ? track->keyframeStore : keyframeStore;
}

int32_t CSequenceBaseTrack::GetKeyframeCount() {
  IKeyframeStore* store = ResolveTrackKeyframeStore();
  return store != nullptr ? store->GetKeyframeCount() : 0;
}

void CSequenceBaseTrack::SetTag(TagKind p_kind, bool p_on, int32_t p_linked_id) {
  switch (p_kind) {
    case TagKind::Link:
      tag_link = p_on;
      linked_track_id = p_on ? p_linked_id : -1;
      // Dropping the cache makes the next GetLinkedTrack look up the new id; otherwise a relink
      // from 5 to 9 would still give track 5.
      linked_track = nullptr;
      break;
    case TagKind::Invisible:
      tag_invisible = p_on;
      break;
    case TagKind::Disable:
      tag_disable = p_on;
      break;
  }
}

// The holder's kind tells which pair of list ends to mend. The parent pointer is not touched.
void CSequenceBaseTrack::LeaveList() {
  script::VVObjectBase* holder = listHolder;
  listHolder = nullptr;
  if (holder == nullptr) return;
  if (holder->m_kind == kTrackKind) {
    auto* owner = static_cast<CSequenceBaseTrack*>(holder);
    UnlinkFromList(owner, &owner->firstSubTrack, &owner->lastSubTrack, this);
  } else if (holder->m_kind == kSequenceKind) {
    auto* owner = static_cast<CSequence*>(holder);
    UnlinkFromList(owner, &owner->firstTrack, &owner->lastTrack, this);
  }
}

// The track must already be out of any other list, since its sibling pointers are overwritten.
// Adding A, then B, gives B, A, with A still the last.
void CSequenceBaseTrack::AddSubTrackAtHead(CSequenceBaseTrack* p_track) {
  p_track->parent = this;
  p_track->listHolder = this;
  p_track->previousSibling = nullptr;
  p_track->nextSibling = firstSubTrack;
  if (firstSubTrack != nullptr) {
    firstSubTrack->previousSibling = p_track;
    script::GCWriteBarrier(firstSubTrack, p_track);
    script::GCWriteBarrier(p_track, firstSubTrack);
  } else {
    lastSubTrack = p_track;
  }
  firstSubTrack = p_track;
  script::GCWriteBarrier(this, p_track);
  script::GCWriteBarrier(p_track, this);
}

void CSequenceBaseTrack::SetSubTrackOfType(CSequenceBaseTrack* p_track, TrackType p_type) {
  CSequenceBaseTrack* found = firstSubTrack;
  while (found != nullptr && found->Type() != p_type) found = found->nextSibling;
  // Replacing a track with itself would end by clearing its own links and holder.
  if (found == p_track) return;
  // A new track that already stands in a list, this one or another, leaves that place: listed
  // twice, it would link the lists into each other.
  p_track->LeaveList();
  if (found == nullptr) return AddSubTrackAtHead(p_track);
  // The neighbours are read after LeaveList, because p_track may have stood right beside the track
  // it replaces.
  p_track->previousSibling = found->previousSibling;
  p_track->nextSibling = found->nextSibling;
  if (found->previousSibling != nullptr)
    found->previousSibling->nextSibling = p_track;
  else
    firstSubTrack = p_track;
  if (found->nextSibling != nullptr)
    found->nextSibling->previousSibling = p_track;
  else
    lastSubTrack = p_track;
  for (CSequenceBaseTrack* neighbour : {p_track->previousSibling, p_track->nextSibling})
    if (neighbour != nullptr) {
      script::GCWriteBarrier(neighbour, p_track);
      script::GCWriteBarrier(p_track, neighbour);
    }
  found->previousSibling = found->nextSibling = nullptr;
  found->listHolder = nullptr;
  p_track->parent = this;
  p_track->listHolder = this;
  script::GCWriteBarrier(this, p_track);
  script::GCWriteBarrier(p_track, this);
}

void CSequenceBaseTrack::AddOwnedCurve(CAnimCurve* p_curve) {
  ownedCurves.push_back(p_curve);
  script::GCWriteBarrier(this, p_curve);
}

CSequenceBaseTrack* CreateTrack(TrackType p_type) {
  const KindRow* row = FindKind(p_type);
  return row != nullptr ? new CSequenceBaseTrack(row->type, row->key_type) : nullptr;
}

TrackType TrackTypeFromName(std::string_view p_name) {
  for (const KindRow& row : kKinds)
    if (p_name == row.file_name) return row.type;
  return TrackType::None;
}

// None stands both for a kind without a store and for an unknown kind.
TrackType StoreKeyTypeOf(TrackType p_type) {
  const KindRow* row = FindKind(p_type);
  return row != nullptr ? row->key_type : TrackType::None;
}

CSequenceBaseTrack* FindTrackById(int32_t p_id) {
  CSequenceBaseTrack** found = SequenceSystem::State().track_registry.Find(p_id);
  return found != nullptr ? *found : nullptr;
}

}  // namespace sequence
