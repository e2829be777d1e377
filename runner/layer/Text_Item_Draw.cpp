/*
 * Lays out and draws a block of text at the origin of the current world matrix.
 * DrawTextItemElement turns an element's placement into that matrix and its other fields into a
 * TextItemStyle, then hands over to RenderTextItem. Text that wraps and still exceeds its frame is
 * drawn inside a stencil clip, whose levels sit on a stack in the camera system's state. Font,
 * colour, matrix and clip are changed through scope guards, so the order of their declarations
 * decides how the changes nest and unwind.
 */
#include "runner/layer/Text_Item_Draw.h"

#include <array>
#include <cmath>
#include <vector>

#include "runner/layer/Layer_Owner.h"
#include "runner/layer/Layer_Scopes.h"
#include "runner/world/World.h"

namespace layer {

namespace {

using graphics::Graphics;

// The render states a clip entry sets, in the order they are applied.
constexpr std::array<int, kTextClipStateCount> kClipStates = {
    graphics::kRsStencilRef,  graphics::kRsStencilEnable, graphics::kRsStencilFunc,
    graphics::kRsStencilPass, graphics::kRsColourWrite,   graphics::kRsDepthWrite,
    graphics::kRsAlphaTest,   graphics::kRsAlphaRef,      graphics::kRsAlphaFunc,
};
// Indexes into ClipValues. The order must match kClipStates entry for entry, since ApplyClipValues
// pairs a value with its render state by position alone.
enum ClipSlot : size_t {
  kSlotStencilRef,
  kSlotStencilEnable,
  kSlotStencilFunc,
  kSlotStencilPass,
  kSlotColourWrite,
  kSlotDepthWrite,
  kSlotAlphaTest,
  kSlotAlphaRef,
  kSlotAlphaFunc,
};
// A state value the entry leaves alone.
constexpr uint32_t kUnset = 0xCAFEBABEu;
using ClipValues = TextClipValues;

// Returned by reference: the guards push and pop on the shared stack itself, and TextClipDepth
// reads the same one.
TextClipStack& ClipStack() {
  return CameraSystem::State().text_clip;
}

// An entry fills five slots and leaves the rest at kUnset, so applying it does not touch stencil
// enable or the alpha test. The captured set has a value read for each slot, so applying it
// restores them all.
void ApplyClipValues(const ClipValues& p_values) {
  graphics::RenderStateManager& states = Graphics::Get()->render_states;
  for (size_t i = 0; i < kClipStates.size(); ++i)
    if (p_values[i] != kUnset) states.SetRenderState(kClipStates[i], p_values[i]);
}

// The frame as a white strip at the current draw depth, flushed at once.
void DrawClipFrame(Graphics& p_graphics, int32_t p_width, int32_t p_height) {
  const float z = p_graphics.CurrentDrawDepth();
  // One unit is added on the right and bottom: a 100 by 20 frame covers 0 to 101 across and 0 to
  // 21 down.
  const float right = float(p_width) + 1;
  const float bottom = float(p_height) + 1;
  // A failed allocation skips the quad, but the flush below still runs.
  auto* vertices = static_cast<PlainVertex*>(
      p_graphics.batch.AllocVerts(graphics::kPrimitiveTriangleStrip, nullptr, kPlainVertexFormat, 4));
  if (vertices != nullptr) {
    // Strip order: top left, bottom left, top right, bottom right, which makes two triangles
    // sharing a diagonal.
    vertices[0] = {0, 0, z, 0xFFFFFFFFu};
    vertices[1] = {0, bottom, z, 0xFFFFFFFFu};
    vertices[2] = {right, 0, z, 0xFFFFFFFFu};
    vertices[3] = {right, bottom, z, 0xFFFFFFFFu};
  }
  // The quad has to be submitted under the states set just before the call, because both callers
  // change them again right afterwards.
  p_graphics.FlushBatch();
}

// A stencil clip to a text item's frame, pushed for the guard's life: the frame's stencil is
// raised on entry and zeroed on exit; the captured states come back when the stack empties.
class TextClipScope {
 public:
  TextClipScope(Graphics& p_graphics, int32_t p_width, int32_t p_height)
      : m_graphics(p_graphics), m_width(p_width), m_height(p_height) {
    TextClipStack& stack = ClipStack();
    graphics::RenderStateManager& states = p_graphics.render_states;
    // Only the outermost clip captures. A nested one would otherwise record the states of the clip
    // around it as the ones to return to.
    if (stack.entries.empty()) {
      for (size_t i = 0; i < kClipStates.size(); ++i)
        stack.captured[i] = states.GetRenderState(kClipStates[i]);
      // Entries leave this state unset, so it is switched on once here and goes back with the
      // captured values.
      states.SetRenderState(graphics::kRsStencilEnable, 1);
    }
    // Read from the captured value rather than the current one, so nested clips decide the same
    // way as the outermost.
    m_alpha_test_was_off = stack.captured[kSlotAlphaTest] == 0;
    ClipValues entry;
    entry.fill(kUnset);
    // The size is taken before the push: the outermost clip gets reference 1, one nested in it
    // gets 2.
    entry[kSlotStencilRef] = uint32_t(stack.entries.size() + 1);
    entry[kSlotStencilFunc] = kCompareGreater;
    entry[kSlotStencilPass] = kStencilReplace;
    // The frame only marks the stencil; with colour and depth writes off it leaves nothing
    // visible.
    entry[kSlotColourWrite] = 0;
    entry[kSlotDepthWrite] = 0;
    stack.entries.push_back(entry);
    ApplyClipValues(entry);
    ForceAlphaTest();
    DrawClipFrame(p_graphics, p_width, p_height);
    // From here on the states serve the text. It passes where the reference is at most the stencil
    // value, so with reference 1 a texel raised from 1 to 2 by one glyph still accepts an
    // overlapping one.
    states.SetRenderState(graphics::kRsStencilPass, kStencilIncrement);
    states.SetRenderState(graphics::kRsStencilFunc, kCompareLessEqual);
    states.SetRenderState(graphics::kRsColourWrite, stack.captured[kSlotColourWrite]);
    states.SetRenderState(graphics::kRsDepthWrite, stack.captured[kSlotDepthWrite]);
    // The forced alpha test was for the frame only; the text is drawn with the caller's own
    // settings.
    if (m_alpha_test_was_off) {
      for (size_t slot : {kSlotAlphaTest, kSlotAlphaRef, kSlotAlphaFunc})
        states.SetRenderState(kClipStates[slot], stack.captured[slot]);
    }
  }
  ~TextClipScope() {
    TextClipStack& stack = ClipStack();
    graphics::RenderStateManager& states = m_graphics.render_states;
    // The constructor put the alpha states back for the text, so they are forced again for this
    // second frame.
    ForceAlphaTest();
    states.SetRenderState(graphics::kRsStencilPass, kStencilZero);
    states.SetRenderState(graphics::kRsStencilFunc, kCompareEqual);
    states.SetRenderState(graphics::kRsColourWrite, 0);
    states.SetRenderState(graphics::kRsDepthWrite, 0);
    DrawClipFrame(m_graphics, m_width, m_height);
    ApplyClipValues(stack.entries.back());
    stack.entries.pop_back();
    // Other clips may still be open; the captured states return only with the last one.
    if (stack.entries.empty()) ApplyClipValues(stack.captured);
  }
  TextClipScope(const TextClipScope&) = delete;
  TextClipScope& operator=(const TextClipScope&) = delete;

 private:
  // Transparent texels leave the stencil alone while alpha testing was off before the clip.
  void ForceAlphaTest() {
    if (!m_alpha_test_was_off) return;
    graphics::RenderStateManager& states = m_graphics.render_states;
    states.SetRenderState(graphics::kRsAlphaTest, 1);
    states.SetRenderState(graphics::kRsAlphaRef, 0);
    states.SetRenderState(graphics::kRsAlphaFunc, kCompareGreater);
  }

  Graphics& m_graphics;
  // Kept so that the destructor draws the same quad as the constructor.
  int32_t m_width;
  int32_t m_height;
  bool m_alpha_test_was_off = false;
};

// The current font, draw colour and alpha, restored when the guard dies.
class TextDrawStateScope {
 public:
  explicit TextDrawStateScope(Graphics& p_graphics)
      : m_graphics(p_graphics),
        m_font(p_graphics.text.CurrentFont()),
        m_colour(p_graphics.draw.ColourWord()) {}
  // One colour word carries both colour and alpha, so a single call undoes SetColour and SetAlpha.
  ~TextDrawStateScope() {
    m_graphics.text.SetCurrentFont(m_font, m_graphics.fonts);
    m_graphics.draw.SetColourWord(m_colour);
  }
  TextDrawStateScope(const TextDrawStateScope&) = delete;
  TextDrawStateScope& operator=(const TextDrawStateScope&) = delete;

 private:
  Graphics& m_graphics;
  int32_t m_font;
  uint32_t m_colour;
};

// The world matrix set for the guard's life (nothing when p_local is null).
class TextWorldMatrixScope {
 public:
  TextWorldMatrixScope(Graphics& p_graphics, const graphics::Matrix44* p_local) : m_graphics(p_graphics) {
    if (p_local == nullptr) return;
    m_saved = p_graphics.targets.GetMatrix(graphics::kMatrixWorld);
    m_set = true;
    // The local matrix stands on the left, so it acts first and the world already in force acts on
    // its result.
    p_graphics.targets.SetMatrix(graphics::kMatrixWorld, *p_local * m_saved);
  }
  ~TextWorldMatrixScope() {
    if (m_set) m_graphics.targets.SetMatrix(graphics::kMatrixWorld, m_saved);
  }
  TextWorldMatrixScope(const TextWorldMatrixScope&) = delete;
  TextWorldMatrixScope& operator=(const TextWorldMatrixScope&) = delete;

 private:
  Graphics& m_graphics;
  graphics::Matrix44 m_saved;
  // Tells the destructor whether m_saved was ever filled.
  bool m_set = false;
};

// The offset sits in elements 12 and 13, so points are transformed as row vectors and a product
// applies its left factor first.
graphics::Matrix44 TextTranslation(float p_x, float p_y) {
  graphics::Matrix44 matrix = graphics::Matrix44::Identity();
  matrix.m[12] = p_x;
  matrix.m[13] = p_y;
  return matrix;
}

graphics::Matrix44 Scale(float p_x, float p_y) {
  graphics::Matrix44 matrix = graphics::Matrix44::Identity();
  matrix.m[0] = p_x;
  matrix.m[5] = p_y;
  return matrix;
}

}  // namespace

int32_t TextClipDepth() {
  return int32_t(ClipStack().entries.size());
}

// Placement has to be in the world matrix beforehand, as the text is drawn at 0, 0. Graphics must
// already exist.
void RenderTextItem(std::string_view p_text, const TextItemStyle& p_style) {
  Graphics& graphics = *Graphics::Get();
  // Declared before the font and colour are set, so it holds the caller's values.
  const TextDrawStateScope saved(graphics);
  graphics.text.SetCurrentFont(p_style.font, graphics.fonts);
  graphics.draw.SetColour(p_style.colour);
  graphics.draw.SetAlpha(p_style.alpha);
  graphics::CFontTS& font = graphics.text.DrawFont(graphics);
  graphics::TStringList lines;
  float widest = 0;
  float total_height = 0;
  graphics::TextItemLayout(font, p_text, lines, p_style.frame_width, p_style.frame_height, p_style.alignment,
                           p_style.wrap, p_style.char_spacing, p_style.line_spacing,
                           p_style.paragraph_spacing, &widest, &total_height);
  // Two units of slack: in a frame 100 wide, lines up to 102 wide count as fitting.
  const bool overflows =
      widest > float(p_style.frame_width) + 2 || total_height > float(p_style.frame_height) + 2;
  if (!p_style.wrap || !overflows) {
    graphics::DrawTextItem(graphics, 0, 0, lines, p_style.char_spacing, p_style.effects, p_style.baseline);
    return;
  }
  // Must stay alive across the draw call below; it is destroyed before the font and colour guard.
  const TextClipScope clip(graphics, p_style.frame_width, p_style.frame_height);
  graphics::DrawTextItem(graphics, 0, 0, lines, p_style.char_spacing, p_style.effects, p_style.baseline);
}

void DrawTextItemElement(const graphics::ViewBounds&, const world::CLayer&,
                         const world::CTextItemElement& p_element) {
  if (p_element.text.empty()) return;
  Graphics& graphics = *Graphics::Get();
  // Origin shift first, position last; each only when it changes something.
  graphics::Matrix44 local = graphics::Matrix44::Identity();
  bool transformed = false;
  // Appends on the right, so steps act in the order they are added. With origin_x 10, xscale 2 and
  // x 50, a point at 15 goes to 5, then 10, then 60, while the origin itself lands on 50. Scale
  // and rotation therefore pivot on the origin.
  auto then = [&](const graphics::Matrix44& p_next) {
    local = local * p_next;
    transformed = true;
  };
  if (p_element.origin_x != 0 || p_element.origin_y != 0)
    then(TextTranslation(-p_element.origin_x, -p_element.origin_y));
  if (p_element.xscale != 1 || p_element.yscale != 1) then(Scale(p_element.xscale, p_element.yscale));
  if (p_element.angle != 0) then(graphics::BuildRotationZ(p_element.angle));
  if (p_element.x != 0 || p_element.y != 0) then(TextTranslation(p_element.x, p_element.y));
  // An element without any placement passes null and leaves the world matrix untouched. Otherwise
  // the guard has to outlive RenderTextItem.
  const TextWorldMatrixScope world_matrix(graphics, transformed ? &local : nullptr);
  // Effects and baseline are not assigned here and keep what TextItemStyle starts with.
  TextItemStyle style;
  style.font = p_element.font_index;
  style.colour = p_element.blend;
  style.alpha = p_element.alpha;
  // A script may set any frame size: truncated as the runner truncates reals.
  style.frame_width = script::TruncateToInt32(p_element.frame_width);
  style.frame_height = script::TruncateToInt32(p_element.frame_height);
  style.alignment = p_element.alignment;
  style.wrap = p_element.wrap;
  style.char_spacing = p_element.char_spacing;
  style.line_spacing = p_element.line_spacing;
  RenderTextItem(p_element.text, style);
}

}  // namespace layer
