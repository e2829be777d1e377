// Particle-system assets: the "PSEM" and "PSYS" chunk readers, and live systems made from an
// asset.
#include "runner/layer/Particle_Assets.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "runner/layer/Particle_State.h"
#include "runner/platform/Platform.h"

namespace layer {

namespace {

using platform::ByteReader;

// The header is six 4-byte words, and the emitter list starts straight after it, so this is also
// the list's offset within the record.
constexpr size_t kAssetRecordHeader = 24;  // name, origin x and y, draw order, global space, count
constexpr float kAlphaByte = 255.0f;

// Converts a float to an integer by dropping the fraction: 2.9 gives 2 and -2.9 gives -2. NaN, the
// one value unequal to itself, gives 0. Clamping comes before the cast because casting an
// out-of-range value is undefined, so 1e10 gives 2147483647. The limits are compared as doubles
// because a float cannot hold 2147483647 exactly.
int32_t WholePart(float p_value) {
  if (!(p_value == p_value)) return 0;
  return int32_t(std::clamp(std::trunc(double(p_value)), double(std::numeric_limits<int32_t>::min()),
                            double(std::numeric_limits<int32_t>::max())));
}

// The text at a file offset (0: none); false when it does not end inside the file.
bool ReadName(ByteReader& p_file, uint32_t p_offset, std::optional<std::string>* out_name) {
  out_name->reset();
  if (p_offset == 0) return true;
  const std::string_view text = p_file.TextAt(p_offset);
  // The test is for a null pointer, not for emptiness: an empty text inside the file is a valid
  // name and differs from offset 0, which leaves the name unset.
  if (!text.data()) return false;
  *out_name = std::string(text);
  return true;
}

// The table head shared by both chunks: a skipped word, the entry count and the entry offsets.
bool ReadEntryOffsets(std::span<const uint8_t> p_payload, std::vector<uint32_t>* out_offsets,
                      std::string* out_error) {
  ByteReader payload(p_payload);
  (void)payload.Skip(4);
  const int32_t count = payload.I32();
  if (payload.Failed()) {
    *out_error = "the chunk is too short for its entry count";
    return false;
  }
  // The sign is tested first because a negative count would turn into a huge unsigned one. Fits
  // then confirms that the payload holds 4 bytes for each entry before the vector is sized, so a
  // bad count cannot cause a large allocation.
  if (count < 0 || !payload.Fits(uint64_t(count), 4)) {
    *out_error = "entry count " + std::to_string(count) + " does not fit in the chunk";
    return false;
  }
  out_offsets->resize(size_t(count));
  for (uint32_t& offset : *out_offsets) offset = payload.U32();
  return true;
}

// Holds an emitter and its particle type together until the whole chunk has been read, because a
// type slot is created only after that.
struct StagedEmitter {
  AssetEmitter emitter;
  CParticleType type;
};

// Reads the last 41 words of an emitter record strictly in file order, so adding, dropping or
// moving a read shifts every field after it. Failure is not tested here; ReadEmitterRecord checks
// the reader once this returns.
void ReadTypeFields(ByteReader& r_record, CParticleType& r_type) {
  r_type.sprite = r_record.I32();
  r_type.shape = r_record.I32();
  r_type.frame = WholePart(r_record.F32());
  r_type.animate = r_record.U32() != 0;
  r_type.stretch = r_record.U32() != 0;
  r_type.random = r_record.U32() != 0;
  // Three colours with their alphas in the top bytes; the words are kept whole.
  r_type.colour_mode = ParticleColourMode::kThree;
  for (size_t i = 0; i < 3; ++i) {
    const uint32_t word = r_record.U32();
    r_type.colours[i] = int32_t(word);
    // The top byte scales to 0..1: the word 0x80FF0000 has 0x80 = 128 on top, giving 128 / 255,
    // about 0.502.
    r_type.alphas[i] = float(word >> 24) / kAlphaByte;
  }
  r_type.additive = r_record.U32() != 0;
  r_type.life_min = WholePart(r_record.F32());
  r_type.life_max = WholePart(r_record.F32());
  r_type.x_scale = r_record.F32();
  r_type.y_scale = r_record.F32();
  for (float* field : {&r_type.size_x_min,     &r_type.size_x_max,          &r_type.size_y_min,
                       &r_type.size_y_max,     &r_type.size_x_increment,    &r_type.size_y_increment,
                       &r_type.size_x_wiggle,  &r_type.size_y_wiggle,       &r_type.speed_min,
                       &r_type.speed_max,      &r_type.speed_increment,     &r_type.speed_wiggle,
                       &r_type.gravity_amount, &r_type.gravity_direction,   &r_type.direction_min,
                       &r_type.direction_max,  &r_type.direction_increment, &r_type.direction_wiggle,
                       &r_type.angle_min,      &r_type.angle_max,           &r_type.angle_increment,
                       &r_type.angle_wiggle})
    *field = r_record.F32();
  r_type.angle_relative = r_record.U32() != 0;
  r_type.death_type = r_record.I32();
  r_type.death_number = r_record.I32();
  r_type.step_type = r_record.I32();
  r_type.step_number = r_record.I32();
}

// The record is 18 words here, counting the skipped one, and 41 in ReadTypeFields: 59 * 4 = 236
// bytes, the size of the view. The name lies elsewhere, so it is looked up through the whole file
// and not through the record.
bool ReadEmitterRecord(ByteReader& p_file, uint32_t p_offset, StagedEmitter* out_staged) {
  ByteReader record = p_file.SubView(p_offset, kParticleEmitterRecordSize);
  if (record.Failed() || !ReadName(p_file, record.U32(), &out_staged->emitter.name)) return false;
  EmitterSettings& settings = out_staged->emitter.settings;
  settings.enabled = record.U32() != 0;
  settings.mode = record.I32();
  settings.number = record.F32();
  settings.relative = record.U32() != 0;
  settings.delay_min = record.F32();
  settings.delay_max = record.F32();
  settings.delay_unit = record.I32();
  settings.interval_min = record.F32();
  settings.interval_max = record.F32();
  settings.interval_unit = record.I32();
  settings.distribution = record.I32();
  settings.shape = record.I32();
  const float centre_x = record.F32(), centre_y = record.F32();
  const float width = record.F32(), height = record.F32();
  // The file stores a centre and a size, while emitters use edges: centre 100 and width 40 give 80
  // to 120.
  settings.x_min = centre_x - width * 0.5f;
  settings.x_max = centre_x + width * 0.5f;
  settings.y_min = centre_y - height * 0.5f;
  settings.y_max = centre_y + height * 0.5f;
  (void)record.Skip(4);
  ReadTypeFields(record, out_staged->type);
  return !record.Failed();
}

bool ReadAssetRecord(ByteReader& p_file, uint32_t p_offset, int32_t p_index, ParticleSystemAsset* out_asset) {
  ByteReader head = p_file.SubView(p_offset, kAssetRecordHeader);
  if (head.Failed() || !ReadName(p_file, head.U32(), &out_asset->name)) return false;
  out_asset->origin_x = head.I32();
  out_asset->origin_y = head.I32();
  out_asset->draw_order = head.I32();
  out_asset->global_space = head.U32() != 0;
  const int32_t count = head.I32();
  out_asset->index = p_index;
  if (count < 0) return false;
  // The list follows the header: a record at 1000 with 3 emitters has its list at 1024 to 1036.
  // The view is checked before the resize, so a count too large for the file allocates nothing.
  // The multiplication is done in size_t, where the count cannot overflow a 32-bit int.
  ByteReader list = p_file.SubView(size_t(p_offset) + kAssetRecordHeader, size_t(count) * 4);
  if (list.Failed()) return false;
  out_asset->emitters.resize(size_t(count));
  // These are indices into the emitter table, and their range is not tested here. FindAssetEmitter
  // does that when a system is made, so this reader does not depend on the emitters being loaded.
  for (int32_t& emitter : out_asset->emitters) emitter = list.I32();
  return !head.Failed() && !list.Failed();
}

// Gives null for an index outside the table and also for an entry whose file offset was 0. The
// negative test must precede the cast to size_t.
const AssetEmitter* FindAssetEmitter(int32_t p_index) {
  const auto& emitters = Particles::State().assets.emitters;
  return p_index >= 0 && size_t(p_index) < emitters.size() ? emitters[size_t(p_index)].get() : nullptr;
}

}  // namespace

bool ParticleEmitterAssetsLoad(std::span<const uint8_t> p_payload, std::span<const uint8_t> p_file,
                               std::string* out_error) {
  std::vector<uint32_t> offsets;
  if (!ReadEntryOffsets(p_payload, &offsets, out_error)) return false;
  ByteReader file(p_file);
  // All records are staged first and the shared state is touched only after the last one passes,
  // so a bad record leaves the table and the particle types as they were. Entries with offset 0
  // stay empty but keep their place, because systems refer to emitters by position.
  std::vector<std::optional<StagedEmitter>> staged(offsets.size());
  for (size_t i = 0; i < offsets.size(); ++i) {
    if (offsets[i] == 0) continue;
    staged[i].emplace();
    if (!ReadEmitterRecord(file, offsets[i], &*staged[i])) {
      *out_error = "emitter " + std::to_string(i) + " at offset " + std::to_string(offsets[i]) +
                   " does not lie inside the file";
      return false;
    }
  }
  // Everything checked out: a type for each emitter, in entry order.
  auto& table = Particles::State().assets.emitters;
  table.clear();
  table.resize(staged.size());
  for (size_t i = 0; i < staged.size(); ++i) {
    if (!staged[i]) continue;
    const int32_t type = ParticleTypeCreate();
    *ParticleTypeGet(type) = staged[i]->type;
    table[i] = std::make_unique<AssetEmitter>(std::move(staged[i]->emitter));
    EmitterSettings& settings = table[i]->settings;
    settings.type = type;
    // The pointer is taken after the move, from the string in its final heap object. A short
    // string can keep its characters inside itself, so a pointer taken from the staged copy could
    // dangle. An unnamed emitter gets null.
    settings.name = table[i]->name ? table[i]->name->c_str() : nullptr;
  }
  return true;
}

bool ParticleSystemAssetsLoad(std::span<const uint8_t> p_payload, std::span<const uint8_t> p_file,
                              std::string* out_error) {
  std::vector<uint32_t> offsets;
  if (!ReadEntryOffsets(p_payload, &offsets, out_error)) return false;
  ByteReader file(p_file);
  auto& table = Particles::State().assets.systems;
  std::vector<std::unique_ptr<ParticleSystemAsset>> staged(offsets.size());
  for (size_t i = 0; i < offsets.size(); ++i) {
    if (offsets[i] == 0) continue;
    staged[i] = std::make_unique<ParticleSystemAsset>();
    // Systems are appended to the table, whereas the emitter loader replaces its own. The table
    // does not grow during this loop, so size plus i is the final index: with 3 systems present,
    // entry 1 becomes index 4.
    if (!ReadAssetRecord(file, offsets[i], int32_t(table.size() + i), staged[i].get())) {
      *out_error = "particle system " + std::to_string(i) + " at offset " + std::to_string(offsets[i]) +
                   " does not lie inside the file";
      return false;
    }
  }
  for (auto& asset : staged) table.push_back(std::move(asset));
  return true;
}

bool ParticleSystemAssetExists(int32_t p_index) {
  // Asked before State() is used, so the query answers false when there is no particle state. An
  // entry with offset 0 also counts as not existing.
  if (!Particles::Exists()) return false;
  const auto& systems = Particles::State().assets.systems;
  return p_index >= 0 && size_t(p_index) < systems.size() && systems[size_t(p_index)];
}

int32_t ParticleSystemAssetCount() {
  return int32_t(Particles::State().assets.systems.size());
}

// Appends to r_ids without clearing it and passes over empty entries. With entries 0 and 2 filled,
// it adds 0 and 2 while ParticleSystemAssetCount gives 3.
void ParticleSystemAssetIds(std::vector<int32_t>& r_ids) {
  if (!Particles::Exists()) return;
  const auto& systems = Particles::State().assets.systems;
  for (size_t i = 0; i < systems.size(); ++i)
    if (systems[i]) r_ids.push_back(int32_t(i));
}

int32_t ParticleSystemCreateFromAsset(int32_t p_asset, int32_t p_layer_id, bool p_persistent,
                                      world::CParticleSystemElement* p_element) {
  if (!ParticleSystemAssetExists(p_asset)) return -1;
  const ParticleSystemAsset& asset = *Particles::State().assets.systems[size_t(p_asset)];
  // Given an element, the system is set up for that element and p_layer_id is not used; otherwise
  // a new system is created on the layer.
  const int32_t index = p_element ? ParticleSystemInit(-1, p_persistent, p_element)
                                  : ParticleSystemCreate(p_layer_id, p_persistent);
  if (index < 0) return -1;
  CParticleSystem& system = *ParticleSystemGet(index);
  system.asset = p_asset;
  system.old_to_new = asset.draw_order == 0;
  system.global_space = asset.global_space;
  // Walks the list from last to first, so the last listed emitter is created first. The test runs
  // before the decrement, which keeps the unsigned counter from wrapping on an empty list; a size
  // of 3 visits 2, 1, 0. Indices with no emitter behind them are passed over.
  for (size_t k = asset.emitters.size(); k-- > 0;) {
    const AssetEmitter* source = FindAssetEmitter(asset.emitters[k]);
    if (!source) continue;
    const EmitterSettings& from = source->settings;
    const int32_t made = ParticleEmitterCreate(index);
    CParticleEmitter& emitter = *system.emitters[size_t(made)];
    emitter.name = from.name;
    emitter.enabled = from.enabled;
    emitter.mode = from.mode;
    emitter.number = from.number;
    emitter.relative = from.relative;
    emitter.distribution = from.distribution;
    emitter.shape = from.shape;
    emitter.x_min = from.x_min;
    emitter.x_max = from.x_max;
    emitter.y_min = from.y_min;
    emitter.y_max = from.y_max;
    // This is the type index made when the emitters were loaded, not a new type, so systems made
    // from the same asset share it and a change to that type reaches them all.
    emitter.type = from.type;
    ParticleEmitterSetDelay(index, made, from.delay_min, from.delay_max, from.delay_unit);
    ParticleEmitterSetInterval(index, made, from.interval_min, from.interval_max, from.interval_unit);
    // A disabled emitter keeps all its settings, delay and interval included, but starts nothing.
    // The delay is set before this point because delay_left decides below whether a burst fires
    // now; with time left on it, no particles are made here.
    if (!emitter.enabled) continue;
    if (emitter.mode == int32_t(EmitterMode::kStream))
      ParticleEmitterSetStream(index, made, emitter.type, emitter.number);
    else if (emitter.delay_left <= 0)
      ParticleEmitterBurst(index, made, emitter.type, emitter.number);
  }
  return index;
}

}  // namespace layer
