// The jellyfish transmutator on the island in the real runner, headless on the virtual clock and
// checked through the state dump: the catch brought to it flies into its input one jellyfish at a
// time and is counted there on arrival, each is raised to the next rarity, and the finished ones
// fly back to the player and are counted on arrival; the storage crate's automatic output sends
// its pink jellyfish to the transmutator before the store, but only while the transmutator is in
// service; until it is repaired it stands broken
// and takes nothing; and drawn, its attendant stands beside the machine and a flying jellyfish
// shows in its bubble on its way.

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/app/Demo_Run_Fixture.h"

namespace app {
namespace {

using demo_run::Member;
using testing_support::kKeyD;
using testing_support::kKeyE;

// The type the transmutator raises the commonest jellyfish (type 0) to without skills.
constexpr int kRaised = 1;
// A flight drifts for 11 or 12 steps before it homes in.
constexpr int kShortestFlight = 12;

// The first slot of an inventory: its stack's true count and type, and the count its number is
// to reach (raised on a flight's arrival).
struct Front {
  double quantity, counted, type;
};
Front FrontOf(json_object* p_inventory) {
  json_object* slot = json_object_array_get_idx(Member(p_inventory, "slots"), 0);
  json_object* stack = Member(slot, "jellyfish");
  const auto number = [](json_object* p_object, const char* p_name) {
    return json_object_get_double(Member(p_object, p_name));
  };
  return {number(stack, "quantity"), number(slot, "text_quantity"), number(stack, "type")};
}

class DemoTransmutatorTest : public demo_run::DemoRunTest {
 protected:
  // From the player's wake-up spot (x 360) right into the transmutator's range, then interact held.
  static constexpr int kWalk = 60, kWalkFrames = 110, kHold = kWalk + kWalkFrames + 10;
  // A finished tutorial with one skill level bought; p_flags adds to the progress, p_inventories
  // to the saved inventories beside the player's three pink jellyfish.
  void WriteProgressWith(const std::string& p_flags, const std::string& p_inventories = "") {
    WriteProgress(
        R"({"is_tutorial_finished": true, )" + p_flags +
        R"( "skills_saved": {"o_skill_bubble_damage_01": 1)" + m_skills + "}," +
        R"( "_all_inventories": {"player_inventory": {"name": "player_inventory",)"
        R"( "slot_number": 1, "slot_capacity": 4, "slots": [{"id": 0, "type": 0, "quantity": 3}]})" +
        p_inventories + "}}");
  }
  std::string m_skills;

  // The flying jellyfish of the dump aimed at the instance p_to (written as a reference to it).
  static int FlightsTo(json_object* p_dump, double p_to) {
    const std::string aim = "ref instance " + std::to_string(int64_t(p_to));
    json_object* flights = state_dump::InstancesOf(p_dump, "o_vfx");
    int aimed = 0;
    for (size_t i = 0; flights && i < json_object_array_length(flights); ++i) {
      json_object* to = nullptr;
      if (json_object_object_get_ex(json_object_array_get_idx(flights, i), "instance_to", &to) &&
          json_object_get_string(to) == aim)
        ++aimed;
    }
    return aimed;
  }
};

// The moves of one direction of the exchange seen over the watched steps: the steps at which the
// receiving stack grew (the launches) and at which its count to show grew (the arrivals).
struct Moves {
  std::vector<int> launches, arrivals;
  void See(int p_frame, const Front& p_before, const Front& p_now) {
    if (p_now.quantity > p_before.quantity) launches.push_back(p_frame);
    if (p_now.counted > p_before.counted) arrivals.push_back(p_frame);
  }
  // Three launches, each arriving after its drift and homing, one arrival a launch.
  void Check(const char* p_way) const {
    SCOPED_TRACE(p_way);
    ASSERT_EQ(launches.size(), 3u);
    ASSERT_EQ(arrivals.size(), 3u);
    for (size_t k = 0; k < launches.size(); ++k)
      EXPECT_GE(arrivals[k] - launches[k], kShortestFlight) << "flight " << k << " drifts, then homes in";
  }
};

// The player wakes beside the hammock with three pink jellyfish, walks to the transmutator and
// holds interact. One after another the three fly into its input: the player's stack gives each
// at its launch and the input's count to show rises only when it lands, while a flying jellyfish
// aimed at the station is in the air. The attendant raises each to the next rarity into the
// output, from which the three fly back to the player, counted there as they land.
TEST_F(DemoTransmutatorTest, TheCatchBroughtToIt_FliesInIsRaisedARarityAndFliesBackCountedOnArrival) {
  WriteProgressWith(R"("jellyfish_transmutator_available": true,)");
  constexpr int kEnd = kHold + 100;
  const std::vector<testing_support::PlayerAction> actions{testing_support::Hold(kWalk, kKeyD, kWalkFrames),
                                                           testing_support::Hold(kHold, kKeyE, kEnd - kHold)};
  std::vector<std::string> options{"-seed", "5", "-room", "rm_main_island", "-global", "prestige_level=1"};
  for (int frame = kHold; frame <= kEnd; ++frame)
    options.insert(options.end(), {"-statedumpat", std::to_string(frame)});
  ASSERT_NE(Play(kEnd, actions, options), nullptr);

  Moves in, out;
  Dump previous = OwnedDumpAt(kHold);
  ASSERT_TRUE(previous);
  for (int frame = kHold + 1; frame <= kEnd; ++frame) {
    Dump now = OwnedDumpAt(frame);
    ASSERT_TRUE(now) << "no dump at frame " << frame;
    SCOPED_TRACE("frame " + std::to_string(frame));
    json_object* station_before = state_dump::ObjectOf(previous.get(), "o_jellyfish_transmutator");
    json_object* station = state_dump::ObjectOf(now.get(), "o_jellyfish_transmutator");
    json_object* player_before = state_dump::ObjectOf(previous.get(), "o_turtle_player");
    json_object* player = state_dump::ObjectOf(now.get(), "o_turtle_player");
    ASSERT_NE(station, nullptr);
    const Front given_before = FrontOf(Member(player_before, "inventory")),
                given = FrontOf(Member(player, "inventory"));
    const Front input_before = FrontOf(Member(station_before, "inventory_in"));
    const Front input = FrontOf(Member(station, "inventory_in"));
    in.See(frame, input_before, input);
    if (given.type == kRaised)
      out.See(frame, given_before.type == kRaised ? given_before : Front{0, 0, kRaised}, given);
    if (input.quantity > input_before.quantity) {
      EXPECT_EQ(given.quantity, given_before.quantity - 1) << "the player's stack gives it at the launch";
      EXPECT_EQ(input.counted, input_before.counted) << "the input's number waits for the landing";
    }
    if (in.launches.size() > in.arrivals.size()) {
      EXPECT_GE(FlightsTo(now.get(), Number(station, "id")), 1) << "a jellyfish is flying to the station";
    }
    if (out.launches.size() > out.arrivals.size()) {
      EXPECT_GE(FlightsTo(now.get(), Number(player, "id")), 1) << "a jellyfish is flying to the player";
    }
    previous = std::move(now);
  }
  in.Check("into the transmutator");
  out.Check("back to the player");
  ASSERT_FALSE(in.arrivals.empty() || out.launches.empty());
  EXPECT_GT(out.launches[0], in.arrivals[0]) << "raised only after it landed";

  json_object* player = state_dump::ObjectOf(m_root, "o_turtle_player");
  json_object* station = state_dump::ObjectOf(m_root, "o_jellyfish_transmutator");
  const Front kept = FrontOf(Member(player, "inventory"));
  EXPECT_EQ(kept.quantity, 3);
  EXPECT_EQ(kept.type, kRaised) << "all three raised a rarity";
  EXPECT_EQ(kept.counted, 3) << "and counted as they landed";
  EXPECT_EQ(FrontOf(Member(station, "inventory_in")).quantity, 0);
  EXPECT_EQ(FrontOf(Member(station, "inventory_out")).quantity, 0);
}

// With the storage crate and its automatic output owned, the crate's two pink jellyfish leave it
// one at a time and fly to the transmutator in service, which takes them before the store does;
// they are counted in its input as they land and none reaches the store. While the transmutator
// is not yet available (broken, the player cannot take anything out of it) the two fly to the
// store instead.
TEST_F(DemoTransmutatorTest, TheStorageCratesOutput_GoesToTheTransmutatorInServiceBeforeTheStore) {
  struct Case {
    const char* flags;
    const char* receiver;
    const char* inventory;
    const char* other;
    const char* other_inventory;
  };
  const Case kCases[] = {
      {R"("jellyfish_transmutator_available": true,)", "o_jellyfish_transmutator", "inventory_in",
       "o_jellyfish_store", "inventory"},
      {"", "o_jellyfish_store", "inventory", "o_jellyfish_transmutator", "inventory_in"},
  };
  m_skills = R"(, "o_skill_storage_auto_output": 1)";
  // One jellyfish leaves every 30 steps from the island's first step (the first about step 34),
  // and crosses the island to its station in 70 to 100 steps.
  constexpr int kEnd = 175, kFirst = 30;
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string("to ") + c.receiver);
    WriteProgressWith(std::string(c.flags) + R"( "submarine_storage_available": true,)",
                      R"(, "submarine_inventory": {"name": "submarine_inventory", "slot_number": 1,)"
                      R"( "slot_capacity": 4, "slots": [{"id": 0, "type": 0, "quantity": 2}]})");
    std::vector<std::string> options{"-seed", "5", "-room", "rm_main_island", "-global", "prestige_level=1"};
    for (int frame = kFirst; frame <= kEnd; ++frame)
      options.insert(options.end(), {"-statedumpat", std::to_string(frame)});
    ASSERT_NE(Play(kEnd, {}, options), nullptr);

    Moves sent;
    int flights_seen = 0;
    Dump previous = OwnedDumpAt(kFirst);
    ASSERT_TRUE(previous);
    for (int frame = kFirst + 1; frame <= kEnd; ++frame) {
      Dump now = OwnedDumpAt(frame);
      ASSERT_TRUE(now) << "no dump at frame " << frame;
      json_object* receiver = state_dump::ObjectOf(now.get(), c.receiver);
      ASSERT_NE(receiver, nullptr);
      sent.See(frame, FrontOf(Member(state_dump::ObjectOf(previous.get(), c.receiver), c.inventory)),
               FrontOf(Member(receiver, c.inventory)));
      flights_seen += FlightsTo(now.get(), Number(receiver, "id")) > 0;
      previous = std::move(now);
    }
    ASSERT_EQ(sent.launches.size(), 2u)
        << "both jellyfish sent; the first at " << (sent.launches.empty() ? -1 : sent.launches[0]);
    ASSERT_EQ(sent.arrivals.size(), 2u);
    for (size_t k = 0; k < 2; ++k) EXPECT_GE(sent.arrivals[k] - sent.launches[k], kShortestFlight);
    EXPECT_GE(flights_seen, 2 * kShortestFlight) << "steps with a jellyfish flying to the station";
    EXPECT_EQ(FrontOf(Member(Object("o_submarine_storage"), "inventory")).quantity, 0);
    EXPECT_EQ(FrontOf(Member(Object(c.other), c.other_inventory)).quantity, 0) << "nothing for " << c.other;
  }
}

// Before its repair the transmutator stands broken on the island: the player holding interact at
// it keeps the catch, and nothing flies.
TEST_F(DemoTransmutatorTest, UntilRepaired_ItStandsBrokenAndTakesNothing) {
  WriteProgressWith("");
  constexpr int kEnd = kHold + 40;
  ASSERT_NE(Play(kEnd,
                 {testing_support::Hold(kWalk, kKeyD, kWalkFrames),
                  testing_support::Hold(kHold, kKeyE, kEnd - kHold)},
                 {"-seed", "5", "-room", "rm_main_island", "-global", "prestige_level=1"}),
            nullptr);
  json_object* station = Object("o_jellyfish_transmutator");
  ASSERT_NE(station, nullptr);
  json_object* player = Object("o_turtle_player");
  EXPECT_EQ(state_dump::Text(station, "state"), "destroy");
  EXPECT_LE(std::fabs(Number(player, "x") - Number(station, "x")), Number(station, "range"))
      << "the player stands in its range";
  EXPECT_EQ(FrontOf(Member(player, "inventory")).quantity, 3);
  EXPECT_EQ(FrontOf(Member(station, "inventory_in")).quantity, 0);
  EXPECT_EQ(FlightsTo(m_root, Number(station, "id")), 0);
}

// Drawn: the attendant (an orange figure) stands at the machine's left side, not the 84 pixels
// away that the station leaves for a larger machine, and 20 steps into the hand-over the first
// jellyfish flies, pink, at the place the dump gives its flight.
TEST_F(DemoTransmutatorTest, Drawn_TheAttendantStandsBesideTheMachineAndTheFlyingJellyfishShows) {
  WriteProgressWith(R"("jellyfish_transmutator_available": true,)");
  constexpr int kInFlight = kHold + 20;
  const graphics::DecodedImage shot = Screenshot(
      kInFlight, {testing_support::Hold(kWalk, kKeyD, kWalkFrames), testing_support::Hold(kHold, kKeyE, 20)},
      {"-seed", "5", "-room", "rm_main_island", "-global", "prestige_level=1"});
  ASSERT_GT(shot.width, 0u);
  json_object* station = Object("o_jellyfish_transmutator");
  json_object* flights = state_dump::InstancesOf(m_root, "o_vfx");
  ASSERT_NE(station, nullptr);
  ASSERT_NE(flights, nullptr);
  const double x = Number(station, "x"), y = Number(station, "y");
  // The pixels of the room box [p_left, p_right) x [p_top, p_bottom) in the colour p_test passes.
  const auto count = [&](double p_left, double p_top, double p_right, double p_bottom, auto p_test) {
    const WindowPoint from = WindowPointOf(m_root, p_left, p_top),
                      to = WindowPointOf(m_root, p_right, p_bottom);
    return testing_support::CountInPixelBox(shot, from.x, from.y, to.x, to.y, p_test);
  };
  const auto orange = [](int r, int g, int b) { return r > 200 && g > 100 && g < 160 && b < 70; };
  EXPECT_GT(count(x - 40, y - 32, x - 8, y, orange), 40) << "the attendant beside the machine";
  EXPECT_EQ(count(x - 110, y - 32, x - 60, y, orange), 0) << "no attendant far from it";

  json_object* flight = nullptr;
  for (size_t i = 0; i < json_object_array_length(flights); ++i) {
    json_object* vfx = json_object_array_get_idx(flights, i);
    json_object* to = nullptr;
    if (json_object_object_get_ex(vfx, "instance_to", &to)) flight = vfx;
  }
  ASSERT_NE(flight, nullptr) << "a jellyfish in flight";
  const double fx = Number(flight, "x"), fy = Number(flight, "y");
  const auto pink = [](int r, int g, int b) { return r > 180 && g < 160 && b > 120 && r - g > 60; };
  EXPECT_GT(count(fx - 8, fy - 8, fx + 8, fy + 8, pink), 20) << "the jellyfish drawn where it flies";
  EXPECT_EQ(count(fx + 24, fy - 8, fx + 40, fy + 8, pink), 0) << "and not beside it";
}

}  // namespace
}  // namespace app
