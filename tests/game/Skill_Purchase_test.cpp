// Every node of the catalogue bought at the upgrade station: the whole tree made from its node
// objects, the station's holders over it, and each node's first level bought through the screen's
// buy action with the currency it costs; the level is paid for and the player's rebuilt totals
// carry the stat the node changes.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "game/objects/skills/Skill_Nodes.h"
#include "tests/game/Script_Table.h"
#include "tests/game/Skill_Rows.h"
#include "tests/game/Skill_Tree_Fixture.h"

namespace {

using namespace game::testing_support;
using SkillNode = game::skills::Node;
using tsl::Value;
namespace assets = game::assets;

constinit tsl::Function t_instance_activate_object{"instance_activate_object"};

constexpr int8_t kFreeCurrency = 0;  // the currency that counts as always enough (no counter)
constexpr double kPlenty = 1e18;     // of every currency, above the dearest price (1e16)

// The biodiversity nodes raise the jellyfish frequency only in their own biome, so each is bought
// there.
struct OwnBiome {
  std::string_view node;
  int32_t biome;
};
constexpr OwnBiome kOwnBiomes[] = {{"o_skill_biodiversity_shallows", 0},
                                   {"o_skill_biodiversity_glacial", 1},
                                   {"o_skill_biodiversity_swamp", 2},
                                   {"o_skill_biodiversity_magma", 3}};

// What the first level of each node with an action of its own does to the stat its row names: the
// stat grows by an amount, or becomes a value (a raised flag becomes 1).
struct OwnEffect {
  std::string_view node;
  bool grows;
  double amount;
};
constexpr OwnEffect kOwnEffects[] = {
    {"o_skill_biodiversity_shallows", true, 0.25},
    {"o_skill_biodiversity_glacial", true, 0.25},
    {"o_skill_biodiversity_swamp", true, 0.3},
    {"o_skill_biodiversity_magma", true, 0.25},
    {"o_skill_transmutator_golden", false, 2},
    {"o_skill_submarine_recover", true, 200},
    {"o_skill_submarine_recover_all", true, 50},
    {"o_skill_alchemy_station", false, 1},
    {"o_skill_jellyfish_transmutator", false, 1},
    {"o_skill_submarine_storage", false, 1},
    {"o_skill_global_chest", false, 1},
    {"o_skill_cellphone", false, 1},
    {"o_skill_hammock", false, 1},
};

class SkillPurchaseTest : public SkillTreeTest {
 protected:
  void SetUp() override {
    SkillTreeTest::SetUp();
    LoadScriptTable();  // the hammock's music is made with a constructor
    ASSERT_TRUE(tsl::ResolveNames({}, {&t_instance_activate_object}).empty());
    ASSERT_TRUE(world::PerformEventSafe(m_player, m_player, world::EventKind::Create, 0));
  }
  // The player's totals rebuilt from the bought levels (its Begin Step).
  void Rebuild() {
    t_instance_activate_object(assets::par_player);
    ASSERT_TRUE(world::PerformEventSafe(m_player, m_player, world::EventKind::Step, 1));
  }
  Value Read(const SkillNode& p_node) { return SkillStat(p_node, Value(double(m_player->id))); }
  static Value CurrencyOf(const Value& p_skill) {
    return f_variable_global_get(Value(tsl::global[v_all_collectables_info][p_skill[v_currency]][v_name]));
  }
};

TEST_F(SkillPurchaseTest, EveryNodesFirstLevel_BoughtAtTheStation_IsPaidForAndChangesItsStat) {
  const std::vector<const SkillNode*> nodes = SkillRows();
  for (const SkillNode* node : nodes)
    ASSERT_GE(f_instance_create_depth(node->col * 64, node->row * 64, 0, ObjectIndex(node->name)).Int(), 0);
  // The stations that the unlock nodes repair, which wait for their station to be there.
  for (int32_t station : {assets::o_alchemy_station, assets::o_jellyfish_transmutator,
                          assets::o_submarine_storage, assets::o_store_chest})
    ASSERT_GE(f_instance_create_depth(0, 0, 0, station).Int(), 0);
  SetUpTree();
  const Value skills = tsl::global[v_all_skills];
  ASSERT_EQ(skills.Length(), int32_t(nodes.size()));
  for (int32_t i = kFreeCurrency + 1; i < Value(tsl::global[v_all_collectables_info]).Length(); ++i)
    f_variable_global_set(Value(tsl::global[v_all_collectables_info][i][v_name]), kPlenty);
  world::CInstance* station = Station();
  tsl::Holder self{station};
  StepStation(station);  // every holder's price and means
  tsl::global[v_skill_tree_ui] = true;

  for (int32_t index = 0; index < skills.Length(); ++index) {
    const Value skill = skills[index];
    const std::string name = Value(skill[v_name]).Text();
    SCOPED_TRACE(name);
    const SkillNode* node = game::skills::FindNode(name);
    ASSERT_NE(node, nullptr);
    for (const OwnBiome& own : kOwnBiomes)
      if (own.node == name) tsl::global[v_ocean_biome] = own.biome;
    Rebuild();
    const Value before = Read(*node);
    const bool free = node->currency == kFreeCurrency;
    const double coins = free ? 0 : CurrencyOf(skill).Real();
    const double levels = Value(tsl::global[v_total_skill_levels_upgraded]).Real();
    const Value holder = Holder(station, index);
    Call(station, v_skill_select, holder);
    tsl::Holder{m_input}[v_enter_pressed] = true;
    game::skills::BuyOrRefund(self, holder);
    ASSERT_EQ(Value(skill[v_level]).Real(), 1) << "bought";
    EXPECT_EQ(f_variable_struct_get(tsl::global[v_skills_saved], skill[v_name]).Real(), 1) << "saved";
    EXPECT_EQ(Value(tsl::global[v_total_skill_levels_upgraded]).Real(), levels + 1) << "counted";
    if (!free) {
      EXPECT_EQ(CurrencyOf(skill).Real(), coins - node->prices.each[0]) << "paid in its currency";
    }
    Rebuild();
    const Value after = Read(*node);
    ExpectFirstLevelEffect(*node, before, after);
    if (node->kind == game::skills::Kind::OwnAction) {
      const OwnEffect* own = nullptr;
      for (const OwnEffect& effect : kOwnEffects)
        if (effect.node == name) own = &effect;
      ASSERT_NE(own, nullptr) << "no expected effect for this node's own action";
      EXPECT_NEAR(after.Real(), (own->grows ? before.Real() : 0) + own->amount, 1e-9)
          << "by the amount it gives";
    }
    // Back to no level, so that each node is measured alone.
    skill[v_level] = 0;
  }
}

}  // namespace
