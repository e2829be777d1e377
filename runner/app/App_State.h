#pragma once
// The runner's own state, held by one owner from the entry to its return: the owners of the whole
// run (the script, data, audio and input subsystems' and the host's), what the start-up keeps for
// a cycle (the compiled game, the built-ins' checking mode, the owners of the graphics subsystem,
// the sprites, the cameras, the general built-ins, the breakpoint table, the world and the
// particles), what the frame keeps (its bookkeeping) and the rollback diagnostics, which outlive a
// relaunch.
//
// Order: RunnerMain creates the owner first, then the run's owners in it (script, data, audio,
// input, host), and destroys it after the last cycle's shut-down (or the uncaught-error exit
// does), which frees the run's owners last, in the reverse order. Each cycle's early
// initialisation makes the graphics owner, the sprites', the cameras', the general built-ins', the
// breakpoint table's and the sequence engine's, in this order, and then (InstallWorld) the world, the
// particles and the UI layers; the renderer is made in the graphics owner at "Init Graphics". The
// shut-down frees the UI layers and the particles first (while the rooms and the renderer exist), the world
// once its instances are deleted, the renderer, and the other five owners in the reverse order after the
// final collection, so that a relaunched game starts from their defaults.
//
// Threads: main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "runner/app/App.h"
#include "runner/app/App_Frame.h"
#include "runner/app/App_Sequence.h"
#include "runner/app/App_Services.h"
#include "runner/audio/Audio.h"
#include "runner/builtins/Builtins.h"
#include "runner/data/Data.h"
#include "runner/graphics/Graphics.h"
#include "runner/host/Host.h"
#include "runner/input/Input.h"
#include "runner/layer/Layer.h"
#include "runner/net/Net.h"
#include "runner/physics/Physics.h"
#include "runner/rollback/Rollback.h"
#include "runner/script/Script.h"
#include "runner/script/Script_Host.h"
#include "runner/sequence/Sequence.h"
#include "runner/sprite/Sprite.h"
#include "runner/ui/Ui.h"
#include "runner/vm/Vm.h"
#include "runner/world/World.h"
#include "runner/world/World_Owner.h"

namespace app {

namespace detail {

// The owners RunnerMain makes for the whole run, in the order of the members; they go in the
// reverse order with the runner's state.
struct ProcessOwners {
  std::optional<platform::ConsoleOwner> console;  // first: every other owner may print as it goes
  std::optional<script::ScriptSystem> script;
  std::optional<data::DataSystem> data;
  std::optional<audio::AudioLibrary> audio;
  std::optional<input::InputSystem> input;
  std::optional<host::HostSystem> host;
};

// The start-up's splash image: the file's bytes and their texture, each made once, and the
// frames shown; freed by ShowSplash(-1).
struct SplashState {
  std::vector<uint8_t> bytes;
  graphics::GPUTexture* texture = nullptr;
  bool read_tried = false;
  int32_t frames_shown = 0;
};

struct StartupState {
  int32_t checking_mode = 0;
  SplashState splash;
  CompiledGame game;
  std::optional<graphics::GraphicsSystem> graphics;
  std::optional<sprite::SpriteSystem> sprites;
  std::optional<layer::CameraSystem> cameras;
  std::optional<builtins::BuiltinsSystem> builtins;
  std::optional<vm::VmSystem> vm;
  std::optional<vm::ProfilerSystem> profiler;
  std::optional<sequence::SequenceSystem> sequences;
  SequenceWorldLink sequence_world;  // what the sequence engine reaches of the runner
  std::optional<net::NetSystem> net;
  std::optional<rollback::RollbackSystem> rollback;
  std::optional<world::World> world;
  std::optional<layer::Particles> particles;
  std::optional<ui::UiSystem> ui;
  std::optional<physics::PhysicsSystem> physics;
};

struct FrameModule {
  FrameRunState run;
};

}  // namespace detail

namespace detail {

// The world's events that the network subsystem raises (its InstanceEvents service).
class WorldInstanceEvents final : public net::InstanceEvents {
 public:
  void PerformOtherForAll(int32_t p_subtype) override;
};

}  // namespace detail

struct AppState {
  detail::ProcessOwners owners;  // made first and freed last
  detail::StartupState startup;
  detail::FrameModule frame;
  detail::WorldInstanceEvents net_events;
  ServiceProviders services;  // lent to the subsystems for the whole run
  // The rollback log and assertion box, lent to each cycle's rollback owner: the log's switches
  // are read once a process, and its file stays open across a relaunch.
  net::RollbackDiagnostics rollback_diagnostics;
  bool ending_after_error = false;  // the uncaught-error exit is ending the run
};

class Runner {
 public:
  // Makes the runner's state; there must be none.
  static void Create();
  // Releases it; nothing when there is none.
  static void Destroy();
  // The runner's state. There must be one.
  [[nodiscard]] static AppState& State();
};

}  // namespace app
