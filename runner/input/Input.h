#pragma once
// Input devices: the keyboard, mouse and touch state the window procedure reports and the step
// reads once a frame, the virtual keys, the step's keyboard and mouse event phases, gestures,
// the dialogs, the interaction and gesture built-ins, the gamepads with their mappings and built-ins, and the
// recorded input file and saved-game block; the subsystem's owner (InputSystem) holds all of it.
//
// Threads: main thread only (dialog completion: any thread).

#include "runner/input/Gamepad_Builtins.h"
#include "runner/input/Gamepad_Class.h"
#include "runner/input/Gamepad_Drivers.h"
#include "runner/input/Gamepad_Mapping.h"
#include "runner/input/Input_Builtins.h"
#include "runner/input/Input_Dialogs.h"
#include "runner/input/Input_Events.h"
#include "runner/input/Input_Gestures.h"
#include "runner/input/Input_Main.h"
#include "runner/input/Input_Owner.h"
#include "runner/input/Input_Record.h"
