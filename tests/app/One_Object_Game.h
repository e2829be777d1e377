#pragma once
// Builds the game data file of a compiled test game: one room holding one instance of its one
// object, whose Create and Step events are code entries 0 and 1, then the game's scripts in
// code-index order. The test runner that plays it names the same functions. Test thread only.

#include <optional>
#include <string>
#include <vector>

#include "tools/wad/Wad_Assets.h"
#include "tools/wad/Wad_File.h"
#include "tools/wad/Wad_Header.h"

namespace app::testing_support {

// p_project names the game, p_object its object and p_room its room; each of p_scripts runs the
// compiled function tsl_Script_<name>, at the code index it carries.
inline wad::WadFile OneObjectGame(const std::string& p_project, const std::string& p_object,
                                  const std::string& p_room,
                                  const std::vector<wad::ScriptDesc>& p_scripts = {}) {
  wad::WadWriter writer;
  wad::Gen8Desc general;
  general.project_name = p_project;
  general.display_name = p_project;
  general.room_order = {0};
  wad::AddGeneralSettings(writer, general);
  wad::AddOptions(writer, wad::OptionsDesc{});
  std::vector<wad::CodeDesc> code = {{"tsl_Object_" + p_object + "_Create_0", {}, std::nullopt},
                                     {"tsl_Object_" + p_object + "_Step_0", {}, std::nullopt}};
  for (const wad::ScriptDesc& script : p_scripts) {
    code.push_back({"tsl_Script_" + script.name, {}, std::nullopt});
  }
  wad::AddCode(writer, code);
  if (!p_scripts.empty()) {
    wad::AddScripts(writer, std::vector<std::optional<wad::ScriptDesc>>(p_scripts.begin(), p_scripts.end()));
  }
  wad::ObjectDesc object;
  object.name = p_object;
  object.events = {{world::EventKind::Create, 0, 0}, {world::EventKind::Step, 0, 1}};
  wad::AddObjects(writer, {object});
  wad::RoomDesc room;
  room.name = p_room;
  wad::RoomInstanceDesc instance;
  instance.object = 0;
  instance.id = 100001;
  room.instances = {instance};
  room.creation_order = {instance.id};
  wad::AddRooms(writer, {room});
  writer.AddStringTable();
  return writer.Finish();
}

}  // namespace app::testing_support
