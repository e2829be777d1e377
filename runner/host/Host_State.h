#pragma once
// The process-wide state of the runner host: what the entry, the window procedure and the main
// loop share about the run.
//
// - the exit code the process returns (0 at entry; `game_end`, the unhandled-exception path and
//   failures of start-up set it);
// - the running flag (set when the game starts, cleared by a game end, a quit, a window close,
//   or SIGTERM and SIGINT as the message pump reads them)
//   and the quit-received flag (a quit reached the message pump);
// - the restart flag and the command line of the next cycle of the restart loop;
// - the time the game file was read.
//
// A quit is posted, not acted on at once: `PostQuit` asks for it and the message pump, which
// checks after every message, clears the running flag and stops pumping.
//
// Threads: main thread only, except the buffer lock.

#include <cstdint>
#include <string>
#include <vector>

namespace platform {
class Mutex;
}

namespace host {

// The rollback game's counters the runner keeps: the frame being simulated (instances whose
// managed destroy is queued remember it), the confirmed frame (queued destroys older than it are
// carried out), and whether a session is active and a sync test runs.
struct RollbackFrames {
  int64_t frame = 0;
  int64_t confirmed = -1;
  bool session_active = false;
  bool sync_test = false;
};

struct HostState {
  RollbackFrames rollback;
  int exit_code = 0;
  bool running = false;
  bool quit_received = false;
  bool quit_posted = false;
  bool restart = false;
  int64_t start_time = 0;  // seconds since 1970 when the game file was read (0: virtual clock)
  // The command-line tokens of the next cycle when `restart` is set (a relaunch builds them).
  std::vector<std::string> next_command_line;
};
[[nodiscard]] HostState& GetHostState();
// Sets the running flag, and the script runtime's view of it (when the runtime exists).
void SetGameRunning(bool p_running);

// "g_pBufferMutex": held for the whole step and draw of a frame, and by extensions' buffer
// calls from their own threads.
[[nodiscard]] platform::Mutex& BufferMutex();

// Asks the message pump to end the run (the stand-in for a quit message).
void PostQuit();

}  // namespace host
