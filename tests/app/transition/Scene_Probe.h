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
// With SCENE_PROBE=sprites it shows, besides, the sprites the game draws at run time: from its
// kShowSprites-th End Step on, once the player is there, it records their shapes in the global
// probe_sprites (an array of {image_number, width, height, xoffset, yoffset}: the first magma explosion's
// ring, the second's, the third's, the player's small dial pie and its oxygen dial pie) and draws
// on a grey panel in the interface, last but for the cursor, the first ring's frames
// kRingFrames in a row and the oxygen pie's frames kPieFrames in a row below, unblended.
//
// Threads: main thread only.

#include <vector>

namespace script {
struct LinkName;
}

namespace scene_probe {

// Where the sprites form shows the run-time sprites, in interface pixels (the headless window's
// interface is 512 by 384).
inline constexpr int kShowSprites = 60;
inline constexpr int kPanelColour = 0x808080;
inline constexpr int kPanelLeft = 40, kPanelTop = 30, kPanelRight = 480, kPanelBottom = 320;
inline constexpr int kRingFrames[] = {0, 1, 7};
inline constexpr int kRingsY = 100, kRingsX = 120, kRingsApart = 130;
inline constexpr int kPieFrames[] = {0, 32, 64, 127};
inline constexpr int kPiesY = 250, kPiesX = 110, kPiesApart = 90;

// Reads the environment; called once before the runner starts.
void Configure();
// Appends the built-ins the probe calls beyond the game's own to a function table being built.
void AddFunctionLinks(std::vector<script::LinkName*>& r_table);
// One controller End Step of the probe (nothing unless configured), with the controller as self.
void EndStep();
// The probe's drawing in the interface (nothing unless the sprites form is on).
void DrawGui();

}  // namespace scene_probe
