#pragma once
// The tables the input owner holds, one part per module; only the input subsystem's own files
// include this. Each module reaches its part through InputSystem::State() and keeps the part's
// invariants as its file says; this header only gives the parts a home.
//
// Invariant: the pad slots and the drivers come after the mapping database, so that the pads,
// which may point at database mappings, go before the mappings do.
//
// Threads: main thread, except the dialog requests, which their mutex guards.

#include <array>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "runner/input/Gamepad_Class.h"
#include "runner/input/Gamepad_Mapping.h"
#include "runner/input/Gesture_Types.h"
#include "runner/input/Input.h"
#include "runner/input/Input_Dialogs.h"
#include "runner/input/Input_Events.h"
#include "runner/input/Input_State.h"
#include "runner/platform/Dialog_Tool.h"
#include "runner/platform/Gamepad_Host.h"
#include "runner/platform/Platform.h"

namespace input::detail {

// --- Dialogs (Input_Dialogs.cpp) ---------------------------------------------------------------

struct DialogRequest {
  int32_t id = 0;
  int32_t state = 0;  // finished once answered
  int32_t status = 0;
  std::string data;  // the answer; a login's holds the user name, a 0 byte and the password
  DialogKind kind = DialogKind::Message;
  std::string caption;
  std::string prompt;
  std::string default_text;
  std::string default_password;
};

struct DialogModule {
  platform::Mutex http_mutex{"HttpMutex"};
  std::deque<DialogRequest> requests;  // oldest first; guarded by http_mutex
  int32_t next_id = 0;
  int32_t open_id = -1;  // the request whose dialog is open
  std::unique_ptr<platform::DialogProcess> open_dialog;
  std::string caption = "Made with Tessarine";
  bool shown = false;  // dialogs may be put on the screen
};

// --- The input file (Input_Record.cpp) ---------------------------------------------------------

struct FileCloser {
  void operator()(FILE* p_file) const { std::fclose(p_file); }
};

struct InputFiles {
  std::string record_name;
  std::string playback_name;
  std::unique_ptr<FILE, FileCloser> file;
  // A played-back stream's first bytes, read to look for the pads' header and found to be the
  // start of the first frame instead.
  std::vector<uint8_t> frame_start;
  bool playing = false;
  bool recording = false;
  bool with_pads = false;  // the file carries the standard pads' block after each frame
};

// --- Gamepad drivers (Gamepad_Drivers.cpp) -----------------------------------------------------

inline constexpr int32_t kLegacyJoysticks = 2;

struct RawDevice {
  int32_t id = -1;
  std::string name;
  std::array<uint8_t, 16> guid{};
  CGamepad* pad = nullptr;  // one of the pool's, or none when the pool was empty
};

// The first two joysticks of the system as the legacy joystick events read them.
struct LegacyJoysticks {
  std::array<int32_t, kLegacyJoysticks> ids{-1, -1};  // -1: not present
  bool redetect = true;
  bool listened_computed = false;
  bool listened = false;  // some object has a legacy joystick event
};

struct GamepadDrivers {
  std::unique_ptr<platform::GamepadHost> host;
  LegacyJoysticks legacy;
  bool polling_gate = true;  // the game's feature flags let standard pads be enumerated and read
  bool supported = false;
  bool raw_pads = false;
  bool warned = false;
  std::array<std::unique_ptr<CGamepad>, kStandardPadSlots> standard;
  std::array<int32_t, kStandardPadSlots> standard_ids{-1, -1, -1, -1};
  std::array<std::unique_ptr<CGamepad>, kRawPadSlots> pool;
  std::vector<CGamepad*> free_pads;  // a stack: the back is handed out next
  std::vector<RawDevice> raw_devices;
};

}  // namespace input::detail

namespace input {

struct InputParts {
  detail::InputModule module;                             // keyboard, mouse, touch, virtual keys
  InputRunnerSlot runner;                                 // the window, views, clock and generator
  EventWorldSlot events;                                  // the instances the event phases reach
  gesture::GestureModule gestures;                        // trackers, recognisers, pending events
  detail::DialogModule dialogs;                           // the dialog requests and the open dialog
  detail::InputFiles files;                               // the recorded or played input file
  std::vector<std::unique_ptr<GamepadMapping>> mappings;  // newest last
  detail::GamepadDrivers drivers;                         // the platform's controllers and the pads
  std::vector<CGamepad*> pad_slots;                       // the pads by slot, owned by the drivers
};

}  // namespace input
