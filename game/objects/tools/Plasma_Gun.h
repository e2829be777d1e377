#pragma once
// The plasma gun's End Step in its two parts: the beam (o_plasma_gun_beam.cpp: the totals, the
// charge, the sounds, the charge particles, the beam's length, heat and the block under it) and
// the chain lasers (o_plasma_gun_chain.cpp: links from block to block beyond the beam, and their
// damage). Its Create and methods are in o_plasma_gun.cpp, its drawing in o_plasma_gun_draw.cpp.
//
// Invariant: `extra_lasers` holds `extra_lasers_n` chain records for the gun's whole life; a block
// is marked `is_on_chain_laser` exactly while some record holds it as `new_target_block`, so two
// links never share a target. Block fields hold an instance id or noone.
//
// Threads: main thread only, like all game code.

#include "game/tsl/Tsl.h"

namespace game::plasma {

// A beam's flicker: its counter rises each step and, past a random 1 to 3, restarts with a new
// small offset (under a pixel) in a new direction. p_owner is the gun or a chain record.
void Flicker(const tsl::Value& p_owner, const tsl::Variable& p_delay, const tsl::Variable& p_amount,
             const tsl::Variable& p_dir);

// The chain-laser update of one unpaused step, after the beam's block search and before the tool
// parent's End Step; self is the gun.
void UpdateChainLasers(tsl::Holder& p_self);

}  // namespace game::plasma
