// The conversions of the object runtime (Object_Runtime.h): primitive value, number and text.

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "runner/script/Error_Report.h"
#include "runner/script/Instance_Directory.h"
#include "runner/script/Object_Runtime.h"
#include "runner/script/String_Record.h"
#include "runner/script/Value_Temp.h"
#include "runner/script/Value_Text.h"

namespace script {

namespace {

constexpr size_t kNumberTextSize = 256;

// What a conversion member gave.
enum class MemberAnswer {
  Primitive,  // the answer is a primitive value
  Nothing,    // missing, not callable, or not primitive: try the next member
  Exception,  // an interpreter exception unwinds
};

// Calls member p_name of p_object (an accessor through its getter) when it is a method; its
// primitive result goes into r_answer.
MemberAnswer CallConversionMember(VVObjectBase* p_object, const char* p_name, RValue* r_answer) {
  // Starting from unset shows whether InvokeNamedGetter delivered anything; the ordinary property
  // lookup runs only if it did not. A null object skips both and ends as Nothing at the callable
  // test.
  ScopedRValue member;
  RValueInitUnset(member.Get());
  if (p_object) {
    InvokeNamedGetter(p_object, member.Get(), p_name);
    if (IsUnset(member.Value())) GetPropertyByName(p_object, member.Get(), p_name);
  }
  if (IsAccessorMember(member.Value())) {
    // The getter writes into a separate value because the accessor in `member` is still being read
    // during the call.
    ScopedRValue got;
    if (CallAccessorGetter(p_object, got.Get(), member.Value()) == ObjectCallStatus::Exception)
      return MemberAnswer::Exception;
    RValueAssign(member.Get(), got.Get());
  }
  if (!JS_IsCallable(member.Value())) return MemberAnswer::Nothing;
  // The object is passed as both self and other, with no arguments. A result that is not primitive
  // counts as Nothing, not as an error, which lets ObjectToPrimitive go on to the next name.
  if (InvokeMethod(p_object, p_object, r_answer, member.Value(), 0, nullptr) == ObjectCallStatus::Exception)
    return MemberAnswer::Exception;
  return IsPrimitiveValue(*r_answer) ? MemberAnswer::Primitive : MemberAnswer::Nothing;
}

// A hint may also carry the number of a value kind, hence the integer comparison: the Int32 and
// Int64 kinds ask for a number as well.
bool IsNumberHint(PrimitiveHint p_hint) {
  auto hint = static_cast<int32_t>(p_hint);
  return p_hint == PrimitiveHint::Number || hint == int32_t(ValueKind::Int32) ||
         hint == int32_t(ValueKind::Int64);
}

// Like the two helpers below, this frees the old result first, so r_result must already hold a
// valid value. The text is not copied by length here, so pass only literals.
void SetStaticText(RValue* r_result, const char* p_text) {
  RValueFree(r_result);
  RValueInitStaticString(r_result, p_text);
}

void SetIntegerText(RValue* r_result, int64_t p_value) {
  // The longest value, -9223372036854775808, takes 20 characters, so to_chars cannot run out of
  // room and its error code needs no check. It writes no terminator, which is why the length is
  // passed on.
  char text[24];
  auto written = std::to_chars(text, text + sizeof text, p_value);
  RValueFree(r_result);
  RValueInitStringCopy(r_result, text, size_t(written.ptr - text));
}

void SetRealText(RValue* r_result, double p_value) {
  // The special values are handled before the formatter sees them. Negative zero compares equal to
  // 0.0 and therefore prints as "0", without a sign.
  if (std::isnan(p_value)) return SetStaticText(r_result, "NaN");
  if (std::isinf(p_value)) return SetStaticText(r_result, p_value > 0 ? "Infinity" : "-Infinity");
  if (p_value == 0.0) return SetStaticText(r_result, "0");  // both zeros
  char text[kNumberTextSize];
  if (!FormatShortestDouble(text, p_value, 0, sizeof text)) return SetStaticText(r_result, "NaN");
  RValueFree(r_result);
  RValueInitStringCopy(r_result, text);
}

}  // namespace

// Primitive values pass through unchanged and objects go through their conversion members. Another
// kind is reported and gives Failed, with r_result left as it was.
ObjectCallStatus F_JS_ToPrimitive(RValue* r_result, const RValue& p_value, PrimitiveHint p_hint) {
  if (IsPrimitiveValue(p_value)) {
    RValueAssign(r_result, &p_value);
    return ObjectCallStatus::Done;
  }
  if (IsKind(p_value, ValueKind::Object)) return ObjectToPrimitive(p_value.pObj, r_result, p_hint);
  ReportRuntimeError("unhandled type for F_JS_ToPrimitive (%d)", int(p_value.kind & kKindMask));
  return ObjectCallStatus::Failed;
}

// The text order tries toString and then valueOf, the number order valueOf alone. With a hint that
// is neither text nor number, an object of class "Date" takes the text order and other objects the
// number order.
ObjectCallStatus ObjectToPrimitive(VVObjectBase* p_object, RValue* r_result, PrimitiveHint p_hint) {
  static constexpr const char* kTextOrder[] = {"toString", "valueOf"};
  static constexpr const char* kNumberOrder[] = {"valueOf"};
  bool text_order =
      p_hint == PrimitiveHint::Text || (!IsNumberHint(p_hint) && HasClassName(p_object, "Date"));
  const char* const* names = text_order ? kTextOrder : kNumberOrder;
  size_t count = text_order ? std::size(kTextOrder) : std::size(kNumberOrder);
  for (size_t i = 0; i < count; ++i) {
    // Each attempt has its own answer, so an object returned by toString is released before
    // valueOf is tried and never reaches r_result.
    ScopedRValue answer;
    switch (CallConversionMember(p_object, names[i], answer.Get())) {
      case MemberAnswer::Primitive:
        RValueAssign(r_result, answer.Get());
        return ObjectCallStatus::Done;
      case MemberAnswer::Exception:
        return ObjectCallStatus::Exception;
      case MemberAnswer::Nothing:
        break;
    }
  }
  // The two orders end differently when no member helped: text fails, while a number becomes NaN
  // with status Done. A struct without valueOf is thus converted to NaN and not treated as an
  // error.
  if (text_order) return ObjectCallStatus::Failed;
  RValueSetReal(r_result, std::numeric_limits<double>::quiet_NaN());
  return ObjectCallStatus::Done;
}

ObjectCallStatus JS_ToNumber(RValue* r_result, const RValue& p_value, bool p_keep_int64) {
  if (!IsKind(p_value, ValueKind::Object)) return DefaultValueToNumber(r_result, p_value, p_keep_int64);
  // An instance converts to its id, and this test has to precede the general path, which would
  // look for a valueOf member instead. A null object is no instance and goes on to
  // F_JS_ToPrimitive.
  if (p_value.pObj && p_value.pObj->m_kind == ObjectKind::Instance) {
    RValueSetReal(r_result, double(InstanceDirectory().InstanceId(p_value.pObj)));
    return ObjectCallStatus::Done;
  }
  ScopedRValue primitive;
  ObjectCallStatus status = F_JS_ToPrimitive(primitive.Get(), p_value, PrimitiveHint::Number);
  // Failed and Exception both go back to the caller before r_result is written.
  if (status != ObjectCallStatus::Done) return status;
  // A primitive value: the conversion ends here.
  return DefaultValueToNumber(r_result, primitive.Value(), p_keep_int64);
}

ObjectCallStatus JS_ToString(RValue* r_result, const RValue& p_value) {
  switch (KindOf(p_value)) {
    case ValueKind::Real:
      SetRealText(r_result, p_value.val);
      return ObjectCallStatus::Done;
    case ValueKind::Int32:
    // A Ref prints only its v32, whereas SameValue compares the whole v64, so two refs can have
    // the same text and still differ.
    case ValueKind::Ref:
      SetIntegerText(r_result, p_value.v32);
      return ObjectCallStatus::Done;
    case ValueKind::Int64:
      SetIntegerText(r_result, p_value.v64);
      return ObjectCallStatus::Done;
    case ValueKind::String:
      RValueAssign(r_result, &p_value);
      return ObjectCallStatus::Done;
    case ValueKind::Undefined:
      SetStaticText(r_result, "undefined");
      return ObjectCallStatus::Done;
    case ValueKind::Null:
      SetStaticText(r_result, "null");
      return ObjectCallStatus::Done;
    // A Bool keeps its truth in the floating-point member, so any value other than 0.0 reads as
    // "true".
    case ValueKind::Bool:
      SetStaticText(r_result, p_value.val != 0.0 ? "true" : "false");
      return ObjectCallStatus::Done;
    case ValueKind::Object: {
      ScopedRValue primitive;
      ObjectCallStatus status = F_JS_ToPrimitive(primitive.Get(), p_value, PrimitiveHint::Text);
      if (status != ObjectCallStatus::Done) return status;
      return JS_ToString(r_result, primitive.Value());  // a primitive: no further recursion
    }
    case ValueKind::Array:
    case ValueKind::Ptr:
    case ValueKind::Vec3:
    case ValueKind::Vec4:
    case ValueKind::Vec44:
    case ValueKind::Accessor:
    case ValueKind::Iterator:
    case ValueKind::Unset:
      break;
  }
  // Kinds without a text form still count as converted: the caller gets this placeholder with
  // status Done.
  SetStaticText(r_result, "[[unknown]]");
  return ObjectCallStatus::Done;
}

// Kinds in the first group answer false quietly, as asking about them is ordinary. Those that
// break out, such as Array, also answer false but are reported as well.
bool JS_IsCallable(const RValue& p_value) {
  switch (KindOf(p_value)) {
    case ValueKind::Real:
    case ValueKind::String:
    case ValueKind::Undefined:
    case ValueKind::Int32:
    case ValueKind::Int64:
    case ValueKind::Null:
    case ValueKind::Bool:
    case ValueKind::Ref:
    case ValueKind::Unset:
      return false;
    case ValueKind::Object:
      return IsMethodValue(p_value);
    case ValueKind::Array:
    case ValueKind::Ptr:
    case ValueKind::Vec3:
    case ValueKind::Vec4:
    case ValueKind::Vec44:
    case ValueKind::Accessor:
    case ValueKind::Iterator:
      break;
  }
  ReportRuntimeError("unhandled type for JS_IsCallable %d", int(p_value.kind & kKindMask));
  return false;
}

bool SameValue(const RValue& p_a, const RValue& p_b) {
  uint32_t kind = p_a.kind & kKindMask;
  // Flag bits are masked off before comparing. Kinds must match exactly, so an Int32 5 and a Real
  // 5.0 are not the same, and kinds numbered above Ref never are.
  if (kind != (p_b.kind & kKindMask) || kind > uint32_t(ValueKind::Ref)) return false;
  switch (KindOf(p_a)) {
    case ValueKind::Real:
    case ValueKind::Bool:
      // Ordinary floating-point equality: NaN differs from itself, and 0.0 equals -0.0.
      return p_a.val == p_b.val;
    case ValueKind::Int32:
      return p_a.v32 == p_b.v32;
    case ValueKind::Int64:
    case ValueKind::Ref:
      return p_a.v64 == p_b.v64;
    case ValueKind::String:
      // The lengths are compared first so that memcmp never reads past the shorter text; text
      // after an embedded null counts too.
      return StringLength(p_a) == StringLength(p_b) &&
             std::memcmp(StringText(p_a), StringText(p_b), StringLength(p_a)) == 0;
    case ValueKind::Undefined:
    case ValueKind::Null:
      return true;
    case ValueKind::Object:
      // Objects are compared by identity, without calling any of their members.
      return p_a.pObj == p_b.pObj;
    default:
      return false;
  }
}

}  // namespace script
