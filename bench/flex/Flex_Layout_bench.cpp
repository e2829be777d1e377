// The flexbox engine on a tree of 1,000 nodes: a full layout (every leaf changed, so every node is
// laid out again) and a layout of the unchanged tree (which must do no work). Items are nodes laid
// out. The same tree is written as a page (`--html FILE`) for the same-run peer, Chromium's forced
// layout of it (bench/flex/versus_chromium).
//
// The tree: a row that wraps holding 40 cards; each card a column with a header row (a title leaf
// and three icon leaves), a body row that wraps (12 tiles, some growing), and a footer of five
// buttons; leaves have fixed content sizes, some containers padding, margins and gaps.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "runner/ui/Flex_Node.h"

namespace {

using ui::flex::Direction;
using ui::flex::Edge;
using ui::flex::FlexDirection;
using ui::flex::Gutter;
using ui::flex::Length;
using ui::flex::MeasureMode;
using ui::flex::Node;
using ui::flex::Size;
using ui::flex::Style;
using ui::flex::Wrap;

constexpr int32_t kCards = 40;
constexpr float kRootWidth = 1200;
constexpr float kRootHeight = 900;

struct Tree {
  std::vector<std::unique_ptr<Node>> nodes;
  std::vector<Node*> leaves;
  std::deque<Size> content;  // a leaf's context points at its entry
  std::string html;
};

// A leaf's fixed content size.
Size Content(Node* p_node, float, MeasureMode, float, MeasureMode) {
  return *static_cast<const Size*>(p_node->Context());
}

std::string Px(float p_value) {
  char text[32];
  std::snprintf(text, sizeof(text), "%gpx", double(p_value));
  return text;
}

class Builder {
 public:
  explicit Builder(Tree& r_tree) : m_tree(r_tree) {}

  Node* Container(Node* p_parent, Style p_style, const std::string& p_css) {
    Node* node = Add(p_parent, p_style);
    m_tree.html += "<div style=\"" + p_css + "\">";
    return node;
  }
  void Close() { m_tree.html += "</div>"; }
  void Leaf(Node* p_parent, Style p_style, const std::string& p_css, float p_width, float p_height) {
    Node* node = Add(p_parent, p_style);
    m_tree.content.push_back({p_width, p_height});
    node->SetContext(&m_tree.content.back());
    node->SetMeasureFunction(Content);
    m_tree.leaves.push_back(node);
    m_tree.html += "<div style=\"" + p_css + "\"><div class=c style=\"width:" + Px(p_width) +
                   ";height:" + Px(p_height) + "\"></div></div>";
  }

 private:
  Node* Add(Node* p_parent, const Style& p_style) {
    m_tree.nodes.push_back(std::make_unique<Node>());
    Node* node = m_tree.nodes.back().get();
    node->SetStyle(p_style);
    if (p_parent) p_parent->InsertChild(node, p_parent->ChildCount());
    return node;
  }
  Tree& m_tree;
};

Style Row(bool p_wrap) {
  Style style;
  style.flex_direction = FlexDirection::Row;
  if (p_wrap) style.flex_wrap = Wrap::Wrap;
  return style;
}

std::unique_ptr<Tree> BuildTree() {
  auto tree = std::make_unique<Tree>();
  Builder build(*tree);
  Style root = Row(true);
  root.width = Length::Points(kRootWidth);
  root.height = Length::Points(kRootHeight);
  root.gap[size_t(Gutter::All)] = 6;
  Node* top =
      build.Container(nullptr, root, "flex-direction:row;flex-wrap:wrap;width:1200px;height:900px;gap:6px");
  for (int32_t card = 0; card < kCards; ++card) {
    Style column;
    column.width = Length::Points(float(200 + card % 5 * 20));
    column.padding[size_t(Edge::All)] = Length::Points(4);
    Node* box = build.Container(top, column, "width:" + Px(column.width.value) + ";padding:4px");
    Node* header = build.Container(box, Row(false), "flex-direction:row");
    Style title;
    title.flex_grow = 1;
    build.Leaf(header, title, "flex-grow:1", float(60 + card % 7 * 5), 14);
    for (int32_t icon = 0; icon < 3; ++icon) build.Leaf(header, Style{}, "", 12, 12);
    build.Close();
    Style body = Row(true);
    body.gap[size_t(Gutter::All)] = 2;
    Node* tiles = build.Container(box, body, "flex-direction:row;flex-wrap:wrap;gap:2px");
    for (int32_t tile = 0; tile < 12; ++tile) {
      Style style;
      if (tile % 4 == 0) style.flex_grow = 1;
      style.margin[size_t(Edge::All)] = Length::Points(1);
      build.Leaf(tiles, style, tile % 4 == 0 ? "flex-grow:1;margin:1px" : "margin:1px",
                 float(24 + tile % 3 * 8), float(16 + tile % 2 * 6));
    }
    build.Close();
    Node* footer = build.Container(box, Row(false), "flex-direction:row;justify-content:space-between");
    footer->EditStyle([](Style& r_style) { r_style.justify_content = ui::flex::Justify::SpaceBetween; });
    for (int32_t button = 0; button < 5; ++button) build.Leaf(footer, Style{}, "", 30, 18);
    build.Close();
    build.Close();
  }
  build.Close();
  return tree;
}

void LayOut(Tree& r_tree) {
  r_tree.nodes.front()->CalculateLayout(ui::flex::kUndefined, ui::flex::kUndefined, Direction::LTR);
}

void BM_FlexFullLayout(benchmark::State& state) {
  std::unique_ptr<Tree> tree = BuildTree();
  LayOut(*tree);
  for (auto _ : state) {
    for (Node* leaf : tree->leaves) leaf->MarkDirty();
    LayOut(*tree);
    benchmark::DoNotOptimize(tree->nodes.front()->Layout().height);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(tree->nodes.size()));
  state.counters["nodes"] = double(tree->nodes.size());
}
BENCHMARK(BM_FlexFullLayout);

void BM_FlexUnchangedRelayout(benchmark::State& state) {
  std::unique_ptr<Tree> tree = BuildTree();
  LayOut(*tree);
  for (auto _ : state) {
    LayOut(*tree);
    benchmark::DoNotOptimize(tree->nodes.front()->Layout().height);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(tree->nodes.size()));
}
BENCHMARK(BM_FlexUnchangedRelayout);

}  // namespace

// With --html FILE, writes the tree as the page the Chromium peer lays out, and exits.
int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--html") == 0) {
    std::unique_ptr<Tree> tree = BuildTree();
    std::FILE* file = std::fopen(argv[2], "w");
    if (file == nullptr) return 1;
    std::fprintf(file,
                 "<!doctype html><html><head><style>*{box-sizing:border-box;margin:0;padding:0}"
                 "div{display:flex;flex-direction:column;flex:0 0 auto;min-width:0;min-height:0;"
                 "align-content:flex-start}div.c{flex:none}</style></head><body>%s</body></html>\n",
                 tree->html.c_str());
    std::fclose(file);
    std::printf("nodes %zu\n", tree->nodes.size());
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
