#pragma once
// Tracks: the tree of a sequence's timed content. Every track has an id dealt out in
// construction order (never reused), by which the owner's track registry finds it and link tags
// name it; a name; a kind; the sub-tracks it holds (a doubly linked list, new tracks at the
// head); tags (hidden, disabled, linked to another track's keyframes); and, for keyed kinds, a
// keyframe store made with it and never replaced.
//
// The registry does not keep a track alive: a track leaves it when the collector frees it, and
// gives back to the curve registry the curves that came with it.
//
// Threads: main thread only; the collector frees them.

#include <cstdint>
#include <string>
#include <vector>

#include "runner/sequence/Keyframe_Store.h"

namespace sequence {

class CAnimCurve;

// The longest chain of linked tracks followed; a longer one (or a cycle) ends there.
inline constexpr int32_t kMaxLinkChain = 64;

// The kinds of tags a track may carry, one of each at most.
enum class TagKind : int32_t { Link = 0, Invisible = 1, Disable = 2 };

// The point a parameter track's baked table holds: position and value.
struct BakedPoint {
  float position;
  float value;
};

class CSequenceBaseTrack : public CSequenceBaseClass {
 public:
  // A track of p_type with a new store of p_key_type keys (None: no store), entered in the
  // registry under the next id.
  CSequenceBaseTrack(TrackType p_type, TrackType p_key_type);
  bool Mark(uint32_t* p_bitmap, int32_t p_bit_count) override;
  void Free(bool p_keep_map) override;
  void PreFree() override;

  [[nodiscard]] TrackType Type() const { return TrackType(type); }
  // The track's own store, ignoring links; null for kinds without one.
  [[nodiscard]] IKeyframeStore* GetKeyframeStore() const { return keyframeStore; }
  // The track its link tag names (found in the registry once, then cached), or null.
  [[nodiscard]] CSequenceBaseTrack* GetLinkedTrack();
  // The store at the end of the chain of links, else the track's own.
  [[nodiscard]] IKeyframeStore* ResolveTrackKeyframeStore();
  // The number of keyframes of the effective store; 0 without one.
  [[nodiscard]] int32_t GetKeyframeCount();

  [[nodiscard]] bool IsVisible() const { return !tag_invisible; }
  [[nodiscard]] bool IsEnabled() const { return !tag_disable; }
  void SetTag(TagKind p_kind, bool p_on, int32_t p_linked_id = -1);
  [[nodiscard]] bool HasLinkTag() const { return tag_link; }

  // Puts p_track in the place of the first sub-track of type p_type, or at the head of the list
  // when there is none.
  void SetSubTrackOfType(CSequenceBaseTrack* p_track, TrackType p_type);
  // Puts p_track at the head of the sub-track list.
  void AddSubTrackAtHead(CSequenceBaseTrack* p_track);
  // Takes the track out of the list that holds it; its neighbours close up. A track stands in
  // one list at a time: linked into a second one, the first would run on into it.
  void LeaveList();
  // Takes over a curve that came with the track's record (it stays registered while the track
  // lives).
  void AddOwnedCurve(CAnimCurve* p_curve);
  [[nodiscard]] bool IsParameterTrack() const;

  int32_t trackId = -1;
  int32_t type = 0;
  std::string name;
  int32_t subType = 0;
  int32_t traits = 0;
  bool initialOnly = false;
  std::vector<CAnimCurve*> ownedCurves;
  CSequenceBaseTrack* parent = nullptr;
  CSequenceBaseTrack* firstSubTrack = nullptr;
  CSequenceBaseTrack* lastSubTrack = nullptr;
  CSequenceBaseTrack* nextSibling = nullptr;
  CSequenceBaseTrack* previousSibling = nullptr;
  // The track or sequence whose list holds this track (kept alive by it), or null.
  script::VVObjectBase* listHolder = nullptr;
  IKeyframeStore* keyframeStore = nullptr;
  // Parameter tracks: interpolation and the baked table, one point list per channel.
  // The table's stamps are the track's own: changeStamp is the newest keyframe change baked,
  // checkedStamp the counter at the last check.
  int32_t interpolation = 0;
  std::vector<std::vector<BakedPoint>> channelSamples;
  std::vector<bool> channelAsked;  // false: a channel never asked for
  // Audio track: its bus; audio-effect track: the effect it drives (collected objects).
  script::VVObjectBase* bus = nullptr;
  script::VVObjectBase* effect = nullptr;

 private:
  void ReleaseOwnedCurves();

  bool tag_link = false;
  bool tag_invisible = false;
  bool tag_disable = false;
  int32_t linked_track_id = -1;
  CSequenceBaseTrack* linked_track = nullptr;  // cache of the link tag
};

// A new track of a kind (1 to 11, 13, 14, 17 to 19), or null for any other number.
[[nodiscard]] CSequenceBaseTrack* CreateTrack(TrackType p_type);
// The kind a track record names in the game data file ("GraphicTrack", ...), or None.
[[nodiscard]] TrackType TrackTypeFromName(std::string_view p_name);
// The key type of a kind's store, None for kinds without one.
[[nodiscard]] TrackType StoreKeyTypeOf(TrackType p_type);
// The track of an id in the registry, or null.
[[nodiscard]] CSequenceBaseTrack* FindTrackById(int32_t p_id);

}  // namespace sequence
