// The fx_* and layer-FX built-ins: effects made by name, their parameters read and written
// through their host, and their place on layers. Each checks its argument count, then that its
// first argument is an FX, each with its own text, and ends the call on a failed check.
#include <string>

#include "runner/graphics/Graphics_Host.h"
#include "runner/layer/Layer.h"
#include "runner/layer/Layer_Builtin_Args.h"
#include "runner/layer/Layer_Effects.h"
#include "runner/script/Script_Host.h"
#include "runner/world/World.h"

namespace layer {

namespace {

using graphics::EffectInstance;
using script::RValue;
using script::VVObjectBase;

#define FX_BUILTIN(name) void name(RValue& r_result, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args)

void SetMinusOne(RValue& r_result) {
  script::RValueSetReal(&r_result, -1.0);
}

// The FX of argument 0 after the count check; null (reported) when either fails.
EffectInstance* FxArgument(const char* p_count_text, int p_argc, int p_expected, const RValue* p_args,
                           const char* p_not_fx_text) {
  if (p_expected >= 0 ? p_argc != p_expected : p_argc < -p_expected) {
    script::ReportRuntimeError("%s", p_count_text);
    return nullptr;
  }
  EffectInstance* fx = graphics::FxOf(p_args[0]);
  if (fx == nullptr) script::ReportRuntimeError("%s", p_not_fx_text);
  return fx;
}

std::string TextArgument(const RValue* p_args, int p_index) {
  const char* text = script::ArgumentToString(p_args, p_index);
  return text != nullptr ? text : "";
}

bool IsParameter(const EffectInstance& p_fx, const std::string& p_name) {
  for (const graphics::EffectParameter& parameter : p_fx.definition->parameters)
    if (parameter.name == p_name) return true;
  return false;
}

void SetHostMember(VVObjectBase* p_host, const char* p_name, const RValue& p_value) {
  RValue copy;
  script::RValueCopyConstruct(&copy, &p_value);
  script::GcContextScope holder(p_host);
  p_host->SetMemberRValue(p_name, &copy);
  script::RValueFree(&copy);
}

// A copy of the host's member (undefined when it has none).
void CopyHostMember(VVObjectBase* p_host, const char* p_name, RValue* r_value) {
  bool found = false;
  const RValue* member = graphics::StructFindMember(p_host, p_name, &found);
  script::RValueFree(r_value);
  if (found)
    script::RValueCopyConstruct(r_value, member);
  else
    script::RValueInitUndefined(r_value);
}

FX_BUILTIN(FxCreate) {
  if (p_argc != 1) {
    script::ReportRuntimeError("fx_create() - wrong number of arguments");
    return;
  }
  graphics::Graphics* graphics = graphics::Graphics::Get();
  script::ScopedRValue fx;
  if (graphics != nullptr && graphics::CreateEffectInstance(*graphics, TextArgument(p_args, 0), fx.Get())) {
    script::RValueFree(&r_result);
    r_result = fx.Release();
    return;
  }
  SetMinusOne(r_result);
}

FX_BUILTIN(FxGetName) {
  EffectInstance* fx = FxArgument("fx_get_name() - wrong number of arguments", p_argc, 1, p_args,
                                  "fx_get_name() - parameter should be an FX object");
  if (fx == nullptr) return;
  script::RValueFree(&r_result);
  script::RValueInitStringCopy(&r_result, fx->definition->name.c_str());
}

FX_BUILTIN(FxGetParameterNames) {
  SetMinusOne(r_result);
  EffectInstance* fx = FxArgument("fx_get_parameter_names() - wrong number of arguments", p_argc, 1, p_args,
                                  "fx_get_parameter_names() - parameter should be an FX object");
  if (fx == nullptr || fx->Host() == nullptr || fx->definition->parameters.empty()) return;
  const auto& parameters = fx->definition->parameters;
  script::RValueFree(&r_result);
  script::RValueInitNewArray(&r_result, int32_t(parameters.size()));
  for (size_t i = 0; i < parameters.size(); ++i) {
    RValue name;
    script::RValueInitStringCopy(&name, parameters[i].name.c_str());
    script::ArraySetElement(&r_result, &name, nullptr, int32_t(i));
    script::RValueFree(&name);
  }
}

FX_BUILTIN(FxGetParameter) {
  SetMinusOne(r_result);
  EffectInstance* fx = FxArgument("fx_get_parameter() - wrong number of arguments", p_argc, 2, p_args,
                                  "fx_get_parameter() - first parameter should be an FX object");
  if (fx == nullptr || fx->Host() == nullptr) return;
  const std::string name = TextArgument(p_args, 1);
  if (IsParameter(*fx, name)) CopyHostMember(fx->Host(), name.c_str(), &r_result);
}

FX_BUILTIN(FxGetParameters) {
  SetMinusOne(r_result);
  EffectInstance* fx = FxArgument("fx_get_parameters() - wrong number of arguments", p_argc, 1, p_args,
                                  "fx_get_parameters() - parameter should be an FX object");
  if (fx == nullptr || fx->Host() == nullptr || fx->definition->parameters.empty()) return;
  script::ScopedRValue result;
  script::CreateStructValue(result.Get());
  VVObjectBase* object = result.Value().pObj;
  VVObjectBase* prototype = script::CreateClassPrototype("[[EffectParameterObject]]");
  object->m_prototype = prototype;
  script::GCWriteBarrier(object, prototype);
  object->SetClassName("EffectParameterObject");
  for (const graphics::EffectParameter& parameter : fx->definition->parameters) {
    script::ScopedRValue value;
    CopyHostMember(fx->Host(), parameter.name.c_str(), value.Get());
    script::GcContextScope holder(object);
    object->SetMemberRValue(parameter.name.c_str(), value.Get());
  }
  script::RValueFree(&r_result);
  r_result = result.Release();
}

FX_BUILTIN(FxGetSingleLayer) {
  EffectInstance* fx = FxArgument("fx_get_single_layer() - wrong number of arguments", p_argc, 1, p_args,
                                  "fx_get_single_layer() - parameter should be an FX object");
  if (fx == nullptr) return;
  bool found = false;
  const RValue* member = graphics::StructFindMember(fx->Host(), graphics::kSingleLayerMember, &found);
  script::RValueSetReal(&r_result, found && script::RValueToBool(*member) ? 1.0 : 0.0);
}

FX_BUILTIN(FxSetParameter) {
  SetMinusOne(r_result);
  EffectInstance* fx = FxArgument("fx_set_parameter() - wrong number of arguments", p_argc, -3, p_args,
                                  "fx_set_parameter() - first parameter should be an FX object");
  if (fx == nullptr || fx->Host() == nullptr) return;
  const std::string name = TextArgument(p_args, 1);
  if (!IsParameter(*fx, name)) return;
  if (p_argc == 3) {
    SetHostMember(fx->Host(), name.c_str(), p_args[2]);
    return;
  }
  script::ScopedRValue values;
  script::RValueInitNewArray(values.Get(), p_argc - 2);
  for (int i = 2; i < p_argc; ++i) script::ArraySetElement(values.Get(), &p_args[i], nullptr, i - 2);
  SetHostMember(fx->Host(), name.c_str(), values.Value());
}

FX_BUILTIN(FxSetParameters) {
  SetMinusOne(r_result);
  EffectInstance* fx = FxArgument("fx_set_parameters() - wrong number of arguments", p_argc, 2, p_args,
                                  "fx_set_parameters() - first parameter should be an FX object");
  if (fx == nullptr) return;
  if (!script::IsKind(p_args[1], script::ValueKind::Object) || p_args[1].pObj == nullptr) {
    script::ReportRuntimeError("fx_set_parameters() - second parameter should be a parameter struct");
    return;
  }
  if (fx->Host() == nullptr) return;
  for (const graphics::EffectParameter& parameter : fx->definition->parameters) {
    bool found = false;
    const RValue* member = graphics::StructFindMember(p_args[1].pObj, parameter.name.c_str(), &found);
    if (found) SetHostMember(fx->Host(), parameter.name.c_str(), *member);
  }
}

FX_BUILTIN(FxSetSingleLayer) {
  SetMinusOne(r_result);
  EffectInstance* fx = FxArgument("fx_set_single_layer() - wrong number of arguments", p_argc, 2, p_args,
                                  "fx_set_single_layer() - first parameter should be an FX object");
  if (fx == nullptr || fx->Host() == nullptr) return;
  const bool single = script::ArgumentToBool(p_args, 1);
  script::GcContextScope holder(fx->Host());
  fx->Host()->SetMemberInt(graphics::kSingleLayerMember, single ? 1 : 0);
}

world::CLayer* LayerArgument(const RValue* p_args) {
  world::CRoom* room = world::LayerTargetRoom();
  return room != nullptr ? ResolveLayer(room, p_args, 0) : nullptr;
}

FX_BUILTIN(LayerSetFx) {
  SetMinusOne(r_result);
  if (!CheckArgumentCountWith("layer_set_fx() - wrong number of arguments", p_argc, 2)) return;
  if (!graphics::IsFxStruct(p_args[1])) {
    script::ReportRuntimeError("layer_set_fx() - second parameter should be an FX object");
    return;
  }
  world::CLayer* layer = LayerArgument(p_args);
  if (layer == nullptr) return;
  layer->SetEffect(p_args[1]);
  world::LayerTargetRoom()->AddEffectLayerId(layer->id);
}

FX_BUILTIN(LayerGetFx) {
  SetMinusOne(r_result);
  if (!CheckArgumentCountWith("layer_get_fx() - wrong number of arguments", p_argc, 1)) return;
  world::CLayer* layer = LayerArgument(p_args);
  if (layer == nullptr || !graphics::IsFxStruct(layer->effect)) return;
  script::RValueFree(&r_result);
  script::RValueCopyConstruct(&r_result, &layer->effect);
}

FX_BUILTIN(LayerClearFx) {
  SetMinusOne(r_result);
  // Its count error has layer_get_fx's text.
  if (!CheckArgumentCountWith("layer_get_fx() - wrong number of arguments", p_argc, 1)) return;
  world::CLayer* layer = LayerArgument(p_args);
  if (layer == nullptr) return;
  RValue undefined;
  script::RValueInitUndefined(&undefined);
  layer->SetEffect(undefined);
  world::LayerTargetRoom()->RemoveEffectLayerId(layer->id);
}

FX_BUILTIN(LayerEnableFx) {
  SetMinusOne(r_result);
  if (!CheckArgumentCountWith("layer_enable_fx() - wrong number of arguments", p_argc, 2)) return;
  if (world::CLayer* layer = LayerArgument(p_args))
    layer->effect_to_be_enabled = script::ArgumentToBool(p_args, 1);
}

FX_BUILTIN(LayerFxIsEnabled) {
  script::RValueSetReal(&r_result, 1.0);
  if (!CheckArgumentCountWith("layer_fx_is_enabled() - wrong number of arguments", p_argc, 1)) return;
  if (world::CLayer* layer = LayerArgument(p_args))
    script::RValueSetReal(&r_result, layer->effect_to_be_enabled ? 1 : 0);
}

constexpr LayerBuiltinRow kFxRows[] = {
    {"fx_create", 1, FxCreate},
    {"fx_get_name", 1, FxGetName},
    {"fx_get_parameter_names", 1, FxGetParameterNames},
    {"fx_get_parameter", 2, FxGetParameter},
    {"fx_get_parameters", 1, FxGetParameters},
    {"fx_get_single_layer", 1, FxGetSingleLayer},
    {"fx_set_parameter", -1, FxSetParameter},
    {"fx_set_parameters", 2, FxSetParameters},
    {"fx_set_single_layer", 2, FxSetSingleLayer},
    {"layer_set_fx", 2, LayerSetFx},
    {"layer_get_fx", 1, LayerGetFx},
    {"layer_clear_fx", 1, LayerClearFx},
    {"layer_enable_fx", 2, LayerEnableFx},
    {"layer_fx_is_enabled", 1, LayerFxIsEnabled},
};

}  // namespace

void RegisterFxBuiltins() {
  for (const LayerBuiltinRow& row : kFxRows)
    script::RegisterBuiltinFunction(row.name, row.function, row.argument_count);
}

}  // namespace layer
