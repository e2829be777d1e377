#pragma once
// The command line: its tokens, the script-visible parameter list, and the options the runner
// takes from it.
//
// A command line is either one text (tokens separated by blanks and control bytes, double
// quotes grouping and not kept), as a relaunch builds it, or the process's argument vector,
// whose tokens are taken as they are. Every token, option or not, joins the parameter list
// (`parameter_count`, `parameter_string`); tokens that name no option do nothing else. Options
// are compared whole and case-sensitively; an option with values reads the following tokens
// (an absent value reads as empty). Numbers of the standard options are read as C's decimal
// conversion reads them (no digits read as 0).
//
// Each parse first returns the switches listed in `ResetPerParse` to their defaults; every other
// option keeps the value an earlier cycle of the restart loop gave it.
//
// Options with no effect on this platform (minidump files, DirectInput, the vertex-buffer and
// sync methods, ...) are accepted and recorded; `ApplyCommandLineOptions` hands the others to the
// modules that read them. `-wallpaper` (live-wallpaper mode) only makes the built-ins that a live
// wallpaper may not use (audio recording, network, HTTP) refuse with their error.
//
// Options of our own, testing aids: `-frames N` ends the game after N frames (and runs the main
// loop for them even when headless); `-virtualclock` makes the runner's clock advance only when
// it sleeps, by exactly the time asked; `-seed N` seeds the C random generator with N instead of
// the time (0 under `-virtualclock` unless given); `-screenshot FILE` writes the window's last
// frame as a PNG file when `-frames` ends the game; `-statedump FILE` writes the game's state as
// JSON when the run ends; `-statedumpat N` writes both also after frame N, into files named with
// -N before their extension; `-drawwatched` rasterises only what those screenshots can show (a
// run that reads back a draw it left out says so and ends with kExitInexactDrawing: it is to be
// run again without the option); `-builtins FILE` writes every built-in function, registered or still
// unbuilt, one a line; `-room NAME` sends the game's first change of room to the room of that
// name instead (so that a test starts play in any room after the game's own start-up); `-cafile
// FILE` makes TLS trust only the certificates of FILE (tests trust their own authority so, and
// verification stays on); `-locallink PORT` runs the local link to a live-wallpaper host on the
// loopback port PORT, as live-wallpaper mode would (without the mode's refusals); `--help` asks for
// the usage text; `-debugger PORT TOKENFILE` starts the debugger link on 127.0.0.1 at PORT (0:
// a free one), writes the session's token and the port to the new file TOKENFILE and holds the
// start until a debugger has connected with that token and sent its breakpoints. The values of `-frames` and
// `-seed` must be whole numbers in their range: anything else refuses the command line, naming the option.
//
// Limits: a token longer than 4,095 bytes refuses the command line (the parse stops there and
// says why; a token is never cut, as a cut file name could name another file); the parameter
// list keeps the first 100 tokens (later tokens still act as options).
//
// Threads: main thread only.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace host {

inline constexpr size_t kTokenCapacity = 4096;
inline constexpr size_t kParameterCapacity = 100;
// Both debug-overlay flag words after `-debug`; `-audiodebug` ors in the audio view.
inline constexpr uint32_t kOverlayShown = 0x40000002;
inline constexpr uint32_t kOverlayAudioView = 0x40000010;

struct HostOptions {
  // --- Reset by every parse ---
  bool old_exec = false;             // -oldexec: code entries run nothing
  uint32_t debug_overlay[2] = {};    // -debug, -audiodebug
  bool debug = false;                // -debug (recorded)
  bool extension_calls_off = false;  // -ext
  bool recording = false;            // -record
  bool playback = false;             // -playback
  bool no_audio = false;             // -noaudio
  bool in_a_window = false;          // -inawindow

  // --- Kept between cycles ---
  std::string game_file;  // -game, or the default found before the parse
  std::string exit_game;  // -exit: the game of the next cycle
  bool trace = false;
  bool vm_trace = false;
  bool vm_listing = false;  // -vmlisting: every bytecode block is listed as it starts
  bool no_errors = false;
  bool minidump = false;
  bool full_minidump = false;
  std::string minidump_dir;
  bool output_debug_string = false;
  std::string output_file;
  std::string debug_output_file;
  std::string dir;
  std::string vvdebug_path;
  std::string record_file;
  std::string playback_file;
  bool steam = false;
  bool software = false;
  bool intel = false;
  bool vanilla_gfx = false;
  bool network_debug = false;
  bool headless = false;
  std::string profile_dump_file;
  int32_t profile_dump_seconds = 0;  // between periodic dumps; 0: at exit only
  std::optional<int32_t> sleep_margin_ms;
  std::optional<int32_t> vertex_buffer_method;  // 1 -multivb, 2 -novb
  bool compress_textures = false;
  bool manual_vsync = false;
  bool no_direct_input = false;
  bool run_test = false;
  bool wallpaper = false;
  std::string monitor;  // "main", "span" or a number

  // --- Our own ---
  int64_t frame_limit = -1;  // -frames; -1: no limit
  bool virtual_clock = false;
  std::optional<uint32_t> seed;
  std::string screenshot_file;             // -screenshot
  std::string state_dump_file;             // -statedump
  std::vector<int64_t> state_dump_frames;  // -statedumpat: frames after which a dump is also written
  bool draw_watched = false;               // -drawwatched
  std::string builtins_file;               // -builtins
  std::string first_room;                  // -room: the room the game goes to once its start-up has settled
  // -global NAME=VALUE, in order: globals set as -room sends the game to its room
  std::vector<std::pair<std::string, std::string>> first_room_globals;
  bool help = false;                       // --help
  std::string ca_file;                     // -cafile: the only certificates TLS trusts
  std::optional<int32_t> local_link_port;  // -locallink
  // -displaysize WxH: the display taken as that size whatever the desktop's (0 x 0: the desktop's)
  int32_t display_width = 0;
  int32_t display_height = 0;
  std::optional<int32_t> debugger_port;  // -debugger PORT TOKENFILE (0: any free port)
  std::string debugger_token_file;
};
[[nodiscard]] HostOptions& GetHostOptions();

// The exit code of a -drawwatched run that read back drawing it left out: its screenshots and
// what the game read may differ from a run drawing everything.
inline constexpr int kExitInexactDrawing = 3;

// The tokens of the last parse, at most kParameterCapacity.
[[nodiscard]] const std::vector<std::string>& ParameterList();

// Reads the token starting at or after p_position of p_line into out_token and appends it to
// the parameter list; returns the position of the byte that ended it. At the end of the line
// out_token is empty and nothing is appended.
size_t ReadCommandLineToken(std::string_view p_line, size_t p_position, std::string* out_token);

// The switches every parse starts from.
void ResetPerParse(HostOptions& r_options);
// Parses one command-line text (null: only the reset). False when a token is too long.
[[nodiscard]] bool ParseCommandLine(const char* p_line);
// Parses tokens taken as they are (the argument vector, the program's name first). False when a
// token is too long.
[[nodiscard]] bool ParseCommandTokens(std::span<const std::string> p_tokens);
// Why the last parse stopped (empty when it read every token).
[[nodiscard]] const std::string& CommandLineRefusal();

// Hands the options to the modules that read them: the consoles' files, the error switches, the
// collector's headless mode, the loader's switches and the runner options. An output file
// (-output, -debugoutput, -record, -statedump, -builtins, -screenshot) that names the game file,
// its options or its debug file, through any path or link, is refused with a warning: nothing is
// written into it.
void ApplyCommandLineOptions();

// Minidumps are asked for: -minidump, -fullminidump or -headless.
[[nodiscard]] bool MinidumpsWanted();

// What `runner --help` prints: how to call the runner, its options, and where its files go.
[[nodiscard]] std::string_view UsageText();
// Every option the command line knows, as it is written.
[[nodiscard]] std::vector<std::string_view> OptionNames();

}  // namespace host
