#pragma once
// Inside the input subsystem: the one owner of the keyboard, mouse, touch and virtual-key state,
// and the stand-ins for services the runner has not installed.
//
// Threads: main thread only.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "runner/input/Input_Main.h"

namespace input::detail {

// The mouse as the last mouse phase saw it: device 0 in window and room coordinates.
struct PhasePoint {
  int32_t window_x = 0;
  int32_t window_y = 0;
  int32_t room_x = 0;
  int32_t room_y = 0;
};

// The debug input recorder (Input_Recorder.cpp): idle, recording or playing.
struct InputRecorderState {
  std::string label;
  std::optional<std::vector<uint8_t>> record;  // from the start of a recording until its save
  std::vector<uint8_t> play;                   // the last recording loaded
  bool has_play = false;
  size_t play_at = 0;
  size_t play_size = 0;
  size_t frame_count_at = 0;
  int32_t frames = 0;
  int32_t flags = 0;
  int32_t previous_text_length = 0;
  bool playing = false;
  bool recording = false;
};

struct InputModule {
  // The identity keyboard map and numbered virtual keys from the start, as IOInit leaves them.
  InputModule() {
    for (int32_t key = 0; key < kKeyCount; ++key) keyboard_map[key] = key;
    for (int32_t i = 0; i < kVirtualKeyCount; ++i) virtual_keys[i].index = int16_t(i);
  }

  InputState state;
  PendingInputState pending;
  int32_t keyboard_string_length = 0;  // units, shared by the step's and the pending text
  int32_t keyboard_map[kKeyCount] = {};
  uint8_t system_keys[kKeyCount] = {};
  uint8_t synthesized[kKeyCount] = {};
  TouchSlot touches[kTouchSlotCount];
  TouchSlot snapshot[kTouchSlotCount];
  VirtualKey virtual_keys[kVirtualKeyCount];
  uint32_t previous_hit_mask = 0;
  int32_t cursor_screen_x = 0;  // the cursor on the screen: only the input file carries it
  int32_t cursor_screen_y = 0;
  bool virtual_keyboard_shown = true;  // keyboard_virtual_status
  bool double_click_enabled = false;   // stored by device_mouse_dbclick_enable, read by nothing
  PhasePoint phase_point;
  InputRecorderState recorder;
};
[[nodiscard]] InputModule& Module();

[[nodiscard]] inline bool ValidKey(int32_t p_key) {
  return p_key >= 0 && p_key < kKeyCount;
}
[[nodiscard]] inline bool ValidDevice(int32_t p_device) {
  return p_device >= 0 && p_device < kPointerDevices;
}
[[nodiscard]] inline bool ValidButton(int32_t p_button) {
  return p_button >= 1 && p_button <= kMouseButtons;
}

// Appends code point p_code to UTF-8 text.
void AppendUtf8(std::string& r_text, uint32_t p_code);

// The runner through its slot, and its calls input makes most.
[[nodiscard]] inline InputRunner& Runner() {
  return InputRunnerService().Get();
}
void ClientSize(int32_t* out_width, int32_t* out_height);
[[nodiscard]] bool WindowHasFocus();
[[nodiscard]] bool WindowVisible();
void WindowToGui(float p_x, float p_y, float* out_x, float* out_y);
void WindowToRoom(int32_t p_view, float p_x, float p_y, float* out_x, float* out_y);
[[nodiscard]] int32_t ViewAtWindowPoint(float p_x, float p_y);
void ScreenDpi(float* out_x, float* out_y);
[[nodiscard]] int64_t NowMicroseconds();
void ProcessMessages();

}  // namespace input::detail
