// scr_draw: particle systems the game advances itself (created, registered with the holders
// that the controller's End Step steps once per unpaused step and destroys when their longest
// particle life has run out), and sprites drawn at run time: expanding rings, pies for circular
// meters, and sprites painted by a small off-screen particle simulation.

#include <algorithm>
#include <cmath>
#include <vector>

#include "game/Game_Names.h"
#include "game/objects/Draw_Constants.h"

namespace game::draw {

// sprite_collision_mask's automatic bounding box and its ellipse kind.
constexpr int32_t kBoxAutomatic = 0;
constexpr int32_t kMaskEllipse = 2;
// The ring's hole grows by lerp(t, kRingGoal, kRingEase - kRingSlow * t) each frame; the ring
// ends once t reaches kRingEnd.
constexpr double kRingGoal = 1.1;
constexpr double kRingEase = 0.25;
constexpr double kRingSlow = 0.15;
constexpr double kRingEnd = 0.99;
constexpr double kRingDone = 2;

// One frame of the surface appended to sprite s (made on the first frame, origin at the centre).
void CaptureFrame(Value& r_sprite, const Value& p_surface, const Value& p_w, const Value& p_h) {
  if (r_sprite == -1) {
    r_sprite = f_sprite_create_from_surface(p_surface, 0, 0, p_w, p_h, false, false, p_w / 2, p_h / 2);
  } else {
    f_sprite_add_from_surface(r_sprite, p_surface, 0, 0, p_w, p_h, false, false);
  }
}

// A filled circle that leaves what it covers fully transparent.
void CutCircle(const Value& p_x, const Value& p_y, const Value& p_radius) {
  f_gpu_set_blendmode(kBlendSubtract);
  f_draw_circle(p_x, p_y, p_radius, false);
  f_gpu_set_blendmode(kBlendNormal);
}

// --- The painted sprites' simulation -------------------------------------------------------------
// Simulated steps before the first frame is recorded, the clock's step (milliseconds), the
// sparkle's spawn values and the base shape's frame.
constexpr int32_t kWarmUp = 96;
constexpr double kClockStep = 16.666667;
constexpr double kSparkleAnimation = 0.1;
constexpr double kSparkleSpeed = 1.4;
constexpr double kSparkleSlowing = 0.1;
constexpr double kAnimationShare = 0.2;
constexpr int32_t kBaseShapeFrame = 2;

// A sparkle at the sprite's centre, heading and tinted by the clock.
Value SpawnSparkle(const Value& p_clock) {
  const Value sparkle = f_instance_create_depth(0, 0, 0, o_vfx);
  sparkle[v_sprite_index] = s_hud_title_sparkle;
  sparkle[v_image_index] = f_choose(0);
  sparkle[v_image_alpha] = 0;
  sparkle[v_imagespeed] = kSparkleAnimation;
  sparkle[v_color_offset] = (p_clock / 2) % 256;
  sparkle[v_direction] = (p_clock / 0.5) % 360;
  sparkle[v_speed] = kSparkleSpeed;
  sparkle[v_desacelec] = kSparkleSlowing;
  return sparkle;
}

// One step of a sparkle's own motion (the engine's motion never runs during the painting).
void MoveSparkle(const Value& p_sparkle) {
  tsl::With(p_sparkle, [] {
    tsl::Holder& self = tsl::Context::Innermost()->Self();
    self[v_speed] = f_lerp(self[v_speed], 0, self[v_desacelec]);
    self[v_x] += f_dcos(self[v_direction]) * self[v_speed];
    self[v_y] += -f_dsin(self[v_direction]) * self[v_speed];
    self[v_image_index] += self[v_imagespeed] * kAnimationShare;
  });
}

// How far from its origin a sprite's drawing reaches at scale 1: its corner farthest from the
// origin (a rotation stays within that circle); 0 for no sprite.
Value SpriteReach(const Value& p_sprite) {
  if (!f_sprite_exists(p_sprite)) return 0;
  const Value xoffset = f_sprite_get_xoffset(p_sprite);
  const Value yoffset = f_sprite_get_yoffset(p_sprite);
  const Value across = f_max(xoffset, f_sprite_get_width(p_sprite) - xoffset);
  const Value down = f_max(yoffset, f_sprite_get_height(p_sprite) - yoffset);
  return f_point_distance(0, 0, across, down);
}

// Whether a sparkle's drawing, reaching p_reach from its place at scale 1, lies wholly beyond an
// edge of the p_w x p_h frame, whose centre is the sparkles' spawn point.
bool IsOutsideFrame(const Value& p_sparkle, double p_reach, double p_w, double p_h) {
  const double xscale = Value(p_sparkle[v_image_xscale]).Real();
  const double yscale = Value(p_sparkle[v_image_yscale]).Real();
  const double reach = p_reach * std::max(std::abs(xscale), std::abs(yscale));
  const double x = Value(p_sparkle[v_x]).Real() + p_w / 2;
  const double y = Value(p_sparkle[v_y]).Real() + p_h / 2;
  return x + reach <= 0 || x - reach >= p_w || y + reach <= 0 || y - reach >= p_h;
}

// A sparkle of a painting, with the caller's step and draw methods bound to it once, at its spawn.
struct DrawSparkle {
  Value instance;
  Value step;
  Value draw;
};

// Sparkles destroyed by their step method leave the list, and so do those that can no longer
// show in any frame: a sparkle wholly outside the frame ends, since a step method whose sparkles
// speed up as they go would otherwise keep every sparkle ever spawned alive and drawn.
void DropEnded(std::vector<DrawSparkle>& r_sparkles, const Value& p_w, const Value& p_h) {
  // The sparkles share their sprite: its reach is measured again only when a sparkle's differs.
  bool measured = false;
  double measured_sprite = 0;
  double sprite_reach = 0;
  const double width = p_w.Real();
  const double height = p_h.Real();
  std::erase_if(r_sparkles, [&](const DrawSparkle& p_sparkle) {
    const Value& sparkle = p_sparkle.instance;
    if (!f_instance_exists(sparkle)) return true;
    const Value sprite = sparkle[v_sprite_index];
    if (!measured || sprite.Real() != measured_sprite) {
      measured = true;
      measured_sprite = sprite.Real();
      sprite_reach = SpriteReach(sprite).Real();
    }
    if (!IsOutsideFrame(sparkle, sprite_reach, width, height)) return false;
    f_instance_destroy(sparkle);
    return true;
  });
}

// automanage_part_system(system): the system leaves the engine's particle pass and joins the
// holders with the longest particle life of its emitters as its remaining updates.
TSL_SCRIPT_IN(game::draw, automanage_part_system, system) {
  const Value info = f_part_system_get_info(system);
  const Value emitters = info[v_emitters];
  const int32_t count = f_is_array(emitters) ? f_array_length(emitters).Int() : 0;
  Value longest = 0;
  for (int32_t i = 0; i < count; ++i) longest = f_max(longest, emitters[i][v_parttype][v_life_max]);
  f_part_system_automatic_update(system, false);
  const Value holder = tsl::NewStruct({{v_id, system}, {v_time, longest}});
  f_array_push(global[v_part_system_holders], holder);
  return holder;
}

// create_part_system(x, y, depth, asset): a managed particle system of the asset at (x, y).
TSL_SCRIPT_IN(game::draw, create_part_system, x, y, depth, asset) {
  const Value system = f_part_system_create(asset);
  f_part_system_position(system, x, y);
  f_part_system_depth(system, depth);
  automanage_part_system(system);
  return system;
}

// create_explosion_sprite(radius): a 15-frame expanding ring, (2 radius + 2) pixels square, in
// the draw colour, its mask the ellipse of its bounding box.
TSL_SCRIPT_IN(game::draw, create_explosion_sprite, radius) {
  const Value size = radius * 2 + 2;
  const Value surface = f_surface_create(size, size);
  f_surface_set_target(surface);
  Value sprite = -1;
  Value t = 0;
  while (t <= 1) {
    f_draw_clear_alpha(0, 0);
    f_draw_circle(size / 2, size / 2, radius, false);
    if (t > 0) CutCircle(size / 2, size / 2, radius * t);
    CaptureFrame(sprite, surface, size, size);
    t = f_lerp(t, kRingGoal, kRingEase - kRingSlow * t);
    if (t >= kRingEnd) t = kRingDone;
  }
  f_surface_reset_target();
  f_surface_free(surface);
  f_sprite_collision_mask(sprite, false, kBoxAutomatic, 0, 0, 0, 0, kMaskEllipse, 0);
  return sprite;
}

// create_pie_sprite(radius, inner_radius, steps, start_angle): frame k of `steps` is a white pie
// filled k / steps clockwise from start_angle, with a hole of inner_radius; -1 for no steps.
TSL_SCRIPT_IN(game::draw, create_pie_sprite, radius, inner_radius, steps, start_angle) {
  const Value size = radius * 2 + 2;
  const Value surface = f_surface_create(size, size);
  f_surface_set_target(surface);
  Value sprite = -1;
  for (Value i = 0; i < steps; i += 1) {
    f_draw_clear_alpha(0, 0);
    draw_pie(size / 2, size / 2, i / steps, kWhite, radius, 1, start_angle);
    CutCircle(size / 2 - 1, size / 2 - 1, inner_radius);
    CaptureFrame(sprite, surface, size, size);
  }
  f_surface_reset_target();
  f_surface_free(surface);
  return sprite;
}

// skill_sprite_create(base_colour, particle_step, particle_draw, steps = 216, width = 48,
// height = 48, draw_base = true, spawn_per_step = 1): a sprite painted by sparkles (o_vfx
// instances) that the caller's methods tint and draw; one frame per simulated step after the
// warm-up, so max(0, steps - 96) frames of width x height, origin at the centre (-1 for none).
TSL_SCRIPT_IN(game::draw, skill_sprite_create, base_colour, particle_step, particle_draw, steps, width,
              height, draw_base, spawn_per_step) {
  if (steps.IsUndefined()) steps = 216;
  if (width.IsUndefined()) width = 48;
  if (height.IsUndefined()) height = 48;
  if (draw_base.IsUndefined()) draw_base = true;
  if (spawn_per_step.IsUndefined()) spawn_per_step = 1;
  Value sprite = -1;
  Value clock = 0;
  std::vector<DrawSparkle> sparkles;
  const Value surface = f_surface_create(width, height);
  f_surface_set_target(surface);
  const int32_t count = steps.Int();
  for (int32_t t = 0; t < count; ++t) {
    for (int32_t k = 0; spawn_per_step > k; ++k) {
      const Value sparkle = SpawnSparkle(clock);
      sparkles.push_back({sparkle, f_method(sparkle, particle_step), f_method(sparkle, particle_draw)});
    }
    if (t >= kWarmUp) {
      f_draw_clear_alpha(0, 0);
      if (draw_base) {
        f_gpu_set_colorwriteenable(true, true, true, true);
        f_draw_sprite_ext(s_skill_base_shape, kBaseShapeFrame, width / 2, height / 2, 1, 1, 0, base_colour,
                          1);
        // The sparkles tint the shape: its alpha stays the frame's.
        f_gpu_set_colorwriteenable(true, true, true, false);
      }
      for (const DrawSparkle& sparkle : sparkles) sparkle.draw(width / 2, height / 2);
      CaptureFrame(sprite, surface, width, height);
    }
    for (const DrawSparkle& sparkle : sparkles) {
      sparkle.instance[v_time] = clock;
      MoveSparkle(sparkle.instance);
      sparkle.step();
    }
    DropEnded(sparkles, width, height);
    clock += kClockStep;
  }
  f_gpu_set_colorwriteenable(true, true, true, true);
  f_surface_reset_target();
  f_surface_free(surface);
  // The sparkles served only the painting: none is left behind in the room.
  for (const DrawSparkle& sparkle : sparkles) f_instance_destroy(sparkle.instance);
  return sprite;
}

}  // namespace game::draw

// The asset's top level: the skill screen's sprites not made yet, no managed systems, and the
// functions reachable as global methods.
TSL_GLOBAL_SCRIPT(scr_draw) {
  global[v_skill_bg_rainbow_can_buy] = -1;
  global[v_skill_bg_rainbow_cant_buy] = -1;
  global[v_skill_bg_rainbow_max] = -1;
  global[v_part_system_holders] = tsl::NewArray();
  global[v_part_system_clear_all] = false;
  global[v_automanage_part_system] = tsl::Method(tsl_Script_automanage_part_system, nullptr);
  global[v_create_part_system] = tsl::Method(tsl_Script_create_part_system, nullptr);
  global[v_create_explosion_sprite] = tsl::Method(tsl_Script_create_explosion_sprite, nullptr);
  global[v_create_pie_sprite] = tsl::Method(tsl_Script_create_pie_sprite, nullptr);
  global[v_skill_sprite_create] = tsl::Method(tsl_Script_skill_sprite_create, nullptr);
}
