// The headless window: a client area of the requested size on a fixed 1024 x 768, 60 Hz
// display, with an event queue that only PostEvent fills. Everything answers as a real window
// would, so that start-up, the frame and the window procedure take their ordinary paths.

#include <deque>
#include <string>

#include "runner/platform/Window_System.h"

namespace platform {

namespace {

class NullWindow final : public PlatformWindow {
 public:
  bool Init(const WindowDesc& p_desc) override {
    m_caption = p_desc.caption;
    m_width = p_desc.width > 0 ? p_desc.width : 1;
    m_height = p_desc.height > 0 ? p_desc.height : 1;
    m_open = true;
    return true;
  }
  void Shutdown() override {
    m_open = false;
    m_events.clear();
  }

  DisplayInfo Display() const override { return DisplayInfo{}; }
  int32_t ClientWidth() const override { return m_width; }
  int32_t ClientHeight() const override { return m_height; }
  void SetCaption(std::string_view p_caption) override { m_caption = p_caption; }
  void SetCursorVisible(bool p_visible) override {}
  void BringToFront() override {}

  bool PollEvent(WindowEvent* out_event) override {
    if (m_events.empty()) return false;
    *out_event = m_events.front();
    m_events.pop_front();
    // A headless window has no frame to drag: its client size follows the resize it reports.
    if (out_event->kind == WindowEventKind::Resized) {
      m_width = out_event->x;
      m_height = out_event->y;
    }
    return true;
  }

  void PostEvent(const WindowEvent& p_event) override {
    if (m_open) m_events.push_back(p_event);
  }

 private:
  std::string m_caption;
  int32_t m_width = 640;
  int32_t m_height = 480;
  bool m_open = false;
  std::deque<WindowEvent> m_events;
};

}  // namespace

std::unique_ptr<PlatformWindow> CreateNullWindow() {
  return std::make_unique<NullWindow>();
}

}  // namespace platform
