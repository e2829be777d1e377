// Child processes of the app tests: started with their own environment and output files, waited
// for, and killed as hung when they spin or wait past their limits.
#include "tests/app/Runner_Process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

// The path of a run is one chain: StartProgram builds the environment, arguments and redirections
// and spawns the child, WaitForChild polls it until it ends or passes a limit, and the output
// files are read only after that. RunProgram does the whole chain; a caller wanting its own limit
// calls the steps itself. Output goes to files, so nothing has to drain a pipe during the wait.
// The last two functions search such captured text.
extern char** environ;

namespace app::testing_support {

// Gives 0 when the stat line cannot be read, which leaves only the wall limit to end a wait. At
// 100 ticks a second, user 250 and system 50 make 3 seconds.
double ProcessorSeconds(pid_t p_child) {
  std::ifstream stat("/proc/" + std::to_string(p_child) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return 0;
  // The command name (field 2) is in parentheses and may hold spaces: count fields after it.
  const size_t name_end = line.rfind(')');
  if (name_end == std::string::npos) return 0;
  // The last ')' closes the name even if the name holds one: "7 (a) b) S 1" leaves " S 1", whose
  // first word is field 3.
  std::istringstream fields(line.substr(name_end + 1));
  std::string field;
  double ticks = 0;
  // Fields 3 on: user time is the 14th field of the line, system time the 15th.
  for (int number = 3; number <= 15 && fields >> field; ++number)
    if (number >= 14) ticks += std::stod(field);
  return ticks / double(sysconf(_SC_CLK_TCK));
}

// r_run.exit_code is set only for a child that exited by itself; after a signal, a kill as hung or
// a failed waitpid it keeps the caller's value.
void WaitForChild(pid_t p_child, RunnerRun& r_run, int p_hung_after_seconds) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point started = Clock::now();
  const auto wall_limit = std::chrono::seconds(int64_t(p_hung_after_seconds) * kWallTimesProcessor);
  Clock::time_point next_look = started;
  int status = 0;
  for (;;) {
    pid_t done = waitpid(p_child, &status, WNOHANG);
    if (done == p_child) break;
    if (done < 0) return;
    const Clock::time_point now = Clock::now();
    // The child's end is polled about every 10 ms, but the limits only once a second, sparing a
    // read of /proc on each pass.
    if (now >= next_look) {
      next_look = now + std::chrono::seconds(1);
      if (now - started >= wall_limit || ProcessorSeconds(p_child) >= p_hung_after_seconds) {
        kill(p_child, SIGKILL);
        // SIGKILL cannot be caught, so this blocking wait ends, and it reaps the child.
        waitpid(p_child, &status, 0);
        r_run.hung = true;
        return;
      }
    }
    usleep(10000);
  }
  if (WIFEXITED(status)) r_run.exit_code = WEXITSTATUS(status);
}

// A file that cannot be opened gives the empty text, just as an empty one does.
std::string ReadWholeFile(const std::string& p_path) {
  std::ifstream file(p_path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

pid_t StartProgram(const std::string& p_program, const std::vector<std::string>& p_arguments,
                   const std::string& p_output_file, const std::vector<std::string>& p_environment,
                   const std::string& p_error_file) {
  std::vector<std::string> environment = p_environment;
  // A TMPDIR from the caller wins; otherwise output in /t/a/output.txt gives TMPDIR=/t/a.
  auto names_tmpdir = [](const std::string& p_entry) { return p_entry.rfind("TMPDIR=", 0) == 0; };
  const std::filesystem::path output_folder = std::filesystem::path(p_output_file).parent_path();
  // Output thrown away (/dev/null) names no scratch folder: the inherited TMPDIR stays.
  if (output_folder != "/dev" && std::none_of(environment.begin(), environment.end(), names_tmpdir))
    environment.push_back("TMPDIR=" + output_folder.string());
  std::vector<std::string> entries;
  for (char** entry = environ; *entry; ++entry) {
    std::string text(*entry);
    bool replaced = false;
    // The compared prefix includes the '=': an added "HOME=/t" replaces "HOME=/root" but not
    // "HOMEPAGE=x". Entries must therefore read NAME=value.
    for (const std::string& added : environment)
      replaced = replaced || text.compare(0, added.find('=') + 1, added, 0, added.find('=') + 1) == 0;
    if (!replaced) entries.push_back(text);
  }
  entries.insert(entries.end(), environment.begin(), environment.end());
  std::vector<char*> envp;
  // These pointers reach into the strings of entries, which must not grow or change from here
  // until the spawn.
  for (std::string& entry : entries) envp.push_back(entry.data());
  envp.push_back(nullptr);

  std::vector<std::string> arguments{p_program};
  arguments.insert(arguments.end(), p_arguments.begin(), p_arguments.end());
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, p_output_file.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // Actions run in the order added, so stdout is already the file here; duplicating it shares one
  // file offset, and neither stream overwrites the other.
  if (p_error_file.empty())
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  else
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, p_error_file.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // The child starts with the default handling of the quit signals, whatever the test's caller
  // left them (a background job's SIGINT is ignored), so that a test can send them.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaulted;
  sigemptyset(&defaulted);
  sigaddset(&defaulted, SIGINT);
  sigaddset(&defaulted, SIGTERM);
  posix_spawnattr_setsigdefault(&attributes, &defaulted);
  // Without this flag the signal set above is ignored.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  pid_t child = 0;
  // p_program is taken as a path, with no search of PATH; failure comes back as a nonzero result.
  int spawned = posix_spawn(&child, p_program.c_str(), &actions, &attributes, argv.data(), envp.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return spawned == 0 ? child : -1;
}

RunnerRun RunProgram(const std::string& p_program, const std::vector<std::string>& p_arguments,
                     const std::string& p_output_file, const std::vector<std::string>& p_environment,
                     const std::string& p_error_file) {
  RunnerRun run;
  const pid_t child = StartProgram(p_program, p_arguments, p_output_file, p_environment, p_error_file);
  if (child < 0) return run;
  WaitForChild(child, run);
  // Read for a hung run too, so what the child wrote before the kill is kept.
  run.output = ReadWholeFile(p_output_file);
  if (!p_error_file.empty()) run.errors = ReadWholeFile(p_error_file);
  return run;
}

RunnerRun RunRunner(const std::vector<std::string>& p_arguments, const std::string& p_output_file,
                    const std::vector<std::string>& p_environment) {
  return RunProgram(test_paths::kRunner, p_arguments, p_output_file, p_environment);
}

// Each search starts past the previous match, so {"a", "a"} needs two separate occurrences. A miss
// ends this function, not the calling test.
void ExpectInOrder(const std::string& p_output, const std::vector<std::string>& p_texts) {
  size_t at = 0;
  for (const std::string& text : p_texts) {
    const size_t found = p_output.find(text, at);
    ASSERT_NE(found, std::string::npos) << "\"" << text << "\" missing after offset " << at << " in:\n"
                                        << p_output;
    at = found + text.size();
  }
}

// Overlapping matches count, as the search moves on by one character: "aa" is found twice in
// "aaa".
size_t Occurrences(const std::string& p_text, const std::string& p_needle) {
  size_t count = 0;
  for (size_t at = p_text.find(p_needle); at != std::string::npos; at = p_text.find(p_needle, at + 1))
    ++count;
  return count;
}

}  // namespace app::testing_support
