#pragma once
// The runner's way into the audio library: one guarded operation per library call
// (`Audio_<Area><Action>`), which converts between the runner's types (buffers, ds_map results,
// asynchronous events) and the library's plain arguments, and passes every result code through
// `Audio_CheckResult`. The sound built-ins call only these.
//
// The guard: with -noaudio an operation returns its default at once and silently; while the
// engine is not running it also logs "Warning: Prevented call into an uninitialised vval from
// <operation>". Defaults: -1 for handles, indices and ids, 1 for pitches and listener masks,
// -1 for a duration, "<undefined>" for names, false, 0 or an empty list otherwise.
//
// Invariants: a runner buffer that a buffer sound or a queued buffer plays from carries one
// user (`IBuffer::user_count`) for each, so scripts cannot delete it while the library reads it.
// The verified-stream set names the streamed sounds whose file was found; it lives in the engine's
// owner with the throw-on-error switch.
//
// Threads: the main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "runner/audio/Audio_Library.h"

namespace audio {

// ---- Guard and result check -----------------------------------------------------------------
// Whether an operation may reach the library (logs the warning when the engine is not running).
[[nodiscard]] bool Audio_Guard(const char* p_operation);
// Codes 1, 2, 3 and 6 log "Error: <text>"; 4, 5, 7 and unknown codes raise the text as a script
// error while throw-on-error is on, else log it. Returns the code.
AudioResult Audio_CheckResult(AudioResult p_code);
void Audio_SetThrowOnError(bool p_throw);

namespace detail {
// Runs a library call behind the guard and checks its code; NotInitialised when the guard refuses.
template <typename Call>
AudioResult Run(const char* p_operation, Call&& p_call) {
  if (!Audio_Guard(p_operation)) return AudioResult::NotInitialised;
  return Audio_CheckResult(p_call());
}
}  // namespace detail

// ---- Life cycle ---------------------------------------------------------------------------------
// Posts the "System Event" saying whether audio is available (end of start-up).
void Audio_PostSystemStatusEvent();
// The runner's part of the frame tick: playback-end events, queue events, group files and
// group events, recorded input; each as an asynchronous event.
void Audio_GenerateEvents();
void Audio_GenerateQueueEvents();

// ---- Sounds and instances --------------------------------------------------------------------------
[[nodiscard]] int32_t Audio_SoundPlay(const SoundPlayParams& p_params);
void Audio_SoundStop(int32_t p_id);
void Audio_SoundPause(int32_t p_id);
void Audio_SoundResume(int32_t p_id);
void Audio_SoundStopAll(bool p_immediate);
void Audio_SoundPauseAll();
void Audio_SoundResumeAll();
[[nodiscard]] bool Audio_SoundExists(int32_t p_id);
[[nodiscard]] bool Audio_SoundIsPlaying(int32_t p_id);
[[nodiscard]] bool Audio_SoundIsPaused(int32_t p_id);
[[nodiscard]] float Audio_SoundGetDuration(int32_t p_id);
[[nodiscard]] float Audio_SoundGetGain(int32_t p_id);
[[nodiscard]] float Audio_SoundGetPitch(int32_t p_id);
[[nodiscard]] float Audio_SoundGetPlaybackPosition(int32_t p_id);
[[nodiscard]] int32_t Audio_SoundGetGroupId(int32_t p_id);
[[nodiscard]] int32_t Audio_SoundGetIdFromVoice(int32_t p_handle);
[[nodiscard]] int32_t Audio_SoundGetType(int32_t p_id);
[[nodiscard]] uint32_t Audio_SoundGetListenerMask(int32_t p_id);
[[nodiscard]] std::string Audio_SoundGetName(int32_t p_id);
// The ids of every sound the library knows, in its order (r_ids is resized to their count).
void Audio_SoundList(std::vector<int32_t>& r_ids);
void Audio_SoundSetGain(int32_t p_id, float p_gain, int32_t p_milliseconds);
void Audio_SoundSetPitch(int32_t p_id, float p_pitch);
void Audio_SoundSetPlaybackPosition(int32_t p_id, float p_seconds);
void Audio_SoundSetListenerMask(int32_t p_handle, uint32_t p_mask);
[[nodiscard]] int32_t Audio_Find(const char* p_name);
// The name of a sound asset, and the sound asset of a name (-1 for none), for the look-ups of
// assets by name; quiet (null, -1) while the library is not running.
[[nodiscard]] const char* Audio_SoundAssetName(int32_t p_index);
[[nodiscard]] int32_t Audio_SoundAssetFind(const char* p_name);
[[nodiscard]] double Audio_LoopGetStart(int32_t p_id);
[[nodiscard]] double Audio_LoopGetEnd(int32_t p_id);
[[nodiscard]] bool Audio_LoopGetState(int32_t p_handle);
void Audio_LoopSetStart(int32_t p_id, double p_seconds);
void Audio_LoopSetEnd(int32_t p_id, double p_seconds);
void Audio_LoopSetState(int32_t p_handle, bool p_loop);

// ---- Emitters and listeners ------------------------------------------------------------------------
struct Vector3 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
};
[[nodiscard]] int32_t Audio_EmitterCreate();
[[nodiscard]] bool Audio_EmitterExists(int32_t p_emitter);
void Audio_EmitterFree(int32_t p_emitter);
[[nodiscard]] float Audio_EmitterGetGain(int32_t p_emitter);
[[nodiscard]] float Audio_EmitterGetPitch(int32_t p_emitter);
[[nodiscard]] uint32_t Audio_EmitterGetListenerMask(int32_t p_emitter);
[[nodiscard]] Vector3 Audio_EmitterGetPosition(int32_t p_emitter);
[[nodiscard]] Vector3 Audio_EmitterGetVelocity(int32_t p_emitter);
void Audio_EmitterSetPosition(int32_t p_emitter, double p_x, double p_y, double p_z);
void Audio_EmitterSetVelocity(int32_t p_emitter, double p_x, double p_y, double p_z);
void Audio_EmitterSetFalloff(int32_t p_emitter, double p_reference, double p_maximum, double p_factor);
void Audio_EmitterSetGain(int32_t p_emitter, double p_gain);
void Audio_EmitterSetPitch(int32_t p_emitter, double p_pitch);
void Audio_EmitterSetListenerMask(int32_t p_emitter, uint32_t p_mask);
[[nodiscard]] int32_t Audio_ListenerGetCount();
[[nodiscard]] uint32_t Audio_ListenerGetGlobalMask();
[[nodiscard]] float Audio_ListenerGetGain(int32_t p_listener);
// A new ds_map of the listener's position, velocity and orientation; -1 when there is none.
[[nodiscard]] int32_t Audio_ListenerGetData(int32_t p_listener);
// A new ds_map {"name", "mask", "index"}; -1 when there is none.
[[nodiscard]] int32_t Audio_ListenerGetInfo(int32_t p_listener);
void Audio_ListenerSetGain(int32_t p_listener, float p_gain);
void Audio_ListenerSetGlobalMask(uint32_t p_mask);
void Audio_ListenerSetPosition(int32_t p_listener, double p_x, double p_y, double p_z);
void Audio_ListenerSetVelocity(int32_t p_listener, double p_x, double p_y, double p_z);
void Audio_ListenerSetOrientation(int32_t p_listener, double p_at_x, double p_at_y, double p_at_z,
                                  double p_up_x, double p_up_y, double p_up_z);

// ---- Engine ---------------------------------------------------------------------------------------
void Audio_EngineSetFalloffModel(int32_t p_model);
void Audio_EngineSetNumVoices(int32_t p_count);
[[nodiscard]] bool Audio_EngineIsAvailable();
void Audio_EngineSetDebugMode(bool p_enabled);
// The active emitters; out_last and out_size get the highest index in use and the table's size
// (-1 and 0 while the engine is not running).
[[nodiscard]] int32_t Audio_EngineGetNumEmitters(int32_t* out_last, int32_t* out_size);
// The last mixed block while the debug mode holds it (all zero by default); released after use.
[[nodiscard]] DebugSignal Audio_EngineAcquireDebugSignal();
void Audio_EngineReleaseDebugSignal();
// One record per device source; empty when there is none or the library refuses.
[[nodiscard]] std::vector<SourceDebugInfo> Audio_EngineGetDebugInfo();
[[nodiscard]] double Audio_DbToLin(double p_db);
[[nodiscard]] double Audio_LinToDb(double p_linear);

// ---- Buffer sounds, queues, streams ------------------------------------------------------------------
// Runner buffer formats the built-ins accept.
inline constexpr int32_t kBufferFormatU8 = 1;
inline constexpr int32_t kBufferFormatS16 = 4;
[[nodiscard]] int32_t Audio_BufferSoundCreate(int32_t p_buffer, int32_t p_format, int32_t p_rate,
                                              int32_t p_offset, int32_t p_length, int32_t p_channels);
[[nodiscard]] bool Audio_BufferSoundFree(int32_t p_id);
[[nodiscard]] int32_t Audio_QueueCreate(int32_t p_format, int32_t p_rate, int32_t p_channels, bool p_events);
[[nodiscard]] int32_t Audio_QueueBuffer(int32_t p_queue, int32_t p_buffer, int32_t p_offset,
                                        int32_t p_length);
[[nodiscard]] bool Audio_QueueFree(int32_t p_queue);
[[nodiscard]] int32_t Audio_QueueGetNumBuffers(int32_t p_queue);
[[nodiscard]] int32_t Audio_StreamCreate(const char* p_name);
[[nodiscard]] int32_t Audio_StreamFree(int32_t p_id);

// ---- Sync groups ----------------------------------------------------------------------------------
[[nodiscard]] int32_t Audio_SyncGroupCreate(bool p_loop);
[[nodiscard]] int32_t Audio_SyncGroupAddSound(int32_t p_group, int32_t p_sound);
void Audio_SyncGroupFree(int32_t p_group);
void Audio_SyncGroupPlay(int32_t p_group);
void Audio_SyncGroupPause(int32_t p_group);
void Audio_SyncGroupResume(int32_t p_group);
void Audio_SyncGroupStop(int32_t p_group);
[[nodiscard]] bool Audio_SyncGroupIsPlaying(int32_t p_group);
[[nodiscard]] bool Audio_SyncGroupIsPaused(int32_t p_group);
[[nodiscard]] float Audio_SyncGroupGetPlaybackPosition(int32_t p_group);

// ---- Audio groups ------------------------------------------------------------------------------
// Reads "audiogroup<N>.dat" beside the game and starts the group loading from it.
[[nodiscard]] bool Audio_GroupLoad(int32_t p_group);
[[nodiscard]] bool Audio_GroupUnload(int32_t p_group);
[[nodiscard]] bool Audio_GroupIsLoaded(int32_t p_group);
[[nodiscard]] double Audio_GroupGetLoadProgress(int32_t p_group);
[[nodiscard]] std::string Audio_GroupGetName(int32_t p_group);
[[nodiscard]] float Audio_GroupGetGain(int32_t p_group);
void Audio_GroupSetGain(int32_t p_group, float p_gain, int32_t p_milliseconds);
void Audio_GroupStopAll(int32_t p_group);
[[nodiscard]] std::vector<int32_t> Audio_GroupGetAssetIds(int32_t p_group);

// ---- Audio input ---------------------------------------------------------------------------------
[[nodiscard]] int32_t Audio_InputGetCount();
// A new ds_map {"name", "index", "data_format", "sample_rate", "channels"}; -1 for no device.
[[nodiscard]] int32_t Audio_InputGetInfo(int32_t p_device);
[[nodiscard]] int32_t Audio_InputStart(int32_t p_device);
[[nodiscard]] int32_t Audio_InputStop(int32_t p_handle);

}  // namespace audio
