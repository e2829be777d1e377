// Type predicates, typeof and instanceof, and the conversions between the basic kinds.
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runner/builtins/Builtins.h"
#include "runner/builtins/Builtins_Table.h"
#include "runner/script/Script.h"
#include "runner/script/Script_Host.h"
#include "runner/script/Utf8_Text.h"

namespace builtins {

using script::ObjectKind;
using script::RValue;
using script::ValueKind;

namespace {

// The whole kind word: a value carrying marks is not of the kind.
bool KindWordIs(const RValue& p_value, ValueKind p_kind) {
  return p_value.kind == uint32_t(p_kind);
}

// Null stands both for a value of another kind and for an object value whose pointer is null, so
// callers need just one test.
const script::VVObjectBase* ObjectOf(const RValue& p_value) {
  return KindWordIs(p_value, ValueKind::Object) ? p_value.pObj : nullptr;
}

void ReturnBool(RValue& r_result, bool p_value) {
  script::RValueSetBool(&r_result, p_value);
}

#define TYPE_BUILTIN(name)                                                                             \
  void name(RValue& r_result, script::VVObjectBase* p_self, script::VVObjectBase* p_other, int p_argc, \
            RValue* p_args)
// Compares with exactly one kind and converts nothing: an int64 holding 5 is not a real, and
// is_real answers false for it. IsNumeric is the wider question.
#define KIND_PREDICATE(name, kind)                     \
  TYPE_BUILTIN(name) {                                 \
    ReturnBool(r_result, KindWordIs(p_args[0], kind)); \
  }

KIND_PREDICATE(IsReal, ValueKind::Real)
KIND_PREDICATE(IsString, ValueKind::String)
KIND_PREDICATE(IsArray, ValueKind::Array)
KIND_PREDICATE(IsPtr, ValueKind::Ptr)
KIND_PREDICATE(IsUndefinedBuiltin, ValueKind::Undefined)
KIND_PREDICATE(IsInt32, ValueKind::Int32)
KIND_PREDICATE(IsInt64, ValueKind::Int64)
KIND_PREDICATE(IsBool, ValueKind::Bool)

TYPE_BUILTIN(IsHandle) {
  ReturnBool(r_result, script::IsKind(p_args[0], ValueKind::Ref));
}

// Goes by kind, not by content: booleans and references count as numeric, while a string such as
// "12" and a pointer do not.
TYPE_BUILTIN(IsNumeric) {
  ValueKind kind = script::KindOf(p_args[0]);
  ReturnBool(r_result, kind == ValueKind::Real || kind == ValueKind::Int32 || kind == ValueKind::Int64 ||
                           kind == ValueKind::Bool || kind == ValueKind::Ref);
}

// True for each object kind except instances, so a method value or a weak reference is a struct
// here as well.
TYPE_BUILTIN(IsStruct) {
  const script::VVObjectBase* object = ObjectOf(p_args[0]);
  ReturnBool(r_result, object && object->m_kind != ObjectKind::Instance);
}

// A method value is an object of kind ScriptRef, so is_struct and is_method both answer true for
// it.
TYPE_BUILTIN(IsMethod) {
  const script::VVObjectBase* object = ObjectOf(p_args[0]);
  ReturnBool(r_result, object && object->m_kind == ObjectKind::ScriptRef);
}

TYPE_BUILTIN(IsCallable) {
  ReturnBool(r_result, script::RValueIsMethodOrFunction(p_args[0]));
}

// ArgumentToReal with errors suppressed and the pending-error state kept.
double QuietReal(RValue* p_args) {
  // The scope object lives until the function returns, so it covers the conversion in the return
  // statement too.
  script::SuppressErrorsScope quiet;
  return script::ArgumentToReal(p_args, 0);
}

// Asks whether the value can serve as a number, which is wider than a test for the floating-point
// NaN. Strings are judged by whether they parse, a few kinds are answered at once, and the rest
// are converted and tested.
TYPE_BUILTIN(IsNan) {
  const RValue& value = p_args[0];
  switch (script::KindOf(value)) {
    case ValueKind::String: {
      double parsed;
      const char* text = value.pString ? value.pString->m_text : nullptr;
      // A missing text or one that does not parse answers true. The parsed number itself is not
      // used.
      ReturnBool(r_result, !text || !script::ParseRealFromString(text, &parsed));
      return;
    }
    // These kinds are answered without trying a conversion.
    case ValueKind::Array:
    case ValueKind::Undefined:
    case ValueKind::Object:
      ReturnBool(r_result, true);
      return;
    default:
      ReturnBool(r_result, std::isnan(QuietReal(p_args)));
  }
}

// The argument is converted first, whatever its kind, with errors kept quiet during the
// conversion.
TYPE_BUILTIN(IsInfinity) {
  ReturnBool(r_result, std::isinf(QuietReal(p_args)));
}

TYPE_BUILTIN(TypeOf) {
  // Tested before r_result is touched, so on this path the earlier result is left as it was.
  if (script::IsUnset(p_args[0])) {
    script::ReportRuntimeError("typeof : argument is unset");
    return;
  }
  script::RValueFree(&r_result);
  script::RValueInitStaticString(&r_result, script::RValueKindName(p_args[0]));
}

// The class name instanceof reports for a plain struct.
const char* StructClass(const script::VVObjectBase* p_struct) {
  // The prototype's class name comes first; the struct's own name is used when there is no
  // prototype or the prototype has no name.
  const char* name = p_struct->m_prototype && p_struct->m_prototype->ClassName()
                         ? p_struct->m_prototype->ClassName()
                         : p_struct->ClassName();
  if (!name) return p_struct == script::GCGlobalStruct() ? "global" : "<unknown>";
  // Drops the ten-character prefix and the one character after it: "tsl_Script_Foo" becomes "Foo".
  // The length test keeps the pointer within the string when the name is the bare prefix.
  if (std::strncmp(name, "tsl_Script", 10) == 0 && std::strlen(name) >= 11) name += 11;
  // Comes after the prefix is dropped, so that a name carrying both prefixes is also reported as
  // "struct".
  if (std::strncmp(name, "___struct___", 12) == 0) return "struct";
  return name;
}

TYPE_BUILTIN(InstanceOf) {
  if (p_argc != 1) {
    script::ReportRuntimeError("too many arguments to instanceof");
    return;
  }
  // Set before the kind is looked at: values that are not objects, and object kinds without a name
  // below, return with undefined as the answer.
  script::RValueSetUndefined(&r_result);
  const script::VVObjectBase* object = ObjectOf(p_args[0]);
  if (!object) return;
  const char* name = nullptr;
  switch (object->m_kind) {
    case ObjectKind::Struct:
      name = StructClass(object);
      break;
    case ObjectKind::Instance:
      name = "instance";
      break;
    case ObjectKind::PropertyPair:
      name = "accessor";
      break;
    case ObjectKind::ScriptRef:
      name = "function";
      break;
    case ObjectKind::WeakRef:
      name = "weakref";
      break;
    default:
      return;
  }
  // The name may point into a class name owned by another object, so the result gets its own copy.
  script::RValueSetStringCopy(&r_result, name);
}

// The name is_instanceof looks for: a built-in's name, or the name of the script a method or a
// function number stands for; null for none.
const char* ConstructorName(const RValue* p_args, int32_t p_index) {
  const RValue& constructor = p_args[p_index];
  if (script::IsKind(constructor, ValueKind::Object)) {
    const script::VVObjectBase* object = constructor.pObj;
    // An object can name a constructor only if it is a method; a struct or an instance gives null,
    // and is_instanceof then answers false.
    if (!object || object->m_kind != ObjectKind::ScriptRef) return nullptr;
    const script::CScript* script = ScriptOfMethod(static_cast<const script::CScriptRef*>(object));
    return script ? script->m_name : nullptr;
  }
  int32_t number = script::ArgumentToInt32(p_args, p_index);
  if (number == -1) return nullptr;
  // The masked number is compared with the count of built-ins first. When it is below that count
  // it is an index into their table; otherwise the whole, unmasked number is used to look up the
  // script.
  int32_t low = number & kFunctionNumberMask;
  if (low < script::BuiltinFunctionCount()) return script::BuiltinFunctionAt(low)->name;
  const script::CScript* script = ScriptOfFunctionNumber(number);
  return script ? script->m_name : nullptr;
}

// A null name matches nothing, not even another null, so objects without a name are not taken for
// equal.
bool SameName(const char* p_a, const char* p_b) {
  return p_a && p_b && std::strcmp(p_a, p_b) == 0;
}

TYPE_BUILTIN(IsInstanceOf) {
  // The answer is false until a match is found, which lets the early return below leave at once.
  ReturnBool(r_result, false);
  const char* name = ConstructorName(p_args, 1);
  const script::VVObjectBase* object = ObjectOf(p_args[0]);
  if (!name || !object) return;
  bool answer = false;
  switch (object->m_kind) {
    // Climbs the prototype chain and stops at the first match. With prototypes named Child and
    // then Parent, both names answer true, Parent on the second step.
    case ObjectKind::Struct:
      // The struct's own class name is not looked at: only its prototypes'.
      for (const script::VVObjectBase* prototype = object->m_prototype; prototype && !answer;
           prototype = prototype->m_prototype)
        answer = SameName(prototype->ClassName(), name);
      break;
    case ObjectKind::Instance: {
      script::IInstanceDirectory& directory = script::InstanceDirectory();
      // The directory is called with a non-const pointer; the instance is not changed here.
      auto* instance = const_cast<script::VVObjectBase*>(object);
      // Compares the name of the instance's own object; no parent objects are walked here, unlike
      // the prototypes of a struct.
      answer = SameName(directory.ObjectName(directory.InstanceObjectIndex(instance)), name);
      break;
    }
    // This kind and the two below have no constructor to compare. They match the same fixed words
    // that instanceof reports, which ConstructorName can supply when it is given a built-in of
    // that name.
    case ObjectKind::PropertyPair:
      answer = SameName(name, "accessor");
      break;
    case ObjectKind::ScriptRef:
      answer = SameName(name, "function");
      break;
    case ObjectKind::WeakRef:
      answer = SameName(name, "weakref");
      break;
    default:
      break;
  }
  ReturnBool(r_result, answer);
}

// "ref <type> <index or asset name>": a reference of that type when the handle is live, else
// the type with -1 (-4, no one, for instances); undefined for any other text.
TYPE_BUILTIN(HandleParse) {
  // Splits the text at its spaces. "ref room 3" gives the type "room" and the word "3".
  const char* text = script::ArgumentToString(p_args, 0);
  if (std::strncmp(text, "ref ", 4) != 0) return;
  const char* type_start = text + 4;
  const char* type_end = std::strchr(type_start, ' ');
  if (!type_end) return;
  std::string type(type_start, size_t(type_end - type_start));
  const char* index_start = type_end + 1;
  // The word ends at the next space if there is one, and what follows it is ignored.
  const char* index_end = std::strchr(index_start, ' ');
  std::string word =
      index_end ? std::string(index_start, size_t(index_end - index_start)) : std::string(index_start);
  int64_t found_tag = script::RefTypeFromName(type.c_str());
  // The sign marks an unknown type name, so it is tested before the narrowing to uint32_t would
  // lose it.
  if (found_tag < 0) return;
  uint32_t tag = uint32_t(found_tag);
  // atoi gives 0 for "0" and also for a word that is no number. The first character tells the two
  // apart: "0" stays an index, while "wall" may be looked up as an asset name. A word such as
  // "7up" is taken as index 7. The cast to unsigned char is needed because isdigit is undefined
  // for negative char values.
  int32_t index = std::atoi(word.c_str());
  bool numeric_start = !word.empty() && (std::isdigit(static_cast<unsigned char>(word[0])) ||
                                         word[0] == '+' || word[0] == '-');
  if (index == 0 && !numeric_start && script::IsAssetTag(tag)) {
    int32_t kind = -1;
    index = script::AssetFindByName(word.c_str(), &kind);
  }
  // One check serves both ways of getting an index, by number and by name.
  if (!script::IsHandleValid(tag, index)) index = tag == script::kRefTagInstance ? script::kTargetNone : -1;
  script::RValueFree(&r_result);
  script::RValueInitRef(&r_result, tag, index);
}

TYPE_BUILTIN(Real) {
  // A plain real is taken over directly, and the other kinds go through the conversion.
  if (KindWordIs(p_args[0], ValueKind::Real)) {
    script::RValueSetReal(&r_result, p_args[0].val);
    return;
  }
  script::RValueSetReal(&r_result, script::RValueToReal(p_args[0]));
}

TYPE_BUILTIN(Bool) {
  script::RValueSetBool(&r_result, script::RValueToBool(p_args[0]));
}
TYPE_BUILTIN(Int64) {
  script::RValueSetInt64(&r_result, script::RValueToInt64(p_args[0]));
}

TYPE_BUILTIN(Ptr) {
  script::RValueFree(&r_result);
  script::RValueInitPtr(&r_result, reinterpret_cast<void*>(script::RValueToPointer(p_args[0])));
}

TYPE_BUILTIN(Chr) {
  // A negative number wraps to a large unsigned value and so takes the four-byte form described
  // below.
  uint32_t code_point = uint32_t(script::ArgumentToInt32(p_args, 0));
  // Room for four bytes and a terminator. The zeros end the text after however many bytes are
  // written, and for code point 0, which is not encoded, they leave an empty string.
  char encoded[5] = {};
  // From U+10000 on every value takes the four-byte form, which holds its low 21 bits.
  if (code_point != 0) script::Utf8Encode(encoded, code_point);
  script::RValueSetStringCopy(&r_result, encoded);
}

TYPE_BUILTIN(AnsiChar) {
  // Keeps the low byte and stores it raw, without UTF-8 encoding: 321 & 0xFF is 65, which gives
  // "A". Multiples of 256 give an empty string, as the byte is then the terminator.
  char text[2] = {char(script::ArgumentToInt32(p_args, 0) & 0xFF), 0};
  script::RValueSetStringCopy(&r_result, text);
}

TYPE_BUILTIN(Ord) {
  // Decodes one character at the start of the text and returns its number as a real.
  script::RValueSetReal(&r_result, script::Utf8DecodeAt(script::ArgumentToString(p_args, 0)));
}

// Apart from InstanceOf, these functions read their arguments without testing p_argc, so the count
// in a row must cover each index its function reads.
constexpr BuiltinRow kType[] = {
    {"is_real", 1, IsReal},
    {"is_string", 1, IsString},
    {"is_array", 1, IsArray},
    {"is_ptr", 1, IsPtr},
    {"is_undefined", 1, IsUndefinedBuiltin},
    {"is_int32", 1, IsInt32},
    {"is_int64", 1, IsInt64},
    {"is_bool", 1, IsBool},
    {"is_handle", 1, IsHandle},
    {"is_numeric", 1, IsNumeric},
    {"is_struct", 1, IsStruct},
    {"is_method", 1, IsMethod},
    {"is_callable", 1, IsCallable},
    {"is_nan", 1, IsNan},
    {"is_infinity", 1, IsInfinity},
    {"typeof", 1, TypeOf},
    {"instanceof", 1, InstanceOf},
    {"is_instanceof", 2, IsInstanceOf},
    {"handle_parse", 1, HandleParse},
    {"real", 1, Real},
    {"bool", 1, Bool},
    {"int64", 1, Int64},
    {"ptr", 1, Ptr},
    {"chr", 1, Chr},
    {"ansi_char", 1, AnsiChar},
    {"ord", 1, Ord},
};

}  // namespace

std::span<const BuiltinRow> TypeBuiltins() {
  return kType;
}

}  // namespace builtins
