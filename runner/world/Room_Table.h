#pragma once
// The room table: one room definition per room asset with its name, the room order the game
// plays through, and the instance and tile id counters.
//
// The table owns its definitions; slot i holds the definition of room i (its `index` is i) or
// null, and a name (null for an empty slot). Definitions never hold instances: the rooms the
// game runs in are live copies kept by the room flow (Room_Flow.h). A definition stays at its
// address until it is replaced (room_assign) or the table is freed; what a live copy shares
// with it (instance table, creation code) is reference-counted, so replacing it is safe.
//
// The room order is a list of room indices; it need not name existing rooms.
//
// Threads: main thread only.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "runner/world/Room_Main.h"

namespace world {

// --- Module life -------------------------------------------------------------------------------
// Deletes every room (definitions and live rooms), names and the room order.
void RoomModuleInit();
// Shut-down: as RoomModuleInit, and no room is current any more.
void RoomModuleFree();
bool RoomPrepare();

// --- Reading -----------------------------------------------------------------------------------
// The "ROOM" payload: u32 count, then count u32 offsets of room records (0: an empty slot).
struct RoomChunk {
  std::vector<std::optional<RoomRecord>> rooms;  // none for an empty slot
  // File offsets of instance-list fields that name an empty list; the reader clears them.
  std::vector<uint32_t> fields_to_clear;
};
// Reads every record of the chunk; none (with *out_error) when any part lies outside the file.
[[nodiscard]] std::optional<RoomChunk> RoomChunkParse(platform::ByteReader p_payload,
                                                      platform::ByteReader p_file, uint8_t p_format_version,
                                                      std::string* out_error);
// Replaces the table by the rooms read (p_game_has_code: creation code blocks are made), then
// reports the legacy background and tile lists found.
void RoomChunkCommit(RoomChunk&& p_chunk, bool p_game_has_code);
// Parse and commit; false (nothing changed) when the chunk is refused.
[[nodiscard]] bool RoomChunkRead(platform::ByteReader p_payload, platform::ByteReader p_file,
                                 uint8_t p_format_version, bool p_game_has_code, std::string* out_error);

// The room order as the general settings give it; an empty order frees it.
void RoomOrderSet(std::span<const int32_t> p_order);
[[nodiscard]] std::span<const int32_t> RoomOrder();

void SetInstanceIdCounter(int32_t p_last_id);
void SetTileIdCounter(int32_t p_last_id);
[[nodiscard]] int32_t InstanceIdCounter();
[[nodiscard]] int32_t TileIdCounter();
// The counter raised by one: the id of a new instance.
[[nodiscard]] int32_t NextInstanceId();
[[nodiscard]] int32_t NextTileId();

// --- Lookups -----------------------------------------------------------------------------------
// The definition, or null (out of range or empty slot).
[[nodiscard]] CRoom* RoomGet(int32_t p_index);
[[nodiscard]] bool RoomExists(int32_t p_index);
[[nodiscard]] int32_t RoomCount();
// The name; "<undefined>" out of range or for an empty slot. Valid until the table changes.
[[nodiscard]] const char* RoomGetName(int32_t p_index);
// The first index whose name equals p_name exactly, or -1.
[[nodiscard]] int32_t RoomFind(const char* p_name);
// Appends every index that holds a room, in increasing order.
void RoomIndices(std::vector<int32_t>& r_list);
[[nodiscard]] int32_t RoomCountExisting();

// --- The room order ----------------------------------------------------------------------------
// The first and last entries; -1 for an empty order.
[[nodiscard]] int32_t RoomOrderFirst();
[[nodiscard]] int32_t RoomOrderLast();
// The entry after (before) p_room in the order; -1 when the order has fewer than two entries or
// p_room is not found where the search looks (the last entry has no next, the first no previous).
[[nodiscard]] int32_t RoomOrderNext(int32_t p_room);
[[nodiscard]] int32_t RoomOrderPrevious(int32_t p_room);
// True when p_room is the definition of the first room of the order (a null room when that
// index names no definition).
[[nodiscard]] bool RoomIsFirstInOrder(const CRoom* p_room);

// --- Changes at run time -----------------------------------------------------------------------
// room_add: a new empty room "__newroom<index>" at the end; not in the room order.
int32_t RoomAdd();
// room_duplicate: a copy of the room with its own instance table at the end; -1 for no room.
int32_t RoomDuplicate(int32_t p_index);
// room_assign: slot p_index becomes a copy of room p_source; false when either is no room.
bool RoomAssign(int32_t p_index, int32_t p_source);

}  // namespace world
