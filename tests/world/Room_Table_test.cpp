/*
 * Checks the room table from file bytes to running rooms: reading records into definitions,
 * refusing damaged chunks, looking rooms up, ordering them, and adding or copying them at run
 * time. The tests build room descriptions, have them written and read through the inherited
 * fixture, and then ask the table's functions for the result. Several tests change single words of
 * m_rooms_file, which has an effect only when the file is read again. The table, the room order
 * and the code table are shared state, so the calls within a test depend on the ones before them.
 */
#include "runner/world/Room_Table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runner/app/App.h"
#include "runner/host/Host.h"
#include "runner/script/Script.h"
#include "tests/script/Value_Test_Support.h"
#include "tests/world/Room_Fixture.h"

namespace world {
namespace {

class RoomTableTest : public testing_support::RoomTest {
 protected:
  // Writes a u32 into the rooms file.
  void Poke(size_t p_offset, uint32_t p_value) {
    // A fatal assertion returns from Poke alone: the calling test is marked as failed but runs on
    // with the bytes unchanged.
    ASSERT_LE(p_offset + 4, m_rooms_file.bytes.size());
    std::memcpy(m_rooms_file.bytes.data() + p_offset, &p_value, 4);
  }
  // The caller keeps p_offset + 4 within the file. Copying with memcpy lets the offset have any
  // alignment.
  uint32_t Peek(size_t p_offset) const {
    uint32_t value;
    std::memcpy(&value, m_rooms_file.bytes.data() + p_offset, 4);
    return value;
  }
};

TEST_F(RoomTableTest, RecordFieldsBecomeTheDefinition) {
  wad::RoomDesc room;
  room.name = "rm_view";
  room.caption = "Hall";
  room.width = 1024;
  room.speed = 60;
  room.persistent = true;
  room.creation_code = testing_support::kSiteRoomCode;
  // The second flag is stored as its opposite: keeping the display buffer becomes
  // clear_display_buffer == false below.
  room.flags = wad::kRoomFlagViewsEnabled | wad::kRoomFlagKeepDisplayBuffer;
  wad::RoomViewDesc view;
  view.visible = true;
  view.view_x = 16;
  view.port_width = 320;
  view.object = 5;
  // Two entries are listed, the second with defaults, so views[2] is the first one the record does
  // not mention.
  room.views = {view, {}};
  wad::RoomInstanceDesc instance = Placed(testing_support::kPlain, 100050, 3, 4);
  instance.creation_code = testing_support::kSiteCode;
  instance.colour = 0x80102030u;
  room.instances = {instance};
  room.physics = true;
  room.gravity_y = 9.8f;
  // The second argument decides whether physics fields are read: with 6 the room gets a physics
  // world, with 5 at the end of the test the same description gets none.
  ASSERT_TRUE(LoadRooms({room}, 6));

  const CRoom* loaded = RoomGet(0);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->name, "rm_view");
  EXPECT_EQ(loaded->caption, "Hall");
  EXPECT_EQ(loaded->width, 1024);
  EXPECT_EQ(loaded->speed, 60);
  EXPECT_TRUE(loaded->persistent);
  EXPECT_TRUE(loaded->views_enabled);
  EXPECT_FALSE(loaded->clear_view_background);
  EXPECT_FALSE(loaded->clear_display_buffer);
  ASSERT_NE(loaded->creation_code, nullptr);
  EXPECT_EQ(loaded->creation_code->m_code_index, testing_support::kSiteRoomCode);
  EXPECT_TRUE(loaded->views[0].visible);
  EXPECT_EQ(loaded->views[0].view_x, 16.0f);
  EXPECT_EQ(loaded->views[0].port_width, 320);
  EXPECT_EQ(loaded->views[0].object_followed, 5);
  EXPECT_EQ(loaded->views[0].camera_id, -1);
  EXPECT_FALSE(loaded->views[1].visible);
  EXPECT_EQ(loaded->views[2].view_width, 640.0f) << "views past the list keep their defaults";
  EXPECT_TRUE(loaded->physics_world);
  EXPECT_EQ(loaded->physics_gravity_y, 9) << "truncated";
  ASSERT_NE(loaded->instance_table, nullptr);
  // An instance record holds code table indices, while the room itself holds a pointer to its
  // code. An instance without pre-create code has an index for which CodeTableGet returns null.
  const RoomInstanceRecord& record = loaded->instance_table->front();
  EXPECT_EQ(script::CodeTableGet(record.creation_code)->m_code_index, testing_support::kSiteCode)
      << "the code index is entered in the code table";
  EXPECT_EQ(script::CodeTableGet(record.pre_create_code), nullptr);

  ASSERT_TRUE(LoadRooms({room}, 5));
  EXPECT_FALSE(RoomGet(0)->physics_world) << "older data carries no physics fields";
}

TEST_F(RoomTableTest, OlderRecordVersionsHaveNoCreationOrderOrLayerList) {
  // The same room is loaded twice, once with its version lowered, so every difference between
  // slots 0 and 1 comes from the version.
  wad::RoomDesc old = *Rooms()[1];
  old.version = 1;
  ASSERT_TRUE(LoadRooms({old, Rooms()[1]}));
  EXPECT_FALSE(RoomGet(0)->has_creation_order);
  EXPECT_EQ(RoomGet(0)->room_record->layers_offset, 0u);
  EXPECT_TRUE(RoomGet(1)->has_creation_order);
  EXPECT_NE(RoomGet(1)->room_record->layers_offset, 0u);
  EXPECT_NE(RoomGet(1)->room_record->sequences_offset, 0u);

  // The first room lists its instances itself when its record has no creation order.
  const int32_t order[] = {0};
  // Room 0 becomes the sole entry of the order and with that the first room, which is the case
  // under test.
  RoomOrderSet(order);
  ASSERT_EQ(StartRoom(0, true), StepStatus::Continue);
  EXPECT_EQ(TakeLog()[0], "E14.0#100003");
}

TEST_F(RoomTableTest, AnEmptyInstanceListLeavesNoTableAndItsFieldIsCleared) {
  wad::RoomDesc empty;
  empty.name = "rm_empty";
  empty.legacy_backgrounds = 1;
  empty.legacy_tiles = 2;
  wad::WadWriter writer;
  wad::AddRooms(writer, {empty});
  m_rooms_file = writer.Finish();
  const uint32_t field = RecordOffset(0) + 48;
  // Even an empty list gets an offset from the writer. Without this check the zero expected at the
  // end would prove nothing.
  ASSERT_NE(Peek(field), 0u);

  app::RegisterWorldChunkReaders();
  // The lookup finds the reader only after the registration above has run.
  host::ChunkReader reader =
      host::FindRegisteredChunkReader(host::ChunkTagValue("ROOM"), host::ChunkPass::Main);
  ASSERT_NE(reader, nullptr);
  const wad::ChunkPlace& chunk = m_rooms_file.chunks.front();
  // The payload starts 8 bytes into the chunk, behind its header. The input works on
  // m_rooms_file.bytes itself and not on a copy, which is how Peek can see the cleared field
  // afterwards.
  host::ChunkInput input(host::ChunkTagValue("ROOM"), m_rooms_file.bytes, chunk.offset + 8, chunk.size, 17);
  std::string output =
      script::testing_support::CapturedOutput([&] { EXPECT_EQ(reader(input), host::ChunkStatus::Read); });
  // Old backgrounds and tiles are reported, yet the chunk still counts as read. Two tiles give a
  // single line, so the report is made once for the list and not per tile.
  EXPECT_EQ(output, script::testing_support::ErrorLine("Background found") +
                        script::testing_support::ErrorLine("Room tiles found\n"));
  EXPECT_EQ(RoomGet(0)->instance_table, nullptr);
  EXPECT_EQ(Peek(field), 0u);
}

TEST_F(RoomTableTest, AMalformedChunkIsRefusedAndChangesNothing) {
  wad::RoomDesc bad = *Rooms()[0];
  // One view is enough to give the view cases below a count and a record offset to damage.
  bad.views = {wad::RoomViewDesc{}};
  wad::WadWriter writer;
  wad::AddRooms(writer, {bad});
  m_rooms_file = writer.Finish();
  const std::vector<uint8_t> valid = m_rooms_file.bytes;
  const size_t payload = m_rooms_file.chunks.front().offset + 8;
  const size_t record = RecordOffset(0);
  struct Case {
    const char* what;
    size_t offset;  // where the value is written
    uint32_t value;
  };
  // The Peek calls run while the bytes are still valid. A list starts with its count, and its
  // first record offset follows 4 bytes later. The values aim at arithmetic that wraps: 0x40000000
  // entries of 4 bytes come to 0 in 32 bits, and 0xFFFFFFF0 plus 16 does too. The view record
  // offset lies inside the file but leaves only 8 bytes for the record.
  const Case cases[] = {
      {"room count", payload, 1000},
      {"record offset", payload + 4, 0xFFFFFF00u},
      {"name offset", record, 0x7FFFFFF0u},
      {"view list offset", record + 44, 0xFFFFFFF0u},
      {"view count", Peek(record + 44), 9},
      {"view record offset", Peek(record + 44) + 4, uint32_t(valid.size() - 8)},
      {"instance count", Peek(record + 48), 0x10000000u},
      {"instance record offset", Peek(record + 48) + 4, 0xFFFFFFF0u},
      {"creation order count", Peek(record + 56), 0x40000000u},
      {"layer list offset", record + 92, 0xFFFFFFF0u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Restoring the bytes first keeps one damaged value per case, so a refusal belongs to the
    // value named in the trace.
    m_rooms_file.bytes = valid;
    Poke(c.offset, c.value);
    // Counted anew before each attempt, since a refused read must not leave entries behind for
    // rooms it had already gone through.
    const int32_t code_entries = script::CodeTableCount();
    EXPECT_FALSE(ReadRoomsFile());
    EXPECT_FALSE(m_error.empty());
    EXPECT_EQ(RoomCount(), 5) << "the table read before stays";
    EXPECT_STREQ(RoomGetName(0), "rm_first");
    EXPECT_EQ(script::CodeTableCount(), code_entries) << "no code entered";
  }
  // The undamaged bytes are accepted, so the refusals above come from the written values and not
  // from the file's layout.
  m_rooms_file.bytes = valid;
  EXPECT_TRUE(ReadRoomsFile()) << m_error;
}

// Rooms whose records all name one long instance list would each read it again: together their
// lists may claim no more than the chunk holds.
TEST_F(RoomTableTest, RoomsSharingOneLongInstanceListAreRefused) {
  wad::RoomDesc crowded;
  crowded.name = "rm_crowded";
  for (int32_t i = 0; i < 2000; ++i) crowded.instances.push_back(Placed(testing_support::kPlain, 100001 + i));
  std::vector<std::optional<wad::RoomDesc>> rooms = {crowded};
  // Each small room starts with a list of its own, so the first read below succeeds and the
  // sharing is added afterwards.
  for (int i = 0; i < 20; ++i) {
    wad::RoomDesc small;
    small.name = "rm_small" + std::to_string(i);
    small.instances = {Placed(testing_support::kPlain, 200001 + i)};
    rooms.push_back(small);
  }
  wad::WadWriter writer;
  wad::AddRooms(writer, rooms);
  m_rooms_file = writer.Finish();
  ASSERT_TRUE(ReadRoomsFile()) << m_error;
  EXPECT_EQ(RoomCount(), 21);
  const std::vector<uint8_t> valid = m_rooms_file.bytes;
  for (int shared : {2, 20}) {
    SCOPED_TRACE(std::to_string(shared) + " rooms sharing the list");
    m_rooms_file.bytes = valid;
    // Redirects the instance list field of rooms 1 to shared to the list of room 0. With room 0
    // itself that makes 3 readings, about 24000 bytes, or 21 readings, about 168000.
    for (int i = 1; i <= shared; ++i) Poke(RecordOffset(i) + 48, Peek(RecordOffset(0) + 48));
    const bool read = ReadRoomsFile();
    // Two more readings of 8000 bytes of offsets fit in the chunk's 100-odd KB; twenty do not.
    EXPECT_EQ(read, shared == 2) << m_error;
    // The message is checked too, so that a refusal for some other reason does not pass.
    if (!read) {
      EXPECT_NE(m_error.find("claim more than the chunk"), std::string::npos) << m_error;
    }
  }
}

TEST_F(RoomTableTest, NamesAndLookups) {
  EXPECT_EQ(RoomCount(), 5);
  EXPECT_EQ(RoomCountExisting(), 5);
  EXPECT_STREQ(RoomGetName(3), "rm_goto");
  // Both sides of the valid range 0 to 4 give the placeholder name instead of null.
  EXPECT_STREQ(RoomGetName(-1), "<undefined>");
  EXPECT_STREQ(RoomGetName(5), "<undefined>");
  EXPECT_EQ(RoomFind("rm_goto"), 3);
  EXPECT_EQ(RoomFind("RM_GOTO"), -1) << "case-sensitive";
  // The empty entry leaves a hole: slot 1 holds no room, but the third entry keeps index 2 and is
  // not moved down.
  ASSERT_TRUE(LoadRooms({Rooms()[0], std::nullopt, Rooms()[1]}));
  EXPECT_FALSE(RoomExists(1));
  EXPECT_STREQ(RoomGetName(1), "<undefined>");
  EXPECT_EQ(RoomCountExisting(), 2);
  std::vector<int32_t> indices;
  RoomIndices(indices);
  EXPECT_EQ(indices, (std::vector<int32_t>{0, 2}));
}

TEST_F(RoomTableTest, TheRoomOrderAnswersNextAndPreviousInsideItsEnds) {
  struct Case {
    int32_t room;
    int32_t next;
    int32_t previous;
  };
  // The order holds rooms 0, 1 and 2 out of five. Room 2 has no next, and room 3 stands outside
  // the order, so it has neither neighbour; -1 answers both cases.
  for (const Case& c : {Case{0, 1, -1}, Case{1, 2, 0}, Case{2, -1, 1}, Case{3, -1, -1}}) {
    EXPECT_EQ(RoomOrderNext(c.room), c.next) << c.room;
    EXPECT_EQ(RoomOrderPrevious(c.room), c.previous) << c.room;
  }
  EXPECT_EQ(RoomOrderFirst(), 0);
  EXPECT_EQ(RoomOrderLast(), 2);
  EXPECT_TRUE(RoomIsFirstInOrder(RoomGet(0)));
  EXPECT_FALSE(RoomIsFirstInOrder(RoomGet(1)));
  const int32_t single[] = {1};
  RoomOrderSet(single);
  EXPECT_EQ(RoomOrderNext(1), -1) << "one entry has no next";
  RoomOrderSet({});
  EXPECT_EQ(RoomOrderFirst(), -1);
  // With an empty order there is no first room, and null then counts as first. A true result
  // therefore does not promise a real room.
  EXPECT_TRUE(RoomIsFirstInOrder(nullptr));
}

TEST_F(RoomTableTest, RoomsAddedDuplicatedAndAssignedAtRunTime) {
  // The new index is the old room count, 5, and the generated name is built from it.
  EXPECT_EQ(RoomAdd(), 5);
  EXPECT_STREQ(RoomGetName(5), "__newroom5");
  // A room added at run time has an empty table, whereas a room read with an empty list has a null
  // one, so code using the table must allow for both.
  ASSERT_NE(RoomGet(5)->instance_table, nullptr);
  EXPECT_TRUE(RoomGet(5)->instance_table->empty());
  EXPECT_EQ(RoomOrderNext(5), -1) << "not in the room order";

  EXPECT_EQ(RoomDuplicate(99), -1);
  // The failed call before took no index, so this copy gets 6, right after the added room.
  EXPECT_EQ(RoomDuplicate(0), 6);
  EXPECT_STREQ(RoomGetName(6), "__newroom6");
  ASSERT_NE(RoomGet(6)->instance_table, nullptr);
  EXPECT_NE(RoomGet(6)->instance_table, RoomGet(0)->instance_table) << "its own copy";
  EXPECT_EQ(RoomGet(6)->instance_table->size(), 2u);
  // The instance table is copied but the code is shared: both rooms point to the same creation
  // code.
  EXPECT_EQ(RoomGet(6)->creation_code, RoomGet(0)->creation_code);

  EXPECT_FALSE(RoomAssign(1, 99));
  EXPECT_TRUE(RoomAssign(1, 4));
  EXPECT_STREQ(RoomGetName(1), "rm_second") << "the slot keeps its name";
  EXPECT_EQ(FindInstanceById(100007), nullptr) << "no instances until the room is entered";
  testing_support::g_victim = 100008;
  ASSERT_EQ(StartRoom(1, false), StepStatus::Continue);
  ASSERT_NE(FindInstanceById(100007), nullptr);
  EXPECT_EQ(FindInstanceById(100007)->object_index, testing_support::kKiller);
}

TEST_F(RoomTableTest, AddedInstanceRecordsJoinTheFirstRoomsOrderOnlyBeforeTheGameStarts) {
  const int32_t added = RoomGet(0)->AddInstanceRecord(7.9f, -2.5f, testing_support::kPlain);
  // The coordinates are cut toward zero: 7.9 becomes 7 and -2.5 becomes -2, where rounding down
  // would give -3.
  EXPECT_EQ(added, 100101);
  EXPECT_EQ(RoomGet(0)->creation_order.back(), added);
  const RoomInstanceRecord& record = RoomGet(0)->instance_table->back();
  EXPECT_EQ(record.x, 7);
  EXPECT_EQ(record.y, -2);
  EXPECT_EQ(record.creation_code, -1);
  const size_t listed = RoomGet(1)->creation_order.size();
  // Room 1 gets the record in its table, but its creation order stays as long as before.
  RoomGet(1)->AddInstanceRecord(0, 0, testing_support::kPlain);
  EXPECT_EQ(RoomGet(1)->creation_order.size(), listed) << "not the first room";

  ASSERT_EQ(StartRoom(0, true), StepStatus::Continue);
  ASSERT_NE(FindInstanceById(added), nullptr);
  EXPECT_TRUE(FindInstanceById(added)->flags & kInstanceCreateStarted);
  // Code table entry 0 is the creation code of the first placed instance: an added record names
  // no entry, so it runs none of another instance's code.
  ASSERT_NE(script::CodeTableGet(0), nullptr);
  EXPECT_EQ(FindInstanceById(added)->creation_code, nullptr);
  EXPECT_EQ(FindInstanceById(added)->pre_create_code, nullptr);
  // Remembered before the next addition, to show below whether the running room's table was
  // changed or left alone.
  auto table_in_use = CurrentRoom()->instance_table;
  // The definition and the running room are separate objects. The addition must give the
  // definition another table and not grow the shared one, which stays at 3 entries: two placed and
  // one added before the start.
  RoomGet(0)->AddInstanceRecord(0, 0, testing_support::kPlain);
  EXPECT_EQ(RoomGet(0)->creation_order.size(), 3u) << "the game has started";
  EXPECT_EQ(CurrentRoom()->instance_table, table_in_use) << "the live copy keeps the table it was made from";
  EXPECT_EQ(table_in_use->size(), 3u);
}

}  // namespace
}  // namespace world
