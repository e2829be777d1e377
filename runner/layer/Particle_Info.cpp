// The description of a live particle system or a particle-system asset as a script struct
// (part_system_get_info, particle_get_info): its name, origin, draw order and space, and every
// emitter with its particle type.
#include <string>

#include "runner/layer/Particle_Assets.h"
#include "runner/layer/Particle_State.h"

namespace layer {

namespace {

using script::RValue;
using script::VVObjectBase;

// Goes with a sprite index into SetStructRef, which makes the "sprite" member a tagged reference
// and not a bare number.
constexpr uint32_t kRefTagSprite = 0x1000001;

// The index goes into the reference as it is given, with no check here that the thing it points at
// exists.
void SetStructRef(VVObjectBase* p_struct, const char* p_name, uint32_t p_tag, int32_t p_index) {
  RValue ref;
  script::RValueInitRef(&ref, p_tag, p_index);
  p_struct->SetMemberRValue(p_name, &ref);
}

// A new struct value in r_value, with p_fill(struct) run while it is on the collector's context
// stack.
template <typename Fill>
void MakeStruct(RValue* r_value, Fill&& p_fill) {
  // The struct is made in r_value before anything else, so the caller holds it from the start and
  // has to release it. The scope below lasts to the end of this function and so covers the whole
  // of p_fill.
  script::CreateStructValue(r_value);
  VVObjectBase* made = r_value->pObj;
  script::GcContextScope scope(made);
  p_fill(made);
}

// Stores p_value (a made value) under p_name and releases the local copy.
void StoreMember(VVObjectBase* p_struct, const char* p_name, RValue* p_value) {
  // The release comes second because the member is set from this value. Callers must not use
  // p_value after the call.
  p_struct->SetMemberRValue(p_name, p_value);
  script::RValueFree(p_value);
}

// The index comes apart from the settings because p_type may be a set of defaults standing for a
// type that no longer exists; "ind" then still gives the index asked for.
void FillType(VVObjectBase* p_struct, int32_t p_index, const CParticleType& p_type) {
  SetStructRef(p_struct, "ind", kRefTagParticleType, p_index);
  SetStructRef(p_struct, "sprite", kRefTagSprite, p_type.sprite);
  p_struct->SetMemberReal("frame", p_type.frame);
  p_struct->SetMemberBool("animate", p_type.animate);
  p_struct->SetMemberBool("stretch", p_type.stretch);
  p_struct->SetMemberBool("random", p_type.random);
  p_struct->SetMemberReal("shape", p_type.shape);
  // Name and value pairs, all stored as reals by the one loop below. Integer fields need the
  // double() because a braced list refuses an implicit integer to double conversion; float fields
  // widen without it.
  const struct {
    const char* name;
    double value;
  } numbers[] = {
      {"size_xmin", p_type.size_x_min},
      {"size_xmax", p_type.size_x_max},
      {"size_ymin", p_type.size_y_min},
      {"size_ymax", p_type.size_y_max},
      {"size_xincr", p_type.size_x_increment},
      {"size_yincr", p_type.size_y_increment},
      {"size_xwiggle", p_type.size_x_wiggle},
      {"size_ywiggle", p_type.size_y_wiggle},
      {"xscale", p_type.x_scale},
      {"yscale", p_type.y_scale},
      {"life_min", double(p_type.life_min)},
      {"life_max", double(p_type.life_max)},
      {"death_type", double(p_type.death_type)},
      {"death_number", double(p_type.death_number)},
      {"step_type", double(p_type.step_type)},
      {"step_number", double(p_type.step_number)},
      {"speed_min", p_type.speed_min},
      {"speed_max", p_type.speed_max},
      {"speed_incr", p_type.speed_increment},
      {"speed_wiggle", p_type.speed_wiggle},
      {"dir_min", p_type.direction_min},
      {"dir_max", p_type.direction_max},
      {"dir_incr", p_type.direction_increment},
      {"dir_wiggle", p_type.direction_wiggle},
      {"grav_amount", p_type.gravity_amount},
      {"grav_dir", p_type.gravity_direction},
      {"ang_min", p_type.angle_min},
      {"ang_max", p_type.angle_max},
      {"ang_incr", p_type.angle_increment},
      {"ang_wiggle", p_type.angle_wiggle},
  };
  for (const auto& number : numbers) p_struct->SetMemberReal(number.name, number.value);
  p_struct->SetMemberBool("ang_relative", p_type.angle_relative);
  // The words are signed, so they pass through uint32_t first: a word with all bits set would
  // otherwise read as -1 and not 4294967295. What they mean depends on the type's colour mode: in
  // BirthColour the RGB mode takes words 0 and 1 as the bounds of red and word 2 as the lower
  // bound of green.
  p_struct->SetMemberReal("color1", double(uint32_t(p_type.colours[0])));
  p_struct->SetMemberReal("color2", double(uint32_t(p_type.colours[1])));
  p_struct->SetMemberReal("color3", double(uint32_t(p_type.colours[2])));
  p_struct->SetMemberReal("alpha1", p_type.alphas[0]);
  p_struct->SetMemberReal("alpha2", p_type.alphas[1]);
  p_struct->SetMemberReal("alpha3", p_type.alphas[2]);
  p_struct->SetMemberBool("additive", p_type.additive);
}

// The emitter at position p_position of the emitters array.
void FillEmitter(VVObjectBase* p_struct, int32_t p_position, const EmitterSettings& p_emitter) {
  SetStructRef(p_struct, "ind", kRefTagParticleEmitter, p_position);
  p_struct->SetMemberString("name", p_emitter.name);
  // "number" is the raw setting, before the region scaling of a relative emitter. When not
  // relative, -4 stands for one particle with a chance of one in four, as EmissionCount reads it.
  const struct {
    const char* name;
    double value;
  } numbers[] = {
      {"mode", double(p_emitter.mode)},
      {"number", p_emitter.number},
      {"delay_min", p_emitter.delay_min},
      {"delay_max", p_emitter.delay_max},
      {"delay_unit", double(p_emitter.delay_unit)},
      {"interval_min", p_emitter.interval_min},
      {"interval_max", p_emitter.interval_max},
      {"interval_unit", double(p_emitter.interval_unit)},
      {"xmin", p_emitter.x_min},
      {"xmax", p_emitter.x_max},
      {"ymin", p_emitter.y_min},
      {"ymax", p_emitter.y_max},
      {"distribution", double(p_emitter.distribution)},
      {"shape", double(p_emitter.shape)},
  };
  p_struct->SetMemberBool("relative", p_emitter.relative);
  for (const auto& number : numbers) p_struct->SetMemberReal(number.name, number.value);
  p_struct->SetMemberBool("enabled", p_emitter.enabled);
  // A type destroyed since reads as a new type would.
  const CParticleType* type = ParticleTypeGet(p_emitter.type);
  // Must outlive the MakeStruct call, since the lambda holds it by reference. MakeStruct runs the
  // lambda before it returns, so a local is enough.
  const CParticleType defaults;
  RValue type_struct;
  MakeStruct(&type_struct,
             [&](VVObjectBase* p_type) { FillType(p_type, p_emitter.type, type ? *type : defaults); });
  StoreMember(p_struct, "parttype", &type_struct);
}

// The "emitters" array from the settings given, in order.
void StoreEmitters(VVObjectBase* p_struct, const std::vector<const EmitterSettings*>& p_emitters) {
  // The pointers are borrowed and each is dereferenced, so the list must hold no null. An empty
  // list still stores an "emitters" member.
  RValue array;
  script::RValueInitNewArray(&array, int32_t(p_emitters.size()));
  for (size_t i = 0; i < p_emitters.size(); ++i) {
    RValue emitter;
    MakeStruct(&emitter,
               [&](VVObjectBase* p_emitter) { FillEmitter(p_emitter, int32_t(i), *p_emitters[i]); });
    // The element is set only once its struct is filled, then the local value is released, so each
    // pass starts with a fresh one.
    script::ArraySetElement(&array, &emitter, nullptr, int32_t(i));
    script::RValueFree(&emitter);
  }
  StoreMember(p_struct, "emitters", &array);
}

void FillSystem(VVObjectBase* p_struct, const CParticleSystem& p_system) {
  // The existence check comes before the table is indexed, so an asset index that fails it never
  // reaches the table.
  const ParticleSystemAsset* asset = ParticleSystemAssetExists(p_system.asset)
                                         ? Particles::State().assets.systems[size_t(p_system.asset)].get()
                                         : nullptr;
  // Both a system without an existing asset and an asset without a name give the empty string.
  p_struct->SetMemberString("name", asset && asset->name ? asset->name->c_str() : "");
  p_struct->SetMemberReal("xorigin", p_system.x);
  p_struct->SetMemberReal("yorigin", p_system.y);
  p_struct->SetMemberBool("oldtonew", p_system.old_to_new);
  p_struct->SetMemberBool("global_space", p_system.global_space);
  std::vector<const EmitterSettings*> emitters;
  // Every slot goes in, disabled ones too, so the position written as "ind" equals the emitter's
  // index in the system.
  for (const auto& emitter : p_system.emitters) emitters.push_back(emitter.get());
  StoreEmitters(p_struct, emitters);
}

// Reads the asset's stored settings directly; no system is created for it.
void FillAsset(VVObjectBase* p_struct, const ParticleSystemAsset& p_asset) {
  p_struct->SetMemberString("name", p_asset.name ? p_asset.name->c_str() : nullptr);
  p_struct->SetMemberInt("xorigin", p_asset.origin_x);
  p_struct->SetMemberInt("yorigin", p_asset.origin_y);
  // Draw order 0 means old to new; any other value gives false.
  p_struct->SetMemberBool("oldtonew", p_asset.draw_order == 0);
  p_struct->SetMemberBool("global_space", p_asset.global_space);
  // Existing emitters from the last to the first: the order a system made from the asset has.
  const auto& table = Particles::State().assets.emitters;
  std::vector<const EmitterSettings*> emitters;
  // The test compares k before lowering it, so the body sees size - 1 down to 0, and an empty list
  // ends at once without the unsigned k being used after it wraps.
  for (size_t k = p_asset.emitters.size(); k-- > 0;) {
    const int32_t index = p_asset.emitters[k];
    // A skipped entry leaves no gap. With entries 4, 9, 2 and no emitter 9 in the table, the
    // result is 2 at position 0 and 4 at position 1, and "ind" follows these positions, not the
    // table indices.
    if (index >= 0 && size_t(index) < table.size() && table[size_t(index)])
      emitters.push_back(&table[size_t(index)]->settings);
  }
  StoreEmitters(p_struct, emitters);
}

}  // namespace

// p_is_system decides whether p_index is looked up among the live systems or the assets; the other
// lookup is not tried.
void ParticleSystemGetInfo(RValue* r_result, int32_t p_index, bool p_is_system) {
  const CParticleSystem* system = p_is_system ? ParticleSystemGet(p_index) : nullptr;
  const ParticleSystemAsset* asset = !p_is_system && ParticleSystemAssetExists(p_index)
                                         ? Particles::State().assets.systems[size_t(p_index)].get()
                                         : nullptr;
  // Nothing found leaves r_result untouched, so a caller has to give it beforehand the value it
  // wants for that case.
  if (!system && !asset) return;
  RValue info;
  script::CreateStructValue(&info);
  script::RValueAssign(r_result, &info);  // held by the result while it is filled
  {
    // The inner block ends this scope before info is released below. From then on the struct is
    // held through r_result.
    script::GcContextScope scope(info.pObj);
    if (system)
      FillSystem(info.pObj, *system);
    else
      FillAsset(info.pObj, *asset);
  }
  script::RValueFree(&info);
}

}  // namespace layer
