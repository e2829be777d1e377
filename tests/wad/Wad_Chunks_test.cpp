// The chunk builders, read back field by field with the bounds-checked reader at the offsets
// the runner's chunk readers use. Offsets are absolute (from the start of the file) unless
// named relative to a payload.

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "runner/platform/Platform.h"
#include "tools/wad/Wad_Assets.h"
#include "tools/wad/Wad_Debug.h"
#include "tools/wad/Wad_Header.h"
#include "tools/wad/Wad_Writer.h"

namespace wad {
namespace {

// A finished file with a reader over it; the reader is checked for failure at the end.
class Built {
 public:
  // Finish lays out the file, and the reader then covers its bytes. The check is non-fatal because
  // fatal gtest assertions cannot be used in a constructor.
  explicit Built(const WadWriter& p_writer) : m_file(p_writer.Finish()), m_reader(m_file.bytes) {
    EXPECT_TRUE(m_file.Ok()) << m_file.error;
  }
  // The reader points into m_file's bytes, so a copy would go on reading the bytes of the object
  // it was copied from.
  Built(const Built&) = delete;
  // A refused read yields 0, which could pass for an expected 0. As the reader's failure is
  // sticky, this one check covers every read made through it in the test.
  ~Built() { EXPECT_FALSE(m_reader.Failed()) << "a read went outside the file"; }

  // The payload offset of the first chunk with this tag; the size goes to out_size.
  size_t Payload(const std::string& p_tag, uint32_t* out_size = nullptr) const {
    for (const ChunkPlace& chunk : m_file.chunks) {
      if (chunk.tag != p_tag) continue;
      if (out_size) *out_size = chunk.size;
      // The chunk's offset is that of its header, a 4-byte tag and a 4-byte size, so the payload
      // starts 8 bytes later.
      return chunk.offset + 8;
    }
    // The failure is recorded but the test goes on with offset 0, so further mismatches after this
    // message are only its consequences.
    ADD_FAILURE() << "no chunk " << p_tag;
    return 0;
  }
  platform::ByteReader& Reader() { return m_reader; }
  const WadFile& File() const { return m_file; }
  // Takes the position of a reference, not of the text: the u32 stored there is the absolute
  // offset of the terminated text.
  std::string Text(size_t p_reference_at) {
    return std::string(m_reader.TextAt(m_reader.U32At(p_reference_at)));
  }

 private:
  // Must stay declared before m_reader: members are initialised in declaration order, and the
  // reader is built over these bytes.
  WadFile m_file;
  platform::ByteReader m_reader;
};

// ---------------------------------------------------------------------------------------------
// General settings
// ---------------------------------------------------------------------------------------------

struct Gen8Case {
  uint8_t version;
  const char* tag;
  uint32_t room_order_at;  // payload-relative position of the room order's count
};

// The room order moves back as versions add fields before it: 4 bytes at version 10, 8 each at 11
// and 12, and 4 each at 13 and 14. Version 17 has the same layout as 14.
const Gen8Case kGen8Cases[] = {
    {7, "GEN7", 44},   {8, "GEN8", 100},  {9, "GEN8", 100},  {10, "GENL", 104}, {11, "GEN8", 112},
    {12, "GEN8", 120}, {13, "GEN8", 124}, {14, "GEN8", 128}, {17, "GEN8", 128},
};

// Nearly every field gets a value of its own, so a field written at its neighbour's place shows up
// as a wrong number. The version conditions below follow the order in which the layout grew.
TEST(WadChunks, GeneralSettingsPutEveryFieldWhereItsVersionReadsIt) {
  for (const Gen8Case& c : kGen8Cases) {
    SCOPED_TRACE(testing::Message() << "version " << int{c.version});
    Gen8Desc desc;
    desc.tag = c.tag;
    desc.debug_off = 0;
    desc.config_name = "Cfg";
    desc.last_instance_id = 100123;
    desc.last_tile_id = 10000456;
    desc.game_id = 0xC0FFEE;
    // Bytes 0xA0 to 0xAF; checking the first at 24 and the last at 39 fixes both ends of the
    // 16-byte block.
    for (size_t i = 0; i < 16; ++i) desc.identifier[i] = static_cast<uint8_t>(0xA0 + i);
    desc.project_name = "Project";
    desc.window_width = 1280;
    desc.window_height = 720;
    desc.flags = kGen8Resizable | kGen8Borderless;
    desc.display_name = "Display";
    desc.stored_104 = 0x1111222233334444ull;
    desc.feature_mask = 0x4;
    desc.stored_120 = 77;
    // Deliberately unsorted: the order has to come back as given, after its count.
    desc.room_order = {3, 1, 2};
    desc.game_speed = 30.0f;
    WadWriter writer(c.version);
    AddGeneralSettings(writer, desc);
    Built built(writer);
    platform::ByteReader& r = built.Reader();
    uint32_t size = 0;
    const size_t p = built.Payload(c.tag, &size);
    const uint8_t v = c.version;

    EXPECT_EQ(r.U8At(p), 0);
    EXPECT_EQ(r.U8At(p + 1), v);
    EXPECT_EQ(built.Text(p + 8), "Cfg");
    EXPECT_EQ(r.U32At(p + 12), 100123u);
    EXPECT_EQ(r.U32At(p + 16), 10000456u);
    EXPECT_EQ(r.U32At(p + 20), 0xC0FFEEu);
    EXPECT_EQ(r.U8At(p + 24), 0xA0);
    EXPECT_EQ(r.U8At(p + 39), 0xAF);
    EXPECT_EQ(built.Text(p + 40), "Project");
    // In version 7 the room order already starts at byte 44, so these positions do not hold the
    // window fields there.
    if (v >= 8) {
      EXPECT_EQ(r.U32At(p + 60), 1280u);
      EXPECT_EQ(r.U32At(p + 64), 720u);
      // The two flags set above, combined: bits 6 and 14.
      EXPECT_EQ(r.U32At(p + 68), 0x4040u);
    }
    if (v >= 10) {
      EXPECT_EQ(built.Text(p + 100), "Display");
    }
    if (v >= 11) {
      EXPECT_EQ(r.U64At(p + 104), 0x1111222233334444ull);
    }
    if (v >= 12) {
      EXPECT_EQ(r.U64At(p + 112), 0x4u);
    }
    if (v >= 13) {
      EXPECT_EQ(r.U32At(p + 120), 77u);
    }
    if (v >= 14) {
      // Nothing in this test sets this word; 6502 is what gets written by default.
      EXPECT_EQ(r.U32At(p + 124), 6502u);
    }

    const size_t rooms = p + c.room_order_at;
    EXPECT_EQ(r.U32At(rooms), 3u);
    EXPECT_EQ(r.U32At(rooms + 4), 3u);
    EXPECT_EQ(r.U32At(rooms + 8), 1u);
    EXPECT_EQ(r.U32At(rooms + 12), 2u);
    // The count and three rooms take 4 + 3 * 4 = 16 bytes. Up to version 13 the chunk ends there.
    uint32_t expected_size = c.room_order_at + 16;
    if (v >= 14) {
      // The speed lies behind the room order, so its place depends on the number of rooms: 172 +
      // 12 = 184. The order ends at 128 + 16 = 144, and the 44 bytes added to the size reach 188,
      // just past this float.
      EXPECT_EQ(r.F32At(p + 172 + 4 * 3), 30.0f);
      expected_size += 44;
    }
    EXPECT_EQ(size, expected_size);
  }
}

// An absent text is stored as reference 0, not as a reference to an empty text. The writer's
// default version is late enough to hold the feature mask at byte 112.
TEST(WadChunks, GeneralSettingsWithoutConfigurationOrDisplayNameWriteZero) {
  WadWriter writer;
  AddGeneralSettings(writer, Gen8Desc{});
  Built built(writer);
  const size_t p = built.Payload("GEN8");
  EXPECT_EQ(built.Reader().U32At(p + 8), 0u);
  EXPECT_EQ(built.Reader().U32At(p + 100), 0u);
  EXPECT_EQ(built.Reader().U64At(p + 112), ~uint64_t{0}) << "every feature group is on by default";
}

// ---------------------------------------------------------------------------------------------
// Options
// ---------------------------------------------------------------------------------------------

TEST(WadChunks, OptionsWriteTheNewLayoutWithItsConstants) {
  OptionsDesc desc;
  // Adds to the default flags instead of replacing them, so the mask expected below is the
  // defaults together with this bit.
  desc.flags |= uint64_t{1} << kOptnMethodOtherNotSelf;
  desc.window_colour = 0x00FF00;
  desc.constants = {{"@@SleepMargin", "4"}, {"@@DrawColour", "0xFF0000"}, {"user", "value"}};
  WadWriter writer;
  AddOptions(writer, desc);
  Built built(writer);
  platform::ByteReader& r = built.Reader();
  uint32_t size = 0;
  const size_t p = built.Payload("OPTN", &size);

  // Only the sign of the first word is checked, not its exact value.
  EXPECT_LT(r.I32At(p), 0);
  EXPECT_EQ(r.I32At(p + 4), 2);
  EXPECT_EQ(r.U64At(p + 8), (uint64_t{1} << 4) | (uint64_t{1} << 9) | (uint64_t{1} << 32));
  EXPECT_EQ(r.U32At(p + 20), 0x00FF00u);
  ASSERT_EQ(r.U32At(p + 60), desc.constants.size());
  // Each constant is a pair of text references, 8 bytes in all: name i at 64 + 8 * i and its value
  // 4 bytes later. Three of them end the chunk at 88, which the size check confirms.
  for (size_t i = 0; i < desc.constants.size(); ++i) {
    EXPECT_EQ(built.Text(p + 64 + 8 * i), desc.constants[i].first);
    EXPECT_EQ(built.Text(p + 68 + 8 * i), desc.constants[i].second);
  }
  EXPECT_EQ(size, 64u + 8 * 3);
}

// ---------------------------------------------------------------------------------------------
// Global scripts and features: counted lists
// ---------------------------------------------------------------------------------------------

TEST(WadChunks, GlobalScriptsAndFeaturesAreCountedLists) {
  WadWriter writer;
  // The -1 in the middle must be written as it is, neither dropped nor taken as the end of the
  // list.
  AddGlobalScripts(writer, {{4, -1, 9}});
  AddFeatures(writer, {{"Box2D", "Sequences"}});
  Built built(writer);
  platform::ByteReader& r = built.Reader();
  const size_t glob = built.Payload("GLOB");
  EXPECT_EQ(r.U32At(glob), 3u);
  EXPECT_EQ(r.I32At(glob + 4), 4);
  EXPECT_EQ(r.I32At(glob + 8), -1);
  EXPECT_EQ(r.I32At(glob + 12), 9);
  const size_t feat = built.Payload("FEAT");
  EXPECT_EQ(r.U32At(feat), 2u);
  // Features are stored as references to texts, unlike the global scripts above, whose entries are
  // the numbers themselves.
  EXPECT_EQ(built.Text(feat + 4), "Box2D");
  EXPECT_EQ(built.Text(feat + 8), "Sequences");
}

// ---------------------------------------------------------------------------------------------
// Code, function and variable references
// ---------------------------------------------------------------------------------------------

struct ReferenceCase {
  uint8_t version;
  bool counted;  // FUNC count and VARI header present, VARI entries of 20 bytes
};

// Versions 14 and 15 stand on either side of the layout change; 17 shows that the newer layout
// still holds later on.
const ReferenceCase kReferenceCases[] = {{14, false}, {15, true}, {17, true}};

TEST(WadChunks, CodeAndReferenceTablesFollowTheFormatVersion) {
  for (const ReferenceCase& c : kReferenceCases) {
    SCOPED_TRACE(testing::Message() << "version " << int{c.version});
    WadWriter writer(c.version);
    // The label exists before its place is known. AddCode ties it to the second entry's bytecode,
    // the reference tables below store offsets relative to it, and the numbers are final once the
    // file is finished.
    Label second_code = writer.NewLabel();
    AddCode(writer, {{"gml_first", {1, 2, 3, 4}, std::nullopt},
                     {"gml_second", {9, 8, 7, 6, 5, 4, 3, 2}, second_code}});
    // Offset::At with 4 must come out as the bytecode's offset plus 4, and Offset::None as 0.
    AddFunctionRefs(writer,
                    {{"show_debug_message", 2, Offset::At(second_code, 4)}, {"abs", 0, Offset::None()}});
    // The three leading numbers are the table's header. At version 14 there is no header in the
    // file, so they are not found there at all.
    AddVariableRefs(
        writer, {5, 0, 7, {{"x", -1, 10, 1, Offset::At(second_code)}, {"score", -5, 3, 0, Offset::None()}}});
    Built built(writer);
    platform::ByteReader& r = built.Reader();
    const uint32_t bytecode = built.File().LabelOffset(second_code);

    // CODE: count, entry offsets; before version 15 an entry is {name, length, bytecode}, from
    // then on 32 bytes whose bytecode offset points past the entries.
    const size_t code = built.Payload("CODE");
    ASSERT_EQ(r.U32At(code), 2u);
    const size_t second = r.U32At(code + 8);
    EXPECT_EQ(built.Text(r.U32At(code + 4)), "gml_first");
    EXPECT_EQ(built.Text(second), "gml_second");
    EXPECT_EQ(r.U32At(second + 4), 8u);
    if (c.counted) {
      EXPECT_EQ(r.U32At(second + 12), bytecode);
      EXPECT_EQ(r.U32At(second + 16), 0u) << "start offset";
      EXPECT_EQ(r.U32At(second + 24), 0u) << "no line table";
      // The checked fields of the second entry, which is the last one, end at byte 28, so the
      // bytecode must lie beyond them.
      EXPECT_GT(bytecode, second + 28);
    } else {
      // In the old layout the bytes follow directly after the name and length, with no offset
      // stored; the label still has to find them.
      EXPECT_EQ(bytecode, second + 8);
    }
    // Reads through the label's offset: the first and last of the eight bytes show that it marks
    // the second entry's code and not the first's.
    EXPECT_EQ(r.U8At(bytecode), 9);
    EXPECT_EQ(r.U8At(bytecode + 7), 2);

    uint32_t func_size = 0;
    size_t func = built.Payload("FUNC", &func_size);
    if (c.counted) {
      EXPECT_EQ(r.U32At(func), 2u);
      // Steps over the count so that the entry checks below use the same offsets for both layouts.
      func += 4;
    }
    // An entry is name, occurrences and first occurrence, 12 bytes: 24 for two, or 28 with the
    // count.
    EXPECT_EQ(func_size, (c.counted ? 4u : 0u) + 2 * 12);
    EXPECT_EQ(built.Text(func), "show_debug_message");
    EXPECT_EQ(r.I32At(func + 4), 2);
    EXPECT_EQ(r.U32At(func + 8), bytecode + 4);
    EXPECT_EQ(built.Text(func + 12), "abs");
    EXPECT_EQ(r.U32At(func + 20), 0u);

    uint32_t vari_size = 0;
    size_t vari = built.Payload("VARI", &vari_size);
    const size_t entry = c.counted ? 20 : 12;
    if (c.counted) {
      EXPECT_EQ(r.U32At(vari), 5u);
      EXPECT_EQ(r.U32At(vari + 4), 0u);
      EXPECT_EQ(r.U32At(vari + 8), 7u);
      vari += 12;
    }
    // Version 14 gives 2 * 12 = 24 bytes, the later versions 12 + 2 * 20 = 52.
    EXPECT_EQ(vari_size, (c.counted ? 12u : 0u) + 2 * entry);
    EXPECT_EQ(built.Text(vari), "x");
    EXPECT_EQ(built.Text(vari + entry), "score");
    // The long entry has two more words between the name and the occurrences, which the short one
    // lacks.
    if (c.counted) {
      EXPECT_EQ(r.I32At(vari + 4), -1);
      EXPECT_EQ(r.I32At(vari + 8), 10);
      EXPECT_EQ(r.I32At(vari + entry + 4), -5);
    }
    // Occurrences and first occurrence are the last two words in both layouts, so they are
    // addressed from the entry's end: byte 12 of 20, or byte 4 of 12.
    EXPECT_EQ(r.I32At(vari + entry - 8), 1) << "occurrences";
    EXPECT_EQ(r.U32At(vari + entry - 4), bytecode) << "first occurrence";
  }
}

// ---------------------------------------------------------------------------------------------
// Texture pages and their entries
// ---------------------------------------------------------------------------------------------

TEST(WadChunks, TexturePagesAndEntriesPointAtTheirData) {
  WadWriter writer;
  // Bound to the second page entry below and compared at the end with that entry's offset in the
  // table.
  Label sheet = writer.NewLabel();
  AddTexturePages(writer, {{1, 3, 256, 128, 2, {0x89, 'P', 'N', 'G', 0x0D}}, {0, 0, 64, 32, 0, {}}});
  AddTexturePageEntries(writer, {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0, std::nullopt},
                                 {-1, -2, -3, -4, -5, -6, -7, -8, -9, -10, 1, sheet}});
  Built built(writer);
  platform::ByteReader& r = built.Reader();

  const size_t txtr = built.Payload("TXTR");
  ASSERT_EQ(r.U32At(txtr), 2u);
  const size_t first = r.U32At(txtr + 4);
  // The third field, 5, is not passed in: it is the length of the image data, worked out by the
  // writer.
  const uint32_t expected_first[] = {1, 3, 5, 256, 128, 2};
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(r.U32At(first + 4 * i), expected_first[i]) << "field " << i;
  // Word 24 holds the absolute offset of the image. The null check has to be fatal, since the next
  // statement reads through the pointer.
  const uint8_t* image = r.BytesAt(r.U32At(first + 24), 5);
  ASSERT_NE(image, nullptr);
  // Skips the first byte, 0x89, which is not a letter.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(image) + 1, 3), "PNG");
  const size_t second = r.U32At(txtr + 8);
  EXPECT_EQ(r.U32At(second + 8), 0u) << "no image data";
  EXPECT_EQ(r.U32At(second + 12), 64u);
  EXPECT_EQ(r.U32At(second + 24), 0u) << "image outside the file";

  const size_t tpag = built.Payload("TPAG");
  ASSERT_EQ(r.U32At(tpag), 2u);
  for (size_t e = 0; e < 2; ++e) {
    const size_t at = r.U32At(tpag + 4 + 4 * e);
    // The second entry repeats the first with every sign turned, so the loop also proves that the
    // ten fields are signed 16-bit values.
    const int sign = e == 0 ? 1 : -1;
    for (size_t f = 0; f < 10; ++f) EXPECT_EQ(r.I16At(at + 2 * f), sign * static_cast<int>(f + 1));
    EXPECT_EQ(r.I16At(at + 20), static_cast<int16_t>(e)) << "page index at byte 20";
  }
  EXPECT_EQ(built.File().LabelOffset(sheet), r.U32At(tpag + 8));
}

// ---------------------------------------------------------------------------------------------
// Scripts
// ---------------------------------------------------------------------------------------------

TEST(WadChunks, ScriptSlotsHoldNameAndCodeIndexOrZero) {
  WadWriter writer;
  // The empty slot in the middle must keep its place, so that "jump" stays at index 2. Its code
  // index has the top bit set, which has to reach the file unchanged.
  AddScripts(writer, {ScriptDesc{"tsl_Script_move", 4}, std::nullopt, ScriptDesc{"jump", 0x80000002u}});
  Built built(writer);
  platform::ByteReader& r = built.Reader();
  const size_t scpt = built.Payload("SCPT");
  ASSERT_EQ(r.U32At(scpt), 3u);
  EXPECT_EQ(r.U32At(scpt + 8), 0u) << "empty slot";
  const size_t first = r.U32At(scpt + 4);
  const size_t third = r.U32At(scpt + 12);
  EXPECT_EQ(built.Text(first), "tsl_Script_move");
  EXPECT_EQ(r.U32At(first + 4), 4u);
  EXPECT_EQ(built.Text(third), "jump");
  EXPECT_EQ(r.U32At(third + 4), 0x80000002u);
}

// ---------------------------------------------------------------------------------------------
// Objects
// ---------------------------------------------------------------------------------------------

struct ObjectCase {
  uint8_t version;
  uint32_t points_at;  // record-relative; 0 when there is no physics block
  uint32_t events_at;  // record-relative, with two points
};

// Version 5 has no physics block, so the events follow the name and eight words: 4 + 32 = 36. In
// the others two points of 8 bytes each lie before them: 72 + 16 = 88. Version 9 inserts three
// words, which moves both by 12.
const ObjectCase kObjectCases[] = {{5, 0, 36}, {8, 72, 88}, {9, 84, 100}, {17, 84, 100}};

// (type, subtype, code index) of every event record reached through the event table.
std::vector<std::tuple<uint32_t, uint32_t, int32_t>> ReadEvents(platform::ByteReader& p_reader,
                                                                size_t p_table, uint32_t* out_type_count) {
  std::vector<std::tuple<uint32_t, uint32_t, int32_t>> events;
  *out_type_count = p_reader.U32At(p_table);
  // After a failed read the type count keeps its old value, which could be huge if misread; the
  // test for failure ends the loop at once.
  for (uint32_t type = 0; type < *out_type_count && !p_reader.Failed(); ++type) {
    const size_t list = p_reader.U32At(p_table + 4 + 4 * type);
    for (uint32_t e = 0; e < p_reader.U32At(list) && !p_reader.Failed(); ++e) {
      // The path goes from the table to a list for each type, then to a record holding subtype,
      // action count and action offset, and finally to the code index inside the action. Each step
      // follows an absolute offset.
      const size_t record = p_reader.U32At(list + 4 + 4 * e);
      EXPECT_EQ(p_reader.U32At(record + 4), 1u) << "one action";
      const size_t action = p_reader.U32At(record + 8);
      events.emplace_back(type, p_reader.U32At(record), p_reader.I32At(action + kActionCodeIndexOffset));
    }
  }
  return events;
}

TEST(WadChunks, ObjectRecordsCarryThePhysicsBlockOfTheirVersionAndTheEventTable) {
  ObjectDesc player;
  player.name = "o_player";
  // An index with the top bit set, which must be stored bit for bit; the cast is needed because
  // the field is signed.
  player.sprite = static_cast<int32_t>(0x80000005u);
  player.visible = false;
  player.managed = true;
  player.solid = true;
  player.depth = -10;
  player.persistent = true;
  player.parent = 2;
  player.mask = 4;
  player.uses_physics = true;
  player.collision_shape = 1;
  player.density = 0.75f;
  player.collision_group = -3;
  player.friction = 0.5f;
  player.awake = false;
  player.kinematic = true;
  // Two points take 16 bytes, which the event offsets of the case table include.
  player.points = {{1.0f, 2.0f}, {3.0f, 4.0f}};
  using world::EventKind;
  // Given out of type order on purpose. The writer has to group them by type, so Create comes
  // first when read back, and both Step events end up in one list. The code index -1 must survive
  // as well.
  player.events = {{EventKind::Step, 0, 7},
                   {EventKind::Create, 0, 3},
                   {EventKind::Step, 2, -1},
                   {EventKind::Collision, 2, 9}};
  // Type 20 lies past the table's usual length and forces a longer one.
  ObjectDesc extra;  // no name, defaults, an event past the usual types
  extra.events = {{static_cast<EventKind>(20), 5, 11}};

  for (const ObjectCase& c : kObjectCases) {
    SCOPED_TRACE(testing::Message() << "version " << int{c.version});
    WadWriter writer(c.version);
    AddObjects(writer, {player, std::nullopt, extra});
    Built built(writer);
    platform::ByteReader& r = built.Reader();
    const size_t objt = built.Payload("OBJT");
    ASSERT_EQ(r.U32At(objt), 3u);
    EXPECT_EQ(r.U32At(objt + 8), 0u) << "empty slot";

    const size_t o = r.U32At(objt + 4);
    EXPECT_EQ(built.Text(o), "o_player");
    // In file order: sprite, visible, managed, solid, depth, persistent, parent and mask. Flags
    // take a whole word each, and the depth -10 is compared by its unsigned bit pattern.
    const uint32_t expected_record[] = {0x80000005u, 0, 1, 1, static_cast<uint32_t>(-10), 1, 2, 4};
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(r.U32At(o + 4 + 4 * i), expected_record[i]) << "field " << i;
    if (c.points_at) {
      EXPECT_EQ(r.U32At(o + 36), 1u);
      EXPECT_EQ(r.I32At(o + 44), 1);
      EXPECT_EQ(r.F32At(o + 48), 0.75f);
      EXPECT_EQ(r.I32At(o + 56), -3);
      EXPECT_EQ(r.I32At(o + 68), 2) << "point count";
      EXPECT_EQ(r.F32At(o + c.points_at), 1.0f);
      // Points are stored as x, y pairs, so byte 12 is the y of the second point.
      EXPECT_EQ(r.F32At(o + c.points_at + 12), 4.0f);
    }
    if (c.version >= 9) {
      EXPECT_EQ(r.F32At(o + 72), 0.5f);
      EXPECT_EQ(r.U32At(o + 76), 0u);
      EXPECT_EQ(r.U32At(o + 80), 1u);
    }
    uint32_t types = 0;
    auto events = ReadEvents(r, o + c.events_at, &types);
    // The table covers the usual number of types even though only three of them have events here.
    EXPECT_EQ(types, uint32_t(world::kEventTypeCount));
    using Event = std::tuple<uint32_t, uint32_t, int32_t>;
    EXPECT_EQ(events, (std::vector<Event>{{0, 0, 3}, {3, 0, 7}, {3, 2, -1}, {4, 2, 9}}));

    const size_t x = r.U32At(objt + 12);
    EXPECT_EQ(r.U32At(x), 0u) << "no name";
    EXPECT_EQ(r.I32At(x + 4), -1) << "no sprite";
    EXPECT_EQ(r.U32At(x + 8), 1u) << "visible";
    // This object has no points, so its table starts 16 bytes earlier than the case says, except
    // in version 5, where no points are stored.
    const size_t x_events = x + (c.points_at ? c.events_at - 16 : c.events_at);  // no points
    events = ReadEvents(r, x_events, &types);
    // The highest type, 20, needs 20 + 1 entries; the types without events are still in the table
    // and read back as empty lists.
    EXPECT_EQ(types, 21u);
    EXPECT_EQ(events, (std::vector<Event>{{20, 5, 11}}));
  }
}

// ---------------------------------------------------------------------------------------------
// Rooms
// ---------------------------------------------------------------------------------------------

// The u32 values of a counted list at p_list.
std::vector<uint32_t> ReadList(platform::ByteReader& p_reader, size_t p_list) {
  // A refused count reads as 0 and gives an empty list, so an expected empty list alone proves
  // little; the failure check in Built's destructor catches that case.
  std::vector<uint32_t> values;
  const uint32_t count = p_reader.U32At(p_list);
  for (uint32_t i = 0; i < count && !p_reader.Failed(); ++i)
    values.push_back(p_reader.U32At(p_list + 4 + 4 * i));
  return values;
}

TEST(WadChunks, RoomRecordsPointAtTheirListsAndEndWhereTheirVersionEnds) {
  // Fields not set here, such as the height, stay at their defaults and are compared with fixed
  // numbers below, so a changed default fails this test too.
  RoomDesc room;
  room.name = "rm_start";
  room.caption = "Start";
  room.width = 800;
  room.speed = 60;
  room.persistent = true;
  room.creation_code = 12;
  room.flags = kRoomFlagViewsEnabled | kRoomFlagKeepDisplayBuffer;
  room.legacy_backgrounds = 2;
  RoomViewDesc view;
  view.visible = true;
  view.port_width = 320;
  view.object = 3;
  room.views = {view};
  RoomInstanceDesc instance;
  instance.x = -5;
  instance.object = 2;
  instance.id = 100007;
  instance.creation_code = 4;
  instance.yscale = 2.0f;
  instance.colour = 0x80FF0000u;
  instance.pre_create_code = 5;
  room.instances = {instance};
  room.creation_order = {100007};
  room.physics = true;
  room.gravity_x = 1.5f;

  // (record version, where the next room record may start, relative to the record)
  for (auto [version, record_end] : {std::pair<uint16_t, uint32_t>{1, 92}, {2, 96}, {4, 100}}) {
    SCOPED_TRACE(testing::Message() << "record version " << version);
    // This is the version of the room record, separate from the format version of the writer,
    // which keeps its default in all three passes.
    room.version = version;
    WadWriter writer;
    AddRooms(writer, {room, std::nullopt});
    Built built(writer);
    platform::ByteReader& r = built.Reader();
    const size_t chunk = built.Payload("ROOM");
    ASSERT_EQ(r.U32At(chunk), 2u);
    EXPECT_EQ(r.U32At(chunk + 8), 0u) << "empty slot";
    const size_t o = r.U32At(chunk + 4);
    EXPECT_EQ(built.Text(o), "rm_start");
    EXPECT_EQ(built.Text(o + 4), "Start");
    // Width, height, speed and persistent come first and the creation code last; the 480 is the
    // default height.
    const uint32_t head[] = {800, 480, 60, 1, 0, 0, 12};
    for (size_t i = 0; i < 7; ++i) EXPECT_EQ(r.U32At(o + 8 + 4 * i), head[i]) << "field " << i;
    // Two 16-bit values share this word: the room's flags, here bits 0 and 2, and the record
    // version.
    EXPECT_EQ(r.U16At(o + 36), 0x5u);
    EXPECT_EQ(r.U16At(o + 38), version);
    // The two legacy backgrounds appear as two zero entries: the count is kept, but no record is
    // pointed at.
    EXPECT_EQ(ReadList(r, r.U32At(o + 40)), (std::vector<uint32_t>{0, 0}));
    // The background list is written first, so its offset is also the end of the record: 92 bytes
    // at version 1, and 4 more for each list reference that versions 2 and 3 add.
    EXPECT_EQ(r.U32At(o + 40), o + record_end) << "the lists follow the record";

    const std::vector<uint32_t> views = ReadList(r, r.U32At(o + 44));
    ASSERT_EQ(views.size(), 1u);
    // Fourteen words; only the first (visible), the eighth (port width 320) and the last (object
    // 3) were set above. The two 0xFFFFFFFF words are -1.
    const uint32_t expected_view[] = {1, 0, 0, 640, 480, 0, 0, 320, 480, 32, 32, 0xFFFFFFFFu, 0xFFFFFFFFu, 3};
    for (size_t i = 0; i < 14; ++i)
      EXPECT_EQ(r.U32At(views[0] + 4 * i), expected_view[i]) << "view field " << i;

    const std::vector<uint32_t> instances = ReadList(r, r.U32At(o + 48));
    ASSERT_EQ(instances.size(), 1u);
    const size_t i0 = instances[0];
    EXPECT_EQ(r.I32At(i0), -5);
    EXPECT_EQ(r.I32At(i0 + 8), 2);
    EXPECT_EQ(r.I32At(i0 + 12), 100007);
    EXPECT_EQ(r.I32At(i0 + 16), 4);
    // The x scale was not set and reads as its default 1, while the y scale beside it holds the 2
    // given above; together they show that the two are not swapped.
    EXPECT_EQ(r.F32At(i0 + 20), 1.0f);
    EXPECT_EQ(r.F32At(i0 + 24), 2.0f);
    EXPECT_EQ(r.U32At(i0 + 36), 0x80FF0000u);
    EXPECT_EQ(r.I32At(i0 + 44), 5);
    // One instance makes the list 4 + 4 = 8 bytes long, and the first record has to start right
    // behind it.
    EXPECT_EQ(instances.size() * 4 + 4, i0 - r.U32At(o + 48)) << "records follow their offsets";

    // An empty list still has an offset of its own, which leads to a count of 0.
    EXPECT_EQ(ReadList(r, r.U32At(o + 52)), std::vector<uint32_t>{});
    EXPECT_EQ(ReadList(r, r.U32At(o + 56)), (std::vector<uint32_t>{100007}));
    EXPECT_EQ(r.U32At(o + 60), 1u);
    EXPECT_EQ(r.F32At(o + 80), 1.5f);
    // This and the next value are defaults; only the x gravity before them was set.
    EXPECT_EQ(r.F32At(o + 84), 10.0f);
    EXPECT_EQ(r.F32At(o + 88), 0.1f);
    if (version >= 2) {
      EXPECT_EQ(ReadList(r, r.U32At(o + 92)), std::vector<uint32_t>{}) << "empty layer list";
    }
    // The first version with this word is 3, but only the pass with version 4 gets here.
    if (version >= 3) {
      EXPECT_EQ(ReadList(r, r.U32At(o + 96)), std::vector<uint32_t>{}) << "empty sequence list";
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Debug-information file
// ---------------------------------------------------------------------------------------------

TEST(WadChunks, DebugInformationChunksHoldTheirTables) {
  WadWriter writer;
  // The first table maps entries to records and may hold -1. The second record is empty, so it has
  // to come out as offset 0 and not as a reference to zero bytes.
  AddDebugInfo(writer, {{1, -1, 0}, {{0xAA, 0xBB}, {}, {1, 2, 3, 4, 5}}});
  AddDebugScripts(writer, {7, {0x10, 0x20, 0x30}});
  AddDebugInstances(writer, {2, {5, 6, 7, 8}});
  Built built(writer);
  platform::ByteReader& r = built.Reader();
  // Checked before any lookup: exactly the three chunks added above, with nothing else generated
  // beside them.
  ASSERT_EQ(built.File().chunks.size(), 3u) << "no string table without texts";

  const size_t dbgi = built.Payload("DBGI");
  ASSERT_EQ(r.U32At(dbgi), 3u);
  EXPECT_EQ(r.I32At(dbgi + 4), 1);
  EXPECT_EQ(r.I32At(dbgi + 8), -1);
  EXPECT_EQ(r.I32At(dbgi + 12), 0);
  // The first table takes its count and three words, 16 bytes, so the record count follows at 16
  // and the record offsets from 20.
  ASSERT_EQ(r.U32At(dbgi + 16), 3u);
  // Reads the second byte of the first record, and further down the fifth of the third, to show
  // that each offset leads to its own bytes.
  EXPECT_EQ(r.U8At(r.U32At(dbgi + 20) + 1), 0xBB);
  EXPECT_EQ(r.U32At(dbgi + 24), 0u) << "empty record";
  EXPECT_EQ(r.U8At(r.U32At(dbgi + 28) + 4), 5);

  uint32_t size = 0;
  const size_t scpt = built.Payload("SCPT", &size);
  // One word and three raw bytes: the size is 7, not rounded up to a multiple of four. In this
  // file the SCPT chunk has no slots or offsets, unlike the script chunk tested further up.
  EXPECT_EQ(size, 7u);
  EXPECT_EQ(r.U32At(scpt), 7u);
  EXPECT_EQ(r.U8At(scpt + 6), 0x30);
  const size_t inst = built.Payload("INST", &size);
  EXPECT_EQ(size, 8u);
  EXPECT_EQ(r.U32At(inst), 2u);
  // The raw bytes 5, 6, 7, 8 read as one little-endian word, which checks all four at once.
  EXPECT_EQ(r.U32At(inst + 4), 0x08070605u);
}

}  // namespace
}  // namespace wad
