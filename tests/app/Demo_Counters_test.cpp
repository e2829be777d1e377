// The shell-coin counter of the demo game's heads-up display in the real runner, on the virtual
// clock: a continued game whose store chest holds shell coins, the diver walking to the chest and
// holding interact just long enough for one coin, which flies out and lands on the player. The
// counter does not jump: a green difference text stands beside the old number for a second, then
// fades while the number counts up to the new amount, each character that changes popping and
// the changes ticking. Checked in a dump after every step from before the coin lands to after the
// count has ended, and in screenshots of four of those steps from a second run, drawn.

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/app/Demo_Run_Fixture.h"

namespace app::demo_run {
namespace {

using testing_support::kKeyD;
using testing_support::kKeyE;

// A finished tutorial with one skill level bought (so that the stations serve) and 2700 shell
// coins waiting in the store chest, of which the chest's first coin carries a 26th.
constexpr const char* kChestSave =
    R"({"is_tutorial_finished": true, "skills_saved": {"o_skill_bubble_damage_01": 1}, "store_shell_coins":)"
    R"( 2700})";
// A step of D wakes the diver, the rest walk it past the store to the chest; interact is held
// for fewer steps than the chest waits before its second coin.
constexpr int kChestWalk = 60, kWalkFrames = 230, kChestTake = 300, kTakeFrames = 4;
// The steps watched: from before the coin can land until after the count has ended.
constexpr int kFrom = 325, kTo = 495;

// The shell coins' counter is the player's first; the shown number's letter records.
constexpr size_t kShellCounter = 0, kLetters = 10;
// A change: the difference text held for 60 steps, fading in by a tenth in the first, bumped
// wider and flatter; a changed character pops to 1.1. A tick holds the next back for two steps,
// and none restarts one that has played 0.03 seconds or less, which the mixer reports in blocks:
// a change this many steps after a tick ticks.
constexpr int kChangeHeld = 60;
constexpr double kFirstFadeIn = 0.1, kBumpWiden = 1.2, kBumpFlatten = 0.85, kLetterPop = 1.1;
constexpr double kTickHold = 2;
constexpr int kTickQuiet = 4;
// Faded out: at most this visible.
constexpr double kCounterFaded = 0.01;
// A count passes through several shown numbers and ticks several times.
constexpr int kSeveralNumbers = 5, kSeveralTicks = 3;
// On screen: the difference text covers at least this many window pixels in its green, and each
// digit more reaches at least this many pixels further right.
constexpr int kGreenText = 40, kDigitWidth = 6;

// The counter and its inputs after one step.
struct CounterStep {
  int frame = 0;
  double amount = 0;  // the player's shell coins
  double value = 0, last_value = 0, lerp_last_value = 0, delay_last_value = 0;
  double last_value_xscl = 0, last_value_yscl = 0;
  std::string tick;      // the counter's last tick sound, as the dump writes it
  double tick_hold = 0;  // the ticks' shared hold
  std::array<double, kLetters> letter_xscl{};
};

// The number a counter shows for p_value below a thousand (no abbreviation there): rounded half
// to even, as the game rounds.
std::string Shown(double p_value) {
  return std::to_string(std::llround(std::nearbyint(p_value)));
}

// Where the counter's row is drawn in a screenshot, and what stands in it.
struct CounterRow {
  int digits_reach = 0;  // from the coin icon's right edge to the number's last white pixel
  int green = 0;         // pixels of the difference text's green
};

class DemoCountersTest : public DemoRunTest {
 protected:
  std::vector<CounterStep> Steps() {
    std::vector<CounterStep> steps;
    for (int frame = kFrom; frame <= kTo; ++frame) {
      const Dump dump = OwnedDumpAt(frame);
      if (!dump) return steps;
      json_object* globals = Member(dump.get(), "globals");
      json_object* counter = json_object_array_get_idx(
          Member(state_dump::ObjectOf(dump.get(), "o_turtle_player"), "collectables"), kShellCounter);
      CounterStep step{.frame = frame,
                       .amount = Number(globals, "shell_coins"),
                       .value = Number(counter, "value"),
                       .last_value = Number(counter, "last_value"),
                       .lerp_last_value = Number(counter, "lerp_last_value"),
                       .delay_last_value = Number(counter, "delay_last_value"),
                       .last_value_xscl = Number(counter, "last_value_xscl"),
                       .last_value_yscl = Number(counter, "last_value_yscl"),
                       .tick = Plain(Member(counter, "collectable_tick_sound")),
                       .tick_hold = Number(globals, "collectable_tick_delay_sound")};
      EXPECT_EQ(Number(counter, "type"), 1) << "the shell coins' counter";
      json_object* letters = Member(counter, "value_letters");
      for (size_t j = 0; j < kLetters; ++j)
        step.letter_xscl[j] = Number(json_object_array_get_idx(letters, j), "xscl");
      steps.push_back(step);
    }
    return steps;
  }

  // The counter's row in the screenshot after p_frame: the shell coin's gold icon in the bottom
  // left third of the window (the first row), the white of the number and the green of the
  // difference text to the right of it.
  CounterRow RowAt(int p_frame) {
    constexpr int kAboveBelow = 6, kReach = 160, kWhite = 235;
    const graphics::DecodedImage shot = Shot("shot-" + std::to_string(p_frame) + ".png");
    const int width = int(shot.width), height = int(shot.height);
    const auto rgb = [&](int p_x, int p_y) {
      const uint8_t* pixel = &shot.pixels[(size_t(p_y) * size_t(width) + size_t(p_x)) * 4];
      return std::array<int, 3>{pixel[0], pixel[1], pixel[2]};
    };
    int left = width, right = -1, top = height, bottom = -1;
    for (int y = height * 2 / 3; y < height; ++y)
      for (int x = 0; x < width / 3; ++x) {
        const auto [r, g, b] = rgb(x, y);
        if (r > 200 && g > 150 && b < 80) {
          left = std::min(left, x), right = std::max(right, x), top = std::min(top, y),
          bottom = std::max(bottom, y);
        }
      }
    CounterRow row;
    if (right < 0) {
      ADD_FAILURE() << "no coin icon after step " << p_frame;
      return row;
    }
    for (int y = std::max(top - kAboveBelow, 0); y <= std::min(bottom + kAboveBelow, height - 1); ++y)
      for (int x = right + 1; x < std::min(right + kReach, width); ++x) {
        const auto [r, g, b] = rgb(x, y);
        if (std::min({r, g, b}) >= kWhite) row.digits_reach = std::max(row.digits_reach, x - right);
        if (g > 180 && r < 90 && b < 110) ++row.green;
      }
    return row;
  }
};

TEST_F(DemoCountersTest, AShellCoinTaken_IsHeldAsAGreenDifferenceThenCountedUpWithPopsAndTicks) {
  // Every watched step's dump from a run without a window; the screenshots, four of them, come
  // from a second run of the same input drawn (a screenshot of every step cost more than the
  // second run).
  WriteProgress(kChestSave);
  const std::vector<PlayerAction> actions{testing_support::Hold(kChestWalk, kKeyD, kWalkFrames),
                                          testing_support::Hold(kChestTake, kKeyE, kTakeFrames)};
  std::vector<std::string> options{"-seed", "5", "-room", "rm_main_island"};
  for (int frame = kFrom; frame <= kTo; ++frame)
    options.insert(options.end(), {"-statedumpat", std::to_string(frame)});
  ASSERT_NE(Play(kTo + 1, actions, options), nullptr);
  const std::vector<CounterStep> steps = Steps();
  ASSERT_EQ(steps.size(), size_t(kTo - kFrom + 1));

  // Before the coin lands the counter stands still: no difference text, no tick, no pop.
  const auto landing =
      std::find_if(steps.begin(), steps.end(), [](const CounterStep& p_step) { return p_step.amount > 0; });
  ASSERT_NE(landing, steps.end()) << "the coin reached the player";
  ASSERT_NE(landing, steps.begin()) << "the coin landed after the first watched step";
  const size_t landed = size_t(landing - steps.begin());
  const double amount = landing->amount;
  ASSERT_GT(amount, 9) << "a coin of two digits or more";
  ASSERT_LT(amount, 1000) << "a number the counter shows unabbreviated";
  for (size_t i = landed; i < steps.size(); ++i) ASSERT_EQ(steps[i].amount, amount) << "one coin";
  // The player's step comes before the coin's: the counter sees the amount in that step or the next.
  const size_t noticed =
      size_t(std::find_if(steps.begin(), steps.end(),
                          [](const CounterStep& p_step) { return p_step.last_value != 0; }) -
             steps.begin());
  ASSERT_LE(noticed - landed, 1u) << "noticed in step "
                                  << (noticed < steps.size() ? steps[noticed].frame : 0);
  for (size_t i = 0; i < noticed; ++i) {
    SCOPED_TRACE("step " + std::to_string(steps[i].frame));
    EXPECT_EQ(steps[i].value, 0);
    EXPECT_EQ(steps[i].last_value, 0);
    EXPECT_LE(steps[i].lerp_last_value, kCounterFaded);
    EXPECT_EQ(steps[i].tick, "-1");
    EXPECT_EQ(*std::max_element(steps[i].letter_xscl.begin(), steps[i].letter_xscl.end()), 1);
  }

  // The change: the amount taken at once as the target, the shown number kept, the difference
  // text bumped and fading in, held for a second.
  const CounterStep& change = steps[noticed];
  EXPECT_EQ(change.last_value, amount);
  EXPECT_EQ(change.value, 0);
  EXPECT_EQ(change.delay_last_value, kChangeHeld - 1);
  EXPECT_DOUBLE_EQ(change.lerp_last_value, kFirstFadeIn);
  EXPECT_DOUBLE_EQ(change.last_value_xscl, kBumpWiden);
  EXPECT_DOUBLE_EQ(change.last_value_yscl, kBumpFlatten);
  ASSERT_LT(noticed + kChangeHeld, steps.size()) << "the count watched";
  for (size_t i = noticed + 1; i < noticed + kChangeHeld; ++i) {
    SCOPED_TRACE("step " + std::to_string(steps[i].frame));
    EXPECT_EQ(steps[i].value, 0) << "held";
    EXPECT_GE(steps[i].lerp_last_value, steps[i - 1].lerp_last_value) << "fading in";
    EXPECT_EQ(steps[i].tick, "-1") << "no tick while the number stands";
  }

  // The count: the difference text fades, the number rises to the amount and stops there; a
  // character that changes pops, and a change ticks unless a tick sounded just before.
  size_t ended = 0;
  int ticks = 0, last_tick = 0, changes = 0;
  for (size_t i = noticed + kChangeHeld; i < steps.size(); ++i) {
    const CounterStep& before = steps[i - 1];
    const CounterStep& now = steps[i];
    SCOPED_TRACE("step " + std::to_string(now.frame));
    EXPECT_LE(now.lerp_last_value, before.lerp_last_value) << "fading out";
    EXPECT_GE(now.value, before.value) << "counting up";
    EXPECT_LE(now.value, amount);
    if (ended == 0 && now.value == amount) ended = i;
    const std::string old_text = Shown(before.value), new_text = Shown(now.value);
    for (size_t j = 0; j < kLetters; ++j) {
      const bool differs =
          (j < old_text.size() ? old_text[j] : ' ') != (j < new_text.size() ? new_text[j] : ' ');
      if (differs) {
        EXPECT_EQ(now.letter_xscl[j], kLetterPop) << "character " << j << " of " << new_text << " pops";
      } else {
        EXPECT_LT(now.letter_xscl[j], kLetterPop) << "character " << j << " of " << new_text << " stays";
      }
    }
    const bool changed = old_text != new_text;
    const bool ticked = now.tick != before.tick;
    changes += changed;
    if (ticked) {
      ++ticks;
      EXPECT_TRUE(changed) << "a tick without a change";
      EXPECT_EQ(now.tick_hold, kTickHold) << "the next tick held back";
      if (last_tick) {
        EXPECT_GE(now.frame - last_tick, kTickHold) << "ticks held apart";
      }
      last_tick = now.frame;
    } else if (changed) {
      EXPECT_LT(now.frame - last_tick, kTickQuiet)
          << "a change without a tick from " << old_text << " to " << new_text;
    }
  }
  ASSERT_GT(ended, 0u) << "the count reached " << amount << "; it stands at " << steps.back().value;
  EXPECT_GE(changes, kSeveralNumbers) << "the number passed through several values";
  EXPECT_GE(ticks, kSeveralTicks);
  EXPECT_LE(steps[ended].lerp_last_value, kCounterFaded) << "the difference text gone when the count ends";
  for (size_t i = ended + 1; i < steps.size(); ++i) {
    EXPECT_EQ(steps[i].value, amount) << "step " << steps[i].frame;
    EXPECT_EQ(steps[i].tick, steps[ended].tick) << "no tick after the count, step " << steps[i].frame;
  }

  // On screen: the number 0 alone; then 0 with the green difference beside it; then, counting,
  // a number of two digits with the difference fading; in the end the amount's three digits alone.
  const size_t two_digits =
      size_t(std::find_if(steps.begin() + std::ptrdiff_t(noticed + kChangeHeld), steps.end(),
                          [](const CounterStep& p_step) { return Shown(p_step.value).size() == 2; }) -
             steps.begin());
  ASSERT_LT(two_digits, ended);
  const int shots[] = {steps[landed - 1].frame, steps[noticed + kChangeHeld / 2].frame,
                       steps[two_digits].frame, kTo};
  std::filesystem::remove_all(m_folder.Path("Tessarine"));
  WriteProgress(kChestSave);
  ASSERT_NE(Play(kTo + 1, actions,
                 DumpsAt({"-seed", "5", "-room", "rm_main_island", "-screenshot", m_folder.Path("shot.png")},
                         {shots[0], shots[1], shots[2], shots[3]})),
            nullptr);
  const Dump drawn = OwnedDumpAt(steps[two_digits].frame);
  ASSERT_NE(drawn, nullptr);
  EXPECT_EQ(
      Number(json_object_array_get_idx(
                 Member(state_dump::ObjectOf(drawn.get(), "o_turtle_player"), "collectables"), kShellCounter),
             "value"),
      steps[two_digits].value)
      << "the drawn run repeats the first";
  const CounterRow still = RowAt(steps[landed - 1].frame);
  const CounterRow held = RowAt(steps[noticed + kChangeHeld / 2].frame);
  const CounterRow counting = RowAt(steps[two_digits].frame);
  const CounterRow counted = RowAt(kTo);
  EXPECT_EQ(still.green, 0);
  EXPECT_GE(held.green, kGreenText) << "the difference text";
  EXPECT_EQ(counted.green, 0);
  EXPECT_GT(still.digits_reach, 0) << "the number 0";
  EXPECT_NEAR(held.digits_reach, still.digits_reach, 1) << "0 still";
  EXPECT_GE(counting.digits_reach, still.digits_reach + kDigitWidth)
      << Shown(steps[two_digits].value) << " is wider than 0";
  EXPECT_GE(counted.digits_reach, counting.digits_reach + kDigitWidth) << Shown(amount) << " is wider still";
}

}  // namespace
}  // namespace app::demo_run
