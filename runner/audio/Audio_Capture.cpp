/*
 * Lists the capture inputs, opens one by name and turns its packets into samples for the main
 * thread. OpenCaptureDeviceByName has the current backend make an endpoint, wraps it in a device
 * and opens it, which starts the packets. OnPacket then runs on the input's thread, converting
 * into m_converted, blanking the result while not recording and writing the ring that
 * ReadCapturedSamples empties. The endpoint must be stopped before the device goes, because the
 * callback holds a bare pointer to it.
 */
#include "runner/audio/Audio_Capture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "runner/platform/Audio_Endpoint.h"

namespace audio {

namespace {

constexpr size_t kDeviceListBytes = 1024;
constexpr CaptureBackend kSdlCapture{platform::ListSdlCaptureDevices, platform::MakeSdlCaptureEndpoint};

// The capture backend installed in the library's owner, else the SDL2 one.
const CaptureBackend& Backend() {
  const CaptureBackend* backend = Library().devices->capture_backend;
  return backend != nullptr ? *backend : kSdlCapture;
}

int16_t ToSample(float p_value) {
  // Clamping comes before the cast because converting a float outside the int16_t range is
  // undefined: 49150.5 becomes 32767. The cast itself cuts toward zero.
  return int16_t(std::clamp(p_value, -32768.0f, 32767.0f));
}

float LoadFloat(const uint8_t* p_bytes) {
  float value;
  std::memcpy(&value, p_bytes, 4);
  return value;
}

}  // namespace

void SetCaptureBackend(const CaptureBackend* p_backend) {
  // Only the pointer is kept, so the backend must stay alive while it is installed.
  Library().devices->capture_backend = p_backend;
}

// ---- Ring -----------------------------------------------------------------------------------

CaptureRingBuffer::CaptureRingBuffer(uint32_t p_capacity) : m_storage(std::max<uint32_t>(p_capacity, 1)) {}

uint32_t CaptureRingBuffer::Available() {
  std::scoped_lock lock(m_lock);
  const uint32_t capacity = uint32_t(m_storage.size());
  // Adding the capacity first keeps the unsigned sum from going below zero after a wrap: capacity
  // 8, read 6 and write 2 give 4.
  return (capacity + m_write - m_read) % capacity;
}

uint32_t CaptureRingBuffer::Read(uint8_t* r_destination, uint32_t p_length) {
  std::scoped_lock lock(m_lock);
  const uint32_t capacity = uint32_t(m_storage.size());
  const uint32_t count = std::min((capacity + m_write - m_read) % capacity, p_length);
  // The bytes may run past the storage's end, so they leave in two pieces: with capacity 8, read 6
  // and count 4, two come from each end and m_read becomes 2.
  const uint32_t first = std::min(count, capacity - m_read);
  std::memcpy(r_destination, m_storage.data() + m_read, first);
  std::memcpy(r_destination + first, m_storage.data(), count - first);
  m_read = (m_read + count) % capacity;
  return count;
}

uint32_t CaptureRingBuffer::Write(const uint8_t* p_source, uint32_t p_length) {
  std::scoped_lock lock(m_lock);
  const uint32_t capacity = uint32_t(m_storage.size());
  // The -1 keeps a full ring from looking empty: with capacity 8 an empty ring takes 7 bytes, and
  // read 6 with write 5 gives 0.
  const uint32_t count = std::min((capacity + m_read - m_write - 1) % capacity, p_length);
  const uint32_t first = std::min(count, capacity - m_write);
  std::memcpy(m_storage.data() + m_write, p_source, first);
  std::memcpy(m_storage.data(), p_source + first, count - first);
  m_write = (m_write + count) % capacity;
  return count;
}

// ---- Conversion -----------------------------------------------------------------------------

int32_t ConvertCapturePacket(const void* p_samples, int32_t p_frames, int32_t p_channels, int32_t p_bits,
                             int32_t p_rate, std::span<int16_t> r_out) {
  const auto* bytes = static_cast<const uint8_t*>(p_samples);
  if (p_frames <= 0) return 0;
  if (p_channels == 1 && p_bits == 16) {
    if (size_t(p_frames) > r_out.size()) return -1;
    std::memcpy(r_out.data(), bytes, size_t(p_frames) * 2);
    return p_frames;
  }
  if (p_bits != 32 || (p_channels != 1 && p_channels != 2)) {
    Log(LogLevel::Error, "Unhandled input format : %d channels, %d bits per sample\n", p_channels, p_bits);
    return -1;
  }
  // The distance between output samples in input frames, times 16384: 48000 Hz gives 49152, three
  // whole frames, and 44100 Hz gives 45158, about 2.756 frames.
  const int64_t step = int64_t(float(p_rate) / float(kCaptureRate) * 16384.0f);
  // A zero step would keep the loop below on one frame, and a negative one would move it before
  // the packet.
  if (step <= 0) return -1;
  const int64_t end = int64_t(p_frames) << 14;
  size_t count = 0;
  for (int64_t position = 0; position < end; position += step) {
    if (count == r_out.size()) return -1;  // the whole packet is dropped
    // The shift drops the fraction, so the frame at or before the position is taken without
    // interpolation: 45158 >> 14 is frame 2.
    const uint8_t* frame = bytes + size_t(position >> 14) * size_t(p_channels) * 4;
    const float value = p_channels == 1
                            ? LoadFloat(frame) * 32767.0f
                            : (LoadFloat(frame) * 32767.0f + LoadFloat(frame + 4) * 32767.0f) * 0.5f;
    r_out[count++] = ToSample(value);
  }
  return int32_t(count);
}

// ---- Capture device -------------------------------------------------------------------------

ALCdevice_capture::ALCdevice_capture(std::unique_ptr<platform::AudioCaptureEndpoint> p_endpoint)
    : m_endpoint(std::move(p_endpoint)), m_converted(kCapturePacketSamples) {
  sample_rate = kCaptureRate;
}

ALCdevice_capture::~ALCdevice_capture() {
  CloseCapture();
}

bool ALCdevice_capture::OpenCapture(const std::string& p_name, int32_t p_rate, int32_t p_buffer_samples) {
  if (m_endpoint == nullptr) return false;
  platform::AudioEndpointFormat asked{p_rate, 1, 4};
  platform::AudioEndpointFormat obtained;
  if (!m_endpoint->Open(p_name.c_str(), asked, &ALCdevice_capture::OnPacket, this, &obtained)) {
    Log(LogLevel::Error, "could not open capture device %s\n", p_name.c_str());
    return false;
  }
  m_stream = obtained;
  Log(LogLevel::Note, "Using audio input with stream format: %d Hz - %d channel(s) - %d bits/sample\n",
      obtained.sample_rate, obtained.channels, obtained.bytes_per_sample * 8);
  // Must be in place, like m_stream, before Start, since OnPacket uses both. A request for 32000
  // samples makes 64000 bytes, two seconds at 16000 Hz.
  m_ring = std::make_unique<CaptureRingBuffer>(uint32_t(std::max(p_buffer_samples, 1)) * 2);
  m_open = true;
  m_endpoint->Start();  // drains the input from now on, writing silence until recording starts
  return true;
}

void ALCdevice_capture::CloseCapture() {
  // Makes a second call, or one after a failed open, do nothing. The ring is not freed here, so
  // samples already captured can still be read.
  if (!m_open) return;
  m_endpoint->Stop();
  m_endpoint->Close();  // no packet arrives after this
  m_open = false;
}

uint32_t ALCdevice_capture::ReadCapturedSamples(int16_t* r_destination, int32_t p_count) {
  if (m_ring == nullptr || r_destination == nullptr || p_count <= 0) return 0;
  return m_ring->Read(reinterpret_cast<uint8_t*>(r_destination), uint32_t(p_count) * 2);
}

int32_t ALCdevice_capture::CapturedSampleCount() {
  return m_ring != nullptr ? int32_t(m_ring->Available() / 2) : 0;
}

void ALCdevice_capture::OnPacket(void* p_device, const uint8_t* p_samples, int32_t p_bytes) noexcept {
  auto* device = static_cast<ALCdevice_capture*>(p_device);
  const int32_t frame_bytes = device->m_stream.channels * device->m_stream.bytes_per_sample;
  if (device->m_ring == nullptr || frame_bytes <= 0 || p_bytes <= 0) return;
  const int32_t count = ConvertCapturePacket(p_samples, p_bytes / frame_bytes, device->m_stream.channels,
                                             device->m_stream.bytes_per_sample * 8,
                                             device->m_stream.sample_rate, device->m_converted);
  if (count <= 0) return;
  // Blanked after the conversion, so the silence has the same sample count as the sound it
  // replaces.
  if (!device->m_recording.load()) std::fill_n(device->m_converted.begin(), count, int16_t(0));
  (void)device->m_ring->Write(reinterpret_cast<const uint8_t*>(device->m_converted.data()),
                              uint32_t(count) * 2);
}

std::string EnumerateCaptureDevices() {
  std::string list;
  int32_t index = 0;
  for (const std::string& name : Backend().list()) {
    // With 1000 bytes used, a 22-byte name still fits (1000 + 22 + 2 = 1024). The first name that
    // does not fit ends the list, even if a shorter one follows.
    if (list.size() + name.size() + 2 > kDeviceListBytes) {  // the name, its zero and the list's end
      Log(LogLevel::Error, "out of space for device string %d\n", index);
      break;
    }
    list += name;
    list += '\0';
    ++index;
  }
  list += '\0';
  return list;
}

std::unique_ptr<ALCdevice_capture> OpenCaptureDeviceByName(const char* p_name) {
  const std::string wanted = p_name != nullptr ? p_name : "";
  const std::vector<std::string> names = Backend().list();
  if (std::find(names.begin(), names.end(), wanted) == names.end()) {
    Log(LogLevel::Error, "could not find device %s\n", wanted.c_str());
    return nullptr;
  }
  auto device = std::make_unique<ALCdevice_capture>(Backend().create());
  // A refusal destroys the device here, together with its endpoint.
  if (!device->OpenCapture(wanted, kCaptureRate, 32000)) return nullptr;
  return device;
}

}  // namespace audio
