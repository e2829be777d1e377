#pragma once
// What the physics built-ins share: the row of their tables, the entry wrapper that gives each its
// preset result and refuses a call with fewer arguments than registered, the messages of misuse,
// and the look-ups of the current room's world, self's body and the instances a target names.
//
// Threads: main thread only.

#include <cstdint>
#include <span>

#include "runner/physics/Physics_Fixture.h"
#include "runner/physics/Physics_World.h"
#include "runner/script/Script.h"
#include "runner/world/Instance_Iterator.h"
#include "runner/world/World.h"

namespace physics::builtins {

using script::RValue;
using script::VVObjectBase;

struct PhysicsBuiltinRow {
  const char* name;
  int32_t argument_count;
  script::BuiltinRoutine function;
};

// The result a built-in starts with: what every early return gives.
enum class Preset { Undefined, MinusOne, Zero };

struct Call {
  RValue& result;
  VVObjectBase* self;
  VVObjectBase* other;
  RValue* args;
  int argc;
};
using PhysicsBody = void (*)(Call& r_call);

template <PhysicsBody kBody, int32_t kCount, Preset kPreset>
void Entry(RValue& r_result, VVObjectBase* p_self, VVObjectBase* p_other, int p_argc, RValue* p_args) {
  if constexpr (kPreset == Preset::MinusOne) script::RValueSetReal(&r_result, -1);
  if constexpr (kPreset == Preset::Zero) script::RValueSetReal(&r_result, 0);
  if (p_argc < kCount) return;
  Call call{r_result, p_self, p_other, p_args, p_argc};
  kBody(call);
}
template <PhysicsBody kBody, int32_t kCount, Preset kPreset = Preset::Undefined>
constexpr PhysicsBuiltinRow Row(const char* p_name) {
  return {p_name, kCount, Entry<kBody, kCount, kPreset>};
}

// --- Misuse (each reported as a runtime error) --------------------------------------------------
inline constexpr char kNoRoom[] = "No room is available to create a physics world for";
inline constexpr char kNoWorld[] = "The current room does not have a physics world representation";
inline constexpr char kNoBody[] = "The instance does not have an associated physics representation";
inline constexpr char kNoFixture[] = "The physics fixture does not exist";
inline constexpr char kNoBindWorld[] =
    "Cannot bind a fixture if no physics world exists for the current room";
inline constexpr char kNoJoint[] = "A joint does not exist";

// The current room's world; null after the named message (kNoWorld, or "<built-in>() ..." with
// p_named).
PhysicsWorld* WorldOrReport(bool p_named = false);
// Self's body record; null after kNoBody.
InstancePhysicsBody* SelfBodyOrReport(VVObjectBase* p_self);
// The template of argument p_index; null after kNoFixture.
PhysicsFixture* FixtureOrReport(const RValue* p_args, int32_t p_index);

// Visits each live instance the target names (deleted and deactivated ones passed over).
template <typename Visit>
void ForEachTarget(const Call& p_call, int32_t p_target, Visit&& p_visit) {
  world::InstanceIterator iterator(p_target, p_call.self, p_call.other, false);
  while (VVObjectBase* current = iterator.Current()) {
    iterator.Advance();
    world::CInstance* instance = world::InstanceFromObject(current);
    if (!instance || !world::InstanceIsLive(*instance)) continue;
    if (!p_visit(*instance)) return;
  }
}

void SetReal(Call& r_call, double p_value);
[[nodiscard]] inline float Float(const Call& p_call, int32_t p_index) {
  return script::ArgumentToFloat(p_call.args, p_index);
}

// The rows of each table, in registration order.
std::span<const PhysicsBuiltinRow> WorldBuiltins();     // world, debugging, fixtures, bodies
std::span<const PhysicsBuiltinRow> JointBuiltins();     // physics_joint_*
std::span<const PhysicsBuiltinRow> ParticleBuiltins();  // physics_particle_*

}  // namespace physics::builtins
