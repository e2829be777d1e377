// The world fixture: its world made and ended around each test, objects loaded from a wad-built
// chunk, and instances spawned into its room.
#include "tests/world/World_Fixture.h"

#include "runner/world/Instance_Commands.h"

namespace world::testing_support {

WorldTest::WorldTest() = default;
WorldTest::~WorldTest() = default;

void WorldTest::SetUp() {
  RuntimeTest::SetUp();
  MakeWorld();
}

void WorldTest::TearDown() {
  EndWorld();
  RuntimeTest::TearDown();
}

void WorldTest::Renew() {
  EndWorld();
  RuntimeTest::TearDown();
  RuntimeTest::SetUp();
  MakeWorld();
}

bool WorldTest::LoadObjects(const std::vector<std::optional<wad::ObjectDesc>>& p_objects, uint8_t p_version) {
  wad::WadWriter writer(p_version);
  wad::AddObjects(writer, p_objects);
  m_file = writer.Finish();
  EXPECT_TRUE(m_file.Ok()) << m_file.error;
  const wad::ChunkPlace& chunk = m_file.chunks.front();
  platform::ByteReader file(m_file.bytes.data(), m_file.bytes.size());
  platform::ByteReader payload(m_file.bytes.data() + chunk.offset + 8, chunk.size);
  return ObjectChunkLoad(payload, file, p_version);
}

wad::ObjectDesc WorldTest::Named(const char* p_name, int32_t p_parent) {
  wad::ObjectDesc object;
  object.name = p_name;
  object.parent = p_parent;
  return object;
}

CInstance* WorldTest::Spawn(int32_t p_object, float p_x, float p_y) {
  const int32_t id = std::max(m_next_id, InstanceIdCounter() + 1);
  SetInstanceIdCounter(id);
  m_next_id = id + 1;
  auto* instance = new CInstance(p_x, p_y, id, p_object, true);
  instance->flags |= kInstanceCreateStarted;
  m_room.AddInstance(instance);
  script::AddGCRoot(instance->m_generation, instance);
  return instance;
}

void WorldTest::DestroyAndFree(CInstance* p_instance) {
  DestroyWithEvents(p_instance);
  m_room.RemoveDeletedInstances(false);
  script::GCCollectAll();
}

void WorldTest::MakeWorld() {
  m_world_owner.emplace();
  ObjectTableCreate();
  SetCurrentRoom(&m_room);
  InstallWorldServices();
}

void WorldTest::EndWorld() {
  SetCurrentRoom(nullptr);
  CRoom::ClearLayers(&m_room);  // its records go back to the world's pools
  m_room.DeleteInstances();
  ForgetInstancePrototype();
  script::GCReleaseRoots();
  script::GCCollectAll();
  DeleteAllInstances();
  m_world_owner.reset();
}

}  // namespace world::testing_support
