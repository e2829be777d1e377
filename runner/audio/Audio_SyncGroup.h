#pragma once
// Sync groups: several sounds (tracks) that start on the same output frame, pause and resume
// together and stop together with a fade, such as the stems of one piece of music. Their
// sources are linked to the first track's source, which the device starts them with.
//
// States: Stopped → Playing (Play with tracks, a voice for each); Playing ↔ Paused; Playing or
// Paused → Stopped (Stop, every source stopped at once) or → Stopping (Stop, some fading);
// Playing, Paused or Stopping → Stopped by ForceStop, or by Update once no track's voice still
// plays the track. Tracks are added only while Stopped or Stopping.
//
// Invariants: a track's voice counts as the track's only while it is active with the track's
// handle; the source ids are those of the tracks' voices, in track order, once the group plays.
//
// Threads: the main thread.

#include <cstdint>
#include <vector>

namespace audio {

class AudioNoise;

enum class SyncGroupState : uint32_t {
  Stopped = 0,
  Playing = 1,
  Paused = 2,
  Stopping = 3,
};

class SyncGroup {
 public:
  explicit SyncGroup(bool p_loop) : m_loop(p_loop) {}
  // Force-stops a group that is not stopped.
  ~SyncGroup();
  SyncGroup(const SyncGroup&) = delete;
  SyncGroup& operator=(const SyncGroup&) = delete;

  void AddSound(int32_t p_sound_id);
  void Play();
  void Pause();
  void Resume();
  void Stop();
  void ForceStop();
  void Update();
  [[nodiscard]] float GetPlaybackPosition() const;
  [[nodiscard]] SyncGroupState GetState() const { return m_state; }
  [[nodiscard]] int32_t GetNumTracks() const { return int32_t(m_tracks.size()); }

 private:
  struct Track {
    int32_t sound_id = 0;
    AudioNoise* voice = nullptr;
    int32_t handle = -1;
  };

  // Every voice none, every flag 0, no source ids, Stopped.
  void Reset();
  // Undoes a play that failed part-way: the voices taken so far go back.
  void AbandonPlay();
  void MarkTracksStopped();
  [[nodiscard]] bool TrackPlays(const Track& p_track) const;

  std::vector<Track> m_tracks;
  std::vector<uint32_t> m_source_ids;
  std::vector<int32_t> m_stopped_now;
  SyncGroupState m_state = SyncGroupState::Stopped;
  bool m_loop;
};

}  // namespace audio
