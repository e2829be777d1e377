#pragma once
// The skill-node catalogue: every node object of the skill tree (the o_skill_* children of
// par_skill) as one row of data, and the one Create they all share.
//
// A row names its node object, the node it needs on the tree (its parent, the tail of the arrow
// that points at it), its place in the tree's layout room, its kind (0 ordinary; 1, or 2 for the
// hammock, a special node the tree draws animated), its currency, its prices, the bonus of one
// level, how its action applies the bought levels to a stat (Kind) and how its description turns
// the numbers into the tree screen's texts (Text).
// Each node object's Create is one line, BuildNode(self): it builds the node's skill struct from
// the row, binds the struct's action and description (two compiled methods shared by every node,
// which find their row by the struct's name), and runs par_skill's Create.
//
// Invariants: every row's name is a par_skill child of the manifest and has a Create calling
// BuildNode; names are unique; the parents form one tree whose root is the row without a parent;
// no two rows share a place. A node's struct never changes after its Create except through the
// tree (currency 1 becomes 2, level) and through an accumulate action's `total_bonus`.
//
// Threads: main thread only, like all game code.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string_view>

#include "game/tsl/Tsl.h"

namespace game::skills {

// How a node's action applies `level` levels (always the whole effect, never one level more).
enum class Kind : uint8_t {
  Add,         // the stat grows by bonus x level
  Set,         // the stat becomes bonus x level
  Flag,        // the stat becomes true
  Accumulate,  // the struct's total_bonus becomes bonus x level, and the stat grows by it
  Range,       // at the last level, a global range grows to the struct's own size
  Nothing,     // the node counts only through its level
  OwnAction,   // the node's own action (its Hooks)
};

// How a node's description writes a value v: bonus (mode -1), the stat (mode 0), the stat plus
// bonus (mode 1). Percent100 styles write v x 100.
enum class Text : uint8_t {
  PunctuatedCount,        // "{0}" with thousands separators
  PunctuatedPercent,      // "{0}%" of v x 100, with thousands separators
  PlainPercent,           // "{0}%" of v, no decimals
  PlainPercent100,        // "{0}%" of v x 100, no decimals
  PlainCount,             // "{0}" of v, no decimals
  Empty,                  // "" for every mode
  DecimalCount,           // "{0}" of v with one decimal
  SmitePair,              // as DecimalCount, but mode -1 gives the bonus and the smite threshold
  ExecutePercent,         // as PlainPercent100, but mode 1 gives the bonus alone (a set action)
  RangePercent,           // a size as a percentage of the base size, no decimals
  OxygenShare,            // "{0}%" of v x 100 with two decimals; mode -1 also what a level yields at
                          // the player's oxygen maximum, no decimals
  OxygenSharePunctuated,  // as OxygenShare, the yield with thousands separators
  PermanentOxygen,        // "{0}" of v, no decimals; mode -1 also the permanent increase so far (extra)
  LossShare,              // as PlainPercent100, but mode -1 gives the size of the (negative) bonus
  ChanceAndAmount,        // as PlainPercent, but mode -1 also gives the amount a success brings (extra)
  OwnText,                // the node's own description (its Hooks)
};

// Whose variable a node's stat is.
enum class Owner : uint8_t {
  Player,  // the player instance's, handed to the action
  Global,  // a global variable
};

// The prices of a node's levels, level 1 first. Prices above the 32-bit range are 64-bit
// integers in the struct, the others reals.
struct Prices {
  static constexpr int32_t kMaxLevels = 10;
  std::array<double, kMaxLevels> each{};
  int32_t count = 0;
};
// `levels` levels at one price.
constexpr Prices Each(double p_price, int32_t p_levels) {
  Prices prices;
  for (int32_t i = 0; i < p_levels; ++i) prices.each[size_t(i)] = p_price;
  prices.count = p_levels;
  return prices;
}
// One price per level, as listed.
constexpr Prices List(std::initializer_list<double> p_prices) {
  Prices prices;
  for (double price : p_prices) prices.each[size_t(prices.count++)] = price;
  return prices;
}

// A size that a node holds in its struct's own member: a range node grants it to the global
// range at its last level; any other node that has one publishes it, when created, as the base
// size and the current range.
struct RangeSize {
  const tsl::Variable* member;  // the struct's member holding the size
  double size;
  const tsl::Variable* range;  // the global current size
  const tsl::Variable* base;   // the global base size, the divisor of the range descriptions
};

struct Node;

// What a node does beyond the common kinds and texts: its own code, run at the matching place.
// Each hook may be left out.
struct Hooks {
  // Further members of the struct, set after the bonus and before the action.
  void (*members)(const tsl::Value& p_skill) = nullptr;
  // The Create's own statements, inside its with over the struct, before the description.
  void (*created)(const tsl::Value& p_skill) = nullptr;
  // The action of a Kind::OwnAction node.
  void (*action)(const Node& p_node, const tsl::Value& p_skill, const tsl::Value& p_player,
                 const tsl::Value& p_level) = nullptr;
  // The description of a Text::OwnText node.
  tsl::Value (*describe)(const Node& p_node, const tsl::Value& p_skill, const tsl::Value& p_player,
                         const tsl::Value& p_mode) = nullptr;
  // The rebuild's pass in which the node acts.
  double priority = 0;
};

// One node object.
struct Node {
  const char* name;    // the node object
  const char* parent;  // the node it needs on the tree; nullptr for the root
  int16_t col;         // place in the layout room, in cells from the root
  int16_t row;
  int8_t type;      // 0 ordinary, 1 or 2 special
  int8_t currency;  // index into all_collectables_info
  Prices prices;
  std::optional<double> bonus;  // the struct's bonus member; none for range nodes
  Kind kind;
  const tsl::Variable* stat;  // the player's variable the action changes (none for range and nothing)
  Text text;
  const RangeSize* range = nullptr;
  const tsl::Variable* extra = nullptr;  // a second value the description shows (its Text says which)
  Owner owner = Owner::Player;
  const Hooks* hooks = nullptr;
};

// The catalogue's rows, one span per family group.
std::span<const Node> BubbleNodes();
std::span<const Node> PlasmaNodes();
std::span<const Node> DiverNodes();
std::span<const Node> EconomyNodes();

// Every group of the catalogue, in the tree's order.
std::array<std::span<const Node>, 4> AllNodes();

// The row of a node object, or nullptr.
const Node* FindNode(std::string_view p_name);

// The node's stat, the player's or a global (Owner), and its writing.
tsl::Value ReadStat(const Node& p_node, const tsl::Value& p_player);
void WriteStat(const Node& p_node, const tsl::Value& p_player, const tsl::Value& p_value);

// The description modes: one level's bonus, the current value, the value with one more level.
inline constexpr double kModeBonus = -1;
inline constexpr double kModeNow = 0;
inline constexpr double kModeNext = 1;
// Whether a mode is one of the three (compared as the script compares numbers).
bool IsMode(const tsl::Value& p_mode);

// The value a description mode names: the bonus (-1), the stat (0), the stat plus the bonus (1).
tsl::Value Described(const tsl::Value& p_skill, const tsl::Value& p_stat, const tsl::Value& p_mode);

// A node object's Create: its type and priority, its skill struct from its row with the
// description bound inside a with over the struct, then par_skill's Create.
void BuildNode(tsl::Holder& p_self);

}  // namespace game::skills
