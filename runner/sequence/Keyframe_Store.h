#pragma once
// Keyframes and keyframe stores.
//
// A keyframe spans a stretch of its sequence's timeline: [frame, frame + length), or, when
// stretched, up to the next keyframe's frame (the last one: without end). It holds one key per
// channel in a channel map (capacity 1 when new, doubling before an insert once it holds more
// than 0.6 of its capacity). A store keeps its keyframes in an array ascending by frame, with no
// two at one frame, as long as only AddKeyframe fills it; a script may replace the array with
// any order, which the searches then take as it is.
//
// The searches use fixed probe orders, so playback and drawing, which both ask them, agree.
// `Keyframe<T>` and `CKeyFrameStore<T>` are the typed views of one key class T.
//
// Threads: main thread only; the collector frees them (a keyframe its map, a store its array).

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "runner/script/Script.h"
#include "runner/sequence/Sequence_Keys.h"

namespace sequence {

using ChannelMap = script::RobinHoodMap<int32_t, CTrackKeyBase*, script::Int32KeyTraits>;
inline constexpr uint32_t kChannelMapInitialSize = 1;
// The length of a stretched last keyframe: the largest finite single-precision float.
inline constexpr float kOpenSpanLength = 3.4028235e38f;

class KeyframeBase : public CSequenceBaseClass {
 public:
  explicit KeyframeBase(TrackType p_key_type);
  ~KeyframeBase() override;
  bool Mark(uint32_t* p_bitmap, int32_t p_bit_count) override;
  // Raises the stamp from the keys, or, for real and audio-effect keys, from the registered
  // curves they name.
  void RefreshChangeStamp() override;

  // Replaces the channel map with p_channels (taken over); the keys get the write barrier.
  void TakeChannels(ChannelMap* p_channels);
  // The first key in slot order, or null.
  [[nodiscard]] CTrackKeyBase* FirstKey() const;
  // The first key as class K; null when there is none or it is of another class.
  template <class K>
  [[nodiscard]] K* FirstKeyAs() const {
    return KeyAs<K>(FirstKey());
  }
  [[nodiscard]] TrackType KeyType() const { return m_key_type; }

  float frame = 0;
  float length = 0;
  bool stretch = false;
  bool disabled = false;
  ChannelMap* channels = nullptr;

 private:
  TrackType m_key_type;
};

template <class T>
class Keyframe final : public KeyframeBase {
 public:
  Keyframe() : KeyframeBase(T::kType) {}
  [[nodiscard]] T* First() const { return KeyAs<T>(FirstKey()); }
};

// The index ranges a head passed in one step: walk starts[k] to ends[k] inclusive (downwards
// when the start is the greater); a range whose start is -1 is empty.
struct StepRanges {
  std::array<int32_t, 2> starts{-1, -1};
  std::array<int32_t, 2> ends{-1, -1};
};

class IKeyframeStore : public CSequenceBaseClass {
 public:
  explicit IKeyframeStore(TrackType p_key_type);
  bool Mark(uint32_t* p_bitmap, int32_t p_bit_count) override;
  void RefreshChangeStamp() override;

  [[nodiscard]] int32_t GetKeyframeCount() const { return int32_t(m_keyframes.size()); }
  [[nodiscard]] KeyframeBase* At(int32_t p_index) const { return m_keyframes[size_t(p_index)]; }
  [[nodiscard]] TrackType KeyType() const { return m_key_type; }

  // Inserts a new keyframe at its frame's place and gives it p_channels (taken over on success).
  // False, nothing changed and the map still the caller's, when a keyframe has that frame.
  [[nodiscard]] bool AddKeyframe(float p_frame, float p_length, bool p_stretch, bool p_disabled,
                                 ChannelMap* p_channels);
  // Replaces the whole array (a script's assignment), in the order given; the store is marked
  // changed.
  void ReplaceKeyframes(std::vector<KeyframeBase*> p_keyframes);

  // The index of the keyframe whose span holds p_position, or -1. p_end is the sequence's length.
  [[nodiscard]] int32_t GetKeyframeIndexAt(float p_position, float p_end) const;
  // The effective length of keyframe p_index: stretched ones reach to the next keyframe (or p_end)
  // less one frame; 0 for an index outside the array.
  [[nodiscard]] float GetKeyframeLength(int32_t p_index, float p_end) const;
  // The index range of the keyframes a head moving from p_from to p_to passes.
  [[nodiscard]] bool GetKeyframeIndexRange(float p_from, float p_to, int32_t* out_first, int32_t* out_last,
                                           float p_direction, bool p_include_boundary,
                                           float p_boundary) const;
  // The keyframes the head passed in one step, as at most two ranges in the order passed.
  [[nodiscard]] bool GetKeyframeRangesForStep(int32_t p_loop_mode, float p_step_scale, float p_length,
                                              float p_from, float p_to, float p_direction,
                                              StepRanges* out_ranges, bool p_include_boundary,
                                              bool p_wrapped) const;

 private:
  [[nodiscard]] float SpanEnd(size_t p_index) const;

  std::vector<KeyframeBase*> m_keyframes;
  TrackType m_key_type;
};

template <class T>
class CKeyFrameStore final : public IKeyframeStore {
 public:
  CKeyFrameStore() : IKeyframeStore(T::kType) {}
  [[nodiscard]] Keyframe<T>* Typed(int32_t p_index) const { return static_cast<Keyframe<T>*>(At(p_index)); }
};

// A new empty keyframe of the key type (the script built-in's), or null for no keyed type.
[[nodiscard]] KeyframeBase* CreateKeyframe(TrackType p_key_type);
// A new empty store of the key type, or null.
[[nodiscard]] IKeyframeStore* CreateKeyframeStore(TrackType p_key_type);
// A new empty channel map.
[[nodiscard]] ChannelMap* NewChannelMap();
void DeleteChannelMap(ChannelMap* p_map);

}  // namespace sequence
