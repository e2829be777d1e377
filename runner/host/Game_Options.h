#pragma once
// The game's options: the options chunk ("OPTN") of the game data file and `options.ini` beside
// it.
//
// What it holds:
// - GameOptions: the options the chunk sets. ResetGameOptions puts back the defaults whenever
//   game data is processed (the game version is kept). Options that switch behaviour of the
//   script runtime are applied to its switches as the chunk is read: copy-on-write arrays
//   (script::GetArrayRuntime), the caller's self as other for methods bound to a struct
//   (script::GetRunState), strict text-to-number conversion (script::GetConversionSettings),
//   every shown error fatal and error dialogs on (script::GetErrorState). The others are kept
//   here for the subsystems that read them.
// - RunnerOptions: what `options.ini` and the command line say about the runner itself.
//
// Safe forms: nothing read here can turn the file sandbox off or load a library. The options
// chunk's sandbox bit and `options.ini`'s pre-graphics library requests are recorded as given,
// and nothing acts on them.
//
// Threads: main thread only.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "runner/platform/Config.h"

namespace data {
class IniFile;
}

namespace host {

// Flag bits of the options chunk (bit numbers of its u64).
inline constexpr int kOptionShowCursor = 4;
inline constexpr int kOptionAltEnterSwitch = 9;
inline constexpr int kOptionFreezeWhenInactive = 15;
inline constexpr int kOptionErrorsFatal = 21;
inline constexpr int kOptionIntegerCollisions = 27;
inline constexpr int kOptionSandboxOff = 28;
inline constexpr int kOptionCopyOnWriteArrays = 29;
inline constexpr int kOptionLenientJson = 30;
inline constexpr int kOptionLenientNumbers = 31;
inline constexpr int kOptionMethodOtherNotSelf = 32;
inline constexpr int kOptionAudioErrorsSilent = 33;

// The only layout version of the options chunk that is read.
inline constexpr int32_t kOptionsLayoutVersion = 2;

struct GameVersion {
  int32_t major = 0;
  int32_t minor = 0;
  int32_t build = 0;
  int32_t revision = 0;
};

struct GameOptions {
  bool show_cursor = true;
  uint32_t window_colour = 0xFFFFFF;  // BGR
  bool alt_enter_switch = true;
  bool freeze_when_inactive = false;
  // Named constants of the chunk, in file order (the "@@" ones the runner takes are not here).
  std::vector<std::pair<std::string, std::string>> constants;
  // "@@DrawColour": the default draw colour (BGR), when the chunk gives one.
  std::optional<uint32_t> draw_colour;
  // The colour a game starts and restarts drawing in: white, as the renderer starts, unless the
  // chunk gives one.
  [[nodiscard]] uint32_t DrawColour() const { return draw_colour.value_or(0xFFFFFF); }
  // For other subsystems:
  bool integer_collisions = false;             // collision tests on rounded coordinates
  bool strict_json = true;                     // trailing text after JSON is an error
  bool audio_errors_as_runtime_errors = true;  // the audio library raises runtime errors
  // Recorded only: the file sandbox stays on whatever the chunk says.
  bool sandbox_off_requested = false;
  // Kept across resets; set by the "@@Version*" constants.
  GameVersion version;
};
[[nodiscard]] GameOptions& GetGameOptions();

// A library `options.ini` asks to call before graphics start. Recorded only: it is never loaded.
struct PreGraphicsRequest {
  std::string section;
  std::string file;
  std::string argument;
};

struct RunnerOptions {
  // The frame clock's sleep margin in milliseconds: the command line, then `options.ini`, then
  // the options chunk's "@@SleepMargin".
  int32_t sleep_margin_ms = platform::kDefaultSleepMarginMs;
  bool debug = false;
  uint32_t debug_overlay_flags = 0;
  // Bytecode tracing, when options.ini says (the interpreter's own switches, which -trace,
  // -vmtrace and debug_event set too, are script::GetInterpreterSwitches()).
  std::optional<bool> trace;
  std::optional<int32_t> vertex_buffer_method;  // 0 single, 1 multiple, 2 none; nothing reads it
  bool manual_sync = false;                     // nothing reads it
  // Handed to the orientation setting, which does nothing on this platform.
  std::optional<bool> orient_landscape;
  std::optional<bool> orient_landscape_flipped;
  std::optional<bool> orient_portrait;
  std::optional<bool> orient_portrait_flipped;
  std::vector<PreGraphicsRequest> pre_graphics;
};
[[nodiscard]] RunnerOptions& GetRunnerOptions();

// Applies `options.ini` (null: nothing): ReadWindowsOptions, then the "DEFAULT" keys.
void ReadOptionsFile(const data::IniFile* p_ini);
// Every section's "PreGraphicsInitFile" (recorded only) and the "Windows" keys.
void ReadWindowsOptions(const data::IniFile& p_ini);
// The defaults of GameOptions (the version is kept), error dialogs on, errors not all fatal.
void ResetGameOptions();

// The boolean form of the orientation keys: "True" exactly is true; any other text longer than
// five characters is false; otherwise its decimal number is true when not 0.
[[nodiscard]] bool IniBoolean(const char* p_value);

}  // namespace host
