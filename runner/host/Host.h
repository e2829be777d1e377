#pragma once
// The runner host: the command line and its options, the process-wide run state, the game data
// file loader with its registry of chunk readers and load steps, what the header chunks and the
// options say about the game, frame timing, the main window's message handling, the job manager
// and the runner's threads, the fatal-signal handler, and the extension packages with their
// bound native functions, the platform built-ins and queries, and the change to another game.
//
// Invariants: every subsystem reads its chunks through a reader registered with the loader, so
// the host itself knows no subsystem above it; a malformed game file is refused and changes
// nothing; options from the game file can never turn the sandbox off.
//
// Threads: main thread, except the job manager's workers and what each header names.

#include "runner/host/Command_Line_Builtins.h"
#include "runner/host/Crash_Handler.h"
#include "runner/host/Error_Dialog.h"
#include "runner/host/Extension_Bind.h"
#include "runner/host/Extension_Builtins.h"
#include "runner/host/Extension_Package.h"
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
#include "runner/host/Job_Manager.h"
#include "runner/host/Platform_Builtins.h"
#include "runner/host/Platform_Queries.h"
#include "runner/host/Thread.h"
#include "runner/host/Window_Main.h"
