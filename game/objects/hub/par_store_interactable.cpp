// par_store_interactable: the parent of the hub stations that keep an inventory of their own and
// show it in a panel beside them while the player is near. Its Step replaces the interactable
// base's (children do the base's selection work themselves and compute dis before calling it):
// it eases the panel's opening value lerp_inventory open and closed with its opening and closing
// sounds, keeps the panel open for timer_lerp_inventory steps after the station last held
// jellyfish, and, with automatic detection, derives store_has_jellyfish from the first slot of
// the child's inventory. The sound flag play_inventory_sound alternates: an opening clears it,
// a closing sets it again; while the game simulates the panel moves silently. It also holds the
// held interact's jellyfish hand-over and the Step upkeep that its children share.

#include "game/Game_Names.h"
#include "game/objects/hub/Interactable.h"

namespace game::hub::store_interactable {

constexpr double kOpenBase = 0.1, kOpenGrowth = 0.2, kClose = 0.3;
// The opening sound plays once the panel has opened past this, the closing one once it has
// closed below the other.
constexpr double kOpenSoundFrom = 0.2, kCloseSoundBelow = 0.8;
constexpr int32_t kLingerSteps = 30;
constexpr int32_t kSoundPriority = 0;
// The jellyfish hand-over: its slowest and fastest delays (over the speed), the fastest at least
// 2 steps, the pitch's rise, and its sound's priority, spread and throttle.
constexpr double kSlowHandOver = 10, kFastHandOver = 3, kFastestHandOver = 2, kHandOverPitchRise = 0.25;
constexpr int32_t kHandOverPriority = 2, kHandOverSoundThrottle = 2;
constexpr double kHandOverPitchSpread = 0.05;

void PanelSound(tsl::Holder& self, int32_t p_sound) {
  if (!global[v_is_simulating])
    play_sound_at(self[v_x], self[v_y], p_sound, kSoundPriority, undefined, undefined, undefined,
                  1 - global[v_skill_tree_ui_lerp]);
}

Value Opening(const Value& p_lerp) {
  return f_lerp(p_lerp, 1, kOpenBase + kOpenGrowth * p_lerp);
}

}  // namespace game::hub::store_interactable

namespace game::hub {

void HoldToHandOver(tsl::Holder& self, bool p_selectable, const JellyfishHandOver& p_rhythm,
                    const std::function<void()>& p_hand_over) {
  using namespace store_interactable;
  const Value slowest = kSlowHandOver / p_rhythm.speed;
  const Value fastest = f_max(f_ceil(kFastHandOver / p_rhythm.speed), kFastestHandOver);
  self[p_rhythm.timer] = f_min(slowest, f_max(fastest, self[p_rhythm.timer]));
  HoldToTransfer(self, p_selectable, p_rhythm.delay, p_rhythm.timer, slowest, [&] {
    const Value pitch = 1 + kHandOverPitchRise * inverse_lerp(slowest, fastest, self[p_rhythm.timer]);
    if (global[v_jellyfish_store_delay_sound] <= 0) {
      tsl::With(par_player, [&] {
        tsl::Holder& player = tsl::Context::Innermost()->Self();
        play_sound_at(player[v_x], player[v_y],
                      f_choose(snd_store_jellyfish_01, snd_store_jellyfish_02, snd_store_jellyfish_03),
                      kHandOverPriority, pitch, kHandOverPitchSpread, undefined,
                      1 - global[v_skill_tree_ui_lerp]);
      });
      global[v_jellyfish_store_delay_sound] = kHandOverSoundThrottle;
    }
    p_hand_over();
    if (p_rhythm.save) o_level_setup[v_save_state] = "save"_s;
  });
}

void SelectToStore(tsl::Holder& self) {
  const bool in_range =
      f_is_numeric(self[v_dis]) && f_is_numeric(self[v_range]) && self[v_dis] <= self[v_range];
  const bool selectable = in_range && bool(self[v_can_interact]()) && !global[v_interactable_ui];
  HoldToHandOver(self, selectable,
                 {.delay = v_delay_jellyfish_store,
                  .timer = v_timer_jellyfish_store,
                  .speed = 1 + self[v_player][v_total_bonus_jellyfish_store]},
                 [&] { self[v_store_jellyfish](); });
}

void StepStation(tsl::Holder& self, void (*p_select)(tsl::Holder&)) {
  StepPresence(self);
  f_event_inherited();
  p_select(self);
  EaseOutline(self);
}

}  // namespace game::hub

namespace game::hub::store_interactable {

TSL_EVENT_IN(game::hub::store_interactable, par_store_interactable, Create, 0) {
  f_event_inherited();
  self[v_can_be_used] = true;
  self[v_show_player_side_inventory] = true;
  self[v_store_has_jellyfish] = false;
  self[v_delay_inventory_add] = 0;
  self[v_delay_lerp_inventory] = 0;
  self[v_timer_lerp_inventory] = kLingerSteps;
  self[v_show_inventory] = true;
  self[v_play_inventory_sound] = true;
  self[v_automatically_detect_if_store_has_jellyfish] = true;
}

TSL_EVENT_IN(game::hub::store_interactable, par_store_interactable, Step, 0) {
  if (global[v_pause]) {
    self[v_image_speed] = 0;
    return;
  }
  self[v_image_speed] = self[v_imagespeed];
  // An undefined distance or range is out of range.
  const bool in_range =
      f_is_numeric(self[v_dis]) && f_is_numeric(self[v_range]) && self[v_dis] <= self[v_range];
  const bool open = bool(par_player[v_can_use_ui]) && bool(self[v_can_be_used]) &&
                    bool(self[v_show_inventory]) && (in_range || bool(self[v_store_has_jellyfish]));
  if (open) {
    if (self[v_play_inventory_sound] && self[v_lerp_inventory] > kOpenSoundFrom) {
      PanelSound(self, snd_station_panel_open);
      self[v_play_inventory_sound] = false;
    }
    self[v_lerp_inventory] = Opening(self[v_lerp_inventory]);
    if (self[v_store_has_jellyfish]) self[v_delay_lerp_inventory] = self[v_timer_lerp_inventory];
  } else {
    const Value linger = self[v_delay_lerp_inventory];
    self[v_delay_lerp_inventory] -= 1;
    if (linger > 0) {
      self[v_lerp_inventory] = Opening(self[v_lerp_inventory]);
    } else {
      self[v_lerp_inventory] = f_lerp(self[v_lerp_inventory], 0, kClose);
      if (!self[v_play_inventory_sound] && self[v_lerp_inventory] <= kCloseSoundBelow) {
        PanelSound(self, snd_station_panel_close);
        self[v_play_inventory_sound] = true;
      }
    }
  }
  if (self[v_automatically_detect_if_store_has_jellyfish]) {
    self[v_first_slot] = self[v_inventory][v_slots][0];
    const Value slot = self[v_first_slot];
    self[v_store_has_jellyfish] = slot[v_jellyfish][v_quantity] > 0 && slot[v_show_quantity] > 0;
  }
}

}  // namespace game::hub::store_interactable
