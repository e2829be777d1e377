#pragma once
// Child processes started with an argument vector (never through a shell), and the one-byte
// hand-over pipe through which a started runner tells the runner that started it that it has
// taken over.
//
// The pipe's write end is the only descriptor the child inherits on purpose: its number travels
// in an environment variable, and the child writes one byte on it once it runs, then closes it.
// The parent reads that byte, or end of file when the child ended first.
//
// Threads: main thread.

#include <string>
#include <utility>
#include <vector>

namespace platform {

struct SpawnRequest {
  std::vector<std::string> arguments;                            // argument 0 is the program's path
  std::string working_directory;                                 // empty: the current one
  std::vector<std::pair<std::string, std::string>> environment;  // set in the child's environment
  int inherited_descriptor = -1;                                 // kept open in the child; -1 none
};

struct SpawnResult {
  int process = -1;  // the child's id; -1 when it did not start
  int error = 0;     // errno when it did not start
};

[[nodiscard]] SpawnResult SpawnProcess(const SpawnRequest& p_request);
// Waits for the child to end: its exit code, or -1 when it did not exit normally.
[[nodiscard]] int WaitForProcess(int p_process);

struct HandOverPipe {
  int read_end = -1;   // close-on-exec
  int write_end = -1;  // inherited by the child
};
[[nodiscard]] bool OpenHandOverPipe(HandOverPipe* out_pipe);
void CloseDescriptor(int p_descriptor);
// Blocks until the child writes its byte (true) or the pipe reaches end of file (false).
[[nodiscard]] bool WaitForHandOver(int p_read_end);
// True when p_descriptor is an open pipe.
[[nodiscard]] bool IsPipeDescriptor(int p_descriptor);
// Writes the hand-over byte and closes the descriptor.
void SignalHandOver(int p_write_end);

}  // namespace platform
