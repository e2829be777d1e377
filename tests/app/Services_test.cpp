// The registrations the runner fills for its subsystems, in one place: installed, every entry a
// run needs is there, and start-up stops on one left empty, naming it.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "runner/app/App_Services.h"
#include "runner/app/App_State.h"
#include "runner/audio/Audio.h"
#include "runner/data/Data.h"
#include "runner/graphics/Graphics.h"
#include "runner/host/Host.h"
#include "runner/input/Input.h"
#include "runner/layer/Layer.h"
#include "runner/net/Net.h"
#include "runner/physics/Physics.h"
#include "runner/platform/Platform.h"
#include "runner/rollback/Rollback.h"
#include "runner/script/Script.h"
#include "runner/sequence/Sequence.h"
#include "runner/sprite/Sprite.h"
#include "runner/ui/Ui.h"
#include "runner/vm/Vm.h"
#include "runner/world/World.h"

namespace app {
namespace {

// The runner's state and a world (which holds the world's own registration) for the installs,
// and every other registration put back as it was afterwards: the tests of this program share
// the process.
class ServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Runner::Create();
    m_world_owner.emplace();
    m_particle_owner.emplace();
    m_ui_owner.emplace();
    m_physics_owner.emplace();
  }
  void TearDown() override {
    m_physics_owner.reset();
    m_ui_owner.reset();
    m_particle_owner.reset();
    m_world_owner.reset();
    RemoveProcessServices();
    input::InputRunnerService().Remove();
    input::EventWorldService().Remove();
    host::RunnerServicesService().Remove();
    script::InstanceDirectoryService().Remove();
    script::ExtensionFunctionsService().Remove();
    Runner::Destroy();
  }

  data::DataSystem m_data;                                // the data services' installs go with it
  graphics::GraphicsSystem m_graphics;                    // the renderer's test makes its renderer in it
  sprite::SpriteSystem m_sprite_owner;                    // the sprite services' installs go with it
  sequence::SequenceSystem m_sequences;                   // the sequence world's install goes with it
  layer::CameraSystem m_cameras;                          // the room drawing services' installs go with it
  net::NetSystem m_net;                                   // the network services' install goes with it
  rollback::RollbackSystem m_rollback;                    // the rollback services' installs go with it
  vm::VmSystem m_vm;                                      // installs the interpreter, which goes with it
  std::optional<world::World> m_world_owner;              // made in set-up, freed in tear-down
  std::optional<layer::Particles> m_particle_owner;       // made in set-up, freed in tear-down
  std::optional<ui::UiSystem> m_ui_owner;                 // made in set-up, freed in tear-down
  std::optional<physics::PhysicsSystem> m_physics_owner;  // made in set-up, freed in tear-down
};

struct MissingEntry {
  const char* name;  // what the check says
  std::function<void()> clear;
};

// p_text as a death test's pattern that matches it to the letter (names hold parentheses).
std::string LiteralPattern(const std::string& p_text) {
  std::string pattern;
  for (const char character : p_text) {
    if (std::string_view("()[]{}.*+?^$|\\").find(character) != std::string_view::npos) pattern += '\\';
    pattern += character;
  }
  return pattern;
}

TEST_F(ServicesTest, EveryEntryARunNeedsIsInstalledAndOneLeftEmptyStopsStartUpByName) {
  InstallProcessServices();
  InstallServices();  // checks as it goes: nothing is missing
  const MissingEntry entries[] = {
      {"script::ErrorOutlet", [] { script::ErrorOutletService().Remove(); }},
      {"script::BytecodeInterpreter", [] { script::InterpreterService().Remove(); }},
      {"platform::ConsoleHearer (debugger)", [] { platform::GetConsoleSettings().debugger.Remove(); }},
      {"platform::ConsoleHearer (debug overlay log)", [] { platform::GetConsoleSettings().hearer.Remove(); }},
      {"data::BufferGraphics", [] { data::BufferGraphicsService().Remove(); }},
      {"input::InputRunner", [] { input::InputRunnerService().Remove(); }},
      {"input::IEventWorld", [] { input::EventWorldService().Remove(); }},
      {"script::IInstanceDirectory", [] { script::InstanceDirectoryService().Remove(); }},
      {"script::ExtensionFunctions", [] { script::ExtensionFunctionsService().Remove(); }},
      {"sequence::ISequenceWorld", [] { sequence::SequenceWorldService().Remove(); }},
      {"graphics::SpriteSource", [] { graphics::SpriteService().Remove(); }},
      {"sprite::SpriteUsers", [] { sprite::SpriteUsersService().Remove(); }},
      {"audio's platform::DebugOverlayMasks", [] { audio::OverlayMasksService().Remove(); }},
      {"sprite's platform::DebugOverlayMasks", [] { sprite::OverlayMasksService().Remove(); }},
      {"net::InstanceEvents", [] { net::InstanceEventsService().Remove(); }},
      {"world::RoomCameras", [] { world::RoomCamerasService().Remove(); }},
      {"world::RoomParticles", [] { world::RoomParticlesService().Remove(); }},
      {"world::RoomUiLayers", [] { world::RoomUiLayersService().Remove(); }},
      {"world::RoomPhysics", [] { world::RoomPhysicsService().Remove(); }},
      {"layer::RenderFrame", [] { layer::RenderFrameService().Remove(); }},
      {"layer::UiLayers", [] { layer::UiLayersService().Remove(); }},
      {"layer::ScreenOverlay", [] { layer::ScreenOverlayService().Remove(); }},
      {"data::DsWorld", [] { data::DsWorldService().Remove(); }},
      {"host::RunnerServices", [] { host::RunnerServicesService().Remove(); }},
      {"rollback::RunnerFrame", [] { rollback::RunnerFrameService().Remove(); }},
      {"net::AssertionBox", [] { rollback::AssertionBoxService().Remove(); }},
  };
  for (const MissingEntry& entry : entries) {
    SCOPED_TRACE(entry.name);
    EXPECT_DEATH(
        {
          entry.clear();
          CheckServices();
        },
        LiteralPattern(std::string(entry.name) + " is not installed"));
  }
}

TEST_F(ServicesTest, TheRenderersEntriesAreInstalledWithItAndOneLeftEmptyIsNamed) {
  graphics::Graphics& graphics = graphics::Graphics::Create();
  InstallRendererServices(graphics);  // checks: nothing is missing
  EXPECT_DEATH(
      {
        graphics.room.Remove();
        CheckRendererServices(graphics);
      },
      "graphics::RoomDrawing is not installed");
  graphics::Graphics::Destroy();
}

}  // namespace
}  // namespace app
