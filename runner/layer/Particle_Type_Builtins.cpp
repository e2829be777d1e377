// The particle built-ins' argument converters and registration, and the part_type_* and
// particle_* built-ins.
#include <cstring>
#include <optional>
#include <string>

#include "runner/layer/Particle_Builtin_Args.h"
#include "runner/layer/Particle_State.h"
#include "runner/script/Script_Host.h"
#include "runner/sprite/Sprite.h"

namespace layer {

namespace particle_builtins {

namespace {

// Derived from the sprite asset kind, so it follows the general asset tags; types, systems and
// emitters have particle tags of their own.
constexpr uint32_t kRefTagSprite = script::AssetTag(script::AssetKind::Sprite);

int32_t CheckedIndex(const RValue* p_args, int32_t p_index, uint32_t p_tag, int32_t p_count,
                     const void* const* p_live) {
  // Shared by the converters that judge an index by a slot count. When p_live is null there is no
  // list of live slots to consult, and the count alone decides.
  return script::ArgumentToRefIndexInRange(p_args, p_index, p_tag, p_count, p_live, false, false);
}

// --- Types --------------------------------------------------------------------------------------

void TypeCreate(RValue& r_result, RValue*, int) {
  SetHandle(r_result, kRefTagParticleType, ParticleTypeCreate());
}
void TypeDestroy(RValue&, RValue* p_args, int) {
  // Unchecked, so destroying a type that is already gone is not stopped at the argument.
  ParticleTypeDestroy(UncheckedIndex(p_args, 0, kRefTagParticleType));
}
void TypeExists(RValue& r_result, RValue* p_args, int) {
  // Must accept any index, since a handle to a destroyed type is just what a script would ask
  // about. The result is a real, 1 or 0.
  script::RValueSetReal(&r_result,
                        ParticleTypeExists(UncheckedIndex(p_args, 0, kRefTagParticleType)) ? 1 : 0);
}
void TypeClear(RValue&, RValue* p_args, int) {
  ParticleTypeClear(TypeArgument(p_args, 0));
}
void TypeShape(RValue&, RValue* p_args, int) {
  const int32_t type = TypeArgument(p_args, 0);
  ParticleTypeSetShape(type, script::ArgumentToInt32(p_args, 1));
}
void TypeSprite(RValue&, RValue* p_args, int) {
  const int32_t type = TypeArgument(p_args, 0);
  // Converted after the type and into a local, so when both handles are bad the type is the one
  // complained about first.
  const int32_t sprite = SpriteArgument(p_args, 1);
  ParticleTypeSetSprite(type, sprite, script::ArgumentToBool(p_args, 2), script::ArgumentToBool(p_args, 3),
                        script::ArgumentToBool(p_args, 4));
}
void TypeSubimage(RValue&, RValue* p_args, int) {
  const int32_t type = TypeArgument(p_args, 0);
  ParticleTypeSetFrame(type, script::ArgumentToInt32(p_args, 1));
}

// Reads four arguments in a row, in the order of the range's members; the braced list fixes that
// order. With p_first at 1 it uses arguments 1 to 4, so the next free one is 5, where
// TypeOrientation finds its switch.
ParticleRange RangeArguments(const RValue* p_args, int32_t p_first) {
  return {script::ArgumentToFloat(p_args, p_first), script::ArgumentToFloat(p_args, p_first + 1),
          script::ArgumentToFloat(p_args, p_first + 2), script::ArgumentToFloat(p_args, p_first + 3)};
}
// One body serves three built-ins; the axes are fixed by the table row and never come from the
// script.
template <ParticleAxes kAxes>
void TypeSize(RValue&, RValue* p_args, int) {
  const int32_t type = TypeArgument(p_args, 0);
  ParticleTypeSetSize(type, kAxes, RangeArguments(p_args, 1));
}
void TypeScale(RValue&, RValue* p_args, int) {
  const int32_t type = TypeArgument(p_args, 0);
  ParticleTypeSetScale(type, script::ArgumentToFloat(p_args, 1), script::ArgumentToFloat(p_args, 2));
}
void TypeLife(RValue&, RValue* p_args, int) {
  const int32_t type = TypeArgument(p_args, 0);
  ParticleTypeSetLife(type, script::ArgumentToInt32(p_args, 1), script::ArgumentToInt32(p_args, 2));
}
void TypeStep(RValue&, RValue* p_args, int) {
  const int32_t type = TypeArgument(p_args, 0);
  // Only the type being changed is checked. The type to emit is passed on as it stands, so a
  // handle to a type that does not exist is not refused here.
  ParticleTypeSetStep(type, script::ArgumentToInt32(p_args, 1),
                      UncheckedIndex(p_args, 2, kRefTagParticleType));
}
void TypeDeath(RValue&, RValue* p_args, int) {
  const int32_t type = TypeArgument(p_args, 0);
  // As with the step emission, the second type is taken without an existence test.
  ParticleTypeSetDeath(type, script::ArgumentToInt32(p_args, 1),
                       UncheckedIndex(p_args, 2, kRefTagParticleType));
}
void TypeSpeed(RValue&, RValue* p_args, int) {
  const int32_t type = TypeArgument(p_args, 0);
  ParticleTypeSetSpeed(type, RangeArguments(p_args, 1));
}
void TypeDirection(RValue&, RValue* p_args, int) {
  const int32_t type = TypeArgument(p_args, 0);
  ParticleTypeSetDirection(type, RangeArguments(p_args, 1));
}
void TypeOrientation(RValue&, RValue* p_args, int) {
  const int32_t type = TypeArgument(p_args, 0);
  ParticleTypeSetOrientation(type, RangeArguments(p_args, 1), script::ArgumentToBool(p_args, 5));
}
void TypeGravity(RValue&, RValue* p_args, int) {
  const int32_t type = TypeArgument(p_args, 0);
  ParticleTypeSetGravity(type, script::ArgumentToFloat(p_args, 1), script::ArgumentToFloat(p_args, 2));
}
// The colour setters: the mode and its kCount words from arguments 1 on.
template <ParticleColourMode kMode, int32_t kCount>
void TypeColour(RValue&, RValue* p_args, int) {
  // The row of each instance must ask for kCount + 1 arguments, the type and then the words: kRgb
  // with 6 words has 7, kOne with 1 word has 2.
  const int32_t type = TypeArgument(p_args, 0);
  int32_t words[kCount];
  // Word i comes from argument i + 1, because argument 0 is the type. Six words is the largest
  // count in the table, as many as a CParticle has room for in its colours.
  for (int32_t i = 0; i < kCount; ++i) words[i] = script::ArgumentToInt32(p_args, i + 1);
  ParticleTypeSetColours(type, kMode, words, kCount);
}
void TypeAlpha1(RValue&, RValue* p_args, int) {
  const int32_t type = TypeArgument(p_args, 0);
  ParticleTypeSetAlpha1(type, script::ArgumentToFloat(p_args, 1));
}
void TypeAlpha2(RValue&, RValue* p_args, int) {
  const int32_t type = TypeArgument(p_args, 0);
  ParticleTypeSetAlpha2(type, script::ArgumentToFloat(p_args, 1), script::ArgumentToFloat(p_args, 2));
}
void TypeAlpha3(RValue&, RValue* p_args, int) {
  const int32_t type = TypeArgument(p_args, 0);
  ParticleTypeSetAlpha3(type, script::ArgumentToFloat(p_args, 1), script::ArgumentToFloat(p_args, 2),
                        script::ArgumentToFloat(p_args, 3));
}
void TypeBlend(RValue&, RValue* p_args, int) {
  const int32_t type = TypeArgument(p_args, 0);
  ParticleTypeSetAdditive(type, script::ArgumentToBool(p_args, 1));
}

// --- Assets -------------------------------------------------------------------------------------

// A live system for a system handle, else the asset the argument names.
void ParticleGetInfo(RValue& r_result, RValue* p_args, int) {
  // The kind is tested before the tag, since only a reference carries one. A plain number is
  // therefore taken as an asset: passing 3 asks for asset 3 even if a live system has index 3.
  const bool is_system =
      script::IsKind(p_args[0], script::ValueKind::Ref) && script::RefTag(p_args[0]) == kRefTagParticleSystem;
  // Systems and assets are numbered separately, so the index means nothing without is_system,
  // which goes along to ParticleSystemGetInfo.
  const int32_t index = is_system ? SystemArgument(p_args, 0) : AssetArgument(p_args, 0);
  // Done only after the argument has been converted; undefined is what the result holds until the
  // info is written.
  script::RValueFree(&r_result);
  script::RValueInitUndefined(&r_result);
  ParticleSystemGetInfo(&r_result, index, is_system);
}
void ParticleExists(RValue& r_result, RValue* p_args, int) {
  const int32_t index = UncheckedIndex(p_args, 0, kRefTagParticleAsset);
  script::RValueFree(&r_result);
  // A true boolean, unlike part_type_exists and part_system_exists, which give the numbers 1 and
  // 0.
  script::RValueInitBool(&r_result, ParticleSystemAssetExists(index));
}

using Mode = ParticleColourMode;
// The colour setters are listed once for each spelling with the same template arguments, so a
// change to the mode or count of one row has to be made to its twin as well.
constexpr ParticleBuiltinRow kTypeRows[] = {
    Row<TypeCreate, 0>("part_type_create"),
    Row<TypeDestroy, 1>("part_type_destroy"),
    Row<TypeExists, 1>("part_type_exists"),
    Row<TypeClear, 1>("part_type_clear"),
    Row<TypeShape, 2>("part_type_shape"),
    Row<TypeSprite, 5>("part_type_sprite"),
    Row<TypeSubimage, 2>("part_type_subimage"),
    Row<TypeSize<ParticleAxes::kBoth>, 5>("part_type_size"),
    Row<TypeSize<ParticleAxes::kX>, 5>("part_type_size_x"),
    Row<TypeSize<ParticleAxes::kY>, 5>("part_type_size_y"),
    Row<TypeScale, 3>("part_type_scale"),
    Row<TypeLife, 3>("part_type_life"),
    Row<TypeStep, 3>("part_type_step"),
    Row<TypeDeath, 3>("part_type_death"),
    Row<TypeSpeed, 5>("part_type_speed"),
    Row<TypeDirection, 5>("part_type_direction"),
    Row<TypeOrientation, 6>("part_type_orientation"),
    Row<TypeGravity, 3>("part_type_gravity"),
    Row<TypeColour<Mode::kMix, 2>, 3>("part_type_color_mix"),
    Row<TypeColour<Mode::kRgb, 6>, 7>("part_type_color_rgb"),
    Row<TypeColour<Mode::kHsv, 6>, 7>("part_type_color_hsv"),
    Row<TypeColour<Mode::kOne, 1>, 2>("part_type_color1"),
    Row<TypeColour<Mode::kTwo, 2>, 3>("part_type_color2"),
    Row<TypeColour<Mode::kThree, 3>, 4>("part_type_color3"),
    Row<TypeColour<Mode::kMix, 2>, 3>("part_type_colour_mix"),
    Row<TypeColour<Mode::kRgb, 6>, 7>("part_type_colour_rgb"),
    Row<TypeColour<Mode::kHsv, 6>, 7>("part_type_colour_hsv"),
    Row<TypeColour<Mode::kOne, 1>, 2>("part_type_colour1"),
    Row<TypeColour<Mode::kTwo, 2>, 3>("part_type_colour2"),
    Row<TypeColour<Mode::kThree, 3>, 4>("part_type_colour3"),
    Row<TypeAlpha1, 2>("part_type_alpha1"),
    Row<TypeAlpha2, 3>("part_type_alpha2"),
    Row<TypeAlpha3, 4>("part_type_alpha3"),
    Row<TypeBlend, 2>("part_type_blend"),
    Row<ParticleGetInfo, 1>("particle_get_info"),
    Row<ParticleExists, 1>("particle_exists"),
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Arguments
// ---------------------------------------------------------------------------------------------

int32_t TypeArgument(const RValue* p_args, int32_t p_index) {
  // The count and the live slots must come from the same table, as the one says how far the other
  // may be read.
  const SlotTable<CParticleType>& types = Particles::State().types;
  return CheckedIndex(p_args, p_index, kRefTagParticleType, types.Count(), types.Live());
}

int32_t SystemArgument(const RValue* p_args, int32_t p_index) {
  // The table never shrinks while the game runs, so the slot of a destroyed system stays within
  // the count; it takes the live slots to tell it from one in use. The table can grow between
  // calls, so both are fetched anew each time.
  const SlotTable<CParticleSystem>& systems = Particles::State().systems;
  return CheckedIndex(p_args, p_index, kRefTagParticleSystem, systems.Count(), systems.Live());
}

int32_t EmitterArgument(const RValue* p_args, int32_t p_index, int32_t p_system) {
  // A bad system has 0 emitter slots, which leaves no emitter index in range. No live list is
  // passed, so a destroyed emitter whose slot is still within the count gets through here, and the
  // emitter calls then ignore it.
  return CheckedIndex(p_args, p_index, kRefTagParticleEmitter, ParticleEmitterSlotCount(p_system), nullptr);
}

int32_t SpriteArgument(const RValue* p_args, int32_t p_index) {
  // Judged by the number of sprites alone, with no list of live ones.
  return CheckedIndex(p_args, p_index, kRefTagSprite, sprite::SpriteCount(), nullptr);
}

int32_t AssetArgument(const RValue* p_args, int32_t p_index) {
  // Assets are judged by a predicate, not by a count and live slots; it is the same test that the
  // creators and particle_exists use.
  return script::ArgumentToRefIndexChecked(p_args, p_index, kRefTagParticleAsset, ParticleSystemAssetExists,
                                           false, false);
}

int32_t UncheckedIndex(const RValue* p_args, int32_t p_index, uint32_t p_tag) {
  // The null stands where AssetArgument passes its existence test, so the caller has to cope with
  // an index that names nothing. The destroy and exists built-ins rely on that, as do the step and
  // death types.
  return script::ArgumentToRefIndexChecked(p_args, p_index, p_tag, nullptr, true, true);
}

// Returns null after reporting when the layer is missing, so callers must test the result. Layers
// are looked up in the target room, which need not be the current one.
world::CLayer* LayerArgument(const RValue* p_args, int32_t p_index) {
  world::CRoom* room = world::LayerTargetRoom();
  // A string is always a name, even if it looks like a number: "3" finds a layer called 3, not the
  // layer with id 3.
  if (script::IsKind(p_args[p_index], script::ValueKind::String)) {
    const char* name = script::ArgumentToString(p_args, p_index);
    // The message below counts arguments from 1, so the layer of part_system_layer, at index 1, is
    // reported as argument 2.
    world::CLayer* layer = world::CRoom::FindLayerByName(room, name);
    if (!layer)
      script::ReportRuntimeError("%s invalid argument %d layer name (%s) does not exist",
                                 script::CurrentBuiltinName(), p_index + 1, name);
    return layer;
  }
  // Anything that is not a string is read as a layer id.
  const auto id = int32_t(script::ArgumentToRef(p_args, p_index, world::kRefTagLayer, false));
  world::CLayer* layer = world::CRoom::FindLayerById(room, id);
  if (!layer)
    script::ReportRuntimeError("%s invalid argument %d layer ID (%d) does not exist",
                               script::CurrentBuiltinName(), p_index + 1, id);
  return layer;
}

int32_t TimeUnitArgument(const RValue* p_args, int32_t p_index) {
  const int32_t unit = script::ArgumentToInt32(p_args, p_index);
  // Only 0 (seconds) and 1 (frames) pass; a 2, for instance, is reported and replaced by frames
  // below.
  if (unit == int32_t(TimeUnit::kSeconds) || unit == int32_t(TimeUnit::kFrames)) return unit;
  // Both users, the delay and the interval, pass index 4, which is 5 when counted from 1. The
  // constant does not follow p_index, so it fits only built-ins with the unit in that place.
  constexpr int32_t kUnitArgumentNumber = 5;
  script::ReportRuntimeError("%s invalid argument %d expecting a time source unit",
                             script::CurrentBuiltinName(), kUnitArgumentNumber);
  // Frames is also the unit of a newly cleared emitter; with it the setter still gets a unit it
  // knows.
  return int32_t(TimeUnit::kFrames);
}

std::span<const ParticleBuiltinRow> TypeBuiltins() {
  return kTypeRows;
}

}  // namespace particle_builtins

// The callbacks capture nothing and look at the particle state only when they are called, and
// three of them test first that it exists. Registering therefore does not need the state to be
// there yet.
void RegisterParticleBuiltins() {
  // Particle-system assets by index and by name (the first present entry of that name).
  script::RegisterAssetKind(
      script::AssetKind::ParticleSystem,
      [](int32_t p_index) -> const char* {
        // This test has to come before the lookup: cast to size_t, an index of -1 would become a
        // huge number and read far outside the array.
        if (!ParticleSystemAssetExists(p_index)) return nullptr;
        // An asset may be present without a name and then gives null. The pointer returned for a
        // name belongs to the asset's own string, so it lasts only as long as that string is
        // unchanged.
        const std::optional<std::string>& name = Particles::State().assets.systems[size_t(p_index)]->name;
        return name ? name->c_str() : nullptr;
      },
      [](const char* p_name) {
        // Without a particle state there are no assets to search, so every name is unknown.
        if (!Particles::Exists()) return -1;
        const auto& systems = Particles::State().assets.systems;
        // Empty entries and unnamed assets are skipped, not counted out, so the result is the
        // asset's true index. The comparison is exact, including upper and lower case.
        for (size_t i = 0; i < systems.size(); ++i)
          if (systems[i] && systems[i]->name && *systems[i]->name == p_name) return int32_t(i);
        return -1;
      });
  // Both tables go through the same loop, so a new built-in needs only a row in one of them.
  for (const auto rows : {particle_builtins::TypeBuiltins(), particle_builtins::SystemBuiltins()})
    for (const particle_builtins::ParticleBuiltinRow& row : rows)
      script::RegisterBuiltinFunction(row.name, row.function, row.argument_count);
  // Type and system references name something while their index lies inside the slots.
  script::SetHandleCheck(kRefTagParticleType, [](uint32_t, int32_t p_index) {
    // This looks at the range only: with 4 slots, indices 0 to 3 pass even if type 2 was
    // destroyed. Whether the slot is in use is for part_type_exists to say.
    return Particles::Exists() && p_index >= 0 && p_index < ParticleTypeCount();
  });
  script::SetHandleCheck(kRefTagParticleSystem, [](uint32_t, int32_t p_index) {
    // Because system slots are never given back while the game runs, a handle that once passed
    // keeps passing after its system is destroyed.
    return Particles::Exists() && p_index >= 0 && p_index < ParticleSystemSlotCount();
  });
}

}  // namespace layer
