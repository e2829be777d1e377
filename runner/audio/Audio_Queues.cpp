// Buffer sounds, audio queues and audio streams: their tables, creation and release, how a
// queue feeds its one voice, and the release and report of finished queue buffers.
#include "runner/audio/Audio_Device.h"
#include "runner/audio/Audio_Playback.h"
#include "runner/audio/Audio_Source.h"

namespace audio {

namespace {

// Turns blocks of caller memory into buffer sounds and strings them on the voice of a queue. A
// queue asset holds no samples itself: VVAL_QueueBuffer makes a buffer sound for each block and
// appends its device buffer to the source of the queue's voice. The device context lists the
// finished buffers by source, and Audio_FreeQueueBuffers drains that list, frees the matching
// buffer sounds and records the events that VVAL_QueueGetEvents hands out. The tables share the
// slot helpers below, so the id of a freed entry can come back for a later one.
constexpr const char kQueuesModule[] = "VVAL/src/Audio_Main";
constexpr const char kNoQueue[] = "Index did not map to an existing audio queue\n";
// One value for both the play request and the search for a voice, so that the two agree.
constexpr float kQueuePriority = 10.0f;

// True means that the device reported an error, so callers can branch on it directly.
bool CheckQueue(const char* p_step, const char* p_operation, int32_t p_line) {
  return CheckDeviceError(p_step, kQueuesModule, p_operation, p_line) != 0;
}

// The first empty slot of a table, or a new one at its end.
size_t TakeSlot(std::vector<std::unique_ptr<SoundAsset>>& r_table) {
  // The lowest gap wins: with slots 0 and 2 filled and slot 1 empty, the next asset gets slot 1
  // and so the id base + 1.
  for (size_t i = 0; i < r_table.size(); ++i)
    if (r_table[i] == nullptr) return i;
  // The new slot is null until the caller fills it. Growth moves the owning pointers but not the
  // assets, so a SoundAsset pointer stays valid while a pointer to a slot does not.
  r_table.emplace_back();
  return r_table.size() - 1;
}

// The filled slot of an id in a table with that base, or none.
std::unique_ptr<SoundAsset>* FindSlot(std::vector<std::unique_ptr<SoundAsset>>& r_table, int32_t p_base,
                                      int32_t p_id) {
  // Tested before the subtraction, because a negative difference would turn into a huge slot
  // number in the cast.
  if (p_id < p_base) return nullptr;
  const size_t slot = size_t(p_id - p_base);
  if (slot >= r_table.size() || r_table[slot] == nullptr) return nullptr;
  return &r_table[slot];
}

// Stops without a fade, because the callers destroy the asset right afterwards and its destructor
// deletes the device buffer.
void StopVoicesOf(int32_t p_sound_id) {
  for (const auto& voice : Sounds().voices)
    if (voice->sound_id == p_sound_id) Audio_StopSoundNoise(voice.get(), true);
}

// Just the 8-bit format and the stereo layout are tested; other values count as 16-bit and as
// mono. VVAL_BufferSoundCreate computes its frame size with the same two tests, so both places
// must change together.
uint32_t DeviceFormat(int32_t p_format, int32_t p_channels) {
  const bool eight_bit = p_format == kQueueFormatU8;
  if (p_channels == kQueueChannelsStereo)
    return uint32_t(eight_bit ? SampleFormat::Stereo8 : SampleFormat::Stereo16);
  return uint32_t(eight_bit ? SampleFormat::Mono8 : SampleFormat::Mono16);
}

}  // namespace

// ---- Buffer sounds -------------------------------------------------------------------------------

AudioResult VVAL_BufferSoundCreate(const uint8_t* p_data, int32_t p_host_buffer, int32_t p_format,
                                   int32_t p_rate, int32_t p_offset, int32_t p_length, int32_t p_channels,
                                   int32_t* out_id) {
  if (out_id == nullptr) return ReportNullParameter();
  auto& table = Sounds().buffer_sounds;
  const size_t slot = TakeSlot(table);
  // The asset enters the table before the device work, so each failure below has to empty the slot
  // again.
  table[slot] = std::make_unique<SoundAsset>();
  SoundAsset& sound = *table[slot];
  const int32_t id = kBufferSoundBase + int32_t(slot);
  uint32_t buffer = 0;
  vvalGenBuffers(1, &buffer);
  if (CheckQueue("Generating buffer", "VVAL_BufferSoundCreate", __LINE__) || buffer == 0) {
    table[slot].reset();
    return ReportAudioError(AudioResult::Failed, "Failed to generate an audio buffer for a buffer sound\n");
  }
  // Stored before the upload, so that on a failed upload resetting the slot also deletes the
  // device buffer through the asset's destructor.
  sound.buffer_id = int32_t(buffer);
  // The offset counts bytes, as does the length. Null data stays null instead of becoming a
  // pointer made from the offset alone.
  const uint8_t* start = p_data != nullptr ? p_data + p_offset : nullptr;
  vvalBufferData(buffer, DeviceFormat(p_format, p_channels), start, p_length, p_rate);
  if (CheckQueue("Buffering data", "VVAL_BufferSoundCreate", __LINE__)) {
    table[slot].reset();
    return ReportAudioError(AudioResult::Failed, "Failed to buffer the given data\n");
  }
  const int32_t channels = p_channels == kQueueChannelsStereo ? 2 : 1;
  // A 16-bit stereo frame takes 2 * 2 = 4 bytes, so 176400 bytes hold 44100 frames, which last 1.0
  // second at a rate of 44100.
  const int32_t frame_bytes = (p_format == kQueueFormatU8 ? 1 : 2) * channels;
  sound.info.channels = channels;
  sound.info.rate = p_rate;
  // The integer division drops an incomplete last frame. Without a positive rate the duration is
  // -1, which the loop point setters of sounds refuse.
  sound.info.duration = p_rate > 0 ? double(float(p_length / frame_bytes) / float(p_rate)) : -1.0;
  // Kept only to be handed back when the buffer sound is freed, so the runner learns which of its
  // buffers is no longer in use.
  sound.host_buffer_id = p_host_buffer;
  sound.name = "buffer sound: " + std::to_string(id);
  *out_id = id;
  return AudioResult::Ok;
}

AudioResult VVAL_BufferSoundFree(int32_t p_id, int32_t* out_host_buffer) {
  if (out_host_buffer == nullptr) return ReportNullParameter();
  std::unique_ptr<SoundAsset>* slot = FindSlot(Sounds().buffer_sounds, kBufferSoundBase, p_id);
  if (slot == nullptr) return ReportNoSuchHandle("Index did not map to an existing buffer sound\n");
  // The voices must let go before the asset is destroyed, and the host buffer id has to be read
  // before the reset.
  StopVoicesOf(p_id);
  *out_host_buffer = (*slot)->host_buffer_id;
  slot->reset();
  return AudioResult::Ok;
}

// ---- Queues ------------------------------------------------------------------------------------

AudioResult VVAL_QueueCreate(int32_t p_format, int32_t p_rate, int32_t p_channels, bool p_events,
                             int32_t* out_id) {
  if (out_id == nullptr) return ReportNullParameter();
  auto& table = Sounds().queues;
  const size_t slot = TakeSlot(table);
  table[slot] = std::make_unique<SoundAsset>();
  SoundAsset& queue = *table[slot];
  // The queue has no device buffer of its own, so its destructor has nothing to delete.
  queue.buffer_id = -1;
  queue.info.channels = 1;
  queue.info.rate = p_rate;
  queue.queue_format = p_format;
  // The layout of the queued blocks is kept here and passed on with every block; info.channels
  // does not follow it.
  queue.queue_channels = p_channels;
  queue.queue = 1;
  queue.queue_events = p_events ? 1 : 0;
  const int32_t id = kQueueBase + int32_t(slot);
  Log(LogLevel::Verbose, "create queue %d\n", id);
  *out_id = id;
  return AudioResult::Ok;
}

AudioResult VVAL_QueueBuffer(int32_t p_queue, const uint8_t* p_data, int32_t p_host_buffer, int32_t p_offset,
                             int32_t p_length, int32_t* out_handle) {
  if (out_handle == nullptr) return ReportNullParameter();
  std::unique_ptr<SoundAsset>* slot = FindSlot(Sounds().queues, kQueueBase, p_queue);
  if (slot == nullptr) return ReportNoSuchHandle(kNoQueue);
  SoundAsset& queue = **slot;
  // Stays -1 when the creation fails, since outputs are not written on failure; the lookup below
  // relies on that rather than on the result code.
  int32_t buffer_sound = -1;
  (void)VVAL_BufferSoundCreate(p_data, p_host_buffer, queue.queue_format, queue.info.rate, p_offset, p_length,
                               queue.queue_channels, &buffer_sound);
  SoundAsset* sound = buffer_sound >= 0 ? Audio_GetSound(buffer_sound) : nullptr;
  if (sound == nullptr)
    return ReportAudioError(AudioResult::Failed, "Failed to create a buffer sound from a given buffer\n");
  // The queue's voice is taken again when it has none, when it fades out, or when another sound
  // has taken it over since.
  AudioNoise* voice = queue.queue_voice;
  if (voice == nullptr || voice->stopping != 0 || voice->sound_id != p_queue) {
    NoisePlayParams request;
    request.Init(p_queue, kQueuePriority, false);
    voice = Audio_GetSoundSourceToPlay(p_queue, kQueuePriority);
    if (voice == nullptr) {
      // Nothing is queued: the buffer sound goes again, the runner holds no use of its buffer.
      int32_t host_buffer = -1;
      (void)VVAL_BufferSoundFree(buffer_sound, &host_buffer);
      return ReportAudioError(AudioResult::Failed, "Failed to reserve a voice for an audio queue\n");
    }
    voice->Init(request);
    // The queue only borrows the voice. Another sound may take it over later, so users of this
    // pointer compare the voice's sound id with the queue's id first.
    queue.queue_voice = voice;
  }
  const uint32_t buffer = uint32_t(sound->buffer_id);
  vvalSourceQueueBuffers(voice->source_id, 1, &buffer);
  (void)CheckQueue("Queueing source buffer", "VVAL_QueueBuffer", __LINE__);
  // Looping applies to the source as a whole, not to one buffer, so it is switched off to let the
  // queue run through once.
  vvalSourcei(voice->source_id, SourceParam::Looping, 0);
  (void)CheckQueue("Setting source loop state", "VVAL_QueueBuffer", __LINE__);
  *out_handle = voice->noise_id;
  return AudioResult::Ok;
}

void Audio_FreeQueueBuffers(AudioNoise* p_voice, int32_t p_queue, bool p_shutting_down) {
  if (p_voice == nullptr) return;
  DeviceContext* context = GetCurrentContext();
  if (context == nullptr) return;
  const SoundAsset* sound = p_voice->Sound();
  const bool events = sound != nullptr && sound->queue_events != 0;
  SoundLibrary& sounds = Sounds();
  // Held for the whole drain, including the calls that free buffer sounds, stop their voices and
  // delete device buffers. Whatever those calls do must work with this lock already taken.
  LibraryLock lock(context->lock);
  auto found = context->finished_buffers.find(p_voice->source_id);
  if (found == context->finished_buffers.end()) return;
  std::deque<uint32_t>& finished = found->second;
  while (!finished.empty()) {
    const uint32_t buffer = finished.front();
    int32_t host_buffer = -1;
    // The finished list knows only device buffer ids, so the buffer sound is found by comparing
    // them. Without a match the host buffer stays -1 and the event is still recorded.
    for (size_t slot = 0; slot < sounds.buffer_sounds.size(); ++slot) {
      const auto& entry = sounds.buffer_sounds[slot];
      if (entry == nullptr || entry->buffer_id != int32_t(buffer)) continue;
      (void)VVAL_BufferSoundFree(kBufferSoundBase + int32_t(slot), &host_buffer);
      break;
    }
    // Events are optional, but the buffers are freed either way.
    if (sound != nullptr && sound->IsQueue() && events)
      sounds.queue_events.push_back({p_queue, host_buffer, uint8_t(p_shutting_down ? 1 : 0)});
    finished.pop_front();
  }
}

AudioResult VVAL_QueueFree(int32_t p_queue) {
  std::unique_ptr<SoundAsset>* slot = FindSlot(Sounds().queues, kQueueBase, p_queue);
  if (slot == nullptr) return ReportNoSuchHandle(kNoQueue);
  AudioNoise* voice = (*slot)->queue_voice;
  // A voice that now plays something else must be left alone, or freeing the queue would cut off a
  // foreign sound.
  if (voice != nullptr && voice->sound_id == p_queue) {
    // Played and stopped at once, the source counts every queued buffer as processed.
    vvalSourcePlay(voice->source_id);
    (void)CheckQueue("Playing source", "VVAL_QueueFree", __LINE__);
    vvalSourceStopImmediate(voice->source_id);
    (void)CheckQueue("Stopping source", "VVAL_QueueFree", __LINE__);
    // Has to run while the queue asset still exists and the voice belongs to it, because the
    // voice's sound decides whether events are recorded.
    Audio_FreeQueueBuffers(voice, p_queue, true);
    Audio_StopSoundNoise(voice, true);
  }
  slot->reset();
  return AudioResult::Ok;
}

AudioResult VVAL_QueueGetNumBuffers(int32_t p_id, int32_t* out_count) {
  if (out_count == nullptr) return ReportNullParameter();
  if (Audio_GetSound(p_id) == nullptr) return ReportNoSuchHandle(kNoQueue);
  AudioNoise* voice = Audio_GetNoiseForAsset(p_id);
  int32_t count = 0;
  // A queue without a voice has nothing on a source and reports 0.
  if (voice != nullptr) {
    vvalGetSourcei(voice->source_id, SourceParam::BuffersQueued, &count);
    (void)CheckQueue("Getting source buffers queued", "VVAL_QueueGetNumBuffers", __LINE__);
  }
  *out_count = count;
  return AudioResult::Ok;
}

AudioResult VVAL_QueueGetNumEvents(int32_t* out_count) {
  if (out_count == nullptr) return ReportNullParameter();
  *out_count = int32_t(Sounds().queue_events.size());
  return AudioResult::Ok;
}

// The array carries no size, so the caller makes room for as many events as VVAL_QueueGetNumEvents
// returned, with nothing in between that could add more.
AudioResult VVAL_QueueGetEvents(QueueEvent* out_events) {
  if (out_events == nullptr) return ReportNullParameter();
  std::vector<QueueEvent>& events = Sounds().queue_events;
  std::copy(events.begin(), events.end(), out_events);
  // Each event is delivered once.
  events.clear();
  return AudioResult::Ok;
}

// ---- Streams -----------------------------------------------------------------------------------

AudioResult VVAL_StreamCreate(const char* p_path, int32_t* out_id) {
  if (out_id == nullptr) return ReportNullParameter();
  auto& table = Sounds().streams;
  const size_t slot = TakeSlot(table);
  table[slot] = std::make_unique<SoundAsset>();
  SoundAsset& stream = *table[slot];
  stream.buffer_id = 0;
  stream.info.channels = 1;
  // Both flags and the path must be set before ReadStreamInfo, which picks the file instead of
  // memory by the streamed flag.
  stream.streamed = stream.compressed = 1;
  stream.name = stream.path = p_path != nullptr ? p_path : "";
  stream.ReadStreamInfo();
  *out_id = kStreamBase + int32_t(slot);
  return AudioResult::Ok;
}

AudioResult VVAL_StreamFree(int32_t p_id) {
  std::unique_ptr<SoundAsset>* slot = FindSlot(Sounds().streams, kStreamBase, p_id);
  if (slot == nullptr) return ReportNoSuchHandle("Index did not map to an existing audio stream\n");
  // Stopped first, so that no voice goes on playing from a stream whose asset is gone.
  StopVoicesOf(p_id);
  slot->reset();
  return AudioResult::Ok;
}

// Takes a slot, not an id: the stream with the id kStreamBase + 2 is slot 2. An empty slot gives
// null, as does one out of range.
SoundAsset* Audio_GetStream(int32_t p_slot) {
  auto& table = Sounds().streams;
  return p_slot >= 0 && size_t(p_slot) < table.size() ? table[size_t(p_slot)].get() : nullptr;
}

}  // namespace audio
