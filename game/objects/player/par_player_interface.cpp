// The interface upkeep of the player's Step: the interaction hint and the interface's fade, the
// rescue bubble's drifting texture, the inventory panel's opening and closing with the side
// inventory beside a store and the new-catch bubble, and the slide-ins and shakes of the oxygen
// icon and the two tool meters. The player's drawing only reads what these animate.
//
// A full inventory opens by itself at most once per player instance (and only when the setting
// allows it), after waiting 60 steps full and closed; it then cannot be closed for 30 steps.
//
// The slide-ins run once per player instance: their delays count up to 90, 108 and 114 steps and
// stay there; each element's pop-in sound plays at most once.

#include "game/Game_Names.h"
#include "game/objects/player/Player_Step.h"

namespace game::player::interface {

// The slide-in spring's pull and damping, the base delay and the stagger between elements.
constexpr double kSpring = 0.5;
constexpr double kDamping = 0.2;
constexpr int32_t kBaseDelay = 90;
constexpr int32_t kStagger = 6;
// An element's pop-in sound: heard only once the interface shows this much; the icon's is lower.
constexpr double kPopInAudible = 0.25;
constexpr int32_t kPopInPriority = 0;
constexpr double kPopInPitchSpread = 0.05, kIconPopInPitch = 0.75;
constexpr int32_t kBubbleSlot = 3;
constexpr int32_t kPlasmaSlot = 4;
// Shakes below this are over; every shake fades by kShakeFade a step.
constexpr double kShakeRest = 0.01;
constexpr double kShakeFade = 0.1;
// The inventory: the steps a full one waits before opening by itself, the steps it then stays
// open, the icon's slide-in it needs first, and its sounds.
constexpr int32_t kAutoOpenWait = 60;
constexpr int32_t kAutoOpenLock = 30;
constexpr double kInventoryNeedsIcon = 0.8;
constexpr int32_t kInventorySoundPriority = 0;
// The new-catch bubble's pop and the easing of its scales.
constexpr double kNewFishPop = 1.4;
constexpr double kNewFishEase = 0.2;
// The rescue bubble's texture drift per step.
constexpr double kTextureDrift = 0.2;
constexpr double kTextureTurn = 4;

// One element's shake: a random offset within its amount, or all at rest.
void Shake(tsl::Holder& self, const tsl::Variable& p_amount, const tsl::Variable& p_x,
           const tsl::Variable& p_y) {
  const Value amount = self[p_amount];
  if (amount > kShakeRest) {
    self[p_x] = f_random_range(-amount, amount);
    self[p_y] = f_random_range(-amount, amount);
  } else {
    self[p_amount] = 0;
    self[p_x] = 0;
    self[p_y] = 0;
  }
}

struct Element {
  const tsl::Variable& delay;
  const tsl::Variable& lerp;
  const tsl::Variable& speed;
  const tsl::Variable& play_sound;
  double sound_pitch;
};

// One element's slide-in once its delay has run: a damped spring toward 1, with its pop-in sound
// once (only when the interface is visible enough to hear it).
void SlideIn(tsl::Holder& self, const Element& p_element, int32_t p_delay) {
  if (self[p_element.delay] < p_delay) {
    self[p_element.delay] += 1;
    return;
  }
  self[p_element.speed] = f_lerp(self[p_element.speed], (1 - self[p_element.lerp]) * kSpring, kDamping);
  self[p_element.lerp] += self[p_element.speed];
  if (self[p_element.play_sound] && self[v_lerp_ui] > kPopInAudible) {
    f_audio_stop_sound(snd_ui_element_pop);
    play_sound(snd_ui_element_pop, kPopInPriority, p_element.sound_pitch, kPopInPitchSpread);
  }
  self[p_element.play_sound] = false;
}

// Whether the player stands at a store that shows the side inventory.
bool NearStore(tsl::Holder& self) {
  bool near = false;
  tsl::With(par_store_interactable, [&] {
    if (self[v_dis] <= self[v_range] && self[v_can_be_used] && self[v_show_player_side_inventory])
      near = true;
  });
  return near;
}

// The open input, or a full inventory that has waited long enough, opens or closes the panel
// (once the interface has slid in and nothing else holds the screen).
void ToggleInventory(tsl::Holder& self) {
  bool auto_open = global[v_open_inventory_when_full] && !global[v_player_inventory_open] &&
                   self[v_is_inventory_full] && self[v_open_inventory_when_full];
  if (auto_open) {
    const Value waited = self[v_delay_open_inventory];
    self[v_delay_open_inventory] += 1;
    auto_open = waited >= kAutoOpenWait;
  }
  const bool toggle =
      (self[v_input][v_open_inventory] && self[v_delay_lock_inventory_close] <= 0) || auto_open;
  if (!global[v_open_inventory_when_full] && self[v_is_inventory_full])
    self[v_open_inventory_when_full] = false;
  const Value state = self[v_state];
  if (!toggle || !(self[v_lerp_icon_element] > kInventoryNeedsIcon) || global[v_interactable_ui] ||
      state == "dead"_s || state == "leave"_s || state == "cutscene"_s || global[v_skill_tree_ui])
    return;
  global[v_player_inventory_open] = !global[v_player_inventory_open];
  if (!global[v_player_inventory_open]) self[v_is_inventory_full] = false;
  play_sound(global[v_player_inventory_open] ? snd_inventory_open : snd_inventory_close,
             kInventorySoundPriority);
  if (!global[v_player_inventory_open]) return;
  if (auto_open && self[v_open_inventory_when_full]) self[v_delay_lock_inventory_close] = kAutoOpenLock;
  self[v_open_inventory_when_full] = false;
  self[v_refresh_inventory]();
}

// The new-catch bubble: its count of the jellyfish caught since the catch was last on show, with
// a pop on every change (unless the bubble already says the inventory is full).
void CountNewFish(tsl::Holder& self, bool p_on_show) {
  if (p_on_show) {
    global[v_last_jellyfish_amount] = global[v_jellyfish_amount];
    if (self[v_is_inventory_full]) self[v_new_fish_bubble_amount] = 0;
  } else {
    const Value n = global[v_jellyfish_amount] - global[v_last_jellyfish_amount];
    if (self[v_new_fish_bubble_amount] != n) {
      self[v_new_fish_bubble_amount] = n;
      if (!self[v_is_inventory_full]) {
        self[v_new_fish_bubble_amount_full] = false;
        self[v_new_fish_bubble_xscl] = kNewFishPop;
        self[v_new_fish_bubble_yscl] = 1 / self[v_new_fish_bubble_xscl];
      }
    }
  }
  self[v_inventory_camera_offset] =
      f_lerp(self[v_inventory_camera_offset], global[v_player_inventory_open] ? 1 : 0, 0.2);
  const Value in = self[v_new_fish_bubble_lerp_in];
  if (global[v_jellyfish_amount] == global[v_last_jellyfish_amount] && !self[v_is_inventory_full])
    self[v_new_fish_bubble_lerp_in] = f_lerp(in, 0, 0.1 + 0.2 * (1 - in));
  else
    self[v_new_fish_bubble_lerp_in] = f_lerp(in, 1, 0.2);
}

}  // namespace game::player::interface

namespace game::player {

void KeepInventory(tsl::Holder& self) {
  using namespace interface;
  self[v_lerp_collectables] = f_lerp(self[v_lerp_collectables], 1, 0.2 * self[v_lerp_icon_element]);
  self[v_collectables_step]();
  self[v_new_fish_bubble_xscl] = f_lerp(self[v_new_fish_bubble_xscl], 1, kNewFishEase);
  self[v_new_fish_bubble_yscl] = f_lerp(self[v_new_fish_bubble_yscl], 1, kNewFishEase);
  if (self[v_delay_lock_inventory_close] > 0) self[v_delay_lock_inventory_close] -= 1;
  const bool near_store = NearStore(self);
  ToggleInventory(self);
  const bool side = near_store && !global[v_player_inventory_open];
  if (side != bool(self[v_inventory_side])) {
    if (side)
      self[v_refresh_inventory]();
    else
      self[v_is_inventory_full] = false;
  }
  self[v_inventory_side] = side;
  const Value lerp_side = self[v_lerp_inventory_side];
  self[v_lerp_inventory_side] =
      side ? f_lerp(lerp_side, 1, 0.1 + 0.2 * lerp_side) : f_lerp(lerp_side, 0, 0.3);
  if (self[v_is_inventory_full]) self[v_new_fish_bubble_amount_full] = true;
  CountNewFish(self, global[v_player_inventory_open] || near_store);
}

void FadeInterface(tsl::Holder& self, bool p_hint) {
  using namespace interface;
  bool hint = p_hint;
  tsl::With(par_interactable, [&] { hint = hint || bool(self[v_is_selected]); });
  const Value h = self[v_lerp_int_hint];
  self[v_lerp_int_hint] = hint ? f_lerp(h, 1, 0.1 + 0.25 * h) : f_lerp(h, 0, 0.1 + 0.2 * (1 - h));
  const Value state = self[v_state];
  bool shown = state != "cutscene"_s && state != "dead"_s && state != "leave"_s && !global[v_in_cutscene];
  if (shown) {
    const Value delay = self[v_delay_lerp_ui];
    self[v_delay_lerp_ui] = delay - 1;
    shown = delay <= 0;
  }
  const Value ui = self[v_lerp_ui];
  self[v_lerp_ui] = shown ? f_lerp(ui, 1, 0.01 + 0.5 * ui) : f_lerp(ui, 0, 0.3);
  if (!self[v_do_draw_bubble]) return;
  self[v_bubble_texture_xoffset] += f_dcos(self[v_bubble_texture_time]) * kTextureDrift;
  self[v_bubble_texture_yoffset] += -f_dsin(self[v_bubble_texture_time]) * kTextureDrift;
  self[v_bubble_texture_time] +=
      kTextureTurn * self[v_bubble_texture_time_side] * self[v_bubble_texture_time_vel];
}

void SlideInInterface(tsl::Holder& self) {
  using namespace interface;
  if (!self[v_can_use_ui] || self[v_is_tired] || self[v_state] == "sleep"_s) return;
  Shake(self, v_shake_icon_amount, v_shake_icon_x, v_shake_icon_y);
  Shake(self, v_shake_bubble_amount, v_shake_bubble_x, v_shake_bubble_y);
  Shake(self, v_shake_plasma_amount, v_shake_plasma_x, v_shake_plasma_y);
  for (const tsl::Variable* amount : {&v_shake_icon_amount, &v_shake_bubble_amount, &v_shake_plasma_amount})
    self[*amount] = f_lerp(self[*amount], 0, kShakeFade);
  if (self[v_delay_icon_element] >= kBaseDelay)
    self[v_lerp_guide_inventory] =
        f_lerp(self[v_lerp_guide_inventory], 1, 0.1 + 0.3 * self[v_lerp_guide_inventory]);
  SlideIn(self,
          {v_delay_icon_element, v_lerp_icon_element, v_lerp_icon_element_spd, v_do_play_icon_element_sound,
           kIconPopInPitch},
          kBaseDelay);
  if (!self[v_is_underwater]) return;
  SlideIn(self,
          {v_delay_bubble_element, v_lerp_bubble_element, v_lerp_bubble_element_spd,
           v_do_play_bubble_element_sound, 1},
          kBaseDelay + kStagger * kBubbleSlot);
  if (global[v_is_plasma_tool_available])
    SlideIn(self,
            {v_delay_plasma_element, v_lerp_plasma_element, v_lerp_plasma_element_spd,
             v_do_play_plasma_element_sound, 1},
            kBaseDelay + kStagger * kPlasmaSlot);
}

}  // namespace game::player
