#pragma once
// The gamepad drivers and their life cycle over the platform's controllers.
//
// Slots 0-3 hold four standard-layout pads (16 buttons, 4 axes) that the platform reads in its
// standard layout; a newly seen such device takes the first free one. Slots 4-11 show a pool of
// eight raw pads (128 buttons, 40 axes, in pool order) that other joysticks take while attached;
// a raw device with a database mapping for its GUID reports the mapped layout (28 standard
// buttons and 4 axes, then the raw inputs the mapping leaves out), one without reports its raw
// buttons, axes and hats. With raw pads switched off (-nodirectinput) there are 4 slots.
//
// `UpdateGamepads` runs once a frame from the input update: it polls the raw pads, looks for
// devices that came or went (hot-plugging), then reads the standard pads, which are read and
// sent their vibration only while the game window has the focus.
//
// Threads: main thread only.

#include <array>
#include <cstdint>
#include <span>

#include "runner/input/Gamepad_Class.h"

namespace input {

// The standard pads as an input file carries them, one block after each frame: for slots 0-3 in
// order, a connected byte (0 none, else 1 + the pad's kind, which names it), then the 16 buttons and 4 axes
// as this frame reads them and as the frame before read them (32-bit floats, little-endian), so that held,
// pressed and released repeat.
inline constexpr int32_t kStandardPadButtons = 16;
inline constexpr int32_t kStandardPadAxes = 4;
inline constexpr int32_t kStandardPadRecordSize = 1 + 2 * (kStandardPadButtons + kStandardPadAxes) * 4;
inline constexpr int32_t kPadBlockSize = kStandardPadSlots * kStandardPadRecordSize;

void UpdateGamepads();
// Deletes every pad and empties the slot table.
void FreeGamepads();
// Finds the two joysticks again (a device change, while legacy events are listened to).
void DetectLegacyJoysticks();
// Whether standard-layout pads can be read at all (`gamepad_is_supported`).
[[nodiscard]] bool IsXInputLoaded();
// Logs once a run that standard-layout pads cannot be read.
void GamepadSupportWarning();

// One standard pad of the block, and the block's four.
struct RecordedPad {
  uint8_t connected = 0;  // 0 none, else 1 + its platform::PadKind
  std::array<float, kStandardPadButtons> buttons{};
  std::array<float, kStandardPadAxes> axes{};
  std::array<float, kStandardPadButtons> previous_buttons{};
  std::array<float, kStandardPadAxes> previous_axes{};
};
using RecordedPads = std::array<RecordedPad, kStandardPadSlots>;
[[nodiscard]] std::array<uint8_t, kPadBlockSize> EncodePadBlock(const RecordedPads& p_pads);
// The standard pads' state as the block above (every slot disconnected before the drivers start).
[[nodiscard]] std::array<uint8_t, kPadBlockSize> EncodeStandardPads();
// A recorded block over the standard pads: each connects or goes as recorded (posting the system
// event a live change posts) and takes the recorded values, clamped to their ranges (a value that
// is not a number reads 0). Nothing happens before the drivers start.
void DecodeStandardPads(std::span<const uint8_t, kPadBlockSize> p_block);

// The standard layout's thumb value -32768..32767 as an axis value -1..1.
[[nodiscard]] float ThumbToAxis(int16_t p_thumb);

}  // namespace input
