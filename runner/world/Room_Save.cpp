// The records of a saved game's rooms block: instances, views, layers with their background,
// tilemap, sprite and tile elements, and rooms. Every reader works in two modes: checking (read
// and drop, nothing of the game touched) and applying. A count is taken only when the bytes
// left can hold that many entries, so a damaged count cannot make a reader run long.
#include <memory>
#include <string>
#include <vector>

#include "runner/data/Data.h"
#include "runner/script/Script.h"
#include "runner/world/Event_Dispatch.h"
#include "runner/world/Game_Save.h"
#include "runner/world/Instance_Class.h"
#include "runner/world/Object_Class.h"
#include "runner/world/Room_Flow.h"
#include "runner/world/Room_Main.h"
#include "runner/world/Room_Table.h"
#include "runner/world/Spatial_Index.h"
#include "runner/world/World.h"
#include "runner/world/World_Services.h"
#include "runner/world/World_State.h"

namespace world {

namespace {

using data::IBuffer;

// WriteInstanceRecord walks the instance's whole alarm array, while ReadRecord takes exactly this
// many words, so the two lengths must agree or every field after the alarms shifts.
constexpr int32_t kSavedAlarmCount = 12;
// The mark says whether the instance is linked into a layer right now, which a number from an
// earlier run cannot know; ApplyRecord therefore masks it out of the saved flags.
constexpr uint32_t kKeptFlags = kInstanceOnLayer;  // never taken from a record
constexpr char kNoText = '\x04';                   // what a missing text is written as

// --- Texts and counts -------------------------------------------------------------------------

// An optional text: none is written as the one-byte text 0x04.
void WriteOptionalText(IBuffer& r_buffer, const std::optional<std::string>& p_text) {
  // A null pointer stands for no text, so a present but empty text stays distinct from none when
  // it is read back.
  r_buffer.WriteString(p_text ? p_text->c_str() : nullptr);
}

// Both bytes are compared: a longer text that merely begins with 0x04 is kept, while a text of
// exactly that one byte reads back as none. The buffer hands out a string the caller owns, hence
// the MemFree once it has been copied into the result.
std::optional<std::string> ReadOptionalText(IBuffer& r_buffer) {
  char* text = r_buffer.ReadString();
  if (!text) return std::nullopt;
  std::optional<std::string> result;
  if (!(text[0] == kNoText && text[1] == '\0')) result = text;
  script::MemFree(text);
  return result;
}

// A count of entries of at least p_entry_bytes each that the bytes left can hold; -1 otherwise.
int32_t ReadCount(IBuffer& r_buffer, int32_t p_entry_bytes) {
  // The entry size passed in must be a lower bound, or valid saves would be refused. With 20 bytes
  // left and 8-byte entries, a count of 2 passes (16 bytes) and 3 gives -1 (24 bytes). The product
  // is taken in 64 bits, so a huge count cannot wrap round to a small one.
  const int32_t count = r_buffer.ReadS32();
  if (r_buffer.Overran() || count < 0) return -1;
  const int64_t left = int64_t(r_buffer.UsedSize()) - int64_t(r_buffer.Tell());
  return int64_t(count) * p_entry_bytes <= left ? count : -1;
}

// A script slot as a saved number: a method value has none.
int32_t ScriptNumber(const script::RValue& p_value) {
  // Layer scripts and effects are script values but the record has only an integer for each, so an
  // object value becomes -1 instead of being converted.
  if (script::IsKind(p_value, script::ValueKind::Object)) return -1;
  return script::RValueToInt32(p_value);
}

// --- Instances ---------------------------------------------------------------------------------

void WriteInstanceVariables(IBuffer& r_buffer, CInstance& r_instance) {
  // An instance with no variable map writes a bare 0. The count goes out before the entries, so
  // ForEach must visit exactly Used() cells; ReadRecord relies on it to find the start of the next
  // record.
  script::VariableMap* variables = r_instance.Variables();
  r_buffer.WriteS32(variables ? int32_t(variables->Used()) : 0);
  if (!variables) return;
  variables->ForEach([&](int32_t p_slot, script::RValue*& p_cell) {
    r_buffer.WriteS32(p_slot);
    script::RValueWriteToBuffer(p_cell, &r_buffer);
  });
}

// The float fields of the record between the depth and the persistent flag, in record order: x
// and y (kept in the instance's record, read and written by name), then these.
constexpr size_t kPositionFieldCount = 2;
// The order here is the record's order, used by writer and reader alike. After x and y at
// motion[0] and motion[1], xstart lands at motion[2] and bbox_bottom at motion[16]; moving an
// entry changes what existing saves mean.
constexpr float CInstance::*kMotionFields[] = {
    &CInstance::xstart,     &CInstance::ystart,   &CInstance::xprevious,   &CInstance::yprevious,
    &CInstance::direction,  &CInstance::speed,    &CInstance::friction,    &CInstance::gravity_direction,
    &CInstance::gravity,    &CInstance::hspeed,   &CInstance::vspeed,      &CInstance::bbox_left,
    &CInstance::bbox_right, &CInstance::bbox_top, &CInstance::bbox_bottom,
};
// Two position fields and the 15 in the table make 17 floats.
constexpr size_t kMotionFieldCount = kPositionFieldCount + std::size(kMotionFields);

// A record as read, before any of it reaches an instance.
struct InstanceRecord {
  // Holds everything by value so that ReadRecord can fail at any point without an instance having
  // been changed.
  int32_t id = 0;
  uint32_t flags = 0;
  int32_t object_index = 0;
  int32_t sprite_index = 0;
  float image[6] = {};  // index, speed, x scale, y scale, angle, alpha
  uint32_t blend = 0;
  int32_t mask_index = -1;
  float depth = 0;
  // Slots 0 and 1 are x and y; the rest follow kMotionFields, offset by kPositionFieldCount.
  float motion[kMotionFieldCount] = {};
  bool persistent = false;
  bool visible = false;
  int32_t alarms[kSavedAlarmCount] = {};
  // Empty when the record's path word was 0, in which case ApplyRecord calls none of the path and
  // timeline setters.
  std::optional<PathState> path;
  int32_t layer = -1;
  // Pairs of variable slot and value. The record owns the values until its destructor frees them.
  std::vector<std::pair<int32_t, script::RValue>> variables;

  // Copying is barred because the destructor frees the values by hand, and two records could then
  // free the same ones.
  InstanceRecord() = default;
  InstanceRecord(const InstanceRecord&) = delete;
  InstanceRecord& operator=(const InstanceRecord&) = delete;
  // Runs after a failed read as well as after a successful one, so values already read are
  // released when the buffer ends in the middle of the variables.
  ~InstanceRecord() {
    for (auto& variable : variables) script::RValueFree(&variable.second);
  }
};

// Must take the fields in the order WritePath puts them: 13 words, or 52 bytes. The timeline state
// travels in the same block, so an instance with a timeline but no path still needs it.
PathState ReadPath(IBuffer& r_buffer) {
  PathState path;
  path.path_index = r_buffer.ReadS32();
  for (float* value : {&path.path_position, &path.path_positionprevious, &path.path_speed, &path.path_scale,
                       &path.path_orientation})
    *value = r_buffer.ReadF32();
  path.path_endaction = r_buffer.ReadS32();
  path.path_origin_x = r_buffer.ReadF32();
  path.path_origin_y = r_buffer.ReadF32();
  path.timeline_index = r_buffer.ReadS32();
  for (float* value : {&path.timeline_previous, &path.timeline_position, &path.timeline_speed})
    *value = r_buffer.ReadF32();
  return path;
}

// Written only when the instance has a path state; the word before it in the record tells the
// reader whether to expect it.
void WritePath(IBuffer& r_buffer, const PathState& p_path) {
  r_buffer.WriteS32(p_path.path_index);
  for (float value : {p_path.path_position, p_path.path_positionprevious, p_path.path_speed,
                      p_path.path_scale, p_path.path_orientation})
    r_buffer.WriteF32(value);
  r_buffer.WriteS32(p_path.path_endaction);
  r_buffer.WriteF32(p_path.path_origin_x);
  r_buffer.WriteF32(p_path.path_origin_y);
  r_buffer.WriteS32(p_path.timeline_index);
  for (float value : {p_path.timeline_previous, p_path.timeline_position, p_path.timeline_speed})
    r_buffer.WriteF32(value);
}

// The fixed fields are read without checks between them; the overrun state is tested by ReadCount
// before the variables and once more at the end. False therefore means that nothing in r_record
// may be used.
bool ReadRecord(IBuffer& r_buffer, InstanceRecord& r_record) {
  r_record.id = r_buffer.ReadS32();
  r_record.flags = r_buffer.ReadU32();
  r_record.object_index = r_buffer.ReadS32();
  r_record.sprite_index = r_buffer.ReadS32();
  for (float& value : r_record.image) value = r_buffer.ReadF32();
  r_record.blend = r_buffer.ReadU32();
  r_record.mask_index = r_buffer.ReadS32();
  r_record.depth = r_buffer.ReadF32();
  for (float& value : r_record.motion) value = r_buffer.ReadF32();
  r_record.persistent = r_buffer.ReadS32() != 0;
  r_record.visible = r_buffer.ReadS32() != 0;
  for (int32_t& alarm : r_record.alarms) alarm = r_buffer.ReadS32();
  // The block is optional, so its 13 words are not part of the smallest record size that
  // ReadSavedInstances counts with.
  if (r_buffer.ReadS32() != 0) r_record.path = ReadPath(r_buffer);
  r_record.layer = r_buffer.ReadS32();
  // An entry takes at least 8 bytes: a slot number and the start of a value. Values vary in
  // length, so the count alone does not prove that all of them fit, and the loop tests for an
  // overrun as well.
  const int32_t count = ReadCount(r_buffer, 8);
  if (count < 0) return false;
  for (int32_t i = 0; i < count && !r_buffer.Overran(); ++i) {
    const int32_t slot = r_buffer.ReadS32();
    // The value is entered in the vector and made undefined before it is read in place, so the
    // destructor finds a proper value to free even if the read is cut short.
    r_record.variables.emplace_back(slot, script::RValue{});
    script::RValueInitUndefined(&r_record.variables.back().second);
    script::RValueReadFromBuffer(&r_record.variables.back().second, &r_buffer);
  }
  return !r_buffer.Overran();
}

// The record into the instance, in the record's order: the object re-applies its defaults, then
// the saved fields overwrite them (the box taken as saved, the layer mark kept as it is).
void ApplyRecord(const InstanceRecord& p_record, CInstance& r_instance, bool p_add_to_object_list) {
  r_instance.id = p_record.id;
  // All bits come from the record except the kept one, which comes from the instance: a record
  // saved on a layer, applied to an instance on none, leaves the mark clear.
  r_instance.flags = (p_record.flags & ~kKeptFlags) | (r_instance.flags & kKeptFlags);
  // Has to come before the sprite, image, mask and motion fields, as the object's defaults would
  // otherwise replace the saved values. A deactivated instance stays out of its object's list even
  // when the caller asks for it to join.
  r_instance.SetObjectIndex(p_record.object_index,
                            p_add_to_object_list && !(p_record.flags & kInstanceDeactivated));
  r_instance.last_frame_count = -1;
  r_instance.sprite_index = p_record.sprite_index;
  float* image[] = {&r_instance.image_index,  &r_instance.image_speed, &r_instance.image_xscale,
                    &r_instance.image_yscale, &r_instance.image_angle, &r_instance.image_alpha};
  for (size_t i = 0; i < std::size(image); ++i) *image[i] = p_record.image[i];
  r_instance.image_blend = p_record.blend;
  r_instance.mask_index = p_record.mask_index;
  r_instance.depth = p_record.depth;
  r_instance.x = p_record.motion[0];
  r_instance.y = p_record.motion[1];
  for (size_t i = 0; i < std::size(kMotionFields); ++i)
    r_instance.*kMotionFields[i] = p_record.motion[kPositionFieldCount + i];
  // The four sides were just set from the record, so the box counts as computed. MakeCurrent
  // invalidates it again for the current room; in other rooms the saved box stands.
  r_instance.flags &= ~kInstanceBBoxDirty;
  // Persistent and visible are also bits of the flags word, but the record carries each as a word
  // of its own, and those words win.
  SetInstanceFlag(r_instance.flags, kInstancePersistent, p_record.persistent);
  SetInstanceFlag(r_instance.flags, kInstanceVisible, p_record.visible);
  for (int32_t i = 0; i < kSavedAlarmCount; ++i) r_instance.alarm[i] = p_record.alarms[i];
  if (p_record.path) {
    const PathState& path = *p_record.path;
    r_instance.SetPathIndex(path.path_index);
    r_instance.SetPathPosition(path.path_position);
    r_instance.SetPathPositionPrevious(path.path_positionprevious);
    r_instance.SetPathSpeed(path.path_speed);
    r_instance.SetPathScale(path.path_scale);
    r_instance.SetPathOrientation(path.path_orientation);
    r_instance.SetPathEndAction(path.path_endaction);
    r_instance.SetPathOriginX(path.path_origin_x);
    r_instance.SetPathOriginY(path.path_origin_y);
    r_instance.SetTimelineIndex(path.timeline_index);
    r_instance.SetTimelinePreviousPosition(path.timeline_previous);
    r_instance.SetTimelinePosition(path.timeline_position);
    r_instance.SetTimelineSpeed(path.timeline_speed);
  }
  // Only the layer's id is recorded here; this function does not link the instance into that
  // layer.
  r_instance.layer = p_record.layer;
  // Has to be in place before the first assignment, so that the values are stored with this
  // instance as the context.
  script::GcContextScope context(&r_instance);
  // Each value is assigned to the slot number it was saved under, created if need be. The loop
  // removes nothing, so a variable the instance already has and the record lacks keeps its value.
  for (const auto& [slot, value] : p_record.variables)
    script::RValueAssign(r_instance.GetOrCreateMapVariable(slot), &value);
}

}  // namespace

// The record has no field tags and no length, so ReadRecord must take the same fields in the same
// order. The instance is not const because a stale box is recomputed first: ApplyRecord marks the
// saved box as valid and would otherwise bring back old sides.
void WriteInstanceRecord(IBuffer& r_buffer, CInstance& r_instance) {
  // The saved box is the current one.
  if (r_instance.flags & kInstanceBBoxDirty) r_instance.ComputeBoundingBox(true);
  r_buffer.WriteS32(r_instance.id);
  r_buffer.WriteU32(r_instance.flags);
  r_buffer.WriteS32(r_instance.object_index);
  r_buffer.WriteS32(r_instance.sprite_index);
  for (float value : {r_instance.image_index, r_instance.image_speed, r_instance.image_xscale,
                      r_instance.image_yscale, r_instance.image_angle, r_instance.image_alpha})
    r_buffer.WriteF32(value);
  r_buffer.WriteU32(r_instance.image_blend);
  r_buffer.WriteS32(r_instance.mask_index);
  r_buffer.WriteF32(r_instance.depth);
  r_buffer.WriteF32(r_instance.x);
  r_buffer.WriteF32(r_instance.y);
  for (float CInstance::*field : kMotionFields) r_buffer.WriteF32(r_instance.*field);
  r_buffer.WriteS32((r_instance.flags & kInstancePersistent) ? 1 : 0);
  r_buffer.WriteS32((r_instance.flags & kInstanceVisible) ? 1 : 0);
  for (int32_t alarm : r_instance.alarm) r_buffer.WriteS32(alarm);
  // Tells the reader whether the path block follows; without this word it could not tell the block
  // from the layer id.
  r_buffer.WriteS32(r_instance.path_state ? 1 : 0);
  if (r_instance.path_state) WritePath(r_buffer, *r_instance.path_state);
  r_buffer.WriteS32(r_instance.layer);
  WriteInstanceVariables(r_buffer, r_instance);
}

// Reads the whole record before applying any of it, so false leaves p_instance as it was. A null
// p_instance only moves the buffer past the record and checks that it is complete.
bool ReadInstanceRecord(IBuffer& r_buffer, CInstance* p_instance, bool p_add_to_object_list) {
  InstanceRecord record;
  if (!ReadRecord(r_buffer, record)) return false;
  if (p_instance) ApplyRecord(record, *p_instance, p_add_to_object_list);
  return true;
}

// --- Views and layers ------------------------------------------------------------------------------

namespace {

// Position and size are floats but are saved as whole numbers, truncated towards zero: a view_x of
// 10.75 comes back as 10, and -0.5 as 0. The angle keeps its fraction. A view takes 17 words.
void WriteView(IBuffer& r_buffer, const RoomView& p_view) {
  r_buffer.WriteS32(p_view.visible ? 1 : 0);
  for (float value : {p_view.view_x, p_view.view_y, p_view.view_width, p_view.view_height})
    r_buffer.WriteS32(script::TruncateToInt32(value));
  for (int32_t value : {p_view.port_x, p_view.port_y, p_view.port_width, p_view.port_height})
    r_buffer.WriteS32(value);
  r_buffer.WriteF32(p_view.angle);
  for (int32_t value : {p_view.border_x, p_view.border_y, p_view.speed_x, p_view.speed_y,
                        p_view.object_followed, p_view.surface_id, p_view.camera_id})
    r_buffer.WriteS32(value);
}

// Mirrors WriteView, including the integer form of the four position and size fields. It tests
// nothing itself; ReadSavedRoomRecord checks for an overrun after all eight views.
RoomView ReadView(IBuffer& r_buffer) {
  RoomView view;
  view.visible = r_buffer.ReadS32() != 0;
  for (float* value : {&view.view_x, &view.view_y, &view.view_width, &view.view_height})
    *value = float(r_buffer.ReadS32());
  for (int32_t* value : {&view.port_x, &view.port_y, &view.port_width, &view.port_height})
    *value = r_buffer.ReadS32();
  view.angle = r_buffer.ReadF32();
  for (int32_t* value : {&view.border_x, &view.border_y, &view.speed_x, &view.speed_y, &view.object_followed,
                         &view.surface_id, &view.camera_id})
    *value = r_buffer.ReadS32();
  return view;
}

// Collects one kind of element in list order, so its count can be written ahead of the entries.
// The kind test is what makes the static_cast valid. The pointers still belong to the layer and
// hold only while its list is unchanged.
template <typename Element>
std::vector<const Element*> ElementsOf(const CLayer& p_layer) {
  std::vector<const Element*> found;
  for (const CLayerElement* element = p_layer.elements.first; element; element = element->next)
    if (element->kind == Element::kKind) found.push_back(static_cast<const Element*>(element));
  return found;
}

// An element without a background writes the default one, so every entry has the same 13 words and
// the count before the list stays true.
void WriteBackground(IBuffer& r_buffer, const CBackgroundElement& p_element) {
  const CLayerBackground background = p_element.background ? *p_element.background : CLayerBackground{};
  for (int32_t value : {int32_t(background.visible), int32_t(background.foreground), background.sprite_index,
                        int32_t(background.htiled), int32_t(background.vtiled)})
    r_buffer.WriteS32(value);
  r_buffer.WriteF32(background.xscale);
  r_buffer.WriteF32(background.yscale);
  r_buffer.WriteS32(background.stretch ? 1 : 0);
  // Goes through a signed word and is cast back on reading; the 32 bits are unchanged.
  r_buffer.WriteS32(int32_t(background.blend));
  r_buffer.WriteF32(background.alpha);
  r_buffer.WriteF32(background.image_index);
  r_buffer.WriteF32(background.image_speed);
  r_buffer.WriteS32(background.speed_type);
}

CLayerBackground ReadSavedBackground(IBuffer& r_buffer) {
  CLayerBackground background;
  background.visible = r_buffer.ReadS32() != 0;
  background.foreground = r_buffer.ReadS32() != 0;
  background.sprite_index = r_buffer.ReadS32();
  background.htiled = r_buffer.ReadS32() != 0;
  background.vtiled = r_buffer.ReadS32() != 0;
  background.xscale = r_buffer.ReadF32();
  background.yscale = r_buffer.ReadF32();
  background.stretch = r_buffer.ReadS32() != 0;
  background.blend = uint32_t(r_buffer.ReadS32());
  background.alpha = r_buffer.ReadF32();
  background.image_index = r_buffer.ReadF32();
  background.image_speed = r_buffer.ReadF32();
  background.speed_type = r_buffer.ReadS32();
  return background;
}

void WriteTilemap(IBuffer& r_buffer, const CTilemapElement& p_tilemap) {
  r_buffer.WriteS32(p_tilemap.tileset_index);
  r_buffer.WriteString(p_tilemap.name.c_str());
  r_buffer.WriteF32(p_tilemap.x);
  r_buffer.WriteF32(p_tilemap.y);
  r_buffer.WriteS32(p_tilemap.width);
  r_buffer.WriteS32(p_tilemap.height);
  r_buffer.WriteF32(p_tilemap.frame);
  // The number of cells follows from width and height, not from the vector, since the reader works
  // it out the same way. A 4 by 3 map holding 10 cells writes 12 words, the last two 0. A width of
  // 0 or less writes none.
  if (p_tilemap.width > 0)
    for (size_t i = 0; i < size_t(p_tilemap.width) * size_t(std::max(p_tilemap.height, 0)); ++i)
      r_buffer.WriteU32(i < p_tilemap.cells.size() ? p_tilemap.cells[i] : 0);
  r_buffer.WriteU32(p_tilemap.mask);
}

// Into p_tilemap (null: read and drop); false when cut short or the cells cannot fit.
bool ReadSavedTilemap(IBuffer& r_buffer, CTilemapElement* p_tilemap) {
  // Everything is read into a local element first, so p_tilemap is changed only once the whole
  // record has been read.
  CTilemapElement read;
  read.tileset_index = r_buffer.ReadS32();
  std::optional<std::string> name = ReadOptionalText(r_buffer);
  read.name = name.value_or("");
  read.x = r_buffer.ReadF32();
  read.y = r_buffer.ReadF32();
  read.width = r_buffer.ReadS32();
  read.height = r_buffer.ReadS32();
  read.frame = r_buffer.ReadF32();
  // Tested before the cell count is formed: a negative height would give a negative product, which
  // would pass the size test below.
  if (r_buffer.Overran() || read.height < 0) return false;
  if (read.width > 0) {
    // Up to 2^62 cells: compared with the words left rather than scaled to bytes.
    const int64_t cells = int64_t(read.width) * read.height;
    // With 50 bytes left, 50 / 4 allows 12 cells and refuses 13. The test must stay ahead of the
    // resize, which it limits to what the buffer really holds.
    const int64_t left = int64_t(r_buffer.UsedSize()) - int64_t(r_buffer.Tell());
    if (left < 0 || cells > left / 4) return false;
    read.cells.resize(size_t(cells));
    for (uint32_t& cell : read.cells) cell = r_buffer.ReadU32();
  }
  read.mask = r_buffer.ReadU32();
  if (r_buffer.Overran()) return false;
  if (p_tilemap) {
    p_tilemap->tileset_index = read.tileset_index;
    p_tilemap->name = read.name;
    p_tilemap->x = read.x;
    p_tilemap->y = read.y;
    // A width of 0 or less came with no cells, so both sides become 0: a saved -1 by 5 turns into
    // 0 by 0. Width times height thus always equals the number of cells.
    p_tilemap->width = std::max(read.width, 0);
    p_tilemap->height = read.width > 0 ? read.height : 0;
    p_tilemap->frame = read.frame;
    p_tilemap->cells = std::move(read.cells);
    p_tilemap->mask = read.mask;
  }
  return true;
}

// Ten words, the size ReadSavedLayer passes to ReadCount for sprites; a new field has to be added
// here, in ReadSavedSprite and in that size.
void WriteSprite(IBuffer& r_buffer, const CSpriteElement& p_sprite) {
  r_buffer.WriteS32(p_sprite.sprite_index);
  r_buffer.WriteF32(p_sprite.image_speed);
  r_buffer.WriteS32(p_sprite.speed_type);
  for (float value : {p_sprite.xscale, p_sprite.yscale, p_sprite.angle}) r_buffer.WriteF32(value);
  r_buffer.WriteU32(p_sprite.blend);
  for (float value : {p_sprite.alpha, p_sprite.x, p_sprite.y}) r_buffer.WriteF32(value);
}

// Overwrites only the saved fields; whatever else the element holds stays as it came from the
// pool.
void ReadSavedSprite(IBuffer& r_buffer, CSpriteElement& r_sprite) {
  r_sprite.sprite_index = r_buffer.ReadS32();
  r_sprite.image_speed = r_buffer.ReadF32();
  r_sprite.speed_type = r_buffer.ReadS32();
  for (float* value : {&r_sprite.xscale, &r_sprite.yscale, &r_sprite.angle}) *value = r_buffer.ReadF32();
  r_sprite.blend = r_buffer.ReadU32();
  for (float* value : {&r_sprite.alpha, &r_sprite.x, &r_sprite.y}) *value = r_buffer.ReadF32();
}

// Thirteen words, counting the constant 0 in the middle, which holds its place in the format.
void WriteTile(IBuffer& r_buffer, const CTileElement& p_tile) {
  r_buffer.WriteS32(p_tile.visible ? 1 : 0);
  r_buffer.WriteS32(p_tile.sprite_index);
  r_buffer.WriteF32(p_tile.x);
  r_buffer.WriteF32(p_tile.y);
  r_buffer.WriteS32(p_tile.width);
  r_buffer.WriteS32(p_tile.height);
  r_buffer.WriteF32(p_tile.xscale);
  r_buffer.WriteF32(p_tile.yscale);
  r_buffer.WriteF32(0);  // a field tiles here do not have
  r_buffer.WriteU32(p_tile.blend);
  r_buffer.WriteF32(p_tile.alpha);
  r_buffer.WriteS32(p_tile.left);
  r_buffer.WriteS32(p_tile.top);
}

// The float read and dropped after the scales is WriteTile's constant 0. Without that read, blend
// and every later field would be taken four bytes too early.
void ReadSavedTile(IBuffer& r_buffer, CTileElement& r_tile) {
  r_tile.visible = r_buffer.ReadS32() != 0;
  r_tile.sprite_index = r_buffer.ReadS32();
  r_tile.x = r_buffer.ReadF32();
  r_tile.y = r_buffer.ReadF32();
  r_tile.width = r_buffer.ReadS32();
  r_tile.height = r_buffer.ReadS32();
  r_tile.xscale = r_buffer.ReadF32();
  r_tile.yscale = r_buffer.ReadF32();
  (void)r_buffer.ReadF32();
  r_tile.blend = r_buffer.ReadU32();
  r_tile.alpha = r_buffer.ReadF32();
  r_tile.left = r_buffer.ReadS32();
  r_tile.top = r_buffer.ReadS32();
}

// Four element kinds are written, each as a count and its entries. Order is kept within a kind but
// not between kinds, and element ids are not written. Instances are not among them: they have
// records of their own, which name their layer by id.
void WriteLayer(IBuffer& r_buffer, const CLayer& p_layer) {
  r_buffer.WriteS32(p_layer.id);
  // An empty name is written as no text, and ReadSavedLayer turns that back into an empty name.
  r_buffer.WriteString(p_layer.name.empty() ? nullptr : p_layer.name.c_str());
  r_buffer.WriteS32(p_layer.depth);
  for (float value : {p_layer.x_offset, p_layer.y_offset, p_layer.hspeed, p_layer.vspeed})
    r_buffer.WriteF32(value);
  r_buffer.WriteS32(p_layer.visible ? 1 : 0);
  r_buffer.WriteS32(p_layer.dynamic ? 1 : 0);
  r_buffer.WriteS32(ScriptNumber(p_layer.begin_script));
  r_buffer.WriteS32(ScriptNumber(p_layer.end_script));
  // Effects are not carried: a struct or undefined is written as none.
  const bool plain_effect =
      !script::IsUndefined(p_layer.effect) && !script::IsKind(p_layer.effect, script::ValueKind::Object);
  // The reader sets an effect only for a number of 0 or more, so -1 leaves the layer's effect as
  // it was taken from the pool.
  r_buffer.WriteS32(plain_effect ? script::RValueToInt32(p_layer.effect) : -1);
  r_buffer.WriteS32(p_layer.shader);
  const auto backgrounds = ElementsOf<CBackgroundElement>(p_layer);
  r_buffer.WriteS32(int32_t(backgrounds.size()));
  for (const CBackgroundElement* element : backgrounds) WriteBackground(r_buffer, *element);
  const auto tilemaps = ElementsOf<CTilemapElement>(p_layer);
  r_buffer.WriteS32(int32_t(tilemaps.size()));
  for (const CTilemapElement* element : tilemaps) WriteTilemap(r_buffer, *element);
  const auto sprites = ElementsOf<CSpriteElement>(p_layer);
  r_buffer.WriteS32(int32_t(sprites.size()));
  for (const CSpriteElement* element : sprites) WriteSprite(r_buffer, *element);
  const auto tiles = ElementsOf<CTileElement>(p_layer);
  r_buffer.WriteS32(int32_t(tiles.size()));
  for (const CTileElement* element : tiles) WriteTile(r_buffer, *element);
}

// A saved element of p_kind joins the layer with a new id; without a layer it is dropped.
template <typename Element>
Element* NewElement(CRoom* p_room, CLayer* p_layer) {
  // Null tells the caller that it is only checking; it must still read the entry's bytes. The id
  // is given before InsertElement because that registers the element in the room's maps. Appending
  // keeps the saved order within the layer.
  if (!p_layer) return nullptr;
  auto* element = TakeElement<Element>();
  element->id = TakeElementId();
  CRoom::InsertElement(p_room, p_layer, element, true);
  return element;
}

// Reads a layer record; with p_room the layer joins it under its saved id. False when the record
// does not read whole (a layer already joined stays, with the elements read so far).
bool ReadSavedLayer(IBuffer& r_buffer, CRoom* p_room) {
  // The header is read into locals in both modes, and a layer is taken from the pool only after
  // the overrun test, so a header that is cut short leaves nothing behind in the room.
  const int32_t id = r_buffer.ReadS32();
  const std::optional<std::string> name = ReadOptionalText(r_buffer);
  const int32_t depth = r_buffer.ReadS32();
  float offsets[4];
  for (float& value : offsets) value = r_buffer.ReadF32();
  const bool visible = r_buffer.ReadS32() != 0, dynamic = r_buffer.ReadS32() != 0;
  const int32_t begin_script = r_buffer.ReadS32(), end_script = r_buffer.ReadS32();
  const int32_t effect = r_buffer.ReadS32(), shader = r_buffer.ReadS32();
  if (r_buffer.Overran()) return false;
  CLayer* layer = nullptr;
  if (p_room) {
    layer = detail::Pools().layers.Take();
    // The saved id is kept, unlike those of elements, because instance records refer to their
    // layer by it.
    layer->id = id;
    layer->name = name.value_or("");
    layer->depth = depth;
    layer->x_offset = offsets[0];
    layer->y_offset = offsets[1];
    layer->hspeed = offsets[2];
    layer->vspeed = offsets[3];
    layer->visible = visible;
    layer->dynamic = dynamic;
    script::RValueSetReal(&layer->begin_script, begin_script);
    script::RValueSetReal(&layer->end_script, end_script);
    // Layer scripts run as the runner's own instance; the draw passes look for it.
    if (layer->HasBeginScript() || layer->HasEndScript()) EnsureLayerScriptInstance();
    if (effect >= 0) script::RValueSetReal(&layer->effect, effect);
    layer->shader = shader;
    // Depth must be set by now, as it decides the place in the list. The layer joins the room
    // before its elements are read, since InsertElement needs both.
    detail::PlaceLayerByDepth(p_room, layer);
  }
  // Each entry is 13 words of fixed size, so an accepted count proves that every background can be
  // read, and the loop needs no overrun test. The same holds for sprites and tiles.
  int32_t count = ReadCount(r_buffer, 13 * 4);
  if (count < 0) return false;
  for (int32_t i = 0; i < count; ++i) {
    // Read outside the test below, because the bytes have to be consumed even when there is no
    // layer to put the background in.
    CLayerBackground background = ReadSavedBackground(r_buffer);
    if (auto* element = NewElement<CBackgroundElement>(p_room, layer))
      element->background = std::make_unique<CLayerBackground>(background);
  }
  // Seven words are the fixed part of a tilemap; its name and cells come on top, so an accepted
  // count can still fail inside ReadSavedTilemap.
  if ((count = ReadCount(r_buffer, 7 * 4)) < 0) return false;
  for (int32_t i = 0; i < count; ++i) {
    CTilemapElement* element = NewElement<CTilemapElement>(p_room, layer);
    if (!ReadSavedTilemap(r_buffer, element)) return false;
  }
  if ((count = ReadCount(r_buffer, 10 * 4)) < 0) return false;
  for (int32_t i = 0; i < count; ++i) {
    // Takes the fields when no layer is being built, so one reader serves both modes.
    CSpriteElement dropped;
    CSpriteElement* element = NewElement<CSpriteElement>(p_room, layer);
    ReadSavedSprite(r_buffer, element ? *element : dropped);
  }
  if ((count = ReadCount(r_buffer, 13 * 4)) < 0) return false;
  for (int32_t i = 0; i < count; ++i) {
    CTileElement dropped;
    CTileElement* element = NewElement<CTileElement>(p_room, layer);
    ReadSavedTile(r_buffer, element ? *element : dropped);
  }
  return !r_buffer.Overran();
}

}  // namespace

// --- Rooms -----------------------------------------------------------------------------------------

namespace {

// An active instance of a room that is not current is left out of sleeping_instances if it carries
// any one of these marks.
constexpr uint32_t kAwayFromSleep = kInstanceNotLive | kInstancePersistent | kInstanceOnNonRoomLayer;
// The least a saved room record takes: its fixed fields, eight views and three counts.
constexpr int32_t kRoomRecordBytes = 4 * (6 + 8 * 16 + 3);
// The least an instance record takes.
constexpr int32_t kInstanceRecordBytes = 4 * 47;

// The reader expects exactly as many records as the count says, so this depends on the list's
// count matching its links.
void WriteInstances(IBuffer& r_buffer, const RoomInstanceList& p_list) {
  r_buffer.WriteS32(p_list.count);
  for (CInstance* instance = p_list.first; instance; instance = instance->room_list_next)
    WriteInstanceRecord(r_buffer, *instance);
}

// The room's index and name are not written: the reader takes them from the slot's position. Nor
// is there a field for a physics world, which is why a room with one is reported as an error.
void WriteRoomRecord(IBuffer& r_buffer, CRoom& r_room) {
  if (r_room.physics_world)
    script::ReportRuntimeError("ERROR: game_save unavailable for rooms using physics");
  WriteOptionalText(r_buffer, r_room.caption);
  for (int32_t value : {r_room.width, r_room.height, r_room.speed, int32_t(r_room.persistent)})
    r_buffer.WriteS32(value);
  WriteOptionalText(r_buffer, r_room.creation_code_name);
  r_buffer.WriteS32(r_room.views_enabled ? 1 : 0);
  for (const RoomView& view : r_room.views) WriteView(r_buffer, view);
  r_buffer.WriteS32(r_room.layer_state.layers.count);
  for (const CLayer* layer = r_room.layer_state.layers.first; layer; layer = layer->next)
    WriteLayer(r_buffer, *layer);
  // Nothing in the record names the two lists, so their order tells them apart: active first, then
  // deactivated.
  WriteInstances(r_buffer, r_room.active);
  WriteInstances(r_buffer, r_room.deactivated);
}

// Reads one list of instance records; with p_room each becomes an instance of its list (the
// deactivated list with p_deactivated). Only the current room's instances join their objects.
bool ReadSavedInstances(IBuffer& r_buffer, CRoom* p_room, bool p_current, bool p_deactivated) {
  // At 188 bytes for the smallest record, 400 bytes left accept a count of 2 (376 bytes) and
  // refuse 3 (564 bytes). Variables and paths add to that, so each record is still checked as it
  // is read.
  const int32_t count = ReadCount(r_buffer, kInstanceRecordBytes);
  if (count < 0) return false;
  for (int32_t i = 0; i < count; ++i) {
    if (!p_room) {
      if (!ReadInstanceRecord(r_buffer, nullptr, false)) return false;
      continue;
    }
    // Starts with id 0 and no object; ApplyRecord supplies both. It goes into the object container
    // before the read, so a failed read has to take it out again. It is in no room list at that
    // point and needs no unlinking.
    auto* instance = new CInstance(0, 0, 0, -1, false);
    script::AddToObjectContainer(instance);
    if (!ReadInstanceRecord(r_buffer, instance, p_current)) {
      script::RemoveFromObjectContainer(instance);
      return false;
    }
    // The list being read decides the flag, whatever the record's flags said, because later
    // removal uses the flag to pick the list to unlink from.
    if (p_deactivated) {
      instance->flags |= kInstanceInDeactivatedList;
      p_room->deactivated.Append(instance);
    } else {
      instance->flags &= ~kInstanceInDeactivatedList;
      p_room->active.Append(instance);
      // Instances of a room that is not current were kept out of their objects' lists above. They
      // are noted here so that they can enter those lists and the id map when the room is entered.
      if (!p_current && !(instance->flags & kAwayFromSleep)) p_room->sleeping_instances.push_back(instance);
    }
  }
  return true;
}

// A room record into p_room (null: read and drop).
bool ReadSavedRoomRecord(IBuffer& r_buffer, CRoom* p_room, bool p_current) {
  // Room fields go into locals first and reach the room only after the overrun test. Layers and
  // instances are added as they are read, so a later failure leaves the room partly filled.
  std::optional<std::string> caption = ReadOptionalText(r_buffer);
  int32_t sizes[4];
  for (int32_t& value : sizes) value = r_buffer.ReadS32();
  std::optional<std::string> code_name = ReadOptionalText(r_buffer);
  const bool views_enabled = r_buffer.ReadS32() != 0;
  std::array<RoomView, kRoomViewCount> views;
  for (RoomView& view : views) view = ReadView(r_buffer);
  if (r_buffer.Overran()) return false;
  if (p_room) {
    p_room->caption = std::move(caption);
    p_room->width = sizes[0];
    p_room->height = sizes[1];
    p_room->speed = sizes[2];
    p_room->persistent = sizes[3] != 0;
    p_room->creation_code_name = std::move(code_name);
    p_room->views_enabled = views_enabled;
    p_room->views = views;
  }
  // Every layer takes at least 56 bytes by this measure; its elements are counted separately
  // inside ReadSavedLayer.
  const int32_t layers = ReadCount(r_buffer, 4 * 14);
  if (layers < 0) return false;
  for (int32_t i = 0; i < layers; ++i)
    if (!ReadSavedLayer(r_buffer, p_room)) return false;
  // The second list starts where the first ends, so it is read only if the first succeeded.
  return ReadSavedInstances(r_buffer, p_room, p_current, false) &&
         ReadSavedInstances(r_buffer, p_room, p_current, true);
}

// The room read for slot p_index becomes the current room: its instances enter the id map with
// fresh boxes, its layers start and the spatial index is rebuilt.
void MakeCurrent(detail::RoomFlowState& r_flow, CRoom& r_room, int32_t p_index) {
  // The flow state and the current room are set before the layers start and the index is rebuilt,
  // since those steps work on the room being run.
  r_flow.current_index = p_index;
  r_flow.room_started = true;
  script::GetErrorContext().room_index = p_index;
  SetCurrentRoom(&r_room);
  SetCurrentRoomPersistent(r_room.persistent);
  for (RoomInstanceList* list : {&r_room.active, &r_room.deactivated})
    for (CInstance* instance = list->first; instance; instance = instance->room_list_next) {
      // An id already in the map keeps its instance, so of two records with the same id only the
      // first is found by it.
      if (!FindInstanceById(instance->id)) RegisterInstanceId(instance);
      // Inherited collisions have to be settled before the index is rebuilt; AddInstance keeps the
      // same order. An instance without an object is passed over.
      if (CObjectDef* object = instance->object) InheritAncestorCollisions(*object);
      instance->InvalidateBBox();
    }
  ViewCameras().StartRoom();
  CRoom::StartLayers(&r_room);
  // Comes last, when both lists, the objects' collisions and the invalidated boxes are in their
  // final state.
  RebuildSpatialIndex(true);
}

}  // namespace

// Slots are written by position, empty ones as a single 0. With three slots and only the second in
// use, the block holds 0, then 1 and a record, then 0. The two id counters go first, so ids handed
// out after loading carry on from the saved game's.
void WriteRoomsBlock(IBuffer& r_buffer) {
  detail::RoomFlowState& flow = World::State().flow;
  r_buffer.WriteS32(int32_t(flow.live.size()));
  r_buffer.WriteS32(InstanceIdCounter());
  r_buffer.WriteS32(TileIdCounter());
  for (std::unique_ptr<CRoom>& room : flow.live) {
    r_buffer.WriteS32(room ? 1 : 0);
    if (room) WriteRoomRecord(r_buffer, *room);
  }
}

// Checking and applying share one path: without p_apply no room is made and every reader gets
// null. Applying frees the live rooms before the first record is read, so a false result then
// leaves the old rooms gone; a checking pass beforehand shows whether the block reads whole.
bool ReadRoomsBlock(IBuffer& r_buffer, int32_t p_current_room, bool p_apply) {
  const int32_t slots = ReadCount(r_buffer, 4);
  const int32_t instance_counter = r_buffer.ReadS32(), tile_counter = r_buffer.ReadS32();
  // More live rooms than the game has rooms: a save of another game.
  if (slots < 0 || slots > RoomCount() || r_buffer.Overran()) return false;
  detail::RoomFlowState& flow = World::State().flow;
  if (p_apply) {
    // The old rooms go before the slots are resized, so that the loop below fills slots that hold
    // nothing from the previous game.
    FreeLiveRooms();
    SetInstanceIdCounter(instance_counter);
    SetTileIdCounter(tile_counter);
    flow.live.resize(size_t(slots));
  }
  bool current_saved = false;
  for (int32_t slot = 0; slot < slots; ++slot) {
    const int32_t present = r_buffer.ReadS32();
    // A slot marked present needs at least 4 * (6 + 8 * 16 + 3) = 548 bytes left, which is tested
    // before a room is made for it. Real records are longer, and the readers check those further
    // bytes.
    if (r_buffer.Overran() ||
        (present != 0 && int64_t(r_buffer.UsedSize()) - int64_t(r_buffer.Tell()) < kRoomRecordBytes))
      return false;
    if (present == 0) continue;
    // Becomes true only if the loop reaches the current room's slot and finds it present. A
    // p_current_room that is negative or past the last slot never matches, so the index used for
    // MakeCurrent is valid.
    current_saved = current_saved || slot == p_current_room;
    CRoom* room = nullptr;
    if (p_apply) {
      flow.live[size_t(slot)] = std::make_unique<CRoom>();
      room = flow.live[size_t(slot)].get();
      room->index = slot;
      room->name = RoomGetName(slot);
    }
    // Only the current room's instances join their objects' lists; those of the other rooms are
    // set aside as sleeping.
    if (!ReadSavedRoomRecord(r_buffer, room, slot == p_current_room)) return false;
  }
  // A saved game whose current room was not saved cannot be played.
  if (!current_saved) return false;
  // Waits until every slot has been read, so no room is made current when a later record fails.
  if (p_apply) MakeCurrent(flow, *flow.live[size_t(p_current_room)], p_current_room);
  return true;
}

}  // namespace world
