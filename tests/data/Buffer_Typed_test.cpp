// Buffers: kinds, data types, alignment, end-of-buffer rules, seeks, peeks, pokes and resizing.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "runner/data/Buffer_Object.h"
#include "runner/script/Script.h"
#include "tests/support/Runtime_Fixture.h"

namespace data {
namespace {

using script::RValue;

// The type numbers that Read, Write, Peek and Poke take. Their order is part of the script
// interface, so tests spell them out as numbers.
constexpr int32_t kU8 = 1, kS8 = 2, kU16 = 3, kS16 = 4, kU32 = 5, kS32 = 6, kF16 = 7, kF32 = 8, kF64 = 9,
                  kBool = 10, kString = 11, kU64 = 12, kText = 13;

// A buffer is made as one of the two implementations; the interface itself cannot be made, so no
// code takes an IBuffer for a fixed, grow or wrap buffer of its own.
static_assert(!std::is_constructible_v<IBuffer, int32_t, BufferKind, int32_t>);
static_assert(!std::is_constructible_v<IBuffer, void*, int32_t, BufferKind, int32_t, bool>);
static_assert(!std::is_default_constructible_v<IBuffer>);
// The same argument lists have to build a Buffer_Standard. Without these checks a changed
// constructor would keep the refusals above true for the wrong reason.
static_assert(std::is_constructible_v<Buffer_Standard, int32_t, BufferKind, int32_t>);
static_assert(std::is_constructible_v<Buffer_Standard, void*, int32_t, BufferKind, int32_t, bool>);
static_assert(std::is_default_constructible_v<Buffer_Standard>);
// The script runtime's value stream is another interface, which every buffer also serves.
static_assert(std::is_base_of_v<script::ValueStream, IBuffer> &&
              !std::is_same_v<script::ValueStream, IBuffer>);

// Owns the script values that tests create, so that strings read from buffers are released even
// when an expectation fails.
class BufferTest : public script::testing_support::RuntimeTest {
 protected:
  void TearDown() override {
    // Strings are freed before the base class takes the runtime down.
    for (RValue& value : m_values) script::RValueFree(&value);
    RuntimeTest::TearDown();
  }
  // The reference holds only until the next Value(), Str() or ReadValue(), since adding to the
  // vector may move its elements. Finish with one value before asking for another.
  RValue& Value() {
    RValue& value = m_values.emplace_back();
    script::RValueInitUndefined(&value);
    return value;
  }
  // Returned by value and not kept in m_values: a real owns nothing that needs freeing.
  RValue Num(double p_value) {
    RValue value;
    script::RValueInitReal(&value, p_value);
    return value;
  }
  RValue& Str(const char* p_text) {
    RValue& value = Value();
    script::RValueInitStringCopy(&value, p_text);
    return value;
  }
  // Reads one value; out_status receives the status.
  RValue& ReadValue(IBuffer& p_buffer, int32_t p_type, int32_t* out_status = nullptr) {
    RValue& value = Value();
    int32_t status = p_buffer.Read(p_type, &value);
    if (out_status) *out_status = status;
    return value;
  }
  // Integers are stored in other members than reals, so reading val directly would misread them:
  // an unsigned 32-bit read, for one, comes back as Int64.
  static double AsNumber(const RValue& p_value) {
    switch (script::KindOf(p_value)) {
      case script::ValueKind::Int32:
        return p_value.v32;
      case script::ValueKind::Int64:
        return double(p_value.v64);
      default:
        return p_value.val;
    }
  }
  // A value of another kind gives a text that fails the comparison, so pString is not followed for
  // a number.
  static std::string AsText(const RValue& p_value) {
    return script::IsKind(p_value, script::ValueKind::String) ? p_value.pString->Text() : "<not a string>";
  }
  std::vector<RValue> m_values;
};

TEST_F(BufferTest, FixedBufferRefusesTheFifthByteAndKeepsUsedSize) {
  Buffer_Standard buffer(4, BufferKind::Fixed, 1);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(buffer.Write(kU8, Num(i)), kBufferDone);
  // A refused write changes nothing: the used size stays 4 and the last byte keeps its 3.
  EXPECT_EQ(buffer.Write(kU8, Num(9)), kBufferNoRoom);
  EXPECT_EQ(buffer.UsedSize(), 4);
  EXPECT_EQ(buffer.Data()[3], 3);
}

TEST_F(BufferTest, GrowBufferDoublesUntilTheValueFits) {
  Buffer_Standard empty(0, BufferKind::Grow, 1);
  EXPECT_EQ(empty.Write(kU32, Num(1)), kBufferDone);
  // Doubling 0 would never get anywhere, so an empty buffer starts at the size of the value, 4.
  // The next byte then doubles it to 8.
  EXPECT_EQ(empty.Size(), 4);
  EXPECT_EQ(empty.Write(kU8, Num(1)), kBufferDone);
  EXPECT_EQ(empty.Size(), 8);

  Buffer_Standard three(3, BufferKind::Grow, 1);
  three.Seek(int32_t(BufferSeek::Start), 3);
  EXPECT_EQ(three.Write(kF64, Num(1.5)), kBufferDone);
  // The value ends at 3 + 8 = 11, so the size goes 3, 6, 12, while the used size stops at 11,
  // where the data ends.
  EXPECT_EQ(three.Size(), 12);
  EXPECT_EQ(three.UsedSize(), 11);
}

TEST_F(BufferTest, TypedAccessAlignsThePositionFirst) {
  Buffer_Standard buffer(16, BufferKind::Fixed, 4);
  buffer.Seek(int32_t(BufferSeek::Start), 1);
  EXPECT_EQ(buffer.Write(kU8, Num(7)), kBufferDone);
  EXPECT_EQ(buffer.Data()[4], 7);
  // The position is not aligned after an access, only before the next one: 1 moves up to 4, the
  // byte leaves 5, and the 16-bit value then starts at 8, low byte first.
  EXPECT_EQ(buffer.Position(), 5);
  EXPECT_EQ(buffer.Write(kU16, Num(0x1234)), kBufferDone);
  EXPECT_EQ(buffer.Data()[8], 0x34);
  EXPECT_EQ(buffer.Data()[9], 0x12);
}

TEST_F(BufferTest, WrapBufferCarriesAlignmentAcrossWrapArounds) {
  Buffer_Standard buffer(6, BufferKind::Wrap, 4);
  std::vector<int> offsets;
  for (int i = 1; i <= 4; ++i) {
    std::memset(buffer.Data(), 0, 6);
    ASSERT_EQ(buffer.Write(kU8, Num(i)), kBufferDone);
    offsets.push_back(int(std::find(buffer.Data(), buffer.Data() + 6, i) - buffer.Data()));
  }
  // Alignment follows the endless stream, not the offset in the buffer. The writes fall on 0, 4, 8
  // and 12, which modulo 6 are 0, 4, 2 and 0.
  EXPECT_EQ(offsets, (std::vector<int>{0, 4, 2, 0}));
  // The phase is the length of the completed rounds modulo the alignment: two rounds of 6 make 12,
  // which is 0 modulo 4.
  EXPECT_EQ(buffer.WrapPhase(), 0);
}

// Every data type written at an unaligned spot near the end of each kind and read back.
TEST_F(BufferTest, EveryTypeRoundTripsAcrossKindsAtUnalignedPositions) {
  struct Case {
    int32_t type;
    RValue value;
    // What comes back can differ from what was written: 300 keeps its low byte, 300 - 256 = 44,
    // and a bool written as 7 is stored as 1.
    double number;  // expected number (texts: unused)
    const char* text;
  };
  std::vector<Case> cases = {
      {kU8, Num(300), 44, nullptr},
      {kS8, Num(-5), -5, nullptr},
      {kU16, Num(65535), 65535, nullptr},
      {kS16, Num(-2), -2, nullptr},
      {kU32, Num(4294967295.0), 4294967295.0, nullptr},
      {kS32, Num(-123456), -123456, nullptr},
      {kF16, Num(0.5), 0.5, nullptr},
      {kF32, Num(0.25), 0.25, nullptr},
      {kF64, Num(0.1), 0.1, nullptr},
      {kBool, Num(7), 1, nullptr},
      {kU64, Num(-1), -1, nullptr},
      {kString, Str("héllo"), 0, "héllo"},
      {kText, Str("abc"), 0, "abc"},
  };
  for (BufferKind kind : {BufferKind::Fixed, BufferKind::Grow, BufferKind::Wrap}) {
    for (const Case& c : cases) {
      // strlen() counts bytes, so the accented letter takes two in UTF-8 and "héllo" needs 7 with
      // its NUL.
      int32_t bytes = c.text ? int32_t(std::strlen(c.text)) + 1 : BufferTypeSize(c.type);
      // The value ends exactly at the end of a fixed buffer; it starts at an odd offset.
      Buffer_Standard buffer(bytes + 3, kind, 1);
      buffer.Seek(int32_t(BufferSeek::Start), 3);
      ASSERT_EQ(buffer.Write(c.type, c.value), kBufferDone) << int(kind) << " type " << c.type;
      buffer.Seek(int32_t(BufferSeek::Start), 3);
      // A status that is not expected from a read, so the check fails if Read() never reports one.
      int32_t status = -9;
      RValue& read = ReadValue(buffer, c.type, &status);
      ASSERT_EQ(status, kBufferDone) << int(kind) << " type " << c.type;
      if (c.text)
        EXPECT_EQ(AsText(read), c.text) << int(kind);
      else
        EXPECT_EQ(AsNumber(read), c.number) << int(kind) << " type " << c.type;
    }
  }
}

TEST_F(BufferTest, ReadKindsFollowTheTypeTable) {
  Buffer_Standard buffer(8, BufferKind::Fixed, 1);
  std::memset(buffer.Data(), 0xFF, 8);
  // 4294967295 does not fit a signed 32-bit value, so the read gives a 64-bit one.
  EXPECT_TRUE(script::IsKind(ReadValue(buffer, kU32), script::ValueKind::Int64));
  buffer.Seek(int32_t(BufferSeek::Start), 0);
  EXPECT_EQ(AsNumber(ReadValue(buffer, kU32)), 4294967295.0);
  EXPECT_TRUE(script::IsKind(ReadValue(buffer, kBool), script::ValueKind::Int32));
  buffer.Seek(int32_t(BufferSeek::Start), 0);
  // Only writing turns a bool into 0 or 1; reading does not.
  EXPECT_EQ(AsNumber(ReadValue(buffer, kBool)), 255);  // any byte comes back unchanged
}

TEST_F(BufferTest, ReadingPastTheEndGivesTheMarkerUnlessTheBufferWraps) {
  Buffer_Standard fixed(8, BufferKind::Fixed, 1);
  Buffer_Standard wrap(8, BufferKind::Wrap, 1);
  for (IBuffer* buffer : {static_cast<IBuffer*>(&fixed), static_cast<IBuffer*>(&wrap)}) {
    for (int i = 0; i < 8; ++i) buffer->Data()[i] = uint8_t(i + 1);
    buffer->Seek(int32_t(BufferSeek::Start), 6);
  }
  int32_t status = 0;
  RValue& outside = ReadValue(fixed, kU32, &status);
  // Two bytes are left where four are needed. The status is the one for a bad type, so the marker
  // value is what tells a caller that the read ran out.
  EXPECT_EQ(status, kBufferBadType);
  EXPECT_EQ(outside.val, kBufferOutsideMarker);
  // The bytes 7, 8, 1 and 2 are taken across the end and joined with the lowest first.
  EXPECT_EQ(AsNumber(ReadValue(wrap, kU32, &status)), double(0x02010807));
  EXPECT_EQ(status, kBufferDone);
}

TEST_F(BufferTest, TextReadsStopAtTheEndAndLeaveThePositionOnePast) {
  Buffer_Standard buffer(4, BufferKind::Fixed, 1);
  std::memcpy(buffer.Data(), "wxyz", 4);
  EXPECT_EQ(AsText(ReadValue(buffer, kString)), "wxyz");
  // The position advances as if a NUL had been read after the four letters. At 5 it lies beyond
  // the size, and the following read has to cope with that.
  EXPECT_EQ(buffer.Position(), 5);
  int32_t status = 0;
  EXPECT_EQ(ReadValue(buffer, kU8, &status).val, kBufferOutsideMarker);

  Buffer_Standard zeroed(10, BufferKind::Fixed, 1);
  ASSERT_EQ(zeroed.Write(kText, Str("abc")), kBufferDone);
  zeroed.Seek(int32_t(BufferSeek::Start), 0);
  EXPECT_EQ(AsText(ReadValue(zeroed, kText)), "abc");
  EXPECT_EQ(zeroed.Position(), 4);
}

TEST_F(BufferTest, HalfConversionsRoundAwayFromZeroAndSaturate) {
  struct Case {
    double value;
    uint16_t half;
  };
  // 65504 is the largest finite half. 65520 lies midway to 65536 and goes up to infinity, as does
  // what is larger. 1 + 2^-11 lies midway between 0x3C00 and 0x3C01, where rounding to even would
  // pick the first. 2^-24 is the smallest half above zero.
  const Case cases[] = {{65504, 0x7BFF},
                        {65520, 0x7C00},
                        {70000, 0x7C00},
                        {131071, 0x7C00},
                        {0.1, 0x2E66},
                        {std::ldexp(1.0, -24), 0x0001},
                        {std::ldexp(1.0, -46), 0x0000},
                        {1 + std::ldexp(1.0, -11), 0x3C01},
                        {-2, 0xC000},
                        {std::numeric_limits<double>::infinity(), 0x7C00}};
  for (const Case& c : cases) EXPECT_EQ(FloatToHalf(c.value), c.half) << c.value;
  // The sign of a NaN is kept.
  EXPECT_EQ(FloatToHalf(-std::numeric_limits<double>::quiet_NaN()), 0xFE00);
  // HalfToFloat() gives the bits of a float as an integer, so they have to be reinterpreted, not
  // converted.
  EXPECT_EQ(std::bit_cast<float>(HalfToFloat(0x0001)), std::ldexp(1.0f, -24));
  EXPECT_EQ(std::bit_cast<float>(HalfToFloat(0x7BFF)), 65504.0f);
  EXPECT_EQ(std::bit_cast<float>(HalfToFloat(0x8000)), -0.0f);
  EXPECT_TRUE(std::isnan(std::bit_cast<float>(HalfToFloat(0x7E00))));
}

TEST_F(BufferTest, SeeksPastTheEndAreSettledByTheNextTypedAccess) {
  Buffer_Standard fixed(10, BufferKind::Fixed, 1);
  // Seek() accepts a position past the end and returns it. Only the next access decides by kind
  // whether to refuse or grow.
  EXPECT_EQ(fixed.Seek(int32_t(BufferSeek::Start), 100), 100);
  EXPECT_EQ(fixed.Write(kU8, Num(1)), kBufferNoRoom);
  EXPECT_EQ(ReadValue(fixed, kU8).val, kBufferOutsideMarker);

  Buffer_Standard grow(10, BufferKind::Grow, 1);
  grow.Seek(int32_t(BufferSeek::Start), 100);
  EXPECT_EQ(grow.Write(kU8, Num(1)), kBufferDone);
  // The byte at 100 needs a size of 101: 10, 20, 40, 80, 160.
  EXPECT_EQ(grow.Size(), 160);

  Buffer_Standard wrap(10, BufferKind::Wrap, 1);
  wrap.Seek(int32_t(BufferSeek::Start), 1);
  // A relative seek in a wrap buffer is brought into range at once: 1 - 3 is -2, which is 8 in a
  // buffer of 10.
  EXPECT_EQ(wrap.Seek(int32_t(BufferSeek::Relative), -3), 8);
  // From the end the offset counts backwards: 10 - 3 = 7.
  EXPECT_EQ(fixed.Seek(int32_t(BufferSeek::End), 3), 7);
  EXPECT_EQ(fixed.Seek(7, 0), 7);  // an unknown base changes nothing
}

TEST_F(BufferTest, PeeksAndPokesNeverReachOutsideOrGrow) {
  Buffer_Standard fixed(4, BufferKind::Fixed, 1);
  Buffer_Standard wrap(4, BufferKind::Wrap, 1);
  for (IBuffer* buffer : {static_cast<IBuffer*>(&fixed), static_cast<IBuffer*>(&wrap)}) {
    buffer->Data()[0] = 0x11;
    buffer->Data()[3] = 0x22;
  }
  RValue& untouched = Str("kept");
  // A refused peek has no status to look at. It leaves the output as it was, so a caller has to
  // set a default beforehand.
  fixed.Peek(3, kU16, &untouched);
  EXPECT_EQ(AsText(untouched), "kept");
  RValue& combined = Value();
  wrap.Peek(3, kU16, &combined);
  // The byte at 3, 0x22, is the low one and the byte at 0, 0x11, the high one.
  EXPECT_EQ(AsNumber(combined), 0x1122);

  Buffer_Standard grow(4, BufferKind::Grow, 1);
  // The value would need 7 bytes. A write would grow the buffer, but a poke is dropped, and so is
  // one at a negative offset.
  grow.Poke(3, kU32, Num(1));
  grow.Poke(-1, kU8, Num(1));
  EXPECT_EQ(grow.Size(), 4);
  EXPECT_EQ(grow.UsedSize(), 0);
  wrap.Poke(3, kU16, Num(0xAABB));
  EXPECT_EQ(wrap.Data()[3], 0xBB);
  EXPECT_EQ(wrap.Data()[0], 0xAA);
}

TEST_F(BufferTest, ResizeAtOrBelowThePositionRewindsAndClipsTheUsedSize) {
  Buffer_Standard buffer(6, BufferKind::Wrap, 4);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(buffer.Write(kU8, Num(9)), kBufferDone);  // offsets 0, 4, then 2
  // The third write went round once, leaving a phase of 6 modulo 4 = 2, so the reset after the
  // resize can be seen.
  EXPECT_NE(buffer.WrapPhase(), 0);
  // The position is 3 here, beyond the new size, which is what triggers the rewind. The bytes that
  // still fit are kept.
  EXPECT_EQ(buffer.Resize(2), 2);
  EXPECT_EQ(buffer.Position(), 0);
  EXPECT_EQ(buffer.WrapPhase(), 0);
  EXPECT_EQ(buffer.Data()[0], 9);
  EXPECT_EQ(buffer.Resize(-1), 2);  // refused
  EXPECT_EQ(buffer.Size(), 2);
}

TEST_F(BufferTest, EmptyWrapBufferBehavesAsFixedAtItsEnd) {
  // With size 0 there is no offset to wrap to, so each operation has to end as at the end of a
  // fixed buffer instead of looking for room by going round.
  Buffer_Standard wrap(0, BufferKind::Wrap, 4);
  EXPECT_EQ(wrap.Write(kU32, Num(1)), kBufferNoRoom);
  EXPECT_EQ(ReadValue(wrap, kU32).val, kBufferOutsideMarker);
  RValue& untouched = Str("kept");
  wrap.Peek(0, kU8, &untouched);
  wrap.Poke(0, kU8, Num(1));
  EXPECT_EQ(AsText(untouched), "kept");
  EXPECT_EQ(wrap.Seek(int32_t(BufferSeek::Relative), -5), 0);
  EXPECT_EQ(wrap.WriteBlock("ab", 1, 2), 0);
}

TEST_F(BufferTest, FastBufferTakesBytesOnly) {
  Buffer_Fast fast(2, 8);
  EXPECT_EQ(fast.Write(kU16, Num(1)), kBufferUnsupported);
  // Only the low byte is stored: 258 - 256 = 2, as the last read confirms.
  EXPECT_EQ(fast.Write(kU8, Num(258)), kBufferDone);
  EXPECT_EQ(fast.Position(), 1);  // no alignment
  EXPECT_EQ(fast.Write(kU8, Num(3)), kBufferDone);
  EXPECT_EQ(fast.Write(kU8, Num(4)), kBufferNoRoom);
  int32_t status = 0;
  // Past its end a fast buffer gives 0 where the other kinds give the marker, so only the status
  // tells this from a stored zero.
  EXPECT_EQ(ReadValue(fast, kU8, &status).val, 0);
  EXPECT_EQ(status, kBufferNoRoom);
  fast.Seek(int32_t(BufferSeek::Start), 0);
  EXPECT_EQ(ReadValue(fast, kU8).val, 2);
}

TEST_F(BufferTest, RawAndBlockAccessClipOrGrowByKind) {
  Buffer_Standard fixed(4, BufferKind::Fixed, 1);
  EXPECT_EQ(fixed.WriteRaw(2, "ab", 2), kBufferUnsupported);
  fixed.Seek(int32_t(BufferSeek::Start), 3);
  // WriteRaw() refuses a piece that does not fit, whereas WriteBlock() below takes as much as
  // there is room for and returns the count.
  EXPECT_EQ(fixed.WriteRaw(1, "ab", 2), kBufferNoRoom);
  EXPECT_EQ(fixed.WriteBlock("abcdef", 1, 6), 1);  // clipped to the room left
  EXPECT_EQ(fixed.Data()[3], 'a');

  Buffer_Standard wrap(4, BufferKind::Wrap, 1);
  wrap.Seek(int32_t(BufferSeek::Start), 2);
  EXPECT_EQ(wrap.WriteBlock("wxyz", 1, 4), 4);
  // 'w' and 'x' fill offsets 2 and 3, and the rest goes to 0 and 1.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(wrap.Data()), 4), "yzwx");
  char out[7] = {};
  wrap.Seek(int32_t(BufferSeek::Start), 2);
  // More than the buffer holds may be read: the six bytes go round and repeat the first two. The
  // seventh byte of out stays 0 and ends the string.
  EXPECT_EQ(wrap.ReadBlock(out, 1, 6), 6);
  EXPECT_STREQ(out, "wxyzwx");

  Buffer_Standard grow(1, BufferKind::Grow, 1);
  EXPECT_EQ(grow.WriteRaw(1, "abc", 3), kBufferDone);
  // A raw write grows the buffer to just what it needs, 3, where a typed write would double 1 to
  // 4.
  EXPECT_EQ(grow.Size(), 3);
}

TEST_F(BufferTest, SerialisedValuesRoundTripThroughAScriptBuffer) {
  Buffer_Standard buffer(0, BufferKind::Grow, 1);
  script::ValueStream& stream = buffer;
  stream.WriteU32(0xDEADBEEF);
  stream.WriteS32(-7);
  stream.WriteF64(2.5);
  stream.WriteU64(~0ull);
  stream.WriteString(nullptr);
  stream.WriteString("tail");
  // The stream stores no types or lengths that the reader checks here, so the reads have to follow
  // the writes in the same order.
  stream.Seek(size_t{0});
  EXPECT_EQ(stream.ReadU32(), 0xDEADBEEFu);
  EXPECT_EQ(stream.ReadS32(), -7);
  EXPECT_EQ(stream.ReadF64(), 2.5);
  EXPECT_EQ(stream.ReadU64(), ~0ull);
  char* missing = stream.ReadString();
  // A null string is stored as a one-character mark and comes back as that text, not as null.
  EXPECT_STREQ(missing, "\x04");
  // ReadString() hands over a block that the caller has to free.
  script::MemFree(missing);
  char* tail = stream.ReadString();
  EXPECT_STREQ(tail, "tail");
  script::MemFree(tail);
  EXPECT_FALSE(stream.Overran());
  EXPECT_EQ(stream.ReadU32(), 0u);
  // A read that runs out gives 0, which could also be data, so a reader has to ask Overran().
  EXPECT_TRUE(stream.Overran());
}

// A saved array whose count claims far more elements than follow reads what is there: none, or
// nothing of a piece too short for an element's kind, where a read that runs out leaves the
// position short of the end (each further element's read ran out again, for every element
// counted).
TEST_F(BufferTest, ASerialisedArrayClaimingMoreElementsThanItHoldsReadsWhatIsThere) {
  struct Case {
    const char* name;
    int32_t count;
    // The bytes after the count. Two of them are too few even for an element's 4-byte kind, so
    // they test a read that fails before the end is reached.
    std::vector<uint8_t> after;
  };
  const Case cases[] = {
      {"holds none", 1000000000, {}},
      {"holds two bytes", 10000000, {0x01, 0x00}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Sized to hold exactly the bytes written, as a saved game's buffer is.
    Buffer_Standard buffer(int32_t(2 * sizeof(int32_t) + c.after.size()), BufferKind::Grow, 1);
    script::ValueStream& stream = buffer;
    // The layout of a saved array, written by hand: its kind, then the count, then the elements.
    stream.WriteU32(uint32_t(script::ValueKind::Array));
    stream.WriteS32(c.count);
    for (uint8_t byte : c.after) (void)buffer.Write(kU8, Num(byte));
    stream.Seek(size_t{0});
    RValue& read = Value();
    script::RValueReadFromBuffer(&read, &stream);
    // At most one element may come of it. Trusting the count would mean up to a billion reads that
    // all fail.
    EXPECT_LE(script::ArrayLength(read), 1) << "the count is bounded by the bytes present";
  }
}

}  // namespace
}  // namespace data

namespace data {
namespace {

// Seeks far past either end of a small wrap buffer land where the byte stream puts them, with
// the phase the skipped wrap-arounds leave, however far they go.
TEST_F(BufferTest, FarSeeksInWrapBuffersLandAtTheirStreamPosition) {
  struct Case {
    int32_t size, alignment, offset;
    // For -2000000001 with size 6, the nearest round below starts at -2000000004, which leaves
    // position 3, and that start is 0 modulo 4. For 7 and 8 the round starts at -2000000002,
    // giving position 2 and phase 6.
    int32_t position, phase;  // after the relative seek from the start
  };
  const Case relative[] = {
      {6, 4, 2000000001, 3, 2},  {6, 4, -2000000001, 3, 0}, {7, 8, -2000000000, 2, 6},
      {1, 1, -2147483647, 0, 0}, {1, 1, 2147483647, 0, 0},
  };
  for (const Case& c : relative) {
    Buffer_Standard wrap(c.size, BufferKind::Wrap, c.alignment);
    EXPECT_EQ(wrap.Seek(int32_t(BufferSeek::Relative), c.offset), c.position) << c.size << " " << c.offset;
    EXPECT_EQ(wrap.WrapPhase(), c.phase) << c.size << " " << c.offset;
  }
  // From the start: the typed access that follows aligns, then brings the position in range.
  struct Write {
    int32_t size, alignment, offset;
    // With size 7 and alignment 8, 2000000001 is first raised to 2000000008, which is 6 modulo 7.
    // Writing that last byte completes the round at 2000000009, so the phase is 1.
    int32_t written_at, phase;  // the byte's offset, and the phase once written
  };
  const Write writes[] = {{1, 1, 2000000000, 0, 0}, {6, 4, 2000000000, 2, 2}, {7, 8, 2000000001, 6, 1}};
  for (const Write& w : writes) {
    Buffer_Standard wrap(w.size, BufferKind::Wrap, w.alignment);
    // A seek from the start returns the offset unreduced, unlike the relative seeks above.
    EXPECT_EQ(wrap.Seek(int32_t(BufferSeek::Start), w.offset), w.offset);
    ASSERT_EQ(wrap.Write(kU8, Num(0xAB)), kBufferDone);
    EXPECT_EQ(wrap.Data()[w.written_at], 0xAB) << w.size << " " << w.offset;
    EXPECT_EQ(wrap.WrapPhase(), w.phase) << w.size << " " << w.offset;
    // The write may have left a phase behind. The seek from the start has to drop it, or the
    // alignment of the read would begin from another stream position and find another byte.
    wrap.Seek(int32_t(BufferSeek::Start), w.offset);
    EXPECT_EQ(AsNumber(ReadValue(wrap, kU8)), 0xAB) << "a read lands on the same byte";
  }
}

}  // namespace
}  // namespace data
