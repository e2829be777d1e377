#pragma once
// Input devices: the keyboard, mouse and touch state the window procedure reports and the step
// reads once a frame, the virtual keys, and the step's keyboard and mouse event phases.
//
// Threads: main thread only.

#include "runner/input/Input_Events.h"
#include "runner/input/Input_Main.h"
