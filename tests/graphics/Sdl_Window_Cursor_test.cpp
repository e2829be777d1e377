// The cursor the window built-ins leave shown, read back from SDL and from a window that keeps the
// cursor table entries it is asked to show: the kinds that show none, kinds that are no cursor,
// the mouse lock and the game's option that shows the cursor.
#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "runner/host/Host.h"
#include "runner/input/Input.h"
#include "tests/graphics/Graphics_Builtin_Fixture.h"

namespace graphics_test {
namespace {

using platform::CursorEntry;

// Keeps each cursor entry it is asked to show; its size and place are those of the window it
// stands beside, and everything else does nothing.
class CursorRecorder final : public platform::PlatformWindow {
 public:
  explicit CursorRecorder(platform::PlatformWindow& p_window) : m_window(p_window) {}
  void SetCursor(CursorEntry p_entry) override { shown.push_back(p_entry); }
  std::vector<CursorEntry> shown;

  bool Init(const platform::WindowDesc&) override { return true; }
  void Shutdown() override {}
  int32_t ClientWidth() const override { return m_window.ClientWidth(); }
  int32_t ClientHeight() const override { return m_window.ClientHeight(); }
  void SetClientSize(int32_t, int32_t) override {}
  platform::WindowRect Frame() const override { return m_window.Frame(); }
  void SetPosition(int32_t, int32_t) override {}
  void SetCaption(std::string_view) override {}
  void SetBordered(bool) override {}
  void SetFullscreen(bool, bool) override {}
  void Show() override {}
  void BringToFront() override {}
  bool HasFocus() const override { return true; }
  bool PollEvent(platform::WindowEvent*) override { return false; }

 protected:
  platform::DisplayInfo DesktopDisplay() const override { return m_window.Display(); }

 private:
  platform::PlatformWindow& m_window;
};

class CursorTest : public GraphicsBuiltinTest {
 protected:
  static bool CursorShown() { return SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE; }
  // The window built-ins then show their cursors on the recorder.
  CursorRecorder& RecordCursors() {
    m_recorder = std::make_unique<CursorRecorder>(*renderer->window);
    G().game_window = std::make_unique<graphics::GameWindow>(G(), *m_recorder);
    return *m_recorder;
  }
  host::HostSystem m_host;  // the game's options, which say whether kinds change the cursor
  input::InputSystem m_input;
  std::unique_ptr<CursorRecorder> m_recorder;  // outlives the renderer's game window
};

// Each row starts from a shown cursor (kind 0) or a hidden one (kind -1) and sets one kind.
TEST_F(CursorTest, EachKindShowsOrHidesOrLeavesTheCursor) {
  const struct {
    double start;
    double kind;
    bool shown;
  } cases[] = {
      {0, -1, false},  {0, -5, false},   {-1, 0, true},  {-1, -3, true}, {-1, -21, true},
      {-1, -22, true}, {-1, -20, false}, {0, -20, true}, {-1, 7, false}, {0, -23, true},
  };
  for (const auto& c : cases) {
    Call("window_set_cursor", {Num(c.start)});
    Call("window_set_cursor", {Num(c.kind)});
    EXPECT_EQ(CursorShown(), c.shown) << c.start << " then " << c.kind;
    EXPECT_EQ(Real(Call("window_get_cursor")), c.kind);
  }
}

// Each row sets one kind: the entries the window is asked to show then (none for a kind that is
// no cursor).
TEST_F(CursorTest, EachKindShowsItsEntryOfTheTable) {
  CursorRecorder& window = RecordCursors();
  const struct {
    double kind;
    std::vector<CursorEntry> shown;
  } cases[] = {
      {-3, {CursorEntry::Cross}},
      {-4, {CursorEntry::IBeam}},
      {-6, {CursorEntry::SizeNeSw}},
      {-7, {CursorEntry::SizeNS}},
      {-8, {CursorEntry::SizeNwSe}},
      {-9, {CursorEntry::SizeWE}},
      {-10, {CursorEntry::UpArrow}},
      {-11, {CursorEntry::Wait}},
      {-12, {CursorEntry::Hand}},
      {-21, {CursorEntry::Hand}},
      {-16, {CursorEntry::No}},
      {-19, {CursorEntry::AppStarting}},
      {-22, {CursorEntry::SizeAll}},
      {-5, {CursorEntry::None}},
      {0, {CursorEntry::Arrow}},
      {-20, {}},
      {7, {}},
  };
  for (const auto& c : cases) {
    window.shown.clear();
    Call("window_set_cursor", {Num(c.kind)});
    EXPECT_EQ(window.shown, c.shown) << c.kind;
  }
  Call("window_set_cursor", {Num(-12)});
  window.shown.clear();
  Call("window_mouse_set_locked", {Num(1)});
  EXPECT_EQ(window.shown, std::vector<CursorEntry>{CursorEntry::None});
  Call("window_mouse_set_locked", {Num(0)});
  EXPECT_EQ(window.shown, (std::vector<CursorEntry>{CursorEntry::None, CursorEntry::Hand}))
      << "the unlock brings the kind's entry back";
  input::IOShutdown();
}

// A game whose options hide the cursor keeps each kind given but never changes the cursor.
TEST_F(CursorTest, TheGamesOptionKeepsTheCursorAsItIs) {
  CursorRecorder& window = RecordCursors();
  host::GetGameOptions().show_cursor = false;
  for (double kind : {0.0, -1.0, -12.0, -5.0}) {
    Call("window_set_cursor", {Num(kind)});
    EXPECT_EQ(Real(Call("window_get_cursor")), kind);
  }
  EXPECT_TRUE(window.shown.empty()) << window.shown.size() << " entries shown";
}

TEST_F(CursorTest, TheLockHidesEveryKindAndTheUnlockBringsItBack) {
  Call("window_set_cursor", {Num(-4)});
  ASSERT_TRUE(CursorShown());
  Call("window_mouse_set_locked", {Num(1)});
  EXPECT_FALSE(CursorShown());
  Call("window_set_cursor", {Num(0)});
  EXPECT_FALSE(CursorShown()) << "no cursor while locked";
  Call("window_mouse_set_locked", {Num(0)});
  EXPECT_TRUE(CursorShown());
  input::IOShutdown();
}

}  // namespace
}  // namespace graphics_test
