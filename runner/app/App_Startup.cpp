#include "runner/app/App_Startup.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "runner/app/App_Audio.h"
#include "runner/app/App_Frame.h"
#include "runner/app/App_Input.h"
#include "runner/app/App_Renderer.h"
#include "runner/app/App_Services.h"
#include "runner/app/App_State.h"
#include "runner/app/App_Text.h"
#include "runner/app/App_Textures.h"
#include "runner/app/App_World.h"
#include "runner/audio/Audio.h"
#include "runner/builtins/Builtins.h"
#include "runner/data/Data.h"
#include "runner/graphics/Graphics_Host.h"
#include "runner/host/Host.h"
#include "runner/host/Thread.h"
#include "runner/input/Input.h"
#include "runner/layer/Layer.h"
#include "runner/net/Net.h"
#include "runner/physics/Physics.h"
#include "runner/platform/Platform.h"
#include "runner/platform/Window_System.h"
#include "runner/rollback/Rollback.h"
#include "runner/script/Script.h"
#include "runner/script/Script_Host.h"
#include "runner/sprite/Sprite.h"
#include "runner/ui/Ui.h"
#include "runner/vm/Vm.h"
#include "runner/world/Highscore_Table.h"
#include "runner/world/Time_Source.h"
#include "runner/world/Timeline.h"
#include "runner/world/World.h"
#include "runner/world/World_Builtins.h"

namespace app {

namespace {

using detail::StartupState;

StartupState& State() {
  return Runner::State().startup;
}

platform::tagIConsole& StartupStage() {
  return platform::StartupConsole();
}

// The interaction group: its built-ins, then the gesture built-ins.
void RegisterInteractionGroup() {
  input::RegisterGamepadBuiltins();  // the gamepad built-ins register with this group
  input::RegisterInteractionFunctions();
  input::RegisterGestureFunctions();
  world::RegisterHighscoreBuiltins();
}

// The misc group: the general ones, then the extension built-ins.
void RegisterMiscGroup() {
  builtins::RegisterMiscFunctions();
  vm::RegisterVmBuiltins();
  host::RegisterExtensionBuiltins();
}

// The networking group: the sockets' built-ins, then the wallpaper's.
void RegisterNetworkingGroup() {
  net::RegisterNetworkBuiltins();
  net::RegisterHttpBuiltins();
  rollback::RegisterRollbackBuiltins();
  net::RegisterWallpaperBuiltins();
}

// The layer subsystem's built-ins, registered at the end of the platform group.
void RegisterLayerGroup() {
  layer::RegisterCameraBuiltins();
  layer::RegisterLayerBuiltins();
}

// The platform group, the change to another game and the command line.
void RegisterPlatformGroup() {
  host::RegisterPlatformBuiltins();
  graphics::RegisterVideoBuiltins();
  builtins::RegisterHashBuiltins();
  host::RegisterGameChangeBuiltin();
  host::RegisterCommandLineBuiltins();
  RegisterLayerGroup();
}

// The file group: the text and binary file built-ins, then JSON.
void RegisterFileGroup() {
  data::RegisterFileBuiltins();
  data::RegisterJsonFunctions();
}

// The time group: time sources, then timelines.
void RegisterTimeGroup() {
  world::RegisterTimeSourceBuiltins();
  world::RegisterTimelineBuiltins();
}

// The graphics group, with the sprite drawing built-ins at their place among the drawing ones.
void RegisterGraphicsGroup() {
  graphics::RegisterGraphicsBuiltins(sprite::RegisterSpriteDrawBuiltins);
}

// The resource group: the sprite built-ins and asset look-ups, the font built-ins, then scripts,
// paths, objects, rooms, asset ids and tags.
void RegisterResourceGroup() {
  sprite::RegisterSpriteBuiltins();
  world::RegisterInstanceSkeletonBuiltins();
  sequence::RegisterSequenceBuiltins();
  world::RegisterBackgroundAssets();
  graphics::RegisterFontBuiltins();
  builtins::RegisterScriptBuiltins();
  world::RegisterPathBuiltins();
  world::RegisterObjectBuiltins();
  world::RegisterRoomAssetBuiltins();
  builtins::RegisterAssetIdBuiltins();
  world::RegisterTagBuiltins();
  layer::RegisterFxBuiltins();
}

// The built-in groups in registration order, which fixes every built-in's index. A group whose
// subsystem has no built-ins yet registers nothing.
struct BuiltinGroup {
  const char* label;
  void (*register_group)();
};
constexpr BuiltinGroup kBuiltinGroups[] = {
    {"Game..", world::RegisterGameFunctions},
    {"Math..", builtins::RegisterMathFunctions},
    {"Graphic..", RegisterGraphicsGroup},
    {"File..", RegisterFileGroup},
    {"Resource..", RegisterResourceGroup},
    {"Interaction..", RegisterInteractionGroup},
    {"3D..", graphics::Register3DBuiltins},
    {"Particle..", layer::RegisterParticleBuiltins},
    {"Misc..", RegisterMiscGroup},
    {"Time..", RegisterTimeGroup},
    {"DS..", data::RegisterDsFunctions},
    {"Sound..", audio::RegisterSoundBuiltins},
    {"Physics..", physics::RegisterPhysicsBuiltins},
    {"Gamepad..", nullptr},
    {"Buffers..", data::RegisterBufferBuiltins},
    {"Networking..", RegisterNetworkingGroup},
    {"Shaders..", graphics::RegisterShaderBuiltins},
    {"Vorn..", RegisterPlatformGroup},
    {"Multiplayer..", nullptr},
};

// The window backend: the headless one when headless, else the one RUNNER_WINDOW names (a name
// of the table; anything else finds none), else the first of the table; on a display of the
// size -displaysize gives, when it gives one.
std::unique_ptr<platform::PlatformWindow> MakeWindow() {
  const host::HostOptions& options = host::GetHostOptions();
  const char* named = std::getenv("RUNNER_WINDOW");
  std::unique_ptr<platform::PlatformWindow> window = platform::CreatePlatformWindow(options.headless ? "null"
                                                                                    : named          ? named
                                                                                                     : "");
  if (window) window->SetDisplaySize(options.display_width, options.display_height);
  return window;
}

bool InitGraphics() {
  StartupStage().Output("Init Graphics\n");
  StartupStage().Output("GR_D3D_Init()\n");
  platform::PlatformWindow* window = host::MainWindow();
  if (!window) return false;
  StartRenderer(*window, host::GetGeneralSettings().window_flags);
  host::PacingSettings& pacing = host::GetPacingSettings();
  pacing.vsync_counting_failed = true;  // presents never wait for vertical syncs: the host paces
  float refresh = host::GetRefreshRate();
  pacing.refresh_rate = refresh > 0.0f ? refresh : float(platform::kFallbackRateHz);
  StartupStage().Output("Tileset_InitTextures()\n");
  StartupStage().Output("Sprite_InitTextures()\n");
  world::BackgroundsPrepareTextures();
  return true;
}

constexpr uint64_t kFeaturePadPolling = 0x4;  // the feature flag that lets standard pads be read

// Five frames of the splash image, when there is one and something can show it.
constexpr uint32_t kSplashBackground = 0xFF000000u;  // opaque black

void RunSplash() {
  if (host::GetHostOptions().headless || !SplashAvailable() || !RendererDraws()) return;
  graphics::Graphics& renderer = Renderer();
  renderer.render_states.SetStagePreset(true);  // the image smoothed as it is scaled to the window
  for (int32_t frame = 0; frame < kSplashFrames; ++frame) {
    (void)renderer.BeginFrame();
    renderer.targets.Clear(kSplashBackground, 1.0f, 0,
                           graphics::kClearColour | graphics::kClearDepthBit | graphics::kClearStencilBit);
    ShowSplash(frame);
    (void)renderer.PresentFrame(true);
    host::ProcessMessages();
    if (frame > 0) host::SleepMicroseconds(kSplashFramePauseUs, false);
  }
  renderer.render_states.SetStagePreset(renderer.display.Interpolating());
  ShowSplash(-1);
}

// "Create Window" and "Init Graphics". False when either failed: nothing can run without them,
// and the run ends as a failed start.
bool StartWindowAndDevice() {
  StartupStage().Output("Create Window\n");
  const host::GeneralSettings& general = host::GetGeneralSettings();
  if (host::CreateMainWindow(MakeWindow(), int32_t(general.window_width), int32_t(general.window_height)) &&
      InitGraphics())
    return true;
  host::GetHostState().exit_code = 1;
  return false;
}

// -debugger PORT TOKENFILE: the debugger link, off unless asked for. A link that cannot start
// (the token file exists, the port is taken) ends the start with exit code 1.
void StartDebuggerLinkWhenAsked() {
  const host::HostOptions& options = host::GetHostOptions();
  if (!options.debugger_port) return;
  if (!vm::StartDebuggerLink(*options.debugger_port, options.debugger_token_file))
    host::GetHostState().exit_code = 1;
}

// Holds the start, polling the link, until a debugger has connected and sent its breakpoints
// (or the window closes).
void WaitForDebugger() {
  if (!vm::DebuggerHoldsStart()) return;
  platform::ReleaseConsole().Output("Waiting for debugger to connect...\n");
  constexpr int64_t kWaitPollMs = 2;
  while (vm::DebuggerHoldsStart() && !host::GetHostState().quit_received) {
    host::ProcessMessages();
    vm::DebugServerPoll();
    host::SleepMilliseconds(kWaitPollMs);
  }
}

// Skeleton sprites of the game data whose skeleton did not read: one error that counts them and
// gives the last one's message (each was printed on the release console as it was read).
void ReportSkeletonLoadErrors() {
  const sprite::SkeletonLoadErrors& errors = sprite::GetSkeletonLoadErrors();
  if (errors.count <= 0) return;
  script::ReportRuntimeError(
      "Spine Errors Detected: %d errors found - last error:\n%s\n see console output for further errors",
      errors.count, errors.last.c_str());
}

void LoadGameAndPrepare() {
  host::HostState& host_state = host::GetHostState();
  StartupStage().Output("Create Load Form\n");
  StartupStage().Output("Do The Work\n");
  const host::HostOptions& options = host::GetHostOptions();
  uint32_t seed = options.seed ? *options.seed : options.virtual_clock ? 0u : uint32_t(std::time(nullptr));
  std::srand(seed);
  if (!host::LoadGameData()) {
    platform::DebugConsole().OutputError("Failed to load the game\n");
    host_state.exit_code = 1;
    return;
  }
  // -debug, -audiodebug and options.ini's "Debug" open the overlay.
  ui::DebugOverlaySetMasks(host::GetRunnerOptions().debug_overlay_flags | options.debug_overlay[0],
                           options.debug_overlay[1]);
  ui::DebugOverlayInitGraphics();
  // The options chunk's integer-collision flag makes every box an inclusive pixel range.
  sprite::GetCollisionSettings().inclusive_bounds = host::GetGameOptions().integer_collisions;
  // The general settings' debug-off byte at 0 turns the debug message log on.
  platform::DebugMessageLogSetEnabled(host::GetGeneralSettings().debug_off == 0);
  input::SetGamepadPollingGate((host::GetGeneralSettings().feature_mask & kFeaturePadPolling) != 0);
  platform::ReleaseConsole().Output("Variable_Global_Init()\n");
  script::ResetGlobalSlotFlags();
  StartupStage().Output("PrepareGame()\n");
  if (!PrepareGame()) {
    host_state.exit_code = 1;
    return;
  }
  WaitForDebugger();
  StartupStage().Output("Run_Start\n");
  Run_Start();
}

void LoadAndStartGame() {
  LoadGameAndPrepare();
  ReportSkeletonLoadErrors();
}

StartOutcome StartStages() {
  host::HostState& host_state = host::GetHostState();
  script::SetMainThread();
  StartupStage().Output("Create Error Form\n");
  host::CreateJobManager();
  host::GameFileResult found = host::RunnerLoadGame();
  host_state.start_time = host::GetHostOptions().virtual_clock ? 0 : int64_t(std::time(nullptr));
  if (!found.loaded) {
    host_state.exit_code = host::ReportGameFileFailure(found);
    return StartOutcome::Exit;
  }
  data::SetSandboxWorkingDirectory(data::GetGameDirectory());
  // Named after the project, which the game file's header has given by now.
  (void)data::CreateTempDirectory();
  StartupStage().Output("Get Resolution\n");
  if (!host::PreloadGameChunks(host::GameData())) {
    // The file cannot be walked: no window is opened for a game that cannot be read.
    platform::DebugConsole().OutputError("Failed to load the game\n");
    host_state.exit_code = 1;
    return StartOutcome::Exit;
  }
  if (!StartWindowAndDevice()) return StartOutcome::Exit;
  StartupStage().Output("IO Init\n");
  StartInputDevices();
  input::IOInit();
  StartupStage().Output("Process Messages\n");
  host::ProcessMessages();
  StartupStage().Output("Splash!\n");
  RunSplash();
  StartupStage().Output("Start Frame\n");
  Renderer().StepDisplayReset();
  (void)Renderer().BeginFrame();
  StartupStage().Output("Part Create Textures\n");
  StartupStage().Output("Debug Init Remote Interface\n");
  StartDebuggerLinkWhenAsked();
  if (host_state.exit_code != 0) return StartOutcome::Exit;
  StartupStage().Output("VM Init\n");
  vm::VMBreakpointsClear();
  // Live-wallpaper mode stays off here; the local link runs for the -locallink testing aid.
  if (host::GetHostOptions().local_link_port) {
    StartupStage().Output("Wallpaper Network\n");
    net::StartLocalLink();
  }
  LoadAndStartGame();
  return StartOutcome::Started;
}

}  // namespace

// --- Early initialisation ----------------------------------------------------------------------------

bool InitRunner() {
  try {
    host::ClockStart(host::GetHostOptions().virtual_clock);
    host::GetFrameClock().Reset();
    State().graphics.emplace();
    State().sprites.emplace();
    State().cameras.emplace();
    State().builtins.emplace();
    State().vm.emplace();
    State().profiler.emplace();
    const host::HostOptions& options = host::GetHostOptions();
    vm::Profiling().Init({options.profile_dump_file, options.profile_dump_seconds, options.game_file});
    StartSequences();
    State().net.emplace();
    State().rollback.emplace(Runner::State().rollback_diagnostics);
    CreateAudio();
    // The memory manager's lock and pools, before anything of the game is allocated.
    script::TrackedAllocInit();
    std::setlocale(LC_CTYPE, "C.UTF-8");
    std::setlocale(LC_NUMERIC, "C");
    std::setlocale(LC_TIME, "");
    RegisterBuiltinVariables();
    script::InitScriptObjectRuntime();
    InstallWorld();
    InstallServices();
    input::SetDialogsShown(!host::GetHostOptions().headless);
    InstallTextureLoads();
    InstallTextReaders();
    host::ProcessMessages();
  } catch (...) {
    script::HandleUncaughtException();
  }
  return true;
}

StartOutcome StartRunner() {
  try {
    return StartStages();
  } catch (...) {
    script::HandleUncaughtException();
  }
  return StartOutcome::Started;
}

void RegisterAllBuiltins() {
  for (const BuiltinGroup& group : kBuiltinGroups) {
    StartupStage().Output("%s", group.label);
    if (group.register_group) group.register_group();
  }
  StartupStage().Output("Fini\n");
  if (const std::string& path = host::GetHostOptions().builtins_file; !path.empty())
    (void)WriteBuiltinList(path);
}

// --- The game's preparation ------------------------------------------------------------------------

void Game_Prepare() {
  // The game starts drawing in the options' draw colour, as it does again after a restart, and
  // samples textures smoothly only when the game asks for interpolated pixels.
  if (graphics::Graphics* renderer = graphics::Graphics::Get()) {
    renderer->draw.SetColour(host::GetGameOptions().DrawColour());
    renderer->render_states.SetStagePreset(renderer->display.Interpolating());
  }
  host::GetFrameClock().SetFPS(
      host::GetGeneralSettings().has_game_speed ? host::GetGeneralSettings().game_speed : 0.0);
  script::GetRunState().pending_room_change = script::kNoRoomChange;
  host::GetFrameCounts().frames_run = 0;
  if (platform::PlatformWindow* window = host::MainWindow())
    host::SetStartCursor(*window, host::GetGameOptions().show_cursor);
}

bool PrepareGame() {
  platform::tagIConsole& log = platform::ReleaseConsole();
  log.Output("Audio_Init()\n");
  StartAudio();
  log.Output("Game_Prepare()\n");
  Game_Prepare();
  const char* failure = nullptr;
  log.Output("Script_Prepare() \n");
  std::span<const int32_t> globals = host::GlobalScriptCodeIndices();
  if (!script::Script_Prepare(globals.data(), int32_t(globals.size())))
    failure = "Failed to compile the scripts.";
  if (!failure) {
    log.Output("TimeLine_Prepare() \n");
    log.Output("Object_Prepare() \n");
    if (!PrepareWorldObjects()) failure = "Failed to compile the actions in the objects.";
    sequence::PrepareSequences();
  }
  if (failure) {
    ShowRunnerMessageBox(failure);
    return false;
  }
  log.Output("Room_Prepare() \n");
  // Saved for the game's start and every restart to return to.
  if (graphics::Graphics* renderer = graphics::Graphics::Get()) renderer->render_states.PushState();
  log.Output("Finished PrepareGame() \n");
  return true;
}

void SetCompiledGame(const CompiledGame& p_game) {
  State().game = p_game;
}
const CompiledGame& GetCompiledGame() {
  return State().game;
}

void SetBuiltinCheckingMode(int32_t p_mode) {
  State().checking_mode = p_mode;
}
int32_t BuiltinCheckingMode() {
  return State().checking_mode;
}

void ShowRunnerMessageBox(const char* p_text) {
  platform::ReleaseConsole().Output("%s\n", p_text);
  if (host::GetHostOptions().headless) return;
  platform::PlatformWindow* window = host::MainWindow();
  if (window && window->HasFeature(platform::WindowFeature::MessageBox)) window->ShowMessageBox(p_text);
}

// --- Shut-down ------------------------------------------------------------------------------------------

void ShutdownRunner() {
  // The game no longer runs, on every way out (the uncaught-error exit among them): the
  // collections of the shut-down call no dispose method over the world being taken down.
  script::GetRunState().game_running = false;
  try {
    // No job may run while the modules go: the workers finish what they run and stop.
    host::DestroyJobManager();
    if (vm::ProfilerSystem::Exists()) vm::Profiling().DumpAtExit();  // while the names are there
    vm::StopDebuggerLink();    // its sockets go before the network subsystem
    State().net.reset();       // every socket closed, no request thread left running
    State().rollback.reset();  // a rollback game still running ends
    script::ClearBuiltinFunctions();
    if (graphics::Graphics* renderer = graphics::Graphics::Get()) renderer->FreeAllVertexFormats();
    ShutdownInput();
    FreeWorldRooms();
    script::Script_Free();
    script::CodeTableFree();
    script::ClearBuiltinVariables();
    host::ReleaseGameData();
    StopAudio();
    StopRenderer();
    host::DestroyMainWindow();
    ShutdownSequences();
    FinishCollection();
    script::ResetScriptObjectRuntime();
    DestroyAudio();
    State().sequences.reset();
    State().profiler.reset();
    State().vm.reset();
    State().builtins.reset();
    State().cameras.reset();
    State().sprites.reset();
    State().graphics.reset();
    data::DeleteTempDirectory();
  } catch (...) {
    script::HandleUncaughtException();
  }
}

// --- Splash --------------------------------------------------------------------------------------------

SplashRect FitSplash(int32_t p_window_width, int32_t p_window_height, int32_t p_image_width,
                     int32_t p_image_height) {
  SplashRect rect;
  if (p_window_width <= 0 || p_window_height <= 0 || p_image_width <= 0 || p_image_height <= 0) return rect;
  double window_aspect = double(p_window_width) / double(p_window_height);
  double image_aspect = double(p_image_width) / double(p_image_height);
  if (window_aspect > image_aspect) {
    double margin = (1.0 - image_aspect / window_aspect) / 2.0;
    rect.left = margin;
    rect.right = 1.0 - margin;
  } else if (window_aspect < image_aspect) {
    double margin = (1.0 - window_aspect / image_aspect) / 2.0;
    rect.top = margin;
    rect.bottom = 1.0 - margin;
  }
  return rect;
}

bool SplashAvailable() {
  std::string path = std::string(data::GetGameDirectory()) + "splash.png";
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  std::fclose(file);
  return true;
}

}  // namespace app
