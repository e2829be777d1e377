// The facade's operations on runner data: buffer sounds and queues over runner buffers (checked,
// and held by a user count while the library reads them), streams through the sandbox, audio
// groups with their group files, audio inputs, and the asynchronous events of the audio tick.
#include <cstdio>
#include <span>

#include "runner/audio/Audio_Chunks.h"
#include "runner/audio/Audio_Facade.h"
#include "runner/audio/Audio_Playback.h"
#include "runner/audio/Audio_System.h"
#include "runner/data/Data.h"
#include "runner/platform/Platform.h"
#include "runner/script/Script.h"

namespace audio {

using detail::Run;

namespace {

// Asynchronous event subtypes the audio tick posts.
constexpr int32_t kSubtypeRecording = 73;
// The event's "buffer_id" is a runner buffer given back by a queue; recorded input goes out under
// its own subtype above.
constexpr int32_t kSubtypePlayback = 74;
constexpr int32_t kSubtypeSystem = 75;
constexpr int32_t kSubtypePlaybackEnded = 80;

constexpr int32_t kMinimumRate = 8000;
constexpr int32_t kMaximumRate = 48000;
constexpr int32_t kMaximumChannels = 2;  // mono, stereo and 3d are 0, 1 and 2
constexpr int32_t kLibraryFormatU8 = 1;
constexpr int32_t kLibraryFormatS16 = 2;
constexpr int32_t kPathSize = 1024;
constexpr int32_t kBufferKindFast = 3;
// What an audio input's map reports: 16-bit mono at 16 kHz.
constexpr double kInputDataFormat = 4.0;
constexpr double kInputSampleRate = 16000.0;

// These are the runner's format numbers, not the library's; LibraryFormat translates them
// afterwards.
bool IsAcceptedFormat(int32_t p_format) {
  return p_format == kBufferFormatU8 || p_format == kBufferFormatS16;
}
// Needed because the two sides number 16-bit samples differently: 4 for the runner, 2 for the
// library, while unsigned 8-bit is 1 on both. Whatever is not unsigned 8-bit comes out as 16-bit,
// so IsAcceptedFormat must have passed first.
int32_t LibraryFormat(int32_t p_format) {
  return p_format == kBufferFormatU8 ? kLibraryFormatU8 : kLibraryFormatS16;
}
// Both ends count as accepted: 8000 and 48000 pass, 7999 and 48001 do not.
bool IsAcceptedRate(int32_t p_rate) {
  return p_rate >= kMinimumRate && p_rate <= kMaximumRate;
}
bool IsAcceptedChannels(int32_t p_channels) {
  return p_channels >= 0 && p_channels <= kMaximumChannels;
}

// The buffer a buffer sound or queue reads, after the checks both share (messages under p_who);
// null after the runtime error.
data::IBuffer* CheckedBuffer(const char* p_who, int32_t p_buffer) {
  data::IBuffer* buffer = data::FindBufferByIndex(p_buffer);
  if (buffer == nullptr) {
    script::ReportRuntimeError("%s: invalid buffer id: %d\n", p_who, p_buffer);
  } else if (buffer->Kind() == data::BufferKind::Grow) {
    script::ReportRuntimeError("%s: unsupported buffer type (buffer_grow)\n", p_who);
  } else if (buffer->UsedSize() == 0) {
    script::ReportRuntimeError("%s: buffer with index %d is empty\n", p_who, p_buffer);
  } else {
    return buffer;
  }
  return nullptr;
}

// One audio use of a runner buffer less; it never goes below 0 without a word.
void DropBufferUse(int32_t p_buffer) {
  data::IBuffer* buffer = data::FindBufferByIndex(p_buffer);
  // A buffer that no longer exists has no count left to lower.
  if (buffer == nullptr) return;
  if (--buffer->user_count < 0)
    platform::DebugConsole().Output("Decrementing buffer ref count to less than zero\n");
}

// N comes from the keys and ties the reals to the same length. The texts arrive as a plain
// pointer, so the compiler does not check them: a caller must supply N entries, with null where
// the key takes its real.
template <size_t N>
void PostMap(const char* const (&p_keys)[N], const double (&p_reals)[N], int32_t p_subtype,
             const char* const* p_texts = nullptr) {
  const char* none[N] = {};
  (void)data::PostAsyncEvent(
      data::CreateDsMapFromPairs(int32_t(N), p_keys, p_reals, p_texts ? p_texts : none), p_subtype);
}

// A group load's outcome as a "Save-Load" event; a group whose file failed says so in its type.
void PostGroupEvent(int32_t p_group, bool p_loaded) {
  const char* const keys[2] = {"type", "group_id"};
  // "type" travels as text, so its real is only a filler; "group_id" has a null text and travels
  // as a number.
  const double reals[2] = {0.0, double(p_group)};
  const char* const texts[2] = {p_loaded ? "audiogroup_load" : "audiogroup_load_failed", nullptr};
  PostMap(keys, reals, data::kAsyncSubtypeSaveLoad, texts);
}

void GenerateEndOfPlaybackEvents() {
  if (!Audio_Guard("Audio_GenerateEndOfPlaybackEvents")) return;
  // Drains every ending that is waiting, one event each, so several sounds that ended since the
  // last tick are all reported in this one. The first code other than Ok ends the loop.
  for (;;) {
    PlaybackEndedEvent event;
    const AudioResult code = VVAL_AudioGetEndedEvent(&event);
    if (code != AudioResult::Ok) {
      (void)Audio_CheckResult(code);
      return;
    }
    const char* const keys[3] = {"sound_id", "asset_id", "was_stopped"};
    const double reals[3] = {double(event.handle), double(event.sound_id), double(event.was_stopped)};
    PostMap(keys, reals, kSubtypePlaybackEnded);
  }
}

void TickGroups() {
  // One guard covers both loops, which then call the library directly. The code that ends a loop
  // is not passed to Audio_CheckResult, so running out of entries is neither logged nor raised.
  if (!Audio_Guard("Audio_TickGroups")) return;
  int32_t group = -1;
  while (VVAL_GroupGetLoadedEvent(&group) == AudioResult::Ok) PostGroupEvent(group, true);
  // These are the group file bytes that Audio_GroupLoad read and left allocated after a successful
  // start. They may be freed only once the library hands them back here; the cast is needed
  // because it returns them as const.
  const uint8_t* released = nullptr;
  while (VVAL_GroupGetFreedData(&released) == AudioResult::Ok)
    script::TrackedFree(const_cast<uint8_t*>(released));
}

// Each active input's waiting samples in a new buffer, posted with the "Audio Recording" event;
// a read that fails ends the loop for this frame.
void TickInputs() {
  int32_t count = 0;
  if (Run("Audio_TickInputs", [&] { return VVAL_InputGetNumActive(&count); }) != AudioResult::Ok) return;
  for (int32_t handle = 0; handle < count; ++handle) {
    int32_t bytes = 0;
    // An input with nothing waiting is passed over, so no empty buffer is created and no event
    // posted for it.
    if (VVAL_InputGetAvailable(handle, &bytes) != AudioResult::Ok || bytes <= 0) continue;
    const int32_t buffer_index = data::CreateBuffer(bytes, kBufferKindFast, 0);
    data::IBuffer* buffer = data::FindBufferByIndex(buffer_index);
    if (buffer == nullptr) return;
    if (VVAL_InputGetData(handle, reinterpret_cast<int16_t*>(buffer->Data()), bytes) != AudioResult::Ok) {
      platform::DebugConsole().OutputError("Error: Failed to fetch data for audio input handle %d\n", handle);
      // No event will carry this buffer to the game, so it is freed here or nobody would know its
      // index.
      data::FreeBufferByIndex(buffer_index);
      return;
    }
    // The samples were written through the raw pointer, so the used size has to be set by hand.
    // Were it 0, CheckedBuffer would refuse the recording as empty when a script tries to play it.
    buffer->SetUsedSize(bytes);
    const char* const keys[3] = {"buffer_id", "channel_index", "data_len"};
    // "data_len" is in bytes, not samples: 3200 bytes are 1600 samples of 16 bits.
    const double reals[3] = {double(buffer_index), double(handle), double(bytes)};
    const char* none[3] = {};
    data::PostAsyncEventWithBuffer(data::CreateDsMapFromPairs(3, keys, reals, none), buffer_index,
                                   kSubtypeRecording);
  }
}

}  // namespace

// ---- Events ------------------------------------------------------------------------------------

void Audio_PostSystemStatusEvent() {
  const AudioSystem* system = AudioSystem::Get();
  // The order matters: the owner is tested for null before it is asked about -noaudio, and the
  // engine is asked last, so with -noaudio it is not asked at all.
  const bool available = system != nullptr && !system->NoAudio() && Audio_EngineIsAvailable();
  const char* const keys[2] = {"event_type", "status"};
  const double reals[2] = {};
  const char* const texts[2] = {"audio_system_status", available ? "available" : "unavailable"};
  PostMap(keys, reals, kSubtypeSystem, texts);
}

// Each step has its own guard or result check, so a failure in one does not keep the others from
// running in the same tick.
void Audio_GenerateEvents() {
  GenerateEndOfPlaybackEvents();
  Audio_GenerateQueueEvents();
  TickGroups();
  TickInputs();
}

void Audio_GenerateQueueEvents() {
  int32_t count = 0;
  if (Run(__func__, [&] { return VVAL_QueueGetNumEvents(&count); }) != AudioResult::Ok || count <= 0) return;
  // The library gets only a bare pointer to fill, so the vector must already hold as many entries
  // as were just counted. Nothing may consume or add queue events between the two calls.
  std::vector<QueueEvent> events(static_cast<size_t>(count));
  if (Audio_CheckResult(VVAL_QueueGetEvents(events.data())) != AudioResult::Ok) return;
  for (const QueueEvent& event : events) {
    // Undoes the one user that Audio_QueueBuffer added for this entry. A buffer queued twice has
    // two users and gets two events, so it stays held until the second. The use is dropped before
    // the event is posted, so this entry no longer holds the buffer when the game hears of it.
    DropBufferUse(event.buffer_id);
    const char* const keys[3] = {"queue_id", "buffer_id", "queue_shutdown"};
    const double reals[3] = {double(event.queue_id), double(event.buffer_id), double(event.shutting_down)};
    PostMap(keys, reals, kSubtypePlayback);
  }
}

// ---- Buffer sounds, queues, streams ------------------------------------------------------------------

int32_t Audio_BufferSoundCreate(int32_t p_buffer, int32_t p_format, int32_t p_rate, int32_t p_offset,
                                int32_t p_length, int32_t p_channels) {
  // The guard stands apart from the library call here because the argument checks come in between:
  // with -noaudio a script gets -1 quietly instead of errors about its buffer.
  if (!Audio_Guard(__func__)) return -1;
  constexpr const char* kWho = "audio_create_buffer_sound";
  data::IBuffer* buffer = CheckedBuffer(kWho, p_buffer);
  if (buffer == nullptr) return -1;
  // Only the first check that fails is reported.
  const char* failure = nullptr;
  if (!IsAcceptedFormat(p_format))
    failure = "audio_create_buffer_sound: unsupported format (use buffer_u8 or buffer_s16)\n";
  else if (!IsAcceptedRate(p_rate))
    failure = "audio_create_buffer_sound: unsupported sample rate (use a value between 8kHz and 48kHz)\n";
  else if (p_offset < 0)
    failure = "audio_create_buffer_sound: offset cannot be a negative value\n";
  if (failure != nullptr) {
    script::ReportRuntimeError("%s", failure);
    return -1;
  }
  // The sum is taken in 64 bits so that a large offset plus a large length cannot wrap round and
  // pass. With 1000 bytes used, offset 600 and length 400 just fit, while length 500 reaches 1100
  // and is refused. A negative offset was refused above; a zero or negative length can get past
  // this test and is caught below.
  if (int64_t(p_offset) + p_length > buffer->UsedSize()) {
    script::ReportRuntimeError(
        "audio_create_buffer_sound: not enough data in buffer to create sound with offset %d length %d",
        p_offset, p_length);
    return -1;
  }
  if (!IsAcceptedChannels(p_channels))
    failure = "audio_create_buffer_sound: channels should be audio_mono, audio_stereo, or audio_3d";
  else if (p_length <= 0)
    failure = "audio_create_buffer_sound: length must be greater than zero";
  if (failure != nullptr) {
    script::ReportRuntimeError("%s", failure);
    return -1;
  }
  // Stays -1 unless the library fills in an id, and that is what decides below whether the buffer
  // gains a user.
  int32_t id = -1;
  (void)Audio_CheckResult(VVAL_BufferSoundCreate(buffer->Data(), p_buffer, LibraryFormat(p_format), p_rate,
                                                 p_offset, p_length, p_channels, &id));
  // Audio_BufferSoundFree takes this user away again. Counting a failed creation would leave the
  // buffer held for good, as no sound would exist to free.
  if (id != -1) ++buffer->user_count;
  return id;
}

bool Audio_BufferSoundFree(int32_t p_id) {
  // The library gives back the buffer index that was passed at creation. It stays -1 when the
  // guard refuses or no sound was freed, and then no user may be dropped.
  int32_t host_buffer = -1;
  (void)Run(__func__, [&] { return VVAL_BufferSoundFree(p_id, &host_buffer); });
  if (host_buffer == -1) return false;
  DropBufferUse(host_buffer);
  return true;
}

// No buffer is tied to the queue yet, so no user count changes here; Audio_QueueBuffer adds one
// for each buffer it queues.
int32_t Audio_QueueCreate(int32_t p_format, int32_t p_rate, int32_t p_channels, bool p_events) {
  if (!Audio_Guard(__func__)) return -1;
  const char* failure = nullptr;
  if (!IsAcceptedChannels(p_channels))
    failure = "audio_create_play_queue: channels should be audio_mono, audio_stereo, or audio_3d";
  else if (!IsAcceptedRate(p_rate))
    failure = "audio_create_play_queue: unsupported sample rate (use a value between 8kHz and 48kHz)\n";
  else if (!IsAcceptedFormat(p_format))
    failure = "audio_create_play_queue: unsupported format (use buffer_u8 or buffer_s16)";
  if (failure != nullptr) {
    script::ReportRuntimeError("%s", failure);
    return -1;
  }
  int32_t id = -1;
  (void)Audio_CheckResult(VVAL_QueueCreate(LibraryFormat(p_format), p_rate, p_channels, p_events, &id));
  return id;
}

int32_t Audio_QueueBuffer(int32_t p_queue, int32_t p_buffer, int32_t p_offset, int32_t p_length) {
  if (!Audio_Guard(__func__)) return -1;
  data::IBuffer* buffer = CheckedBuffer("audio_queue_sound", p_buffer);
  if (buffer == nullptr) return -1;
  if (p_offset < 0) {
    script::ReportRuntimeError("audio_queue_sound: offset cannot be a negative value\n");
    return -1;
  }
  // As for buffer sounds, the sum is 64-bit and a length of 0 or less is left to the next test.
  // The offset must already be known not to be negative, or it could hide a length that runs past
  // the end.
  if (int64_t(p_offset) + p_length > buffer->UsedSize()) {
    script::ReportRuntimeError(
        "audio_queue_sound: not enough data in buffer to queue sound with offset %d and length %d", p_offset,
        p_length);
    return -1;
  }
  if (p_length <= 0) {
    script::ReportRuntimeError("audio_queue_sound: length must be greater than zero");
    return -1;
  }
  int32_t handle = -1;
  (void)Audio_CheckResult(VVAL_QueueBuffer(p_queue, buffer->Data(), p_buffer, p_offset, p_length, &handle));
  // This user lasts until the entry's event passes through Audio_GenerateQueueEvents, so a queued
  // buffer stays held until that function has run.
  if (handle != -1) ++buffer->user_count;
  return handle;
}

// The library reports every buffer still queued at once: their events are posted now.
bool Audio_QueueFree(int32_t p_queue) {
  if (Run(__func__, [&] { return VVAL_QueueFree(p_queue); }) != AudioResult::Ok) return false;
  // Besides posting the events, this drops the users of the buffers reported, so they need not
  // stay held until the next tick.
  Audio_GenerateQueueEvents();
  return true;
}

int32_t Audio_QueueGetNumBuffers(int32_t p_queue) {
  int32_t count = 0;
  (void)Run(__func__, [&] { return VVAL_QueueGetNumBuffers(p_queue, &count); });
  return count;
}

// The file through the sandbox: the save area's copy first, else the game's.
int32_t Audio_StreamCreate(const char* p_name) {
  if (!Audio_Guard(__func__)) return -1;
  char path[kPathSize] = {};
  if (data::FileExistsInSaveArea(p_name))
    (void)data::MapPathForWrite(path, kPathSize, p_name);
  else if (data::FileExistsInBundle(p_name))
    (void)data::MapPathForRead(path, kPathSize, p_name);
  // The path starts out all zero and is written only when one of the two places has the file, so
  // an empty path means that neither did.
  if (path[0] == '\0') {
    script::ReportRuntimeError("audio_create_stream: could not find file '%s'\n", p_name);
    return -1;
  }
  int32_t id = -1;
  // Only a stream the library accepted enters the verified set; Audio_StreamFree takes it out
  // again.
  if (Audio_CheckResult(VVAL_StreamCreate(path, &id)) == AudioResult::Ok)
    AudioSystem::Get()->verified_streams.insert(id);
  return id;
}

int32_t Audio_StreamFree(int32_t p_id) {
  if (Run(__func__, [&] { return VVAL_StreamFree(p_id); }) != AudioResult::Ok) return -1;
  AudioSystem::Get()->verified_streams.erase(p_id);
  return 1;
}

// ---- Audio groups ------------------------------------------------------------------------------

bool Audio_GroupLoad(int32_t p_group) {
  int32_t count = 0;
  if (Run(__func__, [&] { return VVAL_GroupGetCount(&count); }) != AudioResult::Ok) return false;
  // Group 0 is refused along with ids out of range, without a message or event: with 3 groups only
  // 1 and 2 can be loaded here.
  if (p_group <= 0 || p_group >= count) return false;
  int32_t state = 0;
  if (Audio_CheckResult(VVAL_GroupGetState(p_group, &state)) != AudioResult::Ok) return false;
  // Only an unloaded group goes on. A second request during a load is logged and refused but posts
  // no failure event, which the game could mistake for the outcome of the first.
  if (state != int32_t(GroupState::Unloaded)) {
    const char* what = state == int32_t(GroupState::Loading)     ? "currently loading"
                       : state == int32_t(GroupState::Loaded)    ? "already loaded"
                       : state == int32_t(GroupState::Unloading) ? "currently unloading"
                                                                 : "in an unknown state";
    platform::DebugConsole().Output("audio_group_load() -> Group '%s' is %s\n",
                                    Audio_GroupGetName(p_group).c_str(), what);
    return false;
  }
  char name[128] = {};
  std::snprintf(name, sizeof(name), "audiogroup%d.dat", p_group);
  // A group without sounds can never load: its file is not read, and the caller hears at once.
  int32_t sounds = 0;
  if (Audio_CheckResult(VVAL_GroupGetAssetCount(p_group, &sounds)) != AudioResult::Ok || sounds == 0) {
    std::printf("Failed to load %s, the group has no sounds\n", name);
    PostGroupEvent(p_group, false);
    return false;
  }
  int32_t size = 0;
  unsigned char* bytes = data::ReadBundleFile(name, &size);
  if (bytes == nullptr) {
    std::printf("Failed to load %s\n", name);
    PostGroupEvent(p_group, false);  // the game hears of it and goes on without the group
    return false;
  }
  std::string error;
  // After a successful start the bytes must not be freed here: TickGroups does so when the library
  // releases them, and it also posts the "audiogroup_load" event. A file that is refused is freed
  // at once.
  if (!LoadAudioGroupFile(p_group, std::span<const uint8_t>(bytes, size_t(size)), &error)) {
    std::printf("Format error loading %s, %s\n", name, error.c_str());
    script::TrackedFree(bytes);
    PostGroupEvent(p_group, false);
  }
  return true;
}

bool Audio_GroupUnload(int32_t p_group) {
  return Run(__func__, [&] { return VVAL_GroupUnload(p_group); }) == AudioResult::Ok;
}
bool Audio_GroupIsLoaded(int32_t p_group) {
  int32_t state = 0;
  if (Run(__func__, [&] { return VVAL_GroupGetState(p_group, &state); }) != AudioResult::Ok) return false;
  return state == int32_t(GroupState::Loaded);
}
double Audio_GroupGetLoadProgress(int32_t p_group) {
  double progress = 0.0;
  (void)Run(__func__, [&] { return VVAL_GroupGetLoadProgress(p_group, &progress); });
  return progress;
}
std::string Audio_GroupGetName(int32_t p_group) {
  const char* name = nullptr;
  (void)Run(__func__, [&] { return VVAL_GroupGetName(p_group, &name); });
  // Covers both a refused call and a group without a name; the text is copied into the returned
  // string.
  return name != nullptr ? name : "<undefined>";
}
float Audio_GroupGetGain(int32_t p_group) {
  float gain = 0.0f;
  (void)Run(__func__, [&] { return VVAL_GroupGetGain(p_group, &gain); });
  return gain;
}
void Audio_GroupSetGain(int32_t p_group, float p_gain, int32_t p_milliseconds) {
  (void)Run(__func__, [&] { return VVAL_GroupSetGain(p_group, p_gain, p_milliseconds); });
}
void Audio_GroupStopAll(int32_t p_group) {
  (void)Run(__func__, [&] { return VVAL_GroupStopAll(p_group); });
}
std::vector<int32_t> Audio_GroupGetAssetIds(int32_t p_group) {
  int32_t count = 0;
  if (Run(__func__, [&] { return VVAL_GroupGetAssetCount(p_group, &count); }) != AudioResult::Ok ||
      count <= 0)
    return {};
  // Sized from the count first, since the library is given no length along with the pointer.
  std::vector<int32_t> ids(static_cast<size_t>(count), 0);
  if (Audio_CheckResult(VVAL_GroupGetAssetIds(p_group, ids.data())) != AudioResult::Ok) return {};
  return ids;
}

// ---- Audio input ---------------------------------------------------------------------------------

int32_t Audio_InputGetCount() {
  int32_t count = 0;
  (void)Run(__func__, [&] { return VVAL_InputGetCount(&count); });
  return count;
}
int32_t Audio_InputGetInfo(int32_t p_device) {
  const char* name = nullptr;
  if (Run(__func__, [&] { return VVAL_InputGetInfo(p_device, &name); }) != AudioResult::Ok) return -1;
  const char* const keys[5] = {"name", "index", "data_format", "sample_rate", "channels"};
  // The format matches kBufferFormatS16 and the int16_t samples TickInputs reads; 0 for "channels"
  // is mono in the numbering used for sounds. The real for "name" is a filler, as its text is
  // used.
  const double reals[5] = {0.0, double(p_device), kInputDataFormat, kInputSampleRate, 0.0};
  const char* const texts[5] = {name != nullptr ? name : "", nullptr, nullptr, nullptr, nullptr};
  return data::CreateDsMapFromPairs(5, keys, reals, texts);
}
// The handle returned is the number that recording events carry as "channel_index".
int32_t Audio_InputStart(int32_t p_device) {
  int32_t handle = -1;
  (void)Run(__func__, [&] { return VVAL_InputStart(p_device, &handle); });
  return handle;
}
int32_t Audio_InputStop(int32_t p_handle) {
  return Run(__func__, [&] { return VVAL_InputStop(p_handle); }) == AudioResult::Ok ? 0 : -1;
}

}  // namespace audio
