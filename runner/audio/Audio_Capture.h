#pragma once
// Audio capture: recording from a system input as 16-bit mono samples at 16000 Hz, handed to
// the library's audio input through a ring buffer.
//
// A capture device opens an input by name from the list of capture devices. The input's own
// thread delivers packets of float samples; each packet is converted (one or two channels, any
// rate, resampled by stepping through it in 14-bit fixed point) and written into the ring; while
// the device is not recording the packet is written as silence, so the input keeps draining.
//
// Invariants:
// - The ring keeps one byte free: available = (capacity + write − read) mod capacity, free =
//   (capacity + read − write − 1) mod capacity. What does not fit is dropped.
// - A packet that would give more than 2048 samples is dropped whole.
//
// Threads: the device is opened, started, stopped, read and closed on the main thread; packets
// arrive on the input's thread. They meet only in the ring, under its lock.

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "runner/audio/Audio_Device.h"
#include "runner/platform/Audio_Endpoint.h"
#include "runner/platform/Platform.h"

namespace audio {

class CaptureRingBuffer {
 public:
  explicit CaptureRingBuffer(uint32_t p_capacity);
  [[nodiscard]] uint32_t Available();
  // Copies out up to p_length bytes; the count copied.
  uint32_t Read(uint8_t* r_destination, uint32_t p_length);
  // Copies in as much of p_length bytes as fits; the count copied.
  uint32_t Write(const uint8_t* p_source, uint32_t p_length);

 private:
  std::mutex m_lock;
  std::vector<uint8_t> m_storage;
  uint32_t m_read = 0;
  uint32_t m_write = 0;
};

inline constexpr int32_t kCaptureRate = 16000;
inline constexpr int32_t kCapturePacketSamples = 2048;

// Converts one packet of p_frames frames (p_channels channels of p_bits-bit samples at p_rate) to
// 16-bit mono at 16000 Hz into r_out; the count written, or -1 for a format it cannot convert
// (logged) and for a packet that would overflow r_out.
[[nodiscard]] int32_t ConvertCapturePacket(const void* p_samples, int32_t p_frames, int32_t p_channels,
                                           int32_t p_bits, int32_t p_rate, std::span<int16_t> r_out);

class ALCdevice_capture final : public ALCdevice_struct {
 public:
  explicit ALCdevice_capture(std::unique_ptr<platform::AudioCaptureEndpoint> p_endpoint);
  ~ALCdevice_capture() override;

  // Opens the input by name at p_rate with a ring of 2 × p_buffer_samples bytes; false when the
  // input refuses.
  [[nodiscard]] bool OpenCapture(const std::string& p_name, int32_t p_rate, int32_t p_buffer_samples);
  void CloseCapture();
  void StartCapture() { m_recording.store(true); }
  void StopCapture() { m_recording.store(false); }
  // Copies up to p_count samples (2 bytes each); the bytes copied.
  uint32_t ReadCapturedSamples(int16_t* r_destination, int32_t p_count);
  // Whole 16-bit samples available.
  [[nodiscard]] int32_t CapturedSampleCount() override;

  // The input's packet callback.
  static void OnPacket(void* p_device, const uint8_t* p_samples, int32_t p_bytes) noexcept;

 private:
  std::unique_ptr<platform::AudioCaptureEndpoint> m_endpoint;
  std::unique_ptr<CaptureRingBuffer> m_ring;
  platform::AudioEndpointFormat m_stream;
  std::atomic<bool> m_recording{false};
  bool m_open = false;
  std::vector<float> m_silence;
  std::vector<int16_t> m_converted;
};

// Where capture devices come from: the SDL2 inputs unless a test installs its own.
struct CaptureBackend {
  std::vector<std::string> (*list)();
  std::unique_ptr<platform::AudioCaptureEndpoint> (*create)();
};
// Installs a backend; none puts the SDL2 inputs back.
void SetCaptureBackend(const CaptureBackend* p_backend);

// The names of the capture inputs, each ended by a zero byte, the list ended by an empty name,
// within 1024 bytes (names that no longer fit are left out, with a message).
[[nodiscard]] std::string EnumerateCaptureDevices();
// A capture device recording nothing yet from the named input, or none (logged) when no input
// has the name or it does not open.
[[nodiscard]] std::unique_ptr<ALCdevice_capture> OpenCaptureDeviceByName(const char* p_name);

}  // namespace audio
