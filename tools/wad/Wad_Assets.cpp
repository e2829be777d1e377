/*
 * Serializes asset descriptions into the chunks of a game data file. The Add functions each fill
 * one Blob and hand it to the writer under a four-letter chunk name; those that take slots get one
 * label per slot from SlotTable and skip the empty ones. Offsets are written before the data they
 * point at: NewLabel makes a label, Ref writes a reference to it, and Bind marks the place once
 * the blob reaches it. The order of the write calls is the file layout, so moving a call changes
 * the format.
 */
#include "tools/wad/Wad_Assets.h"

#include <algorithm>

#include "runner/world/Path_Class.h"

namespace wad {
namespace {

// Format versions from which the object record grows.
constexpr uint8_t kPhysicsBlockVersion = 6;
constexpr uint8_t kPhysicsBodyVersion = 9;

// Below version 6 the record has no physics block at all; versions 6 to 8 have the block without
// friction, awake and kinematic; from 9 on it has all of it.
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
  // These fields stand between the point count and the points, so from version 9 the points do not
  // directly follow their count.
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

// An action list of one action, {u32 1, u32 offset of the action record}, and the record with
// its code index (-1: no code) at byte 32.
void WriteActionList(WadWriter& p_writer, Blob& p_blob, int32_t p_code_index) {
  // The label is bound right after its reference, so the action record directly follows the list's
  // single offset.
  Label action = p_writer.NewLabel();
  p_blob.U32(1);
  p_blob.Ref(Offset::At(action));
  p_blob.Bind(action);
  p_blob.Zeros(kActionCodeIndexOffset);
  p_blob.I32(p_code_index);
}

// The event table, then each type's list, then the event records and their action records. The
// table has a list for every event type (empty when unused), more when an event of a higher type
// is given.
void WriteEvents(WadWriter& p_writer, Blob& p_blob, const std::vector<EventDesc>& p_events) {
  // The list is found by type number, so the count must exceed the highest number used: an event
  // of type 20 needs at least 21 lists.
  uint32_t type_count = world::kEventTypeCount;
  for (const EventDesc& event : p_events)
    type_count = std::max(type_count, static_cast<uint32_t>(world::EventTypeNumber(event.type)) + 1);

  // The first pass writes the table with one unbound label per type; the second binds each label
  // where that type's list begins.
  std::vector<Label> lists;
  p_blob.U32(type_count);
  for (uint32_t type = 0; type < type_count; ++type) {
    lists.push_back(p_writer.NewLabel());
    p_blob.Ref(Offset::At(lists.back()));
  }
  // The record labels must exist before the lists are written, since the lists refer to records
  // that come after them.
  std::vector<Label> records(p_events.size());
  for (Label& record : records) record = p_writer.NewLabel();
  for (uint32_t type = 0; type < type_count; ++type) {
    // Events of one type keep the order they have in p_events. A type without events still gets a
    // list, with a count of 0.
    std::vector<size_t> of_type;
    for (size_t i = 0; i < p_events.size(); ++i) {
      if (static_cast<uint32_t>(world::EventTypeNumber(p_events[i].type)) == type) of_type.push_back(i);
    }
    p_blob.Bind(lists[type]);
    p_blob.U32(static_cast<uint32_t>(of_type.size()));
    for (size_t i : of_type) p_blob.Ref(Offset::At(records[i]));
  }
  // Records follow in the order of p_events, not by type; the labels tie each one to its place in
  // a list.
  for (size_t i = 0; i < p_events.size(); ++i) {
    p_blob.Bind(records[i]);
    p_blob.U32(p_events[i].subtype);
    WriteActionList(p_writer, p_blob, p_events[i].code_index);
  }
}

// A counted list of p_count zero words (the legacy lists).
void WriteZeroList(Blob& p_blob, uint32_t p_count) {
  p_blob.U32(p_count);
  // Widened before multiplying, so a large count does not wrap in 32 bits where size_t is wider.
  p_blob.Zeros(size_t{p_count} * 4);
}

// A counted list of offsets; returns the labels of the records it points at.
std::vector<Label> WriteOffsetList(WadWriter& p_writer, Blob& p_blob, size_t p_count) {
  // The caller must bind the returned labels, one at the start of each record. A count of 0 writes
  // just the zero and returns no labels.
  std::vector<Label> labels(p_count);
  p_blob.U32(static_cast<uint32_t>(p_count));
  for (Label& label : labels) {
    label = p_writer.NewLabel();
    p_blob.Ref(Offset::At(label));
  }
  return labels;
}

// The order of the braced list is the order in the file: 13 integers after the visible flag.
void WriteRoomView(Blob& p_blob, const RoomViewDesc& p_view) {
  WriteBool(p_blob, p_view.visible);
  for (int32_t value : {p_view.view_x, p_view.view_y, p_view.view_width, p_view.view_height, p_view.port_x,
                        p_view.port_y, p_view.port_width, p_view.port_height, p_view.border_x,
                        p_view.border_y, p_view.speed_x, p_view.speed_y, p_view.object})
    p_blob.I32(value);
}

// A fixed run of twelve fields with no version test. The two code indexes are apart: creation code
// fifth, pre-create code last.
void WriteRoomInstance(Blob& p_blob, const RoomInstanceDesc& p_instance) {
  p_blob.I32(p_instance.x);
  p_blob.I32(p_instance.y);
  p_blob.I32(p_instance.object);
  p_blob.I32(p_instance.id);
  p_blob.I32(p_instance.creation_code);
  p_blob.F32(p_instance.xscale);
  p_blob.F32(p_instance.yscale);
  p_blob.F32(p_instance.image_speed);
  p_blob.I32(p_instance.image_index);
  p_blob.U32(p_instance.colour);
  p_blob.F32(p_instance.angle);
  p_blob.I32(p_instance.pre_create_code);
}

// The lists a room record points at, in the record's field order.
struct RoomLists {
  // WriteRoomRecord refers to these and WriteRoom binds them, so both must be given the same set.
  Label backgrounds, views, instances, tiles, creation_order, layers, sequences;
};

void WriteRoomRecord(Blob& p_blob, const RoomDesc& p_room, const RoomLists& p_lists) {
  p_blob.Text(p_room.name);
  p_blob.OptionalText(p_room.caption);
  p_blob.I32(p_room.width);
  p_blob.I32(p_room.height);
  p_blob.I32(p_room.speed);
  WriteBool(p_blob, p_room.persistent);
  p_blob.Zeros(8);  // two fields the runner does not read
  p_blob.I32(p_room.creation_code);
  // Flags and version are 16 bits each and together fill one 32-bit word, so the offsets after
  // them stay aligned.
  p_blob.U16(p_room.flags);
  p_blob.U16(p_room.version);
  for (Label list :
       {p_lists.backgrounds, p_lists.views, p_lists.instances, p_lists.tiles, p_lists.creation_order})
    p_blob.Ref(Offset::At(list));
  WriteBool(p_blob, p_room.physics);
  p_blob.Zeros(16);  // four fields the runner does not read
  p_blob.F32(p_room.gravity_x);
  p_blob.F32(p_room.gravity_y);
  p_blob.F32(p_room.pixels_to_metres);
  // The record's length depends on the room's own version, not the file's: version 1 ends at
  // pixels_to_metres, 2 adds the layers offset, 3 adds the sequences offset after it.
  if (p_room.version >= 2) p_blob.Ref(Offset::At(p_lists.layers));
  if (p_room.version >= 3) p_blob.Ref(Offset::At(p_lists.sequences));
}

void WriteRoom(WadWriter& p_writer, Blob& p_blob, const RoomDesc& p_room) {
  RoomLists lists;
  // All labels are made up front because the record, written first, refers to lists that come
  // after it.
  for (Label* list : {&lists.backgrounds, &lists.views, &lists.instances, &lists.tiles, &lists.creation_order,
                      &lists.layers, &lists.sequences})
    *list = p_writer.NewLabel();
  WriteRoomRecord(p_blob, p_room, lists);

  p_blob.Bind(lists.backgrounds);
  WriteZeroList(p_blob, p_room.legacy_backgrounds);
  p_blob.Bind(lists.views);
  // The offsets come first as one block, then the view records in the same order; the instances
  // below use the same two steps.
  std::vector<Label> views = WriteOffsetList(p_writer, p_blob, p_room.views.size());
  for (size_t i = 0; i < views.size(); ++i) {
    p_blob.Bind(views[i]);
    WriteRoomView(p_blob, p_room.views[i]);
  }
  p_blob.Bind(lists.instances);
  std::vector<Label> instances = WriteOffsetList(p_writer, p_blob, p_room.instances.size());
  for (size_t i = 0; i < instances.size(); ++i) {
    p_blob.Bind(instances[i]);
    WriteRoomInstance(p_blob, p_room.instances[i]);
  }
  p_blob.Bind(lists.tiles);
  WriteZeroList(p_blob, p_room.legacy_tiles);
  p_blob.Bind(lists.creation_order);
  // Creation order holds plain instance ids behind a count, without offsets, unlike the instance
  // list.
  p_blob.U32(static_cast<uint32_t>(p_room.creation_order.size()));
  for (int32_t id : p_room.creation_order) p_blob.I32(id);
  // Bound even when the record version has no field for them.
  p_blob.Bind(lists.layers);
  WriteLayerList(p_writer, p_blob, p_room.layers);
  // Starts the sequence list on a 4-byte boundary wherever the layers end.
  p_blob.Align(4);
  p_blob.Bind(lists.sequences);
  p_blob.U32(static_cast<uint32_t>(p_room.sequences.size()));
  for (int32_t index : p_room.sequences) p_blob.I32(index);
}

}  // namespace

void AddScripts(WadWriter& p_writer, const std::vector<std::optional<ScriptDesc>>& p_slots) {
  Blob blob;
  // Labels and slots share an index, so a script keeps its slot number even when slots before it
  // are empty.
  std::vector<Label> labels = SlotTable(p_writer, blob, p_slots);
  for (size_t i = 0; i < p_slots.size(); ++i) {
    if (!p_slots[i]) continue;
    blob.Bind(labels[i]);
    blob.Text(p_slots[i]->name);
    blob.U32(p_slots[i]->code_index);
  }
  p_writer.AddChunk("SCPT", std::move(blob));
}

void AddTimelines(WadWriter& p_writer, const std::vector<std::optional<TimelineDesc>>& p_slots) {
  Blob blob;
  std::vector<Label> labels = SlotTable(p_writer, blob, p_slots);
  for (size_t i = 0; i < p_slots.size(); ++i) {
    if (!p_slots[i]) continue;
    const TimelineDesc& timeline = *p_slots[i];
    blob.Align(4);
    blob.Bind(labels[i]);
    blob.Text(timeline.name);
    blob.U32(static_cast<uint32_t>(timeline.moments.size()));
    // Two passes: first the step and offset pairs side by side, then the action lists. Two moments
    // give step, offset, step, offset, list, list.
    std::vector<Label> events(timeline.moments.size());
    for (size_t k = 0; k < timeline.moments.size(); ++k) {
      events[k] = p_writer.NewLabel();
      blob.I32(timeline.moments[k].step);
      blob.Ref(Offset::At(events[k]));
    }
    for (size_t k = 0; k < timeline.moments.size(); ++k) {
      blob.Bind(events[k]);
      WriteActionList(p_writer, blob, timeline.moments[k].code_index);
    }
  }
  p_writer.AddChunk("TMLN", std::move(blob));
}

// Writes all tag names, then a counted table of offsets, then one record per asset. A record
// repeats its tags as texts and does not refer to the name list by index.
void AddTags(WadWriter& p_writer, const std::vector<std::string>& p_tags,
             const std::vector<TaggedAssetDesc>& p_assets) {
  Blob blob;
  blob.U32(1);
  blob.U32(static_cast<uint32_t>(p_tags.size()));
  for (const std::string& tag : p_tags) blob.Text(tag);
  blob.U32(static_cast<uint32_t>(p_assets.size()));
  std::vector<Label> records(p_assets.size());
  for (Label& record : records) {
    record = p_writer.NewLabel();
    blob.Ref(Offset::At(record));
  }
  for (size_t k = 0; k < p_assets.size(); ++k) {
    blob.Bind(records[k]);
    blob.U32(p_assets[k].key);
    blob.U32(static_cast<uint32_t>(p_assets[k].tags.size()));
    for (const std::string& tag : p_assets[k].tags) blob.Text(tag);
  }
  p_writer.AddChunk("TAGS", std::move(blob));
}

void AddLanguages(WadWriter& p_writer, const std::vector<std::string>& p_keys,
                  const std::vector<LanguageDesc>& p_languages) {
  Blob blob;
  blob.U32(0);
  // Both counts come before any text. The languages have no offsets, so the key count is what
  // tells where one language's texts end and the next begins.
  blob.U32(static_cast<uint32_t>(p_languages.size()));
  blob.U32(static_cast<uint32_t>(p_keys.size()));
  for (const std::string& key : p_keys) blob.Text(key);
  for (const LanguageDesc& language : p_languages) {
    blob.Text(language.name);
    blob.Text(language.second);
    // Writes exactly one text per key, whatever the language supplies: with 3 keys and 1 text, two
    // empty strings follow; texts beyond the keys are left out.
    for (size_t k = 0; k < p_keys.size(); ++k)
      blob.Text(k < language.texts.size() ? language.texts[k] : std::string());
  }
  p_writer.AddChunk("LANG", std::move(blob));
}

void AddObjects(WadWriter& p_writer, const std::vector<std::optional<ObjectDesc>>& p_slots) {
  // The writer's format version decides how much of the physics block the objects get, so it has
  // to be set before this call.
  const uint8_t version = p_writer.FormatVersion();
  Blob blob;
  std::vector<Label> labels = SlotTable(p_writer, blob, p_slots);
  for (size_t i = 0; i < p_slots.size(); ++i) {
    if (!p_slots[i]) continue;
    const ObjectDesc& object = *p_slots[i];
    // Event data of the object before may end anywhere; the record itself starts on a 4-byte
    // boundary.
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
    // Physics must come before the events: its length varies with the version and the number of
    // points, and the event table begins right where it ends.
    WritePhysics(blob, object, version);
    WriteEvents(p_writer, blob, object.events);
  }
  blob.Align(4);
  p_writer.AddChunk("OBJT", std::move(blob));
}

void AddRooms(WadWriter& p_writer, const std::vector<std::optional<RoomDesc>>& p_slots) {
  Blob blob;
  std::vector<Label> labels = SlotTable(p_writer, blob, p_slots);
  for (size_t i = 0; i < p_slots.size(); ++i) {
    if (!p_slots[i]) continue;
    // Aligned before the bind, so the slot's label points at the record and not at the padding.
    blob.Align(4);
    blob.Bind(labels[i]);
    WriteRoom(p_writer, blob, *p_slots[i]);
  }
  p_writer.AddChunk("ROOM", std::move(blob));
}

void AddPaths(WadWriter& p_writer, const std::vector<std::optional<PathDesc>>& p_slots) {
  Blob blob;
  std::vector<Label> labels = SlotTable(p_writer, blob, p_slots);
  for (size_t i = 0; i < p_slots.size(); ++i) {
    if (!p_slots[i]) continue;
    const PathDesc& path = *p_slots[i];
    blob.Align(4);
    blob.Bind(labels[i]);
    blob.Text(path.name);
    blob.U32(path.kind);
    WriteBool(blob, path.closed);
    blob.U32(path.precision);
    // The points are stored inline after their count as x, y and speed, so a path of 2 points has
    // 6 floats here and no offsets.
    blob.U32(static_cast<uint32_t>(path.points.size()));
    for (const world::PathPoint& point : path.points) {
      blob.F32(point.x);
      blob.F32(point.y);
      blob.F32(point.speed);
    }
  }
  p_writer.AddChunk("PATH", std::move(blob));
}

}  // namespace wad
