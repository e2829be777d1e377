#pragma once
// The bytecode side of the runner as other subsystems call it: its owner (which installs the
// interpreter into the script runtime), its built-ins, the debugger's breakpoint table, the code
// listing and the profiler.
//
// Code blocks of bytecode run through the script runtime's code executor, which calls the
// interpreter the owner installed; nothing else here is needed to run them.
//
// Threads: main thread only.

#include <span>
#include <string>

#include "runner/vm/Breakpoint_Table.h"
#include "runner/vm/Profiler.h"
#include "runner/vm/Vm_Listing.h"
#include "runner/vm/Vm_Owner.h"

namespace vm {

// Registers the interpreter's built-ins (debug_get_callstack), in the misc group.
void RegisterVmBuiltins();

// Lets the runs of bytecode that start from now take p_count more instructions between them:
// past that, each run stops where it stands, silently, as a run stops after a fatal error
// (every level returns, and the code that started it goes on). -1 lifts the limit. For runs of
// code nobody vouches for (the fuzz target); an owner must exist.
void LimitInstructions(int64_t p_count);
// As LimitInstructions, counting branches and calls of bytecode scripts in place of
// instructions, and leaving runs in the fast loop (with its fused steps), which the instruction
// limit takes them out of. -1 lifts the limit.
void LimitBranches(int64_t p_count);

// --- The debugger link (off unless started) ------------------------------------------------------
// Starts it on 127.0.0.1 at p_port (0: a free port) and writes the session's token and the port
// into the new file p_token_file (mode 0600); false, with a console line, when it cannot.
[[nodiscard]] bool StartDebuggerLink(int32_t p_port, const std::string& p_token_file);
// Closes the server and every connection (before the network subsystem goes).
void StopDebuggerLink();
// Once a frame after the frame: the debugger's packets, pings and frame-rate samples.
void DebugServerPoll();
// While true, start-up waits (polling): no debugger has yet connected and sent its breakpoints.
[[nodiscard]] bool DebuggerHoldsStart();
// The debugger paused the game: frames run without stepping it.
[[nodiscard]] bool DebuggerPausedGame();
[[nodiscard]] bool DebuggerIsConnected();
// A shown error while a debugger is connected: the debugger gets p_text as its pending error and
// the game waits in the paused loop until the debugger resumes it (or the link or the game ends).
void DebuggerBreakForError(const std::string& p_text);
// Around a modal dialog that blocks the main thread: the link is served from a thread of its own.
void DebuggerThreadStart();
void DebuggerThreadStop();
// Whether the main loop waits for each frame's time: true unless the connected debugger's last
// status request switched the wait off.
[[nodiscard]] bool DebuggerLetsFrameWait();
// A room change was carried out: breakpoints suspended by a restart come back, and the game may
// be ended again.
void BreakpointsResume();
// For the fuzz target: serves one whole debugger packet (header included) without a connection,
// starting a link without a server first when none runs; its reply is built and dropped. False
// when the packet is malformed (a connection would be closed).
[[nodiscard]] bool ServeDetachedDebuggerPacket(std::span<const uint8_t> p_packet);

}  // namespace vm
