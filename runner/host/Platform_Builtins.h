#pragma once
// The platform group of built-ins: what a game asks of the machine it runs on (operating-system
// facts, the user's language, opening web addresses, the clipboard, the window), the services
// this platform does not have (cloud saves, analytics, permissions, orientation: registered, and
// answering as they do where nothing happens), the built-ins of other platforms (stubs that
// answer a fixed number), and the read-only platform variables.
//
// The pause event: a deactivated window requests it; the next frame's UpdatePauseEvent turns
// the request into "paused" for that frame (`os_is_paused` reads 1), and the frame after clears
// it again.
//
// Threads: main thread only.

namespace host {

// Registers the group in its fixed order, the stubs of other platforms among them.
void RegisterPlatformBuiltins();
// Registers `os_type`, `os_device`, `os_version`, `os_browser`, `browser_width` and
// `browser_height`.
void RegisterPlatformVariables();
// The Windows 8 and UWP families: each prints that it is not supported and answers 0.
void RegisterUnsupportedPlatformBuiltins();

// Called once a frame by the step.
void UpdatePauseEvent();
// Called by the window procedure when the window is deactivated.
void RequestPauseEvent();

}  // namespace host
