#pragma once
// Input devices: the keyboard and mouse state the window procedure reports and the step's
// events and input built-ins read, with the previous frame's copy.
//
// Threads: main thread only.

#include "runner/input/Input_Main.h"
