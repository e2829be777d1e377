/*
 * Writes the sound, audio group and audio data chunks, and builds two stand-alone byte images: an
 * audio group file and a WAV file. The chunk builders share one scheme: a count, a table with one
 * reference per slot, then the records, tied together by labels. Empty slots keep their place with
 * a none reference, so indices stay stable. The stand-alone images use no writer, so their offsets
 * and sizes are worked out by hand.
 */
#include "tools/wad/Wad_Sounds.h"

#include <cstring>

namespace wad {

namespace {

constexpr uint32_t kAudoHeaderBytes = 16;  // FORM, size, "AUDO", size

void AppendU32(std::vector<uint8_t>& r_bytes, uint32_t p_value) {
  for (int i = 0; i < 4; ++i) r_bytes.push_back(uint8_t(p_value >> (8 * i)));
}

// Copies exactly four characters and no terminator, so p_tag must have at least four.
void PutTag(std::vector<uint8_t>& r_bytes, const char* p_tag) {
  for (int i = 0; i < 4; ++i) r_bytes.push_back(uint8_t(p_tag[i]));
}

}  // namespace

void AddSounds(WadWriter& p_writer, const std::vector<std::optional<SoundDesc>>& p_slots) {
  Blob blob;
  blob.U32(uint32_t(p_slots.size()));
  std::vector<Label> labels;
  for (const auto& slot : p_slots) {
    labels.push_back(p_writer.NewLabel());
    blob.Ref(slot ? Offset::At(labels.back()) : Offset::None());
  }
  for (size_t i = 0; i < p_slots.size(); ++i) {
    if (!p_slots[i]) continue;
    const SoundDesc& sound = *p_slots[i];
    // Aligns before binding, so that the table entry points at the record and not at the padding.
    blob.Align(4);
    blob.Bind(labels[i]);
    blob.Text(sound.name);
    blob.I32(sound.kind);
    blob.U32(0);
    // The file name is stored for streamed sounds alone; for other kinds the word is 0 and
    // sound.file is ignored.
    if (sound.kind == kSoundStreamed)
      blob.Text(sound.file);
    else
      blob.U32(0);
    blob.U32(0);
    blob.F32(sound.gain);
    blob.U32(0);
    blob.I32(sound.group);
    blob.I32(sound.data_index);
    blob.F32(sound.duration);
  }
  p_writer.AddChunk("SOND", std::move(blob));
}

void AddAudioGroups(WadWriter& p_writer, const std::vector<std::string>& p_names) {
  Blob blob;
  blob.U32(uint32_t(p_names.size()));
  std::vector<Label> labels;
  for (const std::string& name : p_names) {
    labels.push_back(p_writer.NewLabel());
    // An empty name marks an empty slot, so a group without a name cannot be stored.
    blob.Ref(name.empty() ? Offset::None() : Offset::At(labels.back()));
  }
  for (size_t i = 0; i < p_names.size(); ++i) {
    if (p_names[i].empty()) continue;
    blob.Bind(labels[i]);
    blob.Text(p_names[i]);
  }
  p_writer.AddChunk("AGRP", std::move(blob));
}

void AddAudioData(WadWriter& p_writer, const std::vector<std::vector<uint8_t>>& p_images) {
  Blob blob;
  blob.U32(uint32_t(p_images.size()));
  std::vector<Label> labels;
  for (const auto& image : p_images) {
    labels.push_back(p_writer.NewLabel());
    blob.Ref(image.empty() ? Offset::None() : Offset::At(labels.back()));
  }
  for (size_t i = 0; i < p_images.size(); ++i) {
    if (p_images[i].empty()) continue;
    blob.Align(4);
    blob.Bind(labels[i]);
    // The length in front is that of the image alone, without this word or the padding.
    blob.U32(uint32_t(p_images[i].size()));
    blob.Append(p_images[i]);
  }
  p_writer.AddChunk("AUDO", std::move(blob));
}

// Places the entries first, because the offset table precedes them, then writes the bytes. Images
// of 5 and 3 bytes start the count at 16 + 4 + 8 = 28: the first lies at 28 and ends at 37, the
// second lies at 40 and ends at 47.
std::vector<uint8_t> BuildAudioGroupFile(const std::vector<std::vector<uint8_t>>& p_images) {
  // Offsets of the entries from the file's start, each at a multiple of 4.
  std::vector<uint32_t> offsets;
  uint32_t at = kAudoHeaderBytes + 4 + 4 * uint32_t(p_images.size());
  for (const auto& image : p_images) {
    at = (at + 3) & ~3u;
    offsets.push_back(image.empty() ? 0 : at);
    if (!image.empty()) at += 4 + uint32_t(image.size());
  }
  std::vector<uint8_t> file;
  PutTag(file, "FORM");
  // Each size leaves out its own tag and size word and what precedes them: a file of 47 bytes
  // stores 39 here and 31 for the inner chunk.
  AppendU32(file, at - 8);
  PutTag(file, "AUDO");
  AppendU32(file, at - kAudoHeaderBytes);
  AppendU32(file, uint32_t(p_images.size()));
  for (uint32_t offset : offsets) AppendU32(file, offset);
  for (size_t i = 0; i < p_images.size(); ++i) {
    if (p_images[i].empty()) continue;
    // Fills the gap up to the planned offset with zeros.
    file.resize(offsets[i], 0);
    AppendU32(file, uint32_t(p_images[i].size()));
    file.insert(file.end(), p_images[i].begin(), p_images[i].end());
  }
  // Rounding also runs for empty images, so one at the end can move `at` past the last byte
  // written; this pads the file to the length its sizes state.
  file.resize(at, 0);
  return file;
}

std::vector<uint8_t> WavImage(const std::vector<int16_t>& p_samples, int32_t p_rate) {
  const uint32_t data_bytes = uint32_t(p_samples.size() * 2);
  std::vector<uint8_t> image;
  auto u16 = [&](uint16_t value) {
    image.push_back(uint8_t(value));
    image.push_back(uint8_t(value >> 8));
  };
  PutTag(image, "RIFF");
  // 36 is the rest of the 44-byte header: 4 for "WAVE", 24 for the format chunk and 8 for the data
  // tag and size.
  AppendU32(image, 36 + data_bytes);
  PutTag(image, "WAVE");
  PutTag(image, "fmt ");
  AppendU32(image, 16);
  u16(1);  // integer PCM
  u16(1);  // mono
  AppendU32(image, uint32_t(p_rate));
  // Bytes per second: one channel of two bytes per sample, so 44100 gives 88200. It must agree
  // with the frame size and bit depth below.
  AppendU32(image, uint32_t(p_rate) * 2);
  u16(2);
  u16(16);
  PutTag(image, "data");
  AppendU32(image, data_bytes);
  // The cast keeps the two's complement bits, so -1 is stored as FF FF.
  for (int16_t sample : p_samples) u16(uint16_t(sample));
  return image;
}

}  // namespace wad
