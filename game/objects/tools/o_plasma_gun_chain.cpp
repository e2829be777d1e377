// The plasma gun's chain lasers: while the beam rests on a resource block, link after link jumps
// on from it to the free block nearest to the link's start (within the beam's reach); a link forms
// over three steps and then its target is the next link's start. The formed links strike their
// targets one after another within the first 40 % of every wait of the use order, each strike a
// bolt with the player's chain damage bonus (growing with the link's place when the skill says
// so). A vanished source or target resets a link at once; a missing target breaks the chain from
// there on; a target that drifts out of reach is let go.

#include "game/Game_Names.h"
#include "game/objects/tools/Plasma_Gun.h"

namespace game::plasma::gun_chain {

// The share of a use wait over which the links strike.
constexpr double kStrikeShare = 0.4;
// A link counts as formed from here, and its sound plays as its growth passes kSoundAt.
constexpr double kFormed = 0.999;
constexpr double kSoundAt = 0.2;
// A link's sound: higher for each link further down the chain, quieter than the shot.
constexpr int32_t kSoundPriority = 2;
constexpr double kLinkPitch = 1.1, kLinkPitchStep = 0.08, kLinkPitchSpread = 0.02, kLinkVolume = 0.4;
// The growth's easing: from 0 to 0.001, about 0.5015, then 1.
constexpr double kGrowFirst = 0.001, kGrowGain = 500;
// A link keeps its target unless another is this much nearer, and lets it go this far past reach.
constexpr int32_t kKeepMargin = 16;
constexpr int32_t kReleaseMargin = 32;
constexpr int32_t kFullTurn = 360;

bool IsSet(const Value& p_block) {
  return p_block != noone;
}

// The block's chain mark cleared, when it still exists.
void Unmark(const Value& p_block) {
  if (f_instance_exists(p_block)) p_block[v_is_on_chain_laser] = false;
}

// The links from the damage index up to this share of the wait strike their targets.
void StrikeLinks(tsl::Holder& self, const Value& p_n) {
  self[v_extra_laser_damage_progress] =
      f_min(self[v_tool_use_delay] / (self[v_tool_use_timer] * kStrikeShare), 1);
  const Value k = f_floor(self[v_extra_laser_damage_progress] * p_n);
  const Value j = self[v_extra_laser_damage_index];
  for (int32_t index = j.Int(); index < k.Int(); ++index) {
    const Value link = self[v_extra_lasers][index];
    if (link[v_lerp_in] < kFormed || !IsSet(link[v_target_block])) continue;
    Value bonus = self[v_player][v_total_bonus_plasma_chain_damage];
    if (self[v_plasma_chain_further_damage]) bonus *= k;
    const Value shot =
        self[v_tool_sub_use](link[v_target_xx], link[v_target_yy], link[v_target_block], 0, bonus);
    shot[v_light_alpha] = 0;
  }
  self[v_extra_laser_damage_index] = k;
}

// The free started blocks other than the one under the beam.
Value Candidates(tsl::Holder& self) {
  Value candidates = tsl::NewArray();
  const Value under_beam = self[v_resource_collision];
  tsl::With(par_resource_block, [&] {
    if (!self[v_is_on_chain_laser] && self[v_entity_has_started] && self[v_id] != under_beam)
      f_array_push(candidates, self[v_id]);
  });
  return candidates;
}

// Each link that may look takes the candidate nearest to its start, unless it holds a target not
// much farther; a taken candidate is marked and offered to no other link.
void AssignTargets(tsl::Holder& self, const Value& p_n, const Value& p_reach) {
  Value candidates = Candidates(self);
  Value c = f_array_length(candidates);
  if (c <= 0) return;
  for (int32_t i = 0; p_n > i; ++i) {
    const Value link = self[v_extra_lasers][i];
    if (link[v_can_find_laser]) {
      Value best = noone, best_index = -1, best_distance = p_reach;
      for (int32_t m = 0; c > m; ++m) {
        const Value block = candidates[m];
        const Value d = f_point_distance(block[v_x], block[v_y], link[v_source_xx], link[v_source_yy]);
        if (d < best_distance) {
          best = block;
          best_index = m;
          best_distance = d;
        }
      }
      const bool keeps = IsSet(link[v_new_target_block]) && !(best_distance < link[v_range] - kKeepMargin);
      if (IsSet(best) && !keeps) {
        Unmark(link[v_new_target_block]);
        link[v_new_target_block] = best;
        best[v_is_on_chain_laser] = true;
        f_array_delete(candidates, best_index, 1);
        c -= 1;
      }
    }
    if (c <= 0) break;
  }
}

// From the first link without a live target on, every link lets its target go.
void BreakChain(tsl::Holder& self, const Value& p_n) {
  bool broken = false;
  for (int32_t i = 0; p_n > i; ++i) {
    const Value link = self[v_extra_lasers][i];
    if (!IsSet(link[v_new_target_block]) || !f_instance_exists(link[v_new_target_block])) broken = true;
    if (!broken) continue;
    Unmark(link[v_new_target_block]);
    link[v_new_target_block] = noone;
  }
}

// The beam is off or on no block: every link lets go of both ends.
void ReleaseAll(tsl::Holder& self) {
  for (int32_t i = 0; self[v_extra_lasers_n] > i; ++i) {
    const Value link = self[v_extra_lasers][i];
    Unmark(link[v_new_target_block]);
    link[v_new_target_block] = noone;
    link[v_new_source_block] = noone;
  }
}

// A live block equal to the link's chosen one.
bool Holds(const Value& p_block, const Value& p_chosen) {
  return f_instance_exists(p_block) && p_block == p_chosen;
}

// One link's step, with the link as p_link: its flicker, its reset on a changed end, its growth,
// sound, length and angle; returns the next link's source.
Value UpdateLink(const Value& p_link, int32_t p_index, const Value& p_reach, const Value& p_laserw) {
  game::plasma::Flicker(p_link, v_flick_delay, v_flick_amount, v_flick_dir);
  if (!(Holds(p_link[v_source_block], p_link[v_new_source_block]) &&
        Holds(p_link[v_target_block], p_link[v_new_target_block])))
    p_link[v_lerp_in] = 0;
  if (p_link[v_lerp_in] <= 0) {
    p_link[v_source_block] = p_link[v_new_source_block];
    p_link[v_target_block] = p_link[v_new_target_block];
  }
  const bool source_ok = Holds(p_link[v_source_block], p_link[v_new_source_block]);
  const bool target_ok = Holds(p_link[v_target_block], p_link[v_new_target_block]);
  Value next_source = noone;
  if (source_ok) {
    p_link[v_can_find_laser] = true;
    p_link[v_source_xx] = p_link[v_source_block][v_x];
    p_link[v_source_yy] = p_link[v_source_block][v_y];
  }
  if (target_ok) {
    p_link[v_target_xx] = p_link[v_target_block][v_x];
    p_link[v_target_yy] = p_link[v_target_block][v_y];
  }
  if (source_ok && target_ok) {
    const Value previous = p_link[v_lerp_in];
    p_link[v_lerp_in] = f_min(f_lerp(previous, 1, kGrowFirst + kGrowGain * previous), 1);
    if (previous < kSoundAt && p_link[v_lerp_in] > kSoundAt) {
      f_audio_stop_sound(snd_plasma_shot);
      play_sound_at(p_link[v_source_xx], p_link[v_source_yy], snd_plasma_shot, kSoundPriority,
                    kLinkPitch + kLinkPitchStep * p_index, kLinkPitchSpread, undefined, kLinkVolume);
    }
    const Value sx = p_link[v_source_xx], sy = p_link[v_source_yy], tx = p_link[v_target_xx],
                ty = p_link[v_target_yy];
    p_link[v_range] = f_point_distance(sx, sy, tx, ty);
    p_link[v_angle] = f_point_direction(sx, sy, tx, ty);
    p_link[v_flick_xoffset] = f_dcos(p_link[v_flick_dir]) * p_link[v_flick_amount];
    p_link[v_flick_yoffset] = -f_dsin(p_link[v_flick_dir]) * p_link[v_flick_amount];
    p_link[v_source_xx] += p_link[v_flick_xoffset];
    p_link[v_target_xx] += p_link[v_flick_xoffset];
    p_link[v_source_yy] += p_link[v_flick_yoffset];
    p_link[v_target_yy] += p_link[v_flick_yoffset];
    if (p_link[v_lerp_in] >= kFormed) next_source = p_link[v_target_block];
  }
  const bool too_far = p_link[v_range] > p_reach + kReleaseMargin;
  p_link[v_xscl] = p_link[v_lerp_in] * (p_link[v_range] / p_laserw);
  p_link[v_yscl] = 1;
  p_link[v_alpha] = p_link[v_lerp_in];
  if (too_far && f_instance_exists(p_link[v_new_target_block])) {
    p_link[v_new_target_block][v_is_on_chain_laser] = false;
    p_link[v_new_target_block] = noone;
  }
  return next_source;
}

}  // namespace game::plasma::gun_chain

namespace game::plasma {

void Flicker(const Value& p_owner, const tsl::Variable& p_delay, const tsl::Variable& p_amount,
             const tsl::Variable& p_dir) {
  using namespace gun_chain;
  const Value pick = f_choose(1, 2, 3);
  const Value flick = p_owner[p_delay];
  p_owner[p_delay] = flick + 1;
  if (flick < pick) return;
  p_owner[p_delay] = 0;
  p_owner[p_amount] = f_random(1);
  p_owner[p_dir] = f_random(kFullTurn);
}

void UpdateChainLasers(tsl::Holder& self) {
  using namespace gun_chain;
  const Value reach = self[v_max_laser_range];
  const Value n = self[v_extra_lasers_n];
  if (self[v_is_firing_laser] && self[v_is_hitting_resource]) {
    if (n > 0) StrikeLinks(self, n);
    AssignTargets(self, n, reach);
    BreakChain(self, n);
  } else {
    ReleaseAll(self);
  }
  Value source = self[v_last_resource_collision];
  for (int32_t i = 0; self[v_extra_lasers_n] > i; ++i) {
    const Value link = self[v_extra_lasers][i];
    link[v_new_source_block] = source;
    link[v_can_find_laser] = false;
    source = UpdateLink(link, i, reach, self[v_laserw]);
  }
}

}  // namespace game::plasma
