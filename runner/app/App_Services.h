#pragma once
// The services the runner installs into its subsystems: what a subsystem must ask of one above
// it (the window, the clock, the views, the save area, ...) is a registration struct in that
// subsystem, and the runner fills every one of them here, in one place and in the order of the
// subsystems (script, data, input, graphics, sprite, world, layer, host), then checks that every
// entry a run needs is there: a missing one stops start-up with its name.
//
// Entries left empty on purpose are the debugger link's and the bytecode interpreter's (neither
// is built); an entry whose provider is not built yet is filled with its named stand-in from
// App_Pending.h.
//
// Threads: main thread only.

namespace graphics {
class Graphics;
}

namespace app {

// InitRunner: every subsystem's registration but the renderer's.
void InstallServices();
// "Init Graphics": the renderer's registrations, once the renderer is made.
void InstallRendererServices(graphics::Graphics& r_graphics);
// After each install: RUNNER_ASSERT naming the first entry a run needs that is not filled.
void CheckServices();
void CheckRendererServices(const graphics::Graphics& p_graphics);

}  // namespace app
