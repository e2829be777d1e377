#pragma once
// The host's one registration: what the host must ask of the parts above it (the compiled game's
// link record, the built-ins, message boxes and the file dialog, main-thread work for the frame
// wait, the fullscreen switch, the desktop's web-address opener, the graphics device for os_get_info). The
// runner fills it in one place at start-up (app's InstallServices) and checks the entries a run needs; each
// part of the host reads its own group through its getter (GetGameLoadServices, GetTimingWaitServices,
// GetWindowServices, GetPlatformServices).
//
// Invariants: an entry left null takes the fallback named beside it.
//
// Threads: filled and read on the main thread.

#include <cstdint>
#include <string>

namespace script {
struct CompiledCodeLinkRecord;
}
namespace gal {
class Device;
class SwapChain;
}  // namespace gal

namespace host {

// What loading calls.
struct GameLoadServices {
  // The compiled game's generator of its link record. Null: no compiled code is linked.
  void (*fill_link_record)(script::CompiledCodeLinkRecord* r_record) = nullptr;
  // Registers every group of built-in functions (called while the general settings are read).
  void (*register_all_builtins)() = nullptr;
  // Shows a message in a message box. Null: the text goes to the release console only.
  void (*show_message_box)(const char* p_text) = nullptr;
  // Asks the user for a game file; empty when cancelled. Null: as cancelled.
  std::string (*open_game_file_dialog)() = nullptr;
  // The size of the extra data of a bytecode instruction with this argument type (-1 when the
  // type has none defined). Null: old-format bytecode with extra data cannot be renumbered and
  // its code chunk is refused.
  int32_t (*instruction_extra_size)(uint32_t p_argument_type) = nullptr;
};

// Work the frame wait hands its budget to. Each returns the budget left; null: no such work.
struct TimingWaitServices {
  int64_t (*run_main_thread_jobs)(int64_t p_budget_us) = nullptr;
  int64_t (*delete_recycled_objects)(int64_t p_budget_us) = nullptr;
};

// What the window procedure asks of the renderer; null: nothing.
struct WindowServices {
  void (*toggle_fullscreen)() = nullptr;  // Alt+Enter, when the game options allow switching
  // Whether the room draw copies the application surface to the window itself (the game may
  // draw it its own way, through a shader, when not).
  void (*application_surface_draw_enable)(bool p_on) = nullptr;
  // application_surface_enable: on or off from the next draw (the size kept while it was on).
  void (*application_surface_enable)(bool p_on) = nullptr;
  bool (*application_surface_is_enabled)() = nullptr;
  // Where the application surface is drawn in the window: left, top, right, bottom.
  void (*application_position)(double out_rect[4]) = nullptr;
};

// Opens a checked web address with the desktop's handler. Null: the desktop's opener
// (platform::OpenWithDesktop); tests put a recorder here.
struct PlatformServices {
  bool (*open_with_desktop)(const std::string& p_address) = nullptr;
  // The renderer's device and swap chain, described by os_get_info; null: none made.
  gal::Device* (*graphics_device)() = nullptr;
  gal::SwapChain* (*swap_chain)() = nullptr;
};

struct HostServices {
  GameLoadServices load;
  TimingWaitServices timing;
  WindowServices window;
  PlatformServices platform;
};
[[nodiscard]] HostServices& GetHostServices();

}  // namespace host
