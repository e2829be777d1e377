#pragma once
// The audio engine in the runner, held by the subsystem's owner (AudioLibrary, Audio_Owner.h):
// through it start-up starts the library on an output device, the frame ticks it, and shut-down stops it. The
// sound built-ins reach the engine here (`AudioSystem::Get`, then the device context and the library).
//
// Life cycle (the audio state): NotStarted after `Create`; Running once `Audio_Init` has opened
// the output, made the device context current and made the engine state, the bus manager and
// the device sources; Quit after `Audio_Quit`, for good. With `-noaudio` nothing starts and
// every operation does nothing, silently.
//
// The output: the first backend of the device table that opens (SDL2 audio), else the silent
// clock-driven device. Headless runs take the silent device at once. On the virtual clock the
// silent device, asked for or fallen back to, keeps the runner's time and mixes in the tick
// instead of on its own thread, so a run repeats exactly, sound positions included.
//
// Invariants: at most one engine exists; the library's context is current exactly while the
// state is Running; the engine outlives the collector's last pass (objects collected after
// `Audio_Quit` may still ask it).
//
// Threads: the main thread, under the frame's buffer lock for the tick; the output device mixes
// on its own thread except when the tick mixes.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "runner/audio/Audio_Library.h"

namespace audio {

class AudioBusStruct;
class ALCdevice_struct;
struct DeviceContext;

// What start-up tells the engine.
struct AudioOptions {
  bool no_audio = false;       // -noaudio: the engine never starts
  bool silent_output = false;  // the silent device, never the system's output (headless runs)
  // The silent device's clock in nanoseconds; null: the monotonic clock.
  AudioClock clock = nullptr;
  // The silent device mixes what is due in each tick rather than on a thread of its own.
  bool mix_in_tick = false;
  // The silent device also writes what it mixes into this WAV file (a testing aid); empty: not.
  std::string record_path;
  // The runner runs as a live wallpaper (-wallpaper): recording is refused.
  bool wallpaper = false;
};

enum class AudioState : int32_t {
  NotStarted = 0,
  Running = 1,
  Quit = 2,
};

class AudioSystem {
 public:
  // Makes the engine in the subsystem's owner (there must be none yet) in the NotStarted state.
  static AudioSystem& Create(const AudioOptions& p_options);
  // Stops the engine when it runs, then drops it; nothing when there is none.
  static void Destroy();
  // The engine while it exists (within the subsystem's owner), else null.
  [[nodiscard]] static AudioSystem* Get();

  explicit AudioSystem(const AudioOptions& p_options);
  ~AudioSystem();
  AudioSystem(const AudioSystem&) = delete;
  AudioSystem& operator=(const AudioSystem&) = delete;

  [[nodiscard]] AudioState State() const { return m_state; }
  [[nodiscard]] bool NoAudio() const { return m_options.no_audio; }
  [[nodiscard]] bool Wallpaper() const { return m_options.wallpaper; }
  // The tick mixes (the virtual clock): whatever the engine does on threads of its own must
  // finish at a frame that does not depend on the machine's speed.
  [[nodiscard]] bool MixesInTick() const { return m_options.mix_in_tick; }
  // Running and not switched off: what every operation on the engine asks first.
  [[nodiscard]] bool IsRunning() const { return m_state == AudioState::Running; }
  // The output device and its context while running; null otherwise.
  [[nodiscard]] ALCdevice_struct* Device() const { return m_device.get(); }
  [[nodiscard]] DeviceContext* Context() const { return m_context.get(); }
  // The device sources of the voices, made at start-up.
  [[nodiscard]] std::span<const uint32_t> Sources() const;

  // Start-up: opens the output and starts the engine (nothing with -noaudio, or once started).
  void Init();
  // Shut-down: stops the engine and closes the output; the state becomes Quit.
  void Quit();
  // Once a frame, under the frame's buffer lock: a device change, the due playback-end events,
  // the tick time, finished decoding tasks and the running gain fades; on the virtual clock the
  // silent device's due blocks.
  void Tick();
  // After every step phase: decoding on the calling thread when the decoders run without threads.
  void SubTick();

  // The facade's switches: script errors for the library's refusals (the game's option at load,
  // audio_throw_on_error later), and the streamed sounds whose file has been found.
  bool throw_on_error = true;
  std::unordered_set<int32_t> verified_streams;
  // The main bus's struct (held by the object container) and the other buses' structs by id;
  // neither is owned here: the collector frees them.
  AudioBusStruct* main_bus = nullptr;
  std::unordered_map<int32_t, AudioBusStruct*> bus_structs;

 private:
  std::unique_ptr<ALCdevice_struct> OpenOutput();

  AudioOptions m_options;
  bool m_silent;  // the output is the silent device: asked for, or the tick mixes
  AudioState m_state = AudioState::NotStarted;
  std::unique_ptr<ALCdevice_struct> m_device;
  std::unique_ptr<DeviceContext> m_context;
};

// The facade's life cycle, as the runner calls it: each does nothing without an owner.
void Audio_Init();
void Audio_Quit();
void Audio_Tick();
void Audio_SubTick();

}  // namespace audio
