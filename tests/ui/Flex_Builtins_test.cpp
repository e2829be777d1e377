// The flexpanel_* built-ins and the struct form of nodes: creation from structs and JSON text, the
// keys read and written back, unknown keys, ids, the tree operations and their errors, and the
// layout results.
#include <cmath>
#include <string>

#include "runner/script/Script_Host.h"
#include "runner/world/World_Host.h"
#include "tests/ui/Ui_Fixture.h"

namespace ui {
namespace {

using script::RValue;

class FlexBuiltinsTest : public testing_support::UiTest {
 protected:
  const RValue& Create(const char* p_json) { return Call("flexpanel_create_node", {Str(p_json)}); }
  // A member of a struct result as text ("<none>" when absent).
  std::string Member(const RValue& p_struct, const char* p_name) {
    script::RValue* value = p_struct.pObj->FindVariableByName(p_name);
    if (value == nullptr) return "<none>";
    script::TextTriple text(16);
    text.AppendValue(*value);
    return text.Text();
  }
  double Number(const RValue& p_struct, const char* p_name) {
    script::RValue* value = p_struct.pObj->FindVariableByName(p_name);
    return value ? script::RValueToReal(*value) : NAN;
  }
};

TEST_F(FlexBuiltinsTest, StructKeysReadAndWriteBack) {
  const RValue& node = Create(R"({"width": "50%", "height": "auto", "margin": 4, "flexBasis": "12.5px",
                                  "alignItems": "initial", "position": "absolute", "name": "panel"})");
  const flex::Style& style = NodeOf(node)->node.GetStyle();
  EXPECT_EQ(style.width.unit, flex::Unit::Percent);
  EXPECT_EQ(style.width.value, 50.0f);
  EXPECT_TRUE(style.height.IsAuto());
  EXPECT_EQ(style.margin[size_t(flex::Edge::All)].value, 4.0f);
  EXPECT_EQ(style.flex_basis.unit, flex::Unit::Point);
  EXPECT_EQ(style.flex_basis.value, 12.5f);
  EXPECT_EQ(style.align_items, flex::Align::Stretch);
  EXPECT_EQ(style.position_type, flex::PositionType::Absolute);
  const RValue& written = Call("flexpanel_node_get_struct", {node});
  EXPECT_EQ(Member(written, "width"), "50%");
  EXPECT_EQ(Member(written, "margin"), "4");
  EXPECT_EQ(Member(written, "flexBasis"), "12.50");
  EXPECT_EQ(Member(written, "height"), "<none>");
  EXPECT_EQ(Member(written, "alignItems"), "<none>");  // 4 is the default
  EXPECT_EQ(Member(written, "positionType"), "absolute");
  EXPECT_EQ(Member(written, "name"), "panel");
}

TEST_F(FlexBuiltinsTest, ValuesOfTheStructFormByKey) {
  struct Case {
    const char* json;
    const char* key;
    const char* written;
  };
  const Case cases[] = {
      {R"({"width": "33.5%"})", "width", "33.50%"},
      {R"({"flexBasis": "abc"})", "flexBasis", "0"},         // no leading number: 0 points
      {R"({"minWidth": "auto"})", "minWidth", "0"},          // no auto form: 0 points
      {R"({"marginLeft": "auto"})", "marginLeft", "0"},      // margins have none either
      {R"({"positionType": 5})", "positionType", "<none>"},  // a number that names nothing
      {R"({"alignItems": "baseline"})", "alignItems", "<none>"},
      {R"({"gapRow": 3, "rowGap": 7})", "gapRow", "7"},  // the alias, later, wins
      {R"({"borderWidth": 2})", "border", "2"},
      {R"({"position": "relative", "left": "10%"})", "left", "10%"},
      {R"({"flexDirection": "row-reverse", "flexWrap": "initial"})", "flexDirection", "row-reverse"},
  };
  for (const Case& one : cases) {
    const RValue& written = Call("flexpanel_node_get_struct", {Create(one.json)});
    EXPECT_EQ(Member(written, one.key), one.written) << one.json;
  }
}

TEST_F(FlexBuiltinsTest, LaterKeysOverrideEarlierOnesForTheSameSide) {
  const RValue& first = Create(R"({"margin": 4, "marginLeft": 9})");
  const RValue& second = Create(R"({"marginLeft": 9, "margin": 4})");
  for (const RValue* node : {&first, &second})
    Call("flexpanel_calculate_layout", {*node, Num(100), Num(100), Num(1)});
  EXPECT_EQ(NodeOf(first)->node.Layout().margin[0], 9.0f);
  // "margin" sets the edge that all sides fall back to: an explicit left still wins.
  EXPECT_EQ(NodeOf(second)->node.Layout().margin[0], 9.0f);
}

TEST_F(FlexBuiltinsTest, UnknownKeysRaiseTheLastOneAfterApplyingTheRest) {
  std::string error = Raised([&] { Create(R"({"width": 20, "nodes": [{"height": 5}], "colour": 3})"); });
  EXPECT_EQ(error, "unknown flexpanel style key colour");
  // In a child, with every key of the parent known, the whole apply still fails.
  error = Raised([&] { Create(R"({"nodes": [{"wdth": 5}]})"); });
  EXPECT_EQ(error, "unknown flexpanel style key wdth");
  // The node stays made with what was known.
  FlexNodeInfo* last = FlexNodeById(UiSystem::State().nodes.Count() - 2);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->node.ChildCount(), 1u);
}

TEST_F(FlexBuiltinsTest, MalformedValuesAreErrors) {
  EXPECT_EQ(Raised([&] { Create(R"({"nodes": 3})"); }),
            "'nodes' property in flexpanel data must be an array");
  EXPECT_EQ(Raised([&] { Create(R"({"layerElements": {}})"); }),
            "'layerElements' property in flexpanel data must be an array");
  EXPECT_EQ(Raised([&] { Create(R"({"data": 3})"); }), "flexpanel data must be a struct");
  EXPECT_NE(Raised([&] { Create("{ not json"); }).find("json parsing error - "), std::string::npos);
  // A JSON text that is no object makes a node with the defaults, and no error.
  EXPECT_EQ(Raised([&] { Create("[1, 2]"); }), "");
  EXPECT_EQ(Raised([&] { Create("42"); }), "");
}

TEST_F(FlexBuiltinsTest, IdsCountUpAndAreNeverReused) {
  const RValue& first = Call("flexpanel_create_node");
  EXPECT_EQ(first.v64 & 0xFFFFFFFF, 0);
  Call("flexpanel_delete_node", {first});
  const RValue& second = Call("flexpanel_create_node");
  EXPECT_EQ(second.v64 & 0xFFFFFFFF, 1);
  EXPECT_EQ(Raised([&] { Call("flexpanel_delete_node", {first}); }),
            "Flexpanel node has already been deleted");
  // With errors shown rather than thrown, the node check's own report comes after the argument's.
  EXPECT_EQ(Raised([&] { Call("flexpanel_node_get_name", {first}); }),
            "invalid flexpanel node at argument 0");
}

TEST_F(FlexBuiltinsTest, InsertChildChecksIndexParentAndCycles) {
  const RValue& parent = Call("flexpanel_create_node");
  const RValue& a = Call("flexpanel_create_node");
  const RValue& b = Call("flexpanel_create_node");
  Call("flexpanel_node_insert_child", {parent, a, Num(0)});
  Call("flexpanel_node_insert_child", {parent, b, Num(1)});  // the count: appended
  EXPECT_EQ(Real(Call("flexpanel_node_get_num_children", {parent})), 2);
  const RValue& c = Call("flexpanel_create_node");
  EXPECT_EQ(Raised([&] {
              Call("flexpanel_node_insert_child", {parent, c, Num(3)});
            }),
            "cannot insert child at index 3, only 2 children in this node");
  EXPECT_EQ(Raised([&] {
              Call("flexpanel_node_insert_child", {c, a, Num(0)});
            }),
            "cannot insert child that is already added to another flexpanel node");
  // The root put under its own descendant would make a loop.
  EXPECT_EQ(Raised([&] {
              Call("flexpanel_node_insert_child", {a, parent, Num(0)});
            }),
            "cannot insert a flexpanel node into its own subtree");
  EXPECT_EQ(Raised([&] {
              Call("flexpanel_node_remove_child", {c, a});
            }),
            "flexpanel_node_remove_child() called with child which is not a direct child of root");
  EXPECT_TRUE(script::IsUndefined(Call("flexpanel_node_get_child", {parent, Num(5)})));
  Call("flexpanel_node_remove_all_children", {parent});
  EXPECT_EQ(Real(Call("flexpanel_node_get_num_children", {parent})), 0);
  EXPECT_TRUE(script::IsUndefined(Call("flexpanel_node_get_parent", {a})));
}

TEST_F(FlexBuiltinsTest, ChildrenByNameAndByHash) {
  const RValue& root = Create(R"({"name": "x", "nodes": [{"name": "y", "nodes": [{"name": "x"}]}, {}]})");
  // The node's own name first, though a descendant has it too.
  EXPECT_EQ(Call("flexpanel_node_get_child", {root, Str("x")}).v64, root.v64);
  const RValue& y = Call("flexpanel_node_get_child", {root, Str("y")});
  EXPECT_EQ(Text(Call("flexpanel_node_get_name", {y})), "y");
  // Hash 0 is the name hash of a node without a name: the second child.
  const RValue& unnamed = Call("flexpanel_node_get_child_hash", {root, Num(0)});
  EXPECT_TRUE(script::IsUndefined(Call("flexpanel_node_get_name", {unnamed})));
  const int32_t hash = script::VariableSlotFromName("y");  // what variable_get_hash gives
  EXPECT_EQ(Call("flexpanel_node_get_child_hash", {root, Num(hash)}).v64, y.v64);
}

TEST_F(FlexBuiltinsTest, SettersByUnitAndEdge) {
  const RValue& node = Call("flexpanel_create_node");
  Call("flexpanel_node_style_set_width", {node, Num(100), Num(0)});
  EXPECT_TRUE(NodeOf(node)->node.GetStyle().width.IsAuto());  // unit 0 gives auto
  Call("flexpanel_node_style_set_min_width", {node, Num(100), Num(0)});
  EXPECT_EQ(NodeOf(node)->node.GetStyle().min_width.unit, flex::Unit::Undefined);  // changes nothing
  Call("flexpanel_node_style_set_flex_basis", {node, Num(7), Num(3)});
  EXPECT_TRUE(NodeOf(node)->node.GetStyle().flex_basis.IsAuto());
  Call("flexpanel_node_style_set_position", {node, Num(4), Num(25), Num(2)});
  const RValue& start = Call("flexpanel_node_style_get_position", {node, Num(4)});
  EXPECT_EQ(Number(start, "value"), 25);
  EXPECT_EQ(Number(start, "unit"), 2);
  // An edge or gutter outside the codes changes nothing and reads undefined.
  Call("flexpanel_node_style_set_margin", {node, Num(9), Num(5)});
  Call("flexpanel_node_style_set_gap", {node, Num(-1), Num(5)});
  EXPECT_EQ(Number(Call("flexpanel_node_style_get_margin", {node, Num(9)}), "unit"), 0);
  EXPECT_TRUE(std::isnan(Real(Call("flexpanel_node_style_get_gap", {node, Num(3)}))));
  Call("flexpanel_node_style_set_flex_direction", {node, Num(2)});
  EXPECT_EQ(Real(Call("flexpanel_node_style_get_flex_direction", {node})), 2);
}

TEST_F(FlexBuiltinsTest, LayoutPositionRelativeOrAbsolute) {
  const RValue& root = Create(R"({"width": 200, "height": 200, "padding": 5,
                                  "nodes": [{"width": 100, "height": 100, "padding": 10,
                                             "nodes": [{"width": 10, "height": 10, "marginTop": 10}]}]})");
  Call("flexpanel_calculate_layout", {root, Undefined(), Undefined(), Num(1)});
  const RValue& panel = Call("flexpanel_node_get_child", {root, Num(0)});
  const RValue& leaf = Call("flexpanel_node_get_child", {panel, Num(0)});
  const RValue& relative = Call("flexpanel_node_layout_get_position", {leaf});
  EXPECT_EQ(Number(relative, "left"), 10);
  EXPECT_EQ(Number(relative, "top"), 20);
  EXPECT_EQ(Number(relative, "marginTop"), 10);
  const RValue& absolute = Call("flexpanel_node_layout_get_position", {leaf, Num(0)});
  EXPECT_EQ(Number(absolute, "left"), 15);
  EXPECT_EQ(Number(absolute, "top"), 25);
  EXPECT_EQ(Number(absolute, "width"), 10);
  EXPECT_EQ(Member(absolute, "hadOverflow"), "0");
}

TEST_F(FlexBuiltinsTest, DataIsKeptAliveAndMadeOnFirstRead) {
  const RValue& node = Call("flexpanel_create_node");
  const RValue& data = Call("flexpanel_node_get_data", {node});
  ASSERT_TRUE(script::IsKind(data, script::ValueKind::Object));
  EXPECT_EQ(Call("flexpanel_node_get_data", {node}).pObj, data.pObj);
  Call("flexpanel_node_set_data", {node, Num(3)});  // not a struct: nothing
  EXPECT_EQ(NodeOf(node)->data, data.pObj);
  const RValue& round = Call("flexpanel_node_get_struct", {Create(R"({"data": {"hp": 3}})")});
  script::RValue* written = round.pObj->FindVariableByName("data");
  ASSERT_NE(written, nullptr);
  EXPECT_EQ(Number(*written, "hp"), 3);
}

}  // namespace
}  // namespace ui
