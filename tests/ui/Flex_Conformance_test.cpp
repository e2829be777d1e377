// The flexbox engine against a browser: every committed case (tests/ui/conformance, written by its
// generator with headless Chromium) is read through the struct form, laid out, and each box must be
// within half a pixel of the browser's.
#include <json-c/json.h>

#include <cmath>
#include <deque>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "runner/data/Data.h"
#include "runner/world/World_Host.h"
#include "tests/support/Test_Paths.h"
#include "tests/ui/Ui_Fixture.h"

namespace ui {
namespace {

constexpr float kTolerance = 0.5f;

std::map<const flex::Node*, flex::Size>& ContentSizes() {
  static std::map<const flex::Node*, flex::Size> sizes;
  return sizes;
}

// A leaf whose content has a fixed size, as the browser's fixed-size content has.
flex::Size FixedContent(flex::Node* p_node, float, flex::MeasureMode, float, flex::MeasureMode) {
  return ContentSizes()[p_node];
}

void Preorder(FlexNodeInfo* p_info, std::vector<FlexNodeInfo*>& r_order) {
  r_order.push_back(p_info);
  for (flex::Node* child : p_info->node.Children()) Preorder(InfoOf(child), r_order);
}

class FlexConformanceTest : public testing_support::UiTest {
 protected:
  void TearDown() override {
    for (script::RValue& value : m_values) script::RValueFree(&value);
    m_values.clear();
    ContentSizes().clear();
    testing_support::UiTest::TearDown();
  }

  // Builds the case's tree through the struct form and lays it out; the mismatches, one a line.
  std::string LayOut(json_object* p_case) {
    json_object* tree = json_object_object_get(p_case, "tree");
    script::RValue& value = HeldUndefined();
    data::RValueFromJson(&value, "", tree);
    FlexNodeInfo* root = FlexNodeCreate(nullptr);
    EXPECT_TRUE(FlexNodeApplyStruct(root, value)) << LastFlexStyleKeyMessage();
    json_object_object_foreach(json_object_object_get(p_case, "measure"), name, size) {
      FlexNodeInfo* leaf = FlexNodeFind(root, name, 0);
      if (leaf == nullptr) return std::string("no node named ") + name;
      ContentSizes()[&leaf->node] = {float(json_object_get_double(json_object_array_get_idx(size, 0))),
                                     float(json_object_get_double(json_object_array_get_idx(size, 1)))};
      leaf->node.SetMeasureFunction(FixedContent);
    }
    root->node.CalculateLayout(flex::kUndefined, flex::kUndefined, flex::Direction::LTR);
    std::vector<FlexNodeInfo*> order;
    Preorder(root, order);
    json_object* boxes = json_object_object_get(p_case, "boxes");
    std::ostringstream mismatches;
    for (size_t i = 0; i < order.size(); ++i) {
      json_object* box = json_object_array_get_idx(boxes, i);
      if (box == nullptr) continue;  // inside a node that is not displayed
      const flex::LayoutResults& layout = order[i]->node.Layout();
      const float mine[4] = {layout.left, layout.top, layout.width, layout.height};
      const bool hidden = json_object_is_type(box, json_type_object);
      for (int k = hidden ? 2 : 0; k < 4; ++k) {
        const double expected = hidden ? 0 : json_object_get_double(json_object_array_get_idx(box, k));
        if (std::fabs(mine[k] - expected) > kTolerance)
          mismatches << *order[i]->name << " [" << k << "] " << mine[k] << " expected " << expected << "\n";
      }
    }
    return mismatches.str();
  }

  script::RValue& HeldUndefined() {
    m_values.emplace_back();
    script::RValueInitUndefined(&m_values.back());
    return m_values.back();
  }
  std::deque<script::RValue> m_values;
};

TEST_F(FlexConformanceTest, EveryCaseMatchesTheBrowserWithinHalfAPixel) {
  json_object* file = json_object_from_file(test_paths::kFlexCases);
  ASSERT_NE(file, nullptr) << test_paths::kFlexCases;
  json_object* cases = json_object_object_get(file, "cases");
  const size_t count = json_object_array_length(cases);
  ASSERT_GE(count, 200u);
  for (size_t i = 0; i < count; ++i) {
    json_object* one = json_object_array_get_idx(cases, i);
    EXPECT_EQ(LayOut(one), "") << json_object_get_string(json_object_object_get(one, "name"));
  }
  json_object_put(file);
}

}  // namespace
}  // namespace ui
