// par_bubble_coral: corals that give off bubbles from a few fixed points of their sprite (the
// child's coral_offsets, above the origin, mirrored with the coral), each point at its own random
// period. A release is a particle system of the bubble asset, just behind or in front of the
// coral, advanced by hand once per call of particles_step (so it stands still during a pause
// and runs ahead during a level's fast-forward) and destroyed after 2400 further updates; outside
// the fast-forward a quiet bubble sound plays at the point.
//
// particles_step first ages the live systems, then lets each generator count: a system is first
// updated on the call after the one that made it.

#include <span>

#include "game/Game_Names.h"

namespace game::bubble_coral {

constexpr int32_t kNotStarted = -1;
// The periods a generator draws from (each times kPeriodScale), the point's jitter, the systems'
// depth either side of the coral and their lifetime in updates.
constexpr int32_t kPeriodScale = 4;
constexpr double kJitter = 2;
constexpr int32_t kDepthSide = 10;
constexpr int32_t kLifetime = 2400;
// The bubble sound: priority, pitch variation and volume.
constexpr int32_t kSoundPriority = 3;
constexpr double kSoundPitchVariation = 0.1;
constexpr double kSoundVolume = 0.1;

// The release points of the four coral shapes, relative to the origin; three children share each.
struct Point {
  int32_t x, y;
};
constexpr Point kSmall[] = {{-4, -8}, {3, -10}};
constexpr Point kMedium[] = {{-7, -11}, {3, -16}, {6, -9}};
constexpr Point kTall[] = {{-9, -11}, {-5, -15}, {-4, -19}, {1, -20}, {6, -16}, {10, -11}};
constexpr Point kWide[] = {{-21, -13}, {-19, -6}, {-14, -11}, {-15, -14}, {-17, -17}, {-10, -23}, {-7, -15},
                           {-1, -19},  {5, -22},  {7, -16},   {13, -19},  {14, -11},  {19, -6}};

// A child's Create: its release points, then the parent's.
void Coral(tsl::Holder& self, std::span<const Point> p_points) {
  const Value offsets = tsl::NewArray();
  for (const Point& point : p_points) f_array_push(offsets, tsl::NewStruct({{v_x, point.x}, {v_y, point.y}}));
  self[v_coral_offsets] = offsets;
  f_event_inherited();
}

// Phase A: every live system updated and aged; a spent one destroyed, a vanished one dropped.
void AgeSystems(tsl::Holder& self) {
  for (Value i = 0; i < self[v_bubbles_n]; ++i) {
    const Value entry = self[v_bubbles][i];
    bool exists = bool(f_part_system_exists(entry[v_bubble]));
    if (exists) {
      f_part_system_update(entry[v_bubble]);
      const Value before = entry[v_timer];
      entry[v_timer] = before - 1;
      if (before <= 0) {
        f_part_system_destroy(entry[v_bubble]);
        exists = false;
      }
    }
    if (!exists) {
      f_array_delete(self[v_bubbles], i, 1);
      --i;
      self[v_bubbles_n] -= 1;
    }
  }
}

// One release at (p_x, p_y): a hand-driven bubble system beside the coral.
void Release(tsl::Holder& self, const Value& p_x, const Value& p_y, const Value& p_depth) {
  const Value depth = f_choose(p_depth + kDepthSide, p_depth - kDepthSide);
  const Value system = f_part_system_create(ps_coral_bubbles);
  f_part_system_position(system, p_x, p_y);
  f_part_system_depth(system, depth);
  f_part_system_automatic_update(system, false);
  f_array_push(self[v_bubbles], tsl::NewStruct({{v_bubble, system}, {v_timer, kLifetime}}));
  self[v_bubbles_n] += 1;
}

// particles_step(): phase A, then each generator counts towards its period and releases.
TSL_SCRIPT_IN(game::bubble_coral, anon_40_1_40_tsl_Object_par_bubble_coral_Create_0) {
  AgeSystems(self);
  const Value x = self[v_x];
  const Value y = self[v_y];
  const Value depth = self[v_depth];
  const Value side = f_sign(self[v_image_xscale]);
  for (int32_t j = 0; j < self[v_bubble_generators_n]; ++j) {
    const Value g = self[v_bubble_generators][j];
    const Value jitter = f_choose(-1, 1);
    const Value px = x + side * g[v_xoffset] + jitter * f_random(kJitter);
    const Value py = y + g[v_yoffset];
    if (g[v_timer_bubble] == kNotStarted)
      g[v_timer_bubble] = f_choose(90 * kPeriodScale, 120 * kPeriodScale, 130 * kPeriodScale,
                                   140 * kPeriodScale, 180 * kPeriodScale);
    if (g[v_delay_bubble] == kNotStarted) g[v_delay_bubble] = f_irandom(g[v_timer_bubble]);
    const Value before = g[v_delay_bubble];
    g[v_delay_bubble] = before + 1;
    if (before < g[v_timer_bubble]) continue;
    Release(self, px, py, depth);
    g[v_delay_bubble] = 0;
    g[v_timer_bubble] = kNotStarted;
    if (!global[v_is_simulating])
      play_sound_at(px, py, f_choose(snd_coral_bubble_01, snd_coral_bubble_02), kSoundPriority, undefined,
                    kSoundPitchVariation, undefined, kSoundVolume);
  }
}

TSL_EVENT_IN(game::bubble_coral, par_bubble_coral, Create, 0) {
  self[v_bubbles] = tsl::NewArray();
  self[v_bubbles_n] = 0;
  self[v_bubble_generators] = tsl::NewArray();
  const Value offsets = self[v_coral_offsets];
  self[v_bubble_generators_n] = f_is_array(offsets) ? f_array_length(offsets) : Value(0);
  for (int32_t i = 0; i < self[v_bubble_generators_n]; ++i) {
    const Value offset = offsets[i];
    self[v_bubble_generators][i] = tsl::NewStruct({{v_delay_bubble, kNotStarted},
                                                   {v_timer_bubble, kNotStarted},
                                                   {v_xoffset, offset[v_x]},
                                                   {v_yoffset, offset[v_y]}});
  }
  self[v_particles_step] = tsl::Method(tsl_Script_anon_40_1_40_tsl_Object_par_bubble_coral_Create_0, self);
}

// Step: the particle parent's call of particles_step, unless paused.
TSL_EVENT_IN(game::bubble_coral, par_bubble_coral, Step, 0) {
  if (global[v_pause]) return;
  f_event_inherited();
}

// Clean Up: the systems that still exist go with the coral.
TSL_EVENT_IN(game::bubble_coral, par_bubble_coral, CleanUp, 0) {
  for (Value i = 0; i < self[v_bubbles_n]; ++i) {
    const Value system = self[v_bubbles][i][v_bubble];
    if (!f_part_system_exists(system)) continue;
    f_part_system_destroy(system);
    f_array_delete(self[v_bubbles], i, 1);
    --i;
    self[v_bubbles_n] -= 1;
  }
}

TSL_EVENT_IN(game::bubble_coral, o_coral_bubble_01, Create, 0) {
  Coral(self, kSmall);
}
TSL_EVENT_IN(game::bubble_coral, o_coral_bubble_02, Create, 0) {
  Coral(self, kSmall);
}
TSL_EVENT_IN(game::bubble_coral, o_coral_bubble_03, Create, 0) {
  Coral(self, kSmall);
}
TSL_EVENT_IN(game::bubble_coral, o_coral_bubble_04, Create, 0) {
  Coral(self, kMedium);
}
TSL_EVENT_IN(game::bubble_coral, o_coral_bubble_05, Create, 0) {
  Coral(self, kMedium);
}
TSL_EVENT_IN(game::bubble_coral, o_coral_bubble_06, Create, 0) {
  Coral(self, kMedium);
}
TSL_EVENT_IN(game::bubble_coral, o_coral_bubble_07, Create, 0) {
  Coral(self, kTall);
}
TSL_EVENT_IN(game::bubble_coral, o_coral_bubble_08, Create, 0) {
  Coral(self, kTall);
}
TSL_EVENT_IN(game::bubble_coral, o_coral_bubble_09, Create, 0) {
  Coral(self, kTall);
}
TSL_EVENT_IN(game::bubble_coral, o_coral_bubble_10, Create, 0) {
  Coral(self, kWide);
}
TSL_EVENT_IN(game::bubble_coral, o_coral_bubble_11, Create, 0) {
  Coral(self, kWide);
}
TSL_EVENT_IN(game::bubble_coral, o_coral_bubble_12, Create, 0) {
  Coral(self, kWide);
}

}  // namespace game::bubble_coral
