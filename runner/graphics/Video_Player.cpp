// The video player's entry points: open, frame reads with the sound feed, the state changes
// and the per-frame update.
#include "runner/graphics/Video_Player.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "runner/audio/Audio.h"
#include "runner/data/Data.h"
#include "runner/platform/Platform.h"

namespace graphics {

namespace {

constexpr uint32_t kOpenFailure = 0x80004005u;  // the code printed after a failed open
constexpr int32_t kAudioBufferKind = 3;
constexpr int32_t kAudioBufferAlignment = 2;
constexpr int32_t kChannelsMono = 0;
constexpr int32_t kChannelsStereo = 1;
constexpr double kVideoSoundPriority = 100.0;
constexpr int64_t kTicksPerMicrosecond = 10;
constexpr int64_t kTicksPerMillisecond = 10000;
constexpr double kLongestSeekMs = 1e12;  // keeps the time in 100 ns inside 64 bits

void PrintFailure(const char* p_message, uint32_t p_code) {
  // The format prints at least two hex digits, so kOpenFailure appears in full as 80004005.
  platform::DebugConsole().Output("%s Error: %.2X.\n", p_message, p_code);
}

void PostVideoEvent(const char* p_type) {
  // The three arrays run in parallel, one entry a key. The real is a filler beside the text.
  const char* keys[] = {"type"};
  const double reals[] = {0.0};
  const char* texts[] = {p_type};
  (void)data::PostAsyncEvent(data::CreateDsMapFromPairs(1, keys, reals, texts), kAsyncSubtypeVideo);
}

}  // namespace

void VideoPlayback::Open(const std::string& p_mapped_path) {
  if (m_player == nullptr) {
    m_player = std::make_unique<VideoPlayer>();
  } else if (m_player->state.load() != kVideoClosed) {
    platform::DebugConsole().Output("Please close video player before attempting to play a new one\n");
    return;
  }
  // No requested volume is applied yet: -1 differs from 1, so the next Update sends the volume to
  // the sound.
  m_player->applied_volume = -1.0;
  m_player->requested_volume = 1.0;
  if (OpenSource(p_mapped_path) < 0) {
    platform::DebugConsole().Output("Video player being freed\n");
    m_player.reset();
  }
}

int32_t VideoPlayback::OpenSource(const std::string& p_path) {
  VideoPlayer& player = *m_player;
  player.state.exchange(kVideoCreated);
  player.reader.reset();
  std::unique_ptr<VideoBackend> reader = m_factory != nullptr ? m_factory() : MakeFfmpegVideoBackend();
  // This reason is printed when the path is empty, since the test below then skips the reader's
  // Open, which would have set its own.
  std::string reason = "the name does not map to a readable file";
  if (p_path.empty() || !reader->Open(p_path, reason)) {
    platform::DebugConsole().Output("Video: %s\n", reason.c_str());
    PrintFailure("Failed to get file video source.", kOpenFailure);
    return 0;
  }
  const VideoStreamInfo& info = reader->Info();
  player.width = info.width;
  player.height = info.height;
  player.state.exchange(kVideoPreparing);
  player.duration = info.duration;
  player.characteristics = info.can_seek ? kVideoCanSeek : 0;
  player.stride = info.stride;
  player.video_stream = info.video_stream;
  player.audio_stream = info.audio_stream;
  player.audio_rate = info.audio_rate;
  player.audio_channels = info.audio_channels;
  // Only the staging buffers are made here. The play queue and the sound wait for the first audio
  // sample in FeedAudio, so a video without sound creates neither.
  if (player.audio_stream >= 0 && player.audio == nullptr) {
    player.audio = std::make_unique<VideoAudioQueue>();
    for (int32_t& buffer : player.audio->buffers)
      buffer = data::CreateBuffer(kVideoAudioSampleBytes, kAudioBufferKind, kAudioBufferAlignment);
  }
  player.reader = std::move(reader);
  PostVideoEvent("video_start");
  // With both times at 0 the first ReadFrame reads at once. The clock stands still until a sample
  // has been read, so the time before the first draw does not skip frames.
  player.clock = 0;
  player.frame_end = 0;
  player.started = false;
  player.state.exchange(kVideoPlaying);
  return 0;
}

// Copies one audio sample into the next buffer of the ring, queues it and starts the sound if none
// is playing. It needs m_player->audio, which ReadFrame checks before the call.
void VideoPlayback::FeedAudio(const VideoSample& p_sample) {
  VideoAudioQueue& feed = *m_player->audio;
  // The count is taken afresh because playback empties the queue between calls: with 3 of 16
  // buffers still queued, 13 are free.
  if (feed.queue != -1) feed.free_slots = kVideoAudioBuffers - audio::Audio_QueueGetNumBuffers(feed.queue);
  if (feed.queue != -1 && feed.free_slots <= 0) return;  // the queue is full: this sound is dropped
  if (feed.queue == -1) {
    feed.queue =
        audio::Audio_QueueCreate(audio::kBufferFormatS16, m_player->audio_rate,
                                 m_player->audio_channels == 1 ? kChannelsMono : kChannelsStereo, false);
    // Without a queue this sample is lost; the next one tries to create it again.
    if (feed.queue == -1) return;
  }
  const int32_t index = feed.buffers[feed.write_index];
  data::IBuffer* buffer = data::FindBufferByIndex(index);
  if (buffer == nullptr || p_sample.bytes.empty()) return;
  // The buffers were made with kVideoAudioSampleBytes bytes, so a longer sample is cut to that
  // size.
  const int32_t length = int32_t(std::min(p_sample.bytes.size(), size_t(kVideoAudioSampleBytes)));
  std::memcpy(buffer->Data(), p_sample.bytes.data(), size_t(length));
  // Pieces can be shorter than the buffer, so the used size is set for each one.
  buffer->SetUsedSize(length);
  (void)audio::Audio_QueueBuffer(feed.queue, index, 0, length);
  // The ring wraps from 15 to 0. It moves on only after a buffer was filled, so an empty sample
  // uses no slot.
  feed.write_index = (feed.write_index + 1) % kVideoAudioBuffers;
  --feed.free_slots;
  // The sound may have ended when the queue ran dry. It is then started again on the same queue,
  // with the gain last set.
  if (feed.sound == -1 || !audio::Audio_SoundIsPlaying(feed.sound)) {
    audio::SoundPlayParams params;
    params.sound = feed.queue;
    params.priority = kVideoSoundPriority;
    params.gain = feed.gain;
    feed.sound = audio::Audio_SoundPlay(params);
  }
}

// Reads samples until a video frame ends after the clock, feeding the audio met on the way, then
// copies that frame out. The destination must hold p_width x p_height x 4 bytes.
int32_t VideoPlayback::ReadFrame(uint8_t* p_destination, int32_t p_width, int32_t p_height) {
  if (m_player == nullptr || m_player->reader == nullptr) return kVideoNoFrame;
  VideoPlayer& player = *m_player;
  // The frame read last is still on show while its end lies past the clock, so nothing is read.
  // The sound feed waits as well, since audio is read only in this loop.
  if (player.state.load() == kVideoPaused || player.frame_end > player.clock) return kVideoNothingNew;
  VideoSample kept;
  bool have_frame = false;
  for (bool reading = true; reading;) {
    VideoSample sample;
    const VideoRead read = player.reader->ReadSample(sample);
    // A failed read ends the loop but not the call: a frame already kept is still delivered.
    if (read == VideoRead::kFailed) break;
    if (read == VideoRead::kEndOfStream) {
      if (!player.loop) {
        // The end of the file asks for a close, which Update carries out. The last frame can still
        // be handed out by this call.
        player.state.exchange(kVideoCloseRequested);
        break;
      }
      if (!player.reader->Seek(0)) {
        PrintFailure("Failed to reset source reader position.", kOpenFailure);
        break;
      }
      // The second pass counts from 0 again. With the old clock, the frames of the new pass would
      // look overdue and be dropped.
      player.clock = 0;
      player.frame_end = 0;
      continue;
    }
    player.started = true;
    if (sample.stream == player.video_stream) {
      // The end time decides when a frame is due, so a frame without a duration cannot be timed
      // and is skipped.
      if (sample.duration <= 0) continue;
      player.frame_end = sample.timestamp + sample.duration;
      kept = std::move(sample);
      have_frame = true;
      // With the clock at 1000000 and frames of 400000 ticks, those ending at 400000 and 800000
      // are passed over and the one ending at 1200000 is kept.
      reading = player.frame_end <= player.clock;  // frames that end before the clock are dropped
    } else if (sample.stream == player.audio_stream && player.audio != nullptr) {
      FeedAudio(sample);
    }
  }
  if (!have_frame) return kVideoNothingNew;
  // A smaller destination gets the top left part of the frame. A larger one is refused, since the
  // copy would read past the decoded pixels.
  if (p_width <= 0 || p_height <= 0 || p_width > player.width || p_height > player.height ||
      kept.bytes.size() < size_t(p_height) * size_t(player.stride))
    return kVideoNoFrame;
  // Source rows advance by the video's stride and destination rows by p_width, so the two may
  // differ.
  const size_t row_pixels = size_t(player.stride) / 4;
  for (int32_t y = 0; y < p_height; ++y) {
    const uint8_t* source = kept.bytes.data() + size_t(y) * row_pixels * 4;
    uint8_t* destination = p_destination + size_t(y) * size_t(p_width) * 4;
    for (int32_t x = 0; x < p_width; ++x, source += 4, destination += 4) {
      destination[0] = source[0];
      destination[1] = source[1];
      destination[2] = source[2];
      // The fourth byte of an RGB0 pixel is filler with no meaning, so alpha is set to opaque
      // here.
      destination[3] = 255;
    }
  }
  return kVideoNewFrame;
}

// Maps the internal states to the script's numbers: 2 becomes 2 but paused, 5, becomes 3. Created,
// close requested and closed all read as 0.
int32_t VideoPlayback::Status() const {
  if (m_player == nullptr) return 0;
  switch (m_player->state.load()) {
    case kVideoPreparing:
      return 1;
    case kVideoPlaying:
      return 2;
    case kVideoPaused:
      return 3;
    default:
      return 0;
  }
}

bool VideoPlayback::IsClosed() const {
  // A requested close does not count as closed yet, so VideoDraw keeps its surface until Update
  // completes the close.
  return m_player == nullptr || m_player->state.load() == kVideoClosed;
}

void VideoPlayback::SetLoop(double p_value) {
  // Values above 0.5 count as true; NaN fails the comparison and turns looping off.
  if (m_player) m_player->loop = p_value > 0.5;
}

void VideoPlayback::Seek(double p_milliseconds) {
  if (m_player == nullptr) return;
  if ((m_player->characteristics & kVideoCanSeek) == 0 || m_player->reader == nullptr) {
    platform::DebugConsole().Output("Error seeking video (No capability)\n");
    return;
  }
  // NaN would pass through clamp, and converting it to an integer is undefined, so it becomes 0.
  // Fractions are dropped: 1500.7 ms gives 15000000 ticks. The upper limit gives 1e16 ticks, well
  // inside 64 bits.
  const double milliseconds =
      std::isnan(p_milliseconds) ? 0.0 : std::clamp(p_milliseconds, 0.0, kLongestSeekMs);
  const int64_t target = int64_t(milliseconds) * kTicksPerMillisecond;
  if (!m_player->reader->Seek(target)) return PrintFailure("Error seeking video", kOpenFailure);
  // The clock moves with the reader, so the next draw shows the frame at the new time.
  m_player->clock = target;
  // After a jump back from 10 s to 2 s, the old end time would lie past the clock and hold back
  // new frames for 8 s.
  m_player->frame_end = 0;
}

void VideoPlayback::SetVolume(double p_volume) {
  if (m_player == nullptr || p_volume == m_player->applied_volume) return;
  m_player->requested_volume = p_volume;
  if (VideoAudioQueue* feed = m_player->audio.get()) {
    // The gain is stored even when no sound is playing, so FeedAudio starts the next one with it.
    feed->gain = p_volume;
    if (feed->sound != -1 && audio::Audio_SoundIsPlaying(feed->sound))
      audio::Audio_SoundSetGain(feed->sound, float(p_volume), 0);
  }
}

double VideoPlayback::Volume() const {
  // Without a sound feed the answer is 1; with one, it is 0 while nothing is audible yet or the
  // sound has stopped.
  if (m_player == nullptr || m_player->audio == nullptr) return 1.0;
  const VideoAudioQueue& feed = *m_player->audio;
  return feed.sound != -1 && audio::Audio_SoundIsPlaying(feed.sound) ? feed.gain : 0.0;
}

void VideoPlayback::RequestClose() {
  if (m_player) m_player->state.exchange(kVideoCloseRequested);
}

// The state changes only if it still equals p_from, so pausing or resuming cannot undo a requested
// close.
void VideoPlayback::Exchange(int32_t p_from, int32_t p_to) {
  if (m_player == nullptr) return;
  int32_t expected = p_from;
  (void)m_player->state.compare_exchange_strong(expected, p_to);
}

// The sound is stopped before its queue is freed, and the queue goes before the buffers it may
// still refer to. The caller must have a player.
void VideoPlayback::FreeAudio() {
  VideoAudioQueue* feed = m_player->audio.get();
  if (feed == nullptr) return;
  if (feed->sound != -1 && audio::Audio_SoundIsPlaying(feed->sound)) audio::Audio_SoundStop(feed->sound);
  feed->sound = -1;
  if (feed->queue != -1) (void)audio::Audio_QueueFree(feed->queue);
  feed->queue = -1;
  for (int32_t buffer : feed->buffers)
    if (buffer >= 0) data::FreeBufferByIndex(buffer);
  m_player->audio.reset();
}

void VideoPlayback::Update(int64_t p_delta_microseconds) {
  if (m_player == nullptr) return;
  VideoPlayer& player = *m_player;
  if (player.requested_volume != player.applied_volume) {
    if (VideoAudioQueue* feed = player.audio.get()) {
      feed->gain = player.requested_volume;
      if (feed->sound != -1 && audio::Audio_SoundIsPlaying(feed->sound))
        audio::Audio_SoundSetGain(feed->sound, float(feed->gain), 0);
    }
    // Recorded even without a sound feed, so the same request is not applied again each frame.
    player.applied_volume = player.requested_volume;
  }
  // Pausing stops the clock, so playback goes on from the same time. A delta of 16667 microseconds
  // adds 166670 ticks.
  if (player.state.load() == kVideoPlaying && player.started)
    player.clock += p_delta_microseconds * kTicksPerMicrosecond;
  int32_t requested = kVideoCloseRequested;
  // The exchange succeeds once for each request, so the teardown and the video_end event happen
  // together. The player object stays, ready for the next Open.
  if (player.state.compare_exchange_strong(requested, kVideoClosed)) {
    FreeAudio();
    player.reader.reset();
    PostVideoEvent("video_end");
  }
}

}  // namespace graphics
