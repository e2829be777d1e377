#pragma once
// Rooms for world tests: objects whose events and codes record what ran, a wad-built "ROOM"
// chunk read into the room table, and a room order. Instances made by the tests live in rooms
// (live rooms, or the fixture's current room) and are taken out of them at tear-down.
//
// Objects: 0 o_plain (records its events), 1 o_keeper (persistent, records), 2 o_child (child of
// o_plain), 3 o_goto (Create and Animation End ask for room g_goto_target), 4 o_killer (Create
// destroys instance g_victim), 5 o_wall (solid, 16x16 box sprite), 6 o_mover (16x16 box sprite).
// Rooms: 0 rm_first (o_plain 100001 with codes, o_keeper 100002, created keeper first, room
// creation code), 1 rm_second (o_plain 100003), 2 rm_persist (persistent; o_plain 100004),
// 3 rm_goto (o_goto 100005, o_plain 100006, room creation code), 4 rm_kill (o_killer 100007,
// o_plain 100008). Room order: 0, 1, 2.

#include <string>
#include <vector>

#include "runner/script/Script.h"
#include "runner/script/Script_Host.h"
#include "runner/world/Event_Dispatch.h"
#include "runner/world/Game_State.h"
#include "runner/world/Instance_Commands.h"
#include "runner/world/Room_Flow.h"
#include "runner/world/Room_Table.h"
#include "tests/support/Link_Record.h"
#include "tests/world/Collision_Fixture.h"

namespace world::testing_support {

// What ran, in order: "E<type>.<subtype>#<id>" for events, "pre#<id>" and "code#<id>" for
// instance codes, "room:<event_type>" for room creation code, "goto#<id>", "kill#<id>".
inline std::vector<std::string> g_log;
inline int32_t g_goto_target = 1;
inline int32_t g_victim = 0;
inline int32_t g_game_end_runs = 0;

inline std::string IdOf(script::VVObjectBase* p_self) {
  return std::to_string(static_cast<CInstance*>(p_self)->id);
}

inline void RecordEvent(script::VVObjectBase* p_self, script::VVObjectBase*) {
  g_log.push_back("E" + std::to_string(EventType()) + "." + std::to_string(EventNumber()) + "#" + IdOf(p_self));
}
inline void RecordPreCode(script::VVObjectBase* p_self, script::VVObjectBase*) { g_log.push_back("pre#" + IdOf(p_self)); }
inline void RecordCode(script::VVObjectBase* p_self, script::VVObjectBase*) { g_log.push_back("code#" + IdOf(p_self)); }
inline void RecordRoomCode(script::VVObjectBase*, script::VVObjectBase*) {
  g_log.push_back("room:" + std::to_string(EventType()));
}
inline void GotoRoom(script::VVObjectBase* p_self, script::VVObjectBase*) {
  g_log.push_back("goto#" + IdOf(p_self));
  RoomGoto(g_goto_target);
}
inline void DestroyVictim(script::VVObjectBase* p_self, script::VVObjectBase*) {
  g_log.push_back("kill#" + IdOf(p_self));
  DestroyWithEvents(FindInstanceById(g_victim));
}
inline script::RValue& CountGameEnd(script::VVObjectBase*, script::VVObjectBase*, script::RValue& r_result, int,
                                    script::RValue**) {
  ++g_game_end_runs;
  return r_result;
}

// Code indices of the call sites.
enum : int32_t { kSiteEvent, kSitePreCode, kSiteCode, kSiteRoomCode, kSiteGoto, kSiteKill, kSiteGameEnd, kSiteCount };

enum : int32_t { kPlain, kKeeper, kChild, kGoto, kKiller, kWall, kMover };

class RoomTest : public CollisionTest {
 protected:
  void SetUp() override {
    CollisionTest::SetUp();
    g_log.clear();
    g_goto_target = 1;
    g_victim = 0;
    g_game_end_runs = 0;
    m_sites[kSiteEvent] = {"tsl_event", nullptr, RecordEvent, nullptr};
    m_sites[kSitePreCode] = {"tsl_pre", nullptr, RecordPreCode, nullptr};
    m_sites[kSiteCode] = {"tsl_code", nullptr, RecordCode, nullptr};
    m_sites[kSiteRoomCode] = {"tsl_room", nullptr, RecordRoomCode, nullptr};
    m_sites[kSiteGoto] = {"tsl_goto", nullptr, GotoRoom, nullptr};
    m_sites[kSiteKill] = {"tsl_kill", nullptr, DestroyVictim, nullptr};
    m_sites[kSiteGameEnd] = {"tsl_GlobalScript_end", CountGameEnd, nullptr, nullptr};
    m_link.Install(m_sites);
    script::GetRunState().pending_room_change = script::kNoRoomChange;
    InitGameStateVariables();
    m_box_sprite = AddSprite({});
    ASSERT_TRUE(LoadObjects(Objects()));
    RoomModuleInit();
    ASSERT_TRUE(LoadRooms(Rooms()));
    const int32_t order[] = {0, 1, 2};
    RoomOrderSet(order);
    SetInstanceIdCounter(100100);
    SetCurrentRoom(&m_room);  // commands act on the fixture's room until a room is started
  }

  void TearDown() override {
    RoomModuleFree();
    m_room.DeleteInstances();
    FreeGameStateVariables();
    script::GetRunState().pending_room_change = script::kNoRoomChange;
    CollisionTest::TearDown();
    script::CodeTableFree();
  }

  std::vector<std::optional<wad::ObjectDesc>> Objects() const {
    auto recording = [](const char* p_name) {
      wad::ObjectDesc object = Named(p_name);
      for (EventKind type : {EventKind::Create, EventKind::PreCreate, EventKind::Destroy, EventKind::CleanUp})
        object.events.push_back({type, 0, kSiteEvent});
      for (uint32_t other : {2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u})
        object.events.push_back({EventKind::Other, other, kSiteEvent});
      return object;
    };
    wad::ObjectDesc keeper = recording("o_keeper");
    keeper.persistent = true;
    wad::ObjectDesc go = Named("o_goto");
    go.events = {
        {EventKind::Create, 0, kSiteGoto}, {EventKind::Other, 7, kSiteGoto}, {EventKind::Other, 2, kSiteEvent}};
    wad::ObjectDesc killer = Named("o_killer");
    killer.events = {{EventKind::Create, 0, kSiteKill}};
    wad::ObjectDesc wall = Named("o_wall");
    wall.solid = true;
    wall.sprite = m_box_sprite;
    wad::ObjectDesc mover = Named("o_mover");
    mover.sprite = m_box_sprite;
    return {recording("o_plain"), keeper, Named("o_child", kPlain), go, killer, wall, mover};
  }

  static wad::RoomInstanceDesc Placed(int32_t p_object, int32_t p_id, int32_t p_x = 0, int32_t p_y = 0) {
    wad::RoomInstanceDesc instance;
    instance.object = p_object;
    instance.id = p_id;
    instance.x = p_x;
    instance.y = p_y;
    return instance;
  }

  static std::vector<std::optional<wad::RoomDesc>> Rooms() {
    wad::RoomDesc first;
    first.name = "rm_first";
    wad::RoomInstanceDesc coded = Placed(kPlain, 100001, 10, 20);
    coded.creation_code = kSiteCode;
    coded.pre_create_code = kSitePreCode;
    first.instances = {coded, Placed(kKeeper, 100002)};
    first.creation_order = {100002, 100001};
    first.creation_code = kSiteRoomCode;
    wad::RoomDesc second;
    second.name = "rm_second";
    second.instances = {Placed(kPlain, 100003)};
    second.creation_order = {100003};
    wad::RoomDesc persist;
    persist.name = "rm_persist";
    persist.persistent = true;
    persist.instances = {Placed(kPlain, 100004)};
    persist.creation_order = {100004};
    wad::RoomDesc go;
    go.name = "rm_goto";
    go.instances = {Placed(kGoto, 100005), Placed(kPlain, 100006)};
    go.creation_order = {100005, 100006};
    go.creation_code = kSiteRoomCode;
    wad::RoomDesc kill;
    kill.name = "rm_kill";
    kill.instances = {Placed(kKiller, 100007), Placed(kPlain, 100008)};
    kill.creation_order = {100007, 100008};
    return {first, second, persist, go, kill};
  }

  // Builds the rooms into m_rooms_file and reads them; false when refused (the reason in
  // m_error).
  bool LoadRooms(const std::vector<std::optional<wad::RoomDesc>>& p_rooms, uint8_t p_version = 17) {
    wad::WadWriter writer(p_version);
    wad::AddRooms(writer, p_rooms);
    m_rooms_file = writer.Finish();
    EXPECT_TRUE(m_rooms_file.Ok()) << m_rooms_file.error;
    return ReadRoomsFile(p_version);
  }
  bool ReadRoomsFile(uint8_t p_version = 17) {
    const wad::ChunkPlace& chunk = m_rooms_file.chunks.front();
    platform::ByteReader file(m_rooms_file.bytes.data(), m_rooms_file.bytes.size());
    platform::ByteReader payload(m_rooms_file.bytes.data() + chunk.offset + 8, chunk.size);
    m_error.clear();
    return RoomChunkRead(payload, file, p_version, true, &m_error);
  }
  // The file offset of room p_index's record.
  uint32_t RecordOffset(size_t p_index) const {
    platform::ByteReader file(m_rooms_file.bytes.data(), m_rooms_file.bytes.size());
    return file.U32At(m_rooms_file.chunks.front().offset + 12 + 4 * p_index);
  }

  // The log since the last call.
  static std::vector<std::string> TakeLog() {
    std::vector<std::string> log;
    log.swap(g_log);
    return log;
  }

  script::CallSite m_sites[kSiteCount];
  ::testing_support::TestLinkRecord m_link;
  wad::WadFile m_rooms_file;
  std::string m_error;
  int32_t m_box_sprite = -1;
};

}  // namespace world::testing_support
