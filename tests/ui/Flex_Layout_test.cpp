// The flexbox engine's own rules beyond the browser cases: the measure modes leaves are asked in,
// caching (an unchanged tree is not laid out again), dirty marks, and what the cases leave out.
#include <gtest/gtest.h>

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
