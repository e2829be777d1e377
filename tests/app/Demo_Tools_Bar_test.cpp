// The tools bar of the demo's heads-up display in the real runner, on the virtual clock at its
// 1024 x 768 window (the 512 x 384 GUI drawn at twice its size): a shallows dive of a continued
// game that owns the plasma gun, the bubble gun selected, the plasma gun's button (the right one)
// pressed once to switch. Watched in a state dump and a screenshot after every step from before the
// switch until both slots have settled: the plasma gun's slot, in the corner, rises slowly at first
// and faster as it goes, while the bubble gun's, left of it, sinks back quickly; the plasma gun
// pops wide and flat and narrows back.

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "runner/platform/Platform.h"
#include "tests/app/Demo_Run_Fixture.h"

namespace app::tools_bar {
namespace {

using demo_run::Member;
using testing_support::Click;

constexpr const char* kPlasmaOwned =
    R"({"is_tutorial_finished": true, "skills_saved": {"o_skill_submarine": 1, "o_skill_plasma_tool": 1}})";
const std::vector<std::string> kShallows{
    "-seed",         "5",       "-room",         "rm_shallows_01", "-global",
    "ocean_biome=0", "-global", "ocean_depth=0", "-global",        "debug_cheats.unlimited_oxygen=1"};
// The press, well after the display has faded in; the steps watched.
constexpr int kPress = 300, kFrom = kPress - 3, kTo = kPress + 25;

// The window over the GUI; the slots' centres in GUI pixels (the plasma gun's in the corner, 16
// from the edges; the bubble gun's 16 / 3 and a slot's width to its left and 8 lower); the
// slot's art: its light rim from 13 above its centre, the gun's barrel from 4 above it, so a
// column 8 right of the centre, scanned up from 8 above it, meets the rim before anything else.
constexpr double kGuiScale = 2;
constexpr double kPlasmaSlotX = 480, kPlasmaSlotY = 352, kBubbleSlotX = 480 - 16.0 / 3 - 32,
                 kBubbleSlotY = 360;
constexpr double kScanFrom = 8, kScanReach = 24, kSlotHalf = 13;
// The selected slot rests 3 GUI pixels higher (its bob adds or takes one): 4 to 8 window pixels.
constexpr int kLeastLift = 4, kMostLift = 8;

// A slot's rim: light and bluish (200, 220, 240) at any of the slot's alphas over the water; the
// plasma gun: amber (240, 170, 40), redder than blue at any alpha over the slot's dark blue face,
// where nothing else in the bar is.
bool IsRim(const uint8_t* p) {
  return p[0] >= 90 && p[2] >= p[0] + 20 && p[1] >= 120;
}
bool IsAmber(const uint8_t* p) {
  return p[0] > p[2] + 30;
}

class DemoToolsBarTest : public demo_run::DemoRunTest {
 protected:
  const uint8_t* Pixel(const graphics::DecodedImage& p_shot, int p_x, int p_y) {
    return &p_shot.pixels[(size_t(p_y) * p_shot.width + size_t(p_x)) * 4];
  }
  // The window row of the top of the slot's rim: scanning a column right of the gun upwards from
  // inside the slot's face, the last row of the first run of rim pixels.
  std::optional<int> RimTop(const graphics::DecodedImage& p_shot, double p_slot_x, double p_slot_y) {
    const int x = int((p_slot_x + kScanFrom) * kGuiScale);
    const int from = int((p_slot_y - kScanFrom) * kGuiScale);
    std::optional<int> top;
    for (int y = from; y > int((p_slot_y - kScanFrom - kScanReach) * kGuiScale) && y >= 0; --y) {
      if (IsRim(Pixel(p_shot, x, y))) {
        top = y;
      } else if (top) {
        break;
      }
    }
    return top;
  }
  // The width in window pixels of the plasma gun drawn in its slot.
  int GunWidth(const graphics::DecodedImage& p_shot) {
    int left = int(p_shot.width), right = -1;
    for (int y = int((kPlasmaSlotY - 2 * kSlotHalf) * kGuiScale);
         y < int((kPlasmaSlotY + kSlotHalf) * kGuiScale); ++y)
      for (int x = int((kPlasmaSlotX - 2 * kSlotHalf) * kGuiScale);
           x < int((kPlasmaSlotX + 2 * kSlotHalf) * kGuiScale); ++x)
        if (IsAmber(Pixel(p_shot, x, y))) left = std::min(left, x), right = std::max(right, x);
    return right - left + 1;
  }
};

TEST_F(DemoToolsBarTest, ASwitchedToToolsSlot_RisesSlowlyThenFasterWhileTheOldOneSinksQuickly) {
  WriteProgress(kPlasmaOwned);
  std::vector<std::string> options = kShallows;
  options.insert(options.end(), {"-screenshot", m_folder.Path("shot.png")});
  for (int frame = kFrom; frame <= kTo; ++frame)
    options.insert(options.end(), {"-statedumpat", std::to_string(frame)});
  ASSERT_NE(Play(kTo + 1, {Click(kPress, 512, 384, 1, platform::kMouseRight)}, options), nullptr);

  // The step that switched: the plasma gun selected from it on.
  int switched = 0;
  for (int frame = kFrom; frame <= kTo && switched == 0; ++frame) {
    const Dump dump = OwnedDumpAt(frame);
    ASSERT_NE(dump, nullptr);
    json_object* player = state_dump::ObjectOf(dump.get(), "o_turtle_player");
    EXPECT_TRUE(state_dump::Flag(player, "is_underwater"));
    if (Number(player, "tool_index") == 1) switched = frame;
  }
  ASSERT_GT(switched, kFrom) << "the bubble gun selected before the press";

  // Each slot's rim top in every step; its rest is where it stands unselected: the plasma gun's
  // before the switch, the bubble gun's once it has sunk.
  std::vector<int> plasma, bubble, widths;
  for (int frame = kFrom; frame <= kTo; ++frame) {
    SCOPED_TRACE("step " + std::to_string(frame));
    const graphics::DecodedImage shot = Shot("shot-" + std::to_string(frame) + ".png");
    ASSERT_GT(shot.width, 0u);
    const std::optional<int> plasma_top = RimTop(shot, kPlasmaSlotX, kPlasmaSlotY);
    const std::optional<int> bubble_top = RimTop(shot, kBubbleSlotX, kBubbleSlotY);
    ASSERT_TRUE(plasma_top && bubble_top) << "both slots' rims";
    plasma.push_back(*plasma_top);
    bubble.push_back(*bubble_top);
    widths.push_back(GunWidth(shot));
  }
  const size_t at = size_t(switched - kFrom);
  const int plasma_rest = plasma.front(), bubble_rest = bubble.back();
  for (size_t i = 0; i < at; ++i) {
    EXPECT_EQ(plasma[i], plasma_rest) << "the plasma gun's slot at rest before the switch";
    EXPECT_GE(bubble_rest - bubble[i], kLeastLift) << "the selected bubble gun's slot raised";
    EXPECT_LE(bubble_rest - bubble[i], kMostLift);
  }
  const int lifted = bubble_rest - bubble[at - 1];
  const int risen = plasma_rest - plasma.back();
  EXPECT_GE(risen, kLeastLift) << "the plasma gun's slot raised in the end";
  EXPECT_LE(risen, kMostLift);
  for (size_t i = at; i < plasma.size(); ++i) {
    SCOPED_TRACE("step " + std::to_string(kFrom + int(i)));
    EXPECT_LE(plasma[i], plasma[i - 1]) << "the new slot only rises";
    EXPECT_GE(bubble[i], bubble[i - 1]) << "the old slot only sinks";
  }
  // The old slot sinks half its lift by the step after the switch and is down a few steps later;
  // the new one, slow at first, takes at least two steps more for half its rise and is still
  // rising once the old one is down.
  const auto first_step = [&](const std::vector<int>& p_tops, auto p_reached) {
    return size_t(std::find_if(p_tops.begin() + std::ptrdiff_t(at), p_tops.end(), p_reached) -
                  p_tops.begin());
  };
  const size_t old_half =
      first_step(bubble, [&](int p_top) { return 2 * (p_top - bubble[at - 1]) >= lifted; });
  const size_t new_half = first_step(plasma, [&](int p_top) { return 2 * (plasma_rest - p_top) >= risen; });
  const size_t old_down = first_step(bubble, [&](int p_top) { return p_top == bubble_rest; });
  EXPECT_LE(old_half, at + 1);
  EXPECT_LE(old_down, at + 6);
  EXPECT_GE(new_half, old_half + 2) << "the new slot rises more slowly at first";
  ASSERT_LT(old_down, plasma.size());
  EXPECT_GT(plasma[old_down], plasma.back() + 1) << "still rising once the old slot is down";
  EXPECT_EQ(bubble.back(), bubble_rest);

  // The pop: the plasma gun drawn wide (and flat) in the step it is chosen, narrowing back.
  EXPECT_GE(widths[at] * 10, widths.back() * 12) << "wider at the switch";
  for (size_t i = at + 1; i < widths.size(); ++i) EXPECT_LE(widths[i], widths[i - 1] + 1) << "narrowing";
}

}  // namespace
}  // namespace app::tools_bar
