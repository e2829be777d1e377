// The text form: exact bytes, every container's round trip, older versions, refused texts and
// the zlib block reader.
#include "runner/data/Ds_Text.h"

#include <zlib.h>

#include <memory>
#include <string>
#include <vector>

#include "runner/script/Script.h"
#include "tests/data/Ds_Fixture.h"
#include "tests/support/Allocation_Limit.h"

namespace data {
namespace {

using testing_support::DsTest;

// Writes containers as hex text and reads them back. A text starts with a version number, followed
// by sizes and then values, each a kind number with its payload; integers and reals are stored
// lowest byte first. Reading checks the text before it touches the container, so a refused list
// text leaves the old contents in place. The tests pin exact bytes first, then round trips, older
// layouts, malformed input and refused storage. The last one works on memory streams directly and
// needs no container.
class TextTest : public DsTest {
 protected:
  RValue List(std::initializer_list<RValue> p_values) {
    RValue list = Call("ds_list_create");
    for (const RValue& value : p_values) Call("ds_list_add", {list, value});
    return list;
  }
  std::string Written(const char* p_builtin, const RValue& p_handle) {
    return Text(Call(p_builtin, {p_handle}));
  }
};

TEST_F(TextTest, Write_GivesTheExactBytes) {
  RValue int32;
  script::RValueInitInt32(&int32, 7);
  RValue map = Call("ds_map_create");
  Call("ds_map_add", {map, Str("a"), Num(1)});
  RValue grid = Call("ds_grid_create", {Num(2), Num(1)});
  Call("ds_grid_set", {grid, Num(0), Num(0), Num(1)});
  Call("ds_grid_set", {grid, Num(1), Num(0), Num(2)});
  // A value is its kind in four bytes, then its payload: kind 0 a real in eight bytes, 1 a string
  // as length and characters, 2 an array as length and elements, 10 (0A) an eight-byte integer, 7
  // a four-byte integer, and 5, undefined, nothing at all. So "ab" becomes 01000000, 02000000,
  // 6162, and the real 1 becomes 00000000, 000000000000F03F. A list or map puts its count after
  // the version, a grid its width and height.
  struct Case {
    const char* builtin;
    RValue handle;
    const char* text;
  } cases[] = {
      {"ds_list_write", List({Num(1), Str("ab")}),
       "2F010000"
       "02000000"
       "00000000"
       "000000000000F03F"
       "01000000"
       "02000000"
       "6162"},
      {"ds_list_write", List({Str("{}")}),
       "2F010000"
       "01000000"
       "01000000"
       "02000000"
       "7B7D"},
      {"ds_map_write", map,
       "93010000"
       "01000000"
       "01000000"
       "01000000"
       "61"
       "00000000"
       "000000000000F03F"},
      {"ds_grid_write", grid,
       "5B020000"
       "02000000"
       "01000000"
       "00000000"
       "000000000000F03F"
       "00000000"
       "0000000000000040"},
      {"ds_list_write", List({Int64(5), int32, Undefined()}),
       "2F010000"
       "03000000"
       "0A000000"
       "0500000000000000"
       "07000000"
       "07000000"
       "05000000"},
      {"ds_list_write", List({Array({Num(1), Array({Num(2)})})}),
       "2F010000"
       "01000000"
       "02000000"
       "02000000"
       "00000000"
       "000000000000F03F"
       "02000000"
       "01000000"
       "00000000"
       "0000000000000040"},
  };
  for (const Case& c : cases) EXPECT_EQ(Written(c.builtin, c.handle), c.text) << c.text;
  RValue queue = Call("ds_queue_create");
  Call("ds_queue_enqueue", {queue, Num(1), Num(2)});
  // Four integers take 16 bytes, the two queued reals 24 and the 14 unused slots 168, since an
  // unused slot is written at the size of a real. That makes 208 bytes, or 416 hex digits.
  EXPECT_EQ(Written("ds_queue_write", queue).size(), (4 * 4 + 2 * 12 + 14 * 12) * 2u);  // all 16 slots
}

TEST_F(TextTest, RoundTrip_EveryContainer) {
  RValue list = List({Num(1.5), Str("text"), Int64(-3), Array({Num(1), Array({Str("deep")})}), Undefined()});
  RValue map = Call("ds_map_create");
  Call("ds_map_add", {map, Str("k"), Array({Num(4)})});
  Call("ds_map_add", {map, Num(2), Str("v")});
  RValue grid = Call("ds_grid_create", {Num(2), Num(3)});
  Call("ds_grid_set", {grid, Num(1), Num(2), Str("corner")});
  RValue stack = Call("ds_stack_create");
  Call("ds_stack_push", {stack, Num(1), Str("top")});
  RValue queue = Call("ds_queue_create");
  Call("ds_queue_enqueue", {queue, Num(1), Num(2), Num(3)});
  // Moves the head off 0, so the round trip shows whether the head index is really stored.
  Call("ds_queue_dequeue", {queue});
  RValue priority = Call("ds_priority_create");
  Call("ds_priority_add", {priority, Str("p"), Num(9)});
  // The grid is handled separately below because ds_grid_create needs a width and a height.
  struct Case {
    const char* create;
    const char* write;
    const char* read;
    RValue handle;
  } cases[] = {
      {"ds_list_create", "ds_list_write", "ds_list_read", list},
      {"ds_map_create", "ds_map_write", "ds_map_read", map},
      {"ds_stack_create", "ds_stack_write", "ds_stack_read", stack},
      {"ds_queue_create", "ds_queue_write", "ds_queue_read", queue},
      {"ds_priority_create", "ds_priority_write", "ds_priority_read", priority},
  };
  for (const Case& c : cases) {
    RValue text = Call(c.write, {c.handle});
    RValue copy = Call(c.create);
    Call(c.read, {copy, text});
    // Writing the copy again and comparing the texts covers nested arrays and unused slots as
    // well, without a check for each kind of value.
    EXPECT_EQ(Written(c.write, copy), Text(text)) << c.write;
  }
  RValue text = Call("ds_grid_write", {grid});
  // Deliberately smaller than the source: cell (1, 2) exists only if the read resizes the grid to
  // 2 by 3.
  RValue copy = Call("ds_grid_create", {Num(1), Num(1)});
  Call("ds_grid_read", {copy, text});
  EXPECT_EQ(Text(Call("ds_grid_get", {copy, Num(1), Num(2)})), "corner");
  EXPECT_EQ(Written("ds_grid_write", copy), Text(text));
  // The queue keeps its head and tail as written.
  RValue queue_copy = Call("ds_queue_create");
  Call("ds_queue_read", {queue_copy, Call("ds_queue_write", {queue})});
  // The value 1 was dequeued before writing, so a head that restarted at 0 would not give 2 here.
  EXPECT_EQ(Real(Call("ds_queue_head", {queue_copy})), 2);
}

TEST_F(TextTest, Read_OlderVersionsAndForms) {
  // The same array bytes: one level in version 302 (row count 1), two levels in version 301.
  const char* array_body =
      "01000000"
      "02000000"
      "01000000"
      "02000000"
      "00000000"
      "000000000000F03F"
      "00000000"
      "0000000000000040";
  // The body is one value of kind 2 with the numbers 1 and 2 ahead of its two reals. Version 302
  // drops the single row and gives a flat array of two; version 301 keeps it as an outer array of
  // one that holds the array of two.
  for (auto [version, depth] : {std::pair{"2E010000", 1}, std::pair{"2D010000", 2}}) {
    RValue list = Call("ds_list_create");
    Call("ds_list_read", {list, Str((std::string(version) + array_body).c_str())});
    const RValue& array = Call("ds_list_find_value", {list, Num(0)});
    ASSERT_TRUE(script::IsKind(array, script::ValueKind::Array)) << version;
    if (depth == 1) {
      EXPECT_EQ(script::ArrayLength(array), 2);
      EXPECT_EQ(array.pArray->m_elements[1].val, 2);
    } else {
      ASSERT_EQ(script::ArrayLength(array), 1);
      EXPECT_EQ(script::ArrayLength(array.pArray->m_elements[0]), 2);
    }
  }
  // Lower-case digits read the same; text after the first non-digit is ignored.
  RValue list = Call("ds_list_create");
  Call("ds_list_read", {list, Str("2f010000"
                                  "01000000"
                                  "00000000"
                                  "0000000000000840"
                                  "zz00")});
  // 0000000000000840 is the real 3 with its lowest byte first.
  EXPECT_EQ(Real(Call("ds_list_find_value", {list, Num(0)})), 3);
  // The older map entry list: a string key "a" with the real 1, a real key 2 with the text "hi".
  RValue map = Call("ds_map_create");
  // Unlike the newer form, this one writes reals highest byte first: 3FF0000000000000 is 1 and
  // 4000000000000000 is 2. The number before a pair tells which side is text: in the pair after 1
  // the key is text, in the pair after 2 the value is.
  Call("ds_map_read", {map, Str("1:61,3FF0000000000000:2:4000000000000000,6869")});
  EXPECT_EQ(Real(Call("ds_map_find_value", {map, Str("a")})), 1);
  EXPECT_EQ(Text(Call("ds_map_find_value", {map, Num(2)})), "hi");
  // A text in neither form empties the map, which held two entries until now.
  Call("ds_map_read", {map, Str("XYZ")});
  EXPECT_EQ(Real(Call("ds_map_size", {map})), 0);
}

TEST_F(TextTest, Values_UnsupportedKindsAndMarks) {
  RValue with_struct;
  script::CreateStructValue(&with_struct);
  RValue list = List({with_struct});
  script::RValueFree(&with_struct);
  host::testing_support::LogCapture log;
  RValue text = Call("ds_list_write", {list});
  // The kind number is written without a payload. The element still takes its place in the count,
  // so values after it could be read correctly.
  EXPECT_EQ(Text(text),
            "2F010000"
            "01000000"
            "06000000");
  EXPECT_NE(log.Captured().find("Attempting to WriteValue for unsupported type 6"), std::string::npos);
  RValue back = Call("ds_list_create");
  Call("ds_list_read", {back, Str("2F010000"
                                  "01000000"
                                  "06000000")});
  EXPECT_NE(log.Captured().find("Attempting to ReadValue for unsupported type 6"), std::string::npos);
  // The element keeps its place in the list and comes back as undefined.
  EXPECT_TRUE(script::IsUndefined(Call("ds_list_find_value", {back, Num(0)})));
  // The text carries the number 0 but not the mark, so a list that has been read back does not own
  // the map that the number may refer to.
  RValue marked = List({Num(0)});
  Call("ds_list_mark_as_map", {marked, Num(0)});
  RValue copy = Call("ds_list_create");
  Call("ds_list_read", {copy, Call("ds_list_write", {marked})});
  EXPECT_EQ(Call("ds_list_is_map", {copy, Num(0)}).val, 0);
}

TEST_F(TextTest, Read_RefusesMalformedTextsAndKeepsTheContainer) {
  std::string valid = Text(Call("ds_list_write", {List({Num(1), Str("ab")})}));
  std::string nested =
      "2F010000"
      "01000000";
  // Adds 100 arrays of length 1, each inside the one before, with the real 1 at the centre. The
  // text is well formed and short, so depth is the only ground for refusing it.
  for (int i = 0; i < 100; ++i)
    nested +=
        "02000000"
        "01000000";
  nested +=
      "00000000"
      "000000000000F03F";
  // The forged sizes are read lowest byte first: FFFFFF7F is 2147483647 and 00000010 is 268435456,
  // far more than the remaining bytes could supply. They must be refused before storage is
  // requested or slots are filled.
  const std::string cases[] = {
      valid.substr(0, valid.size() - 2),  // cut short
      valid.substr(0, valid.size() - 1),  // odd length: the last byte is lost
      "2F010000"
      "FFFFFF7F"
      "00000000",  // a forged element count
      "2F010000"
      "01000000"
      "01000000"
      "FFFFFF7F"
      "6162",  // a string longer than the text
      "2F010000"
      "01000000"
      "02000000"
      "00000010",  // a forged array length
      nested,      // arrays nested beyond reason
      "2F010000",  // no count at all
  };
  for (const std::string& text : cases) {
    // A fresh list for each text, so one that was emptied or half filled by a bad read cannot hide
    // behind the next case.
    RValue list = List({Str("kept")});
    Call("ds_list_read", {list, Str(text.c_str())});
    EXPECT_EQ(Real(Call("ds_list_size", {list})), 1) << text;
    EXPECT_EQ(Text(Call("ds_list_find_value", {list, Num(0)})), "kept") << text;
  }
  RValue queue = Call("ds_queue_create");
  // The two undefined values at the end match the count of 2, so the text is complete and is
  // refused for its head and tail alone.
  Call("ds_queue_read", {queue, Str("CB000000"
                                    "02000000"
                                    "05000000"
                                    "02000000"
                                    "05000000"
                                    "05000000")});
  EXPECT_EQ(Real(Call("ds_queue_size", {queue})), 0);  // head past tail: refused
  RValue grid = Call("ds_grid_create", {Num(1), Num(1)});
  // Both sides are 65535. Their product, 4294836225, does not fit in a signed 32-bit integer, and
  // no cells follow.
  Call("ds_grid_read", {grid, Str("5B020000"
                                  "FFFF0000"
                                  "FFFF0000")});
  EXPECT_EQ(Real(Call("ds_grid_width", {grid})), 1);
}

// A record or hex text the memory manager refuses is reported and gives the empty text: the
// writer never writes through storage it did not get, nor hands back part of a record.
TEST_F(TextTest, Write_RefusedStorageGivesTheEmptyText) {
  struct Case {
    size_t text_bytes;  // one string of this size in a list
    uint64_t limit;     // the largest block allowed while writing
  } cases[] = {
      {600 * 1024, 1 << 20},   // the record fits, its hex text (twice as long) does not
      {1100 * 1024, 1 << 20},  // the record itself does not fit
  };
  // With a limit of 1048576 bytes, the first record of about 614400 bytes fits but its hex text of
  // about 1228800 does not. The second record, about 1126400 bytes, already fails on its own.
  for (const Case& c : cases) {
    RValue list = List({Str(std::string(c.text_bytes, 'a').c_str())});
    // Assigned once ds_list_write returns. The dereference after the block therefore relies on the
    // error being reported without cutting that call short.
    const RValue* text = nullptr;
    {
      ::testing_support::AllocationLimit limit(c.limit);
      EXPECT_NE(LastError([&] { text = &Call("ds_list_write", {list}); }).find("Memory allocation failed"),
                std::string::npos)
          << c.text_bytes;
    }
    EXPECT_EQ(Text(*text), "") << c.text_bytes;
    Call("ds_list_destroy", {list});
  }
  // Reading: the decoded bytes of a text are refused their storage; the list keeps what it held.
  RValue big = List({Str(std::string(1100 * 1024, 'a').c_str())});
  // Written before the limit applies, so the refusal below can only come from decoding the text.
  RValue written = Call("ds_list_write", {big});
  RValue list = List({Num(5)});
  {
    ::testing_support::AllocationLimit limit(1 << 20);
    EXPECT_NE(LastError([&] {
                Call("ds_list_read", {list, written});
              }).find("Memory allocation failed"),
              std::string::npos);
  }
  EXPECT_EQ(Real(Call("ds_list_size", {list})), 1);
  EXPECT_EQ(Real(Call("ds_list_find_value", {list, Num(0)})), 5);
}

TEST_F(TextTest, ZDecompress_InflatesAndRefusesBrokenBlocks) {
  std::string payload(50000, 'x');
  // Breaks the run of x with a changing letter at every seventh place, so that misplaced output
  // would show up in the comparison.
  for (size_t i = 0; i < payload.size(); i += 7) payload[i] = char('a' + i % 26);
  uLongf packed_size = compressBound(uLong(payload.size()));
  std::vector<Bytef> packed(packed_size);
  ASSERT_EQ(compress(packed.data(), &packed_size, reinterpret_cast<const Bytef*>(payload.data()),
                     uLong(payload.size())),
            Z_OK);
  CMemoryStream input;
  // A block is the packed size in four bytes followed by that many zlib bytes; the unpacked size
  // is not stored.
  input.WriteInt32(int32_t(packed_size));
  input.WriteBytes(packed.data(), int64_t(packed_size));
  // Writing leaves the position at the end, and the reader starts from the current position.
  input.SetPosition(0);
  // The caller owns the returned stream, hence the unique_ptr here and in the failing cases below.
  std::unique_ptr<CMemoryStream> output(ZDecompressStream(&input));
  ASSERT_NE(output, nullptr);
  EXPECT_EQ(output->Position(), 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(output->Data()), payload.size()), payload);
  // The input stops right behind the block, 4 bytes plus the packed size, so whatever follows in
  // the stream can be read next.
  EXPECT_EQ(input.Position(), 4 + int64_t(packed_size));

  CMemoryStream cut;
  // The size matches the bytes that are really there, so the block fails because its zlib data
  // ends early and not because the stream is short.
  cut.WriteInt32(int32_t(packed_size / 2));
  cut.WriteBytes(packed.data(), int64_t(packed_size / 2));
  cut.SetPosition(0);
  EXPECT_EQ(std::unique_ptr<CMemoryStream>(ZDecompressStream(&cut)), nullptr);
  CMemoryStream garbage;
  // Here too the size is true to the eight bytes that follow; it is their content that is no zlib
  // data.
  garbage.WriteInt32(8);
  garbage.WriteInt64(0x1234567890ABCDEF);
  garbage.SetPosition(0);
  EXPECT_EQ(std::unique_ptr<CMemoryStream>(ZDecompressStream(&garbage)), nullptr);
}

}  // namespace
}  // namespace data
