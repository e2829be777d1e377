#pragma once
// The scene probe of the transition runner: with the environment variable SCENE_PROBE set, the
// controller's End Step puts into the room what the game's own rooms never hold, so that the tests
// can watch it in the real runner loop: a bare light (par_light) in the middle of the view, and floating
// damage texts over the player, the second hit merged into the first, which the probe itself
// flies, fades and removes as a display of them would. With SCENE_PROBE=listener it only does what
// it does in every End Step in both forms: it copies the audio listener's position into the globals
// probe_listener_x and probe_listener_y, and counts in probe_live_systems the managed particle
// systems it has seen (in part_system_holders) that still exist, for the state dump to show.
//
// Threads: main thread only.

#include <vector>

namespace script {
struct LinkName;
}

namespace scene_probe {

// Reads the environment; called once before the runner starts.
void Configure();
// Appends the built-ins the probe calls beyond the game's own to a function table being built.
void AddFunctionLinks(std::vector<script::LinkName*>& r_table);
// One controller End Step of the probe (nothing unless configured), with the controller as self.
void EndStep();

}  // namespace scene_probe
