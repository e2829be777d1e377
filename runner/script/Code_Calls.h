#pragma once
// Calls from compiled code: built-ins by index, methods and functions by value, extension
// functions; the making of method and struct values; constructors' first step; static structs;
// and the argument block compiled script functions build for themselves.

#include <cstdint>

#include "runner/platform/Service_Slot.h"
#include "runner/script/Code_Link.h"
#include "runner/script/Value.h"

namespace script {

class CScriptRef;

// Calls built-in p_index with the arguments copied (without references) into a contiguous array.
void CallBuiltinByIndex(VVObjectBase* p_self, VVObjectBase* p_other, RValue& r_result, int p_argc,
                        int32_t p_index, RValue** p_args);
// Calls a method value, or a function named by number or by a script ref.
void CallMethodOrFunction(VVObjectBase* p_self, VVObjectBase* p_other, RValue& r_result, int p_argc,
                          const RValue& p_callable, RValue** p_args);
// Calls an extension function (number >= 500000).
void CallExtensionFunction(VVObjectBase* p_self, VVObjectBase* p_other, RValue& r_result, int p_argc,
                           int32_t p_function, RValue** p_args);
// The functions of the game's extension libraries, which the host binds when it loads the game
// (the form: runner/platform/Service_Slot.h); neutral while none is bound.
class ExtensionFunctions {
 public:
  virtual ~ExtensionFunctions() = default;
  // The extension-wide id of the function of that name, or -1. Neutral: -1.
  virtual int32_t FindByName(const char* p_name) = 0;
  // Calls the bound function p_id. Neutral: nothing is called.
  virtual void Call(VVObjectBase* p_self, VVObjectBase* p_other, RValue& r_result, int32_t p_id, int p_argc,
                    RValue* p_args) = 0;
};

class NoExtensionFunctions : public ExtensionFunctions {
 public:
  int32_t FindByName(const char*) override { return -1; }
  void Call(VVObjectBase*, VVObjectBase*, RValue&, int32_t, int, RValue*) override {}
};

using ExtensionFunctionsSlot = platform::ServiceSlot<ExtensionFunctions, NoExtensionFunctions>;
[[nodiscard]] ExtensionFunctionsSlot& ExtensionFunctionsService();

// Method objects run through the object runtime's CallMethodObject (Object_Runtime.h).

// p_value (uninitialised) becomes a method value for a compiled function, bound to p_self when given.
void RValueInitMethod(RValue* p_value, CompiledFunction p_function, VVObjectBase* p_self);
RValue RValueMakeMethod(CompiledFunction p_function, VVObjectBase* p_self);
// A method value for function number p_function (a built-in or a script), unbound when p_self is null.
void RValueInitFunctionMethod(RValue* p_value, int32_t p_function, VVObjectBase* p_self);
void RValueInitEmptyMethod(RValue* p_value);
// p_value (uninitialised) becomes a new empty struct.
void RValueInitNewStruct(RValue* p_value);

// The first step of every compiled constructor.
void ConstructorPrologue(VVObjectBase* p_new_struct, VVObjectBase* p_static_struct);
// Raised by `new`, lowered by ConstructorPrologue.
int32_t& PendingConstructions();

// The reporting read by target number (see Variable_Access.h for the texts).
void GetTargetVariableOrReport(int32_t p_target, int32_t p_slot, int32_t p_index, RValue* r_result);

// The static struct of a script function (null below 100000), the same on every request.
VVObjectBase* GetScriptStaticStruct(int32_t p_function);
VVObjectBase* CreateFunctionStaticStruct(const char* p_class_name = "[[Method]]");
void ForgetScriptStaticStructs();
// "function", or "function " and the method's name.
void MethodTextForm(RValue* r_result, CScriptRef* p_method);

// The argument block of a compiled script function: max(passed, declared) values, each a copy
// of the passed argument or undefined, and a pointer to each.
class ScriptArguments {
 public:
  ScriptArguments(int p_passed, int p_declared, RValue** p_args);
  ~ScriptArguments();
  ScriptArguments(const ScriptArguments&) = delete;
  ScriptArguments& operator=(const ScriptArguments&) = delete;

  int Count() const { return m_count; }
  RValue& operator[](int p_index) { return *m_pointers[p_index]; }
  RValue** Pointers() { return m_pointers; }

 private:
  int m_count;
  RValue** m_pointers;  // m_count pointers followed by m_count values, one block
};

}  // namespace script
