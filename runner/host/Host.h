#pragma once
// The host's interface, what the subsystems above it call: the owner (Host_Owner.h), the process
// run state (Host_State.h), the command line and its options (Host_Options.h), the services the
// runner provides it (Host_Services.h), the chunk readers and load steps every subsystem
// registers (Game_Chunks.h), loading the game data file (Game_Load.h), what the header and
// options chunks say about the game (Game_Header.h, Game_Options.h), the clocks and the frame
// pacing (Frame_Timing.h), the frame's timing spans (Frame_Spans.h), the main window
// (Window_Main.h), the machine queries (Platform_Queries.h), the error dialog, the fatal-signal
// handler, the quit signals (Quit_Signals.h), the change to another game, the built-ins'
// registration, and, declared below, the extensions' init and final calls and the job manager's
// life and the calls others make of it.
//
// Left out, for the host's own sources and tests: the job manager and its workers and rings
// (Job_Manager.h, Job_Worker.h, Job_Ring.h), the extension packages and their binding
// (Extension_Package.h, Extension_Bind.h, Extension_Native.h, Extension_Services.h), the
// built-ins' tables (Platform_Tables.h), the loader's readers (Game_Readers.h) and the owner's
// parts (Host_Parts.h). Thread.h (the runner's threads) is public beside this header, for the
// few users that run a thread of their own.
//
// Invariants: every subsystem reads its chunks through a reader registered with the loader, so
// the host itself knows no subsystem above it; a malformed game file is refused and changes
// nothing; options from the game file can never turn the sandbox off.
//
// Threads: main thread, except the job manager's workers and what each header names.

#include <cstdint>

#include "runner/host/Command_Line_Builtins.h"
#include "runner/host/Crash_Handler.h"
#include "runner/host/Error_Dialog.h"
#include "runner/host/Extension_Builtins.h"
#include "runner/host/Frame_Spans.h"
#include "runner/host/Frame_Timing.h"
#include "runner/host/Game_Change.h"
#include "runner/host/Game_Chunks.h"
#include "runner/host/Game_Header.h"
#include "runner/host/Game_Load.h"
#include "runner/host/Game_Options.h"
#include "runner/host/Host_Options.h"
#include "runner/host/Host_Owner.h"
#include "runner/host/Host_Services.h"
#include "runner/host/Host_State.h"
#include "runner/host/Platform_Builtins.h"
#include "runner/host/Platform_Queries.h"
#include "runner/host/Quit_Signals.h"
#include "runner/host/Window_Main.h"

namespace platform {
class IJobQueue;
}

namespace host {

// --- Extensions -----------------------------------------------------------------------------------

// Runs the init (final) functions of every package file: a script of that name first, else the
// package's function, each with the runner's temporary instance as self and other
// (RunnerServices::ExtensionFileSelfBegin). False after the runtime error for a name that is
// neither.
[[nodiscard]] bool ExtensionInitialize();
[[nodiscard]] bool ExtensionFinalize();
// Installs the host owner's bound extension functions into the script runtime (start-up, once
// both owners exist); they answer as none until the game's packages are bound.
void InstallExtensionFunctions();

// --- Jobs -----------------------------------------------------------------------------------------

// Makes the runner's job manager (start-up, main thread; there must be none) and frees it,
// stopping its workers and dropping the jobs still queued (shut-down, before what its jobs use).
void CreateJobManager();
void DestroyJobManager();
// The runner's queue of background jobs, or null when there is no host or no manager.
[[nodiscard]] platform::IJobQueue* BackgroundJobs();
// Runs the runner's main-thread jobs within p_budget_us and returns the budget left (all of it
// when there is no host or no manager). Main thread only.
[[nodiscard]] int64_t RunMainThreadJobsWithin(int64_t p_budget_us);

}  // namespace host
