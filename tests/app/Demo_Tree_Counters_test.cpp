// The currency counters in the corner of the demo's skill-tree screen, in the real runner on the
// virtual clock at its 1024 x 768 window (the 512 x 384 GUI drawn at twice its size), in one run
// that a single test checks in three parts. A continued game whose bought nodes open the shop to
// five currencies walks to the upgrade station and opens the tree: the five rows slide in from the
// left one after another with an overshoot, the two currencies the shop does not take get no row;
// the pointer on a row slides it right until the pointer leaves; a level paid in shell coins
// counts the tree's shell row down with ticks while the heads-up display's shell counter, drawn
// under the screen, counts silently. Checked through state dumps after every step of the slide-in
// and the screenshots taken with them.

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "runner/platform/Platform.h"
#include "tests/app/Demo_Run_Fixture.h"

namespace app::tree_counters {
namespace {

using demo_run::Member;
using testing_support::Click;
using testing_support::Hold;
using testing_support::MoveMouse;
using testing_support::PlayerAction;
using testing_support::Tap;

// A finished tutorial, the tree's root and the first six levels of the bubble wing bought (so the
// nodes that the coins of the first four biomes pay are open), and coins of each of those five.
constexpr const char* kFiveCurrencyShop =
    R"({"is_tutorial_finished": true, "shell_coins": 12, "scrap_coins": 600, "crystal_coins": 40,)"
    R"( "mushroom_coins": 50, "obsidian_coins": 60, "skills_saved": {"o_skill_submarine": 1,)"
    R"( "o_skill_bubble_damage_01": 1, "o_skill_bubble_damage_02": 1, "o_skill_bubble_damage_03": 1,)"
    R"( "o_skill_bubble_damage_04": 1, "o_skill_bubble_damage_05": 1, "o_skill_bubble_damage_06": 1}})";

// The window over the GUI, and the tree's root and node cells in the window while the view is
// centred.
constexpr int kGuiScale = 2;
constexpr int kRootX = 512, kRootY = 384, kCell = 64 * kGuiScale;

// The walk to the station (D held, the low wall jumped) and E there, which opens the tree by
// kOpenBy; the pointer waits in the window's bottom left, away from the rows and the nodes.
constexpr int kWalk = 60, kTreeKey = 150, kOpenBy = 185;
constexpr int kParkX = 40, kParkY = 730;
// Dumps after every step from before the tree opens until every row has settled.
constexpr int kWatchFrom = 145, kWatchTo = 240;
// The pointer on the third row (crystal) for a while, then on the bubble wing's first node, which
// costs shell coins, where it clicks; the run ends once both shell counters have counted.
constexpr int kHover = 250, kHovered = 270, kLeave = 290, kLeft = 310;
constexpr int kBuyShells = 305, kRunEnd = 380;
constexpr int kShellNodeX = kRootX - kCell;

// The counters' rows: the shop's currencies in the counters' order, each with its icon's body
// colour (the demo's placeholder coins); a counter's index among the player's counters is its
// currency less one. The tree's nodes priced in shells take currency 2 (the shells with those in
// the store chest), so the shop lists that counter and not the plain shells' (currency 1), which
// the heads-up display draws under the screen.
struct RowCurrency {
  int type;
  const char* name;
  int r, g, b;
};
constexpr std::array<RowCurrency, 5> kShopRows{{{2, "shell", 250, 200, 60},
                                                {3, "scrap", 170, 150, 120},
                                                {4, "crystal", 120, 230, 250},
                                                {5, "mushroom", 220, 90, 160},
                                                {6, "obsidian", 90, 60, 130}}};
constexpr std::array<int, 2> kNotAtTheShop{1, 7};  // the plain shells, the flasks
constexpr int kHoveredRow = 2;
// The column's corner and row pitch, the slide-in's reach and its start (half a second after the
// screen opened, each next row 4 steps later), the hovered row's slide, in GUI pixels; an icon's
// half width.
constexpr double kColumnX = 20, kColumnY = 20, kRowPitch = 22, kSlideFrom = 20, kHoverSlide = 10,
                 kIconHalf = 16;
constexpr int kSlideWait = 30, kStagger = 4;
// An icon found: at least this many window pixels of its body colour, within this of it.
constexpr int kIconPixels = 150, kColourSlack = 12;
constexpr double kPlaceSlack = 2.5;

class DemoTreeCountersTest : public demo_run::DemoRunTest {
 protected:
  // The run: to the station, the tree opened, the pointer on a row, then on a node it buys.
  void PlayTheTree() {
    WriteProgress(kFiveCurrencyShop);
    const std::vector<PlayerAction> actions{MoveMouse(kWalk - 1, kParkX, kParkY),
                                            Hold(kWalk, testing_support::kKeyD, 48),
                                            Hold(kWalk + 2, platform::kKeySpace, 20),
                                            Tap(kTreeKey, testing_support::kKeyE),
                                            MoveMouse(kHover, RowWindowX(), RowWindowY(kHoveredRow)),
                                            MoveMouse(kLeave, kShellNodeX, kRootY),
                                            Click(kBuyShells, kShellNodeX, kRootY)};
    std::vector<std::string> options{"-seed",          "7",           "-room",
                                     "rm_main_island", "-screenshot", m_folder.Path("shot.png")};
    for (int frame : DumpFrames()) options.insert(options.end(), {"-statedumpat", std::to_string(frame)});
    ASSERT_NE(Play(kRunEnd, actions, options), nullptr);
  }
  void SlideIn();
  void HoverARow();
  void BuyWithShells();

  // The steps after which the run writes a dump and a screenshot.
  static std::vector<int> DumpFrames() {
    std::vector<int> frames;
    for (int frame = kWatchFrom; frame <= kWatchTo; ++frame) frames.push_back(frame);
    for (int frame : {kHovered, kLeave + 1, kLeft, kBuyShells + 2}) frames.push_back(frame);
    return frames;
  }
  // Where the pointer rests on a row: on the part of its bar that takes the pointer, left of the
  // icon, so that the pointer's arrow covers none of it.
  static int RowWindowX() { return int((kColumnX - 2) * kGuiScale); }
  static int RowWindowY(int p_row) { return int((kColumnY + kRowPitch * p_row) * kGuiScale); }

  Dump DumpAt(int p_frame) { return OwnedDumpAt(p_frame); }
  graphics::DecodedImage ShotAt(int p_frame) { return Shot("shot-" + std::to_string(p_frame) + ".png"); }
  // The player's counter of currency p_type in a dump.
  static json_object* Counter(json_object* p_dump, int p_type) {
    return json_object_array_get_idx(Member(state_dump::ObjectOf(p_dump, "o_turtle_player"), "collectables"),
                                     size_t(p_type - 1));
  }
  static json_object* Station(json_object* p_dump) { return state_dump::ObjectOf(p_dump, "o_upgrade_area"); }

  // The window x of the centre of row p_row's icon in p_shot (its pixels of the currency's body
  // colour in the row's band, left of the number), or nothing when too few of them show.
  static std::optional<double> IconX(const graphics::DecodedImage& p_shot, int p_row) {
    const RowCurrency& currency = kShopRows[size_t(p_row)];
    const int middle = RowWindowY(p_row);
    const int reach = int(kRowPitch * kGuiScale / 2);
    double sum = 0;
    int count = 0;
    for (int y = std::max(middle - reach, 0); y < middle + reach; ++y)
      for (int x = 0; x < int(p_shot.width) / 4; ++x) {
        const uint8_t* pixel = &p_shot.pixels[(size_t(y) * p_shot.width + size_t(x)) * 4];
        if (std::abs(pixel[0] - currency.r) <= kColourSlack &&
            std::abs(pixel[1] - currency.g) <= kColourSlack &&
            std::abs(pixel[2] - currency.b) <= kColourSlack) {
          sum += x;
          ++count;
        }
      }
    if (count < kIconPixels) return std::nullopt;
    return sum / count;
  }
  // The window x of an icon's centre drawn with its row's left edge p_row_x in GUI pixels: the
  // icon is placed on whole GUI pixels, its disc centred half a pixel before its origin.
  static double IconWindowX(double p_row_x) { return (std::floor(p_row_x + kIconHalf) - 0.5) * kGuiScale; }
  // The white of the rows' numbers in the column's corner of p_shot (its left quarter, its rows).
  static int DigitPixels(const graphics::DecodedImage& p_shot) {
    constexpr int kWhite = 230;
    return testing_support::CountInPixelBox(p_shot, 0, 0, int(p_shot.width) / 4,
                                            RowWindowY(int(kShopRows.size())), [](int r, int g, int b) {
                                              return std::min({r, g, b}) >= kWhite;
                                            });
  }
};

// The rows' slide-in, watched step by step from the dumps and seen in the screenshots: the rows
// start half a second after the screen opened, 4 steps apart, overshoot and settle in their places.
void DemoTreeCountersTest::SlideIn() {
  int opened = 0;
  std::array<int, kShopRows.size()> started{};
  std::array<double, kShopRows.size()> highest{};
  int overshoot_shot = 0;
  for (int frame = kWatchFrom; frame <= kWatchTo; ++frame) {
    SCOPED_TRACE("step " + std::to_string(frame));
    const Dump dump = DumpAt(frame);
    ASSERT_NE(dump, nullptr);
    if (opened == 0 && state_dump::Flag(Member(dump.get(), "globals"), "skill_tree_ui")) opened = frame;
    for (size_t row = 0; row < kShopRows.size(); ++row) {
      const double in = Number(Counter(dump.get(), kShopRows[row].type), "lerp_in_all");
      if (started[row] == 0 && in > 0) started[row] = frame;
      if (in > highest[row]) {
        highest[row] = in;
        if (row == 0) overshoot_shot = frame + 1;  // the next step draws the row there
      }
    }
    for (int type : kNotAtTheShop) {
      EXPECT_EQ(Number(Counter(dump.get(), type), "delay_in_all"), 0)
          << "currency " << type << " takes no row";
      EXPECT_EQ(Number(Counter(dump.get(), type), "lerp_in_all"), 0) << "currency " << type;
    }
  }
  ASSERT_GT(opened, kWatchFrom) << "the tree opened while watched";
  ASSERT_LE(opened, kOpenBy);
  ASSERT_GT(started[0], 0) << "the first row slid in";
  EXPECT_GE(started[0] - opened, kSlideWait) << "half a second after the screen opened";
  EXPECT_LE(started[0] - opened, kSlideWait + kStagger) << "and not much later";
  for (size_t row = 1; row < kShopRows.size(); ++row)
    EXPECT_EQ(started[row] - started[row - 1], kStagger) << kShopRows[row].name << " follows the row above";
  const Dump settled = DumpAt(kWatchTo);
  for (size_t row = 0; row < kShopRows.size(); ++row) {
    EXPECT_GT(highest[row], 1.1) << kShopRows[row].name << " overshoots";
    EXPECT_EQ(Number(Counter(settled.get(), kShopRows[row].type), "lerp_in_all"), 1)
        << kShopRows[row].name << " settled";
    EXPECT_EQ(Number(Counter(settled.get(), kShopRows[row].type), "lerp_in_all_spd"), 0);
  }

  // On screen: nothing in the column the step before the first row starts; the first row past its
  // place at its overshoot while the last has not started; in the end every row in its place, 22
  // GUI pixels below the one above, and no row after the fifth.
  EXPECT_EQ(DigitPixels(ShotAt(started[0] - 1)), 0) << "no number in the column yet";
  ASSERT_LT(overshoot_shot, started.back()) << "the first row overshoots before the last starts";
  const Dump drawn = DumpAt(overshoot_shot - 1);
  const graphics::DecodedImage overshooting = ShotAt(overshoot_shot);
  const double in = Number(Counter(drawn.get(), kShopRows[0].type), "lerp_in_all");
  const std::optional<double> past = IconX(overshooting, 0);
  ASSERT_TRUE(past) << "the first row's icon";
  EXPECT_NEAR(*past, IconWindowX(kColumnX - kSlideFrom * (1 - in)), kPlaceSlack);
  EXPECT_GT(*past, IconWindowX(kColumnX) + kGuiScale * 2) << "right of its place";
  EXPECT_FALSE(IconX(overshooting, int(kShopRows.size()) - 1)) << "the last row not yet in";
  const graphics::DecodedImage in_place = ShotAt(kWatchTo);
  for (size_t row = 0; row < kShopRows.size(); ++row) {
    const std::optional<double> x = IconX(in_place, int(row));
    ASSERT_TRUE(x) << kShopRows[row].name << "'s icon in its row";
    EXPECT_NEAR(*x, IconWindowX(kColumnX), kPlaceSlack) << kShopRows[row].name;
  }
  EXPECT_GT(DigitPixels(in_place), kIconPixels) << "the rows' numbers";
}

// The pointer on the crystal row's bar slides that row right by ten GUI pixels as the highlight
// eases in, and the station knows the counter is hovered; once the pointer has left, the row
// slides back and the highlight clears.
void DemoTreeCountersTest::HoverARow() {
  const int crystal = kShopRows[kHoveredRow].type;
  const Dump hovered = DumpAt(kHovered);
  ASSERT_NE(hovered, nullptr);
  EXPECT_TRUE(state_dump::Flag(Station(hovered.get()), "is_hovering_collectable"));
  EXPECT_EQ(Number(Station(hovered.get()), "skill_collectable_highlight"), crystal);
  const double lerp = Number(Station(hovered.get()), "skill_collectable_highlight_lerp");
  EXPECT_GT(lerp, 0.99) << "eased in";
  const graphics::DecodedImage shot = ShotAt(kHovered);
  for (size_t row = 0; row < kShopRows.size(); ++row) {
    const std::optional<double> x = IconX(shot, int(row));
    ASSERT_TRUE(x) << kShopRows[row].name;
    const double slide = int(row) == kHoveredRow ? kHoverSlide * lerp : 0;
    EXPECT_NEAR(*x, IconWindowX(kColumnX + slide), kPlaceSlack) << kShopRows[row].name;
  }

  // The pointer gone: the station no longer hovered at once, the highlight easing out and cleared.
  const Dump gone = DumpAt(kLeave + 1);
  EXPECT_FALSE(state_dump::Flag(Station(gone.get()), "is_hovering_collectable"));
  EXPECT_EQ(Number(Station(gone.get()), "skill_collectable_highlight"), crystal) << "while it eases out";
  EXPECT_LT(Number(Station(gone.get()), "skill_collectable_highlight_lerp"), lerp);
  const Dump cleared = DumpAt(kLeft);
  EXPECT_EQ(Number(Station(cleared.get()), "skill_collectable_highlight"), -1);
  const std::optional<double> back = IconX(ShotAt(kLeft), kHoveredRow);
  ASSERT_TRUE(back);
  EXPECT_NEAR(*back, IconWindowX(kColumnX), kPlaceSlack) << "back in its place";
}

// A level of the bubble wing's first node bought with five of the twelve shell coins, the tree
// still open: both shell counters take the new amount as their target, hold the old one while the
// difference shows and count down to it. The tree's row ticks as its number changes; the heads-up
// display's counter, drawn under the screen, stays silent, so a change is heard once.
void DemoTreeCountersTest::BuyWithShells() {
  const Dump paid = DumpAt(kBuyShells + 2);
  ASSERT_NE(paid, nullptr);
  EXPECT_EQ(Number(Member(paid.get(), "globals"), "shell_coins"), 7) << "a level bought";
  for (int type : {1, 2}) {
    json_object* shells = Counter(paid.get(), type);
    EXPECT_TRUE(state_dump::Flag(shells, "is_being_drawn")) << "currency " << type << " drawn";
    EXPECT_EQ(Number(shells, "last_value"), 7) << "currency " << type;
    EXPECT_EQ(Number(shells, "value"), 12) << "currency " << type << " holds the old amount";
  }

  LastDump();
  EXPECT_TRUE(json_object_get_boolean(Global("skill_tree_ui"))) << "the tree still open";
  json_object* plain = Counter(m_root, 1);
  json_object* row = Counter(m_root, 2);
  EXPECT_EQ(Number(plain, "value"), 7) << "counted down";
  EXPECT_EQ(Number(row, "value"), 7) << "counted down";
  EXPECT_EQ(demo_run::Plain(Member(plain, "collectable_tick_sound")), "-1")
      << "no tick for the plain shells on the tree";
  EXPECT_NE(demo_run::Plain(Member(row, "collectable_tick_sound")), "-1") << "the tree's shell row ticks";
}

TEST_F(DemoTreeCountersTest, TheTreesRows_SlideInHighlightUnderThePointerAndTheHiddenShellCounterIsSilent) {
  PlayTheTree();
  ASSERT_FALSE(HasFatalFailure());
  {
    SCOPED_TRACE("the slide-in");
    SlideIn();
  }
  {
    SCOPED_TRACE("a row under the pointer");
    HoverARow();
  }
  {
    SCOPED_TRACE("a level bought with shells");
    BuyWithShells();
  }
}

}  // namespace
}  // namespace app::tree_counters
