// Effect instances and filter hosts: their creation from a definition, the defaults and typed
// values put into the host, the host's native methods, and the collector's view of both.
#include "runner/graphics/Effect_Instance.h"

#include "runner/graphics/Graphics_Host.h"
#include "runner/host/Host.h"
#include "runner/script/Script_Host.h"

namespace graphics {

namespace {

using script::RValue;
using script::VVObjectBase;

// Indexed by FilterUniform: the FilterHost constructor stores the handle of name i in uniforms[i],
// so a new enumerator needs its name at the same position.
constexpr const char* kUniformNames[] = {"ts_vTime",
                                         "ts_pTime",
                                         "ts_pSurfaceDimensions",
                                         "ts_pSurfaceTexelSize",
                                         "ts_pCamOffset",
                                         "ts_pPreMultiplyAlpha"};
// Catches a missing or surplus name only; two names in swapped order would still compile and
// exchange their handles.
static_assert(std::size(kUniformNames) == size_t(FilterUniform::Count));

// The kind tag set in the FilterHost constructor is what makes the cast valid. Null or another
// kind of object gives null, and the methods that ask for the host then do nothing.
FilterHost* HostOf(VVObjectBase* p_self) {
  return p_self != nullptr && p_self->m_kind == kFilterHostKind ? static_cast<FilterHost*>(p_self) : nullptr;
}

// The parameter list has to match script::BuiltinRoutine, because kHostMethods holds these
// functions by that type.
#define HOST_METHOD(name) \
  void name(RValue& r_result, VVObjectBase* p_self, VVObjectBase* p_other, int p_argc, RValue* p_args)

HOST_METHOD(HostStep) {
  (void)r_result, (void)p_other, (void)p_argc, (void)p_args;
  FilterHost* host = HostOf(p_self);
  if (host == nullptr) return;
  // The runner's clock, so that a filter's time stands still with the virtual clock's frames.
  const int64_t now = host::GetTimeMicroseconds();
  // A negative start means that the host hasn't stepped yet: the first step only records the time.
  // With a first step at 5000000 and a second at 5016667, elapsed becomes 16667 microseconds. It
  // is measured from the start each time, so no rounding adds up.
  if (host->step_start < 0)
    host->step_start = now;
  else
    host->elapsed = now - host->step_start;
}

// The passes around the layer are the room drawing's, which sits above the renderer.
HOST_METHOD(HostLayerBegin) {
  (void)r_result, (void)p_other, (void)p_argc, (void)p_args;
  FilterHost* host = HostOf(p_self);
  Graphics* graphics = Graphics::Get();
  if (host != nullptr && graphics != nullptr) graphics->room.Get().FilterLayerBegin(*host);
}

HOST_METHOD(HostLayerEnd) {
  (void)r_result, (void)p_other, (void)p_argc, (void)p_args;
  FilterHost* host = HostOf(p_self);
  Graphics* graphics = Graphics::Get();
  if (host != nullptr && graphics != nullptr) graphics->room.Get().FilterLayerEnd(*host);
}

HOST_METHOD(HostRoomEnd) {
  (void)r_result, (void)p_other, (void)p_argc, (void)p_args;
  FilterHost* host = HostOf(p_self);
  if (host == nullptr) return;
  Graphics* graphics = Graphics::Get();
  // The surface may already have been freed elsewhere, hence the Exists test before Free.
  if (graphics != nullptr && host->layer_surface >= 0 && graphics->surfaces.Exists(host->layer_surface))
    graphics->surfaces.Free(host->layer_surface, false);
  // Reset even when nothing was freed, so that a stale id can't be used or freed again later.
  host->layer_surface = -1;
}

HOST_METHOD(HostNothing) {
  (void)r_result, (void)p_self, (void)p_other, (void)p_argc, (void)p_args;
}

HOST_METHOD(HostCleanup) {
  (void)r_result, (void)p_other, (void)p_argc, (void)p_args;
  // Forgets the id without freeing the surface; freeing belongs to HostRoomEnd, which skips an id
  // of -1.
  if (FilterHost* host = HostOf(p_self)) host->layer_surface = -1;
}

// A script effect's "@@Dispose@@": its own "cleanup" method, when it has one.
HOST_METHOD(EffectDispose) {
  (void)r_result, (void)p_other, (void)p_argc, (void)p_args;
  // The method is looked up by name when the dispose runs, so a script that has replaced its
  // "cleanup" gets the replacement called.
  EffectHostCallMethod(p_self, "cleanup", 0, nullptr);
}

struct HostMethodRow {
  const char* name;
  int32_t length;
  script::BuiltinRoutine function;
};
constexpr HostMethodRow kHostMethods[] = {
    {"cleanup", 0, HostCleanup},    {"step", 0, HostStep},          {"layer_begin", 1, HostLayerBegin},
    {"layer_end", 1, HostLayerEnd}, {"room_start", 0, HostNothing}, {"room_end", 0, HostRoomEnd},
};
// No "@@Dispose@@" on filter hosts: the collector holds back the sweep of a collection that runs
// dispose calls, and all a host's would do is forget its layer surface, which goes with it.

void SetMethod(VVObjectBase* p_object, const char* p_name, int32_t p_length,
               script::BuiltinRoutine p_function) {
  script::CScriptRef* method = script::CreateNativeFunctionObject(p_function, p_length, false);
  // The store below puts a new object into p_object, which therefore has to be named as the
  // container first, as in the scopes further down.
  script::GcContextScope holder(p_object);
  p_object->SetMemberObject(p_name, method);
}

// A typed value as the host keeps it: a real for floats, an int32 otherwise (a sampler its
// sprite's index).
void InitTyped(RValue* r_value, EffectParamType p_type, double p_number, const std::string* p_text) {
  // Nothing held by r_value is freed first, so callers must pass a fresh value.
  switch (p_type) {
    case EffectParamType::Float:
      script::RValueInitReal(r_value, p_number);
      return;
    case EffectParamType::Int:
      script::RValueInitInt32(r_value, script::TruncateToInt32(p_number));
      return;
    case EffectParamType::Bool:
      // Any number other than 0 counts as true, so 0.25 is stored as 1.
      script::RValueInitInt32(r_value, p_number != 0 ? 1 : 0);
      return;
    case EffectParamType::Sampler:
      // The sprite name is resolved once, now; the host keeps the index and not the name. Without
      // a text the index is -1.
      script::RValueInitInt32(r_value, p_text != nullptr ? Sprites().IndexOf(p_text->c_str()) : -1);
      return;
    case EffectParamType::None:
      script::RValueInitUndefined(r_value);
      return;
  }
}

void ApplyDefaults(EffectInstance& p_instance) {
  // A parameter without a name or without defaults is skipped, so the host gets no member for it
  // from here.
  for (const EffectParameter& parameter : p_instance.definition->parameters)
    if (!parameter.name.empty() && parameter.has_defaults)
      SetEffectParameterValues(p_instance, parameter.name.c_str(), parameter.type, parameter.defaults,
                               parameter.default_texts);
}

}  // namespace

// ---- Filter hosts -----------------------------------------------------------------------------------

FilterHost::FilterHost(int32_t p_shader, EffectDefinitionPtr p_definition)
    : VVObjectBase(uint32_t(script::ValueKind::Unset)),
      shader(p_shader),
      definition(std::move(p_definition)) {
  m_kind = kFilterHostKind;
  SetClassName("FilterHost");
  m_prototype = script::ObjectPrototype();
  RegisterObject();
  for (const HostMethodRow& row : kHostMethods) SetMethod(this, row.name, row.length, row.function);
  // Set before the early returns below: without a shader record every handle stays at -1 and
  // parameter_handles stays empty, but the host itself is complete.
  uniforms.fill(-1);
  Graphics* graphics = Graphics::Get();
  const ShaderRecord* record = graphics != nullptr ? graphics->shaders.Get(shader) : nullptr;
  if (record == nullptr) return;
  for (size_t i = 0; i < uniforms.size(); ++i)
    uniforms[i] = graphics->shaders.GetUniformIndex(record, kUniformNames[i]);
  if (definition == nullptr) return;
  // One entry is pushed for every parameter, in the definition's order, so entry i belongs to
  // parameter i. Skipping a parameter here would shift all later ones.
  for (const EffectParameter& parameter : definition->parameters) {
    // A sampler needs three handles: for a parameter named "noise" these are "noise",
    // "noiseDimensions" and "noiseTexelSize". Other types use the first place only and leave -1 in
    // the rest.
    if (parameter.type == EffectParamType::Sampler)
      parameter_handles.push_back({graphics->shaders.GetSamplerIndex(record, parameter.name),
                                   graphics->shaders.GetUniformIndex(record, parameter.name + "Dimensions"),
                                   graphics->shaders.GetUniformIndex(record, parameter.name + "TexelSize")});
    else
      parameter_handles.push_back({graphics->shaders.GetUniformIndex(record, parameter.name), -1, -1});
  }
}

FilterHost::~FilterHost() = default;

// The object deletes itself, so it must have been made with new, and no pointer to it may be used
// after this call.
void FilterHost::Free(bool p_keep_map) {
  FreeContents(p_keep_map, nullptr);
  delete this;
}

void FilterHost::ThreadFree(bool p_keep_map, script::GCFreeList* p_list) {
  FreeContents(p_keep_map, p_list);
  delete this;
}

// ---- Effect instances ---------------------------------------------------------------------------------

EffectInstance::EffectInstance(const RValue& p_host, EffectDefinitionPtr p_definition, int32_t p_serial)
    : VVObjectBase(uint32_t(script::ValueKind::Unset)),
      definition(std::move(p_definition)),
      serial(p_serial) {
  m_kind = kEffectInstanceKind;
  SetClassName("EffectInstance");
  RegisterObject();
  // The copy's write barrier names this instance as the host's container.
  script::GcContextScope holder(this);
  script::RValueCopyConstruct(&host, &p_host);
}

EffectInstance::~EffectInstance() {
  script::RValueFree(&host);
}

VVObjectBase* EffectInstance::Host() const {
  return script::IsKind(host, script::ValueKind::Object) ? host.pObj : nullptr;
}

bool EffectInstance::Mark(uint32_t* p_bitmap, int32_t p_bit_count) {
  if (!VVObjectBase::Mark(p_bitmap, p_bit_count)) return false;
  // The host is held in a C++ field that the base class doesn't know of. Without this line a host
  // reachable only through its instance would go unmarked and could be collected while in use.
  script::RValueQueueForMark(host);
  return true;
}

void EffectInstance::PreFree() {
  script::RValueFree(&host);
  // The destructor frees the host again, so it must find an undefined value here and not the
  // reference just released.
  script::RValueInitUndefined(&host);
  VVObjectBase::PreFree();
}

void EffectInstance::Free(bool p_keep_map) {
  PreFree();
  FreeContents(p_keep_map, nullptr);
  delete this;
}

// Unlike Free, this doesn't run PreFree; a host still held at this point is released by the
// destructor.
void EffectInstance::ThreadFree(bool p_keep_map, script::GCFreeList* p_list) {
  FreeContents(p_keep_map, p_list);
  delete this;
}

// ---- Access -----------------------------------------------------------------------------------------------

bool IsFxStruct(const RValue& p_value) {
  return FxOf(p_value) != nullptr;
}

EffectInstance* FxOf(const RValue& p_value) {
  // The order matters: pObj means something only for an object value, and m_kind can be read only
  // once the pointer is known not to be null.
  if (!script::IsKind(p_value, script::ValueKind::Object) || p_value.pObj == nullptr) return nullptr;
  if (p_value.pObj->m_kind != kEffectInstanceKind) return nullptr;
  return static_cast<EffectInstance*>(p_value.pObj);
}

VVObjectBase* EffectInstanceGetHost(const RValue& p_value) {
  EffectInstance* instance = FxOf(p_value);
  return instance != nullptr ? instance->Host() : nullptr;
}

// A member that exists but is unset counts as absent. The pointer leads into the object's own
// storage, so a caller that runs script code must copy the value first, as EffectHostCallMethod
// does.
RValue* StructFindMember(VVObjectBase* p_object, const char* p_name, bool* out_found) {
  RValue* member = p_object != nullptr ? p_object->FindVariableByName(p_name) : nullptr;
  if (member != nullptr && script::IsUnset(*member)) member = nullptr;
  *out_found = member != nullptr;
  return member;
}

void EffectHostCallMethod(VVObjectBase* p_host, const char* p_method, int32_t p_argc, RValue* p_args) {
  bool found = false;
  RValue* member = StructFindMember(p_host, p_method, &found);
  // A null host, a missing member or one that isn't a method ends the call silently, which makes
  // every host method optional.
  if (!found || !script::IsKind(*member, script::ValueKind::Object) || member->pObj == nullptr ||
      member->pObj->m_kind != script::ObjectKind::ScriptRef)
    return;
  // The copy's write barrier names the host as its container.
  script::GcContextScope holder(p_host);
  script::ScopedRValue method;
  script::RValueCopyConstruct(method.Get(), member);  // the host may replace the member meanwhile
  script::ScopedRValue result;
  (void)script::InvokeMethodOnSelf(p_host, result.Get(), method.Value(), p_argc, p_args);
}

void SetEffectParameterValues(EffectInstance& p_instance, const char* p_name, EffectParamType p_type,
                              const std::vector<double>& p_numbers, const std::vector<std::string>& p_texts) {
  VVObjectBase* host = p_instance.Host();
  if (host == nullptr) return;
  const bool sampler = p_type == EffectParamType::Sampler;
  const size_t count = sampler ? p_texts.size() : p_numbers.size();
  script::ScopedRValue value;
  // For a sampler the number is a filler and p_numbers isn't indexed, since only the length of
  // p_texts was taken as the count.
  auto init_at = [&](RValue* r_value, size_t p_index) {
    InitTyped(r_value, p_type, sampler ? 0.0 : p_numbers[p_index], sampler ? &p_texts[p_index] : nullptr);
  };
  // The shape follows the count: {0.5} is stored as a plain value, {1, 0, 0} as an array of three.
  // With an empty list the member is still written, with the value as ScopedRValue made it.
  if (count < 2) {
    if (count == 1) init_at(value.Get(), 0);
  } else {
    script::RValueInitNewArray(value.Get(), int32_t(count));
    for (size_t i = 0; i < count; ++i) {
      RValue element;
      init_at(&element, i);
      if (RValue* cell = script::ArrayGetElementForWrite(value.Get(), int32_t(i))) *cell = element;
    }
  }
  script::GcContextScope holder(host);
  host->SetMemberRValue(p_name, value.Get());
}

// Every failure returns before r_result is touched, so the caller's value survives a false return.
bool CreateEffectInstance(Graphics& p_graphics, const std::string& p_name, RValue* r_result) {
  if (p_name.empty()) return false;
  EffectsManager& effects = p_graphics.effects;
  // Read unchecked below, so FindDefinition has to return an object for any name; a kind that is
  // neither Effect nor Filter ends in false.
  EffectDefinitionPtr definition = effects.FindDefinition(p_name);
  script::ScopedRValue host;
  if (definition->kind == EffectKind::Effect) {
    const int32_t script_index = script::FindScriptIndexByName(definition->shader_or_script.c_str());
    if (script_index < 0) return false;
    RValue constructor;
    script::RValueInitReal(&constructor, double(script_index));
    // The single argument is the constructor's own script index, so the constructor receives no
    // arguments of its own.
    script::BuiltinNewTSLObject(*host.Get(), effects.script_instance, effects.script_instance, 1,
                                &constructor);
    if (!script::IsKind(host.Value(), script::ValueKind::Object) || host.Value().pObj == nullptr)
      return false;
    SetMethod(host.Value().pObj, "@@Dispose@@", 0, EffectDispose);
  } else if (definition->kind == EffectKind::Filter) {
    const int32_t shader = p_graphics.shaders.Find(definition->shader_or_script);
    if (shader < 0) return false;
    script::RValueInitObject(host.Get(), new FilterHost(shader, definition));
  } else {
    return false;
  }
  auto* instance = new EffectInstance(host.Value(), definition, effects.NextSerial());
  // The old result is released before the instance takes its place, and the instance is in
  // r_result before ApplyDefaults allocates anything.
  script::RValueFree(r_result);
  script::RValueInitObject(r_result, instance);
  // Runs after a script effect's constructor, so a default replaces a member of the same name that
  // the constructor set.
  ApplyDefaults(*instance);
  script::GcContextScope holder(instance->Host());
  // Written last, so no parameter default can override it. Both branches above leave an object in
  // host, so Host() isn't null here.
  instance->Host()->SetMemberInt(kSingleLayerMember, 0);
  return true;
}

}  // namespace graphics
