/*
 * Builds a minimal game data file in memory by adding settings, options and one room to a single
 * writer, then the string table, and finishing it.
 */
#include "tools/sample/Sample_Game.h"

#include "tools/wad/Wad_Assets.h"
#include "tools/wad/Wad_Header.h"

namespace sample {

wad::WadFile BuildSampleGame(const SampleGameDesc& p_desc) {
  wad::WadWriter writer;
  wad::Gen8Desc general;
  general.project_name = "Sample";
  general.display_name = "Sample";
  general.flags = wad::kGen8ShowCursor;
  // Index 0 is the slot of the one room added below.
  general.room_order = {0};
  general.game_speed = p_desc.game_speed;
  wad::AddGeneralSettings(writer, general);
  wad::AddOptions(writer, wad::OptionsDesc{});
  wad::RoomDesc room;
  room.name = "rm_sample";
  room.width = p_desc.room_width;
  room.height = p_desc.room_height;
  // The cast drops any fraction: 59.94 becomes 59.
  room.speed = static_cast<int32_t>(p_desc.game_speed);
  wad::AddRooms(writer, {room});
  writer.AddStringTable();
  return writer.Finish();
}

}  // namespace sample
