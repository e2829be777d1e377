/*
 * Checks a little-endian byte reader over a bounded view. Sequential reads move its position,
 * reads at an offset do not, and a read outside the view yields zero, null or empty and sets a
 * failure that later reads cannot clear. The tests with data lay their bytes out in a heap block
 * and take a reader that points into it, so the block has to outlive the reader. Refused reads are
 * listed in a table of lambdas and run on a new reader each, because an earlier failure would hide
 * the result of the next case.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "runner/platform/Platform.h"

namespace platform {
namespace {

// The bytes live in a heap block of exactly their size, so that the sanitizer catches any read
// one byte past the view.
class ExactBytes {
 public:
  explicit ExactBytes(std::initializer_list<uint8_t> p_bytes)
      : m_size(p_bytes.size()), m_data(new uint8_t[p_bytes.size()]) {
    std::memcpy(m_data.get(), p_bytes.begin(), p_bytes.size());
  }
  // The reader points into m_data and must not be used after this object is gone. Each call gives
  // a new reader at position 0 with no failure.
  ByteReader Reader() const { return ByteReader(m_data.get(), m_size); }

 private:
  size_t m_size;
  std::unique_ptr<uint8_t[]> m_data;
};

// The fields take 1 + 2 + 4 + 4 + 8 + 4 + 8 = 31 bytes without padding, so most multi-byte values
// start at odd offsets and must be readable unaligned.
TEST(ByteReader, ReadsLittleEndianValuesInSequenceAndAtOffsets) {
  ExactBytes bytes{0x01,                                             // u8
                   0x34, 0x12,                                       // u16 0x1234
                   0x78, 0x56, 0x34, 0x12,                           // u32 0x12345678
                   0xFE, 0xFF, 0xFF, 0xFF,                           // i32 -2
                   0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x81,   // u64
                   0x00, 0x00, 0xC0, 0x3F,                           // f32 1.5
                   0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0xC0};  // f64 -2.5
  ByteReader reader = bytes.Reader();
  EXPECT_EQ(reader.U8(), 0x01);
  EXPECT_EQ(reader.U16(), 0x1234);
  EXPECT_EQ(reader.U32(), 0x12345678u);
  EXPECT_EQ(reader.I32(), -2);
  // The last stored byte, 0x81, becomes the top byte, so the value also shows that the highest bit
  // survives.
  EXPECT_EQ(reader.U64(), 0x8102030405060708ull);
  EXPECT_EQ(reader.F32(), 1.5f);
  EXPECT_EQ(reader.F64(), -2.5);
  EXPECT_EQ(reader.Remaining(), 0u);

  // The position is at the end by now, so these reads succeed only if their offsets count from the
  // start of the view.
  EXPECT_EQ(reader.U16At(1), 0x1234);
  EXPECT_EQ(reader.U32At(3), 0x12345678u);
  EXPECT_EQ(reader.I32At(7), -2);
  EXPECT_EQ(reader.U64At(11), 0x8102030405060708ull);
  EXPECT_EQ(reader.F32At(19), 1.5f);
  EXPECT_EQ(reader.F64At(23), -2.5);
  EXPECT_EQ(reader.Position(), 31u) << "reads at an offset do not move the position";
  EXPECT_FALSE(reader.Failed());
}

TEST(ByteReader, ReadsThatEndExactlyAtTheEndSucceed) {
  ExactBytes bytes{'a', 'b', 0, 1, 2, 3, 4, 0};
  ByteReader reader = bytes.Reader();
  // Covers bytes 4 to 7 (2, 3, 4, 0), the last four of the view.
  EXPECT_EQ(reader.U32At(4), 0x00040302u);
  EXPECT_EQ(reader.TextAt(0), "ab");
  // The text starts on the final NUL: it is empty but found, unlike a text without a terminator,
  // whose data is null.
  EXPECT_EQ(reader.TextAt(7), "");
  EXPECT_STREQ(reader.TextAt(0).data(), "ab");
  // Zero bytes at offset 8 end exactly at the end and are allowed, although one byte at offset 8
  // is refused.
  EXPECT_NE(reader.BytesAt(8, 0), nullptr);
  EXPECT_TRUE(reader.Seek(8));
  EXPECT_TRUE(reader.Skip(0));
  EXPECT_EQ(reader.SubView(8, 0).Size(), 0u);
  EXPECT_FALSE(reader.Failed());
}

struct RefusedRead {
  const char* name;
  std::function<bool(ByteReader&)> read;  // true when the read answered 0, null or empty
};

// Every case runs on a fresh 8-byte view whose position is 4.
const RefusedRead kRefusedReads[] = {
    {"u64 with 4 left", [](ByteReader& r) { return r.U64() == 0; }},
    {"f64 with 4 left", [](ByteReader& r) { return r.F64() == 0.0; }},
    {"u32 at 5", [](ByteReader& r) { return r.U32At(5) == 0; }},
    {"u8 at the end", [](ByteReader& r) { return r.U8At(8) == 0; }},
    {"u16 at SIZE_MAX", [](ByteReader& r) { return r.U16At(SIZE_MAX) == 0; }},
    {"u32 at SIZE_MAX - 1", [](ByteReader& r) { return r.U32At(SIZE_MAX - 1) == 0; }},
    {"u64 at SIZE_MAX - 7", [](ByteReader& r) { return r.U64At(SIZE_MAX - 7) == 0; }},
    {"bytes whose end overflows", [](ByteReader& r) { return r.BytesAt(4, SIZE_MAX) == nullptr; }},
    {"bytes at SIZE_MAX", [](ByteReader& r) { return r.BytesAt(SIZE_MAX, 1) == nullptr; }},
    {"bytes one too many", [](ByteReader& r) { return r.BytesAt(0, 9) == nullptr; }},
    {"text without terminator", [](ByteReader& r) { return r.TextAt(5).data() == nullptr; }},
    {"text at the end", [](ByteReader& r) { return r.TextAt(8).data() == nullptr; }},
    {"text at SIZE_MAX", [](ByteReader& r) { return r.TextAt(SIZE_MAX).data() == nullptr; }},
    {"sub-view whose end overflows", [](ByteReader& r) { return r.SubView(2, SIZE_MAX - 1).Size() == 0; }},
    {"sub-view past the end", [](ByteReader& r) { return r.SubView(6, 3).Size() == 0; }},
    {"take past the end", [](ByteReader& r) { return r.Take(5).Size() == 0; }},
    {"seek past the end", [](ByteReader& r) { return !r.Seek(9); }},
    {"seek to SIZE_MAX", [](ByteReader& r) { return !r.Seek(SIZE_MAX); }},
    {"skip past the end", [](ByteReader& r) { return !r.Skip(5); }},
    {"skip SIZE_MAX", [](ByteReader& r) { return !r.Skip(SIZE_MAX); }},
};

// The cases near SIZE_MAX guard against a check written as offset + size <= length. For the u64 at
// SIZE_MAX - 7 that sum wraps to 0 and for the u32 at SIZE_MAX - 1 to 2, and both would pass.
TEST(ByteReader, RefusesEveryReadOutsideTheView) {
  // Byte 3 is the only NUL: a text from 5 on has no terminator inside the view.
  ExactBytes bytes{1, 2, 3, 0, 'x', 'y', 'z', 'w'};
  for (const RefusedRead& c : kRefusedReads) {
    ByteReader reader = bytes.Reader();
    // Leaves 4 of the 8 bytes, so Take(5) and Skip(5) go exactly one byte too far.
    ASSERT_TRUE(reader.Skip(4));
    EXPECT_TRUE(c.read(reader)) << c.name;
    EXPECT_TRUE(reader.Failed()) << c.name;
    EXPECT_EQ(reader.Position(), 4u) << c.name << ": a refused read does not move";
  }
}

TEST(ByteReader, FailureIsStickyAndLaterReadsYieldNothing) {
  ExactBytes bytes{1, 2, 3, 4, 'a', 0, 7, 8};
  ByteReader reader = bytes.Reader();
  // Needs bytes 6 to 9, two more than the view has.
  EXPECT_EQ(reader.U32At(6), 0u);
  ASSERT_TRUE(reader.Failed());
  // From here on each request would fit in the view, so it is refused only because of the earlier
  // failure. Sub-views inherit that failure, and Fits answers false too.
  EXPECT_EQ(reader.U8(), 0u);
  EXPECT_EQ(reader.U32At(0), 0u);
  EXPECT_EQ(reader.TextAt(4).data(), nullptr);
  EXPECT_TRUE(reader.SubView(0, 4).Failed());
  EXPECT_FALSE(reader.Fits(1, 1));
  EXPECT_TRUE(reader.Failed());
}

TEST(ByteReader, SubViewsAreBoundedByTheirOwnRange) {
  ExactBytes bytes{0, 1, 2, 3, 4, 5, 6, 7};
  ByteReader reader = bytes.Reader();
  ByteReader middle = reader.SubView(2, 4);  // bytes 2..5
  EXPECT_EQ(middle.Size(), 4u);
  EXPECT_EQ(middle.U8At(0), 2);
  // Uses up all four bytes of the sub-view. The U8At before it did not move the position.
  EXPECT_EQ(middle.U32(), 0x05040302u);
  EXPECT_EQ(middle.U8(), 0) << "byte 6 of the parent lies outside the sub-view";
  EXPECT_TRUE(middle.Failed());
  EXPECT_FALSE(reader.Failed()) << "a sub-view's failure is its own";

  // The parent is still at 0, since SubView does not move it. Take does: 1 skipped and 3 taken
  // give position 4.
  ASSERT_TRUE(reader.Skip(1));
  ByteReader taken = reader.Take(3);
  EXPECT_EQ(taken.U8At(0), 1);
  EXPECT_EQ(taken.Size(), 3u);
  EXPECT_EQ(reader.Position(), 4u);
}

TEST(ByteReader, FitsChecksCountsWithoutOverflow) {
  ExactBytes bytes{0, 0, 0, 0, 0, 0, 0, 0};
  ByteReader reader = bytes.Reader();
  // Fits measures from the position, not from the start: 2 x 4 = 8 would fit the whole view but
  // not the 4 bytes left.
  ASSERT_TRUE(reader.Skip(4));
  EXPECT_TRUE(reader.Fits(1, 4));
  EXPECT_TRUE(reader.Fits(4, 1));
  EXPECT_FALSE(reader.Fits(2, 4));
  // This product wraps to 2^64 - 4, which is still too large, so only the next case, 2^62 x 8,
  // exposes a plain multiplication.
  EXPECT_FALSE(reader.Fits(UINT64_MAX, 4));
  EXPECT_FALSE(reader.Fits(uint64_t{1} << 62, 8)) << "count x size would wrap to 0";
  EXPECT_FALSE(reader.Failed()) << "Fits only asks";
}

TEST(ByteReader, AnEmptyOrNullViewRefusesEverything) {
  ByteReader empty;
  EXPECT_EQ(empty.U8(), 0);
  EXPECT_TRUE(empty.Failed());
  // The claimed size of 100 is dropped, so reads fail the bounds check instead of following the
  // null pointer.
  ByteReader null_data(nullptr, 100);
  EXPECT_EQ(null_data.Size(), 0u) << "a null pointer never claims bytes";
  EXPECT_EQ(null_data.U32At(0), 0u);
  EXPECT_TRUE(null_data.Failed());
}

}  // namespace
}  // namespace platform
