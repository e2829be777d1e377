#include "runner/app/App_Input.h"

#include "runner/app/App_Frame.h"
#include "runner/host/Host.h"
#include "runner/input/Input.h"
#include "runner/platform/Platform.h"

namespace app {

namespace {

void ClientSize(int32_t* out_width, int32_t* out_height) {
  platform::PlatformWindow* window = host::MainWindow();
  *out_width = window ? window->ClientWidth() : 0;
  *out_height = window ? window->ClientHeight() : 0;
}

bool WindowHasFocus() {
  return host::GetWindowState().record.focus;
}

// Synthesized keys go through the platform's queue, down and up like a typed key.
void SynthesizeKey(int32_t p_key, bool p_down) {
  (void)platform::InjectKey(p_key, p_down);
}

}  // namespace

void InstallInput() {
  input::InputServices& services = input::GetInputServices();
  services.client_size = ClientSize;
  services.window_has_focus = WindowHasFocus;
  services.process_messages = host::ProcessMessages;
  services.now_us = host::GetTimeMicroseconds;
  services.synthesize_key = SynthesizeKey;
  services.num_lock_on = platform::SystemNumLockOn;
  FrameHooks& hooks = GetFrameHooks();
  hooks.keyboard_events = input::KeyboardEventsPhase;
  hooks.mouse_events = input::MouseEventsPhase;
  input::SetDialogsShown(!host::GetHostOptions().headless);
}

void StartInputDevices() {
  const host::HostOptions& options = host::GetHostOptions();
  input::SetInputFileOptions(options.recording ? options.record_file : "",
                             options.playback ? options.playback_file : "");
  input::InitGamepads(options.headless ? nullptr : platform::CreateSdlGamepadHost(), !options.no_direct_input);
}

void ShutdownInput() {
  input::GestureFreeAll();
  input::DialogsShutdown();
  input::IOShutdown();
}

}  // namespace app
