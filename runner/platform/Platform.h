#pragma once
// The platform's interface, what every subsystem above calls: the runner's tunables (Config.h),
// the key codes and mouse buttons (Input_Codes.h), the release, debug and start-up consoles every
// log line goes through (Console.h), the debug message log, single-precision angle conversions,
// the internal assertion, the bounds-checked reader of outside bytes (Byte_Reader.h), the reader
// of whole regular files, the monotonic clock, named locks (Mutex.h), the interface of the
// background job queue (the host implements it), the shape of the subsystems' owners
// (Subsystem_Owner.h), the slot of a service called upward (Service_Slot.h) and the debug
// overlay's masks.
//
// Left out, each public beside this header for the few subsystems that drive that device or
// tool: the platform window with its record and its queue of window events (Window_System.h,
// Window_State.h; backends: SDL and a headless one, chosen from a table), the audio output
// endpoint (Audio_Endpoint.h), the game controllers (Gamepad_Host.h), the input source tests
// and recordings feed (Input_Source.h), the desktop's dialog tool (Dialog_Tool.h), opening web
// addresses (Desktop_Open.h), child processes (Process_Spawn.h), shared libraries loaded by
// absolute path (Shared_Library.h) and the attached native debugger (Native_Debugger.h). The
// backends themselves (sdl/, posix/, null/) are platform's own.
//
// Invariants: no header here includes SDL or GL; outside bytes are read only through a checked
// view; a broken internal invariant stops the process with a message; a console line is cut to
// 4095 characters and never interleaves with another.
//
// Threads: each header says; the consoles, the clock, the locks and the assertion serve any
// thread.

#include "runner/platform/Angles.h"
#include "runner/platform/Assert.h"
#include "runner/platform/Byte_Reader.h"
#include "runner/platform/Clock.h"
#include "runner/platform/Config.h"
#include "runner/platform/Console.h"
#include "runner/platform/File_Read.h"
#include "runner/platform/Input_Codes.h"
#include "runner/platform/Job_Queue.h"
#include "runner/platform/Message_Log.h"
#include "runner/platform/Mutex.h"
#include "runner/platform/Overlay_Masks.h"
#include "runner/platform/Service_Slot.h"
#include "runner/platform/Subsystem_Owner.h"
