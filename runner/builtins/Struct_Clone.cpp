// Deep copies of script values: arrays and structs are copied down to a depth limit; an array or
// struct met twice (shared, or a cycle) is copied once and the copy is met twice; method values
// are copied and, when their bound self was copied too, rebound to that copy afterwards.
#include <algorithm>

#include "runner/builtins/Builtins.h"
#include "runner/builtins/Builtins_Table.h"
#include "runner/platform/Platform.h"
#include "runner/script/Script.h"
#include "runner/script/Script_Host.h"

namespace builtins {

using script::ObjectKind;
using script::RValue;
using script::ValueKind;
using script::VVObjectBase;

namespace {

constexpr int32_t kDefaultCloneDepth = 128;
// The most entries the clone map is sized for up front; a deeper limit lets it grow as it fills.
constexpr uint32_t kMostReservedClones = 4096;

// Source container (a struct, a method, or an array's holder) to its copy. Consulted before any
// copy is made, at every depth, so shared parts and cycles are reproduced rather than repeated.
using CloneMap = script::ObjectHashSet;

class Cloner {
 public:
  explicit Cloner(int32_t p_depth) {
    // Room for a typical clone up front: the map does not rehash while it fills.
    const uint32_t reserved = std::min(uint32_t(std::max(p_depth, 0)), kMostReservedClones);
    uint32_t size = 8;
    while (size < reserved * 2) size *= 2;
    m_clones.Resize(size);
  }

  // Writes the copy of p_source into r_result (an initialised value).
  void Clone(RValue* r_result, const RValue& p_source, int32_t p_depth) {
    if (VVObjectBase* container = ContainerOf(p_source)) {
      if (VVObjectBase** copy = m_clones.Find(container)) {
        ShareCopy(r_result, p_source, *copy);
        return;
      }
    }
    if (p_depth < 0) {
      script::RValueAssign(r_result, &p_source);
      return;
    }
    switch (script::KindOf(p_source)) {
      case ValueKind::Array:
        CloneArray(r_result, p_source, p_depth);
        return;
      case ValueKind::Object:
        CloneObject(r_result, p_source, p_depth);
        return;
      case ValueKind::Unset:
        script::ReportRuntimeError("variable_clone :: argument is unset");
        return;
      case ValueKind::Vec3:
      case ValueKind::Vec4:
      case ValueKind::Vec44:
      case ValueKind::Accessor:
      case ValueKind::Null:
      case ValueKind::Iterator:
        return;  // not copied: the result stays as it was
      case ValueKind::Real:
      case ValueKind::String:
      case ValueKind::Ptr:
      case ValueKind::Undefined:
      case ValueKind::Int32:
      case ValueKind::Int64:
      case ValueKind::Bool:
      case ValueKind::Ref:
        script::RValueAssign(r_result, &p_source);
        return;
    }
    script::RValueAssign(r_result, &p_source);
  }

  // The copy made of a source container, or null.
  VVObjectBase* CopyOf(const VVObjectBase* p_source) {
    VVObjectBase** copy = m_clones.Find(p_source);
    return copy ? *copy : nullptr;
  }

 private:
  static VVObjectBase* ContainerOf(const RValue& p_value) {
    if (script::IsKind(p_value, ValueKind::Array)) return p_value.pArray ? p_value.pArray->m_holder : nullptr;
    if (script::IsKind(p_value, ValueKind::Object)) return p_value.pObj;
    return nullptr;
  }

  static void ShareCopy(RValue* r_result, const RValue& p_source, VVObjectBase* p_copy) {
    RValue copy;
    if (script::IsKind(p_source, ValueKind::Array))
      script::RValueInitArray(&copy, static_cast<script::GCArrayThing*>(p_copy)->m_array);
    else
      script::RValueInitObject(&copy, p_copy);
    script::RValueAssign(r_result, &copy);
  }

  void CloneArray(RValue* r_result, const RValue& p_source, int32_t p_depth) {
    script::ArrayRecord* source = p_source.pArray;
    if (!source) {
      script::RValueAssign(r_result, &p_source);
      return;
    }
    RValue copy;
    script::RValueInitNewArray(&copy, 0);
    script::RValueAssign(r_result, &copy);
    script::RValueFree(&copy);
    script::ArrayRecord* record = r_result->pArray;
    m_clones.Insert(source->m_holder, record->m_holder);
    // From the last element down: the first store sizes the new array once.
    for (int32_t i = source->m_length - 1; i >= 0; --i) {
      RValue element;
      script::RValueInitUnset(&element);
      Clone(&element, source->m_elements[i], p_depth - 1);
      script::ArraySetElementNoCopy(r_result, &element, nullptr, i);
      script::RValueFree(&element);
    }
  }

  void CloneObject(RValue* r_result, const RValue& p_source, int32_t p_depth) {
    VVObjectBase* source = p_source.pObj;
    if (!source) {
      script::ReportRuntimeError(
          "variable_clone(): Trying to clone variable of object type but object pointer is null");
      script::RValueAssign(r_result, &p_source);
      return;
    }
    RValue copy;
    if (source->m_kind == ObjectKind::Struct) {
      script::CreateStructValue(&copy);
    } else if (source->m_kind == ObjectKind::ScriptRef) {
      CopyMethod(&copy, static_cast<script::CScriptRef*>(source));
    } else if (source->m_kind == ObjectKind::SharedPrototype) {
      script::ReportRuntimeError("variable_clone(): Unable to clone a static structure");
      return;
    } else {
      // Instances, accessors, weak references and the runtime's own objects are shared.
      platform::DebugConsole().Output(
          "variable_clone(): Trying to clone unsupported object type - object will only be shallow copied\n");
      script::RValueAssign(r_result, &p_source);
      return;
    }
    VVObjectBase* object = copy.pObj;
    object->SetClassName(source->ClassName());
    object->m_prototype = source->m_prototype;  // shared: statics and the constructor link stay
    if (object->m_prototype) script::GCWriteBarrier(object, object->m_prototype);
    script::RValueAssign(r_result, &copy);
    m_clones.Insert(source, object);
    script::VariableMap* map = source->Variables();
    if (!map) return;
    map->ForEach([&](int32_t p_slot, RValue*& p_cell) {
      if (script::IsUnset(*p_cell)) return;
      RValue member;
      script::RValueInitUnset(&member);
      Clone(&member, *p_cell, p_depth - 1);
      (void)script::SetObjectVariable(object, p_slot, script::kArrayWholeValue, &member);
      script::RValueFree(&member);
    });
  }

  // A new method with the source's fields; its bound self is the same object for now.
  static void CopyMethod(RValue* r_copy, script::CScriptRef* p_source) {
    auto* method = new script::CScriptRef();
    script::RValueInitObject(r_copy, method);
    method->m_script = p_source->m_script;
    method->m_native = p_source->m_native;
    method->m_native_arguments = p_source->m_native_arguments;
    method->m_compiled = p_source->m_compiled;
    method->m_static_struct = p_source->m_static_struct;
    method->m_has_instance = p_source->m_has_instance;
    method->m_construct = p_source->m_construct;
    method->m_name = p_source->m_name;
    method->m_flags = p_source->m_flags;
    script::GcContextScope context(method);
    script::RValueCopyConstruct(&method->m_value, &p_source->m_value);
    script::RValueCopyConstruct(&method->m_bound_self, &p_source->m_bound_self);
    for (const RValue* held : {&method->m_value, &method->m_bound_self})
      if (script::IsKind(*held, ValueKind::Object) && held->pObj) script::GCWriteBarrier(method, held->pObj);
    if (method->m_static_struct) script::GCWriteBarrier(method, method->m_static_struct);
  }

  CloneMap m_clones;
};

// Rebinds the methods inside a finished copy whose bound self was copied as well. Containers at
// the last copied level (depth 0) are not walked; each container is walked once.
class MethodRebinder {
 public:
  explicit MethodRebinder(Cloner& p_cloner) : m_cloner(p_cloner) {}

  void Walk(const RValue& p_value, int32_t p_depth) {
    if (p_depth <= 0) return;
    if (script::IsKind(p_value, ValueKind::Array)) {
      script::ArrayRecord* record = p_value.pArray;
      if (!record) {
        script::ReportRuntimeError("Fixup_Scriptrefs: NULL array pointer");
        return;
      }
      if (!FirstVisit(record->m_holder)) return;
      for (int32_t i = record->m_length - 1; i >= 0; --i) Visit(record->m_elements[i], p_depth);
    } else if (script::IsKind(p_value, ValueKind::Object)) {
      VVObjectBase* object = p_value.pObj;
      if (!object) {
        script::ReportRuntimeError("Fixup_Scriptrefs: NULL object pointer");
        return;
      }
      script::VariableMap* map = object->Variables();
      if (!FirstVisit(object) || !map) return;
      map->ForEach([&](int32_t, RValue*& p_cell) { Visit(*p_cell, p_depth); });
    }
  }

 private:
  void Visit(const RValue& p_element, int32_t p_depth) {
    if (!script::IsMethodValue(p_element)) {
      Walk(p_element, p_depth - 1);
      return;
    }
    auto* method = static_cast<script::CScriptRef*>(p_element.pObj);
    (void)FirstVisit(method);
    RValue& bound = method->m_bound_self;
    if (!script::IsKind(bound, ValueKind::Object) || !bound.pObj) return;
    VVObjectBase* copy = m_cloner.CopyOf(bound.pObj);
    if (!copy) return;
    script::GcContextScope context(method);
    RValue rebound;
    script::RValueInitObject(&rebound, copy);
    script::RValueAssign(&bound, &rebound);
  }

  bool FirstVisit(VVObjectBase* p_container) {
    if (m_visited.Contains(p_container)) return false;
    m_visited.Insert(p_container, p_container);
    return true;
  }

  Cloner& m_cloner;
  script::ObjectHashSet m_visited;
};

void VariableClone(RValue& r_result, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  int32_t depth = kDefaultCloneDepth;
  if (p_argc > 1) {
    depth = script::ArgumentToInt32(p_args, 1);
    if (depth < 1) depth = 0;
  }
  Cloner cloner(depth);
  cloner.Clone(&r_result, p_args[0], depth);
  MethodRebinder rebinder(cloner);
  rebinder.Walk(r_result, depth);
}

constexpr BuiltinRow kClone[] = {
    {"variable_clone", -1, VariableClone},
};

}  // namespace

std::span<const BuiltinRow> CloneBuiltins() {
  return kClone;
}

}  // namespace builtins
