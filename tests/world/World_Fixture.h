#pragma once
// Objects and instances for world tests: a fresh world per test (made at set-up, destroyed at
// tear-down) with the sprites' owner beside it, an object table built from a wad-built "OBJT"
// chunk, a current room, and instances that the room holds, on top of the script runtime fixture.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "runner/platform/Platform.h"
#include "runner/script/Script.h"
#include "runner/sprite/Sprite.h"
#include "runner/world/Instance_Class.h"
#include "runner/world/Instance_Iterator.h"
#include "runner/world/Object_Class.h"
#include "runner/world/Room_Main.h"
#include "runner/world/Room_Table.h"
#include "runner/world/World_Owner.h"
#include "tests/support/Runtime_Fixture.h"
#include "tools/wad/Wad_Assets.h"

namespace world::testing_support {

class WorldTest : public script::testing_support::RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    MakeWorld();
  }
  void TearDown() override {
    EndWorld();
    RuntimeTest::TearDown();
  }

  // A fresh runtime and world in the middle of a test, as the next test gets them.
  void Renew() {
    EndWorld();
    RuntimeTest::TearDown();
    RuntimeTest::SetUp();
    MakeWorld();
  }

  // Loads the objects into the table; false when the chunk is refused.
  bool LoadObjects(const std::vector<std::optional<wad::ObjectDesc>>& p_objects, uint8_t p_version = 17) {
    wad::WadWriter writer(p_version);
    wad::AddObjects(writer, p_objects);
    m_file = writer.Finish();
    EXPECT_TRUE(m_file.Ok()) << m_file.error;
    const wad::ChunkPlace& chunk = m_file.chunks.front();
    platform::ByteReader file(m_file.bytes.data(), m_file.bytes.size());
    platform::ByteReader payload(m_file.bytes.data() + chunk.offset + 8, chunk.size);
    return ObjectChunkLoad(payload, file, p_version);
  }

  static wad::ObjectDesc Named(const char* p_name, int32_t p_parent = -1) {
    wad::ObjectDesc object;
    object.name = p_name;
    object.parent = p_parent;
    return object;
  }

  // A new instance in the room, its Create event started. Its id is past every id the world has
  // given, so that instances the code under test makes never take the same id.
  CInstance* Spawn(int32_t p_object, float p_x = 0, float p_y = 0) {
    const int32_t id = std::max(m_next_id, InstanceIdCounter() + 1);
    SetInstanceIdCounter(id);
    m_next_id = id + 1;
    auto* instance = new CInstance(p_x, p_y, id, p_object, true);
    instance->flags |= kInstanceCreateStarted;
    m_room.AddInstance(instance);
    script::AddGCRoot(instance->m_generation, instance);
    return instance;
  }

  CRoom m_room;
  wad::WadFile m_file;

 private:
  void MakeWorld() {
    m_world_owner.emplace();
    ObjectTableCreate();
    SetCurrentRoom(&m_room);
    InstallWorldServices();
  }
  // As the runner's shut-down: the instances go to the collector while their world is there,
  // then the world goes.
  void EndWorld() {
    SetCurrentRoom(nullptr);
    CRoom::ClearLayers(&m_room);  // its records go back to the world's pools
    m_room.DeleteInstances();
    ForgetInstancePrototype();
    script::GCReleaseRoots();
    script::GCCollectAll();
    DeleteAllInstances();
    m_world_owner.reset();
  }

  sprite::SpriteSystem m_sprites;  // made before set-up, freed after the world and the runtime
  int32_t m_next_id = 100001;
  std::optional<world::World> m_world_owner;  // made in set-up, freed in tear-down
};

}  // namespace world::testing_support
