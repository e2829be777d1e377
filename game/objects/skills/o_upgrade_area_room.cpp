// The upgrade station as a sprite in the hub: its squash-and-stretch spring, the idle life of its
// animation (it holds a random frame for 30, 60 or 90 steps now and then), and the antenna that
// plays now and then on the repaired station (never during the final cutscene).
// Its Draw replaces the interactable parent's: the outlined sprite, the antenna, the flash and the
// broken look, nothing while the skill-tree screen covers the room.

#include "game/Game_Names.h"
#include "game/objects/Draw_Constants.h"
#include "game/objects/skills/Upgrade_Area.h"

namespace game::skills::upgrade_area_room {

constexpr double kSpringPull = 0.5, kSpringEase = 0.2, kScaleEase = 0.2;
constexpr double kAntennaChance = 1, kAntennaFrameStep = 0.5;
constexpr double kAntennaX = -10, kAntennaY = -80;

void HoldFrames(tsl::Holder& self) {
  if (self[v_next_frame_to_stop] == -1) {
    self[v_next_frame_to_stop] = f_irandom(self[v_image_number] - 1);
    self[v_delay_stopped] = f_choose(30, 60, 90);
    return;
  }
  const Value frame = f_floor(self[v_image_index]);
  if (frame < self[v_next_frame_to_stop] || frame >= self[v_next_frame_to_stop] + 1) return;
  self[v_imagespeed] = 0;
  const Value left = self[v_delay_stopped];
  self[v_delay_stopped] -= 1;
  if (left > 0) return;
  self[v_imagespeed] = 1;
  self[v_next_frame_to_stop] = -1;
}

void PlayAntenna(tsl::Holder& self) {
  if (global[v_is_on_final_cutscene]) {
    self[v_antenna_frame] = -1;
    return;
  }
  if (self[v_sprite_index] != s_upgrade_area_phone) return;
  if (self[v_antenna_frame] == -1) self[v_antenna_frame] = Value(bool(get_chance(kAntennaChance))) - 1;
  if (self[v_antenna_frame] < 0) return;
  self[v_antenna_frame] += kAntennaFrameStep;
  if (self[v_antenna_frame] >= f_sprite_get_number(s_upgrade_area_antenna) - 1) self[v_antenna_frame] = -1;
}

}  // namespace game::skills::upgrade_area_room

namespace game::skills {

void StepInRoom(tsl::Holder& self) {
  using namespace upgrade_area_room;
  self[v_springxscale_spd] =
      f_lerp(self[v_springxscale_spd], (1 - self[v_springxscale]) * kSpringPull, kSpringEase);
  self[v_springyscale_spd] =
      f_lerp(self[v_springyscale_spd], (1 - self[v_springyscale]) * kSpringPull, kSpringEase);
  self[v_springxscale] += self[v_springxscale_spd];
  self[v_springyscale] += self[v_springyscale_spd];
  self[v_player] = Value{par_player}[v_id];
  self[v_imagexscale] = f_lerp(self[v_imagexscale], 1, kScaleEase);
  self[v_imageyscale] = f_lerp(self[v_imageyscale], 1, kScaleEase);
  // The flash's countdown is the interactables' Step's, which the station's Step reaches.
  HoldFrames(self);
  PlayAntenna(self);
}

}  // namespace game::skills

namespace game::skills::upgrade_area_room {

TSL_EVENT_IN(game::skills::upgrade_area_room, o_upgrade_area, Draw, 0) {
  if (global[v_skill_tree_disable_draw]) return;
  const Value sx = self[v_imagexscale] * self[v_springxscale];
  const Value sy = self[v_imageyscale] * self[v_springyscale];
  const Value shader = sh_outline;
  f_shader_set(shader);
  const Value texture = f_sprite_get_texture(self[v_sprite_index], self[v_image_index]);
  game::skills::SetUniform(shader, "u_alpha", self[v_lerp_selected]);
  game::skills::SetUniform(shader, "u_texel", f_texture_get_texel_width(texture),
                           f_texture_get_texel_height(texture));
  f_draw_sprite_ext(self[v_sprite_index], self[v_image_index], self[v_x], self[v_y], sx, sy,
                    self[v_image_angle], self[v_image_blend], self[v_image_alpha]);
  f_shader_reset();
  if (self[v_antenna_frame] != -1)
    f_draw_sprite_ext(s_upgrade_area_antenna, self[v_antenna_frame], self[v_x] + kAntennaX,
                      self[v_y] + kAntennaY, sx, sy, self[v_image_angle], kWhite, self[v_image_alpha]);
  if (self[v_delay_white] > 0) {
    f_gpu_set_fog(true, kWhite, 0, 1);
    f_draw_sprite_ext(self[v_sprite_index], self[v_image_index], self[v_x], self[v_y], sx, sy,
                      self[v_image_angle], self[v_image_blend],
                      self[v_image_alpha] * self[v_delay_white] / self[v_timer_white]);
    f_gpu_set_fog(false, kWhite, 0, 1);
  }
  if (self[v_draw_destroied_version])
    f_draw_sprite_ext(self[v_destroied_sprite], self[v_image_index], self[v_xstart], self[v_ystart],
                      self[v_imagexscale], self[v_imageyscale], self[v_image_angle], self[v_image_blend],
                      1 - self[v_image_alpha]);
}

}  // namespace game::skills::upgrade_area_room
