// Voices: allocation and stealing by priority, start, stop, pause and resume of a voice, the
// play, stop, pause and state operations of the library, and the playback-end events.
#include <algorithm>

#include "runner/audio/Audio_Engine.h"
#include "runner/audio/Audio_Events.h"
#include "runner/audio/Audio_Playback.h"
#include "runner/audio/Audio_Source.h"
#include "runner/audio/Audio_SyncGroup.h"

namespace audio {

namespace {

// A play takes a voice from the pool, fills it in, starts its device source (with a decoding task
// for streamed sounds) and returns the voice's handle. When the pool is full, a voice of lower
// priority is stopped and reused. A stop either ends the source at once or lets it fade, in which
// case the voice keeps its slot with its stopping flag set until it is released. Pauses, resumes
// and queries look voices up again by handle or sound id on each call and pass over those that are
// stopping. Playback ends wait in a queue that the caller empties one event at a time.
constexpr const char kVoicesModule[] = "VVAL/src/Audio_Main";

void CheckVoices(const char* p_step, const char* p_operation, int32_t p_line) {
  (void)CheckDeviceError(p_step, kVoicesModule, p_operation, p_line);
}

SourceState VoiceState(const AudioNoise& p_voice, SourceParam p_param = SourceParam::State) {
  // 0 is SourceState::None, which the playing and paused tests below do not accept, so a query
  // that writes nothing reads as not playing.
  int32_t state = 0;
  vvalGetSourcei(p_voice.source_id, p_param, &state);
  CheckVoices(p_param == SourceParam::State ? "Getting source state" : "Getting source pending state",
              "VoiceState", __LINE__);
  return static_cast<SourceState>(state);
}

int32_t SourceCount(uint32_t p_source, SourceParam p_param, const char* p_step) {
  int32_t count = 0;
  vvalGetSourcei(p_source, p_param, &count);
  CheckVoices(p_step, "SourceCount", __LINE__);
  return count;
}

// Runs p_body on every voice of a sound id that is not stopping, or on the voice of an instance;
// code 6 for an instance without one when p_need_voice.
template <typename Body>
AudioResult ForSoundOrInstance(int32_t p_id, bool p_need_voice, Body p_body) {
  if (IsInstanceHandle(p_id)) {
    AudioNoise* voice = Audio_GetNoiseFromId(p_id);
    if (voice == nullptr) return p_need_voice ? ReportNoSuchInstance() : AudioResult::Ok;
    p_body(*voice);
    return AudioResult::Ok;
  }
  // Inactive voices are visited too, so the body must test for active itself, as pause and resume
  // do. A sound id without voices is still Ok.
  for (const auto& voice : Sounds().voices)
    if (voice->sound_id == p_id && voice->stopping == 0) p_body(*voice);
  return AudioResult::Ok;
}

}  // namespace

uint32_t Audio_VoiceSource(int32_t p_voice_index) {
  const std::vector<uint32_t>& ids = Sounds().source_ids;
  // A voice's index is also its place in source_ids; an index outside the table gives 0.
  return p_voice_index >= 0 && size_t(p_voice_index) < ids.size() ? ids[size_t(p_voice_index)] : 0;
}

// ---- Lookup and allocation ---------------------------------------------------------------------

AudioNoise* Audio_GetNoiseFromId(int32_t p_handle) {
  // A stopping voice is not found, so a handle goes dead the moment its fade begins, not when the
  // sound falls silent.
  for (const auto& voice : Sounds().voices)
    if (voice->active && voice->stopping == 0 && voice->noise_id == p_handle) return voice.get();
  return nullptr;
}

AudioNoise* Audio_GetNoiseForAsset(int32_t p_sound_id) {
  // Active is not tested: a released voice keeps its sound id, which is how a queue finds its idle
  // voice again.
  for (const auto& voice : Sounds().voices)
    if (voice->sound_id == p_sound_id && voice->stopping == 0) return voice.get();
  return nullptr;
}

AudioNoise* Audio_GetSoundSourceToPlay(int32_t p_sound_id, float p_priority) {
  SoundLibrary& sounds = Sounds();
  const size_t count = sounds.voices.size();
  SoundAsset* sound = Audio_GetSound(p_sound_id);
  if (sound == nullptr) return nullptr;
  // A streamed sound may steal any voice of lower priority, other sounds only voices without a
  // decoder.
  const bool steal_any = sound->IsStreamed();
  if (sound->IsQueue()) {
    // A queue goes back to the voice that already carries its id, because the queued buffers sit
    // on that voice's source. If that voice is playing, paused or waiting, the play is refused.
    if (AudioNoise* voice = Audio_GetNoiseForAsset(p_sound_id)) {
      if (!Audio_NoiseIsPlaying(voice)) return voice;
      Log(LogLevel::Error, "Error: Can only play one instance of each audio queue\n");
      return nullptr;
    }
  }
  for (const auto& voice : sounds.voices) {
    // An idle queue voice with buffers still on its source is not free: another sound would take
    // over the source with the queue's data on it.
    if (Audio_IsQueueId(voice->sound_id) &&
        SourceCount(voice->source_id, SourceParam::BuffersQueued, "Getting buffers queued") > 0)
      continue;
    if (!voice->active && voice->stopping == 0) return voice.get();
  }
  const AudioEngineState* engine = AudioEngineState::Get();
  // The pool grows until it reaches the engine's voice count or runs out of device sources. With
  // 32 of each, a count of 31 adds voice 31, and a count of 32 falls through to stealing.
  if (engine != nullptr && int64_t(count) < engine->GetNumVoices() && count < sounds.source_ids.size()) {
    sounds.voices.push_back(std::make_unique<AudioNoise>(int32_t(count)));
    return sounds.voices.back().get();
  }
  if (count == 0) return nullptr;
  // The threshold drops with each candidate, so the lowest priority wins. For a request of 5 and
  // voices of 3, 1 and 4 it goes 5, 3, 1 and the second voice is taken. The comparison is strict:
  // a voice equal to the request is kept, and among equal candidates the first is chosen.
  float threshold = p_priority;
  AudioNoise* candidate = nullptr;
  for (const auto& voice : sounds.voices) {
    if (voice->priority < threshold && (voice->decoded == 0 || steal_any)) {
      candidate = voice.get();
      threshold = voice->priority;
    }
  }
  if (candidate == nullptr) return nullptr;
  // Stopped at once, not faded, because the caller fills in this voice straight away. It must also
  // happen before Init, while the voice still has the handle its decoder is told to close by.
  Audio_StopSoundNoise(candidate, true);
  return candidate;
}

// ---- Starting and stopping -------------------------------------------------------------------------

void Audio_StartDecoding(const SoundAsset& p_sound, const AudioNoise& p_voice) {
  AudioEngineState* engine = AudioEngineState::Get();
  if (engine == nullptr) return;
  DecodingTaskSetup setup;
  setup.sound_name = p_sound.name;
  setup.streamed = p_sound.streamed != 0;
  setup.path = p_sound.path;
  setup.data = p_sound.compressed_data;
  setup.size = p_sound.compressed_size;
  setup.source_id = p_voice.source_id;
  // The handle ties the task to its voice: later Close and Position messages are addressed by it.
  setup.noise_id = p_voice.noise_id;
  setup.loop = p_voice.loop != 0;
  setup.loop_start = p_voice.loop_start;
  setup.loop_end = p_voice.loop_end;
  setup.instance_offset = p_voice.start_offset;
  setup.sound_start_offset = p_sound.start_position;
  engine->AddDecodingTask(std::make_unique<DecodingTask>(setup));
}

bool Audio_StartSoundNoise(SoundAsset& r_sound, AudioNoise& r_voice) {
  bool started = false;
  if (r_sound.IsQueue()) {
    // Processed buffers still count as queued, so they are subtracted: 4 queued and 4 processed
    // leave nothing to play, 4 and 3 leave one.
    const int32_t pending =
        SourceCount(r_voice.source_id, SourceParam::BuffersQueued, "Getting buffers queued") -
        SourceCount(r_voice.source_id, SourceParam::BuffersProcessed, "Getting buffers processed");
    if (pending > 0) {
      SetContextListenerMask(r_voice.GetListenerMask());
      vvalSourcePlay(r_voice.source_id);
      CheckVoices("Playing source", "Audio_StartSoundNoise", __LINE__);
      started = true;
    } else {
      Log(LogLevel::Error, "Error: Audio queue has no queued buffers\n");
    }
  } else if (r_sound.IsStreamed()) {
    // The decoding task is added before the play request; until its first data arrives the source
    // can only wait.
    Audio_StartDecoding(r_sound, r_voice);
    vvalSourcePlay(r_voice.source_id);
    CheckVoices("Playing source", "Audio_StartSoundNoise", __LINE__);
    started = true;
  } else if (r_sound.buffer_id > 0) {
    vvalBufferName(uint32_t(r_sound.buffer_id), r_sound.name.c_str());
    CheckVoices("Setting source buffer name", "Audio_StartSoundNoise", __LINE__);
    vvalSourcePlay(r_voice.source_id);
    CheckVoices("Playing source", "Audio_StartSoundNoise", __LINE__);
    started = true;
  }
  // Only a successful start marks the voice active. The decoded flag set with it later decides
  // whether a stop sends Close and which sounds may steal the voice.
  if (started) {
    r_voice.decoded = r_sound.IsStreamed() ? 1 : 0;
    r_voice.active = true;
  } else if (r_voice.emitter != nullptr) {
    // The emitter must not go on holding a voice that never started.
    r_voice.emitter->DetachNoise(&r_voice);
  }
  return started;
}

int32_t NoisePlayParams::Play() const {
  // A true result from Validate means refusal. Each failure on the way returns -1, and the handle
  // is read only after Init has filled the voice.
  if (Validate()) return -1;
  AudioNoise* voice = Audio_GetSoundSourceToPlay(sound_id, priority);
  if (voice == nullptr) return -1;
  voice->Init(*this);
  if (!Audio_StartSoundNoise(*sound, *voice)) return -1;
  // Queues are not registered here, which is why stopping one skips MarkStopped.
  if (!sound->IsQueue()) Library().events->Register(voice->source_id, voice->noise_id, sound_id);
  return voice->noise_id;
}

void Audio_ReleaseNoise(AudioNoise& r_voice) {
  r_voice.active = false;
  r_voice.stopping = 0;
  // Detaching comes before the pointer is cleared, or the emitter could no longer be reached.
  if (r_voice.emitter != nullptr) r_voice.emitter->DetachNoise(&r_voice);
  r_voice.emitter = nullptr;
}

void Audio_StopSoundNoise(AudioNoise* p_voice, bool p_immediate) {
  if (p_voice == nullptr) return;
  const bool queue = Audio_IsQueueId(p_voice->sound_id);
  // A queue's voice goes on even when inactive, since its source may still hold buffers.
  if (!p_voice->active && !queue) return;
  // A second fading stop changes nothing, but an immediate stop may cut a running fade short.
  if (!p_immediate && p_voice->stopping != 0) return;
  // The event mark and the decoder's Close are sent once, by the first stop; an immediate stop
  // during a fade skips them.
  if (p_voice->stopping == 0) {
    if (!queue) Library().events->MarkStopped(p_voice->source_id);
    if (p_voice->decoded != 0)
      if (AudioEngineState* engine = AudioEngineState::Get())
        engine->PostMessage(p_voice->noise_id, {DecoderMessageKind::Close, 1.0});
  }
  if (p_immediate) {
    vvalSourceStopImmediate(p_voice->source_id);
    CheckVoices("Stopping source", "Audio_StopSoundNoise", __LINE__);
    Audio_ReleaseNoise(*p_voice);
    return;
  }
  // Starts at 1 so that a call that writes nothing releases the voice instead of leaving it
  // stopping.
  int32_t stopped = 1;
  vvalSourceStop(p_voice->source_id, &stopped);
  CheckVoices("Fading source", "Audio_StopSoundNoise", __LINE__);
  if (stopped != 0) {
    Audio_ReleaseNoise(*p_voice);
    return;
  }
  // The voice stays active while it fades, so it is not handed out as free. The lowest priority
  // makes it a preferred choice for stealing.
  p_voice->stopping = 1;
  p_voice->priority = kLowestPriority;
}

void Audio_PauseSoundNoise(AudioNoise& r_voice) {
  // A fading voice is left alone, as a pause would hold up its fade.
  if (!r_voice.active || r_voice.stopping != 0) return;
  vvalSourcePause(r_voice.source_id);
  CheckVoices("Pausing source", "Audio_PauseSoundNoise", __LINE__);
}

void Audio_ResumeSoundNoise(AudioNoise& r_voice) {
  if (!r_voice.active || r_voice.stopping != 0) return;
  SetContextListenerMask(r_voice.GetListenerMask());
  vvalSourcePlay(r_voice.source_id);
  CheckVoices("Playing source", "Audio_ResumeSoundNoise", __LINE__);
}

bool Audio_NoiseIsPlaying(const AudioNoise* p_voice) {
  if (p_voice == nullptr || !p_voice->active) return false;
  const SourceState state = VoiceState(*p_voice);
  // Paused counts as playing, and so does Waiting: a streamed sound is playing from the moment it
  // is asked to.
  return state == SourceState::Playing || state == SourceState::Paused || state == SourceState::Waiting;
}

bool Audio_NoiseIsPaused(const AudioNoise* p_voice) {
  if (p_voice == nullptr || !p_voice->active) return false;
  const SourceState state = VoiceState(*p_voice);
  if (state == SourceState::Paused) return true;
  // A pause that comes before the first data shows only in the pending state.
  return state == SourceState::Waiting &&
         VoiceState(*p_voice, SourceParam::PendingState) == SourceState::Paused;
}

// ---- The library's operations --------------------------------------------------------------------

AudioResult VVAL_AudioPlay(const SoundPlayParams* p_params, int32_t* out_handle) {
  // Only null pointers give an error code. A play that fails returns Ok with -1 in *out_handle.
  if (p_params == nullptr || out_handle == nullptr) return ReportNullParameter();
  NoisePlayParams request;
  request.InitFromSoundPlayParams(*p_params);
  *out_handle = request.Play();
  return AudioResult::Ok;
}

AudioResult VVAL_AudioStop(int32_t p_id) {
  if (IsInstanceHandle(p_id)) {
    // A dead handle gives a null voice, which the stop ignores, so stopping twice is still Ok.
    Audio_StopSoundNoise(Audio_GetNoiseFromId(p_id), false);
    return AudioResult::Ok;
  }
  for (const auto& voice : Sounds().voices)
    if (voice->sound_id == p_id) Audio_StopSoundNoise(voice.get(), false);
  return AudioResult::Ok;
}

AudioResult VVAL_AudioStopAll(bool p_immediate) {
  for (const auto& voice : Sounds().voices) Audio_StopSoundNoise(voice.get(), p_immediate);
  return AudioResult::Ok;
}

AudioResult VVAL_AudioPause(int32_t p_id) {
  return ForSoundOrInstance(p_id, true, [](AudioNoise& voice) { Audio_PauseSoundNoise(voice); });
}

AudioResult VVAL_AudioResume(int32_t p_id) {
  return ForSoundOrInstance(p_id, true, [](AudioNoise& voice) { Audio_ResumeSoundNoise(voice); });
}

AudioResult VVAL_AudioPauseAll() {
  // Groups go first so that their own state becomes Paused; pausing just the voices would leave a
  // group Playing, and the resume below would pass it over.
  if (AudioEngineState* engine = AudioEngineState::Get())
    for (const auto& group : engine->GetSyncGroupSlots())
      if (group != nullptr && group->GetState() == SyncGroupState::Playing) group->Pause();
  for (const auto& voice : Sounds().voices) Audio_PauseSoundNoise(*voice);
  return AudioResult::Ok;
}

AudioResult VVAL_AudioResumeAll() {
  // Groups resume before the loop so that their tracks start together rather than one voice at a
  // time.
  if (AudioEngineState* engine = AudioEngineState::Get())
    for (const auto& group : engine->GetSyncGroupSlots())
      if (group != nullptr && group->GetState() == SyncGroupState::Paused) group->Resume();
  for (const auto& voice : Sounds().voices) Audio_ResumeSoundNoise(*voice);
  return AudioResult::Ok;
}

namespace {

// A state query of a sound id (any of its voices that is not stopping) or an instance's voice;
// code 6 for an instance without one when p_need_voice.
AudioResult QueryVoices(int32_t p_id, bool* out_flag, bool p_need_voice, bool (*p_test)(const AudioNoise*)) {
  if (out_flag == nullptr) return ReportNullParameter();
  if (IsInstanceHandle(p_id)) {
    AudioNoise* voice = Audio_GetNoiseFromId(p_id);
    if (voice == nullptr && p_need_voice) return ReportNoSuchInstance();
    *out_flag = p_test(voice);
    return AudioResult::Ok;
  }
  *out_flag = false;
  // One voice that passes is enough, and a later voice cannot set the flag back to false.
  for (const auto& voice : Sounds().voices)
    if (voice->sound_id == p_id && voice->stopping == 0 && p_test(voice.get())) *out_flag = true;
  return AudioResult::Ok;
}

}  // namespace

AudioResult VVAL_AudioIsPlaying(int32_t p_id, bool* out_playing) {
  // Asking about a sound that has ended is normal, so a dead handle answers false with Ok.
  return QueryVoices(p_id, out_playing, false, Audio_NoiseIsPlaying);
}

AudioResult VVAL_AudioIsPaused(int32_t p_id, bool* out_paused) {
  // Here a dead handle gets code 6 and *out_paused is left unwritten.
  return QueryVoices(p_id, out_paused, true, Audio_NoiseIsPaused);
}

AudioResult VVAL_AudioGetIdFromVoice(int32_t p_handle, int32_t* out_sound) {
  if (out_sound == nullptr) return ReportNullParameter();
  AudioNoise* voice = Audio_GetNoiseFromId(p_handle);
  if (voice == nullptr) return ReportNoSuchInstance();
  *out_sound = voice->sound_id;
  return AudioResult::Ok;
}

AudioResult VVAL_AudioGetEndedEvent(PlaybackEndedEvent* out_event) {
  if (out_event == nullptr) return ReportNullParameter();
  std::deque<SourceEvent>& output = Library().events->GetOutput();
  // Empty tells a caller that loops over the events to stop.
  if (output.empty()) return AudioResult::Empty;
  // The event is a reference into the queue, so its values are copied out before the pop destroys
  // it.
  const SourceEvent& event = output.front();
  *out_event = {event.GetNoiseId(), event.GetSoundId(), event.GetStopped() ? 1 : 0};
  output.pop_front();
  return AudioResult::Ok;
}

}  // namespace audio
