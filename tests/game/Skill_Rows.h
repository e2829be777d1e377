#pragma once
// The skill-node catalogue as the tests walk it: its rows in the tree's order, the object each row
// names, the stat a bought level changes, and what a node's first level must do to that stat.
// Main thread only, like the game code it reads.

#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "game/Game_Names.h"
#include "game/assets/Asset_Manifest.h"
#include "game/objects/skills/Skill_Nodes.h"

namespace game::testing_support {

// Every row of the catalogue, in the tree's order.
inline std::vector<const skills::Node*> SkillRows() {
  std::vector<const skills::Node*> rows;
  for (std::span<const skills::Node> group : skills::AllNodes())
    for (const skills::Node& node : group) rows.push_back(&node);
  return rows;
}

// The manifest's object of that name, or -1.
inline int32_t ObjectIndex(const char* p_name) {
  const auto objects = assets::Objects();
  for (size_t i = 0; i < objects.size(); ++i)
    if (std::string(objects[i].name) == p_name) return int32_t(i);
  return -1;
}

// The stat the node's levels change: the global range of a range node, else its player's or
// global stat; undefined for a node that counts only through its level.
inline tsl::Value SkillStat(const skills::Node& p_node, const tsl::Value& p_player) {
  if (p_node.kind == skills::Kind::Range) return tsl::global[*p_node.range->range];
  return p_node.stat ? skills::ReadStat(p_node, p_player) : tsl::Value();
}

// The stat before and after the node's first level: grown or set by the bonus, a flag raised, a
// range widened to the node's size; an own action changes it some way (its amounts are its own
// tests'); a node that counts only through its level changes nothing.
inline void ExpectFirstLevelEffect(const skills::Node& p_node, const tsl::Value& p_before,
                                   const tsl::Value& p_after) {
  constexpr double kTolerance = 1e-9;
  switch (p_node.kind) {
    case skills::Kind::Add:
    case skills::Kind::Accumulate:
      EXPECT_NEAR(p_after.Real(), p_before.Real() + *p_node.bonus, kTolerance);
      break;
    case skills::Kind::Set:
      EXPECT_NEAR(p_after.Real(), *p_node.bonus, kTolerance);
      break;
    case skills::Kind::Flag:
      EXPECT_TRUE(bool(p_after));
      break;
    case skills::Kind::Range:
      EXPECT_EQ(p_after.Real(), std::max(p_before.Real(), p_node.range->size));
      break;
    case skills::Kind::OwnAction:
      EXPECT_FALSE(bool(p_after == p_before)) << "its stat stays " << p_before.Text();
      break;
    case skills::Kind::Nothing:
      break;
  }
}

}  // namespace game::testing_support
