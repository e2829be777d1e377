#pragma once
// Game data file loading: finding the file, reading it whole, reading `options.ini` and the
// debug-information file beside it, the two chunk passes and the link of the compiled code.
//
// Order within one cycle of the restart loop:
//   1. RunnerLoadGame: the link record, the file name, `options.ini`, the debug file, the data.
//      It never ends the process: when no game can be read it returns a failed result, which
//      the executable's entry hands to ReportGameFileFailure and returns as its exit code.
//   2. PreloadGameChunks (before the window): string table, general settings (which register
//      the built-ins), code, variables, and the first-pass readers of other subsystems.
//   3. LoadGameData / ProcessGameChunks (after graphics and input): the load steps, the global
//      struct and the collector thread, every chunk to its reader in file order, the link.
//   4. ReleaseGameData at shut-down.
//
// Invariants:
// - The game data is one block owned here; it neither moves nor shrinks until released, so
//   readers keep pointers into it.
// - No chunk is read from a file whose chunks do not tile it exactly (every header and payload
//   inside the file, the last one ending at its end) or whose container size is not the file
//   size less 8.
// - A failed load leaves a reason in the log and a false result; a fatal load error (a name the
//   bytecode needs that no function or variable has) also leaves RequestedExitCode() at 1, which
//   the entry returns. Nothing here calls exit.
//
// Threads: main thread only.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "runner/host/Host_Services.h"

namespace data {
class IniFile;
}
namespace script {
struct CompiledCodeLinkRecord;
struct StackTraceFrame;
}  // namespace script

namespace platform {
class ByteReader;
}

namespace host {

// What the command line says that loading needs (filled by the entry before loading).
struct GameLoadSwitches {
  std::string game_file;                    // -game, or data.win beside the executable; empty: none
  bool headless = false;                    // -headless
  bool in_a_window = false;                 // -inawindow: the full-screen flag is cleared
  bool sleep_margin_given = false;          // -sleepmargin: options.ini leaves the margin alone
  bool vertex_buffer_method_given = false;  // -multivb or -novb
  bool manual_vsync_given = false;          // -manualvsync
};
GameLoadSwitches& GetGameLoadSwitches();

// The game file to use: p_named made absolute when given, else "data.win" beside the
// executable when that file opens for reading, else an empty text.
[[nodiscard]] std::string FindGameFile(std::string_view p_named);

// The files read beside a game file: `options.ini` in its folder (empty when the name has no
// folder), and the name with the extension of its last part replaced by ".vvdebug" (empty when
// that part has no extension).
[[nodiscard]] std::string OptionsIniPathFor(const std::string& p_game_file);
[[nodiscard]] std::string DebugFilePathFor(const std::string& p_game_file);

// The result of RunnerLoadGame.
struct GameFileResult {
  bool loaded = false;
  int exit_code = 0;          // what the entry returns when nothing was loaded (1)
  std::string message;        // "Unable to find game!!: <name>"; empty for a silent end (headless)
  bool game_missing = false;  // no game data file was found: none named and none chosen, or not there
  // The message is a runtime error (the container size), reported in that form rather than in
  // a message box; the note, when there is one, follows it as a line of its own.
  bool is_runtime_error = false;
  std::string note = {};
};

// Loads the game named by GetGameLoadSwitches() (see the order above).
[[nodiscard]] GameFileResult RunnerLoadGame();
// For the entry: shows the failure's message (message box, and the release console as an error;
// a runtime error as runtime errors are shown)
// and, when no game data file was found, the usage text on standard error; returns the exit code
// to end the process with.
[[nodiscard]] int ReportGameFileFailure(const GameFileResult& p_result);

// The first pass. False when the file was not walked (the container size or the chunk layout
// is wrong; the error has been reported) or a first-pass reader refused its chunk.
bool PreloadGameChunks(std::span<uint8_t> p_data);
// Logs "LoadGameData()\n" and runs ProcessGameChunks on the loaded game data.
[[nodiscard]] bool LoadGameData();
// The main pass and the link. p_data must stay in memory, unmoved, until the game data is
// released. True when every chunk was read by a known reader, none refused its chunk, the
// first pass succeeded and no fatal load error occurred.
[[nodiscard]] bool ProcessGameChunks(std::span<uint8_t> p_data);

// Shut-down: frees the game data, the link record copy, the options file and the debug
// information, and forgets the records read from them.
void ReleaseGameData();

// The loaded game data (empty before loading and after release).
[[nodiscard]] std::span<uint8_t> GameData();
// The game file's full name, and the path `options.ini` was looked for at (empty when not).
[[nodiscard]] const std::string& GameFileName();
[[nodiscard]] const std::string& OptionsFilePath();
// The parsed `options.ini`, or null when there was none.
[[nodiscard]] const data::IniFile* OptionsFile();
// 0, or the exit code a fatal load error asks the entry to end the process with.
[[nodiscard]] int RequestedExitCode();
// The compiled code's stack-frame head taken from its link record (null without one).
[[nodiscard]] script::StackTraceFrame** CompiledStackFrameHead();

// Debug information (from the ".vvdebug" file beside the game file).
// The whole file as read (empty when there was none or its container size did not match).
[[nodiscard]] std::span<const uint8_t> DebugFileBytes();
// The debug record of a code index: a view from the record to the end of the debug file, or an
// empty view (Data() null) when the index, its record number or the record's offset is out of
// range or 0.
[[nodiscard]] platform::ByteReader GetCodeDebugInfo(int32_t p_code_index);
// The script debug table (the "SCPT" payload after its first word) and the instance debug table
// ("INST": its count and the bytes after it); empty views when absent.
[[nodiscard]] platform::ByteReader ScriptDebugTable();
[[nodiscard]] uint32_t InstanceDebugCount();
[[nodiscard]] platform::ByteReader InstanceDebugTable();
// The name the instance debug table gives instance creation code p_number: each entry is a u32
// offset from the start of the debug file to a NUL-terminated text, 0 for none. Null when the
// number is not below the table's count, or the entry or its text lies outside the file.
[[nodiscard]] const char* InstanceDebugName(uint32_t p_number);

}  // namespace host
