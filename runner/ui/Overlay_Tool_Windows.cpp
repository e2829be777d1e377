// The texture viewer and the flex-panel layout tester.
#include <json-c/json.h>

#include <algorithm>
#include <cstring>

#include "runner/data/Data.h"
#include "runner/graphics/Graphics_Host.h"
#include "runner/script/Script_Exception.h"
#include "runner/ui/Flex_Panel.h"
#include "runner/ui/Overlay_Host.h"
#include "runner/ui/Ui_Layer.h"

namespace ui {

namespace {

using graphics::Graphics;

// --- Texture viewer ------------------------------------------------------------------------------

constexpr float kGridSquare = 32.0f;
// Used for the zoomed view in the tooltip; the main image has larger squares.
constexpr float kTooltipGridSquare = 16.0f;
// Divided by 2 to the power of m_zoom to give the side of the magnified area, in pixels of the
// drawn image: 64 at zoom 1, 4 at zoom 5.
constexpr float kTooltipRegion = 128.0f;
constexpr float kTooltipLargest = 256.0f;

uint32_t Opaque(const float p_rgb[3]) {
  return ImGui::ColorConvertFloat4ToU32(ImVec4(p_rgb[0], p_rgb[1], p_rgb[2], 1.0f));
}

// Shows one texture page at a time. Draw only records draw commands; the static callbacks run
// later, when ImGui's draw lists are rendered, so the object must still exist then. The saved
// render states are members because they pass from one callback to another.
class TSTextureView final : public TSDebugWindowBase {
 public:
  TSTextureView() : TSDebugWindowBase("Texture", kOverlayTextureWindow) {}

  void Draw() override {
    ImGui::SetNextWindowSize(ImVec2(500, 400), ImGuiCond_Once);
    if (ImGui::Begin("Textures", &open)) DrawContents();
    SyncCollapsedToMask();
    ImGui::End();
  }

 private:
  void DrawContents() {
    Graphics* renderer = Graphics::Get();
    if (renderer == nullptr) return;
    ImGui::Columns(2);
    const int32_t pages = renderer->texture_pages.AllocatedCount();
    ImGui::TextUnformatted("Texture Index");
    ImGui::NextColumn();
    // The upper bound is kept at 0 when there are no pages, so the slider's range is not reversed.
    ImGui::SliderInt("##1", &m_index, 0, std::max(pages - 1, 0));
    ImGui::NextColumn();
    graphics::TexturePage* page = pages > 0 ? renderer->texture_pages.Get(m_index) : nullptr;
    // A slot can have no page, or a page without a texture. Going back to one column before the
    // return keeps the two-column layout from leaking into what follows.
    if (page == nullptr || page->texture == nullptr) {
      ImGui::Columns(1);
      ImGui::TextUnformatted("texture is NULL");
      return;
    }
    const graphics::TextureGroup* group = renderer->texture_loads.Group(page->group);
    // Fills both cells of a row; the second NextColumn returns to the left column, ready for the
    // next row.
    const auto row = [](const char* p_name, int32_t p_value) {
      ImGui::TextUnformatted(p_name);
      ImGui::NextColumn();
      ImGui::Text("%d", p_value);
      ImGui::NextColumn();
    };
    row("width", page->texture_width);
    row("height", page->texture_height);
    ImGui::TextUnformatted("group");
    ImGui::NextColumn();
    ImGui::TextUnformatted(group != nullptr ? group->name.c_str() : "<unknown>");
    ImGui::NextColumn();
    row("index in group", page->file_number);
    row("num mips", page->mip_count);
    ImGui::Columns(1);
    ImGui::Checkbox("Grid Enable", &m_grid);
    ImGui::SameLine();
    ImGui::ColorEdit3("dark", m_dark, ImGuiColorEditFlags_NoInputs);
    ImGui::SameLine();
    ImGui::ColorEdit3("light", m_light, ImGuiColorEditFlags_NoInputs);
    ImGui::SameLine();
    ImGui::Checkbox("Draw Alpha Enable", &m_draw_alpha);
    ImGui::SameLine();
    ImGui::Checkbox("Tooltip Zoom Enable", &m_tooltip_zoom);
    ImGui::TextUnformatted("zoom");
    ImGui::SameLine();
    ImGui::SliderInt("##2", &m_zoom, 1, 5);
    DrawImage(*page);
  }

  // The checkerboard, the alpha backdrop and the texture over d x e pixels at p_at.
  void DrawLayers(ImDrawList& r_draw, const graphics::TexturePage& p_page, ImVec2 p_at, ImVec2 p_size,
                  float p_square, ImVec2 p_uv0, ImVec2 p_uv1) {
    // The callbacks are queued among the shapes and run in this order at render time: save,
    // checkerboard, backdrop, blend change, image, restore. Moving one changes which shapes its
    // states apply to.
    r_draw.AddCallback(SaveStates, this);
    if (m_grid) {
      int32_t row = 0;
      for (float y = 0; y < p_size.y; y += p_square, ++row) {
        // Starting each row at its own number shifts the pattern by one: row 0 begins light, row 1
        // dark.
        int32_t column = row;
        for (float x = 0; x < p_size.x; x += p_square, ++column) {
          const ImVec2 low(p_at.x + x, p_at.y + y);
          // Cuts the last squares at the image's edge. At a width of 100 with squares of 32, the
          // fourth covers only 96 to 100.
          const ImVec2 high(std::min(low.x + p_square, p_at.x + p_size.x),
                            std::min(low.y + p_square, p_at.y + p_size.y));
          r_draw.AddRectFilled(low, high, (column % 2) == 0 ? Opaque(m_light) : Opaque(m_dark));
        }
      }
    }
    if (m_draw_alpha) {
      // The white area is opaque and hides the checkerboard, so with this option on the image is
      // seen against white. The blend change comes after it, so the white itself is drawn with the
      // normal blending.
      r_draw.AddRectFilled(p_at, ImVec2(p_at.x + p_size.x, p_at.y + p_size.y), 0xFFFFFFFF);
      r_draw.AddCallback(AlphaBlend, this);
    }
    r_draw.AddImage(p_page.texture, p_at, ImVec2(p_at.x + p_size.x, p_at.y + p_size.y), p_uv0, p_uv1);
    r_draw.AddCallback(RestoreStates, this);
    // Asks the ImGui renderer to set up its own state again, so the widgets drawn afterwards do
    // not depend on what the callbacks left.
    r_draw.AddCallback(ImDrawCallback_ResetRenderState, nullptr);
  }

  void DrawImage(const graphics::TexturePage& p_page) {
    // Finds the largest power of two below the available width: for 484, power stops at 512 and
    // the image is 256 wide. At exactly 512 it is also 256, since the loop stops as soon as power
    // is no longer smaller.
    int32_t power = 1;
    while (power < int32_t(ImGui::GetContentRegionAvail().x)) power *= 2;
    const float width = float(power / 2);
    // Keeps the texture's proportions: 1024 x 512 drawn 256 wide is 128 high. The minimum of 1
    // avoids dividing by a zero width.
    const float height =
        float(p_page.texture_height) * width / float(std::max<int32_t>(p_page.texture_width, 1));
    const ImVec2 at = ImGui::GetCursorScreenPos();
    DrawLayers(*ImGui::GetWindowDrawList(), p_page, at, ImVec2(width, height), kGridSquare, ImVec2(0, 0),
               ImVec2(1, 1));
    // Shapes added to a draw list take no room in the layout. The dummy reserves the space and is
    // also the item that the hover test below asks about.
    ImGui::Dummy(ImVec2(width, height));
    if (!m_tooltip_zoom || !ImGui::IsItemHovered()) return;
    const float region = kTooltipRegion / float(1 << m_zoom);
    const ImVec2 mouse = ImGui::GetIO().MousePos;
    // Centres the area on the mouse and holds it inside the image. With a width of 256, a region
    // of 32 and the mouse 100 pixels in, rx is 84. The inner maximum keeps the upper limit from
    // falling below 0 when the image is smaller than the region, which std::clamp does not allow.
    const float rx = std::clamp(mouse.x - at.x - region / 2, 0.0f, std::max(width - region, 0.0f));
    const float ry = std::clamp(mouse.y - at.y - region / 2, 0.0f, std::max(height - region, 0.0f));
    // The tooltip is 128 pixels wide at zoom 1 and 256 from zoom 2 on. Beyond that only the region
    // shrinks: at zoom 2 it is 32 pixels shown at 8 times their size, at zoom 5 it is 4 shown at
    // 64 times.
    const float shown = std::min(64.0f * float(1 << m_zoom), kTooltipLargest);
    ImGui::BeginTooltip();
    // Texture coordinates are fractions of the drawn image, so the region's pixels are divided by
    // the image's size: 84 to 116 of 256 becomes about 0.328 to 0.453.
    DrawLayers(*ImGui::GetWindowDrawList(), p_page, ImGui::GetCursorScreenPos(), ImVec2(shown, shown),
               kTooltipGridSquare, ImVec2(rx / width, ry / height),
               ImVec2((rx + region) / width, (ry + region) / height));
    ImGui::Dummy(ImVec2(shown, shown));
    ImGui::EndTooltip();
  }

  static graphics::RenderStateManager* States() {
    Graphics* renderer = Graphics::Get();
    if (renderer == nullptr) return nullptr;
    // Geometry already batched has to be drawn before a state changes; otherwise it would be drawn
    // with the new states.
    renderer->FlushBatch();
    return &renderer->render_states;
  }
  // Point sampling and the blend factors, saved for the restore.
  static void SaveStates(const ImDrawList*, const ImDrawCmd* p_command) {
    auto* view = static_cast<TSTextureView*>(p_command->UserCallbackData);
    graphics::RenderStateManager* states = States();
    if (states == nullptr) return;
    // There is one set of saved values per window, so each save must be followed by its restore
    // before the next save. The main image and the tooltip keep to this because DrawLayers queues
    // the two as a pair.
    view->m_saved_samplers[0] = states->GetSamplerState(0, graphics::kSsMagFilter);
    view->m_saved_samplers[1] = states->GetSamplerState(0, graphics::kSsMinFilter);
    states->SetSamplerState(0, graphics::kSsMagFilter, 0);
    states->SetSamplerState(0, graphics::kSsMinFilter, 0);
    for (size_t i = 0; i < std::size(kBlendStates); ++i)
      view->m_saved_blend[i] = states->GetRenderState(kBlendStates[i]);
  }
  // The texture's alpha darkens the white backdrop.
  static void AlphaBlend(const ImDrawList*, const ImDrawCmd*) {
    graphics::RenderStateManager* states = States();
    if (states == nullptr) return;
    // Touches only states listed in kBlendStates; a further state changed here would have to be
    // added there to be put back by RestoreStates.
    states->SetRenderState(graphics::kRsSrcBlend, 1);
    states->SetRenderState(graphics::kRsSrcBlendAlpha, 1);
    states->SetRenderState(graphics::kRsDestBlend, 5);
    states->SetRenderState(graphics::kRsDestBlendAlpha, 2);
  }
  static void RestoreStates(const ImDrawList*, const ImDrawCmd* p_command) {
    const auto* view = static_cast<const TSTextureView*>(p_command->UserCallbackData);
    graphics::RenderStateManager* states = States();
    if (states == nullptr) return;
    for (size_t i = 0; i < std::size(kBlendStates); ++i)
      states->SetRenderState(kBlendStates[i], view->m_saved_blend[i]);
    states->SetSamplerState(0, graphics::kSsMagFilter, view->m_saved_samplers[0]);
    states->SetSamplerState(0, graphics::kSsMinFilter, view->m_saved_samplers[1]);
  }

  // SaveStates and RestoreStates walk this list by index, so m_saved_blend needs at least as many
  // elements as it has entries.
  static constexpr int kBlendStates[] = {graphics::kRsSrcBlend, graphics::kRsSrcBlendAlpha,
                                         graphics::kRsDestBlend, graphics::kRsDestBlendAlpha};
  int32_t m_index = 0;
  bool m_grid = true;
  bool m_draw_alpha = false;
  bool m_tooltip_zoom = true;
  uint32_t m_saved_blend[4] = {};
  uint32_t m_saved_samplers[2] = {};
  float m_dark[3] = {0.125f, 0.125f, 0.125f};
  float m_light[3] = {0.5f, 0.5f, 0.5f};
  // Used as a shift count; the slider keeps it between 1 and 5.
  int32_t m_zoom = 1;
};

// --- Flex-panel layout tester --------------------------------------------------------------------

// The "message" of a thrown script error, as text.
std::string ExceptionMessage(const script::VVTSLException& p_error) {
  const script::RValue& value = p_error.Value();
  const script::RValue* message = script::IsKind(value, script::ValueKind::Object) && value.pObj != nullptr
                                      ? value.pObj->FindVariableByName("message")
                                      : nullptr;
  // Covers a thrown value that is not an object as well as an object without a message, so that
  // the tester still has an error to show.
  if (message == nullptr) return "error";
  script::TextTriple text(64);
  text.AppendValue(*message);
  return text.Text();
}

// The size of the editing buffer in bytes, with the terminator; the source cannot grow beyond it.
constexpr size_t kFlexSourceSize = 16384;
// The size handed to the layout as the space around the root node, whatever the size of the tool
// window.
constexpr float kOwnerWidth = 1920.0f, kOwnerHeight = 1080.0f;
constexpr uint32_t kFlexPalette[] = {0xFF808080, 0xFF000080, 0xFF008000, 0xFF800000, 0xFF008080,
                                     0xFF808000, 0xFF800080, 0xFFC0C0C0, 0xFF0000C0, 0xFF00C000,
                                     0xFFC00000, 0xFF00C0C0, 0xFFC0C000, 0xFFC000C0};
// Copied whole into the editing buffer by the constructor without a size check, so it must stay
// smaller than kFlexSourceSize.
constexpr const char kSampleLayout[] = R"({
  "width": 250, "height": 475, "padding": 10,
  "nodes": [{
    "flex": 1, "rowGap": 10,
    "nodes": [
      {"height": 60},
      {"flex": 1, "marginInline": 10},
      {"flex": 2, "marginInline": 10},
      {"position": "absolute", "width": "100%", "bottom": 0, "height": 64, "flexDirection": "row",
       "alignItems": "center", "justifyContent": "space-around",
       "nodes": [{"width": 40, "height": 40}, {"width": 40, "height": 40},
                 {"width": 40, "height": 40}, {"width": 40, "height": 40}]}
    ]
  }]
})";

}  // namespace

// Returns an empty text on success. r_root must point to a valid pointer, which may itself be
// null; the caller owns the tree left in it.
std::string FlexPanelTesterParse(const char* p_source, FlexNodeInfo** r_root) {
  script::RValue value;
  script::RValueInitUndefined(&value);
  // Text that is not valid JSON returns before the old tree is touched, so the last layout stays
  // on view while the user is in the middle of typing.
  if (!data::JsonParseToRValue(&value, p_source)) {
    script::RValueFree(&value);
    return data::LastJsonError();
  }
  if (*r_root != nullptr) FlexNodeDestroy(*r_root, true);
  *r_root = FlexNodeCreate(nullptr);
  std::string error;
  try {
    // The new tree is already in place here, so when a key or value is refused the caller gets
    // both an error text and a tree, with whatever was applied up to then.
    if (!FlexNodeApplyStruct(*r_root, value)) error = LastFlexStyleKeyMessage();
  } catch (const script::VVTSLException& p_error) {
    // A value the flex panels refuse (a script error for flexpanel_create_node) is the tester's
    // error text: raised here, it would end the game from the middle of the overlay's frame.
    error = ExceptionMessage(p_error);
  }
  script::RValueFree(&value);
  return error;
}

namespace {

// Owns the node tree: parsing replaces it through m_root and the destructor frees the last one.
// The source is parsed on the first visible frame and then after each edit, while the layout is
// computed anew on each frame that draws it.
class TSFlexPanelView final : public TSDebugWindowBase {
 public:
  TSFlexPanelView()
      : TSDebugWindowBase("FlexPanel", kOverlayFlexPanelWindow), m_source(kFlexSourceSize, '\0') {
    // The sample's size includes its terminator, and the rest of the buffer is already zero.
    std::memcpy(m_source.data(), kSampleLayout, sizeof kSampleLayout);
  }
  ~TSFlexPanelView() override {
    if (m_root != nullptr) FlexNodeDestroy(m_root, true);
  }

  void Draw() override {
    ImGui::SetNextWindowSize(ImVec2(500, 400), ImGuiCond_Once);
    if (ImGui::Begin("FlexPanel", &open)) {
      ImGui::Columns(2);
      ImGui::BeginGroup();
      bool edited = false;
      // On the first frame the sample is parsed without showing the editor, which appears from the
      // next frame on.
      if (!m_needs_parse) {
        const ImVec2 size(ImGui::GetColumnWidth() - ImGui::GetStyle().ItemSpacing.x * 2,
                          ImGui::GetContentRegionAvail().y - ImGui::GetTextLineHeightWithSpacing());
        // ImGui edits the string's storage in place and takes its size as the capacity. The string
        // must therefore keep its full length; Parse reads it through c_str(), which ends at the
        // first zero.
        edited = ImGui::InputTextMultiline("##flexpanelsource", m_source.data(), m_source.size(), size,
                                           ImGuiInputTextFlags_AllowTabInput);
      }
      if (m_needs_parse || edited) Parse();
      // Passed as an argument and not as the format, since an error message may contain a percent
      // sign.
      ImGui::Text("%s", m_error.empty() ? "ok" : m_error.c_str());
      ImGui::EndGroup();
      ImGui::NextColumn();
      if (m_root != nullptr) DrawLayout();
      ImGui::Columns(1);
    }
    SyncCollapsedToMask();
    ImGui::End();
  }

 private:
  void Parse() {
    m_needs_parse = false;
    m_error = FlexPanelTesterParse(m_source.c_str(), &m_root);
  }

  // Walks all descendants and raises the two limits to the furthest right and bottom edges found.
  // The box of the starting node is not counted, so without children both limits keep their
  // starting values.
  static void Extents(const flex::Node& p_node, int32_t* r_right, int32_t* r_bottom) {
    for (const flex::Node* child : p_node.Children()) {
      const flex::LayoutResults& box = child->Layout();
      *r_right = std::max(*r_right, int32_t(box.left + box.width));
      *r_bottom = std::max(*r_bottom, int32_t(box.top + box.height));
      Extents(*child, r_right, r_bottom);
    }
  }

  // Draws a node before its children, so that they lie on top of it. A box's position is relative
  // to its parent, hence low is the origin for the children: with origin 100, scale 0.5 and both
  // lefts 10, the parent starts at 105 and the child at 110.
  void DrawNode(ImDrawList& r_draw, const flex::Node& p_node, ImVec2 p_origin, float p_scale,
                int32_t* r_colour) {
    const flex::LayoutResults& box = p_node.Layout();
    const ImVec2 low(p_origin.x + box.left * p_scale, p_origin.y + box.top * p_scale);
    const ImVec2 high(low.x + box.width * p_scale, low.y + box.height * p_scale);
    // The counter is shared by the whole walk, so nodes take colours in drawing order; the palette
    // has 14 entries and the 15th node starts it again.
    r_draw.AddRectFilled(low, high, kFlexPalette[size_t(*r_colour) % std::size(kFlexPalette)]);
    r_draw.AddRect(low, high, 0xFF000000, 0, 0, 1.0f);
    ++*r_colour;
    for (const flex::Node* child : p_node.Children()) DrawNode(r_draw, *child, low, p_scale, r_colour);
  }

  void DrawLayout() {
    // Has to come first, because Extents and DrawNode read the boxes that this computes.
    m_root->node.CalculateLayout(kOwnerWidth, kOwnerHeight, flex::Direction::LTR);
    int32_t right = -1, bottom = -1;
    Extents(m_root->node, &right, &bottom);
    const ImVec2 available = ImGui::GetContentRegionAvail();
    // Only shrinks, and uses one factor for both axes. With 400 x 300 available and limits of 500
    // and 600, the width gives 0.8 and the height then multiplies it by 0.5, for a scale of 0.4.
    // Limits still at -1 leave the scale at 1.
    float scale = right > 0 && available.x < float(right) ? available.x / float(right) : 1.0f;
    if (bottom > 0 && available.y < float(bottom)) scale = scale * available.y / float(bottom);
    int32_t colour = 0;
    DrawNode(*ImGui::GetWindowDrawList(), m_root->node, ImGui::GetCursorScreenPos(), scale, &colour);
  }

  std::string m_source;
  FlexNodeInfo* m_root = nullptr;
  std::string m_error;
  bool m_needs_parse = true;
};

}  // namespace

std::unique_ptr<TSDebugWindowBase> MakeTextureView() {
  return std::make_unique<TSTextureView>();
}
// Each call gives a separate tester with its own source and tree. The view's destructor overrides
// a virtual one, so deleting it through the base pointer still frees the tree.
std::unique_ptr<TSDebugWindowBase> MakeFlexPanelView() {
  return std::make_unique<TSFlexPanelView>();
}

}  // namespace ui
