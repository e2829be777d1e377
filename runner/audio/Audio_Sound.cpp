// Sound assets: the record, preparation of its data, the sound table's registration, lookup and
// queries, and loop points of sounds.
#include "runner/audio/Audio_Sound.h"

#include <cstring>

#include "runner/audio/Audio_Playback.h"
#include "runner/audio/Audio_Source.h"
#include "runner/audio/Audio_Stream.h"
#include "runner/audio/Audio_Wav.h"

namespace audio {

namespace {

// Registers sounds, turns their data images into something playable and answers questions about
// them by id. VVAL_AudioCreate fills a table slot, VVAL_GroupSetAssetData later attaches the
// image, and only then can Prepare decode it, keep it compressed or load it as a device buffer.
// Queries go through Audio_GetSound, which picks one of four tables from the id; many also accept
// an instance handle and reach the sound through its voice. Loop points set on a sound are
// clipped, stored and passed on to the voices playing it, while those set on an instance stay with
// that voice.
constexpr const char kSoundModule[] = "VVAL/src/Audio_Main";
// Each kind of sound owns a block of this many ids, and the integer quotient tells the kind:
// 200003 / 100000 = 2 means a queue.
constexpr int32_t kIdSpan = 100000;
constexpr const char kNoAsset[] = "Index did not map to an existing audio asset\n";
constexpr const char kQueueNoLoop[] = "Audio queues do not support looping operations\n";
constexpr const char kInstanceNoAsset[] = "Sound instance did not map to a valid audio asset\n";

SoundAsset* SlotOf(std::vector<std::unique_ptr<SoundAsset>>& r_table, int32_t p_slot) {
  if (p_slot < 0 || size_t(p_slot) >= r_table.size()) return nullptr;
  return r_table[size_t(p_slot)].get();
}

// Freed entries leave null slots behind, so the size of a table is not its number of sounds.
size_t CountFilled(const std::vector<std::unique_ptr<SoundAsset>>& p_table) {
  size_t count = 0;
  for (const auto& sound : p_table) count += sound != nullptr ? 1 : 0;
  return count;
}

// Returns the position after the last id written, so the next table continues there. No capacity
// is checked; VVAL_AudioGetCount counts the same four tables and gives the size needed.
int32_t* WriteIds(const std::vector<std::unique_ptr<SoundAsset>>& p_table, int32_t p_base, int32_t* r_out) {
  for (size_t slot = 0; slot < p_table.size(); ++slot)
    if (p_table[slot] != nullptr) *r_out++ = p_base + int32_t(slot);
  return r_out;
}

// The sound of an id, or of an instance's voice; the code says why there is none.
AudioResult SoundOfIdOrInstance(int32_t p_id, SoundAsset** out_sound) {
  if (IsInstanceHandle(p_id)) {
    AudioNoise* voice = Audio_GetNoiseFromId(p_id);
    if (voice == nullptr) return ReportNoSuchInstance();
    *out_sound = Audio_GetSound(voice->sound_id);
    // A voice can still carry the id of a sound that no longer exists, so finding the voice is not
    // enough.
    if (*out_sound == nullptr) return ReportAudioError(AudioResult::Failed, kInstanceNoAsset);
    return AudioResult::Ok;
  }
  *out_sound = Audio_GetSound(p_id);
  return *out_sound != nullptr ? AudioResult::Ok : ReportNoSuchHandle(kNoAsset);
}

// Loop points of a sound id or an instance: shared by start and end.
template <typename ClipSound, typename SetVoice>
AudioResult SetLoopPoint(int32_t p_id, double p_seconds, ClipSound p_clip, double SoundAsset::*p_field,
                         SetVoice p_set_voice) {
  if (!IsInstanceHandle(p_id)) {
    SoundAsset* sound = Audio_GetSound(p_id);
    if (sound == nullptr) return ReportNoSuchHandle(kNoAsset);
    if (sound->IsQueue()) return ReportNoSuchHandle(kQueueNoLoop);
    // Written as a negation so that a NaN duration is refused too, along with 0 and the -1 of a
    // buffer sound without a valid rate. Clipping needs a real duration as its upper limit.
    if (!(sound->info.duration > 0.0))
      return ReportAudioError(AudioResult::Failed, "Audio asset did not have a valid duration\n");
    sound->*p_field = p_clip(*sound, p_seconds);
    // Voices already playing the sound get the clipped value, not the one passed in, so they match
    // the asset.
    for (const auto& voice : Sounds().voices)
      if (voice->sound_id == p_id) (voice.get()->*p_set_voice)(sound->*p_field);
    return AudioResult::Ok;
  }
  // An instance changes alone: the value goes to its voice as given, without p_clip, and the asset
  // and its other voices keep their loop points.
  AudioNoise* voice = Audio_GetNoiseFromId(p_id);
  if (voice == nullptr) return ReportNoSuchInstance();
  SoundAsset* sound = voice->Sound();
  if (sound == nullptr) return ReportAudioError(AudioResult::Failed, kInstanceNoAsset);
  if (sound->IsQueue()) return ReportNoSuchHandle(kQueueNoLoop);
  (voice->*p_set_voice)(p_seconds);
  return AudioResult::Ok;
}

// An instance answers with its voice's own loop point, which can differ from the one stored in the
// sound.
template <typename Getter>
AudioResult GetLoopPoint(int32_t p_id, double* out_seconds, double SoundAsset::*p_field, Getter p_get) {
  if (out_seconds == nullptr) return ReportNullParameter();
  if (IsInstanceHandle(p_id)) {
    AudioNoise* voice = Audio_GetNoiseFromId(p_id);
    if (voice == nullptr) return ReportNoSuchInstance();
    *out_seconds = (voice->*p_get)();
    return AudioResult::Ok;
  }
  SoundAsset* sound = Audio_GetSound(p_id);
  if (sound == nullptr) return ReportNoSuchHandle(kNoAsset);
  *out_seconds = sound->*p_field;
  return AudioResult::Ok;
}

}  // namespace

// ---- The record ----------------------------------------------------------------------------------

SoundAsset::SoundAsset() {
  gain.Init(1.0f);
}

// Emptying a table slot therefore also releases the device buffer, which is why voices are stopped
// before a sound is freed.
SoundAsset::~SoundAsset() {
  FreeALBuffer();
}

void SoundAsset::SetKind(int32_t p_kind) {
  // Cleared first, so that a kind matching none of the cases is treated as plain wave data, and so
  // that a second call leaves no old flag behind.
  streamed = compressed = decode_on_prepare = 0;
  // A range test: every kind numbered from StreamedOld to Streamed counts as streamed, so a new
  // kind must not be placed between them unless it is streamed.
  if (p_kind >= int32_t(SoundKind::StreamedOld) && p_kind <= int32_t(SoundKind::Streamed)) {
    streamed = compressed = 1;
  } else if (p_kind == int32_t(SoundKind::Compressed)) {
    compressed = 1;
  } else if (p_kind == int32_t(SoundKind::DecodeOnPrepare)) {
    decode_on_prepare = 1;
  }
}

void SoundAsset::Prepare() {
  // A streamed sound reads from its file and needs no image; without an image there is nothing to
  // prepare yet.
  if (data_image == nullptr || streamed != 0) return;
  uint32_t length = 0;
  // The image starts with a 4-byte length in the machine's byte order, followed by that many
  // payload bytes. It is copied out because the image need not be aligned for a direct read.
  std::memcpy(&length, data_image, sizeof length);
  const uint8_t* payload = data_image + sizeof length;
  if (decode_on_prepare != 0) {
    // Set before the decoding, which takes its input from these two fields.
    compressed_data = payload;
    compressed_size = length;
    buffer_id = int32_t(DecodeMemoryStream());
    if (buffer_id == 0) return;
    // The chunk has given up the decoded samples, so the buffer is flagged as their owner.
    vvalBufferOwnData(uint32_t(buffer_id));
    (void)CheckDeviceError("Flagging buffer", kSoundModule, "SoundAsset::Prepare", __LINE__);
    return;
  }
  if (compressed != 0) {
    // No device buffer is made here. The pointer leads into the image, which must stay in memory
    // as long as the sound can be played.
    compressed_data = payload;
    compressed_size = length;
    return;
  }
  const uint32_t id = LoadWavImage(payload, length);
  // Read before the id is judged, as either an error or an id of 0 counts as failure; buffer_id is
  // then left as it was.
  const int32_t error =
      CheckDeviceError("Creating buffer from image", kSoundModule, "SoundAsset::Prepare", __LINE__);
  if (error != 0 || id == 0) {
    Log(LogLevel::Error, "Error: Failed to create AL buffer from file image\n");
    return;
  }
  buffer_id = int32_t(id);
}

// Returns the device buffer with the decoded samples, or 0 on failure, in which case the buffer
// generated here has been deleted again.
uint32_t SoundAsset::DecodeMemoryStream() {
  Log(LogLevel::Note, "Decoding %s...\n", name.c_str());
  uint32_t id = 0;
  vvalGenBuffers(1, &id);
  (void)CheckDeviceError("Generating buffer", kSoundModule, "DecodeMemoryStream", __LINE__);
  DecodedChunk chunk = DecodeMemoryStreamToChunk(compressed_data, compressed_size);
  if (chunk == nullptr) {
    vvalDeleteBuffers(1, &id);
    return 0;
  }
  // The buffer takes the samples over: the chunk lets go of them.
  vvalBufferData(id, uint32_t(chunk->format), chunk->data, int32_t(chunk->used), chunk->rate);
  if (CheckDeviceError("Buffering data", kSoundModule, "DecodeMemoryStream", __LINE__) != 0) {
    vvalDeleteBuffers(1, &id);
    return 0;
  }
  // Only after a successful upload: on the failure path above the chunk still owns the samples and
  // releases them itself.
  chunk->data = nullptr;
  return id;
}

void SoundAsset::FreeALBuffer() {
  // Both 0 and -1 stand for no buffer. The device is asked as well, so an id it no longer knows is
  // not deleted.
  if (buffer_id <= 0 || !vvalIsBuffer(uint32_t(buffer_id))) return;
  const uint32_t id = uint32_t(buffer_id);
  vvalDeleteBuffers(1, &id);
  (void)CheckDeviceError("Deleting buffer", kSoundModule, "FreeALBuffer", __LINE__);
  // Makes a repeated call harmless, for instance from the destructor after VVAL_GroupSetAssetData
  // has already dropped the buffer.
  buffer_id = -1;
}

void SoundAsset::ReadStreamInfo() {
  if (streamed != 0) {
    GetFileStreamInfo(path.c_str(), &info);
    return;
  }
  // Read into a local first, so a failed read leaves the known information, such as the registered
  // duration, untouched.
  StreamInfo read;
  if (GetMemoryStreamInfo(compressed_data, compressed_size, &read)) info = read;
}

// ---- Lookup ----------------------------------------------------------------------------------------

SoundAsset* Audio_GetSound(int32_t p_id) {
  if (p_id < 0) return nullptr;
  SoundLibrary& sounds = Sounds();
  // The quotient selects the table and the rest is the slot, so id 7 is slot 7 of the game data's
  // sounds. An empty slot gives null, just like one out of range.
  switch (p_id / kIdSpan) {
    case 1:
      return SlotOf(sounds.buffer_sounds, p_id - kBufferSoundBase);
    case 2:
      return SlotOf(sounds.queues, p_id - kQueueBase);
    case 3:
      return SlotOf(sounds.streams, p_id - kStreamBase);
    default:
      return SlotOf(sounds.sounds, p_id % kIdSpan);
  }
}

const char* Audio_GetSoundName(int32_t p_index) {
  const std::vector<std::string>& names = Sounds().names;
  if (p_index < 0 || size_t(p_index) >= names.size() || names[size_t(p_index)].empty()) return nullptr;
  // Points into the names table, so the text is only good until that entry changes or a
  // registration makes the table grow.
  return names[size_t(p_index)].c_str();
}

// ---- Registration ----------------------------------------------------------------------------------

AudioResult VVAL_AudioCreate(const SoundAssetDesc* p_desc, int32_t* out_index) {
  if (p_desc == nullptr || out_index == nullptr) return ReportNullParameter();
  // Built outside the table and moved in only once a slot is settled, so a refused registration
  // changes nothing.
  auto sound = std::make_unique<SoundAsset>();
  sound->name = p_desc->name != nullptr ? p_desc->name : "";
  if (p_desc->path != nullptr) sound->path = p_desc->path;
  sound->gain.Init(p_desc->gain);
  sound->data_index = p_desc->data_index;
  sound->buffer_id = 0;
  sound->info.duration = p_desc->duration;
  sound->group_id = p_desc->group_id;
  sound->SetKind(p_desc->kind);

  SoundLibrary& sounds = Sounds();
  // Stands for appending unless the loop finds a gap.
  size_t index = sounds.sounds.size();
  for (size_t i = 0; i < sounds.sounds.size(); ++i) {
    if (sounds.sounds[i] != nullptr) continue;
    // An empty slot that still carries a name counts as taken, and the whole call fails instead of
    // trying the next gap.
    if (!sounds.names[i].empty())
      return ReportAudioError(AudioResult::Failed, "Audio index already contains asset data\n");
    index = i;
    break;
  }
  // The unique_ptr is moved into the table below, so the name and the group need this plain
  // pointer.
  SoundAsset* registered = sound.get();
  // Sounds and names are parallel lists: both must grow or change together, or an index would give
  // the name of another sound.
  if (index == sounds.sounds.size()) {
    sounds.sounds.push_back(std::move(sound));
    sounds.names.push_back(registered->name);
  } else {
    sounds.sounds[index] = std::move(sound);
    sounds.names[index] = registered->name;
  }
  sounds.name_map.emplace(registered->name, int32_t(index));  // the first index stays
  // A sound whose group is not found is still registered, only without being added to a group.
  if (AudioGroup* group = sounds.groups.Find(registered->group_id)) group->AddSound(registered);
  *out_index = int32_t(index);
  return AudioResult::Ok;
}

// The data index counts within a group, so both numbers must match; the first match takes the
// image. The sound is not made playable here, that is left to Prepare.
AudioResult VVAL_GroupSetAssetData(int32_t p_group, int32_t p_data_index, const uint8_t* p_image) {
  for (const auto& sound : Sounds().sounds) {
    if (sound == nullptr || sound->group_id != p_group || sound->data_index != p_data_index) continue;
    // The old device buffer belongs to the previous image and has to go before the new one is
    // attached.
    sound->FreeALBuffer();
    // Only the pointer is kept, so the caller's image must outlive its use by the sound.
    sound->data_image = p_image;
    return AudioResult::Ok;
  }
  return ReportNoSuchHandle(
      "An audio asset from the given audio group with the given index could not be found\n");
}

// ---- Queries -----------------------------------------------------------------------------------

AudioResult VVAL_AudioFind(const char* p_name, int32_t* out_index) {
  if (out_index == nullptr) return ReportNullParameter();
  const auto& map = Sounds().name_map;
  // A null name is replaced because building a std::string from null is undefined.
  auto found = map.find(p_name != nullptr ? p_name : "");
  if (found == map.end())
    return ReportAudioError(AudioResult::OutOfRange, "Name did not map to an existing audio asset\n");
  *out_index = found->second;
  return AudioResult::Ok;
}

// The meaning depends on the id: an instance exists while it plays, a sound as long as its slot is
// filled, playing or not.
AudioResult VVAL_AudioExists(int32_t p_id, bool* out_exists) {
  if (out_exists == nullptr) return ReportNullParameter();
  *out_exists = IsInstanceHandle(p_id) ? Audio_NoiseIsPlaying(Audio_GetNoiseFromId(p_id))
                                       : Audio_GetSound(p_id) != nullptr;
  return AudioResult::Ok;
}

AudioResult VVAL_AudioGetCount(int32_t* out_count) {
  if (out_count == nullptr) return ReportNullParameter();
  const SoundLibrary& sounds = Sounds();
  *out_count = int32_t(CountFilled(sounds.sounds) + CountFilled(sounds.buffer_sounds) +
                       CountFilled(sounds.queues) + CountFilled(sounds.streams));
  return AudioResult::Ok;
}

AudioResult VVAL_AudioGetIds(int32_t* out_ids) {
  if (out_ids == nullptr) return ReportNullParameter();
  const SoundLibrary& sounds = Sounds();
  // The order of the tables is fixed: game data first, then buffer sounds, queues and streams,
  // each by rising slot.
  out_ids = WriteIds(sounds.sounds, 0, out_ids);
  out_ids = WriteIds(sounds.buffer_sounds, kBufferSoundBase, out_ids);
  out_ids = WriteIds(sounds.queues, kQueueBase, out_ids);
  (void)WriteIds(sounds.streams, kStreamBase, out_ids);
  return AudioResult::Ok;
}

AudioResult VVAL_AudioGetDuration(int32_t p_id, float* out_seconds) {
  if (out_seconds == nullptr) return ReportNullParameter();
  SoundAsset* sound = nullptr;
  if (AudioResult result = SoundOfIdOrInstance(p_id, &sound); result != AudioResult::Ok) return result;
  *out_seconds = float(sound->info.duration);
  return AudioResult::Ok;
}

AudioResult VVAL_AudioGetGroupId(int32_t p_id, int32_t* out_group) {
  if (out_group == nullptr) return ReportNullParameter();
  SoundAsset* sound = nullptr;
  if (AudioResult result = SoundOfIdOrInstance(p_id, &sound); result != AudioResult::Ok) return result;
  *out_group = sound->group_id;
  return AudioResult::Ok;
}

AudioResult VVAL_AudioGetName(int32_t p_id, const char** out_name) {
  if (out_name == nullptr) return ReportNullParameter();
  if (IsInstanceHandle(p_id)) {
    AudioNoise* voice = Audio_GetNoiseFromId(p_id);
    if (voice == nullptr) return ReportNoSuchInstance();
    // From here on the instance is treated as its sound. A sound without a name is no error: the
    // output is null and the result Ok.
    p_id = voice->sound_id;
  }
  *out_name = Audio_GetSoundName(p_id);
  return AudioResult::Ok;
}

AudioResult VVAL_AudioGetPath(int32_t p_id, const char** out_path) {
  if (out_path == nullptr) return ReportNullParameter();
  SoundAsset* sound = Audio_GetSound(p_id);
  if (sound == nullptr) return ReportNoSuchHandle(kNoAsset);
  *out_path = sound->path.empty() ? nullptr : sound->path.c_str();
  return AudioResult::Ok;
}

// Answers 1 for streamed sounds and 0 for the rest, so a sound kept compressed in memory also
// gives 0.
AudioResult VVAL_AudioGetType(int32_t p_id, int32_t* out_type) {
  if (out_type == nullptr) return ReportNullParameter();
  SoundAsset* sound = Audio_GetSound(p_id);
  if (sound == nullptr) return ReportNoSuchHandle(kNoAsset);
  *out_type = sound->streamed != 0 ? 1 : 0;
  return AudioResult::Ok;
}

// ---- Loop points ---------------------------------------------------------------------------------

double ClipSoundLoopEnd(const SoundAsset& p_sound, double p_seconds) {
  // An end of 0 means that none is set, so it must pass even when the loop start is later. With a
  // start of 2 and a duration of 10, an end of 1 becomes 2, 12 becomes 10, and 0 stays 0.
  const double lower = p_seconds > 0.0 ? p_sound.loop_start : 0.0;
  if (p_seconds < lower) {
    Log(LogLevel::Warning,
        "Warning: Loop end (%f) was clipped to %f as it cannot be less than the loop start (%f)\n", p_seconds,
        lower, lower);
    return lower;
  }
  if (p_seconds > p_sound.info.duration) {
    Log(LogLevel::Warning,
        "Warning: Loop end (%f) was clipped to %f as it cannot be greater than the duration\n", p_seconds,
        p_sound.info.duration);
    return p_sound.info.duration;
  }
  return p_seconds;
}

double ClipSoundLoopStart(const SoundAsset& p_sound, double p_seconds) {
  if (p_seconds < 0.0) {
    Log(LogLevel::Warning, "Warning: Loop start was clipped to %f as it cannot be negative (%f)\n", 0.0,
        p_seconds);
    return 0.0;
  }
  // Without a loop end the duration is the limit. For a duration of 10, a start of 12 becomes 10;
  // with the loop end at 4, a start of 6 becomes 4.
  const double end = p_sound.loop_end > 0.0 ? p_sound.loop_end : p_sound.info.duration;
  if (p_seconds > end) {
    Log(LogLevel::Warning,
        "Warning: Loop start (%f) was clipped to %f as it cannot be greater than the loop end (%f)\n",
        p_seconds, end, end);
    return end;
  }
  return p_seconds;
}

// The start is clipped against the current end, so moving a sound's loop later needs the end
// first: going from 0-4 to 6-8, a start of 6 set first would be cut to 4.
AudioResult VVAL_LoopSetStart(int32_t p_id, double p_seconds) {
  return SetLoopPoint(p_id, p_seconds, ClipSoundLoopStart, &SoundAsset::loop_start,
                      &AudioNoise::SetLoopStart);
}

// Moving a sound's loop earlier needs the start first: going from 6-8 to 1-3, an end of 3 set
// first would be raised to 6.
AudioResult VVAL_LoopSetEnd(int32_t p_id, double p_seconds) {
  return SetLoopPoint(p_id, p_seconds, ClipSoundLoopEnd, &SoundAsset::loop_end, &AudioNoise::SetLoopEnd);
}

AudioResult VVAL_LoopGetStart(int32_t p_id, double* out_seconds) {
  return GetLoopPoint(p_id, out_seconds, &SoundAsset::loop_start, &AudioNoise::GetLoopStart);
}

AudioResult VVAL_LoopGetEnd(int32_t p_id, double* out_seconds) {
  return GetLoopPoint(p_id, out_seconds, &SoundAsset::loop_end, &AudioNoise::GetLoopEnd);
}

AudioResult VVAL_LoopGetState(int32_t p_handle, bool* out_loop) {
  if (out_loop == nullptr) return ReportNullParameter();
  // The loop state belongs to a voice, so a plain sound id is answered like an unknown instance.
  AudioNoise* voice = IsInstanceHandle(p_handle) ? Audio_GetNoiseFromId(p_handle) : nullptr;
  if (voice == nullptr) return ReportNoSuchInstance();
  *out_loop = voice->GetLoopState();
  return AudioResult::Ok;
}

AudioResult VVAL_LoopSetState(int32_t p_handle, bool p_loop) {
  AudioNoise* voice = IsInstanceHandle(p_handle) ? Audio_GetNoiseFromId(p_handle) : nullptr;
  if (voice == nullptr) return ReportNoSuchInstance();
  // The sound is needed only to turn queues away, since their source must not loop.
  SoundAsset* sound = voice->Sound();
  if (sound == nullptr) return ReportAudioError(AudioResult::Failed, kInstanceNoAsset);
  if (sound->IsQueue()) return ReportNoSuchHandle(kQueueNoLoop);
  voice->SetLoopState(p_loop);
  return AudioResult::Ok;
}

}  // namespace audio
