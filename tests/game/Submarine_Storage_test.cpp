// The stations' panel (par_store_interactable) and the submarine's storage crate
// (o_submarine_storage, o_storage_position): the panel's opening, lingering and sound flag; the
// marker and the single crate; the hand-over rhythm of the held interact; the automatic output's
// choice, catch-up and flights; jellyfish flying to and from the player and the crate's panel; the
// travel to a new goal; riding with the submarine; broken and repaired; the working sound's
// emitters.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>
#include <vector>

#include "runner/audio/Audio.h"
#include "tests/game/Silent_Audio.h"
#include "tests/game/Station_Fixture.h"

namespace {

using namespace game::testing_support;
using tsl::Value;
namespace assets = game::assets;

// A test's own variable: whether the transmutator wants everything or nothing below a rarity.
inline constinit tsl::Variable t_wanted_below{"wanted_below"};

// The transmutator's filter: a stack below the rarity in its wanted_below.
script::RValue& WantsBelow(script::VVObjectBase* p_self, script::VVObjectBase*, script::RValue& r_result, int,
                           script::RValue** p_args) {
  tsl::Holder self(p_self);
  const Value stack = Value::Copy(*p_args[0]);
  return tsl::Return(r_result, Value(bool(Value(stack[v_type]) < Value(self[t_wanted_below]))));
}

class StorageTest : public StationTest {
 protected:
  void SetUp() override {
    StationTest::SetUp();
    ASSERT_TRUE(tsl::ResolveNames({&t_wanted_below}, {}).empty());
  }
  // The crate at its home spot, settled there (snapped on its first step, still on its second).
  void MakeCrate() {
    m_crate = Create(assets::o_submarine_storage, 100, 100);
    Step(2);
  }
  Value Crate(const tsl::Variable& p_name) const { return tsl::Holder{m_crate}[p_name]; }
  void SetCrate(const tsl::Variable& p_name, const Value& p_value) { tsl::Holder{m_crate}[p_name] = p_value; }
  void Step(int p_frames = 1) {
    for (int frame = 0; frame < p_frames; ++frame)
      ASSERT_TRUE(world::PerformEventSafe(m_crate, m_crate, world::EventKind::Step, 0)) << frame;
  }

  // The two stations the crate feeds, bare: the transmutator in service, wanting rarities below
  // p_below.
  void MakeStations(int p_below) {
    m_transmutator = Spawn(assets::o_jellyfish_transmutator, 400, 100);
    tsl::global[v_jellyfish_transmutator_available] = true;
    tsl::Holder transmutator(m_transmutator);
    transmutator[v_state] = "idle"_s;
    transmutator[v_inventory_in] = Make("transmutator_in", 2, 5);
    transmutator[t_wanted_below] = p_below;
    transmutator[v_transmutator_jellyfish_filter] = tsl::Method(WantsBelow, m_transmutator);
    m_store = Spawn(assets::o_jellyfish_store, 600, 100);
    tsl::Holder{m_store}[v_inventory] = Make("store", 4, 5);
  }

  world::CInstance* m_crate = nullptr;
  world::CInstance* m_transmutator = nullptr;
  world::CInstance* m_store = nullptr;
};

TEST_F(StorageTest, ThePanel_OpensFasterAsItGrowsLingersWhileItHeldJellyfishAndAlternatesItsSounds) {
  world::CInstance* station = Spawn(assets::par_store_interactable, 0, 0);
  ASSERT_TRUE(world::PerformEventSafe(station, station, world::EventKind::Create, 0));
  tsl::Holder panel(station);
  panel[v_lerp_inventory] = 0;
  panel[v_inventory] = Make("station", 2, 5);
  panel[v_dis] = 10;
  auto step = [&] { ASSERT_TRUE(world::PerformEventSafe(station, station, world::EventKind::Step, 0)); };
  const double opening[] = {0.1, 0.208, 0.3201472, 0.4316631, 0.5375628};
  for (int i = 0; i < 5; ++i) {
    step();
    EXPECT_NEAR(Value(panel[v_lerp_inventory]).Real(), opening[i], 1e-4) << i;
    EXPECT_EQ(bool(Value(panel[v_play_inventory_sound])), i < 2)
        << "the opening sound is due until the third step";
  }
  // Out of range and empty: the panel closes at once by 0.3 a step, and the closing sound is due again.
  panel[v_lerp_inventory] = 1;
  panel[v_dis] = 100;
  step();
  EXPECT_NEAR(Value(panel[v_lerp_inventory]).Real(), 0.7, 1e-9);
  EXPECT_TRUE(bool(Value(panel[v_play_inventory_sound])));
  // A jellyfish shown in the first slot opens it at any distance; once it left, the panel lingers
  // 30 steps and starts closing in the 31st.
  const Value first = Slot(panel[v_inventory], 0);
  first[v_jellyfish][v_id] = 0;
  first[v_jellyfish][v_quantity] = 1;
  first[v_show_quantity] = 1;
  step();
  EXPECT_TRUE(bool(Value(panel[v_store_has_jellyfish])));
  step();
  EXPECT_EQ(Value(panel[v_delay_lerp_inventory]).Real(), 30);
  first[v_jellyfish][v_quantity] = 0;
  step();  // still open: the jellyfish was seen on the last step
  for (int i = 0; i < 30; ++i) {
    const double before = Value(panel[v_lerp_inventory]).Real();
    step();
    EXPECT_GE(Value(panel[v_lerp_inventory]).Real(), before) << "lingering step " << i;
  }
  const double before = Value(panel[v_lerp_inventory]).Real();
  step();
  EXPECT_NEAR(Value(panel[v_lerp_inventory]).Real(), before * 0.7, 1e-9);
  // Paused, nothing moves.
  tsl::global[v_pause] = true;
  step();
  EXPECT_NEAR(Value(panel[v_lerp_inventory]).Real(), before * 0.7, 1e-9);
}

TEST_F(StorageTest, TheMarker_RecordsTheSpotAndMakesTheOnlyCrateOnceTheStorageIsOwned) {
  tsl::global[v_submarine_storage_available] = false;
  Create(assets::o_storage_position, 50, 60);
  EXPECT_EQ(Global(v_storage_position_x).Real(), 50);
  EXPECT_EQ(Global(v_storage_position_y).Real(), 60);
  EXPECT_EQ(f_instance_number(assets::o_submarine_storage).Real(), 0);
  EXPECT_EQ(f_instance_number(assets::o_storage_position).Real(), 0) << "the marker removes itself";
  tsl::global[v_submarine_storage_available] = true;
  Create(assets::o_storage_position, 70, 80);
  ASSERT_EQ(f_instance_number(assets::o_submarine_storage).Real(), 1);
  m_crate = world::FindInstanceById(f_instance_find(assets::o_submarine_storage, 0).Int());
  EXPECT_EQ(Crate(v_x).Real(), 70);
  SetCrate(v_state, "submarine"_s);
  Create(assets::o_submarine_storage, 10, 10);
  Create(assets::o_storage_position, 20, 20);
  EXPECT_EQ(f_instance_number(assets::o_submarine_storage).Real(), 1);
  EXPECT_EQ(Crate(v_state).Text(), "submarine") << "the first crate keeps its state";
  EXPECT_TRUE(Crate(v_inventory) == tsl::Holder{m_player}[v_submarine_inventory])
      << "the player's own inventory";
}

TEST_F(StorageTest, HoldingInteract_HandsOverFasterAndFasterDownToEveryFourSteps) {
  MakeCrate();
  SetCrate(t_calls, 0);
  SetCrate(v_take_jellyfish, tsl::Method(CountCall, m_crate));
  Hold(false);
  Step(12);  // selectable for longer than the slow delay
  EXPECT_TRUE(bool(Crate(v_is_selected)));
  EXPECT_EQ(Crate(v_timer_jellyfish_take).Real(), 10);
  Hold(true);
  const std::vector<int> at = CallSteps(m_crate, 200, [&] { Step(); });
  ASSERT_GE(at.size(), 10u);
  EXPECT_EQ(at[0], 1) << "the first jellyfish goes on the first held step";
  const std::vector<int> gaps = Gaps(at);
  EXPECT_EQ(std::vector<int>(gaps.begin(), gaps.begin() + 7), (std::vector<int>{11, 11, 11, 10, 10, 10, 9}));
  EXPECT_EQ(gaps.back(), 4) << "the timer is held at the fast delay of 3";
  // Letting go restores the slow delay but keeps the count.
  Hold(false);
  const double counted = Crate(v_delay_jellyfish_take).Real();
  Step();
  EXPECT_EQ(Crate(v_timer_jellyfish_take).Real(), 10);
  EXPECT_EQ(Crate(v_delay_jellyfish_take).Real(), counted + 1);
  // A player with nothing the crate could give it: not selectable.
  tsl::Holder{m_player}[v_inventory] = Make("full", 0, 5);
  Step();
  EXPECT_FALSE(bool(Crate(v_is_selected)));
}

TEST_F(StorageTest, TheAutomaticOutput_PrefersTheTransmutatorAndTheHighestShownSlot) {
  MakeStations(1);
  MakeCrate();
  EXPECT_EQ(Crate(v_get_store_work_time)().Real(), -1) << "not without the skill";
  tsl::Holder{m_player}[v_storage_auto_output] = true;
  EXPECT_EQ(Crate(v_get_store_work_time)().Real(), 30);
  EXPECT_EQ(Crate(v_slot_id_inventory_to_add).Real(), 1) << "the only stack below rarity 1";
  EXPECT_TRUE(bool(Crate(v_transmutator_jellyfish_target)));
  // A transmutator not yet available, or available but still broken, takes nothing: what it wants
  // goes to the store.
  for (const bool available : {false, true}) {
    tsl::global[v_jellyfish_transmutator_available] = available;
    tsl::Holder{m_transmutator}[v_state] = available ? "destroy"_s : "idle"_s;
    Crate(v_get_store_work_time)();
    EXPECT_EQ(Crate(v_slot_id_inventory_to_add).Real(), 3) << "available " << available;
    EXPECT_FALSE(bool(Crate(v_transmutator_jellyfish_target)));
  }
  tsl::global[v_jellyfish_transmutator_available] = true;
  tsl::Holder{m_transmutator}[v_state] = "idle"_s;
  tsl::Holder{m_transmutator}[t_wanted_below] = 0;
  Crate(v_get_store_work_time)();
  EXPECT_EQ(Crate(v_slot_id_inventory_to_add).Real(), 3) << "to the store, the highest slot first";
  EXPECT_FALSE(bool(Crate(v_transmutator_jellyfish_target)));
  for (int all_in_flight : {3, 2}) Slot(Crate(v_inventory), all_in_flight)[v_show_quantity] = 0;
  Crate(v_get_store_work_time)();
  EXPECT_EQ(Crate(v_slot_id_inventory_to_add).Real(), 1) << "stacks all in flight are skipped";
  for (const auto& [bonus, steps] : {std::pair{0.1, 28.0}, std::pair{2.0, 10.0}}) {
    tsl::Holder{m_player}[v_total_bonus_station_output] = bonus;
    EXPECT_EQ(Crate(v_get_store_work_time)().Real(), steps) << bonus;
  }
}

TEST_F(StorageTest, StoreWork_MovesOneJellyfishWhenItsTimeIsUpAtOnceWhenCatchingUp) {
  MakeStations(0);
  MakeCrate();
  tsl::Holder{m_player}[v_storage_auto_output] = true;
  ASSERT_EQ(Crate(v_get_store_work_time)().Real(), 30);
  for (int call = 1; call < 30; ++call) Crate(v_store_work)(1);
  EXPECT_EQ(Crate(v_delay_inventory_add).Real(), 29);
  tsl::global[v_is_on_final_cutscene] = true;
  EXPECT_EQ(Crate(v_store_work)(1).Real(), -1);
  EXPECT_EQ(Crate(v_delay_inventory_add).Real(), 29) << "the final cutscene keeps the delay";
  tsl::global[v_is_on_final_cutscene] = false;
  // A catch-up of 30 steps: the jellyfish of slot 3 lands in the store at once, shown there.
  SetCrate(v_delay_inventory_add, 0);
  EXPECT_TRUE(Crate(v_store_work)(30).IsUndefined());
  const Value landed = Slot(tsl::Holder{m_store}[v_inventory], 0);
  EXPECT_EQ(landed[v_jellyfish][v_id].Get().Int(), 3);
  EXPECT_EQ(landed[v_jellyfish][v_quantity].Get().Int(), 1);
  EXPECT_EQ(landed[v_show_quantity].Get().Int(), 1);
  EXPECT_EQ(Slot(Crate(v_inventory), 3)[v_jellyfish][v_quantity].Get().Int(), 2);
  EXPECT_EQ(Crate(v_delay_inventory_add).Real(), 0);
}

// A delivery in play: one jellyfish of the chosen slot flies from above the crate to the store,
// landing 6 pixels higher, and is counted there at once and shown when it lands.
TEST_F(StorageTest, ADeliveryInPlay_FliesTheJellyfishToTheStation) {
  MakeStations(0);
  MakeCrate();
  for (int i = 0; i < 4; ++i) Slot(Crate(v_inventory), i)[v_jellyfish][v_sprite] = assets::s_block;
  tsl::Holder{m_player}[v_storage_auto_output] = true;
  ASSERT_EQ(Crate(v_get_store_work_time)().Real(), 30);
  for (int call = 0; call < 30; ++call) Crate(v_store_work)(1);
  EXPECT_EQ(Slot(Crate(v_inventory), 3)[v_jellyfish][v_quantity].Get().Int(), 2);
  const Value landing = Slot(tsl::Holder{m_store}[v_inventory], 0);
  EXPECT_EQ(landing[v_jellyfish][v_id].Get().Int(), 3);
  EXPECT_EQ(landing[v_text_quantity].Get().Int(), 0);
  const Value flying = Flying();
  ASSERT_NE(flying.Real(), -1);
  EXPECT_EQ(flying[v_instance_to].Get().Real(), m_store->id);
  EXPECT_EQ(flying[v_y].Get().Real(), Crate(v_y).Real() - 4);
  EXPECT_EQ(flying[v_depth].Get().Real(), tsl::Holder{m_store}[v_depth].Get().Real() - 50);
  EXPECT_EQ(flying[v_goaly_offset].Get().Real(), -6);
  ASSERT_TRUE(Land(flying));
  EXPECT_EQ(landing[v_text_quantity].Get().Int(), 1);
}

// By hand: on the island the crate's last stack that fits flies to the player; in a dive the
// player's first stack flies into the crate. The crate's panel is drawn in its Draw on the
// island and in its Draw End during a dive.
TEST_F(StorageTest, AHandOver_GoesFromTheCrateOnTheIslandAndIntoItInADive) {
  MakeCrate();
  const Value crate = Crate(v_inventory);
  for (int i = 0; i < 4; ++i) Slot(crate, i)[v_jellyfish][v_sprite] = assets::s_block;
  const Value own = tsl::Holder{m_player}[v_inventory];
  auto draws = [&](world::EventKind p_kind, int32_t p_subtype) {
    SetCrate(v_inventory_total_w, 0);
    EXPECT_TRUE(world::PerformEventSafe(m_crate, m_crate, p_kind, p_subtype));
    return Crate(v_inventory_total_w).Real() > 0;
  };
  Crate(v_take_jellyfish)();
  EXPECT_EQ(Slot(crate, 3)[v_jellyfish][v_quantity].Get().Int(), 2) << "from the last slot";
  EXPECT_EQ(Slot(own, 0)[v_jellyfish][v_id].Get().Int(), 3);
  Value flying = Flying();
  ASSERT_NE(flying.Real(), -1);
  EXPECT_EQ(flying[v_instance_to].Get().Real(), m_player->id);
  ASSERT_TRUE(Land(flying));
  EXPECT_EQ(Slot(own, 0)[v_text_quantity].Get().Int(), 1);
  EXPECT_TRUE(draws(world::EventKind::Draw, 0)) << "on the island, in the Draw";
  EXPECT_FALSE(draws(world::EventKind::Draw, 73));

  tsl::global[v_game_mode] = 1;
  Slot(own, 0)[v_show_quantity] = 1;
  Crate(v_take_jellyfish)();
  EXPECT_EQ(Slot(own, 0)[v_jellyfish][v_quantity].Get().Int(), 0) << "from the player's first slot";
  EXPECT_EQ(Slot(crate, 3)[v_jellyfish][v_quantity].Get().Int(), 3) << "back onto its stack";
  flying = Flying();
  ASSERT_NE(flying.Real(), -1);
  EXPECT_EQ(flying[v_instance_to].Get().Real(), m_crate->id);
  EXPECT_EQ(flying[v_y].Get().Real(), 116 - 15);
  EXPECT_FALSE(draws(world::EventKind::Draw, 0));
  EXPECT_TRUE(draws(world::EventKind::Draw, 73)) << "in a dive, above the world";
}

TEST_F(StorageTest, ANewGoal_SendsTheCrateOffToASideAndItEndsOnTheGoal) {
  MakeCrate();
  EXPECT_FALSE(bool(Crate(v_is_moving)));
  tsl::global[v_storage_position_x] = 260;
  Step();  // the new goal
  EXPECT_EQ(Crate(v_goal_dir).Real(), -1);
  Step();
  const double heading = std::remainder(Crate(v_goal_dir).Real(), 360.0);
  EXPECT_GE(std::abs(heading), 9.0);
  EXPECT_LE(std::abs(heading), 29.0);
  int steps = 0;
  while (bool(Crate(v_is_moving)) && steps < 600) {
    EXPECT_FALSE(bool(Crate(v_can_be_used)));
    Step();
    ++steps;
  }
  Step();
  EXPECT_EQ(Crate(v_x).Real(), 260);
  EXPECT_EQ(Crate(v_y).Real(), 100);
  EXPECT_TRUE(bool(Crate(v_can_be_used)));
}

TEST_F(StorageTest, AFollowingCrate_RidesBesideTheSubmarineAndStaysBesideTheDiveSitesOne) {
  world::CInstance* hub = Spawn(assets::o_submarine_travel, 400, 300);
  hub->depth = 20;
  MakeCrate();
  Crate(v_follow_submarine)();
  EXPECT_EQ(Crate(v_state).Text(), "submarine");
  Step();
  EXPECT_EQ(Crate(v_goal_x).Real(), 304);
  EXPECT_EQ(Crate(v_goal_y).Real(), 236);
  EXPECT_TRUE(bool(Crate(v_persistent)));
  EXPECT_EQ(Crate(v_depth).Real(), 10);
  const double dx = Crate(v_x).Real() - 400;
  hub->x += 50;
  ASSERT_TRUE(world::PerformEventSafe(m_crate, m_crate, world::EventKind::Step, 2));
  EXPECT_EQ(Crate(v_x).Real(), 450 + dx) << "carried along with the submarine";
  // The dive site's submarine takes over: same offset from it.
  world::CInstance* site = Spawn(assets::o_submarine_leave, 1000, 500);
  const double ox = Crate(v_x).Real() - hub->x, oy = Crate(v_y).Real() - hub->y;
  Crate(v_unfollow_submarine)();
  EXPECT_EQ(Crate(v_state).Text(), "idle");
  EXPECT_EQ(Crate(v_x).Real(), site->x + ox);
  EXPECT_EQ(Crate(v_y).Real(), site->y + oy);
  // A snapping follower lands beside the submarine at once and turns idle.
  Crate(v_follow_submarine)();
  SetCrate(v_snap_position, true);
  Step();
  EXPECT_EQ(Crate(v_x).Real(), 354);
  EXPECT_EQ(Crate(v_state).Text(), "idle");
}

TEST_F(StorageTest, UntilTheStorageIsOwned_TheCrateIsBrokenAndItsRepairBringsItBack) {
  MakeCrate();
  tsl::global[v_submarine_storage_available] = false;
  Step();
  EXPECT_EQ(Crate(v_state).Text(), "destroy");
  EXPECT_EQ(Crate(v_sprite_index).Real(), assets::s_submarine_storage_destroy);
  EXPECT_FALSE(bool(Crate(v_can_be_used)));
  EXPECT_EQ(Crate(v_float_yoffset).Real(), 0);
  Crate(v_follow_submarine)();
  EXPECT_EQ(Crate(v_state).Text(), "destroy") << "a broken crate stays";
  tsl::global[v_submarine_storage_available] = true;
  Crate(v_repair_self)();
  EXPECT_EQ(Crate(v_state).Text(), "idle");
  EXPECT_EQ(Crate(v_delay_white).Real(), 48);
  EXPECT_DOUBLE_EQ(Crate(v_springxscale).Real(), 1.4);
  const double debris = f_instance_number(assets::o_vfx).Real();
  EXPECT_GE(debris, 20);
  EXPECT_LE(debris, 28);
  Step();
  EXPECT_EQ(Crate(v_sprite_index).Real(), assets::s_submarine_storage);
}

// The crate with the audio engine on the silent device.
class StorageSoundTest : public StorageTest {
 protected:
  void SetUp() override {
    StorageTest::SetUp();
    m_audio.emplace();
  }
  void TearDown() override {
    StorageTest::TearDown();
    m_audio.reset();
  }
  std::optional<SilentAudio> m_audio;
};

// The working sound starts again on a new emitter whenever it has ended; the emitter it played
// on before is let go, so that a crate that stays keeps one emitter.
TEST_F(StorageSoundTest, TheWorkingSound_StartsAgainOnANewEmitterAndLetsTheOldOneGo) {
  MakeCrate();
  std::set<int32_t> used;  // every emitter the crate's sound played on
  for (int step = 0; step < 6; ++step) {
    f_audio_stop_sound(Crate(v_working_sound));
    Step();
    ASSERT_TRUE(bool(f_audio_is_playing(Crate(v_working_sound)))) << step;
    used.insert(int32_t(Crate(v_emitter_sound).Real()));
  }
  const auto live = std::count_if(used.begin(), used.end(), audio::Audio_EmitterExists);
  EXPECT_EQ(live, 1) << "of " << used.size() << " emitters used";
}

}  // namespace
