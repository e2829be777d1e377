// The station unlock nodes: at the node's level, and once its station exists, each sets its flag,
// starts the repair cutscene on that station, holds the tree screen's selection and saves, once;
// an action without a level, or a flag already set by a loaded save, does nothing; the alchemy
// station's unlock shows every flask counter of the player at all times; the unlocks' texts are
// empty but for the shellphone's. The hammock node makes the hammock available at every step at
// its level and reveals it once, with its music, its cutscene and the tree's view gliding to the
// node.

#include <gtest/gtest.h>

#include <string>

#include "tests/game/Game_Fixture.h"
#include "tests/game/Script_Table.h"
#include "tests/game/Skill_Rows.h"
#include "tests/game/Skill_Tree_Fixture.h"
#include "tests/world/Collision_Fixture.h"

namespace {

using namespace game::testing_support;
using tsl::Value;
namespace assets = game::assets;

constexpr double kSelectionHold = 30;
constexpr int kFlaskCurrency = 7;

// A node, the station it repairs, its flag, and the second flag it sets with it (or none).
struct UnlockRow {
  const char* node;
  int32_t station;
  const tsl::Variable* flag;
  const tsl::Variable* also;
};
const UnlockRow kUnlocks[] = {
    {"o_skill_alchemy_station", assets::o_alchemy_station, &v_alchemy_station_available, nullptr},
    {"o_skill_cellphone", assets::o_upgrade_area, &v_shellphone_unlocked, nullptr},
    {"o_skill_global_chest", assets::o_store_chest, &v_global_chest, nullptr},
    {"o_skill_jellyfish_transmutator", assets::o_jellyfish_transmutator, &v_jellyfish_transmutator_available,
     nullptr},
    {"o_skill_submarine_storage", assets::o_submarine_storage, &v_submarine_storage_available,
     &v_show_restart_button},
};

class StationUnlockTest : public GameTestOn<world::testing_support::CollisionTest> {
 protected:
  StationUnlockTest() { m_runner_variables = true; }
  void SetUp() override {
    GameTestOn::SetUp();
    while (AddSprite({}) < std::max(assets::s_player_bubble_overlay, assets::s_skill_mask)) {
    }
    LoadGame();
    StartGame();
    Frame();  // the start's save completes
    tsl::global[v_all_skills] = tsl::NewArray();
    m_player = Spawn(assets::o_turtle_player);
    ASSERT_TRUE(world::PerformEventSafe(m_player, m_player, world::EventKind::Create, 0));
    m_area = Spawn(assets::o_upgrade_area);
    for (const UnlockRow& row : kUnlocks) tsl::global[*row.flag] = false;
    tsl::global[v_show_restart_button] = false;
  }
  Value MakeNode(const char* p_name) {
    const Value id = f_instance_create_depth(0, 0, 0, ObjectIndex(p_name));
    return tsl::Holder{world::FindInstanceById(id.Int())}[v_skill];
  }
  // Only this struct is bought, at this level.
  static void Buy(const Value& p_skill, double p_level) {
    p_skill[v_level] = p_level;
    tsl::global[v_all_skills] = tsl::NewArray({p_skill});
  }
  void Rebuild() { ASSERT_TRUE(world::PerformEventSafe(m_player, m_player, world::EventKind::Step, 1)); }
  Value Player() const { return Value(double(m_player->id)); }
  static int32_t Count(int32_t p_object) { return f_instance_number(p_object).Int(); }
  static int32_t Saves() { return Global(v_async_packages).Length(); }
  world::CInstance* Station(int32_t p_object) {
    if (p_object == assets::o_upgrade_area) return m_area;
    return Spawn(p_object);
  }

  world::CInstance* m_player = nullptr;
  world::CInstance* m_area = nullptr;
};

TEST_F(StationUnlockTest, EachUnlockSetsItsFlagsStartsItsRepairHoldsTheTreeAndSavesOnce) {
  for (const UnlockRow& row : kUnlocks) {
    SCOPED_TRACE(row.node);
    for (const UnlockRow& other : kUnlocks) tsl::global[*other.flag] = false;
    tsl::global[v_show_restart_button] = false;
    tsl::Holder{m_area}[v_delay_skill_selected] = 0;
    const Value skill = MakeNode(row.node);
    const world::CInstance* station = Station(row.station);
    Buy(skill, 1);
    const int32_t directors = Count(assets::o_cutscene_setup);
    const int32_t saves = Saves();
    Rebuild();
    Rebuild();
    for (const UnlockRow& other : kUnlocks)
      EXPECT_EQ(bool(Value(tsl::global[*other.flag])), &other == &row) << "flag of " << other.node;
    EXPECT_EQ(bool(Value(tsl::global[v_show_restart_button])), row.also == &v_show_restart_button);
    ASSERT_EQ(Count(assets::o_cutscene_setup), directors + 1) << "one cutscene, however many steps";
    const tsl::Holder director{
        world::FindInstanceById(f_instance_find(assets::o_cutscene_setup, directors).Int())};
    EXPECT_EQ(Value(director[v_state]).Text(), "repair");
    EXPECT_EQ(Value(director[v_repair_id]).Real(), station->id);
    EXPECT_EQ(Value(tsl::Holder{m_area}[v_delay_skill_selected]).Real(), kSelectionHold);
    EXPECT_EQ(Saves(), saves + 1) << "saved once";
    EXPECT_FALSE(bool(Value(skill[v_start_cutscene])));
  }
}

TEST_F(StationUnlockTest, AnUnlockWithoutItsLevelOrWithItsFlagLoadedDoesNothing) {
  const struct {
    const char* what;
    bool loaded;       // the flag comes set from the save
    bool level_given;  // the action is called with the node's level
  } cases[] = {
      {"called without a level", false, false},
      {"flag loaded from the save", true, true},
  };
  for (const auto& c : cases) {
    for (const UnlockRow& row : kUnlocks) {
      SCOPED_TRACE(std::string(c.what) + " " + row.node);
      tsl::global[*row.flag] = c.loaded;
      tsl::global[v_show_restart_button] = false;
      tsl::Holder{m_area}[v_delay_skill_selected] = 0;
      const Value skill = MakeNode(row.node);
      Station(row.station);
      skill[v_level] = 1;
      const int32_t directors = Count(assets::o_cutscene_setup);
      const int32_t saves = Saves();
      if (c.level_given)
        skill[v_action](Player(), 1);
      else
        skill[v_action](Player());
      EXPECT_EQ(bool(Value(tsl::global[*row.flag])), c.loaded);
      EXPECT_FALSE(bool(Value(tsl::global[v_show_restart_button])));
      EXPECT_EQ(Count(assets::o_cutscene_setup), directors);
      EXPECT_EQ(Value(tsl::Holder{m_area}[v_delay_skill_selected]).Real(), 0);
      EXPECT_EQ(Saves(), saves);
      EXPECT_TRUE(bool(Value(skill[v_start_cutscene])));
    }
  }
}

TEST_F(StationUnlockTest, TheAlchemyUnlockShowsEveryFlaskCounterAtAllTimes) {
  // Two flask counters around one of scrap, all hidden.
  const int types[] = {kFlaskCurrency, 3, kFlaskCurrency};
  Value counters = tsl::NewArray();
  for (int type : types)
    f_array_push(counters, tsl::NewStruct({{v_type, type}, {v_show_at_all_times, false}, {v_lerp_in, 0.25}}));
  tsl::Holder player{m_player};
  player[v_collectables] = counters;
  player[v_collectables_n] = 3;
  const Value skill = MakeNode("o_skill_alchemy_station");
  Station(assets::o_alchemy_station);
  skill[v_action](Player(), 1);
  ASSERT_TRUE(bool(Value(tsl::global[v_alchemy_station_available])));
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const Value counter = counters[i];
    const bool flask = types[i] == kFlaskCurrency;
    EXPECT_EQ(bool(Value(counter[v_show_at_all_times])), flask);
    EXPECT_EQ(Value(counter[v_lerp_in]).Real(), flask ? 1.0 : 0.25);
    if (flask) {
      EXPECT_TRUE(script::IsKind(Value(counter[v_lerp_in]), script::ValueKind::Real));
    }
  }
}

// The five unlocks without a text describe themselves as "" in every mode, also one that is no
// mode; the shellphone's text is "" in modes 0 and 1 and nothing in any other but -1.
TEST_F(StationUnlockTest, TheUnlocksDescribeThemselvesEmptyAndTheShellphoneOnlyInItsModes) {
  const Value modes[] = {-1, 0, 1, 2, -2, "now"_s};
  for (const char* node : {"o_skill_alchemy_station", "o_skill_global_chest", "o_skill_hammock",
                           "o_skill_jellyfish_transmutator", "o_skill_submarine_storage"}) {
    const Value skill = MakeNode(node);
    for (const Value& mode : modes) {
      SCOPED_TRACE(testing::Message() << node << " " << Json(mode));
      const Value text = skill[v_get_variables_information](Player(), mode);
      ASSERT_FALSE(text.IsUndefined());
      EXPECT_EQ(text.Text(), "");
    }
  }
  const Value shellphone = MakeNode("o_skill_cellphone");
  for (const Value& mode : modes) {
    SCOPED_TRACE(Json(mode));
    const Value text = shellphone[v_get_variables_information](Player(), mode);
    if (mode == 0 || mode == 1) {
      ASSERT_FALSE(text.IsUndefined());
      EXPECT_EQ(text.Text(), "");
    } else if (mode != -1) {
      EXPECT_TRUE(text.IsUndefined());
    }
  }
}

// The hammock node at its level: available, and on the first call revealed (the first music,
// which the expedition no longer picks by itself, the hammock cutscene, the selection held, the
// cascade from its holder and the view gliding there, a save); later calls only make it
// available again.
using HammockRevealTest = SkillTreeTest;
TEST_F(HammockRevealTest, TheHammockIsRevealedOnceWithItsMusicCutsceneAndGlide) {
  // The hammock node as its own Create makes it; the root as the fixture's.
  world::CInstance* hammock =
      world::FindInstanceById(f_instance_create_depth(300, 100, 0, assets::o_skill_hammock).Int());
  world::CInstance* root = Node(assets::o_skill_agile_hands_01, 100, 100, 0, "[0]");
  Arrow(assets::o_skill_arrow_any, root, 0, 200);
  SetUpTree();
  world::CInstance* station = Station();
  LoadScriptTable();  // the music's constructor
  const Value skill = Var(hammock, v_skill);
  const int32_t id = Value(skill[v_id]).Int();
  const Value holder = Holder(station, id);
  tsl::global[v_hammock_available] = false;
  tsl::global[v_has_revealed_hammock] = false;
  tsl::global[v_auto_music_system] = true;
  tsl::global[v_current_music] = 5;
  tsl::Holder area{station};
  area[v_ui_xoffset] = 40;
  area[v_ui_yoffset] = -30;
  area[v_delay_skill_selected] = 0;
  const int32_t saves = Global(v_async_packages).Length();
  const Value player(double(m_player->id));
  skill[v_action](player, 0);
  EXPECT_FALSE(bool(Global(v_hammock_available))) << "not yet bought";
  skill[v_action](player, 1);
  EXPECT_TRUE(bool(Global(v_hammock_available)));
  EXPECT_TRUE(bool(Global(v_has_revealed_hammock)));
  EXPECT_FALSE(bool(Global(v_auto_music_system)));
  EXPECT_EQ(Global(v_current_music).Real(), 0);
  ASSERT_EQ(f_instance_number(assets::o_cutscene_setup).Real(), 1);
  const tsl::Holder director{world::FindInstanceById(f_instance_find(assets::o_cutscene_setup, 0).Int())};
  EXPECT_EQ(Value(director[v_state]).Text(), "hammock");
  EXPECT_EQ(Var(station, v_delay_skill_selected).Real(), 30);
  EXPECT_EQ(Var(station, v_ui_xoffset_increment).Real(), Value(holder[v_x]).Real() - 40);
  EXPECT_EQ(Var(station, v_ui_yoffset_increment).Real(), Value(holder[v_y]).Real() + 30);
  EXPECT_EQ(Var(station, v_ui_xoffset_increment_vel).Real(), 0.06);
  EXPECT_EQ(Global(v_async_packages).Length(), saves + 1) << "saved once";
  EXPECT_FALSE(bool(skill[v_start_cutscene]));
  tsl::global[v_hammock_available] = false;  // as a new run leaves it
  skill[v_action](player, 1);
  EXPECT_TRUE(bool(Global(v_hammock_available)));
  EXPECT_EQ(f_instance_number(assets::o_cutscene_setup).Real(), 1) << "revealed once";
  EXPECT_EQ(Global(v_async_packages).Length(), saves + 1);
}

}  // namespace
