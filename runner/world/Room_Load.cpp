// Reading a room record of the game data and making a room definition of it.
//
// The record is read whole into a RoomRecord first (every offset and count checked against the
// file), so that a malformed chunk is refused before anything changes; LoadFromData then only
// commits. The record is 92 bytes, 96 from record version 2 (the layer list), 100 from version 3
// (the sequence list); fields are u32 unless named otherwise:
//    0 name, 4 caption (text offsets)      36 u16 flags, 38 u16 record version
//    8 width, 12 height, 16 speed          40 legacy backgrounds, 44 views, 48 instances,
//   20 persistent                          52 legacy tiles, 56 creation order (list offsets)
//   32 creation code index (-1 none)       60 physics world, 80/84 gravity, 88 pixels to metres
//   92 layers, 96 sequences (list offsets)
// A list is a u32 count followed by count u32 entries; view records are 14 int32, instance
// records 48 bytes.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string_view>

#include "runner/script/Script.h"
#include "runner/script/Script_Host.h"
#include "runner/world/Room_Layers.h"
#include "runner/world/Room_Main.h"
#include "runner/world/Room_Record_Bytes.h"

namespace world {

namespace {

constexpr size_t kRecordSizeBase = 92;
constexpr uint16_t kLayersVersion = 2;
constexpr uint16_t kSequencesVersion = 3;
// The creation order field at 56 lies inside the 92 base bytes of every record, but it is only
// read as a list offset from this version on.
constexpr uint16_t kCreationOrderVersion = 4;
// Compared with the format version of the whole file, unlike the three values above, which are
// compared with the version stored in the record.
constexpr uint8_t kPhysicsFormatVersion = 6;
constexpr size_t kViewRecordSize = 56;
constexpr size_t kInstanceRecordSize = 48;
constexpr uint16_t kFlagViewsEnabled = 0x1;
constexpr uint16_t kFlagClearViewBackground = 0x2;
constexpr uint16_t kFlagKeepDisplayBuffer = 0x4;

// Returns false in every case, so that a reader can write the message and report failure in one
// return statement. The text is cut at 255 characters, and a null out_error drops it.
bool LoadFail(std::string* out_error, const char* p_format, ...) __attribute__((format(printf, 2, 3)));
bool LoadFail(std::string* out_error, const char* p_format, ...) {
  char text[256];
  va_list args;
  va_start(args, p_format);
  std::vsnprintf(text, sizeof text, p_format, args);
  va_end(args);
  if (out_error) *out_error = text;
  return false;
}

// The entries of the counted list at p_offset, p_entry_size bytes each; an empty view for
// offset 0. False when the count or the entries do not lie inside the file.
bool ListEntries(platform::ByteReader& p_file, uint32_t p_offset, size_t p_entry_size, uint32_t* out_count,
                 platform::ByteReader* out_entries) {
  *out_count = 0;
  *out_entries = platform::ByteReader();
  // Offset 0 means that there is no list, which is a success with count 0 and an empty view.
  if (p_offset == 0) return true;
  // The view runs from the list to the end of the file. The min keeps the subtraction from
  // wrapping: with a file of 100 bytes and offset 120 the length is 0, not a huge number.
  platform::ByteReader list =
      p_file.SubView(p_offset, p_file.Size() - std::min<size_t>(p_offset, p_file.Size()));
  const uint32_t count = list.U32();
  // The count is checked before anything is sized by it. A caller may therefore reserve count
  // entries: with 4-byte entries the count cannot exceed a quarter of the file size.
  if (list.Failed() || !list.Fits(count, p_entry_size)) return false;
  *out_count = count;
  *out_entries = list.Take(size_t{count} * p_entry_size);
  return !list.Failed();
}

bool ReadViews(platform::ByteReader& p_file, uint32_t p_list, RoomRecord& r_room, std::string* out_error) {
  uint32_t count = 0;
  platform::ByteReader offsets;
  if (!ListEntries(p_file, p_list, 4, &count, &offsets))
    return LoadFail(out_error, "its view list lies outside the file");
  // Refused rather than cut short, so the record never carries more views than a room has places
  // for.
  if (count > uint32_t(kRoomViewCount)) return LoadFail(out_error, "it has %u views (at most 8)", count);
  for (uint32_t i = 0; i < count; ++i) {
    // A list entry is itself an offset from the start of the file, leading to a record of 14
    // values of 4 bytes, 56 in all. The reads below advance through it, so their order is the file
    // layout and must not change.
    platform::ByteReader record = p_file.SubView(offsets.U32(), kViewRecordSize);
    RoomView view;
    view.visible = record.I32() != 0;
    view.view_x = float(record.I32());
    view.view_y = float(record.I32());
    view.view_width = float(record.I32());
    view.view_height = float(record.I32());
    view.port_x = record.I32();
    view.port_y = record.I32();
    view.port_width = record.I32();
    view.port_height = record.I32();
    view.border_x = record.I32();
    view.border_y = record.I32();
    view.speed_x = record.I32();
    view.speed_y = record.I32();
    view.object_followed = record.I32();
    // One check after all the fields stands for the whole record; the view is only added once it
    // has passed.
    if (record.Failed()) return LoadFail(out_error, "view %u lies outside the file", i);
    r_room.views.push_back(view);
  }
  return true;
}

bool ReadInstances(platform::ByteReader& p_file, uint32_t p_list, RoomRecord& r_room,
                   std::string* out_error) {
  uint32_t count = 0;
  platform::ByteReader offsets;
  if (!ListEntries(p_file, p_list, 4, &count, &offsets))
    return LoadFail(out_error, "its instance list lies outside the file");
  // The count has already been proven to fit the file, so a malformed one cannot cause a huge
  // reservation here.
  r_room.instances.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    platform::ByteReader record = p_file.SubView(offsets.U32(), kInstanceRecordSize);
    RoomInstanceRecord instance;
    instance.x = record.I32();
    instance.y = record.I32();
    instance.object_index = record.I32();
    instance.id = record.I32();
    // This and pre_create_code stay plain indices of the game data until LoadFromData enters them
    // in the code table.
    instance.creation_code = record.I32();
    instance.image_xscale = record.F32();
    instance.image_yscale = record.F32();
    instance.image_speed = record.F32();
    instance.image_index = record.I32();
    instance.colour = record.U32();
    instance.image_angle = record.F32();
    instance.pre_create_code = record.I32();
    if (record.Failed()) return LoadFail(out_error, "instance %u lies outside the file", i);
    r_room.instances.push_back(instance);
  }
  return true;
}

// The two legacy lists must be readable; their entries are never used.
bool ReadLegacyCount(platform::ByteReader& p_file, uint32_t p_list, uint32_t* out_count) {
  platform::ByteReader entries;
  return ListEntries(p_file, p_list, 4, out_count, &entries);
}

bool ReadCreationOrder(platform::ByteReader& p_file, uint32_t p_list, RoomRecord& r_room,
                       std::string* out_error) {
  uint32_t count = 0;
  platform::ByteReader ids;
  if (!ListEntries(p_file, p_list, 4, &count, &ids))
    return LoadFail(out_error, "its creation order lies outside the file");
  // Set for an empty list too. CopyFrom tells a room with an empty order of its own from a room
  // without one, and lists the instances itself only for the latter.
  r_room.has_creation_order = true;
  r_room.creation_order.reserve(count);
  for (uint32_t i = 0; i < count; ++i) r_room.creation_order.push_back(ids.I32());
  return true;
}

// The text at p_offset, or none for offset 0; false when it does not end inside the file.
bool ReadRoomText(platform::ByteReader& p_file, uint32_t p_offset, std::optional<std::string>* out_text) {
  out_text->reset();
  if (p_offset == 0) return true;
  std::string_view text = p_file.TextAt(p_offset);
  // Failure shows as a null data pointer, not as length zero, so an empty text that was found
  // still gives an empty string instead of none.
  if (!text.data()) return false;
  *out_text = std::string(text);
  return true;
}

// The lists other readers take up later must at least hold their entries.
bool ReadSequenceList(platform::ByteReader& p_file, uint32_t p_list, RoomRecord& r_room) {
  uint32_t count = 0;
  platform::ByteReader indices;
  if (!ListEntries(p_file, p_list, 4, &count, &indices)) return false;
  r_room.sequences.reserve(count);
  for (uint32_t i = 0; i < count; ++i) r_room.sequences.push_back(indices.I32());
  return true;
}

}  // namespace

std::optional<RoomRecord> ReadRoomRecord(platform::ByteReader p_file, uint32_t p_offset,
                                         uint8_t p_format_version, std::string* out_error) {
  RoomRecord room;
  // The version is read ahead of the rest because the record size depends on it. Widening the
  // offset first avoids a 32-bit wrap where size_t has 64 bits: 0xFFFFFFF0 + 38 would otherwise
  // come out as 22.
  const uint16_t version = p_file.U16At(size_t{p_offset} + 38);
  // Version 1 gives 92 bytes, version 2 gives 96, and version 3 or later gives 100.
  const size_t size =
      kRecordSizeBase + (version >= kLayersVersion ? 4 : 0) + (version >= kSequencesVersion ? 4 : 0);
  platform::ByteReader record = p_file.SubView(p_offset, size);
  // Covers both the version read and the record view, since both were taken through p_file.
  if (p_file.Failed()) {
    LoadFail(out_error, "its record at %u lies outside the file", p_offset);
    return std::nullopt;
  }
  room.data.file_offset = p_offset;
  room.data.version = version;
  std::optional<std::string> name;
  if (!ReadRoomText(p_file, record.U32At(0), &name) ||
      !ReadRoomText(p_file, record.U32At(4), &room.caption)) {
    LoadFail(out_error, "a text of the record at %u lies outside the file", p_offset);
    return std::nullopt;
  }
  room.name = name.value_or("");
  room.width = record.I32At(8);
  room.height = record.I32At(12);
  room.speed = record.I32At(16);
  room.persistent = record.U32At(20) != 0;
  room.creation_code = record.I32At(32);
  room.flags = record.U16At(36);
  // physics_read tells LoadFromData whether these values exist; without it the room keeps what
  // Reset set.
  if (p_format_version >= kPhysicsFormatVersion) {
    room.physics_read = true;
    room.physics_world = record.U32At(60) != 0;
    room.gravity_x = record.F32At(80);
    room.gravity_y = record.F32At(84);
    room.pixels_to_metres = record.F32At(88);
  }
  // Shorter records end before these two fields, so the version has to be tested before each read.
  if (version >= kLayersVersion) room.data.layers_offset = record.U32At(92);
  if (version >= kSequencesVersion) room.data.sequences_offset = record.U32At(96);

  const uint32_t instance_list = record.U32At(48);
  // The first failing reader ends the chain, so its message is the one the caller sees. The partly
  // filled room is then thrown away.
  bool read = ReadViews(p_file, record.U32At(44), room, out_error) &&
              ReadInstances(p_file, instance_list, room, out_error);
  if (read && !(ReadLegacyCount(p_file, record.U32At(40), &room.legacy_background_count) &&
                ReadLegacyCount(p_file, record.U32At(52), &room.legacy_tile_count)))
    read = LoadFail(out_error, "a legacy list of the record at %u lies outside the file", p_offset);
  if (read && version >= kCreationOrderVersion)
    read = ReadCreationOrder(p_file, record.U32At(56), room, out_error);
  if (read && !ReadSequenceList(p_file, room.data.sequences_offset, room))
    read = LoadFail(out_error, "the sequence list of the record at %u lies outside the file", p_offset);
  if (read) read = ReadStoredLayers(p_file, room.data.layers_offset, &room.layers, out_error);
  if (!read) return std::nullopt;
  // Remembers where in the file the list field stands when a list exists but holds nothing: for a
  // record at 1000 that is 1048. A record with offset 0 has no list and is left out.
  if (room.instances.empty() && instance_list != 0) room.empty_instance_list_field = p_offset + 48;
  return room;
}

// Counts the 4-byte entries, not the records they lead to: 2 views, 10 instances, 10 ordered ids
// and 3 layers make 25 entries, or 100 bytes, before the lists of each layer are added.
uint64_t RoomRecordListBytes(const RoomRecord& p_room) {
  uint64_t bytes = 4 * (uint64_t(p_room.views.size()) + p_room.instances.size() +
                        p_room.creation_order.size() + p_room.layers.size());
  for (const StoredLayer& layer : p_room.layers) bytes += StoredLayerListBytes(layer);
  return bytes;
}

void CRoom::LoadFromData(const RoomRecord& p_record, bool p_game_has_code) {
  Reset();
  room_record = std::make_shared<const RoomDataRecord>(p_record.data);
  name = p_record.name;
  caption = p_record.caption;
  width = p_record.width;
  height = p_record.height;
  speed = p_record.speed;
  persistent = p_record.persistent;
  if (p_game_has_code) {
    creation_code_name = std::string();
    if (p_record.creation_code != -1)
      creation_code = std::make_shared<script::CCode>(p_record.creation_code, 0);
  }
  views_enabled = p_record.flags & kFlagViewsEnabled;
  clear_view_background = p_record.flags & kFlagClearViewBackground;
  // This bit works the other way round from the two above: flags 0x5 enable the views, leave the
  // view background uncleared and turn clearing of the display buffer off.
  clear_display_buffer = !(p_record.flags & kFlagKeepDisplayBuffer);
  if (p_record.physics_read) {
    physics_world = p_record.physics_world;
    physics_gravity_x = script::TruncateToInt32(p_record.gravity_x);
    physics_gravity_y = script::TruncateToInt32(p_record.gravity_y);
    physics_pixels_to_metres = p_record.pixels_to_metres;
  }
  // Views beyond those in the record keep the defaults that Reset filled in.
  for (size_t i = 0; i < p_record.views.size() && i < views.size(); ++i) views[i] = p_record.views[i];
  if (!p_record.instances.empty()) {
    auto table = std::make_shared<RoomInstanceTable>(p_record.instances);
    for (RoomInstanceRecord& instance : *table) {
      // Works on the room's own copy of the table, so p_record keeps its raw indices.
      // CreateFromRecord later hands the stored results to CodeTableGet.
      instance.creation_code = script::CodeTableAdd(instance.creation_code, 0);
      instance.pre_create_code = script::CodeTableAdd(instance.pre_create_code, 0);
    }
    instance_table = std::move(table);
  }
  if (p_record.has_creation_order) {
    // The full size is passed with each id, but only the first call uses it, to reserve the exact
    // capacity at once.
    for (int32_t id : p_record.creation_order)
      AddToCreationOrder(id, int32_t(p_record.creation_order.size()));
    has_creation_order = true;
  }
  // The stored layers come first. Among equal depths a newer layer stands behind the older ones,
  // so the sequence layer at depth 0 ends up behind stored room layers of that depth.
  LoadLayers(this, p_record.layers);
  AddRoomSequenceElements(this, p_record.sequences);
}

}  // namespace world
