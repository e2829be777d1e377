// The playback state's life: made with the library state, set up at start-up, ticked once a
// frame and emptied at shut-down.
#include "runner/audio/Audio_Playback.h"

#include "runner/audio/Audio_Device.h"
#include "runner/audio/Audio_Engine.h"
#include "runner/audio/Audio_Events.h"
#include "runner/audio/Audio_Fade.h"
#include "runner/audio/Audio_Source.h"

namespace audio {

namespace {

constexpr const char kPlaybackModule[] = "VVAL/src/Audio_Main";

void CheckPlayback(const char* p_step, const char* p_operation, int32_t p_line) {
  (void)CheckDeviceError(p_step, kPlaybackModule, p_operation, p_line);
}

SourceState StateOf(uint32_t p_source) {
  // Starts at 0 so that a query that fails without writing still gives a defined value.
  int32_t state = 0;
  vvalGetSourcei(p_source, SourceParam::State, &state);
  CheckPlayback("Getting source state", "Audio_TickPlayback", __LINE__);
  return static_cast<SourceState>(state);
}

}  // namespace

SoundLibrary::SoundLibrary() = default;
SoundLibrary::~SoundLibrary() = default;

SoundLibrary& Sounds() {
  // Dereferenced without a test, so this may be called only while the library state exists and
  // holds its sounds.
  return *Library().sounds;
}

void Audio_CreateSources(int64_t p_count) {
  std::vector<uint32_t>& ids = Sounds().source_ids;
  // A negative count is treated as none. Ids already in the list are overwritten without deleting
  // their sources, so Audio_DeleteSources has to run first when the list is not empty.
  ids.assign(size_t(std::max<int64_t>(p_count, 0)), 0);
  vvalGenSources(int32_t(ids.size()), ids.data());
  CheckPlayback("Generating sources", "Audio_CreateSources", __LINE__);
}

void Audio_DeleteSources() {
  std::vector<uint32_t>& ids = Sounds().source_ids;
  vvalDeleteSources(int32_t(ids.size()), ids.data());
  CheckPlayback("Deleting sources", "Audio_DeleteSources", __LINE__);
  // The emptied list is what tells Audio_QuitPlayback that there is nothing left to delete.
  ids.clear();
}

void Audio_InitPlayback() {
  SoundLibrary& sounds = Sounds();
  if (sounds.listener == nullptr) sounds.listener = std::make_unique<Listener>();
  const AudioEngineState* engine = AudioEngineState::Get();
  // One source is made per voice, because voice i looks up its source by its index. Without an
  // engine the initial voice count is used.
  Audio_CreateSources(engine != nullptr ? engine->GetNumVoices() : AudioEngineState::kInitialVoices);
  vvalDistanceModel(static_cast<uint32_t>(DistanceModel::Inverse));
  CheckPlayback("Setting distance model", "Audio_InitPlayback", __LINE__);
  Listener& listener = *sounds.listener;
  // The listener starts at the origin, facing along positive z with positive y as up. This is done
  // at every start-up, so a listener kept from before is reset too.
  std::fill_n(listener.position, 3, 0.0f);
  listener.at[0] = listener.at[1] = 0.0f;
  listener.at[2] = 1.0f;
  listener.up[0] = listener.up[2] = 0.0f;
  listener.up[1] = 1.0f;
  // Group 0 is prepared and marked loaded here, without a load request. Until a group is loaded,
  // Validate refuses its sounds.
  if (AudioGroup* group = sounds.groups.Find(0)) {
    for (SoundAsset* sound : group->sounds) sound->Prepare();
    group->SetState(GroupState::Loaded);
  }
}

void Audio_QuitPlayback() {
  (void)VVAL_AudioStopAll(true);
  Audio_StopAllInputs();
  if (AudioEngineState* engine = AudioEngineState::Get()) {
    for (int32_t i = 0; i < int32_t(engine->GetSyncGroupSlots().size()); ++i)
      (void)engine->SyncGroupSlotsDestroy(i);
    // The decoders go before the sounds whose data they read: a group's data is freed with them.
    engine->GetDecoderPool().StopWorkers();
  }
  SoundLibrary& sounds = Sounds();
  // The sources go before the sounds, as a static source still refers to its sound's buffer.
  if (!sounds.source_ids.empty()) Audio_DeleteSources();
  sounds.listener.reset();
  sounds.groups.Clear();
  sounds.emitters.clear();
  sounds.sounds.clear();
  sounds.buffer_sounds.clear();
  sounds.queues.clear();
  sounds.streams.clear();
  sounds.names.clear();
  sounds.name_map.clear();
  sounds.voices.clear();
  sounds.queue_events.clear();
}

namespace {

// A failed decoding task is logged and its voice stopped; finished tasks go.
void HandleFailedDecodingTasks() {
  AudioEngineState* engine = AudioEngineState::Get();
  if (engine == nullptr) return;
  for (const std::unique_ptr<DecodingTask>& task : engine->GetDecoderPool().CollectFinished()) {
    if (task->GetState() != TaskState::Failed) continue;
    Log(LogLevel::Error, "Error: %s", task->GetStream().GetErrorText().c_str());
    // The task knows its voice by instance id, not by pointer, so when no voice has that id any
    // more there is nothing to stop.
    AudioNoise* voice = Audio_GetNoiseFromId(task->GetNoiseId());
    if (voice == nullptr) continue;
    Library().events->MarkStopped(voice->source_id);
    vvalSourceStopImmediate(voice->source_id);
    CheckPlayback("Stopping source", "HandleFailedDecodingTasks", __LINE__);
    Audio_ReleaseNoise(*voice);
  }
}

}  // namespace

// The order matters: stopped voices are released first so that the loops below skip them, and
// groups and fades advance before the gains are sent.
void Audio_TickPlayback(int64_t p_now) {
  SoundLibrary& sounds = Sounds();
  for (const auto& voice : sounds.voices)
    if (voice->active && StateOf(voice->source_id) == SourceState::Stopped) Audio_ReleaseNoise(*voice);
  if (AudioEngineState* engine = AudioEngineState::Get()) engine->SyncGroupSlotsUpdateAll();
  // Only a time of 0 is replaced, so once the mixing thread has written its own time, later ticks
  // leave it alone.
  if (Library().last_mix_time.load() == 0) Library().last_mix_time.store(p_now);
  Library().tick_time.store(p_now);
  sounds.groups.Tick();
  if (sounds.listener != nullptr) sounds.listener->Update();
  HandleFailedDecodingTasks();
  // Has to run before the gain loop below; after it, each fade step would reach the sources one
  // frame late.
  StepRunningFades(p_now);
  for (const auto& voice : sounds.voices) {
    // A stopping voice is fading out, and sending its normal gain again would work against the
    // fade.
    if (!voice->active || voice->stopping != 0) continue;
    vvalSourcef(voice->source_id, SourceParam::Gain, voice->GetGain());
    CheckPlayback("Setting source gain", "Audio_TickPlayback", __LINE__);
  }
  for (const auto& emitter : sounds.emitters) {
    if (emitter->active == 0) continue;
    for (EmitterVoice* voice : emitter->GetVoices()) {
      // The emitter's list can have empty entries, which are passed over.
      if (voice == nullptr) continue;
      vvalSource3f(voice->source_id, SourceParam::Position, emitter->position[0], emitter->position[1],
                   emitter->position[2]);
      CheckPlayback("Setting source position", "Audio_TickPlayback", __LINE__);
      vvalSource3f(voice->source_id, SourceParam::Velocity, emitter->velocity[0], emitter->velocity[1],
                   emitter->velocity[2]);
      CheckPlayback("Setting source velocity", "Audio_TickPlayback", __LINE__);
    }
  }
  for (size_t slot = 0; slot < sounds.queues.size(); ++slot) {
    if (sounds.queues[slot] == nullptr) continue;
    // A queue's id is its slot plus kQueueBase, so slot 3 is kQueueBase + 3. Empty slots are
    // skipped but still count, which keeps the ids of the others unchanged.
    const int32_t queue = kQueueBase + int32_t(slot);
    Audio_FreeQueueBuffers(Audio_GetNoiseForAsset(queue), queue, false);
  }
}

}  // namespace audio
