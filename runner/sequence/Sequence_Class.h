#pragma once
// Sequences and their playing instances.
//
// A sequence (`CSequence`) is an asset: a tree of tracks, a length in frames, a playback speed
// and speed type, a loop mode, and two stores of message and moment keyframes. It carries eight
// event members ("event_create" ...), -1 until a method is bound to them.
//
// A sequence instance (`CSequenceInstance`) is a playback head along one sequence, owned by a
// sequence element of the room: position, direction, speed scale, its pause and finish states,
// the tree of evaluation nodes its updates keep, and the three maps of what its keys made. It
// names its sequence by index and marks it, so the sequence lives while it plays.
//
// Threads: main thread only; the collector frees them.

#include <cstdint>
#include <string>
#include <vector>

#include "runner/sequence/Sequence_Eval_Path.h"
#include "runner/sequence/Sequence_Track.h"

namespace sequence {

class TrackEvalNode;

// The event members of a sequence, in the order the constructor makes them.
inline constexpr const char* kSequenceEventMembers[] = {
    "event_create",     "event_destroy",  "event_clean_up",     "event_step",
    "event_step_begin", "event_step_end", "event_async_system", "event_broadcast_message",
};
inline constexpr float kDefaultPlaybackSpeed = 30.0f;

enum class LoopMode : int32_t { Once = 0, Loop = 1, PingPong = 2 };

class CSequence final : public CSequenceBaseClass {
 public:
  CSequence();
  bool Mark(uint32_t* p_bitmap, int32_t p_bit_count) override;

  // Puts p_track at the head of the top-level list.
  void AddTrackAtHead(CSequenceBaseTrack* p_track);
  // The top-level track the list starts with, or null.
  [[nodiscard]] CSequenceBaseTrack* FirstTrack() const { return firstTrack; }

  int32_t index = 0;
  std::string name;
  bool has_name = false;
  int32_t loopmode = 0;
  float playbackSpeed = kDefaultPlaybackSpeed;
  int32_t playbackSpeedType = 0;  // 0: frames a second; other: frames a game frame
  float length = 0;
  float xorigin = 0, yorigin = 0;
  float volume = 1.0f;
  float width = 0, height = 0;
  bool fromDataFile = false;
  IKeyframeStore* messageEventKeyframes = nullptr;
  IKeyframeStore* momentKeyframes = nullptr;
  CSequenceBaseTrack* firstTrack = nullptr;
  CSequenceBaseTrack* lastTrack = nullptr;
  int32_t eventScriptCount = 0;
  // Event kind (0 to 6) and function name, as the file gives them; bound at preparation.
  std::vector<std::pair<int32_t, std::string>> eventScriptNames;
};

class CSequenceInstance final : public CSequenceBaseClass {
 public:
  CSequenceInstance();
  bool Mark(uint32_t* p_bitmap, int32_t p_bit_count) override;
  // Stops every sound of the audio map and frees its emitters still alive.
  void PreFree() override;

  // Resumes a paused instance and its paused sounds; nothing otherwise.
  void Play();
  // Pauses a playing instance, its sounds, and releases its track instances.
  void Pause();
  // Sets or clears in_sequence and the link to this instance on every live instance it drives.
  void SetTrackInstancesInSequence(bool p_on);
  // Creates or replaces the instances of the instance-track keys under p_first and its siblings
  // (override: an object index, -3 all, -1 none; replacement: an instance id from 10000, else an
  // object index).
  void CreateTrackInstances(CSequenceBaseTrack* p_first, int32_t p_override, int32_t p_replacement,
                            int32_t p_layer_id);
  // Creates the emitters of the audio keys under p_first and its siblings.
  void CreateAudioEmitters(CSequenceBaseTrack* p_first);
  // Stops the sounds and frees the emitters of the audio map, which is left empty.
  void ReleaseAudio();

  int32_t id = -1;
  TrackEvalNode* activeTracks = nullptr;
  int32_t sequence = -1;
  float headPosition = 0;
  float lastHeadPosition = 0;
  float headDirection = 1.0f;
  float speedScale = 1.0f;
  float volume = 1.0f;
  bool paused = false;
  bool finished = false;
  bool initialised = false;
  bool wrappedThisStep = false;
  int32_t elementID = -1;
  SequenceAudioMap audio_map;
  SequenceInstanceMap instance_map;
  SequenceParticleMap particle_map;

 private:
  // One set-up walk over a track list: p_visit(track) for every track, recursing into
  // sub-tracks and into the sequences that sequence-track keys name (each at most once per
  // chain, so a sequence that reaches itself ends the walk there).
  template <class Visit>
  void WalkTracks(CSequenceBaseTrack* p_first, Visit& p_visit);
};

}  // namespace sequence
