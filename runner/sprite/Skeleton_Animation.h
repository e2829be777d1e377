#pragma once
// Applying animations to a posed skeleton, and the animation state: tracks, each with its
// current entry and the chain of entries it is mixing from, mix durations by animation pair with
// a default, and the events keys fire.
//
// How a track applies (lowest track first):
// - Alone, at full alpha, the lowest track sets every keyed value; higher tracks move the values
//   of the tracks below towards theirs by their alpha.
// - Mixing from an older entry over the mix duration (mix = mix time / duration, 0..1): the older
//   entry's values are applied first, in full where the newer entry keys the same value and by
//   1 - mix where it does not (fading them to the setup pose on the lowest track); the newer
//   entry then moves what it keys towards its values by mix. Only current entries fire events
//   and change attachments and the draw order.
// - Events fire for keys in (last time, time] of the entry's animation time, through the wrap
//   of a looping entry; the first apply of an entry includes time 0.
//
// Threads: one state belongs to one thread at a time. Setting animations allocates; a steady
// Update and Apply do not.

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "runner/sprite/Skeleton_Pose.h"

namespace sprite::skel {

// How an applied value meets the value already posed.
enum class MixBlend : uint8_t {
  Setup,    // setup + (key - setup) * alpha
  First,    // as Replace; before the first key the value returns to setup
  Replace,  // pose + (key - pose) * alpha; before the first key nothing changes
  Add,      // pose + (key - setup) * alpha
};

// Applies every timeline of p_animation at p_time (seconds, already wrapped) to the skeleton.
// Events keyed in (p_last_time, p_time] are appended to out_events when given; attachment and
// draw-order keys apply only when p_discrete is set (without it, a setup blend returns them to the
// setup pose). Timelines whose entry in p_flags is set use p_flagged_alpha and p_flagged_blend.
void ApplyAnimation(const Animation& p_animation, Skeleton& r_skeleton, float p_last_time, float p_time,
                    bool p_loop, std::vector<const Event*>* out_events, float p_alpha, MixBlend p_blend,
                    bool p_discrete, const std::vector<uint8_t>* p_flags = nullptr, float p_flagged_alpha = 1,
                    MixBlend p_flagged_blend = MixBlend::Replace);

// Mix durations between pairs of animations.
class StateData {
 public:
  explicit StateData(const SkeletonData& p_data) : data(p_data) {}
  void SetMix(const Animation* p_from, const Animation* p_to, float p_duration);
  // False when the data has either name.
  bool SetMix(std::string_view p_from, std::string_view p_to, float p_duration);
  [[nodiscard]] float GetMix(const Animation* p_from, const Animation* p_to) const;
  [[nodiscard]] const std::map<std::pair<const Animation*, const Animation*>, float>& Mixes() const {
    return m_mixes;
  }

  const SkeletonData& data;
  float default_mix = 0;

 private:
  std::map<std::pair<const Animation*, const Animation*>, float> m_mixes;
};

struct TrackEntry {
  const Animation* animation = nullptr;
  int32_t track = 0;
  bool loop = false;
  float track_time = 0;
  float track_last = -1, next_track_last = -1;
  float animation_last = -1, next_animation_last = -1;
  float time_scale = 1, alpha = 1;
  float mix_time = 0, mix_duration = 0;
  std::unique_ptr<TrackEntry> mixing_from;
  // Per timeline of the animation: whether the entry this one mixes into (or, for the newer
  // entry, the one it mixes from) keys the same value.
  std::vector<uint8_t> keyed_by_to, keyed_by_from;

  // The animation time of the track time: wrapped for a looping entry, else held at the end.
  [[nodiscard]] float AnimationTime() const;
  [[nodiscard]] bool IsEmpty() const;
};

// Told of every event a key fires, after the apply that fired it. It may set animations and
// clear tracks, but must not destroy the state.
class StateListener {
 public:
  virtual ~StateListener() = default;
  virtual void EventFired(int32_t p_track, const Event& p_event) = 0;
};

// Tracks 0 .. kMaxTracks - 1 may hold entries: far more layers than an animation uses, and a bound
// on the table a track number sizes.
inline constexpr int32_t kMaxTracks = 1024;

class AnimationState {
 public:
  explicit AnimationState(const StateData& p_data) : m_data(p_data) {}

  // Starts p_animation on the track, mixing from what it showed by the data's mix duration. A
  // track outside 0 .. kMaxTracks - 1 changes nothing and answers null, as do the setters below.
  TrackEntry* SetAnimation(int32_t p_track, const Animation* p_animation, bool p_loop);
  // Mixes the track out to nothing over p_mix seconds (0: at once).
  TrackEntry* SetEmptyAnimation(int32_t p_track, float p_mix);
  void ClearTrack(int32_t p_track);
  void ClearTracks();
  // Advances every track's time (and its mixes) by p_seconds.
  void Update(float p_seconds);
  // Poses the skeleton from every track; then tells the listener of the events fired.
  void Apply(Skeleton& r_skeleton);
  [[nodiscard]] TrackEntry* Current(int32_t p_track) const;
  [[nodiscard]] int32_t TrackCount() const { return int32_t(m_tracks.size()); }

  StateListener* listener = nullptr;
  [[nodiscard]] const StateData& Data() const { return m_data; }
  // The animation with no keys that empty tracks show.
  [[nodiscard]] static const Animation& EmptyAnimation();

 private:
  // SetAnimation with the mix duration p_mix, or the data's when p_mix is negative.
  TrackEntry* Start(int32_t p_track, const Animation* p_animation, bool p_loop, float p_mix);
  float ApplyMixingFrom(TrackEntry& r_to, Skeleton& r_skeleton, bool p_lowest);
  void UpdateMixingFrom(TrackEntry& r_to, float p_seconds);

  const StateData& m_data;
  std::vector<std::unique_ptr<TrackEntry>> m_tracks;
  struct Fired {
    int32_t track;
    const Event* event;
  };
  std::vector<const Event*> m_events;  // scratch of one entry's apply
  std::vector<Fired> m_fired;
};

}  // namespace sprite::skel
