// Every registration the runner fills for its subsystems, in the subsystems' order, and the
// check that nothing a run needs is missing (App_Services.h).
#include "runner/app/App_Services.h"

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "runner/app/App_Frame.h"
#include "runner/app/App_Sequence.h"
#include "runner/app/App_Startup.h"
#include "runner/app/App_State.h"
#include "runner/app/App_Text.h"
#include "runner/app/App_Textures.h"
#include "runner/audio/Audio.h"
#include "runner/builtins/Builtins.h"
#include "runner/data/Data.h"
#include "runner/graphics/Graphics_Host.h"
#include "runner/host/Host.h"
#include "runner/input/Input.h"
#include "runner/layer/Layer.h"
#include "runner/net/Net.h"
#include "runner/physics/Physics.h"
#include "runner/platform/Dialog_Tool.h"
#include "runner/platform/Platform.h"
#include "runner/platform/Window_System.h"
#include "runner/rollback/Rollback.h"
#include "runner/script/Script.h"
#include "runner/sequence/Sequence.h"
#include "runner/sprite/Sprite.h"
#include "runner/ui/Ui.h"
#include "runner/vm/Vm.h"
#include "runner/world/World.h"
#include "runner/world/World_Host.h"

namespace app {

namespace {

// --- Script ------------------------------------------------------------------------------------

void InstallScriptServices() {
  // The world's instances by id and the names of rooms, timelines, events and objects.
  world::InstallWorldServices();
}

// --- Data --------------------------------------------------------------------------------------

void InstallDataServices() {
  data::SetDeviceIdentity(host::GetMachineId());  // secure map files are bound to the machine
  graphics::InstallDataServices();                // surfaces and vertex buffers seen from buffers
}

// --- Input -------------------------------------------------------------------------------------

void InstallInputServices() {
  input::InputRunnerService().Install(Runner::State().services.input);
}

// --- Sequence ----------------------------------------------------------------------------------

void InstallSequenceServices() {
  InstallSequenceWorld();  // the room, instances, audio and particles that sequences drive
}

// --- Sprite ------------------------------------------------------------------------------------

void InstallSpriteServices() {
  sprite::InstallSpriteSource();  // the sprite fonts' sprites and the placeholder page that graphics reads
}

// --- World -------------------------------------------------------------------------------------

void InstallWorldServices() {
  net::InstanceEventsService().Install(Runner::State().net_events);                 // the wallpaper's events
  rollback::RunnerFrameService().Install(Runner::State().services.rollback_frame);  // a rollback game's frame
  rollback::AssertionBoxService().Install(Runner::State().services.rollback_box);   // its assertion's box
  layer::InstallRoomCameras();    // the cameras behind the room views
  layer::InstallRoomParticles();  // the particle systems of rooms' layers
  ui::InstallUiServices();        // the UI layers of the game data, attached and laid out
  physics::InstallRoomPhysics();  // the rooms' physics worlds and the instances' bodies
}

// --- Layer -------------------------------------------------------------------------------------

void InstallLayerServices() {
  layer::RenderFrameService().Install(Runner::State().services.deferred_changes);
}

// --- Host --------------------------------------------------------------------------------------

void InstallHostServices() {
  host::RunnerServicesService().Install(Runner::State().services.host);
  host::InstallExtensionFunctions();  // the game's extension functions, bound when the game loads
}

// --- The check ---------------------------------------------------------------------------------

struct Entry {
  const char* name;
  bool filled;
};

// Stops start-up at the first service of p_services that has no provider, naming it.
void RequireServices(std::initializer_list<Entry> p_services) {
  for (const Entry& service : p_services) {
    const std::string message = std::string(service.name) + " is not installed";
    RUNNER_ASSERT(service.filled, message.c_str());
  }
}

}  // namespace

void detail::WorldInstanceEvents::PerformOtherForAll(int32_t p_subtype) {
  world::PerformEventAllInstances(world::EventKind::Other, p_subtype);
}

// The "Code Error" dialog, where a box can be shown: true when the user chose Abort. Without one a
// report that may be ignored goes on and a fatal one ends the game. With a debugger connected no
// dialog opens: the game pauses in the debugger, which gets the text, until it lets the game go on
// (as Ignore would).
bool RunnerErrorOutlet::ShowDialog(const char* p_text, bool p_allow_ignore) {
  if (vm::DebuggerIsConnected()) {
    vm::DebuggerBreakForError(p_text != nullptr ? p_text : "");
    return false;
  }
  platform::PlatformWindow* window = host::MainWindow();
  if (!window || !window->HasFeature(platform::WindowFeature::MessageBox)) return !p_allow_ignore;
  std::string text = p_text != nullptr ? p_text : "";
  return host::ShowErrorCodeDialog(text, p_allow_ignore, platform::ShowSystemChoiceBox) ==
         host::kErrorDialogAbort;
}

void RunnerErrorOutlet::ClearInput() {
  input::ClearIOState();
}

void RunnerErrorOutlet::PostQuit() {
  host::PostQuit();
}

bool HostRunnerServices::FillLinkRecord(script::CompiledCodeLinkRecord* r_record) {
  const CompiledGame& game = GetCompiledGame();
  if (game.fill_link_record == nullptr) return false;  // an executable without a compiled game
  game.fill_link_record(r_record);
  return true;
}

void HostRunnerServices::RegisterAllBuiltins() {
  app::RegisterAllBuiltins();
}

int32_t HostRunnerServices::InstructionExtraSize(uint32_t) {
  return -1;  // no bytecode instruction set is built yet
}

// Alt+Enter: the game window switches between windowed and fullscreen.
void HostRunnerServices::ToggleFullscreen() {
  graphics::Graphics* graphics = graphics::Graphics::Get();
  if (graphics == nullptr || graphics->game_window == nullptr) return;
  graphics->game_window->WindowSetFullscreen(!graphics->game_window->WindowIsFullscreen());
}

// The room draw's own copy of the application surface to the window, on or off.
void HostRunnerServices::ApplicationSurfaceDrawEnable(bool p_on) {
  layer::SetApplicationSurfaceDrawn(p_on);
}

void HostRunnerServices::ApplicationSurfaceEnable(bool p_on) {
  layer::ApplicationSurfaceEnable(p_on);
}

bool HostRunnerServices::ApplicationSurfaceIsEnabled() {
  return layer::ApplicationSurfaceIsEnabled();
}

void HostRunnerServices::ApplicationPosition(double out_rect[4]) {
  const graphics::ViewBounds area = layer::ApplicationSurfaceArea();
  const double rect[4] = {area.left, area.top, area.right, area.bottom};
  std::copy_n(rect, 4, out_rect);
}

gal::Device* HostRunnerServices::GraphicsDevice() {
  graphics::Graphics* graphics = graphics::Graphics::Get();
  return graphics != nullptr ? graphics->Device() : nullptr;
}

gal::SwapChain* HostRunnerServices::SwapChain() {
  graphics::Graphics* graphics = graphics::Graphics::Get();
  return graphics != nullptr ? graphics->display.SwapChain() : nullptr;
}

int32_t HostRunnerServices::ExtensionHttpGet(const char* p_url, host::ExtensionHttpProcess p_process,
                                             host::ExtensionHttpCleanup p_cleanup, void* p_user_data) {
  return net::HttpGetAsync(p_url, p_process, p_cleanup, p_user_data, net::HttpConnectTimeoutMs());
}

int32_t HostRunnerServices::ExtensionHttpPost(const char* p_url, const char* p_text,
                                              host::ExtensionHttpProcess p_process,
                                              host::ExtensionHttpCleanup p_cleanup, void* p_user_data) {
  return net::HttpPostAsync(p_url, p_text, p_process, p_cleanup, p_user_data, net::HttpConnectTimeoutMs());
}

int32_t HostRunnerServices::ExtensionHttpRequest(const char* p_url, const char* p_method,
                                                 const char* p_headers, const char* p_body,
                                                 host::ExtensionHttpProcess p_process,
                                                 host::ExtensionHttpCleanup p_cleanup, void* p_user_data,
                                                 int32_t p_timeout_ms) {
  constexpr int64_t kTextBody = -1;
  const int32_t timeout = p_timeout_ms > 0 ? p_timeout_ms : net::HttpConnectTimeoutMs();
  return net::HttpRequestAsync(p_url, p_method, p_headers, p_body, p_body ? kTextBody : 0, p_process,
                               p_cleanup, p_user_data, timeout, false);
}

void* HostRunnerServices::ExtensionPrepareSpriteDownload(int32_t* out_sprite, int32_t p_x_origin,
                                                         int32_t p_y_origin, int32_t p_frames,
                                                         int32_t p_flags) {
  return sprite::Sprite_PrepareExtensionDownload(out_sprite, p_x_origin, p_y_origin, p_frames, p_flags);
}

int32_t HostRunnerServices::ExtensionSpriteDownloadReply(data::HTTP_REQ_CONTEXT* p_record, void* p_user_data,
                                                         int32_t* out_map) {
  return sprite::Sprite_ExtensionDownloadReply(p_record, p_user_data, out_map);
}

void HostRunnerServices::ExtensionSpriteDownloadFree(data::HTTP_REQ_CONTEXT* p_record) {
  sprite::Sprite_ExtensionDownloadFree(p_record);
}

// An instance at (0, 0) with id 0 that no room holds: of the runner's internal object for an init
// function, of object 0 for a final function. The object container keeps it while the function
// runs; the collector frees it afterwards.
script::VVObjectBase* HostRunnerServices::ExtensionFileSelfBegin(bool p_initialise) {
  if (!world::World::Exists()) return nullptr;
  auto* instance = new world::CInstance(0, 0, 0, p_initialise ? world::InternalObjectIndex() : 0, false);
  script::AddToObjectContainer(instance);
  return instance;
}
void HostRunnerServices::ExtensionFileSelfEnd(script::VVObjectBase* p_self) {
  script::RemoveFromObjectContainer(p_self);
}

void InputWindowAndViews::ClientSize(int32_t* out_width, int32_t* out_height) {
  platform::PlatformWindow* window = host::MainWindow();
  *out_width = window ? window->ClientWidth() : 0;
  *out_height = window ? window->ClientHeight() : 0;
}

bool InputWindowAndViews::WindowHasFocus() {
  const platform::PlatformWindow* window = host::MainWindow();
  return window == nullptr || window->State().focus;
}

bool InputWindowAndViews::WindowVisible() {
  platform::PlatformWindow* window = host::MainWindow();
  return window == nullptr || window->IsVisible();
}

void InputWindowAndViews::SetCursorPosition(int32_t p_x, int32_t p_y) {
  if (platform::PlatformWindow* window = host::MainWindow()) window->SetCursorPosition(p_x, p_y);
}

void InputWindowAndViews::ProcessMessages() {
  host::ProcessMessages();
}

// Window points to the GUI layer through the room drawing's window-to-GUI transform.
void InputWindowAndViews::WindowToGui(float p_x, float p_y, float* out_x, float* out_y) {
  layer::WindowToGui(p_x, p_y, out_x, out_y);
}

// A window point in room coordinates through view p_view, or through the view that holds it
// (-1); a view that maps nothing leaves the point as it came.
void InputWindowAndViews::WindowToRoom(int32_t p_view, float p_x, float p_y, float* out_x, float* out_y) {
  if (p_view < 0) {
    layer::WindowToRoomCoords(p_x, p_y, out_x, out_y);
    return;
  }
  *out_x = p_x;
  *out_y = p_y;
  layer::WindowToViewCoords(p_view, p_x, p_y, out_x, out_y);
}

int32_t InputWindowAndViews::ViewAtWindowPoint(float p_x, float p_y) {
  return layer::FindViewAtWindowPoint(p_x, p_y);
}

void InputWindowAndViews::ScreenDpi(float* out_x, float* out_y) {
  *out_x = *out_y = float(host::GetDisplayDpi());
}

int64_t InputWindowAndViews::NowMicroseconds() {
  return host::GetTimeMicroseconds();
}

// The random generator's state as a debug input recording carries it.
void InputWindowAndViews::RandomState(uint32_t* out_seed, uint32_t* out_index, uint32_t* out_words) {
  world::RandomState state{};
  world::RandomGetState(&state);
  *out_seed = state.seed;
  *out_index = uint32_t(state.index);
  std::copy_n(state.words, input::kRandomStateWords, out_words);
}

void InputWindowAndViews::SetRandomState(uint32_t p_seed, uint32_t p_index, const uint32_t* p_words) {
  world::RandomState state{};
  state.seed = p_seed;
  state.index = int32_t(p_index % input::kRandomStateWords);
  std::copy_n(p_words, input::kRandomStateWords, state.words);
  world::RandomSetState(state);
}

bool InputWindowAndViews::OverlayTakesKeyboard() {
  return ui::DebugOverlayUsesKeyboard();
}

bool InputWindowAndViews::OverlayHoldsMouse() {
  return ui::DebugOverlayIsMouseOver();
}

void InputWindowAndViews::OverlayCharacter(uint32_t p_character) {
  ui::DebugOverlayAddInputCharacter(p_character);
}

void InputWindowAndViews::ModalDialogOpens() {
  vm::DebuggerThreadStart();
}

void InputWindowAndViews::ModalDialogCloses() {
  vm::DebuggerThreadStop();
}

bool InputWindowAndViews::DebuggerConnected() {
  return vm::DebuggerIsConnected();
}

bool RendererRoom::RoomSize(int32_t* out_width, int32_t* out_height) {
  const world::CRoom* room = world::CurrentRoom();
  if (room == nullptr) return false;
  *out_width = room->width;
  *out_height = room->height;
  return true;
}

bool RendererRoom::ActiveCameraPerspective() {
  return layer::ActiveCameraPerspective();
}

bool RendererRoom::ReapplyGuiSpace() {
  return layer::ReapplyGuiSpace();
}

void RendererRoom::FilterLayerBegin(graphics::FilterHost& p_host) {
  layer::FilterLayerBegin(p_host);
}

void RendererRoom::FilterLayerEnd(graphics::FilterHost& p_host) {
  layer::FilterLayerEnd(p_host);
}

bool RendererRoom::ApplicationSurfaceRect(int32_t out_rect[4]) {
  const graphics::ViewBounds area = layer::ApplicationSurfaceArea();
  const float rect[4] = {area.left, area.top, area.right, area.bottom};
  for (size_t i = 0; i < 4; ++i) out_rect[i] = int32_t(rect[i]);
  return true;
}

void FrameDeferredChanges::DeferredChanges() {
  ProcessDeferredInstanceChanges();
}

void InstallProcessServices() {
  script::ErrorOutletService().Install(Runner::State().services.errors);
}

void RemoveProcessServices() {
  script::ErrorOutletService().Remove();
}

void RollbackAssertionBox::Show(std::string_view p_caption, std::string_view p_text) {
  if (!host::GetHostOptions().headless &&
      platform::ShowSystemMessageBox(p_caption, p_text, platform::MessageBoxIcon::Warning))
    return;
  net::StderrAssertionBox().Show(p_caption, p_text);
}

void InstallServices() {
  InstallScriptServices();
  InstallDataServices();
  InstallInputServices();
  InstallSequenceServices();
  InstallSpriteServices();
  InstallWorldServices();
  InstallLayerServices();
  InstallHostServices();
  CheckServices();
}

void InstallRendererServices(graphics::Graphics& r_graphics) {
  r_graphics.room.Install(Runner::State().services.room);
  CheckRendererServices(r_graphics);
}

// The interpreter and the debugger's console queue are the bytecode side's owner's, installed when
// it is made, before the services; the tests' listener of printed lines is not the runner's.
void CheckServices() {
  RequireServices(
      {{"script::ErrorOutlet", script::ErrorOutletService().IsInstalled()},
       {"script::BytecodeInterpreter", script::InterpreterService().IsInstalled()},
       {"platform::ConsoleHearer (debugger)", platform::GetConsoleSettings().debugger.IsInstalled()},
       {"platform::ConsoleHearer (debug overlay log)", platform::GetConsoleSettings().hearer.IsInstalled()},
       {"data::BufferGraphics", data::BufferGraphicsService().IsInstalled()},
       {"input::InputRunner", input::InputRunnerService().IsInstalled()},
       {"input::IEventWorld", input::EventWorldService().IsInstalled()},
       {"sequence::ISequenceWorld", sequence::SequenceWorldService().IsInstalled()},
       {"script::IInstanceDirectory", script::InstanceDirectoryService().IsInstalled()},
       {"script::ExtensionFunctions", script::ExtensionFunctionsService().IsInstalled()},
       {"data::DsWorld", data::DsWorldService().IsInstalled()},
       {"graphics::SpriteSource", graphics::SpriteService().IsInstalled()},
       {"sprite::SpriteUsers", sprite::SpriteUsersService().IsInstalled()},
       {"audio's platform::DebugOverlayMasks", audio::OverlayMasksService().IsInstalled()},
       {"sprite's platform::DebugOverlayMasks", sprite::OverlayMasksService().IsInstalled()},
       {"net::InstanceEvents", net::InstanceEventsService().IsInstalled()},
       {"rollback::RunnerFrame", rollback::RunnerFrameService().IsInstalled()},
       {"net::AssertionBox", rollback::AssertionBoxService().IsInstalled()},
       {"world::RoomCameras", world::RoomCamerasService().IsInstalled()},
       {"world::RoomParticles", world::RoomParticlesService().IsInstalled()},
       {"world::RoomUiLayers", world::RoomUiLayersService().IsInstalled()},
       {"world::RoomPhysics", world::RoomPhysicsService().IsInstalled()},
       {"layer::RenderFrame", layer::RenderFrameService().IsInstalled()},
       {"layer::UiLayers", layer::UiLayersService().IsInstalled()},
       {"layer::ScreenOverlay", layer::ScreenOverlayService().IsInstalled()},
       {"host::RunnerServices", host::RunnerServicesService().IsInstalled()}});
}

void CheckRendererServices(const graphics::Graphics& p_graphics) {
  RequireServices({{"graphics::RoomDrawing", p_graphics.room.IsInstalled()}});
}

}  // namespace app
