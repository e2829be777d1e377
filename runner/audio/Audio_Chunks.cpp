// Readers of the audio chunks and audio group files: checked whole, then committed.
#include "runner/audio/Audio_Chunks.h"

#include <cstdio>
#include <vector>

#include "runner/audio/Audio_Playback.h"

namespace audio {

namespace {

constexpr size_t kSoundEntryBytes = 40;
constexpr int32_t kStreamedKind = 100;
constexpr const char kUnused[] = "unused";
constexpr uint32_t kAudoTag = 0x4F445541;  // "AUDO" read as a little-endian word
constexpr size_t kGroupFileTagAt = 8;
constexpr size_t kGroupFileSizeAt = 12;
constexpr size_t kGroupFilePayloadAt = 16;

// Writes the reason, cut to 127 characters, and returns false so that a reader can fail in one
// statement. Formats take at most two unsigned values; one that names a single value ignores p_b.
bool Fail(std::string* out_error, const char* p_format, uint32_t p_a, uint32_t p_b = 0) {
  char text[128];
  std::snprintf(text, sizeof text, p_format, p_a, p_b);
  if (out_error != nullptr) *out_error = text;
  return false;
}

// The offsets of a table: u32 count, then count u32 offsets; empty and false when it does not fit.
bool ReadOffsets(platform::ByteReader& r_payload, std::vector<uint32_t>* out_offsets,
                 std::string* out_error) {
  const uint32_t count = r_payload.U32();
  // Fits runs before the resize, so a corrupt count cannot ask for memory for up to 4294967295
  // offsets.
  if (r_payload.Failed() || !r_payload.Fits(count, 4))
    return Fail(out_error, "table of %u entries past its end", count);
  out_offsets->resize(count);
  for (uint32_t& offset : *out_offsets) offset = r_payload.U32();
  return !r_payload.Failed();
}

// The text at a file offset (0: p_none).
bool TextAt(platform::ByteReader& r_file, uint32_t p_offset, const char* p_none, std::string* out_text) {
  if (p_offset == 0) {
    *out_text = p_none;
    return true;
  }
  const std::string_view text = r_file.TextAt(p_offset);
  // Only a null pointer means failure; an empty view that points somewhere is accepted as an empty
  // text.
  if (text.data() == nullptr) return false;
  *out_text = std::string(text);
  return true;
}

// Owns the texts of one sound between the checking pass and the registering pass; desc.name and
// desc.path are pointed at them only in the second.
struct SoundEntry {
  std::string name;
  std::string path;
  bool has_path = false;
  SoundAssetDesc desc;
};

bool ReadSoundEntry(platform::ByteReader& r_file, uint32_t p_offset, StreamPathMapper p_map_path,
                    SoundEntry* out_entry, std::string* out_error) {
  platform::ByteReader entry = r_file.SubView(p_offset, kSoundEntryBytes);
  if (entry.Failed()) return Fail(out_error, "sound entry at %u past the end of the file", p_offset);
  // Fields are read at positions inside the 40-byte view, but the text offsets they hold count
  // from the start of the file, so TextAt gets r_file.
  const uint32_t name_offset = entry.U32At(0);
  SoundAssetDesc& desc = out_entry->desc;
  desc.kind = entry.I32At(4);
  desc.gain = entry.F32At(20);
  desc.group_id = entry.I32At(28);
  desc.data_index = entry.I32At(32);
  desc.duration = entry.F32At(36);
  if (!TextAt(r_file, name_offset, "", &out_entry->name))
    return Fail(out_error, "sound name at %u unreadable", name_offset);
  // Other kinds end here without their file name offset being looked at, which leaves has_path
  // false.
  if (desc.kind != kStreamedKind) return true;
  std::string file_name;
  const uint32_t file_offset = entry.U32At(12);
  if (!TextAt(r_file, file_offset, "", &file_name))
    return Fail(out_error, "sound file name at %u unreadable", file_offset);
  // Only a name the sandbox maps is read: the file's own text never becomes a path as it is.
  out_entry->has_path = p_map_path != nullptr && p_map_path(file_name.c_str(), &out_entry->path);
  // A name the mapper refuses is no read error: has_path is false and the sound is registered with
  // a null path.
  return true;
}

// The data image of each entry of an "AUDO" payload (null for none).
bool ReadDataEntries(platform::ByteReader p_payload, platform::ByteReader p_file,
                     std::vector<const uint8_t*>* out_images, std::string* out_error) {
  std::vector<uint32_t> offsets;
  if (!ReadOffsets(p_payload, &offsets, out_error)) return false;
  out_images->clear();
  for (uint32_t offset : offsets) {
    // The null keeps position i in step with data index i; skipping the slot would shift the
    // images after it.
    if (offset == 0) {
      out_images->push_back(nullptr);
      continue;
    }
    const uint32_t length = p_file.U32At(offset);
    // The 4 covers the length word itself, so a length of 100 asks for 104 bytes. Widening to
    // size_t first keeps 0xFFFFFFFF + 4 from wrapping to 3 in 32 bits.
    const uint8_t* image = p_file.BytesAt(offset, size_t(length) + 4);
    if (p_file.Failed() || image == nullptr)
      return Fail(out_error, "data entry at %u of %u bytes past the end", offset, length);
    out_images->push_back(image);
  }
  return true;
}

// Reports a library error without stopping the caller, so one refused item does not keep the rest
// from being tried.
void LogResult(AudioResult p_result) {
  if (p_result != AudioResult::Ok) Log(LogLevel::Error, "Error: %s", VVAL_GetErrorString());
}

}  // namespace

bool ReadSoundChunk(platform::ByteReader p_payload, platform::ByteReader p_file, StreamPathMapper p_map_path,
                    std::string* out_error) {
  std::vector<uint32_t> offsets;
  if (!ReadOffsets(p_payload, &offsets, out_error)) return false;
  std::vector<SoundEntry> entries(offsets.size());
  for (size_t i = 0; i < offsets.size(); ++i) {
    SoundEntry& entry = entries[i];
    // An empty slot still gets an entry, so VVAL_AudioCreate is called once per table slot and in
    // table order.
    if (offsets[i] == 0) {
      entry.name = kUnused;
      entry.desc.kind = int32_t(SoundKind::Compressed);
      entry.desc.group_id = -1;
      entry.desc.data_index = -1;
      continue;
    }
    if (!ReadSoundEntry(p_file, offsets[i], p_map_path, &entry, out_error)) return false;
  }
  // Starts only when the whole table has been read. The pointers set here lead into entries, which
  // lives until the return.
  for (SoundEntry& entry : entries) {
    entry.desc.name = entry.name.c_str();
    entry.desc.path = entry.has_path ? entry.path.c_str() : nullptr;
    int32_t index = -1;
    LogResult(VVAL_AudioCreate(&entry.desc, &index));
  }
  return true;
}

bool ReadAudioGroupChunk(platform::ByteReader p_payload, platform::ByteReader p_file,
                         std::string* out_error) {
  std::vector<uint32_t> offsets;
  if (!ReadOffsets(p_payload, &offsets, out_error)) return false;
  std::vector<std::string> names(offsets.size());
  for (size_t i = 0; i < offsets.size(); ++i) {
    // A zero entry offset and a zero name offset both end in "unused"; the first does so without
    // reading the file.
    const uint32_t name_offset = offsets[i] == 0 ? 0 : p_file.U32At(offsets[i]);
    if (p_file.Failed() || !TextAt(p_file, name_offset, kUnused, &names[i]))
      return Fail(out_error, "audio group %u has no readable name", uint32_t(i));
  }
  for (const std::string& name : names) {
    int32_t group = -1;
    LogResult(VVAL_GroupCreate(name.c_str(), &group));
  }
  return true;
}

bool AttachAudioData(int32_t p_group, platform::ByteReader p_payload, platform::ByteReader p_file,
                     std::string* out_error) {
  std::vector<const uint8_t*> images;
  if (!ReadDataEntries(p_payload, p_file, &images, out_error)) return false;
  // Null images are passed on too, for the slots whose offset is 0.
  for (size_t i = 0; i < images.size(); ++i)
    LogResult(VVAL_GroupSetAssetData(p_group, int32_t(i), images[i]));
  return true;
}

namespace {

// Whether group p_group is unloaded and has sounds to take a file's data.
bool GroupCanTakeFile(int32_t p_group, std::string* out_error) {
  int32_t state = -1, sounds = 0;
  // A query that fails is refused in the same way as a wrong state.
  if (VVAL_GroupGetState(p_group, &state) != AudioResult::Ok || state != int32_t(GroupState::Unloaded))
    return Fail(out_error, "audio group %u is not unloaded", uint32_t(p_group));
  if (VVAL_GroupGetAssetCount(p_group, &sounds) != AudioResult::Ok || sounds == 0)
    return Fail(out_error, "audio group %u has no sounds", uint32_t(p_group));
  return true;
}

}  // namespace

bool LoadAudioGroupFile(int32_t p_group, std::span<const uint8_t> p_file, std::string* out_error) {
  platform::ByteReader file(p_file);
  const uint32_t tag = file.U32At(kGroupFileTagAt);
  const uint32_t size = file.U32At(kGroupFileSizeAt);
  // Refusing a file shorter than 16 bytes also keeps the subtraction below from going under zero.
  // The size is only tested against 0; the payload runs to the end of the file.
  if (file.Failed() || tag != kAudoTag || size == 0) return Fail(out_error, "id=%08x, size=%08x", tag, size);
  platform::ByteReader payload = file.SubView(kGroupFilePayloadAt, file.Size() - kGroupFilePayloadAt);
  std::vector<const uint8_t*> images;
  if (!ReadDataEntries(payload, file, &images, out_error)) return false;
  // Checked before anything is attached, so a refused file leaves no sound pointing into it.
  if (!GroupCanTakeFile(p_group, out_error)) return false;
  for (size_t i = 0; i < images.size(); ++i)
    LogResult(VVAL_GroupSetAssetData(p_group, int32_t(i), images[i]));
  // Called once the images have been handed over; if it refuses, the same indices are given null
  // again before the failure is returned.
  const AudioResult loaded = VVAL_GroupLoad(p_group, p_file.data());
  if (loaded == AudioResult::Ok) return true;
  LogResult(loaded);
  // The sounds let go of the bytes the caller keeps.
  for (size_t i = 0; i < images.size(); ++i) (void)VVAL_GroupSetAssetData(p_group, int32_t(i), nullptr);
  return Fail(out_error, "audio group %u refused its file", uint32_t(p_group));
}

}  // namespace audio
