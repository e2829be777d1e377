#pragma once
// Output devices and device contexts.
//
// An output device owns the output format, the speaker layout (channel count, speaker order,
// pan table) and the mixing thread. A device context owns the listener, the sources and buffers
// and the lock that guards them, and renders to one output device. Opening a device tries the
// backends of the device table in order and falls back to the silent null device, which keeps
// time with its clock so that positions and playback-end events behave as if sound were heard.
//
// Invariants:
// - The current context is written only at start-up and shut-down (and by tests).
// - What the device calls share (the current context, the backend tables, the mixer's wait
//   carry, the last device error) lives in the library's owner, so each owner starts afresh.
// - A device's layout fields are set before its mixing thread starts and never change after.
// - The null device mixes whole blocks of update size frames; its block start t0 only moves by
//   whole block steps, so after a stall it catches up block by block.
//
// Threads: device and context calls run on the main thread; each device's mixing thread runs
// the mixer, which takes the context lock while it walks sources.

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

#include "runner/audio/Audio_Library.h"
#include "runner/audio/Audio_Source.h"
#include "runner/audio/Audio_Types.h"
#include "runner/audio/Audio_Wav_Writer.h"
#include "runner/platform/Audio_Endpoint.h"
#include "runner/platform/Platform.h"

namespace audio {

// Process-wide flags of default-endpoint changes: set by the endpoint's notification, taken by
// the tick.
std::atomic<bool>& DeviceChangePending();
std::atomic<bool>& FirstDeviceFlag();
// A default-endpoint change: the next tick reopens the output, and the new device catches up
// with the time that passed.
void SignalDeviceChange();

class ALCdevice_struct {
 public:
  ALCdevice_struct();
  virtual ~ALCdevice_struct() = default;
  ALCdevice_struct(const ALCdevice_struct&) = delete;
  ALCdevice_struct& operator=(const ALCdevice_struct&) = delete;

  // Writes the final speaker order for the format (quad and wider; mono and stereo keep the
  // order InitSpeakerLayout wrote).
  void SetChannelOrder();
  // Opens the output endpoint; failures set the process-wide last error (InvalidValue).
  virtual void OpenPlayback(const char* p_name) {}
  virtual void StopPlayback() {}
  virtual void StartPlayback() {}
  // Creates the mixing thread through the library's thread service.
  virtual void StartMixing() {}
  // Asks the mixing thread to stop and joins it; harmless without one.
  virtual void StopMixing() {}
  // Number of captured samples; capture devices only.
  [[nodiscard]] virtual int32_t CapturedSampleCount() { return 0; }
  // The device's clock in nanoseconds (the monotonic clock unless the device keeps its own).
  [[nodiscard]] virtual int64_t Now() const;
  // True once the output the device plays on has gone away.
  [[nodiscard]] virtual bool IsLost() { return false; }

  uint32_t format = static_cast<uint32_t>(SampleFormat::Stereo16);
  int32_t sample_rate = 48000;
  int32_t update_size = 1600;  // frames per null-device block
  uint32_t listener_mask = 1;
  int32_t channel_count = 2;
  std::array<int32_t, kSpeakerSlotCount> speaker_order{};
  std::array<std::array<float, kSpeakerSlotCount>, kPanSteps> pan_table{};
  bool catch_up = false;  // made after a default-endpoint change
};

// The silent device: mixes blocks on its clock and plays none of them.
class ALCdevice_null final : public ALCdevice_struct {
 public:
  explicit ALCdevice_null(AudioClock p_clock = nullptr);
  ~ALCdevice_null() override;

  void StartMixing() override;
  void StopMixing() override;

  // Mixes and advances every block that is due at p_now (ns) and returns how many. The first
  // call sets the clock origin and mixes nothing. Tests drive the device with it directly; the
  // mixing thread calls it with the device's clock.
  int32_t MixDue(int64_t p_now);
  [[nodiscard]] int64_t BlockStepNanoseconds() const;
  [[nodiscard]] AudioClock Clock() const { return m_clock; }
  [[nodiscard]] int64_t Now() const override { return m_clock(); }
  // Writes every block mixed from now on into a WAV file (before mixing starts); false when the
  // file cannot be made.
  [[nodiscard]] bool RecordTo(const std::string& p_path);

 private:
  static void MixThread(void* p_device);

  AudioClock m_clock;
  void* m_thread = nullptr;         // the mixing thread's handle; main thread only
  std::atomic<bool> m_stop{false};  // set before the thread is joined
  ThreadFunctions m_thread_functions{};
  bool m_has_origin = false;
  int64_t m_t0 = 0;
  std::vector<uint8_t> m_block;  // the mixed block nobody hears
  WavFileWriter m_recording;     // touched only by whichever thread mixes
};

// An output device that plays through a platform endpoint (the system's default output). The
// endpoint's own thread asks for blocks; each is mixed and the sources advance by its frames,
// so timing follows the real output.
class ALCdevice_endpoint final : public ALCdevice_struct {
 public:
  explicit ALCdevice_endpoint(std::unique_ptr<platform::AudioEndpoint> p_endpoint);
  ~ALCdevice_endpoint() override;

  // Opens the endpoint in the device's format; InvalidValue (process-wide) when it fails.
  void OpenPlayback(const char* p_name) override;
  void StopPlayback() override;
  void StartPlayback() override;
  void StartMixing() override;
  void StopMixing() override;
  [[nodiscard]] bool IsLost() override { return m_open && m_endpoint->IsLost(); }

  // The endpoint's render callback.
  static void Render(void* p_device, uint8_t* p_out, int32_t p_bytes) noexcept;

 private:
  std::unique_ptr<platform::AudioEndpoint> m_endpoint;
  bool m_open = false;
  std::atomic<bool> m_mixing{false};
};

struct DeviceContext {
  DeviceContext();
  ~DeviceContext();
  DeviceContext(const DeviceContext&) = delete;
  DeviceContext& operator=(const DeviceContext&) = delete;

  DeviceError error = DeviceError::None;
  uint32_t distance_model = static_cast<uint32_t>(DistanceModel::InverseClamped);
  float listener_position[3] = {0, 0, 0};
  float listener_velocity[3] = {0, 0, 0};
  float listener_up[3] = {0, 1, 0};
  float listener_at[3] = {0, 0, -1};
  float listener_gain = 1.0f;
  float doppler_factor = 1.0f;
  float doppler_velocity = 1.0f;
  float speed_of_sound = 343.3f;
  uint32_t listener_mask = 1;
  LibraryMutex lock;                 // re-entrant
  std::vector<Source*> sources;      // creation order
  std::deque<Source*> free_sources;  // deleted records, reused first
  std::vector<std::unique_ptr<Source>> source_records;
  std::unordered_set<Source*> play_set;                       // PLAYING and STOPPING sources
  std::vector<int32_t> stopped_ids;                           // stopped by the device since the last advance
  std::map<uint32_t, std::deque<uint32_t>> finished_buffers;  // per source, with notifications on
  uint32_t next_source_id = 1;
  std::vector<std::unique_ptr<Buffer>> buffers;  // creation order
  uint32_t next_buffer_id = 1;
  ALCdevice_struct* device = nullptr;  // not owned
};

// A device of the backend table: name and a maker.
struct OutputBackend {
  const char* name;
  std::unique_ptr<ALCdevice_struct> (*create)();
};

// Opens the first device of the table that opens cleanly, else the null device (with two
// warnings). Never fails. The device mixes from its own thread.
[[nodiscard]] std::unique_ptr<ALCdevice_struct> vvalcOpenDevice(const char* p_name);
// The null device with its layout set, not mixing: the caller drives MixDue.
[[nodiscard]] std::unique_ptr<ALCdevice_null> OpenNullDevice(AudioClock p_clock);
// Stops mixing and playback, then destroys the device.
bool vvalcCloseDevice(std::unique_ptr<ALCdevice_struct> p_device);
[[nodiscard]] std::unique_ptr<DeviceContext> vvalcCreateContext(ALCdevice_struct* p_device);
void vvalcDestroyContext(std::unique_ptr<DeviceContext> p_context);
bool vvalcMakeContextCurrent(DeviceContext* p_context);
[[nodiscard]] DeviceContext* GetCurrentContext();
[[nodiscard]] ALCdevice_struct* vvalcGetContextsDevice(DeviceContext* p_context);
void vvalcSetContextsDevice(DeviceContext* p_context, ALCdevice_struct* p_device);
void SetContextListenerMask(uint32_t p_mask);
void vvalcGetIntegerv(ALCdevice_struct* p_device, int32_t p_param, int32_t p_count, int32_t* out_values);
// 0x1005: the device's name. 0x310 without a device: the capture inputs' names, each ended by a
// zero, the list by an empty name (valid until the next such query).
[[nodiscard]] const char* vvalcGetString(ALCdevice_struct* p_device, int32_t p_param);

// The device-side stop of a source (context lock held).
void ContextStopSource(DeviceContext& p_context, Source& p_source);

// Takes a pending default-endpoint change: when one was pending (or r_device has lost its
// output, which signals one) and r_device is the current context's device, closes it and binds
// a newly opened one (sources, buffers and the context survive). True when it replaced the
// device. The tick calls it.
bool ServiceDeviceChange(std::unique_ptr<ALCdevice_struct>& r_device);

// The backends tried before the null device, in order. By default: "sdl", the SDL2 output.
void SetOutputBackends(std::span<const OutputBackend> p_backends);
[[nodiscard]] std::span<const OutputBackend> DefaultOutputBackends();
// An endpoint device over the SDL2 output, not yet opened.
[[nodiscard]] std::unique_ptr<ALCdevice_struct> CreateSdlOutputDevice();

struct CaptureBackend;

// The device layer's part of the library's state (LibraryState::devices): what the device calls
// share across devices and contexts.
struct DeviceLayerState {
  DeviceContext* current_context = nullptr;                                  // not owned
  std::span<const OutputBackend> output_backends = DefaultOutputBackends();  // tried in order
  const CaptureBackend* capture_backend = nullptr;                           // null: the SDL2 capture
  double wait_fraction = 0.0;          // the part of a frame carried between waits (mixing thread)
  std::atomic<int32_t> last_error{0};  // DeviceError, set by any thread, read and cleared by vvalGetError
  std::atomic<bool> change_pending{false};  // the output device changed; the mixer reopens it
  std::atomic<bool> first_device{true};     // no device change seen yet (a new device needs no catch-up)
  std::string capture_names;  // the capture-name list vvalcGetString last answered, kept until its next call
};

// ---- Speaker layout -----------------------------------------------------------------------
// Sets the channel count and speaker order from the device's format, builds the pan table and
// calls SetChannelOrder.
void InitSpeakerLayout(ALCdevice_struct& p_device);
[[nodiscard]] const char* GetConfigString(const char* p_section, const char* p_key, const char* p_default);
[[nodiscard]] bool GetConfigFlag(const char* p_section, const char* p_key, bool p_default);

// ---- Advance (mixing thread, context lock taken inside) ----------------------------------
// Moves the playing sources on by the frames of the block just mixed (p_frames, or fewer for a
// source that started inside it), stops what has played out or faded to silence, and reports
// the stopped sources' events.
void AdvanceSources(DeviceContext& p_context, int32_t p_frames);

}  // namespace audio
