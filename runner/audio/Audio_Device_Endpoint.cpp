// The output device over a platform endpoint.
#include <cstring>

#include "runner/audio/Audio_Device.h"
#include "runner/audio/Audio_Mixer.h"
#include "runner/platform/Audio_Endpoint.h"

namespace audio {

// The endpoint is owned here and may be null. OpenPlayback tests for that, and the other methods
// touch it only while m_open is set.
ALCdevice_endpoint::ALCdevice_endpoint(std::unique_ptr<platform::AudioEndpoint> p_endpoint)
    : m_endpoint(std::move(p_endpoint)) {}

ALCdevice_endpoint::~ALCdevice_endpoint() {
  // Mixing stops while the endpoint is still open, because StopMixing takes the endpoint's lock
  // only then. The endpoint is closed next, since it was given this object's address for Render
  // and must not outlive it.
  StopMixing();
  StopPlayback();
}

void ALCdevice_endpoint::OpenPlayback(const char*) {
  platform::AudioEndpointFormat asked;
  asked.sample_rate = sample_rate;
  asked.channels = FormatChannels(format);
  asked.bytes_per_sample = FormatBytesPerSample(format);
  platform::AudioEndpointFormat obtained;
  if (m_endpoint == nullptr || !m_endpoint->Open(asked, &ALCdevice_endpoint::Render, this, &obtained)) {
    SetDeviceError(nullptr, DeviceError::InvalidValue);
    return;
  }
  // Set before the obtained format is checked, because StopPlayback does nothing while m_open is
  // false and the endpoint would stay open on the failure path below.
  m_open = true;
  const std::optional<SampleFormat> shape =
      FormatFromChannelsAndBytes(obtained.channels, obtained.bytes_per_sample);
  if (!shape || obtained.sample_rate <= 0) {
    StopPlayback();
    SetDeviceError(nullptr, DeviceError::InvalidValue);
    return;
  }
  // The obtained format replaces the requested one, since Render derives its frame size from these
  // fields.
  format = static_cast<uint32_t>(*shape);
  sample_rate = obtained.sample_rate;
}

void ALCdevice_endpoint::StopPlayback() {
  if (!m_open) return;
  m_endpoint->Stop();
  m_endpoint->Close();
  m_open = false;
}

void ALCdevice_endpoint::StartPlayback() {
  if (m_open) m_endpoint->Start();
}

void ALCdevice_endpoint::StartMixing() {
  m_mixing.store(true);
}

// Once this returns, no render is advancing sources for this device.
void ALCdevice_endpoint::StopMixing() {
  // A device that is not open may have no endpoint to lock, so the flag is cleared directly.
  if (!m_open) {
    m_mixing.store(false);
    return;
  }
  m_endpoint->Lock();
  m_mixing.store(false);
  m_endpoint->Unlock();
}

void ALCdevice_endpoint::Render(void* p_device, uint8_t* p_out, int32_t p_bytes) noexcept {
  // Zeroed first so that the early returns below hand back zeros instead of old buffer contents. A
  // negative byte count is treated as 0.
  std::memset(p_out, 0, size_t(p_bytes > 0 ? p_bytes : 0));
  auto* device = static_cast<ALCdevice_endpoint*>(p_device);
  if (!device->m_mixing.load()) return;
  // Two channels of two bytes make a frame of 4, so a block of 4096 bytes is 1024 frames.
  const int32_t frame = FormatChannels(device->format) * FormatBytesPerSample(device->format);
  DeviceContext* context = GetCurrentContext();
  if (frame <= 0 || context == nullptr || context->device != device) return;
  // Render is noexcept, so an exception that got past this block would end the process.
  try {
    const int32_t frames = p_bytes / frame;
    CatchUpAfterDeviceChange(*device, frames);
    MixBlock(*device, p_out, frames);
    AdvanceSources(*context, frames);
  } catch (...) {
    Log(LogLevel::Error, "Error: audio output block failed\n");
  }
}

std::unique_ptr<ALCdevice_struct> CreateSdlOutputDevice() {
  return std::make_unique<ALCdevice_endpoint>(platform::MakeSdlAudioEndpoint());
}

}  // namespace audio
