// The array built-ins of search, ordering and sets.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "runner/builtins/Builtins.h"
#include "runner/script/Script.h"
#include "runner/world/World_Host.h"
#include "tests/support/Builtin_Call.h"

namespace builtins {
namespace {

using script::RValue;

// The world must exist before the generator is seeded, and it is destroyed before the base class
// tears down, the reverse of set-up. Holding it in an optional lets these two methods decide its
// lifetime.
class OrderTest : public testing_support::BuiltinCallTest {
 protected:
  // A world for the shuffles' generator, seeded with 7.
  void SetUp() override {
    BuiltinCallTest::SetUp();
    m_world_owner.emplace();
    RegisterMathFunctions();
    world::RandomSetSeed(7);
  }
  void TearDown() override {
    m_world_owner.reset();
    BuiltinCallTest::TearDown();
  }
  std::optional<world::World> m_world_owner;  // made in set-up, freed in tear-down
};

using V = std::vector<double>;

TEST_F(OrderTest, Search_VisitsTheRange) {
  // Offset -1 is the last index, 2, and length -3 walks back over 2, 1 and 0. The answer is the
  // position in the whole array, not the number of steps taken.
  EXPECT_EQ(Real(Call("array_get_index", {Numbers({10, 20, 30}), Num(20), Num(-1), Num(-3)})), 1);
  EXPECT_EQ(Real(Call("array_get_index", {Numbers({}), Num(1)})), -1);
  // A number matches its text form, but two separate arrays with the same contents do not match,
  // and NaN does not match NaN.
  EXPECT_EQ(Call("array_contains", {Numbers({1, 2}), Str("2")}).val, 1);
  EXPECT_EQ(Call("array_contains", {Array({Numbers({1})}), Numbers({1})}).val, 0);
  EXPECT_EQ(Call("array_contains", {Numbers({std::nan("")}), Num(std::nan(""))}).val, 0);
  // An empty list of values counts as contained; an empty array does not contain a value.
  EXPECT_EQ(Call("array_contains_ext", {Numbers({5}), Numbers({})}).val, 1);
  EXPECT_EQ(Call("array_contains_ext", {Numbers({}), Numbers({1})}).val, 0);
  RValue truth;
  script::RValueInitBool(&truth, true);
  EXPECT_EQ(Call("array_contains_ext", {Numbers({1, 2, 3}), Numbers({1, 3}), truth}).val, 1);
  EXPECT_EQ(Call("array_contains_ext", {Numbers({1, 2, 3}), Numbers({1, 4}), truth}).val, 0);
  EXPECT_EQ(Call("array_contains_ext", {Numbers({1, 1}), Numbers({1, 2}), truth}).val, 1);
}

TEST_F(OrderTest, Reverse_AndShuffle) {
  // Only the chosen range is returned: indexes 1 and 2 hold 2 and 3, which come back as 3, 2.
  EXPECT_EQ(Contents(Call("array_reverse", {Numbers({1, 2, 3, 4}), Num(1), Num(2)})), (V{3, 2}));
  // A negative length visits indexes 2, 1, 0; reversing that order gives 1, 2, 3 again.
  EXPECT_EQ(Contents(Call("array_reverse", {Numbers({1, 2, 3, 4}), Num(2), Num(-3)})), (V{1, 2, 3}));
  RValue a = Numbers({1, 2, 3, 4, 5});
  // The ext form edits the array in place and answers how many elements it covered.
  EXPECT_EQ(Real(Call("array_reverse_ext", {a})), 5);
  EXPECT_EQ(Contents(a), (V{5, 4, 3, 2, 1}));
  RValue b = Numbers({1, 2, 3});
  // Offset -1 with length -2 covers indexes 2 and 1, so only the last two elements swap.
  Call("array_reverse_ext", {b, Num(-1), Num(-2)});
  EXPECT_EQ(Contents(b), (V{1, 3, 2}));
  // Length -1 from index 0 covers one element, so the result is certain despite the shuffle.
  EXPECT_EQ(Contents(Call("array_shuffle", {Numbers({9, 8}), Num(0), Num(-1)})), (V{9}));
  EXPECT_EQ(Contents(Call("array_shuffle", {Numbers({})})), V{});
  RValue c = Numbers({1, 2, 3, 4, 5, 6});
  Call("array_shuffle_ext", {c, Num(1), Num(4)});
  V shuffled = Contents(c);
  // Indexes 1 to 4 are shuffled, so the first and last elements must stay. Sorting a copy then
  // shows that no value was lost or doubled, without depending on the order the generator gives.
  EXPECT_EQ(shuffled[0], 1);
  EXPECT_EQ(shuffled[5], 6);
  std::sort(shuffled.begin(), shuffled.end());
  EXPECT_EQ(shuffled, (V{1, 2, 3, 4, 5, 6}));
}

// A comparison that answers 0.9 for every pair: truncated, every pair is equal.
void AlmostOne(RValue& r_result, script::VVObjectBase*, script::VVObjectBase*, int, RValue*) {
  script::RValueSetReal(&r_result, 0.9);
}
// A negative answer puts the first argument first: for 3 and 1 it is 1 - 3 = -2, so 3 comes before
// 1.
void Descending(RValue& r_result, script::VVObjectBase*, script::VVObjectBase*, int, RValue* p_args) {
  script::RValueSetReal(&r_result, p_args[1].val - p_args[0].val);
}

TEST_F(OrderTest, Sort_ByKindOrFunction) {
  RValue truth, falsehood;
  script::RValueInitBool(&truth, true);
  script::RValueInitBool(&falsehood, false);
  RValue a = Numbers({3, 1, 2});
  Call("array_sort", {a, truth});
  EXPECT_EQ(Contents(a), (V{1, 2, 3}));
  Call("array_sort", {a, falsehood});
  EXPECT_EQ(Contents(a), (V{3, 2, 1}));
  RValue texts = Array({Str("b"), Str("B"), Str("a")});
  // Text is ordered with case mattering, capitals first: "B", then "a", then "b".
  Call("array_sort", {texts, truth});
  EXPECT_EQ(Text(texts.pArray->m_elements[0]) + Text(texts.pArray->m_elements[1]) +
                Text(texts.pArray->m_elements[2]),
            "Bab");
  RValue mixed = Array({Num(3), Str("b"), Str("a"), Num(1)});
  Call("array_sort", {mixed, truth});
  EXPECT_EQ(script::ArrayLength(mixed), 4);  // every value kept, in some order
  script::RegisterBuiltinFunction("almost_one", AlmostOne, 2);
  script::RegisterBuiltinFunction("descending", Descending, 2);
  // Sorting takes a function value, so each comparison is registered by name, looked up for its
  // index and wrapped as a method. The ASSERTs stop the test before an index that was not found is
  // wrapped.
  int32_t almost = -1, descending = -1;
  ASSERT_TRUE(script::FindFunctionIndexByName("almost_one", &almost));
  ASSERT_TRUE(script::FindFunctionIndexByName("descending", &descending));
  RValue almost_method, descending_method;
  script::RValueInitFunctionMethod(&almost_method, almost, nullptr);
  script::RValueInitFunctionMethod(&descending_method, descending, nullptr);
  RValue b = Numbers({2, 1, 3});
  // If 0.9 were rounded to 1 instead, each pair would seem out of order and the elements would
  // move.
  Call("array_sort", {b, almost_method});
  EXPECT_EQ(Contents(b), (V{2, 1, 3}));  // all equal: the merge keeps the order
  Call("array_sort", {b, descending_method});
  EXPECT_EQ(Contents(b), (V{3, 2, 1}));
}

TEST_F(OrderTest, Sets_KeyValuesByHash) {
  // Each value is kept once, at the place where it first appears across the arguments.
  EXPECT_EQ(Contents(Call("array_union", {Numbers({1, 2}), Numbers({2, 3}), Numbers({3, 4})})),
            (V{1, 2, 3, 4}));
  // Unlike array_contains, sets tell the number 1 from the text "1", so both stay.
  const RValue& different = Call("array_union", {Numbers({1}), Array({Str("1")})});
  ASSERT_EQ(script::ArrayLength(different), 2);
  EXPECT_EQ(Text(different.pArray->m_elements[1]), "1");
  // The order follows the first array, although the last one lists 3 before 2, and the repeated 2
  // appears once.
  EXPECT_EQ(
      Contents(Call("array_intersection", {Numbers({1, 2, 2, 3}), Numbers({2, 3, 3}), Numbers({3, 2})})),
      (V{2, 3}));
  EXPECT_EQ(Contents(Call("array_unique", {Numbers({3, 1, 3, 2, 1})})), (V{3, 1, 2}));
  RValue a = Numbers({3, 1, 3, 2, 1});
  EXPECT_EQ(Real(Call("array_unique_ext", {a})), 3);
  // The unique values 3, 1, 2 are moved to the front and their count is returned. The length stays
  // 5, and indexes 3 and 4 keep their old 2 and 1, so a caller must use the count to know where
  // the result ends.
  EXPECT_EQ(Contents(a), (V{3, 1, 2, 2, 1}));
  EXPECT_NE(LastError([&] {
              Call("array_union", {Numbers({1})});
            }).find("array_union :: needs at least 2 arguments to operate on"),
            std::string::npos);
}

}  // namespace
}  // namespace builtins
