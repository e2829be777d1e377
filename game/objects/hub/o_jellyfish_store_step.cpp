// o_jellyfish_store's Step and Draw. The Step does the interactable base's selection work, runs
// the station panel of par_store_interactable, takes one jellyfish from the player each time the
// held interact's delay is up (10 / (1 + bonus) steps at first, 0.3 less a jellyfish down to its
// floor), sizes and steps the store's inventory from the skills, and moves the shopkeeper through
// "inside" -> "out" -> "idle" -> "in". The Draw draws the panel with the sale's progress pie, the
// building outlined and squashed, its flash and broken version, and the shopkeeper at the door.

#include "game/Game_Names.h"
#include "game/objects/hub/Interactable.h"

namespace game::jellyfish_store_step {

constexpr int32_t kSoundPriority = 2;
constexpr double kNpcPitchSpread = 0.1;
// The shopkeeper: its pace (doubled while going in or out), its landing squash, its wait inside.
constexpr double kNpcFrameSpeed = 0.2, kNpcLanding = 1.4;
constexpr int32_t kNpcWaitInside = 45;
// The shopkeeper at the door.
constexpr double kNpcX = 26, kNpcY = 17;
constexpr int32_t kWhiteAllBits = -1;
// The panel: its bottom edge 82 above the store, rising 16 as it fades in; four columns, or two
// rows of three for six slots; the station style with its pie.
constexpr double kPanelAbove = 82, kPanelRise = 16;
constexpr int32_t kColumns = 4, kSixSlots = 6, kColumnsOfSix = 3, kRowsFollow = -1;
constexpr int32_t kPanelCentred = 0, kPanelAboveAnchor = 1, kPanelStationStyle = 1;

// A door sound of the shopkeeper, silent on the room's first step.
void NpcSound(tsl::Holder& self, int32_t p_sound) {
  if (self[v_play_npc_sound])
    play_sound_at(self[v_x], self[v_y], p_sound, kSoundPriority, undefined, kNpcPitchSpread, undefined,
                  1 - global[v_skill_tree_ui_lerp]);
}

// The shopkeeper's states, each tested after the one before may have entered it.
void Shopkeeper(tsl::Holder& self) {
  self[v_npc_frame_speed] = kNpcFrameSpeed;
  game::hub::StepSpring(self, v_npc_spring_xscl, v_npc_spring_xscl_spd);
  game::hub::StepSpring(self, v_npc_spring_yscl, v_npc_spring_yscl_spd);
  if (self[v_npc_state] == "inside"_s) {
    self[v_npc_sprite] = s_store_npc_in;
    self[v_npc_frame] = f_sprite_get_number(s_store_npc_in) - 1;
    if (!self[v_store_has_jellyfish]) {
      const Value waited = self[v_delay_npc];
      self[v_delay_npc] -= 1;
      if (waited <= 0) self[v_npc_state] = "out"_s;
    }
  }
  if (self[v_npc_state] == "out"_s) {
    const Value frames = f_sprite_get_number(s_store_npc_out);
    if (self[v_npc_sprite] != s_store_npc_out) {
      NpcSound(self, snd_store_npc_out);
      self[v_npc_sprite] = s_store_npc_out;
      self[v_npc_frame] = 0;
    }
    self[v_npc_frame_speed] *= 2;
    if (self[v_npc_frame] < frames - 1) {
      self[v_npc_frame] += self[v_npc_frame_speed];
    } else {
      self[v_npc_state] = "idle"_s;
      self[v_npc_spring_xscl] = kNpcLanding;
      self[v_npc_spring_yscl] = 1 / self[v_npc_spring_xscl];
    }
  }
  if (self[v_npc_state] == "idle"_s) {
    const Value frames = f_sprite_get_number(s_store_npc_idle);
    if (self[v_npc_sprite] != s_store_npc_idle) {
      self[v_npc_sprite] = s_store_npc_idle;
      self[v_npc_frame] = 0;
    }
    if (self[v_store_has_jellyfish]) self[v_npc_state] = "in"_s;
    self[v_npc_frame] = (self[v_npc_frame] + self[v_npc_frame_speed]) % frames;
  }
  if (self[v_npc_state] == "in"_s) {
    const Value frames = f_sprite_get_number(s_store_npc_in);
    self[v_npc_frame_speed] *= 2;
    if (self[v_npc_sprite] != s_store_npc_in) {
      NpcSound(self, snd_store_npc_in);
      self[v_npc_sprite] = s_store_npc_in;
      self[v_npc_frame] = 0;
    }
    if (self[v_npc_frame] < frames - 1) {
      self[v_npc_frame] += self[v_npc_frame_speed];
    } else {
      self[v_npc_state] = "inside"_s;
      self[v_delay_npc] = kNpcWaitInside;
    }
  }
}

// The inventory panel above the store, rising into place as it fades in, the sale's progress pie
// on its front slot.
void DrawPanel(tsl::Holder& self) {
  const Value a = f_power(self[v_lerp_inventory], 2);
  const Value columns = self[v_inventory_slot_number] == kSixSlots ? kColumnsOfSix : kColumns;
  inventory_draw(self[v_inventory], self[v_x], self[v_y] - kPanelAbove + kPanelRise * (1 - a), columns,
                 kRowsFollow, kPanelCentred, kPanelAboveAnchor, 1, a, kPanelStationStyle,
                 f_min(self[v_progress_sell_jellyfish], 1));
}

TSL_EVENT_IN(game::jellyfish_store_step, o_jellyfish_store, Step, 0) {
  if (global[v_pause]) {
    self[v_image_speed] = 0;
    return;
  }
  self[v_image_speed] = self[v_imagespeed];
  game::hub::StepSprings(self);
  game::hub::StepStation(self, game::hub::SelectToStore);
  self[v_inventory_slot_number] = f_round(par_player[v_total_bonus_store_inventory_slot_number]);
  self[v_inventory_slot_capacity] = f_round(global[v_total_all_inventory_slot_capacity]);
  inventory_step(self[v_inventory], self[v_inventory_slot_number], self[v_inventory_slot_capacity], false);
  Shopkeeper(self);
  self[v_play_npc_sound] = true;
}

// The panel with the sale's pie, the building outlined and squashed, its flash and broken
// version, and the shopkeeper squashing with it.
TSL_EVENT_IN(game::jellyfish_store_step, o_jellyfish_store, Draw, 0) {
  if (global[v_skill_tree_disable_draw]) return;
  if (!global[v_dbg_hide_game_ui]) DrawPanel(self);
  const Value sx = self[v_imagexscale] * self[v_springxscale];
  const Value sy = self[v_imageyscale] * self[v_springyscale];
  const game::hub::SpriteDraw body{.sprite = self[v_sprite_index],
                                   .frame = self[v_image_index],
                                   .x = self[v_x],
                                   .y = self[v_y],
                                   .xscale = sx,
                                   .yscale = sy,
                                   .angle = self[v_image_angle],
                                   .colour = self[v_image_blend],
                                   .alpha = self[v_image_alpha]};
  game::hub::DrawBody(self, body);
  // Before its first step the shopkeeper has no look yet.
  if (self[v_do_draw_npc] && f_variable_instance_exists(self, "npc_sprite"_s))
    f_draw_sprite_ext(self[v_npc_sprite], f_floor(self[v_npc_frame]), self[v_x] - kNpcX, self[v_y] - kNpcY,
                      self[v_npc_spring_xscl] * sx, self[v_npc_spring_yscl] * sy, 0, kWhiteAllBits,
                      self[v_image_alpha]);
}

}  // namespace game::jellyfish_store_step
