#pragma once
// The runner application's interface, what the programs built on the runner call: the entry with
// its restart loop (`RunnerMain`, given the compiled game an executable carries), and the pieces
// of start-up that tests, benchmarks and fuzz entries run alone to load game data without a whole
// start-up: the chunk readers of objects and rooms, particles, curves and sequences, and UI
// layers, the texture pages' load steps, and the registration of every built-in function and
// variable.
//
// Everything else under runner/app/ is the application's own (start-up and shut-down stages, the
// frame, the run's state and the services it installs), included by its sources and its tests
// alone. The application sits on top: it may call any subsystem, and none calls it.
//
// Threads: the thread that calls RunnerMain becomes the main thread; every call here is made on
// it.

namespace script {
struct CompiledCodeLinkRecord;
}

namespace app {

// --- The entry -------------------------------------------------------------------------------------
// Each cycle parses the command line, initialises and starts the runner, drives the main loop
// until the game ends, shuts the runner down and decides whether to run again (a game named by
// -exit).

// The compiled game an executable carries. Without one no compiled code is linked: the runner
// runs game data whose objects and rooms need no code.
struct CompiledGame {
  void (*fill_link_record)(script::CompiledCodeLinkRecord* r_record) = nullptr;
};

// The process's exit code.
int RunnerMain(int p_argc, char** p_argv, const CompiledGame& p_game = {});

// --- Start-up pieces -------------------------------------------------------------------------------
// The world's chunk readers ("OBJT", "ROOM") and load steps, registered with the host's loader
// (part of the world's installation at start-up; tests that load rooms call it alone).
void RegisterWorldChunkReaders();
// The particle chunks ("PSEM", "PSYS") into the particle owner, which must exist when they are read
// (part of the world's installation).
void RegisterParticleChunkReaders();
// The curve and sequence chunks ("ACRV", "SEQN") into the sequence engine's owner, made with the
// run's other early owners.
void RegisterSequenceChunkReaders();
// The reader of the UI layers' chunk ("UILR").
void RegisterUiChunkReaders();
// The texture-group chunk reader and the load step that makes the game data file's pages after the
// chunk walk (tests that load texture pages call it alone).
void RegisterTexturePageSteps();
// Every built-in group, in its fixed order.
void RegisterAllBuiltins();
// The built-in variable table, every group in its fixed order.
void RegisterBuiltinVariables();

}  // namespace app
