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

// The tag of room references.
inline constexpr uint32_t kRoomTag = script::AssetTag(script::AssetKind::Room);

std::string IdOf(script::VVObjectBase* p_self);

// The call sites' bodies: each records what ran in g_log.
void RecordEvent(script::VVObjectBase* p_self, script::VVObjectBase*);
void RecordPreCode(script::VVObjectBase* p_self, script::VVObjectBase*);
void RecordCode(script::VVObjectBase* p_self, script::VVObjectBase*);
void RecordRoomCode(script::VVObjectBase*, script::VVObjectBase*);
// Records, then asks for room g_goto_target.
void GotoRoom(script::VVObjectBase* p_self, script::VVObjectBase*);
// Records, then destroys instance g_victim.
void DestroyVictim(script::VVObjectBase* p_self, script::VVObjectBase*);
// Counts the game end script's runs in g_game_end_runs.
script::RValue& CountGameEnd(script::VVObjectBase*, script::VVObjectBase*, script::RValue& r_result, int,
                             script::RValue**);

// Code indices of the call sites.
enum : int32_t {
  kSiteEvent,
  kSitePreCode,
  kSiteCode,
  kSiteRoomCode,
  kSiteGoto,
  kSiteKill,
  kSiteGameEnd,
  kSiteCount
};

enum : int32_t { kPlain, kKeeper, kChild, kGoto, kKiller, kWall, kMover };

class RoomTest : public CollisionTest {
 protected:
  RoomTest();
  ~RoomTest() override;
  void SetUp() override;
  void TearDown() override;

  std::vector<std::optional<wad::ObjectDesc>> Objects() const;

  static wad::RoomInstanceDesc Placed(int32_t p_object, int32_t p_id, int32_t p_x = 0, int32_t p_y = 0);

  static std::vector<std::optional<wad::RoomDesc>> Rooms();

  // Builds the rooms into m_rooms_file and reads them; false when refused (the reason in
  // m_error).
  bool LoadRooms(const std::vector<std::optional<wad::RoomDesc>>& p_rooms, uint8_t p_version = 17);
  bool ReadRoomsFile(uint8_t p_version = 17);
  // The file offset of room p_index's record.
  uint32_t RecordOffset(size_t p_index) const;

  // The log since the last call.
  static std::vector<std::string> TakeLog();

  script::CallSite m_sites[kSiteCount];
  ::testing_support::TestLinkRecord m_link;
  wad::WadFile m_rooms_file;
  std::string m_error;
  int32_t m_box_sprite = -1;
};

}  // namespace world::testing_support
