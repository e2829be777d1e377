#pragma once
// Input outside the running game: the input file that `-record` writes and `-playback` replays
// frame by frame, the debug input recorder, and the virtual-key block of a saved game.
//
// A plain input file is a run of 5,146-byte frames, no header, one per input update, little-endian:
// the last character, the text (1,025 32-bit units), the last key and the current key, the key
// held, released and pressed flags, the ten devices' button numbers, their button flags and
// wheel flags, the cursor's screen position and the mouse position. A recording also carries the
// standard gamepads: it starts with an 8-byte header (the tag "PADS" and the pad block's size)
// and each frame is followed by the pad block (Gamepad_Drivers.h). Playback takes both forms: a
// file without the header is read as plain frames and leaves the pads alone. A playback file is
// outside input: one that is not a whole number of frames is refused when it is opened, and
// every frame is read whole or not at all.
//
// The saved-game block: tag 854, the record count (128), then each virtual key as flags and
// index (16-bit) and ten 32-bit values. Reading is all or nothing.
//
// Threads: main thread only.

#include <array>
#include <cstdint>

namespace input {

inline constexpr int32_t kInputFrameSize = 5146;
// The header of a recording with the pads: the tag (no character code reads so: it is past the
// last one) and the pad block's size.
inline constexpr uint32_t kPadRecordingTag = 0x53444150;  // "PADS"
inline constexpr int32_t kPadRecordingHeaderSize = 8;
// A frame of a recording with the pads: the frame, then the pad block (its size is checked
// against Gamepad_Drivers.h where both are known).
inline constexpr int32_t kPadRecordingFrameSize = kInputFrameSize + 644;
inline constexpr int32_t kIOBlockTag = 854;

// Opens the named file (closing one already open); a playback file that does not hold whole
// frames is refused with a message. Called by IOInit.
void OpenInputFiles();
// Closes the file (IOShutdown).
void CloseInputFiles();
[[nodiscard]] bool InputFilePlaying();
[[nodiscard]] bool InputFileRecording();
// The next frame into the step's state; nothing at the end of the file.
void InputFileReadFrame();
// The step's state as a frame, written and flushed.
void InputFileWriteFrame();
// The step's state as the file carries it.
[[nodiscard]] std::array<uint8_t, kInputFrameSize> EncodeInputFrame();
// The header of a recording with the pads, and one of its frames: the step's state, then the
// standard pads' block.
[[nodiscard]] std::array<uint8_t, kPadRecordingHeaderSize> PadRecordingHeader();
[[nodiscard]] std::array<uint8_t, kPadRecordingFrameSize> EncodePadRecordingFrame();

// The debug input recorder's steps (its start, save and load are in Input.h).
// The step's state as one frame, after the virtual keys (InputUpdate).
void InputRecorderRecordFrame();
// One recorded frame over the step's state (InputUpdate, after the virtual keys); at the end of
// the recording playback stops with an asynchronous "ReplayPlaybackStopped" system event.
void InputRecorderPlayFrame();
[[nodiscard]] bool InputRecorderRecording();
[[nodiscard]] bool InputRecorderPlaying();
// Idle, with no buffers and an empty label (a new run).
void InputRecorderReset();

}  // namespace input
