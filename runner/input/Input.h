#pragma once
// The input interface other subsystems call: the owner (InputSystem); the keyboard, mouse, touch
// and virtual-key state with the window procedure's messages and the step's update (Input_Main.h);
// the step's keyboard and mouse event phases and the world they raise events on (Input_Events.h);
// the gestures' current event (Input_Gestures.h); the dialogs (Input_Dialogs.h); the gamepads'
// codes, slots, mappings and drivers (Gamepad_Class.h, Gamepad_Mapping.h, Gamepad_Drivers.h); the
// recorded input file and the saved-game block (Input_Record.h); and the built-ins' registration
// (Input_Builtins.h, Gamepad_Builtins.h). Of other subsystems it reaches only platform's service
// slot and owner shape: the platform's gamepad host and the script runtime's rows are declared.
//
// The subsystem's parts stay in their own headers for its sources and tests: the state's holder
// and the stand-ins of services the runner has not installed (Input_State.h), the owner's tables
// (Input_Parts.h), the gesture recognisers (Gesture_Types.h), the recorded file's byte order
// (Input_Bytes.h).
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
