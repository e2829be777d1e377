/*
 * Keeps the table of room definitions, the order in which rooms follow one another, and the
 * counters that hand out instance and tile ids, all held in the shared world state. A chunk is
 * first parsed into plain records and only then committed, so a malformed chunk is rejected before
 * the table changes. Lookups go by index or name, and a slot may be empty, so an index in range
 * does not prove that a room exists. Rooms added or copied at run time go at the end, where the
 * room list and the name list must grow together.
 */
#include "runner/world/Room_Table.h"

#include <cstdio>
#include <deque>
#include <memory>

#include "runner/script/Script.h"
#include "runner/world/Room_Flow.h"
#include "runner/world/Room_Record_Bytes.h"
#include "runner/world/World_Services.h"
#include "runner/world/World_State.h"

namespace world {

namespace {

constexpr const char kUndefinedName[] = "<undefined>";
using RoomTable = detail::RoomTableState;

RoomTable& WorldRoomTable() {
  return World::State().room_table;
}

// True for empty slots too; callers that need an actual room must still test the pointer.
bool RoomInRange(int32_t p_index) {
  return p_index >= 0 && size_t(p_index) < WorldRoomTable().rooms.size();
}

// Appends p_room under the name "__newroom<index>"; returns the index.
int32_t AppendRunTimeRoom(std::unique_ptr<CRoom> p_room) {
  RoomTable& table = WorldRoomTable();
  // The index is taken before either list grows, so it is the slot both push_backs fill. With five
  // slots in the table, the new room gets index 5 and the name "__newroom5".
  const auto index = int32_t(table.names.size());
  char name[32];
  std::snprintf(name, sizeof name, "__newroom%d", index);
  p_room->index = index;
  p_room->name = name;
  table.rooms.push_back(std::move(p_room));
  table.names.emplace_back(name);
  return index;
}

// The counter raised by one, wrapping rather than overflowing.
int32_t Raise(int32_t& r_counter) {
  // The addition is done unsigned because signed overflow is undefined: 2147483647 becomes
  // -2147483648.
  r_counter = int32_t(uint32_t(r_counter) + 1u);
  return r_counter;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Module life
// ---------------------------------------------------------------------------------------------

void RoomModuleInit() {
  // Live rooms are released while the definitions still exist. The id counters are not reset here;
  // they keep their values until they are set again.
  FreeLiveRooms();
  RoomTable& table = WorldRoomTable();
  table.rooms.clear();
  table.names.clear();
  table.order.clear();
  SetRoomMadeLive(false);
}

// Goes further than the init it reuses: it also drops the kept layers, clears the current room and
// asks for the vectors' memory back, since clear() alone keeps their capacity.
void RoomModuleFree() {
  RoomModuleInit();
  FreeKeptLayers();
  SetCurrentRoom(nullptr);
  WorldRoomTable().rooms.shrink_to_fit();
  WorldRoomTable().order.shrink_to_fit();
}

bool RoomPrepare() {
  return true;
}

// ---------------------------------------------------------------------------------------------
// Reading
// ---------------------------------------------------------------------------------------------

std::optional<RoomChunk> RoomChunkParse(platform::ByteReader p_payload, platform::ByteReader p_file,
                                        uint8_t p_format_version, std::string* out_error) {
  const uint32_t count = p_payload.U32();
  // The count comes from the file, so it is checked against the payload before it sizes the vector
  // below.
  if (p_payload.Failed() || !p_payload.Fits(count, 4)) {
    char text[96];
    std::snprintf(text, sizeof text, "its %u room offsets do not fit in the chunk", count);
    if (out_error) *out_error = text;
    return std::nullopt;
  }
  RoomChunk chunk;
  chunk.rooms.resize(count);
  uint64_t claimed = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t offset = p_payload.U32();
    // A zero offset marks a slot with no room. The entry stays empty instead of being skipped, so
    // later rooms keep their indices.
    if (offset == 0) continue;
    std::string error;
    chunk.rooms[i] = ReadRoomRecord(p_file, offset, p_format_version, &error);
    if (chunk.rooms[i]) claimed += RoomRecordListBytes(*chunk.rooms[i]);
    // Two failures share this exit. If the record could not be read, error already holds the
    // reader's message; if it was read, the running total of list bytes has passed the payload
    // size. With a payload of 1000 bytes, rooms claiming 600 and 500 fail at the second, at 1100.
    if (!chunk.rooms[i] || claimed > p_payload.Size()) {
      if (chunk.rooms[i])
        error = "with the rooms before it, its lists claim more than the chunk's " +
                std::to_string(p_payload.Size()) + " bytes";
      if (out_error) *out_error = "room " + std::to_string(i) + ": " + error;
      return std::nullopt;
    }
    // Zero means the record has no such field to clear.
    if (uint32_t field = chunk.rooms[i]->empty_instance_list_field) chunk.fields_to_clear.push_back(field);
  }
  return chunk;
}

// Builds both lists locally and moves them in together, replacing whatever the table held. Empty
// records leave a null room and an unset name at the same index.
void RoomChunkCommit(RoomChunk&& p_chunk, bool p_game_has_code) {
  std::vector<std::unique_ptr<CRoom>> rooms(p_chunk.rooms.size());
  std::deque<std::optional<std::string>> names(p_chunk.rooms.size());
  for (size_t i = 0; i < rooms.size(); ++i) {
    if (!p_chunk.rooms[i]) continue;
    rooms[i] = std::make_unique<CRoom>();
    rooms[i]->LoadFromData(*p_chunk.rooms[i], p_game_has_code);
    rooms[i]->index = int32_t(i);
    // Bounded by both the record's views and the room's fixed number of views, whichever is
    // smaller.
    for (size_t view = 0; view < p_chunk.rooms[i]->views.size() && view < size_t(kRoomViewCount); ++view)
      rooms[i]->views[view].camera_id = ViewCameras().CreateForView(rooms[i]->views[view]);
    names[i] = p_chunk.rooms[i]->name;
  }
  RoomTable& table = WorldRoomTable();
  table.rooms = std::move(rooms);
  table.names = std::move(names);
  ViewCameras().RoomsRead();
  // Reported once the table is whole: a report may throw.
  for (const std::optional<RoomRecord>& room : p_chunk.rooms) {
    if (room && room->legacy_background_count != 0) script::ReportRuntimeError("Background found");
    if (room && room->legacy_tile_count != 0) script::ReportRuntimeError("Room tiles found\n");
  }
}

bool RoomChunkRead(platform::ByteReader p_payload, platform::ByteReader p_file, uint8_t p_format_version,
                   bool p_game_has_code, std::string* out_error) {
  // Parsing fills only a local chunk, so on failure the table still holds its earlier rooms.
  std::optional<RoomChunk> chunk = RoomChunkParse(p_payload, p_file, p_format_version, out_error);
  if (!chunk) return false;
  RoomChunkCommit(std::move(*chunk), p_game_has_code);
  return true;
}

void RoomOrderSet(std::span<const int32_t> p_order) {
  std::vector<int32_t>& order = WorldRoomTable().order;
  order.assign(p_order.begin(), p_order.end());
  // Assigning an empty range keeps the old capacity, so the storage is given back explicitly.
  if (order.empty()) order.shrink_to_fit();
}

// The span views the table's own storage and is good only until the order is next set or cleared.
std::span<const int32_t> RoomOrder() {
  return WorldRoomTable().order;
}

void SetInstanceIdCounter(int32_t p_last_id) {
  WorldRoomTable().instance_id_counter = p_last_id;
}
void SetTileIdCounter(int32_t p_last_id) {
  WorldRoomTable().tile_id_counter = p_last_id;
}
int32_t InstanceIdCounter() {
  return WorldRoomTable().instance_id_counter;
}
int32_t TileIdCounter() {
  return WorldRoomTable().tile_id_counter;
}
// Raises first, then returns, so the counter always holds the last id given out: after setting it
// to 100, the next id is 101.
int32_t NextInstanceId() {
  return Raise(WorldRoomTable().instance_id_counter);
}
int32_t NextTileId() {
  return Raise(WorldRoomTable().tile_id_counter);
}

// ---------------------------------------------------------------------------------------------
// Lookups
// ---------------------------------------------------------------------------------------------

CRoom* RoomGet(int32_t p_index) {
  return RoomInRange(p_index) ? WorldRoomTable().rooms[size_t(p_index)].get() : nullptr;
}
bool RoomExists(int32_t p_index) {
  return RoomGet(p_index) != nullptr;
}
// Counts slots, empty ones included. With three slots and the middle one empty this gives 3, while
// RoomCountExisting gives 2.
int32_t RoomCount() {
  return int32_t(WorldRoomTable().rooms.size());
}

// Never returns null. The pointer refers to the stored string; since names sit in a deque,
// appending rooms does not move them, but committing a chunk or resetting the module ends its
// life.
const char* RoomGetName(int32_t p_index) {
  if (!RoomInRange(p_index) || !WorldRoomTable().rooms[size_t(p_index)]) return kUndefinedName;
  const std::optional<std::string>& name = WorldRoomTable().names[size_t(p_index)];
  return name ? name->c_str() : kUndefinedName;
}

// On duplicate names the lowest index wins.
int32_t RoomFind(const char* p_name) {
  if (!p_name) return -1;
  const std::deque<std::optional<std::string>>& names = WorldRoomTable().names;
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] && *names[i] == p_name) return int32_t(i);
  return -1;
}

// Appends to the list without clearing it first.
void RoomIndices(std::vector<int32_t>& r_list) {
  for (int32_t i = 0; i < RoomCount(); ++i)
    if (RoomExists(i)) r_list.push_back(i);
}

int32_t RoomCountExisting() {
  int32_t count = 0;
  for (const std::unique_ptr<CRoom>& room : WorldRoomTable().rooms) count += room ? 1 : 0;
  return count;
}

// ---------------------------------------------------------------------------------------------
// The room order
// ---------------------------------------------------------------------------------------------

int32_t RoomOrderFirst() {
  return WorldRoomTable().order.empty() ? -1 : WorldRoomTable().order.front();
}
int32_t RoomOrderLast() {
  return WorldRoomTable().order.empty() ? -1 : WorldRoomTable().order.back();
}

int32_t RoomOrderNext(int32_t p_room) {
  const std::vector<int32_t>& order = WorldRoomTable().order;
  if (order.size() < 2) return -1;
  // Searches backwards from the last but one entry, as the last has no successor. If a room is
  // listed twice, its later place counts: in 4, 7, 4, 9 the room after 4 is 9.
  for (size_t i = order.size() - 1; i-- > 0;)
    if (order[i] == p_room) return order[i + 1];
  return -1;
}

int32_t RoomOrderPrevious(int32_t p_room) {
  const std::vector<int32_t>& order = WorldRoomTable().order;
  if (order.size() < 2) return -1;
  // Searches forwards from the second entry, so a repeated room is matched at its earliest place
  // that has a predecessor: in 4, 7, 4, 9 the room before 4 is 7.
  for (size_t i = 1; i < order.size(); ++i)
    if (order[i] == p_room) return order[i - 1];
  return -1;
}

bool RoomIsFirstInOrder(const CRoom* p_room) {
  const std::vector<int32_t>& order = WorldRoomTable().order;
  return (order.empty() ? nullptr : RoomGet(order.front())) == p_room;
}

// ---------------------------------------------------------------------------------------------
// Changes at run time
// ---------------------------------------------------------------------------------------------

int32_t RoomAdd() {
  auto room = std::make_unique<CRoom>();
  room->InitEmptyInstanceTable();
  return AppendRunTimeRoom(std::move(room));
}

namespace {

// The cameras the copy made for a definition's views are the definition's, not a live room's:
// they stay past the end of the room that runs now.
void KeepViewCameras(const CRoom& p_definition) {
  // A negative id means the view has no camera.
  for (const RoomView& view : p_definition.views)
    if (view.camera_id >= 0) ViewCameras().KeepWithDefinition(view.camera_id);
}

}  // namespace

int32_t RoomDuplicate(int32_t p_index) {
  const CRoom* source = RoomGet(p_index);
  if (!source) return -1;
  auto room = std::make_unique<CRoom>();
  room->instance_table_owned = true;
  room->CopyFrom(source, false, false);
  KeepViewCameras(*room);
  // Appending overwrites the copy's index and name, so the duplicate never shares its source's
  // name.
  return AppendRunTimeRoom(std::move(room));
}

// The copy creates no instances: a definition never holds any, and the instances of the
// assigned room are made when it is entered.
bool RoomAssign(int32_t p_index, int32_t p_source) {
  // The replacement is built in full before the slot changes, so assigning a room to itself still
  // copies from a living source.
  const CRoom* source = RoomGet(p_source);
  CRoom* target = RoomGet(p_index);
  if (!source || !target) return false;
  auto room = std::make_unique<CRoom>();
  room->CopyFrom(source, false, false);
  KeepViewCameras(*room);
  room->index = p_index;
  // The target keeps its own index and name, which leaves the name list correct without an update.
  room->name = target->name;
  // Destroys the old definition, so pointers to it obtained earlier from RoomGet dangle from here
  // on.
  WorldRoomTable().rooms[size_t(p_index)] = std::move(room);
  return true;
}

}  // namespace world
