// Particle emitters: their slots in a system, their settings and their timers.
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "runner/host/Host.h"
#include "runner/layer/Particle_Sim.h"
#include "runner/layer/Particle_State.h"
#include "runner/layer/Particle_System.h"

namespace layer {

namespace {

// Finds a slot whether its emitter is live, destroyed or still draining, and gives null for a bad
// system or an index outside the slots. ParticleEmitterGet adds the check for a live emitter.
CParticleEmitter* AnySlot(int32_t p_system, int32_t p_emitter) {
  CParticleSystem* system = ParticleSystemGet(p_system);
  if (!system || p_emitter < 0 || size_t(p_emitter) >= system->emitters.size()) return nullptr;
  return system->emitters[size_t(p_emitter)].get();
}

// Runs p_write on a live emitter only, so the setters built on it silently ignore a bad system, a
// bad index or a destroyed emitter.
template <typename Write>
void WithEmitter(int32_t p_system, int32_t p_emitter, Write&& p_write) {
  if (CParticleEmitter* emitter = ParticleEmitterGet(p_system, p_emitter)) p_write(*emitter);
}

// The time that passes in one step in p_unit: one frame, or the frame's delta time in seconds.
double StepAmount(int32_t p_unit) {
  // Any unit other than frames counts as seconds.
  if (p_unit == int32_t(TimeUnit::kFrames)) return 1;
  const int64_t microseconds = host::GetFrameClock().Delta();
  // Microseconds to seconds, rounded to float precision on the way: a delta of 16667 gives about
  // 0.016667.
  return double(float(double(microseconds) * 0.000001));
}

}  // namespace

// Returns the slot's index, which stays valid as a handle because slots are reused in place and
// new ones go at the end. Gives -1 when the system does not exist.
int32_t ParticleEmitterCreate(int32_t p_system) {
  CParticleSystem* system = ParticleSystemGet(p_system);
  if (!system) return -1;
  auto& emitters = system->emitters;
  // A destroyed emitter's slot is passed over while it drains, so that a new emitter does not take
  // over the particles left in it.
  const auto reusable = std::find_if(emitters.begin(), emitters.end(), [](const auto& p_emitter) {
    return !p_emitter->exists && !p_emitter->draining;
  });
  // Worked out before push_back, which invalidates the iterator. With no reusable slot this is the
  // old size, the very index the appended emitter gets.
  size_t slot = size_t(reusable - emitters.begin());
  if (reusable == emitters.end()) emitters.push_back(std::make_unique<CParticleEmitter>());
  emitters[slot]->ClearSettings();
  ++Particles::State().live_emitters;
  return int32_t(slot);
}

CParticleEmitter* ParticleEmitterGet(int32_t p_system, int32_t p_emitter) {
  CParticleEmitter* emitter = AnySlot(p_system, p_emitter);
  return emitter && emitter->exists ? emitter : nullptr;
}

bool ParticleEmitterExists(int32_t p_system, int32_t p_emitter) {
  return Particles::Exists() && ParticleEmitterGet(p_system, p_emitter) != nullptr;
}

int32_t ParticleEmitterSlotCount(int32_t p_system) {
  const CParticleSystem* system = ParticleSystemGet(p_system);
  return system ? int32_t(system->emitters.size()) : 0;
}

void ParticleEmitterClear(int32_t p_system, int32_t p_emitter) {
  WithEmitter(p_system, p_emitter, [](CParticleEmitter& r_emitter) { r_emitter.ClearSettings(); });
}

// A second call on the same slot finds no live emitter and does nothing, so live_emitters drops
// once for each emitter.
void ParticleEmitterDestroy(int32_t p_system, int32_t p_emitter) {
  WithEmitter(p_system, p_emitter, [](CParticleEmitter& r_emitter) {
    r_emitter.exists = false;
    // Holds the slot back from ParticleEmitterCreate until ParticleEmitterTimingStep sees that its
    // particles are gone.
    r_emitter.draining = true;
    --Particles::State().live_emitters;
  });
}

void ParticleEmitterDestroyAll(int32_t p_system) {
  for (int32_t i = ParticleEmitterSlotCount(p_system) - 1; i >= 0; --i) ParticleEmitterDestroy(p_system, i);
}

void ParticleEmitterEnable(int32_t p_system, int32_t p_emitter, bool p_enabled) {
  WithEmitter(p_system, p_emitter, [&](CParticleEmitter& r_emitter) { r_emitter.enabled = p_enabled; });
}

void ParticleEmitterSetRelative(int32_t p_system, int32_t p_emitter, bool p_relative) {
  WithEmitter(p_system, p_emitter, [&](CParticleEmitter& r_emitter) { r_emitter.relative = p_relative; });
}

void ParticleEmitterSetRegion(int32_t p_system, int32_t p_emitter, float p_x_min, float p_x_max,
                              float p_y_min, float p_y_max, int32_t p_shape, int32_t p_distribution) {
  WithEmitter(p_system, p_emitter, [&](CParticleEmitter& r_emitter) {
    r_emitter.x_min = p_x_min;
    r_emitter.x_max = p_x_max;
    r_emitter.y_min = p_y_min;
    r_emitter.y_max = p_y_max;
    r_emitter.shape = p_shape;
    r_emitter.distribution = p_distribution;
  });
}

void ParticleEmitterSetStream(int32_t p_system, int32_t p_emitter, int32_t p_type, float p_number) {
  if (!ParticleSystemGet(p_system)) {
    script::DebugConsolePrintf("part_emitter_stream :: particle system does not exist!\n");
    return;
  }
  // Looked up with AnySlot, unlike the other setters, so a destroyed slot takes the values too. A
  // missing system or slot is reported on the console.
  CParticleEmitter* emitter = AnySlot(p_system, p_emitter);
  if (!emitter) {
    script::DebugConsolePrintf("part_emitter_stream :: specified emitter does not exist\n");
    return;
  }
  emitter->type = p_type;
  emitter->number = p_number;
}

// Takes the bounds in either order. Equal bounds return at once without drawing a random number.
double RollEmitterTime(double p_min, double p_max, int32_t p_unit) {
  const double low = std::min(p_min, p_max);
  const double range = std::max(p_min, p_max) - low;
  if (range == 0) return low;
  if (p_unit != int32_t(TimeUnit::kFrames)) return low + world::RandomReal(range);
  // Frames are rolled in whole steps above the low bound. The cap keeps the cast to int32_t in
  // range. Bounds of 10 and 10.5 leave a whole range of 0, so the result is 10.
  const double whole = std::min(std::trunc(range), double(std::numeric_limits<int32_t>::max()));
  if (whole < 1) return low;
  return low + world::RandomInt(int32_t(whole));
}

namespace {

// One of the two timers of an emitter: its range, unit and the time left.
struct EmitterTimer {
  // Members of EmitterSettings rather than addresses, so that one SetTimer serves both timers of
  // whichever emitter it is given.
  double EmitterSettings::*min;
  double EmitterSettings::*max;
  int32_t EmitterSettings::*unit;
  double EmitterSettings::*left;
};
constexpr EmitterTimer kDelay{&EmitterSettings::delay_min, &EmitterSettings::delay_max,
                              &EmitterSettings::delay_unit, &EmitterSettings::delay_left};
constexpr EmitterTimer kInterval{&EmitterSettings::interval_min, &EmitterSettings::interval_max,
                                 &EmitterSettings::interval_unit, &EmitterSettings::interval_left};

// Stores the range and unit and rolls the time left at once.
void SetTimer(int32_t p_system, int32_t p_emitter, const EmitterTimer& p_timer, double p_min, double p_max,
              int32_t p_unit) {
  WithEmitter(p_system, p_emitter, [&](CParticleEmitter& r_emitter) {
    r_emitter.*p_timer.min = p_min;
    r_emitter.*p_timer.max = p_max;
    r_emitter.*p_timer.unit = p_unit;
    r_emitter.*p_timer.left = RollEmitterTime(p_min, p_max, p_unit);
  });
}

}  // namespace

void ParticleEmitterSetDelay(int32_t p_system, int32_t p_emitter, double p_min, double p_max,
                             int32_t p_unit) {
  SetTimer(p_system, p_emitter, kDelay, p_min, p_max, p_unit);
}

void ParticleEmitterSetInterval(int32_t p_system, int32_t p_emitter, double p_min, double p_max,
                                int32_t p_unit) {
  SetTimer(p_system, p_emitter, kInterval, p_min, p_max, p_unit);
}

// Fires at once, whatever the timers say, but only for a live and enabled emitter; the timer code
// below relies on that check.
void ParticleEmitterBurst(int32_t p_system, int32_t p_emitter, int32_t p_type, float p_number) {
  const CParticleEmitter* emitter = ParticleEmitterGet(p_system, p_emitter);
  if (!emitter || !emitter->enabled) return;
  // The region goes on as a corner and an extent: x from 10 to 50 becomes 10 and a width of 40.
  ParticleEmitterSpawnInRegion(p_system, p_emitter, emitter->x_min, emitter->y_min,
                               emitter->x_max - emitter->x_min, emitter->y_max - emitter->y_min,
                               emitter->shape, emitter->distribution, p_type, p_number);
}

// Rolls each live emitter's delay again; the interval's time left stays as it was.
void ParticleSystemRestartEmitters(int32_t p_system) {
  const int32_t count = ParticleEmitterSlotCount(p_system);
  for (int32_t index = 0; index < count; ++index) {
    CParticleEmitter* emitter = ParticleEmitterGet(p_system, index);
    if (emitter == nullptr) continue;
    emitter->delay_left = RollEmitterTime(emitter->delay_min, emitter->delay_max, emitter->delay_unit);
    // A burst emitter without a delay has to fire here, since ParticleEmitterTimingStep fires that
    // mode only at the moment a delay runs out.
    if (emitter->enabled && emitter->mode == int32_t(EmitterMode::kBurst) && emitter->delay_left <= 0)
      ParticleEmitterBurst(p_system, index, emitter->type, emitter->number);
  }
}

// The delay runs first and the interval stands still meanwhile. A delay of 3 frames fires on the
// third step, and the interval starts counting on the fourth. In burst mode nothing more follows.
void ParticleEmitterTimingStep(int32_t p_system, CParticleEmitter& p_emitter, int32_t p_emitter_index) {
  if (p_emitter.delay_left > 0) {
    p_emitter.delay_left -= StepAmount(p_emitter.delay_unit);
    if (p_emitter.delay_left <= 0)
      ParticleEmitterBurst(p_system, p_emitter_index, p_emitter.type, p_emitter.number);
    // Also leaves out the draining check below for as long as the delay runs.
    return;
  }
  if (p_emitter.mode != int32_t(EmitterMode::kBurst)) {
    p_emitter.interval_left -= StepAmount(p_emitter.interval_unit);
    if (p_emitter.interval_left <= 0) {
      ParticleEmitterBurst(p_system, p_emitter_index, p_emitter.type, p_emitter.number);
      // Replaces the time left instead of adding to it, so an overshoot is dropped and the
      // interval fires at most once a step. An interval of 0 fires on every step.
      p_emitter.interval_left =
          RollEmitterTime(p_emitter.interval_min, p_emitter.interval_max, p_emitter.interval_unit);
    }
  }
  // With its last particle gone, a destroyed emitter's slot becomes free for
  // ParticleEmitterCreate.
  if (p_emitter.count == 0) p_emitter.draining = false;
}

}  // namespace layer
