// The value instructions: every arithmetic family on full values of each kind and on typed
// values, their error texts, integer overflow (defined: wrap), conversions and comparisons.

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>

#include "tests/vm/Vm_Fixture.h"

namespace vm {
namespace {

using script::RValue;
using script::testing_support::Bool;
using script::testing_support::I32;
using script::testing_support::I64;
using script::testing_support::kNaN;
using script::testing_support::Real;
using script::testing_support::Ref;
using script::testing_support::Undefined;
using testing_support::Describe;
using testing_support::OwnedValue;
using testing_support::VmTest;

OwnedValue Text(const char* p_text) {
  return OwnedValue::Text(p_text);
}
// Each call builds a new array, so the results of two calls are different arrays and compare
// unequal. The local value is released once the OwnedValue holds its own count; without that
// release the count from RValueInitNewArray would never be given back.
OwnedValue Array() {
  RValue value;
  script::RValueInitNewArray(&value, 1);
  OwnedValue owned(value);
  script::RValueFree(&value);
  return owned;
}

// One binary instruction on two variables: L is argument 0, R argument 1.
struct BinaryCase {
  const char* op;  // "add.v.v", "shr.v.v unsigned", ...
  // Pushed first, so it lies below R when the instruction runs.
  OwnedValue left;
  OwnedValue right;
  // Compared as exact text, kind included: "int32 5" and "real 5" are different results.
  const char* expected;  // Describe() of the result, or "error: <message>"
};

// The instruction text is pasted in unchanged, so it may carry a suffix or several instructions
// separated by newlines. Since ret.v returns a full value, an instruction that leaves a typed
// result has to bring its own conversion, as the comparisons do with "set.v.v lt\nconv.b.v".
std::string BinaryProgram(const char* p_op) {
  return std::string("push.v $argument0$ arg\npush.v $argument1$ arg\n") + p_op + "\nret.v";
}

// Turns a run into one string, whether it returns or throws, so that results and errors can stand
// side by side in the same table.
class ArithmeticTest : public VmTest {
 protected:
  // A body that succeeds is run twice, first to look for an error and then for its value, so
  // bodies must not depend on anything an earlier run leaves behind.
  std::string Outcome(const std::string& p_body, std::initializer_list<OwnedValue> p_args) {
    std::string error = EvalError(p_body, p_args);
    // EvalError answers with this marker when the run did not throw; any other text is the
    // message. The prefix keeps a message apart from a described value, which starts with its
    // kind.
    if (error != "<nothing thrown>") return "error: " + error;
    return Describe(*Eval(p_body, p_args));
  }
};

TEST_F(ArithmeticTest, TwoOperandInstructionsOnVariablesOfEveryKind) {
  // Points the rows rest on: rem is the integer quotient (7 and 2 give 3) and mod the remainder
  // (-7 and 2 give -1). A divisor of 0.5 becomes integer 0 for rem, hence its error. With a real
  // count, int32 -8 shifted right by 1 is -4, whose 32 bits read as unsigned are 4294967292. An
  // int32 shift uses its count modulo 32, so 1 shifted left by 40 is 1 shifted by 8, or 256. The
  // left operand decides what a text means: 5 + "3" is 8, "3" + 5 an error. In most operand errors
  // :1: marks R and :2: marks L.
  const BinaryCase cases[] = {
      // Numbers of each kind, and the result kinds the pair gives.
      {"add.v.v", Real(1.5), Real(2), "real 3.5"},
      {"add.v.v", I32(2), I32(3), "int32 5"},
      {"add.v.v", I32(2), I64(3), "int64 5"},
      {"add.v.v", Bool(true), I32(3), "real 4"},
      {"sub.v.v", I64(10), Real(0.5), "real 9.5"},
      {"mul.v.v", I32(-4), I32(5), "int32 -20"},
      {"div.v.v", I32(7), I32(2), "int32 3"},
      {"div.v.v", I32(-7), I32(2), "int32 -3"},
      {"div.v.v", Real(1), Real(0), "real inf"},
      {"div.v.v", I32(1), I32(0), "error: DoDiv :: Divide by zero"},
      {"rem.v.v", I32(7), I32(2), "int32 3"},
      {"rem.v.v", Real(7.5), Real(0.5), "error: DoRem :: Divide by zero"},
      {"rem.v.v", Real(9.9), I64(4), "int64 2"},
      {"mod.v.v", I32(-7), I32(2), "int32 -1"},
      {"mod.v.v", Real(-7.5), Real(2), "real -1.5"},
      {"mod.v.v", Real(5), Real(1e-11), "error: DoMod :: Divide by zero"},
      {"mod.v.v", I64(5), I64(0), "error: DoMod :: Divide by zero"},
      {"and.v.v", Real(6), Real(3), "real 2"},
      {"and.v.v", Real(6), I64(3), "int64 2"},
      {"or.v.v", I32(4), I32(1), "int32 5"},
      {"xor.v.v", I64(6), Real(3), "int64 5"},
      {"shl.v.v", I32(1), I32(4), "int32 16"},
      {"shl.v.v", I32(1), Real(3), "real 8"},
      {"shr.v.v", I32(-8), Real(1), "real 4294967292"},
      {"shr.v.v unsigned", I32(-8), Real(1), "real 2147483644"},
      {"shr.v.v", I64(-8), I64(1), "int64 -4"},
      // An int32 L beside an int64 R shifts as an int64.
      {"shl.v.v", I32(1), I64(33), "int64 8589934592"},
      {"shr.v.v unsigned", I32(-8), I64(1), "int64 9223372036854775804"},
      // Overflow wraps, and the most negative integer divided by -1 is itself.
      {"add.v.v", I32(INT_MAX), I32(1), "int32 -2147483648"},
      {"sub.v.v", I32(INT_MIN), I32(1), "int32 2147483647"},
      {"mul.v.v", I32(65536), I32(65536), "int32 0"},
      {"add.v.v", Real(0.5), I32(INT_MAX), "real 2147483647.5"},
      {"mul.v.v", I32(3), Real(0.5), "real 1.5"},
      {"mul.v.v", I64(LLONG_MAX), I64(2), "int64 -2"},
      {"div.v.v", I32(INT_MIN), I32(-1), "int32 -2147483648"},
      {"div.v.v", I64(LLONG_MIN), I64(-1), "int64 -9223372036854775808"},
      {"rem.v.v", I32(INT_MIN), I32(-1), "int32 -2147483648"},
      {"mod.v.v", I64(LLONG_MIN), I64(-1), "int64 0"},
      {"shl.v.v", I32(1), I32(40), "int32 256"},
      // Strings: add and mul use them as text, the others read them as numbers.
      {"add.v.v", Real(5), Text("3"), "real 8"},
      {"add.v.v", I32(5), Text("3"), "int32 8"},
      {"add.v.v", Text("3"), Real(5), "error: DoAdd :: Execution Error"},
      {"add.v.v", Text("ab"), Text("cd"), "string \"abcd\""},
      {"mul.v.v", Real(3), Text("ab"), "string \"ababab\""},
      {"mul.v.v", I32(0), Text("ab"), "string \"\""},
      {"mul.v.v", Real(-2), Text("ab"), "string \"\""},
      {"mul.v.v", Text("ab"), Real(3), "error: DoMul :: Execution Error"},
      {"sub.v.v", Text("3"), Real(1), "real 2"},
      {"sub.v.v", Text("three"), Real(1), "error: unable to convert string \"three\" to float"},
      // Kinds no instruction takes.
      {"add.v.v", Real(1), Array(), "error: DoAdd :1: illegal array use"},
      {"add.v.v", Array(), Real(1), "error: DoAdd :2: illegal array use"},
      {"sub.v.v", Real(1), Undefined(), "error: DoSub :1: undefined value"},
      {"mod.v.v", Undefined(), Real(1), "error: DoMod :2: undefined value"},
      {"div.v.v", Real(1), Ref(0x1000001, 2), "error: DoDiv :1: Malformed variable"},
      {"shl.v.v", Real(1), Undefined(), "error: DoShl :: undefined value"},
      {"shl.v.v", Undefined(), Real(1), "error: DoShl :2: undefined value"},
      {"mul.v.v", Real(1), Array(), "error: illegal array use"},
      {"mul.v.v", Array(), Real(1), "error: Variable is malformed"},
      {"mul.v.v", Undefined(), Real(1), "error: undefined value"},
  };
  for (const BinaryCase& c : cases) {
    // Names the row in a failure, since the rows share one assertion.
    SCOPED_TRACE(std::string(c.op) + " " + Describe(*c.left) + ", " + Describe(*c.right));
    EXPECT_EQ(Outcome(BinaryProgram(c.op), {c.left, c.right}), c.expected);
  }
}

// Typed operands give typed results of the width the table fixes; the result is returned as a
// value of its kind.
TEST_F(ArithmeticTest, TypedOperandsKeepTheirWidths) {
  // The first type letter of an instruction is the operand on top, pushed last, and the second the
  // one below. In "push.d 7, push.l 2, rem.l.d" the real 7 is L and the int64 2 is R, giving 3.
  // The ret suffix has to match the width the instruction leaves, here an int64. The row with
  // neg.s ends in ret.v because negating a text leaves a full value.
  struct Case {
    const char* body;
    const char* expected;
  } cases[] = {
      {"push.i 7\npush.i 2\nrem.i.i\nret.i", "int32 3"},
      {"push.i -7\npush.i 2\nmod.i.i\nret.i", "int32 -1"},
      {"push.d 7\npush.l 2\nrem.l.d\nret.l", "int64 3"},
      {"push.l 6\npush.d 3\nand.d.l\nret.l", "int64 2"},
      {"push.d 2.5\npush.i 4\nmul.i.d\nret.d", "real 10"},
      {"push.b true\npush.b false\nor.b.b\nret.b", "bool 1"},
      {"push.b true\npush.b true\nxor.b.b\nret.b", "bool 0"},
      {"push.d 6\npush.b true\nand.b.d\nret.d", "real 0"},
      {"push.i 5\npush.s \"3\"\nadd.s.i\nret.i", "int32 8"},
      {"push.s \"a\"\npush.s \"b\"\nadd.s.s\nret.s", "string \"ab\""},
      {"push.i -2147483648\npush.i -1\ndiv.i.i\nret.i", "int32 -2147483648"},
      {"push.d 2\nneg.d\nret.d", "real -2"},
      {"push.l -9223372036854775808\nneg.l\nret.l", "int64 -9223372036854775808"},
      {"push.b false\nnot.b\nret.b", "bool 1"},
      {"push.i 5\nnot.i\nret.i", "int32 -6"},
      {"push.s \"4\"\nneg.s\nret.v", "real -4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    EXPECT_EQ(Outcome(c.body, {}), c.expected);
  }
}

// The pair of types is checked when the bytecode is prepared, so the message names the code entry
// and offset instead of a Do function. On variables the same mix of a text L and a real R fails
// while running, with DoAdd's error.
TEST_F(ArithmeticTest, TypedPairsWithoutAResultAreRefusedBeforeTheyRun) {
  // The text is L here. With the number as L, as in add.s.i above, the pair does have a result.
  EXPECT_EQ(
      Outcome("push.s \"3\"\npush.d 5\nadd.d.s\nret.d", {}),
      "error: Bytecode of code entry t refused at offset 20: add has no result for these operand types");
  // The boolean is L and the real R; the offset is that of the xor, after the two pushes.
  EXPECT_EQ(
      Outcome("push.b true\npush.d 1\nxor.d.b\nret.d", {}),
      "error: Bytecode of code entry t refused at offset 20: xor has no result for these operand types");
}

TEST_F(ArithmeticTest, NegAndNotOnVariables) {
  // neg keeps the operand's kind, even for a boolean, where true becomes a bool of -1. A text is
  // read as a number first, so "3" gives real -3 and "x" a conversion error.
  const std::pair<OwnedValue, const char*> negations[] = {
      {Real(2), "real -2"},
      {Bool(true), "bool -1"},
      {I32(5), "int32 -5"},
      {I64(LLONG_MIN), "int64 -9223372036854775808"},
      {Text("3"), "real -3"},
      {Array(), "error: DoNeg :1: illegal array use"},
      {Undefined(), "error: DoNeg :1: undefined value"},
      {Ref(0x1000001, 1), "error: DoNeg :1: illegal reference use"},
      {Text("x"), "error: unable to convert string \"x\" to float"},
  };
  for (const auto& [value, expected] : negations) {
    SCOPED_TRACE(Describe(*value));
    EXPECT_EQ(Outcome("push.v $argument0$ arg\nneg.v\nret.v", {value}), expected);
  }
  // not on a variable flips the bits, which is -x - 1: 5 gives -6, and the text "2" is read as a
  // number and gives -3. The kind of a number is kept.
  const std::pair<OwnedValue, const char*> complements[] = {
      {Real(5), "real -6"},
      {I32(0), "int32 -1"},
      {I64(-1), "int64 0"},
      {Text("2"), "real -3"},
      {Array(), "error: DoNot :: illegal array use"},
      {Undefined(), "error: DoNot :: Malformed variable"},
  };
  for (const auto& [value, expected] : complements) {
    SCOPED_TRACE(Describe(*value));
    EXPECT_EQ(Outcome("push.v $argument0$ arg\nnot.v\nret.v", {value}), expected);
  }
}

TEST_F(ArithmeticTest, ConversionsOfEverySourceToEveryTarget) {
  // A real that does not fit the integer, NaN included, becomes the most negative one: 3e9 gives
  // -2147483648. An int64 instead keeps its low 32 bits, so 2^33 + 5 gives 5. A reference converts
  // to its index. Undefined is false as a boolean but an error as a real.
  struct Case {
    const char* body;
    OwnedValue argument;
    const char* expected;
  } cases[] = {
      {"conv.v.d\nret.d", Bool(true), "real 1"},
      {"conv.v.b\nret.b", Text("TRUE"), "bool 1"},
      {"conv.v.b\nret.b", Text("0.7"), "bool 1"},
      {"conv.v.b\nret.b", Text("yes"), "error: unable to convert string \"yes\" to bool"},
      {"conv.v.i\nret.i", Text("0x10"), "int32 16"},
      {"conv.v.i\nret.i", Real(-2.9), "int32 -2"},
      {"conv.v.i\nret.i", Real(kNaN), "int32 -2147483648"},
      {"conv.v.i\nret.i", Real(3e9), "int32 -2147483648"},
      {"conv.v.i\nret.i", I32(-7), "int32 -7"},
      {"conv.v.i\nret.i", I64(int64_t(1) << 33 | 5), "int32 5"},
      {"conv.v.l\nret.l", Real(1e300), "int64 -9223372036854775808"},
      {"conv.v.i\nret.i", Ref(0x1000001, 7), "int32 7"},
      {"conv.v.s\nret.s", I32(5), "string \"5\""},
      {"conv.v.s\nret.s", Real(1.5), "string \"1.5\""},
      {"conv.v.s\nret.s", Real(1e20), "string \"1e+20\""},
      {"conv.v.s\nret.s", I64(-12), "string \"-12\""},
      {"conv.v.s\nret.s", Text("kept"), "string \"kept\""},
      {"conv.v.b\nret.b", Undefined(), "bool 0"},
      {"conv.v.d\nret.d", Undefined(), "error: DoConv :1: illegal undefined/null use"},
      {"conv.v.d\nret.d", Array(), "error: DoConv :1: illegal array use"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.body) + " of " + Describe(*c.argument));
    EXPECT_EQ(Outcome(std::string("push.v $argument0$ arg\n") + c.body, {c.argument}), c.expected);
  }
  // Typed sources need no argument. Boxing an int32 with conv.i.v makes a real, while an int64 or
  // a boolean keeps its kind; that is why 3 comes back as "real 3" and 7 as "int64 7". 4294967297
  // is 2^32 + 1, so its low 32 bits give 1.
  const std::pair<const char*, const char*> typed[] = {
      {"push.f 2.75\nconv.f.d\nret.d", "real 2"},  // a float widened to a double goes through int32
      {"push.d 2.75\nconv.d.f\nconv.f.v\nret.v", "real 2.75"},
      {"push.i -3\nconv.i.l\nret.l", "int64 -3"},
      {"push.l 4294967297\nconv.l.i\nret.i", "int32 1"},
      {"push.b true\nconv.b.s\nret.s", "string \"true\""},
      {"push.b true\nconv.b.v\nret.v", "bool 1"},
      {"push.l 7\nconv.l.v\nret.v", "int64 7"},
      {"push.s \"2.5\"\nconv.s.d\nret.d", "real 2.5"},
      {"push.i 3\nconv.i.v\nret.v", "real 3"},
  };
  for (const auto& [body, expected] : typed) {
    SCOPED_TRACE(body);
    EXPECT_EQ(Outcome(body, {}), expected);
  }
}

TEST_F(ArithmeticTest, ComparisonsOfEveryKindPair) {
  // One array used as both operands, because arrays are equal by identity and not by content: this
  // one equals itself, two separate Array() results do not.
  RValue shared;
  script::RValueInitNewArray(&shared, 1);
  OwnedValue array(shared);
  script::RValueFree(&shared);
  // Reals closer than the epsilon count as equal, so 0.1 + 0.2 equals 0.3. With NaN on both sides
  // gt and ge hold but eq does not. For int64 the sign of the wrapped difference decides:
  // LLONG_MAX - LLONG_MIN wraps to -1, so gt is false. A text beside a number is compared as a
  // number ("10" is not below 9), two texts by their characters.
  struct Case {
    const char* kind;
    OwnedValue left;
    OwnedValue right;
    bool holds;
  } cases[] = {
      {"eq", Real(0.1 + 0.2), Real(0.3), true},
      {"lt", Real(1), Real(1.000001), false},  // within the epsilon
      {"lt", Real(1), Real(1.1), true},
      {"le", I32(3), I64(3), true},
      {"gt", I64(LLONG_MAX), I64(LLONG_MIN), false},  // the difference wraps, as a 64-bit integer
      {"gt", Real(kNaN), Real(kNaN), true},
      {"ge", Real(kNaN), Real(kNaN), true},
      {"eq", Real(kNaN), Real(kNaN), false},
      {"ne", Real(kNaN), Real(1), true},
      {"lt", Real(kNaN), Real(1), false},
      {"eq", Real(INFINITY), Real(INFINITY), true},
      {"eq", Bool(true), I32(1), true},
      {"eq", Text("5"), Real(5), true},
      {"lt", Text("10"), I32(9), false},
      {"eq", Text("abc"), Text("abc"), true},
      {"lt", Text("abc"), Text("abd"), true},
      {"gt", Text("b"), Text("abc"), true},
      {"ne", Text("ab"), Text("abc"), true},
      {"eq", Undefined(), Undefined(), true},
      {"eq", Undefined(), Real(0), false},
      {"ne", Undefined(), Real(0), true},
      {"eq", array, array, true},
      {"eq", Array(), Array(), false},
      {"eq", Ref(0x1000001, 3), Real(3), true},
      {"ne", Text("1"), Undefined(), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Describe(*c.left) + " " + c.kind + " " + Describe(*c.right));
    // set.v.v leaves a typed boolean, which conv.b.v boxes for the ret.v that BinaryProgram
    // appends.
    EXPECT_EQ(
        Outcome(BinaryProgram((std::string("set.v.v ") + c.kind + "\nconv.b.v").c_str()), {c.left, c.right}),
        c.holds ? "bool 1" : "bool 0");
  }
  // Arrays can be tested for equality but have no order, so lt throws.
  EXPECT_EQ(Outcome(BinaryProgram("set.v.v lt\nconv.b.v"), {array, Real(1)}), "error: illegal array use");
  // Null is made by overwriting the kind of an undefined value. Unlike undefined, which eq
  // accepts, null is refused on either side, and the number in the message again tells R (1) from
  // L (2).
  RValue null_value = Undefined();
  null_value.kind = uint32_t(script::ValueKind::Null);
  EXPECT_EQ(Outcome(BinaryProgram("set.v.v eq\nconv.b.v"), {Real(1), null_value}),
            "error: DoSet :1: Malformed variable");
  EXPECT_EQ(Outcome(BinaryProgram("set.v.v eq\nconv.b.v"), {null_value, Real(1)}),
            "error: DoSet :2: Malformed variable");
  // "yes" is L and does not read as a boolean. An ordering needs its value and throws, while eq
  // below simply answers false.
  EXPECT_EQ(Outcome("push.s \"yes\"\npush.b true\nset.b.s lt\nconv.b.v\nret.v", {}),
            "error: unable to convert string \"yes\" to bool")
      << "a text beside a typed boolean reports for the ordering kinds";
  EXPECT_EQ(Outcome("push.s \"yes\"\npush.b true\nset.b.s eq\nconv.b.v\nret.v", {}), "bool 0");
}

}  // namespace
}  // namespace vm
