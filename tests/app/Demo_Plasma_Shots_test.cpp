// The plasma gun's bolts and chain lasers in a glacial dive of the real runner, headless on the
// virtual clock, driven by played-back mouse input: the player is carried beside a small crystal
// block and the right button held on it charges the gun, whose beam then rests on the block. The
// bolts it strikes carry the lightning nodes' chance, damage and range, and a lightning breaks
// another block within that range while the block under the beam holds; the chain nodes' links
// form one after another, each from the target of the link before, and strike in turn with a
// damage that grows with their place in the chain, while each bolt on the beamed block starts
// its white flash. Checked through state dumps.

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tests/app/Demo_Tools_Fixture.h"

namespace app::demo_run {
namespace {

constexpr const char* kCrystalBlocks[] = {"o_crystal_block_01", "o_crystal_block_02", "o_crystal_block_03"};

class DemoPlasmaShotsTest : public DemoToolsTest {
 protected:
  // The beam held on the first small crystal block, with dumps after every frame from p_from to
  // p_to; the block's id ("" when the dive has none, or the run failed).
  std::string BeamOnASmallBlock(int p_from, int p_to, int p_every = 1) {
    const BlockAim beam = AimAtASmallBlock(p_to + 1);
    if (beam.block.empty()) return "";
    std::vector<std::string> options = kGlacialDive;
    for (int frame = p_from; frame <= p_to; frame += p_every)
      options.insert(options.end(), {"-statedumpat", std::to_string(frame)});
    return Play(p_to + 1, beam.actions, options) ? beam.block : "";
  }
  static int64_t BlockCount(json_object* p_dump) {
    int64_t count = 0;
    for (const char* block : kCrystalBlocks) count += state_dump::CountOf(p_dump, block);
    return count;
  }
};

// The lightning nodes (5% x 4 + 30% a bolt, range 90 x (1 + 1.5)): each bolt of the beam carries
// them with a lightning of 3000, and one breaks another block in range; the block under the beam
// only loses the bolts' 1 each.
TEST_F(DemoPlasmaShotsTest, ABoltsLightningBreaksAnotherBlockInRangeWhileTheBeamedBlockOnlyLosesItsBolts) {
  Progress(R"("o_skill_plasma_tool": 1, "o_skill_plasma_lightning_chance_01": 4, )"
           R"("o_skill_plasma_lightning_chance_02": 1, "o_skill_plasma_lightning_range": 1)");
  constexpr double kChance = 5 * 4 + 30, kLightning = 3000, kRange = 90 * (1 + 1.5), kBolt = 1;
  constexpr int kWatch = 150, kEvery = 5;
  const std::string id = BeamOnASmallBlock(kBeamFires, kBeamFires + kWatch, kEvery);
  ASSERT_FALSE(id.empty());
  json_object* start = KeptDumpAt(kBeamFires);
  const int64_t blocks = BlockCount(start);
  const double life = Number(state_dump::ObjectOf(start, "o_crystal_block_01"), "life");
  int bolts_seen = 0, broken = 0;
  for (int frame = kBeamFires + kEvery; frame <= kBeamFires + kWatch; frame += kEvery) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    json_object* dump = KeptDumpAt(frame);
    ASSERT_NE(dump, nullptr);
    ASSERT_EQ(FirstId(dump, "o_crystal_block_01"), id) << "the beamed block holds";
    const double lost = life - Number(state_dump::ObjectOf(dump, "o_crystal_block_01"), "life");
    EXPECT_NEAR(lost / kBolt, std::round(lost / kBolt), 1e-9) << "whole bolts";
    if (broken == 0 && BlockCount(dump) < blocks) broken = frame;
    json_object* bolt = state_dump::FirstOf(dump, "o_plasma_projectile");
    if (!bolt) continue;
    ++bolts_seen;
    EXPECT_TRUE(Flag(bolt, "can_trigger_lightning"));
    EXPECT_EQ(Number(bolt, "lightning_chance"), kChance);
    EXPECT_EQ(Number(bolt, "lightning_damage"), kLightning);
    EXPECT_EQ(Number(bolt, "lightning_range"), kRange);
    EXPECT_EQ(Number(bolt, "damage"), kBolt);
    EXPECT_EQ(Text(bolt, "resource_block"), "ref instance " + id);
  }
  EXPECT_GT(bolts_seen, 0);
  EXPECT_GT(broken, 0) << "a lightning broke a block";
}

// Three chain links (1 + 2), the reach of the first three range nodes and the chain-damage nodes
// (0.4 x 5, growing with the link's place): the links form one after another, each in three steps
// (0.001, then about 0.5015, then 1) and from the target of the link before once that one has
// formed, on blocks that are neither the beamed one nor another link's; link m strikes its block
// with a bolt of 1 + 2 x m. Each bolt on the beamed block starts its white flash.
TEST_F(DemoPlasmaShotsTest, TheChainGrowsLinkByLinkOnFreeBlocksAndEachLinkStrikesHarderThanTheOneBefore) {
  Progress(
      R"("o_skill_plasma_tool": 1, "o_skill_plasma_chain_number_01": 1, "o_skill_plasma_chain_number_02":)"
      R"( 1, )"
      R"("o_skill_plasma_chain_damage_01": 5, "o_skill_plasma_chain_further_damage": 1, )"
      R"("o_skill_plasma_range_01": 1, "o_skill_plasma_range_02": 1, "o_skill_plasma_range_03": 1)");
  constexpr int kLinks = 3, kFrom = kBeamFires - 15, kTo = kBeamFires + 45;
  constexpr double kChainBonus = 0.4 * 5, kFirstGrowth = 0.001, kSecondGrowth = 0.001 + 0.999 * 0.501;
  constexpr double kBlockFlash = 12 * 1.5;
  const std::string id = BeamOnASmallBlock(kFrom, kTo);
  ASSERT_FALSE(id.empty());
  struct Link {
    int started = 0, formed = 0;
    std::vector<double> growth;
  };
  Link links[kLinks];
  int strikes_seen = 0, farthest = 0, flashes = 0;
  json_object* before = nullptr;
  for (int frame = kFrom; frame <= kTo; ++frame) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    json_object* dump = KeptDumpAt(frame);
    ASSERT_NE(dump, nullptr);
    json_object* gun = state_dump::ObjectOf(dump, "o_plasma_gun");
    ASSERT_EQ(Number(gun, "extra_lasers_n"), kLinks);
    json_object* records = Member(gun, "extra_lasers");
    std::vector<std::string> targets;
    for (int i = 0; i < kLinks; ++i) {
      json_object* link = json_object_array_get_idx(records, i);
      ASSERT_NE(link, nullptr);
      const double lerp_in = Number(link, "lerp_in");
      if (lerp_in > 0 && links[i].started == 0) links[i].started = frame;
      if (links[i].started != 0 && links[i].growth.size() < 3) links[i].growth.push_back(lerp_in);
      if (lerp_in < 0.999) continue;
      if (links[i].formed == 0) links[i].formed = frame;
      const std::string target = Text(link, "target_block");
      EXPECT_NE(target, "ref instance " + id) << "never the beamed block";
      for (const std::string& other : targets) EXPECT_NE(target, other) << "links never share a block";
      targets.push_back(target);
      // Each later link starts from the block the link before it reached.
      const std::string source = Text(link, "source_block");
      const std::string expected =
          i == 0 ? "ref instance " + id : Text(json_object_array_get_idx(records, i - 1), "target_block");
      EXPECT_EQ(source, expected);
    }
    // The beamed block flashes white for 12 x 1.5 drawn steps from each bolt that hurts it (the
    // dump follows this step's drawing).
    json_object* beamed = state_dump::ObjectOf(dump, "o_crystal_block_01");
    ASSERT_EQ(FirstId(dump, "o_crystal_block_01"), id);
    if (before) {
      json_object* earlier = state_dump::ObjectOf(before, "o_crystal_block_01");
      if (Number(beamed, "life") < Number(earlier, "life")) {
        ++flashes;
        EXPECT_EQ(Number(beamed, "delay_white"), kBlockFlash - 1);
      } else if (Number(earlier, "delay_white") > 0) {
        EXPECT_EQ(Number(beamed, "delay_white"), Number(earlier, "delay_white") - 1);
      }
    }
    // A block at the end of link m that lost life since the step before took link m's bolt.
    if (before) {
      for (const char* object : kCrystalBlocks) {
        const std::string block = FirstId(dump, object);
        if (block.empty() || FirstId(before, object) != block) continue;
        const double lost = Number(state_dump::ObjectOf(before, object), "life") -
                            Number(state_dump::ObjectOf(dump, object), "life");
        for (int m = 1; m <= int(targets.size()) && lost > 0; ++m) {
          if (targets[size_t(m - 1)] != "ref instance " + block) continue;
          EXPECT_DOUBLE_EQ(lost, 1 + kChainBonus * m) << object << " at the end of link " << m;
          ++strikes_seen;
          farthest = std::max(farthest, m);
        }
      }
    }
    before = dump;
  }
  for (int i = 0; i < kLinks; ++i) {
    SCOPED_TRACE("link " + std::to_string(i));
    ASSERT_GT(links[i].formed, 0) << "a free block within reach";
    ASSERT_EQ(links[i].growth.size(), 3u);
    EXPECT_DOUBLE_EQ(links[i].growth[0], kFirstGrowth);
    EXPECT_NEAR(links[i].growth[1], kSecondGrowth, 1e-9);
    EXPECT_EQ(links[i].growth[2], 1);
    EXPECT_EQ(links[i].formed, links[i].started + 2);
    if (i > 0) {
      EXPECT_GT(links[i].started, links[i - 1].formed) << "from the link before, once formed";
    }
  }
  EXPECT_GT(flashes, 0);
  EXPECT_GT(strikes_seen, 0);
  EXPECT_GE(farthest, 2) << "a later link's stronger bolt seen";
}

}  // namespace
}  // namespace app::demo_run
