#include "runner/host/Host_Options.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "runner/host/Game_Load.h"
#include "runner/host/Game_Options.h"
#include "runner/host/Host_Parts.h"
#include "runner/platform/Platform.h"
#include "runner/script/Script.h"
#include "runner/script/Script_Host.h"

namespace host {

namespace {

using detail::CommandLineState;

CommandLineState& HostCommandLine() {
  return HostSystem::State().command_line;
}

// Bytes 0x01 to 0x20 separate tokens outside quotes; other bytes, non-ASCII ones included,
// stay inside a token.
bool IsSeparator(char p_byte) {
  auto byte = static_cast<unsigned char>(p_byte);
  return byte >= 0x01 && byte <= 0x20;
}

void AppendParameter(const std::string& p_token) {
  std::vector<std::string>& parameters = HostCommandLine().parameters;
  if (parameters.size() < kParameterCapacity) parameters.push_back(p_token);
}

// The next token of a command line, in either form; every token read joins the parameter list.
class TokenCursor {
 public:
  explicit TokenCursor(std::string_view p_line) : m_line(p_line) {}
  explicit TokenCursor(std::span<const std::string> p_tokens) : m_tokens(p_tokens), m_from_vector(true) {}

  // False when no token is left (out_token is then empty) and at a token longer than
  // kTokenCapacity - 1 bytes, which refuses the whole command line: a token is never cut,
  // since a cut name could name another file.
  bool Next(std::string* out_token) {
    out_token->clear();
    if (!HostCommandLine().refusal.empty()) return false;  // the refusal ends the parse
    bool more = false;
    if (m_from_vector) {
      if (m_index >= m_tokens.size()) return false;
      *out_token = m_tokens[m_index++];
      AppendParameter(*out_token);
      more = true;
    } else {
      size_t before = m_position;
      m_position = ReadCommandLineToken(m_line, m_position, out_token);
      more = !out_token->empty() || HadToken(before);
    }
    ++m_count;
    if (more && out_token->size() >= kTokenCapacity) {
      char refusal[160];
      std::snprintf(
          refusal, sizeof refusal,
          "Command-line argument %zu is %zu bytes long, more than the %zu allowed: the runner does not start",
          m_from_vector ? m_index - 1 : m_count, out_token->size(), kTokenCapacity - 1);
      HostCommandLine().refusal = refusal;
      out_token->clear();
      return false;
    }
    return more;
  }

  // An option's value: the next token, or an empty text when the line has ended.
  std::string Value() {
    std::string value;
    Next(&value);
    return value;
  }

 private:
  // An empty token ("") still counts as a token: something other than separators was read.
  bool HadToken(size_t p_before) const {
    for (size_t i = p_before; i < m_position; ++i)
      if (!IsSeparator(m_line[i])) return true;
    return false;
  }

  std::string_view m_line;
  size_t m_position = 0;
  std::span<const std::string> m_tokens;
  size_t m_index = 0;
  size_t m_count = 0;  // tokens read so far; an argument vector's are numbered as in argv
  bool m_from_vector = false;
};

// The value of one of our own numeric options: a whole number from p_lowest to p_highest. Any
// other value (none, no digits, text after them, out of range) refuses the command line naming
// the option: a mistyped count must not quietly run no frames.
std::optional<int64_t> WholeNumberValue(TokenCursor& r_cursor, std::string_view p_option, int64_t p_lowest,
                                        int64_t p_highest) {
  std::string text = r_cursor.Value();
  if (!HostCommandLine().refusal.empty()) return std::nullopt;
  const bool signed_or_digit = !text.empty() && (std::isdigit(static_cast<unsigned char>(text[0])) ||
                                                 text[0] == '-' || text[0] == '+');
  errno = 0;
  char* end = nullptr;
  long long value = signed_or_digit ? std::strtoll(text.c_str(), &end, 10) : 0;
  // With no digits strtoll stops at the start, short of the end of a non-empty text.
  if (signed_or_digit && end == text.c_str() + text.size() && errno != ERANGE && value >= p_lowest &&
      value <= p_highest)
    return value;
  char range[96];
  std::snprintf(range, sizeof range, "a whole number from %lld to %lld", static_cast<long long>(p_lowest),
                static_cast<long long>(p_highest));
  HostCommandLine().refusal = text.empty()
                                  ? std::string(p_option) + " needs " + range + " after it"
                                  : std::string(p_option) + " takes " + range + ", not \"" + text + "\"";
  return std::nullopt;
}

// The value of -global: NAME=VALUE with a name that is not empty; anything else refuses the
// command line, so that a mistyped set-up never runs the game from a state nobody asked for.
std::optional<std::pair<std::string, std::string>> GlobalAssignment(TokenCursor& r_cursor) {
  std::string text = r_cursor.Value();
  if (!HostCommandLine().refusal.empty()) return std::nullopt;
  const size_t equals = text.find('=');
  if (equals != std::string::npos && equals > 0)
    return std::pair(text.substr(0, equals), text.substr(equals + 1));
  HostCommandLine().refusal = "-global takes NAME=VALUE, not \"" + text + "\"";
  return std::nullopt;
}

// The value of -displaysize: WIDTHxHEIGHT, each a whole number from 1 to kLargestDisplaySide;
// anything else refuses the command line.
constexpr int32_t kLargestDisplaySide = 16384;
void DisplaySizeValue(HostOptions& r_options, TokenCursor& r_cursor) {
  const std::string text = r_cursor.Value();
  if (!HostCommandLine().refusal.empty()) return;
  const char* const end = text.data() + text.size();
  int32_t width = 0;
  int32_t height = 0;
  const auto [after_width, width_error] = std::from_chars(text.data(), end, width);
  if (width_error == std::errc() && after_width != end && *after_width == 'x') {
    const auto [after_height, height_error] = std::from_chars(after_width + 1, end, height);
    if (height_error == std::errc() && after_height == end && width >= 1 && width <= kLargestDisplaySide &&
        height >= 1 && height <= kLargestDisplaySide) {
      r_options.display_width = width;
      r_options.display_height = height;
      return;
    }
  }
  HostCommandLine().refusal = "-displaysize takes WIDTHxHEIGHT (such as 1024x768), not \"" + text + "\"";
}

// C's decimal conversion, clamped to the int32 range.
int32_t DecimalValue(const std::string& p_text) {
  long long value = std::strtoll(p_text.c_str(), nullptr, 10);
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

// True when p_first and p_second name the same file: the same file on disk (a link included) or,
// for a file not made yet, the same path once made absolute.
bool NameSameFile(const std::string& p_first, const std::string& p_second) {
  std::error_code error;
  if (std::filesystem::equivalent(p_first, p_second, error)) return true;
  std::filesystem::path first = std::filesystem::weakly_canonical(p_first, error);
  if (error) return false;
  std::filesystem::path second = std::filesystem::weakly_canonical(p_second, error);
  return !error && first == second;
}

// True, after a warning on standard error, when the output file of p_option would write into
// the game file, its `options.ini` or its debug-information file.
bool IsGameOwnFile(const char* p_option, const std::string& p_output, const std::string& p_game) {
  if (p_output.empty() || p_game.empty()) return false;
  for (const std::string& own : {p_game, OptionsIniPathFor(p_game), DebugFilePathFor(p_game)}) {
    if (own.empty() || !NameSameFile(p_output, own)) continue;
    std::fprintf(stderr, "%s %s names the game's own file %s: nothing is written into it\n", p_option,
                 p_output.c_str(), own.c_str());
    return true;
  }
  return false;
}

// The output options that write whole files (and -record, which writes as the game runs) lose
// a file that names one of the game's own: none of them is written at all.
void RefuseOutputsIntoGameFiles(HostOptions& r_options) {
  const struct {
    const char* option;
    std::string* file;
  } outputs[] = {{"-record", &r_options.record_file},
                 {"-statedump", &r_options.state_dump_file},
                 {"-builtins", &r_options.builtins_file},
                 {"-screenshot", &r_options.screenshot_file}};
  for (const auto& output : outputs)
    if (IsGameOwnFile(output.option, *output.file, r_options.game_file)) output.file->clear();
  if (r_options.record_file.empty()) r_options.recording = false;
}

using OptionHandler = void (*)(HostOptions& r_options, TokenCursor& r_cursor);

struct OptionRow {
  std::string_view name;
  OptionHandler handle;
};

constexpr OptionRow kOptions[] = {
    {"-debug",
     [](HostOptions& o, TokenCursor&) {
       // Only while no game file is known: neither data.win beside the executable nor -game.
       if (!o.game_file.empty()) return;
       o.debug_overlay[0] = o.debug_overlay[1] = kOverlayShown;
       o.debug = true;
     }},
    {"-trace", [](HostOptions& o, TokenCursor&) { o.trace = true; }},
    {"-vmtrace", [](HostOptions& o, TokenCursor&) { o.vm_trace = true; }},
    {"-vmlisting", [](HostOptions& o, TokenCursor&) { o.vm_listing = true; }},
    {"-ext", [](HostOptions& o, TokenCursor&) { o.extension_calls_off = true; }},
    {"-noerrors", [](HostOptions& o, TokenCursor&) { o.no_errors = true; }},
    {"-oldexec", [](HostOptions& o, TokenCursor&) { o.old_exec = true; }},
    {"-noaudio", [](HostOptions& o, TokenCursor&) { o.no_audio = true; }},
    {"-inawindow", [](HostOptions& o, TokenCursor&) { o.in_a_window = true; }},
    {"-minidump", [](HostOptions& o, TokenCursor&) { o.minidump = true; }},
    {"-fullminidump",
     [](HostOptions& o, TokenCursor&) {
       o.minidump = true;
       o.full_minidump = true;
     }},
    {"-outputdebugstring", [](HostOptions& o, TokenCursor&) { o.output_debug_string = true; }},
    {"-minidumpdir", [](HostOptions& o, TokenCursor& c) { o.minidump_dir = c.Value(); }},
    {"-game", [](HostOptions& o, TokenCursor& c) { o.game_file = c.Value(); }},
    {"-exit", [](HostOptions& o, TokenCursor& c) { o.exit_game = c.Value(); }},
    {"-dir", [](HostOptions& o, TokenCursor& c) { o.dir = c.Value(); }},
    {"-vvdebugpath", [](HostOptions& o, TokenCursor& c) { o.vvdebug_path = c.Value(); }},
    {"-record",
     [](HostOptions& o, TokenCursor& c) {
       o.recording = true;
       o.record_file = c.Value();
     }},
    {"-playback",
     [](HostOptions& o, TokenCursor& c) {
       o.playback = true;
       o.playback_file = c.Value();
     }},
    {"-steam", [](HostOptions& o, TokenCursor&) { o.steam = true; }},
    {"-software", [](HostOptions& o, TokenCursor&) { o.software = true; }},
    {"-intel", [](HostOptions& o, TokenCursor&) { o.intel = true; }},
    {"-vanillaGFX", [](HostOptions& o, TokenCursor&) { o.vanilla_gfx = true; }},
    // The audio window opens expanded: only the window mask gains its bit.
    {"-audiodebug", [](HostOptions& o, TokenCursor&) { o.debug_overlay[0] |= kOverlayAudioView; }},
    {"-networkdebug", [](HostOptions& o, TokenCursor&) { o.network_debug = true; }},
    {"-output", [](HostOptions& o, TokenCursor& c) { o.output_file = c.Value(); }},
    {"-debugoutput", [](HostOptions& o, TokenCursor& c) { o.debug_output_file = c.Value(); }},
    {"-headless", [](HostOptions& o, TokenCursor&) { o.headless = true; }},
    {"-profiledump",
     [](HostOptions& o, TokenCursor& c) {
       o.profile_dump_file = c.Value();
       o.profile_dump_seconds = DecimalValue(c.Value());
     }},
    {"-sleepmargin", [](HostOptions& o, TokenCursor& c) { o.sleep_margin_ms = DecimalValue(c.Value()); }},
    {"-multivb", [](HostOptions& o, TokenCursor&) { o.vertex_buffer_method = 1; }},
    {"-novb", [](HostOptions& o, TokenCursor&) { o.vertex_buffer_method = 2; }},
    {"-compresstextures", [](HostOptions& o, TokenCursor&) { o.compress_textures = true; }},
    {"-manualvsync", [](HostOptions& o, TokenCursor&) { o.manual_vsync = true; }},
    {"-nodirectinput", [](HostOptions& o, TokenCursor&) { o.no_direct_input = true; }},
    {"-runTest", [](HostOptions& o, TokenCursor&) { o.run_test = true; }},
    {"-wallpaper", [](HostOptions& o, TokenCursor&) { o.wallpaper = true; }},
    {"-monitor", [](HostOptions& o, TokenCursor& c) { o.monitor = c.Value(); }},
    {"-frames",
     [](HostOptions& o, TokenCursor& c) {
       if (auto frames = WholeNumberValue(c, "-frames", 0, INT64_MAX)) o.frame_limit = *frames;
     }},
    {"-virtualclock", [](HostOptions& o, TokenCursor&) { o.virtual_clock = true; }},
    {"-screenshot", [](HostOptions& o, TokenCursor& c) { o.screenshot_file = c.Value(); }},
    {"-statedump", [](HostOptions& o, TokenCursor& c) { o.state_dump_file = c.Value(); }},
    {"-statedumpat",
     [](HostOptions& o, TokenCursor& c) {
       if (auto frame = WholeNumberValue(c, "-statedumpat", 1, INT64_MAX))
         o.state_dump_frames.push_back(*frame);
     }},
    {"-drawwatched", [](HostOptions& o, TokenCursor&) { o.draw_watched = true; }},
    {"-builtins", [](HostOptions& o, TokenCursor& c) { o.builtins_file = c.Value(); }},
    {"-room", [](HostOptions& o, TokenCursor& c) { o.first_room = c.Value(); }},
    {"-displaysize", DisplaySizeValue},
    {"-cafile", [](HostOptions& o, TokenCursor& c) { o.ca_file = c.Value(); }},
    {"-debugger",
     [](HostOptions& o, TokenCursor& c) {
       if (auto port = WholeNumberValue(c, "-debugger", 0, 65535)) {
         o.debugger_port = int32_t(*port);
         o.debugger_token_file = c.Value();
       }
     }},
    {"-locallink",
     [](HostOptions& o, TokenCursor& c) {
       if (auto port = WholeNumberValue(c, "-locallink", 1, 65535)) o.local_link_port = int32_t(*port);
     }},
    {"-global",
     [](HostOptions& o, TokenCursor& c) {
       if (auto assignment = GlobalAssignment(c)) o.first_room_globals.push_back(*assignment);
     }},
    // A seed of either 32-bit reading: -1 and 4294967295 are the same seed.
    {"-seed",
     [](HostOptions& o, TokenCursor& c) {
       if (auto seed = WholeNumberValue(c, "-seed", INT32_MIN, UINT32_MAX))
         o.seed = static_cast<uint32_t>(*seed);
     }},
    {"--help", [](HostOptions& o, TokenCursor&) { o.help = true; }},
};

bool Parse(TokenCursor& r_cursor) {
  HostCommandLine().parameters.clear();
  HostCommandLine().refusal.clear();
  HostOptions& options = HostCommandLine().options;
  std::string token;
  while (r_cursor.Next(&token)) {
    for (const OptionRow& row : kOptions) {
      if (row.name == token) {
        row.handle(options, r_cursor);
        break;
      }
    }
  }
  return HostCommandLine().refusal.empty();
}

}  // namespace

HostOptions& GetHostOptions() {
  return HostCommandLine().options;
}
const std::vector<std::string>& ParameterList() {
  return HostCommandLine().parameters;
}

size_t ReadCommandLineToken(std::string_view p_line, size_t p_position, std::string* out_token) {
  out_token->clear();
  size_t at = p_position;
  while (at < p_line.size() && p_line[at] != '\0' && IsSeparator(p_line[at])) ++at;
  if (at >= p_line.size() || p_line[at] == '\0') return at;
  bool quoted = false;
  for (; at < p_line.size() && p_line[at] != '\0'; ++at) {
    char byte = p_line[at];
    if (byte == '"') {
      quoted = !quoted;
      continue;
    }
    if (!quoted && IsSeparator(byte)) break;
    out_token->push_back(byte);
  }
  AppendParameter(*out_token);
  return at;
}

void ResetPerParse(HostOptions& r_options) {
  r_options.old_exec = false;
  r_options.debug_overlay[0] = r_options.debug_overlay[1] = 0;
  r_options.debug = false;
  r_options.extension_calls_off = false;
  r_options.recording = false;
  r_options.playback = false;
  r_options.no_audio = false;
  r_options.in_a_window = false;
}

bool ParseCommandLine(const char* p_line) {
  ResetPerParse(HostCommandLine().options);
  HostCommandLine().refusal.clear();
  if (!p_line) return true;
  TokenCursor cursor{std::string_view(p_line)};
  return Parse(cursor);
}

bool ParseCommandTokens(std::span<const std::string> p_tokens) {
  ResetPerParse(HostCommandLine().options);
  TokenCursor cursor{p_tokens};
  return Parse(cursor);
}

const std::string& CommandLineRefusal() {
  return HostCommandLine().refusal;
}

void ApplyCommandLineOptions() {
  RefuseOutputsIntoGameFiles(HostCommandLine().options);
  const HostOptions& options = HostCommandLine().options;
  const bool output_refused = IsGameOwnFile("-output", options.output_file, options.game_file);
  const bool debug_output_refused =
      IsGameOwnFile("-debugoutput", options.debug_output_file, options.game_file);
  {
    platform::ConsoleSettingsChange consoles;  // a thread may be printing already
    consoles->output_file = options.output_file;
    consoles->debug_output_file = options.debug_output_file;
    consoles->output_file_refused = output_refused;
    consoles->debug_output_file_refused = debug_output_refused;
    consoles->output_debug_string = options.output_debug_string;
  }

  script::ErrorState& errors = script::GetErrorState();
  errors.headless = options.headless;
  if (options.no_errors) errors.show_errors = false;

  script::GCSettings& collector = script::GetGCSettings();
  collector.headless = options.headless;
  if (options.headless) collector.automatic = false;

  GameLoadSwitches& switches = GetGameLoadSwitches();
  switches.game_file = options.game_file;
  switches.headless = options.headless;
  switches.in_a_window = options.in_a_window;
  switches.sleep_margin_given = options.sleep_margin_ms.has_value();
  switches.vertex_buffer_method_given = options.vertex_buffer_method.has_value();
  switches.manual_vsync_given = options.manual_vsync;

  RunnerOptions& runner = GetRunnerOptions();
  runner.debug = options.debug;
  runner.debug_overlay_flags = options.debug_overlay[0];
  if (options.trace) runner.trace = true;
  if (script::ScriptSystem::Exists()) {
    script::InterpreterSwitches& interpreter = script::GetInterpreterSwitches();
    if (options.vm_trace) interpreter.trace = true;
    if (options.trace) interpreter.option_trace = true;
    if (options.vm_listing) interpreter.listing = true;
  }
  if (options.sleep_margin_ms) runner.sleep_margin_ms = *options.sleep_margin_ms;
  if (options.vertex_buffer_method) runner.vertex_buffer_method = options.vertex_buffer_method;
  if (options.manual_vsync) runner.manual_sync = true;
}

std::vector<std::string_view> OptionNames() {
  std::vector<std::string_view> names;
  for (const OptionRow& row : kOptions) names.push_back(row.name);
  return names;
}

bool MinidumpsWanted() {
  const HostOptions& options = HostCommandLine().options;
  return options.minidump || options.full_minidump || options.headless;
}

}  // namespace host
