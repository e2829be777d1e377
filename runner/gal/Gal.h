#pragma once
// The graphics device layer: one device interface shaped after the Direct3D 11 device and its
// immediate context (buffers, 2D textures, views, state objects, shaders, input layouts, draws,
// the swap chain), its plain types and state descriptions, and the table of backends (OpenGL,
// and a headless one) it is made from. It draws into the platform window (Platform.h).
//
// Invariants: device calls return result codes, never throw; the layer above turns codes into
// reports in one place. No header here includes a platform or GL header.
//
// Threads: a device is made and used on the main thread.

#include "runner/gal/Gal_Backend.h"
#include "runner/gal/Gal_Device.h"
