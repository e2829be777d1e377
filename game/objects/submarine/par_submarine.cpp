// par_submarine: the parent of the hub submarine and the dive-site submarine, an interactable.
// It never moves the submarine: the children publish their motion in vel (pixels a step, 0
// still) and dir (degrees, -1 none) and run this Step late in theirs. From that motion it keeps
// the travel trail (o_vfx particles whose x and y are offsets from the drawing origin, listed
// oldest first in particles with particles_n always its length; persistent, so that the trail
// survives the room change with its submarine) and the moving sound faded by the speed. It gives
// the boarding effect (submarine_enter), and in Draw End stamps the submarine's shape into the
// destination alpha to draw the player's silhouette where the hull covers the player.

#include "game/Game_Names.h"
#include "game/objects/hub/Interactable.h"

namespace game::submarine::object {

constexpr int32_t kDepth = -15900;
// The moving sound starts above this speed and stops at or below it; its gain is full at speed 8.
constexpr double kSoundSpeed = 0.01;
constexpr double kFullGainSpeed = 8;
constexpr int32_t kSoundPriority = 2;
// A batch of ceil(vel) trail particles leaves once the counter has reached 20 / (2 vel).
constexpr double kEmissionScale = 20;
// A trail particle: behind the origin by 40 (spread 15), around the box's middle (spread 10).
constexpr double kTrailBehind = 40, kTrailSpreadX = 15, kTrailSpreadY = 10;
constexpr int32_t kTrailColour = 15921906;
constexpr double kTrailSpeedLow = 1, kTrailSpeedHigh = 2;
constexpr double kTrailAnimationLow = 0.9;
constexpr double kTrailSlowing = 0.06;
constexpr double kTrailTurn = 0.2;
constexpr double kStraightUp = 450;
// The boarding effect.
constexpr int32_t kEnterFlash = 24;
constexpr double kEnterSquash = 1.4;
constexpr double kBurstInFront = 50;
// The silhouette: the mask's strength and colour, and the blend factors the passes use.
constexpr double kMaskStrength = 0.75;
constexpr int32_t kMaskColour = 7248954;
constexpr int32_t kBlendInverseDestAlpha = 8, kBlendDestAlpha = 7;
constexpr int32_t kBlendSourceAlpha = 5, kBlendInverseSourceAlpha = 6;

// The drawing of the hull as the children place it, in a colour and opacity.
game::hub::SpriteDraw Hull(tsl::Holder& self, const Value& p_colour, const Value& p_alpha) {
  return {.sprite = self[v_sprite_index],
          .frame = self[v_image_index],
          .x = self[v_x] + self[v_xoffset],
          .y = self[v_y] + self[v_yoffset],
          .xscale = self[v_imagexscale] * self[v_springxscale],
          .yscale = self[v_imageyscale] * self[v_springyscale],
          .angle = self[v_image_angle] + self[v_angle_offset],
          .colour = p_colour,
          .alpha = p_alpha};
}

// One batch of trail particles behind the hull.
void EmitTrail(tsl::Holder& self) {
  const Value count = f_ceil(self[v_vel]);
  for (Value i = 0; i < count; ++i) {
    const Value px = self[v_xoffset] + (f_random_range(-kTrailSpreadX, kTrailSpreadX) - kTrailBehind);
    const Value py = f_lerp(self[v_bbox_top], self[v_bbox_bottom], 0.5) + self[v_yoffset] - self[v_y] +
                     f_random_range(-kTrailSpreadY, kTrailSpreadY);
    const Value particle = f_instance_create_depth(px, py, 0, o_vfx);
    const Value direction = lerp_dir(self[v_dir] + 180, kStraightUp, kTrailTurn);
    tsl::With(particle, [&] {
      self[v_sprite_index] = s_submarine_trail;
      self[v_image_blend] = kTrailColour;
      self[v_image_index] = f_choose(0, 0, 1, 1, 2);
      self[v_imagespeed] = f_random_range(kTrailAnimationLow, 1);
      self[v_speed] = f_random_range(kTrailSpeedLow, kTrailSpeedHigh);
      self[v_desacelec] = kTrailSlowing;
      self[v_direction] = direction;
      self[v_step] = tsl::Method(tsl_Script_anon_40_3_40_tsl_Object_par_submarine_Step_0, self);
    });
    f_array_push(self[v_particles], particle);
    self[v_particles_n] += 1;
  }
}

// The trail streams against the motion; entries of ended particles leave the list.
void DriftTrail(tsl::Holder& self) {
  const Value hsp = self[v_vel] * f_dcos(self[v_dir]);
  const Value vsp = self[v_vel] * -f_dsin(self[v_dir]);
  for (Value i = 0; i < self[v_particles_n]; ++i) {
    const Value particle = self[v_particles][i];
    if (f_instance_exists(particle)) {
      tsl::With(particle, [&] {
        self[v_x] -= hsp;
        self[v_y] -= vsp;
      });
    } else {
      f_array_delete(self[v_particles], i, 1);
      i -= 1;
      self[v_particles_n] -= 1;
    }
  }
}

// The player's silhouette inside the surface, drawn where the stamp let it through.
void DrawSilhouette(const Value& submarine) {
  tsl::With(par_player, [&] {
    tsl::Holder& self = tsl::Context::Innermost()->Self();
    if (!self[v_do_draw_self]) return;
    if (!f_surface_exists(submarine[v_player_surface]))
      submarine[v_player_surface] = f_surface_create(self[v_sprite_width], self[v_sprite_height]);
    const Value surface = submarine[v_player_surface];
    f_surface_set_target(surface);
    f_draw_clear_alpha(0, 0);
    f_shader_set(sh_mask);
    f_shader_set_uniform_f(f_shader_get_uniform(sh_mask, "u_mask_color"_s),
                           f_colour_get_red(kMaskColour) / 255, f_colour_get_green(kMaskColour) / 255,
                           f_colour_get_blue(kMaskColour) / 255);
    f_draw_sprite_ext(self[v_sprite_index], self[v_image_index], self[v_sprite_xoffset],
                      self[v_sprite_yoffset], self[v_imagexscale] * self[v_springxscale],
                      self[v_imageyscale] * self[v_springyscale], self[v_imageangle], self[v_image_blend], 1);
    f_shader_reset();
    f_surface_reset_target();
    f_draw_surface(surface, self[v_x] - self[v_sprite_xoffset], self[v_y] - self[v_sprite_yoffset]);
  });
}

// draw_particles(x offset, y offset): the trail's live particles around the given origin.
TSL_SCRIPT_IN(game::submarine::object, anon_40_1_40_tsl_Object_par_submarine_Create_0, xoffset, yoffset) {
  for (Value i = 0; i < self[v_particles_n]; ++i) {
    tsl::With(self[v_particles][i], [&] {
      f_draw_sprite_ext(self[v_sprite_index], self[v_image_index], xoffset + self[v_x], yoffset + self[v_y],
                        self[v_image_xscale], self[v_image_yscale], self[v_image_angle], self[v_image_blend],
                        self[v_image_alpha]);
    });
  }
}

// submarine_enter(): the boarding effect: a white flash, a squash, a burst and the boarding sound.
TSL_SCRIPT_IN(game::submarine::object, anon_40_2_40_tsl_Object_par_submarine_Create_0) {
  self[v_delay_white] = kEnterFlash;
  self[v_springxscale] = kEnterSquash;
  self[v_springyscale] = 1 / self[v_springxscale];
  create_part_system(f_lerp(self[v_bbox_left], self[v_bbox_right], 0.5),
                     f_lerp(self[v_bbox_top], self[v_bbox_bottom], 0.5), self[v_depth] - kBurstInFront,
                     ps_submarine_enter);
  play_sound(snd_submarine_enter, kSoundPriority);
}

// A trail particle's step: it lives on across a room change and is drawn by its submarine only.
TSL_SCRIPT_IN(game::submarine::object, anon_40_3_40_tsl_Object_par_submarine_Step_0) {
  self[v_persistent] = true;
  self[v_do_draw_self] = false;
}

TSL_EVENT_IN(game::submarine::object, par_submarine, Create, 0) {
  f_event_inherited();
  self[v_do_draw_self] = true;
  self[v_player_surface] = -1;
  self[v_delay_travel_particles] = 0;
  self[v_vel] = 0;
  self[v_vel_start] = 0;
  self[v_dir] = -1;
  self[v_particles] = tsl::NewArray();
  self[v_particles_n] = 0;
  self[v_submarine_moving_sound] = -1;
  self[v_camera_xoffset] = 0;
  self[v_camera_yoffset] = 0;
  self[v_draw_particles] = tsl::Method(tsl_Script_anon_40_1_40_tsl_Object_par_submarine_Create_0, self);
  self[v_submarine_enter] = tsl::Method(tsl_Script_anon_40_2_40_tsl_Object_par_submarine_Create_0, self);
}

// The trail and the moving sound from this step's motion, after the interactable's step.
TSL_EVENT_IN(game::submarine::object, par_submarine, Step, 0) {
  if (global[v_pause]) {
    self[v_image_speed] = 0;
    return;
  }
  self[v_image_speed] = self[v_imagespeed];
  self[v_depth] = kDepth;
  f_event_inherited();
  if (self[v_vel] > 0) {
    const Value sound = self[v_submarine_moving_sound];
    if (self[v_vel] > kSoundSpeed && (sound == -1 || !f_audio_is_playing(sound)))
      self[v_submarine_moving_sound] = play_sound(snd_submarine_moving, kSoundPriority);
    const Value threshold = kEmissionScale / (self[v_vel] * 2);
    if (self[v_delay_travel_particles] < threshold) {
      self[v_delay_travel_particles] += 1;
    } else {
      EmitTrail(self);
      self[v_delay_travel_particles] = 0;
    }
    DriftTrail(self);
  }
  const Value sound = self[v_submarine_moving_sound];
  if (sound != -1 && f_audio_is_playing(sound)) {
    f_audio_sound_gain(sound, sound_get_volume(self[v_vel] / kFullGainSpeed), 0);
    if (self[v_vel] <= kSoundSpeed) {
      f_audio_stop_sound(sound);
      self[v_submarine_moving_sound] = -1;
    }
  }
}

// The player's silhouette where the hull covers the player in range: the hull's shape stamped into
// the destination alpha, the silhouette blended through it, the alpha restored under the hull.
TSL_EVENT_IN(game::submarine::object, par_submarine, Draw, 73) {
  if (!self[v_do_draw_self] || global[v_in_cutscene] || global[v_dbg_hide_player]) return;
  if (!(self[v_dis] <= self[v_range] && self[v_state] != "travel"_s)) {
    if (f_surface_exists(self[v_player_surface])) f_surface_free(self[v_player_surface]);
    return;
  }
  f_gpu_set_alphatestenable(true);
  f_gpu_set_colorwriteenable(false, false, false, true);
  f_gpu_set_blendenable(false);
  game::hub::Draw(Hull(self, self[v_image_blend], 0.001 + (1 - kMaskStrength)));
  f_gpu_set_blendmode_ext(kBlendInverseDestAlpha, kBlendDestAlpha);
  f_gpu_set_blendenable(true);
  f_gpu_set_colorwriteenable(true, true, true, true);
  DrawSilhouette(self[v_id]);
  f_gpu_set_blendmode_ext(kBlendSourceAlpha, kBlendInverseSourceAlpha);
  f_gpu_set_alphatestenable(false);
  f_gpu_set_blendenable(true);
  f_gpu_set_colorwriteenable(false, false, false, true);
  game::hub::Draw(Hull(self, -1, 1));
  f_gpu_set_colorwriteenable(true, true, true, true);
}

TSL_EVENT_IN(game::submarine::object, par_submarine, CleanUp, 0) {
  if (f_surface_exists(self[v_player_surface])) f_surface_free(self[v_player_surface]);
}

}  // namespace game::submarine::object
