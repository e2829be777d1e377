#pragma once
// The collected classes of the runtime core: method values (`CScriptRef`), weak references
// (`CWeakRef`), array holders (`GCArrayThing`) and the global object container
// (`GCObjectContainer`), with the creation of plain structs and the shared struct prototype.

#include <cstdint>

#include "runner/script/Builtin_Types.h"
#include "runner/script/Hash_Map.h"
#include "runner/script/Object_Base.h"

namespace script {

struct ArrayRecord;
class CCode;
using ObjectHashSet = RobinHoodMap<const VVObjectBase*, VVObjectBase*, PointerKeyTraits>;

// A compiled game function: called with self, other, result, argument count and arguments.
using CompiledFunction = RValue& (*)(VVObjectBase* p_self, VVObjectBase* p_other, RValue& r_result,
                                     int p_argc, RValue** p_args);

class CScriptRef;
// A declared parameter count never comes near this; a stranger "length" member is cut to it.
inline constexpr int32_t kMaxDeclaredArguments = 0xFFFF;
// The answer of a has-instance hook (the instanceof test of a "Function" object).
enum class HasInstanceAnswer : int32_t {
  No = 0,
  Yes = 1,
  NotAnObject = 2,  // the function has no "prototype" object to look for
};
using HasInstanceHook = HasInstanceAnswer (*)(CScriptRef* p_function, const RValue& p_value);
// Makes the object `new` gives for p_method (result, method, other, argument count, arguments).
using ConstructHook = void (*)(RValue* r_result, CScriptRef* p_method, VVObjectBase* p_other, int32_t p_argc,
                               RValue* p_args);

// A method value: a built-in or a script function, optionally bound to a self.
class CScriptRef final : public VVObjectBase {
 public:
  CScriptRef();
  ~CScriptRef() override;
  bool Mark(uint32_t* p_bitmap, int32_t p_bit_count) override;
  void Free(bool p_keep_map) override;
  void ThreadFree(bool p_keep_map, GCFreeList* p_list) override;

  CCode* m_script = nullptr;  // bytecode run by the interpreter
  BuiltinRoutine m_native = nullptr;
  int32_t m_native_arguments = -1;  // the fixed argument count of m_native, -1 for any
  CompiledFunction m_compiled = nullptr;
  RValue m_value;                           // marked with the method
  RValue m_bound_self;                      // unset when unbound, else a struct value
  VVObjectBase* m_static_struct = nullptr;  // also the prototype of objects it constructs
  HasInstanceHook m_has_instance = nullptr;
  ConstructHook m_construct = nullptr;
  const char* m_name = nullptr;
};

// A weak reference: reads its target while the target lives, undefined after.
class CWeakRef final : public VVObjectBase {
 public:
  CWeakRef();
  void Free(bool p_keep_map) override;
  void ThreadFree(bool p_keep_map, GCFreeList* p_list) override;
  void PreFree() override;

  // Leaves the old target's list (the last entry takes its place), then points at p_target.
  void SetTarget(VVObjectBase* p_target);
  // Called by the target as it goes: the reference reads undefined from now on.
  void ClearTarget() { m_target = nullptr; }
  VVObjectBase* Target() const { return m_target; }

 private:
  VVObjectBase* m_target = nullptr;
};

// The collected holder of an array record: the collector reaches the elements through it.
class GCArrayThing final : public VVObjectBase {
 public:
  GCArrayThing();
  ~GCArrayThing() override;
  bool Mark(uint32_t* p_bitmap, int32_t p_bit_count) override;
  void Free(bool p_keep_map) override;
  void ThreadFree(bool p_keep_map, GCFreeList* p_list) override;

  ArrayRecord* m_array = nullptr;
};

// The set of objects kept alive as long as the global struct is (prototypes and the like).
class GCObjectContainer final : public VVObjectBase {
 public:
  GCObjectContainer();
  ~GCObjectContainer() override;
  bool Mark(uint32_t* p_bitmap, int32_t p_bit_count) override;
  void Free(bool p_keep_map) override;
  void ThreadFree(bool p_keep_map, GCFreeList* p_list) override;

  ObjectHashSet* m_set = nullptr;
};

// Makes p_value's new object a script struct: extensible, class "Object", the default member
// hooks, and the shared struct prototype.
void InitStructObject(RValue* p_value);
// A new plain struct value (kind 0 object, made a script struct).
void CreateStructValue(RValue* r_value);
// A new prototype of its own for a struct of a built-in class: object kind 29, class
// p_class_name, extensible, the default member getter, and a hidden "toString" that renders the
// struct. The caller links it as a struct's prototype (with the write barrier).
VVObjectBase* CreateClassPrototype(const char* p_class_name);
// The shared struct prototype ("___struct___"), made once.
VVObjectBase* StructPrototype();
void ForgetStructPrototype();

// The global object container: the global struct's "@@ObjectContainer@@". Null until made.
GCObjectContainer* GlobalObjectContainer();
void SetGlobalObjectContainer(GCObjectContainer* p_container);
// Makes the global struct with p_slots variable slots and its object container, makes the struct
// the collector's global root and the container the global one, and returns the struct. With
// slots, the globals go through their tables (kObjectGlobalTables).
VVObjectBase* CreateGlobalStructWithContainer(uint32_t p_slots);
void AddToObjectContainer(VVObjectBase* p_object);
void RemoveFromObjectContainer(VVObjectBase* p_object);

// The default member hooks of script structs (installed by the object runtime).
struct DefaultMemberHooks {
  GetMemberHook get = nullptr;
  DeleteMemberHook remove = nullptr;
  DefineMemberHook define = nullptr;
};
DefaultMemberHooks& GetDefaultMemberHooks();

}  // namespace script
