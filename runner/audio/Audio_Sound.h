#pragma once
// Sound assets: what a script plays. One record kind serves the game data's sounds, buffer
// sounds made from script data, audio queues and audio streams; each lives in a table of its
// own and its id says which (Audio_Library.h's id spaces). A sound is prepared for playing once
// its data is attached: a WAV image becomes one device buffer, compressed data is kept for the
// decoders (or decoded once into a buffer), a streamed sound needs nothing.
//
// Invariants:
// - The data image is never the sound's to free; it belongs to the game data or to the audio
//   group file it came from, and must outlive the sound's device buffer.
// - A sound's device buffer id is -1 (none), 0 (never owns one) or a buffer it owns; destroying
//   the sound deletes the buffer it owns.
// - The sound table's name map keeps the first index of a name registered twice.
//
// Threads: the main thread; an audio group's loading thread prepares the group's sounds while
// the table does not change (sounds are registered before the library starts).

#include <cstdint>
#include <string>

#include "runner/audio/Audio_Fade.h"
#include "runner/audio/Audio_Stream.h"

namespace audio {

class AudioNoise;

// How a sound's data is held, from the kind code of its registration.
enum class SoundKind : int32_t {
  Wav = 0,                // 0 or less, 101, 104 and above: a WAV image in memory
  StreamedOld = 1,        // 1 to 99: the older code for a file stream
  Streamed = 100,         // streamed from a file
  WavImage = 101,         // a WAV image in memory
  Compressed = 102,       // compressed in memory, decoded while it plays
  DecodeOnPrepare = 103,  // compressed in memory, decoded into one buffer when prepared
};

// What the runner registers for each sound of the game data.
struct SoundAssetDesc {
  const char* name = nullptr;
  const char* path = nullptr;  // may be null
  int32_t kind = 0;
  float gain = 1.0f;
  int32_t group_id = 0;
  int32_t data_index = 0;
  float duration = -1.0f;  // seconds; -1 unrecognised
};

// Queue sample formats and channel modes (buffer sounds and queues).
inline constexpr int32_t kQueueFormatU8 = 1;        // anything else: signed 16-bit
inline constexpr int32_t kQueueChannelsStereo = 1;  // anything else: mono

class SoundAsset {
 public:
  SoundAsset();
  // Deletes the device buffer it owns and leaves the running fades.
  ~SoundAsset();
  SoundAsset(const SoundAsset&) = delete;
  SoundAsset& operator=(const SoundAsset&) = delete;

  // Sets the three data flags from a registration's kind code.
  void SetKind(int32_t p_kind);
  // Device buffer or compressed data from the data image; nothing without an image or for a
  // streamed sound.
  void Prepare();
  // Deletes the device buffer when it names one (id -1 after).
  void FreeALBuffer();
  // Duration, rate and channels from the file (when the host's open completes) or the
  // compressed data.
  void ReadStreamInfo();
  // Decoded by a task while it plays: streamed from a file or compressed.
  [[nodiscard]] bool IsStreamed() const { return streamed != 0 || compressed != 0; }
  [[nodiscard]] bool IsQueue() const { return queue != 0; }

  std::string name;
  GainFade gain;
  float pitch = 1.0f;
  double loop_start = 0.0;
  double loop_end = 0.0;                // 0 or less: the end of the sound
  const uint8_t* data_image = nullptr;  // a 32-bit length, then that many bytes; not owned
  int32_t host_buffer_id = 0;
  int32_t data_index = 0;
  int32_t buffer_id = -1;
  uint8_t streamed = 0;
  uint8_t compressed = 0;
  uint8_t decode_on_prepare = 0;
  const uint8_t* compressed_data = nullptr;
  uint32_t compressed_size = 0;
  std::string path;
  StreamInfo info;  // duration -1 when unrecognised
  float start_position = 0.0f;
  int32_t group_id = 0;
  int32_t queue_format = 0;
  int32_t queue_channels = 0;
  AudioNoise* queue_voice = nullptr;
  uint8_t queue = 0;
  uint8_t queue_events = 0;

 private:
  // Decodes the compressed data into a new device buffer owning its samples; 0 when it fails.
  uint32_t DecodeMemoryStream();
};

// The sound of any id below the instance space, or none.
[[nodiscard]] SoundAsset* Audio_GetSound(int32_t p_id);
// The sound table's name of an index, or null.
[[nodiscard]] const char* Audio_GetSoundName(int32_t p_index);

// Clipping of a sound's loop points to a request, with their warnings.
[[nodiscard]] double ClipSoundLoopEnd(const SoundAsset& p_sound, double p_seconds);
[[nodiscard]] double ClipSoundLoopStart(const SoundAsset& p_sound, double p_seconds);

}  // namespace audio
