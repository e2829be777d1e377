#pragma once
// What every native property of the sequence engine's faces shares: the list routines that give
// scripts arrays of structs and take whole arrays back, and the conversions of a written value.
//
// Threads: main thread only (inside script code).

#include <cstdint>
#include <vector>

#include "runner/sequence/Sequence_Track.h"

namespace sequence {

// Whether a property's element index names the whole value.
[[nodiscard]] inline bool IsWholeIndex(const script::RValue& p_index) {
  return int32_t(p_index.v64) == script::kArrayWholeValue;
}

// A new array whose element i references p_objects[i].
template <class T>
void MakeStructArray(script::RValue* r_result, const std::vector<T*>& p_objects) {
  script::RValueFree(r_result);
  script::RValueInitNewArray(r_result, int32_t(p_objects.size()));
  for (size_t i = 0; i < p_objects.size(); ++i)
    script::RValueSetObject(script::ArrayElementAt(r_result, int32_t(i)), p_objects[i]);
}
// An array-valued read: the whole list, or element p_index (refused outside the list).
template <class T>
void ReadStructList(script::RValue* r_result, const std::vector<T*>& p_objects,
                    const script::RValue& p_index) {
  const auto index = int32_t(p_index.v64);
  if (index == script::kArrayWholeValue) return MakeStructArray(r_result, p_objects);
  if (index < 0 || size_t(index) >= p_objects.size()) {
    script::ReportRuntimeError("trying to access index %d from an array with %d elements", index,
                               int32_t(p_objects.size()));
    return;
  }
  script::RValueSetObject(r_result, p_objects[size_t(index)]);
}

// The tracks of a list from p_first along the next-sibling links.
[[nodiscard]] std::vector<CSequenceBaseTrack*> TrackList(CSequenceBaseTrack* p_first);
// Replaces the store's keyframes with those of a script array (every element a keyframe, else
// refused with the store unchanged). A value that is no array is ignored.
void SetStoreKeyframesFromArray(IKeyframeStore* p_store, const script::RValue& p_value);
// The tracks of a script array (every element a track, else refused); false for no array or a
// refusal. A track listed twice is taken once, at its first place: twice it would link the list
// into a ring that no walk leaves.
[[nodiscard]] bool TracksFromArray(const script::RValue& p_value,
                                   std::vector<CSequenceBaseTrack*>* out_tracks);
// Links p_tracks as a list in their order (siblings, parent p_parent when given); its ends
// written to the two pointers, with the write barrier from p_owner.
void LinkTrackList(script::VVObjectBase* p_owner, CSequenceBaseTrack* p_parent,
                   const std::vector<CSequenceBaseTrack*>& p_tracks, CSequenceBaseTrack** out_first,
                   CSequenceBaseTrack** out_last);

// Written values: a real (numbers as they are), a float32, an int32.
[[nodiscard]] double WrittenReal(const script::RValue& p_value);
[[nodiscard]] inline float WrittenFloat(const script::RValue& p_value) {
  return float(WrittenReal(p_value));
}

}  // namespace sequence
