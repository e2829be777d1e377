#pragma once
// What the particle built-ins share: the row their tables are made of, the entry wrapper that
// gives every built-in its default result and refuses a call with too few arguments, and the
// argument converters for particle handles, layers and time units.
//
// A handle argument is checked against its table (its tag, the slot count, a live slot); a bad
// handle raises "%s argument %d invalid reference to (%s) - requested %d max is %d". The index is
// returned even then (while errors are suppressed the report returns), and the functions called
// with it ignore a bad index.
//
// Threads: main thread only.

#include <cstdint>
#include <span>

#include "runner/layer/Particle_Assets.h"
#include "runner/layer/Particle_Run.h"
#include "runner/layer/Particle_Sim.h"
#include "runner/layer/Particle_System.h"
#include "runner/layer/Particle_Types.h"
#include "runner/script/Script.h"
#include "runner/world/World.h"

namespace layer::particle_builtins {

using script::RValue;
using script::VVObjectBase;

struct ParticleBuiltinRow {
  const char* name;
  int32_t argument_count;  // as registered; -1: any
  script::BuiltinRoutine function;
};

// A built-in's body: its result (real -1 on entry), its arguments and their number (at least the
// registered count).
using ParticleBody = void (*)(RValue& r_result, RValue* p_args, int p_argc);

template <ParticleBody kBody, int32_t kCount>
void Entry(RValue& r_result, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  script::RValueSetReal(&r_result, -1);
  if (kCount >= 0 && p_argc < kCount) return;
  kBody(r_result, p_args, p_argc);
}
template <ParticleBody kBody, int32_t kCount>
constexpr ParticleBuiltinRow Row(const char* p_name) {
  return {p_name, kCount, Entry<kBody, kCount>};
}

// --- Handles -----------------------------------------------------------------------------------
[[nodiscard]] int32_t TypeArgument(const RValue* p_args, int32_t p_index);
[[nodiscard]] int32_t SystemArgument(const RValue* p_args, int32_t p_index);
// Checked against the emitter slots of p_system.
[[nodiscard]] int32_t EmitterArgument(const RValue* p_args, int32_t p_index, int32_t p_system);
[[nodiscard]] int32_t SpriteArgument(const RValue* p_args, int32_t p_index);
// An asset handle checked for existence ("- requested %d").
[[nodiscard]] int32_t AssetArgument(const RValue* p_args, int32_t p_index);
// The handle's index, taken without any check (the functions ignore a bad one).
[[nodiscard]] int32_t UncheckedIndex(const RValue* p_args, int32_t p_index, uint32_t p_tag);
// A layer of the target room by name (a string) or reference; a missing one raises "%s invalid
// argument %d layer name (%s) does not exist" or "... layer ID (%d) does not exist" (null after).
[[nodiscard]] world::CLayer* LayerArgument(const RValue* p_args, int32_t p_index);
// 0 (seconds) or 1 (frames); anything else raises "%s invalid argument 5 expecting a time source
// unit" (and gives frames when the report returns).
[[nodiscard]] int32_t TimeUnitArgument(const RValue* p_args, int32_t p_index);

inline void SetHandle(RValue& r_result, uint32_t p_tag, int32_t p_index) {
  script::RValueFree(&r_result);
  script::RValueInitRef(&r_result, p_tag, p_index);
}

// The rows of each table, in registration order.
std::span<const ParticleBuiltinRow> TypeBuiltins();  // part_type_* and particle_*
std::span<const ParticleBuiltinRow>
SystemBuiltins();  // part_system_*, part_particles_*, part_emitter_*, effect_*

}  // namespace layer::particle_builtins
