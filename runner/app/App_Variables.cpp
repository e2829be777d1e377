// The built-in variable table as the runner registers it: the instance group, then the
// game-wide group in its fixed order (which fixes every slot id), then the platform group.
// Each subsystem offers the rows of the values it keeps; the values only the runner as a whole
// reaches (the game's settings and folders, the frame counts, the clock, the application
// surface and the font page size) are offered here.
#include <cmath>
#include <string>

#include "runner/app/App_Frame.h"
#include "runner/app/App_Startup.h"
#include "runner/audio/Audio.h"
#include "runner/audio/Audio_Structs.h"
#include "runner/builtins/Builtins.h"
#include "runner/data/Data.h"
#include "runner/graphics/Graphics_Host.h"
#include "runner/host/Host.h"
#include "runner/input/Input.h"
#include "runner/net/Net.h"
#include "runner/rollback/Rollback.h"
#include "runner/script/Script.h"
#include "runner/world/World.h"
#include "runner/world/World_Builtins.h"

namespace app {

namespace {

using script::RValue;
using script::VVObjectBase;

constexpr uint32_t kRefTagSurface = 0x8000004;  // the surface handle tag
constexpr double kMicrosecondsPerMillisecond = 1000;

// Returns true for every value, as OutText does, so a getter can end by returning the helper's
// result and report success.
bool OutReal(RValue* r_out, double p_value) {
  script::RValueSetReal(r_out, p_value);
  return true;
}
bool OutText(RValue* r_out, const char* p_text) {
  script::RValueSetStringCopy(r_out, p_text);
  return true;
}
// A folder ends in its separator.
bool OutFolder(RValue* r_out, const char* p_folder) {
  // A null folder becomes an empty text, and the empty test has to come before back(), which may
  // not be called on an empty string. Null or empty gives "/", "/tmp/a" gives "/tmp/a/", and
  // "/tmp/a/" stays as it is.
  std::string text = p_folder ? p_folder : "";
  if (text.empty() || text.back() != '/') text += '/';
  return OutText(r_out, text.c_str());
}
// A folder that may not exist reads undefined then.
bool OutFolderOrUndefined(RValue* r_out, const char* p_folder) {
  // Only a null pointer reads undefined; an empty text still goes through OutFolder and comes out
  // as "/".
  if (p_folder) return OutFolder(r_out, p_folder);
  script::RValueSetUndefined(r_out);
  return true;
}

// --- The game's settings and folders ----------------------------------------------------------------

bool GetDebugMode(VVObjectBase*, int32_t, RValue* r_out) {
  // The setting is stored the other way round: debug_off at 0 reads 1, and any other value reads
  // 0.
  return OutReal(r_out, host::GetGeneralSettings().debug_off == 0 ? 1 : 0);
}
bool GetGameId(VVObjectBase*, int32_t, RValue* r_out) {
  return OutReal(r_out, host::GetGeneralSettings().game_id);
}
bool GetGameDisplayName(VVObjectBase*, int32_t, RValue* r_out) {
  const host::GeneralSettings& settings = host::GetGeneralSettings();
  // The fixed text stands in only until the settings have been read; after that the stored name is
  // used even when it is empty.
  return OutText(r_out, settings.read ? settings.display_name.c_str() : "Made with Tessarine");
}
bool GetGameProjectName(VVObjectBase*, int32_t, RValue* r_out) {
  return OutText(r_out, host::GetGeneralSettings().project_name.c_str());
}
bool GetGameSaveId(VVObjectBase*, int32_t, RValue* r_out) {
  // Despite its name the value is a text, the save area's prefix closed by a separator, and not a
  // number like game_id.
  return OutFolder(r_out, data::GetSaveAreaPrefix());
}
bool GetWorkingDirectory(VVObjectBase*, int32_t, RValue* r_out) {
  return OutFolder(r_out, data::GetGameDirectory());
}
bool GetTempDirectory(VVObjectBase*, int32_t, RValue* r_out) {
  return OutFolderOrUndefined(r_out, data::GetTempDirectory());
}
bool GetCacheDirectory(VVObjectBase*, int32_t, RValue* r_out) {
  return OutFolderOrUndefined(r_out, data::GetCacheDirectory());
}
bool GetProgramDirectory(VVObjectBase*, int32_t, RValue* r_out) {
  std::string path = data::GetExecutablePath();
  // Keeps everything up to and including the last separator, so "/opt/game/runner" becomes
  // "/opt/game/", which OutFolder then leaves unchanged. With no separator the erase starts at 0
  // and empties the text.
  path.erase(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1);
  return OutFolder(r_out, path.c_str());
}

// --- Frames and the clock -----------------------------------------------------------------------------

bool GetFps(VVObjectBase*, int32_t, RValue* r_out) {
  return OutReal(r_out, host::GetFrameCounts().counted_fps);
}
bool GetFpsReal(VVObjectBase*, int32_t, RValue* r_out) {
  return OutReal(r_out, host::FrameStatisticsRealFps());
}
bool GetCurrentTime(VVObjectBase*, int32_t, RValue* r_out) {
  // The division is done in double and trunc drops the fraction, so scripts see whole
  // milliseconds: 1234567 microseconds read as 1234, not 1234.567.
  return OutReal(r_out, std::trunc(double(host::GetTimeMicroseconds()) / kMicrosecondsPerMillisecond));
}

// --- Graphics -------------------------------------------------------------------------------------------

bool GetApplicationSurface(VVObjectBase*, int32_t, RValue* r_out) {
  const graphics::Graphics* graphics = graphics::Graphics::Get();
  // The Init call below sets up a fresh value, so whatever r_out held is released first. The Set
  // helpers behind OutReal and OutText are called without this step.
  script::RValueFree(r_out);
  // Without graphics the result is still a surface reference, carrying kNoApplicationSurface, so a
  // script gets the same kind of value in both cases.
  script::RValueInitRef(r_out, kRefTagSurface,
                        graphics ? graphics->surfaces.application_surface : graphics::kNoApplicationSurface);
  return true;
}
bool GetFontTexturePageSize(VVObjectBase*, int32_t, RValue* r_out) {
  const graphics::Graphics* graphics = graphics::Graphics::Get();
  script::RValueFree(r_out);
  // Given as a 64-bit integer, unlike the other numbers here, which go out as reals; 0 when there
  // is no graphics.
  script::RValueInitInt64(r_out, graphics ? graphics->fonts.texture_page_size : 0);
  return true;
}
bool SetFontTexturePageSize(VVObjectBase*, int32_t, const RValue* p_value) {
  graphics::Graphics* graphics = graphics::Graphics::Get();
  // ArgumentToInt32 reads from an argument list by index, so the single value is wrapped in a list
  // of one and read as argument 0.
  const RValue value[1] = {*p_value};
  const int32_t size = script::ArgumentToInt32(value, 0);
  // Without graphics the converted size is dropped and the write still reports success.
  if (graphics) graphics->fonts.texture_page_size = size;
  return true;
}

// The main audio bus's struct; undefined without audio.
bool GetAudioBusMain(VVObjectBase*, int32_t, RValue* r_out) {
  // Released once ahead of the branch, because both outcomes end in an Init call.
  script::RValueFree(r_out);
  if (audio::AudioBusStruct* bus = audio::GetMainAudioBusStruct())
    script::RValueInitObject(r_out, bus);
  else
    script::RValueInitUndefined(r_out);
  return true;
}

// Each row holds a name, a getter and a setter, with a null setter where no write is offered; only
// font_texture_page_size has one. The order of the rows here does not matter for the slot ids,
// which follow kGameWideOrder, so a new row needs its name placed in that list as well.
constexpr script::BuiltinVariableRow kRunnerVariables[] = {
    {"debug_mode", GetDebugMode, nullptr},
    {"game_id", GetGameId, nullptr},
    {"game_display_name", GetGameDisplayName, nullptr},
    {"game_project_name", GetGameProjectName, nullptr},
    {"game_save_id", GetGameSaveId, nullptr},
    {"working_directory", GetWorkingDirectory, nullptr},
    {"temp_directory", GetTempDirectory, nullptr},
    {"cache_directory", GetCacheDirectory, nullptr},
    {"program_directory", GetProgramDirectory, nullptr},
    {"fps", GetFps, nullptr},
    {"fps_real", GetFpsReal, nullptr},
    {"current_time", GetCurrentTime, nullptr},
    {"application_surface", GetApplicationSurface, nullptr},
    {"font_texture_page_size", GetFontTexturePageSize, SetFontTexturePageSize},
    {"audio_bus_main", GetAudioBusMain, nullptr},
};

// The game-wide group in its fixed order.
constexpr const char* kGameWideOrder[] = {
    "argument_relative",
    "argument",
    "argument0",
    "argument1",
    "argument2",
    "argument3",
    "argument4",
    "argument5",
    "argument6",
    "argument7",
    "argument8",
    "argument9",
    "argument10",
    "argument11",
    "argument12",
    "argument13",
    "argument14",
    "argument15",
    "argument_count",
    "debug_mode",
    "pointer_invalid",
    "pointer_null",
    "undefined",
    "NaN",
    "infinity",
    "room",
    "room_first",
    "room_last",
    "transition_kind",
    "transition_steps",
    "score",
    "lives",
    "health",
    "game_id",
    "game_display_name",
    "game_project_name",
    "game_save_id",
    "working_directory",
    "temp_directory",
    "cache_directory",
    "program_directory",
    "instance_count",
    "instance_id",
    "room_width",
    "room_height",
    "room_caption",
    "room_speed",
    "room_persistent",
    "view_enabled",
    "view_current",
    "view_visible",
    "view_xview",
    "view_yview",
    "view_wview",
    "view_hview",
    "view_xport",
    "view_yport",
    "view_wport",
    "view_hport",
    "view_angle",
    "view_hborder",
    "view_vborder",
    "view_hspeed",
    "view_vspeed",
    "view_object",
    "view_surface_id",
    "view_camera",
    "mouse_x",
    "mouse_y",
    "mouse_button",
    "mouse_lastbutton",
    "keyboard_key",
    "keyboard_lastkey",
    "keyboard_lastchar",
    "keyboard_string",
    "cursor_sprite",
    "show_score",
    "show_lives",
    "show_health",
    "caption_score",
    "caption_lives",
    "caption_health",
    "fps",
    "fps_real",
    "current_time",
    "current_year",
    "current_month",
    "current_day",
    "current_weekday",
    "current_hour",
    "current_minute",
    "current_second",
    "event_type",
    "event_number",
    "event_object",
    "event_action",
    "error_occurred",
    "error_last",
    "application_surface",
    "font_texture_page_size",
    "audio_bus_main",
};
// Adding or removing a name stops the build until this number is changed too. Swapping two names
// keeps the count and passes, although it moves their slot ids.
static_assert(std::size(kGameWideOrder) == 101, "the game-wide group holds 101 variables");

}  // namespace

void RegisterBuiltinVariables() {
  // Registration appends to a shared table, so it starts from a reset one.
  script::ResetBuiltinVariableTable();
  world::RegisterInstanceVariables();
  // Marks the end of the instance group at this point of the registration, so it has to stay after
  // the instance rows and before the first game-wide one.
  script::MarkBuiltinInstanceVariablesEnd();
  // Seven sources offer the rows, but the order of this list does not set the slots:
  // kGameWideOrder does.
  script::RegisterBuiltinVariablesInOrder(
      kGameWideOrder, {world::EventVariableRows(), script::ScriptVariableRows(), world::RoomVariableRows(),
                       world::GameStateVariableRows(), input::InputVariableRows(),
                       builtins::DateVariableRows(), kRunnerVariables});
  // These groups come last, so the number of rows they add does not shift the slots of the
  // game-wide group.
  host::RegisterPlatformVariables();
  rollback::RegisterRollbackVariables();
  net::RegisterWallpaperVariables();
}

}  // namespace app
