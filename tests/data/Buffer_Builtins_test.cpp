// The buffer table and built-ins, and the region methods they reach: copies, fill, base64,
// hashes and compression.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "runner/data/Buffer_Manager.h"
#include "runner/data/File_Sandbox.h"
#include "runner/data/Hash_Digest.h"
#include "runner/script/Script_Host.h"
#include "tests/host/Log_Capture.h"
#include "tests/support/Builtin_Call.h"
#include "tests/support/Temp_Folder.h"

namespace data {
namespace {

using script::RValue;

// The numbers scripts pass for buffer kinds and data types, held as doubles because Num() wraps a
// real.
constexpr double kFixed = 0, kGrow = 1, kWrap = 2, kFast = 3;
constexpr double kTypeU8 = 1, kTypeU32 = 5;

// Runs buffer built-ins by name as a script would. Each test starts with an empty buffer table,
// which is why tests may expect index 0 for their first buffer.
class BufferBuiltinTest : public ::testing_support::BuiltinCallTest {
 protected:
  void SetUp() override {
    BuiltinCallTest::SetUp();
    RegisterBufferBuiltins();
  }
  void TearDown() override {
    // Buffers go first, while the runtime that the base class set up is still there, in the
    // reverse of the order in SetUp().
    FreeAllBuffers();
    BuiltinCallTest::TearDown();
  }
  // A reference carries the buffer tag in its upper 32 bits and the index in the lower 32. The
  // narrowing drops the tag, and lower bits that are all ones come out as -1, the failed index.
  static int32_t Index(const RValue& p_ref) { return int32_t(uint32_t(p_ref.v64)); }
  // A new buffer holding p_bytes (used size = their count).
  RValue Holding(const std::string& p_bytes, double p_kind = kFixed, double p_alignment = 1) {
    RValue ref = Call("buffer_create", {Num(double(p_bytes.size())), Num(p_kind), Num(p_alignment)});
    IBuffer* buffer = FindBufferByIndex(Index(ref));
    // Writing through Data() moves neither the position nor the used size. The position therefore
    // stays at the start for reads, and the used size has to be set by hand below.
    if (!p_bytes.empty()) std::memcpy(buffer->Data(), p_bytes.data(), p_bytes.size());
    buffer->SetUsedSize(int32_t(p_bytes.size()));
    return ref;
  }
  // Gives the whole block, not just the used part, so tests also see bytes that an operation
  // should have left alone. A missing buffer gives a text that fails the comparison instead of a
  // null access.
  static std::string Bytes(const RValue& p_ref) {
    IBuffer* buffer = FindBufferByIndex(Index(p_ref));
    return buffer ? std::string(reinterpret_cast<char*>(buffer->Data()), size_t(buffer->Size())) : "<none>";
  }
};

TEST_F(BufferBuiltinTest, SlotsAreReusedLowestFirstAndTheTableDoubles) {
  RValue first = Call("buffer_create", {Num(4), Num(kFixed), Num(1)});
  EXPECT_EQ(first.v64 >> 32, int64_t{kTagBuffer});
  Call("buffer_delete", {first});
  EXPECT_EQ(Index(Call("buffer_create", {Num(0), Num(kGrow), Num(1)})), Index(first));
  // The reused slot 0 and these 31 fill a table of 32 exactly, so the next creation has to double
  // it to 64 and gets index 32.
  for (int i = 1; i < 32; ++i) Call("buffer_create", {Num(1), Num(kFixed), Num(1)});
  int32_t last = 0, capacity = 0;
  EXPECT_EQ(CountBuffers(&last, &capacity), 32);
  EXPECT_EQ(capacity, 32);
  EXPECT_EQ(Index(Call("buffer_create", {Num(1), Num(kFixed), Num(1)})), 32);
  EXPECT_EQ(BufferTableCapacity(), 64);
}

TEST_F(BufferBuiltinTest, CreationRefusesBadKindsSizesAndAlignments) {
  EXPECT_NE(
      LastError([&] {
        Call("buffer_create", {Num(4), Num(7), Num(1)});
      })
          .find("Unknown buffer type, should be one of buffer_fixed, buffer_grow, buffer_wrap, buffer_fast, "
                "buffer_vbuffer"),
      std::string::npos);
  EXPECT_EQ(BufferTableCapacity(), 0);  // no slot was taken
  // 1025 is just past the limit: 1024 is accepted as an alignment in the test of the largest
  // sizes.
  std::string message = LastError([&] { Call("buffer_create", {Num(4), Num(kFixed), Num(1025)}); });
  EXPECT_NE(message.find("buffer_create: Illegal alignment size 1025"), std::string::npos);
  message = LastError([&] { Call("buffer_create", {Num(-1), Num(kFixed), Num(1)}); });
  EXPECT_NE(message.find("buffer_create: Illegal size -1"), std::string::npos);
  // Getting index 0 shows that the refusals for alignment and size took no slot either.
  EXPECT_EQ(Index(Call("buffer_create", {Num(0), Num(kFixed), Num(1)})), 0);
}

// A size whose block and alignment overflow the 32-bit count makes an empty buffer, as when the
// memory runs out, never a block of a wrapped-round size.
TEST_F(BufferBuiltinTest, SizesPastTheLargestBufferMakeAnEmptyOne) {
  struct Case {
    // Each size fits in 32 bits by itself and overflows only with its alignment added: 2147483646
    // + 2 is 2147483648, one more than the largest int32_t.
    double size, kind, alignment;
  };
  const Case cases[] = {
      {2147483647, kFixed, 1},
      {2147483647 - 512, kGrow, 1024},
      {2147483647 - 1, kFast, 2},
  };
  for (const Case& c : cases) {
    RValue ref = Call("buffer_create", {Num(c.size), Num(c.kind), Num(c.alignment)});
    // The creation still yields a live buffer with a slot of its own; only its size is 0. Callers
    // cannot tell this case by the reference alone.
    ASSERT_NE(FindBufferByIndex(Index(ref)), nullptr) << c.size;
    EXPECT_EQ(Call("buffer_get_size", {ref}).val, 0) << c.size;
    Call("buffer_poke", {ref, Num(0), Num(kTypeU8), Num(7)});  // nothing to poke into
    EXPECT_EQ(Call("buffer_get_used_size", {ref}).val, 0) << c.size;
  }
}

TEST_F(BufferBuiltinTest, DeletedAndBusyBuffers) {
  RValue ref = Holding("ab");
  // Stands in for another holder of the buffer. Deletion is refused while the count is not zero,
  // so it has to go back to 0 before the second attempt.
  FindBufferByIndex(Index(ref))->user_count = 1;
  EXPECT_NE(
      LastError([&] { Call("buffer_delete", {ref}); }).find("Cannot delete buffer, it's in use by 1 others"),
      std::string::npos);
  ASSERT_NE(FindBufferByIndex(Index(ref)), nullptr);
  FindBufferByIndex(Index(ref))->user_count = 0;
  Call("buffer_delete", {ref});
  EXPECT_EQ(Call("buffer_exists", {ref}).val, 0);
  EXPECT_EQ(Call("buffer_get_type", {ref}).val, -1);
  double size = 0;
  // The error is reported and the call still returns, so the assignment runs. Starting from 0
  // shows that the -1 came from the built-in.
  EXPECT_NE(LastError([&] { size = Call("buffer_get_size", {ref}).val; }).find("Illegal Buffer Index 0"),
            std::string::npos);
  EXPECT_EQ(size, -1);
}

// A buffer reference is live while its index names a slot of the table (handle_parse and the
// handle texts of JSON ask): past the last slot it names nothing.
TEST_F(BufferBuiltinTest, HandleChecksAcceptOnlyIndicesOfTheTable) {
  (void)Call("buffer_create", {Num(1), Num(kFixed), Num(1)});
  int32_t last = 0, capacity = 0;
  (void)CountBuffers(&last, &capacity);
  // With a capacity above 1, capacity - 1 names a slot that holds no buffer. It still counts as
  // live, because the check looks at the table's range and not at whether the slot is filled.
  ASSERT_GT(capacity, 1);
  const struct {
    int32_t index;
    bool live;
  } cases[] = {{0, true}, {capacity - 1, true}, {capacity, false}, {capacity + 1000, false}, {-1, false}};
  for (const auto& test : cases)
    EXPECT_EQ(script::IsHandleValid(kTagBuffer, test.index), test.live) << test.index;
}

TEST_F(BufferBuiltinTest, ReadsOutsideReportOnlyForTypedKinds) {
  RValue fixed = Holding("a");
  // Takes the only byte, so the next read is the one that runs out.
  Call("buffer_read", {fixed, Num(kTypeU8)});
  double result = -1;
  EXPECT_NE(LastError([&] {
              result = Call("buffer_read", {fixed, Num(kTypeU8)}).val;
            }).find("Attempting to read from outside the buffer, returning 0"),
            std::string::npos);
  EXPECT_EQ(result, 0);
  RValue fast = Holding("a", kFast);
  Call("buffer_read", {fast, Num(kTypeU8)});
  // A fast buffer also gives 0 past its end but raises no error, so a script gets no sign that the
  // data ended.
  EXPECT_EQ(LastError([&] { result = Call("buffer_read", {fast, Num(kTypeU8)}).val; }), "");
  EXPECT_EQ(result, 0);
  // The position is already at the end here, yet the message is about the value: an undefined
  // argument is reported by its place, counted from 1.
  EXPECT_NE(LastError([&] {
              Call("buffer_write", {fixed, Num(kTypeU8), Undefined()});
            }).find("buffer_write: argument 3 incorrect type (undefined) expecting a Number (VVGR)"),
            std::string::npos);
}

TEST_F(BufferBuiltinTest, UsedSizeCanBeRaisedButNotLowered) {
  RValue ref = Holding("abcd");
  // A request below the present used size is ignored, so 4 stays.
  Call("buffer_set_used_size", {ref, Num(2)});
  EXPECT_EQ(Call("buffer_get_used_size", {ref}).val, 4);
  // The method, unlike the built-in, can lower the value. From 1 the request for 9 is then cut to
  // the buffer's size of 4.
  FindBufferByIndex(Index(ref))->SetUsedSize(1);
  Call("buffer_set_used_size", {ref, Num(9)});
  EXPECT_EQ(Call("buffer_get_used_size", {ref}).val, 4);
}

TEST_F(BufferBuiltinTest, CopiesFollowTheUsedRegionAndWrapSplits) {
  RValue source = Call("buffer_create", {Num(4), Num(kFixed), Num(1)});
  // Filled behind the buffer's back, so its used size is still 0. A copy with a given length is
  // limited to the used region, while a length of -1 takes the whole buffer.
  std::memcpy(FindBufferByIndex(Index(source))->Data(), "wxyz", 4);
  RValue destination = Holding("....");
  Call("buffer_copy", {source, Num(0), Num(4), destination, Num(0)});
  EXPECT_EQ(Bytes(destination), "....");  // nothing used, nothing copied
  Call("buffer_copy", {source, Num(0), Num(-1), destination, Num(0)});
  EXPECT_EQ(Bytes(destination), "wxyz");

  RValue ten = Holding("0123456789");
  RValue wrap = Holding("........", kWrap);
  // The last two bytes, 8 and 9, land on offsets 6 and 7 again and replace 0 and 1. The copy has
  // to go in source order for the later bytes to win.
  Call("buffer_copy", {ten, Num(0), Num(10), wrap, Num(6)});
  EXPECT_EQ(Bytes(wrap), "23456789");  // 0 and 1 went to 6 and 7, then 2..9 to 0..7
  EXPECT_NE(LastError([&] {
              Call("buffer_copy", {ten, Num(0), Num(1), ten, Num(0)});
            }).find("Source and Destination buffers can't be the same"),
            std::string::npos);

  RValue grow = Holding("", kGrow);
  // The offset -10 lands on 0 in a ten-byte source. Three blocks of 2 bytes are then taken 3
  // apart, "01", "34" and "67", and laid down 2 apart from offset 0, so the destination grows to 6
  // bytes.
  Call("buffer_copy_stride", {ten, Num(-10), Num(2), Num(3), Num(3), grow, Num(0), Num(2)});
  EXPECT_EQ(Bytes(grow), "013467");
}

TEST_F(BufferBuiltinTest, FillAlignsValuesAndZeroesGaps) {
  struct Case {
    double alignment;
    double type;
    double value;
    // The '!' fill separates zeroed bytes from untouched ones. With alignment 4 the sevens land at
    // 0, 4 and 8 and the gaps become zero. Two 4-byte values fill 8 of 10 bytes, and the last two
    // stay as they were because a third value would not fit.
    std::string expected;
  };
  const Case cases[] = {
      {4, kTypeU8, 7, std::string("\7\0\0\0\7\0\0\0\7\0", 10)},
      {1, kTypeU8, 7, std::string(10, '\7')},
      {1, kTypeU32, 0x01010101, std::string(8, '\1') + "!!"},
  };
  for (const Case& c : cases) {
    RValue ref = Holding(std::string(10, '!'), kFixed, c.alignment);
    Call("buffer_fill", {ref, Num(0), Num(c.type), Num(c.value), Num(10)});
    EXPECT_EQ(Bytes(ref), c.expected) << c.alignment << " " << c.type;
  }
  RValue wrap = Holding("....", kWrap);
  // Six bytes from offset 3 go to 3, 0, 1, 2, 3 and 0, so the whole buffer is covered.
  Call("buffer_fill", {wrap, Num(3), Num(kTypeU8), Num(65), Num(6)});
  EXPECT_EQ(Bytes(wrap), "AAAA");
}

TEST_F(BufferBuiltinTest, Base64FollowsTheStandardAlphabet) {
  EXPECT_EQ(Text(Call("buffer_base64_encode", {Holding("abc"), Num(0), Num(-1)})), "YWJj");
  EXPECT_EQ(Text(Call("buffer_base64_encode", {Holding("a"), Num(0), Num(-1)})), "YQ==");
  // A length of -1 runs from the offset to the end, so only "bc" is encoded.
  EXPECT_EQ(Text(Call("buffer_base64_encode", {Holding("abc"), Num(1), Num(-1)})), "YmM=");
  RValue decoded = Call("buffer_base64_decode", {Str("YWJj\nYWJj")});
  IBuffer* buffer = FindBufferByIndex(Index(decoded));
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(buffer->Kind(), BufferKind::Grow);
  // Only the first three bytes are compared, since decoding stops at the line break and the buffer
  // may be sized for the whole text.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer->Data()), 3), "abc");
  // A text that decodes to nothing makes no buffer. The failure is read as an index here.
  EXPECT_EQ(Index(Call("buffer_base64_decode", {Str("=")})), -1);
}

TEST_F(BufferBuiltinTest, HashesCoverTheWholeBufferAndWrap) {
  RValue empty = Call("buffer_create", {Num(0), Num(kFixed), Num(1)});
  // The three hashes differ on an empty buffer: MD5 gives undefined, SHA-1 the digest of the empty
  // message, and the CRC its untouched starting value, 0xFFFFFFFF.
  EXPECT_TRUE(script::IsUndefined(Call("buffer_md5", {empty, Num(0), Num(-1)})));
  EXPECT_EQ(Text(Call("buffer_sha1", {empty, Num(0), Num(-1)})), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
  EXPECT_EQ(Call("buffer_crc32", {empty, Num(0), Num(-1)}).val, 4294967295.0);

  RValue abc = Holding("abc");
  // 0xCADBBE3D, the complement of the usual CRC-32 of "abc", 0x352441C2: the final inversion is
  // not applied.
  EXPECT_EQ(Call("buffer_crc32", {abc, Num(0), Num(-1)}).val, 3403398717.0);
  EXPECT_EQ(Text(Call("buffer_md5", {abc, Num(0), Num(-1)})), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(Text(Call("buffer_sha1", {abc, Num(0), Num(-1)})), "a9993e364706816aba3e25717850c26c9cd0d89d");
  // A wrap buffer hashes round its end: "cab" from offset 2 of "abc" ... then "abc" again.
  RValue wrap = Holding("bca", kWrap);
  // From offset 2 of "bca" the three bytes are 'a', then 'b' and 'c' from the start, so the result
  // is the one for "abc".
  EXPECT_EQ(Call("buffer_crc32", {wrap, Num(2), Num(3)}).val, 3403398717.0);
  // The offset -1 counts back from the end to 2, the same start as above.
  EXPECT_EQ(Text(Call("buffer_md5", {wrap, Num(-1), Num(3)})), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(HashDigestTest, DigestsMatchPublishedVectorsInAnyPieces) {
  struct Case {
    std::string message;
    // A null digest means that the case checks the other algorithm only; both are still computed.
    const char* md5;
    const char* sha1;
  };
  const Case cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0", nullptr},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a", nullptr},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", nullptr,
       "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {std::string(1000000, 'a'), "7707d6ae4e027c70eea2a935c2296f21",
       "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
  };
  for (const Case& c : cases) {
    // Both algorithms work on 64-byte blocks. Pieces of 64 match them, 63 makes updates straddle a
    // block edge, 1 fills a block byte by byte, and size() + 1 passes the message in one call. The
    // empty message gets no update at all.
    for (size_t piece : {size_t{1}, size_t{63}, size_t{64}, c.message.size() + 1}) {
      Md5Context md5;
      Sha1Context sha1;
      for (size_t at = 0; at < c.message.size(); at += piece) {
        size_t length = std::min(piece, c.message.size() - at);
        md5.Update(c.message.data() + at, length);
        sha1.Update(c.message.data() + at, length);
      }
      md5.Final();
      ASSERT_EQ(sha1.Finish(), 1);
      // Room for the 40 hex digits of SHA-1 and a NUL; the 32 digits of MD5 fit as well.
      char text[41];
      FormatMd5(md5, text);
      if (c.md5) {
        EXPECT_STREQ(text, c.md5) << c.message.size() << " in pieces of " << piece;
      }
      FormatSha1(sha1, text);
      if (c.sha1) {
        EXPECT_STREQ(text, c.sha1) << c.message.size() << " in pieces of " << piece;
      }
    }
  }
  EXPECT_EQ(Crc32CString(nullptr), 0xFFFFFFFFu);
  EXPECT_EQ(Crc32Bytes("", 0), 0xFFFFFFFFu);
  // With no final inversion a result is also a running state, so "a" followed by "bc" gives the
  // value of "abc" in one go.
  EXPECT_EQ(Crc32Update(Crc32Bytes("a", 1), "bc", 2), 0xCADBBE3Du);
}

TEST(HashDigestTest, Sha1RefusesUpdatesAfterItsFinish) {
  Sha1Context sha1;
  sha1.Update("abc", 3);
  ASSERT_EQ(sha1.Finish(), 1);
  // Finishing twice is harmless. Only an update after the finish spoils the context, and it shows
  // at the next Finish(), since the update's own result is not looked at.
  EXPECT_EQ(sha1.Finish(), 1);
  sha1.Update("d", 1);
  EXPECT_EQ(sha1.Finish(), 0);
}

TEST_F(BufferBuiltinTest, CompressionRoundTripsAndRefusesCorruptStreams) {
  std::string text;
  // 500 lines of 7 bytes that repeat every 49 bytes: 3500 bytes that compress well, so the packed
  // buffer has to be smaller.
  for (int i = 0; i < 500; ++i) text += "line " + std::to_string(i % 7) + "\n";
  RValue source = Holding(text, kFixed, 8);
  RValue packed = Call("buffer_compress", {source, Num(0), Num(-1)});
  IBuffer* packed_buffer = FindBufferByIndex(Index(packed));
  ASSERT_NE(packed_buffer, nullptr);
  EXPECT_LT(packed_buffer->Size(), int32_t(text.size()));
  // The packed buffer takes its alignment from the source, as it takes the kind in the fast case
  // below.
  EXPECT_EQ(packed_buffer->Alignment(), 8);
  EXPECT_EQ(packed_buffer->Data()[0], 0x78);  // a zlib header
  RValue unpacked = Call("buffer_decompress", {packed});
  EXPECT_EQ(Bytes(unpacked), text);

  host::testing_support::LogCapture log;
  std::string packed_bytes = Bytes(packed);
  RValue raw = Holding(packed_bytes.substr(2));  // raw deflate data, no header
  EXPECT_EQ(Index(Call("buffer_decompress", {raw})), -1);
  // Half a stream starts with a good header but never reaches its end, so it has to fail as well
  // instead of giving partial output.
  RValue truncated = Holding(packed_bytes.substr(0, packed_bytes.size() / 2));
  EXPECT_EQ(Index(Call("buffer_decompress", {truncated})), -1);
  EXPECT_EQ(log.CountOf("inflate failed with error:"), 2u);

  RValue fast = Holding(text, kFast);
  RValue fast_packed = Call("buffer_compress", {fast, Num(0), Num(-1)});
  IBuffer* fast_buffer = FindBufferByIndex(Index(fast_packed));
  ASSERT_NE(fast_buffer, nullptr);
  EXPECT_EQ(fast_buffer->Kind(), BufferKind::Fast);
  // The position is left behind the packed data, so a script has to seek back before it reads the
  // result.
  EXPECT_EQ(fast_buffer->Position(), fast_buffer->Size());
}

// A stream at deflate's largest ratio (16 MB of zeros in about 16 KB) grows its output by
// doubling: a few dozen blocks, not one for every 32 KB of output.
TEST_F(BufferBuiltinTest, DecompressionGrowsItsOutputGeometrically) {
  const std::string zeros(16 << 20, '\0');
  uLongf packed_size = compressBound(uLong(zeros.size()));
  std::string packed(packed_size, '\0');
  ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(packed.data()), &packed_size,
                      reinterpret_cast<const Bytef*>(zeros.data()), uLong(zeros.size()), Z_BEST_COMPRESSION),
            Z_OK);
  // compressBound() gives a worst-case size. compress2() replaces it with the real one, and the
  // spare tail must go before the bytes become a buffer.
  packed.resize(packed_size);
  ASSERT_LT(packed.size(), zeros.size() / 1000);
  RValue source = Holding(packed);
  // Read right before and after the call, so that building the source is not counted.
  const uint64_t allocations_before = script::ThreadAllocationCount();
  int32_t length = 0;
  unsigned char* block = FindBufferByIndex(Index(source))->Decompress(&length);
  const uint64_t allocations = script::ThreadAllocationCount() - allocations_before;
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(length, int32_t(zeros.size()));
  EXPECT_EQ(std::memcmp(block, zeros.data(), zeros.size()), 0);
  // The block returned by Decompress() belongs to the caller and is released with MemFree().
  script::MemFree(block);
  // 16 MB is 512 pieces of 32 KB, far more than 40, whereas nine doublings lead from 32 KB to 16
  // MB.
  EXPECT_LT(allocations, 40u);
}

// Output beyond the limit fails as a damaged stream does; output up to it is given whole.
TEST_F(BufferBuiltinTest, DecompressionStopsAtItsOutputLimit) {
  const std::string text(100000, 'x');
  RValue packed = Call("buffer_compress", {Holding(text), Num(0), Num(-1)});
  IBuffer* buffer = FindBufferByIndex(Index(packed));
  ASSERT_NE(buffer, nullptr);
  host::testing_support::LogCapture log;
  int32_t length = 0;
  EXPECT_EQ(buffer->Decompress(&length, int64_t(text.size()) - 1), nullptr);
  // -4 is zlib's Z_MEM_ERROR. Here it tells of the limit, one byte below the 100000 that the
  // stream holds.
  EXPECT_EQ(log.CountOf("inflate failed with error:-4"), 1u);
  // The limit is inclusive, and the failed attempt has left the packed buffer fit for another.
  unsigned char* whole = buffer->Decompress(&length, int64_t(text.size()));
  ASSERT_NE(whole, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(whole), size_t(length)), text);
  script::MemFree(whole);
}

TEST_F(BufferBuiltinTest, SurfacesAndVertexBuffersAreMissingWithoutGraphics) {
  RValue ref = Holding("abcd");
  EXPECT_NE(LastError([&] {
              Call("buffer_set_surface", {ref, Num(0), Num(0)});
            }).find("surface does not exist 0"),
            std::string::npos);
  EXPECT_NE(LastError([&] {
              Call("buffer_create_from_vertex_buffer", {Num(0), Num(kFixed), Num(1)});
            }).find("buffer_create_from_vertex_buffer: Specified vertex buffer doesn't exist."),
            std::string::npos);
}

TEST_F(BufferBuiltinTest, FilesSaveTheUsedRegionAndLoadThroughTheSandbox) {
  const ::testing_support::TempFolder folder;
  const std::string root = folder.Root();
  std::filesystem::create_directories(root + "/bundle");
  // The roots are global and outlast the test, so they are cleared at the end, before the
  // temporary folder goes away.
  SetSandboxRoots((root + "/bundle/").c_str(), (root + "/save/").c_str());
  std::ofstream(root + "/bundle/shipped.txt") << "shipped";

  RValue source = Holding("0123456789");
  FindBufferByIndex(Index(source))->SetUsedSize(6);
  Call("buffer_save", {source, Str("all.bin")});
  // Offset 2 and length 3 select "234".
  Call("buffer_save_ext", {source, Str("part.bin"), Num(2), Num(3)});
  RValue all = Call("buffer_load", {Str("all.bin")});
  EXPECT_EQ(Bytes(all), "012345");
  EXPECT_EQ(FindBufferByIndex(Index(all))->Kind(), BufferKind::Grow);
  EXPECT_EQ(Bytes(Call("buffer_load", {Str("part.bin")})), "234");
  EXPECT_EQ(Bytes(Call("buffer_load", {Str("shipped.txt")})), "shipped");  // the game's own files

  RValue target = Holding("..........");
  // The file holds 6 bytes, so offset 99 is brought back to 5 and a single byte, '5', lands at
  // offset 8 of the target.
  Call("buffer_load_partial", {target, Str("all.bin"), Num(99), Num(-1), Num(8)});
  EXPECT_EQ(Bytes(target), "........5.");  // an offset past the end reads the last byte
  // Neither a missing file nor a web address may change the target, which is why it is compared
  // once after both calls.
  Call("buffer_load_ext", {target, Str("missing.bin"), Num(0)});
  Call("buffer_load_ext", {target, Str("http://example.com/all.bin"), Num(0)});
  EXPECT_EQ(Bytes(target), "........5.");
  RValue wrap = Holding("....", kWrap);
  // Six bytes go into four: 4 and 5 come round to offsets 2 and 3 and replace the 0 and 1 written
  // first.
  Call("buffer_load_ext", {wrap, Str("all.bin"), Num(2)});
  EXPECT_EQ(Bytes(wrap), "2345");  // 0 and 1 at 2 and 3, the rest round the start

  host::testing_support::LogCapture log;
  // A path that climbs out of the roots is refused with the real number -1, so it is read through
  // val. Index() would take the low bits of that double, which are 0 and look like a good index.
  EXPECT_EQ(Call("buffer_load", {Str("../escape.bin")}).val, -1);
  EXPECT_EQ(log.CountOf("ERROR!!! :: Failed to open file: ../escape.bin for buffer_load()"), 1u);
  SetSandboxRoots(nullptr, nullptr);
}

}  // namespace
}  // namespace data
