#pragma once
// Changing to another game: `game_change` starts a new runner process on a game of this game's
// folder and ends this one once the new one has taken over.
//
// Safe form: the launch parameters are read as tokens (double quotes group; no shell ever sees
// them) and must be exactly `-game <name>`, where the name is a plain file name of the game's
// folder that exists there as a regular file. The new process gets an argument vector: the
// runner's own path, `-game` and the file's full path, then the testing and output options this
// runner was started with (-headless, -frames, -virtualclock, -output, -debugoutput).
//
// Hand-over: the new process inherits the write end of a pipe whose number it finds in
// "TESSARINE_RUNNER_BLOCK_HANDLE" (upper-case hexadecimal); it writes one byte once its game
// has started. A runner that finds the variable naming no pipe ends with exit code 1.
//
// Threads: main thread.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

inline constexpr const char* kHandOverVariable = "TESSARINE_RUNNER_BLOCK_HANDLE";

// The tokens of a parameter text: runs of non-blank characters, a double-quoted run kept whole
// without its quotes.
[[nodiscard]] std::vector<std::string> SplitLaunchParameters(std::string_view p_parameters);

// The full path of the game that p_parameters name, or none with the reason in *out_reason.
[[nodiscard]] std::optional<std::string> GameToLaunch(std::string_view p_parameters, std::string* out_reason);

struct LaunchedRunner {
  int process = -1;
  int hand_over = -1;  // the pipe's read end
};
// Starts p_program (empty: this runner's own executable) on the game p_parameters name, in the
// current directory followed by p_working_directory. None after a logged line when the
// parameters are refused or the process cannot start; the game goes on.
[[nodiscard]] std::optional<LaunchedRunner> LaunchRunnerProcess(const std::string& p_program,
                                                                const std::string& p_parameters,
                                                                const std::string& p_working_directory);

// `game_change`: launches, waits until the new runner has taken over (or ended), then asks this
// run to end.
void GameChangeRelaunch(const std::string& p_working_directory, const std::string& p_parameters);

// The new runner's side, at start-up: takes the inherited hand-over pipe out of the environment.
// False (after "Unable to map inherited SharedRunnerBlock ...") when the variable names no pipe.
[[nodiscard]] bool InheritRelaunchHandOver();
// Tells the runner that started this one that its game has started; nothing when none did.
void SignalRelaunchTakenOver();

// Registers `game_change`.
void RegisterGameChangeBuiltin();

}  // namespace host
