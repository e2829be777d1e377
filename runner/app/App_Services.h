#pragma once
// The services the runner installs into its subsystems (the form: runner/platform/Service_Slot.h).
// What a subsystem asks of one above it is an interface beside its caller; the runner provides
// the ones that join several subsystems (the classes below, held by the runner's state) and has
// each subsystem above install its own, in one place and in the order of the subsystems (script,
// data, input, sequence, graphics, sprite, world, layer, host), then checks that every service a
// run needs has its provider: a missing one stops start-up with its name.
//
// Threads: main thread only.

#include <cstdint>

#include "runner/graphics/Graphics.h"
#include "runner/host/Host.h"
#include "runner/input/Input.h"
#include "runner/layer/Layer.h"
#include "runner/rollback/Rollback.h"
#include "runner/script/Script.h"

namespace graphics {
class Graphics;
}

namespace app {

// A shown error's dialog, held input, quit, and the process's end after an uncaught exception.
class RunnerErrorOutlet final : public script::ErrorOutlet {
 public:
  bool ShowDialog(const char* p_text, bool p_allow_ignore) override;
  void ClearInput() override;
  void PostQuit() override;
  void EndProcess(int32_t p_exit_code) override;
};

// What the host asks of the runner: the compiled game, the built-ins, the renderer's window
// switches and device.
class HostRunnerServices final : public host::RunnerServices {
 public:
  bool FillLinkRecord(script::CompiledCodeLinkRecord* r_record) override;
  void RegisterAllBuiltins() override;
  int32_t InstructionExtraSize(uint32_t p_argument_type) override;
  void ToggleFullscreen() override;
  void ApplicationSurfaceDrawEnable(bool p_on) override;
  void ApplicationSurfaceEnable(bool p_on) override;
  bool ApplicationSurfaceIsEnabled() override;
  void ApplicationPosition(double out_rect[4]) override;
  gal::Device* GraphicsDevice() override;
  gal::SwapChain* SwapChain() override;
  int32_t ExtensionHttpGet(const char* p_url, host::ExtensionHttpProcess p_process,
                           host::ExtensionHttpCleanup p_cleanup, void* p_user_data) override;
  int32_t ExtensionHttpPost(const char* p_url, const char* p_text, host::ExtensionHttpProcess p_process,
                            host::ExtensionHttpCleanup p_cleanup, void* p_user_data) override;
  int32_t ExtensionHttpRequest(const char* p_url, const char* p_method, const char* p_headers,
                               const char* p_body, host::ExtensionHttpProcess p_process,
                               host::ExtensionHttpCleanup p_cleanup, void* p_user_data,
                               int32_t p_timeout_ms) override;
  void* ExtensionPrepareSpriteDownload(int32_t* out_sprite, int32_t p_x_origin, int32_t p_y_origin,
                                       int32_t p_frames, int32_t p_flags) override;
  int32_t ExtensionSpriteDownloadReply(data::HTTP_REQ_CONTEXT* p_record, void* p_user_data,
                                       int32_t* out_map) override;
  void ExtensionSpriteDownloadFree(data::HTTP_REQ_CONTEXT* p_record) override;
  script::VVObjectBase* ExtensionFileSelfBegin(bool p_initialise) override;
  void ExtensionFileSelfEnd(script::VVObjectBase* p_self) override;
};

// What input asks of the runner: the main window and its views, the clock, the game's generator.
class InputWindowAndViews final : public input::InputRunner {
 public:
  void ClientSize(int32_t* out_width, int32_t* out_height) override;
  bool WindowHasFocus() override;
  bool WindowVisible() override;
  void SetCursorPosition(int32_t p_x, int32_t p_y) override;
  void ProcessMessages() override;
  void WindowToGui(float p_x, float p_y, float* out_x, float* out_y) override;
  void WindowToRoom(int32_t p_view, float p_x, float p_y, float* out_x, float* out_y) override;
  int32_t ViewAtWindowPoint(float p_x, float p_y) override;
  void ScreenDpi(float* out_x, float* out_y) override;
  int64_t NowMicroseconds() override;
  void RandomState(uint32_t* out_seed, uint32_t* out_index, uint32_t* out_words) override;
  void SetRandomState(uint32_t p_seed, uint32_t p_index, const uint32_t* p_words) override;
  bool OverlayTakesKeyboard() override;
  bool OverlayHoldsMouse() override;
  void OverlayCharacter(uint32_t p_character) override;
  void ModalDialogOpens() override;
  void ModalDialogCloses() override;
  bool DebuggerConnected() override;
};

// What the renderer asks of the room: its size, the active camera's projection, the GUI space,
// the filter passes around a layer, the application surface's place in the window.
class RendererRoom final : public graphics::RoomDrawing {
 public:
  bool RoomSize(int32_t* out_width, int32_t* out_height) override;
  bool ActiveCameraPerspective() override;
  bool ReapplyGuiSpace() override;
  void FilterLayerBegin(graphics::FilterHost& p_host) override;
  void FilterLayerEnd(graphics::FilterHost& p_host) override;
  bool ApplicationSurfaceRect(int32_t out_rect[4]) override;
};

// The room drawing's deferred step is the frame's (ProcessDeferredInstanceChanges).
class FrameDeferredChanges final : public layer::RenderFrame {
 public:
  void DeferredChanges() override;
};

// The runner's frame pieces that a rollback game's frame runs in its own order (App_Frame.cpp).
class RollbackRunnerFrame final : public rollback::RunnerFrame {
 public:
  void BeginFrameTiming() override;
  void UpdateIO() override;
  void GameUpdate() override;
  void GameDraw() override;
  void CollectGarbageStep() override;
  bool ProcessPendingRoomChange() override;
  double TargetFrameRate() override;
};

// The box of a failed rollback assertion: the system's message box with the warning icon, standard
// error when headless or when no box can be shown.
class RollbackAssertionBox final : public net::AssertionBox {
 public:
  void Show(std::string_view p_caption, std::string_view p_text) override;
};

// The providers the runner's state holds for the whole run.
struct ServiceProviders {
  RunnerErrorOutlet errors;
  HostRunnerServices host;
  InputWindowAndViews input;
  RendererRoom room;
  FrameDeferredChanges deferred_changes;
  RollbackRunnerFrame rollback_frame;
  RollbackAssertionBox rollback_box;
};

// RunnerMain, once the run's owners exist: what must hold from the first error on (the error
// outlet); ended by RemoveProcessServices before the owners go.
void InstallProcessServices();
void RemoveProcessServices();
// InitRunner: every subsystem's services but the renderer's.
void InstallServices();
// "Init Graphics": the renderer's services, once the renderer is made.
void InstallRendererServices(graphics::Graphics& r_graphics);
// After each install: RUNNER_ASSERT naming the first service a run needs that has no provider.
void CheckServices();
void CheckRendererServices(const graphics::Graphics& p_graphics);

}  // namespace app
