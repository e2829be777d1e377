// Relaunching the runner on another game of the game's folder.
#include "runner/host/Game_Change.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "runner/data/Data.h"
#include "runner/host/Extension_Bind.h"
#include "runner/host/Host_Options.h"
#include "runner/host/Host_Parts.h"
#include "runner/host/Host_State.h"
#include "runner/platform/Platform.h"
#include "runner/platform/Process_Spawn.h"
#include "runner/script/Script.h"

namespace host {

namespace {

// The inherited pipe's write end while this runner has not yet signalled (main thread).
int& InheritedHandOver() {
  return HostSystem::State().inherited_hand_over;
}

// The options a new runner carries over from this one.
void AppendCarriedOptions(std::vector<std::string>& r_arguments) {
  // An option this run was not given is left off, so the new runner falls back to its own default
  // for it.
  const HostOptions& options = GetHostOptions();
  if (options.headless) r_arguments.push_back("-headless");
  // A limit of 0 is still a limit and is passed on; a negative value means none was set.
  if (options.frame_limit >= 0) {
    r_arguments.push_back("-frames");
    r_arguments.push_back(std::to_string(options.frame_limit));
  }
  if (options.virtual_clock) r_arguments.push_back("-virtualclock");
  if (options.display_width > 0) {
    r_arguments.push_back("-displaysize");
    // Width and height travel as one argument, so 1280 and 720 become "1280x720".
    r_arguments.push_back(std::to_string(options.display_width) + "x" +
                          std::to_string(options.display_height));
  }
  if (!options.output_file.empty()) {
    r_arguments.push_back("-output");
    r_arguments.push_back(options.output_file);
  }
  if (!options.debug_output_file.empty()) {
    r_arguments.push_back("-debugoutput");
    r_arguments.push_back(options.debug_output_file);
  }
}

std::string HexText(int p_value) {
  char text[32];
  // Hexadecimal because InheritRelaunchHandOver parses the variable in base 16; descriptor 26 is
  // written as "1A".
  std::snprintf(text, sizeof text, "%llX", static_cast<unsigned long long>(p_value));
  return text;
}

void GameChange(script::RValue& r_result, script::VVObjectBase*, script::VVObjectBase*, int,
                script::RValue* p_args) {
  // Argument 0 is the working directory and argument 1 the launch parameters, the reverse of the
  // order LaunchRunnerProcess takes them in. The script's result is left untouched, so a refused
  // launch shows only in the log.
  const std::string working_directory = script::ArgumentToString(p_args, 0);
  const std::string parameters = script::ArgumentToString(p_args, 1);
  GameChangeRelaunch(working_directory, parameters);
  static_cast<void>(r_result);
}

}  // namespace

std::vector<std::string> SplitLaunchParameters(std::string_view p_parameters) {
  std::vector<std::string> tokens;
  size_t at = 0;
  while (at < p_parameters.size()) {
    while (at < p_parameters.size() && (p_parameters[at] == ' ' || p_parameters[at] == '\t')) ++at;
    if (at >= p_parameters.size()) break;
    std::string token;
    bool quoted = false;
    // A quote toggles grouping and is dropped, even in the middle of a token: -game "my game.win"
    // gives -game and my game.win, and a"b c"d gives ab cd. An unclosed quote groups everything up
    // to the end of the text.
    for (; at < p_parameters.size(); ++at) {
      const char c = p_parameters[at];
      if (c == '"') {
        quoted = !quoted;
        continue;
      }
      if (!quoted && (c == ' ' || c == '\t')) break;
      token += c;
    }
    // Reached for "" as well, which yields an empty token rather than none.
    tokens.push_back(std::move(token));
  }
  return tokens;
}

std::optional<std::string> GameToLaunch(std::string_view p_parameters, std::string* out_reason) {
  const std::vector<std::string> tokens = SplitLaunchParameters(p_parameters);
  // A name with a blank must be quoted, since otherwise it splits into a third token and is
  // refused here.
  if (tokens.size() != 2 || tokens[0] != "-game") {
    *out_reason = "the launch parameters must be -game and a game file name";
    return std::nullopt;
  }
  const std::string& name = tokens[1];
  if (!IsPlainLibraryName(name)) {
    *out_reason = "the game must be named by a plain file name of the game's folder";
    return std::nullopt;
  }
  std::error_code error;
  // The folder is resolved too, because the parent comparison below works on paths free of links
  // and dot segments; an unresolved folder could differ from the game's parent although both are
  // the same place.
  const std::filesystem::path folder = std::filesystem::canonical(data::GetGameDirectory(), error);
  if (error) {
    *out_reason = "the game's folder cannot be resolved";
    return std::nullopt;
  }
  // Resolving follows symbolic links, so a link in the folder that leads to a file elsewhere has
  // another parent and is refused. It also fails when the file does not exist.
  const std::filesystem::path game = std::filesystem::canonical(folder / name, error);
  if (error || game.parent_path() != folder || !std::filesystem::is_regular_file(game, error)) {
    *out_reason = "no such game file in the game's folder";
    return std::nullopt;
  }
  return game.string();
}

std::optional<LaunchedRunner> LaunchRunnerProcess(const std::string& p_program,
                                                  const std::string& p_parameters,
                                                  const std::string& p_working_directory) {
  platform::TConsole& log = platform::ReleaseConsole();
  const std::string program = p_program.empty() ? std::string(data::GetExecutablePath()) : p_program;
  if (program.empty()) return std::nullopt;
  std::string reason;
  std::optional<std::string> game = GameToLaunch(p_parameters, &reason);
  if (!game) {
    log.OutputError("game_change() refused: %s\n", reason.c_str());
    return std::nullopt;
  }
  platform::SpawnRequest request;
  // The arguments are built from the resolved path, not from the script's text, so nothing else a
  // script passes reaches the new process.
  request.arguments = {program, "-game", *game};
  AppendCarriedOptions(request.arguments);
  if (p_program.empty()) {
    std::error_code error;
    // The two texts are joined without a separator: "/games" and "/two" give "/games/two", so the
    // caller's part has to bring its own slash.
    request.working_directory = std::filesystem::current_path(error).string() + p_working_directory;
    platform::DebugConsole().Output("Setting workingdir to %s\n", request.working_directory.c_str());
  }
  platform::HandOverPipe pipe;
  if (!platform::OpenHandOverPipe(&pipe)) {
    log.OutputError("CreateProcess() failed with error code: 0x%x\n", unsigned(errno));
    return std::nullopt;
  }
  request.environment = {{kHandOverVariable, HexText(pipe.write_end)}};
  request.inherited_descriptor = pipe.write_end;
  const platform::SpawnResult spawned = platform::SpawnProcess(request);
  // This runner's copy of the write end has to go before anyone waits on the pipe: a read reports
  // end of file only when every write end is closed, so with the copy open a new runner that died
  // early would never be noticed.
  platform::CloseDescriptor(pipe.write_end);
  if (spawned.process < 0) {
    platform::CloseDescriptor(pipe.read_end);
    log.OutputError("CreateProcess() failed with error code: 0x%x\n", unsigned(spawned.error));
    return std::nullopt;
  }
  // The read end passes to the caller, who has to close it.
  return LaunchedRunner{spawned.process, pipe.read_end};
}

void GameChangeRelaunch(const std::string& p_working_directory, const std::string& p_parameters) {
  // The empty program name selects this runner's own executable, the case in which the working
  // directory is applied.
  std::optional<LaunchedRunner> launched = LaunchRunnerProcess("", p_parameters, p_working_directory);
  // Only a launch that failed lets this game go on; once a process exists this run ends, even when
  // the new runner stopped before signalling.
  if (!launched) return;
  if (!platform::WaitForHandOver(launched->hand_over))
    platform::ReleaseConsole().Output("game_change(): the new runner ended before its game started\n");
  platform::CloseDescriptor(launched->hand_over);
  // This run ends; the new process is not waited for.
  GetHostState().exit_code = 0;
  PostQuit();
}

bool InheritRelaunchHandOver() {
  const char* value = std::getenv(kHandOverVariable);
  if (!value) return true;
  char* end = nullptr;
  // strtoull reports overflow only through errno and never clears it, so an older error would
  // otherwise count as a failed parse.
  errno = 0;
  const unsigned long long descriptor = std::strtoull(value, &end, 16);
  // The whole text must be a number below 1048576. The bound keeps the cast to int exact and also
  // refuses "-1", which strtoull turns into a huge value.
  const bool parsed = errno == 0 && end != value && *end == '\0' && descriptor < 1u << 20;
  // Removed only after parsing, since value and end point into the environment's text. It goes on
  // failure too, so processes started later do not inherit a stale number.
  unsetenv(kHandOverVariable);
  if (!parsed || !platform::IsPipeDescriptor(int(descriptor))) {
    platform::ReleaseConsole().OutputError("Unable to map inherited SharedRunnerBlock (error %u)!\n",
                                           unsigned(parsed ? EBADF : EINVAL));
    return false;
  }
  InheritedHandOver() = int(descriptor);
  return true;
}

void SignalRelaunchTakenOver() {
  int& descriptor = InheritedHandOver();
  if (descriptor < 0) return;
  platform::SignalHandOver(descriptor);
  // Forgetting the descriptor makes a second call do nothing.
  descriptor = -1;
}

void RegisterGameChangeBuiltin() {
  // The 2 matches the two arguments GameChange reads by index without checking a count.
  script::RegisterBuiltinFunction("game_change", GameChange, 2);
}

}  // namespace host
