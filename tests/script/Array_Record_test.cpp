/*
 * Exercises script arrays by writing and reading elements through RValue cells and then looking at
 * the record behind them. Several values can point to one record, so the tests compare pArray
 * pointers to tell a write in place from a copy. The runtime's copy_on_write and current_owner
 * settings decide between the two, and the fixture puts both back after a test. Failures show up
 * in the record that LastArrayIndexError returns or as text captured from stdout.
 */
#include "runner/script/Array_Record.h"

#include <gtest/gtest.h>

#include "runner/script/String_Record.h"
#include "runner/script/Variable_Names.h"
#include "tests/support/Allocation_Limit.h"
#include "tests/support/Runtime_Fixture.h"
#include "tests/support/Show_Every_Error.h"

namespace script {
namespace {

class ArrayTest : public testing_support::RuntimeTest {
 protected:
  void TearDown() override {
    // The array runtime outlives a test, so a copy_on_write or current_owner set by one test would
    // otherwise change how the next one's writes behave.
    GetArrayRuntime() = ArrayRuntime{};
    RuntimeTest::TearDown();
  }
  // An array value kept reachable from the global struct under p_name.
  void MakeKept(RValue* r_value, const char* p_name, int32_t p_length = 0) {
    // The caller's r_value remains a holder of its own beside the global member, so tests release
    // it with RValueFree when it still holds the array.
    RValueInitNewArray(r_value, p_length);
    m_global->SetMemberRValue(p_name, r_value);
  }
  void Store(RValue* p_array, int32_t p_index, double p_number) {
    RValue value;
    RValueInitReal(&value, p_number);
    ArraySetElement(p_array, &value, nullptr, p_index);
  }
};

TEST_F(ArrayTest, WritingPastTheEndGrowsWithZeros) {
  RValue a;
  MakeKept(&a, "a");
  // Index 10 in an empty array gives length 11: indices 0 to 9 are filled with the real 0, not
  // left unset.
  Store(&a, 10, 5);
  ASSERT_EQ(ArrayLength(a), 11);
  for (int i = 0; i < 10; ++i) {
    EXPECT_TRUE(IsKind(a.pArray->m_elements[i], ValueKind::Real));
    EXPECT_EQ(a.pArray->m_elements[i].val, 0.0);
  }
  EXPECT_EQ(a.pArray->m_elements[10].val, 5.0);
  RValueFree(&a);
}

TEST_F(ArrayTest, WritingIntoANonArrayMakesAnArray) {
  RValue value;
  RValueInitStringCopy(&value, "was a string");
  m_global->SetMemberRValue("v", &value);
  // The write goes to the global's cell, not to the local value, which still holds its string and
  // is freed at the end. Index 2 makes the new array 3 long.
  RValue* element = ArrayGetElementForWrite(m_global->GetVariableRef(VariableSlotFromName("v")), 2);
  ASSERT_NE(element, nullptr);
  RValue* v = m_global->FindVariableByName("v");
  EXPECT_TRUE(IsKind(*v, ValueKind::Array));
  EXPECT_EQ(ArrayLength(*v), 3);
  // A negative index yields no cell to write to; the refused index is kept in the index error
  // instead.
  EXPECT_EQ(ArrayGetElementForWrite(v, -1), nullptr);
  EXPECT_TRUE(LastArrayIndexError().set);
  EXPECT_EQ(LastArrayIndexError().index, -1);
  RValueFree(&value);
}

TEST_F(ArrayTest, CopyOnWriteCopiesOnlyForAnotherOwner) {
  GetArrayRuntime().copy_on_write = true;
  RValue a, b;
  MakeKept(&a, "a", 2);
  GetArrayRuntime().current_owner = 0;
  RValueCopyConstruct(&b, &a);  // b = a
  m_global->SetMemberRValue("b", &b);
  EXPECT_EQ(b.pArray, a.pArray);

  // The same owner writes in place, even though the record is shared.
  Store(&b, 0, 1);
  EXPECT_EQ(b.pArray, a.pArray);

  // Another owner gets its own copy; a is unchanged, length included.
  GetArrayRuntime().current_owner = 42;
  // Index 5 grows only the new copy to 6 elements. Its element 0 is the 1 stored earlier through b
  // while the record was still shared.
  Store(&b, 5, 9);
  EXPECT_NE(b.pArray, a.pArray);
  EXPECT_EQ(ArrayLength(a), 2);
  EXPECT_EQ(ArrayLength(b), 6);
  EXPECT_EQ(b.pArray->m_elements[0].val, 1.0) << "the copy keeps the elements";
  RValueFree(&a);
  RValueFree(&b);
}

TEST_F(ArrayTest, WithoutCopyOnWriteBothValuesSeeTheWrite) {
  RValue a, b;
  MakeKept(&a, "a", 2);
  RValueCopyConstruct(&b, &a);
  // The differing owner has no effect while copy_on_write is off, so the growth to 6 through b
  // shows in a as well.
  GetArrayRuntime().current_owner = 42;
  Store(&b, 5, 9);
  EXPECT_EQ(b.pArray, a.pArray);
  EXPECT_EQ(ArrayLength(a), 6);
  RValueFree(&a);
  RValueFree(&b);
}

TEST_F(ArrayTest, ImmutableArraysReportWrites) {
  RValue a;
  MakeKept(&a, "a", 1);
  // The flag sits on the record, not on the value, so it holds for whichever value the write comes
  // through.
  a.pArray->m_flags |= kArrayImmutable;
  testing::internal::CaptureStdout();
  Store(&a, 0, 3);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("Unable to write to immutable array"),
            std::string::npos);
  RValueFree(&a);
}

TEST_F(ArrayTest, StoringAnElementIntoTheSameArrayWhileItGrows) {
  RValue a;
  MakeKept(&a, "a");
  RValue text;
  RValueInitStringCopy(&text, "first");
  ArraySetElement(&a, &text, nullptr, 0);
  Store(&a, 1, 2);
  // The source points into the array's own elements, which growing from 2 to 6 may move, so the
  // value must not be read from the old storage after it is released. The two cells end up sharing
  // one string record.
  ArraySetElement(&a, &a.pArray->m_elements[0], nullptr, 5);  // a[5] = a[0]
  ASSERT_EQ(ArrayLength(a), 6);
  EXPECT_STREQ(StringText(a.pArray->m_elements[5]), "first");
  EXPECT_EQ(a.pArray->m_elements[0].pString, a.pArray->m_elements[5].pString);
  RValueFree(&text);
  RValueFree(&a);
}

// A write far past the end asks only for the room it needs; room the memory manager refuses is
// the script's out-of-memory error, and the array keeps its elements and length.
TEST_F(ArrayTest, AWriteFarPastTheEndTakesOnlyItsRoomOrFailsAsOutOfMemory) {
  // 16 MiB is 16777216 bytes. At 16 bytes an element, 1000001 elements take 16000016 and fit,
  // while index 2000000 needs 2000001 * 16 = 32000016 and is refused. The largest index needs a
  // byte count beyond 32 bits, so the reported size also shows that the multiplication does not
  // wrap.
  const ::testing_support::AllocationLimit limit(uint64_t{16} << 20);
  const ::testing_support::ShowEveryError shown;
  const struct {
    int32_t index;
    const char* report;  // null: the write succeeds
  } kCases[] = {
      {1000000, nullptr},  // 1000001 elements fit; half again as many would not
      {2000000, "Memory allocation failed: Attempting to allocate 32000016 bytes"},
      {kMaxArrayLength - 1, "Memory allocation failed: Attempting to allocate 34359738112 bytes"},
  };
  for (const auto& item : kCases) {
    SCOPED_TRACE(item.index);
    RValue a;
    MakeKept(&a, "a");
    Store(&a, 0, 7);
    // Leaves length 3, the length expected again after a refused write.
    Store(&a, 2, 9);
    testing::internal::CaptureStdout();
    Store(&a, item.index, 5);
    const std::string output = testing::internal::GetCapturedStdout();
    if (item.report) {
      EXPECT_NE(output.find(item.report), std::string::npos) << output;
      ASSERT_EQ(ArrayLength(a), 3);
    } else {
      ASSERT_EQ(ArrayLength(a), item.index + 1);
      EXPECT_EQ(a.pArray->m_elements[item.index].val, 5.0);
    }
    EXPECT_EQ(a.pArray->m_elements[0].val, 7.0);
    EXPECT_EQ(a.pArray->m_elements[2].val, 9.0);
    // After a refusal, index 3 is one past the end, so this write has to grow the array again.
    Store(&a, 3, 1);  // the array still takes writes
    EXPECT_EQ(a.pArray->m_elements[3].val, 1.0);
    RValueFree(&a);
  }
}

TEST_F(ArrayTest, TheWholeValueIndexReplacesTheValue) {
  RValue a;
  MakeKept(&a, "a", 3);
  RValue number;
  RValueInitReal(&number, 4);
  ArraySetElement(&a, &number, nullptr, kArrayWholeValue);
  EXPECT_TRUE(IsKind(a, ValueKind::Real));
  // No RValueFree follows, since a now holds a plain number.
  EXPECT_EQ(a.val, 4.0);
}

TEST_F(ArrayTest, ReadsOutsideTheArrayFillTheIndexError) {
  RValue a;
  MakeKept(&a, "a", 2);
  RValue result;
  RValueInitUndefined(&result);
  // The two indices just outside the valid range 0 to 1 of a two-element array.
  for (int32_t index : {-1, 2}) {
    SCOPED_TRACE(index);
    // Cleared on each pass, so that an error left by the previous index cannot satisfy the checks.
    LastArrayIndexError() = {};
    EXPECT_FALSE(ArrayIndexAccess(&result, &a, nullptr, index, false, false));
    EXPECT_TRUE(LastArrayIndexError().set);
    EXPECT_EQ(LastArrayIndexError().index, index);
    EXPECT_EQ(LastArrayIndexError().length, 2);
    EXPECT_EQ(ArrayElementAt(&a, index), nullptr);
  }
  testing::internal::CaptureStdout();
  EXPECT_EQ(RValueArrayElement(&a, 7), nullptr);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("index out of bounds request 7 maximum size is 2"),
            std::string::npos);
  RValueFree(&a);
}

TEST_F(ArrayTest, ChainedWriteAccessMakesNestedArrays) {
  RValue a;
  MakeKept(&a, "a");
  RValue inner;
  RValueInitUndefined(&inner);
  ASSERT_TRUE(ArrayIndexAccess(&inner, &a, nullptr, 1, true, true));  // a[1][...]
  ASSERT_TRUE(IsKind(inner, ValueKind::Ptr));
  // The result is a pointer to the cell a[1] itself, not a copy of it. The next store grows the
  // inner array and leaves a's own elements where they are, so the pointer stays good.
  auto* element = static_cast<RValue*>(inner.ptr);
  EXPECT_TRUE(IsKind(*element, ValueKind::Array));
  Store(element, 2, 8);  // a[1][2] = 8
  RValue read, row;
  RValueInitUndefined(&read);
  RValueInitUndefined(&row);
  // Reading goes one level at a time: row receives the inner array as a value, is indexed in turn,
  // and is freed afterwards.
  ASSERT_TRUE(ArrayIndexAccess(&row, &a, nullptr, 1, false, false));
  ASSERT_TRUE(ArrayIndexAccess(&read, &row, nullptr, 2, false, false));
  EXPECT_EQ(read.val, 8.0);
  RValueFree(&row);
  RValueFree(&a);
}

TEST_F(ArrayTest, APropertyObjectAnswersThroughItsGetterAndSetter) {
  // Static, so the two lambdas can use it without a capture and still convert to plain function
  // pointers. It is set to 0 separately because a static keeps its value if the test runs again in
  // the same process.
  static double stored;
  stored = 0;
  auto getter = [](RValue& r_result, VVObjectBase*, VVObjectBase*, int, RValue*) {
    RValueInitReal(&r_result, stored);
  };
  auto setter = [](RValue&, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
    if (p_argc >= 1) stored = p_args[0].val;
  };
  VVObjectBase* holder = KeptStruct("holder");
  RValue property;
  RValueInitObject(&property, CreatePropertyObject(holder, getter, setter));
  holder->SetMemberRValue("p", &property);
  RValue* member = holder->FindVariableByName("p");
  RValue value;
  RValueInitReal(&value, 6);
  // On a cell holding a property object, the whole-value index calls the setter with 6 instead of
  // replacing the cell, so the property is still there for the read below.
  ArraySetElement(member, &value, holder, kArrayWholeValue);
  EXPECT_EQ(stored, 6.0);
  // Reading the member through the prototype-aware lookup gives the getter's result.
  RValue* read = holder->GetVariableRef(VariableSlotFromName("p"));
  EXPECT_TRUE(IsKind(*read, ValueKind::Real));
  EXPECT_EQ(read->val, 6.0);
}

}  // namespace
}  // namespace script
