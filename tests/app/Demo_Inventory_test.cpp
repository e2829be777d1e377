// The player's inventory of the demo game in the real runner, across a restart: a continued game
// whose saved inventory holds one species in two stacks apart finds it sorted on the island (the
// stacks merged, the other species after it, the freed slot empty); leaving for the title from
// the pause menu saves it so, and the next run restores it and draws it in the open panel, the
// rare stack in its rarity's colours and a rainbow jellyfish in the rainbow painted at start-up.
// A saved one-slot inventory grows with the player's size: with a pocket skill saved, the player's
// first step appends an empty slot after the saved stack, and the open panel draws both, where
// without the skill it draws the one.

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "runner/platform/Platform.h"
#include "tests/app/Demo_Run_Fixture.h"
#include "tests/app/Game_Save.h"

namespace app {
namespace {

using demo_run::Member;
using testing_support::Hold;
using testing_support::HueSixth;
using testing_support::kHueSixths;
using testing_support::PlayerAction;
using testing_support::Tap;

// Four slots (the diver's one, one bought and two more bought) of capacity 4: common jellyfish of
// species 2 in slots 0 and 2, two rare ones of species 0 between, a rainbow one of species 2 last.
// Sorted, the common ones merge first, then the rare ones, then the rainbow one (its place is its
// species plus four times its rarity, after the others).
constexpr const char* kUnsorted =
    R"({"is_tutorial_finished": true, "skills_saved": {"o_skill_player_slots_01": 1,)"
    R"( "o_skill_player_slots_02": 1},)"
    R"( "_all_inventories": {"player_inventory": {"name": "player_inventory",)"
    R"( "slot_number": 4, "slot_capacity": 4, "slots": [{"id": 2, "type": 0, "quantity": 1},)"
    R"( {"id": 0, "type": 1, "quantity": 2}, {"id": 2, "type": 0, "quantity": 3},)"
    R"( {"id": 2, "type": 3, "quantity": 1}]}}})";
constexpr int kSlots = 4;
constexpr const char* kSorted = "2/0/4 0/1/2 2/3/1 -1/-1/0";
// The sorted panel's plain stack of the species and its rainbow one; a slot's square reaches
// kSlotHalf GUI pixels about its centre, its number sits in the lower right corner from
// kNumberCorner on, and its face is (60, 90, 150).
constexpr int kPlainSlot = 0, kRainbowSlot = 2;
constexpr double kSlotHalf = 13, kNumberCorner = 8;
constexpr uint32_t kSlotFace = 60 | 90 << 8 | 150 << 16;
// A colour the overlay adds counts from kAdded more in a channel; a sixth of the wheel counts from
// kSeveralPixels such pixels.
constexpr int kAdded = 30;
constexpr size_t kSeveralPixels = 20;

// The pause menu's root page in play: the first Down takes the selection from the pointer, two
// more reach Main menu, whose first Enter asks and second confirms, saving.
constexpr int kPause = 60;
constexpr int kConfirm = kPause + 60;
constexpr int kSaved = kConfirm + 120;
// A step of D wakes the diver in the hammock; Tab opens the panel once the interface is in.
constexpr int kWake = 60;
constexpr int kOpen = kWake + 140;
using testing_support::kKeyD;

class DemoInventoryTest : public demo_run::DemoRunTest {
 protected:
  void SetUp() override { WriteProgress(kUnsorted); }
  // The stacks of an inventory's slots as "id/type/quantity" words; the stack is the
  // slot's p_stack member, or the slot itself in the saved form.
  static std::string Stacks(json_object* p_slots, const char* p_stack) {
    std::string words;
    for (size_t i = 0; i < size_t(kSlots) && i < json_object_array_length(p_slots); ++i) {
      json_object* slot = json_object_array_get_idx(p_slots, i);
      json_object* stack = p_stack ? Member(slot, p_stack) : slot;
      words += (i ? " " : "") + std::to_string(json_object_get_int(Member(stack, "id"))) + "/" +
               std::to_string(json_object_get_int(Member(stack, "type"))) + "/" +
               std::to_string(json_object_get_int(Member(stack, "quantity")));
    }
    return words;
  }
  json_object* PlayerInventory() { return Member(Object("o_turtle_player"), "inventory"); }

  // Window pixels to a GUI pixel.
  double GuiScale(const graphics::DecodedImage& p_shot) {
    return double(p_shot.width) / json_object_get_double(Global("ui_width"));
  }
  // The window pixel at the offset (p_dx, p_dy) from the centre of slot p_slot in the open panel
  // (black outside the window).
  uint32_t SlotPixel(const graphics::DecodedImage& p_shot, int p_slot, int p_dx, int p_dy) {
    json_object* slot = json_object_array_get_idx(Member(PlayerInventory(), "slots"), size_t(p_slot));
    const double scale = GuiScale(p_shot);
    const int x = int(std::lround(Number(slot, "_xx") * scale)) + p_dx;
    const int y = int(std::lround(Number(slot, "_yy") * scale)) + p_dy;
    if (x < 0 || y < 0 || x >= int(p_shot.width) || y >= int(p_shot.height)) return 0;
    return Rgb(p_shot, (size_t(y) * p_shot.width + size_t(x)) * 4);
  }
  // The window pixels of slot p_slot's square, p_half GUI pixels about its centre, visited with
  // their offset from it.
  template <typename Visit>
  void ForSquare(const graphics::DecodedImage& p_shot, int p_slot, double p_half, Visit&& p_visit) {
    const int half = int(p_half * GuiScale(p_shot));
    for (int dy = -half; dy < half; ++dy)
      for (int dx = -half; dx < half; ++dx) p_visit(dx, dy, SlotPixel(p_shot, p_slot, dx, dy));
  }
};

TEST_F(DemoInventoryTest, TheSavedInventoryIsSortedOnTheIslandSavedSoAndRestoredAfterARestart) {
  const std::vector<PlayerAction> leave{
      Tap(kPause, platform::kKeyEscape),     Tap(kPause + 15, platform::kKeyDown),
      Tap(kPause + 20, platform::kKeyDown),  Tap(kPause + 25, platform::kKeyDown),
      Tap(kPause + 40, platform::kKeyEnter), Tap(kConfirm, platform::kKeyEnter)};
  ASSERT_NE(Play(kSaved, leave, DumpsAt({"-seed", "5", "-room", "rm_main_island"}, {kPause - 1})), nullptr);
  EXPECT_STREQ(json_object_get_string(Member(m_root, "room")), "rm_title") << "left for the title";
  DumpAt(kPause - 1);
  EXPECT_EQ(json_object_get_int(Member(PlayerInventory(), "slot_number")), kSlots);
  EXPECT_EQ(Stacks(Member(PlayerInventory(), "slots"), "jellyfish"), kSorted)
      << "sorted when the player fetched it";

  json_object* saved =
      json_tokener_parse(game_save::ProgressOf(m_folder.Read("Tessarine/save/Game.json")).c_str());
  ASSERT_NE(saved, nullptr);
  json_object* inventory = Member(Member(saved, "_all_inventories"), "player_inventory");
  EXPECT_EQ(Stacks(Member(inventory, "slots"), nullptr), kSorted) << "saved sorted";
  json_object_put(saved);

  const graphics::DecodedImage shot =
      Screenshot(kOpen + 60, {Hold(kWake, kKeyD, 4), Tap(kOpen, platform::kKeyTab)},
                 DumpsAt({"-seed", "5", "-room", "rm_main_island"}, {kOpen - 1}));
  EXPECT_EQ(Stacks(Member(PlayerInventory(), "slots"), "jellyfish"), kSorted) << "restored";
  EXPECT_TRUE(json_object_get_boolean(Global("player_inventory_open")));
  // The open panel in the bottom left quarter: its dark blue face (20, 35, 70), the yellow bells
  // of the first stack's species and the second's pink species recoloured along the silver ramp
  // to a light grey, with no pink left.
  const auto in_panel = [&shot](const std::function<bool(int, int, int)>& p_test) {
    return testing_support::CountInRegion(shot, 0, 0.75, 1.0 / 3, 1, p_test);
  };
  EXPECT_GE(in_panel([](int r, int g, int b) { return r == 20 && g == 35 && b == 70; }), 10000u);
  EXPECT_GE(in_panel([](int r, int g, int b) { return r > 180 && g > 170 && b < 140; }), 300u)
      << "yellow bells";
  const auto light_grey = [](int r, int g, int b) {
    return std::min({r, g, b}) > 180 && std::max({r, g, b}) - std::min({r, g, b}) < 30;
  };
  EXPECT_GE(in_panel(light_grey), 300u) << "silver bells";
  // No pink outside the rainbow one's slot, whose overlay may add some.
  const auto pink = [](int r, int g, int b) { return r > 180 && g < 150 && b > 180; };
  size_t rainbow_pink = 0;
  ForSquare(shot, kRainbowSlot, kSlotHalf, [&](int, int, uint32_t p_rgb) {
    rainbow_pink += pink(int(p_rgb & 0xFF), int((p_rgb >> 8) & 0xFF), int((p_rgb >> 16) & 0xFF));
  });
  EXPECT_LE(in_panel(pink) - rainbow_pink, 20u) << "no pink bells";

  // The rainbow one wears the rainbow the controller painted at start-up: it is the plain stack's
  // species at the same scale, so pixel for pixel it differs from the plain one by the overlay
  // alone. The overlay lies on the jellyfish only (the slot's face around it unchanged) and adds
  // colours from several parts of the wheel, as its sparkles' hues run round it.
  size_t face_kept = 0, face_changed = 0;
  std::array<size_t, kHueSixths> added{};
  const double corner = kNumberCorner * GuiScale(shot);
  ForSquare(shot, kRainbowSlot, kSlotHalf, [&](int p_dx, int p_dy, uint32_t p_rgb) {
    if (p_dx >= corner && p_dy >= corner) return;  // the numbers
    const uint32_t plain = SlotPixel(shot, kPlainSlot, p_dx, p_dy);
    if (plain == kSlotFace) (p_rgb == plain ? face_kept : face_changed) += 1;
    int more[3];
    for (int channel = 0; channel < 3; ++channel)
      more[channel] =
          std::max(0, int((p_rgb >> (8 * channel)) & 0xFF) - int((plain >> (8 * channel)) & 0xFF));
    if (std::max({more[0], more[1], more[2]}) >= kAdded) ++added[size_t(HueSixth(more[0], more[1], more[2]))];
  });
  EXPECT_GE(face_kept, 500u) << "the slot's face about the jellyfish";
  EXPECT_EQ(face_changed, 0u) << "the overlay on the slot's face";
  const auto hues =
      std::count_if(added.begin(), added.end(), [](size_t p_count) { return p_count >= kSeveralPixels; });
  EXPECT_GE(hues, 3) << "sixths of the wheel the overlay added: " << testing::PrintToString(added);
}

// A saved inventory of one slot holding three yellow jellyfish (species 2), with or without the
// first pocket skill, which gives the player a slot more; a level of another skill either way, so
// that both games stand at the first prestige, the diver asleep in the hammock.
std::string OneSlotSave(bool p_with_pocket) {
  return std::string(R"({"is_tutorial_finished": true, "skills_saved": {"o_skill_bubble_damage_01": 1)") +
         (p_with_pocket ? R"(, "o_skill_player_slots_01": 1)" : "") +
         R"(}, "_all_inventories": {"player_inventory": {"name": "player_inventory",)"
         R"( "slot_number": 1, "slot_capacity": 4, "slots": [{"id": 2, "type": 0, "quantity": 3}]}}})";
}

class DemoInventoryGrowthTest : public DemoInventoryTest {
 protected:
  void SetUp() override {}
  // The pixels of the open panel's square for slot p_slot (placed as the last dump says) that pass
  // p_test on red, green and blue.
  size_t InSquare(const graphics::DecodedImage& p_shot, int p_slot,
                  const std::function<bool(int, int, int)>& p_test) {
    size_t count = 0;
    ForSquare(p_shot, p_slot, kSlotHalf, [&](int, int, uint32_t p_rgb) {
      count += p_test(int(p_rgb & 0xFF), int((p_rgb >> 8) & 0xFF), int((p_rgb >> 16) & 0xFF));
    });
    return count;
  }
  // The slots' faces in the open panel, in the bottom left quarter of the window.
  static size_t PanelFaces(const graphics::DecodedImage& p_shot) {
    return testing_support::CountInRegion(p_shot, 0, 0.75, 1.0 / 3, 1, [](int r, int g, int b) {
      return (uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16) == kSlotFace;
    });
  }
};

// The room's first frame makes the player with the loaded inventory as saved; the player's first
// step sizes it by its skills, appending a template slot, and the saved stack keeps its place and
// its shown count.
TEST_F(DemoInventoryGrowthTest, ASavedOneSlotInventory_GrowsWithThePlayersPocketsOnScreenAndInTheDump) {
  constexpr int kMade = 3, kFirstStep = kMade + 1, kShot = kOpen + 60;
  const std::vector<PlayerAction> open{Hold(kWake, kKeyD, 4), Tap(kOpen, platform::kKeyTab)};
  const auto yellow = [](int r, int g, int b) { return r > 180 && g > 170 && b < 140; };
  const auto face = [](int r, int g, int b) {
    return (uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16) == kSlotFace;
  };
  // A stack's bells, and an empty slot's face, fill at least this many window pixels.
  constexpr size_t kBells = 100, kEmptyFace = 400;

  WriteProgress(OneSlotSave(true));
  const graphics::DecodedImage grown =
      Screenshot(kShot, open, DumpsAt({"-seed", "5", "-room", "rm_main_island"}, {kMade, kFirstStep}));
  ASSERT_GT(grown.width, 0u);
  ASSERT_EQ(json_object_array_length(Member(PlayerInventory(), "slots")), 2u) << "the slot the pocket gives";
  EXPECT_EQ(json_object_get_int(Member(PlayerInventory(), "slot_number")), 2);
  EXPECT_TRUE(json_object_get_boolean(Global("player_inventory_open")));
  EXPECT_GE(InSquare(grown, 0, yellow), kBells) << "the saved stack";
  EXPECT_GE(InSquare(grown, 1, face), kEmptyFace) << "the new slot's empty face";
  EXPECT_EQ(InSquare(grown, 1, yellow), 0u);
  const size_t grown_faces = PanelFaces(grown);

  DumpAt(kMade);
  json_object* made = PlayerInventory();
  ASSERT_NE(made, nullptr) << "the player made in the room's first frame";
  EXPECT_EQ(json_object_get_int(Member(made, "slot_number")), 1) << "as loaded";
  EXPECT_EQ(json_object_array_length(Member(made, "slots")), 1u);
  DumpAt(kFirstStep);
  json_object* stepped = PlayerInventory();
  EXPECT_EQ(json_object_get_int(Member(stepped, "slot_number")), 2);
  json_object* slots = Member(stepped, "slots");
  ASSERT_EQ(json_object_array_length(slots), 2u);
  EXPECT_EQ(Stacks(slots, "jellyfish"), "2/0/3 -1/-1/0")
      << "the saved stack in its place, an empty one after it";
  EXPECT_EQ(Number(json_object_array_get_idx(slots, 0), "show_quantity"), 3)
      << "shown as loaded, not counted up";
  json_object* added = json_object_array_get_idx(slots, 1);
  EXPECT_EQ(Number(added, "show_quantity"), 0);
  EXPECT_EQ(Number(added, "text_quantity"), 0);

  // The same save without the skill: one slot, drawn alone, its panel an empty slot's face short.
  WriteProgress(OneSlotSave(false));
  const graphics::DecodedImage alone = Screenshot(kShot, open, {"-seed", "5", "-room", "rm_main_island"});
  ASSERT_EQ(json_object_array_length(Member(PlayerInventory(), "slots")), 1u);
  EXPECT_GE(InSquare(alone, 0, yellow), kBells) << "the saved stack";
  EXPECT_GE(grown_faces, PanelFaces(alone) + kEmptyFace) << "one slot fewer";
}

}  // namespace
}  // namespace app
