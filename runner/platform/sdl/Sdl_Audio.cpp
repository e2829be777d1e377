// The SDL2 audio endpoints: one SDL audio device opened on the default output, and SDL capture
// devices opened by name.
//
// The audio subsystem is taken (reference counted by SDL) from Open to Close. SDL converts
// between the format asked for and the device's own when the two differ, so the format obtained
// is the one asked for whenever the device opens.

#include <SDL.h>

#include "runner/platform/Audio_Endpoint.h"

namespace platform {

namespace {

// What a device is opened with: the format asked for and the callback SDL runs on its thread.
SDL_AudioSpec WantedSpec(const AudioEndpointFormat& p_asked, SDL_AudioFormat p_format, Uint16 p_samples,
                         SDL_AudioCallback p_callback, void* p_user) {
  SDL_AudioSpec want{};
  want.freq = p_asked.sample_rate;
  want.format = p_format;
  want.channels = static_cast<Uint8>(p_asked.channels);
  want.samples = p_samples;
  want.callback = p_callback;
  want.userdata = p_user;
  return want;
}

// One SDL audio device, output or capture, and the audio subsystem it holds from Open to Close:
// the device's part of both endpoints.
class SdlDevice {
 public:
  SdlDevice() = default;
  SdlDevice(const SdlDevice&) = delete;
  SdlDevice& operator=(const SdlDevice&) = delete;
  ~SdlDevice() { Close(); }

  // Takes the audio subsystem and opens the device named (null: the default output) with
  // p_want; false, with nothing held, when either fails.
  bool Open(const char* p_name, bool p_capture, const SDL_AudioSpec& p_want) {
    Close();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    m_has_subsystem = true;
    SDL_AudioSpec have{};
    m_device = SDL_OpenAudioDevice(p_name, p_capture ? 1 : 0, &p_want, &have, 0);
    if (m_device == 0) {
      Close();
      return false;
    }
    return true;
  }
  void Start() {
    if (m_device != 0) SDL_PauseAudioDevice(m_device, 0);
  }
  void Stop() {
    if (m_device != 0) SDL_PauseAudioDevice(m_device, 1);
  }
  void Close() {
    if (m_device != 0) SDL_CloseAudioDevice(m_device);  // waits for a running callback
    m_device = 0;
    if (m_has_subsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    m_has_subsystem = false;
  }
  void Lock() {
    if (m_device != 0) SDL_LockAudioDevice(m_device);
  }
  void Unlock() {
    if (m_device != 0) SDL_UnlockAudioDevice(m_device);
  }
  // SDL stops a device it lost (unplugged or dropped by the sound server).
  [[nodiscard]] bool IsLost() const {
    return m_device != 0 && SDL_GetAudioDeviceStatus(m_device) == SDL_AUDIO_STOPPED;
  }

 private:
  SDL_AudioDeviceID m_device = 0;
  bool m_has_subsystem = false;
};

class SdlAudioEndpoint final : public AudioEndpoint {
 public:
  ~SdlAudioEndpoint() override { m_device.Close(); }

  bool Open(const AudioEndpointFormat& p_asked, AudioRenderCallback p_callback, void* p_user,
            AudioEndpointFormat* out_obtained) override {
    m_device.Close();
    m_callback = p_callback;
    m_user = p_user;
    const SDL_AudioFormat format = p_asked.bytes_per_sample == 4 ? AUDIO_F32SYS : AUDIO_S16SYS;
    if (!m_device.Open(nullptr, false, WantedSpec(p_asked, format, 1024, &SdlAudioEndpoint::Render, this)))
      return false;
    if (out_obtained != nullptr) *out_obtained = p_asked;
    return true;
  }
  void Start() override { m_device.Start(); }
  void Stop() override { m_device.Stop(); }
  void Close() override { m_device.Close(); }
  void Lock() override { m_device.Lock(); }
  void Unlock() override { m_device.Unlock(); }
  bool IsLost() override { return m_device.IsLost(); }

 private:
  static void SDLCALL Render(void* p_self, Uint8* p_stream, int p_length) {
    auto* self = static_cast<SdlAudioEndpoint*>(p_self);
    self->m_callback(self->m_user, p_stream, p_length);
  }

  AudioRenderCallback m_callback = nullptr;
  void* m_user = nullptr;
  SdlDevice m_device;
};

// One SDL capture device opened by name, delivering 32-bit float packets.
class SdlCaptureEndpoint final : public AudioCaptureEndpoint {
 public:
  ~SdlCaptureEndpoint() override { m_device.Close(); }

  bool Open(const char* p_name, const AudioEndpointFormat& p_asked, AudioCaptureCallback p_callback,
            void* p_user, AudioEndpointFormat* out_obtained) override {
    m_device.Close();
    m_callback = p_callback;
    m_user = p_user;
    if (!m_device.Open(p_name, true,
                       WantedSpec(p_asked, AUDIO_F32SYS, 512, &SdlCaptureEndpoint::Deliver, this)))
      return false;
    if (out_obtained != nullptr) *out_obtained = {p_asked.sample_rate, p_asked.channels, 4};
    return true;
  }
  void Start() override { m_device.Start(); }
  void Stop() override { m_device.Stop(); }
  void Close() override { m_device.Close(); }

 private:
  static void SDLCALL Deliver(void* p_self, Uint8* p_stream, int p_length) {
    auto* self = static_cast<SdlCaptureEndpoint*>(p_self);
    self->m_callback(self->m_user, p_stream, p_length);
  }

  AudioCaptureCallback m_callback = nullptr;
  void* m_user = nullptr;
  SdlDevice m_device;
};

}  // namespace

std::unique_ptr<AudioEndpoint> MakeSdlAudioEndpoint() {
  return std::make_unique<SdlAudioEndpoint>();
}

std::unique_ptr<AudioCaptureEndpoint> MakeSdlCaptureEndpoint() {
  return std::make_unique<SdlCaptureEndpoint>();
}

std::vector<std::string> ListSdlCaptureDevices() {
  std::vector<std::string> names;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return names;
  const int count = SDL_GetNumAudioDevices(1);
  for (int i = 0; i < count; ++i)
    if (const char* name = SDL_GetAudioDeviceName(i, 1)) names.emplace_back(name);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  return names;
}

}  // namespace platform
