// The part_system_*, part_particles_*, part_emitter_* and effect_* built-ins.
#include "runner/layer/Particle_Builtin_Args.h"

namespace layer::particle_builtins {

namespace {

using script::ArgumentToBool;
using script::ArgumentToFloat;
using script::ArgumentToInt32;
using script::ArgumentToReal;

// Numbers go back to scripts as reals, so an existence test answers 1 or 0 here, where
// particle_exists sets a boolean.
void SetNumber(RValue& r_result, double p_value) {
  script::RValueSetReal(&r_result, p_value);
}

// The asset argument of a creator: its index when it exists, else -1 after "%s particle system
// resource %d does not exist".
int32_t CreatorAsset(const RValue* p_args, int32_t p_index) {
  // The index is taken without an existence test so that a missing asset gets this function's own
  // message, worded for a resource, and not the one of an argument converter.
  const int32_t asset = UncheckedIndex(p_args, p_index, kRefTagParticleAsset);
  if (ParticleSystemAssetExists(asset)) return asset;
  script::ReportRuntimeError("%s particle system resource %d does not exist", script::CurrentBuiltinName(),
                             asset);
  // Callers create something only for an index of 0 or more, so -1 makes them leave their system
  // at -1 as well.
  return -1;
}

// --- Systems -------------------------------------------------------------------------------------

void SystemCreate(RValue& r_result, RValue* p_args, int p_argc) {
  // Stays -1 when an asset was given but does not exist: the script then gets a handle with index
  // -1 and no empty system is made in its place.
  int32_t system = -1;
  if (p_argc < 1) {
    // Layer -1 asks for a runner-made layer at depth 0 of the current room, and true makes the
    // system persistent, so it outlives the end of the room. part_system_create_layer differs
    // here: its systems are not persistent unless asked for.
    system = ParticleSystemCreate(-1, true);
  } else if (const int32_t asset = CreatorAsset(p_args, 0); asset >= 0) {
    system = ParticleSystemCreateFromAsset(asset, -1, true, nullptr);
  }
  SetHandle(r_result, kRefTagParticleSystem, system);
}
void SystemDestroy(RValue&, RValue* p_args, int) {
  // Taken unchecked, so a handle whose system is already gone is not turned away by the range and
  // live-slot test that SystemArgument makes.
  ParticleSystemDestroy(UncheckedIndex(p_args, 0, kRefTagParticleSystem));
}
void SystemExists(RValue& r_result, RValue* p_args, int) {
  // A handle to a system that is gone is a proper question here, so it must not go through
  // SystemArgument, which would treat it as a bad argument.
  SetNumber(r_result, ParticleSystemExists(UncheckedIndex(p_args, 0, kRefTagParticleSystem)) ? 1 : 0);
}
void SystemClear(RValue&, RValue* p_args, int) {
  // With true the system also leaves its layer unless that lies at depth 0: one placed on a layer
  // of depth 100 ends up on a runner-made layer at depth 0.
  ParticleSystemClear(SystemArgument(p_args, 0), true);
}
void SystemDrawOrder(RValue&, RValue* p_args, int) {
  // The handle goes into a local before the other arguments are converted. C++ leaves the order of
  // evaluation within one call's argument list open, so converting everything inside the call
  // could complain about a bad value before a bad handle. The other setters keep the same order.
  const int32_t system = SystemArgument(p_args, 0);
  ParticleSystemSetDrawOrder(system, ArgumentToBool(p_args, 1));
}
void SystemDepth(RValue&, RValue* p_args, int) {
  const int32_t system = SystemArgument(p_args, 0);
  // Only the stored depth changes at once. The move to a layer of that depth waits for the next
  // deferred changes, so part_system_get_layer called straight afterwards still names the old
  // layer.
  ParticleSystemSetDepth(system, ArgumentToFloat(p_args, 1));
}
void SystemColour(RValue&, RValue* p_args, int) {
  const int32_t system = SystemArgument(p_args, 0);
  // The colour is read as a signed integer and then cast, which keeps its bits: -1 becomes
  // 0xFFFFFFFF.
  ParticleSystemSetColour(system, uint32_t(ArgumentToInt32(p_args, 1)), ArgumentToFloat(p_args, 2));
}
void SystemPosition(RValue&, RValue* p_args, int) {
  const int32_t system = SystemArgument(p_args, 0);
  ParticleSystemSetPosition(system, ArgumentToFloat(p_args, 1), ArgumentToFloat(p_args, 2));
}
void SystemAngle(RValue&, RValue* p_args, int) {
  const int32_t system = SystemArgument(p_args, 0);
  ParticleSystemSetAngle(system, ArgumentToFloat(p_args, 1));
}
void SystemAutomaticUpdate(RValue&, RValue* p_args, int) {
  const int32_t system = SystemArgument(p_args, 0);
  ParticleSystemSetAutomaticUpdate(system, ArgumentToBool(p_args, 1));
}
void SystemAutomaticDraw(RValue&, RValue* p_args, int) {
  const int32_t system = SystemArgument(p_args, 0);
  ParticleSystemSetAutomaticDraw(system, ArgumentToBool(p_args, 1));
}
void SystemUpdate(RValue&, RValue* p_args, int) {
  ParticleSystemUpdate(SystemArgument(p_args, 0));
}
void SystemDrawIt(RValue&, RValue* p_args, int) {
  ParticleSystemDrawIt(SystemArgument(p_args, 0));
}
void SystemCreateLayer(RValue& r_result, RValue* p_args, int p_argc) {
  // Set first, so that both early returns below leave a handle with index -1 as the result.
  SetHandle(r_result, kRefTagParticleSystem, -1);
  // Must come before LayerArgument, which reads p_args[0] without knowing how many arguments there
  // are.
  if (p_argc < 1) return;
  const world::CLayer* layer = LayerArgument(p_args, 0);
  // LayerArgument has already reported the missing layer by name or id, so nothing is added here.
  if (!layer) return;
  // The count is tested first so that p_args[1] is read only when it was passed. Left out, it
  // means not persistent.
  const bool persistent = p_argc > 1 && ArgumentToBool(p_args, 1);
  int32_t system = -1;
  // One or two arguments make an empty system on the layer. A third names the asset to build from,
  // and if that is missing the result is -1, not an empty system.
  if (p_argc < 3) {
    system = ParticleSystemCreate(layer->id, persistent);
  } else if (const int32_t asset = CreatorAsset(p_args, 2); asset >= 0) {
    system = ParticleSystemCreateFromAsset(asset, layer->id, persistent, nullptr);
  }
  SetHandle(r_result, kRefTagParticleSystem, system);
}
void SystemGetLayer(RValue& r_result, RValue* p_args, int) {
  // The result is the bare layer id as a real, without a reference tag; -1 means that no layer
  // holds the system's element.
  SetNumber(r_result, ParticleSystemGetLayer(SystemArgument(p_args, 0)));
}
void SystemLayer(RValue&, RValue* p_args, int) {
  const int32_t system = SystemArgument(p_args, 0);
  // A layer that cannot be found leaves the system where it is. The lookup and the move both use
  // the target room, so the id found here is the one ParticleSystemSetLayer can find again.
  if (const world::CLayer* layer = LayerArgument(p_args, 1)) ParticleSystemSetLayer(system, layer->id);
}
void SystemGlobalSpace(RValue&, RValue* p_args, int) {
  const int32_t system = SystemArgument(p_args, 0);
  ParticleSystemSetGlobalSpace(system, ArgumentToBool(p_args, 1));
}
void SystemGetInfo(RValue& r_result, RValue* p_args, int) {
  const int32_t system = SystemArgument(p_args, 0);
  // The argument is converted before this point, then the old result is released and set to
  // undefined, which gives ParticleSystemGetInfo a valid value to write over.
  script::RValueFree(&r_result);
  script::RValueInitUndefined(&r_result);
  // The true says that the index is a live system's; particle_get_info passes false for an asset,
  // whose indices are counted separately.
  ParticleSystemGetInfo(&r_result, system, true);
}

// --- Particles -----------------------------------------------------------------------------------

void ParticlesCreatePlain(RValue&, RValue* p_args, int) {
  const int32_t system = SystemArgument(p_args, 0);
  const float x = ArgumentToFloat(p_args, 1), y = ArgumentToFloat(p_args, 2);
  const int32_t type = TypeArgument(p_args, 3);
  // The false marks that no colour was given, so the 0 after it is a filler and not black.
  ParticlesCreate(system, x, y, type, ArgumentToInt32(p_args, 4), false, 0);
}
void ParticlesCreateColour(RValue&, RValue* p_args, int) {
  const int32_t system = SystemArgument(p_args, 0);
  const float x = ArgumentToFloat(p_args, 1), y = ArgumentToFloat(p_args, 2);
  const int32_t type = TypeArgument(p_args, 3);
  // Scripts pass the colour as argument 4 and the number as argument 5, while ParticlesCreate
  // takes the number first, so the two change places in the call below.
  const auto colour = uint32_t(ArgumentToInt32(p_args, 4));
  ParticlesCreate(system, x, y, type, ArgumentToInt32(p_args, 5), true, colour);
}
void ParticlesBurst(RValue&, RValue* p_args, int) {
  const int32_t system = SystemArgument(p_args, 0);
  const float x = ArgumentToFloat(p_args, 1), y = ArgumentToFloat(p_args, 2);
  // The last argument names a particle system asset, not a particle type as in the two creators
  // above.
  ParticlesBurstAsset(system, x, y, AssetArgument(p_args, 3));
}
void ParticlesClear(RValue&, RValue* p_args, int) {
  ParticleSystemClearParticles(SystemArgument(p_args, 0));
}
void ParticlesCount(RValue& r_result, RValue* p_args, int) {
  SetNumber(r_result, ParticleSystemCountParticles(SystemArgument(p_args, 0)));
}

// --- Emitters ------------------------------------------------------------------------------------

// The system (argument 0) and the emitter (argument 1) of an emitter built-in.
struct EmitterHandles {
  // The two indices travel together because an emitter index means something only within its
  // system: emitter 0 of system 2 and emitter 0 of system 5 are different emitters.
  int32_t system, emitter;
};
// The system must be resolved first, since its slot count bounds the emitter index: a system with
// 3 emitter slots accepts 0 to 2.
EmitterHandles Emitter(const RValue* p_args) {
  const int32_t system = SystemArgument(p_args, 0);
  return {system, EmitterArgument(p_args, 1, system)};
}

void EmitterCreate(RValue& r_result, RValue* p_args, int) {
  // The handle holds an index within the system and no system index. A new emitter takes a
  // reusable slot first, so a handle kept after its emitter was destroyed can come to name a newer
  // one.
  SetHandle(r_result, kRefTagParticleEmitter, ParticleEmitterCreate(SystemArgument(p_args, 0)));
}
void EmitterDestroy(RValue&, RValue* p_args, int) {
  // Both indices are unchecked, and the call ignores bad ones. Particles already emitted live on,
  // and the slot is not reused until the last of them has died.
  ParticleEmitterDestroy(UncheckedIndex(p_args, 0, kRefTagParticleSystem),
                         UncheckedIndex(p_args, 1, kRefTagParticleEmitter));
}
void EmitterDestroyAll(RValue&, RValue* p_args, int) {
  ParticleEmitterDestroyAll(SystemArgument(p_args, 0));
}
void EmitterEnable(RValue&, RValue* p_args, int) {
  const EmitterHandles handles = Emitter(p_args);
  ParticleEmitterEnable(handles.system, handles.emitter, ArgumentToBool(p_args, 2));
}
void EmitterExists(RValue& r_result, RValue* p_args, int) {
  const int32_t system = UncheckedIndex(p_args, 0, kRefTagParticleSystem);
  // Answers 0 for a bad system too. An emitter that was destroyed but still has living particles
  // no longer counts as existing.
  SetNumber(r_result,
            ParticleEmitterExists(system, UncheckedIndex(p_args, 1, kRefTagParticleEmitter)) ? 1 : 0);
}
void EmitterClear(RValue&, RValue* p_args, int) {
  const EmitterHandles handles = Emitter(p_args);
  // The mode goes back to unset along with the type, number and timers, so a streaming emitter has
  // to be set up again before it streams. Its particles are untouched.
  ParticleEmitterClear(handles.system, handles.emitter);
}
void EmitterRegion(RValue&, RValue* p_args, int) {
  const EmitterHandles handles = Emitter(p_args);
  // The bounds go axis by axis, not corner by corner: 10, 50, 0, 20 is a region from x 10 to 50
  // and y 0 to 20. Shape comes before distribution.
  ParticleEmitterSetRegion(handles.system, handles.emitter, ArgumentToFloat(p_args, 2),
                           ArgumentToFloat(p_args, 3), ArgumentToFloat(p_args, 4), ArgumentToFloat(p_args, 5),
                           ArgumentToInt32(p_args, 6), ArgumentToInt32(p_args, 7));
}
void EmitterBurst(RValue&, RValue* p_args, int) {
  const EmitterHandles handles = Emitter(p_args);
  const int32_t type = TypeArgument(p_args, 2);
  // The number passes through an integer, so a fraction such as 0.5 does not reach the emitter. A
  // negative one is a chance: -4 emits one particle one time in 4.
  ParticleEmitterBurst(handles.system, handles.emitter, type, float(ArgumentToInt32(p_args, 3)));
}
void EmitterStream(RValue&, RValue* p_args, int) {
  const EmitterHandles handles = Emitter(p_args);
  const int32_t type = TypeArgument(p_args, 2);
  // Nothing is emitted by this call: it stores the type and number, and the emitter's timing step
  // emits them when the delay or interval runs out.
  ParticleEmitterSetStream(handles.system, handles.emitter, type, float(ArgumentToInt32(p_args, 3)));
}
// The delay and interval built-ins differ only in the setter they call. As a template argument it
// yields two plain functions with the signature a table row needs.
template <void (*kSet)(int32_t, int32_t, double, double, int32_t)>
void EmitterTimer(RValue&, RValue* p_args, int) {
  const EmitterHandles handles = Emitter(p_args);
  // Kept as doubles because a time in seconds may have a fraction, such as 0.25.
  const double min = ArgumentToReal(p_args, 2), max = ArgumentToReal(p_args, 3);
  kSet(handles.system, handles.emitter, min, max, TimeUnitArgument(p_args, 4));
}
void EmitterRelative(RValue&, RValue* p_args, int) {
  const EmitterHandles handles = Emitter(p_args);
  ParticleEmitterSetRelative(handles.system, handles.emitter, ArgumentToBool(p_args, 2));
}

// --- Effects -------------------------------------------------------------------------------------

// Kind, position, size and colour from argument p_first on.
struct EffectArguments {
  int32_t kind;
  float x, y;
  int32_t size;
  uint32_t colour;
};
// A braced list is evaluated from left to right, so the five conversions run in argument order.
// p_first is 0 for the shared effects and 1 where a layer or depth comes before them, which is why
// those rows ask for 6 arguments.
EffectArguments EffectArgs(const RValue* p_args, int32_t p_first) {
  return {ArgumentToInt32(p_args, p_first), ArgumentToFloat(p_args, p_first + 1),
          ArgumentToFloat(p_args, p_first + 2), ArgumentToInt32(p_args, p_first + 3),
          uint32_t(ArgumentToInt32(p_args, p_first + 4))};
}
template <bool kAbove>
void EffectShared(RValue&, RValue* p_args, int) {
  const EffectArguments e = EffectArgs(p_args, 0);
  EffectCreateShared(kAbove, e.kind, e.x, e.y, e.size, e.colour);
}
void EffectLayer(RValue&, RValue* p_args, int) {
  world::CLayer* layer = LayerArgument(p_args, 0);
  if (!layer) {
    // This follows the more exact message that LayerArgument gives; the return keeps a null layer
    // from reaching EffectCreateOnLayer.
    script::ReportRuntimeError("Specified layer does not exist");
    return;
  }
  const EffectArguments e = EffectArgs(p_args, 1);
  EffectCreateOnLayer(layer, e.kind, e.x, e.y, e.size, e.colour);
}
void EffectDepth(RValue&, RValue* p_args, int) {
  // The cast drops the fraction towards zero: 100.9 gives depth 100 and -5.5 gives -5.
  const auto depth = int32_t(ArgumentToFloat(p_args, 0));
  const EffectArguments e = EffectArgs(p_args, 1);
  EffectCreateAtDepth(depth, e.kind, e.x, e.y, e.size, e.colour);
}
void EffectClear(RValue&, RValue*, int) {
  EffectsClear();
}

// Each count must cover the highest argument its function reads, since most of the functions never
// look at p_argc: EmitterRegion reads up to index 7 and so has 8. The two rows with -1 take a
// varying number and test p_argc themselves. Both spellings of colour share one function, so their
// counts must stay equal.
constexpr ParticleBuiltinRow kSystemRows[] = {
    Row<SystemCreate, -1>("part_system_create"),
    Row<SystemDestroy, 1>("part_system_destroy"),
    Row<SystemExists, 1>("part_system_exists"),
    Row<SystemClear, 1>("part_system_clear"),
    Row<SystemDrawOrder, 2>("part_system_draw_order"),
    Row<SystemDepth, 2>("part_system_depth"),
    Row<SystemColour, 3>("part_system_color"),
    Row<SystemColour, 3>("part_system_colour"),
    Row<SystemPosition, 3>("part_system_position"),
    Row<SystemAngle, 2>("part_system_angle"),
    Row<SystemAutomaticUpdate, 2>("part_system_automatic_update"),
    Row<SystemAutomaticDraw, 2>("part_system_automatic_draw"),
    Row<SystemUpdate, 1>("part_system_update"),
    Row<SystemDrawIt, 1>("part_system_drawit"),
    Row<SystemCreateLayer, -1>("part_system_create_layer"),
    Row<SystemGetLayer, 1>("part_system_get_layer"),
    Row<SystemLayer, 2>("part_system_layer"),
    Row<SystemGlobalSpace, 2>("part_system_global_space"),
    Row<SystemGetInfo, 1>("part_system_get_info"),
    Row<ParticlesCreatePlain, 5>("part_particles_create"),
    Row<ParticlesCreateColour, 6>("part_particles_create_color"),
    Row<ParticlesCreateColour, 6>("part_particles_create_colour"),
    Row<ParticlesBurst, 4>("part_particles_burst"),
    Row<ParticlesClear, 1>("part_particles_clear"),
    Row<ParticlesCount, 1>("part_particles_count"),
    Row<EmitterCreate, 1>("part_emitter_create"),
    Row<EmitterDestroy, 2>("part_emitter_destroy"),
    Row<EmitterDestroyAll, 1>("part_emitter_destroy_all"),
    Row<EmitterEnable, 3>("part_emitter_enable"),
    Row<EmitterExists, 2>("part_emitter_exists"),
    Row<EmitterClear, 2>("part_emitter_clear"),
    Row<EmitterRegion, 8>("part_emitter_region"),
    Row<EmitterBurst, 4>("part_emitter_burst"),
    Row<EmitterStream, 4>("part_emitter_stream"),
    Row<EmitterTimer<ParticleEmitterSetDelay>, 5>("part_emitter_delay"),
    Row<EmitterTimer<ParticleEmitterSetInterval>, 5>("part_emitter_interval"),
    Row<EmitterRelative, 3>("part_emitter_relative"),
    Row<EffectShared<false>, 5>("effect_create_below"),
    Row<EffectShared<true>, 5>("effect_create_above"),
    Row<EffectLayer, 6>("effect_create_layer"),
    Row<EffectDepth, 6>("effect_create_depth"),
    Row<EffectClear, 0>("effect_clear"),
};

}  // namespace

std::span<const ParticleBuiltinRow> SystemBuiltins() {
  // The span points at a table with static storage, so it stays valid for the whole run.
  return kSystemRows;
}

}  // namespace layer::particle_builtins
