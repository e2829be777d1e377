// Writes a test Ogg Vorbis file of sines: vorbis_synth OUT CHANNELS RATE FRAMES FREQUENCY
// Channel c carries a sine of FREQUENCY × (c + 1) Hz at amplitude 0.5. Built only for the
// tests; it links the reference encoder, which the runner itself never does.
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

bool WritePages(FILE* p_file, ogg_stream_state& r_stream, bool p_flush) {
  ogg_page page;
  while (p_flush ? ogg_stream_flush(&r_stream, &page) : ogg_stream_pageout(&r_stream, &page)) {
    if (std::fwrite(page.header, 1, size_t(page.header_len), p_file) != size_t(page.header_len)) return false;
    if (std::fwrite(page.body, 1, size_t(page.body_len), p_file) != size_t(page.body_len)) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: vorbis_synth OUT CHANNELS RATE FRAMES FREQUENCY\n");
    return 2;
  }
  const int channels = std::atoi(argv[2]);
  const long rate = std::atol(argv[3]);
  const long frames = std::atol(argv[4]);
  const double frequency = std::atof(argv[5]);
  FILE* file = std::fopen(argv[1], "wb");
  if (file == nullptr || channels < 1 || rate < 1 || frames < 1) return 1;

  vorbis_info info;
  vorbis_info_init(&info);
  if (vorbis_encode_init_vbr(&info, channels, rate, 0.9f) != 0) return 1;
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_dsp_state dsp;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block block;
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  ogg_stream_init(&stream, 1);  // a fixed serial number keeps the file the same on every build

  ogg_packet header, header_comment, header_code;
  vorbis_analysis_headerout(&dsp, &comment, &header, &header_comment, &header_code);
  ogg_stream_packetin(&stream, &header);
  ogg_stream_packetin(&stream, &header_comment);
  ogg_stream_packetin(&stream, &header_code);
  bool ok = WritePages(file, stream, true);

  constexpr long kStep = 1024;
  for (long done = 0, count = 0; ok; done += count) {
    count = std::min(kStep, frames - done);
    if (count > 0) {
      float** buffer = vorbis_analysis_buffer(&dsp, int(count));
      for (long i = 0; i < count; ++i)
        for (int c = 0; c < channels; ++c)
          buffer[c][i] =
              float(0.5 * std::sin(2.0 * M_PI * frequency * (c + 1) * double(done + i) / double(rate)));
    }
    vorbis_analysis_wrote(&dsp, int(count));  // 0: the end of the data
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
        ogg_stream_packetin(&stream, &packet);
        ok = ok && WritePages(file, stream, false);
      }
    }
    if (count == 0) break;
  }
  ok = ok && WritePages(file, stream, true);
  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  return std::fclose(file) == 0 && ok ? 0 : 1;
}
