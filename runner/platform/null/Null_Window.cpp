// The headless window: a client area of the requested size, centred on a fixed 1024 x 768, 60 Hz
// display (or one of the size SetDisplaySize fixed), with an event queue that only PostEvent
// fills. Everything answers as a real window would, so that start-up, the frame, the window
// procedure and the graphics layer take their ordinary paths.

#include <algorithm>
#include <deque>
#include <string>

#include "runner/platform/Window_System.h"

namespace platform {

namespace {

constexpr DisplayInfo kDisplay{};

class NullWindow final : public PlatformWindow {
 public:
  bool Init(const WindowDesc& p_desc) override {
    m_caption = p_desc.caption;
    SetClientSize(p_desc.width, p_desc.height);
    const DisplayInfo display = Display();
    m_frame.x = display.x + (display.width - m_frame.width) / 2;
    m_frame.y = display.y + (display.height - m_frame.height) / 2;
    if (p_desc.fullscreen) SetFullscreen(true, false);
    m_open = true;
    return true;
  }
  void Shutdown() override {
    m_open = false;
    m_events.clear();
  }

  int32_t ClientWidth() const override { return m_frame.width; }
  int32_t ClientHeight() const override { return m_frame.height; }
  void SetClientSize(int32_t p_width, int32_t p_height) override {
    m_frame.width = std::max(p_width, 1);
    m_frame.height = std::max(p_height, 1);
  }
  WindowRect Frame() const override { return m_frame; }
  void SetPosition(int32_t p_x, int32_t p_y) override {
    m_frame.x = p_x;
    m_frame.y = p_y;
  }
  void SetCaption(std::string_view p_caption) override { m_caption = p_caption; }
  void SetBordered(bool p_bordered) override {}
  // Fullscreen, exclusive or not, covers the display; leaving it keeps the size until the
  // caller sets one, as a real window's restore does.
  void SetFullscreen(bool p_fullscreen, bool p_exclusive) override {
    if (!p_fullscreen) return;
    const DisplayInfo display = Display();
    m_frame = WindowRect{display.x, display.y, display.width, display.height};
  }
  void Show() override {}
  void BringToFront() override {}
  bool HasFocus() const override { return m_focus; }

  bool PollEvent(WindowEvent* out_event) override {
    if (m_events.empty()) return false;
    *out_event = m_events.front();
    m_events.pop_front();
    // A headless window has no frame to drag: its client size and focus follow what it reports.
    if (out_event->kind == WindowEventKind::Resized) {
      m_frame.width = out_event->x;
      m_frame.height = out_event->y;
    }
    if (out_event->kind == WindowEventKind::FocusGained) m_focus = true;
    if (out_event->kind == WindowEventKind::FocusLost) m_focus = false;
    return true;
  }

  // A clipboard of this process alone.
  bool HasClipboardText() const override { return !m_clipboard.empty(); }
  std::string ClipboardText() const override { return m_clipboard; }
  bool SetClipboardText(std::string_view p_text) override {
    m_clipboard = p_text;
    return true;
  }

  void PostEvent(const WindowEvent& p_event) override {
    if (m_open) m_events.push_back(p_event);
  }

 protected:
  DisplayInfo DesktopDisplay() const override { return kDisplay; }

 private:
  std::string m_caption;
  std::string m_clipboard;
  WindowRect m_frame{0, 0, kDefaultClientWidth, kDefaultClientHeight};
  bool m_focus = true;
  bool m_open = false;
  std::deque<WindowEvent> m_events;
};

}  // namespace

std::unique_ptr<PlatformWindow> CreateNullWindow() {
  return std::make_unique<NullWindow>();
}

}  // namespace platform
