#pragma once
// Particle types: how a family of particles looks and behaves. A type says what a particle
// draws (one of the 14 built-in shapes or a sprite), the ranges each new particle draws its size,
// speed, direction, angle and life from, the per-step increments and wiggles, gravity, the colour
// and alpha over the particle's life, additive blending, and which type a particle spawns every
// step and when it dies.
//
// Types live in one table of the particle owner (Particle_System.h), addressed by index; scripts
// hold them as references with kRefTagParticleType. A new type takes the lowest free slot; with
// none free the table grows by exactly one slot; it never shrinks while the game runs.
//
// The stepping and drawing read a type every time they touch one of its particles: a change to a
// type reaches live particles at once for what is read per step (increments, wiggles, gravity,
// alphas, step and death spawning, animation flags, blend, shape, sprite, scale) and only new
// particles for what a particle copies at birth (ranges, life, start image, colour mode and
// words).
//
// Every call ignores an index outside the table or an empty slot. No setter checks ranges: a
// minimum above its maximum is stored as given.
//
// Threads: main thread only.

#include <array>
#include <cstdint>

#include "runner/layer/Layer.h"

namespace layer {

inline constexpr uint32_t kRefTagParticleType = 0x4000010;

// The built-in shapes, by index; each is also the name of the embedded image that replaces it.
enum class ParticleShape : int32_t {
  kPixel = 0,
  kDisk = 1,
  kSquare = 2,
  kLine = 3,
  kStar = 4,
  kCircle = 5,
  kRing = 6,
  kSphere = 7,
  kFlare = 8,
  kSpark = 9,
  kExplosion = 10,
  kCloud = 11,
  kSmoke = 12,
  kSnow = 13,
};
inline constexpr int32_t kParticleShapeCount = 14;
// The texture size of a built-in shape; the shapes draw as quads of this size at scale 1.
inline constexpr int32_t kParticleShapeSize = 64;
[[nodiscard]] const char* ParticleShapeName(int32_t p_shape);

// What the colour words of a type mean (colours are BGR words, red lowest).
enum class ParticleColourMode : int32_t {
  kOne = 0,    // word 1 always
  kTwo = 1,    // word 1 at birth blending to word 2 at death
  kThree = 2,  // word 1 at birth, word 2 at mid-life, word 3 at death
  kRgb = 3,    // red, green and blue each drawn at birth from a range (words 1-2, 3-4, 5-6)
  kHsv = 4,    // hue, saturation and value each drawn at birth from a range (0-255 each)
  kMix = 5,    // a random blend of words 1 and 2 drawn at birth
};

struct CParticleType {
  int32_t sprite = -1;  // drawn instead of the shape while it exists
  int32_t frame = 0;
  bool animate = true;
  bool stretch = false;  // the animation spans the whole life
  bool random = false;   // each particle starts at a random image
  int32_t shape = int32_t(ParticleShape::kPixel);
  float size_x_min = 1, size_x_max = 1, size_y_min = 1, size_y_max = 1;
  float size_x_increment = 0, size_y_increment = 0;
  float size_x_wiggle = 0, size_y_wiggle = 0;
  float x_scale = 1, y_scale = 1;
  int32_t life_min = 100, life_max = 100;
  int32_t death_type = 0;
  int32_t death_number = 0;  // negative: one particle with a chance of 1 in -number
  int32_t step_type = 0;
  int32_t step_number = 0;  // likewise
  float speed_min = 0, speed_max = 0, speed_increment = 0, speed_wiggle = 0;
  float direction_min = 0, direction_max = 0, direction_increment = 0, direction_wiggle = 0;
  float gravity_amount = 0;
  float gravity_direction = 270;  // down
  float angle_min = 0, angle_max = 0, angle_increment = 0, angle_wiggle = 0;
  bool angle_relative = false;  // the drawn angle adds the particle's direction
  ParticleColourMode colour_mode = ParticleColourMode::kOne;
  std::array<int32_t, 6> colours{0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0, 0, 0};
  std::array<float, 3> alphas{1, 1, 1};  // at birth, at mid-life, at death
  bool additive = false;
};

// --- The table -------------------------------------------------------------------------------
// The new type's index; it has the defaults above.
int32_t ParticleTypeCreate();
// Back to the defaults, keeping colour words 4-6 and the additive flag.
void ParticleTypeClear(int32_t p_index);
// Empties the slot; particles of the type stay in their emitters (they age and die unseen).
void ParticleTypeDestroy(int32_t p_index);
[[nodiscard]] bool ParticleTypeExists(int32_t p_index);
// The slot count: the bound handle checks use.
[[nodiscard]] int32_t ParticleTypeCount();
// The type in the slot, or null.
[[nodiscard]] CParticleType* ParticleTypeGet(int32_t p_index);
// Frees every type and the table; the ready-made effects build their types again on next use.
void ParticleTypeFreeAll();

// --- Setters, one per part_type_* built-in (each writes only the fields it names) ---------------
// Choosing a shape drops the sprite.
void ParticleTypeSetShape(int32_t p_index, int32_t p_shape);
// The frame is left as it is.
void ParticleTypeSetSprite(int32_t p_index, int32_t p_sprite, bool p_animate, bool p_stretch, bool p_random);
void ParticleTypeSetFrame(int32_t p_index, int32_t p_frame);
// Minimum, maximum, increment and wiggle of one or both axes.
struct ParticleRange {
  float min = 0, max = 0, increment = 0, wiggle = 0;
};
enum class ParticleAxes { kBoth, kX, kY };
void ParticleTypeSetSize(int32_t p_index, ParticleAxes p_axes, const ParticleRange& p_range);
void ParticleTypeSetScale(int32_t p_index, float p_x_scale, float p_y_scale);
void ParticleTypeSetLife(int32_t p_index, int32_t p_min, int32_t p_max);
void ParticleTypeSetStep(int32_t p_index, int32_t p_number, int32_t p_type);
void ParticleTypeSetDeath(int32_t p_index, int32_t p_number, int32_t p_type);
void ParticleTypeSetSpeed(int32_t p_index, const ParticleRange& p_range);
void ParticleTypeSetDirection(int32_t p_index, const ParticleRange& p_range);
void ParticleTypeSetOrientation(int32_t p_index, const ParticleRange& p_range, bool p_relative);
void ParticleTypeSetGravity(int32_t p_index, float p_amount, float p_direction);
// Sets the mode and writes the first p_count words from p_words.
void ParticleTypeSetColours(int32_t p_index, ParticleColourMode p_mode, const int32_t* p_words,
                            int32_t p_count);
// One, two (the middle is their mean) or three stages.
void ParticleTypeSetAlpha1(int32_t p_index, float p_alpha);
void ParticleTypeSetAlpha2(int32_t p_index, float p_start, float p_end);
void ParticleTypeSetAlpha3(int32_t p_index, float p_start, float p_middle, float p_end);
void ParticleTypeSetAdditive(int32_t p_index, bool p_additive);

}  // namespace layer
