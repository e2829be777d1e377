#pragma once
// The runner application: the entry and its restart loop, start-up and shut-down of each cycle,
// the main loop and its frame, and the glue that installs each subsystem's services and chunk
// readers. It sits on top: it may call any subsystem, and none calls it.
//
// Threads: main thread only.

#include "runner/app/App_Main.h"
#include "runner/app/App_Startup.h"
#include "runner/app/App_Textures.h"
#include "runner/app/App_World.h"
