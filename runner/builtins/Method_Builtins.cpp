// Method values and weak references: method, method_get_index, method_get_self, method_call and
// the weak_ref_* built-ins, with the cache of unbound methods made from function numbers.
#include <cstdint>
#include <memory>
#include <vector>

#include "runner/builtins/Builtins.h"
#include "runner/builtins/Builtins_Table.h"
#include "runner/script/Script.h"
#include "runner/script/Script_Host.h"
#include "runner/world/Instance_Iterator.h"
#include "runner/world/World.h"

namespace builtins {

using script::CScript;
using script::CScriptRef;
using script::ObjectKind;
using script::RValue;
using script::ValueKind;
using script::VVObjectBase;

namespace {

// The "no one" target: method(noone, f) makes an unbound method without an error.
constexpr int32_t kNoInstanceTarget = -16;

using MethodCache = script::RobinHoodMap<int32_t, CScriptRef*, script::Int32KeyTraits>;

// The unbound methods made from function numbers. Every entry is also in the global object
// container, which keeps it alive; the cache belongs to that container and is dropped when
// another one (a new run) takes its place.
struct MethodCacheState {
  // Null until the first method is cached, and again after the container has changed. While it is
  // set, the container field below holds the non-null container it was filled for.
  std::unique_ptr<MethodCache> map;
  // Not owned, and kept only to be compared with the current global container.
  const script::GCObjectContainer* container = nullptr;
};

MethodCacheState& CacheState() {
  // A cache: a hit is used only while the global container still holds it, and a new container
  // drops the whole map, so nothing here outlives what keeps it valid.
  static MethodCacheState state;
  return state;
}

MethodCache* Cache() {
  MethodCacheState& state = CacheState();
  // A map filled for another container is dropped before anyone can search it. The caller then
  // sees null, and CacheMethod builds a new map on its next use.
  if (state.map && state.container != script::GlobalObjectContainer()) state.map.reset();
  return state.map.get();
}

CScriptRef* CachedMethod(int32_t p_function) {
  MethodCache* cache = Cache();
  if (!cache) return nullptr;
  // The container needs no null check below: a map exists only for a non-null container, and Cache
  // has just confirmed that this container is still the global one.
  CScriptRef** found = cache->Find(p_function);
  // Kept only while the container still holds it.
  if (!found || !script::GlobalObjectContainer()->m_set->Contains(*found)) return nullptr;
  return *found;
}

// Without a global object container nothing would keep a cached method alive: it is not cached.
void CacheMethod(int32_t p_function, CScriptRef* p_method) {
  script::GCObjectContainer* container = script::GlobalObjectContainer();
  if (!container) return;
  MethodCacheState& state = CacheState();
  // Calling Cache here also discards a stale map, so the insertion below never mixes methods of
  // two containers.
  if (!Cache()) {
    state.map = std::make_unique<MethodCache>();
    state.container = container;
  }
  state.map->Insert(p_function, p_method);
  // Registration is what makes CachedMethod accept the entry later; a method that is only in the
  // map would be refused.
  script::AddToObjectContainer(p_method);
}

void BindSelf(CScriptRef* p_method, VVObjectBase* p_self) {
  if (!p_self) return;
  // The old binding is released before the field is overwritten. A null self returns earlier and
  // leaves the existing binding alone.
  script::RValueFree(&p_method->m_bound_self);
  script::RValueInitObject(&p_method->m_bound_self, p_self);
  // The collector has to be told of the new reference from the method to its self.
  script::GCWriteBarrier(p_method, p_self);
}

VVObjectBase* ObjectOfValue(const RValue& p_value) {
  return script::IsKind(p_value, ValueKind::Object) ? p_value.pObj : nullptr;
}

bool HasCompiledFunction(const CScript* p_script) {
  return p_script->m_compiled && p_script->m_compiled->function;
}

// A new method of p_script, bound to p_self when given.
CScriptRef* NewScriptMethod(RValue& r_result, CScript* p_script, VVObjectBase* p_self) {
  // The static struct is looked for on the script, then on its code, and created only when both
  // lack one. It is written back to both, so every method made from this script shares the same
  // statics.
  VVObjectBase* statics = p_script->m_static_struct;
  if (!statics && p_script->m_code) statics = p_script->m_code->m_static_struct;
  if (!statics) statics = script::CreateFunctionStaticStruct(p_script->m_name ? p_script->m_name : "");
  p_script->m_static_struct = statics;
  if (p_script->m_code) p_script->m_code->m_static_struct = statics;

  script::RValueFree(&r_result);
  script::RValueInitEmptyMethod(&r_result);
  // The new method already sits in r_result, which holds it while the fields below are filled in.
  auto* method = static_cast<CScriptRef*>(r_result.pObj);
  method->SetClassName("method");
  method->m_name = p_script->m_name;
  method->m_static_struct = statics;
  script::GCWriteBarrier(method, statics);
  // The top bit of the code index marks a constructor, and the method has to carry that mark as a
  // flag.
  if (p_script->m_code_index & int32_t(0x80000000u)) method->m_flags |= script::kObjectConstructor;
  BindSelf(method, p_self);
  // Script code takes precedence, and a compiled function is used only when there is none.
  // ScriptOfMethod relies on whichever field is set to find the script again.
  if (p_script->m_code)
    method->m_script = p_script->m_code;
  else if (HasCompiledFunction(p_script))
    method->m_compiled = p_script->m_compiled->function;
  return method;
}

void ReturnObject(RValue& r_result, VVObjectBase* p_object) {
  script::RValueFree(&r_result);
  script::RValueInitObject(&r_result, p_object);
}

#define METHOD_BUILTIN(name) \
  void name(RValue& r_result, VVObjectBase* p_self, VVObjectBase* p_other, int p_argc, RValue* p_args)

// Works in two steps: first the self is settled, then the second argument is read as a method
// object or as a function number. The early returns that make no method leave r_result untouched.
METHOD_BUILTIN(Method) {
  static_cast<void>(p_argc);
  // The self: undefined leaves the method unbound, a struct binds to it, anything else names an
  // instance.
  VVObjectBase* self = nullptr;
  const RValue& self_value = p_args[0];
  if (script::IsKind(self_value, ValueKind::Object)) {
    self = self_value.pObj;
  } else if (!script::IsKind(self_value, ValueKind::Undefined)) {
    int32_t target = script::ArgumentToInt32(p_args, 0);
    // The "no one" target skips the search and stays unbound, while any other target without an
    // instance is an error.
    if (target != kNoInstanceTarget) {
      self = world::FindFirstInstance(p_self, p_other, target);
      if (!self) {
        script::ReportRuntimeError("Unable to find instance for id %d", target);
        return;
      }
    }
  }

  const RValue& function = p_args[1];
  if (script::IsKind(function, ValueKind::Object)) {
    VVObjectBase* object = function.pObj;
    if (!object || object->m_kind != ObjectKind::ScriptRef) return;
    auto* given = static_cast<CScriptRef*>(object);
    // Rebinding makes a new method from the script behind the given one. The given method is not
    // changed, and its own self is not carried over.
    CScript* script = ScriptOfMethod(given);
    if (!script && given->m_compiled) {
      // A compiled function that no script asset names: a new method of the same function.
      script::RValueFree(&r_result);
      script::RValueInitMethod(&r_result, given->m_compiled, self);
      return;
    }
    if (!script) {
      ReturnObject(r_result, given);  // a built-in's function object stays as it is
      return;
    }
    NewScriptMethod(r_result, script, self);
    return;
  }

  int32_t number = script::ArgumentToInt32(p_args, 1);
  if (!self) {
    // Only unbound methods are cached: the key is the function number alone and could not tell two
    // selves apart.
    if (CScriptRef* cached = CachedMethod(number)) {
      ReturnObject(r_result, cached);
      return;
    }
  }
  if (number == -1) return;
  // The cache is keyed by the full number, while the lookups below use only the bits under the
  // mask.
  int32_t low = number & kFunctionNumberMask;
  if (low < script::BuiltinFunctionCount()) {
    const script::BuiltinFunction* entry = script::BuiltinFunctionAt(low);
    CScriptRef* native = script::CreateNativeFunctionObject(entry->function, entry->argument_count, false);
    ReturnObject(r_result, native);
    if (self)
      BindSelf(native, self);
    else
      CacheMethod(number, native);
    return;
  }
  // The built-in range was tested first, so a built-in is taken whatever this bit says. For other
  // numbers the bit ends the call without a result.
  if (number & kNotAFunctionBit) return;
  // Numbers from kFirstScriptFunction up count script assets from zero; lower ones are code
  // indices and need a search.
  CScript* script = low >= script::kFirstScriptFunction
                        ? script::GetScriptByIndex(low - script::kFirstScriptFunction)
                        : script::FindScriptByCodeIndex(low);
  if (!script) return;
  CScriptRef* method = NewScriptMethod(r_result, script, self);
  if (!self) CacheMethod(number, method);
}

CScriptRef* MethodOf(const RValue& p_value) {
  VVObjectBase* object = ObjectOfValue(p_value);
  return object && object->m_kind == ObjectKind::ScriptRef ? static_cast<CScriptRef*>(object) : nullptr;
}

METHOD_BUILTIN(MethodGetIndex) {
  static_cast<void>(p_self);
  static_cast<void>(p_other);
  static_cast<void>(p_argc);
  if (!MethodOf(p_args[0]) || !script::JS_IsCallable(p_args[0])) return;
  script::RValueFree(&r_result);
  script::RValueInitRef(&r_result, script::kRefTagScript, script::MethodFunctionIndex(p_args[0]));
}

METHOD_BUILTIN(MethodGetSelf) {
  static_cast<void>(p_self);
  static_cast<void>(p_other);
  static_cast<void>(p_argc);
  CScriptRef* method = MethodOf(p_args[0]);
  // An unbound method gives no result, and this routine reports no error for it.
  if (!method || !script::IsKind(method->m_bound_self, ValueKind::Object) || !method->m_bound_self.pObj)
    return;
  VVObjectBase* bound = method->m_bound_self.pObj;
  script::RValueFree(&r_result);
  // An instance is handed out as a reference holding its id, and a struct as the object itself.
  if (bound->m_kind == ObjectKind::Instance)
    script::RValueInitRef(&r_result, script::kRefTagInstance, script::InstanceDirectory().InstanceId(bound));
  else
    script::RValueInitObject(&r_result, bound);
}

METHOD_BUILTIN(MethodCall) {
  if (p_argc < 1) {
    script::ReportRuntimeError("method_call : wrong number of arguments");
    return;
  }
  int32_t length = 0;
  const script::ArrayRecord* array = nullptr;
  if (p_argc >= 2) {
    if (!script::IsKind(p_args[1], ValueKind::Array)) {
      script::ReportRuntimeError("method_call : argument 1 must be an array");
    } else {
      array = p_args[1].pArray;
      length = array ? array->m_length : 0;
    }
  }
  // The walk of the argument range: a negative offset counts from the end, a negative count
  // walks backwards, and no element outside the array is ever taken.
  std::vector<int32_t> chosen;
  if (array && length > 0) {
    int32_t offset = p_argc >= 3 ? script::ArgumentToInt32(p_args, 2) : 0;
    int32_t count = p_argc >= 4 ? script::ArgumentToInt32(p_args, 3) : length;
    // With length 5 an offset of -2 becomes 3. One of -9 becomes -4 and is raised to 0 below.
    if (offset < 0) offset += length;
    int32_t start = offset < length ? offset : length;
    if (start < 0) start = 0;
    if (count >= 0) {
      // The count is cut at the end of the array: offset 3 and count 4 with length 5 take two
      // elements, 3 and 4.
      int32_t take = count < length - start ? count : length - start;
      for (int32_t k = 0; k < take; ++k) chosen.push_back(start + k);
    } else {
      // A backward walk from the end or beyond starts at the last element, since index length does
      // not exist.
      int32_t first = start == length ? length - 1 : start;
      // The comparison is made in 64 bits because the lowest int32_t has no positive counterpart;
      // -count is evaluated in 32 bits only once it is known to be small. From element 3, a count
      // of -2 takes 3 and 2, and a count of -9 takes 3, 2, 1, 0.
      int32_t wanted = -int64_t(count) < int64_t(first) + 1 ? -count : first + 1;
      for (int32_t k = 0; k < wanted; ++k) chosen.push_back(first - k);
    }
  }
  // Both vectors get their final size here and must not grow afterwards, because pointers holds
  // addresses inside values.
  std::vector<RValue> values(chosen.size());
  std::vector<RValue*> pointers(chosen.size());
  for (size_t k = 0; k < chosen.size(); ++k) {
    // The arguments are copies, so the callee may change or shrink the array without disturbing
    // them.
    script::RValueCopyConstruct(&values[k], &array->m_elements[chosen[k]]);
    pointers[k] = &values[k];
  }
  // Releases the copies on every way out of the function, including an exception thrown by the
  // callee. It is declared after values and so is destroyed before it.
  struct ReleaseCopies {
    std::vector<RValue>& copies;
    ~ReleaseCopies() {
      for (RValue& copy : copies) script::RValueFree(&copy);
    }
  } release{values};
  script::CallMethodOrFunction(p_self, p_other, r_result, int(pointers.size()), p_args[0], pointers.data());
}

script::CWeakRef* WeakRefOf(const RValue& p_value) {
  VVObjectBase* object = ObjectOfValue(p_value);
  return object && object->m_kind == ObjectKind::WeakRef ? static_cast<script::CWeakRef*>(object) : nullptr;
}

METHOD_BUILTIN(WeakRefCreate) {
  if (p_argc != 1) {
    script::ReportRuntimeError("incorrect number of arguments to weak_ref_create");
    return;
  }
  VVObjectBase* target = ObjectOfValue(p_args[0]);
  // A value that holds no object is read as an instance target and searched for in the same way as
  // method's first argument.
  if (!target) target = world::FindFirstInstance(p_self, p_other, script::ArgumentToInt32(p_args, 0));
  if (!target) {
    script::ReportRuntimeError("invalid argument passed to weak_ref_create");
    return;
  }
  auto* weak = new script::CWeakRef();
  weak->SetTarget(target);
  target->AddKeepAlive(weak);
  ReturnObject(r_result, weak);
}

METHOD_BUILTIN(WeakRefAlive) {
  static_cast<void>(p_self);
  static_cast<void>(p_other);
  if (p_argc != 1) {
    script::ReportRuntimeError("incorrect number of arguments to weak_ref_alive");
    return;
  }
  // For a value that is not a weak reference the result stays untouched, which differs from the
  // false given for a dead target.
  if (script::CWeakRef* weak = WeakRefOf(p_args[0]))
    script::RValueSetBool(&r_result, weak->Target() != nullptr);
}

METHOD_BUILTIN(WeakRefAnyAlive) {
  static_cast<void>(p_self);
  static_cast<void>(p_other);
  if (p_argc < 1 || p_argc > 3) {
    script::ReportRuntimeError("incorrect number of arguments to weak_ref_any_alive");
    return;
  }
  if (!script::IsKind(p_args[0], ValueKind::Array)) {
    script::ReportRuntimeError("first argument to weak_ref_any_alive is not an array");
    return;
  }
  const script::ArrayRecord* array = p_args[0].pArray;
  int32_t length = array ? array->m_length : 0;
  if (length == 0) {
    script::ReportRuntimeError("array passed to weak_ref_any_alive is invalid");
    return;
  }
  // Offset and count are widened to 64 bits so that the sums below cannot overflow with extreme
  // script values.
  int64_t offset = p_argc >= 2 ? script::ArgumentToInt32(p_args, 1) : 0;
  int64_t count = p_argc >= 3 ? script::ArgumentToInt32(p_args, 2) : length;
  // A negative offset does not count from the end: it shortens the range by its magnitude.
  int64_t start = offset > 0 ? offset : 0;
  // With length 5, an offset of -2 and no count given, the range starts at 0 and covers 5 - 2 = 3
  // elements.
  if (offset < 0) count += offset;
  if (start >= length) return;
  // Cuts the range at the end of the array: start 3 and count 4 with length 5 leave 2. A zero or
  // negative count falls through to the check below and gives no result.
  int64_t elements = start + count < length ? count : length - start;
  if (elements <= 0) return;
  bool alive = false;
  bool all_weak = true;
  for (int64_t i = start; i < start + elements; ++i) {
    script::CWeakRef* weak = WeakRefOf(array->m_elements[i]);
    if (!weak)
      all_weak = false;
    else if (weak->Target())
      alive = true;
  }
  // The loop does not stop at the first live target, because one element that is no weak reference
  // withholds the answer altogether.
  if (all_weak) script::RValueSetBool(&r_result, alive);
}

// The rows with -1 take a varying number of arguments, so their routines check p_argc themselves.
const BuiltinRow kMethodRows[] = {
    {"method", 2, Method},
    {"method_get_index", 1, MethodGetIndex},
    {"method_get_self", 1, MethodGetSelf},
    {"method_call", -1, MethodCall},
    {"weak_ref_create", 1, WeakRefCreate},
    {"weak_ref_alive", 1, WeakRefAlive},
    {"weak_ref_any_alive", -1, WeakRefAnyAlive},
};

}  // namespace

// Finds the script behind a method by its compiled function, or else by scanning all scripts for
// the same code. The result is null when no script matches or the method has neither field set;
// Method depends on this to recognise functions without a script.
CScript* ScriptOfMethod(const CScriptRef* p_method) {
  if (p_method->m_compiled) return script::FindScriptByFunction(p_method->m_compiled);
  if (!p_method->m_script) return nullptr;
  for (int32_t i = 0; i < script::GetScriptCount(); ++i) {
    CScript* script = script::GetScriptByIndex(i);
    if (script && script->m_code == p_method->m_script) return script;
  }
  return nullptr;
}

// Splits the number as Method does, but the flag bit is tested first and built-ins get no branch
// of their own.
CScript* ScriptOfFunctionNumber(int32_t p_number) {
  if (p_number & kNotAFunctionBit) return nullptr;
  int32_t low = p_number & kFunctionNumberMask;
  return low >= script::kFirstScriptFunction ? script::GetScriptByIndex(low - script::kFirstScriptFunction)
                                             : script::FindScriptByCodeIndex(low);
}

std::span<const BuiltinRow> MethodBuiltins() {
  return kMethodRows;
}

// Drops the map together with the container it was tied to. The map holds plain pointers, so the
// methods themselves are not freed here.
void ForgetMethodCache() {
  CacheState() = MethodCacheState{};
}

}  // namespace builtins
