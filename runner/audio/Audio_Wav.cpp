/*
 * Turns a WAV image held in memory into a device buffer. LoadWavImage checks the outer tags, walks
 * the chunks in order, keeps the fields of a "fmt " chunk and hands the first "data" body to
 * CreateBufferFromPcm, so the format has to come before the samples. CreateBufferFromPcm makes a
 * buffer id first, then checks layout, size and rate, and last attaches the samples. A failure at
 * any step gives 0, and an id already made is deleted before that.
 */
#include "runner/audio/Audio_Wav.h"

#include <limits>
#include <string_view>

#include "runner/audio/Audio_Source.h"
#include "runner/platform/Platform.h"

namespace audio {

namespace {

struct PcmFormat {
  uint16_t tag = 0;
  uint16_t channels = 0;
  uint32_t sample_rate = 0;
  uint16_t bits = 0;
};

constexpr uint16_t kIntegerPcm = 1;

// Null bytes count as a mismatch, so an image too short to hold the tag is refused without a
// length test in the caller.
bool HasTag(platform::ByteReader& r_reader, size_t p_offset, std::string_view p_tag) {
  const uint8_t* bytes = r_reader.BytesAt(p_offset, 4);
  return bytes != nullptr && std::string_view(reinterpret_cast<const char*>(bytes), 4) == p_tag;
}

// Reads the first 16 bytes of a "fmt " body; the rest of the body is skipped by the walk.
PcmFormat ReadFormat(platform::ByteReader& r_body) {
  PcmFormat format;
  format.tag = r_body.U16At(0);
  format.channels = r_body.U16At(2);
  format.sample_rate = r_body.U32At(4);
  format.bits = r_body.U16At(14);
  return format;
}

}  // namespace

uint32_t LoadWavImage(const uint8_t* p_image, size_t p_size) {
  if (p_image == nullptr || p_size < 4) return 0;
  platform::ByteReader image(p_image, p_size);
  if (!HasTag(image, 0, "RIFF") || !HasTag(image, 8, "WAVE")) return 0;
  PcmFormat format;
  bool has_format = false;
  if (!image.Seek(12)) return 0;
  while (image.Remaining() > 0) {
    const size_t header = image.Position();
    const uint8_t* id = image.BytesAt(header, 4);
    const uint32_t size = image.U32At(header + 4);
    if (id == nullptr || image.Failed() || !image.Skip(8)) return 0;
    platform::ByteReader body = image.Take(size);
    if (image.Failed()) return 0;  // the body reaches past the end
    const std::string_view tag(reinterpret_cast<const char*>(id), 4);
    if (tag == "fmt ") {
      // The bits field sits at offset 14 and is two bytes wide, so 16 is the least size that holds
      // it; longer bodies, such as 18 or 40 bytes, pass too.
      if (size < 16) return 0;
      format = ReadFormat(body);
      if (body.Failed() || format.tag != kIntegerPcm) return 0;
      has_format = true;
    } else if (tag == "data") {
      if (!has_format) return 0;
      return CreateBufferFromPcm(body.Data(), size, format.channels, format.bits, float(format.sample_rate));
    }
    // A body of 17 bytes takes up 18. The "data" branch returns before this step, so an odd run of
    // samples at the very end needs no pad byte.
    if ((size & 1) != 0 && !image.Skip(1)) return 0;  // the pad byte after an odd-sized body
  }
  return 0;
}

uint32_t CreateBufferFromPcm(const uint8_t* p_samples, uint32_t p_size, int32_t p_channels, int32_t p_bits,
                             float p_sample_rate) {
  uint32_t id = 0;
  vvalGenBuffers(1, &id);
  if (vvalGetError() != DeviceError::None || id == 0) return 0;
  const auto refuse = [&] {
    vvalDeleteBuffers(1, &id);  // the record made above is not left behind
    (void)vvalGetError();
    return 0u;
  };
  SampleFormat format;
  if (p_channels == 1 && p_bits == 8)
    format = SampleFormat::Mono8;
  else if (p_channels == 1 && p_bits == 16)
    format = SampleFormat::Mono16;
  else if (p_channels == 2 && p_bits == 8)
    format = SampleFormat::Stereo8;
  else if (p_channels == 2 && p_bits == 16)
    format = SampleFormat::Stereo16;
  else
    return refuse();
  // The device call takes a signed size; 2147483648 would turn negative in the cast below.
  if (p_size > uint32_t(std::numeric_limits<int32_t>::max())) return refuse();
  // The rate truncated to an integer; out-of-range rates are refused rather than converted.
  if (!(p_sample_rate >= 0.0f && p_sample_rate < 2147483648.0f)) return refuse();
  vvalBufferData(id, static_cast<uint32_t>(format), p_samples, int32_t(p_size), int32_t(p_sample_rate));
  if (vvalGetError() != DeviceError::None) return refuse();
  return id;
}

}  // namespace audio
