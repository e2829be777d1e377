/*
 * Checks the writer of chunked FORM files by building small files in memory and reading them back
 * at offsets worked out by hand. A test fills Blobs, hands them to a WadWriter through AddChunk
 * and calls Finish, which returns the bytes with the place of each chunk, or an error. References
 * to texts and labels go into a blob before their positions are known, so the tests compare the
 * finished words with the offsets the file reports. Misuse while building shows up in the result
 * of Finish.
 */
#include "tools/wad/Wad_Writer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "runner/platform/Platform.h"

namespace wad {
namespace {

Blob BytesBlob(std::vector<uint8_t> p_bytes) {
  Blob blob;
  blob.Append(p_bytes);
  return blob;
}

// A tag that cannot be read becomes an empty string, so the comparison fails with a message
// instead of reading through null.
std::string TagAt(platform::ByteReader& p_reader, size_t p_offset) {
  const uint8_t* tag = p_reader.BytesAt(p_offset, 4);
  return tag ? std::string(reinterpret_cast<const char*>(tag), 4) : "";
}

TEST(WadWriter, EachWidthIsWrittenLeastSignificantByteFirstAfterWhatCameBefore) {
  Blob blob;
  blob.U8(0x12);
  blob.U16(0x3456);
  blob.I16(-2);
  blob.U32(0x89ABCDEF);
  blob.I32(-3);
  blob.U64(0x0102030405060708);
  blob.F32(1.5f);  // 0x3FC00000
  blob.F64(-2.0);  // 0xC000000000000000
  // 33 bytes in all: 1 + 2 + 2 + 4 + 4 + 8 + 4 + 8. No padding aligns the wider values, and
  // negatives are two's complement, so -2 gives FE FF.
  const std::vector<uint8_t> expected{0x12, 0x56, 0x34, 0xFE, 0xFF, 0xEF, 0xCD, 0xAB, 0x89, 0xFD, 0xFF,
                                      0xFF, 0xFF, 0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01, 0x00,
                                      0x00, 0xC0, 0x3F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0};
  EXPECT_EQ(blob.Data(), expected);
  EXPECT_EQ(blob.Size(), expected.size());
}

TEST(WadWriter, WritesTheContainerSizeAndTheChunksInOrder) {
  WadWriter writer;
  writer.AddChunk("AAAA", BytesBlob({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
  writer.AddChunk("BBBB", Blob{});
  writer.AddChunk("CCCC", BytesBlob({0xC1, 0xC2, 0xC3, 0xC4, 0xC5}));
  WadFile file = writer.Finish();
  ASSERT_TRUE(file.Ok()) << file.error;

  platform::ByteReader reader(file.bytes);
  ASSERT_EQ(reader.Size(), 49u);  // 8 + (8 + 12) + (8 + 0) + (8 + 5)
  EXPECT_EQ(TagAt(reader, 0), "FORM");
  // The container size leaves out its own tag and size word: 49 - 8 = 41.
  EXPECT_EQ(reader.U32At(4), 41u);

  struct Expected {
    const char* tag;
    uint32_t offset;
    uint32_t size;
    uint8_t first_byte;
  };
  // Offsets name the chunk's tag, not its payload. The empty BBBB still takes an eight-byte
  // header, so CCCC starts at 28 + 8 = 36.
  const Expected expected[] = {{"AAAA", 8, 12, 1}, {"BBBB", 28, 0, 0}, {"CCCC", 36, 5, 0xC1}};
  ASSERT_EQ(file.chunks.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(TagAt(reader, expected[i].offset), expected[i].tag);
    EXPECT_EQ(reader.U32At(expected[i].offset + 4), expected[i].size) << expected[i].tag;
    // An empty chunk has no first byte; reading 8 past BBBB's offset would give the C of the next
    // tag.
    if (expected[i].size) {
      EXPECT_EQ(reader.U8At(expected[i].offset + 8), expected[i].first_byte);
    }
    EXPECT_EQ(file.chunks[i].tag, expected[i].tag);
    EXPECT_EQ(file.chunks[i].offset, expected[i].offset);
    EXPECT_EQ(file.chunks[i].size, expected[i].size);
  }
  EXPECT_EQ(reader.U8At(48), 0xC5);
  EXPECT_FALSE(reader.Failed());
}

TEST(WadWriter, TextReferencesResolveToPooledNulTerminatedTexts) {
  // "alpha" comes twice to show sharing. The last literal is split because b and e are hex digits
  // and would otherwise be taken into the \xBC escape.
  const std::vector<std::string> texts = {"alpha", "beta", "alpha", "",
                                          "\xC3\xBC"
                                          "ber"};
  WadWriter writer;
  // Pooled without any chunk referring to it, yet it takes index 0 and so leads the table checked
  // below.
  EXPECT_EQ(writer.PoolText("first"), 0u);
  Blob blob;
  for (const std::string& text : texts) blob.Text(text);
  blob.OptionalText(std::nullopt);
  writer.AddChunk("TEXT", std::move(blob));
  writer.AddStringTable();
  writer.AddChunk("LAST", Blob{});
  WadFile file = writer.Finish();
  ASSERT_TRUE(file.Ok()) << file.error;
  ASSERT_EQ(file.chunks.size(), 3u);
  EXPECT_EQ(file.chunks[1].tag, "STRG") << "the string table sits where it was placed";

  platform::ByteReader reader(file.bytes);
  // Skips the eight-byte chunk header; each reference is one four-byte word, so reference i lies
  // at refs + 4 * i.
  const size_t refs = file.chunks[0].offset + 8;
  for (size_t i = 0; i < texts.size(); ++i) {
    uint32_t offset = reader.U32At(refs + 4 * i);
    EXPECT_EQ(reader.TextAt(offset), texts[i]) << i;
    EXPECT_EQ(reader.U32At(offset - 4), texts[i].size()) << "the length precedes text " << i;
    EXPECT_EQ(offset % 4, 0u);
    EXPECT_EQ(offset, file.TextOffset(texts[i]));
  }
  EXPECT_EQ(reader.U32At(refs), reader.U32At(refs + 8)) << "one text is stored once";
  // The word after the five texts came from nullopt. The empty text differs: it is pooled and has
  // a real offset.
  EXPECT_EQ(reader.U32At(refs + 4 * texts.size()), 0u) << "no text is offset 0";

  // The table lists the texts in pool order, each by the offset of its length word.
  const std::vector<std::string> pool = {"first", "alpha", "beta", "",
                                         "\xC3\xBC"
                                         "ber"};
  // The payload starts with the count, followed by one offset word for each text. An entry points
  // at the length word, hence the + 4 to reach the characters.
  const size_t table = file.chunks[1].offset + 8;
  ASSERT_EQ(reader.U32At(table), pool.size());
  for (size_t i = 0; i < pool.size(); ++i) {
    uint32_t entry = reader.U32At(table + 4 + 4 * i);
    EXPECT_EQ(reader.TextAt(entry + 4), pool[i]) << i;
  }
  EXPECT_EQ(file.chunks[1].size % 4, 0u);
  EXPECT_FALSE(reader.Failed());
}

TEST(WadWriter, TheStringTableFollowsTheLastChunkUnlessPlacedAndIsLeftOutWithoutTexts) {
  WadWriter with_text;
  Blob blob;
  blob.Text("t");
  with_text.AddChunk("ONE_", std::move(blob));
  with_text.AddChunk("TWO_", Blob{});
  WadFile file = with_text.Finish();
  ASSERT_TRUE(file.Ok()) << file.error;
  ASSERT_EQ(file.chunks.size(), 3u);
  EXPECT_EQ(file.chunks[2].tag, "STRG");

  WadWriter without_text;
  without_text.AddChunk("ONE_", BytesBlob({1, 2, 3, 4}));
  WadFile plain = without_text.Finish();
  ASSERT_TRUE(plain.Ok()) << plain.error;
  // With no text pooled and no table asked for, Finish adds no STRG chunk.
  ASSERT_EQ(plain.chunks.size(), 1u);
}

TEST(WadWriter, LabelsArePatchedToFileOffsetsAcrossChunksAndForwards) {
  WadWriter writer;
  Label later = writer.NewLabel();
  Label earlier = writer.NewLabel();
  Blob first;
  first.Bind(earlier);
  first.Ref(Offset::At(later, 6));  // into the next chunk
  first.Ref(Offset::At(earlier));   // back to its own start
  first.Ref(Offset::Raw(1234));
  writer.AddChunk("REFS", std::move(first));
  Blob second;
  second.U32(0xAAAAAAAA);
  second.Bind(later);
  // Gives the reference to later + 6 a byte to land on: the zeros fill file offsets 40 to 47, and
  // the target is 46.
  second.Zeros(8);
  writer.AddChunk("DATA", std::move(second));
  WadFile file = writer.Finish();
  ASSERT_TRUE(file.Ok()) << file.error;

  platform::ByteReader reader(file.bytes);
  EXPECT_EQ(file.LabelOffset(earlier), 16u);        // FORM header, REFS header
  // REFS's payload runs from 16 to 28; then come DATA's header (8) and the word written before
  // Bind (4), which makes 40.
  EXPECT_EQ(file.LabelOffset(later), 28u + 8 + 4);  // REFS is 12 bytes long
  EXPECT_EQ(reader.U32At(16), file.LabelOffset(later) + 6);
  EXPECT_EQ(reader.U32At(20), 16u);
  EXPECT_EQ(reader.U32At(24), 1234u);
}

// One wrong use of the writer: build commits it, and error_part is a piece of the message that
// Finish must give.
struct Misuse {
  const char* name;
  std::function<void(WadWriter&)> build;
  const char* error_part;
};

const Misuse kMisuses[] = {
    {"short tag", [](WadWriter& w) { w.AddChunk("ABC", Blob{}); }, "four characters"},
    {"long tag", [](WadWriter& w) { w.AddChunk("ABCDE", Blob{}); }, "four characters"},
    {"label never bound",
     [](WadWriter& w) {
       Blob b;
       b.Ref(Offset::At(w.NewLabel()));
       w.AddChunk("REFS", std::move(b));
     },
     "never bound"},
    {"label bound twice",
     [](WadWriter& w) {
       Label label = w.NewLabel();
       Blob b;
       b.Bind(label);
       // Moves the blob on, so the second binding names a different position from the first.
       b.U32(0);
       b.Bind(label);
       w.AddChunk("BIND", std::move(b));
     },
     "bound twice"},
    {"label the writer did not make",
     [](WadWriter& w) {
       Blob b;
       b.Bind(Label{});
       w.AddChunk("BIND", std::move(b));
     },
     "did not make"},
    {"offset before the file",
     [](WadWriter& w) {
       Label label = w.NewLabel();
       Blob b;
       b.Bind(label);
       // The label lies at 8 + 8 = 16, so the target would be -84, which no unsigned offset can
       // hold.
       b.Ref(Offset::At(label, -100));
       w.AddChunk("REFS", std::move(b));
     },
     "out of range"},
    {"string table placed twice",
     [](WadWriter& w) {
       w.AddStringTable();
       w.AddStringTable();
     },
     "twice"},
};

TEST(WadWriter, MisuseIsReportedByFinishAndYieldsNoBytes) {
  for (const Misuse& c : kMisuses) {
    // A new writer for each case, so that an error from one cannot satisfy the next.
    WadWriter writer;
    c.build(writer);
    WadFile file = writer.Finish();
    EXPECT_FALSE(file.Ok()) << c.name;
    EXPECT_TRUE(file.bytes.empty()) << c.name;
    EXPECT_NE(file.error.find(c.error_part), std::string::npos) << c.name << ": " << file.error;
  }
}

}  // namespace
}  // namespace wad
