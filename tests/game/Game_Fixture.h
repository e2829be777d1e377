#pragma once
// The game's scripts in-process: a world with every built-in of the runner registered and every
// name of the game's code resolved, as the game data's link leaves them. Tests call the game's
// script functions directly and read globals and instance variables through the facade.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "game/Game_Names.h"
#include "game/Name_Table.h"
#include "game/assets/Asset_Manifest.h"
#include "game/assets/Asset_Names.h"
#include "runner/app/App.h"
#include "runner/builtins/Builtins.h"
#include "runner/data/Data.h"
#include "runner/graphics/Graphics.h"
#include "runner/input/Input.h"
#include "runner/layer/Layer.h"
#include "runner/script/Script.h"
#include "runner/sprite/Sprite.h"
#include "runner/world/World.h"
#include "tests/gal/Gal_Fixture.h"
#include "tests/support/Temp_Folder.h"
#include "tests/world/World_Fixture.h"

namespace game::testing_support {

// Built-ins the fixture itself calls, resolved with the game's names.
inline constinit tsl::Function t_json_stringify{"json_stringify"};
inline constinit tsl::Function t_json_parse{"json_parse"};
inline constinit tsl::Function t_is_struct{"is_struct"};
inline constinit tsl::Function t_is_array{"is_array"};
inline constinit tsl::Function t_struct_get_names{"struct_get_names"};
inline constinit tsl::Function t_variable_struct_get{"variable_struct_get"};
inline constinit tsl::Function t_ds_map_create{"ds_map_create"};
inline constinit tsl::Function t_ds_map_add{"ds_map_add"};
inline constinit tsl::Function t_ds_map_destroy{"ds_map_destroy"};
inline constinit tsl::Function t_buffer_exists{"buffer_exists"};
inline constinit tsl::Function t_variable_global_exists{"variable_global_exists"};

// The store and presence services as the game meets them, in place of the extensions the runner
// binds from the data file: every call is recorded as "name arg ..." and the answers are the
// test's to choose (services off by default, as the runner's stand-ins answer).
struct OutsideServices {
  std::vector<std::string> calls;
  bool store_running = false;
  bool presence_running = false;
  bool screenshot_requested = false;
  std::set<std::string> unlocked;

  // The calls of one name, in order.
  [[nodiscard]] std::vector<std::string> Of(const std::string& p_name) const {
    std::vector<std::string> found;
    for (const std::string& call : calls)
      if (call == p_name || call.rfind(p_name + " ", 0) == 0) found.push_back(call);
    return found;
  }
};

// The one set of services the registered routines answer from (the routines are plain C entries).
inline OutsideServices*& CurrentServices() {
  static OutsideServices* services = nullptr;  // set for the life of one test
  return services;
}

inline void RecordServiceCall(const char* p_name, int p_count, script::RValue* p_args) {
  std::string call = p_name;
  for (int i = 0; i < p_count; ++i) call += std::string(" ") + script::ArgumentToString(p_args, i);
  CurrentServices()->calls.push_back(call);
}

template <const char* kName>
void ServiceRoutine(script::RValue& r_result, script::VVObjectBase*, script::VVObjectBase*, int p_count,
                    script::RValue* p_args) {
  OutsideServices& services = *CurrentServices();
  RecordServiceCall(kName, p_count, p_args);
  const std::string name = kName;
  const char* first = p_count > 0 ? script::ArgumentToString(p_args, 0) : nullptr;
  double answer = 0;
  if (name == "steam_initialised") answer = services.store_running;
  if (name == "np_initdiscord") answer = services.presence_running;
  if (name == "steam_is_screenshot_requested") answer = services.screenshot_requested;
  if (name == "steam_get_achievement") answer = first && services.unlocked.count(first) != 0;
  if (name == "steam_set_achievement" && first) services.unlocked.insert(first);
  if (name == "steam_clear_achievement" && first) services.unlocked.erase(first);
  script::RValueSetReal(&r_result, answer);
}

inline constexpr char kSteamInitialised[] = "steam_initialised";
inline constexpr char kSteamUpdate[] = "steam_update";
inline constexpr char kSteamShutdown[] = "steam_shutdown";
inline constexpr char kSteamGetAchievement[] = "steam_get_achievement";
inline constexpr char kSteamSetAchievement[] = "steam_set_achievement";
inline constexpr char kSteamClearAchievement[] = "steam_clear_achievement";
inline constexpr char kSteamScreenshotRequested[] = "steam_is_screenshot_requested";
inline constexpr char kSteamSendScreenshot[] = "steam_send_screenshot";
inline constexpr char kSteamDeck[] = "steam_utils_is_steam_running_on_steam_deck";
inline constexpr char kNpInitDiscord[] = "np_initdiscord";
inline constexpr char kNpTimestamps[] = "np_setpresence_timestamps";
inline constexpr char kNpUpdate[] = "np_update";
inline constexpr char kNpSetPresence[] = "np_setpresence";
inline constexpr char kNpClearPresence[] = "np_clearpresence";

inline void RegisterOutsideServices() {
  const struct {
    const char* name;
    script::BuiltinRoutine routine;
    int32_t argument_count;
  } rows[] = {{kSteamInitialised, ServiceRoutine<kSteamInitialised>, 0},
              {kSteamUpdate, ServiceRoutine<kSteamUpdate>, 0},
              {kSteamShutdown, ServiceRoutine<kSteamShutdown>, 0},
              {kSteamGetAchievement, ServiceRoutine<kSteamGetAchievement>, 1},
              {kSteamSetAchievement, ServiceRoutine<kSteamSetAchievement>, 1},
              {kSteamClearAchievement, ServiceRoutine<kSteamClearAchievement>, 1},
              {kSteamScreenshotRequested, ServiceRoutine<kSteamScreenshotRequested>, 0},
              {kSteamSendScreenshot, ServiceRoutine<kSteamSendScreenshot>, 3},
              {kSteamDeck, ServiceRoutine<kSteamDeck>, 0},
              {kNpInitDiscord, ServiceRoutine<kNpInitDiscord>, 3},
              {kNpTimestamps, ServiceRoutine<kNpTimestamps>, 3},
              {kNpUpdate, ServiceRoutine<kNpUpdate>, 0},
              {kNpSetPresence, ServiceRoutine<kNpSetPresence>, 4},
              {kNpClearPresence, ServiceRoutine<kNpClearPresence>, 0}};
  for (const auto& row : rows) script::RegisterBuiltinFunction(row.name, row.routine, row.argument_count);
}

// On a world fixture (WorldTest, or one that adds sprites, such as CollisionTest).
template <class Base>
class GameTestOn : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    Prepare();
  }

  // The built-ins, the game's link record and its names, as the runner's start-up leaves them.
  void Prepare() {
    if (m_runner_variables) {
      app::RegisterBuiltinVariables();
    } else {
      script::ResetBuiltinVariableTable();
      if (m_instance_variables) world::RegisterInstanceVariables();
      script::MarkBuiltinInstanceVariablesEnd();
    }
    data::RegisterDataVariables();
    script::ClearBuiltinFunctions();
    app::RegisterAllBuiltins();
    RegisterOutsideServices();
    CurrentServices() = &m_services;
    FillLinkRecord(&m_link);
    script::SetLinkRecord(&m_link);
    // As after the link: runtime errors are thrown as script exceptions the game's code may catch.
    script::GetErrorState().game_code_loaded = true;
    // The names start afresh, as at the link: a name an earlier test gave a script slot while it
    // was no built-in (x, direction, ...) must not keep that slot once it is one.
    script::VariableNamesResize(0, 0);
    for (script::LinkName** name = VariableTable(); *name; ++name)
      (*name)->id = script::VariableSlotFromName((*name)->name);
    for (script::LinkName** name = FunctionTable(); *name; ++name)
      (void)script::FindFunctionIndexByName((*name)->name, &(*name)->id);
    EXPECT_TRUE(tsl::ResolveNames({}, {&t_json_stringify, &t_json_parse, &t_is_struct, &t_is_array,
                                       &t_struct_get_names, &t_variable_struct_get, &t_ds_map_create, &t_ds_map_add, &t_ds_map_destroy,
                                       &t_buffer_exists, &t_variable_global_exists})
                    .empty());
  }
  void TearDown() override {
    EndSession();
    // The sprites the game made (at start, or drawn at run time) go while their device is there.
    sprite::Sprites_Free();
    layer::CCameraManager::Get().Clear();  // their proxies go to the collector
    m_start_renderer.reset();
    Base::TearDown();
    script::SetLinkRecord(nullptr);
    script::GetErrorState().game_code_loaded = false;
    script::ClearBuiltinFunctions();
    CurrentServices() = nullptr;
  }

  void EndSession() {
    world::TimeSourceShutdown();  // before the collector takes what the sources hold
    if (m_rooms_loaded) world::RoomModuleFree();
    m_rooms_loaded = false;
    world::ObjectListsFree();
    data::DiscardAsyncEvents();
    data::ResetBufferAsyncGroups();
    m_control = nullptr;
    m_input = nullptr;
  }
  // A second run of the game on the same save area: a fresh runtime and world, the game's
  // objects loaded again (the game is not started).
  void RestartRuntime() {
    EndSession();
    this->Renew();
    Prepare();
    LoadGame();
  }

  // --- A session of the game: its objects, its save area, its start and its frames ------------
  // The game's objects with their sprites and their events from the name table (as the demo's data
  // file has them), the save area a folder of the test's own, the input state cleared.
  void LoadGame() {
    std::vector<std::optional<wad::ObjectDesc>> objects;
    std::span<const CodeEntry> entries = CodeTable();
    for (const assets::ObjectAsset& asset : assets::Objects()) {
      wad::ObjectDesc object = Base::Named(asset.name, asset.parent);
      object.persistent = asset.persistent;
      object.sprite = asset.sprite;
      for (size_t index = 0; index < entries.size(); ++index)
        if (entries[index].kind == CodeKind::ObjectEvent && std::string(entries[index].owner) == asset.name)
          object.events.push_back({static_cast<world::EventKind>(entries[index].event_type),
                                   static_cast<uint32_t>(entries[index].event_subtype), static_cast<int32_t>(index)});
      objects.emplace_back(std::move(object));
    }
    ASSERT_TRUE(this->LoadObjects(objects));
    // The demo data's options: the game's boxes are inclusive pixel ranges.
    sprite::GetCollisionSettings().inclusive_bounds = true;
    world::ObjectListsBuild();
    LoadRooms();
    std::filesystem::create_directories(m_files.Path("save_area/save"));
    data::SetSandboxRoots((m_files.Root() + "/").c_str(), (m_files.Root() + "/save_area/").c_str());
    input::IOInit();
  }
  // The game's rooms, empty and of the default size, so that the game's room changes find them.
  void LoadRooms() {
    world::RoomModuleInit();
    m_rooms_loaded = true;
    std::vector<std::optional<wad::RoomDesc>> rooms;
    for (const assets::Asset& asset : assets::Rooms()) {
      wad::RoomDesc room;
      room.name = asset.name;
      rooms.emplace_back(std::move(room));
    }
    wad::WadWriter writer;
    wad::AddRooms(writer, rooms);
    m_rooms_file = writer.Finish();
    ASSERT_TRUE(m_rooms_file.Ok()) << m_rooms_file.error;
    const wad::ChunkPlace& chunk = m_rooms_file.chunks.front();
    platform::ByteReader file(m_rooms_file.bytes.data(), m_rooms_file.bytes.size());
    platform::ByteReader payload(m_rooms_file.bytes.data() + chunk.offset + 8, chunk.size);
    std::string error;
    ASSERT_TRUE(world::RoomChunkRead(payload, file, wad::kDefaultFormatVersion, true, &error)) << error;
    world::SetCurrentRoom(&this->m_room);  // the room table's start left no room current
  }
  // The game's start: every script asset's top level, then the first room's controller and
  // input manager, both made before either's Create runs.
  void StartGame() {
    // The top levels and the start-up draw and measure (the text module sets its font, the window
    // built-ins): the renderer comes first, as in the runner; a windowless one unless the test made one.
    if (graphics::Graphics::Get() == nullptr) m_start_renderer = std::make_unique<gal_test::Renderer>("null");
    for (const CodeEntry& entry : CodeTable())
      if (entry.kind == CodeKind::GlobalScript) tsl::Call(entry.function);
    m_control = this->Spawn(assets::o_control);
    m_input = this->Spawn(assets::o_input);
    // Instances the game makes itself take the ids after these two.
    world::SetInstanceIdCounter(m_input->id);
    ASSERT_TRUE(world::PerformEventSafe(m_control, m_control, world::EventKind::Create, 0));
    ASSERT_TRUE(world::PerformEventSafe(m_input, m_input, world::EventKind::Create, 0));
    // The start-up's change to its first room is not carried out, nor its cut on to the logo: the
    // game stays in the fixture's room with no transition running.
    script::GetRunState().pending_room_change = script::kNoRoomChange;
    f_instance_destroy(assets::o_transition_none);
    tsl::global[v_transitioning] = false;
  }
  // One frame's input and Begin Step of the input manager, then the asynchronous phase: finished
  // saves and loads complete through the controller.
  void Frame() {
    input::InputUpdate();
    ASSERT_TRUE(world::PerformEventSafe(m_input, m_input, world::EventKind::Step, 1));
    data::DispatchAsyncEvents(world::AsyncEvents);
  }
  // A file of the save area's "save" folder ("" when missing).
  std::string SavedFile(const char* p_name) { return m_files.Read(std::string("save_area/save/") + p_name); }
  void WriteSavedFile(const char* p_name, const std::string& p_bytes) {
    m_files.Write(std::string("save_area/save/") + p_name, p_bytes);
  }
  static tsl::Value Global(const tsl::Variable& p_name) { return tsl::global[p_name]; }
  tsl::Value Input(const tsl::Variable& p_name) const { return tsl::Holder(m_input)[p_name]; }

  // Whether the instances' built-in variables (x, y, speed, sprite_index, ...) are registered, as
  // the runner registers them, for tests whose game code moves, animates or draws instances.
  bool m_instance_variables = false;
  // Whether every built-in variable the runner registers is (application_surface, audio_bus_main,
  // the instances' too), for tests whose game code reads the runner's own.
  bool m_runner_variables = false;
  graphics::GraphicsSystem m_graphics;  // the game's renderer and the sprite font services
  layer::CameraSystem m_cameras;
  builtins::BuiltinsSystem m_builtins;
  ::testing_support::TempFolder m_files;
  OutsideServices m_services;
  std::unique_ptr<gal_test::Renderer> m_start_renderer;
  wad::WadFile m_rooms_file;
  bool m_rooms_loaded = false;
  world::CInstance* m_control = nullptr;
  world::CInstance* m_input = nullptr;
  script::CompiledCodeLinkRecord m_link{};

  // A script function of the game called with the given arguments, self and other none.
  template <typename... Args>
  static tsl::Value Run(script::CompiledFunction p_script, const Args&... p_args) {
    return tsl::Call(p_script, p_args...);
  }
  // The JSON text of a value, for comparing structs and arrays.
  static std::string Json(const tsl::Value& p_value) { return t_json_stringify(p_value).Text(); }
  static tsl::Value Parse(const char* p_json) { return t_json_parse(p_json); }
  // The JSON text of a value with every struct's members in name order, so that two values
  // compare whatever order their members were made in.
  static std::string Canonical(const tsl::Value& p_value) {
    if (t_is_struct(p_value)) {
      const tsl::Value names = t_struct_get_names(p_value);
      std::vector<std::string> sorted;
      for (int32_t i = 0; i < names.Length(); ++i) sorted.push_back(names.At(i).Text());
      std::sort(sorted.begin(), sorted.end());
      std::string text = "{";
      for (const std::string& name : sorted)
        text += (text.size() > 1 ? "," : "") + Scalar(tsl::Value(name)) + ":" + Canonical(t_variable_struct_get(p_value, name));
      return text + "}";
    }
    if (t_is_array(p_value)) {
      std::string text = "[";
      for (int32_t i = 0; i < p_value.Length(); ++i) text += (i ? "," : "") + Canonical(p_value.At(i));
      return text + "]";
    }
    return Scalar(p_value);
  }
  // The JSON text of a value that is no struct or array.
  static std::string Scalar(const tsl::Value& p_value) {
    const std::string text = Json(tsl::NewArray({p_value}));
    return text.substr(1, text.size() - 2);
  }
};

using GameTest = GameTestOn<world::testing_support::WorldTest>;

}  // namespace game::testing_support
