// The flexbox engine's own rules beyond the browser cases: the measure modes leaves are asked in,
// caching (an unchanged tree is not laid out again), dirty marks, and what the cases leave out.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "runner/ui/Flex_Node.h"

namespace ui::flex {
namespace {

struct MeasureCall {
  float width;
  MeasureMode width_mode;
  float height;
  MeasureMode height_mode;
};

std::vector<MeasureCall>& Calls() {
  static std::vector<MeasureCall> calls;
  return calls;
}

// Content 40 x 20 that gives way to the size it is bounded by.
Size Shrinkable(Node*, float p_width, MeasureMode p_width_mode, float p_height, MeasureMode p_height_mode) {
  Calls().push_back({p_width, p_width_mode, p_height, p_height_mode});
  Size size{40, 20};
  if (p_width_mode != MeasureMode::Undefined) size.width = std::min(size.width, p_width);
  if (p_height_mode != MeasureMode::Undefined) size.height = std::min(size.height, p_height);
  return size;
}

class FlexLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override { Calls().clear(); }
  Node* Add(Node& r_parent, const Style& p_style) {
    m_nodes.push_back(std::make_unique<Node>());
    Node* node = m_nodes.back().get();
    node->SetStyle(p_style);
    r_parent.InsertChild(node, r_parent.ChildCount());
    return node;
  }
  static Style Sized(float p_width, float p_height) {
    Style style;
    style.width = Length::Points(p_width);
    style.height = Length::Points(p_height);
    return style;
  }

  std::vector<std::unique_ptr<Node>> m_nodes;
};

TEST_F(FlexLayoutTest, LeavesAreMeasuredInTheModesOfTheirBox) {
  Node root;
  root.SetStyle(Sized(100, 100));
  Node* leaf = Add(root, Style{});
  leaf->SetMeasureFunction(Shrinkable);
  root.CalculateLayout(kUndefined, kUndefined, Direction::LTR);
  // Stretched across a column: exactly its width; its height is its content's.
  ASSERT_FALSE(Calls().empty());
  EXPECT_EQ(Calls().front().width_mode, MeasureMode::Exactly);
  EXPECT_EQ(Calls().front().width, 100);
  EXPECT_EQ(Calls().front().height_mode, MeasureMode::Undefined);
  EXPECT_EQ(leaf->Layout().width, 100);
  EXPECT_EQ(leaf->Layout().height, 20);
}

TEST_F(FlexLayoutTest, AnUnchangedTreeIsNotLaidOutAgain) {
  Node root;
  Style row = Sized(300, 100);
  row.flex_direction = FlexDirection::Row;
  root.SetStyle(row);
  Node* first = Add(root, Style{});
  Node* second = Add(root, Style{});
  first->SetMeasureFunction(Shrinkable);
  second->SetMeasureFunction(Shrinkable);
  root.CalculateLayout(kUndefined, kUndefined, Direction::LTR);
  ASSERT_FALSE(Calls().empty());
  EXPECT_FALSE(root.IsDirty());
  Calls().clear();
  root.CalculateLayout(kUndefined, kUndefined, Direction::LTR);
  EXPECT_TRUE(Calls().empty());
  // Setting a value the style already has changes nothing either.
  first->EditStyle([](Style& r_style) { r_style.flex_grow = kUndefined; });
  EXPECT_FALSE(root.IsDirty());
  // A change dirties the node and its owners only: its sibling keeps its measurements.
  first->EditStyle([](Style& r_style) { r_style.padding[size_t(Edge::All)] = Length::Points(5); });
  EXPECT_TRUE(root.IsDirty());
  EXPECT_FALSE(second->IsDirty());
  root.CalculateLayout(kUndefined, kUndefined, Direction::LTR);
  for (const MeasureCall& call : Calls())
    EXPECT_NE(call.width_mode, MeasureMode::Exactly) << "second re-measured";
  EXPECT_EQ(first->Layout().width, 50);
  EXPECT_EQ(second->Layout().left, 50);
}

TEST_F(FlexLayoutTest, AbsoluteBoxBetweenTwoOffsetsTakesTheSpaceTheyLeave) {
  Node root;
  root.SetStyle(Sized(200, 100));
  Style inset;
  inset.position_type = PositionType::Absolute;
  inset.position[size_t(Edge::Left)] = Length::Points(10);
  inset.position[size_t(Edge::Right)] = Length::Points(30);
  inset.position[size_t(Edge::Top)] = Length::Percent(10);
  inset.position[size_t(Edge::Bottom)] = Length::Points(20);
  Node* box = Add(root, inset);
  root.CalculateLayout(kUndefined, kUndefined, Direction::LTR);
  EXPECT_EQ(box->Layout().left, 10);
  EXPECT_EQ(box->Layout().top, 10);
  EXPECT_EQ(box->Layout().width, 160);
  EXPECT_EQ(box->Layout().height, 70);
}

TEST_F(FlexLayoutTest, RootFillsTheSpaceItIsGivenUnlessItHasASize) {
  Node root;
  Add(root, Sized(10, 10));
  root.CalculateLayout(320, 240, Direction::RTL);
  EXPECT_EQ(root.Layout().width, 320);
  EXPECT_EQ(root.Layout().height, 240);
  EXPECT_EQ(root.Layout().direction, Direction::RTL);
  // Right to left, a column's items start at the right.
  EXPECT_EQ(m_nodes[0]->Layout().left, 310);
  root.SetStyle(Sized(50, 60));
  root.CalculateLayout(320, 240, Direction::LTR);
  EXPECT_EQ(root.Layout().width, 50);
  EXPECT_EQ(root.Layout().height, 60);
}

TEST_F(FlexLayoutTest, NodesLeaveTheirOwnerWhenDestroyed) {
  Node root;
  auto child = std::make_unique<Node>();
  root.InsertChild(child.get(), 0);
  Node grandchild;
  child->InsertChild(&grandchild, 0);
  child.reset();
  EXPECT_EQ(root.ChildCount(), 0u);
  EXPECT_EQ(grandchild.Owner(), nullptr);
}

}  // namespace
}  // namespace ui::flex

namespace ui::flex {
namespace {

// Grow factors whose sum overflows make the shares no number: the rounds of flexible lengths
// still end, each item frozen, and the layout returns.
TEST_F(FlexLayoutTest, FlexibleLengthsEndTheirRoundsWhenTheSharesAreNoNumber) {
  Node root;
  Style row = Sized(100, 50);
  row.flex_direction = FlexDirection::Row;
  root.SetStyle(row);
  Style huge;
  huge.flex_grow = 3e38f;
  Add(root, huge);
  Add(root, huge);
  root.CalculateLayout(kUndefined, kUndefined, Direction::LTR);
  EXPECT_EQ(root.Layout().width, 100);
}

}  // namespace
}  // namespace ui::flex

namespace ui::flex {
namespace {

// A small tree of the benchmark's shape: a wrapping row of two cards, each a column holding a
// header row of measured leaves and a wrapping body row. Node 0 is the root; nodes are numbered in
// the order they are made.
struct CardTree {
  std::vector<std::unique_ptr<Node>> nodes;
  std::vector<Node*> leaves;
};

Size FortyByTwenty(Node*, float, MeasureMode, float, MeasureMode) {
  return {40, 20};
}

CardTree BuildCards() {
  CardTree tree;
  auto add = [&](Node* p_parent, const Style& p_style) {
    tree.nodes.push_back(std::make_unique<Node>());
    Node* node = tree.nodes.back().get();
    node->SetStyle(p_style);
    if (p_parent) p_parent->InsertChild(node, p_parent->ChildCount());
    return node;
  };
  auto leaf = [&](Node* p_parent, const Style& p_style) {
    Node* node = add(p_parent, p_style);
    node->SetMeasureFunction(FortyByTwenty);
    tree.leaves.push_back(node);
  };
  Style root;
  root.flex_direction = FlexDirection::Row;
  root.flex_wrap = Wrap::Wrap;
  root.width = Length::Points(230);
  root.height = Length::Points(200);
  root.gap[size_t(Gutter::All)] = 4;
  Node* top = add(nullptr, root);
  for (int card = 0; card < 2; ++card) {
    Style column;
    column.width = Length::Points(float(100 + card * 20));
    column.padding[size_t(Edge::All)] = Length::Points(3);
    Node* box = add(top, column);
    Style row;
    row.flex_direction = FlexDirection::Row;
    Node* header = add(box, row);
    Style title;
    title.flex_grow = 1;
    leaf(header, title);
    leaf(header, Style{});
    row.flex_wrap = Wrap::Wrap;
    Node* body = add(box, row);
    Style tile;
    tile.margin[size_t(Edge::All)] = Length::Points(1);
    for (int i = 0; i < 3; ++i) leaf(body, tile);
  }
  return tree;
}

void LayOutCards(CardTree& r_tree) {
  r_tree.nodes.front()->CalculateLayout(kUndefined, kUndefined, Direction::LTR);
}

// Every result a node has, as a list of numbers, for comparing two trees node by node.
std::vector<float> Boxes(const CardTree& p_tree) {
  std::vector<float> boxes;
  for (const auto& node : p_tree.nodes) {
    const LayoutResults& layout = node->Layout();
    boxes.insert(boxes.end(), {layout.left, layout.top, layout.width, layout.height, float(layout.direction),
                               float(layout.had_overflow)});
    for (const SideValues* sides : {&layout.margin, &layout.padding, &layout.border})
      boxes.insert(boxes.end(), sides->begin(), sides->end());
  }
  return boxes;
}

// A tree laid out, changed and laid out again has the boxes of the changed tree laid out once:
// what a layout keeps for the next (sizes, resolved sides, whether a node has offsets) follows
// each change.
TEST(FlexRelayoutTest, ARelaidOutTreeHasTheBoxesOfAFreshOne) {
  using Edit = void (*)(Style&);
  struct Case {
    const char* name;
    size_t node;  // the node whose style the edits change
    Edit before;  // on both trees before the first layout, or none
    Edit change;  // between the two layouts (on the fresh tree before its one); none: the leaves
                  // are marked dirty
  };
  const Edit offset_top = [](Style& r) { r.position[size_t(Edge::Top)] = Length::Points(5); };
  const Case cases[] = {
      {"leaves marked dirty", 0, nullptr, nullptr},
      {"a card's margin", 1, nullptr, [](Style& r) { r.margin[size_t(Edge::Left)] = Length::Points(7); }},
      {"a card's padding", 9, nullptr, [](Style& r) { r.padding[size_t(Edge::Top)] = Length::Points(9); }},
      {"a tile's border", 6, nullptr, [](Style& r) { r.border[size_t(Edge::All)] = 2; }},
      {"a header's percentage margin", 2, nullptr,
       [](Style& r) { r.margin[size_t(Edge::Right)] = Length::Percent(10); }},
      {"a card's offsets", 1, nullptr, offset_top},
      {"a tile's offsets", 14, nullptr,
       [](Style& r) { r.position[size_t(Edge::Left)] = Length::Percent(50); }},
      {"offsets taken away", 1, offset_top, [](Style& r) { r.position = EdgeLengths{}; }},
      {"a card right to left", 9, nullptr,
       [](Style& r) {
         r.direction = Direction::RTL;
         r.margin[size_t(Edge::Start)] = Length::Points(6);
       }},
      {"the root narrower", 0, nullptr, [](Style& r) { r.width = Length::Points(150); }},
  };
  for (const Case& one : cases) {
    SCOPED_TRACE(one.name);
    CardTree relaid = BuildCards();
    CardTree fresh = BuildCards();
    ASSERT_LT(one.node, relaid.nodes.size());
    if (one.before) {
      relaid.nodes[one.node]->EditStyle(one.before);
      fresh.nodes[one.node]->EditStyle(one.before);
    }
    LayOutCards(relaid);
    const std::vector<float> first = Boxes(relaid);
    if (one.change) {
      relaid.nodes[one.node]->EditStyle(one.change);
      fresh.nodes[one.node]->EditStyle(one.change);
    } else {
      for (Node* leaf : relaid.leaves) leaf->MarkDirty();
    }
    LayOutCards(relaid);
    LayOutCards(fresh);
    EXPECT_EQ(Boxes(relaid), Boxes(fresh));
    // Each change moves some box: the case tests what it names.
    if (one.change) {
      EXPECT_NE(Boxes(relaid), first);
    }
  }
}

}  // namespace
}  // namespace ui::flex
