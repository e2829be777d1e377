#pragma once
// The fixture of the hub stations' tests: the game started with a bare player standing at
// (100, 116), able to interact and use the stations, with no skills, an empty inventory of its own
// and a submarine inventory of four stacks; the store inventories made as needed; a view over the
// hub's first screen; the flight of a handed-over jellyfish played to its landing.
//
// Threads: the test's own.

#include <memory>
#include <optional>
#include <vector>

#include "runner/sprite/Sprite.h"
#include "tests/gal/Gal_Fixture.h"
#include "tests/game/Builtin_Names.h"
#include "tests/game/Game_Fixture.h"

namespace game::testing_support {

inline constexpr int32_t kStationSpriteSide = 32;

class StationTest : public GameTest {
 protected:
  StationTest();
  ~StationTest() override;
  void SetUp() override;
  void TearDown() override;

  // A new inventory holding the stacks given as {id, type, quantity}, all shown.
  static tsl::Value Make(const char* p_name, int p_slots, int p_capacity,
                         std::vector<std::vector<int>> p_stacks = {});
  static tsl::Value Slot(const tsl::Value& p_inventory, int p_index);
  static world::CInstance* Create(int32_t p_object, double p_x, double p_y);
  void Hold(bool p_held);
  // The steps (counted from 1) of p_steps on which p_step made the method count a call.
  template <typename StepFunction>
  static std::vector<int> CallSteps(world::CInstance* p_counter, int p_steps, StepFunction&& p_step) {
    std::vector<int> at;
    for (int step = 1; step <= p_steps; ++step) {
      const double before = tsl::Value(tsl::Holder{p_counter}[t_calls]).Real();
      p_step();
      if (tsl::Value(tsl::Holder{p_counter}[t_calls]).Real() > before) at.push_back(step);
    }
    return at;
  }
  // Steps a flying jellyfish (with the motion the runner applies after each Step) until it has
  // landed, at most p_steps times; whether it landed.
  static bool Land(const tsl::Value& p_flying, int p_steps = 400);
  // The flying jellyfish now in the room (the last one launched), or -1.
  static tsl::Value Flying();
  // The differences between consecutive steps.
  static std::vector<int> Gaps(const std::vector<int>& p_steps);

  std::unique_ptr<gal_test::Renderer> m_renderer;
  wad::WadFile m_particles;
  wad::WadFile m_shaders;
  world::CInstance* m_player = nullptr;
  std::optional<layer::Particles> m_particle_owner;  // made in set-up, freed in tear-down
};

}  // namespace game::testing_support
