#pragma once
// The audio output endpoint: the system's default sound output, which asks for blocks of
// samples from its own thread.
//
// An endpoint is opened with the format the caller would like and reports the format it got
// (the caller mixes in that one). Once started, the render callback runs on the endpoint's
// thread for every block the system wants; it must fill all the bytes it is given and must not
// throw. `Lock` keeps the callback from running until `Unlock`, so the caller can change what
// the callback reads.
//
// Backends: "sdl" (runner/platform/sdl/), which plays through SDL2 audio; SDL picks its own
// driver, and `SDL_AUDIODRIVER=dummy` gives a silent one. Opening fails where no output exists.
// The output opened is the system's default; when it goes away (unplugged, or the system
// dropped it) the endpoint reports itself lost, and its owner reopens on the new default.
//
// A capture endpoint is an input, opened by name from the list of inputs, that delivers packets
// of samples from its own thread.
//
// Threads: Open, Start, Stop, Close, Lock, Unlock and IsLost run on the thread that owns the
// endpoint; the callbacks on the endpoint's own thread. Close is safe after a failed Open.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

struct AudioEndpointFormat {
  int32_t sample_rate = 48000;
  int32_t channels = 2;
  int32_t bytes_per_sample = 2;  // 2: signed 16-bit integers; 4: 32-bit floats
};

// Fills p_bytes bytes of output at p_out, in the obtained format.
using AudioRenderCallback = void (*)(void* p_user, uint8_t* p_out, int32_t p_bytes) noexcept;

class AudioEndpoint {
 public:
  virtual ~AudioEndpoint() = default;
  // Opens the default output; false when there is none or it refuses. *out_obtained holds the
  // format the callback must produce.
  [[nodiscard]] virtual bool Open(const AudioEndpointFormat& p_asked, AudioRenderCallback p_callback,
                                  void* p_user, AudioEndpointFormat* out_obtained) = 0;
  virtual void Start() = 0;
  virtual void Stop() = 0;
  virtual void Close() = 0;
  virtual void Lock() = 0;
  virtual void Unlock() = 0;
  // True once the open output has gone away and plays no more.
  [[nodiscard]] virtual bool IsLost() { return false; }
};

// Receives p_bytes bytes of captured samples at p_samples, in the obtained format.
using AudioCaptureCallback = void (*)(void* p_user, const uint8_t* p_samples, int32_t p_bytes) noexcept;

class AudioCaptureEndpoint {
 public:
  virtual ~AudioCaptureEndpoint() = default;
  // Opens the named input; false when there is none of that name or it refuses. *out_obtained
  // holds the format the packets come in (floats are 4 bytes a sample).
  [[nodiscard]] virtual bool Open(const char* p_name, const AudioEndpointFormat& p_asked,
                                  AudioCaptureCallback p_callback, void* p_user,
                                  AudioEndpointFormat* out_obtained) = 0;
  virtual void Start() = 0;
  virtual void Stop() = 0;
  // Once this returns the callback runs no more.
  virtual void Close() = 0;
};

// The SDL2 endpoint, not yet opened.
[[nodiscard]] std::unique_ptr<AudioEndpoint> MakeSdlAudioEndpoint();
// An SDL2 input, not yet opened, and the names of the inputs SDL knows.
[[nodiscard]] std::unique_ptr<AudioCaptureEndpoint> MakeSdlCaptureEndpoint();
[[nodiscard]] std::vector<std::string> ListSdlCaptureDevices();

}  // namespace platform
