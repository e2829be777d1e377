// The rarities' looks drawn by the real runner. In the player inventory: a continued game whose
// saved inventory holds one pink species plain, silver and golden opens its panel on the island,
// where the ramp shader recolours the silver stack along the silver ramp and the golden one along
// the golden ramp, while the plain one keeps its pink. In a dive: a jellyfish whose spawn rolled
// golden swims with its body along the golden ramp, and one whose spawn rolled rainbow wears the
// rainbow over its body, where the same jellyfish rolled plain (the rarity's node not owned) keeps
// its species' colour.

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "runner/platform/Platform.h"
#include "tests/app/Demo_Run_Fixture.h"

namespace app {
namespace {

using demo_run::Member;
using testing_support::Hold;
using testing_support::HueSixth;
using testing_support::kHueSixths;
using testing_support::PlayerAction;
using testing_support::Tap;

// Four slots of capacity 4: the pink species (0) plain, silver and golden, the last slot empty.
constexpr const char* kRarities =
    R"({"is_tutorial_finished": true, "skills_saved": {"o_skill_player_slots_01": 1,)"
    R"( "o_skill_player_slots_02": 1},)"
    R"( "_all_inventories": {"player_inventory": {"name": "player_inventory",)"
    R"( "slot_number": 4, "slot_capacity": 4, "slots": [{"id": 0, "type": 0, "quantity": 1},)"
    R"( {"id": 0, "type": 1, "quantity": 1}, {"id": 0, "type": 2, "quantity": 1},)"
    R"( {"id": -1, "type": -1, "quantity": 0}]}}})";

// A step of D wakes the diver in the hammock; Tab opens the panel once the interface is in.
constexpr int kRaritiesWake = 60;
constexpr int kRaritiesOpen = kRaritiesWake + 140;
constexpr int kDrawn = kRaritiesOpen + 60;
using testing_support::kKeyD;

// A slot's cell: this many GUI pixels either side of its centre (the slots stand 36 apart).
constexpr double kCellHalf = 14;
// A cell shows a look in this many pixels at least, and another look in this many at most.
constexpr size_t kLook = 100, kNone = 5;

bool Pink(int r, int g, int b) {
  return r > 180 && g < 150 && b > 180;
}
// The silver ramp's light end: a light grey, cooler than the panel's white key and text.
bool Silver(int r, int g, int b) {
  return std::min({r, g, b}) > 180 && std::max({r, g, b}) < 252 &&
         std::max({r, g, b}) - std::min({r, g, b}) < 30;
}
bool Gold(int r, int g, int b) {
  return r > 200 && g > 170 && b < 170 && r - b > 80;
}

class DemoJellyfishRaritiesTest : public demo_run::DemoRunTest {
 protected:
  // The pixels of slot p_slot's cell in p_shot that p_test picks; the GUI (the camera's size)
  // stretched over the window.
  size_t InCell(const graphics::DecodedImage& p_shot, int p_slot, bool (*p_test)(int, int, int)) {
    json_object* slot = json_object_array_get_idx(Slots(), size_t(p_slot));
    const double scale = p_shot.width / Number(Member(m_root, "globals"), "camera_width");
    const double x = Number(slot, "_xx"), y = Number(slot, "_yy");
    const double width = p_shot.width, height = p_shot.height;
    return testing_support::CountInRegion(p_shot, (x - kCellHalf) * scale / width,
                                          (y - kCellHalf) * scale / height, (x + kCellHalf) * scale / width,
                                          (y + kCellHalf) * scale / height, p_test);
  }
  json_object* Slots() { return Member(Member(Object("o_turtle_player"), "inventory"), "slots"); }
};

TEST_F(DemoJellyfishRaritiesTest, TheInventoryPanelRecoloursSilverAndGoldenJellyfishAlongTheirRamps) {
  WriteProgress(kRarities);
  const graphics::DecodedImage shot =
      Screenshot(kDrawn, {Hold(kRaritiesWake, kKeyD, 4), Tap(kRaritiesOpen, platform::kKeyTab)},
                 {"-seed", "5", "-room", "rm_main_island"});
  ASSERT_GT(shot.width, 0);
  ASSERT_TRUE(json_object_get_boolean(Global("player_inventory_open")));
  const struct {
    int slot;
    int type;
    bool (*shows)(int, int, int);
    const char* look;
  } cases[] = {{0, 0, Pink, "its species' pink"},
               {1, 1, Silver, "the silver ramp's grey"},
               {2, 2, Gold, "the golden ramp's gold"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("slot ") + std::to_string(c.slot) + ", " + c.look);
    json_object* stack = Member(json_object_array_get_idx(Slots(), size_t(c.slot)), "jellyfish");
    ASSERT_EQ(json_object_get_int(Member(stack, "type")), c.type) << "kept in its place";
    EXPECT_GE(InCell(shot, c.slot, c.shows), kLook);
    for (bool (*other)(int, int, int) : {Pink, Silver, Gold}) {
      if (other != c.shows) {
        EXPECT_LE(InCell(shot, c.slot, other), kNone) << "no other rarity's look";
      }
    }
  }
}

// --- In a dive ------------------------------------------------------------------------------------

// Under the virtual clock every run seeds the game's generator alike, so a dive's warm-up draws the
// same numbers run after run; what the player owns decides which draw each spawn's rarity roll
// takes. The search's candidates differ in two nodes that change how often the spawn attempts
// come, the shallows' biodiversity node (jellyfish) and the scrap node (scrap blocks), each at a
// level from 0 to 10; candidate c owns the first at c % 11 and the second at c / 11.
constexpr int kNodeLevels = 11;
constexpr int kCandidates = kNodeLevels * kNodeLevels;
// The first candidates that spawned a golden jellyfish (on the second level) and a rainbow one
// (on the first, out of the dark sides) first of its species when these tests were written: the
// searches start there, and go round the others when the game's draws have moved.
constexpr int kGoldenFound = 58, kRainbowFound = 12;
constexpr const char* kGoldenNode = "o_skill_biovalue_gold";
constexpr const char* kRainbowNode = "o_skill_biovalue_rainbow";
constexpr int kPlainType = 0, kGoldenType = 2, kRainbowType = 3;
// The golden light colour (red 251, green 233, blue 64) that a golden jellyfish's drawing sets.
constexpr int64_t kGoldenLight = 0x40E9FB;

// The first and second levels of the shallows in their room, the view free to steer with the
// arrow keys.
const std::vector<std::string> kPinkShallows{"-room",   "rm_shallows_01", "-global", "ocean_biome=0",
                                             "-global", "ocean_depth=0",  "-global", "dbg_camera_free=1"};
const std::vector<std::string> kPinkAndGreenShallows{"-room",         "rm_shallows_01",   "-global",
                                                     "ocean_biome=0", "-global",          "ocean_depth=1",
                                                     "-global",       "dbg_camera_free=1"};
// The warm-up (the dive's first 30 frames) is over by kWarmedUp. The view is steered from
// kSteerFrom and looked at in kLookInDive, while the first jellyfish still rest about where they came in.
constexpr int kWarmedUp = 40, kSteerFrom = 2, kLookInDive = 62;

// Body colours in the shallows' water. The golden ramp's: red and green alike and high, blue well
// below them. The green species' own: green high above red and blue.
bool GoldenBody(int r, int g, int b) {
  return std::min(r, g) > 180 && std::min(r, g) - b > 50 && std::abs(r - g) < 40;
}
bool GreenBody(int r, int g, int b) {
  return g > 170 && r < 130 && g - b > 40;
}
struct Species {
  const char* object;
  bool (*own_colour)(int, int, int);
};
// A level to search: its options and the species that swim in it.
struct ShallowsLevel {
  const std::vector<std::string>* options;
  std::vector<Species> species;
};
const ShallowsLevel kSecondShallows{
    &kPinkAndGreenShallows, {{"o_jellyfish_shallows_pink", Pink}, {"o_jellyfish_shallows_green", GreenBody}}};
const ShallowsLevel kFirstShallows{&kPinkShallows, {{"o_jellyfish_shallows_pink", Pink}}};

// The border darkens the dive room's sides (1280 pixels across) this far in; a jellyfish there
// shows little of its colours.
constexpr double kRoomWidth = 1280, kDarkSide = 320;
bool InTheLight(double p_x) {
  return p_x >= kDarkSide && p_x <= kRoomWidth - kDarkSide;
}

// A body is looked at this many room pixels either side of its origin (a bell and the top of its
// tentacles); a look shows in this many window pixels at least, and another look in this many at
// most.
constexpr double kBodyHalf = 10;
constexpr size_t kBodyShown = 250, kBodyNone = 5;
// A pixel shows a hue when its channels spread this far at least; a sixth of the wheel shows in
// this many such pixels at least.
constexpr int kColourful = 20;
constexpr size_t kHueShown = 20;

// The free view's motion: held keys bring its speed toward 5 pixels a step, a fifth of the gap a
// step; released, it keeps 0.92 of its speed a step. Held n steps from rest it goes about 5n - 20
// pixels, and coasts about 57 more unless other keys take its speed over.
constexpr double kViewSpeed = 5, kRunUp = 20, kCoast = 57.5;

class DemoJellyfishInDiveTest : public demo_run::DemoRunTest {
 protected:
  // A jellyfish that the search found: the candidate, its species, its id and its place after the
  // warm-up, and the view there (not steered).
  struct Found {
    int candidate = -1;
    const Species* species = nullptr;
    std::string id;
    double x = 0, y = 0, view_x = 0, view_y = 0, view_width = 0, view_height = 0;
  };

  // The player's progress of candidate p_candidate, owning p_rarity_node or not.
  static std::string CandidateProgress(int p_candidate, const char* p_rarity_node, bool p_owned) {
    std::string skills = R"({"is_tutorial_finished": true, "skills_saved": {"o_skill_submarine": 1,)"
                         R"( "o_skill_biodiversity_shallows": )" +
                         std::to_string(p_candidate % kNodeLevels) + R"(, "o_skill_scrap_increase": )" +
                         std::to_string(p_candidate / kNodeLevels);
    if (p_owned) skills += std::string(R"(, ")") + p_rarity_node + R"(": 1)";
    return skills + "}}";
  }

  // The first candidate from p_start on (all of them in turn) whose warm-up in p_level leaves a
  // jellyfish of rarity p_rarity first of its species (out of the dark sides when p_lit);
  // candidate -1 when none does.
  Found Search(const char* p_rarity_node, int p_rarity, int p_start, const ShallowsLevel& p_level,
               bool p_lit = false) {
    for (int i = 0; i < kCandidates; ++i) {
      const int candidate = (p_start + i) % kCandidates;
      WriteProgress(CandidateProgress(candidate, p_rarity_node, true));
      if (Play(kWarmedUp, {}, *p_level.options) == nullptr) return {};
      for (const Species& species : p_level.species) {
        json_object* first = Object(species.object);
        if (first == nullptr || Number(first, "jellyfish_type") != p_rarity) continue;
        if (p_lit && !InTheLight(Number(first, "x"))) continue;
        json_object* globals = Member(m_root, "globals");
        return {candidate,
                &species,
                json_object_get_string(Member(first, "id")),
                Number(first, "x"),
                Number(first, "y"),
                Number(globals, "cam_x"),
                Number(globals, "cam_y"),
                Number(globals, "camera_width"),
                Number(globals, "camera_height")};
      }
    }
    return {};
  }

  // How far the view must move along one axis for p_at to stand a quarter of its p_size inside
  // it, from p_from (negative: toward the room's start).
  static double ShiftToInside(double p_at, double p_from, double p_size) {
    if (p_at < p_from + p_size / 4) return p_at - (p_from + p_size / 4);
    if (p_at > p_from + p_size * 3 / 4) return p_at - (p_from + p_size * 3 / 4);
    return 0;
  }
  // Keys that steer the free view from where p_found saw it until its jellyfish stands well inside:
  // up or down first, then left or right, whose coast ends the steering.
  static std::vector<PlayerAction> SteerTowards(const Found& p_found) {
    const double dx = ShiftToInside(p_found.x, p_found.view_x, p_found.view_width);
    const double dy = ShiftToInside(p_found.y, p_found.view_y, p_found.view_height);
    const int across =
        std::abs(dx) > kCoast ? int(std::lround((std::abs(dx) - kCoast) / kViewSpeed)) : dx != 0;
    // Without a turn after it, the vertical move coasts too.
    const double down_reach = std::abs(dy) + (across > 0 ? kRunUp : kRunUp - kCoast);
    const int down = dy != 0 ? std::max(1, int(std::lround(down_reach / kViewSpeed))) : 0;
    std::vector<PlayerAction> keys;
    if (down > 0) keys.push_back(Hold(kSteerFrom, dy < 0 ? platform::kKeyUp : platform::kKeyDown, down));
    if (across > 0)
      keys.push_back(Hold(kSteerFrom + down, dx < 0 ? platform::kKeyLeft : platform::kKeyRight, across));
    return keys;
  }

  // The window box about the window point p_at reaching p_half window pixels either side, its
  // pixels visited with their byte offset in p_shot.
  template <typename Visit>
  static void ForBox(const graphics::DecodedImage& p_shot, WindowPoint p_at, int p_half, Visit&& p_visit) {
    for (int y = std::max(0, p_at.y - p_half); y < std::min(int(p_shot.height), p_at.y + p_half); ++y)
      for (int x = std::max(0, p_at.x - p_half); x < std::min(int(p_shot.width), p_at.x + p_half); ++x)
        p_visit((size_t(y) * p_shot.width + size_t(x)) * 4);
  }
  // The pixels of that box passing p_test.
  static size_t CountAbout(const graphics::DecodedImage& p_shot, WindowPoint p_at, int p_half,
                           bool (*p_test)(int, int, int)) {
    size_t count = 0;
    ForBox(p_shot, p_at, p_half, [&](size_t p_byte) {
      const uint32_t rgb = Rgb(p_shot, p_byte);
      count += p_test(int(rgb & 0xFF), int((rgb >> 8) & 0xFF), int(rgb >> 16));
    });
    return count;
  }

  // The window point of p_found's jellyfish in the last run, its box's half size, and whether the
  // box lies inside the window (a failure when it does not).
  struct InView {
    WindowPoint at{0, 0};
    int half = 0;
    bool inside = false;
  };
  InView JellyfishInView(const graphics::DecodedImage& p_shot, json_object* p_jellyfish) {
    const WindowPoint at = WindowPointOf(m_root, Number(p_jellyfish, "x"), Number(p_jellyfish, "y"));
    const double scale = p_shot.width / Number(Member(m_root, "globals"), "camera_width");
    const int half = int(kBodyHalf * scale);
    const bool inside =
        at.x >= half && at.y >= half && at.x + half <= int(p_shot.width) && at.y + half <= int(p_shot.height);
    EXPECT_TRUE(inside) << "steered into view: " << at.x << ", " << at.y;
    return {at, half, inside};
  }
};

TEST_F(DemoJellyfishInDiveTest, AGoldenSpawnSwimsAlongTheGoldenRampWhereThePlainRollKeepsItsSpeciesColour) {
  const Found golden = Search(kGoldenNode, kGoldenType, kGoldenFound, kSecondShallows);
  ASSERT_GE(golden.candidate, 0) << "no candidate spawns a golden jellyfish first of its species";
  SCOPED_TRACE(std::string("candidate ") + std::to_string(golden.candidate) + ", " + golden.species->object);
  const std::vector<PlayerAction> steer = SteerTowards(golden);

  // The same candidate drawn twice, steered alike: owning the golden node, and without it, where
  // the same jellyfish comes in at the same place with its roll failed (the rolls before it drew
  // the same numbers).
  for (const bool owned : {true, false}) {
    SCOPED_TRACE(owned ? "the golden node owned" : "the golden node not owned");
    WriteProgress(CandidateProgress(golden.candidate, kGoldenNode, owned));
    const graphics::DecodedImage shot = Screenshot(kLookInDive, steer, kPinkAndGreenShallows);
    ASSERT_GT(shot.width, 0);
    json_object* jellyfish = Object(golden.species->object);
    ASSERT_NE(jellyfish, nullptr);
    ASSERT_STREQ(json_object_get_string(Member(jellyfish, "id")), golden.id.c_str()) << "the same jellyfish";
    EXPECT_EQ(Number(jellyfish, "jellyfish_type"), owned ? kGoldenType : kPlainType);
    EXPECT_GE(Number(jellyfish, "lerp_in"), 1) << "come in: no appear tint";
    if (owned) {
      EXPECT_EQ(json_object_get_int64(Member(jellyfish, "light_color")), kGoldenLight);
    }
    const InView view = JellyfishInView(shot, jellyfish);
    ASSERT_TRUE(view.inside);
    const size_t gold = CountAbout(shot, view.at, view.half, GoldenBody);
    const size_t own = CountAbout(shot, view.at, view.half, golden.species->own_colour);
    if (owned) {
      EXPECT_GE(gold, kBodyShown) << "the golden ramp";
      EXPECT_LE(own, kBodyNone) << "none of its species' colour";
    } else {
      EXPECT_GE(own, kBodyShown) << "its species' colour";
      EXPECT_LE(gold, kBodyNone) << "no gold";
    }
  }
}

TEST_F(DemoJellyfishInDiveTest,
       ARainbowSpawnWearsTheRainbowOverItsBodyWhereThePlainRollKeepsItsSpeciesColour) {
  const Found rainbow = Search(kRainbowNode, kRainbowType, kRainbowFound, kFirstShallows, true);
  ASSERT_GE(rainbow.candidate, 0)
      << "no candidate spawns a rainbow jellyfish first of its species in the light";
  SCOPED_TRACE(std::string("candidate ") + std::to_string(rainbow.candidate) + ", " +
               rainbow.species->object);
  const std::vector<PlayerAction> steer = SteerTowards(rainbow);

  // The same frame drawn twice, steered alike: owning the rainbow node, and without it, where the
  // same jellyfish comes in at the same place rolled plain.
  graphics::DecodedImage shots[2];
  WindowPoint at[2] = {{0, 0}, {0, 0}};
  int half = 0;
  for (const bool owned : {true, false}) {
    SCOPED_TRACE(owned ? "the rainbow node owned" : "the rainbow node not owned");
    WriteProgress(CandidateProgress(rainbow.candidate, kRainbowNode, owned));
    graphics::DecodedImage& shot = shots[owned ? 0 : 1];
    shot = Screenshot(kLookInDive, steer, kPinkShallows);
    ASSERT_GT(shot.width, 0);
    json_object* jellyfish = Object(rainbow.species->object);
    ASSERT_NE(jellyfish, nullptr);
    ASSERT_STREQ(json_object_get_string(Member(jellyfish, "id")), rainbow.id.c_str()) << "the same jellyfish";
    EXPECT_EQ(Number(jellyfish, "jellyfish_type"), owned ? kRainbowType : kPlainType);
    EXPECT_EQ(json_object_get_boolean(Member(jellyfish, "draw_on_surface")), owned)
        << "drawn through its surface";
    EXPECT_GE(Number(jellyfish, "lerp_in"), 1) << "come in: no appear tint";
    if (owned) {
      EXPECT_EQ(json_object_get_int64(Member(jellyfish, "light_color")),
                json_object_get_int64(Global("jellyfish_rainbow_color")))
          << "its light follows the cycling rainbow colour";
    }
    const InView view = JellyfishInView(shot, jellyfish);
    ASSERT_TRUE(view.inside);
    at[owned ? 0 : 1] = view.at;
    half = view.half;
  }
  ASSERT_EQ(at[0].x, at[1].x) << "at the same place in both frames";
  ASSERT_EQ(at[0].y, at[1].y);

  // Its body is where the plain frame shows the species' colour, all of it in one sixth of the
  // wheel. Over those same pixels the rainbow frame shows colours from three or more other sixths,
  // as the rainbow's sparkles run round the wheel (the jellyfish's light, one colour at a time,
  // could give one).
  const graphics::DecodedImage& worn = shots[0];
  const graphics::DecodedImage& plain = shots[1];
  std::array<size_t, kHueSixths> plain_hues{}, worn_hues{};
  size_t body = 0;
  ForBox(plain, at[1], half, [&](size_t p_byte) {
    const uint32_t own = Rgb(plain, p_byte), over = Rgb(worn, p_byte);
    const int r = int(own & 0xFF), g = int((own >> 8) & 0xFF), b = int(own >> 16);
    if (!rainbow.species->own_colour(r, g, b)) return;
    ++body;
    ++plain_hues[size_t(HueSixth(r, g, b))];
    const int wr = int(over & 0xFF), wg = int((over >> 8) & 0xFF), wb = int(over >> 16);
    if (std::max({wr, wg, wb}) - std::min({wr, wg, wb}) >= kColourful)
      ++worn_hues[size_t(HueSixth(wr, wg, wb))];
  });
  ASSERT_GE(body, kBodyShown) << "the plain body in the light";
  const size_t own_sixth =
      size_t(std::max_element(plain_hues.begin(), plain_hues.end()) - plain_hues.begin());
  EXPECT_EQ(plain_hues[own_sixth], body)
      << "the plain body in one sixth: " << testing::PrintToString(plain_hues);
  size_t other_sixths = 0;
  for (size_t sixth = 0; sixth < worn_hues.size(); ++sixth)
    other_sixths += sixth != own_sixth && worn_hues[sixth] >= kHueShown;
  EXPECT_GE(other_sixths, 3u) << "sixths of the wheel over the rainbow body: "
                              << testing::PrintToString(worn_hues);
}

}  // namespace
}  // namespace app
