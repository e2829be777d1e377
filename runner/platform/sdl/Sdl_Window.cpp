// The SDL2 window: one SDL window and the translation of SDL's event queue into the runner's
// window events.
//
// The video subsystem is taken (reference counted by SDL) from the first display query or Init
// until Shutdown. Events are read with SDL_PollEvent, which serves every window of the process:
// window events of other windows are dropped; input events that name no window (pushed ones)
// or this window are kept. Typed text arrives as UTF-8 and leaves as one Char event per code
// point, through a small queue of translated events.
//
// SDL's offscreen driver gives a GL window a drawing surface of the window's first size that no
// later resize changes, so there a GL window that changes size is made again at the new size and
// the current GL context moves onto it (its objects stay); the native handle changes then, and
// the surface's user is told first, while the old surface is still current.

#include <SDL.h>

#include <algorithm>
#include <array>
#include <deque>
#include <string>
#include <vector>

#include "runner/platform/Platform.h"
#include "runner/platform/Window_System.h"
#include "runner/platform/sdl/Sdl_Gl.h"
#include "runner/platform/sdl/Sdl_Keys.h"

namespace platform {

namespace {

constexpr DisplayInfo kFallbackDisplay{};
// SDL's cursor for each entry of the cursor table (by CursorEntry), kNoSystemCursor for the
// entries that show none. SDL has no up arrow and no help cursor: the arrow stands for both.
constexpr int kNoSystemCursor = -1;
constexpr int kSystemCursors[kCursorEntries] = {
    SDL_SYSTEM_CURSOR_ARROW,     kNoSystemCursor,
    SDL_SYSTEM_CURSOR_CROSSHAIR, SDL_SYSTEM_CURSOR_IBEAM,
    SDL_SYSTEM_CURSOR_SIZENESW,  SDL_SYSTEM_CURSOR_SIZENS,
    SDL_SYSTEM_CURSOR_SIZENWSE,  SDL_SYSTEM_CURSOR_SIZEWE,
    SDL_SYSTEM_CURSOR_ARROW,     SDL_SYSTEM_CURSOR_WAIT,
    SDL_SYSTEM_CURSOR_HAND,      SDL_SYSTEM_CURSOR_NO,
    SDL_SYSTEM_CURSOR_WAITARROW, SDL_SYSTEM_CURSOR_ARROW,
    SDL_SYSTEM_CURSOR_SIZEALL,   kNoSystemCursor,
};
constexpr int kUnlimitedSide = 16384;  // stands for no maximum window side
// The flags a window made again keeps from the one it replaces.
constexpr Uint32 kRemadeWindowFlags =
    SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN | SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_BORDERLESS;

// Whether the video driver's GL surfaces keep the size their window was made with.
bool SurfaceKeepsFirstSize() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver != nullptr && std::string_view(driver) == "offscreen";
}

// Whether the video driver's surfaces are shown nowhere (the offscreen driver's), so that their
// alpha changes no picture: there a GL window is asked for alpha, and its surface can then hold
// a frame's texels whole.
bool SurfaceShownNowhere() {
  return SurfaceKeepsFirstSize();
}

// Appends one Char event per code point of p_text (invalid bytes are skipped).
void QueueText(const char* p_text, std::deque<WindowEvent>& r_queue) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(p_text);
  while (*bytes) {
    uint32_t lead = *bytes;
    int extra = lead < 0x80 ? 0 : (lead >> 5) == 6 ? 1 : (lead >> 4) == 14 ? 2 : (lead >> 3) == 30 ? 3 : -1;
    ++bytes;
    if (extra < 0) continue;
    uint32_t code = extra == 0 ? lead : lead & (0x3Fu >> extra);
    bool complete = true;
    for (int i = 0; i < extra; ++i, ++bytes) {
      if ((*bytes & 0xC0) != 0x80) {
        complete = false;
        break;
      }
      code = (code << 6) | (*bytes & 0x3F);
    }
    if (!complete) continue;
    WindowEvent event;
    event.kind = WindowEventKind::Char;
    event.character = code;
    r_queue.push_back(event);
  }
}

// Keys whose code is also the character typing them gives: backspace, tab, enter and escape.
bool IsControlCharacterKey(int32_t p_key) {
  return p_key == kKeyBackspace || p_key == kKeyTab || p_key == kKeyEnter || p_key == kKeyEscape;
}

// SDL's button numbers (1 left, 2 middle, 3 right, 4 and 5 extra) to the runner's.
int32_t TranslateButton(uint8_t p_button) {
  switch (p_button) {
    case SDL_BUTTON_LEFT:
      return 1;
    case SDL_BUTTON_RIGHT:
      return 2;
    case SDL_BUTTON_MIDDLE:
      return 3;
    case SDL_BUTTON_X1:
      return 4;
    case SDL_BUTTON_X2:
      return 5;
    default:
      return 0;
  }
}

class SdlWindow final : public PlatformWindow {
 public:
  ~SdlWindow() override { Shutdown(); }

  bool Init(const WindowDesc& p_desc) override {
    if (!AcquireVideo()) return false;
    Uint32 flags = 0;
    if (p_desc.hidden) flags |= SDL_WINDOW_HIDDEN;
    if (p_desc.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (p_desc.borderless) flags |= SDL_WINDOW_BORDERLESS;
    if (p_desc.fullscreen && !DisplaySizeFixed()) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    m_caption = p_desc.caption;
    const int width = p_desc.width > 0 ? p_desc.width : 1;
    const int height = p_desc.height > 0 ? p_desc.height : 1;
    // A GL window, so the graphics device can make its context on it; drivers without GL
    // (dummy) get a plain window.
    auto make = [&](Uint32 p_flags) {
      return SDL_CreateWindow(m_caption.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                              height, p_flags);
    };
    sdl::SetGlWindowAttributes();
    const bool alpha = SurfaceShownNowhere();
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, alpha ? 8 : 0);
    m_window = make(flags | SDL_WINDOW_OPENGL);
    if (!m_window && alpha) {
      // A driver with no such surface that keeps alpha may still make one without.
      SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
      m_window = make(flags | SDL_WINDOW_OPENGL);
    }
    m_gl_surface = m_window != nullptr;
    if (!m_window) {
      platform::DebugConsole().OutputError("No GL window (%s); the window will not draw\n", SDL_GetError());
      m_window = make(flags);
    }
    if (!m_window) {
      platform::DebugConsole().OutputError("SDL_CreateWindow failed: %s\n", SDL_GetError());
      return false;
    }
    m_window_id = SDL_GetWindowID(m_window);
    m_fixed_surface = m_gl_surface && SurfaceKeepsFirstSize();
    SDL_GetWindowSize(m_window, &m_surface_width, &m_surface_height);
    if (p_desc.fullscreen && DisplaySizeFixed()) CoverFixedDisplay(true);
    LoadCursors();
    return true;
  }

  void Shutdown() override {
    for (SDL_Cursor*& cursor : m_cursors) {
      if (cursor != nullptr) SDL_FreeCursor(cursor);
      cursor = nullptr;
    }
    if (m_window) SDL_DestroyWindow(m_window);
    m_window = nullptr;
    m_window_id = 0;
    m_gl_surface = false;
    m_fixed_surface = false;
    m_pending.clear();
    if (m_has_video) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    m_has_video = false;
  }

  int32_t ClientWidth() const override {
    int width = 0;
    if (m_window) SDL_GetWindowSize(m_window, &width, nullptr);
    return width;
  }
  int32_t ClientHeight() const override {
    int height = 0;
    if (m_window) SDL_GetWindowSize(m_window, nullptr, &height);
    return height;
  }

  void SetClientSize(int32_t p_width, int32_t p_height) override {
    if (!m_window) return;
    SDL_SetWindowSize(m_window, p_width > 0 ? p_width : 1, p_height > 0 ? p_height : 1);
    FollowSizeOnSurface();
  }
  WindowRect Frame() const override {
    WindowRect frame;
    if (!m_window) return frame;
    SDL_GetWindowPosition(m_window, &frame.x, &frame.y);
    SDL_GetWindowSize(m_window, &frame.width, &frame.height);
    return frame;
  }
  void SetPosition(int32_t p_x, int32_t p_y) override {
    if (m_window) SDL_SetWindowPosition(m_window, p_x, p_y);
  }

  void SetCaption(std::string_view p_caption) override {
    m_caption = p_caption;
    if (m_window) SDL_SetWindowTitle(m_window, m_caption.c_str());
  }
  void SetBordered(bool p_bordered) override {
    if (m_window) SDL_SetWindowBordered(m_window, p_bordered ? SDL_TRUE : SDL_FALSE);
  }
  void SetFullscreen(bool p_fullscreen, bool p_exclusive) override {
    const Uint32 flags =
        !p_fullscreen ? 0 : (p_exclusive ? SDL_WINDOW_FULLSCREEN : SDL_WINDOW_FULLSCREEN_DESKTOP);
    if (!m_window) return;
    if (DisplaySizeFixed()) {
      CoverFixedDisplay(p_fullscreen);
      return;
    }
    SDL_SetWindowFullscreen(m_window, flags);
    FollowSizeOnSurface();
  }
  void Show() override {
    if (m_window) SDL_ShowWindow(m_window);
  }
  void BringToFront() override {
    if (!m_window) return;
    SDL_ShowWindow(m_window);
    SDL_RaiseWindow(m_window);
  }
  void Minimise() override {
    if (m_window) SDL_MinimizeWindow(m_window);
  }
  void Restore() override {
    if (m_window) SDL_RestoreWindow(m_window);
  }
  // SDL takes no "none": the smallest minimum is 1 and the largest maximum a side past any display.
  void SetSizeLimits(int32_t p_min_width, int32_t p_min_height, int32_t p_max_width,
                     int32_t p_max_height) override {
    if (!m_window) return;
    // SDL refuses a minimum above the current maximum (and a maximum of 0), so the maximum is
    // lifted first: the new limits then hold whatever the old ones were.
    SDL_SetWindowMaximumSize(m_window, kUnlimitedSide, kUnlimitedSide);
    SDL_SetWindowMinimumSize(m_window, std::max(p_min_width, 1), std::max(p_min_height, 1));
    SDL_SetWindowMaximumSize(m_window, p_max_width > 0 ? p_max_width : kUnlimitedSide,
                             p_max_height > 0 ? p_max_height : kUnlimitedSide);
    // SDL resizes a window that the new limits leave out; its report of that names the window a
    // new surface replaces, so the replacement reports it.
    if (FollowSizeOnSurface()) Push(WindowEventKind::Resized, ClientWidth(), ClientHeight());
  }
  bool HasFocus() const override {
    return m_window != nullptr && (SDL_GetWindowFlags(m_window) & SDL_WINDOW_INPUT_FOCUS) != 0;
  }
  bool IsVisible() const override {
    if (m_window == nullptr) return false;
    const Uint32 flags = SDL_GetWindowFlags(m_window);
    return (flags & SDL_WINDOW_SHOWN) != 0 && (flags & SDL_WINDOW_MINIMIZED) == 0;
  }
  void SetCursorPosition(int32_t p_x, int32_t p_y) override {
    if (m_window) SDL_WarpMouseInWindow(m_window, p_x, p_y);
  }

  bool PollEvent(WindowEvent* out_event) override {
    while (m_pending.empty()) {
      if (!m_has_video) return false;
      SDL_Event event;
      if (SDL_PollEvent(&event) == 0) return false;
      Translate(event);
    }
    *out_event = m_pending.front();
    m_pending.pop_front();
    return true;
  }

  bool ShowMessageBox(std::string_view p_text) override {
    std::string text(p_text);
    return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, m_caption.c_str(), text.c_str(), m_window) == 0;
  }
  bool HasClipboardText() const override { return m_has_video && SDL_HasClipboardText() == SDL_TRUE; }
  std::string ClipboardText() const override {
    if (!m_has_video) return {};
    char* text = SDL_GetClipboardText();
    std::string copy = text ? text : "";
    SDL_free(text);
    return copy;
  }
  bool SetClipboardText(std::string_view p_text) override {
    if (!m_has_video) return false;
    const std::string text(p_text);
    return SDL_SetClipboardText(text.c_str()) == 0;
  }
  double DisplayDpi() const override {
    float horizontal = 0.0f;
    const int display = m_window ? SDL_GetWindowDisplayIndex(m_window) : 0;
    if (!m_has_video || SDL_GetDisplayDPI(display < 0 ? 0 : display, nullptr, &horizontal, nullptr) != 0 ||
        horizontal <= 0.0f)
      return kDefaultDpi;
    return horizontal;
  }
  void* NativeHandle() const override { return m_window; }
  bool HasFeature(WindowFeature p_feature) const override {
    switch (p_feature) {
      case WindowFeature::RealDisplay:
        return true;
      case WindowFeature::MessageBox:
        return true;
      case WindowFeature::GlSurface:
        return m_gl_surface;
    }
    return false;
  }

  // An entry SDL could not make shows SDL's default cursor rather than keeping the shape shown
  // before (the offscreen driver has no cursors, and no default one either).
  void SetCursor(CursorEntry p_entry) override {
    const size_t index = size_t(p_entry);
    if (index >= m_cursors.size() || kSystemCursors[index] == kNoSystemCursor) {
      SDL_ShowCursor(SDL_DISABLE);
      return;
    }
    SDL_Cursor* const cursor = m_cursors[index] != nullptr ? m_cursors[index] : SDL_GetDefaultCursor();
    if (cursor != nullptr) SDL_SetCursor(cursor);
    SDL_ShowCursor(SDL_ENABLE);
  }

 protected:
  DisplayInfo DesktopDisplay() const override {
    if (!const_cast<SdlWindow*>(this)->AcquireVideo()) return kFallbackDisplay;
    int index = m_window ? SDL_GetWindowDisplayIndex(m_window) : 0;
    SDL_Rect bounds{};
    if (index < 0 || SDL_GetDisplayBounds(index, &bounds) != 0) return kFallbackDisplay;
    SDL_DisplayMode mode{};
    const float refresh_rate = SDL_GetCurrentDisplayMode(index, &mode) == 0 ? float(mode.refresh_rate) : 0.0f;
    return DisplayInfo{bounds.x, bounds.y, bounds.w, bounds.h, refresh_rate};
  }
  std::vector<WindowRect> DesktopMonitors() const override {
    std::vector<WindowRect> monitors;
    if (!const_cast<SdlWindow*>(this)->AcquireVideo()) return monitors;
    const int count = SDL_GetNumVideoDisplays();
    for (int index = 0; index < count; ++index) {
      SDL_Rect bounds{};
      if (SDL_GetDisplayBounds(index, &bounds) == 0)
        monitors.push_back({bounds.x, bounds.y, bounds.w, bounds.h});
    }
    return monitors;
  }

 private:
  // Full screen on a display of a fixed size: a borderless window of that size at the display's
  // corner (the desktop around it stays as it is); leaving it gives the border back.
  void CoverFixedDisplay(bool p_fullscreen) {
    SDL_SetWindowFullscreen(m_window, 0);
    SDL_SetWindowBordered(m_window, p_fullscreen ? SDL_FALSE : SDL_TRUE);
    if (!p_fullscreen) return;
    const DisplayInfo display = Display();
    SDL_SetWindowSize(m_window, display.width, display.height);
    SDL_SetWindowPosition(m_window, display.x, display.y);
    FollowSizeOnSurface();
  }

  // Where the GL surface keeps its first size, makes the window again at its new size, at the
  // same place and with the same caption, flags and size limits, and moves the current GL
  // context onto it (the surface's user takes what it keeps there off the old surface first).
  // When the new window cannot be made the old one stays, drawn at its surface's size. True when
  // the window was made again.
  bool FollowSizeOnSurface() {
    if (!m_fixed_surface) return false;
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(m_window, &width, &height);
    if (width == m_surface_width && height == m_surface_height) return false;
    int x = 0;
    int y = 0;
    SDL_GetWindowPosition(m_window, &x, &y);
    const Uint32 flags = SDL_GetWindowFlags(m_window);
    SDL_GLContext context = SDL_GL_GetCurrentContext();
    const bool current = context != nullptr && SDL_GL_GetCurrentWindow() == m_window;
    if (current) SurfaceUser().Get().SurfaceGoing();
    SDL_Window* made = SDL_CreateWindow(m_caption.c_str(), x, y, width, height, flags & kRemadeWindowFlags);
    if (made == nullptr) {
      platform::DebugConsole().OutputError("The window cannot be made again at %d x %d: %s\n", width, height,
                                           SDL_GetError());
      return false;
    }
    KeepSizeLimits(made);
    if ((flags & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
      SDL_SetWindowFullscreen(made, flags & SDL_WINDOW_FULLSCREEN_DESKTOP);
    if (current) SDL_GL_MakeCurrent(made, context);
    SDL_DestroyWindow(m_window);
    m_window = made;
    m_window_id = SDL_GetWindowID(made);
    SDL_GetWindowSize(made, &m_surface_width, &m_surface_height);
    return true;
  }

  // The window's size limits on p_made, which has a size within them (SDL reports 0 for none).
  void KeepSizeLimits(SDL_Window* p_made) const {
    int width = 0;
    int height = 0;
    SDL_GetWindowMaximumSize(m_window, &width, &height);
    if (width > 0 && height > 0) SDL_SetWindowMaximumSize(p_made, width, height);
    SDL_GetWindowMinimumSize(m_window, &width, &height);
    if (width > 0 && height > 0) SDL_SetWindowMinimumSize(p_made, width, height);
  }

  // The cursor table: SDL's system cursors, made once with the window.
  void LoadCursors() {
    for (size_t index = 0; index < m_cursors.size(); ++index) {
      if (kSystemCursors[index] != kNoSystemCursor && m_cursors[index] == nullptr)
        m_cursors[index] = SDL_CreateSystemCursor(SDL_SystemCursor(kSystemCursors[index]));
    }
  }

  bool AcquireVideo() {
    if (!m_has_video) {
      if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        platform::DebugConsole().OutputError("SDL video could not start: %s\n", SDL_GetError());
        return false;
      }
      m_has_video = true;
    }
    return true;
  }

  // Input events of another window are not ours; pushed ones carry no window.
  bool IsOurs(Uint32 p_window_id) const { return p_window_id == 0 || p_window_id == m_window_id; }

  void Push(WindowEventKind p_kind, int32_t p_x = 0, int32_t p_y = 0) {
    WindowEvent event;
    event.kind = p_kind;
    event.x = p_x;
    event.y = p_y;
    m_pending.push_back(event);
  }

  void TranslateWindowEvent(const SDL_WindowEvent& p_event) {
    if (p_event.windowID != m_window_id) return;
    switch (p_event.event) {
      case SDL_WINDOWEVENT_SIZE_CHANGED:
        Push(WindowEventKind::Resized, p_event.data1, p_event.data2);
        break;
      case SDL_WINDOWEVENT_FOCUS_GAINED:
        Push(WindowEventKind::FocusGained);
        break;
      case SDL_WINDOWEVENT_FOCUS_LOST:
        Push(WindowEventKind::FocusLost);
        break;
      case SDL_WINDOWEVENT_CLOSE:
        Push(WindowEventKind::Close);
        break;
      default:
        break;
    }
  }

  void TranslateKeyEvent(const SDL_KeyboardEvent& p_event) {
    if (!IsOurs(p_event.windowID)) return;
    sdl::TranslatedKey key = sdl::TranslateKey(p_event.keysym.scancode, p_event.keysym.sym);
    if (key.key == 0) return;
    WindowEvent event;
    event.kind = p_event.type == SDL_KEYDOWN ? WindowEventKind::KeyDown : WindowEventKind::KeyUp;
    event.key = key.key;
    event.right_hand = key.right_hand;
    event.repeat = p_event.repeat != 0;
    event.modifiers = sdl::TranslateModifiers(p_event.keysym.mod);
    m_pending.push_back(event);
    // SDL's text input leaves out the control characters that typing these keys gives (a
    // backspace edits the typed text); they follow the key as characters of their own.
    if (p_event.type == SDL_KEYDOWN && IsControlCharacterKey(key.key)) {
      WindowEvent character;
      character.kind = WindowEventKind::Char;
      character.character = uint32_t(key.key);
      m_pending.push_back(character);
    }
  }

  void TranslateButtonEvent(const SDL_MouseButtonEvent& p_event) {
    // Mouse events that SDL makes up from touches would report every touch twice.
    if (!IsOurs(p_event.windowID) || p_event.which == SDL_TOUCH_MOUSEID) return;
    WindowEvent event;
    event.kind = p_event.type == SDL_MOUSEBUTTONDOWN ? WindowEventKind::MouseDown : WindowEventKind::MouseUp;
    event.button = TranslateButton(p_event.button);
    event.x = p_event.x;
    event.y = p_event.y;
    if (event.button != 0) m_pending.push_back(event);
  }

  void TranslateWheelEvent(const SDL_MouseWheelEvent& p_event) {
    if (!IsOurs(p_event.windowID) || p_event.which == SDL_TOUCH_MOUSEID || p_event.y == 0) return;
    int32_t notches = p_event.direction == SDL_MOUSEWHEEL_FLIPPED ? -p_event.y : p_event.y;
    WindowEvent event;
    event.kind = WindowEventKind::Wheel;
    event.wheel = notches * kWheelNotch;
    SDL_GetMouseState(&event.x, &event.y);
    m_pending.push_back(event);
  }

  void TranslateTouchEvent(const SDL_TouchFingerEvent& p_event) {
    WindowEvent event;
    event.kind = p_event.type == SDL_FINGERDOWN ? WindowEventKind::TouchDown
                 : p_event.type == SDL_FINGERUP ? WindowEventKind::TouchUp
                                                : WindowEventKind::TouchMove;
    event.pointer = p_event.fingerId;
    // Finger positions are fractions of the window.
    event.x = int32_t(p_event.x * float(ClientWidth()));
    event.y = int32_t(p_event.y * float(ClientHeight()));
    m_pending.push_back(event);
  }

  void Translate(const SDL_Event& p_event) {
    switch (p_event.type) {
      case SDL_QUIT:
        Push(WindowEventKind::Close);
        break;
      case SDL_WINDOWEVENT:
        TranslateWindowEvent(p_event.window);
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        TranslateKeyEvent(p_event.key);
        break;
      case SDL_TEXTINPUT:
        if (IsOurs(p_event.text.windowID)) QueueText(p_event.text.text, m_pending);
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        TranslateButtonEvent(p_event.button);
        break;
      case SDL_MOUSEMOTION:
        if (IsOurs(p_event.motion.windowID) && p_event.motion.which != SDL_TOUCH_MOUSEID)
          Push(WindowEventKind::MouseMove, p_event.motion.x, p_event.motion.y);
        break;
      case SDL_MOUSEWHEEL:
        TranslateWheelEvent(p_event.wheel);
        break;
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP:
        TranslateTouchEvent(p_event.tfinger);
        break;
      case SDL_JOYDEVICEADDED:
      case SDL_JOYDEVICEREMOVED:
      case SDL_CONTROLLERDEVICEADDED:
      case SDL_CONTROLLERDEVICEREMOVED:
        Push(WindowEventKind::DeviceChange);
        break;
      default:
        break;
    }
  }

  SDL_Window* m_window = nullptr;
  Uint32 m_window_id = 0;
  bool m_has_video = false;
  bool m_gl_surface = false;     // made with SDL_WINDOW_OPENGL
  bool m_fixed_surface = false;  // a GL window whose surface keeps its first size (see the top)
  int m_surface_width = 0;       // the size the window was (last) made with
  int m_surface_height = 0;
  std::string m_caption;
  std::deque<WindowEvent> m_pending;
  std::array<SDL_Cursor*, kCursorEntries> m_cursors{};  // null where SDL made none
};

}  // namespace

std::unique_ptr<PlatformWindow> CreateSdlWindow() {
  return std::make_unique<SdlWindow>();
}

void sdl::SetGlWindowAttributes() {
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
}

}  // namespace platform
