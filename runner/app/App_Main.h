#pragma once
// The runner's entry: process preparation and the restart loop. Each cycle parses the command
// line, initialises and starts the runner, drives the main loop until the game ends, shuts the
// runner down and decides whether to run again (a game named by -exit).
//
// Threads: the thread that calls RunnerMain becomes the main thread.

namespace script {
struct CompiledCodeLinkRecord;
}

namespace app {

// The compiled game an executable carries. Without one no compiled code is linked: the runner
// runs game data whose objects and rooms need no code.
struct CompiledGame {
  void (*fill_link_record)(script::CompiledCodeLinkRecord* r_record) = nullptr;
};

// The process's exit code.
int RunnerMain(int p_argc, char** p_argv, const CompiledGame& p_game = {});

}  // namespace app
