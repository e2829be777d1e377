#pragma once
// Builders of the particle chunks: emitters ("PSEM") and particle-system assets ("PSYS").
//
// Both chunks: u32 0 (a word readers skip), u32 slot count, one u32 record offset per slot (0 for
// an empty slot), then the records, each at a multiple of 4.
//   emitter (236 bytes): name, enabled, mode, number, relative, delay min, max, unit, interval
//     min, max, unit, distribution, region shape, region centre x, y, width, height, one unused
//     word, then the particle type: sprite, shape, frame, animate, stretch, random, three colour
//     words (alpha in the top byte), additive, life min, max, x and y scale, size x min, max,
//     y min, max, x and y increment, x and y wiggle, speed min, max, increment, wiggle, gravity
//     amount and direction, direction min, max, increment, wiggle, angle min, max, increment,
//     wiggle, angle relative, death type, death number, step type, step number. Numbers that are
//     not counts, flags, indices or colours are floats.
//   system: name, origin x, origin y, draw order (0 oldest first), global space, emitter count,
//     then the emitter indices.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/wad/Wad_Writer.h"

namespace wad {

struct ParticleEmitterDesc {
  std::optional<std::string> name;
  bool enabled = true;
  int32_t mode = 0;  // 0 stream, 1 burst
  float number = 1;
  bool relative = false;
  float delay_min = 0, delay_max = 0;
  int32_t delay_unit = 1;  // 0 seconds, 1 frames
  float interval_min = 0, interval_max = 0;
  int32_t interval_unit = 1;
  int32_t distribution = 0;
  int32_t region_shape = 0;
  float centre_x = 0, centre_y = 0, width = 0, height = 0;
  // The particle type.
  int32_t sprite = -1;
  int32_t shape = 0;
  float frame = 0;
  bool animate = true, stretch = false, random = false;
  std::array<uint32_t, 3> colours{0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
  bool additive = false;
  float life_min = 100, life_max = 100;
  float x_scale = 1, y_scale = 1;
  float size_x_min = 1, size_x_max = 1, size_y_min = 1, size_y_max = 1;
  float size_x_increment = 0, size_y_increment = 0, size_x_wiggle = 0, size_y_wiggle = 0;
  float speed_min = 0, speed_max = 0, speed_increment = 0, speed_wiggle = 0;
  float gravity_amount = 0, gravity_direction = 270;
  float direction_min = 0, direction_max = 0, direction_increment = 0, direction_wiggle = 0;
  float angle_min = 0, angle_max = 0, angle_increment = 0, angle_wiggle = 0;
  bool angle_relative = false;
  int32_t death_type = 0, death_number = 0, step_type = 0, step_number = 0;
};

struct ParticleSystemDesc {
  std::optional<std::string> name;
  int32_t origin_x = 0, origin_y = 0;
  int32_t draw_order = 0;
  bool global_space = false;
  std::vector<int32_t> emitters;  // indices of the emitter chunk's slots
};

void AddParticleEmitters(WadWriter& p_writer, const std::vector<std::optional<ParticleEmitterDesc>>& p_slots);
void AddParticleSystems(WadWriter& p_writer, const std::vector<std::optional<ParticleSystemDesc>>& p_slots);

}  // namespace wad
