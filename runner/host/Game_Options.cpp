/*
 * Turns the options chunk and `options.ini` into the game and runner option records that live in
 * the host system's state. The chunk goes through ReadOptionsChunk, which checks the layout, fills
 * a local OptionsChunk with the help of ParseConstants, and only then lets Commit write to the
 * shared records, the main window and the script runtime's switches. The ini file goes through
 * ReadOptionsFile, which writes the runner record directly, key by key, and skips some keys when
 * the command line has already decided them. ResetGameOptions restores the game record's defaults,
 * so it has to run before a chunk is read, not after.
 */
#include "runner/host/Game_Options.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "runner/data/Data.h"
#include "runner/host/Game_Load.h"
#include "runner/host/Game_Readers.h"
#include "runner/host/Host_Parts.h"
#include "runner/host/Window_Main.h"
#include "runner/platform/Platform.h"
#include "runner/platform/Window_System.h"
#include "runner/script/Script.h"
#include "runner/script/Script_Host.h"

namespace host {

namespace {

constexpr uint32_t kDebugOverlayShown = 0x40000002;

// Offsets inside the options chunk's payload.
constexpr size_t kMarkerAt = 0;
constexpr size_t kLayoutVersionAt = 4;
constexpr size_t kFlagsAt = 8;
constexpr size_t kWindowColourAt = 20;
constexpr size_t kConstantCountAt = 60;
constexpr size_t kConstantsAt = 64;
// Each constant is two u32 file offsets, name then value; the table starts right after the u32
// count at 60.
constexpr size_t kConstantSize = 8;

using detail::OptionRecords;

OptionRecords& HostOptionRecords() {
  return HostSystem::State().options;
}

// The C library's decimal conversion, kept inside 32 bits (no digits read as 0).
int32_t DecimalNumber(const char* p_text) {
  // Where long has 64 bits the comparisons do the clamping ("3000000000" gives 2147483647); where
  // it has 32, strtol has already stopped at the limit. Text after the digits is ignored, so
  // "12abc" gives 12.
  long value = std::strtol(p_text, nullptr, 10);
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

// A C integer with automatic base (decimal, 0x hexadecimal, leading-0 octal), as 32 bits.
uint32_t AnyBaseNumber(const char* p_text) {
  // Converting in 64 bits and keeping the low 32 lets "0xFFFFFFFF" through whole; a signed 32-bit
  // conversion would stop at 0x7FFFFFFF. "010" gives 8.
  return static_cast<uint32_t>(std::strtoll(p_text, nullptr, 0));
}

// The flags stay 64 bits wide because bits 32 and 33 are in use.
bool Bit(uint64_t p_flags, int p_bit) {
  return ((p_flags >> p_bit) & 1) != 0;
}

// --- The options chunk -------------------------------------------------------------------------------

// What one options chunk holds, read whole before anything changes.
struct OptionsChunk {
  uint64_t flags = 0;
  uint32_t window_colour = 0;
  // The optionals stay empty when the chunk lacks their constant, which tells Commit to leave the
  // present value alone.
  std::optional<int32_t> sleep_margin;
  std::optional<uint32_t> draw_colour;
  GameVersion version;
  std::vector<std::pair<std::string, std::string>> constants;
};

// Sorts the constants into the "@@" names the runner takes and the rest, which are kept in file
// order with duplicates. A repeated "@@" name keeps its last value. False means the chunk has
// already been refused.
bool ParseConstants(ChunkInput& p_chunk, platform::ByteReader& p_payload, OptionsChunk& r_options,
                    const GameVersion& p_version) {
  if (p_payload.Size() < kConstantsAt) {
    p_chunk.Refuse("its %zu bytes do not hold the options header", p_payload.Size());
    return false;
  }
  uint32_t count = p_payload.U32At(kConstantCountAt);
  // Checking the whole table once lets the loop read without checking each entry: 3 constants need
  // 24 bytes after offset 64, so a payload of at least 88.
  if (!p_payload.Seek(kConstantsAt) || !p_payload.Fits(count, kConstantSize)) {
    p_chunk.Refuse("its constant count %u points past the end of the chunk", count);
    return false;
  }
  platform::ByteReader file = p_chunk.File();
  // Starting from the current version means a chunk that gives only some "@@Version*" parts leaves
  // the others as they were.
  r_options.version = p_version;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t name_at = p_payload.U32();
    uint32_t value_at = p_payload.U32();
    // Offset 0 names no text: it reads as the empty text.
    std::string_view name = name_at ? file.TextAt(name_at) : std::string_view();
    std::string_view value = value_at ? file.TextAt(value_at) : std::string_view();
    // One check after both lookups covers the name and the value.
    if (file.Failed()) {
      p_chunk.Refuse("constant %u has a text offset outside the file", i);
      return false;
    }
    // The copy supplies the terminating NUL that the C conversions need and a string_view does not
    // promise.
    std::string text(value);
    if (name == "@@SleepMargin") {
      r_options.sleep_margin = DecimalNumber(text.c_str());
    } else if (name == "@@DrawColour") {
      r_options.draw_colour = AnyBaseNumber(text.c_str());
    } else if (name == "@@VersionMajor") {
      r_options.version.major = DecimalNumber(text.c_str());
    } else if (name == "@@VersionMinor") {
      r_options.version.minor = DecimalNumber(text.c_str());
    } else if (name == "@@VersionBuild") {
      r_options.version.build = DecimalNumber(text.c_str());
    } else if (name == "@@VersionRevision") {
      r_options.version.revision = DecimalNumber(text.c_str());
    } else {
      r_options.constants.emplace_back(std::string(name), std::move(text));
    }
  }
  return true;
}

// Two bits are stored inverted, so flags of 0 turn strict number text and
// method_call_other_is_self on and the other three switches off. The lenient JSON bit also feeds
// GameOptions::strict_json in Commit, with the opposite sense; the two must change together.
void ApplyRuntimeSwitches(uint64_t p_flags) {
  script::GetErrorState().always_fatal = Bit(p_flags, kOptionErrorsFatal);
  script::GetArrayRuntime().copy_on_write = Bit(p_flags, kOptionCopyOnWriteArrays);
  script::GetConversionSettings().strict_number_text = !Bit(p_flags, kOptionLenientNumbers);
  script::GetConversionSettings().json_trailing_text = Bit(p_flags, kOptionLenientJson);
  script::GetRunState().method_call_other_is_self = !Bit(p_flags, kOptionMethodOtherNotSelf);
}

// Runs only after the whole chunk has parsed, so a refused chunk changes no option. It moves the
// constants out of p_options.
void Commit(OptionsChunk& p_options) {
  GameOptions& game = HostOptionRecords().game;
  const uint64_t flags = p_options.flags;
  game.show_cursor = Bit(flags, kOptionShowCursor);
  game.alt_enter_switch = Bit(flags, kOptionAltEnterSwitch);
  game.freeze_when_inactive = Bit(flags, kOptionFreezeWhenInactive);
  game.integer_collisions = Bit(flags, kOptionIntegerCollisions);
  game.sandbox_off_requested = Bit(flags, kOptionSandboxOff);
  game.strict_json = !Bit(flags, kOptionLenientJson);
  game.audio_errors_as_runtime_errors = !Bit(flags, kOptionAudioErrorsSilent);
  game.window_colour = p_options.window_colour;
  // The window keeps the colour opaque; the room clears to it.
  if (platform::PlatformWindow* window = MainWindow()) window->State().SetColour(game.window_colour);
  game.constants = std::move(p_options.constants);
  if (p_options.draw_colour) game.draw_colour = p_options.draw_colour;
  game.version = p_options.version;
  if (p_options.sleep_margin)
    HostOptionRecords().runner.sleep_margin_ms = *p_options.sleep_margin < 0 ? 0 : *p_options.sleep_margin;
  ApplyRuntimeSwitches(flags);
  if (game.sandbox_off_requested)
    platform::ReleaseConsole().Output("The game options ask for the file sandbox to be off; it stays on\n");
}

// --- options.ini ---------------------------------------------------------------------------------------

void ReadOrientation(const data::IniFile& p_ini, const char* p_key, std::optional<bool>& r_value) {
  // An absent key leaves the optional untouched, so "not said" stays distinct from false.
  if (const char* value = p_ini.ReadValue("DEFAULT", p_key)) r_value = IniBoolean(value);
}

// The two numbers that bind secure map files ("even,odd", each a whole number); the built-in
// defaults stay when the key is absent or malformed.
void ReadSecureMapKey(const data::IniFile& p_ini) {
  data::ResetSecureMapKey();
  const char* text = p_ini.ReadValue("DEFAULT", "SecureMapKey");
  unsigned long even = 0;
  unsigned long odd = 0;
  char tail = 0;
  // The trailing %c detects extra text: "12,34" converts 2 items and is accepted, "12,34x"
  // converts 3 and "12" only 1, and both are rejected. The range tests matter where unsigned long
  // has 64 bits.
  if (text && std::sscanf(text, "%lu,%lu%c", &even, &odd, &tail) == 2 && even <= UINT32_MAX &&
      odd <= UINT32_MAX)
    data::SetSecureMapKey(uint32_t(even), uint32_t(odd));
}

void ReadDefaultOptions(const data::IniFile& p_ini) {
  RunnerOptions& runner = HostOptionRecords().runner;
  ReadOrientation(p_ini, "OrientLandscape", runner.orient_landscape);
  ReadOrientation(p_ini, "OrientLandscapeFlipped", runner.orient_landscape_flipped);
  ReadOrientation(p_ini, "OrientPortrait", runner.orient_portrait);
  ReadOrientation(p_ini, "OrientPortraitFlipped", runner.orient_portrait_flipped);
  if (const char* debug = p_ini.ReadValue("DEFAULT", "Debug")) {
    runner.debug = DecimalNumber(debug) != 0;
    if (runner.debug) runner.debug_overlay_flags = kDebugOverlayShown;
  }
  if (const char* trace = p_ini.ReadValue("DEFAULT", "Trace")) {
    // 0 turns tracing off, even when the command line's -trace turned it on.
    runner.trace = DecimalNumber(trace) != 0;
    // Without a script system only the record above keeps the answer.
    if (script::ScriptSystem::Exists()) script::GetInterpreterSwitches().option_trace = *runner.trace;
  }
  ReadSecureMapKey(p_ini);
}

}  // namespace

GameOptions& GetGameOptions() {
  return HostOptionRecords().game;
}
RunnerOptions& GetRunnerOptions() {
  return HostOptionRecords().runner;
}

bool IniBoolean(const char* p_value) {
  // The match is case-sensitive: "true" falls through to the number test, has no digits and gives
  // false. "00001" is true, but "000001" is over five characters and gives false.
  if (std::strcmp(p_value, "True") == 0) return true;
  if (std::strlen(p_value) > 5) return false;
  return DecimalNumber(p_value) != 0;
}

void ResetGameOptions() {
  GameOptions& game = HostOptionRecords().game;
  // The version is saved first because the assignment below replaces the whole record.
  GameVersion version = game.version;
  game = GameOptions{};
  game.version = version;
  script::ErrorState& errors = script::GetErrorState();
  errors.show_errors = true;
  errors.always_fatal = false;
}

// Refused means the chunk is malformed and Declined means another layout version; Read also covers
// the old layout, where nothing was applied.
ChunkStatus ReadOptionsChunk(ChunkInput& p_chunk) {
  platform::ByteReader payload = p_chunk.Payload();
  int32_t marker = payload.I32At(kMarkerAt);
  if (payload.Failed()) return p_chunk.Refuse("its %zu bytes do not hold the layout marker", payload.Size());
  // The old layout is not read; the options stay as they were.
  if (marker >= 0) return ChunkStatus::Read;
  if (payload.I32At(kLayoutVersionAt) != kOptionsLayoutVersion) {
    // A payload too short for the field can also land here, so that case is separated from a real
    // version difference.
    if (payload.Failed())
      return p_chunk.Refuse("its %zu bytes do not hold the layout version", payload.Size());
    return ChunkStatus::Declined;
  }
  OptionsChunk options;
  // No check is needed here: both fields lie below offset 64, and ParseConstants refuses any
  // payload shorter than that before Commit runs.
  options.flags = payload.U64At(kFlagsAt);
  options.window_colour = payload.U32At(kWindowColourAt);
  if (!ParseConstants(p_chunk, payload, options, HostOptionRecords().game.version))
    return ChunkStatus::Refused;
  Commit(options);
  return ChunkStatus::Read;
}

void ReadWindowsOptions(const data::IniFile& p_ini) {
  RunnerOptions& runner = HostOptionRecords().runner;
  for (const data::IniFile::Section& section : p_ini.Sections()) {
    const std::string* file = section.Find("PreGraphicsInitFile");
    if (!file) continue;
    const std::string* argument = section.Find("PreGraphicsInitArg");
    runner.pre_graphics.push_back(
        PreGraphicsRequest{section.name, *file, argument ? *argument : std::string()});
    platform::ReleaseConsole().Output(
        "options.ini asks for the library %s before graphics start; it is not loaded\n", file->c_str());
  }
  const GameLoadSwitches& switches = GetGameLoadSwitches();
  if (const char* method = p_ini.ReadValue("Windows", "VertexBufferMethod");
      method && !switches.vertex_buffer_method_given) {
    int32_t value = DecimalNumber(method);
    // Other numbers leave the method unset: "3" is ignored, while text without digits reads as 0
    // and is stored.
    if (value >= 0 && value <= 2) runner.vertex_buffer_method = value;
  }
  // This key can only switch manual sync on; "0" leaves it as it was.
  if (const char* sync = p_ini.ReadValue("Windows", "AlternateSyncMethod");
      sync && !switches.manual_vsync_given)
    if (DecimalNumber(sync) != 0) runner.manual_sync = true;
  if (const char* margin = p_ini.ReadValue("Windows", "SleepMargin");
      margin && !switches.sleep_margin_given) {
    int32_t value = DecimalNumber(margin);
    runner.sleep_margin_ms = value < 0 ? 0 : value;
  }
}

void ReadOptionsFile(const data::IniFile* p_ini) {
  // Even without a file the secure map key returns to its defaults, so one set by an earlier file
  // does not linger.
  if (!p_ini) return data::ResetSecureMapKey();
  ReadWindowsOptions(*p_ini);
  ReadDefaultOptions(*p_ini);
}

}  // namespace host
