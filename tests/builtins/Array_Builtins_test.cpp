// The array built-ins of access and editing.
#include <string>
#include <vector>

#include "runner/builtins/Builtins.h"
#include "runner/script/Script.h"
#include "tests/support/Allocation_Limit.h"
#include "tests/support/Builtin_Call.h"

namespace builtins {
namespace {

using script::RValue;

// Built-ins are called by name through Call, so the functions are registered in set-up, after the
// base class has prepared its own state.
class ArrayTest : public testing_support::BuiltinCallTest {
 protected:
  void SetUp() override {
    BuiltinCallTest::SetUp();
    RegisterMathFunctions();
  }
  // A new array of numbers, kept by the test; built-ins edit it in place.
};

using V = std::vector<double>;

TEST_F(ArrayTest, Access_ReportsAndGrows) {
  // Passing the array to Call shares it rather than copying its elements, which is why later edits
  // are read back through the same variable.
  RValue a = Numbers({1, 2, 3});
  // Asking the length of something that is not an array, or of a row that does not exist, answers
  // 0 instead of raising an error.
  EXPECT_EQ(Real(Call("array_length", {Num(5)})), 0);
  EXPECT_EQ(Real(Call("array_length_2d", {a, Num(5)})), 0);
  EXPECT_NE(LastError([&] {
              Call("array_get", {a, Num(-1)});
            }).find("array_get :: Index [-1] out of range [3]"),
            std::string::npos);
  EXPECT_NE(LastError([&] {
              Call("array_set", {a, Num(-1), Num(9)});
            }).find("array_set :: variable Index [-1] out of range"),
            std::string::npos);
  // Writing past the end grows the array: index 10 makes the length 11, and the places 3 to 9 are
  // filled with 0.
  Call("array_set", {a, Num(10), Num(7)});
  EXPECT_EQ(Contents(a), (V{1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 7}));
  RValue b = Numbers({1, 2, 3});
  // Unlike array_set, the post form does not grow the array; it raises an error and leaves the
  // contents alone.
  EXPECT_NE(LastError([&] {
              Call("array_set_post", {b, Num(10), Num(7)});
            }).find("array_set_post :: variable Index [10] out of range [3]"),
            std::string::npos);
  EXPECT_EQ(Contents(b), (V{1, 2, 3}));
  // The post form answers the value that was there before (1), the pre form the value just stored
  // (6).
  EXPECT_EQ(Real(Call("array_set_post", {b, Num(0), Num(5)})), 1);
  EXPECT_EQ(Real(Call("array_set_pre", {b, Num(1), Num(6)})), 6);
  EXPECT_EQ(Contents(b), (V{5, 6, 3}));
  // The lowest 32-bit integer is a special index here, while -1 above is an ordinary range error.
  EXPECT_EQ(script::ArrayLength(Call("array_get", {b, Num(-2147483648.0)})), 3);  // the whole value
}

TEST_F(ArrayTest, Editing_FollowsTheRangeRule) {
  EXPECT_EQ(Contents(Call("array_create", {Num(3)})), (V{0, 0, 0}));
  EXPECT_EQ(Contents(Call("array_create", {Num(-2)})), V{});
  EXPECT_EQ(Contents(Call("array_create", {Num(2), Num(4)})), (V{4, 4}));
  RValue a = Numbers({1, 2, 3});
  // A negative index counts from the end: -1 in a length of 3 is index 2, so 9 lands before the
  // last element.
  Call("array_insert", {a, Num(-1), Num(9)});
  EXPECT_EQ(Contents(a), (V{1, 2, 9, 3}));
  RValue b = Numbers({1, 2, 3});
  // Past the end, the gap is filled first: indexes 3 and 4 become 0 and the value goes to 5.
  Call("array_insert", {b, Num(5), Num(9)});
  EXPECT_EQ(Contents(b), (V{1, 2, 3, 0, 0, 9}));
  // A negative count works backwards from the index: {2, -2} removes indexes 2 and 1, leaving 0
  // and 3. A count that is too large stops at the end, so {1, 100} removes the three elements that
  // are there.
  struct Delete {
    double index, count;
    V expected;
  } deletes[] = {{-1, 1, {0, 1, 2}}, {2, -2, {0, 3}}, {1, 100, {0}}};
  for (const Delete& d : deletes) {
    RValue c = Numbers({0, 1, 2, 3});
    Call("array_delete", {c, Num(d.index), Num(d.count)});
    EXPECT_EQ(Contents(c), d.expected) << d.index << "," << d.count;
  }
  // A negative length reads the source backwards and stops at its start: from index 0 only one
  // element is left to copy, from index 3 the copy is 4, 3, 2. A destination index past the end is
  // padded with zeros first.
  struct Copy {
    double dest_index, src_index, length;
    V expected;
  } copies[] = {{0, 0, -3, {1}}, {0, 3, -3, {4, 3, 2}}, {5, 0, 2, {0, 0, 0, 0, 0, 1, 2}}};
  for (const Copy& c : copies) {
    RValue dest = Numbers({});
    Call("array_copy", {dest, Num(c.dest_index), Numbers({1, 2, 3, 4}), Num(c.src_index), Num(c.length)});
    EXPECT_EQ(Contents(dest), c.expected);
  }
  RValue pushed = Numbers({1});
  Call("array_push", {pushed, Num(2), Num(3)});
  EXPECT_EQ(Contents(pushed), (V{1, 2, 3}));
  EXPECT_EQ(Real(Call("array_pop", {pushed})), 3);
  EXPECT_EQ(Real(Call("array_shift", {pushed})), 1);
  EXPECT_EQ(Contents(pushed), (V{2}));
  RValue empty = Numbers({});
  // Taking from an empty array gives undefined and raises no error.
  EXPECT_TRUE(script::IsUndefined(Call("array_pop", {empty})));
  EXPECT_TRUE(script::IsUndefined(Call("array_first", {empty})));
  Call("array_resize", {pushed, Num(3)});
  EXPECT_EQ(Contents(pushed), (V{2, 0, 0}));
  EXPECT_EQ(Contents(Call("array_concat", {Numbers({1}), Numbers({}), Numbers({2, 3})})), (V{1, 2, 3}));
}

// With errors suppressed a refused growth returns to the built-in instead of throwing: an insert
// into an array whose block cannot grow must leave the array as it was, with nothing written past
// its block.
TEST_F(ArrayTest, Insert_WhenGrowthIsRefusedWritesNothing) {
  constexpr int32_t kLength = 64;  // a block past the pools' sizes, so the sanitizer sees its end
  // Front, middle, last place, and -64, which counts back to index 0; the number of values varies
  // so that the needed growth does too.
  struct Case {
    double index;
    int values;
  } cases[] = {{0, 1}, {32, 2}, {-1, 1}, {-kLength, 3}};
  V before;
  for (int32_t i = 0; i < kLength; ++i) before.push_back(i);
  for (const Case& c : cases) {
    RValue a = Call("array_create", {Num(kLength)});
    for (int32_t i = 0; i < kLength; ++i) Call("array_set", {a, Num(i), Num(i)});
    // With spare capacity an insert would fit without a new block, and nothing would be refused.
    ASSERT_EQ(a.pArray->m_capacity, kLength) << "the block is full";
    {
      // The limit is the size of 64 values, so a block for 65 or more cannot be had. Limit and
      // error scope both end with this block, before the contents are compared.
      const testing_support::AllocationLimit limit(uint64_t(kLength) * sizeof(RValue));
      const script::SuppressErrorsScope quiet;
      // A braced argument list has a fixed length, so each number of values needs its own call.
      if (c.values == 1)
        Call("array_insert", {a, Num(c.index), Num(99)});
      else if (c.values == 2)
        Call("array_insert", {a, Num(c.index), Num(99), Num(98)});
      else
        Call("array_insert", {a, Num(c.index), Num(99), Num(98), Num(97)});
      EXPECT_TRUE(script::PendingError()) << "the growth was refused at " << c.index;
    }
    EXPECT_EQ(Contents(a), before) << "insert at " << c.index;
  }
}

TEST_F(ArrayTest, Equals_ComparesDeeply) {
  RValue truth = Call("array_equals", {Array({Num(1), Array({Num(2), Str("a")})}),
                                       Array({Num(1), Array({Num(2), Str("a")})})});
  EXPECT_EQ(truth.val, 1);
  // Numbers are compared with a tolerance, so a difference of 0.000001 still counts as equal. The
  // next lines show that 1 equals the text "1", but undefined does not equal 0.
  EXPECT_EQ(Call("array_equals", {Numbers({1}), Numbers({1.000001})}).val, 1);
  EXPECT_EQ(Call("array_equals", {Numbers({1}), Array({Str("1")})}).val, 1);
  EXPECT_EQ(Call("array_equals", {Array({Undefined()}), Numbers({0})}).val, 0);
  RValue self = Numbers({1});
  script::ArraySetElement(&self, &self, nullptr, 1);  // holds itself
  RValue other = Numbers({1});
  script::ArraySetElement(&other, &other, nullptr, 1);
  EXPECT_EQ(Call("array_equals", {self, other}).val, 0);  // bounded, not endless
  // Cutting the length back to 1 drops the element that refers to its own array, which breaks the
  // cycle before the variables go away.
  script::ArraySetLength(self.pArray, 1);
  script::ArraySetLength(other.pArray, 1);
}

TEST_F(ArrayTest, TwoLevelForms_ReachIntoTheInnerArray) {
  RValue grid = Array({Numbers({1, 2}), Numbers({3, 4})});
  EXPECT_EQ(Real(Call("array_get_2D", {grid, Num(1), Num(0)})), 3);
  // Index 3 in a row of two makes its length 4, with 0 at index 2. The error cases below depend on
  // this length.
  Call("array_set_2D", {grid, Num(0), Num(3), Num(9)});  // the inner array grows
  EXPECT_EQ(Contents(grid.pArray->m_elements[0]), (V{1, 2, 0, 9}));
  EXPECT_EQ(Real(Call("array_set_2D_pre", {grid, Num(1), Num(1), Num(7)})), 7);
  EXPECT_EQ(Real(Call("array_set_2D_post", {grid, Num(1), Num(1), Num(8)})), 7);
  EXPECT_EQ(Contents(grid.pArray->m_elements[1]), (V{3, 8}));
  // The set forms make a missing or plain outer element an array.
  Call("array_set_2D", {grid, Num(3), Num(0), Num(5)});
  // Writing to row 3 of a grid of two rows made the length 4; the ASSERT guards the direct element
  // access that follows.
  ASSERT_EQ(script::ArrayLength(grid), 4);
  EXPECT_EQ(Contents(grid.pArray->m_elements[3]), (V{5}));

  // The messages are matched with their case: some spell the function with "2D" and others with
  // "2d", whatever name it was called by.
  struct Case {
    const char* name;
    std::vector<RValue> args;
    const char* message;
  };
  // Shared by two cases whose order matters: the final one turns the first element into an array,
  // after which the array_get_2D case would no longer find a plain entry there.
  RValue flat = Numbers({1, 2});
  const Case cases[] = {
      {"array_get_2D", {grid, Num(0)}, "array_get_2D :: takes 3 arguments"},
      {"array_get_2D", {Num(1), Num(0), Num(0)}, "array_get_2D :: argument 0 is not an array"},
      {"array_get_2D", {flat, Num(0), Num(0)}, "array_get_2D :: first referenced entry is not an array"},
      {"array_get_2D", {grid, Num(0), Num(10)}, "array_get_2d :: variable Index [10] out of range [4]"},
      {"array_set_2D", {grid, Num(0), Num(0)}, "array_set_2d :: takes 4 arguments"},
      {"array_set_2D",
       {grid, Num(0), Num(-1), Num(0)},
       "array_set_2d :: variable Index [-1] out of range [4]"},
      {"array_set_2D_pre",
       {Str("x"), Num(0), Num(0), Num(0)},
       "array_set_2d_pre :: argument 0 is not an array"},
      // A set form makes the plain element an empty array first: the inner index is then out of range.
      {"array_set_2D_post",
       {flat, Num(0), Num(0), Num(0)},
       "array_set_2d_post :: variable Index [0] out of range [0]"},
  };
  for (const Case& test : cases) {
    std::string error = LastError([&] {
      // One call for each argument count, as the vector cannot be spread into a braced list.
      switch (test.args.size()) {
        case 2:
          Call(test.name, {test.args[0], test.args[1]});
          break;
        case 3:
          Call(test.name, {test.args[0], test.args[1], test.args[2]});
          break;
        default:
          Call(test.name, {test.args[0], test.args[1], test.args[2], test.args[3]});
          break;
      }
    });
    EXPECT_NE(error.find(test.message), std::string::npos) << test.name << ": " << error;
  }
}

}  // namespace
}  // namespace builtins
