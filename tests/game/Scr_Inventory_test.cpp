// The jellyfish inventories (scr_inventory): the registry and its slots copied from one template,
// adding (matching stacks first, then empty slots, never past the capacity), moving a slot into
// another inventory, picking the slot that gives next, removing, the sort by species and rarity,
// the saved form written with the progress and read back, and the step that grows the slots and
// reveals their counts, the added slots entering one after another.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/game/Game_Fixture.h"
#include "tests/game/Particle_Assets.h"

namespace {

using namespace game::testing_support;
using tsl::Value;

// The texts the running test's message boxes showed.
std::vector<std::string> g_messages;
void RecordMessage(script::RValue& r_result, script::VVObjectBase*, script::VVObjectBase*, int,
                   script::RValue* p_args) {
  g_messages.emplace_back(script::ArgumentToString(p_args, 0));
  script::RValueInitUndefined(&r_result);
}

class InventoryTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    // Empty particle-system assets up to the slot burst's, so an emptied slot can burst.
    m_particle_owner.emplace();
    layer::InstallRoomParticles();
    m_particles = LoadParticleSystems(EmptyParticleSystems(game::assets::ps_slot_burst + 1));
    LoadGame();
    StartGame();
  }
  // The particle systems go while their room is there.
  void TearDown() override {
    layer::RemoveRoomParticles();
    m_particle_owner.reset();
    GameTest::TearDown();
  }
  // A new inventory of p_slots slots of capacity p_capacity holding the stacks given as
  // {id, type, quantity} (-1 ids empty), all shown.
  Value Make(const char* p_name, int p_slots, int p_capacity, std::vector<std::vector<int>> p_stacks = {}) {
    const Value inventory = Run(tsl_Script_inventory_create, Value(p_name), p_slots, p_capacity);
    for (size_t i = 0; i < p_stacks.size(); ++i) {
      if (p_stacks[i][0] == -1) continue;
      const Value slot = Slot(inventory, int(i));
      slot[v_jellyfish][v_id] = p_stacks[i][0];
      slot[v_jellyfish][v_type] = p_stacks[i][1];
      slot[v_jellyfish][v_quantity] = p_stacks[i][2];
      slot[v_text_quantity] = p_stacks[i][2];
      slot[v_show_quantity] = p_stacks[i][2];
    }
    return inventory;
  }
  static Value Slot(const Value& p_inventory, int p_index) { return Value(p_inventory[v_slots]).At(p_index); }
  // Each slot in use as "id/type/quantity".
  static std::vector<std::string> Stacks(const Value& p_inventory) {
    std::vector<std::string> stacks;
    for (int i = 0; i < p_inventory[v_slot_number].Get().Int(); ++i) {
      const Value stack = Slot(p_inventory, i)[v_jellyfish];
      stacks.push_back(std::to_string(stack[v_id].Get().Int()) + "/" +
                       std::to_string(stack[v_type].Get().Int()) + "/" +
                       std::to_string(stack[v_quantity].Get().Int()));
    }
    return stacks;
  }
  wad::WadFile m_particles;

  // A change list as "slot index:taken", the slots found by identity in the inventory.
  static std::vector<std::string> Changes(const Value& p_inventory, const Value& p_changes) {
    std::vector<std::string> changes;
    for (int32_t i = 0; i < p_changes.Length(); ++i) {
      int index = -1;
      for (int j = 0; j < Value(p_inventory[v_slots]).Length(); ++j)
        if (Slot(p_inventory, j) == p_changes.At(i).At(0)) index = j;
      changes.push_back(std::to_string(index) + ":" + std::to_string(p_changes.At(i).At(1).Int()));
    }
    return changes;
  }
  std::optional<layer::Particles> m_particle_owner;  // made in set-up, freed in tear-down
};

TEST_F(InventoryTest, ANameGivesBackItsInventorySortedAndEverySlotIsItsOwnCopyOfTheTemplate) {
  const Value inventory = Make("player_inventory", 3, 4, {{2, 0, 1}, {0, 1, 2}, {2, 0, 3}});
  EXPECT_EQ(Value(inventory[v_slots]).Length(), 3);
  EXPECT_TRUE(inventory[v_bg_sprite] == Value(game::assets::s_inventory_bg));
  inventory[v_bg_sprite] = game::assets::s_logo;
  const Value again = Run(tsl_Script_inventory_create, "player_inventory"_s, 9, 9);
  EXPECT_TRUE(again == inventory) << "the same struct";
  EXPECT_EQ(again[v_slot_number].Get().Real(), 3) << "its sizes stay";
  EXPECT_EQ(Stacks(again), (std::vector<std::string>{"2/0/4", "0/1/2", "-1/-1/0"})) << "sorted";
  EXPECT_TRUE(again[v_bg_sprite] == Value(game::assets::s_logo)) << "a sprite the owner set stays";
  Slot(again, 2)[v_xscl] = 3;
  EXPECT_EQ(Global(v_inventory_slot_template)[v_xscl].Get().Real(), 1);
  EXPECT_EQ(Slot(again, 2)[v_jellyfish][v_name].Get().Text(), "");
}

TEST_F(InventoryTest, AddingTopsUpMatchingStacksThenFillsEmptySlotsUpToTheCapacity) {
  const struct {
    std::vector<std::vector<int>> slots;
    int quantity;
    std::vector<std::string> changes;  // empty: -1
    std::vector<std::string> after;
  } cases[] = {
      {{{2, 0, 3}, {-1}}, 6, {"0:1", "1:4"}, {"2/0/4", "2/0/4"}},
      {{{2, 0, 3}, {-1}, {2, 0, 4}, {-1}}, 6, {"0:1", "1:4", "3:1"}, {"2/0/4", "2/0/4", "2/0/4", "2/0/1"}},
      {{{1, 0, 4}, {2, 0, 4}}, 1, {}, {"1/0/4", "2/0/4"}},
      {{{-1}}, 0, {}, {"-1/-1/0"}},
  };
  int n = 0;
  for (const auto& c : cases) {
    const Value inventory = Make(("add_" + std::to_string(n++)).c_str(), int(c.slots.size()), 4, c.slots);
    const Value changes = Run(tsl_Script_inventory_add, inventory, 2, 0, c.quantity);
    if (c.changes.empty()) {
      EXPECT_EQ(changes.Real(), -1) << n;
    } else {
      EXPECT_EQ(Changes(inventory, changes), c.changes) << n;
    }
    EXPECT_EQ(Stacks(inventory), c.after) << n;
  }
  const Value first = Make("named", 2, 4, {{2, 0, 3}, {-1}});
  Run(tsl_Script_inventory_add, first, 2, 0, 6);
  EXPECT_EQ(Slot(first, 1)[v_jellyfish][v_name].Get().Text(),
            Value(Global(v_jellyfishes_info).At(2)[v_name]).Text())
      << "a new stack takes the species' record";
  EXPECT_EQ(Slot(first, 1)[v_show_quantity].Get().Real(), 0) << "adding shows nothing";
}

TEST_F(InventoryTest, CanAddAsksForRoomForOne) {
  EXPECT_TRUE(bool(Run(tsl_Script_inventory_can_add, Make("a", 1, 4, {{2, 0, 3}}), 2, 0)));
  EXPECT_FALSE(bool(Run(tsl_Script_inventory_can_add, Make("b", 1, 4, {{2, 0, 4}}), 2, 0)));
  EXPECT_FALSE(bool(Run(tsl_Script_inventory_can_add, Make("c", 1, 4, {{2, 1, 1}}), 2, 0)));
}

// The debugging dump lists every slot of the array, those past the slots in use too, with its
// stack and the stack's true, target and shown counts; a title stands above them, three line
// breaks apart.
TEST_F(InventoryTest, TheDebuggingDump_ListsEverySlotOfTheArrayUnderItsTitle) {
  script::ReplaceBuiltinFunction("show_message", RecordMessage);
  g_messages.clear();
  const Value inventory = Make("dumped", 3, 4, {{3, 1, 2}, {-1}, {0, 2, 4}});
  inventory[v_slot_number] = 2;
  Slot(inventory, 0)[v_text_quantity] = 1;
  Slot(inventory, 0)[v_show_quantity] = 0;
  Run(tsl_Script_inventory_show, inventory, "Held"_s);
  Run(tsl_Script_inventory_show, inventory);
  ASSERT_EQ(g_messages.size(), 2u);
  const std::string slots =
      "Slot Index: 0, Jelly ID: 3, Jelly Type: 1, Jelly Quantities: R2T1S0\n"
      "Slot Index: 1, Jelly ID: -1, Jelly Type: -1, Jelly Quantities: R0T0S0\n"
      "Slot Index: 2, Jelly ID: 0, Jelly Type: 2, Jelly Quantities: R4T4S4\n";
  EXPECT_EQ(g_messages[0], "Held\n\n\n" + slots);
  EXPECT_EQ(g_messages[1], slots) << "without a title, no breaks above";
}

TEST_F(InventoryTest, ATransferMovesWhatFitsAndTheReceiversCountUp) {
  const Value from = Make("from", 1, 9, {{3, 1, 5}});
  const Value to = Make("to", 2, 4, {{3, 1, 1}, {0, 0, 4}});
  EXPECT_EQ(Run(tsl_Script_inventory_slot_transfer, Slot(from, 0), to).Real(), 3);
  EXPECT_EQ(Stacks(from), (std::vector<std::string>{"3/1/2"}));
  EXPECT_EQ(Slot(from, 0)[v_show_quantity].Get().Real(), 2) << "the source shows its count at once";
  EXPECT_EQ(Slot(from, 0)[v_xscl].Get().Real(), 1.2);
  EXPECT_EQ(Slot(from, 0)[v_part].Get().Real(), -1) << "no burst while jellyfish are left";
  EXPECT_EQ(Stacks(to), (std::vector<std::string>{"3/1/4", "0/0/4"}));
  EXPECT_EQ(Slot(to, 0)[v_text_quantity].Get().Real(), 4);
  EXPECT_EQ(Slot(to, 0)[v_show_quantity].Get().Real(), 1) << "it counts up from what it showed";
  EXPECT_EQ(Run(tsl_Script_inventory_slot_transfer, Slot(Make("none", 1, 4), 0), to).Real(), -1);
}

TEST_F(InventoryTest, RemovingTheLastEmptiesTheSlotWithItsBurstAndNeverGoesBelowNone) {
  const Value inventory = Make("remove", 2, 4, {{3, 1, 2}, {3, 1, 2}});
  Run(tsl_Script_inventory_slot_id_remove, Slot(inventory, 0), 5);
  EXPECT_EQ(Stacks(inventory)[0], "-1/-1/0");
  EXPECT_EQ(Slot(inventory, 0)[v_jellyfish][v_name].Get().Text(), "");
  EXPECT_EQ(Slot(inventory, 0)[v_show_quantity].Get().Real(), 0);
  EXPECT_EQ(Slot(inventory, 0)[v_xscl].Get().Real(), 1.2);
  EXPECT_TRUE(bool(f_part_system_exists(Slot(inventory, 0)[v_part]))) << "the slot's burst";
  Run(tsl_Script_inventory_slot_id_remove, Slot(inventory, 1), 1, false);
  EXPECT_EQ(Stacks(inventory)[1], "3/1/1");
  EXPECT_EQ(Slot(inventory, 1)[v_show_quantity].Get().Real(), 2) << "without effects only the stack changes";
  EXPECT_EQ(Slot(inventory, 1)[v_xscl].Get().Real(), 1);
}

TEST_F(InventoryTest, TheSlotToSwapIsTheLastShownOneThatFitsOrTheFirstWalkingUp) {
  const Value from = Make("swap_from", 3, 4, {{0, 0, 1}, {1, 0, 1}, {2, 0, 1}});
  const Value to = Make("swap_to", 3, 4);
  EXPECT_TRUE(Run(tsl_Script_inventory_slot_to_swap, from, to) == Slot(from, 2));
  EXPECT_TRUE(Run(tsl_Script_inventory_slot_to_swap, from, to, -1) == Slot(from, 0));
  Slot(from, 2)[v_show_quantity] = 0;
  EXPECT_TRUE(Run(tsl_Script_inventory_slot_to_swap, from, to) == Slot(from, 1))
      << "one not yet shown is skipped";
  EXPECT_EQ(Run(tsl_Script_inventory_slot_to_swap, Make("swap_empty", 2, 4), to).Real(), -1);
}

TEST_F(InventoryTest, SortMergesEachSpeciesAndRarityAndLaysThemOutByPosition) {
  const struct {
    int capacity;
    std::vector<std::vector<int>> slots;
    std::vector<std::string> after;
  } cases[] = {
      {4, {{2, 0, 1}, {0, 1, 2}, {2, 0, 3}}, {"2/0/4", "0/1/2", "-1/-1/0"}},
      {4, {{2, 0, 1}, {1, 0, 1}, {0, 0, 1}, {3, 0, 1}}, {"0/0/1", "1/0/1", "3/0/1", "2/0/1"}},
      {4, {{4, 0, 1}, {0, 1, 1}}, {"0/1/1", "4/0/1"}},
      {4, {{5, 2, 3}, {5, 2, 3}, {5, 2, 3}}, {"5/2/4", "5/2/4", "5/2/1"}},
      {4, {{-1}, {-1}}, {"-1/-1/0", "-1/-1/0"}},
  };
  int n = 0;
  for (const auto& c : cases) {
    const Value inventory =
        Make(("sort_" + std::to_string(n++)).c_str(), int(c.slots.size()), c.capacity, c.slots);
    Run(tsl_Script_inventory_sort, inventory);
    EXPECT_EQ(Stacks(inventory), c.after) << n;
    for (int i = 0; i < int(c.slots.size()); ++i)
      EXPECT_EQ(Slot(inventory, i)[v_show_quantity].Get().Real(),
                Slot(inventory, i)[v_jellyfish][v_quantity].Get().Real());
  }
}

TEST_F(InventoryTest, TheSavedFormKeepsTheSlotsInUseAndLoadsBackWithTheSpeciesAndShownCounts) {
  const Value inventory = Make("player_inventory", 5, 4, {{3, 1, 2}, {-1}, {1, 0, 1}, {2, 0, 4}, {0, 0, 1}});
  inventory[v_slot_number] = 3;
  Run(tsl_Script_set_inventory_save);
  const Value saved = t_variable_struct_get(Global(v__all_inventories), "player_inventory");
  EXPECT_EQ(
      Canonical(saved[v_slots]),
      R"([{"id":3.0,"quantity":2.0,"type":1.0},{"id":-1,"quantity":0.0,"type":-1},{"id":1.0,"quantity":1.0,)"
      R"("type":0.0}])");
  Run(tsl_Script_set_inventory_load);
  EXPECT_EQ(Canonical(Global(v__all_inventories)), "{}");
  const Value loaded = t_variable_struct_get(Global(v_all_inventories), "player_inventory");
  EXPECT_FALSE(loaded == inventory) << "a new record";
  EXPECT_EQ(Value(loaded[v_slots]).Length(), 3);
  EXPECT_EQ(Stacks(loaded), (std::vector<std::string>{"3/1/2", "-1/-1/0", "1/0/1"}));
  const Value slot = Slot(loaded, 0);
  EXPECT_EQ(slot[v_jellyfish][v_name].Get().Text(), Value(Global(v_jellyfishes_info).At(3)[v_name]).Text());
  EXPECT_EQ(slot[v_text_quantity].Get().Real(), 2);
  EXPECT_EQ(slot[v_show_quantity].Get().Real(), 2);
  EXPECT_EQ(slot[v_xscl].Get().Real(), 1);
  EXPECT_EQ(Slot(loaded, 1)[v_jellyfish][v_name].Get().Text(), "");
}

// The progress file carries the inventories: written with a save, restored by the next start.
TEST_F(InventoryTest, AProgressSaveWritesTheInventoriesAndTheNextStartRestoresThem) {
  // The start-up's read of the progress (none yet: a new game, saved) comes first.
  for (int i = 0; i < 20; ++i) Frame();
  Make("submarine_inventory", 2, 4, {{3, 1, 2}, {-1}});
  Run(tsl_Script_save_game_progress);
  ASSERT_NE(Canonical(Global(v__all_inventories)), "{}") << "filled for the save";
  for (int i = 0; i < 20 && Canonical(Global(v__all_inventories)) != "{}"; ++i) Frame();
  EXPECT_EQ(Canonical(Global(v__all_inventories)), "{}") << "emptied once written";
  RestartRuntime();
  StartGame();
  for (int i = 0;
       i < 20 && !bool(t_is_struct(t_variable_struct_get(Global(v_all_inventories), "submarine_inventory")));
       ++i)
    Frame();
  const Value restored = t_variable_struct_get(Global(v_all_inventories), "submarine_inventory");
  ASSERT_TRUE(bool(t_is_struct(restored)));
  EXPECT_EQ(Stacks(restored), (std::vector<std::string>{"3/1/2", "-1/-1/0"}));
}

TEST_F(InventoryTest, TheStepGrowsTheSlotsAndLowersAtOnceButRaisesAfterTheDelayWithAPop) {
  const Value inventory = Make("stepped", 2, 4, {{3, 1, 2}, {-1}});
  Run(tsl_Script_inventory_step, inventory, 4, 6);
  EXPECT_EQ(Value(inventory[v_slots]).Length(), 4);
  EXPECT_EQ(inventory[v_slot_capacity].Get().Real(), 6);
  Run(tsl_Script_inventory_step, inventory, 2, 6);
  EXPECT_EQ(Value(inventory[v_slots]).Length(), 4) << "never shortened";
  const Value slot = Slot(inventory, 0);
  slot[v_jellyfish][v_quantity] = 1;
  Run(tsl_Script_inventory_step, inventory, 2, 6);
  EXPECT_EQ(slot[v_show_quantity].Get().Real(), 1) << "a loss shows at once";
  EXPECT_EQ(slot[v_xscl].Get().Real(), 1) << "without a pop";
  slot[v_jellyfish][v_quantity] = 3;
  slot[v_text_quantity] = 3;
  slot[v_delay_update_quantity] = 2;
  for (int step = 0; step < 2; ++step) {
    Run(tsl_Script_inventory_step, inventory, 2, 6);
    EXPECT_EQ(slot[v_show_quantity].Get().Real(), 1) << step;
  }
  Run(tsl_Script_inventory_step, inventory, 2, 6);
  EXPECT_EQ(slot[v_show_quantity].Get().Real(), 3);
  EXPECT_EQ(slot[v_xscl].Get().Real(), 1.4) << "the picture pops";
  EXPECT_EQ(slot[v_delay_white].Get().Real(), 24);
  EXPECT_EQ(slot[v_delay_number_white].Get().Real(), 0) << "the number flashes only in the player's own";
}

// Each growth adds its slots entering one after another; the slots it had keep their state.
TEST_F(InventoryTest, TheSlotsAStepAddsEnterFourStepsApart) {
  const Value inventory = Make("entering", 1, 4);
  const struct {
    int slots;
    std::vector<double> delays;  // of every slot of the array after the step; -1 for no entry
  } cases[] = {
      {3, {-1, 4, 8}},
      {3, {-1, 4, 8}},
      {2, {-1, 4, 8}},
      {6, {-1, 4, 8, 4, 8, 12}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.slots);
    Run(tsl_Script_inventory_step, inventory, c.slots, 4);
    ASSERT_EQ(Value(inventory[v_slots]).Length(), int(c.delays.size()));
    for (size_t i = 0; i < c.delays.size(); ++i) {
      const Value slot = Slot(inventory, int(i));
      if (c.delays[i] < 0) {
        EXPECT_TRUE(Value(t_variable_struct_get(slot, "state"_s)).IsUndefined()) << i << " was there before";
        continue;
      }
      EXPECT_EQ(slot[v_state].Get().Text(), "slot_in") << i;
      EXPECT_EQ(slot[v_delay_in].Get().Real(), c.delays[i]) << i;
    }
  }
  EXPECT_TRUE(Value(t_variable_struct_get(Global(v_inventory_slot_template), "state"_s)).IsUndefined())
      << "the template stays as it was";
}

TEST_F(InventoryTest, ThePlayersRevealWaitsForItsPanelAndAnEmptySlotBouncesIn) {
  const Value inventory = Make("player_inventory", 1, 4);
  Run(tsl_Script_inventory_add, inventory, 2, 0, 2);
  Slot(inventory, 0)[v_text_quantity] = 2;
  tsl::global[v_player_inventory_open] = false;
  Run(tsl_Script_inventory_step, inventory, 1, 4, true);
  EXPECT_EQ(Slot(inventory, 0)[v_show_quantity].Get().Real(), 0) << "held while the panel is closed";
  tsl::global[v_player_inventory_open] = true;
  Run(tsl_Script_inventory_step, inventory, 1, 4, true);
  const Value slot = Slot(inventory, 0);
  EXPECT_EQ(slot[v_show_quantity].Get().Real(), 2);
  EXPECT_EQ(slot[v_spring_xscl].Get().Real(), 1.4) << "the picture bounces in on its spring";
  EXPECT_EQ(slot[v_xscl].Get().Real(), 1);
  EXPECT_EQ(slot[v_delay_number_white].Get().Real(), 24);
}

// A pending reveal of the player's own inventory with its panel closed waits, its delay not
// counting, until some player's side panel has slid in past 0.95; an open panel or another
// inventory counts at once. A reveal of the player's own resets its tick's pitch offset.
TEST_F(InventoryTest, AClosedPlayersRevealWaitsForTheSidePanelPastNinetyFivePercent) {
  struct Case {
    const char* name;
    bool is_player, open;
    std::vector<double> sides;  // lerp_inventory_side of each player instance
    double delay_after;         // after one step from 1: 1 held, 0 counted
    double pitch_after_reveal;
  };
  const Case cases[] = {
      {"no player", true, false, {}, 1, 0},
      {"side at 0.95", true, false, {0.95}, 1, 0},
      {"side past 0.95", true, false, {0.96}, 0, 0},
      {"the furthest of two players", true, false, {0.2, 0.97}, 0, 0},
      {"panel open", true, true, {0}, 0, 0},
      {"another inventory", false, false, {0}, 0, 0.04},
  };
  int32_t made = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tsl::global[v_player_inventory_open] = c.open;
    std::vector<world::CInstance*> players;
    for (const double side : c.sides) {
      players.push_back(Spawn(game::assets::o_turtle_player));
      tsl::Holder{players.back()}[v_lerp_inventory_side] = side;
    }
    const Value inventory = Make(("held " + std::to_string(made++)).c_str(), 1, 4, {{2, 0, 3}});
    const Value slot = Slot(inventory, 0);
    slot[v_show_quantity] = 1;
    slot[v_delay_update_quantity] = 1;
    slot[v_pitch_update_quantity] = 0.04;
    Run(tsl_Script_inventory_step, inventory, 1, 4, c.is_player);
    EXPECT_EQ(slot[v_delay_update_quantity].Get().Real(), c.delay_after);
    EXPECT_EQ(slot[v_show_quantity].Get().Real(), 1);
    if (c.delay_after == 0) {
      Run(tsl_Script_inventory_step, inventory, 1, 4, c.is_player);
      EXPECT_EQ(slot[v_show_quantity].Get().Real(), 3) << "revealed";
      EXPECT_DOUBLE_EQ(slot[v_pitch_update_quantity].Get().Real(), c.pitch_after_reveal);
    }
    for (world::CInstance* player : players) f_instance_destroy(player->id);
  }
}

}  // namespace
