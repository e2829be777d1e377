// Writes the test clips: Theora and FLAC (or the encoders named) by libavcodec, muxed into Ogg (or
// the container named) by libavformat.
#include "tests/graphics/Video_Clip.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

namespace graphics_test {

namespace {

// Encodes a short clip into a file, with either flat grey frames or a moving pattern, and
// optionally a sine tone. WriteVideoClip makes the container, opens the encoders, writes the
// header, then all the video, then all the tone, and last the trailer. ClipWriter owns the libav
// objects and lends one frame and one packet to both streams in turn. ClipFrameLuma gives each
// flat frame a brightness of its own, and ClipFrameIndex turns a decoded red value back into the
// frame number.
constexpr int32_t kLumaBase = 16;
// The step is wide enough to survive lossy coding. Frames 0 to 12 use luma 16 to 232, which stays
// within the video range that ends at 235.
constexpr int32_t kLumaStep = 18;
constexpr double kToneHz = 440.0;
constexpr double kToneLevel = 0.5;

struct ClipWriter {
  AVFormatContext* format = nullptr;
  AVCodecContext* video = nullptr;
  AVCodecContext* audio = nullptr;
  AVStream* video_stream = nullptr;
  AVStream* audio_stream = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;

  // Runs on every return from WriteVideoClip, so members may still be null. The file is closed
  // before the format context that holds its handle is freed; the streams belong to that context
  // and need no release of their own.
  ~ClipWriter() {
    avcodec_free_context(&video);
    avcodec_free_context(&audio);
    av_frame_free(&frame);
    av_packet_free(&packet);
    if (format != nullptr && format->pb != nullptr) avio_closep(&format->pb);
    avformat_free_context(format);
  }

  // Sends a frame (null to drain) and writes every packet it gives.
  bool Encode(AVCodecContext* p_codec, AVStream* p_stream, const AVFrame* p_frame) {
    if (avcodec_send_frame(p_codec, p_frame) < 0) return false;
    int code;
    // One frame may give no packet or several. EAGAIN means that the encoder wants more input and
    // EOF that it is drained; any other code is a failure.
    while ((code = avcodec_receive_packet(p_codec, packet)) >= 0) {
      // The muxer may change a stream's time base when the header is written, so the encoder's
      // timestamps are converted for each packet.
      av_packet_rescale_ts(packet, p_codec->time_base, p_stream->time_base);
      packet->stream_index = p_stream->index;
      // This call takes over the packet's data and leaves the packet blank for the next round. It
      // also orders packets by time across the streams, which lets the whole video be sent before
      // the tone.
      if (av_interleaved_write_frame(format, packet) < 0) return false;
    }
    return code == AVERROR(EAGAIN) || code == AVERROR_EOF;
  }

  // Must run before the header is written, because it adds a stream. Returns null if the encoder
  // is unknown or does not open.
  AVCodecContext* OpenEncoder(const char* p_name, AVStream** out_stream,
                              void (*p_setup)(AVCodecContext*, const VideoClipDef&),
                              const VideoClipDef& p_def) {
    const AVCodec* codec = avcodec_find_encoder_by_name(p_name);
    if (codec == nullptr) return nullptr;
    AVCodecContext* context = avcodec_alloc_context3(codec);
    p_setup(context, p_def);
    // Some containers keep the codec headers in the file header. The encoder has to know this
    // before it is opened.
    if (format->oformat->flags & AVFMT_GLOBALHEADER) context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    *out_stream = avformat_new_stream(format, nullptr);
    // The parameters are copied after opening, when the encoder has filled in its headers.
    if (avcodec_open2(context, codec, nullptr) < 0 ||
        avcodec_parameters_from_context((*out_stream)->codecpar, context) < 0) {
      avcodec_free_context(&context);
      return nullptr;
    }
    (*out_stream)->time_base = context->time_base;
    return context;
  }

  bool WriteVideo(const VideoClipDef& p_def) {
    for (int32_t i = 0; i < p_def.frames; ++i) {
      // The encoder may still hold the previous picture, so each frame drops its reference and
      // gets a fresh buffer. This also resets the fields, which are therefore set again.
      av_frame_unref(frame);
      frame->format = AV_PIX_FMT_YUV420P;
      frame->width = p_def.width;
      frame->height = p_def.height;
      if (av_frame_get_buffer(frame, 0) < 0) return false;
      if (p_def.moving_pattern) {
        DrawPattern(i, p_def.width, p_def.height);
      } else {
        // Rows are filled one at a time because linesize may be larger than the width.
        for (int32_t y = 0; y < p_def.height; ++y)
          std::memset(frame->data[0] + y * frame->linesize[0], ClipFrameLuma(i), size_t(p_def.width));
        // 128 is neutral chroma, so the frame is pure grey and its red depends on luma alone.
        for (int32_t plane = 1; plane < 3; ++plane)
          for (int32_t y = 0; y < p_def.height / 2; ++y)
            std::memset(frame->data[plane] + y * frame->linesize[plane], 128, size_t(p_def.width / 2));
      }
      // Timestamps count frames, matching the time base of 1 / fps.
      frame->pts = i;
      if (!Encode(video, video_stream, frame)) return false;
    }
    // The null frame drains the pictures that the encoder still holds.
    return Encode(video, video_stream, nullptr);
  }

  // Frame p_index of a moving picture: diagonal bands and rings drifting across, in colour.
  void DrawPattern(int32_t p_index, int32_t p_width, int32_t p_height) {
    for (int32_t y = 0; y < p_height; ++y)
      for (int32_t x = 0; x < p_width; ++x) {
        // The centre of the rings moves 3 pixels to the right with each frame.
        const int32_t dx = x - p_width / 2 - 3 * p_index, dy = y - p_height / 2;
        const int32_t ring = int32_t(std::sqrt(double(dx * dx + dy * dy))) * 3;
        // The remainder applies before 16 is added, so luma stays between 16 and 235.
        frame->data[0][y * frame->linesize[0] + x] = uint8_t(16 + ((x + y + 4 * p_index) ^ ring) % 220);
      }
    // Chroma planes have half the size in both directions; their values run from 64 to 191.
    for (int32_t plane = 1; plane < 3; ++plane)
      for (int32_t y = 0; y < p_height / 2; ++y)
        for (int32_t x = 0; x < p_width / 2; ++x)
          frame->data[plane][y * frame->linesize[plane] + x] =
              uint8_t(plane == 1 ? 64 + (x + 2 * p_index) % 128 : 64 + (y * 3 + p_index) % 128);
  }

  bool WriteTone(const VideoClipDef& p_def) {
    // The tone lasts as long as the video: 10 frames at 25 fps and 48000 Hz make 19200 samples.
    const int32_t total = p_def.rate * p_def.frames / p_def.fps;
    // A frame size of 0 means the encoder takes any length, and 1024 is used.
    const int32_t step = audio->frame_size > 0 ? audio->frame_size : 1024;
    for (int32_t at = 0; at < total; at += step) {
      av_frame_unref(frame);
      frame->format = audio->sample_fmt;
      // Only the last frame may be shorter.
      frame->nb_samples = std::min(step, total - at);
      frame->sample_rate = p_def.rate;
      if (av_channel_layout_copy(&frame->ch_layout, &audio->ch_layout) < 0 ||
          av_frame_get_buffer(frame, 0) < 0)
        return false;
      auto* samples = reinterpret_cast<int16_t*>(frame->data[0]);  // interleaved
      // The phase comes from the position in the whole tone, at + i, so there is no click between
      // frames. All channels get the same sample.
      for (int32_t i = 0; i < frame->nb_samples; ++i)
        for (int32_t channel = 0; channel < p_def.channels; ++channel)
          samples[i * p_def.channels + channel] = int16_t(
              kToneLevel * 32767.0 * std::sin(2.0 * std::numbers::pi * kToneHz * (at + i) / p_def.rate));
      frame->pts = at;
      if (!Encode(audio, audio_stream, frame)) return false;
    }
    return Encode(audio, audio_stream, nullptr);
  }
};

void SetUpVideo(AVCodecContext* p_context, const VideoClipDef& p_def) {
  p_context->width = p_def.width;
  p_context->height = p_def.height;
  p_context->pix_fmt = AV_PIX_FMT_YUV420P;
  p_context->time_base = {1, p_def.fps};
  p_context->framerate = {p_def.fps, 1};
  // A key frame comes at least every 5 frames, which gives seeking nearby points to start from.
  p_context->gop_size = 5;
  p_context->bit_rate = 4000000;
}

void SetUpAudio(AVCodecContext* p_context, const VideoClipDef& p_def) {
  // WriteTone fills the frame as interleaved 16-bit samples, so the two must change together.
  p_context->sample_fmt = AV_SAMPLE_FMT_S16;
  p_context->sample_rate = p_def.rate;
  av_channel_layout_default(&p_context->ch_layout, p_def.channels);
  p_context->time_base = {1, p_def.rate};
}

}  // namespace

int32_t ClipFrameLuma(int32_t p_index) {
  return kLumaBase + kLumaStep * p_index;
}

// Undoes the expansion of luma 16 to 235 into red 0 to 255. Frame 1 has luma 34, shown as red 21;
// 21 * 219 / 255 is about 18, one step, so the result is 1. Rounding absorbs errors of just under
// half a step.
int32_t ClipFrameIndex(uint32_t p_red) {
  const double luma = double(p_red) * 219.0 / 255.0 + kLumaBase;
  return int32_t(std::lround((luma - kLumaBase) / kLumaStep));
}

// Returns false after a message on stderr; a file already opened is left on disk.
bool WriteVideoClip(const std::string& p_path, const VideoClipDef& p_def) {
  ClipWriter writer;
  if (avformat_alloc_output_context2(&writer.format, nullptr, p_def.container, p_path.c_str()) < 0) {
    std::fprintf(stderr, "video clip: no %s muxer\n", p_def.container);
    return false;
  }
  writer.frame = av_frame_alloc();
  writer.packet = av_packet_alloc();
  writer.video = writer.OpenEncoder(p_def.video_codec, &writer.video_stream, SetUpVideo, p_def);
  if (p_def.tone)
    writer.audio = writer.OpenEncoder(p_def.audio_codec, &writer.audio_stream, SetUpAudio, p_def);
  if (writer.video == nullptr || (p_def.tone && writer.audio == nullptr)) {
    std::fprintf(stderr, "video clip: the %s or %s encoder does not open\n", p_def.video_codec,
                 p_def.audio_codec);
    return false;
  }
  AVDictionary* options = nullptr;
  // Short Ogg pages keep the streams close in the file (other muxers leave the option unused).
  if (std::strcmp(p_def.container, "ogg") == 0) av_dict_set(&options, "page_duration", "50000", 0);
  // The header is written only if the file opened, and after both streams exist.
  const bool opened = avio_open(&writer.format->pb, p_path.c_str(), AVIO_FLAG_WRITE) >= 0 &&
                      avformat_write_header(writer.format, &options) >= 0;
  // Writing the header leaves the options it did not use in the dictionary, so it is freed on
  // success and failure alike.
  av_dict_free(&options);
  if (!opened) {
    std::fprintf(stderr, "video clip: cannot write %s\n", p_path.c_str());
    return false;
  }
  const bool written = writer.WriteVideo(p_def) && (!p_def.tone || writer.WriteTone(p_def));
  // The trailer comes after both encoders are drained, and it also flushes packets still waiting
  // to be interleaved.
  if (!written || av_write_trailer(writer.format) < 0) {
    std::fprintf(stderr, "video clip: encoding failed\n");
    return false;
  }
  return true;
}

}  // namespace graphics_test
