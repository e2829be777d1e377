// Ogg Vorbis streams from memory and from files: information, decoding, gapless loops, seeking
// and damaged data.
#include <cmath>
#include <cstring>

#include "tests/audio/Audio_Fixture.h"
#include "tests/audio/Audio_Vorbis_Fixture.h"

namespace audio {
namespace {

// Each test opens a stream over Vorbis data, decodes it chunk by chunk and checks the state, the
// byte count in `used` and the samples that come out. A stream has to be opened before it is
// decoded, sought or given loop points; decoding then ends in EndOfData or Error, and a seek back
// makes it Open again. SetUp loads the one-second mono sine that most tests share through m_data.
// Chunks only point at their memory, which the fixture holds in m_memory until the test is over.
class StreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The log may still hold text from an earlier test, and the whole-sound test compares it with
    // an empty string.
    CapturedLog().clear();
    LoggingFunctions logging{CaptureLog};
    ASSERT_EQ(VVAL_SetLoggingFunctions(&logging), AudioResult::Ok);
    m_data = ReadVorbis(kLoopSine);
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on missing
    // data.
    ASSERT_FALSE(m_data.empty());
  }

  // A chunk of the queue's size over memory owned by the test.
  AudioChunk NewChunk() {
    // Adding a block may move the inner vectors, but a moved vector keeps its heap buffer, so the
    // data pointers of earlier chunks stay valid.
    m_memory.emplace_back(BufferQueue::kChunkBytes);
    AudioChunk chunk;
    chunk.data = m_memory.back().data();
    chunk.capacity = BufferQueue::kChunkBytes;
    return chunk;
  }
  // The index counts single 16-bit samples, not frames: a stereo caller passes 2 * frame +
  // channel. The bytes are copied out, because reading them through an int16_t pointer would
  // depend on the buffer's alignment.
  static int16_t SampleAt(const AudioChunk& p_chunk, uint64_t p_index) {
    int16_t value;
    std::memcpy(&value, p_chunk.data + 2 * p_index, 2);
    return value;
  }

  std::vector<uint8_t> m_data;
  std::vector<std::vector<uint8_t>> m_memory;
};

TEST_F(StreamTest, OpensAndReportsItsShape) {
  for (const VorbisFile& file : {kLoopSine, kShortStereo}) {
    std::vector<uint8_t> data = ReadVorbis(file);
    VorbisMemoryStream stream(data.data(), data.size());
    stream.Open();
    ASSERT_EQ(stream.GetState(), StreamState::Open) << stream.GetErrorText();
    EXPECT_EQ(stream.GetInfo().rate, file.rate);
    EXPECT_EQ(stream.GetInfo().channels, file.channels);
    EXPECT_EQ(stream.GetTotalFrames(), file.frames);
    EXPECT_DOUBLE_EQ(stream.GetInfo().duration, double(file.frames) / file.rate);
    // With no loop end set, the end reads as the total frame count, not as 0.
    EXPECT_EQ(stream.GetLoopEnd(), file.frames);

    VorbisFileStream from_file(VorbisPath(file));
    from_file.Open();
    ASSERT_EQ(from_file.GetState(), StreamState::Open) << from_file.GetErrorText();
    EXPECT_EQ(from_file.GetTotalFrames(), file.frames);
    StreamInfo info;
    GetFileStreamInfo(VorbisPath(file).c_str(), &info);
    EXPECT_EQ(info.channels, file.channels);
  }
  // The constructor takes any path; the failure shows in the state and the error text after Open.
  VorbisFileStream missing("/nonexistent/sound.ogg");
  missing.Open();
  EXPECT_EQ(missing.GetState(), StreamState::Error);
  EXPECT_EQ(missing.GetErrorText(), "Failed to open file stream");
}

TEST_F(StreamTest, DecodesAWholeSoundIntoOneChunk) {
  std::vector<uint8_t> data = ReadVorbis(kShortStereo);
  DecodedChunk chunk = DecodeMemoryStreamToChunk(data.data(), data.size());
  ASSERT_NE(chunk, nullptr);
  // 1000 stereo frames of two 16-bit samples make 1000 * 2 * 2 = 4000 bytes, and the chunk is
  // allocated at just that size.
  EXPECT_EQ(chunk->capacity, 4000u);
  EXPECT_EQ(chunk->used, 4000u);
  EXPECT_EQ(chunk->format, int32_t(SampleFormat::Stereo16));
  EXPECT_EQ(CapturedLog(), "");
  for (uint64_t f = 100; f < 900; f += 37)
    for (int32_t c = 0; c < 2; ++c) {
      // Channel 0 carries 441 Hz and channel 1 882 Hz, so swapped or mixed channels fail. At 44100
      // Hz the first has a period of 100 frames, and the step of 37 lands on a different phase
      // each time. Vorbis is lossy, hence the tolerance of 0.02.
      const double expected = 0.5 * std::sin(2.0 * M_PI * 441.0 * (c + 1) * double(f) / 44100.0);
      EXPECT_NEAR(SampleAt(*chunk, 2 * f + uint64_t(c)) / 32768.0, expected, 0.02) << f << " " << c;
    }
}

TEST_F(StreamTest, DamagedDataStopsCleanly) {
  std::vector<uint8_t> noise(4096);
  // The bytes follow a fixed formula, so each run sees the same noise: index 1 gives 7919 % 251 =
  // 138.
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = uint8_t(i * 7919 % 251);
  std::vector<uint8_t> truncated(m_data.begin(), m_data.begin() + std::ptrdiff_t(m_data.size() / 3));
  std::vector<uint8_t> scrambled = m_data;
  // The first quarter stays intact, so the damage begins only after the start of the data has been
  // read.
  for (size_t i = scrambled.size() / 4; i < scrambled.size(); i += 13) scrambled[i] ^= 0x5A;
  struct Case {
    const char* name;
    const std::vector<uint8_t>* data;
  };
  const std::vector<uint8_t> empty;
  for (const Case& c : {Case{"noise", &noise}, Case{"empty", &empty}, Case{"truncated", &truncated},
                        Case{"scrambled", &scrambled}}) {
    // An empty vector may return a null data pointer, so this case can hand the stream null with
    // size 0.
    VorbisMemoryStream stream(c.data->data(), c.data->size());
    stream.Open();
    // Twenty chunks of 8192 mono frames hold 163840 frames, over three times the sound, so a
    // stream that is still Open after the loop is not making progress.
    for (int32_t i = 0; i < 20 && stream.GetState() == StreamState::Open; ++i) {
      AudioChunk chunk = NewChunk();
      stream.Decode(chunk);
      EXPECT_LE(chunk.used, chunk.capacity);
    }
    // Either ending is accepted, EndOfData or Error, but an error has to come with a text.
    EXPECT_NE(stream.GetState(), StreamState::Open) << c.name;
    if (stream.GetState() == StreamState::Error) {
      EXPECT_FALSE(stream.GetErrorText().empty()) << c.name;
    }
  }
  VorbisMemoryStream stream(noise.data(), noise.size());
  stream.Open();
  EXPECT_EQ(stream.GetState(), StreamState::Error);
  EXPECT_EQ(stream.GetErrorText(), "Bitstream/page/packet is not Vorbis data.\n");
  EXPECT_EQ(DecodeMemoryStreamToChunk(noise.data(), noise.size()), nullptr);
}

// Decodes chunk after chunk of a stream looping over its whole length: it never ends, each wrap
// leaves a marker, and the samples run across the loop point without a jump.
TEST_F(StreamTest, LoopsGaplesslyAcrossTheLoopPoint) {
  VorbisMemoryStream stream(m_data.data(), m_data.size());
  stream.Open();
  stream.SetLooping(true);
  std::vector<int16_t> samples;
  std::vector<ChunkMarker> wraps;
  for (int32_t i = 0; i < 14; ++i) {
    AudioChunk chunk = NewChunk();
    stream.Decode(chunk);
    ASSERT_EQ(stream.GetState(), StreamState::Open) << "chunk " << i;
    // A looping stream fills each chunk to the brim, even the one in which it wraps.
    ASSERT_EQ(chunk.used, chunk.capacity);
    // Markers at frame 0 of a chunk are passed over, as they do not show a wrap inside it. The sum
    // gives a frame number over the whole run, which works because the sound is mono and this
    // chunk's samples are not appended yet: chunk 5 starts at 40960 and its marker at 7040 gives
    // 48000.
    for (const ChunkMarker& marker : chunk.markers)
      if (marker.frame_in_chunk > 0)
        wraps.push_back({samples.size() + marker.frame_in_chunk, marker.stream_frame});
    for (uint64_t s = 0; s < chunk.used / 2; ++s) samples.push_back(SampleAt(chunk, s));
  }
  ASSERT_EQ(wraps.size(), 2u);  // 14 chunks of 8192 frames: two wraps of 48000
  EXPECT_EQ(wraps[0].frame_in_chunk, 48000u);
  EXPECT_EQ(wraps[0].stream_frame, 0u);
  EXPECT_EQ(wraps[1].frame_in_chunk, 96000u);
  // The largest step between neighbouring samples well inside the first pass sets the scale.
  // Around each wrap a step may exceed it by a quarter at most, so a click at the loop point
  // fails.
  int32_t steepest = 0;
  for (size_t i = 1000; i + 1 < 47000; ++i)
    steepest = std::max(steepest, std::abs(samples[i + 1] - samples[i]));
  for (size_t wrap : {size_t(48000), size_t(96000)})
    for (size_t i = wrap - 8; i < wrap + 8; ++i)
      EXPECT_LE(std::abs(samples[i + 1] - samples[i]), steepest * 5 / 4) << "frame " << i;
}

TEST_F(StreamTest, LoopPointsAreKeptInsideTheSound) {
  VorbisMemoryStream stream(m_data.data(), m_data.size());
  stream.Open();
  struct Case {
    bool start;
    double seconds;
    int64_t loop_start, loop_end;
  };
  const Case cases[] = {
      {false, 0.0, 0, 48000},       // end 0: the whole sound
      {false, 2.0, 0, 48000},       // beyond: the whole sound
      {true, 0.5, 24000, 48000},    //
      {false, 0.25, 24000, 24001},  // at or before the start: just after it
      {false, 0.75, 24000, 36000},  //
      {true, 0.8, 35999, 36000},    // at or after the end: just before it
      {true, 3.0, 47999, 36000},    // beyond the sound: its last frame
      {true, -1.0, 0, 36000},       //
      {false, -1.0, 0, 1},          // a negative end: 1
  };
  // The cases share one stream and depend on their order, since each is clipped against the points
  // left by those before it. With the start at 24000, an end of 0.25 s (frame 12000) becomes
  // 24001; later, with the end at 36000, a start of 0.8 s (frame 38400) becomes 35999.
  for (const Case& c : cases) {
    if (c.start)
      stream.SetLoopStart(c.seconds);
    else
      stream.SetLoopEnd(c.seconds);
    EXPECT_EQ(stream.GetLoopStart(), c.loop_start) << c.start << " " << c.seconds;
    EXPECT_EQ(stream.GetLoopEnd(), c.loop_end) << c.start << " " << c.seconds;
  }
}

TEST_F(StreamTest, EndOfDataResumesAfterASeekBack) {
  VorbisMemoryStream stream(m_data.data(), m_data.size());
  stream.Open();
  stream.Seek(0.9);
  EXPECT_EQ(stream.GetPosition(), 43200);
  AudioChunk chunk = NewChunk();
  stream.Decode(chunk);
  // From frame 43200 of 48000 there are 4800 mono frames left, two bytes each. The same call that
  // returns this short chunk already sets EndOfData.
  EXPECT_EQ(chunk.used, 2u * 4800u);
  EXPECT_EQ(stream.GetState(), StreamState::EndOfData);
  stream.Seek(0.0);
  EXPECT_EQ(stream.GetState(), StreamState::Open);
  stream.Close();
  EXPECT_EQ(stream.GetState(), StreamState::Closed);
}

// The first two are codes of the Vorbis library with their own texts; a code without one gets the
// general text. The line break at the end belongs to each text.
TEST_F(StreamTest, ErrorTextsFollowTheDecodersCodes) {
  EXPECT_STREQ(VorbisErrorText(-132), "Bitstream/page/packet is not Vorbis data.\n");
  EXPECT_STREQ(VorbisErrorText(-138), "Bitstream is not seekable.\n");
  EXPECT_STREQ(VorbisErrorText(-4), "Unknown error code.\n");
}

}  // namespace
}  // namespace audio
