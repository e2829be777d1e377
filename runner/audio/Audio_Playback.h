#pragma once
// The library's playback interface (VVAL_*) and the state behind it: the sound table with its
// names, the buffer-sound, queue and stream tables, the voices with their device sources, the
// emitters, the listener, the queue events, the audio inputs and the audio groups (their records
// and calls: Audio_Groups.h). Everything here lives in one `SoundLibrary` record held by the
// library state (Audio_Library.h).
//
// Every operation returns a result code and writes its results through outputs (never on
// failure); a failing operation leaves its message in the library's last-error text. Ids below
// 400000 name sounds (Audio_GetSound), ids from 400000 on name instances (a voice's handle).
//
// Invariants:
// - The voice list never grows beyond the engine's voice count; voice i owns source ids[i].
// - A table slot is reused by the next creation of its kind; ids are the table's base + slot.
// - Emitters are never removed during a run; a freed one is inactive and reused.
//
// Threads: the main thread (the tables carry no lock); audio group loading threads prepare
// their group's sounds while the sound table does not change.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "runner/audio/Audio_Capture.h"
#include "runner/audio/Audio_Groups.h"
#include "runner/audio/Audio_Library.h"
#include "runner/audio/Audio_Noise.h"
#include "runner/audio/Audio_Sound.h"

namespace audio {

// The one point of hearing.
class Listener {
 public:
  // Stores the gain (never below 0) and sets it on the device at once.
  void SetGain(float p_gain);
  // Position, velocity and orientation to the device (once a tick).
  void Update() const;

  float position[3] = {};
  float velocity[3] = {};
  float at[3] = {0.0f, 0.0f, 1.0f};
  float up[3] = {0.0f, 1.0f, 0.0f};
  float gain = 1.0f;
};

struct ListenerInfo {
  const char* name = nullptr;
  uint32_t mask = 0;
  int32_t index = 0;
};

// A finished queue buffer, reported to the runner.
struct QueueEvent {
  int32_t queue_id = 0;
  int32_t buffer_id = -1;  // the runner's buffer, -1 when the device buffer had none
  uint8_t shutting_down = 0;
};

// A sound that stopped, reported to the runner.
struct PlaybackEndedEvent {
  int32_t handle = 0;
  int32_t sound_id = 0;
  int32_t was_stopped = 0;
};

// One opened capture device with its name.
class AudioInput {
 public:
  // Opens the capture device of the name (logged when it cannot).
  explicit AudioInput(std::string p_name);
  bool Start();
  bool Stop();
  [[nodiscard]] bool HasDevice() const { return m_device != nullptr; }
  [[nodiscard]] bool IsCapturing() const { return m_capturing; }
  [[nodiscard]] const std::string& Name() const { return m_name; }
  [[nodiscard]] ALCdevice_capture* Device() const { return m_device.get(); }

 private:
  std::string m_name;
  std::unique_ptr<ALCdevice_capture> m_device;
  bool m_capturing = false;
};

// The library's playback state.
struct SoundLibrary {
  SoundLibrary();
  ~SoundLibrary();

  std::vector<std::unique_ptr<SoundAsset>> sounds;  // the game data's sounds by index
  std::vector<std::string> names;
  std::unordered_map<std::string, int32_t> name_map;
  std::vector<std::unique_ptr<SoundAsset>> buffer_sounds;
  std::vector<std::unique_ptr<SoundAsset>> queues;
  std::vector<std::unique_ptr<SoundAsset>> streams;
  std::vector<std::unique_ptr<AudioNoise>> voices;
  std::vector<uint32_t> source_ids;
  std::vector<std::unique_ptr<AudioEmitter>> emitters;
  std::unique_ptr<Listener> listener;
  std::vector<QueueEvent> queue_events;
  std::vector<std::string> input_devices;
  std::map<int32_t, std::unique_ptr<AudioInput>> inputs;
  std::deque<int32_t> free_input_handles;
  int32_t next_input_handle = 0;
  AudioGroupManager groups;
};

[[nodiscard]] SoundLibrary& Sounds();

// ---- Sound assets ------------------------------------------------------------------------------
[[nodiscard]] AudioResult VVAL_AudioCreate(const SoundAssetDesc* p_desc, int32_t* out_index);
[[nodiscard]] AudioResult VVAL_GroupSetAssetData(int32_t p_group, int32_t p_data_index,
                                                 const uint8_t* p_image);
[[nodiscard]] AudioResult VVAL_AudioFind(const char* p_name, int32_t* out_index);
[[nodiscard]] AudioResult VVAL_AudioExists(int32_t p_id, bool* out_exists);
[[nodiscard]] AudioResult VVAL_AudioGetCount(int32_t* out_count);
[[nodiscard]] AudioResult VVAL_AudioGetIds(int32_t* out_ids);
[[nodiscard]] AudioResult VVAL_AudioGetDuration(int32_t p_id, float* out_seconds);
[[nodiscard]] AudioResult VVAL_AudioGetGroupId(int32_t p_id, int32_t* out_group);
[[nodiscard]] AudioResult VVAL_AudioGetName(int32_t p_id, const char** out_name);
[[nodiscard]] AudioResult VVAL_AudioGetPath(int32_t p_id, const char** out_path);
[[nodiscard]] AudioResult VVAL_AudioGetType(int32_t p_id, int32_t* out_type);
[[nodiscard]] AudioResult VVAL_LoopGetStart(int32_t p_id, double* out_seconds);
[[nodiscard]] AudioResult VVAL_LoopGetEnd(int32_t p_id, double* out_seconds);
[[nodiscard]] AudioResult VVAL_LoopSetStart(int32_t p_id, double p_seconds);
[[nodiscard]] AudioResult VVAL_LoopSetEnd(int32_t p_id, double p_seconds);
[[nodiscard]] AudioResult VVAL_LoopGetState(int32_t p_handle, bool* out_loop);
[[nodiscard]] AudioResult VVAL_LoopSetState(int32_t p_handle, bool p_loop);

// ---- Voices and playback -------------------------------------------------------------------------
[[nodiscard]] AudioResult VVAL_AudioPlay(const SoundPlayParams* p_params, int32_t* out_handle);
[[nodiscard]] AudioResult VVAL_AudioStop(int32_t p_id);
[[nodiscard]] AudioResult VVAL_AudioStopAll(bool p_immediate);
[[nodiscard]] AudioResult VVAL_AudioPause(int32_t p_id);
[[nodiscard]] AudioResult VVAL_AudioResume(int32_t p_id);
[[nodiscard]] AudioResult VVAL_AudioPauseAll();
[[nodiscard]] AudioResult VVAL_AudioResumeAll();
[[nodiscard]] AudioResult VVAL_AudioIsPlaying(int32_t p_id, bool* out_playing);
[[nodiscard]] AudioResult VVAL_AudioIsPaused(int32_t p_id, bool* out_paused);
[[nodiscard]] AudioResult VVAL_AudioGetIdFromVoice(int32_t p_handle, int32_t* out_sound);
[[nodiscard]] AudioResult VVAL_AudioGetEndedEvent(PlaybackEndedEvent* out_event);
[[nodiscard]] AudioResult VVAL_AudioSetGain(int32_t p_id, float p_gain, int32_t p_milliseconds);
[[nodiscard]] AudioResult VVAL_AudioGetGain(int32_t p_id, float* out_gain);
[[nodiscard]] AudioResult VVAL_AudioSetPitch(int32_t p_id, float p_pitch);
[[nodiscard]] AudioResult VVAL_AudioGetPitch(int32_t p_id, float* out_pitch);
[[nodiscard]] AudioResult VVAL_AudioSetListenerMask(int32_t p_handle, uint32_t p_mask);
[[nodiscard]] AudioResult VVAL_AudioGetListenerMask(int32_t p_id, uint32_t* out_mask);
[[nodiscard]] AudioResult VVAL_AudioSetPlaybackPosition(int32_t p_id, float p_seconds);
[[nodiscard]] AudioResult VVAL_AudioGetPlaybackPosition(int32_t p_id, float* out_seconds);

// Voice operations the other parts share.
[[nodiscard]] AudioNoise* Audio_GetNoiseFromId(int32_t p_handle);
[[nodiscard]] AudioNoise* Audio_GetNoiseForAsset(int32_t p_sound_id);
[[nodiscard]] AudioNoise* Audio_GetSoundSourceToPlay(int32_t p_sound_id, float p_priority);
[[nodiscard]] bool Audio_StartSoundNoise(SoundAsset& r_sound, AudioNoise& r_voice);
void Audio_StopSoundNoise(AudioNoise* p_voice, bool p_immediate);
void Audio_ReleaseNoise(AudioNoise& r_voice);
void Audio_PauseSoundNoise(AudioNoise& r_voice);
void Audio_ResumeSoundNoise(AudioNoise& r_voice);
[[nodiscard]] bool Audio_NoiseIsPlaying(const AudioNoise* p_voice);
[[nodiscard]] bool Audio_NoiseIsPaused(const AudioNoise* p_voice);
// A decoding task for the voice's streamed sound, handed to the decoder pool.
void Audio_StartDecoding(const SoundAsset& p_sound, const AudioNoise& p_voice);
// The device source of a voice index.
[[nodiscard]] uint32_t Audio_VoiceSource(int32_t p_voice_index);

// ---- Emitters and listener ---------------------------------------------------------------------
[[nodiscard]] AudioEmitter* Audio_GetEmitter(int32_t p_index);
[[nodiscard]] AudioResult VVAL_EmitterCreate(int32_t* out_index);
[[nodiscard]] AudioResult VVAL_EmitterExists(int32_t p_index, bool* out_exists);
[[nodiscard]] AudioResult VVAL_EmitterFree(int32_t p_index);
[[nodiscard]] AudioResult VVAL_EmitterGetPosition(int32_t p_index, float* out_xyz);
[[nodiscard]] AudioResult VVAL_EmitterGetVelocity(int32_t p_index, float* out_xyz);
[[nodiscard]] AudioResult VVAL_EmitterGetGain(int32_t p_index, float* out_gain);
[[nodiscard]] AudioResult VVAL_EmitterGetPitch(int32_t p_index, float* out_pitch);
[[nodiscard]] AudioResult VVAL_EmitterGetListenerMask(int32_t p_index, uint32_t* out_mask);
[[nodiscard]] AudioResult VVAL_EmitterGetBus(int32_t p_index, int32_t* out_bus);
[[nodiscard]] AudioResult VVAL_EmitterSetPosition(int32_t p_index, double p_x, double p_y, double p_z);
[[nodiscard]] AudioResult VVAL_EmitterSetVelocity(int32_t p_index, double p_x, double p_y, double p_z);
[[nodiscard]] AudioResult VVAL_EmitterSetFalloff(int32_t p_index, double p_reference, double p_maximum,
                                                 double p_factor);
[[nodiscard]] AudioResult VVAL_EmitterSetGain(int32_t p_index, double p_gain);
[[nodiscard]] AudioResult VVAL_EmitterSetPitch(int32_t p_index, double p_pitch);
[[nodiscard]] AudioResult VVAL_EmitterSetListenerMask(int32_t p_index, uint32_t p_mask);
[[nodiscard]] AudioResult VVAL_EmitterSetBus(int32_t p_index, int32_t p_bus);
[[nodiscard]] AudioResult VVAL_EngineGetNumEmitters(int32_t* out_last, int32_t* out_size,
                                                    int32_t* out_active);
[[nodiscard]] AudioResult VVAL_ListenerGetCount(int32_t* out_count);
[[nodiscard]] AudioResult VVAL_ListenerGetData(int32_t p_index, float* out_twelve);
[[nodiscard]] AudioResult VVAL_ListenerGetGain(int32_t p_index, float* out_gain);
[[nodiscard]] AudioResult VVAL_ListenerGetInfo(int32_t p_index, ListenerInfo* out_info);
[[nodiscard]] AudioResult VVAL_ListenerSetGain(int32_t p_index, float p_gain);
[[nodiscard]] AudioResult VVAL_ListenerSetPosition(int32_t p_index, double p_x, double p_y, double p_z);
[[nodiscard]] AudioResult VVAL_ListenerSetVelocity(int32_t p_index, double p_x, double p_y, double p_z);
[[nodiscard]] AudioResult VVAL_ListenerSetOrientation(int32_t p_index, double p_at_x, double p_at_y,
                                                      double p_at_z, double p_up_x, double p_up_y,
                                                      double p_up_z);
[[nodiscard]] AudioResult VVAL_ListenerGetGlobalMask(uint32_t* out_mask);
[[nodiscard]] AudioResult VVAL_ListenerSetGlobalMask(uint32_t p_mask);

// ---- Queues, buffer sounds and streams ---------------------------------------------------------------
[[nodiscard]] AudioResult VVAL_BufferSoundCreate(const uint8_t* p_data, int32_t p_host_buffer,
                                                 int32_t p_format, int32_t p_rate, int32_t p_offset,
                                                 int32_t p_length, int32_t p_channels, int32_t* out_id);
[[nodiscard]] AudioResult VVAL_BufferSoundFree(int32_t p_id, int32_t* out_host_buffer);
[[nodiscard]] AudioResult VVAL_QueueCreate(int32_t p_format, int32_t p_rate, int32_t p_channels,
                                           bool p_events, int32_t* out_id);
[[nodiscard]] AudioResult VVAL_QueueBuffer(int32_t p_queue, const uint8_t* p_data, int32_t p_host_buffer,
                                           int32_t p_offset, int32_t p_length, int32_t* out_handle);
[[nodiscard]] AudioResult VVAL_QueueFree(int32_t p_queue);
[[nodiscard]] AudioResult VVAL_QueueGetNumBuffers(int32_t p_id, int32_t* out_count);
[[nodiscard]] AudioResult VVAL_QueueGetNumEvents(int32_t* out_count);
[[nodiscard]] AudioResult VVAL_QueueGetEvents(QueueEvent* out_events);
[[nodiscard]] AudioResult VVAL_StreamCreate(const char* p_path, int32_t* out_id);
[[nodiscard]] AudioResult VVAL_StreamFree(int32_t p_id);
void Audio_FreeQueueBuffers(AudioNoise* p_voice, int32_t p_queue, bool p_shutting_down);
[[nodiscard]] SoundAsset* Audio_GetStream(int32_t p_slot);

// ---- Buses and effects -------------------------------------------------------------------------
[[nodiscard]] AudioResult VVAL_BusCreate(int32_t* out_bus);
[[nodiscard]] AudioResult VVAL_BusDestroy(int32_t p_bus);
[[nodiscard]] AudioResult VVAL_BusClearEmitters(int32_t p_bus);
[[nodiscard]] AudioResult VVAL_BusGetEmitterCount(int32_t p_bus, int32_t* out_count);
[[nodiscard]] AudioResult VVAL_BusGetEmitterIds(int32_t p_bus, int32_t* out_ids);
[[nodiscard]] AudioResult VVAL_BusGetParameter(int32_t p_bus, int32_t p_parameter, double* out_value);
[[nodiscard]] AudioResult VVAL_BusSetParameter(int32_t p_bus, int32_t p_parameter, double p_value);
[[nodiscard]] AudioResult VVAL_BusGetEffect(int32_t p_bus, int32_t p_slot, int32_t* out_effect);
[[nodiscard]] AudioResult VVAL_BusSetEffect(int32_t p_bus, int32_t p_slot, int32_t p_effect);
[[nodiscard]] AudioResult VVAL_BusClearEffect(int32_t p_bus, int32_t p_slot);
[[nodiscard]] AudioResult VVAL_EffectCreate(int32_t p_type, std::span<const double> p_params,
                                            int32_t* out_effect);
[[nodiscard]] AudioResult VVAL_EffectDestroy(int32_t p_effect);
[[nodiscard]] AudioResult VVAL_EffectSetParameter(int32_t p_effect, uint32_t p_index, double p_value);
[[nodiscard]] AudioResult VVAL_EQEffectSetBand(int32_t p_effect, int32_t p_band, int32_t p_band_effect);

// ---- Sync groups -------------------------------------------------------------------------------
[[nodiscard]] AudioResult VVAL_SyncGroupCreate(bool p_loop, int32_t* out_index);
[[nodiscard]] AudioResult VVAL_SyncGroupFree(int32_t p_index);
[[nodiscard]] AudioResult VVAL_SyncGroupAddSound(int32_t p_index, int32_t p_sound, int32_t* out_track);
[[nodiscard]] AudioResult VVAL_SyncGroupPlay(int32_t p_index);
[[nodiscard]] AudioResult VVAL_SyncGroupPause(int32_t p_index);
[[nodiscard]] AudioResult VVAL_SyncGroupResume(int32_t p_index);
[[nodiscard]] AudioResult VVAL_SyncGroupStop(int32_t p_index);
[[nodiscard]] AudioResult VVAL_SyncGroupGetPlaybackPosition(int32_t p_index, float* out_seconds);
[[nodiscard]] AudioResult VVAL_SyncGroupIsPaused(int32_t p_index, bool* out_paused);
[[nodiscard]] AudioResult VVAL_SyncGroupIsPlaying(int32_t p_index, bool* out_playing);

// ---- Audio input -------------------------------------------------------------------------------
[[nodiscard]] int32_t RefreshInputDevices();
[[nodiscard]] AudioResult VVAL_InputGetCount(int32_t* out_count);
[[nodiscard]] AudioResult VVAL_InputGetInfo(int32_t p_device, const char** out_name);
[[nodiscard]] AudioResult VVAL_InputStart(int32_t p_device, int32_t* out_handle);
[[nodiscard]] AudioResult VVAL_InputStop(int32_t p_handle);
[[nodiscard]] AudioResult VVAL_InputGetNumActive(int32_t* out_count);
[[nodiscard]] AudioResult VVAL_InputGetAvailable(int32_t p_handle, int32_t* out_bytes);
[[nodiscard]] AudioResult VVAL_InputGetData(int32_t p_handle, int16_t* r_buffer, int32_t p_bytes);
// Stops every capturing input and empties the map (shut-down).
void Audio_StopAllInputs();

// ---- Engine settings, queries and the debug interface -------------------------------------------
[[nodiscard]] AudioResult VVAL_EngineSetFalloffModel(uint32_t p_model);
[[nodiscard]] AudioResult VVAL_EngineSetNumVoices(int32_t p_count);
[[nodiscard]] AudioResult VVAL_EngineIsAvailable(bool* out_available);
[[nodiscard]] AudioResult VVAL_EngineGetSampleRate(int32_t* out_rate);
[[nodiscard]] AudioResult VVAL_EngineSetDebugMode(bool p_enabled);
[[nodiscard]] AudioResult VVAL_EngineAcquireDebugSignal(DebugSignal* out_signal);
[[nodiscard]] AudioResult VVAL_EngineReleaseDebugSignal();
[[nodiscard]] AudioResult VVAL_EngineGetNumSources(int32_t* out_count);
// One record per device source, in the context's order; the caller sizes the array.
[[nodiscard]] AudioResult VVAL_EngineGetDebugInfo(SourceDebugInfo* out_records);

// ---- Life cycle of the playback state ----------------------------------------------------------
// The playback side of start-up, on the current context: the listener, a source per voice, the
// listener's place, group 0 prepared and loaded.
void Audio_InitPlayback();
// The playback side of shut-down: every voice stopped, inputs closed, every table emptied.
void Audio_QuitPlayback();
// The library's tick after the due playback-end events, at the device's time p_now: stopped
// voices released, sync groups, the tick time, audio groups, the listener, failed decoding
// tasks, the running fades, gains and emitter positions to the sources, finished queue buffers.
void Audio_TickPlayback(int64_t p_now);
// A source id per voice for the engine's voice count; and their deletion.
void Audio_CreateSources(int64_t p_count);
void Audio_DeleteSources();

}  // namespace audio
