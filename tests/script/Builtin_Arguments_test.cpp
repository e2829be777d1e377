#include "runner/script/Builtin_Arguments.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "runner/script/Array_Record.h"
#include "runner/script/Memory_Nursery.h"
#include "runner/script/Object_Kinds.h"
#include "runner/script/Script.h"
#include "tests/script/Value_Test_Support.h"
#include "tests/support/Runtime_Fixture.h"

namespace script {
namespace {

using namespace testing_support;

constexpr BuiltinFunction kRunning{"test_builtin", nullptr, -1};
constexpr uint32_t kDsList = 0x2000001;
constexpr uint32_t kDsMap = 0x2000002;
constexpr uint32_t kSprite = 0x1000001;

// One argument, for converters that take the argument array and a position.
const RValue* AsArg(const RValue& p_value) {
  return &p_value;
}

class BuiltinArgumentsTest : public RuntimeTest {
 protected:
  void TearDown() override {
    ClearBuiltinFunctions();
    NurseryReset();
    RuntimeTest::TearDown();
  }

  // The message of argument p_position (from 1) of the running built-in.
  static std::string WrongKind(int p_position, const char* p_kind, const char* p_expectation) {
    return ErrorLine("test_builtin argument " + std::to_string(p_position) + " incorrect type (" + p_kind +
                     ") expecting a " + p_expectation);
  }
};

struct NumberCase {
  const char* name;
  std::function<double(const RValue*)> convert;
  OwnedValue argument;
  double expected;
  std::string message;  // empty: no report
};

TEST_F(BuiltinArgumentsTest, NumberConverters) {
  auto real = [](const RValue* a) { return ArgumentToReal(a, 0); };
  auto single = [](const RValue* a) { return double(ArgumentToFloat(a, 0)); };
  auto int32 = [](const RValue* a) { return double(ArgumentToInt32(a, 0)); };
  auto uint32 = [](const RValue* a) { return double(ArgumentToUInt32(a, 0)); };
  auto int64 = [](const RValue* a) { return double(ArgumentToInt64(a, 0)); };
  const std::vector<NumberCase> cases = {
      {"int32 of 4294967301", int32, Real(4294967301.0), 5, ""},
      {"int32 of NaN", int32, Real(std::nan("")), 0, ""},
      {"int32 of -2.9", int32, Real(-2.9), -2, ""},
      {"int32 of 1e30", int32, Real(1e30), 0, ""},
      {"int32 of int64", int32, I64(0x100000005), 5, ""},
      {"int32 of ref", int32, Ref(kSprite, 7), 7, ""},
      {"int32 of text", int32, OwnedValue::Text("42"), 42, ""},
      {"int32 of undefined", int32, Undefined(), 0, WrongKind(1, "undefined", "Number (VVGI32)")},
      {"uint32 of -1", uint32, Real(-1), 4294967295.0, ""},
      {"uint32 of -3e9", uint32, Real(-3e9), 2147483648.0, ""},
      {"uint32 of 4294967301", uint32, Real(4294967301.0), 5, ""},
      {"uint32 of ptr", uint32, Ptr(nullptr), 0, WrongKind(1, "ptr", "Number (VVGU32)")},
      {"int64 of 1e30", int64, Real(1e30), double(std::numeric_limits<int64_t>::min()), ""},
      {"int64 of a long hex text", int64, OwnedValue::Text("0x1FFFFFFFF"), 8589934591.0, ""},
      {"int64 of int32", int64, I32(-9), -9, ""},
      {"int64 of undefined", int64, Undefined(), 0, WrongKind(1, "undefined", "Number")},
      {"real of text 12", real, OwnedValue::Text("12"), 12, ""},
      {"real of text with blanks around", real, OwnedValue::Text("12  "), 12, ""},
      {"real of text 12abc", real, OwnedValue::Text("12abc"), std::nan(""), ""},
      {"real of text -12", real, OwnedValue::Text("-12"), 0, WrongKind(1, "string", "Number (VVGR)")},
      {"real of text abc", real, OwnedValue::Text("abc"), 0, WrongKind(1, "string", "Number (VVGR)")},
      {"real of bool", real, Bool(true), 1, ""},
      {"real of int64", real, I64(3), 3, ""},
      {"real of undefined", real, Undefined(), 0, WrongKind(1, "undefined", "Number (VVGR)")},
      {"real of unset", real, Unset(), 0, WrongKind(1, "unknown", "Number (VVGR)")},
      {"float of text -12", single, OwnedValue::Text("-12"), -12, ""},
      {"float of text abc", single, OwnedValue::Text("abc"), 0, WrongKind(1, "string", "Number (VVGF)")},
      {"float of 0.1", single, Real(0.1), double(0.1f), ""},
      {"float of 1e300", single, Real(1e300), std::numeric_limits<double>::infinity(), ""},
  };
  CurrentBuiltinScope running(&kRunning);
  for (const NumberCase& test : cases) {
    double result = -999;
    std::string output = CapturedOutput([&] { result = test.convert(&*test.argument); });
    if (std::isnan(test.expected))
      EXPECT_TRUE(std::isnan(result)) << test.name;
    else
      EXPECT_EQ(result, test.expected) << test.name;
    EXPECT_EQ(output, test.message) << test.name;
  }
}

TEST_F(BuiltinArgumentsTest, BoolPointerAndStructConverters) {
  RValue structure;
  RValueInitObject(&structure, KeptStruct("s"));
  int target = 0;
  RValue nan_bool = Bool(false);
  nan_bool.val = std::nan("");
  CurrentBuiltinScope running(&kRunning);
  std::string quiet = CapturedOutput([&] {
    EXPECT_FALSE(ArgumentToBool(AsArg(Undefined()), 0));
    EXPECT_TRUE(ArgumentToBool(&nan_bool, 0));
    EXPECT_FALSE(ArgumentToBool(AsArg(Real(0.5)), 0));
    EXPECT_TRUE(ArgumentToBool(AsArg(I64(1)), 0));
    EXPECT_FALSE(ArgumentToBool(AsArg(Ref(kSprite, 0)), 0));
    EXPECT_TRUE(ArgumentToBool(&structure, 0));
    EXPECT_EQ(ArgumentToPointer(AsArg(Ptr(&target)), 0), &target);
    EXPECT_EQ(ArgumentToInt64OrPointer(AsArg(Real(-3.7)), 0), -3);
    EXPECT_EQ(ArgumentToInt64OrPointer(AsArg(I32(-2)), 0), -2);
    EXPECT_EQ(ArgumentToStruct(&structure, 0), structure.pObj);
  });
  EXPECT_EQ(quiet, "");

  OwnedValue no_text = OwnedValue::NullText();
  RValue args[3] = {Real(1), *no_text, Undefined()};
  std::string output = CapturedOutput([&] {
    EXPECT_FALSE(ArgumentToBool(args, 1));
    EXPECT_EQ(ArgumentToPointer(args, 0), nullptr);
    EXPECT_EQ(ArgumentToInt64OrPointer(args, 2), -1);
    EXPECT_EQ(ArgumentToStruct(args, 0), nullptr);
  });
  EXPECT_EQ(output, WrongKind(2, "string", "Boolean (VVGB)") + WrongKind(1, "number", "Pointer") +
                        WrongKind(3, "undefined", "Number or Pointer") +
                        ErrorLine("test_builtin argument 1 incorrect type (number) needs to be a struct"));
}

TEST_F(BuiltinArgumentsTest, StringConverterRendersOtherKindsIntoTheScratchArena) {
  RValue array;
  RValueInitNewArray(&array, 0);
  m_global->SetMemberRValue("a", &array);
  OwnedValue letter = OwnedValue::Text("a");
  RValue one = Real(1);
  ArraySetElement(&array, &one, nullptr, 0);
  ArraySetElement(&array, letter.Get(), nullptr, 1);
  CurrentBuiltinScope running(&kRunning);
  EXPECT_STREQ(ArgumentToString(&array, 0), "[ 1,\"a\" ]");
  EXPECT_STREQ(ArgumentToString(AsArg(Real(3.5)), 0), "3.50");
  EXPECT_STREQ(ArgumentToString(AsArg(Undefined()), 0), "undefined");
  EXPECT_EQ(ArgumentToString(letter.Get(), 0), StringText(*letter)) << "a string's own text, not a copy";
  OwnedValue no_text = OwnedValue::NullText();
  EXPECT_STREQ(ArgumentToString(no_text.Get(), 0), "");
  const char* text = nullptr;
  std::string output = CapturedOutput([&] { text = ArgumentToString(AsArg(Unset()), 0); });
  EXPECT_STREQ(text, "");
  EXPECT_EQ(output, WrongKind(1, "unknown", "String (VVGS)"));
}

TEST_F(BuiltinArgumentsTest, ArrayConverterCountsPositionsFromZero) {
  RValue array;
  RValueInitNewArray(&array, 1);
  m_global->SetMemberRValue("a", &array);
  CurrentBuiltinScope running(&kRunning);
  EXPECT_EQ(ArgumentToArray(&array, 0, true), array.pArray);
  array.pArray->m_flags |= kArrayImmutable;
  RValue args[2] = {Real(1), array};
  std::string output = CapturedOutput([&] {
    EXPECT_EQ(ArgumentToArray(args, 0, false), nullptr);
    EXPECT_EQ(ArgumentToArray(args, 1, true), nullptr);
    EXPECT_EQ(ArgumentToArray(args, 1, false), array.pArray);
  });
  EXPECT_EQ(output, ErrorLine("test_builtin :: argument 0 is not an array") +
                        ErrorLine("test_builtin :: argument 1 cannot be an immutable array"));
  array.pArray->m_flags &= ~kArrayImmutable;
}

TEST_F(BuiltinArgumentsTest, RefConvertersNameBothTypes) {
  RValue structure;
  RValueInitObject(&structure, KeptStruct("s"));
  RValue args[4] = {Ref(kDsMap, 5), Undefined(), Real(3), structure};
  CurrentBuiltinScope running(&kRunning);
  std::string output = CapturedOutput([&] {
    EXPECT_EQ(ArgumentToRef(args, 0, kDsList, false), -1);
    EXPECT_EQ(ArgumentToRef(args, 1, kDsList, false), -1);
    EXPECT_EQ(ArgumentToRef(args, 3, kDsList, false), -1);
  });
  EXPECT_EQ(output, WrongKind(1, "ds_map", "ds_list") + WrongKind(2, "undefined", "ds_list") +
                        WrongKind(4, "struct", "ds_list"));
  std::string quiet = CapturedOutput([&] {
    EXPECT_EQ(ArgumentToRef(args, 0, kDsList, true), -1);
    EXPECT_EQ(ArgumentToRef(args, 1, kDsList, true), -1);
    EXPECT_EQ(ArgumentToRef(args, 0, kDsMap, false), args[0].v64);
    EXPECT_EQ(ArgumentToRef(args, 2, kDsList, false), 3);
  });
  EXPECT_EQ(quiet, "");
}

TEST_F(BuiltinArgumentsTest, RefIndexChecks) {
  RValue args[2] = {Ref(kSprite, 5), Ref(kSprite, 1)};
  int live = 1;
  const void* table[3] = {&live, nullptr, &live};
  CurrentBuiltinScope running(&kRunning);
  std::string output = CapturedOutput([&] {
    EXPECT_EQ(ArgumentToRefIndexInRange(args, 0, kSprite, 3, nullptr, false, false), 5);
    EXPECT_EQ(ArgumentToRefIndexInRange(args, 1, kSprite, 3, table, false, false), 1);
    EXPECT_EQ(ArgumentToRefIndexChecked(
                  args, 1, kSprite, [](int32_t p_index) { return p_index != 1; }, false, false),
              1);
  });
  EXPECT_EQ(output,
            ErrorLine("test_builtin argument 1 invalid reference to (sprite) - requested 5 max is 3") +
                ErrorLine("test_builtin argument 2 invalid reference to (sprite) - requested 1 max is 3") +
                ErrorLine("test_builtin argument 2 invalid reference to (sprite) - requested 1"));
  std::string quiet = CapturedOutput([&] {
    EXPECT_EQ(ArgumentToRefIndexInRange(args, 0, kSprite, 3, nullptr, true, false), 5);
    EXPECT_EQ(ArgumentToRefIndexInRange(args, 1, kSprite, 3, table + 1, false, false), 1)
        << "entry 2 is live";
    EXPECT_EQ(ArgumentToRefIndexChecked(args, 1, kSprite, nullptr, false, false), 1);
  });
  EXPECT_EQ(quiet, "");
}

TEST_F(BuiltinArgumentsTest, MessagesNameUnknownFunctionOutsideABuiltin) {
  std::string output = CapturedOutput([] { EXPECT_EQ(ArgumentToReal(AsArg(Undefined()), 0), 0); });
  EXPECT_EQ(output,
            ErrorLine("Unknown Function argument 1 incorrect type (undefined) expecting a Number (VVGR)"));
  EXPECT_STREQ(GetBuiltinName(nullptr), "Unknown Function");
  EXPECT_STREQ(GetBuiltinName(&kRunning), "test_builtin");
}

TEST_F(BuiltinArgumentsTest, InstanceContext) {
  VVObjectBase* structure = KeptStruct("s");
  CurrentBuiltinScope running(&kRunning);
  bool allowed = true;
  std::string output = CapturedOutput([&] { allowed = RequireInstanceContext(structure); });
  EXPECT_FALSE(allowed);
  EXPECT_EQ(output, ErrorLine("test_builtin() must be called in an instance context"));
}

// A stand-in for the "method" built-in: an unbound method object for function argument 1.
void MakeMethod(RValue& r_result, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  ASSERT_EQ(p_argc, 2);
  EXPECT_TRUE(IsUndefined(p_args[0]));
  auto* method = new CScriptRef();
  method->m_native = BuiltinFunctionAt(int32_t(p_args[1].val))->function;
  RValueSetObject(&r_result, method);
}

TEST_F(BuiltinArgumentsTest, FunctionsByNumberBecomeScratchMethodValues) {
  RegisterBuiltinFunction("method", MakeMethod, 2);
  RValue kept_method;
  RValueInitObject(&kept_method, new CScriptRef());
  m_global->SetMemberRValue("m", &kept_method);
  RValue args[3] = {Real(0), kept_method, Real(999)};
  CurrentBuiltinScope running(&kRunning);
  RValue* method = ArgumentToMethod(args, 0, nullptr, nullptr);
  ASSERT_NE(method, nullptr);
  EXPECT_NE(method, &args[0]);
  ASSERT_TRUE(IsKind(*method, ValueKind::Object));
  EXPECT_EQ(static_cast<CScriptRef*>(method->pObj)->m_native, MakeMethod);
  EXPECT_EQ(CurrentBuiltin(), &kRunning) << "the running built-in is restored";
  EXPECT_EQ(ArgumentToMethod(args, 1, nullptr, nullptr), &args[1]) << "a method value is passed as it is";
  std::string output =
      CapturedOutput([&] { EXPECT_EQ(ArgumentToMethod(args, 2, nullptr, nullptr), nullptr); });
  EXPECT_EQ(output, ErrorLine("test_builtin :: argument 2 is neither a method or a function"));
}

TEST_F(BuiltinArgumentsTest, WhatCountsAsCallable) {
  RegisterBuiltinFunction("first", nullptr, 0);
  struct Case {
    const char* name;
    OwnedValue value;
    bool callable;
  };
  const std::vector<Case> cases = {
      {"built-in index", Real(0), true},
      {"past the built-ins", I32(1), false},
      {"negative", I64(-1), false},
      {"bool names built-in 0", Bool(false), true},
      {"missing script", Real(kFirstScriptFunction + 3), false},
      {"script ref naming a built-in", Ref(0x1000005, 0), true},
      {"script ref to a missing script", Ref(0x1000005, kFirstScriptFunction + 2), false},
      {"sprite ref", Ref(kSprite, 0), false},
      {"text", OwnedValue::Text("0"), false},
      {"undefined", Undefined(), false},
  };
  for (const Case& test : cases) EXPECT_EQ(RValueIsMethodOrFunction(test.value), test.callable) << test.name;
}

}  // namespace
}  // namespace script
