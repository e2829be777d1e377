/*
 * Encodes mono 16-bit samples into an Ogg Vorbis image held in memory. OggVorbisImage sets up an
 * Encoder, writes the three header packets, then feeds the samples in blocks. After each block
 * TakePackets drains the finished packets into the Ogg stream, and TakePages appends the completed
 * pages to the image. The set-up order matters, since each state is built on the one before.
 */
#include "tools/demo/Demo_Ogg.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>

namespace demo {

namespace {

constexpr float kQuality = 0.4f;
constexpr int kSerial = 1;
constexpr long kBlock = 1024;  // frames handed to the encoder at a time
constexpr float kSampleScale = 1.0f / 32768.0f;

// The encoder's state, released in reverse order of its set-up whatever way the encoding ends.
struct Encoder {
  vorbis_info info{};
  vorbis_comment comment{};
  vorbis_dsp_state dsp{};
  vorbis_block block{};
  ogg_stream_state stream{};
  // Stays false when the encoder refuses the rate, so the destructor then clears only info and
  // comment.
  bool started = false;  // dsp, block and stream were set up

  Encoder() {
    vorbis_info_init(&info);
    vorbis_comment_init(&comment);
  }
  ~Encoder() {
    if (started) {
      ogg_stream_clear(&stream);
      vorbis_block_clear(&block);
      vorbis_dsp_clear(&dsp);
    }
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
  }
  Encoder(const Encoder&) = delete;
  Encoder& operator=(const Encoder&) = delete;
};

// Appends the pages the stream holds (every page, flushed, when p_flush).
void TakePages(ogg_stream_state& r_stream, bool p_flush, std::vector<uint8_t>& r_image) {
  ogg_page page;
  // Pageout yields a page only once enough data has gathered, while flush forces out a part-filled
  // one.
  while (p_flush ? ogg_stream_flush(&r_stream, &page) : ogg_stream_pageout(&r_stream, &page)) {
    // The page points into the stream's own memory, so its bytes are copied before the next call
    // reuses it.
    r_image.insert(r_image.end(), page.header, page.header + page.header_len);
    r_image.insert(r_image.end(), page.body, page.body + page.body_len);
  }
}

// Hands the encoder's finished blocks to the stream.
void TakePackets(Encoder& r_encoder, std::vector<uint8_t>& r_image) {
  while (vorbis_analysis_blockout(&r_encoder.dsp, &r_encoder.block) == 1) {
    vorbis_analysis(&r_encoder.block, nullptr);
    vorbis_bitrate_addblock(&r_encoder.block);
    ogg_packet packet;
    while (vorbis_bitrate_flushpacket(&r_encoder.dsp, &packet)) {
      ogg_stream_packetin(&r_encoder.stream, &packet);
      TakePages(r_encoder.stream, false, r_image);
    }
  }
}

}  // namespace

std::vector<uint8_t> OggVorbisImage(const std::vector<int16_t>& p_samples, int32_t p_rate,
                                    std::string* out_error) {
  std::vector<uint8_t> image;
  if (p_samples.empty()) {
    *out_error = "no samples to encode";
    return image;
  }
  Encoder encoder;
  if (vorbis_encode_init_vbr(&encoder.info, 1, p_rate, kQuality) != 0) {
    *out_error = "the Vorbis encoder refuses the rate " + std::to_string(p_rate);
    return image;
  }
  vorbis_analysis_init(&encoder.dsp, &encoder.info);
  vorbis_block_init(&encoder.dsp, &encoder.block);
  ogg_stream_init(&encoder.stream, kSerial);
  encoder.started = true;

  ogg_packet header, header_comment, header_code;
  vorbis_analysis_headerout(&encoder.dsp, &encoder.comment, &header, &header_comment, &header_code);
  ogg_stream_packetin(&encoder.stream, &header);
  ogg_stream_packetin(&encoder.stream, &header_comment);
  ogg_stream_packetin(&encoder.stream, &header_code);
  // Flushed so that the first audio packet begins on a fresh page, as Vorbis in Ogg requires.
  TakePages(encoder.stream, true, image);

  const long frames = long(p_samples.size());
  for (long done = 0; done < frames; done += kBlock) {
    // The last block may be short: 2500 samples go in as 1024, 1024 and 452.
    const long count = std::min(kBlock, frames - done);
    float** buffer = vorbis_analysis_buffer(&encoder.dsp, int(count));
    // Scales to the encoder's float range: -32768 becomes -1.0 and 16384 becomes 0.5.
    for (long i = 0; i < count; ++i) buffer[0][i] = float(p_samples[size_t(done + i)]) * kSampleScale;
    vorbis_analysis_wrote(&encoder.dsp, int(count));
    TakePackets(encoder, image);
  }
  // Without this zero count the encoder would hold back its last blocks and never mark the
  // stream's end.
  vorbis_analysis_wrote(&encoder.dsp, 0);  // the end of the data
  TakePackets(encoder, image);
  TakePages(encoder.stream, true, image);
  return image;
}

}  // namespace demo
