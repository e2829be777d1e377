// Spawning particles: at a point, inside an emitter's region, into a system's first emitter, and
// as the burst of a particle-system asset.
//
// The order of the random draws is part of the behaviour (the same seed gives the same
// particles): a new particle draws its speed, direction, angle and life, its birth colour, one
// size factor, its start image when random, then its wiggle seed.
#include <algorithm>
#include <cmath>
#include <limits>

#include "runner/graphics/Graphics_Host.h"
#include "runner/layer/Particle_Assets.h"
#include "runner/layer/Particle_Sim.h"
#include "runner/layer/Particle_State.h"

namespace layer {

namespace {

constexpr float kRadiansToDegrees = 57.295776f;
constexpr double kRelativeNumberScale = 0.00003;  // particles per unit of region area and number
constexpr int32_t kRandomImages = 10000;
constexpr int32_t kSeedRange = 100000;
constexpr double kGaussianSpan = 6;  // the gaussian samples x from [-3, 3)
constexpr double kSixth = 0.16666667;

// a + a random part of (b - a) when b > a; otherwise a, and nothing is drawn.
double Uniform(double p_a, double p_b) {
  return p_b > p_a ? p_a + world::RandomReal(1) * (p_b - p_a) : p_a;
}

// The whole part of p_value within the int32 range (0 for NaN).
int32_t SpawnWholePart(double p_value) {
  if (!(p_value == p_value)) return 0;
  return int32_t(std::clamp(std::trunc(p_value), double(std::numeric_limits<int32_t>::min()),
                            double(std::numeric_limits<int32_t>::max())));
}

CParticleEmitter* AnySpawnSlot(CParticleSystem& p_system, int32_t p_emitter) {
  if (p_emitter < 0 || size_t(p_emitter) >= p_system.emitters.size()) return nullptr;
  return p_system.emitters[size_t(p_emitter)].get();
}

// Room for p_count more particles: the array grows to count + p_count + 100 when they do not fit.
void Reserve(CParticleEmitter& r_emitter, int32_t p_count) {
  const int64_t needed = int64_t(r_emitter.count) + p_count;
  if (needed >= int64_t(r_emitter.particles.size())) r_emitter.particles.resize(size_t(needed + 100));
}

uint32_t BirthColour(const CParticle& p_particle) {
  const std::array<int32_t, 6>& words = p_particle.colours;
  switch (ParticleColourMode(p_particle.colour_mode)) {
    case ParticleColourMode::kOne:
    case ParticleColourMode::kTwo:
    case ParticleColourMode::kThree:
      return uint32_t(words[0]);
    case ParticleColourMode::kRgb: {
      const int32_t red = SpawnWholePart(Uniform(words[0], words[1]));
      const int32_t green = SpawnWholePart(Uniform(words[2], words[3]));
      const int32_t blue = SpawnWholePart(Uniform(words[4], words[5]));
      return graphics::PackColourRGB(red, green, blue);
    }
    case ParticleColourMode::kHsv: {
      const float hue = float(SpawnWholePart(Uniform(words[0], words[1])));
      const float saturation = float(SpawnWholePart(Uniform(words[2], words[3])));
      const float value = float(SpawnWholePart(Uniform(words[4], words[5])));
      return graphics::HSVToColour(graphics::ClampHSV({hue, saturation, value}));
    }
    case ParticleColourMode::kMix:
      return graphics::MergeColour(uint32_t(words[0]), uint32_t(words[1]), float(world::RandomReal(1)));
  }
  return p_particle.colour;
}

// Fills the particle at the end of the live ones (room reserved) and counts it.
void SpawnOne(const CParticleSystem& p_system, CParticleEmitter& r_emitter, float p_x, float p_y,
              int32_t p_type_index, const CParticleType& p_type) {
  CParticle& particle = r_emitter.particles[size_t(r_emitter.count)];
  particle.x = particle.x_previous = p_x;
  particle.y = particle.y_previous = p_y;
  particle.alive = true;
  particle.type = p_type_index;
  particle.speed = float(Uniform(p_type.speed_min, p_type.speed_max));
  particle.direction = float(Uniform(p_type.direction_min, p_type.direction_max));
  particle.angle = float(Uniform(p_type.angle_min, p_type.angle_max));
  particle.life = SpawnWholePart(Uniform(float(p_type.life_min), float(p_type.life_max)));
  particle.age = 0;
  particle.colour_mode = int32_t(p_type.colour_mode);
  particle.colours = p_type.colours;
  particle.colour = BirthColour(particle);
  particle.alpha = p_type.alphas[0];
  const double t = world::RandomReal(1);
  particle.x_size = float(p_type.size_x_min + t * (p_type.size_x_max - p_type.size_x_min));
  particle.y_size = float(p_type.size_y_min + t * (p_type.size_y_max - p_type.size_y_min));
  particle.start_image = p_type.random ? world::RandomInt(kRandomImages) : p_type.frame;
  particle.image = float(particle.start_image);
  if (p_system.global_space) {
    const auto& m = p_system.transform.m;
    particle.direction += std::atan2(m[4], m[0]) * kRadiansToDegrees;
  }
  particle.seed = world::RandomInt(kSeedRange);
  ++r_emitter.count;
}

// A coordinate of a region as a fraction drawn from [p_a, p_b) by the distribution.
double Sample(double p_a, double p_b, int32_t p_distribution) {
  const double range = p_b - p_a;
  if (range <= 0) return p_a;
  const auto distribution = RegionDistribution(p_distribution);
  if (distribution != RegionDistribution::kGaussian && distribution != RegionDistribution::kInverseGaussian)
    return p_a + world::RandomReal(1) * range;
  float x = 0;
  do {
    x = float((world::RandomReal(1) - 0.5) * kGaussianSpan);
  } while (!(world::RandomReal(1) < std::exp(-double(x) * x / 2)));
  // The gaussian bunches around the middle; the inverse one, shifted by half, towards both ends.
  const double c =
      distribution == RegionDistribution::kGaussian ? x + kGaussianSpan / 2 : (x < 0 ? x + kGaussianSpan : x);
  return c * kSixth * range + p_a;
}

// A point of the unit square accepted by the shape (ellipse and diamond draw again until one is).
void RegionPoint(int32_t p_shape, int32_t p_distribution, double* out_u, double* out_v) {
  const auto shape = RegionShape(p_shape);
  for (;;) {
    double u = Sample(0, 1, p_distribution);
    double v = Sample(0, 1, p_distribution);
    if (RegionDistribution(p_distribution) == RegionDistribution::kInverseGaussian &&
        shape != RegionShape::kLine) {
      if (world::RandomReal(1) < 0.5)
        u = world::RandomReal(1);
      else
        v = world::RandomReal(1);
    }
    const bool accepted = shape == RegionShape::kEllipse
                              ? (u - 0.5) * (u - 0.5) + (v - 0.5) * (v - 0.5) <= 0.25
                          : shape == RegionShape::kDiamond ? std::fabs(u - 0.5) + std::fabs(v - 0.5) <= 0.5
                                                           : true;
    if (!accepted) continue;
    *out_u = u;
    *out_v = v;
    return;
  }
}

// How many particles an emission of p_number makes: a negative number is a chance of one in its
// whole part, and a fraction left over adds one more with that probability.
int32_t EmissionCount(float p_number) {
  if (p_number < 0) {
    // A chance between -1 and 0 has no whole part; it is taken as a certainty.
    const int32_t bound = std::max(SpawnWholePart(-double(p_number)), 1);
    if (world::RandomInt(bound) != 0) return 0;
    p_number = 1;
  }
  int32_t count = SpawnWholePart(p_number);
  const double fraction = double(p_number) - double(count);
  if (fraction > 0 && world::RandomReal(1) <= fraction) ++count;
  return count;
}

}  // namespace

void ParticleSpawnAt(int32_t p_system, int32_t p_emitter, float p_x, float p_y, int32_t p_type,
                     int32_t p_count, bool p_use_colour, uint32_t p_colour) {
  CParticleSystem* system = ParticleSystemGet(p_system);
  CParticleEmitter* emitter = system ? AnySpawnSlot(*system, p_emitter) : nullptr;
  if (!emitter || p_count <= 0) return;
  Reserve(*emitter, p_count);
  for (int32_t i = 0; i < p_count; ++i) {
    const CParticleType* type = ParticleTypeGet(p_type);
    if (!type) return;
    SpawnOne(*system, *emitter, p_x, p_y, p_type, *type);
    if (!p_use_colour) continue;
    CParticle& particle = emitter->particles[size_t(emitter->count - 1)];
    particle.colour_mode = int32_t(ParticleColourMode::kOne);
    particle.colours[0] = int32_t(p_colour);
    particle.colour = p_colour;
  }
}

void ParticleEmitterSpawnInRegion(int32_t p_system, int32_t p_emitter, float p_corner_x, float p_corner_y,
                                  float p_width, float p_height, int32_t p_shape, int32_t p_distribution,
                                  int32_t p_type, float p_number) {
  CParticleSystem* system = ParticleSystemGet(p_system);
  CParticleEmitter* emitter = system ? AnySpawnSlot(*system, p_emitter) : nullptr;
  if (!emitter) return;
  if (emitter->relative) p_number = float(double(p_width) * p_height * p_number * kRelativeNumberScale);
  const int32_t count = EmissionCount(p_number);
  if (count <= 0) return;
  Reserve(*emitter, count);
  float corner_x = p_corner_x, corner_y = p_corner_y;
  float edge1_x = p_width, edge1_y = 0, edge2_x = 0, edge2_y = p_height;
  if (system->global_space) {
    const auto& m = system->transform.m;
    const float x = corner_x + system->x, y = corner_y + system->y;
    corner_x = x * m[0] + y * m[4] + m[12];
    corner_y = x * m[1] + y * m[5] + m[13];
    edge1_x = p_width * m[0];
    edge1_y = p_width * m[1];
    edge2_x = p_height * m[4];
    edge2_y = p_height * m[5];
  }
  const bool line = RegionShape(p_shape) == RegionShape::kLine;
  for (int32_t i = 0; i < count; ++i) {
    double u = 0, v = 0;
    RegionPoint(p_shape, p_distribution, &u, &v);
    if (line) v = u;  // along the diagonal
    const float x = corner_x + float(u) * edge1_x + float(v) * edge2_x;
    const float y = corner_y + float(u) * edge1_y + float(v) * edge2_y;
    const CParticleType* type = ParticleTypeGet(p_type);
    if (!type) return;
    SpawnOne(*system, *emitter, x, y, p_type, *type);
  }
}

void ParticlesCreate(int32_t p_system, float p_x, float p_y, int32_t p_type, int32_t p_number,
                     bool p_use_colour, uint32_t p_colour) {
  CParticleSystem* system = ParticleSystemGet(p_system);
  if (!system) {
    script::DebugConsolePrintf("part_particles_create :: particle system does not exist!\n");
    return;
  }
  if (!ParticleTypeGet(p_type)) {
    script::DebugConsolePrintf("part_particles_create :: particle type does not exist!\n");
    return;
  }
  int32_t target = -1;
  for (size_t i = 0; i < system->emitters.size() && target < 0; ++i)
    if (system->emitters[i]->enabled && system->emitters[i]->exists) target = int32_t(i);
  if (target < 0) target = ParticleEmitterCreate(p_system);
  ParticleSpawnAt(p_system, target, p_x, p_y, p_type, p_number, p_use_colour, p_colour);
}

void ParticlesBurstAsset(int32_t p_system, float p_x, float p_y, int32_t p_asset) {
  CParticleSystem* system = ParticleSystemGet(p_system);
  if (!system) {
    script::DebugConsolePrintf("part_particles_burst :: particle system does not exist!\n");
    return;
  }
  const AssetTables& assets = Particles::State().assets;
  if (!ParticleSystemAssetExists(p_asset)) {
    script::DebugConsolePrintf("part_particles_burst :: particle system asset does not exist!\n");
    return;
  }
  const ParticleSystemAsset& asset = *assets.systems[size_t(p_asset)];
  std::vector<int32_t> receivers;
  for (size_t i = 0; i < system->emitters.size(); ++i)
    if (system->emitters[i]->enabled && system->emitters[i]->exists) receivers.push_back(int32_t(i));
  while (receivers.size() < asset.emitters.size()) receivers.push_back(ParticleEmitterCreate(p_system));
  // The asset's emitters from the last to the first, as a system made from the asset orders them.
  for (size_t k = 0; k < asset.emitters.size(); ++k) {
    const int32_t source = asset.emitters[asset.emitters.size() - 1 - k];
    if (source < 0 || size_t(source) >= assets.emitters.size() || !assets.emitters[size_t(source)]) continue;
    const EmitterSettings& from = assets.emitters[size_t(source)]->settings;
    if (!from.enabled) continue;
    ParticleEmitterSpawnInRegion(p_system, receivers[k], from.x_min + p_x, from.y_min + p_y,
                                 from.x_max - from.x_min, from.y_max - from.y_min, from.shape,
                                 from.distribution, from.type, from.number);
  }
}

}  // namespace layer
