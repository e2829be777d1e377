// The player's state behaviours in the real runner, headless on the virtual clock, driven by
// played-back keys and mouse and checked through state dumps of every step (the sprite and frame
// each behaviour chose, the sounds it started at a place, the particle systems it made): on the
// island a continued game's player sleeps on its marker, snoring once an animation cycle, wakes
// into a walk with a squash and waves to a turtle close by, which answers; a new game's player,
// held by its opening scene, stays invulnerable for 120 steps after it and then walks tired until
// its tiredness runs out; in a dive the player floats idle, swims with its front sprite, turns to
// its back sprite without losing the frame when the gun points behind it, sounds one stroke an
// animation cycle, leaves bubbles behind, and floats idle again once it has slowed down.

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "tests/app/Demo_Tools_Fixture.h"

namespace app::demo_run {
namespace {

using testing_support::Hold;
using testing_support::MoveMouse;
using testing_support::Tap;

using testing_support::Key;

// The sounds the behaviours start, by asset index.
constexpr int kSnore = 122, kWaveSound = 144, kFirstStroke = 140, kLastStroke = 143;

// What one step's dump shows of the player (and of the sounds and particle systems it holds).
struct StateStep {
  std::string state;
  double sprite = 0, image = 0, image_number = 0, x = 0, sidex = 0, springx = 0, springy = 0;
  double vel = 0, walk_speed = 0, vel_progress = 0, timer_swim_vfx = 0, delay_swim_vfx = 0;
  bool moving = false, snore_ready = false, stroke_ready = false, invulnerable = false, tired = false;
  double extra_invulnerability = 0, timer_tired = 0;
  int snores = 0, waves = 0, strokes = 0;  // sounds started this step
  std::set<std::string> systems;           // the managed particle systems
  double tool_yscale = 0;                  // the bubble gun's mirroring: -1 pointing left
};

class DemoPlayerStatesTest : public DemoToolsTest {
 protected:
  // The steps p_from to p_to of the last run, read one dump at a time; the sprite set's indices
  // go into m_sprites.
  std::vector<StateStep> Steps(int p_from, int p_to) {
    std::vector<StateStep> steps;
    std::set<std::string> heard;
    for (int frame = p_from; frame <= p_to; ++frame) {
      const Dump dump = OwnedDumpAt(frame);
      if (!dump) return {};
      json_object* player = state_dump::ObjectOf(dump.get(), "o_turtle_player");
      if (!player) return {};
      if (!m_sprites)
        m_sprites = Member(player, "sprites") ? json_object_get(Member(player, "sprites")) : nullptr;
      StateStep step;
      step.state = Text(player, "state");
      step.sprite = Number(player, "sprite_index");
      step.image = Number(player, "image_index");
      step.image_number = Number(player, "image_number");
      step.x = Number(player, "x");
      step.sidex = Number(player, "sidex");
      step.springx = Number(player, "springxscale");
      step.springy = Number(player, "springyscale");
      step.vel = Number(player, "vel");
      step.walk_speed = Number(player, "walk_speed");
      step.vel_progress = Number(player, "vel_progress");
      step.timer_swim_vfx = Number(player, "timer_swim_vfx");
      step.delay_swim_vfx = Number(player, "delay_swim_vfx");
      step.moving = Flag(player, "is_moving");
      step.snore_ready = Flag(player, "play_sleep_sound");
      step.stroke_ready = Flag(player, "play_swim_sound");
      step.invulnerable = Flag(player, "invulnerable");
      step.tired = Flag(player, "is_tired");
      step.extra_invulnerability = Number(player, "delay_extra_invulnerability");
      step.timer_tired = Number(player, "timer_tired");
      step.snores = NewSounds(dump.get(), heard, kSnore, kSnore);
      step.waves = NewSounds(dump.get(), heard, kWaveSound, kWaveSound);
      step.strokes = NewSounds(dump.get(), heard, kFirstStroke, kLastStroke);
      if (json_object* gun = state_dump::FirstOf(dump.get(), "o_bubble_gun"))
        step.tool_yscale = Number(gun, "imageyscale");
      json_object* holders = state_dump::GlobalOf(dump.get(), "part_system_holders");
      for (size_t i = 0; holders && i < json_object_array_length(holders); ++i)
        step.systems.insert(json_object_get_string(Member(json_object_array_get_idx(holders, i), "id")));
      steps.push_back(step);
    }
    return steps;
  }
  void TearDown() override {
    if (m_sprites) json_object_put(m_sprites);
    DemoToolsTest::TearDown();
  }
  // The index of the player's sprite p_name.
  double Sprite(const char* p_name) const { return Number(m_sprites, p_name); }
  // The snores of a sleeper in the state p_state with the sprite p_sprite over the frames p_from
  // to p_to (p_at gives a frame's step): a snore sounds in the one step that takes the snore that
  // was ready, once the frame has reached p_snore_frame, and a new cycle makes the next ready.
  template <typename At>
  static int Snores(const At& p_at, int p_from, int p_to, const char* p_state, double p_sprite,
                    double p_snore_frame) {
    int snores = 0;
    for (int frame = p_from + 1; frame <= p_to; ++frame) {
      SCOPED_TRACE("frame " + std::to_string(frame));
      const StateStep &now = p_at(frame), &before = p_at(frame - 1);
      EXPECT_EQ(now.state, p_state);
      EXPECT_EQ(now.sprite, p_sprite);
      const bool snored = before.snore_ready && !now.snore_ready;
      EXPECT_EQ(now.snores, snored ? 1 : 0);
      if (snored) {
        ++snores;
        EXPECT_GE(now.image, p_snore_frame);
        EXPECT_GE(before.image, p_snore_frame - 1);
      }
      if (now.image < before.image) {
        EXPECT_TRUE(now.snore_ready) << "ready again after the cycle";
      }
    }
    return snores;
  }
  json_object* m_sprites = nullptr;
};

// The island of a continued game at its eighth prestige, where the turtles live on the ground;
// with this seed one of them stands idle a little left of the player's marker. The player sleeps
// on the marker with its sleeping sprite, snoring once in each animation cycle, as the frame
// reaches 4. A held wakes it in the step it is pressed, into a walk with the squash of getting up,
// and it stops within the turtle's reach. E pressed there turns it toward the turtle and plays the
// wave with its sound, during which it stays put; in the step the wave reaches its last frame the
// turtle is given its answer's 30 steps and the player stands idle again. The turtle then answers
// with its picture; a second press while it is still answering makes no wave.
TEST_F(DemoPlayerStatesTest, ASleeperSnoresWakesIntoAWalkAndWavesToATurtleThatAnswers) {
  constexpr int kFrom = 20, kWake = 60, kWalked = 8, kWave = 100, kAgain = kWave + 25, kLast = kWave + 70;
  constexpr double kSnoreFrame = 4, kRiseSquash = 1.2, kAnswer = 30, kNoAnswer = -1;
  constexpr const char* kTurtles[] = {"o_npc_01", "o_npc_02", "o_npc_03", "o_npc_04",
                                      "o_npc_05", "o_npc_06", "o_npc_07"};
  WriteProgress(R"({"is_tutorial_finished": true})");
  const std::vector<std::string> island{"-seed",          "7",       "-room",
                                        "rm_main_island", "-global", "total_skill_levels_upgraded=360"};
  ASSERT_NE(Play(kLast + 1, {Hold(kWake, Key('A'), kWalked), Tap(kWave, Key('E')), Tap(kAgain, Key('E'))},
                 DumpsEvery(island, kFrom, kLast)),
            nullptr);
  const std::vector<StateStep> steps = Steps(kFrom, kLast);
  ASSERT_EQ(steps.size(), size_t(kLast - kFrom + 1));
  const auto at = [&](int p_frame) -> const StateStep& { return steps[size_t(p_frame - kFrom)]; };
  {
    SCOPED_TRACE("asleep");
    EXPECT_GE(Snores(at, kFrom, kWake - 1, "sleep", Sprite("ground_sleep"), kSnoreFrame), 2) << "one a cycle";
  }
  {
    SCOPED_TRACE("woken");
    // A key pressed in a frame is read by the next step.
    const StateStep& woke = at(kWake + 1);
    EXPECT_EQ(at(kWake).state, "sleep");
    EXPECT_EQ(woke.state, "move");
    EXPECT_EQ(woke.sprite, Sprite("move_ground"));
    EXPECT_EQ(woke.springy, kRiseSquash);
    EXPECT_DOUBLE_EQ(woke.springx, 1 / kRiseSquash);
    EXPECT_LT(at(kWave - 1).x, at(kWake - 1).x) << "walked left";
    EXPECT_EQ(at(kWave - 1).state, "idle");
  }
  // The turtle within reach as E is pressed.
  std::string turtle;
  double turtle_side = 0;
  {
    const Dump ready = OwnedDumpAt(kWave);
    ASSERT_NE(ready, nullptr);
    for (const char* name : kTurtles) {
      json_object* one = state_dump::ObjectOf(ready.get(), name);
      if (!one || !Flag(one, "player_is_close_by")) continue;
      turtle = name;
      turtle_side = Number(one, "sidex");
      EXPECT_LE(Number(one, "delay_bubble"), 0) << "not speaking";
      EXPECT_EQ(Number(one, "player_response_delay"), kNoAnswer) << "not answering yet";
    }
  }
  ASSERT_FALSE(turtle.empty()) << "a turtle within reach";
  int ended = 0;
  {
    SCOPED_TRACE("the wave");
    EXPECT_EQ(at(kWave).state, "idle");
    const StateStep& waving = at(kWave + 1);
    EXPECT_EQ(waving.state, "wave");
    EXPECT_EQ(waving.sprite, Sprite("wave_ground"));
    EXPECT_EQ(waving.sidex, -turtle_side) << "facing the turtle";
    EXPECT_EQ(waving.waves, 1);
    for (int frame = kWave + 2; frame <= kLast && ended == 0; ++frame) {
      const StateStep& now = at(frame);
      if (now.state != "wave") {
        ended = frame;
        break;
      }
      EXPECT_EQ(now.sprite, Sprite("wave_ground")) << frame;
      EXPECT_EQ(now.x, waving.x) << frame;
      EXPECT_EQ(now.waves, 0) << frame;
    }
    ASSERT_GT(ended, kWave + 1) << "the wave ended";
    EXPECT_EQ(at(ended).state, "idle");
    // The dump holds the frame the step's behaviour saw.
    EXPECT_GE(at(ended).image, at(ended).image_number - 1) << "at its last frame";
    EXPECT_LT(at(ended - 1).image, at(ended - 1).image_number - 1);
  }
  {
    SCOPED_TRACE("the answer");
    int answered = 0;
    for (int frame = ended; frame <= kLast && answered == 0; ++frame) {
      const Dump dump = OwnedDumpAt(frame);
      ASSERT_NE(dump, nullptr);
      json_object* one = state_dump::ObjectOf(dump.get(), turtle.c_str());
      const double delay = Number(one, "player_response_delay");
      if (frame == ended) {
        EXPECT_EQ(delay, kAnswer);
      }
      if (delay != kNoAnswer) continue;
      answered = frame;
      EXPECT_EQ(Text(one, "bubble_sprite"), Text(one, "my_player_response")) << "its own picture";
      EXPECT_GT(Number(one, "delay_bubble"), 0);
    }
    ASSERT_GT(answered, kAgain + 1) << "still answering when E is read again";
    EXPECT_EQ(answered - ended, kAnswer + 1);
    EXPECT_EQ(at(kAgain + 1).state, "idle") << "no wave while the turtle answers";
    EXPECT_EQ(at(kAgain + 1).waves, 0);
  }
}

// The island with the hammock bought and its first sleep long played: the player sleeps on its
// marker with the hammock's lying sprite of 8 frames, snoring once a cycle as the frame reaches 6.
// Woken by a step right and sent to the hammock (E), it walks there and lies in it, held by the
// scene with the same sprite, and snores there the same way.
TEST_F(DemoPlayerStatesTest, WithTheHammockBoughtASleeperSnoresOnceACycleFromTheSixthFrame) {
  constexpr int kFrom = 20, kStepAside = 90, kUse = 105, kLyingFrom = kUse + 120, kLast = kUse + 320;
  constexpr double kSnoreFrame = 6, kLyingFrames = 8;
  const std::vector<std::string> island{
      "-room",   "rm_main_island",      "-global", "is_tutorial_finished=1",
      "-global", "hammock_available=1", "-global", "has_played_hammock_cutscene=1"};
  ASSERT_NE(Play(kLast + 1, {Tap(kStepAside, Key('D')), Tap(kUse, Key('E'))},
                 DumpsEvery(DumpsEvery(island, kFrom, kStepAside), kLyingFrom, kLast)),
            nullptr);
  const Dump first = OwnedDumpAt(kFrom);
  ASSERT_NE(first, nullptr);
  json_object* hammock = state_dump::ObjectOf(first.get(), "o_hammock");
  ASSERT_NE(hammock, nullptr);
  const double lying = Number(Member(hammock, "sprites"), "sleep_02");
  {
    SCOPED_TRACE("on the marker");
    const std::vector<StateStep> steps = Steps(kFrom, kStepAside);
    ASSERT_EQ(steps.size(), size_t(kStepAside - kFrom + 1));
    EXPECT_EQ(steps.front().image_number, kLyingFrames);
    const auto at = [&](int p_frame) -> const StateStep& { return steps[size_t(p_frame - kFrom)]; };
    EXPECT_GE(Snores(at, kFrom, kStepAside, "sleep", lying, kSnoreFrame), 2) << "one a cycle";
  }
  {
    SCOPED_TRACE("in the hammock");
    const std::vector<StateStep> steps = Steps(kLyingFrom, kLast);
    ASSERT_EQ(steps.size(), size_t(kLast - kLyingFrom + 1));
    const auto at = [&](int p_frame) -> const StateStep& { return steps[size_t(p_frame - kLyingFrom)]; };
    int lain = 0;
    for (int frame = kLyingFrom; frame <= kLast && lain == 0; ++frame)
      if (at(frame).state == "cutscene" && at(frame).sprite == lying) lain = frame;
    ASSERT_GT(lain, kLyingFrom) << "lying in the hammock";
    const Dump lain_dump = OwnedDumpAt(lain);
    ASSERT_NE(lain_dump, nullptr);
    EXPECT_EQ(at(lain).x, Number(state_dump::ObjectOf(lain_dump.get(), "o_hammock"), "x"));
    EXPECT_GE(Snores(at, lain, kLast, "cutscene", lying, kSnoreFrame), 2) << "one a cycle";
  }
}

// A new game's opening holds the player in its cutscene state, invulnerable with 120 steps more to
// come. From the step the scene lets it go, those steps count down: the player is invulnerable
// through the last of them and can be hurt from the next. It comes out tired (160 steps): standing,
// it shows its tired sprite; D held walks it with its tired sprite at 0.4 of its walking speed, its
// tiredness counting down each step, and from the 161st step of the walk it is tired no more.
TEST_F(DemoPlayerStatesTest, AfterItsOpeningThePlayerStaysInvulnerableAWhileAndWalksTiredUntilItRunsOut) {
  constexpr int kHeld = 900, kFreedFrom = 1110, kFreedTo = 1140, kCountedFrom = 1230, kCountedTo = 1260;
  // D is pressed in kWalk and read from the next step on; the walk's last tired step, and its end.
  constexpr int kWalk = 1270, kTiredSteps = 160, kLastTired = kWalk + kTiredSteps, kLast = kLastTired + 3;
  constexpr double kAfterCutscene = 120, kTiredPace = 0.4;
  std::vector<std::string> options =
      DumpsEvery(DumpsAt({"-room", "rm_main_island"}, {kHeld}), kFreedFrom, kFreedTo);
  options = DumpsEvery(DumpsEvery(options, kCountedFrom, kCountedTo), kWalk, kWalk + 3);
  options = DumpsEvery(options, kLastTired - 1, kLast);
  ASSERT_NE(Play(kLast + 1, {Hold(kWalk, Key('D'), kLast - kWalk + 1)}, options), nullptr);
  {
    SCOPED_TRACE("held by the scene");
    const std::vector<StateStep> held = Steps(kHeld, kHeld);
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held[0].state, "cutscene");
    EXPECT_TRUE(held[0].invulnerable);
    EXPECT_EQ(held[0].extra_invulnerability, kAfterCutscene);
  }
  {
    SCOPED_TRACE("let go");
    const std::vector<StateStep> freed = Steps(kFreedFrom, kFreedTo);
    ASSERT_EQ(freed.size(), size_t(kFreedTo - kFreedFrom + 1));
    int first = 0;
    for (int frame = kFreedFrom; frame <= kFreedTo && first == 0; ++frame)
      if (freed[size_t(frame - kFreedFrom)].state != "cutscene") first = frame;
    ASSERT_GT(first, kFreedFrom) << "the scene let the player go";
    EXPECT_EQ(freed[size_t(first - kFreedFrom)].extra_invulnerability, kAfterCutscene - 1);
    const int last = first + int(kAfterCutscene) - 1;
    ASSERT_GT(last, kCountedFrom);
    ASSERT_LT(last, kCountedTo);
    const std::vector<StateStep> counted = Steps(kCountedFrom, kCountedTo);
    ASSERT_EQ(counted.size(), size_t(kCountedTo - kCountedFrom + 1));
    for (int frame = kCountedFrom; frame <= kCountedTo; ++frame) {
      const StateStep& now = counted[size_t(frame - kCountedFrom)];
      EXPECT_EQ(now.invulnerable, frame <= last) << frame;
      EXPECT_EQ(now.extra_invulnerability, std::max(0, last - frame)) << frame;
    }
  }
  {
    SCOPED_TRACE("tired");
    const std::vector<StateStep> start = Steps(kWalk, kWalk + 3);
    ASSERT_EQ(start.size(), 4u);
    EXPECT_FALSE(start[0].moving);
    EXPECT_TRUE(start[0].tired);
    EXPECT_EQ(start[0].sprite, Sprite("idle_tired"));
    EXPECT_EQ(start[0].timer_tired, kTiredSteps);
    for (int i = 1; i < 4; ++i) {
      EXPECT_TRUE(start[size_t(i)].moving);
      EXPECT_EQ(start[size_t(i)].state, "move");
      EXPECT_EQ(start[size_t(i)].sprite, Sprite("move_tired"));
      EXPECT_EQ(start[size_t(i)].timer_tired, kTiredSteps - i);
      EXPECT_DOUBLE_EQ(start[size_t(i)].vel, start[size_t(i)].walk_speed * kTiredPace);
    }
    const std::vector<StateStep> end = Steps(kLastTired - 1, kLast);
    ASSERT_EQ(end.size(), size_t(kLast - kLastTired + 2));
    const StateStep &last_tired = end[1], &rested = end[2], &after = end[3];
    EXPECT_TRUE(end[0].tired);
    EXPECT_EQ(last_tired.timer_tired, 0);
    EXPECT_TRUE(last_tired.tired) << "read 1 before its last tired step";
    EXPECT_FALSE(rested.tired) << "after " << kTiredSteps + 1 << " steps of walking";
    EXPECT_EQ(rested.sprite, Sprite("move_tired"));
    EXPECT_EQ(after.sprite, Sprite("move_ground"));
    EXPECT_GT(end.back().vel, last_tired.vel) << "picking up its pace";
  }
}

// A shallows dive: the player let out of the submarine swims down into view (S held) and floats
// at rest with its idle sprite, the pointer to its right. D held swims it right with its front
// sprite, the gun pointing ahead; each animation cycle sounds one stroke from its fourth frame,
// and each time the bubbles' count reaches its period (the shorter the faster it swims) a
// particle system of bubbles is made behind it. The pointer moved to its left turns the gun
// behind it: the back sprite takes over at the frame the front one had reached. Let go, it turns
// to face its gun and keeps its swimming sprite until it has slowed below 80% of its speed, then
// floats idle from the first frame.
TEST_F(DemoPlayerStatesTest, UnderWaterThePlayerSwimsFrontOrBackWithAStrokeACycleAndBubblesBehind) {
  constexpr int kAim = kSettled + 1, kSwim = kSettled + 10, kTurn = kSwim + 40, kStop = kSwim + 80,
                kLast = kStop + 40;
  constexpr int kRight = 1000, kLeft = 24, kMiddle = 384;
  constexpr double kStrokeFrame = 3, kSwimming = 0.8, kBubblePeriod = 10;
  WriteProgress(R"({"is_tutorial_finished": true})");
  ASSERT_NE(Play(kLast + 1,
                 {kSwimDown, MoveMouse(kAim, kRight, kMiddle), Hold(kSwim, Key('D'), kStop - kSwim),
                  MoveMouse(kTurn, kLeft, kMiddle)},
                 DumpsEvery(kShallowsDive, kSettled, kLast)),
            nullptr);
  const std::vector<StateStep> steps = Steps(kSettled, kLast);
  ASSERT_EQ(steps.size(), size_t(kLast - kSettled + 1));
  const auto at = [&](int p_frame) -> const StateStep& { return steps[size_t(p_frame - kSettled)]; };
  for (int frame = kSettled; frame < kSwim; ++frame) {
    EXPECT_EQ(at(frame).state, "swim") << frame;
    EXPECT_EQ(at(frame).sprite, Sprite("idle_water")) << frame;
  }
  int strokes = 0, bubbles = 0, turned = 0;
  for (int frame = kSwim + 1; frame < kStop; ++frame) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    const StateStep &now = at(frame), &before = at(frame - 1);
    ASSERT_TRUE(now.moving);
    // The behaviour sees the gun as its last step left it.
    const bool ahead = before.tool_yscale == before.sidex;
    EXPECT_EQ(now.sprite, Sprite(ahead ? "swim_front_water" : "swim_back_water"));
    if (frame < kTurn) {
      EXPECT_TRUE(ahead) << "the gun points ahead";
    }
    if (!ahead && turned == 0) {
      turned = frame;
      // The frame goes on from where the front sprite was.
      const double pace = before.image - at(frame - 2).image;
      EXPECT_NEAR(now.image, std::fmod(before.image + pace, now.image_number), 0.02);
    }
    const bool stroke = before.stroke_ready && !now.stroke_ready;
    EXPECT_EQ(now.strokes, stroke ? 1 : 0);
    if (stroke) {
      ++strokes;
      EXPECT_GT(now.image, kStrokeFrame);
    }
    EXPECT_DOUBLE_EQ(now.timer_swim_vfx, kBubblePeriod / (before.vel * before.vel_progress + 1));
    if (before.delay_swim_vfx < now.timer_swim_vfx) {
      EXPECT_EQ(now.delay_swim_vfx, before.delay_swim_vfx + 1);
      continue;
    }
    EXPECT_EQ(now.delay_swim_vfx, 0);
    ++bubbles;
    bool made = false;
    for (const std::string& system : now.systems) made = made || before.systems.count(system) == 0;
    EXPECT_TRUE(made) << "a new particle system of bubbles";
  }
  EXPECT_GE(strokes, 3);
  EXPECT_GE(bubbles, 5);
  ASSERT_GT(turned, kTurn) << "the gun turned behind";
  int idle = 0;
  for (int frame = kStop + 1; frame <= kLast && idle == 0; ++frame)
    if (at(frame).sprite == Sprite("idle_water")) idle = frame;
  ASSERT_GT(idle, kStop + 1) << "idle once slowed down";
  EXPECT_FALSE(at(idle).moving);
  EXPECT_LE(at(idle - 1).vel_progress, kSwimming);
  EXPECT_GT(at(idle - 2).vel_progress, kSwimming);
  EXPECT_EQ(at(idle - 1).sprite, Sprite("swim_front_water")) << "no longer swimming, it faces its gun";
  EXPECT_EQ(at(idle - 1).sidex, -1);
  EXPECT_LT(at(idle).image, 1) << "from the first frame";
}

}  // namespace
}  // namespace app::demo_run
