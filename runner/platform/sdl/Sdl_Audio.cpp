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

class SdlAudioEndpoint final : public AudioEndpoint {
 public:
  ~SdlAudioEndpoint() override { Close(); }

  bool Open(const AudioEndpointFormat& p_asked, AudioRenderCallback p_callback, void* p_user,
            AudioEndpointFormat* out_obtained) override {
    Close();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    m_has_subsystem = true;
    m_callback = p_callback;
    m_user = p_user;
    SDL_AudioSpec want{};
    want.freq = p_asked.sample_rate;
    want.format = p_asked.bytes_per_sample == 4 ? AUDIO_F32SYS : AUDIO_S16SYS;
    want.channels = static_cast<Uint8>(p_asked.channels);
    want.samples = 1024;
    want.callback = &SdlAudioEndpoint::Render;
    want.userdata = this;
    SDL_AudioSpec have{};
    m_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (m_device == 0) {
      Close();
      return false;
    }
    if (out_obtained != nullptr) *out_obtained = p_asked;
    return true;
  }

  void Start() override {
    if (m_device != 0) SDL_PauseAudioDevice(m_device, 0);
  }
  void Stop() override {
    if (m_device != 0) SDL_PauseAudioDevice(m_device, 1);
  }
  void Close() override {
    if (m_device != 0) SDL_CloseAudioDevice(m_device);  // waits for a running callback
    m_device = 0;
    if (m_has_subsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    m_has_subsystem = false;
  }
  void Lock() override {
    if (m_device != 0) SDL_LockAudioDevice(m_device);
  }
  void Unlock() override {
    if (m_device != 0) SDL_UnlockAudioDevice(m_device);
  }
  // SDL stops a device it lost (unplugged or dropped by the sound server).
  bool IsLost() override { return m_device != 0 && SDL_GetAudioDeviceStatus(m_device) == SDL_AUDIO_STOPPED; }

 private:
  static void SDLCALL Render(void* p_self, Uint8* p_stream, int p_length) {
    auto* self = static_cast<SdlAudioEndpoint*>(p_self);
    self->m_callback(self->m_user, p_stream, p_length);
  }

  SDL_AudioDeviceID m_device = 0;
  bool m_has_subsystem = false;
  AudioRenderCallback m_callback = nullptr;
  void* m_user = nullptr;
};

// One SDL capture device opened by name, delivering 32-bit float packets.
class SdlCaptureEndpoint final : public AudioCaptureEndpoint {
 public:
  ~SdlCaptureEndpoint() override { Close(); }

  bool Open(const char* p_name, const AudioEndpointFormat& p_asked, AudioCaptureCallback p_callback,
            void* p_user, AudioEndpointFormat* out_obtained) override {
    Close();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    m_has_subsystem = true;
    m_callback = p_callback;
    m_user = p_user;
    SDL_AudioSpec want{};
    want.freq = p_asked.sample_rate;
    want.format = AUDIO_F32SYS;
    want.channels = static_cast<Uint8>(p_asked.channels);
    want.samples = 512;
    want.callback = &SdlCaptureEndpoint::Deliver;
    want.userdata = this;
    SDL_AudioSpec have{};
    m_device = SDL_OpenAudioDevice(p_name, 1, &want, &have, 0);
    if (m_device == 0) {
      Close();
      return false;
    }
    if (out_obtained != nullptr) *out_obtained = {p_asked.sample_rate, p_asked.channels, 4};
    return true;
  }
  void Start() override {
    if (m_device != 0) SDL_PauseAudioDevice(m_device, 0);
  }
  void Stop() override {
    if (m_device != 0) SDL_PauseAudioDevice(m_device, 1);
  }
  void Close() override {
    if (m_device != 0) SDL_CloseAudioDevice(m_device);  // waits for a running callback
    m_device = 0;
    if (m_has_subsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    m_has_subsystem = false;
  }

 private:
  static void SDLCALL Deliver(void* p_self, Uint8* p_stream, int p_length) {
    auto* self = static_cast<SdlCaptureEndpoint*>(p_self);
    self->m_callback(self->m_user, p_stream, p_length);
  }

  SDL_AudioDeviceID m_device = 0;
  bool m_has_subsystem = false;
  AudioCaptureCallback m_callback = nullptr;
  void* m_user = nullptr;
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
