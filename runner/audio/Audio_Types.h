#pragma once
// The device layer's named values: error codes, source states and types, source, listener and
// buffer parameters, sample formats with their layouts, distance models and speaker slots.
// The numbers are those the layer's callers pass and get back; nothing else is defined here.

#include <cstdint>
#include <optional>

namespace audio {

// The device layer's error codes (the process-wide last error and each context's error).
enum class DeviceError : int32_t {
  None = 0,
  InvalidName = 0xA001,   // an id that names no source (queries)
  InvalidEnum = 0xA002,   // a parameter or format the call does not take
  InvalidValue = 0xA003,  // value out of range, null output, wrong state
  InvalidOperation = 0xA004,
  OutOfMemory = 0xA005,
};

enum class SourceState : int32_t {
  None = 0,           // "nothing pending"
  Initial = 0x1011,   // new source, never played
  Playing = 0x1012,   // being mixed
  Paused = 0x1013,    // kept, not mixed
  Stopped = 0x1014,   // finished or stopped
  Waiting = 0x101A,   // play requested, waiting for its first data; the request is pending
  Stopping = 0x101B,  // fading to silence before stopping
};

enum class SourceType : int32_t {
  Static = 0x1028,        // one buffer
  Streaming = 0x1029,     // a queue of buffers
  Undetermined = 0x1030,  // after a stop
};

// Parameters of sources and the listener.
enum class SourceParam : int32_t {
  Relative = 0x202,
  ConeInnerAngle = 0x1001,
  ConeOuterAngle = 0x1002,
  Pitch = 0x1003,
  Position = 0x1004,
  Direction = 0x1005,
  Velocity = 0x1006,
  Looping = 0x1007,
  Buffer = 0x1009,
  Gain = 0x100A,
  MinGain = 0x100D,
  MaxGain = 0x100E,
  Orientation = 0x100F,
  State = 0x1010,
  BuffersQueued = 0x1015,
  BuffersProcessed = 0x1016,
  LoopStart = 0x1018,
  LoopEnd = 0x1019,
  PendingState = 0x101C,
  ReferenceDistance = 0x1020,
  RolloffFactor = 0x1021,
  ConeOuterGain = 0x1022,
  MaxDistance = 0x1023,
  SecOffset = 0x1024,
  SampleOffset = 0x1025,
  ByteOffset = 0x1026,
  SourceType = 0x1027,
  Bus = 0x102A,
  BufferQueue = 0x102B,
  SyncMaster = 0x102C,
  BufferNotifications = 0x102D,
  DopplerFactor = 0xC000,
  DistanceModel = 0xD000,
  NonSpatial = 0xE000,
};

// Sample formats of buffers and output devices.
enum class SampleFormat : uint32_t {
  Mono8 = 0x1100,
  Mono16 = 0x1101,
  Stereo8 = 0x1102,
  Stereo16 = 0x1103,
  Quad8 = 0x1204,
  Quad16 = 0x1205,
  Quad32 = 0x1206,
  Surround51_8 = 0x120A,
  Surround51_16 = 0x120B,
  Surround51_32 = 0x120C,
  Surround61_8 = 0x120D,
  Surround61_16 = 0x120E,
  Surround61_32 = 0x120F,
  Surround71_8 = 0x1210,
  Surround71_16 = 0x1211,
  Surround71_32 = 0x1212,
  QuadAlt8 = 0x10004,
  QuadAlt16 = 0x10005,
  MonoFloat = 0x10010,
  StereoFloat = 0x10011,
  MonoDouble = 0x10012,
  StereoDouble = 0x10013,
};

// Channels and bytes per sample of a format; 0 for a value that is no format.
[[nodiscard]] int32_t FormatChannels(uint32_t p_format);
[[nodiscard]] int32_t FormatBytesPerSample(uint32_t p_format);
// The eight formats buffers can be loaded with (mono/stereo 8 and 16 bit, float and double).
[[nodiscard]] bool IsLoadableFormat(uint32_t p_format);
// The format of a channel count and sample size, or none for a pair no format has.
[[nodiscard]] std::optional<SampleFormat> FormatFromChannelsAndBytes(int32_t p_channels, int32_t p_bytes);

// Distance models of sources (and the value the context stores).
enum class DistanceModel : uint32_t {
  None = 0,
  Inverse = 0xD001,
  InverseClamped = 0xD002,
  Linear = 0xD003,
  LinearClamped = 0xD004,
  Exponent = 0xD005,
  ExponentClamped = 0xD006,
  InverseFadeOut = 0xD007,
  ExponentFadeOut = 0xD008,
};

// Speaker slots: the channel identities of speaker orders, pan tables and the mixer.
enum class SpeakerSlot : int32_t {
  FrontLeft = 0,
  FrontRight = 1,
  FrontCenter = 2,
  LowFrequency = 3,
  BackLeft = 4,
  BackRight = 5,
  BackCenter = 6,
  SideLeft = 7,
  SideRight = 8,
};
inline constexpr int kSpeakerSlotCount = 9;
inline constexpr int kPanSteps = 512;

// Device query parameters.
inline constexpr int32_t kQueryCaptureSamples = 0x312;
inline constexpr int32_t kQueryDeviceName = 0x1005;
inline constexpr int32_t kQueryCaptureDeviceNames = 0x310;

}  // namespace audio
