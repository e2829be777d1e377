#pragma once
// For the game's tests that run the build's tools: a process run without a shell, its standard
// output and error collected together, and a folder of the test's own.

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/Temp_Folder.h"

extern char** environ;

namespace game::testing_support {

struct ProcessResult {
  int exit_code = -1;
  std::string output;  // standard output and error, interleaved
};

inline ProcessResult RunProcess(std::vector<std::string> p_argv) {
  ProcessResult result;
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) {
    ADD_FAILURE() << "pipe failed";
    return result;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDERR_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
  std::vector<char*> argv;
  for (std::string& arg : p_argv) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipe_ends[1]);
  if (spawned != 0) {
    ADD_FAILURE() << "cannot start " << p_argv[0];
    close(pipe_ends[0]);
    return result;
  }
  char buffer[4096];
  for (;;) {
    ssize_t got = read(pipe_ends[0], buffer, sizeof buffer);
    if (got > 0) {
      result.output.append(buffer, static_cast<size_t>(got));
    } else if (got == 0 || errno != EINTR) {
      break;
    }
  }
  close(pipe_ends[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

// CMake wraps its messages; compare them with every run of white space as one space.
inline std::string OneSpaced(const std::string& p_text) {
  std::string spaced;
  for (char c : p_text) {
    bool blank = c == ' ' || c == '\n' || c == '\t';
    if (!blank)
      spaced += c;
    else if (!spaced.empty() && spaced.back() != ' ')
      spaced += ' ';
  }
  return spaced;
}

using ::testing_support::TempFolder;

}  // namespace game::testing_support
