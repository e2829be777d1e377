#pragma once
// The island inhabitants' fixture: the hub's room with its level manager, whose turtles' areas are
// replaced by the test's ground strips (one at the ground line by default), a player standing far
// off, the turtles' and houses' sprites with their frame counts (32 x 32 about their centre), the
// audio engine's silent device, and helpers that make turtles and houses, step them frame by
// frame in instance order, and tell which sounds a frame started.

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "runner/sprite/Sprite.h"
#include "runner/world/World.h"
#include "tests/game/Level_Setup_Fixture.h"
#include "tests/game/Silent_Audio.h"

namespace game::testing_support {

inline constinit tsl::Function t_npc_audio_is_playing{"audio_is_playing"};
inline constinit tsl::Function t_npc_audio_stop_all{"audio_stop_all"};

class NpcTest : public LevelSetupTest {
 protected:
  static constexpr double kGround = 200;
  static constexpr double kFarAway = 5000;

  void SetUp() override {
    LevelSetupTest::SetUp();
    m_audio.emplace();
    ASSERT_TRUE(tsl::ResolveNames({}, {&t_npc_audio_is_playing, &t_npc_audio_stop_all}).empty());
    std::span<const assets::Asset> sprites = assets::Sprites();
    for (size_t index = 0; index < sprites.size(); ++index) {
      if (!std::string_view(sprites[index].name).starts_with("s_npc_")) continue;
      sprite::CSprite* sprite = sprite::FindSpriteByIndex(int32_t(index));
      ASSERT_NE(sprite, nullptr) << sprites[index].name;
      sprite->frame_count = sprites[index].frames;
      sprite->x_origin = sprite->y_origin = kLevelSpriteSide / 2;
    }
    m_manager = MakeManager(5, true);
    SetAreas({{0, kGround, 600, kGround}});
    tsl::global[v_all_collisions] = tsl::NewArray({assets::par_block});
    tsl::global[v_skill_tree_ui] = false;
    tsl::global[v_skill_tree_disable_draw] = false;
    // The player the manager made, or one of the fixture's: the turtles read the first.
    if (f_instance_number(assets::par_player).Real() > 0)
      m_player = world::FindInstanceById(f_instance_find(assets::par_player, 0).Int());
    else
      m_player = Spawn(assets::par_player);
    PlacePlayer(kFarAway);
  }
  void TearDown() override {
    LevelSetupTest::TearDown();
    m_audio.reset();
  }

  // The turtles' walking strips, each {left, top, right, bottom}.
  void SetAreas(std::vector<std::vector<double>> p_areas) {
    tsl::Value areas = tsl::NewArray();
    for (const std::vector<double>& area : p_areas)
      f_array_push(areas, tsl::NewArray({area[0], area[1], area[2], area[3]}));
    tsl::Holder{m_manager}[v_npc_areas] = areas;
  }
  static tsl::Value Make(int32_t p_object, double p_x, double p_y = kGround) {
    return f_instance_create_depth(p_x, p_y, 0, p_object);
  }
  void PlacePlayer(double p_x, double p_y = kGround) {
    tsl::Holder player(m_player);
    player[v_x] = p_x;
    player[v_y] = p_y;
  }
  // One frame: the Step of every turtle and house, in instance order (those made during the
  // frame wait for the next).
  static void Frame() {
    std::vector<int32_t> ids;
    for (int32_t object : {assets::par_npc_house, assets::par_npc})
      for (tsl::Value i = 0; i < f_instance_number(object); ++i)
        ids.push_back(f_instance_find(object, i).Int());
    for (int32_t id : ids) {
      if (!bool(f_instance_exists(id))) continue;  // destroyed earlier in the frame
      world::CInstance* instance = world::FindInstanceById(id);
      ASSERT_TRUE(world::PerformEventSafe(instance, instance, world::EventKind::Step, 0));
    }
  }
  // The sounds among p_sounds that one frame started.
  static std::set<int32_t> FrameSounds(std::initializer_list<int32_t> p_sounds) {
    t_npc_audio_stop_all();
    Frame();
    std::set<int32_t> started;
    for (int32_t sound : p_sounds)
      if (bool(t_npc_audio_is_playing(sound))) started.insert(sound);
    return started;
  }

  std::optional<SilentAudio> m_audio;
  world::CInstance* m_manager = nullptr;
  world::CInstance* m_player = nullptr;
};

}  // namespace game::testing_support
