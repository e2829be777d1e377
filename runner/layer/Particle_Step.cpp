// One step of a particle system: for each enabled emitter that exists or drains, the life pass
// (ageing, death and step spawning, removal of the dead), the motion pass, the appearance pass
// and the emitter's timers, in that order. Particles of an emptied type slot age and die but do
// not move, change or spawn.
#include <algorithm>
#include <cmath>

#include "runner/host/Host.h"
#include "runner/layer/Particle_Sim.h"
#include "runner/layer/Particle_State.h"
#include "runner/sprite/Sprite.h"
#include "runner/sprite/Sprite_Skeleton_Data.h"

namespace layer {

namespace {

constexpr float kStepDegreesToRadians = 0.017453292f;
constexpr float kStepRadiansToDegrees = 57.295776f;
constexpr float kStepFullTurn = 360;

// Moves the live particles up over the dead ones, in their order, when the life pass ends (also
// when a script error leaves it early, so that no dead particle stays counted).
class CompactOnExit {
 public:
  explicit CompactOnExit(CParticleEmitter& p_emitter) : m_emitter(p_emitter) {}
  ~CompactOnExit() {
    int32_t kept = 0;
    for (int32_t i = 0; i < m_emitter.count; ++i) {
      if (!m_emitter.particles[size_t(i)].alive) continue;
      if (kept != i) m_emitter.particles[size_t(kept)] = m_emitter.particles[size_t(i)];
      ++kept;
    }
    m_emitter.count = kept;
  }
  CompactOnExit(const CompactOnExit&) = delete;
  CompactOnExit& operator=(const CompactOnExit&) = delete;

 private:
  CParticleEmitter& m_emitter;
};

// How many particles a step or death number spawns: a negative number is one particle with a
// chance of 1 in -number.
int32_t ChildCount(int32_t p_number) {
  if (p_number >= 0) return p_number;
  return int32_t(world::RandomReal(1) * -double(p_number)) == 0 ? 1 : 0;
}

// Spawns up to p_count particles of p_type at the particle's place, within the pass's budget.
void SpawnChildren(int32_t p_system, int32_t p_emitter, float p_x, float p_y, int32_t p_type,
                   int32_t p_count) {
  int32_t& budget = Particles::State().spawn_budget;
  const int32_t count = std::min(p_count, budget);
  if (count <= 0) return;
  budget -= count;
  ParticleSpawnAt(p_system, p_emitter, p_x, p_y, p_type, count, false, 0);
}

void LifePass(int32_t p_system, int32_t p_emitter_index, CParticleEmitter& r_emitter) {
  CompactOnExit compact(r_emitter);
  Particles::State().spawn_budget = kMaxSpawnsPerLifePass;
  // Particles spawned during the pass join its end and are aged in it too.
  for (int32_t i = 0; i < r_emitter.count; ++i) {
    CParticle* particle = &r_emitter.particles[size_t(i)];
    ++particle->age;
    const CParticleType* type = ParticleTypeGet(particle->type);
    if (particle->age >= particle->life) {
      particle->alive = false;
      if (type)
        SpawnChildren(p_system, p_emitter_index, particle->x, particle->y, type->death_type,
                      ChildCount(type->death_number));
      particle = &r_emitter.particles[size_t(i)];  // spawning may have moved the array
    }
    if (!particle->alive || !type || type->step_number == 0) continue;
    const int32_t count = ChildCount(type->step_number);
    if (count == 0) continue;
    if (type->step_type == particle->type) {
      script::ReportRuntimeError("Error: a particle cannot spawn another of the same type");
      continue;
    }
    SpawnChildren(p_system, p_emitter_index, particle->x, particle->y, type->step_type, count);
  }
}

// The direction and speed after gravity pulls for a step (the direction brought into 0..360).
void ApplyGravity(CParticle& r_particle, const CParticleType& p_type) {
  const float g = p_type.gravity_amount;
  const float direction = r_particle.direction * kStepDegreesToRadians;
  const float gravity = p_type.gravity_direction * kStepDegreesToRadians;
  const float vx = r_particle.speed * std::cos(direction) + g * std::cos(gravity);
  const float vy = -r_particle.speed * std::sin(direction) - g * std::sin(gravity);  // y grows downwards
  if (vx != 0) {
    const float a = std::atan2(vy, vx) * kStepRadiansToDegrees;
    r_particle.direction = a <= 0 ? -a : kStepFullTurn - a;
  } else if (vy > 0) {
    r_particle.direction = 270;
  } else if (vy < 0) {
    r_particle.direction = 90;
  }
  r_particle.direction -= std::floor(r_particle.direction / kStepFullTurn) * kStepFullTurn;
  r_particle.speed = std::sqrt(vx * vx + vy * vy);
}

void Move(CParticle& r_particle, const CParticleType& p_type) {
  r_particle.x_previous = r_particle.x;
  r_particle.y_previous = r_particle.y;
  r_particle.speed += p_type.speed_increment;
  if (r_particle.speed < 0) r_particle.speed = 0;
  r_particle.direction += p_type.direction_increment;
  r_particle.angle += p_type.angle_increment;
  if (p_type.gravity_amount != 0) ApplyGravity(r_particle, p_type);
  // The wiggles move the particle without changing its stored direction and speed.
  constexpr int32_t kDirectionPeriod = 24, kSpeedPeriod = 20;
  // (A wave times a wiggle of 0 adds nothing, so the wave is skipped: it divides.)
  float direction = r_particle.direction, speed = r_particle.speed;
  if (p_type.direction_wiggle != 0)
    direction +=
        TriangleWaveOf(r_particle.age + 3 * r_particle.seed, kDirectionPeriod) * p_type.direction_wiggle;
  if (p_type.speed_wiggle != 0)
    speed += TriangleWaveOf(r_particle.age + 4 * r_particle.seed, kSpeedPeriod) * p_type.speed_wiggle;
  direction *= kStepDegreesToRadians;
  if (direction != r_particle.trig_direction) {
    r_particle.trig_direction = direction;
    r_particle.trig_cos = std::cos(direction);
    r_particle.trig_sin = std::sin(direction);
  }
  r_particle.x += r_particle.trig_cos * speed;
  r_particle.y -= r_particle.trig_sin * speed;
}

uint32_t ColourOverLife(const CParticle& p_particle) {
  const auto mode = ParticleColourMode(p_particle.colour_mode);
  const bool by_words = mode == ParticleColourMode::kOne || mode == ParticleColourMode::kTwo ||
                        mode == ParticleColourMode::kThree;
  if (!by_words) return p_particle.colour;  // drawn at birth and kept
  const auto word = [&](int p_index) { return uint32_t(p_particle.colours[size_t(p_index)]); };
  if (p_particle.age <= 0 || p_particle.life <= 0 || mode == ParticleColourMode::kOne) return word(0);
  const float age = float(p_particle.age), life = float(p_particle.life);
  if (mode == ParticleColourMode::kTwo)
    return graphics::MergeColour(word(0), word(1), std::min(1.0f, age / life));
  const float t = std::min(2.0f, 2 * age / life);
  return t < 1 ? graphics::MergeColour(word(0), word(1), t) : graphics::MergeColour(word(1), word(2), t - 1);
}

float AlphaOverLife(const CParticle& p_particle, const CParticleType& p_type) {
  const float t = p_particle.life <= 0 ? 1.0f : 2 * float(p_particle.age) / float(p_particle.life);
  if (t < 1) return (1 - t) * p_type.alphas[0] + t * p_type.alphas[1];
  return (t - 1) * p_type.alphas[2] + (2 - t) * p_type.alphas[1];
}

// A skeleton sprite's image counts seconds of its first animation (drawing turns them into the
// sprite's frames); any other sprite's counts its frames.
void AdvanceImage(CParticle& r_particle, const CParticleType& p_type) {
  if (p_type.sprite < 0) return;  // a shape
  const sprite::CSprite* sprite = sprite::FindSpriteByIndex(p_type.sprite);
  if (!sprite || sprite->frame_count < 1) return;
  const bool skeleton = sprite->kind == sprite::SpriteKind::Skeleton;
  if (!p_type.animate) {
    r_particle.image = float(r_particle.start_image);
  } else if (p_type.stretch) {
    const float frames = !skeleton          ? float(sprite->frame_count)
                         : sprite->skeleton ? sprite->skeleton->FirstAnimationDuration()
                                            : 0.0f;
    if (r_particle.life > 0)
      r_particle.image =
          float(r_particle.age) * frames / float(r_particle.life) + float(r_particle.start_image);
  } else {
    const double rate = skeleton ? host::GetFrameClock().GetFPS() : 0;
    r_particle.image += rate > 0 ? float(1 / rate) : 1.0f;
  }
}

void Appear(CParticle& r_particle, const CParticleType& p_type) {
  r_particle.x_size = std::max(0.0f, r_particle.x_size + p_type.size_x_increment);
  r_particle.y_size = std::max(0.0f, r_particle.y_size + p_type.size_y_increment);
  r_particle.colour = ColourOverLife(r_particle);
  r_particle.alpha = AlphaOverLife(r_particle, p_type);
  AdvanceImage(r_particle, p_type);
}

// The motion pass and the appearance pass in one walk: neither draws random numbers nor looks at
// another particle, so each particle may take both at once. Runs of one type look it up once.
void MotionAndAppearancePass(CParticleEmitter& r_emitter) {
  int32_t type_index = -1;
  const CParticleType* type = nullptr;
  for (int32_t i = 0; i < r_emitter.count; ++i) {
    CParticle& particle = r_emitter.particles[size_t(i)];
    if (particle.type != type_index) {
      type_index = particle.type;
      type = ParticleTypeGet(type_index);
    }
    if (!type) continue;
    Move(particle, *type);
    Appear(particle, *type);
  }
}

}  // namespace

void ParticleSystemUpdate(int32_t p_system) {
  CParticleSystem* system = ParticleSystemGet(p_system);
  if (!system) return;
  for (size_t i = 0; i < system->emitters.size(); ++i) {
    CParticleEmitter& emitter = *system->emitters[i];
    if (!emitter.enabled || !(emitter.exists || emitter.draining)) continue;
    LifePass(p_system, int32_t(i), emitter);
    MotionAndAppearancePass(emitter);
    ParticleEmitterTimingStep(p_system, emitter, int32_t(i));
  }
}

void ParticleSystemsUpdateAll() {
  for (int32_t i = 0; i < ParticleSystemSlotCount(); ++i) {
    const CParticleSystem* system = ParticleSystemGet(i);
    if (system && system->automatic_update) ParticleSystemUpdate(i);
  }
}

int32_t ParticleSystemCountParticles(int32_t p_system) {
  const CParticleSystem* system = ParticleSystemGet(p_system);
  if (!system) return 0;
  int32_t total = 0;
  for (const auto& emitter : system->emitters) total += emitter->count;
  return total;
}

void ParticleSystemClearParticles(int32_t p_system) {
  CParticleSystem* system = ParticleSystemGet(p_system);
  if (!system) return;
  for (const auto& emitter : system->emitters) {
    std::vector<CParticle>().swap(emitter->particles);
    emitter->count = 0;
  }
}

}  // namespace layer
