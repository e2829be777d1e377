#pragma once
// The audio library's shared core: the host callback records (memory, files, logging, locks,
// threads) with the library's own defaults, the result codes and their last-error text, the id
// spaces of every handle family, logging levels, the device-error check and the decibel
// conversions.
//
// Invariants:
// - Every installed callback record is complete: a record with a missing function is refused
//   with `AudioResult::MissingArgument` and the previous record stays.
// - The last-error text is written only by a failing operation and never cleared by a
//   successful one; it is always NUL-terminated within its 1024 bytes.
// - Instance handles start at 400001 and only ever grow within a run.
//
// Threads: the callback setters, the error text and the instance counter belong to the main
// thread; `Log`, the tick time and the mixer's last-mix time may be used from any thread.

#include <atomic>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "runner/platform/Overlay_Masks.h"

namespace audio {

class AudioSystem;
class SourceEventQueue;
struct DeviceLayerState;
struct SoundLibrary;
class AudioBusManager;
class AudioEngineState;
class GainFade;

// Result code of every library interface function.
enum class AudioResult : int32_t {
  Ok = 0,               // success
  Failed = 1,           // the operation failed
  NotInitialised = 2,   // a part of the library is not initialised
  MissingArgument = 3,  // a required argument or callback is missing
  NotAllowed = 4,       // not allowed in the current state
  NoSuchHandle = 5,     // a handle names nothing, or the target does not support the operation
  NoSuchInstance = 6,   // an instance handle names no live voice
  OutOfRange = 7,       // a value is out of range
  Empty = 8,            // nothing to report (not a failure)
};

// Levels the library passes first to the logging callback.
enum class LogLevel : int32_t {
  Unsupported = 1,  // a device-layer call the layer does not support
  Error = 2,
  Warning = 3,
  Note = 4,
  Verbose = 5,
};

// Id spaces: every handle is a signed 32-bit integer.
inline constexpr int32_t kBufferSoundBase = 100000;  // buffer sounds: 100000 + slot
inline constexpr int32_t kQueueBase = 200000;        // queues: 200000 + slot
inline constexpr int32_t kStreamBase = 300000;       // streams: 300000 + slot
inline constexpr int32_t kInstanceBase = 400000;     // any value from here on is an instance
inline constexpr int32_t kFirstInstanceHandle = 400001;

[[nodiscard]] constexpr bool IsInstanceHandle(int32_t p_handle) {
  return p_handle >= kInstanceBase;
}
[[nodiscard]] constexpr bool Audio_IsQueueId(int32_t p_id) {
  return p_id >= kQueueBase && p_id < kStreamBase;
}

// Host callback records. Each is installed by its setter; null installs the defaults.
struct AllocatorFunctions {
  void* (*allocate)(size_t p_size);  // a zero-filled block
  void* (*allocate_aligned)(size_t p_alignment, size_t p_size);
  void (*free)(void* p_block);
};

struct FilesystemFunctions {
  void (*open)(const char* p_path, void* p_context, void (*p_on_opened)(void* p_file, void* p_context),
               void (*p_on_failed)(void* p_context));
  void (*close)(void* p_file);
  size_t (*read)(void* p_buffer, size_t p_element_size, size_t p_count, void* p_file);
  int32_t (*seek)(void* p_file, int32_t p_offset, int32_t p_origin);  // 0 on success
  int32_t (*tell)(void* p_file);
};

struct LoggingFunctions {
  void (*log)(int32_t p_level, const char* p_format, ...);
};

struct MutexFunctions {
  void* (*create)();  // a recursive lock
  void (*destroy)(void* p_mutex);
  void (*lock)(void* p_mutex);
  void (*unlock)(void* p_mutex);
};

struct ThreadFunctions {
  // Starts entry(user) on a new thread and stores its handle in *out_thread.
  void (*create)(void** out_thread, void (*p_entry)(void* p_user), void* p_user);
  // Asks the thread to stop, waits for it and frees its handle.
  void (*join)(void* p_thread);
  void (*sleep)(uint32_t p_milliseconds);
  // True once join has asked the thread to stop.
  bool (*should_stop)(void* p_thread);
};

// The library's state shared by its parts, held by the subsystem's owner (AudioLibrary,
// Audio_Owner.h): every owner starts from these defaults.
struct LibraryState {
  AllocatorFunctions allocator;
  FilesystemFunctions filesystem;
  LoggingFunctions logging;
  MutexFunctions mutex;
  ThreadFunctions thread;
  char last_error[1024] = {};
  int32_t next_instance_handle = kFirstInstanceHandle;
  int32_t falloff_model = 0;                  // 0 to 8
  uint32_t listener_mask = 1;                 // the listener mask new emitters take
  std::atomic<int64_t> tick_time{0};          // ns, written by every tick, stamped on playing sources
  std::atomic<int64_t> last_mix_time{0};      // ns, written by the mixer
  std::atomic<int64_t> next_mix_time{0};      // ns, when the mixer expects the next block
  std::atomic<int32_t> next_effect_id{0};     // the id of the next effect made, from any thread
  int32_t next_bus_id = 0;                    // the id of the next bus made (main thread)
  std::vector<GainFade*> running_fades;       // fades moving this tick (not owned; each leaves when it goes)
  std::unique_ptr<DeviceLayerState> devices;  // the current context, backends, mixer carry, device error
  std::unique_ptr<SourceEventQueue> events;   // playback-end events
  std::unique_ptr<SoundLibrary> sounds;       // sounds, voices, emitters, ... (destroyed after the engine)
  std::unique_ptr<AudioBusManager> buses;     // the buses and effects while the engine is made
  std::unique_ptr<AudioEngineState> engine_state;  // the decoders and mixing state while the engine is made
  std::unique_ptr<AudioSystem> engine;             // the runner's engine while made (destroyed first)
  platform::DebugOverlayMasksSlot overlay_masks;   // audio_debug's switch of the debug overlay

  LibraryState();
  ~LibraryState();
};

// The live owner's state. There must be an owner.
[[nodiscard]] LibraryState& Library();
// The debug overlay's masks, as audio_debug switches them (the owner's slot).
[[nodiscard]] platform::DebugOverlayMasksSlot& OverlayMasksService();

// Host set-up: each takes a record or null (the defaults); Ok or MissingArgument.
[[nodiscard]] AudioResult VVAL_SetAllocatorFunctions(const AllocatorFunctions* p_record);
[[nodiscard]] AudioResult VVAL_SetFilesystemFunctions(const FilesystemFunctions* p_record);
[[nodiscard]] AudioResult VVAL_SetLoggingFunctions(const LoggingFunctions* p_record);
[[nodiscard]] AudioResult VVAL_SetMutexFunctions(const MutexFunctions* p_record);
[[nodiscard]] AudioResult VVAL_SetThreadFunctions(const ThreadFunctions* p_record);

// The last-error text.
[[nodiscard]] const char* VVAL_GetErrorString();

// 10^(dB/20) and 20·log10(linear); MissingArgument for a null output.
[[nodiscard]] AudioResult VVAL_DbToLin(double p_db, double* out_linear);
[[nodiscard]] AudioResult VVAL_LinToDb(double p_linear, double* out_db);

// Formats the message into the last-error text (cut to 1023 characters) and returns the code.
AudioResult ReportAudioError(AudioResult p_code, const char* p_format, ...)
    __attribute__((format(printf, 2, 3)));
AudioResult ReportNoSuchHandle(const char* p_message);  // code 5 with the given message
AudioResult ReportNoSuchInstance();                     // code 6
AudioResult ReportNullParameter();                      // code 3

// Logs through the installed logging callback, formatted into a 1024-byte text first.
void Log(LogLevel p_level, const char* p_format, ...) __attribute__((format(printf, 2, 3)));

// Reads and clears the device layer's last error; when it is set, logs the device error report
// at level Error with the step text, library module, operation and call-site number. Returns the
// error code (0 for none). Never changes the result of the library operation that called it.
int32_t CheckDeviceError(const char* p_step, const char* p_module, const char* p_operation, int32_t p_line);

// The device distance model of the current falloff model: 0 for model 0, 0xD000 + model else.
[[nodiscard]] uint32_t GetSourceDistanceModel();

// The next sound-instance handle; never reused within a run.
[[nodiscard]] int32_t NextInstanceHandle();

// A lock made through the installed mutex callbacks (recursive). Made with the record installed
// when it is constructed and destroyed with the same record.
class LibraryMutex {
 public:
  LibraryMutex();
  ~LibraryMutex();
  LibraryMutex(const LibraryMutex&) = delete;
  LibraryMutex& operator=(const LibraryMutex&) = delete;
  void Lock() { m_functions.lock(m_handle); }
  void Unlock() { m_functions.unlock(m_handle); }

 private:
  MutexFunctions m_functions;
  void* m_handle;
};

class LibraryLock {
 public:
  explicit LibraryLock(LibraryMutex& p_mutex) : m_mutex(p_mutex) { m_mutex.Lock(); }
  ~LibraryLock() { m_mutex.Unlock(); }
  LibraryLock(const LibraryLock&) = delete;
  LibraryLock& operator=(const LibraryLock&) = delete;

 private:
  LibraryMutex& m_mutex;
};

// The monotonic clock a device keeps time with, in nanoseconds.
using AudioClock = int64_t (*)();

// How a play request places its sound.
enum class PlayMode : int32_t {
  Plain = 0,     // no position
  Position = 1,  // at a point
  Emitter = 2,   // on an emitter
};

// The runner's play request, as the sound built-ins fill it: mode holds a PlayMode's value, sound
// the sound asset's id.
struct SoundPlayParams {
  int32_t mode = 0;
  int32_t sound = -1;
  double priority = 0.0;
  bool loop = false;
  double gain = 1.0;
  double offset = -1.0;
  double pitch = 1.0;
  uint32_t listener_mask = 1;
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float falloff_reference = 0.0f;
  float falloff_maximum = 0.0f;
  float falloff_factor = 1.0f;
  int32_t emitter = -1;
};

// The last mixed block, while the debug mode holds it.
struct DebugSignal {
  const float* samples = nullptr;
  int32_t frames = 0;
  int32_t channels = 0;
};

// One device source as the debug view shows it.
struct SourceDebugInfo {
  uint32_t source_id = 0;
  int32_t buffer_id = -1;
  const char* name = nullptr;
  int32_t bus_id = -1;
  int32_t queued = 0;
  int32_t gain = 0;  // × 65535
  int32_t frames = 0;
  float seconds = 0.0f;
  int32_t state = 0;  // 0 initial, 1 waiting, 2 playing, 3 paused, 4 stopping, 5 stopped
};

// Memory through the installed allocator record. Blocks are zero-filled.
[[nodiscard]] void* AllocateBytes(size_t p_size);
void FreeBytes(void* p_block);

}  // namespace audio
