// Particle types: the type table and the setters of the part_type_* built-ins.
#include "runner/layer/Particle_Types.h"

#include <algorithm>
#include <memory>

#include "runner/layer/Particle_State.h"

namespace layer {

namespace {

// Indexed by the ParticleShape value, so the order must match the enum: kStar is 4 and entry 4 is
// "pt_shape_star". A name too many fails to compile, but a name too few leaves a null pointer at
// the end.
constexpr const char* kShapeNames[kParticleShapeCount] = {
    "pt_shape_pixel",     "pt_shape_disk",  "pt_shape_square", "pt_shape_line",  "pt_shape_star",
    "pt_shape_circle",    "pt_shape_ring",  "pt_shape_sphere", "pt_shape_flare", "pt_shape_spark",
    "pt_shape_explosion", "pt_shape_cloud", "pt_shape_smoke",  "pt_shape_snow"};

// Goes through the particle owner on each call, so no reference to the table is kept between
// calls.
SlotTable<CParticleType>& Types() {
  return Particles::State().types;
}

// p_write(type) on the type in the slot; nothing for a bad index or an empty slot.
template <typename Write>
void WithType(int32_t p_index, Write&& p_write) {
  // One lookup guards every setter below. The write works on the stored type itself, not on a
  // copy, which is how a change can reach particles already alive.
  if (CParticleType* type = Types().Get(p_index)) p_write(*type);
}

// Writes a range into the four fields of one setting.
void StoreRange(const ParticleRange& p_range, float& r_min, float& r_max, float& r_increment,
                float& r_wiggle) {
  // The four targets are plain float references, so a call that passes them in the wrong order
  // still compiles. Keep to minimum, maximum, increment, wiggle.
  r_min = p_range.min;
  r_max = p_range.max;
  r_increment = p_range.increment;
  r_wiggle = p_range.wiggle;
}

}  // namespace

const char* ParticleShapeName(int32_t p_shape) {
  // Out-of-range shapes, such as -1 or 14, give an empty string rather than null, so the result
  // can be used without a test. This matters because ParticleTypeSetShape stores any number it is
  // given.
  return p_shape >= 0 && p_shape < kParticleShapeCount ? kShapeNames[p_shape] : "";
}

int32_t ParticleTypeCreate() {
  // The table takes ownership of the new type; callers are left with its index.
  return Types().Add(std::make_unique<CParticleType>());
}

void ParticleTypeClear(int32_t p_index) {
  // What survives is copied out first, because assigning a fresh CParticleType overwrites every
  // field. Words 1-3 (entries 0-2) go back to white, while entries 3-5 are copied back over the
  // default zeros.
  WithType(p_index, [](CParticleType& r_type) {
    // Colour words 4-6 and the blend keep their values.
    const std::array<int32_t, 6> kept_colours = r_type.colours;
    const bool kept_additive = r_type.additive;
    r_type = CParticleType{};
    std::copy(kept_colours.begin() + 3, kept_colours.end(), r_type.colours.begin() + 3);
    r_type.additive = kept_additive;
  });
}

void ParticleTypeDestroy(int32_t p_index) {
  // A freed slot can be taken by a later ParticleTypeCreate, so an old index may come to name a
  // different type.
  Types().Remove(p_index);
}

bool ParticleTypeExists(int32_t p_index) {
  // The owner's existence is tested first, so asking about a type does not reach
  // Particles::State() when there is no owner.
  return Particles::Exists() && Types().Get(p_index) != nullptr;
}

int32_t ParticleTypeCount() {
  return Types().Count();
}

CParticleType* ParticleTypeGet(int32_t p_index) {
  return Types().Get(p_index);
}

void ParticleTypeCounts(int32_t* out_live, int32_t* out_highest, int32_t* out_slots) {
  Types().Counts(out_live, out_highest, out_slots);
}

void ParticleTypeFreeAll() {
  ParticleState& state = Particles::State();
  state.types.Clear();
  // Must go with the clearing: the effects' types were in this table too, and with the flag still
  // set they would be taken as made.
  state.effects.types_made = false;
}

// ---------------------------------------------------------------------------------------------
// Setters
// ---------------------------------------------------------------------------------------------

void ParticleTypeSetShape(int32_t p_index, int32_t p_shape) {
  WithType(p_index, [&](CParticleType& r_type) {
    r_type.shape = p_shape;
    // A sprite is drawn in preference to the shape, so a sprite left in place would hide the new
    // shape.
    r_type.sprite = -1;
  });
}

void ParticleTypeSetSprite(int32_t p_index, int32_t p_sprite, bool p_animate, bool p_stretch, bool p_random) {
  WithType(p_index, [&](CParticleType& r_type) {
    r_type.sprite = p_sprite;
    r_type.animate = p_animate;
    r_type.stretch = p_stretch;
    r_type.random = p_random;
  });
}

void ParticleTypeSetFrame(int32_t p_index, int32_t p_frame) {
  WithType(p_index, [&](CParticleType& r_type) { r_type.frame = p_frame; });
}

void ParticleTypeSetSize(int32_t p_index, ParticleAxes p_axes, const ParticleRange& p_range) {
  WithType(p_index, [&](CParticleType& r_type) {
    // Each test excludes the other axis, so kBoth passes both and stores the same range twice,
    // while kX passes only this one and leaves the y fields alone.
    if (p_axes != ParticleAxes::kY)
      StoreRange(p_range, r_type.size_x_min, r_type.size_x_max, r_type.size_x_increment,
                 r_type.size_x_wiggle);
    if (p_axes != ParticleAxes::kX)
      StoreRange(p_range, r_type.size_y_min, r_type.size_y_max, r_type.size_y_increment,
                 r_type.size_y_wiggle);
  });
}

void ParticleTypeSetScale(int32_t p_index, float p_x_scale, float p_y_scale) {
  WithType(p_index, [&](CParticleType& r_type) {
    r_type.x_scale = p_x_scale;
    r_type.y_scale = p_y_scale;
  });
}

void ParticleTypeSetLife(int32_t p_index, int32_t p_min, int32_t p_max) {
  WithType(p_index, [&](CParticleType& r_type) {
    r_type.life_min = p_min;
    r_type.life_max = p_max;
  });
}

void ParticleTypeSetStep(int32_t p_index, int32_t p_number, int32_t p_type) {
  WithType(p_index, [&](CParticleType& r_type) {
    // The number is stored with its sign, since a negative one is a chance: -4 means one particle
    // with a chance of 1 in 4.
    r_type.step_number = p_number;
    r_type.step_type = p_type;
  });
}

void ParticleTypeSetDeath(int32_t p_index, int32_t p_number, int32_t p_type) {
  WithType(p_index, [&](CParticleType& r_type) {
    r_type.death_number = p_number;
    r_type.death_type = p_type;
  });
}

void ParticleTypeSetSpeed(int32_t p_index, const ParticleRange& p_range) {
  WithType(p_index, [&](CParticleType& r_type) {
    StoreRange(p_range, r_type.speed_min, r_type.speed_max, r_type.speed_increment, r_type.speed_wiggle);
  });
}

void ParticleTypeSetDirection(int32_t p_index, const ParticleRange& p_range) {
  WithType(p_index, [&](CParticleType& r_type) {
    StoreRange(p_range, r_type.direction_min, r_type.direction_max, r_type.direction_increment,
               r_type.direction_wiggle);
  });
}

void ParticleTypeSetOrientation(int32_t p_index, const ParticleRange& p_range, bool p_relative) {
  WithType(p_index, [&](CParticleType& r_type) {
    StoreRange(p_range, r_type.angle_min, r_type.angle_max, r_type.angle_increment, r_type.angle_wiggle);
    r_type.angle_relative = p_relative;
  });
}

void ParticleTypeSetGravity(int32_t p_index, float p_amount, float p_direction) {
  WithType(p_index, [&](CParticleType& r_type) {
    r_type.gravity_amount = p_amount;
    r_type.gravity_direction = p_direction;
  });
}

void ParticleTypeSetColours(int32_t p_index, ParticleColourMode p_mode, const int32_t* p_words,
                            int32_t p_count) {
  WithType(p_index, [&](CParticleType& r_type) {
    r_type.colour_mode = p_mode;
    // The clamp keeps the copy inside the six words: a count of 8 writes 6 and a count of -1
    // writes none. Words past the count keep their old values, so a one-colour call leaves words
    // 2-6 as they were.
    std::copy_n(p_words, std::clamp(p_count, 0, int32_t(r_type.colours.size())), r_type.colours.begin());
  });
}

void ParticleTypeSetAlpha1(int32_t p_index, float p_alpha) {
  ParticleTypeSetAlpha3(p_index, p_alpha, p_alpha, p_alpha);
}

void ParticleTypeSetAlpha2(int32_t p_index, float p_start, float p_end) {
  // The mean keeps the fade a straight line through mid-life: 1 to 0 stores 1, 0.5, 0.
  ParticleTypeSetAlpha3(p_index, p_start, (p_start + p_end) / 2, p_end);
}

void ParticleTypeSetAlpha3(int32_t p_index, float p_start, float p_middle, float p_end) {
  WithType(p_index, [&](CParticleType& r_type) { r_type.alphas = {p_start, p_middle, p_end}; });
}

void ParticleTypeSetAdditive(int32_t p_index, bool p_additive) {
  WithType(p_index, [&](CParticleType& r_type) { r_type.additive = p_additive; });
}

}  // namespace layer
