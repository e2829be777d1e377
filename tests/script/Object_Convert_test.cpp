// Conversions and the text form of the object runtime.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "runner/script/Array_Record.h"
#include "runner/script/Builtin_Arguments.h"
#include "runner/script/Object_Runtime.h"
#include "runner/script/Script.h"
#include "runner/script/Value_Convert.h"
#include "tests/script/Object_Fixture.h"

namespace script {
namespace {

using testing_support::Bool;
using testing_support::CapturedOutput;
using testing_support::ErrorLine;
using testing_support::I32;
using testing_support::I64;
using testing_support::OfKind;
using testing_support::OwnedValue;
using testing_support::Real;
using testing_support::Ref;
using testing_support::Undefined;
using testing_support::Unset;

void ReturnsText(RValue& r_result, VVObjectBase*, VVObjectBase*, int, RValue*) {
  RValueSetStringCopy(&r_result, "T");
}
void ReturnsSeven(RValue& r_result, VVObjectBase*, VVObjectBase*, int, RValue*) {
  RValueSetReal(&r_result, 7);
}
// The text "7.5" needs a second conversion after valueOf has answered: a real reader gets 7.5 from
// it, while the 64-bit reader stops at 7 and prints an error.
void ReturnsNumberText(RValue& r_result, VVObjectBase*, VVObjectBase*, int, RValue*) {
  RValueSetStringCopy(&r_result, "7.5");
}
// The value is 2 to the power 32, 4294967296, one more than 32 unsigned bits can hold, so a reader
// that cut it down to its low 32 bits would return 0.
void ReturnsWide(RValue& r_result, VVObjectBase*, VVObjectBase*, int, RValue*) {
  RValueSetInt64(&r_result, 0x100000000LL);
}
// Answering an object covers the case where a conversion routine runs and still gives no
// primitive.
void ReturnsSelf(RValue& r_result, VVObjectBase* p_self, VVObjectBase*, int, RValue*) {
  RValueSetObject(&r_result, p_self);
}
// A getter that answers the "valueOf" function kept in the global struct.
void ReturnsValueOf(RValue& r_result, VVObjectBase*, VVObjectBase*, int, RValue*) {
  // The lookup happens when the getter runs, so a test must keep a function under "seven" before
  // it converts anything through this getter.
  RValueAssign(&r_result, GCGlobalStruct()->FindVariableByName("seven"));
}

class ObjectConvertTest : public testing_support::ObjectRuntimeTest {
 protected:
  // A plain object kept under p_name with function members (name, routine) made hidden.
  VVObjectBase* WithMembers(const char* p_name,
                            std::initializer_list<std::pair<const char*, BuiltinRoutine>> p_members) {
    VVObjectBase* object = KeptPlain(p_name);
    for (const auto& [member, routine] : p_members) {
      // The functions share one global name, so each store there displaces the function before it;
      // the member stored on the next line is what still leads to the displaced one.
      OwnedValue function = KeptFunction("functions_kept", routine);
      StoreOwnMember(object, VariableSlotFromName(member), &*function, kMemberHidden);
    }
    return object;
  }
  // Reads the result from the field that matches its kind, v64 or val, and returns it as a double.
  // A result of another kind gives -12345, which no test here expects, so the caller's comparison
  // fails too.
  static double NumberOf(const RValue& p_value, bool p_keep_int64 = false) {
    OwnedValue number;
    EXPECT_EQ(JS_ToNumber(number.Get(), p_value, p_keep_int64), ObjectCallStatus::Done);
    if (IsKind(*number, ValueKind::Int64)) return double(number.Get()->v64);
    return IsKind(*number, ValueKind::Real) ? number.Get()->val : -12345;
  }
};

TEST_F(ObjectConvertTest, NumbersOfEveryKind) {
  struct Case {
    OwnedValue value;
    double expected;  // NaN: expect NaN
    ValueKind kind;
  };
  const double nan = std::nan("");
  // The rows pin the result kind as well as the value. With the keep flag off, the 33-bit text
  // "0x1FFFFFFFF" (2^33 - 1 = 8589934591) becomes Int64 while "0x10" becomes Real 16, and an I64
  // input stays Int64. White space around a number is skipped, trailing letters or a bare "0x"
  // give NaN, and empty text gives 0.
  const Case cases[] = {
      {OwnedValue::Text(" \t12.5\n "), 12.5, ValueKind::Real},
      {OwnedValue::Text("0x1FFFFFFFF"), 8589934591.0, ValueKind::Int64},
      {OwnedValue::Text("0x10"), 16, ValueKind::Real},
      {OwnedValue::Text("12abc"), nan, ValueKind::Real},
      {OwnedValue::Text("0x"), nan, ValueKind::Real},
      {OwnedValue::Text(""), 0, ValueKind::Real},
      {OwnedValue::Text("-Infinity"), -HUGE_VAL, ValueKind::Real},
      {Undefined(), nan, ValueKind::Real},
      {OfKind(ValueKind::Null), 0, ValueKind::Real},
      {Bool(true), 1, ValueKind::Real},
      {I32(-7), -7, ValueKind::Real},
      {I64(int64_t(1) << 40), double(int64_t(1) << 40), ValueKind::Int64},
      {Ref(0x2000001, 9), 9, ValueKind::Real},
      {ObjectValue(KeptPlain("plain")), nan, ValueKind::Real},
  };
  for (const Case& test : cases) {
    OwnedValue number;
    // A status other than Done ends the test here, because the checks below read fields that would
    // then hold no result.
    ASSERT_EQ(JS_ToNumber(number.Get(), *test.value, false), ObjectCallStatus::Done) << TextOf(*test.value);
    EXPECT_EQ(KindOf(*number), test.kind) << TextOf(*test.value);
    double got = IsKind(*number, ValueKind::Int64) ? double(number.Get()->v64) : number.Get()->val;
    // NaN is unequal to itself, so EXPECT_EQ would fail even on the right answer and these rows
    // need their own check.
    if (std::isnan(test.expected))
      EXPECT_TRUE(std::isnan(got)) << TextOf(*test.value);
    else
      EXPECT_EQ(got, test.expected) << TextOf(*test.value);
  }
  OwnedValue kept;
  ASSERT_EQ(JS_ToNumber(kept.Get(), OwnedValue::Text("0x10"), true), ObjectCallStatus::Done);
  EXPECT_TRUE(IsKind(*kept, ValueKind::Int64)) << "the keep flag asks for 64 bits";
  // A Ptr has no number. The conversion must report Failed and leave the result cell as it was,
  // which the 5 stored beforehand shows.
  OwnedValue untouched = Real(5);
  EXPECT_EQ(JS_ToNumber(untouched.Get(), OfKind(ValueKind::Ptr), false), ObjectCallStatus::Failed);
  EXPECT_EQ(untouched.Get()->val, 5.0);

  EXPECT_EQ(NumberOf(ObjectValue(WithMembers("valued", {{"valueOf", ReturnsSeven}}))), 7.0);
  // An instance's number is its id: the expected 100123 is the id this world answers once it is
  // installed as the instance directory.
  testing_support::OneInstance world;
  world.instance = VVObjectBase::AllocFromPool(0, uint32_t(ValueKind::Unset), ObjectKind::Instance, false);
  m_global->SetMemberObject("instance", world.instance);
  InstanceDirectoryService().Install(world);
  EXPECT_EQ(NumberOf(ObjectValue(world.instance)), 100123.0);
  // The world is a local of this test, so it has to leave the directory before it goes out of
  // scope.
  InstanceDirectoryService().Remove();
}

TEST_F(ObjectConvertTest, TextsOfEveryKind) {
  VVObjectBase* object = KeptPlain("object");
  OwnedValue text = OwnedValue::Text("x");
  StoreOwnMember(object, VariableSlotFromName("s"), &*text, kMemberDefault);
  struct Case {
    OwnedValue value;
    const char* expected;
  };
  // Negative zero loses its sign, a Ref shows its second number, and null and undefined have names
  // of their own while an unset value shares "[[unknown]]" with arrays. Text comes back unquoted
  // at the top level, but is quoted when it is a struct's member, as in the last row.
  const Case cases[] = {
      {I32(5), "5"},
      {I64(-9000000000), "-9000000000"},
      {Real(0.1), "0.1"},
      {Real(-0.0), "0"},
      {Real(std::nan("")), "NaN"},
      {Real(HUGE_VAL), "Infinity"},
      {Real(-HUGE_VAL), "-Infinity"},
      {Ref(0x2000001, 4), "4"},
      {Bool(false), "false"},
      {Bool(true), "true"},
      {OfKind(ValueKind::Null), "null"},
      {Undefined(), "undefined"},
      {Unset(), "[[unknown]]"},
      {OwnedValue::Text("as is"), "as is"},
      {ObjectValue(object), "{ s : \"x\" }"},
  };
  for (const Case& test : cases) EXPECT_EQ(TextOf(*test.value), test.expected);
  OwnedValue array;
  RValueInitNewArray(array.Get(), 2);
  EXPECT_EQ(TextOf(*array), "[[unknown]]");
}

TEST_F(ObjectConvertTest, PrimitivesFollowTheHintOrder) {
  VVObjectBase* both = WithMembers("both", {{"toString", ReturnsText}, {"valueOf", ReturnsSeven}});
  struct Case {
    PrimitiveHint hint;
    const char* class_name;
    const char* expected;
  };
  // The Text hint asks toString first and the Number hint asks valueOf first. An unknown hint such
  // as 99 leaves the choice to the class: "Date" is treated as text and gives "T", "Object" as a
  // number and gives "7". An explicit Number hint still gets "7" from a "Date".
  const Case cases[] = {
      {PrimitiveHint::Text, "Object", "T"},
      {PrimitiveHint::Number, "Object", "7"},
      {PrimitiveHint(int32_t(ValueKind::Int64)), "Object", "7"},
      {PrimitiveHint(99), "Object", "7"},
      {PrimitiveHint(99), "Date", "T"},
      {PrimitiveHint::Number, "Date", "7"},
  };
  for (const Case& test : cases) {
    // Renaming the class of the same object shows that the choice follows the class name, since
    // the two functions stay unchanged.
    both->SetClassName(test.class_name);
    OwnedValue primitive;
    ASSERT_EQ(F_JS_ToPrimitive(primitive.Get(), ObjectValue(both), test.hint), ObjectCallStatus::Done);
    EXPECT_EQ(TextOf(*primitive), test.expected) << int(test.hint) << " " << test.class_name;
  }

  // When both functions answer an object, the two hints end differently: Text fails, while Number
  // reports Done with NaN.
  VVObjectBase* selfish = WithMembers("selfish", {{"toString", ReturnsSelf}, {"valueOf", ReturnsSelf}});
  OwnedValue primitive;
  EXPECT_EQ(F_JS_ToPrimitive(primitive.Get(), ObjectValue(selfish), PrimitiveHint::Text),
            ObjectCallStatus::Failed);
  ASSERT_EQ(F_JS_ToPrimitive(primitive.Get(), ObjectValue(selfish), PrimitiveHint::Number),
            ObjectCallStatus::Done);
  EXPECT_TRUE(std::isnan(primitive.Get()->val)) << "a valueOf that gives an object gives NaN";

  // A "valueOf" held by a property pair is read through its getter, then called.
  KeptFunction("seven", ReturnsSeven);
  OwnedValue getter = KeptFunction("getter", ReturnsValueOf);
  // The setter is the first argument and the getter the second, so this pair can be read but has
  // no setter.
  OwnedValue pair = Call("@@NewProperty@@", {Undefined(), getter});
  VVObjectBase* accessor = KeptPlain("accessor");
  StoreOwnMember(accessor, VariableSlotFromName("valueOf"), &*pair, kMemberDefault);
  // Two calls lie behind this 7: the getter answers the function kept as "seven", and calling that
  // function gives the number.
  EXPECT_EQ(NumberOf(ObjectValue(accessor)), 7.0);

  std::string output = CapturedOutput([&] {
    EXPECT_EQ(F_JS_ToPrimitive(primitive.Get(), OfKind(ValueKind::Array), PrimitiveHint::Number),
              ObjectCallStatus::Failed);
    // A Vec3 is not callable. Asking whether it is prints the second error line, after which the
    // conversion passes over toString and goes on to valueOf.
    OwnedValue vector = OfKind(ValueKind::Vec3);
    StoreOwnMember(accessor, VariableSlotFromName("toString"), &*vector, kMemberDefault);
    EXPECT_EQ(F_JS_ToPrimitive(primitive.Get(), ObjectValue(accessor), PrimitiveHint::Text),
              ObjectCallStatus::Done);
  });
  EXPECT_EQ(output, ErrorLine("unhandled type for F_JS_ToPrimitive (2)") +
                        ErrorLine("unhandled type for JS_IsCallable 4"));
  EXPECT_EQ(TextOf(*primitive), "7") << "after the odd toString, valueOf answers";
}

TEST_F(ObjectConvertTest, CallablesAndSameValues) {
  OwnedValue function = KeptFunction("f", ReturnsSeven);
  EXPECT_TRUE(JS_IsCallable(*function));
  EXPECT_FALSE(JS_IsCallable(ObjectValue(KeptPlain("plain"))));
  EXPECT_FALSE(JS_IsCallable(Real(1)));
  // Kinds that the check does not handle are reported with their number, here 14, and still answer
  // false.
  EXPECT_EQ(CapturedOutput([] { EXPECT_FALSE(JS_IsCallable(OfKind(ValueKind::Iterator))); }),
            ErrorLine("unhandled type for JS_IsCallable 14"));

  VVObjectBase* object = KeptPlain("o");
  struct Case {
    OwnedValue a;
    OwnedValue b;
    bool same;
  };
  // Kinds must match before values count, so Real 1 and I32 1 differ. Texts compare by content and
  // objects by identity. Ptr and Unset values are not the same even as another value built in the
  // same way.
  const Case cases[] = {
      {Real(1), Real(1), true},
      {Real(1), I32(1), false},
      {I64(5), I64(5), true},
      {Bool(true), Bool(true), true},
      {OwnedValue::Text("ab"), OwnedValue::Text("ab"), true},
      {OwnedValue::Text("ab"), OwnedValue::Text("abc"), false},
      {Undefined(), Undefined(), true},
      {OfKind(ValueKind::Null), OfKind(ValueKind::Null), true},
      {ObjectValue(object), ObjectValue(object), true},
      {ObjectValue(object), ObjectValue(m_global), false},
      {OfKind(ValueKind::Ptr), OfKind(ValueKind::Ptr), false},
      {Unset(), Unset(), false},
  };
  for (const Case& test : cases) EXPECT_EQ(SameValue(*test.a, *test.b), test.same) << TextOf(*test.a);
}

// Each struct here shows one member: members appear in the variable map's order.
TEST_F(ObjectConvertTest, StructTextsEndOnCycles) {
  VVObjectBase* outer = KeptPlain("outer");
  VVObjectBase* inner = KeptPlain("inner");
  // The value is taken by copy so that the lambda has a cell of its own whose address it can pass
  // on.
  auto store = [](VVObjectBase* p_object, int32_t p_slot, RValue p_value) {
    StoreOwnMember(p_object, p_slot, &p_value, kMemberDefault);
  };
  // The two structs point at each other. Printing outer enters inner through "child", meets outer
  // again under "back", and writes the warning there instead of descending for ever.
  store(outer, VariableSlotFromName("child"), ObjectValue(inner));
  store(inner, VariableSlotFromName("back"), ObjectValue(outer));
  EXPECT_EQ(TextOf(ObjectValue(outer)), "{ child : { back : \"Warning: recursive struct found\" } }");
  // Starting from inner moves the warning to "child", since the struct that printing started from
  // is the one met again.
  OwnedValue text;
  StructToText(text.Get(), inner);
  EXPECT_STREQ(StringText(*text), "{ back : { child : \"Warning: recursive struct found\" } }");
  // This replaces the link to inner, leaving the shortest cycle: a struct that holds itself.
  store(outer, VariableSlotFromName("child"), ObjectValue(outer));
  EXPECT_EQ(TextOf(ObjectValue(outer)), "{ child : \"Warning: recursive struct found\" }");

  VVObjectBase* hidden = KeptPlain("hidden");
  store(hidden, VariableSlotFromName("@@hidden@@"), Real(1));
  store(hidden, kStaticsMarkerSlot, Real(1));
  // An unset member is skipped, but one that holds undefined is printed, so "gone" is the one
  // member left to show.
  store(hidden, VariableSlotFromName("unset"), Unset());
  store(hidden, VariableSlotFromName("gone"), Undefined());
  EXPECT_EQ(TextOf(ObjectValue(hidden)), "{ gone : undefined }")
      << "markers, @@ names and unset members are left out";
  VVObjectBase* base = KeptPlain("base");
  hidden->m_prototype = base;
  // With "gone" unset the struct has no visible member of its own, and what is printed next must
  // come from the prototype.
  store(hidden, VariableSlotFromName("gone"), Unset());
  RValue property;
  RValueInitObject(&property, CreatePropertyObject(nullptr, ReturnsSeven, nullptr));
  store(base, VariableSlotFromName("shown"), property);
  // An ordinary data member of the prototype stays out of the text. The native property beside it
  // appears with the 7 its routine returns.
  store(base, VariableSlotFromName("plain"), Real(3));
  EXPECT_EQ(TextOf(ObjectValue(hidden)), "{ shown : 7 }") << "prototypes add their native properties";
}

// The value converters and the built-ins' argument readers convert a struct through its valueOf
// while the object runtime is started; before it starts, a struct's number is NaN.
TEST_F(ObjectConvertTest, ValueAndArgumentConvertersGoThroughTheStartedRuntime) {
  // These are bare cells without an owner; the global struct keeps the two objects alive under the
  // names given here.
  const RValue text = ObjectValue(WithMembers("text_valued", {{"valueOf", ReturnsNumberText}}));
  const RValue wide = ObjectValue(WithMembers("wide", {{"valueOf", ReturnsWide}}));
  EXPECT_EQ(RValueToReal(text), 7.5);
  int64_t integer = 0;
  // The valueOf answer "7.5" is not a whole number, so the reader keeps the 7 it had read before
  // the point and prints an error, which is captured here.
  const std::string output = CapturedOutput([&] { integer = RValueToInt64(text); });
  EXPECT_EQ(integer, 7) << "the integer reader's partial value";
  EXPECT_EQ(output, ErrorLine("unable to convert string \"7.5\" to int64"));
  static constexpr BuiltinFunction kRunning{"test_builtin", nullptr, -1};
  {
    // The argument readers run while a built-in is marked as the running one; the braces end that
    // mark before the runtime is reset.
    CurrentBuiltinScope running(&kRunning);
    EXPECT_EQ(ArgumentToReal(&text, 0), 7.5);
    EXPECT_EQ(ArgumentToInt32(&text, 0), 7);
    EXPECT_EQ(ArgumentToInt64(&wide, 0), 0x100000000LL) << "asked to keep 64-bit integers";
    EXPECT_EQ(ArgumentToReal(&wide, 0), 4294967296.0);
  }
  // The struct and its valueOf member are still there after the reset, so the NaN comes from the
  // stopped runtime alone.
  ResetScriptObjectRuntime();
  EXPECT_TRUE(std::isnan(RValueToReal(text))) << "no valueOf is called before the runtime starts";
  // Starting again is enough for the same struct to convert as before; nothing has to be stored in
  // it anew.
  InitScriptObjectRuntime();
  EXPECT_EQ(RValueToReal(text), 7.5);
}

}  // namespace
}  // namespace script
