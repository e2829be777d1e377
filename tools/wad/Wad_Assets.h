#pragma once
// Builders of asset chunks: scripts ("SCPT"), timelines ("TMLN"), tags ("TAGS"), languages ("LANG"),
// object definitions ("OBJT"), rooms ("ROOM") and paths ("PATH").
//
// All three chunks are tables of slots: u32 N, then N u32 offsets of records, 0 for an empty slot
// (an empty std::optional here). Records follow the table inside the chunk, each starting at
// a multiple of 4; texts are pooled by the writer. The object record's physics block follows
// the writer's format version (none before 6, without friction, awake and kinematic before 9).

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "runner/world/Path_Class.h"
#include "runner/world/World.h"
#include "tools/wad/Wad_Layers.h"
#include "tools/wad/Wad_Writer.h"

namespace wad {

// One script: its name and the index of its code (bit 31 is a code-table flag kept as given).
struct ScriptDesc {
  std::string name;
  uint32_t code_index = 0;
};
void AddScripts(WadWriter& p_writer, const std::vector<std::optional<ScriptDesc>>& p_slots);

// The action record's size and the place of its code index in it.
inline constexpr uint32_t kActionRecordSize = 36;
inline constexpr uint32_t kActionCodeIndexOffset = 32;

// One timeline: its name and its moments in ascending step order, each an action list like an
// event's (the record the moment points at is the list itself).
struct TimelineMomentDesc {
  int32_t step = 0;
  int32_t code_index = -1;
};
struct TimelineDesc {
  std::string name;
  std::vector<TimelineMomentDesc> moments;
};
void AddTimelines(WadWriter& p_writer, const std::vector<std::optional<TimelineDesc>>& p_slots);

// The tag chunk (version 1): every tag text, then each tagged asset's key
// ((kind << 24) | index) with the texts of its tags.
struct TaggedAssetDesc {
  uint32_t key = 0;
  std::vector<std::string> tags;
};
void AddTags(WadWriter& p_writer, const std::vector<std::string>& p_tags,
             const std::vector<TaggedAssetDesc>& p_assets);

// The language chunk: the keys and, per language, its name, a second text and one text per key.
struct LanguageDesc {
  std::string name;
  std::string second;
  std::vector<std::string> texts;  // one per key
};
void AddLanguages(WadWriter& p_writer, const std::vector<std::string>& p_keys,
                  const std::vector<LanguageDesc>& p_languages);

// One event of an object. It is written as {u32 subtype, action list {u32 1, u32 offset of an
// action record}}; the action record holds the code index (-1: no code) at byte 32.
struct EventDesc {
  world::EventKind type = world::EventKind::Create;
  uint32_t subtype = 0;
  int32_t code_index = -1;
};

// One object definition. Booleans are written as u32 0 or 1.
struct ObjectDesc {
  std::optional<std::string> name;
  int32_t sprite = -1;  // as stored: bit 31 may be set as a marker
  bool visible = true;
  bool managed = false;
  bool solid = false;
  int32_t depth = 0;
  bool persistent = false;
  int32_t parent = -1;
  int32_t mask = -1;
  // Physics block (format version 6 on).
  bool uses_physics = false;
  bool sensor = false;
  int32_t collision_shape = 0;
  float density = 0.0f;
  float restitution = 0.0f;
  int32_t collision_group = 0;
  float linear_damping = 0.0f;
  float angular_damping = 0.0f;
  float friction = 0.2f;   // format version 9 on
  bool awake = true;       // format version 9 on
  bool kinematic = false;  // format version 9 on
  std::vector<std::pair<float, float>> points;
  std::vector<EventDesc> events;
};
void AddObjects(WadWriter& p_writer, const std::vector<std::optional<ObjectDesc>>& p_slots);

// The room record: 100 bytes of u32 fields (92 before record version 2, 96 at version 2), then
// its lists. Every list is a u32 count followed by that many u32 values: offsets of records for
// views and instances, instance ids for the creation order, zeros for the legacy background and
// tile lists. The layer list (record version 2 on) is laid out as Wad_Layers.h says; the
// sequence list (version 3 on) holds sequence indices. The u32 at 36 holds the flags in its low half and
// the record version in its high half.
inline constexpr uint32_t kRoomRecordSize = 100;
inline constexpr uint32_t kRoomViewRecordSize = 56;
inline constexpr uint32_t kRoomInstanceRecordSize = 48;
inline constexpr uint16_t kRoomRecordVersion = 4;
inline constexpr uint16_t kRoomFlagViewsEnabled = 0x1;
inline constexpr uint16_t kRoomFlagClearViewBackground = 0x2;
inline constexpr uint16_t kRoomFlagKeepDisplayBuffer = 0x4;

// One view: 14 int32 in this order.
struct RoomViewDesc {
  bool visible = false;
  int32_t view_x = 0;
  int32_t view_y = 0;
  int32_t view_width = 640;
  int32_t view_height = 480;
  int32_t port_x = 0;
  int32_t port_y = 0;
  int32_t port_width = 640;
  int32_t port_height = 480;
  int32_t border_x = 32;
  int32_t border_y = 32;
  int32_t speed_x = -1;
  int32_t speed_y = -1;
  int32_t object = -1;
};

// One instance record (48 bytes); the colour holds the blend in its low 24 bits and the alpha
// byte on top.
struct RoomInstanceDesc {
  int32_t x = 0;
  int32_t y = 0;
  int32_t object = 0;
  int32_t id = 0;
  int32_t creation_code = -1;
  float xscale = 1.0f;
  float yscale = 1.0f;
  float image_speed = 1.0f;
  int32_t image_index = 0;
  uint32_t colour = 0xFFFFFFFFu;
  float angle = 0.0f;
  int32_t pre_create_code = -1;
};

struct RoomDesc {
  std::string name;
  std::optional<std::string> caption;
  int32_t width = 640;
  int32_t height = 480;
  int32_t speed = 30;
  bool persistent = false;
  int32_t creation_code = -1;
  uint16_t flags = 0;  // kRoomFlag*
  uint16_t version = kRoomRecordVersion;
  uint32_t legacy_backgrounds = 0;  // entries of the legacy background list
  std::vector<RoomViewDesc> views;
  std::vector<RoomInstanceDesc> instances;
  uint32_t legacy_tiles = 0;  // entries of the legacy tile list
  std::vector<int32_t> creation_order;
  std::vector<LayerDesc> layers;
  std::vector<int32_t> sequences;  // indices of the sequences the room plays
  bool physics = false;
  float gravity_x = 0.0f;
  float gravity_y = 10.0f;
  float pixels_to_metres = 0.1f;
};
void AddRooms(WadWriter& p_writer, const std::vector<std::optional<RoomDesc>>& p_slots);

// One path ("PATH"): {name, kind, closed, precision, point count, points as {x, y, speed}}.
struct PathDesc {
  std::string name;
  uint32_t kind = 0;  // 0 straight, 1 smooth
  bool closed = true;
  uint32_t precision = 4;
  std::vector<world::PathPoint> points;
};
void AddPaths(WadWriter& p_writer, const std::vector<std::optional<PathDesc>>& p_slots);

}  // namespace wad
