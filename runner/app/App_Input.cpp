/*
 * Passes the host's options on to the input subsystem at start-up, and at shut-down releases
 * gestures, then dialogs, then IO.
 */
#include "runner/app/App_Input.h"

#include "runner/host/Host.h"
#include "runner/input/Input.h"
#include "runner/platform/Gamepad_Host.h"
#include "runner/platform/Platform.h"

namespace app {

void StartInputDevices() {
  const host::HostOptions& options = host::GetHostOptions();
  // Each file name is handed over only when its own flag is set.
  input::SetInputFileOptions(options.recording ? options.record_file : "",
                             options.playback ? options.playback_file : "");
  input::InitGamepads(options.headless ? nullptr : platform::CreateSdlGamepadHost(),
                      !options.no_direct_input);
}

void ShutdownInput() {
  input::GestureFreeAll();
  input::DialogsShutdown();
  input::IOShutdown();
}

}  // namespace app
