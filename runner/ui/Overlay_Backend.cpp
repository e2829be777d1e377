// The debug overlay's two GUI backends: the platform side feeds Dear ImGui the window size, the
// frame time and the runner's input state; the renderer side draws its lists through the
// renderer's vertex batch with a scissor per command. Also the font texture and the merging of
// extra glyph sets (dbg_add_font_glyphs).
#include <algorithm>
#include <array>
#include <utility>

#include "runner/graphics/Graphics_Host.h"
#include "runner/host/Host.h"
#include "runner/input/Input.h"
#include "runner/platform/Window_System.h"
#include "runner/ui/Overlay_Glyph_Ranges.h"
#include "runner/ui/Overlay_Host.h"

namespace ui {

namespace {

using graphics::Graphics;

// Virtual-key codes of the keys the GUI library 1.86 names (its KeyMap); the key state itself
// goes into KeysDown by virtual-key code.
constexpr std::pair<ImGuiKey, int32_t> kKeyMap[] = {
    {ImGuiKey_Tab, 9},        {ImGuiKey_LeftArrow, 37}, {ImGuiKey_RightArrow, 39}, {ImGuiKey_UpArrow, 38},
    {ImGuiKey_DownArrow, 40}, {ImGuiKey_PageUp, 33},    {ImGuiKey_PageDown, 34},   {ImGuiKey_Home, 36},
    {ImGuiKey_End, 35},       {ImGuiKey_Insert, 45},    {ImGuiKey_Delete, 46},     {ImGuiKey_Backspace, 8},
    {ImGuiKey_Space, 32},     {ImGuiKey_Enter, 13},     {ImGuiKey_Escape, 27},     {ImGuiKey_A, 65},
    {ImGuiKey_C, 67},         {ImGuiKey_V, 86},         {ImGuiKey_X, 88},          {ImGuiKey_Y, 89},
    {ImGuiKey_Z, 90},
};

// The virtual keys the overlay's key table names: every other code gives no key state.
constexpr bool KeyIsMapped(int32_t p_key) {
  // Both ends of a range are included. The last pair fills the sixteenth slot and matches nothing,
  // since no code is at least 0 and at most -1. Codes 16 to 18 are in no range: shift, control and
  // alt reach the GUI library through its modifier flags instead.
  constexpr std::array<std::pair<int32_t, int32_t>, 16> kRanges = {{{8, 9},
                                                                    {13, 13},
                                                                    {19, 19},
                                                                    {27, 27},
                                                                    {32, 40},
                                                                    {44, 46},
                                                                    {48, 57},
                                                                    {65, 90},
                                                                    {91, 92},
                                                                    {96, 107},
                                                                    {109, 111},
                                                                    {112, 123},
                                                                    {160, 165},
                                                                    {186, 192},
                                                                    {219, 222},
                                                                    {0, -1}}};
  for (const auto& [first, last] : kRanges)
    if (p_key >= first && p_key <= last) return true;
  return false;
}

constexpr int32_t kKeyControl = 17, kKeyShiftAny = 16, kKeyAlt = 18, kKeyLeftSuper = 91, kKeyRightSuper = 92;
// A frame time of 0 (a virtual clock standing still) is not a time the GUI library accepts.
constexpr float kLeastFrameSeconds = 1e-6f;
// The vertices all get the same depth and the depth test is off while they are drawn, so what is
// drawn later covers what came before.
constexpr float kOverlayDepth = 0.0f;

// Gives null without a renderer. Reading the clipboard then yields an empty text, and writing to
// it does nothing.
platform::PlatformWindow* ClipboardWindow() {
  const Graphics* renderer = Graphics::Get();
  return renderer != nullptr ? renderer->Window() : nullptr;
}

// The GUI library keeps the pointer until its next call: the text lives in the overlay.
const char* GetClipboard(void*) {
  std::string& text = Overlay().clipboard_text;
  platform::PlatformWindow* window = ClipboardWindow();
  // The assignment may move the text's storage, so a pointer returned by an earlier call is not to
  // be used after this one.
  text = window != nullptr ? window->ClipboardText() : std::string();
  return text.c_str();
}

void SetClipboard(void*, const char* p_text) {
  // The callback has no way to report a failure, so the result is dropped on purpose.
  if (platform::PlatformWindow* window = ClipboardWindow())
    static_cast<void>(window->SetClipboardText(p_text));
}

}  // namespace

// Moves the window's centre to the origin: for 1280 by 720 the view shifts by -640 - 1/1280 and
// -360 + 1/720. Halving is done in integers, so 1281 also shifts by 640 before the small offset.
// Both sizes must be above 0 because they divide.
void DebugOverlaySetupRenderState(Graphics& r_renderer, int32_t p_width, int32_t p_height) {
  graphics::Matrix44 view = graphics::Matrix44::Identity();
  view.m[12] = -float(p_width / 2) - 1.0f / float(p_width);
  view.m[13] = -float(p_height / 2) + 1.0f / float(p_height);
  // Puts the overlay's depth of 0 at 16000, well inside the 1 to 32000 given to the projection.
  view.m[14] = 16000.0f;
  const graphics::Matrix44 world = graphics::Matrix44::Identity();
  const graphics::Matrix44 projection =
      graphics::BuildOrtho(float(p_width), -float(p_height), 1.0f, 32000.0f);
  r_renderer.targets.SetViewProjection(&world, &view, &projection);
  r_renderer.SetViewport(0, 0, p_width, p_height);
  graphics::RenderStateManager& states = r_renderer.render_states;
  // Overlay triangles may have either winding and rely on their order, so culling and the depth
  // test are off. Blending has to be on because glyph shapes live in the alpha of the font
  // texture.
  for (const int state :
       {graphics::kRsCullMode, graphics::kRsDepthTest, graphics::kRsLighting, graphics::kRsFogEnable})
    states.SetRenderState(state, 0);
  states.SetRenderState(graphics::kRsBlendEnable, 1);
}

OverlayRenderState SaveOverlayRenderState(Graphics& r_renderer) {
  // Flushed before anything changes, so that vertices queued by earlier drawing do not end up
  // under the overlay's state.
  r_renderer.FlushBatch();
  graphics::RenderStateManager& states = r_renderer.render_states;
  // Matched by the PopState in RestoreOverlayRenderState, so each save needs exactly one restore.
  states.PushState();
  // The values are matched to the fields of OverlayRenderState by position. The first four come
  // from the same kind of call, so two of them swapped would go unnoticed by the compiler.
  return {states.GetRenderState(graphics::kRsDepthTest),
          states.GetRenderState(graphics::kRsCullMode),
          states.GetRenderState(graphics::kRsLighting),
          states.GetRenderState(graphics::kRsFogEnable),
          r_renderer.targets.GetMatrix(graphics::kMatrixView),
          r_renderer.targets.GetMatrix(graphics::kMatrixProjection),
          r_renderer.viewport_record};
}

void RestoreOverlayRenderState(Graphics& r_renderer, const OverlayRenderState& p_saved) {
  // Draws the overlay's last queued triangles while its own matrices and states still apply.
  r_renderer.FlushBatch();
  graphics::RenderStateManager& states = r_renderer.render_states;
  states.SetRenderState(graphics::kRsCullMode, p_saved.cull_mode);
  states.SetRenderState(graphics::kRsDepthTest, p_saved.depth_test);
  states.SetRenderState(graphics::kRsLighting, p_saved.lighting);
  states.SetRenderState(graphics::kRsFogEnable, p_saved.fog);
  // Blending is not among the saved values; it is set on here rather than put back from the
  // record.
  states.SetRenderState(graphics::kRsBlendEnable, 1);
  r_renderer.targets.SetViewProjection(nullptr, &p_saved.view, &p_saved.projection);
  states.PopState(true);
  r_renderer.FlushBatch();
  r_renderer.SetViewport(p_saved.viewport.x, p_saved.viewport.y, p_saved.viewport.width,
                         p_saved.viewport.height);
}

namespace {

void WriteCommand(Graphics& r_renderer, const ImDrawList& p_list, const ImDrawCmd& p_command,
                  ImVec2 p_scale) {
  // Indices are expanded: a vertex is reserved for each index, so a quad of 4 vertices and 6
  // indices takes 6. The texture id is cast back to GPUTexture, so any image added to an overlay
  // list must carry such a pointer as its id.
  auto* out = static_cast<graphics::Vertex24*>(r_renderer.batch.AllocVerts(
      graphics::kPrimitiveTriangleList, static_cast<graphics::GPUTexture*>(p_command.TextureId),
      sizeof(graphics::Vertex24), p_command.ElemCount));
  // Without room in the batch, this one command is left out and the rest of the list goes on.
  if (out == nullptr) return;
  const ImDrawIdx* indices = p_list.IdxBuffer.Data + p_command.IdxOffset;
  const ImDrawVert* vertices = p_list.VtxBuffer.Data + p_command.VtxOffset;
  // Indices count from VtxOffset, so the bound is what remains after it: 100 vertices with an
  // offset of 60 leave 40.
  const uint32_t vertex_count = uint32_t(p_list.VtxBuffer.Size) - p_command.VtxOffset;
  for (uint32_t k = 0; k < p_command.ElemCount; ++k) {
    const uint32_t index = indices[k];
    // An index beyond the bound takes the command's first vertex instead of reading past the
    // buffer. In the example above, index 45 would read vertex 60.
    const ImDrawVert& vertex = index < vertex_count ? vertices[index] : vertices[0];
    out[k] = {vertex.uv.x,  vertex.uv.y, vertex.col, vertex.pos.x * p_scale.x, vertex.pos.y * p_scale.y,
              kOverlayDepth};
  }
}

}  // namespace

void DebugOverlayInstallBackends(ImGuiIO& r_io) {
  r_io.BackendPlatformName = "imgui_impl_TS";
  r_io.BackendRendererName = "imgui_impl_ts_gfx";
  // Tells the library that commands may have a VtxOffset other than 0, which WriteCommand adds.
  // This lets one list hold more vertices than a 16-bit index can reach.
  r_io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
  // KeyMap holds indices into KeysDown, so these codes must be of the same kind as those
  // DebugOverlayPlatformNewFrame fills it with.
  for (const auto& [key, code] : kKeyMap) r_io.KeyMap[key] = code;
  r_io.GetClipboardTextFn = GetClipboard;
  r_io.SetClipboardTextFn = SetClipboard;
}

// Has to run before ImGui::NewFrame, which works from the values set here.
void DebugOverlayPlatformNewFrame() {
  ImGuiIO& io = ImGui::GetIO();
  const float scale = Overlay().switches.scale;
  int32_t width = 0, height = 0;
  if (const Graphics* renderer = Graphics::Get()) {
    width = renderer->display.FrameWidth();
    height = renderer->display.FrameHeight();
  }
  // The library works in window pixels divided by the overlay scale: at scale 2 a width of 1920
  // becomes 960. The mouse position is divided in the same way, so pixel 300 becomes 150 and still
  // hits what is drawn there. The scale must not be 0. Without a renderer the size is 0 by 0.
  io.DisplaySize = ImVec2(float(width) / scale, float(height) / scale);
  // The clock's difference is divided by a million to give seconds: 16667 becomes about 0.0167,
  // and 0 is raised to 0.000001.
  io.DeltaTime = std::max(float(host::GetFrameClock().Delta()) / 1000000.0f, kLeastFrameSeconds);
  io.MousePos =
      ImVec2(float(input::GetDeviceMouseRawX(0)) / scale, float(input::GetDeviceMouseRawY(0)) / scale);
  // The library counts buttons from 0, the input functions from 1.
  for (int32_t button = 0; button < 3; ++button)
    io.MouseDown[button] = input::MouseButtonIsDown(button + 1, 0);
  io.MouseWheel = input::GetDeviceWheelDeltaY(0);
  io.MouseWheelH = input::GetDeviceWheelDeltaX(0);
  io.KeyCtrl = input::KeyIsDown(kKeyControl);
  io.KeyShift = input::KeyIsDown(kKeyShiftAny);
  io.KeyAlt = input::KeyIsDown(kKeyAlt);
  io.KeySuper = input::KeyIsDown(kKeyLeftSuper) || input::KeyIsDown(kKeyRightSuper);
  // Each slot is written every frame, so a released key is cleared and an unmapped one stays
  // false. KeysDown has a fixed size, which kKeyCount may not exceed.
  for (int32_t key = 0; key < input::kKeyCount; ++key)
    io.KeysDown[key] = KeyIsMapped(key) && input::KeyIsDown(key);
}

// Must run outside a GUI frame: the library locks the atlas between NewFrame and the end of the
// frame, and fonts cannot be added then.
void ServeFontGlyphRequests() {
  OverlayHost& host = Overlay();
  if (host.glyph_requests.empty()) return;
  ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
  // Merge mode adds glyphs to the font before it, so the atlas needs at least one font first.
  if (atlas.Fonts.empty()) atlas.AddFontDefault();
  for (FontGlyphRequest& request : host.glyph_requests) {
    // The atlas is told below that it does not own the bytes, and it reads them again at each
    // later build. They therefore move into the host, which has to keep them as long as the atlas
    // uses them. Moving a std::vector keeps its buffer, so the pointer given to the atlas stays
    // good.
    host.merged_font_data.push_back(std::move(request.data));
    std::vector<uint8_t>& data = host.merged_font_data.back();
    ImFontConfig config;
    config.MergeMode = true;
    config.FontDataOwnedByAtlas = false;
    atlas.AddFontFromMemoryTTF(data.data(), int(data.size()), float(request.pixel_size), &config,
                               GlyphRangesOfKind(atlas, request.range_kind));
    atlas.Build();
    // A build changes the pixels and possibly the size, so the texture is made anew. The drop has
    // to come first: DebugOverlayCreateFontsTexture returns early while it finds a texture of the
    // current renderer.
    DebugOverlayDropFontsTexture(host);
    DebugOverlayCreateFontsTexture();
  }
  host.glyph_requests.clear();
}

void DebugOverlayCreateFontsTexture() {
  OverlayHost& host = Overlay();
  ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
  unsigned char* pixels = nullptr;
  int width = 0, height = 0;
  // Done before the renderer is looked at, so the atlas is built even when no texture can be made
  // yet.
  atlas.GetTexDataAsRGBA32(&pixels, &width, &height);  // builds the atlas on first use
  Graphics* renderer = Graphics::Get();
  // A texture belongs to the renderer that made it. If the renderer has changed, the old pointer
  // is forgotten and a new texture is made.
  if (host.font_texture != nullptr && host.font_texture_owner == renderer) return;
  host.font_texture = nullptr;
  host.font_texture_owner = nullptr;
  atlas.SetTexID(nullptr);
  if (renderer == nullptr) return;
  graphics::TextureInfo info;
  // RGBA takes 4 bytes a pixel: an atlas of 512 by 64 is 131072 bytes.
  host.font_texture = renderer->textures.CreateTextureFromPixels(
      pixels, size_t(width) * size_t(height) * 4, width, height, &info, graphics::kFormatRgba8);
  // Texture, owner and atlas id are all null at this point, so a later call tries again.
  if (host.font_texture == nullptr) return;
  host.font_texture_owner = renderer;
  atlas.SetTexID(host.font_texture);
}

void DebugOverlayDropFontsTexture(OverlayHost& r_host) {
  // The owner is only called when it is the current renderer; otherwise the pointers are just
  // cleared.
  if (r_host.font_texture != nullptr && r_host.font_texture_owner == Graphics::Get())
    r_host.font_texture_owner->textures.FreeTexture(r_host.font_texture);
  r_host.font_texture = nullptr;
  r_host.font_texture_owner = nullptr;
  // The drop may come after the GUI context is gone, and GetIO needs one.
  if (ImGui::GetCurrentContext() != nullptr) ImGui::GetIO().Fonts->SetTexID(nullptr);
}

void DebugOverlayRenderDrawData(const ImDrawData* p_draw_data) {
  Graphics* renderer = Graphics::Get();
  if (renderer == nullptr || p_draw_data == nullptr) return;
  const ImVec2 scale = p_draw_data->FramebufferScale;
  const int32_t framebuffer_width = int32_t(p_draw_data->DisplaySize.x * scale.x);
  const int32_t framebuffer_height = int32_t(p_draw_data->DisplaySize.y * scale.y);
  if (framebuffer_width <= 0 || framebuffer_height <= 0) return;
  const int32_t window_width = renderer->display.FrameWidth();
  const int32_t window_height = renderer->display.FrameHeight();

  // From here on there must be no return before RestoreOverlayRenderState, or the pushed state
  // would stay.
  const OverlayRenderState saved = SaveOverlayRenderState(*renderer);
  DebugOverlaySetupRenderState(*renderer, window_width, window_height);
  const ImVec2 origin = p_draw_data->DisplayPos;
  for (int list_index = 0; list_index < p_draw_data->CmdListsCount; ++list_index) {
    const ImDrawList& list = *p_draw_data->CmdLists[list_index];
    for (const ImDrawCmd& command : list.CmdBuffer) {
      if (command.UserCallback != nullptr) {
        // This callback is a marker value and not a function, so it must be recognised and never
        // called.
        if (command.UserCallback == ImDrawCallback_ResetRenderState)
          DebugOverlaySetupRenderState(*renderer, window_width, window_height);
        else
          command.UserCallback(&list, &command);
        continue;
      }
      // A clip rectangle holds two corners, while the scissor takes a corner and a size. With
      // origin 0 and scale 2, corners (100, 50) and (300, 200) become (200, 100) and (600, 400),
      // giving a scissor at 200, 100 of 400 by 300.
      const float x0 = (command.ClipRect.x - origin.x) * scale.x,
                  y0 = (command.ClipRect.y - origin.y) * scale.y;
      const float x1 = (command.ClipRect.z - origin.x) * scale.x,
                  y1 = (command.ClipRect.w - origin.y) * scale.y;
      if (x1 <= x0 || y1 <= y0) continue;
      // The triangles of the previous command are still queued and must be drawn under their own
      // scissor before it changes.
      renderer->FlushBatch();
      renderer->SetScissorRect(int32_t(x0), int32_t(y0), int32_t(x1 - x0), int32_t(y1 - y0));
      WriteCommand(*renderer, list, command, scale);
    }
  }
  // The restore flushes the last command, which still needs its scissor; only then is the scissor
  // opened to the whole window.
  RestoreOverlayRenderState(*renderer, saved);
  renderer->SetScissorRect(0, 0, window_width, window_height);
}

}  // namespace ui
