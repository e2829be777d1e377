#pragma once
// The game's scripts in-process: a world with every built-in of the runner registered and every
// name of the game's code resolved, as the game data's link leaves them. Tests call the game's
// script functions directly and read globals and instance variables through the facade; a flight
// (a launched jellyfish) is stepped to its end.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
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
#include "runner/world/World_Host.h"
#include "tests/gal/Gal_Fixture.h"
#include "tests/support/Temp_Folder.h"
#include "tests/world/Collision_Fixture.h"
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
  [[nodiscard]] std::vector<std::string> Of(const std::string& p_name) const;
};

// The one set of services the registered routines answer from (the routines are plain C entries);
// set for the life of one test.
OutsideServices*& CurrentServices();
// The services' routines, registered as built-in functions under the extensions' names.
void RegisterOutsideServices();

// Steps a flying instance (with the motion the runner applies after each Step: speed along
// direction) until it has ended, at most p_steps times; p_each sees it after every step it outlives.
// Whether it ended (false too when a Step failed).
bool StepFlight(const tsl::Value& p_flying, const std::function<void(tsl::Holder&)>& p_each = {},
                int p_steps = 400);

// On a world fixture (WorldTest, or one that adds sprites, such as CollisionTest).
template <class Base>
class GameTestOn : public Base {
 protected:
  GameTestOn();
  ~GameTestOn() override;
  void SetUp() override;

  // The built-ins, the game's link record and its names, as the runner's start-up leaves them.
  void Prepare();
  void TearDown() override;

  void EndSession();
  // A second run of the game on the same save area: a fresh runtime and world, the game's
  // objects loaded again (the game is not started).
  void RestartRuntime();

  // --- A session of the game: its objects, its save area, its start and its frames ------------
  // The game's objects with their sprites and their events from the name table (as the demo's data
  // file has them), the save area a folder of the test's own, the input state cleared.
  void LoadGame();
  // The game's rooms, empty and of the default size, so that the game's room changes find them.
  void LoadRooms();
  // The game's start: every script asset's top level, then the first room's controller and
  // input manager, both made before either's Create runs.
  void StartGame();
  // One frame's input and Begin Step of the input manager, then the asynchronous phase: finished
  // saves and loads complete through the controller.
  void Frame();
  // A file of the save area's "save" folder ("" when missing).
  std::string SavedFile(const char* p_name);
  void WriteSavedFile(const char* p_name, const std::string& p_bytes);
  static tsl::Value Global(const tsl::Variable& p_name);
  tsl::Value Input(const tsl::Variable& p_name) const;

  // Whether the instances' built-in variables (x, y, speed, sprite_index, ...) are registered, as
  // the runner registers them: the game's start moves and draws the sparkles that paint the
  // rainbow jellyfish.
  bool m_instance_variables = true;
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
  static std::string Json(const tsl::Value& p_value);
  static tsl::Value Parse(const char* p_json);
  // The JSON text of a value with every struct's members in name order, so that two values
  // compare whatever order their members were made in.
  static std::string Canonical(const tsl::Value& p_value);
  // The JSON text of a value that is no struct or array.
  static std::string Scalar(const tsl::Value& p_value);
};

// Compiled once, in Game_Fixture.cpp, for the bases the game's tests use.
extern template class GameTestOn<world::testing_support::WorldTest>;
extern template class GameTestOn<world::testing_support::CollisionTest>;

using GameTest = GameTestOn<world::testing_support::WorldTest>;

}  // namespace game::testing_support
