#pragma once
// What the hub's two chests (the store chest and the alchemy chest) share: paying one pick-up
// of their currency out while the player holds interact, stepping their lid's frames by hand
// so that an opening or closing always plays to its end before the other starts, and their
// drawing with the counter of what they hold.
//
// Threads: main thread only, like all game code.

#include "game/objects/hub/Interactable.h"
#include "game/tsl/Tsl.h"

namespace game::hub {

// What a chest's Create gives it besides its sprites and state: a method p_store (run at a
// delivery: the chest and its counter pop) and repair_self, its picture when broken, and its range.
struct ChestSetUp {
  const tsl::Variable& store;
  script::CompiledFunction store_method;
  script::CompiledFunction repair_method;
  tsl::Value destroyed_sprite;
  tsl::Value range;
};

// The chest's Create after its sprites and state: its counter label at rest, no pick-up pending,
// its methods, the interactable base's Create, then its broken picture, springs at rest, its
// range about its origin and frames stepped by hand only.
void SetUpChest(tsl::Holder& self, const ChestSetUp& p_set_up);

// The upkeep a chest's Step starts with, after the pause: the animation speed, springs, presence
// (Interactable.h) and counter label.
void StepChest(tsl::Holder& self);

// One pick-up out of a chest: the global it is paid from, its value, the pace (0 at the start
// wait, 1 at the floor) that raises the clink's pitch, a shift of its place to the left, its
// collectable type and two pictures, and the floor of the wait between pick-ups.
struct ChestPayout {
  const tsl::Variable* currency;
  tsl::Value value;
  tsl::Value pace;
  tsl::Value x_shift;
  int32_t type;
  int32_t sprite_a;
  int32_t sprite_b;
  tsl::Value floor;
};

// Pays one pick-up out of the chest self: a save asked for, the clink, the pick-up launched up
// from above the chest leaning to the player's side, its burst, the chest's squash and a shake,
// the next wait 0.1 shorter down to the floor, and the currency lowered by the value.
void PayOut(tsl::Holder& self, const ChestPayout& p_payout);

// The frames stepped by hand; at the last frame the chest turns to p_target with p_open_sound
// (towards its `sprites.open`) or p_close_sound.
void AnimateLid(tsl::Holder& self, const tsl::Value& p_target, int32_t p_open_sound, int32_t p_close_sound);

// The chest drawn: outlined at lerp_selected, springing (mirrored as image_xscale is) and
// flashing white; then, when p_show_counter holds and the player may use the interface and the
// game's panels are shown, its counter p_counter; then its broken version.
void DrawChest(tsl::Holder& self, bool p_show_counter, const CounterLabel& p_counter);

}  // namespace game::hub
