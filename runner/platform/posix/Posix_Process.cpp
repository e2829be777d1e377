// Child processes through posix_spawn, and the hand-over pipe.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "runner/platform/Process_Spawn.h"

extern char** environ;

namespace platform {

namespace {

// The parent's environment with the request's entries replacing those of the same name.
std::vector<std::string> ChildEnvironment(const SpawnRequest& p_request) {
  std::vector<std::string> entries;
  for (char** entry = environ; entry && *entry; ++entry) {
    std::string text(*entry);
    bool replaced = false;
    // The '=' must follow the name directly: a request for PATH drops "PATH=/bin" but keeps
    // "PATHS=x".
    for (const auto& [name, value] : p_request.environment)
      replaced = replaced || (text.size() > name.size() && text.compare(0, name.size(), name) == 0 &&
                              text[name.size()] == '=');
    if (!replaced) entries.push_back(std::move(text));
  }
  for (const auto& [name, value] : p_request.environment) entries.push_back(name + "=" + value);
  return entries;
}

}  // namespace

SpawnResult SpawnProcess(const SpawnRequest& p_request) {
  SpawnResult result;
  if (p_request.arguments.empty()) {
    result.error = EINVAL;
    return result;
  }
  // argv and envp point into the strings of arguments and environment, so neither vector may
  // change until posix_spawn has returned.
  std::vector<std::string> arguments = p_request.arguments;
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  std::vector<std::string> environment = ChildEnvironment(p_request);
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!p_request.working_directory.empty())
    posix_spawn_file_actions_addchdir_np(&actions, p_request.working_directory.c_str());
  pid_t child = 0;
  // posix_spawn does not search PATH, so arguments[0] must be the program's path. It returns the
  // error number itself, which goes into result.error.
  const int failed = posix_spawn(&child, arguments[0].c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) {
    result.error = failed;
    return result;
  }
  result.process = int(child);
  return result;
}

// Blocks until the child ends and reaps it, so a process can be waited for once. The answer is its
// exit code, 0 to 255, or -1 when the wait fails or a signal ended it.
int WaitForProcess(int p_process) {
  int status = 0;
  pid_t done;
  do {
    done = waitpid(pid_t(p_process), &status, 0);
  } while (done < 0 && errno == EINTR);
  if (done < 0 || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

bool OpenHandOverPipe(HandOverPipe* out_pipe) {
  int ends[2];
  if (pipe(ends) != 0) return false;
  // Only the read end closes on exec; the write end stays open in a spawned child, which can then
  // signal through it.
  fcntl(ends[0], F_SETFD, FD_CLOEXEC);
  out_pipe->read_end = ends[0];
  out_pipe->write_end = ends[1];
  return true;
}

void CloseDescriptor(int p_descriptor) {
  if (p_descriptor >= 0) close(p_descriptor);
}

// Blocks until a byte arrives (true) or every copy of the write end is closed (false). The caller
// must close its own write end first, or a child that dies without signalling leaves this read
// waiting forever.
bool WaitForHandOver(int p_read_end) {
  char byte = 0;
  ssize_t got;
  do {
    got = read(p_read_end, &byte, 1);
  } while (got < 0 && errno == EINTR);
  return got == 1;
}

bool IsPipeDescriptor(int p_descriptor) {
  struct stat status {};
  return p_descriptor >= 0 && fstat(p_descriptor, &status) == 0 && S_ISFIFO(status.st_mode);
}

// Sends the one byte WaitForHandOver waits for, then closes p_write_end, which the caller must not
// use or close again.
void SignalHandOver(int p_write_end) {
  const char byte = 1;
  ssize_t wrote;
  do {
    wrote = write(p_write_end, &byte, 1);
  } while (wrote < 0 && errno == EINTR);
  close(p_write_end);
}

}  // namespace platform
