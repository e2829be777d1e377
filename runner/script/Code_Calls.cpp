/*
 * Carries calls whose arguments come as an array of pointers to built-ins, methods and extension
 * functions, and makes the method values and static structs they use. Callees that want contiguous
 * values get copies: plain ones for built-ins, counted ones for extension functions and method
 * objects, while a compiled method takes the pointers as they are. Methods made from a compiled
 * script share one static struct with that script, created on first need, and
 * GetScriptStaticStruct hands out the same one.
 */
#include "runner/script/Code_Calls.h"

#include <algorithm>
#include <cstring>

#include "runner/script/Array_Record.h"
#include "runner/script/Code_Main.h"
#include "runner/script/Error_Report.h"
#include "runner/script/GC_Collector.h"
#include "runner/script/Hash_Map.h"
#include "runner/script/Memory_Manager.h"
#include "runner/script/Object_Kinds.h"
#include "runner/script/Object_Runtime.h"
#include "runner/script/Runtime_State.h"
#include "runner/script/Script.h"
#include "runner/script/Script_Main.h"
#include "runner/script/Script_Owner.h"
#include "runner/script/Script_State.h"
#include "runner/script/String_Record.h"
#include "runner/script/Value_Convert.h"
#include "runner/script/Value_Temp.h"
#include "runner/script/Variable_Access.h"

namespace script {

namespace {

constexpr uint32_t kScriptRefTag = 0x1000005;
constexpr int kInlineArguments = 16;

using detail::StaticStructCache;

detail::CallState& State() {
  return ScriptSystem::State().calls;
}

// A contiguous array for up to kInlineArguments values on the stack, else from the heap.
class ArgumentCopies {
 public:
  // Up to 16 values stay on the stack. Heap slots are raw memory, so a derived class initialises
  // each slot before a callee or its own destructor reads it.
  explicit ArgumentCopies(int p_count)
      : m_count(p_count),
        m_values(p_count <= kInlineArguments
                     ? m_inline
                     : static_cast<RValue*>(MemAlloc(sizeof(RValue) * size_t(p_count)))) {}
  ~ArgumentCopies() {
    if (m_values != m_inline) MemFree(m_values);
  }
  ArgumentCopies(const ArgumentCopies&) = delete;
  ArgumentCopies& operator=(const ArgumentCopies&) = delete;
  RValue* Values() { return m_values; }
  int Count() const { return m_count; }

 private:
  int m_count;
  RValue m_inline[kInlineArguments];
  RValue* m_values;
};

// Plain copies of the given arguments, then undefined ones up to p_fixed (-1: none) for a short
// call; what the routine left in those is released on every way out.
class BuiltinArguments : public ArgumentCopies {
 public:
  // One argument to a built-in that takes three gives three slots, with 1 and 2 undefined; five to
  // a variable one (-1) give five slots and no padding.
  BuiltinArguments(int p_argc, RValue** p_args, int32_t p_fixed)
      : ArgumentCopies(std::max({p_argc, int(p_fixed), 0})), m_given(std::max(p_argc, 0)) {
    for (int i = 0; i < m_given; ++i) std::memcpy(&Values()[i], p_args[i], sizeof(RValue));
    for (int i = m_given; i < Count(); ++i) RValueInitUndefined(&Values()[i]);
  }
  ~BuiltinArguments() {
    // Starts after the given values: those are byte copies whose references still belong to the
    // caller, and releasing them here would drop the references twice.
    for (int i = m_given; i < Count(); ++i) RValueFree(&Values()[i]);
  }
  BuiltinArguments(const BuiltinArguments&) = delete;
  BuiltinArguments& operator=(const BuiltinArguments&) = delete;

 private:
  int m_given;
};

// Counted copies of the arguments, released (and left undefined) on every way out.
class CountedArgumentCopies : public ArgumentCopies {
 public:
  CountedArgumentCopies(int p_count, RValue** p_args) : ArgumentCopies(p_count) {
    for (int i = 0; i < p_count; ++i) RValueCopyConstruct(&Values()[i], p_args[i]);
  }
  ~CountedArgumentCopies() {
    for (int i = 0; i < Count(); ++i) {
      RValueFree(&Values()[i]);
      RValueInitUndefined(&Values()[i]);
    }
  }
};

void ReportNotAMethod() {
  ReportRuntimeError("argument is not a method, unable to call");
}

// Accepts 0 to the built-in count - 1, and numbers from 100000 up whose script exists; 100007 is
// checked as script 7.
bool NamesCallableFunction(int32_t p_number) {
  return p_number >= 0 &&
         (p_number < BuiltinFunctionCount() ||
          (p_number >= kFirstScriptFunction && ScriptExists(p_number - kFirstScriptFunction)));
}

// Binds p_method to p_self (a struct value), with the barrier from the method to the self.
void BindSelf(CScriptRef* p_method, VVObjectBase* p_self) {
  // Without a self the method stays unbound, and CallMethodOrFunction then keeps the self it was
  // called with.
  if (!p_self) return;
  RValueInitObject(&p_method->m_bound_self, p_self);
  GCWriteBarrier(p_method, p_self);
}

}  // namespace

int32_t& PendingConstructions() {
  return State().pending_constructions;
}

ExtensionFunctionsSlot& ExtensionFunctionsService() {
  return State().extensions;
}

void CallBuiltinByIndex(VVObjectBase* p_self, VVObjectBase* p_other, RValue& r_result, int p_argc,
                        int32_t p_index, RValue** p_args) {
  const BuiltinFunction* entry = BuiltinFunctionAt(p_index);
  // One copy of the given values, padded with undefined up to the built-in's fixed count.
  BuiltinArguments arguments(p_argc, p_args, entry->argument_count);
  // The built-in writes a fresh value: the caller's result may be one of the arguments, which
  // must stay intact until the built-in has read it.
  ScopedRValue fresh;
  {
    // The scope closes before the caller's result is released, so the built-in counts as running
    // only for its own call.
    CurrentBuiltinScope running(entry);
    entry->function(*fresh.Get(), p_self, p_other, p_argc, arguments.Values());
  }
  RValueFree(&r_result);
  r_result = fresh.Release();
}

// Brings the callable to a method object first: a number or script ref that names a function gets
// a temporary unbound method. Anything else that is not a method is reported, and if the report
// returns, the result is left untouched.
void CallMethodOrFunction(VVObjectBase* p_self, VVObjectBase* p_other, RValue& r_result, int p_argc,
                          const RValue& p_callable, RValue** p_args) {
  RValue temporary;
  const RValue* callable = &p_callable;
  ValueKind kind = KindOf(p_callable);
  if (kind == ValueKind::Ref && RefTag(p_callable) != kScriptRefTag) {
    ReportNotAMethod();
    return;
  }
  if (kind == ValueKind::Ref || IsNumberKind(p_callable)) {
    int32_t number = RValueAsInt32(p_callable);
    if (!NamesCallableFunction(number)) {
      ReportRuntimeError("attempting to call invalid function with script index %d", number);
      ReportNotAMethod();
      return;
    }
    RValueInitFunctionMethod(&temporary, number, nullptr);
    callable = &temporary;
  } else if (kind != ValueKind::Object) {
    ReportNotAMethod();
    return;
  }
  VVObjectBase* object = callable->pObj;
  if (!object || object->m_kind != ObjectKind::ScriptRef) {
    ReportNotAMethod();
    return;
  }
  auto* method = static_cast<CScriptRef*>(object);
  RValueFree(&r_result);
  RValueInitUndefined(&r_result);
  if (IsKind(method->m_bound_self, ValueKind::Object)) {
    // The bound self replaces the caller's. When the run state asks for it, other must take the
    // caller's self first, because the next line overwrites it.
    if (GetRunState().method_call_other_is_self) p_other = p_self;
    p_self = method->m_bound_self.pObj;
  }
  // A compiled function reads through the pointer array; CallMethodObject needs the values in a
  // row, held by counted copies until the call has ended.
  if (method->m_compiled) {
    method->m_compiled(p_self, p_other, r_result, p_argc, p_args);
    return;
  }
  CountedArgumentCopies arguments(p_argc, p_args);
  // Compiled callers see an interpreter exception through the interpreter, not the status.
  static_cast<void>(CallMethodObject(p_self, p_other, r_result, method, p_argc, arguments.Values()));
}

void CallExtensionFunction(VVObjectBase* p_self, VVObjectBase* p_other, RValue& r_result, int p_argc,
                           int32_t p_function, RValue** p_args) {
  CountedArgumentCopies arguments(p_argc, p_args);
  // Extension libraries are bound by the host; an unbound function calls nothing.
  ExtensionFunctionsService().Get().Call(p_self, p_other, r_result, p_function - kFirstExtensionFunction,
                                         p_argc, arguments.Values());
}

// The method starts with the general method prototype. If a script owns p_function, that script's
// static struct takes its place; a function that no script claims keeps the general one.
void RValueInitMethod(RValue* p_value, CompiledFunction p_function, VVObjectBase* p_self) {
  auto* method = new CScriptRef();
  method->m_prototype = MethodPrototype();
  GCWriteBarrier(method, method->m_prototype);
  RValueInitObject(p_value, method);
  BindSelf(method, p_self);
  method->m_compiled = p_function;
  CScript* script = FindScriptByFunction(p_function);
  if (!script) return;
  if (script->m_code_index & int32_t(0x80000000u)) method->m_flags |= kObjectConstructor;
  if (!script->m_static_struct) script->m_static_struct = CreateFunctionStaticStruct(script->m_name);
  method->m_prototype = script->m_static_struct;
  method->m_static_struct = script->m_static_struct;
  GCWriteBarrier(method, script->m_static_struct);
}

RValue RValueMakeMethod(CompiledFunction p_function, VVObjectBase* p_self) {
  RValue value;
  RValueInitMethod(&value, p_function, p_self);
  return value;
}

// Tries a script's compiled function, then its bytecode, then the built-in table. For 100007 it
// asks for script 7; when that gives neither form and no built-in has the number, the result is a
// method without code, still bound to p_self.
void RValueInitFunctionMethod(RValue* p_value, int32_t p_function, VVObjectBase* p_self) {
  if (p_function >= kFirstScriptFunction) {
    CScript* script = GetScriptByIndex(p_function - kFirstScriptFunction);
    if (script && script->m_compiled && script->m_compiled->function) {
      RValueInitMethod(p_value, script->m_compiled->function, p_self);
      return;
    }
    if (script && script->m_code && script->m_code->m_bytecode) {
      // A script of bytecode: the interpreter runs the method's code block.
      RValueInitEmptyMethod(p_value);
      auto* method = static_cast<CScriptRef*>(p_value->pObj);
      BindSelf(method, p_self);
      method->m_script = script->m_code;
      method->m_name = script->m_name;
      return;
    }
  }
  RValueInitEmptyMethod(p_value);
  auto* method = static_cast<CScriptRef*>(p_value->pObj);
  BindSelf(method, p_self);
  if (const BuiltinFunction* entry = BuiltinFunctionAt(p_function)) {
    method->m_native = entry->function;
    method->m_native_arguments = entry->argument_count;
    method->m_name = entry->name;
  }
}

void RValueInitEmptyMethod(RValue* p_value) {
  auto* method = new CScriptRef();
  method->m_prototype = MethodPrototype();
  GCWriteBarrier(method, method->m_prototype);
  RValueInitObject(p_value, method);
}

void RValueInitNewStruct(RValue* p_value) {
  CreateStructValue(p_value);
}

void ConstructorPrologue(VVObjectBase* p_new_struct, VVObjectBase* p_static_struct) {
  int32_t& pending = State().pending_constructions;
  // One pending construction is used up per prologue, which is how a call under "new" is told from
  // a direct one; the count is not taken below zero here. If the report returns, the prototype is
  // set all the same.
  if (pending == 0)
    ReportRuntimeError("calling a constructor directly - constructors should only be called using new\n");
  else
    --pending;
  p_new_struct->m_prototype = p_static_struct;
  GCWriteBarrier(p_new_struct, p_static_struct);
}

void GetTargetVariableOrReport(int32_t p_target, int32_t p_slot, int32_t p_index, RValue* r_result) {
  // Cleared first, so that an index error left by an earlier access is not taken for one of this
  // read.
  LastArrayIndexError().set = false;
  if (GetInstanceVariableById(p_target, p_slot, p_index, r_result, false, false)) return;
  ReportTargetReadFailure(p_target, p_slot, p_index);
}

VVObjectBase* CreateFunctionStaticStruct(const char* p_class_name) {
  RValue value;
  RValueInitNewStruct(&value);
  VVObjectBase* object = value.pObj;
  object->m_flags |= kObjectExtensible;
  object->SetClassName(p_class_name ? p_class_name : "[[Method]]");
  object->m_prototype = MethodPrototype();
  GCWriteBarrier(object, object->m_prototype);
  AddToObjectContainer(object);
  return object;
}

VVObjectBase* GetScriptStaticStruct(int32_t p_function) {
  if (p_function < kFirstScriptFunction) return nullptr;
  detail::CallState& state = State();
  if (!state.static_structs) state.static_structs = new StaticStructCache();
  int32_t index = p_function - kFirstScriptFunction;
  // Find gives the address of the cached entry, so a remembered null counts as a hit: an index
  // that named nothing stays null until ForgetScriptStaticStructs.
  if (VVObjectBase** cached = state.static_structs->Find(index)) return *cached;
  VVObjectBase* result = nullptr;
  if (CScript* script = GetScriptByIndex(index)) {
    if (!script->m_static_struct) script->m_static_struct = CreateFunctionStaticStruct(script->m_name);
    result = script->m_static_struct;
  } else {
    // With no script for the index, the code blocks are searched in list order, and the first
    // match supplies its static struct or is given a new one.
    for (CCode* code = CodeListHead(); code; code = code->m_next) {
      if (code->m_code_index != index) continue;
      if (!code->m_static_struct) code->m_static_struct = CreateFunctionStaticStruct(code->m_name);
      result = code->m_static_struct;
      break;
    }
  }
  state.static_structs->Insert(index, result);
  return result;
}

void ForgetScriptStaticStructs() {
  // Only the lookup cache goes; the structs stay with their scripts and code blocks, so while
  // those exist the next request finds the same ones.
  delete State().static_structs;
  State().static_structs = nullptr;
}

// A method named foo reads "function foo"; a null or unnamed one reads "function".
void MethodTextForm(RValue* r_result, CScriptRef* p_method) {
  RValueFree(r_result);
  if (!p_method || !p_method->m_name || !*p_method->m_name) {
    RValueInitStringCopy(r_result, "function");
    return;
  }
  RValue head, name;
  RValueInitStringCopy(&head, "function ");
  RValueInitStaticString(&name, p_method->m_name);
  RValueConcatAssign(&head, &name);
  RValueFree(&name);
  *r_result = head;
}

ScriptArguments::ScriptArguments(int p_passed, int p_declared, RValue** p_args)
    : m_count(p_passed > p_declared ? p_passed : p_declared), m_pointers(nullptr) {
  size_t count = size_t(m_count > 0 ? m_count : 0);
  // One block holds the pointers first and the values behind them, so a single free returns both.
  // The extra byte keeps the size above zero when there are no arguments.
  void* block = RuntimeAlloc(count * (sizeof(RValue*) + sizeof(RValue)) + 1);
  m_pointers = static_cast<RValue**>(block);
  auto* values = reinterpret_cast<RValue*>(m_pointers + count);
  // Passed 1 and declared 3 gives one copy and two undefined values; passed 3 and declared 1
  // copies all three.
  for (int i = 0; i < m_count; ++i) {
    if (i < p_passed)
      RValueCopyConstruct(&values[i], p_args[i]);
    else
      RValueInitUndefined(&values[i]);
    m_pointers[i] = &values[i];
  }
}

ScriptArguments::~ScriptArguments() {
  for (int i = 0; i < m_count; ++i) {
    RValueFree(m_pointers[i]);
    RValueInitUndefined(m_pointers[i]);
  }
  RuntimeFree(m_pointers);
}

}  // namespace script
