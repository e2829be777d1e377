// The FFmpeg video backend: the container read through our own I/O context on one open file, the
// first video and the first audio stream decoded, frames scaled to RGBX at the size read at the
// open, sound resampled to signed 16-bit interleaved PCM (mono or stereo) and handed out in
// pieces of at most kVideoAudioSampleBytes. Also the null backend.
#include <algorithm>
#include <cstdio>
#include <deque>

#include "runner/graphics/Video_Backend.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace graphics {

namespace {

constexpr int kIoBufferBytes = 32768;
constexpr int64_t kTicksPerSecond = 10000000;  // 100-ns units
// The tick as an FFmpeg time base, so av_rescale_q can turn stream times into ticks in one step.
constexpr AVRational kTickBase = {1, int(kTicksPerSecond)};

// A backend that refuses each open with a reason, so the player reports an ordinary failed open
// and never keeps it as its reader.
class NullVideoBackend final : public VideoBackend {
 public:
  bool Open(const std::string&, std::string& r_error) override {
    r_error = "no video decoder in this build";
    return false;
  }
  const VideoStreamInfo& Info() const override { return m_info; }
  VideoRead ReadSample(VideoSample&) override { return VideoRead::kFailed; }
  bool Seek(int64_t) override { return false; }

 private:
  VideoStreamInfo m_info;
};

std::string AvError(int p_code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(p_code, text, sizeof text);
  return text;
}

// The I/O context's callbacks on the open file.
int ReadFile(void* p_file, uint8_t* p_bytes, int p_size) {
  const size_t got = std::fread(p_bytes, 1, size_t(p_size), static_cast<FILE*>(p_file));
  // FFmpeg expects AVERROR_EOF at the end, not 0. A read error that yields no bytes ends the
  // stream in the same way; a short read is passed on as it is.
  return got == 0 ? AVERROR_EOF : int(got);
}
int64_t SeekFile(void* p_file, int64_t p_offset, int p_whence) {
  FILE* file = static_cast<FILE*>(p_file);
  // AVSEEK_SIZE asks for the file's length, not for a move. The old position is restored
  // afterwards, or the next read would start at the end of the file.
  if (p_whence == AVSEEK_SIZE) {
    const long here = std::ftell(file);
    if (here < 0 || std::fseek(file, 0, SEEK_END) != 0) return -1;
    const long size = std::ftell(file);
    return std::fseek(file, here, SEEK_SET) == 0 ? int64_t(size) : -1;
  }
  // AVSEEK_FORCE is a flag added to the whence value. It is masked out because fseek knows only
  // the three standard origins.
  if (std::fseek(file, long(p_offset), p_whence & ~AVSEEK_FORCE) != 0) return -1;
  return std::ftell(file);
}
// Nested opens (playlists, references to other files) are refused.
int RefuseNestedOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) {
  return AVERROR(EPERM);
}

// Open builds the demuxer, decoders and resampler, ReadSample pulls packets through Decode into
// m_pending, and Seek empties that queue. An Open that fails midway leaves its handles in the
// members, and the next Open or the destructor releases them through Close.
class FfmpegVideoBackend final : public VideoBackend {
 public:
  ~FfmpegVideoBackend() override { Close(); }

  bool Open(const std::string& p_path, std::string& r_error) override;
  const VideoStreamInfo& Info() const override { return m_info; }
  VideoRead ReadSample(VideoSample& r_sample) override;
  bool Seek(int64_t p_time) override;

 private:
  // A null codec means the stream is absent. The audio stream may be absent after a successful
  // Open, so its codec is tested before use; the video codec is then always there.
  struct Stream {
    int index = -1;
    AVCodecContext* codec = nullptr;
  };

  void Close();
  bool OpenStream(Stream& r_stream, AVMediaType p_type, std::string& r_error);
  bool MakeConverters(std::string& r_error);
  // Sends one packet (null to drain) and turns every frame it gives into pending samples.
  bool Decode(Stream& p_stream, const AVPacket* p_packet);
  bool TakeVideoFrame();
  bool TakeAudioFrame();
  // Each stream counts in its own time base, so the index must be that of the stream the time came
  // from. At a base of 1/1000, 40 becomes 400000 ticks. A missing timestamp counts as 0.
  int64_t Ticks(int64_t p_time, int p_stream) const {
    return p_time == AV_NOPTS_VALUE ? 0
                                    : av_rescale_q(p_time, m_format->streams[p_stream]->time_base, kTickBase);
  }

  FILE* m_file = nullptr;
  AVIOContext* m_io = nullptr;
  AVFormatContext* m_format = nullptr;
  Stream m_video, m_audio;
  SwsContext* m_scale = nullptr;
  SwrContext* m_resample = nullptr;
  AVFrame* m_frame = nullptr;
  AVPacket* m_packet = nullptr;
  int64_t m_frame_ticks = 0;  // one frame's duration from the stream's rate; 0 when unknown
  // One packet can give several samples, or none, so decoded samples wait here in the order they
  // were made.
  std::deque<VideoSample> m_pending;
  // Set once the decoders have given up their last frames at the end of the file; Seek clears it
  // so reading can go on.
  bool m_drained = false;
  VideoStreamInfo m_info;
};

// Works on a half-built object too, since the FFmpeg free functions accept null. The order
// matters: the format context reads through m_io, and m_io reads through m_file, so the file is
// closed last.
void FfmpegVideoBackend::Close() {
  sws_freeContext(m_scale);
  m_scale = nullptr;
  swr_free(&m_resample);
  avcodec_free_context(&m_video.codec);
  avcodec_free_context(&m_audio.codec);
  av_frame_free(&m_frame);
  av_packet_free(&m_packet);
  avformat_close_input(&m_format);
  // FFmpeg may have replaced the buffer given at the open, so the current one is freed through the
  // context. avio_context_free does not free it.
  if (m_io != nullptr) av_freep(&m_io->buffer);
  avio_context_free(&m_io);
  if (m_file != nullptr) std::fclose(m_file);
  m_file = nullptr;
  m_pending.clear();
}

bool FfmpegVideoBackend::Open(const std::string& p_path, std::string& r_error) {
  // Releasing the previous file first lets one object be opened again, also after a failed open.
  Close();
  m_info = {};
  m_drained = false;
  m_file = std::fopen(p_path.c_str(), "rb");
  if (m_file == nullptr) {
    r_error = "the file does not open";
    return false;
  }
  auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBufferBytes));
  m_io = avio_alloc_context(buffer, kIoBufferBytes, 0, m_file, ReadFile, nullptr, SeekFile);
  m_format = avformat_alloc_context();
  m_frame = av_frame_alloc();
  m_packet = av_packet_alloc();
  if (buffer == nullptr || m_io == nullptr || m_format == nullptr || m_frame == nullptr ||
      m_packet == nullptr) {
    // The buffer has no owner until the I/O context exists; after that Close frees it. Whatever
    // else was allocated is left to Close.
    if (m_io == nullptr) av_free(buffer);
    r_error = "out of memory";
    return false;
  }
  m_format->pb = m_io;
  // Tells FFmpeg that the I/O context is ours, so avformat_close_input leaves it for Close to
  // free.
  m_format->flags |= AVFMT_FLAG_CUSTOM_IO;
  m_format->io_open = RefuseNestedOpen;
  AVDictionary* options = nullptr;
  // Only the demuxers in kVideoDemuxers may claim the file, and no protocol may be opened: the
  // bytes come through m_io alone.
  av_dict_set(&options, "format_whitelist", kVideoDemuxers, 0);
  av_dict_set(&options, "protocol_whitelist", "none", 0);
  int code = avformat_open_input(&m_format, "", nullptr, &options);
  // Options that the open did not consume remain in the dictionary, so it is freed on success and
  // failure alike.
  av_dict_free(&options);
  if (code < 0) {
    r_error = "not a video file (" + AvError(code) + ")";
    return false;  // avformat_open_input freed the context
  }
  // Some containers carry codec details only in their packets, so this must run before OpenStream
  // copies the stream parameters into a decoder.
  if ((code = avformat_find_stream_info(m_format, nullptr)) < 0) {
    r_error = "no stream information (" + AvError(code) + ")";
    return false;
  }
  if (!OpenStream(m_video, AVMEDIA_TYPE_VIDEO, r_error)) return false;
  // Sound is optional. Its error text goes into a string of its own, so r_error is kept for
  // failures that end the open.
  std::string audio_error;
  if (!OpenStream(m_audio, AVMEDIA_TYPE_AUDIO, audio_error)) m_audio = {};
  if (!MakeConverters(r_error)) return false;
  // FFmpeg gives the duration in microseconds: 2.5 s arrives as 2500000 and is stored as 25000000
  // ticks. An unknown duration becomes 0.
  m_info.duration =
      m_format->duration == AV_NOPTS_VALUE ? 0 : m_format->duration * (kTicksPerSecond / AV_TIME_BASE);
  m_info.can_seek = (m_io->seekable & AVIO_SEEKABLE_NORMAL) != 0;
  m_info.video_stream = m_video.index;
  m_info.audio_stream = m_audio.index;
  // One frame lasts the inverse of the rate: 25/1 gives 1/25 s, or 400000 ticks. TakeVideoFrame
  // falls back on this when a frame carries no duration.
  const AVRational rate = av_guess_frame_rate(m_format, m_format->streams[m_video.index], nullptr);
  m_frame_ticks = rate.num > 0 && rate.den > 0 ? av_rescale_q(1, av_inv_q(rate), kTickBase) : 0;
  return true;
}

// Takes the first stream of the wanted type. If its decoder is missing or does not open, the call
// fails without trying a later stream of that type.
bool FfmpegVideoBackend::OpenStream(Stream& r_stream, AVMediaType p_type, std::string& r_error) {
  for (unsigned i = 0; i < m_format->nb_streams; ++i) {
    AVStream* stream = m_format->streams[i];
    if (stream->codecpar->codec_type != p_type) continue;
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (codec == nullptr) {
      r_error = "no decoder for the stream";
      return false;
    }
    r_stream.codec = avcodec_alloc_context3(codec);
    if (r_stream.codec == nullptr || avcodec_parameters_to_context(r_stream.codec, stream->codecpar) < 0 ||
        avcodec_open2(r_stream.codec, codec, nullptr) < 0) {
      r_error = "the decoder does not open";
      return false;
    }
    r_stream.index = int(i);
    // The demuxer is told to drop the other streams of this type. Streams of other types are left
    // alone, since the second OpenStream call has yet to choose among them.
    for (unsigned other = 0; other < m_format->nb_streams; ++other)
      if (other != i && m_format->streams[other]->codecpar->codec_type == p_type)
        m_format->streams[other]->discard = AVDISCARD_ALL;
    return true;
  }
  r_error = "no video stream";
  return false;
}

// Fixes the output size for the whole video and sets up the resampler. A bad frame size fails the
// open, a bad sound format only drops the sound. The scaler waits for the first frame, which
// brings its actual size and pixel format.
bool FfmpegVideoBackend::MakeConverters(std::string& r_error) {
  const AVCodecContext* video = m_video.codec;
  if (video->width <= 0 || video->height <= 0 || video->width > kMaxVideoSide ||
      video->height > kMaxVideoSide) {
    r_error =
        "frame size " + std::to_string(video->width) + " x " + std::to_string(video->height) + " refused";
    return false;
  }
  m_info.width = video->width;
  m_info.height = video->height;
  // Four bytes a pixel with no padding: a width of 1920 gives 7680.
  m_info.stride = video->width * 4;
  if (m_audio.codec == nullptr) return true;
  AVCodecContext* audio = m_audio.codec;
  AVChannelLayout out_layout;
  // Mono stays mono and other channel counts become stereo, so six channels are mixed down to two.
  // The sample rate is kept.
  av_channel_layout_default(&out_layout, audio->ch_layout.nb_channels == 1 ? 1 : 2);
  if (swr_alloc_set_opts2(&m_resample, &out_layout, AV_SAMPLE_FMT_S16, audio->sample_rate, &audio->ch_layout,
                          audio->sample_fmt, audio->sample_rate, 0, nullptr) < 0 ||
      swr_init(m_resample) < 0) {
    swr_free(&m_resample);
    avcodec_free_context(&m_audio.codec);
    // The index returns to -1, so ReadSample ignores the audio packets. Open copies it into m_info
    // after this call, which tells the player there is no sound.
    m_audio = {};
    return true;  // the video plays without its sound
  }
  m_info.audio_rate = audio->sample_rate;
  m_info.audio_channels = out_layout.nb_channels;
  return true;
}

bool FfmpegVideoBackend::TakeVideoFrame() {
  const AVFrame* frame = m_frame;
  // The size can change in mid-stream, so each frame is checked again and then scaled to the size
  // fixed at the open.
  if (frame->width <= 0 || frame->height <= 0 || frame->width > kMaxVideoSide ||
      frame->height > kMaxVideoSide)
    return false;
  // Returns the same context while the source size and format stay as they were, else frees it and
  // makes another. The result must therefore replace m_scale.
  m_scale =
      sws_getCachedContext(m_scale, frame->width, frame->height, AVPixelFormat(frame->format), m_info.width,
                           m_info.height, AV_PIX_FMT_RGB0, SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (m_scale == nullptr) return false;
  VideoSample& sample = m_pending.emplace_back();
  sample.stream = m_video.index;
  sample.timestamp = Ticks(frame->best_effort_timestamp, m_video.index);
  sample.duration = frame->pkt_duration > 0 ? Ticks(frame->pkt_duration, m_video.index) : m_frame_ticks;
  sample.bytes.resize(size_t(m_info.stride) * size_t(m_info.height));
  // RGB0 is a packed format, so only the first plane is used and the others stay null.
  uint8_t* planes[4] = {sample.bytes.data()};
  int strides[4] = {m_info.stride};
  sws_scale(m_scale, frame->data, frame->linesize, 0, frame->height, planes, strides);
  return true;
}

bool FfmpegVideoBackend::TakeAudioFrame() {
  const int channels = m_info.audio_channels;
  // This is an upper bound that includes samples held back in the resampler, so the buffer is cut
  // to the true count after the conversion. No room means no output yet, which is not a failure.
  const int room = swr_get_out_samples(m_resample, m_frame->nb_samples);
  if (room <= 0) return true;
  std::vector<uint8_t> pcm(size_t(room) * size_t(channels) * 2);
  uint8_t* out[1] = {pcm.data()};
  const int made = swr_convert(m_resample, out, room, const_cast<const uint8_t**>(m_frame->extended_data),
                               m_frame->nb_samples);
  if (made < 0) return false;
  pcm.resize(size_t(made) * size_t(channels) * 2);
  int64_t time = Ticks(m_frame->best_effort_timestamp, m_audio.index);
  // Two bytes a sample: 48000 Hz stereo makes 192000 bytes a second, so a piece of 4800 bytes
  // lasts 250000 ticks.
  const int64_t bytes_per_second = int64_t(m_info.audio_rate) * channels * 2;
  // The last piece may be shorter. Each piece starts where the one before it ended, so only the
  // first takes its time from the frame.
  for (size_t at = 0; at < pcm.size(); at += size_t(kVideoAudioSampleBytes)) {
    const size_t length = std::min(pcm.size() - at, size_t(kVideoAudioSampleBytes));
    VideoSample& sample = m_pending.emplace_back();
    sample.stream = m_audio.index;
    sample.timestamp = time;
    sample.duration = int64_t(length) * kTicksPerSecond / bytes_per_second;
    sample.bytes.assign(pcm.begin() + ptrdiff_t(at), pcm.begin() + ptrdiff_t(at + length));
    time += sample.duration;
  }
  return true;
}

bool FfmpegVideoBackend::Decode(Stream& p_stream, const AVPacket* p_packet) {
  int code = avcodec_send_packet(p_stream.codec, p_packet);
  // AVERROR_EOF means the decoder is already draining, so the loop below still collects what is
  // left. Other errors fail the read.
  if (code < 0 && code != AVERROR_EOF) return code == AVERROR_INVALIDDATA;  // a damaged packet is skipped
  // The decoder is emptied after each packet, so the next send finds room and is not turned away
  // with EAGAIN.
  while ((code = avcodec_receive_frame(p_stream.codec, m_frame)) >= 0) {
    const bool taken = &p_stream == &m_video ? TakeVideoFrame() : TakeAudioFrame();
    av_frame_unref(m_frame);
    if (!taken) return false;
  }
  // EAGAIN means the decoder wants another packet and EOF that it is fully drained. Both are
  // normal ends of the loop.
  return code == AVERROR(EAGAIN) || code == AVERROR_EOF;
}

VideoRead FfmpegVideoBackend::ReadSample(VideoSample& r_sample) {
  if (m_format == nullptr) return VideoRead::kFailed;
  // A packet may yield nothing, as when a decoder holds frames back to reorder them, so packets
  // are read until a sample is waiting.
  while (m_pending.empty()) {
    if (m_drained) return VideoRead::kEndOfStream;
    const int code = av_read_frame(m_format, m_packet);
    if (code == AVERROR_EOF) {
      // A null packet makes a decoder release the frames it holds. The audio decoder is drained
      // even if the video one failed, because its call stands first in the expression.
      bool drained = Decode(m_video, nullptr);
      if (m_audio.codec != nullptr) drained = Decode(m_audio, nullptr) && drained;
      m_drained = true;
      if (!drained) return VideoRead::kFailed;
      // The loop condition is tested again, so the drained samples go out first; kEndOfStream
      // follows once the queue is empty.
      continue;
    }
    if (code < 0) return VideoRead::kFailed;
    bool decoded = true;
    if (m_packet->stream_index == m_video.index)
      decoded = Decode(m_video, m_packet);
    else if (m_packet->stream_index == m_audio.index)
      decoded = Decode(m_audio, m_packet);
    // The packet is released before the result is tested, so a failed decode does not keep its
    // data.
    av_packet_unref(m_packet);
    if (!decoded) return VideoRead::kFailed;
  }
  r_sample = std::move(m_pending.front());
  m_pending.pop_front();
  return VideoRead::kSample;
}

bool FfmpegVideoBackend::Seek(int64_t p_time) {
  if (m_format == nullptr || !m_info.can_seek) return false;
  // Negative times count as 0. Ticks become microseconds: 15000000 turns into 1500000.
  const int64_t target = av_rescale_q(std::max<int64_t>(p_time, 0), kTickBase, AV_TIME_BASE_Q);
  // The backward flag lands on a seek point at or before the target. Frames between there and the
  // target still come out, and VideoPlayback::ReadFrame drops those that end too early.
  if (av_seek_frame(m_format, -1, target, AVSEEK_FLAG_BACKWARD) < 0) return false;
  // The decoders still hold frames from the old position, and after the end of the file they
  // accept no packets until flushed. The flush, the emptied queue and the cleared flag let a
  // looping video start over.
  avcodec_flush_buffers(m_video.codec);
  if (m_audio.codec != nullptr) avcodec_flush_buffers(m_audio.codec);
  m_pending.clear();
  m_drained = false;
  return true;
}

}  // namespace

std::unique_ptr<VideoBackend> MakeNullVideoBackend() {
  return std::make_unique<NullVideoBackend>();
}

std::unique_ptr<VideoBackend> MakeFfmpegVideoBackend() {
  return std::make_unique<FfmpegVideoBackend>();
}

}  // namespace graphics
