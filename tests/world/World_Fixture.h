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
#include "runner/world/Object_Class.h"
#include "runner/world/Room_Main.h"
#include "runner/world/Room_Table.h"
#include "runner/world/World_Owner.h"
#include "tests/support/Runtime_Fixture.h"
#include "tools/wad/Wad_Assets.h"

namespace world::testing_support {

class WorldTest : public script::testing_support::RuntimeTest {
 protected:
  WorldTest();
  ~WorldTest() override;
  void SetUp() override;
  void TearDown() override;

  // A fresh runtime and world in the middle of a test, as the next test gets them.
  void Renew();

  // Loads the objects into the table; false when the chunk is refused.
  bool LoadObjects(const std::vector<std::optional<wad::ObjectDesc>>& p_objects, uint8_t p_version = 17);

  static wad::ObjectDesc Named(const char* p_name, int32_t p_parent = -1);

  // A new instance in the room, its Create event started. Its id is past every id the world has
  // given, so that instances the code under test makes never take the same id.
  CInstance* Spawn(int32_t p_object, float p_x = 0, float p_y = 0);
  // Destroys the instance with its events, drops it from the room at the step's purge and lets a
  // collection free it: p_instance is gone afterwards.
  void DestroyAndFree(CInstance* p_instance);

  CRoom m_room;
  wad::WadFile m_file;

 private:
  void MakeWorld();
  // As the runner's shut-down: the instances go to the collector while their world is there,
  // then the world goes.
  void EndWorld();

  sprite::SpriteSystem m_sprites;  // made before set-up, freed after the world and the runtime
  int32_t m_next_id = 100001;
  std::optional<world::World> m_world_owner;  // made in set-up, freed in tear-down
};

}  // namespace world::testing_support
