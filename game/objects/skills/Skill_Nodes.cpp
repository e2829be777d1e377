// The skill-node catalogue's shared code: the lookup of a node's row, the Create every node object
// runs (BuildNode), and the two methods every node struct carries, its action and its
// description, which find their row by the struct's name.

#include "game/objects/skills/Skill_Nodes.h"

#include <string>
#include <unordered_map>

#include "game/Game_Names.h"

namespace game::skills {

namespace skill_nodes {

// Prices above this are 64-bit integers in a node's struct.
constexpr double kLargestRealPrice = 2147483647;
// Percent styles show a fraction as a percentage.
constexpr int kPercent = 100;
// Every row by its name, built once.
const std::unordered_map<std::string_view, const Node*>& Index() {
  static const std::unordered_map<std::string_view, const Node*> index = [] {
    std::unordered_map<std::string_view, const Node*> rows;
    for (std::span<const Node> group : AllNodes())
      for (const Node& node : group) rows.emplace(node.name, &node);
    return rows;
  }();
  return index;
}

// The price list of a struct: reals, and 64-bit integers above the 32-bit range.
Value PriceArray(const Prices& p_prices) {
  Value prices = tsl::NewArray();
  for (int32_t i = 0; i < p_prices.count; ++i) {
    const double price = p_prices.each[size_t(i)];
    f_array_push(prices, price > kLargestRealPrice ? Value(int64_t(price)) : Value(price));
  }
  return prices;
}

// The struct's members in their order: its own size, bonus, running total, the node's own
// members, action, currency and prices.
Value NewNodeStruct(const Node& p_node) {
  Value skill = tsl::NewStruct();
  if (p_node.range) skill[*p_node.range->member] = p_node.range->size;
  if (p_node.bonus) skill[v_bonus] = *p_node.bonus;
  if (p_node.kind == Kind::Accumulate) skill[v_total_bonus] = 0;
  if (p_node.hooks && p_node.hooks->members) p_node.hooks->members(skill);
  skill[v_action] = tsl::Method(tsl_Script_skill_node_action, skill.Object());
  skill[v_currency] = f_int64(p_node.currency);
  skill[v_prices] = PriceArray(p_node.prices);
  return skill;
}

Value Punctuated(const Value& p_value) {
  return skill_punctuate_number(p_value, 0.0, 0.0);
}
Value Decimals(const Value& p_value, double p_decimals) {
  return f_string_format(p_value, 0.0, p_decimals);
}
Value Whole(const Value& p_value) {
  return Decimals(p_value, 0);
}

// The description of a node whose text is one of the plain value styles.
Value DescribeValue(const Node& p_node, const Value& p_skill, const Value& p_stat, const Value& p_mode) {
  const Value v = Described(p_skill, p_stat, p_mode);
  switch (p_node.text) {
    case Text::PunctuatedCount:
      return f_string("{0}"_s, Punctuated(v));
    case Text::PunctuatedPercent:
      return f_string("{0}%"_s, Punctuated(v * kPercent));
    case Text::PlainPercent:
      return f_string("{0}%"_s, Whole(v));
    case Text::PlainPercent100:
      return f_string("{0}%"_s, Whole(v * kPercent));
    case Text::PlainCount:
      return f_string("{0}"_s, Whole(v));
    case Text::DecimalCount:
      return f_string("{0}"_s, Decimals(v, 1));
    case Text::ExecutePercent:
      return f_string("{0}%"_s, Whole((p_mode == kModeNow ? p_stat : p_skill[v_bonus]) * kPercent));
    case Text::LossShare:
      return f_string("{0}%"_s, Whole((p_mode == kModeBonus ? f_abs(p_skill[v_bonus]) : v) * kPercent));
    default:
      return undefined;
  }
}

// The range percent: a size over the base size.
Value DescribeRange(const Node& p_node, const Value& p_skill, const Value& p_mode) {
  const RangeSize& range = *p_node.range;
  const Value size = p_mode == kModeNow ? Value(global[*range.range]) : Value(p_skill[*range.member]);
  return f_string("{0}%"_s, Whole(size / global[*range.base] * kPercent));
}

// The texts that pair a value with a second one for mode -1: the smite threshold, the oxygen share
// and its yield, the oxygen gained per catch and the increase so far, a chance and its amount.
Value DescribePair(const Node& p_node, const Value& p_skill, const Value& p_player, const Value& p_mode) {
  const Value v = Described(p_skill, ReadStat(p_node, p_player), p_mode);
  switch (p_node.text) {
    case Text::SmitePair: {
      const Value text = f_string("{0}"_s, Decimals(v, 1));
      if (p_mode != kModeBonus) return text;
      return tsl::NewArray(
          {text, f_string("{0}%"_s, Decimals(p_player[v_bubble_smite_threshold] * kPercent, 1))});
    }
    case Text::OxygenShare:
    case Text::OxygenSharePunctuated: {
      const Value rate = f_string("{0}%"_s, Decimals(v * kPercent, 2));
      if (p_mode != kModeBonus) return rate;
      const Value yield = p_player[v_oxygen_max] * p_skill[v_bonus];
      const bool punctuated = p_node.text == Text::OxygenSharePunctuated;
      return tsl::NewArray({rate, f_string("{0}%"_s, punctuated ? Punctuated(yield) : Whole(yield))});
    }
    case Text::PermanentOxygen: {
      const Value text = f_string("{0}"_s, Whole(v));
      if (p_mode != kModeBonus) return text;
      return tsl::NewArray(
          {text, f_string("{0}"_s, skill_punctuate_number(global[*p_node.extra], undefined, undefined))});
    }
    case Text::ChanceAndAmount: {
      const Value text = f_string("{0}%"_s, Whole(v));
      if (p_mode != kModeBonus) return text;
      return tsl::NewArray({text, f_string("{0}"_s, Whole(p_player[*p_node.extra]))});
    }
    default:
      return undefined;
  }
}

}  // namespace skill_nodes

Value ReadStat(const Node& p_node, const Value& p_player) {
  return p_node.owner == Owner::Global ? Value(global[*p_node.stat]) : Value(p_player[*p_node.stat]);
}

void WriteStat(const Node& p_node, const Value& p_player, const Value& p_value) {
  if (p_node.owner == Owner::Global)
    global[*p_node.stat] = p_value;
  else
    p_player[*p_node.stat] = p_value;
}

bool IsMode(const Value& p_mode) {
  return p_mode == kModeBonus || p_mode == kModeNow || p_mode == kModeNext;
}

Value Described(const Value& p_skill, const Value& p_stat, const Value& p_mode) {
  if (p_mode == kModeBonus) return p_skill[v_bonus];
  if (p_mode == kModeNow) return p_stat;
  return p_stat + p_skill[v_bonus];
}

const Node* FindNode(std::string_view p_name) {
  using namespace skill_nodes;
  const auto& index = Index();
  const auto found = index.find(p_name);
  return found == index.end() ? nullptr : found->second;
}

std::array<std::span<const Node>, 4> AllNodes() {
  return {BubbleNodes(), PlasmaNodes(), DiverNodes(), EconomyNodes()};
}

void BuildNode(tsl::Holder& self) {
  using namespace skill_nodes;
  const Value name = f_object_get_name(self[v_object_index]);
  const Node* node = FindNode(name.Text());
  if (!node) tsl::Throw(f_string("no skill node is named {0}"_s, name));
  self[v_type] = f_int64(node->type);
  self[v_priority] = node->hooks ? node->hooks->priority : 0.0;
  self[v_skill] = NewNodeStruct(*node);
  tsl::With(self[v_skill], [&] {
    tsl::Holder& skill = tsl::Context::Innermost()->Self();
    // A node that holds a base size makes it the current size whenever it is created.
    if (node->range && node->kind != Kind::Range) {
      global[*node->range->base] = skill[*node->range->member];
      global[*node->range->range] = global[*node->range->base];
    }
    if (node->hooks && node->hooks->created) node->hooks->created(Value(skill));
    skill[v_get_variables_information] = tsl::Method(tsl_Script_skill_node_information, skill);
  });
  f_event_inherited();
}

// The row of a node struct, found by its name.
const Node& RowOf(const Value& p_skill) {
  const Value name = p_skill[v_name];
  const Node* node = FindNode(name.Text());
  if (!node) tsl::Throw(f_string("no skill node is named {0}"_s, name));
  return *node;
}

// The action of every kind but the special one.
void Act(const Node& p_node, const Value& p_skill, const Value& p_player, const Value& p_level) {
  switch (p_node.kind) {
    case Kind::Add:
      WriteStat(p_node, p_player, ReadStat(p_node, p_player) + p_skill[v_bonus] * p_level);
      break;
    case Kind::Set:
      WriteStat(p_node, p_player, p_skill[v_bonus] * p_level);
      break;
    case Kind::Flag:
      WriteStat(p_node, p_player, true);
      break;
    case Kind::Accumulate:
      p_skill[v_total_bonus] = p_skill[v_bonus] * p_level;
      WriteStat(p_node, p_player, ReadStat(p_node, p_player) + p_skill[v_total_bonus]);
      break;
    case Kind::Range: {
      const RangeSize& range = *p_node.range;
      if (p_level >= p_skill[v_level_max] && global[*range.range] < p_skill[*range.member])
        global[*range.range] = p_skill[*range.member];
      break;
    }
    case Kind::OwnAction:
      p_node.hooks->action(p_node, p_skill, p_player, p_level);
      break;
    case Kind::Nothing:
      break;
  }
}

// The description of every text: "" for the empty one whatever the mode, the special one its own,
// the others undefined for a mode other than -1, 0 and 1.
Value Describe(const Node& p_node, const Value& p_skill, const Value& p_player, const Value& p_mode) {
  using namespace skill_nodes;
  if (p_node.text == Text::Empty) return ""_s;
  if (p_node.text == Text::OwnText) return p_node.hooks->describe(p_node, p_skill, p_player, p_mode);
  if (!IsMode(p_mode)) return undefined;
  switch (p_node.text) {
    case Text::RangePercent:
      return DescribeRange(p_node, p_skill, p_mode);
    case Text::SmitePair:
    case Text::OxygenShare:
    case Text::OxygenSharePunctuated:
    case Text::PermanentOxygen:
    case Text::ChanceAndAmount:
      return DescribePair(p_node, p_skill, p_player, p_mode);
    default:
      return DescribeValue(p_node, p_skill, ReadStat(p_node, p_player), p_mode);
  }
}

}  // namespace game::skills

namespace game::skills::skill_nodes {

// action(player, level): the node's whole effect for `level` levels.
TSL_SCRIPT_IN(game::skills::skill_nodes, skill_node_action, player, level) {
  const Value skill(self);
  game::skills::Act(game::skills::RowOf(skill), skill, player, level);
}

// get_variables_information(player, mode): the node's texts for the tree screen.
TSL_SCRIPT_IN(game::skills::skill_nodes, skill_node_information, player, mode)->Value {
  const Value skill(self);
  return game::skills::Describe(game::skills::RowOf(skill), skill, player, mode);
}

}  // namespace game::skills::skill_nodes
