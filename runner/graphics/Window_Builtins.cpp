// The window and display built-ins (window_*, display_*): thin wrappers over the game window and
// the display layer. Size and mode changes go through the game window, which records them for
// the display reset and resizes a windowed window at once.
//
// Without a window (no graphics, or a headless renderer without one) the setters do nothing and
// the getters answer the display layer's plausible values.
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "runner/graphics/Graphics_Builtin_Args.h"
#include "runner/graphics/Graphics_Host.h"
#include "runner/graphics/Window_Desktop.h"
#include "runner/input/Input.h"
#include "runner/platform/Window_System.h"

namespace graphics {

namespace {

using script::RValue;

// Null when either the renderer or its game window is missing, so callers have one pointer to
// test. This is the GameWindow; Graphics::Window(), used further down, gives the PlatformWindow
// instead, and a built-in that calls that one directly has to update the window record itself.
GameWindow* Window() {
  Graphics* graphics = Graphics::Get();
  return graphics != nullptr ? graphics->game_window.get() : nullptr;
}
// Gives a reference into the state the renderer keeps, so assigning through it changes what later
// getters answer, with or without a window. The renderer must exist by the time this is called.
platform::WindowState& Record() {
  return Graphics::Get()->WindowRecord();
}
Display& TheDisplay() {
  return Graphics::Get()->display;
}

// ---- Display ----------------------------------------------------------------------------------

GRAPHICS_BUILTIN(DisplayGetWidth) {
  SetReal(r_result, TheDisplay().DisplayWidth());
}
GRAPHICS_BUILTIN(DisplayGetHeight) {
  SetReal(r_result, TheDisplay().DisplayHeight());
}
GRAPHICS_BUILTIN(DisplayGetFrequency) {
  platform::PlatformWindow* window = Graphics::Get()->Window();
  // The cast to int32_t drops any fraction of the rate, so 59.94 would be answered as 59. Without
  // a platform window the answer is 0.
  SetReal(r_result, window != nullptr ? double(int32_t(window->Display().refresh_rate)) : 0);
}
GRAPHICS_BUILTIN(DisplayGetOrientation) {
  SetReal(r_result, 0);
}

// A call with one argument keeps the current vertical sync.
GRAPHICS_BUILTIN(DisplayReset) {
  Display& display = TheDisplay();
  // Only the low byte of the argument is kept: 8 stays 8, while 256 becomes 0.
  display.SetAntialias(script::ArgumentToInt32(p_args, 0) & 0xFF);
  // p_args[1] may be read only when p_argc says it was passed.
  display.SetVSync(p_argc > 1 ? script::ArgumentToBool(p_args, 1) : display.VSync());
  // ResetCountdown() returns a reference, and this arms the counter at 1 rather than resetting
  // here. The new antialias and vertical sync values are stored before it is armed.
  display.ResetCountdown() = 1;
}
GRAPHICS_BUILTIN(DisplaySetTimingMethod) {
  const int32_t method = script::ArgumentToInt32(p_args, 0);
  // A method outside 0 to 2 is ignored and the current one stays, so the getter answers a value
  // this setter accepted or the one set before it.
  if (method >= 0 && method <= 2) TheDisplay().pacing.timing_method = method;
}
GRAPHICS_BUILTIN(DisplayGetTimingMethod) {
  SetReal(r_result, TheDisplay().pacing.timing_method);
}
GRAPHICS_BUILTIN(DisplaySetSleepMargin) {
  TheDisplay().pacing.sleep_margin_ms = script::ArgumentToInt32(p_args, 0);
}
GRAPHICS_BUILTIN(DisplayGetSleepMargin) {
  SetReal(r_result, TheDisplay().pacing.sleep_margin_ms);
}
// Shared by rows of kWindowRows whose answer is fixed, setters as well as getters. The arguments
// are not read.
GRAPHICS_BUILTIN(AnswerZero) {
  SetReal(r_result, 0);
}
GRAPHICS_BUILTIN(AnswerOne) {
  SetReal(r_result, 1);
}
// Lets a script call the name without effect. r_result is left as the caller prepared it.
GRAPHICS_BUILTIN(DoNothing) {}

// ---- Window mode, border, caption, cursor, colour ---------------------------------------------

GRAPHICS_BUILTIN(WindowSetFullscreen) {
  if (GameWindow* window = Window()) window->WindowSetFullscreen(script::ArgumentToBool(p_args, 0));
}
GRAPHICS_BUILTIN(WindowGetFullscreen) {
  SetReal(r_result, Graphics::Get()->WindowRecord().fullscreen ? 1 : 0);
}
GRAPHICS_BUILTIN(WindowEnableBorderlessFullscreen) {
  // Only the flag in the record changes here; no window call follows, unlike in
  // WindowSetFullscreen.
  Graphics::Get()->WindowRecord().borderless = script::ArgumentToBool(p_args, 0);
}
GRAPHICS_BUILTIN(WindowGetBorderlessFullscreen) {
  SetReal(r_result, Graphics::Get()->WindowRecord().borderless ? 1 : 0);
}
GRAPHICS_BUILTIN(WindowSetShowBorder) {
  // The record is written first because the window call below reads the value back from it. With
  // no platform window the choice is still kept and WindowGetShowBorder answers it.
  Record().show_border = script::ArgumentToBool(p_args, 0);
  if (platform::PlatformWindow* window = Graphics::Get()->Window()) window->SetBordered(Record().show_border);
}
GRAPHICS_BUILTIN(WindowGetShowBorder) {
  SetReal(r_result, Record().show_border ? 1 : 0);
}
GRAPHICS_BUILTIN(WindowSetCaption) {
  if (GameWindow* window = Window()) window->WindowSetCaption(script::ArgumentToString(p_args, 0));
}
GRAPHICS_BUILTIN(WindowGetCaption) {
  // The slot's old value is released before the Init call puts a new string in it, so this order
  // must stay.
  script::RValueFree(&r_result);
  GameWindow* window = Window();
  // Even if the caption comes back as a temporary, it lives until the end of this full expression,
  // so the c_str() pointer holds for the whole call.
  script::RValueInitStringCopy(&r_result, window != nullptr ? window->WindowGetCaption().c_str() : "");
}
// Without a window the kind is only kept.
GRAPHICS_BUILTIN(WindowSetCursor) {
  const int32_t kind = script::ArgumentToInt32(p_args, 0);
  if (GameWindow* window = Window())
    window->WindowSetCursor(kind);
  else
    Record().cursor = kind;
}
GRAPHICS_BUILTIN(WindowGetCursor) {
  SetReal(r_result, Record().cursor);
}
GRAPHICS_BUILTIN(WindowSetColour) {
  if (GameWindow* window = Window()) window->WindowSetColour(ColourArg(p_args, 0));
}
GRAPHICS_BUILTIN(WindowGetColour) {
  // Answers 0 when there is no game window, since the colour is asked of the window and not of the
  // record.
  GameWindow* window = Window();
  SetReal(r_result, window != nullptr ? window->WindowGetColour() : 0);
}

// Values not above 0 mean no limit.
template <int32_t platform::WindowState::*Limit>
GRAPHICS_BUILTIN(WindowSetLimit) {
  // The template argument names the record field to change, so one body serves the minimum and
  // maximum of both width and height.
  platform::WindowState& record = Record();
  // Clamping gives "no limit" a single stored form: -5 and 0 are both kept as 0.
  record.*Limit = std::max(script::ArgumentToInt32(p_args, 0), 0);
  // SetSizeLimits takes all four limits together, so the three that did not change are sent again
  // from the record. Without a window the new limit is only recorded.
  if (platform::PlatformWindow* window = Graphics::Get()->Window())
    window->SetSizeLimits(record.min_width, record.min_height, record.max_width, record.max_height);
}

// ---- Position and size ------------------------------------------------------------------------

GRAPHICS_BUILTIN(WindowSetPosition) {
  if (GameWindow* window = Window())
    window->WindowSetPosition(script::ArgumentToInt32(p_args, 0), script::ArgumentToInt32(p_args, 1));
}
GRAPHICS_BUILTIN(WindowSetSize) {
  if (GameWindow* window = Window())
    window->WindowSetSize(script::ArgumentToInt32(p_args, 0), script::ArgumentToInt32(p_args, 1));
}
GRAPHICS_BUILTIN(WindowSetRectangle) {
  GameWindow* window = Window();
  // The window is tested once for both steps, so a call either sets position and size or does
  // neither.
  if (window == nullptr) return;
  window->WindowSetPosition(script::ArgumentToInt32(p_args, 0), script::ArgumentToInt32(p_args, 1));
  window->WindowSetSize(script::ArgumentToInt32(p_args, 2), script::ArgumentToInt32(p_args, 3));
}
GRAPHICS_BUILTIN(WindowCenter) {
  if (GameWindow* window = Window()) window->WindowCenter();
}
// The client area on the desktop; in fullscreen its size is the frame the display layer made
// for the monitor.
platform::WindowRect Frame() {
  Graphics& graphics = *Graphics::Get();
  platform::PlatformWindow* window = graphics.Window();
  // The fallback when there is no platform window: the recorded client size, placed at the
  // desktop's origin.
  platform::WindowRect rect{0, 0, graphics.WindowRecord().client_width,
                            graphics.WindowRecord().client_height};
  if (window != nullptr) rect = window->Frame();
  // Only the size is replaced; x and y stay as the window reported them. A frame width of 0 means
  // there is no frame size to use yet, and the window's own size stands. With a window of 1280 by
  // 720 and a frame of 1920 by 1080, fullscreen answers 1920 by 1080.
  if (graphics.WindowRecord().fullscreen && graphics.display.FrameWidth() > 0) {
    rect.width = graphics.display.FrameWidth();
    rect.height = graphics.display.FrameHeight();
  }
  return rect;
}
GRAPHICS_BUILTIN(WindowGetX) {
  SetReal(r_result, Frame().x);
}
GRAPHICS_BUILTIN(WindowGetY) {
  SetReal(r_result, Frame().y);
}
GRAPHICS_BUILTIN(WindowGetWidth) {
  SetReal(r_result, Frame().width);
}
GRAPHICS_BUILTIN(WindowGetHeight) {
  SetReal(r_result, Frame().height);
}
GRAPHICS_BUILTIN(WindowMinimise) {
  // The result is set before the window is looked up, so the script gets undefined whether or not
  // there was a window to act on.
  script::RValueSetUndefined(&r_result);
  if (platform::PlatformWindow* window = Graphics::Get()->Window()) window->Minimise();
}
GRAPHICS_BUILTIN(WindowRestore) {
  script::RValueSetUndefined(&r_result);
  if (platform::PlatformWindow* window = Graphics::Get()->Window()) window->Restore();
}

// For each of the desktop's monitors (without a window, the one fallback display): the part of
// the rectangle on it, all 0 when none, then the monitor's own rectangle.
GRAPHICS_BUILTIN(WindowGetVisibleRects) {
  platform::PlatformWindow* window = Graphics::Get()->Window();
  // A default-constructed DisplayInfo, whose initial values describe the fallback display. It is
  // read only when there is no window.
  const platform::DisplayInfo display;
  const std::vector<platform::WindowRect> monitors =
      window != nullptr
          ? window->Monitors()
          : std::vector<platform::WindowRect>{{display.x, display.y, display.width, display.height}};
  // Each monitor yields eight numbers in one flat array, so two monitors give 16 and the fallback
  // display gives 8.
  const std::vector<double> values =
      VisibleMonitorRects(monitors, script::ArgumentToReal(p_args, 0), script::ArgumentToReal(p_args, 1),
                          script::ArgumentToReal(p_args, 2), script::ArgumentToReal(p_args, 3));
  SetRealArray(r_result, values);
}

GRAPHICS_BUILTIN(WindowMouseSetLocked) {
  const bool locked = script::ArgumentToBool(p_args, 0);
  // The comparison has to come before the record is overwritten on the next line, or no change
  // would ever be seen.
  const bool changed = locked != Record().mouse_locked;
  Record().mouse_locked = locked;
  // Input is told on every call, even when the state is the same as before; only the cursor update
  // below depends on a change.
  input::SetMouseLocked(locked);
  // Sends the recorded cursor kind again, because the entry a kind shows depends on the lock
  // (CursorEntryForKind answers None while locked). The record already holds the new lock state
  // here, and the kind itself is unchanged, so unlocking can bring the same cursor back.
  if (GameWindow* window = Window(); changed && window != nullptr) window->WindowSetCursor(Record().cursor);
}

// ---- The mouse --------------------------------------------------------------------------------

// Device 0's mouse in client pixels.
const input::MouseDeviceState& Mouse() {
  return input::GetInputState().devices[0];
}

// Moves the cursor to a client point while the window has the focus.
void MoveCursor(int32_t p_x, int32_t p_y) {
  platform::PlatformWindow* window = Graphics::Get()->Window();
  // Without the focus the request is dropped, not kept for later, so a background window does not
  // pull the cursor away from another program.
  if (window != nullptr && window->HasFocus()) window->SetCursorPosition(p_x, p_y);
}

// Device 0's mouse through view p_view (-1: whichever view holds it), as input maps it.
void MouseThroughView(int32_t p_view, float* out_x, float* out_y) {
  *out_x = float(Mouse().x);
  *out_y = float(Mouse().y);
  // The outputs already hold the client pixels, so if the mapping writes nothing the caller gets
  // those.
  input::InputRunnerService().Get().WindowToRoom(p_view, *out_x, *out_y, out_x, out_y);
}

GRAPHICS_BUILTIN(WindowMouseGetX) {
  SetReal(r_result, Mouse().x);
}
GRAPHICS_BUILTIN(WindowMouseGetY) {
  SetReal(r_result, Mouse().y);
}
GRAPHICS_BUILTIN(WindowMouseSet) {
  MoveCursor(script::ArgumentToInt32(p_args, 0), script::ArgumentToInt32(p_args, 1));
}
GRAPHICS_BUILTIN(WindowMouseGetDeltaX) {
  SetReal(r_result, input::MouseDeltaX());
}
GRAPHICS_BUILTIN(WindowMouseGetDeltaY) {
  SetReal(r_result, input::MouseDeltaY());
}
// The screen point of the cursor: the client area's place on the desktop plus the client point.
GRAPHICS_BUILTIN(DisplayMouseGetX) {
  SetReal(r_result, Frame().x + Mouse().x);
}
GRAPHICS_BUILTIN(DisplayMouseGetY) {
  SetReal(r_result, Frame().y + Mouse().y);
}
GRAPHICS_BUILTIN(DisplayMouseSet) {
  // Undoes the sum in DisplayMouseGetX and DisplayMouseGetY, since MoveCursor takes client pixels.
  // With the client area at (100, 50), screen point (500, 300) becomes client point (400, 250).
  // One Frame() serves both axes.
  const platform::WindowRect frame = Frame();
  MoveCursor(script::ArgumentToInt32(p_args, 0) - frame.x, script::ArgumentToInt32(p_args, 1) - frame.y);
}
template <bool kY>
GRAPHICS_BUILTIN(WindowViewMouseGet) {
  // The mapping produces both axes at once; kY then picks the one this instance answers.
  float x = 0, y = 0;
  MouseThroughView(script::ArgumentToInt32(p_args, 0), &x, &y);
  // Rounds toward zero, not down: 3.7 gives 3 and -3.7 gives -3, where floor would give -4.
  SetReal(r_result, std::trunc(kY ? y : x));
}
template <bool kY>
GRAPHICS_BUILTIN(WindowViewsMouseGet) {
  float x = 0, y = 0;
  // No argument is read here: -1 leaves the choice of view to the mapping.
  MouseThroughView(-1, &x, &y);
  SetReal(r_result, std::trunc(kY ? y : x));
}
GRAPHICS_BUILTIN(WindowMouseGetLocked) {
  // Answers a real bool, unlike WindowGetFullscreen and its kind, which answer the numbers 1 and
  // 0. As in WindowGetCaption, the old value is freed before the Init call.
  script::RValueFree(&r_result);
  script::RValueInitBool(&r_result, Record().mouse_locked);
}

// Ties each script name to its function. Alternative spellings (colour and color, minimise and
// minimize) share one function, so a change reaches both. For the templates, false is the x axis
// and true is the y axis. The number is 1 for display_reset although that function also reads a
// second argument when it is given.
constexpr BuiltinRow kWindowRows[] = {
    {"display_get_width", 0, DisplayGetWidth},
    {"display_get_height", 0, DisplayGetHeight},
    {"display_get_frequency", 0, DisplayGetFrequency},
    {"display_get_orientation", 0, DisplayGetOrientation},
    {"display_reset", 1, DisplayReset},
    {"display_set_timing_method", 1, DisplaySetTimingMethod},
    {"display_get_timing_method", 0, DisplayGetTimingMethod},
    {"display_set_sleep_margin", 1, DisplaySetSleepMargin},
    {"display_get_sleep_margin", 0, DisplayGetSleepMargin},
    {"display_mouse_get_x", 0, DisplayMouseGetX},
    {"display_mouse_get_y", 0, DisplayMouseGetY},
    {"display_mouse_set", 2, DisplayMouseSet},
    {"display_set_ui_visibility", 1, AnswerZero},
    {"display_set_windows_alternate_sync", 1, AnswerZero},
    {"window_set_fullscreen", 1, WindowSetFullscreen},
    {"window_get_fullscreen", 0, WindowGetFullscreen},
    {"window_enable_borderless_fullscreen", 1, WindowEnableBorderlessFullscreen},
    {"window_get_borderless_fullscreen", 0, WindowGetBorderlessFullscreen},
    {"window_set_showborder", 1, WindowSetShowBorder},
    {"window_get_showborder", 0, WindowGetShowBorder},
    {"window_set_caption", 1, WindowSetCaption},
    {"window_get_caption", 0, WindowGetCaption},
    {"window_set_cursor", 1, WindowSetCursor},
    {"window_get_cursor", 0, WindowGetCursor},
    {"window_set_colour", 1, WindowSetColour},
    {"window_set_color", 1, WindowSetColour},
    {"window_get_colour", 0, WindowGetColour},
    {"window_get_color", 0, WindowGetColour},
    {"window_set_min_width", 1, WindowSetLimit<&platform::WindowState::min_width>},
    {"window_set_max_width", 1, WindowSetLimit<&platform::WindowState::max_width>},
    {"window_set_min_height", 1, WindowSetLimit<&platform::WindowState::min_height>},
    {"window_set_max_height", 1, WindowSetLimit<&platform::WindowState::max_height>},
    {"window_set_position", 2, WindowSetPosition},
    {"window_set_size", 2, WindowSetSize},
    {"window_set_rectangle", 4, WindowSetRectangle},
    {"window_center", 0, WindowCenter},
    {"window_get_x", 0, WindowGetX},
    {"window_get_y", 0, WindowGetY},
    {"window_get_width", 0, WindowGetWidth},
    {"window_get_height", 0, WindowGetHeight},
    {"window_get_visible_rects", 4, WindowGetVisibleRects},
    {"window_minimise", 0, WindowMinimise},
    {"window_minimize", 0, WindowMinimise},
    {"window_restore", 0, WindowRestore},
    {"window_get_visible", 0, AnswerOne},
    {"window_get_showicons", 0, AnswerZero},
    {"window_get_sizeable", 0, AnswerZero},
    {"window_get_stayontop", 0, AnswerZero},
    {"window_set_visible", 1, DoNothing},
    {"window_set_showicons", 1, DoNothing},
    {"window_set_sizeable", 1, DoNothing},
    {"window_set_stayontop", 1, DoNothing},
    {"window_default", 0, DoNothing},
    {"window_mouse_set_locked", 1, WindowMouseSetLocked},
    {"window_mouse_get_locked", 0, WindowMouseGetLocked},
    {"window_mouse_get_x", 0, WindowMouseGetX},
    {"window_mouse_get_y", 0, WindowMouseGetY},
    {"window_mouse_set", 2, WindowMouseSet},
    {"window_mouse_get_delta_x", 0, WindowMouseGetDeltaX},
    {"window_mouse_get_delta_y", 0, WindowMouseGetDeltaY},
    {"window_view_mouse_get_x", 1, WindowViewMouseGet<false>},
    {"window_view_mouse_get_y", 1, WindowViewMouseGet<true>},
    {"window_views_mouse_get_x", 0, WindowViewsMouseGet<false>},
    {"window_views_mouse_get_y", 0, WindowViewsMouseGet<true>},
    {"window_view_mouse_set", 3, DoNothing},
    {"window_views_mouse_set", 2, DoNothing},
};

}  // namespace

// The one function here visible outside the file; the built-ins sit in the unnamed namespace and
// are reached through the table.
void RegisterWindowBuiltins() {
  RegisterRows(kWindowRows);
}

}  // namespace graphics
