// The desktop's handler through posix_spawnp; the child is reaped by a detached waiter.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "runner/platform/Desktop_Open.h"

extern char** environ;

namespace platform {

bool OpenWithDesktop(const std::string& p_address) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child gets /dev/null for its three standard streams, so it neither reads the runner's
  // input nor mixes its output into the runner's.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  // argv takes writable pointers, hence the local copies. The address is a single argument and no
  // shell splits it.
  std::string program = "xdg-open";
  std::string address = p_address;
  char* argv[] = {program.data(), address.data(), nullptr};
  pid_t pid = 0;
  const int failed = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  // From here true means only that the program started; its exit status is dropped.
  if (failed != 0) return false;
  std::thread([pid] {
    int status = 0;
    waitpid(pid, &status, 0);
  }).detach();
  return true;
}

}  // namespace platform
