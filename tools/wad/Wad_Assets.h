#pragma once
// Builders of asset chunks: scripts ("SCPT") and object definitions ("OBJT").
//
// Both chunks are tables of slots: u32 N, then N u32 offsets of records, 0 for an empty slot
// (an empty std::optional here). Records follow the table inside the chunk, each starting at
// a multiple of 4; texts are pooled by the writer. The object record's physics block follows
// the writer's format version (none before 6, without friction, awake and kinematic before 9).

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/wad/Wad_Writer.h"

namespace wad {

// One script: its name and the index of its code (bit 31 is a code-table flag kept as given).
struct ScriptDesc {
  std::string name;
  uint32_t code_index = 0;
};
void AddScripts(WadWriter& p_writer, const std::vector<std::optional<ScriptDesc>>& p_slots);

// Event types, as events are numbered.
inline constexpr uint32_t kEventCreate = 0;
inline constexpr uint32_t kEventDestroy = 1;
inline constexpr uint32_t kEventAlarm = 2;
inline constexpr uint32_t kEventStep = 3;
inline constexpr uint32_t kEventCollision = 4;
inline constexpr uint32_t kEventKeyboard = 5;
inline constexpr uint32_t kEventMouse = 6;
inline constexpr uint32_t kEventOther = 7;
inline constexpr uint32_t kEventDraw = 8;
inline constexpr uint32_t kEventKeyPress = 9;
inline constexpr uint32_t kEventKeyRelease = 10;
inline constexpr uint32_t kEventCleanUp = 12;
inline constexpr uint32_t kEventGesture = 13;
inline constexpr uint32_t kEventPreCreate = 14;
// The event table always has a list for each of these types (empty when unused), more when an
// event of a higher type is given.
inline constexpr uint32_t kEventTypeCount = 15;

// The action record's size and the place of its code index in it.
inline constexpr uint32_t kActionRecordSize = 36;
inline constexpr uint32_t kActionCodeIndexOffset = 32;

// One event of an object. It is written as {u32 subtype, action list {u32 1, u32 offset of an
// action record}}; the action record holds the code index (-1: no code) at byte 32.
struct EventDesc {
  uint32_t type = kEventCreate;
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

}  // namespace wad
