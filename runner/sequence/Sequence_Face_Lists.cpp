// The list routines and conversions of the engine's faces.
#include "runner/sequence/Sequence_Face_Lists.h"

#include <algorithm>

namespace sequence {

namespace {

// An array value with a null pointer does not count as an array, so callers may ask for its length
// without a further test.
bool IsArray(const script::RValue& p_value) {
  return script::IsKind(p_value, script::ValueKind::Array) && p_value.pArray != nullptr;
}

// The object an element references when it is a struct of p_kind, else null.
script::VVObjectBase* ElementOfKind(const script::RValue& p_array, int32_t p_index,
                                    script::ObjectKind p_kind) {
  // The cast only satisfies the signature of ArrayElementAt; the element is read and never
  // written.
  const script::RValue* element = script::ArrayElementAt(const_cast<script::RValue*>(&p_array), p_index);
  if (element == nullptr || !script::IsKind(*element, script::ValueKind::Object) ||
      element->pObj == nullptr || element->pObj->m_kind != p_kind)
    return nullptr;
  return element->pObj;
}

}  // namespace

// A null first track gives an empty vector. As the result is a copy of the pointers, relinking the
// tracks later does not disturb a walk over it.
std::vector<CSequenceBaseTrack*> TrackList(CSequenceBaseTrack* p_first) {
  std::vector<CSequenceBaseTrack*> tracks;
  for (CSequenceBaseTrack* track = p_first; track != nullptr; track = track->nextSibling)
    tracks.push_back(track);
  return tracks;
}

void SetStoreKeyframesFromArray(IKeyframeStore* p_store, const script::RValue& p_value) {
  // A value that is no array is ignored without an error and the store keeps its keyframes. An
  // empty array is valid and replaces them with none.
  if (!IsArray(p_value)) return;
  const int32_t length = script::ArrayLength(p_value);
  std::vector<KeyframeBase*> keyframes;
  keyframes.reserve(size_t(length));
  for (int32_t i = 0; i < length; ++i) {
    script::VVObjectBase* keyframe = ElementOfKind(p_value, i, kKeyframeKind);
    if (keyframe == nullptr) {
      script::ReportRuntimeError("Invalid value found in keyframe array passed to keyframes property");
      return;
    }
    keyframes.push_back(static_cast<KeyframeBase*>(keyframe));
  }
  // Reached only when each entry was a keyframe, so a bad entry cannot leave the store half
  // replaced. Repeated keyframes are passed on as they are.
  p_store->ReplaceKeyframes(std::move(keyframes));
}

// False means the caller must not use out_tracks, which may hold the entries before the bad one. A
// value that is no array gives false without an error message.
bool TracksFromArray(const script::RValue& p_value, std::vector<CSequenceBaseTrack*>* out_tracks) {
  if (!IsArray(p_value)) return false;
  const int32_t length = script::ArrayLength(p_value);
  out_tracks->clear();
  for (int32_t i = 0; i < length; ++i) {
    script::VVObjectBase* track = ElementOfKind(p_value, i, kTrackKind);
    if (track == nullptr) {
      script::ReportRuntimeError("Entry %d in array passed to tracks property is not a track", i);
      return false;
    }
    auto* listed = static_cast<CSequenceBaseTrack*>(track);
    // A track has a single pair of sibling links, so a repeated entry would close the chain into a
    // loop: A, B, A would link B back to A. Only the first occurrence is kept, giving A, B.
    if (std::find(out_tracks->begin(), out_tracks->end(), listed) == out_tracks->end())
      out_tracks->push_back(listed);
  }
  return true;
}

// Expects p_tracks without duplicates, as TracksFromArray delivers it. An empty vector leaves both
// the first and the last pointer null.
void LinkTrackList(script::VVObjectBase* p_owner, CSequenceBaseTrack* p_parent,
                   const std::vector<CSequenceBaseTrack*>& p_tracks, CSequenceBaseTrack** out_first,
                   CSequenceBaseTrack** out_last) {
  // The tracks of the old list leave it; a track that stands in another list leaves that one
  // first, as it may stand in one list only.
  for (CSequenceBaseTrack* old = *out_first; old != nullptr;) {
    // Taken before the links are cleared, as the walk would otherwise end at the first track.
    CSequenceBaseTrack* following = old->nextSibling;
    old->previousSibling = old->nextSibling = nullptr;
    if (old->listHolder == p_owner) old->listHolder = nullptr;
    old = following;
  }
  *out_first = *out_last = nullptr;
  CSequenceBaseTrack* previous = nullptr;
  for (CSequenceBaseTrack* track : p_tracks) {
    track->LeaveList();
    // Set after LeaveList, so that the track first leaves its former list and then names its new
    // holder.
    track->listHolder = p_owner;
    script::GCWriteBarrier(track, p_owner);
    track->previousSibling = previous;
    track->nextSibling = nullptr;
    // For A, B the second pass links A forward to B while B already points back to A. The barriers
    // report both directions, and the first track becomes the head of the list instead.
    if (previous != nullptr) {
      previous->nextSibling = track;
      script::GCWriteBarrier(previous, track);
      script::GCWriteBarrier(track, previous);
    } else {
      *out_first = track;
    }
    if (p_parent != nullptr) {
      track->parent = p_parent;
      script::GCWriteBarrier(track, p_parent);
    }
    script::GCWriteBarrier(p_owner, track);
    previous = track;
  }
  *out_last = previous;
}

double WrittenReal(const script::RValue& p_value) {
  // A real is read directly; other kinds go through the script conversion.
  return script::IsKind(p_value, script::ValueKind::Real) ? p_value.val : script::RValueToReal(p_value);
}

}  // namespace sequence
