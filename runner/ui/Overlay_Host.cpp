// The debug overlay's host: its switches, the GUI context and tool windows, the frame hooks, the
// main menu bar, and the input-capture queries.
#include "runner/ui/Overlay_Host.h"

#include <cmath>

#include "runner/graphics/Graphics_Host.h"
#include "runner/host/Host.h"
#include "runner/ui/Overlay_Log.h"
#include "runner/ui/Ui_Owner.h"

namespace ui {

namespace {

// Colour of the span that DebugOverlayBeginFrame opens round the whole frame.
constexpr uint32_t kTotalSpanColour = 0xFF000080;
constexpr const char kTotalSpanName[] = "Total";
constexpr int32_t kRunnerVersion[4] = {2024, 13, 1, 242};
// Distance in pixels from the menu bar's right edge to where the version text begins.
constexpr float kVersionTextFromRight = 400.0f;

struct ScaleChoice {
  const char* label;
  float value;
};
constexpr ScaleChoice kScales[] = {{"x0.5", 0.5f}, {"x1", 1.0f}, {"x2", 2.0f}, {"x3", 3.0f}, {"x4", 4.0f}};
constexpr ScaleChoice kAlphas[] = {{"0.5", 0.5f}, {"0.8", 0.8f}, {"1.0", 1.0f}};

// The first choice shows as selected for every value at or below it.
bool ChoiceSelected(const ScaleChoice& p_choice, const ScaleChoice& p_first, float p_value) {
  // Compares addresses, so both arguments must refer into the same list. Other choices need an
  // exact match, which holds for values the menu itself stored; a scale of 1.5 ticks none, while
  // an alpha of 0.3 ticks "0.5".
  return &p_choice == &p_first ? p_value <= p_choice.value : p_value == p_choice.value;
}

// A pick is written straight to the switch. MainMenuBar runs before the windows are drawn, so a
// new alpha shows in the same frame, while a new scale reaches the framebuffer scale in the next.
void ChoiceMenu(const char* p_name, std::span<const ScaleChoice> p_choices, float* r_value) {
  if (!ImGui::BeginMenu(p_name)) return;
  for (const ScaleChoice& choice : p_choices)
    if (ImGui::MenuItem(choice.label, nullptr, ChoiceSelected(choice, p_choices.front(), *r_value)))
      *r_value = choice.value;
  ImGui::EndMenu();
}

void MainMenuBar(OverlayHost& r_host) {
  if (!ImGui::BeginMainMenuBar()) return;
  if (ImGui::BeginMenu("Debug")) {
    // The item flips the window's open flag, not the mask; DebugOverlayEndFrame carries the flag
    // over to the mask after drawing.
    for (const std::unique_ptr<TSDebugWindowBase>& window : r_host.windows)
      ImGui::MenuItem(window->name.c_str(), nullptr, &window->open);
    ImGui::EndMenu();
  }
  if (ImGui::BeginMenu("Views")) {
    DebugViewsMenuItems();
    ImGui::EndMenu();
  }
  if (ImGui::BeginMenu("System")) {
    ChoiceMenu("Scale", kScales, &r_host.switches.scale);
    ChoiceMenu("Alpha", kAlphas, &r_host.switches.alpha);
    ImGui::EndMenu();
  }
  ImGui::SameLine(ImGui::GetWindowWidth() - kVersionTextFromRight);
  ImGui::Text("Tessarine v%d.%d.%d.%d", kRunnerVersion[0], kRunnerVersion[1], kRunnerVersion[2],
              kRunnerVersion[3]);
  const host::GeneralSettings& general = host::GetGeneralSettings();
  // The game's name and version are shown only once its settings have been read.
  if (general.read) {
    const host::GameVersion& version = host::GetGameOptions().version;
    ImGui::SameLine();
    ImGui::Text(" - v%d.%d.%d.%d %s", int(version.major), int(version.minor), int(version.revision),
                int(version.build), general.project_name.c_str());
  }
  ImGui::EndMainMenuBar();
}

// Runs once, from the first overlay frame. The order in which the windows are added is both their
// order in the Debug menu and the order they are drawn in.
void CreateContext(OverlayHost& r_host) {
  IMGUI_CHECKVERSION();
  r_host.context = ImGui::CreateContext();
  ImGui::StyleColorsDark();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // window places are not saved between runs
  DebugOverlayInstallBackends(io);
  StartLogCapture();
  r_host.windows.push_back(MakeFpsWindow());
  r_host.windows.push_back(MakeLogWindow());
  r_host.windows.push_back(MakeAudioWindow());
  r_host.windows.push_back(MakeMemoryView());
  r_host.windows.push_back(MakeTextureView());
  r_host.windows.push_back(MakeFlexPanelView());
  r_host.windows.push_back(MakeDebugViewControl());
}

// Bits of the masks that only the overlay's own switches change, never a window's state.
constexpr uint32_t kWindowBitsOnly = ~kOverlayShown;

}  // namespace

// OverlayHost is a complete type here, so delete runs its destructor; an owner that knows only the
// forward declaration can hold the host through this deleter.
void OverlayHostDelete::operator()(OverlayHost* p_host) const {
  delete p_host;
}

OverlayHost::OverlayHost() = default;

// The windows go first, while the context and textures they may use still exist, and the context
// goes last. Both drop functions are given this object, because Overlay() need not return it
// during destruction.
OverlayHost::~OverlayHost() {
  windows.clear();
  DropDebugFontTexture(*this);
  if (context != nullptr) {
    DebugOverlayDropFontsTexture(*this);
    ImGui::DestroyContext(context);
  }
}

// Creates the host at first use, so the result is not null. That does not create the GUI context
// or the windows, which wait for the first frame. The UI system must exist, which is why the
// public entry points check UiSystem::Exists() first.
OverlayHost& Overlay() {
  UiState& state = UiSystem::State();
  if (!state.overlay) state.overlay.reset(new OverlayHost());
  return *state.overlay;
}

TSDebugWindowBase* OverlayWindow(uint32_t p_bit) {
  for (const std::unique_ptr<TSDebugWindowBase>& window : Overlay().windows)
    if (window->window_bit == p_bit) return window.get();
  return nullptr;
}

// --- Tool-window base ---------------------------------------------------------------------------

void TSDebugWindowBase::SyncOpenFromMask() {
  // A window without a mask bit keeps its own open flag, which the Debug menu changes directly.
  if (window_bit == 0) return;
  open = (window_bit & Overlay().switches.window_mask & kWindowBitsOnly) != 0;
}

void TSDebugWindowBase::PreBegin() {
  const OverlaySwitches& switches = Overlay().switches;
  // The mask decides the collapsed state anew at each begin. A collapse made by the user lasts
  // only because SyncCollapsedToMask records it before the window ends.
  ImGui::SetNextWindowCollapsed((window_bit & switches.collapsed_mask & kWindowBitsOnly) != 0,
                                ImGuiCond_Always);
  ImGui::SetNextWindowBgAlpha(switches.alpha);
}

// Clearing leaves the kOverlayShown bit alone, whatever the window's own bit is.
void TSDebugWindowBase::SyncCollapsedToMask() {
  uint32_t& mask = Overlay().switches.collapsed_mask;
  if (ImGui::IsWindowCollapsed())
    mask |= window_bit;
  else
    mask &= ~(window_bit & kWindowBitsOnly);
}

// Counterpart of SyncOpenFromMask, run after drawing, so that changes made in the menu or by the
// window itself survive the next frame's sync.
void TSDebugWindowBase::WriteOpenToMask() {
  if (window_bit == 0) return;
  uint32_t& mask = Overlay().switches.window_mask;
  if (open)
    mask |= window_bit;
  else
    mask &= ~(window_bit & kWindowBitsOnly);
}

// --- Switches ---------------------------------------------------------------------------------------

OverlaySwitches& DebugOverlaySwitches() {
  return Overlay().switches;
}

// Replaces both masks whole, including the overlay's own shown bit; DebugOverlayOpenWindows only
// adds bits.
void DebugOverlaySetMasks(uint32_t p_window_mask, uint32_t p_collapsed_mask) {
  if (!UiSystem::Exists()) return;
  Overlay().switches.window_mask = p_window_mask;
  Overlay().switches.collapsed_mask = p_collapsed_mask;
}

// Disabling clears only the shown bit, so the same windows return when the overlay is enabled
// again.
void ShowDebugOverlay(bool p_enable, int32_t p_minimised, float p_scale, float p_alpha) {
  if (!UiSystem::Exists()) return;
  OverlaySwitches& switches = Overlay().switches;
  if (p_enable) {
    switches.window_mask |= kOverlayShown | kOverlayFpsWindow;
    switches.collapsed_mask |= kOverlayShown | kOverlayFpsWindow;
  } else {
    switches.window_mask &= ~kOverlayShown;
  }
  // p_minimised has three cases: positive collapses, 0 expands the frame-rate window, negative
  // changes nothing. It is applied after p_enable, which collapses by itself, so enabling with 0
  // ends up expanded.
  if (p_minimised > 0) switches.collapsed_mask |= kOverlayShown | kOverlayFpsWindow;
  if (p_minimised == 0) switches.collapsed_mask &= ~kOverlayFpsWindow;
  // NaN means leave the value as it is; it has to be tested for, since clamp would pass it
  // through.
  if (!std::isnan(p_scale)) switches.scale = std::clamp(p_scale, kOverlayMinScale, kOverlayMaxScale);
  if (!std::isnan(p_alpha)) switches.alpha = std::clamp(p_alpha, 0.0f, 1.0f);
}

// Hiding the log hides the whole overlay with it, though the other windows' bits stay set.
void ShowDebugLog(bool p_show) {
  if (!UiSystem::Exists()) return;
  uint32_t& mask = Overlay().switches.window_mask;
  if (p_show)
    mask |= kOverlayShown | kOverlayLogWindow;
  else
    mask &= ~(kOverlayShown | kOverlayLogWindow);
}

bool IsDebugOverlayOpen() {
  if (!UiSystem::Exists()) return false;
  return (Overlay().switches.window_mask & kOverlayShown) != 0;
}

// Assigns the mask instead of adding to it: enabling closes all other windows and the texture
// groups' display, and disabling clears everything.
void UiOverlayMasks::ShowAudioDebug(bool p_enable) {
  Overlay().switches.window_mask = p_enable ? kOverlayShown | kOverlayAudioWindow : 0;
}

// Hiding clears only its own bit, so the overlay stays up. DebugOverlayEndFrame tests this bit
// apart from kOverlayShown, so the display can also outlast the overlay's hiding.
void UiOverlayMasks::ShowTextureGroupInfo(bool p_show) {
  uint32_t& mask = Overlay().switches.window_mask;
  if (p_show)
    mask |= kOverlayShown | kOverlayTextureGroupInfo;
  else
    mask &= ~kOverlayTextureGroupInfo;
}

// Without kOverlayShown in the mask, windows opened this way stay unseen until the overlay is
// shown.
void DebugOverlayOpenWindows(uint32_t p_bits) {
  if (!UiSystem::Exists()) return;
  Overlay().switches.window_mask |= p_bits;
}

// --- Frame hooks ------------------------------------------------------------------------------------

void DebugOverlayInitGraphics() {
  if (!UiSystem::Exists()) return;
  OverlayHost& host = Overlay();
  host.graph_full_scale_us = 66666.664f;
  host::DebugTimingNewFrame();
  LoadDebugFont();
  // Makes the next begin do its full work. gui_frame_open is left alone, because a GUI frame may
  // still be open.
  host.frame_begun = false;
}

// Does its work once per frame; a second call before the end returns early. Without a UI system
// the timing still moves on to a new frame.
void DebugOverlayBeginFrame() {
  if (!UiSystem::Exists()) return host::DebugTimingNewFrame();
  OverlayHost& host = Overlay();
  if (host.frame_begun) return;
  host::DebugTimingNewFrame();
  host.frame_begun = true;
  if (graphics::Graphics* renderer = graphics::Graphics::Get()) {
    const graphics::BatchStatistics& statistics = renderer->batch.Statistics();
    // The renderer's counters keep running, so a frame's share is the difference from the last
    // begin: 1240 now against 1000 then gives 240.
    host.vertex_batches = uint32_t(statistics.batches - host.vertex_batches_at_frame_start);
    host.vertex_batches_at_frame_start = statistics.batches;
    const uint64_t swaps = renderer->textures.TextureSwaps();
    host.texture_swaps = uint32_t(swaps - host.texture_swaps_at_frame_start);
    host.texture_swaps_at_frame_start = swaps;
  }
  if (host.context == nullptr) CreateContext(host);
  ImGui::SetCurrentContext(host.context);
  // While the overlay is hidden nothing renders the open GUI frame, so another NewFrame must not
  // follow it. Glyph requests come first because they change the font atlas, which has to be
  // settled and have its texture before NewFrame.
  if (!host.gui_frame_open) {
    ServeFontGlyphRequests();
    DebugOverlayPlatformNewFrame();
    DebugOverlayCreateFontsTexture();
    ImGui::NewFrame();
    host.gui_frame_open = true;
  }
  // Opened last, so the work above is not counted in the total.
  host::DebugTimingBegin(kTotalSpanColour, kTotalSpanName);
}

// Closes the total span, draws the overlay if it is shown, then the texture groups' display. A
// missing begin is made up for first, so the code below can rely on a started frame.
void DebugOverlayEndFrame() {
  if (!UiSystem::Exists()) return;
  OverlayHost& host = Overlay();
  if (!host.frame_begun) DebugOverlayBeginFrame();
  if (host::DebugTimingOpenDepth() > 0) host::DebugTimingEnd();
  float new_rate = host.frame_rate;
  const std::span<const host::TimingSpanRecord> spans = host::DebugTimingSpans();
  // An empty list or a span of no length keeps the previous rate and avoids a division by zero. A
  // total of 20000 microseconds gives a rate of 50.
  if (!spans.empty() && spans.front().end_us > spans.front().start_us) {
    new_rate = 1000000.0f / float(spans.front().end_us - spans.front().start_us);
    host::FrameStatisticsStore(spans.front().start_us, spans.front().end_us);
  }
  if (host.context != nullptr && (host.switches.window_mask & kOverlayShown) != 0) {
    ImGui::SetCurrentContext(host.context);
    ImGui::GetIO().DisplayFramebufferScale = ImVec2(host.switches.scale, host.switches.scale);
    // The masks are read into the windows before the menu and written back after drawing. In
    // between the open flags are what counts, so a change made to a listed window's mask bit while
    // drawing is overwritten.
    for (const std::unique_ptr<TSDebugWindowBase>& window : host.windows) window->SyncOpenFromMask();
    MainMenuBar(host);
    for (const std::unique_ptr<TSDebugWindowBase>& window : host.windows) {
      if (!window->open) continue;
      window->PreBegin();
      window->Draw();
      window->PostDraw();
    }
    ImGui::Render();
    DebugOverlayRenderDrawData(ImGui::GetDrawData());
    // Only a rendered GUI frame counts as closed; this lets the next begin start a new one.
    host.gui_frame_open = false;
    for (const std::unique_ptr<TSDebugWindowBase>& window : host.windows) window->WriteOpenToMask();
  }
  if ((host.switches.window_mask & kOverlayTextureGroupInfo) != 0) {
    // Has to be a named object: its destructor restores the renderer's state at the end of this
    // block, after the text is drawn.
    const ScreenOverlayDraw screen;
    DrawTextureGroupInfo();
  }
  // Stored only now, so the windows drawn above still saw the previous rate.
  host.frame_rate = new_rate;
  host.frame_begun = false;
}

// A hidden overlay claims no keys, whatever its last GUI frame wanted. The answer comes from the
// GUI library's state as of its latest frame.
bool DebugOverlayUsesKeyboard() {
  if (!UiSystem::Exists()) return false;
  const OverlayHost& host = Overlay();
  if (host.context == nullptr || (host.switches.window_mask & kOverlayShown) == 0) return false;
  ImGui::SetCurrentContext(host.context);
  return ImGui::GetIO().WantCaptureKeyboard;
}

bool DebugOverlayIsMouseOver() {
  if (!UiSystem::Exists()) return false;
  const OverlayHost& host = Overlay();
  if (host.context == nullptr || (host.switches.window_mask & kOverlayShown) == 0) return false;
  ImGui::SetCurrentContext(host.context);
  return ImGui::GetIO().WantCaptureMouse;
}

void DebugOverlayAddInputCharacter(uint32_t p_character) {
  if (!UiSystem::Exists()) return;
  const OverlayHost& host = Overlay();
  // Characters that arrive before the first overlay frame are dropped, as there is no context to
  // queue them in.
  if (host.context == nullptr) return;
  ImGui::SetCurrentContext(host.context);
  ImGui::GetIO().AddInputCharacter(p_character);
}

}  // namespace ui
