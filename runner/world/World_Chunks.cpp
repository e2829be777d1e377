/*
 * Hooks the loading of objects and rooms into the host's chunk registry. The reset steps prepare
 * the tables and id counters, and the readers parse a chunk's payload and either store the result
 * or refuse the chunk with a reason.
 */
#include "runner/world/World_Chunks.h"

#include "runner/host/Game_Chunks.h"
#include "runner/host/Game_Header.h"
#include "runner/script/Code_Link.h"
#include "runner/world/Object_Class.h"
#include "runner/world/Room_Flow.h"
#include "runner/world/Room_Table.h"

#include <optional>
#include <string>

namespace world {

namespace {

host::ChunkStatus ReadObjects(host::ChunkInput& p_chunk) {
  if (ObjectChunkLoad(p_chunk.Payload(), p_chunk.File(), p_chunk.FormatVersion())) return host::ChunkStatus::Read;
  return p_chunk.Refuse("its object records are malformed");
}

// Rooms are read whole before anything changes; the file's instance-list fields that name an
// empty list are cleared together with the commit.
host::ChunkStatus ReadRooms(host::ChunkInput& p_chunk) {
  std::string error;
  std::optional<RoomChunk> rooms = RoomChunkParse(p_chunk.Payload(), p_chunk.File(), p_chunk.FormatVersion(), &error);
  // Passed through "%s" so that a percent sign in the parser's message is not taken as a format.
  if (!rooms) return p_chunk.Refuse("%s", error.c_str());
  host::FilePatches patches(p_chunk);
  // A refusal here returns before both commits, so a bad field leaves no partial room load.
  for (uint32_t field : rooms->fields_to_clear)
    if (!patches.AddU32(field, 0)) return p_chunk.Refuse("an instance list field at %u lies outside the file", field);
  patches.Commit();
  // Either one suffices: linked code counts even when the data has no code chunk.
  const bool game_has_code = script::LinkRecord() != nullptr || host::GameHasCodeChunk();
  RoomChunkCommit(std::move(*rooms), game_has_code);
  return host::ChunkStatus::Read;
}

void ResetObjects() { ObjectTableCreate(); }

void ResetRooms() {
  RoomModuleInit();
  const host::GeneralSettings& settings = host::GetGeneralSettings();
  // Set after RoomModuleInit, so the settings' values are the ones that stand.
  RoomOrderSet(settings.room_order);
  SetInstanceIdCounter(int32_t(settings.last_instance_id));
  SetTileIdCounter(int32_t(settings.last_tile_id));
}

}  // namespace

void RegisterWorldChunkReaders() {
  host::RegisterChunkReader("OBJT", ReadObjects);
  host::RegisterChunkReader("ROOM", ReadRooms);
  host::RegisterLoadStep(host::LoadStep::Objects, ResetObjects);
  host::RegisterLoadStep(host::LoadStep::Rooms, ResetRooms);
  // Stores the function itself; the indices are fetched when it is called, not at registration.
  GetWorldServices().game_end_scripts = host::GameEndCodeIndices;
}

}  // namespace world
