#pragma once
// The script object runtime: one object model for structs, method values and the objects the
// runtime makes itself, with member hooks, prototypes and JS-style semantics.
//
// What it holds:
//   - the default member hooks (get, delete, define) that every script struct carries, and the
//     hooks of "Arguments" and "Array" objects, whose elements live in an inner object;
//   - the "Object" root prototype and "Function" objects around native functions;
//   - property access by name along the prototype chain, with property pairs (object kind 2:
//     fixed slot 0 the getter, slot 1 the setter, both stored as accessor values);
//   - method invocation (how a method value runs with self and other);
//   - the conversions of an object to a primitive value, a number and a text;
//   - the text form of a struct.
//
// Member attributes live in the flags word of a member's value: bit 0 enumerable, bit 1
// configurable, bit 2 writable (ordinary members 7, hidden ones 6, a Function's "length" 0).
// Named members always live in an object's variable map, also on objects that carry a fixed
// slot array; fixed slot 0 of a "Function" object is its "prototype" member, fixed slot 1 of an
// "Array" or "Arguments" object holds its inner object of elements.
//
// Every store into an object brackets it on the collector's context stack, so that the copy's
// write barrier names the right container. Calls into script code may report runtime errors,
// which throw: nothing here changes state after such a call that it would leave half done.
//
// Start-up: `InitScriptObjectRuntime` installs the default member hooks (Object_Kinds.h) and the
// value hooks (Value_Hooks.h) once, before any struct is made and before the game's code runs.
//
// Threads: main thread only.

#include <cstdint>

#include "runner/script/Builtin_Types.h"
#include "runner/script/Object_Kinds.h"
#include "runner/script/Value.h"
#include "runner/script/Value_Hooks.h"

namespace script {

// Member attribute bits.
inline constexpr uint32_t kMemberEnumerable = 0x1;
inline constexpr uint32_t kMemberConfigurable = 0x2;
inline constexpr uint32_t kMemberWritable = 0x4;
inline constexpr uint32_t kMemberAttributes = 0x7;
// The marker member recording that a function's statics were initialised.
inline constexpr int32_t kStaticsMarkerSlot = 99999;
// Walks along a prototype chain stop after this many objects, so that a chain that loops back
// on itself cannot hang the runtime.
inline constexpr int32_t kMaxPrototypeChain = 10000;

// --- Start-up ------------------------------------------------------------------------------------

// Installs the default member hooks and the value hooks. Called once at start-up, before any
// struct is made; harmless when repeated.
void InitScriptObjectRuntime();
// Removes what InitScriptObjectRuntime installed (shut-down and tests).
void ResetScriptObjectRuntime();

// --- Predicates ----------------------------------------------------------------------------------

[[nodiscard]] bool IsMethodObject(const VVObjectBase* p_object);
// A struct value whose object is a method object.
[[nodiscard]] bool IsMethodValue(const RValue& p_value);
// The function number behind a method value: its script's index + 100000, its built-in's index,
// or -1 (not a method, or a function in neither table).
[[nodiscard]] int32_t MethodFunctionIndex(const RValue& p_method);
// A struct value holding a property pair (an accessor member).
[[nodiscard]] bool IsAccessorMember(const RValue& p_value);
// Real, string, undefined, int32, int64, null, bool and ref.
[[nodiscard]] bool IsPrimitiveValue(const RValue& p_value);
// A null-safe test of an object's class name.
[[nodiscard]] bool HasClassName(const VVObjectBase* p_object, const char* p_name);

// --- Member hooks ----------------------------------------------------------------------------------

// Puts a copy of the member (flags included) into r_result, or unset when there is none.
void DefaultGetMember(VVObjectBase* p_object, RValue* r_result, const char* p_name);
// r_result becomes a bool: true when the member is gone (or never was).
void DefaultDeleteMember(VVObjectBase* p_object, RValue* r_result, const char* p_name, bool p_strict);
// Stores p_value with its flags word as the requested attributes, unless the attributes of the
// existing member refuse it; a refused store changes nothing.
void DefineOwnMember(VVObjectBase* p_object, const char* p_name, RValue* p_value, bool p_strict);
// The hooks of "Arguments" objects: digit names below the element count reach the elements.
void ArgumentsGetMember(VVObjectBase* p_object, RValue* r_result, const char* p_name);
void ArgumentsSetMember(VVObjectBase* p_object, const char* p_name, RValue* p_value, bool p_strict);
// The store of "Array" objects: digit names store elements, growing the inner object.
void ArraySetMember(VVObjectBase* p_object, const char* p_name, RValue* p_value, bool p_strict);
// Stores through the first define-member hook of the prototype chain, or DefineOwnMember.
void DefineThroughChain(VVObjectBase* p_object, const char* p_name, RValue* p_value, bool p_strict);
// Stores a copy of p_value with p_flags as p_object's own member p_slot (in its variable map),
// with the write barrier. Returns the member's cell.
RValue* StoreOwnMember(VVObjectBase* p_object, int32_t p_slot, const RValue* p_value, uint32_t p_flags);
// The inner object of elements of an "Array" or "Arguments" object (fixed slot 1), or null.
[[nodiscard]] VVObjectBase* InnerObjectOf(const VVObjectBase* p_object);

// --- Objects ---------------------------------------------------------------------------------------

// The "Object" root prototype, made on first use; kept by the object container.
VVObjectBase* ObjectPrototype();
// Makes a new root prototype (kind 29, class "Object", a hidden "toString" Function object over
// the struct text) and makes it the root from now on.
VVObjectBase* CreateObjectPrototype();
// Forgets the root prototype when the collector lets its objects go (the roots are released).
void ForgetObjectPrototype();
// r_result (initialised) becomes a new "Object" struct whose prototype is the root.
void CreatePlainObject(RValue* r_result);
// A new "Function" object around a native function: prototype the shared function prototype,
// default hooks, has-instance hook FunctionHasInstance, a construct hook making plain objects
// when p_constructor is set, and "length" = p_length with flags 0.
CScriptRef* CreateNativeFunctionObject(BuiltinRoutine p_function, int32_t p_length, bool p_constructor);
// r_result (initialised) becomes a new "Arguments" object of p_method's call: "length" (hidden),
// an inner object of max(declared, count) elements and, unless strict, "callee" (hidden).
void CreateArgumentsObject(RValue* r_result, CScriptRef* p_method, int32_t p_argc, const RValue* p_args,
                           bool p_strict);
// Whether p_value has p_function's "prototype" member (fixed slot 0) on its prototype chain.
[[nodiscard]] HasInstanceAnswer FunctionHasInstance(CScriptRef* p_function, const RValue& p_value);
// Gives p_prototype the hidden "toString" member over StructToText (the hook of Object_Kinds.h).
void AddStructToStringMember(VVObjectBase* p_prototype);

// --- Property access by name --------------------------------------------------------------------------

// r_result (initialised) = the first set member along the chain from p_object; unset when none.
void GetPropertyByName(VVObjectBase* p_object, RValue* r_result, const char* p_name);
// Calls the first get-member hook from p_object up its chain, with p_object as receiver. False,
// and r_result unset, when no object of the chain has one.
bool InvokeNamedGetter(VVObjectBase* p_object, RValue* r_result, const char* p_name);
[[nodiscard]] bool HasPropertyByName(VVObjectBase* p_object, const char* p_name);
// GetPropertyByName with a property pair resolved through its getter (undefined without one).
ObjectCallStatus GetPropertyResolvingAccessor(VVObjectBase* p_object, RValue* r_result, const char* p_name);
// An element of an "Array" object by number, else a named member (false when absent).
void GetObjectElement(const RValue& p_value, const RValue& p_key, RValue* r_result);
// Assigns p_value to member p_name as a script assignment does (setters, attributes, elements).
void SetPropertyByName(VVObjectBase* p_object, const RValue* p_value, const char* p_name, bool p_strict);
// Whether the assignment may happen (own accessor setter, writable bits, extensible bit).
[[nodiscard]] bool CanPutProperty(VVObjectBase* p_object, const char* p_name);

// --- Invocation ----------------------------------------------------------------------------------------

// The argument count a method's own "length" member declares: 0 without one, for NaN and below 1;
// at most kMaxDeclaredArguments. Bytecode methods are called with at least that many arguments.
[[nodiscard]] int32_t MethodLengthMember(CScriptRef* p_method);

// Runs a method object with contiguous arguments (bytecode through the interpreter, its arguments
// padded with undefined up to its "length" member; native; compiled; nothing for an empty
// method). Exception while an interpreter exception unwinds.
[[nodiscard]] ObjectCallStatus CallMethodObject(VVObjectBase* p_self, VVObjectBase* p_other, RValue& r_result,
                                                CScriptRef* p_method, int32_t p_argc, RValue* p_args);
// Failed, without calling, when p_method is not a method value. A bound method runs with its
// bound self as self and p_self as other; an unbound one with p_self and p_other.
ObjectCallStatus InvokeMethod(VVObjectBase* p_self, VVObjectBase* p_other, RValue* r_result,
                              const RValue& p_method, int32_t p_argc, RValue* p_args);
ObjectCallStatus InvokeMethodOnSelf(VVObjectBase* p_self, RValue* r_result, const RValue& p_method,
                                    int32_t p_argc, RValue* p_args);
// Calls the getter (no argument) or the setter (p_value) of the property pair held by p_pair,
// with p_receiver as self. Done without a call when the pair has no such method.
ObjectCallStatus CallAccessorGetter(VVObjectBase* p_receiver, RValue* r_result, const RValue& p_pair);
ObjectCallStatus CallAccessorSetter(VVObjectBase* p_receiver, const RValue& p_value, const RValue& p_pair);

// --- Conversions --------------------------------------------------------------------------------------

// Primitive kinds are copied; a struct goes through ObjectToPrimitive; other kinds are reported.
ObjectCallStatus F_JS_ToPrimitive(RValue* r_result, const RValue& p_value, PrimitiveHint p_hint);
// OrdinaryToPrimitive: "toString" then "valueOf" for the text hint, "valueOf" alone (NaN when it
// gives nothing) for the number hints; other hints by the class name ("Date": text order).
ObjectCallStatus ObjectToPrimitive(VVObjectBase* p_object, RValue* r_result, PrimitiveHint p_hint);
// The number form: a real, or an int64 for 64-bit integers (and hexadecimal texts that need 64
// bits or when p_keep_int64 asks); an instance gives its id. Failed for other kinds.
ObjectCallStatus JS_ToNumber(RValue* r_result, const RValue& p_value, bool p_keep_int64);
// The text form ("NaN", "Infinity", shortest numbers, "[[unknown]]" for other kinds).
ObjectCallStatus JS_ToString(RValue* r_result, const RValue& p_value);
// True for a method value; kinds that cannot be called at all are reported.
[[nodiscard]] bool JS_IsCallable(const RValue& p_value);
// Same kind and same value: numbers (and bools) by value, strings by text, structs by object.
[[nodiscard]] bool SameValue(const RValue& p_a, const RValue& p_b);

// --- Text form ----------------------------------------------------------------------------------------

// r_result (initialised) = "{ name : value, ... }" of p_object's members in map order, then the
// native properties of its prototypes; a struct being rendered prints a recursion warning.
void StructToText(RValue* r_result, VVObjectBase* p_object);
// StructToText of self, as a native function ("toString" of the root and struct prototypes).
void StructToTextRoutine(RValue& r_result, VVObjectBase* p_self, VVObjectBase* p_other, int p_argc,
                         RValue* p_args);

}  // namespace script
