// Sync groups: the group's state machine and the library interface over the engine's slots.
#include "runner/audio/Audio_SyncGroup.h"

#include <algorithm>

#include "runner/audio/Audio_Engine.h"
#include "runner/audio/Audio_Events.h"
#include "runner/audio/Audio_Playback.h"
#include "runner/audio/Audio_Source.h"

namespace audio {

namespace {

// Plays several sounds as one unit: a group takes one voice for each track, ties the sources to
// the first one, and starts, pauses and stops them with single library calls over the list of
// source ids. The state goes from Stopped to Playing, to and from Paused, and back to Stopped, by
// way of Stopping while some source is still fading out. Update returns the group to Stopped once
// no track's voice plays for it, so it has to be called repeatedly. The VVAL_ functions check
// their arguments, find the group by slot index and forward the call.
constexpr const char kSyncGroupModule[] = "VVAL/src/SyncGroup";
constexpr const char kNoSyncGroup[] = "Index did not map to an existing audio sync group\n";

// The result is dropped, so a library error does not change the flow of the calling method. The
// caller passes its own __LINE__, since one taken here would be the same for every call.
void CheckSyncGroup(const char* p_step, const char* p_operation, int32_t p_line) {
  (void)CheckDeviceError(p_step, kSyncGroupModule, p_operation, p_line);
}

// Runs p_body on the group of the slot; code 5 without one.
template <typename Body>
AudioResult WithSyncGroup(int32_t p_index, Body p_body) {
  // Ok says that the slot held a group and the body ran. A method that refuses because of the
  // group's state only logs.
  AudioEngineState* engine = AudioEngineState::Get();
  SyncGroup* group = engine != nullptr ? engine->SyncGroupSlotsGet(p_index) : nullptr;
  if (group == nullptr) return ReportNoSuchHandle(kNoSyncGroup);
  p_body(*group);
  return AudioResult::Ok;
}

}  // namespace

// The state is tested first because ForceStop logs an error for a group that is already stopped.
SyncGroup::~SyncGroup() {
  if (m_state != SyncGroupState::Stopped) ForceStop();
}

// Forgets the voices but keeps each track's sound id, so the group can be played again. It neither
// stops nor releases anything; callers do that first where it is needed.
void SyncGroup::Reset() {
  for (Track& track : m_tracks) {
    track.voice = nullptr;
    track.handle = -1;
  }
  std::fill(m_stopped_now.begin(), m_stopped_now.end(), 0);
  m_source_ids.clear();
  m_state = SyncGroupState::Stopped;
}

// The voice pointer alone is not enough: the voice may since have been given to another sound. Its
// noise_id then differs from the handle stored at Play, and the track counts as ended.
bool SyncGroup::TrackPlays(const Track& p_track) const {
  return p_track.voice != nullptr && p_track.voice->active && p_track.voice->noise_id == p_track.handle;
}

void SyncGroup::MarkTracksStopped() {
  for (const Track& track : m_tracks)
    if (track.voice != nullptr) Library().events->MarkStopped(track.voice->source_id);
}

void SyncGroup::AddSound(int32_t p_sound_id) {
  if (m_state != SyncGroupState::Stopped && m_state != SyncGroupState::Stopping) {
    Log(LogLevel::Error, "Error: Cannot add assets to a sync group that isn't stopped\n");
    return;
  }
  // The track has no voice until the next Play. A track added while the group is Stopping is
  // therefore skipped by the null checks in ForceStop.
  m_tracks.push_back({p_sound_id, nullptr, -1});
  m_stopped_now.push_back(0);
}

// Undoes a Play that failed part way. The state is still Stopped then, so ForceStop would refuse.
// If the third track fails, the first two are stopped and released, and later ones have no voice
// yet and are skipped.
void SyncGroup::AbandonPlay() {
  for (Track& track : m_tracks) {
    if (!TrackPlays(track)) continue;
    Library().events->MarkStopped(track.voice->source_id);
    vvalSourceStopImmediate(track.voice->source_id);
    CheckSyncGroup("Stopping source", "SyncGroup::Play", __LINE__);
    Audio_ReleaseNoise(*track.voice);
  }
  Reset();
}

void SyncGroup::Play() {
  // A replay cuts off the fade of the last stop; ForceStop ends in Reset, so the check below then
  // finds Stopped.
  if (m_state == SyncGroupState::Stopping) ForceStop();
  if (m_state != SyncGroupState::Stopped) {
    Log(LogLevel::Error, "Error: Cannot play a sync group that isn't stopped\n");
    return;
  }
  if (m_tracks.empty()) {
    Log(LogLevel::Error, "Error: Cannot play a sync group that contains no tracks\n");
    return;
  }
  for (Track& track : m_tracks) {
    NoisePlayParams request;
    request.Init(track.sound_id, kHighestPriority, m_loop);
    // Validate returns true when the request is not usable.
    if (request.Validate()) {
      Log(LogLevel::Error, "Error: Failed to play sync group - playback configuration was invalid\n");
      return AbandonPlay();
    }
    AudioNoise* voice = Audio_GetSoundSourceToPlay(track.sound_id, kHighestPriority);
    if (voice == nullptr) {
      Log(LogLevel::Error, "Error: Failed to play sync group - could not acquire voice for channel\n");
      return AbandonPlay();
    }
    m_source_ids.push_back(voice->source_id);
    // The first id is the master for every source, itself included: with ids 7, 9 and 12, all
    // three get 7.
    vvalSourcei(voice->source_id, SourceParam::SyncMaster, int32_t(m_source_ids.front()));
    CheckSyncGroup("Setting source sync master", "SyncGroup::Play", __LINE__);
    SoundAsset& sound = *request.sound;
    voice->decoded = sound.IsStreamed() ? 1 : 0;
    voice->Init(request);
    // Must be set, along with the track's voice and handle, before the next track is tried:
    // AbandonPlay passes over a voice that TrackPlays does not accept.
    voice->active = true;
    track.voice = voice;
    track.handle = voice->noise_id;
    if (sound.IsStreamed()) {
      Audio_StartDecoding(sound, *voice);
    } else {
      // A negative buffer id becomes 0 before the cast; -1 would otherwise turn into 4294967295.
      vvalBufferName(uint32_t(std::max(sound.buffer_id, 0)), sound.name.c_str());
      CheckSyncGroup("Setting source buffer name", "SyncGroup::Play", __LINE__);
    }
    Library().events->Register(voice->source_id, voice->noise_id, track.sound_id);
  }
  // Sources start only here, in one call, after every track has its voice, so a failure in the
  // loop leaves no part of the group playing.
  vvalSourcePlayv(int32_t(m_source_ids.size()), m_source_ids.data());
  CheckSyncGroup("Playing sources", "SyncGroup::Play", __LINE__);
  m_state = SyncGroupState::Playing;
}

void SyncGroup::Pause() {
  if (m_state != SyncGroupState::Playing) {
    Log(LogLevel::Error, "Error: Cannot pause a sync group that isn't playing\n");
    return;
  }
  vvalSourcePausev(int32_t(m_source_ids.size()), m_source_ids.data());
  CheckSyncGroup("Pausing sources", "SyncGroup::Pause", __LINE__);
  m_state = SyncGroupState::Paused;
}

void SyncGroup::Resume() {
  if (m_state != SyncGroupState::Paused) {
    Log(LogLevel::Error, "Error: Cannot resume a sync group that isn't paused\n");
    return;
  }
  vvalSourcePlayv(int32_t(m_source_ids.size()), m_source_ids.data());
  CheckSyncGroup("Playing sources", "SyncGroup::Resume", __LINE__);
  m_state = SyncGroupState::Playing;
}

void SyncGroup::Stop() {
  if (m_state != SyncGroupState::Playing && m_state != SyncGroupState::Paused) {
    Log(LogLevel::Error, "Error: Cannot stop a sync group that isn't playing\n");
    return;
  }
  MarkTracksStopped();
  // One result for each source, cleared before the library writes to it. Index i means the same
  // track in m_source_ids, m_tracks and here, because Play adds one id per track in order and
  // AddSound refuses while playing or paused.
  m_stopped_now.assign(m_tracks.size(), 0);
  vvalSourceStopv(int32_t(m_source_ids.size()), m_source_ids.data(), m_stopped_now.data());
  CheckSyncGroup("Fading sources", "SyncGroup::Stop", __LINE__);
  bool all_stopped = true;
  for (size_t i = 0; i < m_tracks.size(); ++i) {
    // A result of 1 means the source stopped at once, so its voice can go back now. With results 1
    // and 0, the first voice is released, the second fades on, and the group becomes Stopping.
    if (m_stopped_now[i] == 1 && m_tracks[i].voice != nullptr)
      Audio_ReleaseNoise(*m_tracks[i].voice);
    else
      all_stopped = false;
  }
  if (all_stopped)
    Reset();
  else
    m_state = SyncGroupState::Stopping;
}

void SyncGroup::ForceStop() {
  if (m_state == SyncGroupState::Stopped) {
    Log(LogLevel::Error, "Error: Cannot force stop a sync group that is already stopped\n");
    return;
  }
  // Stop has already marked the tracks of a Stopping group.
  if (m_state != SyncGroupState::Stopping) MarkTracksStopped();
  vvalSourceStopImmediatev(int32_t(m_source_ids.size()), m_source_ids.data());
  CheckSyncGroup("Stopping sources", "SyncGroup::ForceStop", __LINE__);
  for (const Track& track : m_tracks)
    if (track.voice != nullptr) Audio_ReleaseNoise(*track.voice);
  Reset();
}

void SyncGroup::Update() {
  if (m_state == SyncGroupState::Stopped) return;
  // Covers both sounds that ran to their end and fades that finished after Stop. One track still
  // playing keeps the state as it is.
  if (std::none_of(m_tracks.begin(), m_tracks.end(), [&](const Track& track) { return TrackPlays(track); }))
    Reset();
}

float SyncGroup::GetPlaybackPosition() const {
  if ((m_state != SyncGroupState::Playing && m_state != SyncGroupState::Paused) || m_source_ids.empty())
    return 0.0f;
  float seconds = 0.0f;
  // The sync master's offset stands for the whole group. A Stopping group reports 0, like a
  // stopped one.
  vvalGetSourcef(m_source_ids.front(), SourceParam::SecOffset, &seconds);
  CheckSyncGroup("Getting source offset", "SyncGroup::GetPlaybackPosition", __LINE__);
  return seconds;
}

// ---- The library interface -----------------------------------------------------------------------

AudioResult VVAL_SyncGroupCreate(bool p_loop, int32_t* out_index) {
  if (out_index == nullptr) return ReportNullParameter();
  AudioEngineState* engine = AudioEngineState::Get();
  if (engine == nullptr) return ReportNoSuchHandle(kNoSyncGroup);
  *out_index = engine->SyncGroupSlotsCreate(p_loop);
  return AudioResult::Ok;
}

AudioResult VVAL_SyncGroupFree(int32_t p_index) {
  AudioEngineState* engine = AudioEngineState::Get();
  if (engine == nullptr || !engine->SyncGroupSlotsDestroy(p_index)) return ReportNoSuchHandle(kNoSyncGroup);
  return AudioResult::Ok;
}

AudioResult VVAL_SyncGroupAddSound(int32_t p_index, int32_t p_sound, int32_t* out_track) {
  if (out_track == nullptr) return ReportNullParameter();
  SoundAsset* sound = Audio_GetSound(p_sound);
  // Only sound assets can become tracks; an instance handle is refused even when the lookup gives
  // a sound for it.
  if (sound == nullptr || IsInstanceHandle(p_sound))
    return ReportNoSuchHandle("Index did not map to an existing audio asset\n");
  if (!Sounds().groups.IsLoaded(sound->group_id))
    return ReportAudioError(AudioResult::NotAllowed, "Audio group for asset has not been loaded\n");
  return WithSyncGroup(p_index, [&](SyncGroup& group) {
    group.AddSound(p_sound);
    *out_track = group.GetNumTracks() - 1;
  });
}

AudioResult VVAL_SyncGroupPlay(int32_t p_index) {
  return WithSyncGroup(p_index, [](SyncGroup& group) { group.Play(); });
}

AudioResult VVAL_SyncGroupPause(int32_t p_index) {
  return WithSyncGroup(p_index, [](SyncGroup& group) { group.Pause(); });
}

AudioResult VVAL_SyncGroupResume(int32_t p_index) {
  return WithSyncGroup(p_index, [](SyncGroup& group) { group.Resume(); });
}

AudioResult VVAL_SyncGroupStop(int32_t p_index) {
  return WithSyncGroup(p_index, [](SyncGroup& group) { group.Stop(); });
}

AudioResult VVAL_SyncGroupGetPlaybackPosition(int32_t p_index, float* out_seconds) {
  if (out_seconds == nullptr) return ReportNullParameter();
  return WithSyncGroup(p_index, [&](SyncGroup& group) { *out_seconds = group.GetPlaybackPosition(); });
}

AudioResult VVAL_SyncGroupIsPaused(int32_t p_index, bool* out_paused) {
  if (out_paused == nullptr) return ReportNullParameter();
  return WithSyncGroup(p_index,
                       [&](SyncGroup& group) { *out_paused = group.GetState() == SyncGroupState::Paused; });
}

AudioResult VVAL_SyncGroupIsPlaying(int32_t p_index, bool* out_playing) {
  if (out_playing == nullptr) return ReportNullParameter();
  // A paused group counts as playing too, so both queries give true for it. While Stopping, both
  // give false.
  return WithSyncGroup(p_index, [&](SyncGroup& group) {
    *out_playing = group.GetState() == SyncGroupState::Playing || group.GetState() == SyncGroupState::Paused;
  });
}

}  // namespace audio
