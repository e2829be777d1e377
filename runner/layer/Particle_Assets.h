#pragma once
// Particle-system assets and the ready-made effects.
//
// The game data file describes particle systems in two chunks: "PSEM", the emitters with the
// particle type each emits, and "PSYS", the systems listing their emitters. Both are a word the
// readers skip, a signed entry count n and n absolute file offsets of records (0: no entry).
// Reading PSEM makes one particle type per entry (lowest free type slots, in entry order) and
// keeps the emitter's settings; reading PSYS keeps each asset. Assets live for the whole run and
// are addressed by index (scripts: references with kRefTagParticleAsset).
//
// Every offset, count and text is checked against the file: a chunk that does not fit is
// refused whole (false, the reason in out_error) and changes nothing.
//
// The ready-made effects: twelve canned effects fired by kind, position, size and colour into two
// shared persistent systems (below and above the instances, depths 50 and -15000) or into the
// effect system of a layer, on 35 types made on first use; speeds and lives follow the frame rate
// so that the effects last as long at any speed above 30 frames a second.
//
// Threads: main thread only.

#include <cstdint>
#include <span>
#include <string>

#include "runner/layer/Layer.h"
#include "runner/script/Script.h"
#include "runner/world/World.h"

namespace layer {

inline constexpr uint32_t kRefTagParticleAsset = 0x100000b;
// The size of a PSEM record.
inline constexpr size_t kParticleEmitterRecordSize = 236;

// --- Assets ------------------------------------------------------------------------------------
[[nodiscard]] bool ParticleSystemAssetExists(int32_t p_index);

// --- Ready-made effects --------------------------------------------------------------------------
enum class EffectKind : int32_t {
  kExplosion = 0,
  kRing = 1,
  kEllipse = 2,
  kFirework = 3,
  kSmoke = 4,
  kSmokeUp = 5,
  kStar = 6,
  kSpark = 7,
  kFlare = 8,
  kCloud = 9,
  kRain = 10,
  kSnow = 11,
};
// The shared systems and the effect types, made when missing.
void EffectsEnsure();
// Fires effect p_kind (kinds outside 0..11 make nothing) into system p_system.
void EffectCreate(int32_t p_system, int32_t p_kind, float p_x, float p_y, int32_t p_size, uint32_t p_colour);
// Into the shared system below (p_above false) or above the instances.
void EffectCreateShared(bool p_above, int32_t p_kind, float p_x, float p_y, int32_t p_size,
                        uint32_t p_colour);
// Into the effect system of p_layer of the target room (made on the layer when missing).
void EffectCreateOnLayer(world::CLayer* p_layer, int32_t p_kind, float p_x, float p_y, int32_t p_size,
                         uint32_t p_colour);
// Into the effect system of the runner-made layer at p_depth of the target room.
void EffectCreateAtDepth(int32_t p_depth, int32_t p_kind, float p_x, float p_y, int32_t p_size,
                         uint32_t p_colour);
// Clears the particles of the shared systems.
void EffectsClear();
// The frame-rate factor: 1 at 30 frames a second or less, else 30 over the target rate (or over
// the counted rate when it lags the target by a fifth or more).
[[nodiscard]] double EffectFrameFactor();

}  // namespace layer
