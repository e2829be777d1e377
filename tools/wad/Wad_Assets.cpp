#include "tools/wad/Wad_Assets.h"

#include <algorithm>

namespace wad {
namespace {

// Format versions from which the object record grows.
constexpr uint8_t kPhysicsBlockVersion = 6;
constexpr uint8_t kPhysicsBodyVersion = 9;

// The slot table: u32 N, then one u32 per slot, the offset of a fresh label for a filled slot
// and 0 for an empty one. Returns the labels (unused for empty slots).
template <typename T>
std::vector<Label> SlotTable(WadWriter& p_writer, Blob& p_blob,
                             const std::vector<std::optional<T>>& p_slots) {
  std::vector<Label> labels;
  p_blob.U32(static_cast<uint32_t>(p_slots.size()));
  for (const std::optional<T>& slot : p_slots) {
    labels.push_back(p_writer.NewLabel());
    p_blob.Ref(slot ? Offset::At(labels.back()) : Offset::None());
  }
  return labels;
}

void WriteBool(Blob& p_blob, bool p_value) {
  p_blob.U32(p_value ? 1 : 0);
}

void WritePhysics(Blob& p_blob, const ObjectDesc& p_object, uint8_t p_version) {
  if (p_version < kPhysicsBlockVersion) return;
  WriteBool(p_blob, p_object.uses_physics);
  WriteBool(p_blob, p_object.sensor);
  p_blob.I32(p_object.collision_shape);
  p_blob.F32(p_object.density);
  p_blob.F32(p_object.restitution);
  p_blob.I32(p_object.collision_group);
  p_blob.F32(p_object.linear_damping);
  p_blob.F32(p_object.angular_damping);
  p_blob.I32(static_cast<int32_t>(p_object.points.size()));
  if (p_version >= kPhysicsBodyVersion) {
    p_blob.F32(p_object.friction);
    WriteBool(p_blob, p_object.awake);
    WriteBool(p_blob, p_object.kinematic);
  }
  for (const auto& [x, y] : p_object.points) {
    p_blob.F32(x);
    p_blob.F32(y);
  }
}

// The event table, then each type's list, then the event records and their action records.
void WriteEvents(WadWriter& p_writer, Blob& p_blob, const std::vector<EventDesc>& p_events) {
  uint32_t type_count = kEventTypeCount;
  for (const EventDesc& event : p_events) type_count = std::max(type_count, event.type + 1);

  std::vector<Label> lists;
  p_blob.U32(type_count);
  for (uint32_t type = 0; type < type_count; ++type) {
    lists.push_back(p_writer.NewLabel());
    p_blob.Ref(Offset::At(lists.back()));
  }
  std::vector<Label> records(p_events.size());
  for (Label& record : records) record = p_writer.NewLabel();
  for (uint32_t type = 0; type < type_count; ++type) {
    std::vector<size_t> of_type;
    for (size_t i = 0; i < p_events.size(); ++i) {
      if (p_events[i].type == type) of_type.push_back(i);
    }
    p_blob.Bind(lists[type]);
    p_blob.U32(static_cast<uint32_t>(of_type.size()));
    for (size_t i : of_type) p_blob.Ref(Offset::At(records[i]));
  }
  for (size_t i = 0; i < p_events.size(); ++i) {
    Label action = p_writer.NewLabel();
    p_blob.Bind(records[i]);
    p_blob.U32(p_events[i].subtype);
    p_blob.U32(1);
    p_blob.Ref(Offset::At(action));
    p_blob.Bind(action);
    p_blob.Zeros(kActionCodeIndexOffset);
    p_blob.I32(p_events[i].code_index);
  }
}

}  // namespace

void AddScripts(WadWriter& p_writer, const std::vector<std::optional<ScriptDesc>>& p_slots) {
  Blob blob;
  std::vector<Label> labels = SlotTable(p_writer, blob, p_slots);
  for (size_t i = 0; i < p_slots.size(); ++i) {
    if (!p_slots[i]) continue;
    blob.Bind(labels[i]);
    blob.Text(p_slots[i]->name);
    blob.U32(p_slots[i]->code_index);
  }
  p_writer.AddChunk("SCPT", std::move(blob));
}

void AddObjects(WadWriter& p_writer, const std::vector<std::optional<ObjectDesc>>& p_slots) {
  const uint8_t version = p_writer.FormatVersion();
  Blob blob;
  std::vector<Label> labels = SlotTable(p_writer, blob, p_slots);
  for (size_t i = 0; i < p_slots.size(); ++i) {
    if (!p_slots[i]) continue;
    const ObjectDesc& object = *p_slots[i];
    blob.Align(4);
    blob.Bind(labels[i]);
    blob.OptionalText(object.name);
    blob.I32(object.sprite);
    WriteBool(blob, object.visible);
    WriteBool(blob, object.managed);
    WriteBool(blob, object.solid);
    blob.I32(object.depth);
    WriteBool(blob, object.persistent);
    blob.I32(object.parent);
    blob.I32(object.mask);
    WritePhysics(blob, object, version);
    WriteEvents(p_writer, blob, object.events);
  }
  blob.Align(4);
  p_writer.AddChunk("OBJT", std::move(blob));
}

}  // namespace wad
