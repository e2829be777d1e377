#pragma once
// Our stand-ins for platform services and the lowest shared helpers: the runner's tunables
// (Config.h), the key codes and mouse buttons (Input_Codes.h), the release, debug and start-up
// consoles every log line goes through, single-precision angle conversions, the internal
// assertion, shared libraries loaded by absolute path, the bounds-checked reader of outside bytes,
// the reader of whole regular files, the shape of the subsystems' owners (SubsystemOwner), the
// monotonic clock, named locks, child processes, the interface of the background job queue (the
// host implements it), opening web addresses, the audio output endpoint (backend: SDL), the game
// controllers (backend: SDL), and the platform window with its queue of window events (backends:
// SDL and a headless one, chosen from a table).
//
// Invariants: no header here includes SDL or GL; outside bytes are read only through a checked
// view; a broken internal invariant stops the process with a message; a console line is cut to
// 4095 characters and never interleaves with another.
//
// Threads: each header says; the consoles, the clock, the locks and the assertion serve any
// thread.

#include "runner/platform/Angles.h"
#include "runner/platform/Assert.h"
#include "runner/platform/Audio_Endpoint.h"
#include "runner/platform/Byte_Reader.h"
#include "runner/platform/Clock.h"
#include "runner/platform/Config.h"
#include "runner/platform/Console.h"
#include "runner/platform/Desktop_Open.h"
#include "runner/platform/Dialog_Tool.h"
#include "runner/platform/File_Read.h"
#include "runner/platform/Gamepad_Host.h"
#include "runner/platform/Input_Codes.h"
#include "runner/platform/Input_Source.h"
#include "runner/platform/Job_Queue.h"
#include "runner/platform/Message_Log.h"
#include "runner/platform/Mutex.h"
#include "runner/platform/Native_Debugger.h"
#include "runner/platform/Overlay_Masks.h"
#include "runner/platform/Process_Spawn.h"
#include "runner/platform/Shared_Library.h"
#include "runner/platform/Subsystem_Owner.h"
#include "runner/platform/Window_State.h"
#include "runner/platform/Window_System.h"
#include "runner/platform/sdl/Sdl_Gl.h"
