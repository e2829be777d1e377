/*
 * Checks the routines that make, assign, join, repeat, free and store RValue values. The tests
 * mostly build values by hand, run one routine, then read payload fields and reference counts
 * directly instead of trusting a second routine to report them. Values with a counted payload are
 * freed by the test that made them, and some arrays are also stored in a kept struct or the global
 * object to stay reachable. Where an operation has to be refused, the printed text is captured and
 * the operands are inspected afterwards.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "runner/script/Array_Record.h"
#include "runner/script/Buffer_Grow.h"
#include "runner/script/String_Record.h"
#include "tests/script/Value_Test_Support.h"
#include "tests/support/Runtime_Fixture.h"

namespace script {
namespace {

using ValueTest = testing_support::RuntimeTest;

// Reads the string member without looking at the kind, so the value must hold a string whose
// record is not null.
int32_t CountOf(const RValue& p_value) {
  return p_value.pString->m_count.load();
}

TEST_F(ValueTest, InitWritesTheWholeValueSoStaleFlagsNeverLeak) {
  RValue value;
  // Every byte is set first, so a field the initialiser skips shows up as all ones instead of
  // happening to be zero.
  std::memset(&value, 0xFF, sizeof value);
  RValueInitReal(&value, 2.5);
  EXPECT_EQ(value.flags, 0u);
  std::memset(&value, 0xFF, sizeof value);
  RValueInitObject(&value, nullptr);
  EXPECT_EQ(value.flags, 0u);
  // Read through v64, the check covers all eight payload bytes, even where a pointer fills just
  // four.
  EXPECT_EQ(value.v64, 0);
  std::memset(&value, 0xFF, sizeof value);
  RValueInitStringCopy(&value, "abc");
  EXPECT_EQ(value.flags, 0u);
  RValueFree(&value);
}

TEST_F(ValueTest, SelfAssignmentKeepsAStringAlive) {
  RValue s;
  RValueInitStringCopy(&s, "alive");
  // Releasing the old payload before taking the new one would drop the count from 1 to 0 and free
  // the very text being assigned.
  RValueAssign(&s, &s);
  EXPECT_EQ(CountOf(s), 1);
  EXPECT_STREQ(StringText(s), "alive");
  RValueFree(&s);
}

TEST_F(ValueTest, ConcatenatingAStringWithItself) {
  RValue s;
  RValueInitStringCopy(&s, "ab");
  // Both operands are one value, so the right side's text and length must still be readable while
  // the left side is replaced: 2 + 2 bytes give "abab".
  RValueConcatAssign(&s, &s);
  EXPECT_STREQ(StringText(s), "abab");
  EXPECT_EQ(StringLength(s), 4u);
  RValue empty_a, empty_b;
  RValueInitStringCopy(&empty_a, "");
  RValueInitStringCopy(&empty_b, "");
  RValueConcatAssign(&empty_a, &empty_b);
  EXPECT_NE(empty_a.pString, empty_b.pString) << "a fresh record, not the other side's";
  EXPECT_EQ(empty_a.pString->m_count.load(), 1);
  EXPECT_EQ(StringLength(empty_a), 0u);
  // A value of string kind with a null record has to act as an empty left operand, so the result
  // is "xyz" alone.
  RValue null_string;
  null_string.kind = uint32_t(ValueKind::String);
  null_string.flags = 0;
  null_string.pString = nullptr;
  RValue three;
  RValueInitStaticString(&three, "xyz");
  RValueConcatAssign(&null_string, &three);
  EXPECT_STREQ(StringText(null_string), "xyz");
  for (RValue* v : {&s, &empty_a, &empty_b, &null_string, &three}) RValueFree(v);
}

TEST_F(ValueTest, StaticStringsAreNeverFreed) {
  static char text[] = "fixed";
  RValue s;
  RValueInitStaticString(&s, text);
  // The not-owned bit shares a word with the length, so the raw field is 5 with that bit set while
  // StringLength gives plain 5.
  EXPECT_EQ(s.pString->m_length, 5u | kStringNotOwned);
  EXPECT_EQ(StringLength(s), 5u);
  RValue copy;
  RValueCopyConstruct(&copy, &s);
  // The text is a static array, so passing it to a deallocator in either of these two frees would
  // be undefined behaviour.
  RValueFree(&copy);
  RValueFree(&s);  // frees the record, leaves the text
  EXPECT_STREQ(text, "fixed");
}

TEST_F(ValueTest, RepeatingAString) {
  RValue piece, result;
  RValueInitStringCopy(&piece, "ab");
  // The destination needs a valid value before the call, because its old content is replaced: a
  // real here, a string in the loop below.
  RValueInitReal(&result, 0);
  RValueRepeatString(&result, 3, &piece);
  EXPECT_STREQ(StringText(result), "ababab");
  for (int32_t count : {0, -2}) {
    RValueRepeatString(&result, count, &piece);
    EXPECT_STREQ(StringText(result), "");
  }
  RValueFree(&piece);
  RValueFree(&result);
}

TEST_F(ValueTest, RepetitionPastTheLengthLimitIsRefused) {
  testing::internal::CaptureStdout();
  RValue piece, result;
  RValueInitStringCopy(&piece, "abcd");
  RValueInitStringCopy(&result, "keep");
  // 2147483647 * 4 is 8589934588, more than 32 bits can hold, so the limit has to be tested on a
  // wider product.
  RValueRepeatString(&result, INT32_MAX, &piece);  // 8 GiB of text
  std::string output = testing::internal::GetCapturedStdout();
  EXPECT_NE(output.find("String too long"), std::string::npos);
  EXPECT_STREQ(StringText(result), "") << "the result is the empty text, not a wrapped length";
  RValueFree(&piece);
  RValueFree(&result);
}

// The records claim lengths their texts do not have: the limit must be checked before any byte
// is copied. The test holds their only references, so they are never freed.
TEST_F(ValueTest, ConcatenationPastTheLengthLimitIsRefusedAndLeavesTheLeftSide) {
  auto claimed = [](StringRecord& r_record, uint64_t p_length) {
    r_record.m_text = "x";
    r_record.m_count.store(1);
    r_record.m_length = uint32_t(p_length) | kStringNotOwned;
  };
  StringRecord longest, half;
  claimed(longest, kMaxStringLength);
  // Rounded so that twice the half passes the limit whether it is even or odd: for a limit of 100
  // it is 51, for 101 also 51, and both double to 102.
  claimed(half, (kMaxStringLength + 2) / 2);
  RValue keep, one, at_limit, halfway;
  RValueInitStringCopy(&keep, "keep");
  RValueInitStringCopy(&one, "y");
  RValueInitReal(&at_limit, 0);
  RValueInitReal(&halfway, 0);
  // Each value takes a reference on top of the test's own. The frees at the end give it back, so
  // the counts finish at 1 and the records on the stack are never released.
  RValueSetStringRecord(&at_limit, &longest);
  RValueSetStringRecord(&halfway, &half);
  struct Case {
    const char* name;
    RValue* lhs;
    RValue* rhs;
  };
  for (const Case& c :
       {Case{"longest + 1 byte", &at_limit, &one}, Case{"4 bytes + longest", &keep, &at_limit},
        Case{"half + half, onto itself", &halfway, &halfway}}) {
    SCOPED_TRACE(c.name);
    // The record pointer is compared, not the text, because two of the left sides claim far more
    // bytes than they have.
    StringRecord* before = c.lhs->pString;
    std::string output = testing_support::CapturedOutput([&] { RValueConcatAssign(c.lhs, c.rhs); });
    EXPECT_NE(output.find("String too long"), std::string::npos);
    EXPECT_EQ(c.lhs->pString, before) << "the left side keeps its text";
  }
  EXPECT_STREQ(StringText(keep), "keep");
  RValueFree(&keep);
  RValueFree(&one);
  RValueFree(&at_limit);
  RValueFree(&halfway);
  EXPECT_EQ(longest.m_count.load(), 1);
  EXPECT_EQ(half.m_count.load(), 1);
}

// Copies, assignments and frees of every kind leave the counts where they started.
TEST_F(ValueTest, ReferenceCountsReturnToTheirStart) {
  GetArrayRuntime().copy_on_write = true;
  VVObjectBase* holder = KeptStruct("holder");
  RValue values[8];
  RValueInitStringCopy(&values[0], "text");
  RValueInitNewArray(&values[1], 3);
  CreateStructValue(&values[2]);
  RValueInitReal(&values[3], 1.5);
  RValueInitInt64(&values[4], 7);
  RValueInitBool(&values[5], true);
  RValueInitRef(&values[6], 0x1000001, 4);
  RValueInitUndefined(&values[7]);
  holder->SetMemberRValue("array", &values[1]);  // keeps the array reachable
  holder->SetMemberRValue("struct", &values[2]);
  // Counts are taken after the array and struct are stored in the holder, so any reference the
  // holder takes is part of the starting point.
  int32_t string_count = CountOf(values[0]);
  int32_t array_count = values[1].pArray->m_count;
  // Each pass covers a copy, an assignment over undefined, one over an equal value and one that
  // replaces the payload with a real. For a string shared by its copies the count runs 1, 2, 3, 3,
  // 2 and back to 1 once b is freed.
  for (RValue& source : values) {
    RValue a, b;
    RValueCopyConstruct(&a, &source);
    RValueInitUndefined(&b);
    RValueAssign(&b, &a);
    RValueAssign(&b, &source);
    RValueAssign(&a, &values[3]);
    RValueFree(&a);
    RValueFree(&b);
  }
  EXPECT_EQ(CountOf(values[0]), string_count);
  EXPECT_EQ(values[1].pArray->m_count, array_count);
  for (RValue& value : values) RValueFree(&value);
  GetArrayRuntime().copy_on_write = false;
}

TEST_F(ValueTest, OwnedPointersAreDeletedOnlyWhenReleasedWithTheirFlag) {
  // Counts deletions in an int that belongs to the test, so the number can still be read once the
  // object is gone.
  struct Probe : IOwnedObject {
    explicit Probe(int* p_deleted) : deleted(p_deleted) {}
    ~Probe() override { ++*deleted; }
    int* deleted;
  };
  int deleted = 0;
  RValue owned, borrowed;
  RValueInitPtr(&owned, static_cast<IOwnedObject*>(new Probe(&deleted)), true);
  auto* kept = new Probe(&deleted);
  RValueInitPtr(&borrowed, static_cast<IOwnedObject*>(kept), false);
  RValueFree(&owned);  // RValueFree releases counted kinds only
  EXPECT_EQ(deleted, 0);
  RValueReleasePayload(&borrowed);
  EXPECT_EQ(deleted, 0);
  // The pointer and its ownership flag outlast RValueFree, so this release is the one that deletes
  // the probe. The borrowed one stays with the test, which deletes it below.
  RValueReleasePayload(&owned);
  EXPECT_EQ(deleted, 1);
  delete kept;
}

TEST_F(ValueTest, BinaryFormRoundTripsANestedMixedArray) {
  RValue array;
  RValueInitNewArray(&array, 0);
  m_global->SetMemberRValue("keep", &array);
  RValue element;
  RValueInitReal(&element, 2.5);
  ArraySetElement(&array, &element, nullptr, 0);
  RValueInitStringCopy(&element, "two");
  ArraySetElement(&array, &element, nullptr, 1);
  // Initialisers overwrite the whole value without freeing it, so the string has to be released
  // before element is reused.
  RValueFree(&element);
  RValueInitInt32(&element, -7);
  ArraySetElement(&array, &element, nullptr, 2);
  // This has no bits in its low 32, so a form that cut it to 32 bits would read back as 0.
  RValueInitInt64(&element, INT64_C(1) << 40);
  ArraySetElement(&array, &element, nullptr, 3);
  RValue inner;
  RValueInitNewArray(&inner, 2);
  RValueInitBool(&element, true);
  // Index 0 is left as RValueInitNewArray made it, and is expected to come back as a real.
  ArraySetElement(&inner, &element, nullptr, 1);
  ArraySetElement(&array, &inner, nullptr, 4);
  RValue object;
  CreateStructValue(&object);
  ArraySetElement(&array, &object, nullptr, 5);

  GrowBuffer buffer;
  RValueWriteToBuffer(&array, &buffer);
  buffer.Seek(0);
  RValue read;
  RValueReadFromBuffer(&read, &buffer);
  m_global->SetMemberRValue("read", &read);

  // Fatal on failure, since the elements are then indexed directly and a shorter array would be
  // read past its end.
  ASSERT_EQ(ArrayLength(read), 6);
  RValue* e = read.pArray->m_elements;
  EXPECT_EQ(e[0].val, 2.5);
  EXPECT_STREQ(StringText(e[1]), "two");
  EXPECT_TRUE(IsKind(e[2], ValueKind::Int32));
  EXPECT_EQ(e[2].v32, -7);
  EXPECT_EQ(e[3].v64, INT64_C(1) << 40);
  ASSERT_EQ(ArrayLength(e[4]), 2);
  EXPECT_TRUE(IsKind(e[4].pArray->m_elements[0], ValueKind::Real));
  EXPECT_TRUE(IsKind(e[4].pArray->m_elements[1], ValueKind::Bool));
  EXPECT_TRUE(IsKind(e[5], ValueKind::Object));
  EXPECT_EQ(e[5].pObj, nullptr) << "a struct saves its kind only";
  // Ending exactly at the size shows that the reader took every byte the writer produced, nested
  // array included.
  EXPECT_EQ(buffer.Tell(), buffer.Size());
  for (RValue* v : {&array, &inner, &object, &read}) RValueFree(v);
}

TEST_F(ValueTest, BinaryFormOfATruncatedBufferReadsWhatIsThere) {
  GrowBuffer buffer;
  // An array is stored as its kind, then its element count, then the elements, so this is a header
  // with nothing behind it.
  buffer.WriteU32(uint32_t(ValueKind::Array));
  buffer.WriteS32(1000000000);  // claims a billion elements, holds none
  buffer.Seek(0);
  RValue read;
  RValueReadFromBuffer(&read, &buffer);
  m_global->SetMemberRValue("read", &read);
  EXPECT_EQ(ArrayLength(read), 0) << "the count is bounded by the bytes present";
  RValueFree(&read);
}

}  // namespace
}  // namespace script
