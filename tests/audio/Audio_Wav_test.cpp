/*
 * Builds WAV images in memory, hands them to LoadWavImage and checks what comes back: a nonzero id
 * whose buffer is then looked up in the fixture's context, or 0 for a refusal. A small chaining
 * builder writes both well-formed images and ones whose tags, sizes or order are wrong. The last
 * test takes its images from the playback fixture instead and reads back the samples, so the
 * sounds used by other tests are themselves checked. SilentDeviceTest supplies the context that
 * the loads add their buffers to.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "runner/audio/Audio_Host.h"
#include "tests/audio/Audio_Fixture.h"
#include "tests/audio/Audio_Playback_Fixture.h"

namespace audio {
namespace {

// A RIFF/WAVE image built chunk by chunk; sizes may be given to lie.
class WavImage {
 public:
  // The other writers end up here, and each returns the same object so that calls chain. The
  // length comes from the std::string, so zero bytes inside it are kept; a plain literal would be
  // cut at its first zero byte.
  WavImage& Raw(const std::string& p_bytes) {
    m_bytes.insert(m_bytes.end(), p_bytes.begin(), p_bytes.end());
    return *this;
  }
  // Low byte first, as RIFF wants: 0x1234 is written as 34 12. The braces make a string of two
  // characters; parentheses would pick the constructor taking a count and a character.
  WavImage& U16(uint16_t p_value) { return Raw(std::string{char(p_value & 0xFF), char(p_value >> 8)}); }
  WavImage& U32(uint32_t p_value) { return U16(uint16_t(p_value)).U16(uint16_t(p_value >> 16)); }
  // The RIFF size is left at 0 even in images that must load, so these tests rely on the loader
  // not holding that field against the image.
  WavImage& Header() { return Raw("RIFF").U32(0).Raw("WAVE"); }
  // The size field counts the body without its pad byte: "abc" writes a size of 3, then four
  // bytes. With p_pad false the pad is left out.
  WavImage& Chunk(const std::string& p_id, const std::string& p_body, bool p_pad = true) {
    Raw(p_id).U32(uint32_t(p_body.size())).Raw(p_body);
    if (p_pad && p_body.size() % 2 == 1) Raw(std::string(1, '\0'));
    return *this;
  }
  // A "fmt " body of 16 (or more) bytes.
  static std::string Format(uint16_t p_tag, uint16_t p_channels, uint32_t p_rate, uint16_t p_bits,
                            size_t p_extra = 0) {
    WavImage body;
    // The byte rate and, below, the frame size are derived from the other fields: 22050 Hz, 2
    // channels and 16 bits give 88200 bytes a second and 4 bytes a frame.
    body.U16(p_tag).U16(p_channels).U32(p_rate).U32(p_rate * p_channels * p_bits / 8);
    body.U16(uint16_t(p_channels * p_bits / 8)).U16(p_bits);
    body.Raw(std::string(p_extra, '\0'));
    return body.Text();
  }
  [[nodiscard]] std::string Text() const { return std::string(m_bytes.begin(), m_bytes.end()); }
  [[nodiscard]] const std::vector<uint8_t>& Bytes() const { return m_bytes; }

 private:
  std::vector<uint8_t> m_bytes;
};

using WavImages = SilentDeviceTest;

uint32_t Load(const WavImage& p_image) {
  return LoadWavImage(p_image.Bytes().data(), p_image.Bytes().size());
}

TEST_F(WavImages, LoadsIntegerPcmWhereverItsFormatChunkSits) {
  // Eight bytes at 4 bytes a frame make the 2 frames expected below.
  const std::string samples(8, '\x10');
  WavImage plain;
  plain.Header().Chunk("fmt ", WavImage::Format(1, 2, 22050, 16)).Chunk("data", samples);
  const uint32_t id = Load(plain);
  // Must be an ASSERT: the next line dereferences what FindBuffer returns for this id.
  ASSERT_NE(id, 0u);
  const Buffer& buffer = *FindBuffer(*m_context, id);
  EXPECT_EQ(buffer.format, uint32_t(SampleFormat::Stereo16));
  EXPECT_EQ(buffer.frequency, 22050);
  EXPECT_EQ(buffer.total_frames, 2u);
  EXPECT_EQ(std::memcmp(buffer.data, samples.data(), samples.size()), 0);

  WavImage listed;  // an odd-sized chunk with its pad byte, then an 18-byte format
  // A loader that forgot the pad byte after "abc" would look for the next chunk one byte early and
  // miss the format. The data is odd-sized too: its 3 bytes are 3 frames of 8-bit mono, and the
  // pad byte is not counted.
  listed.Header().Chunk("LIST", "abc").Chunk("fmt ", WavImage::Format(1, 1, 8000, 8, 2)).Chunk("data", "xyz");
  const uint32_t mono = Load(listed);
  ASSERT_NE(mono, 0u);
  EXPECT_EQ(FindBuffer(*m_context, mono)->format, uint32_t(SampleFormat::Mono8));
  EXPECT_EQ(FindBuffer(*m_context, mono)->total_frames, 3u);
}

TEST_F(WavImages, MalformedImagesAreRefusedWithoutReadingPastTheirEnd) {
  // A valid 16-byte body for 16-bit mono. With it "ab" is exactly one frame, so cases that use
  // both differ from a loadable image only in the thing they name.
  const std::string format = WavImage::Format(1, 1, 8000, 16);
  struct Case {
    const char* name;
    WavImage image;
  };
  std::vector<Case> cases;
  cases.push_back({"three bytes", WavImage().Raw("RIF")});
  cases.push_back({"only the RIFF tag", WavImage().Raw("RIFF")});
  cases.push_back(
      {"not RIFF", WavImage().Raw("RIFX").U32(0).Raw("WAVE").Chunk("fmt ", format).Chunk("data", "ab")});
  cases.push_back(
      {"not WAVE", WavImage().Raw("RIFF").U32(0).Raw("AVI ").Chunk("fmt ", format).Chunk("data", "ab")});
  cases.push_back({"no chunks", WavImage().Header()});
  // Fourteen bytes end just before the bits-per-sample field.
  cases.push_back(
      {"format of 14 bytes", WavImage().Header().Chunk("fmt ", format.substr(0, 14)).Chunk("data", "ab")});
  cases.push_back({"format size past the end", WavImage().Header().Raw("fmt ").U32(4000).Raw(format)});
  // The data body starts at offset 44, and 44 + 0xFFFFFFF0 wraps to 28 in 32 bits, which is inside
  // this 48-byte image. A bounds check by 32-bit addition would therefore accept it.
  cases.push_back({"data size past the end",
                   WavImage().Header().Chunk("fmt ", format).Raw("data").U32(0xFFFFFFF0).Raw("abcd")});
  // An odd size: rounding it up for the pad byte gives 0x80000000, which is negative as a signed
  // 32-bit number.
  cases.push_back(
      {"other chunk size past the end", WavImage().Header().Raw("LIST").U32(0x7FFFFFFF).Raw("ab")});
  cases.push_back({"truncated chunk header", WavImage().Header().Chunk("fmt ", format).Raw("dat")});
  // Only two of the four bytes of the size field are present.
  cases.push_back(
      {"chunk size without its body", WavImage().Header().Chunk("fmt ", format).Raw("data").U16(2)});
  cases.push_back(
      {"odd chunk missing its pad", WavImage().Header().Chunk("fmt ", format).Chunk("LIST", "abc", false)});
  cases.push_back({"data before format", WavImage().Header().Chunk("data", "ab").Chunk("fmt ", format)});
  cases.push_back(
      {"float samples",
       WavImage().Header().Chunk("fmt ", WavImage::Format(3, 1, 8000, 32)).Chunk("data", "abcd")});
  cases.push_back(
      {"extensible format",
       WavImage().Header().Chunk("fmt ", WavImage::Format(0xFFFE, 2, 8000, 16, 24)).Chunk("data", "abcd")});
  cases.push_back({"24-bit samples",
                   WavImage().Header().Chunk("fmt ", WavImage::Format(1, 1, 8000, 24)).Chunk("data", "abc")});
  // Three 8-bit channels make "abc" one whole frame, so the channel count alone is what gets
  // refused.
  cases.push_back({"three channels",
                   WavImage().Header().Chunk("fmt ", WavImage::Format(1, 3, 8000, 8)).Chunk("data", "abc")});
  // Six bytes at 4 bytes a frame are one and a half frames.
  cases.push_back(
      {"data not whole frames",
       WavImage().Header().Chunk("fmt ", WavImage::Format(1, 2, 8000, 16)).Chunk("data", "abcdef")});
  cases.push_back({"empty data", WavImage().Header().Chunk("fmt ", format).Chunk("data", "")});

  for (const Case& c : cases) {
    // Each image sits alone in a block of its exact size, so a read past its end is caught.
    std::vector<uint8_t> exact(c.image.Bytes());
    EXPECT_EQ(LoadWavImage(exact.data(), exact.size()), 0u) << c.name;
  }
  EXPECT_EQ(LoadWavImage(nullptr, 100), 0u);
  EXPECT_EQ(m_context->buffers.size(), 0u) << "refused images leave no buffer behind";
}

// The playback tests' and the game tests' sounds are data images of the fixture (a length, then
// the WAV file): each must load with its layout and hold p_value in every sample, to the last.
TEST_F(WavImages, TheFixturesDataImagesHoldTheirValueInEverySample) {
  struct Case {
    uint32_t frames;
    int16_t value;
    int32_t rate;
    uint16_t channels;
    SampleFormat format;
  };
  const Case cases[] = {
      {1, 8192, 48000, 1, SampleFormat::Mono16},       {2, -2, 48000, 1, SampleFormat::Mono16},
      {3, 0x1234, 22050, 1, SampleFormat::Mono16},     {4800, 8192, 48000, 1, SampleFormat::Mono16},
      {4801, -30000, 44100, 1, SampleFormat::Mono16},  {7, 0x0102, 48000, 2, SampleFormat::Stereo16},
      {48000, 1000, 48000, 2, SampleFormat::Stereo16},
  };
  for (const Case& c : cases) {
    const std::string name = std::to_string(c.frames) + " frames of " + std::to_string(c.value) + " in " +
                             std::to_string(c.channels) + " channels";
    const std::vector<uint8_t> image = WavDataImage(c.frames, c.value, c.rate, c.channels);
    const uint32_t samples = c.frames * c.channels;
    // A 4-byte length, 44 bytes of WAV headers (12 + 24 + 8), then 2 bytes a sample: 7 stereo
    // frames give 4 + 44 + 28 = 76, with a stored length of 72.
    ASSERT_EQ(image.size(), 4u + 44u + 2u * samples) << name;
    const uint32_t length =
        uint32_t(image[0]) | uint32_t(image[1]) << 8 | uint32_t(image[2]) << 16 | uint32_t(image[3]) << 24;
    EXPECT_EQ(length, image.size() - 4u) << name;
    const uint32_t id = LoadWavImage(image.data() + 4, image.size() - 4);
    ASSERT_NE(id, 0u) << name;
    const Buffer& buffer = *FindBuffer(*m_context, id);
    EXPECT_EQ(buffer.format, uint32_t(c.format)) << name;
    EXPECT_EQ(buffer.frequency, c.rate) << name;
    EXPECT_EQ(buffer.total_frames, c.frames) << name;
    // Mismatches are counted and reported once, since the largest case has 96000 samples.
    uint32_t wrong = 0;
    for (uint32_t i = 0; i < samples; ++i) {
      int16_t sample = 0;
      std::memcpy(&sample, buffer.data + 2 * size_t(i), sizeof sample);
      wrong += sample != c.value ? 1u : 0u;
    }
    EXPECT_EQ(wrong, 0u) << name << ": samples not " << c.value;
  }
}

}  // namespace
}  // namespace audio
