// The room fixture: its recording call sites, objects and rooms, read into the room table around
// each test.
#include "tests/world/Room_Fixture.h"

namespace world::testing_support {

std::string IdOf(script::VVObjectBase* p_self) {
  return std::to_string(static_cast<CInstance*>(p_self)->id);
}

// The type and number come from the event being run, so the one call site kSiteEvent serves every
// recorded event: an Animation End of instance 100003 is logged as "E7.7#100003".
void RecordEvent(script::VVObjectBase* p_self, script::VVObjectBase*) {
  g_log.push_back("E" + std::to_string(EventType()) + "." + std::to_string(EventNumber()) + "#" +
                  IdOf(p_self));
}
void RecordPreCode(script::VVObjectBase* p_self, script::VVObjectBase*) {
  g_log.push_back("pre#" + IdOf(p_self));
}
void RecordCode(script::VVObjectBase* p_self, script::VVObjectBase*) {
  g_log.push_back("code#" + IdOf(p_self));
}
void RecordRoomCode(script::VVObjectBase*, script::VVObjectBase*) {
  g_log.push_back("room:" + std::to_string(EventType()));
}
// The entry is logged before the request. g_goto_target is read when the event runs, so a test can
// set it at any time up to then.
void GotoRoom(script::VVObjectBase* p_self, script::VVObjectBase*) {
  g_log.push_back("goto#" + IdOf(p_self));
  RoomGoto(g_goto_target);
}
// Logging first puts "kill#100007" ahead of whatever the victim's own Destroy event logs, such as
// "E1.0#100008".
void DestroyVictim(script::VVObjectBase* p_self, script::VVObjectBase*) {
  g_log.push_back("kill#" + IdOf(p_self));
  DestroyWithEvents(FindInstanceById(g_victim));
}
// This has the signature of a script function, not of an event, so its call site holds it in the
// function field and leaves the event field null. The result is handed back as it came.
script::RValue& CountGameEnd(script::VVObjectBase*, script::VVObjectBase*, script::RValue& r_result, int,
                             script::RValue**) {
  ++g_game_end_runs;
  return r_result;
}

RoomTest::RoomTest() = default;
RoomTest::~RoomTest() = default;

void RoomTest::SetUp() {
  CollisionTest::SetUp();
  // These globals outlive the fixture object, so without the reset one test's log and targets
  // would reach the next.
  g_log.clear();
  g_goto_target = 1;
  g_victim = 0;
  g_game_end_runs = 0;
  // The index of each row is the code index that Objects() and Rooms() write into their
  // descriptors, so rows and enum have to stay in step.
  m_sites[kSiteEvent] = {"tsl_event", nullptr, RecordEvent, nullptr};
  m_sites[kSitePreCode] = {"tsl_pre", nullptr, RecordPreCode, nullptr};
  m_sites[kSiteCode] = {"tsl_code", nullptr, RecordCode, nullptr};
  m_sites[kSiteRoomCode] = {"tsl_room", nullptr, RecordRoomCode, nullptr};
  m_sites[kSiteGoto] = {"tsl_goto", nullptr, GotoRoom, nullptr};
  m_sites[kSiteKill] = {"tsl_kill", nullptr, DestroyVictim, nullptr};
  m_sites[kSiteGameEnd] = {"tsl_GlobalScript_end", CountGameEnd, nullptr, nullptr};
  m_link.Install(m_sites);
  // While a room change is pending, creation events, Game Start and Room Start are refused, so one
  // left over would silence the next test's rooms.
  script::GetRunState().pending_room_change = script::kNoRoomChange;
  InitGameStateVariables();
  // The sprite has to exist before Objects() is called, which copies its index into o_wall and
  // o_mover; they would otherwise carry -1.
  m_box_sprite = AddSprite({});
  ASSERT_TRUE(LoadObjects(Objects()));
  RoomModuleInit();
  ASSERT_TRUE(LoadRooms(Rooms()));
  // Rooms 3 and 4 stay outside the order, so tests start them by index.
  const int32_t order[] = {0, 1, 2};
  RoomOrderSet(order);
  // The counter starts above the placed ids, 100001 to 100008, so instances made by a test don't
  // share an id with a placed one.
  SetInstanceIdCounter(100100);
  SetCurrentRoom(&m_room);  // commands act on the fixture's room until a room is started
}

// m_room is the fixture's own room, so its instances are deleted apart from the room module's. The
// code table goes last, which keeps the call sites in place while instances are taken out.
void RoomTest::TearDown() {
  RoomModuleFree();
  m_room.DeleteInstances();
  FreeGameStateVariables();
  script::GetRunState().pending_room_change = script::kNoRoomChange;
  CollisionTest::TearDown();
  script::CodeTableFree();
}

// A descriptor's position in the returned list is its object index, so the order must match the
// enum kPlain to kMover.
std::vector<std::optional<wad::ObjectDesc>> RoomTest::Objects() const {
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
  // The recorded Other 2 is Game Start: "E7.2#100005" in the log would show that it ran in spite
  // of the pending change.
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

wad::RoomInstanceDesc RoomTest::Placed(int32_t p_object, int32_t p_id, int32_t p_x, int32_t p_y) {
  wad::RoomInstanceDesc instance;
  instance.object = p_object;
  instance.id = p_id;
  instance.x = p_x;
  instance.y = p_y;
  return instance;
}

// A room's index is its position in the returned list. In rm_goto and rm_kill the acting instance
// comes first in the creation order, so that its Create runs before the plain instance's turn.
std::vector<std::optional<wad::RoomDesc>> RoomTest::Rooms() {
  wad::RoomDesc first;
  first.name = "rm_first";
  wad::RoomInstanceDesc coded = Placed(kPlain, 100001, 10, 20);
  coded.creation_code = kSiteCode;
  coded.pre_create_code = kSitePreCode;
  first.instances = {coded, Placed(kKeeper, 100002)};
  // This is the reverse of the instance list, so the log tells which of the two orders creation
  // followed.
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

bool RoomTest::LoadRooms(const std::vector<std::optional<wad::RoomDesc>>& p_rooms, uint8_t p_version) {
  wad::WadWriter writer(p_version);
  wad::AddRooms(writer, p_rooms);
  // The built file stays in a member so that ReadRoomsFile can read it again and RecordOffset can
  // look into it.
  m_rooms_file = writer.Finish();
  EXPECT_TRUE(m_rooms_file.Ok()) << m_rooms_file.error;
  return ReadRoomsFile(p_version);
}

bool RoomTest::ReadRoomsFile(uint8_t p_version) {
  const wad::ChunkPlace& chunk = m_rooms_file.chunks.front();
  platform::ByteReader file(m_rooms_file.bytes.data(), m_rooms_file.bytes.size());
  // The payload starts 8 bytes into the chunk, while the other reader spans the whole file.
  platform::ByteReader payload(m_rooms_file.bytes.data() + chunk.offset + 8, chunk.size);
  m_error.clear();
  return RoomChunkRead(payload, file, p_version, true, &m_error);
}

uint32_t RoomTest::RecordOffset(size_t p_index) const {
  platform::ByteReader file(m_rooms_file.bytes.data(), m_rooms_file.bytes.size());
  // The table of record offsets starts 12 bytes into the chunk with 4 bytes an entry, so room 2's
  // entry is at chunk offset + 20.
  return file.U32At(m_rooms_file.chunks.front().offset + 12 + 4 * p_index);
}

std::vector<std::string> RoomTest::TakeLog() {
  std::vector<std::string> log;
  // The swap leaves g_log empty, so a test can also call this just to discard what ran so far.
  log.swap(g_log);
  return log;
}

}  // namespace world::testing_support
