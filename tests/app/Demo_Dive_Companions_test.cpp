// A shallows dive in the real runner with companions bought: a new game's saved progress given
// levels of the robot and starfish nodes, then a dive entered with -room. The dump shows the
// entity parents at work (the jellyfish started, swimming, with their life), the companions
// summoned around the dive's submarine, flying in, landing, resting and searching, the robot
// breaking a block beside the player swum down to the blocks (its charge, its bolt and the plasma
// shot the bolt sets) and the coins of that block reaching the player's count, the starfish
// shooting a bubble, and the screenshot the companions among the jellyfish.

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/app/Demo_Run_Fixture.h"

namespace app {
namespace {

using demo_run::Member;
using testing_support::Hold;

using testing_support::Key;

class DemoDiveCompanionsTest : public demo_run::DemoRunTest {
 protected:
  // A new game's saved progress with the node levels p_levels, for the dive to load (the game
  // gives every value the progress leaves out its new game's default).
  void SaveWithSkills(const std::vector<std::pair<const char*, int>>& p_levels) {
    json_object* progress = json_object_new_object();
    json_object* skills = json_object_new_object();
    for (const auto& [name, level] : p_levels)
      json_object_object_add(skills, name, json_object_new_int(level));
    json_object_object_add(progress, "skills_saved", skills);
    WriteProgress(json_object_to_json_string_ext(progress, JSON_C_TO_STRING_PLAIN));
    json_object_put(progress);
  }
};

const std::vector<std::string> kShallowsDive{"-room",   "rm_shallows_01", "-global", "ocean_biome=0",
                                             "-global", "ocean_depth=0",  "-seed",   "5"};

TEST_F(DemoDiveCompanionsTest, BoughtCompanionsAreSummonedAmongTheStartedJellyfish) {
  SaveWithSkills({{"o_skill_robot_number_01", 1}, {"o_skill_starfish_number_01", 2}});
  std::vector<std::string> options = kShallowsDive;
  options.push_back("-headless");
  ASSERT_NE(Play(240, {}, options), nullptr);
  json_object* player = Object("o_turtle_player");
  const int64_t robots = json_object_get_int64(Member(player, "robot_number"));
  const int64_t starfish = json_object_get_int64(Member(player, "starfish_number"));
  EXPECT_GE(robots, 1) << "the saved level reaches the player's rebuild";
  EXPECT_GE(starfish, 1);
  EXPECT_FALSE(json_object_get_boolean(Member(player, "summon_helpers"))) << "summoned once";
  EXPECT_EQ(Count("o_robot_friend"), robots);
  EXPECT_EQ(Count("o_starfish_friend"), starfish);
  EXPECT_EQ(Count("o_starfish_goal"), 0) << "the landing markers go once the starfish are on their way";
  // The entity parents at work: a jellyfish of the level has started and swims with its life.
  json_object* jellyfish = Object("o_jellyfish_shallows_pink");
  EXPECT_EQ(json_object_get_int(Member(jellyfish, "type")), 2);
  EXPECT_TRUE(json_object_get_boolean(Member(jellyfish, "entity_has_started")));
  EXPECT_GT(json_object_get_double(Member(jellyfish, "life")), 0.0);
  json_object* robot = Object("o_robot_friend");
  EXPECT_EQ(json_object_get_int(Member(robot, "index")), 0);
}

// The player swims down and right from the submarine to the blocks with S and D held, and floats
// among them; the robot above it breaks the nearest block, whose scrap coins burst out, home in on
// the player within their range and are credited to the scrap and to what this dive gathered. The
// check follows the first coins credited, whenever the break falls, to the whole block's worth.
TEST_F(DemoDiveCompanionsTest, TheRobotBreaksABlockBesideTheSwimmingPlayerAndItsCoinsReachTheScrapCount) {
  SaveWithSkills({{"o_skill_robot_number_01", 1}});
  // A dump every kApart frames once the swim has ended; a block's coins all reach the player
  // within kGathered frames of the first.
  constexpr int kFirst = 300, kLast = 700, kApart = 10, kGathered = 60;
  constexpr int64_t kBlockLeast = 5, kBlockMost = 10;
  std::vector<std::string> options = kShallowsDive;
  options.push_back("-headless");
  for (int frame = kFirst; frame <= kLast; frame += kApart)
    options.insert(options.end(), {"-statedumpat", std::to_string(frame)});
  ASSERT_NE(Play(kLast + 1, {Hold(60, Key('S'), 180), Hold(60, Key('D'), 110)}, options), nullptr);
  json_object* player = Object("o_turtle_player");
  EXPECT_STREQ(json_object_get_string(Member(player, "state")), "swim");
  EXPECT_GT(json_object_get_double(Member(player, "x")), 800.0) << "swum right from the submarine at 704";
  EXPECT_GT(json_object_get_double(Member(player, "y")), 400.0) << "and down from 160, among the blocks";
  const auto scrap = [&] { return json_object_get_int64(Member(Member(m_root, "globals"), "scrap_coins")); };
  int first_coin = -1;
  for (int frame = kFirst; frame <= kLast && first_coin < 0; frame += kApart) {
    DumpAt(frame);
    if (scrap() > 0) first_coin = frame;
  }
  ASSERT_GE(first_coin, 0) << "no scrap coin reached the player";
  ASSERT_LE(first_coin + kGathered, kLast) << "the block broke too late to follow its coins";
  DumpAt(first_coin - kApart);
  EXPECT_GT(Count("par_collectable"), 0)
      << "the coins burst out of the broken block before they reached the player";
  DumpAt(first_coin + kGathered);
  EXPECT_GE(scrap(), kBlockLeast) << "a small block holds 5 to 10 scrap, all of it homed in";
  EXPECT_LE(scrap(), kBlockMost) << "one block's worth";
  EXPECT_EQ(json_object_get_int64(Member(Member(m_root, "globals"), "scrap_collected")), scrap());
}

// A robot and two starfish bought; the player swims down and right from the submarine and then
// floats, never firing. The robot flies along above it, to its slot 52 pixels above the player
// and 2 to the side it faces, which it reaches once the player rests; every few seconds it
// charges and fires a bolt at a block, and the starfish, resting on their landing points, shoot
// bubbles at the jellyfish.
TEST_F(DemoDiveCompanionsTest, TheRobotFollowsTheSwimmingPlayerAndTheCompanionsShoot) {
  SaveWithSkills({{"o_skill_robot_number_01", 1}, {"o_skill_starfish_number_01", 2}});
  // The swim ends by frame 260 and the robot has closed in on its slot by kRests.
  constexpr int kFirst = 100, kLast = 900, kApart = 10, kRests = 400;
  constexpr double kAbove = 52, kAside = 2, kSettled = 1, kFollowing = 20;
  std::vector<std::string> options = kShallowsDive;
  options.push_back("-headless");
  for (int frame = kFirst; frame <= kLast; frame += kApart)
    options.insert(options.end(), {"-statedumpat", std::to_string(frame)});
  ASSERT_NE(Play(kLast + 1, {Hold(60, Key('S'), 150), Hold(60, Key('D'), 110)}, options), nullptr);
  bool robot_attacked = false, starfish_attacked = false;
  int bolts_seen = 0, bubbles_seen = 0;
  double start_x = 0, start_y = 0, robot_start_x = 0, robot_start_y = 0;
  for (int frame = kFirst; frame <= kLast; frame += kApart) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    Reread("state-" + std::to_string(frame) + ".json");
    json_object* player = Object("o_turtle_player");
    json_object* robot = Object("o_robot_friend");
    const double px = Number(player, "x"), py = Number(player, "y");
    const double rx = Number(robot, "x"), ry = Number(robot, "y");
    if (frame == kFirst) start_x = px, start_y = py, robot_start_x = rx, robot_start_y = ry;
    // Following while the player swims, settled on its slot once it rests.
    EXPECT_LT(std::hypot(rx - Number(robot, "goal_x"), ry - Number(robot, "goal_y")),
              frame >= kRests ? kSettled : kFollowing);
    if (frame >= kRests) {
      EXPECT_NEAR(Number(robot, "goal_x"), px + kAside * Number(robot, "sidex"), 1e-3);
      EXPECT_NEAR(Number(robot, "goal_y"), py - kAbove, 1e-3);
    }
    robot_attacked |= std::string(json_object_get_string(Member(robot, "state"))) == "attack";
    starfish_attacked |=
        std::string(json_object_get_string(Member(Object("o_starfish_friend"), "state"))) == "attack";
    bolts_seen += Count("o_robot_projectile") > 0;
    bubbles_seen += Count("o_bubble_projectile") > 0;
  }
  LastDump();
  json_object* player = Object("o_turtle_player");
  json_object* robot = Object("o_robot_friend");
  EXPECT_GT(Number(player, "x") - start_x, 100) << "the player swam right";
  EXPECT_GT(Number(player, "y") - start_y, 150) << "and down";
  EXPECT_NEAR(Number(robot, "x") - robot_start_x, Number(player, "x") - start_x, kFollowing)
      << "the robot came along";
  EXPECT_NEAR(Number(robot, "y") - robot_start_y, Number(player, "y") - start_y, kFollowing);
  EXPECT_TRUE(robot_attacked) << "the robot charged a shot";
  EXPECT_GE(bolts_seen, 1) << "and fired its bolt";
  EXPECT_TRUE(starfish_attacked) << "a starfish charged a shot";
  EXPECT_GE(bubbles_seen, 1) << "bubbles no one else fired";
}

// A robot and two starfish bought, the player floating at the submarine, a dump of every step of
// the summon and of the end of the rest. The robot is made 20 pixels above the summoning point
// (the submarine) and the first starfish 20 pixels to its right, the ring of two; each flies in
// lit white, the robot speeding toward a quarter of its distance (3 to 16 pixels a step), the
// starfish toward a twelfth (3 to 12), and lands on its goal exactly: snapped there, stopped,
// squashed and flashing, to rest 200 steps. Resting, neither counts toward a search; then each
// counter rises a step a frame to its period (90 for the robot, 120 for a starfish), and a search
// that finds nothing in reach halves it, the robot's also taken by 0.8 for every robot.
TEST_F(DemoDiveCompanionsTest, TheCompanionsFlyInLandOnTheirGoalsRestAndThenSearchEveryPeriod) {
  SaveWithSkills({{"o_skill_robot_number_01", 1}, {"o_skill_starfish_number_01", 2}});
  constexpr int kSummonFrom = 40, kSummonTo = 80, kRestEndsFrom = 260, kLast = 470;
  constexpr double kRing = 20, kLit = 12, kFlash = 24, kSquash = 1.4, kSpin = 40, kRest = 200;
  constexpr double kSpeedEase = 0.2, kSlowest = 3, kRobotFastest = 16, kStarfishFastest = 12;
  constexpr double kRobotShare = 4, kStarfishShare = 12, kRobotPeriod = 90, kStarfishPeriod = 120;
  constexpr double kNotFound = 0.5, kEveryRobot = 0.8;
  std::vector<std::string> options = kShallowsDive;
  options.push_back("-headless");
  for (int frame = kSummonFrom; frame <= kSummonTo; ++frame)
    options.insert(options.end(), {"-statedumpat", std::to_string(frame)});
  for (int frame = kRestEndsFrom; frame <= kLast; ++frame)
    options.insert(options.end(), {"-statedumpat", std::to_string(frame)});
  ASSERT_NE(Play(kLast + 1, {}, options), nullptr);

  struct Companion {
    const char* object;
    double share, fastest, period, found_factor;
  };
  for (const Companion& c :
       {Companion{"o_robot_friend", kRobotShare, kRobotFastest, kRobotPeriod, kEveryRobot},
        Companion{"o_starfish_friend", kStarfishShare, kStarfishFastest, kStarfishPeriod, 1}}) {
    SCOPED_TRACE(c.object);
    int made = 0, landed = 0;
    Dump last = OwnedDumpAt(kSummonFrom);
    for (int frame = kSummonFrom + 1; frame <= kSummonTo && landed == 0; ++frame) {
      Dump now = OwnedDumpAt(frame);
      const Dump previous = std::exchange(last, std::move(now));
      json_object* at = last.get();
      if (state_dump::CountOf(at, c.object) == 0) continue;
      json_object* after = state_dump::ObjectOf(at, c.object);
      if (made == 0) {
        made = frame;
        json_object* point = state_dump::ObjectOf(at, "o_submarine_leave");
        const bool robot = c.share == kRobotShare;
        EXPECT_NEAR(Number(after, "x"), Number(point, "x") + (robot ? 0 : kRing), 1e-3) << "on the ring";
        EXPECT_NEAR(Number(after, "y"), Number(point, "y") - (robot ? kRing : 0), 1e-3);
        if (!robot) {
          json_object* marker = state_dump::ObjectOf(previous.get(), "o_starfish_goal");
          EXPECT_EQ(Number(after, "goal_x"), Number(marker, "x")) << "bound for the first landing marker";
          EXPECT_EQ(Number(after, "goal_y"), Number(marker, "y"));
        }
        continue;
      }
      SCOPED_TRACE("frame " + std::to_string(frame));
      json_object* before = state_dump::ObjectOf(previous.get(), c.object);
      const double distance = std::hypot(Number(before, "x") - Number(after, "goal_x"),
                                         Number(before, "y") - Number(after, "goal_y"));
      if (std::string(json_object_get_string(Member(after, "state"))) == "in") {
        EXPECT_EQ(Number(after, "delay_white"), kLit) << "lit white in flight";
        const double toward = std::clamp(distance / c.share, kSlowest, c.fastest);
        EXPECT_NEAR(Number(after, "vel"),
                    Number(before, "vel") + (toward - Number(before, "vel")) * kSpeedEase, 1e-5);
        const double dir = Number(after, "dir") * M_PI / 180;
        EXPECT_NEAR(Number(after, "x") - Number(before, "x"), std::cos(dir) * Number(after, "vel"), 1e-3);
        EXPECT_NEAR(Number(after, "y") - Number(before, "y"), -std::sin(dir) * Number(after, "vel"), 1e-3);
        continue;
      }
      landed = frame;
      EXPECT_STREQ(json_object_get_string(Member(after, "state")), "idle");
      EXPECT_LE(distance, 4) << "within 4 pixels";
      EXPECT_EQ(Number(after, "x"), Number(after, "goal_x")) << "snapped onto its goal";
      EXPECT_EQ(Number(after, "y"), Number(after, "goal_y"));
      EXPECT_EQ(Number(after, "vel"), 0);
      EXPECT_EQ(Number(after, "delay_start"), kRest);
      EXPECT_EQ(Number(after, "spring_xscl"), kSquash);
      EXPECT_NEAR(Number(after, "spring_yscl"), 1 / kSquash, 1e-12);
      EXPECT_EQ(std::abs(Number(after, "spring_angle")), kSpin);
      EXPECT_EQ(Number(after, "imageangle"), 0);
      EXPECT_EQ(Number(after, "delay_white"), kFlash);
    }
    EXPECT_GT(made, 0) << "summoned";
    EXPECT_GT(landed, made + 1) << "flew in and landed";

    // The counter toward a search: still while resting, then a step a frame, a search at the
    // period that finds nothing in reach halving it (the robot's then by 0.8 for every robot).
    int rested = 0, counted = 0, searched = 0;
    last = OwnedDumpAt(kRestEndsFrom);
    for (int frame = kRestEndsFrom + 1; frame <= kLast; ++frame) {
      SCOPED_TRACE("frame " + std::to_string(frame));
      Dump now = OwnedDumpAt(frame);
      const Dump previous = std::exchange(last, std::move(now));
      json_object* before = state_dump::ObjectOf(previous.get(), c.object);
      json_object* after = state_dump::ObjectOf(last.get(), c.object);
      if (std::string(json_object_get_string(Member(after, "state"))) != "idle") break;
      const double count = Number(before, "delay_attack");
      if (Number(before, "delay_start") > 0) {
        EXPECT_EQ(Number(after, "delay_attack"), count) << "resting";
        ++rested;
      } else if (count >= c.period) {
        EXPECT_NEAR(Number(after, "delay_attack"), (count + 1) * kNotFound * c.found_factor, 1e-9)
            << "nothing in reach";
        ++searched;
      } else {
        EXPECT_EQ(Number(after, "delay_attack"), count + 1);
        ++counted;
      }
    }
    EXPECT_GT(rested, 0);
    EXPECT_GT(counted, 100);
    EXPECT_GE(searched, 1);
  }
}

// The swim down to the blocks with a robot and two starfish, a dump of every step from the end of
// the robot's first rest. The robot's search finds a block in reach: it charges 11 steps, drawing
// back by 12 times the square of its charge, and fires its bolt along the shot's direction with
// the robot's damage and colour. The bolt flies 10 pixels a step, slowing by 2%, until it touches
// the block: it sets a plasma shot of its damage on the block's place, spends its penetration and
// fades out over 12 steps where it stopped. The first starfish, finding a jellyfish in reach,
// charges 30 steps drawing back by 16 times the square of its charge and shoots a bubble of 200.
TEST_F(DemoDiveCompanionsTest, TheRobotsBoltSetsAPlasmaShotOnABlockAndTheStarfishShootsABubble) {
  SaveWithSkills({{"o_skill_robot_number_01", 1}, {"o_skill_starfish_number_01", 2}});
  constexpr int kFirst = 440, kLast = 720;
  constexpr double kRobotCharge = 11, kStarfishCharge = 31, kRobotPull = 12, kStarfishPull = 16, kEase = 0.2;
  constexpr double kRobotCooldown = -12 * 0.8, kStarfishCooldown = -12, kFlash = 24;
  constexpr double kBoltSpeed = 10, kBoltBrake = 0.98, kBoltDamage = 30000, kBoltLife = 120, kFade = 12;
  constexpr double kFadeEase = 0.19, kFadeGoal = 1.1, kBubbleDamage = 200, kRobotColour = 3175165;
  // How far a touching bolt can be from the block's origin: a small block's half size and the bolt's.
  constexpr double kBlockReach = 40;
  std::vector<std::string> options = kShallowsDive;
  options.push_back("-headless");
  for (int frame = kFirst; frame <= kLast; ++frame)
    options.insert(options.end(), {"-statedumpat", std::to_string(frame)});
  ASSERT_NE(Play(kLast + 1, {Hold(60, Key('S'), 150), Hold(60, Key('D'), 110)}, options), nullptr);

  const auto state_of = [](json_object* p_object) {
    return std::string(json_object_get_string(Member(p_object, "state")));
  };
  int robot_charge = 0, fired = 0, hit = 0, faded = 0, starfish_charge = 0, shot = 0;
  Dump last = OwnedDumpAt(kFirst);
  for (int frame = kFirst + 1; frame <= kLast; ++frame) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    Dump now = OwnedDumpAt(frame);
    const Dump previous = std::exchange(last, std::move(now));
    json_object* robot_before = state_dump::ObjectOf(previous.get(), "o_robot_friend");
    json_object* robot = state_dump::ObjectOf(last.get(), "o_robot_friend");
    // The robot's first shot: the search that finds a block, the charge, the bolt.
    if (fired == 0 && state_of(robot) == "attack") {
      if (robot_charge == 0) {
        robot_charge = frame;
        EXPECT_EQ(state_of(robot_before), "idle");
        EXPECT_EQ(Number(robot, "delay_attack"), kRobotCooldown) << "the cooldown, taken by 0.8";
      } else {
        const double charge = Number(robot_before, "delay_shoot") / (kRobotCharge - 1);
        EXPECT_EQ(Number(robot, "delay_shoot"), Number(robot_before, "delay_shoot") + 1);
        EXPECT_NEAR(Number(robot, "shoot_len"),
                    Number(robot_before, "shoot_len") +
                        (-kRobotPull * charge * charge - Number(robot_before, "shoot_len")) * kEase,
                    1e-9);
      }
    } else if (robot_charge != 0 && fired == 0) {
      fired = frame;
      EXPECT_EQ(fired - robot_charge, kRobotCharge) << "charged 11 steps";
      EXPECT_EQ(Number(robot, "shoot_len"), 0);
      EXPECT_EQ(Number(robot, "shoot_len_goal"), kRobotPull) << "the lunge";
      EXPECT_EQ(Number(robot, "delay_white"), kFlash);
      ASSERT_EQ(state_dump::CountOf(last.get(), "o_robot_projectile"), 1);
      json_object* bolt = state_dump::ObjectOf(last.get(), "o_robot_projectile");
      EXPECT_NEAR(Number(bolt, "dir"), Number(robot, "shoot_dir"), 1e-4);
      EXPECT_EQ(Number(bolt, "vel"), kBoltSpeed);
      EXPECT_EQ(Number(bolt, "damage"), kBoltDamage);
      EXPECT_EQ(Number(bolt, "penetration"), 1);
      EXPECT_EQ(Number(bolt, "life_time"), kBoltLife);
      EXPECT_EQ(Number(bolt, "vfx_color"), kRobotColour);
      EXPECT_EQ(Number(bolt, "light_color"), kRobotColour);
    } else if (fired != 0 && faded == 0) {
      // The bolt in flight, then ending on its first block and fading where it stopped.
      json_object* before = state_dump::ObjectOf(previous.get(), "o_robot_projectile");
      if (state_dump::CountOf(last.get(), "o_robot_projectile") == 0) {
        faded = frame;
        EXPECT_EQ(faded - hit, kFade) << "faded out over 12 steps";
        continue;
      }
      json_object* bolt = state_dump::ObjectOf(last.get(), "o_robot_projectile");
      const double dir = Number(bolt, "dir") * M_PI / 180;
      json_object* touched = Member(bolt, "damaged_entities");
      if (hit == 0) {
        EXPECT_NEAR(Number(bolt, "x") - Number(before, "x"), Number(before, "vel") * std::cos(dir), 1e-3);
        EXPECT_NEAR(Number(bolt, "y") - Number(before, "y"), -Number(before, "vel") * std::sin(dir), 1e-3);
        EXPECT_NEAR(Number(bolt, "vel"), Number(before, "vel") * kBoltBrake, 1e-9);
        // The life runs down only while the penetration lasts.
        const bool spent = json_object_array_length(touched) > 0;
        EXPECT_EQ(Number(bolt, "life_time"), Number(before, "life_time") - (spent ? 0 : 1));
      }
      if (hit == 0 && json_object_array_length(touched) > 0) {
        hit = frame;
        EXPECT_EQ(json_object_array_length(touched), 1u) << "one block a step";
        EXPECT_EQ(Number(bolt, "penetration"), 0) << "spent";
        EXPECT_TRUE(json_object_get_boolean(Member(bolt, "destroy")));
        ASSERT_EQ(state_dump::CountOf(last.get(), "o_plasma_projectile"), 1)
            << "a plasma shot set on the block";
        json_object* plasma = state_dump::ObjectOf(last.get(), "o_plasma_projectile");
        EXPECT_EQ(Number(plasma, "damage"), kBoltDamage);
        EXPECT_EQ(Number(plasma, "dir"), 0);
        EXPECT_FALSE(json_object_get_boolean(Member(plasma, "can_trigger_lightning")));
        // At the touched block's origin, not where the bolt is: within the block, off the bolt.
        const double apart =
            std::hypot(Number(plasma, "x") - Number(bolt, "x"), Number(plasma, "y") - Number(bolt, "y"));
        EXPECT_GT(apart, 1);
        EXPECT_LT(apart, kBlockReach);
      } else if (hit != 0) {
        EXPECT_FALSE(json_object_get_boolean(Member(bolt, "can_draw")));
        EXPECT_EQ(Number(bolt, "x"), Number(before, "x")) << "stopped";
        EXPECT_EQ(Number(bolt, "y"), Number(before, "y"));
        EXPECT_NEAR(Number(bolt, "lerp_out"),
                    Number(before, "lerp_out") + (kFadeGoal - Number(before, "lerp_out")) * kFadeEase, 1e-9);
      }
    }
    // The first starfish's first shot at a jellyfish.
    json_object* starfish_before = state_dump::ObjectOf(previous.get(), "o_starfish_friend");
    json_object* starfish = state_dump::ObjectOf(last.get(), "o_starfish_friend");
    if (shot != 0) continue;
    if (state_of(starfish) == "attack") {
      if (starfish_charge == 0) {
        starfish_charge = frame;
        EXPECT_EQ(Number(starfish, "delay_attack"), kStarfishCooldown);
        continue;
      }
      const double charge = Number(starfish_before, "delay_shoot") / (kStarfishCharge - 1);
      EXPECT_NEAR(Number(starfish, "shoot_len"),
                  Number(starfish_before, "shoot_len") +
                      (-kStarfishPull * charge * charge - Number(starfish_before, "shoot_len")) * kEase,
                  1e-9);
    } else if (starfish_charge != 0) {
      shot = frame;
      EXPECT_EQ(shot - starfish_charge, kStarfishCharge) << "charged 30 steps";
      EXPECT_EQ(Number(starfish, "shoot_len_goal"), kStarfishPull);
      EXPECT_EQ(Number(starfish, "imageangle"), 0);
      EXPECT_GT(state_dump::CountOf(last.get(), "o_bubble_projectile"),
                state_dump::CountOf(previous.get(), "o_bubble_projectile"));
      json_object* bubble = state_dump::ObjectOf(last.get(), "o_bubble_projectile");
      EXPECT_NEAR(Number(bubble, "dir"), Number(starfish, "shoot_dir"), 1e-4) << "the starfish's bubble";
      EXPECT_EQ(Number(bubble, "damage"), kBubbleDamage);
      EXPECT_EQ(Number(bubble, "spin_factor"), 1);
    }
  }
  EXPECT_GT(robot_charge, 0) << "the robot charged at a block";
  EXPECT_GT(hit, fired) << "its bolt touched the block";
  EXPECT_GT(faded, hit);
  EXPECT_GT(shot, 0) << "the starfish shot";
}

TEST_F(DemoDiveCompanionsTest, TheCompanionsAreDrawnInTheDive) {
  SaveWithSkills({{"o_skill_robot_number_01", 1}, {"o_skill_starfish_number_01", 2}});
  const graphics::DecodedImage image = Screenshot(240, {}, kShallowsDive);
  ASSERT_GT(image.width, 0);
  EXPECT_GE(Count("o_robot_friend") + Count("o_starfish_friend"), 2);
  std::set<uint32_t> colours;
  for (size_t i = 0; i + 3 < image.pixels.size(); i += 4) colours.insert(Rgb(image, i));
  EXPECT_GE(colours.size(), 12u) << "the water, the jellyfish, the submarine and the companions";
}

}  // namespace
}  // namespace app
