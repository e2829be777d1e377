// The cursor the window built-ins leave shown, read back from SDL: the kinds that show none,
// kinds that are no cursor, and the mouse lock.
#include <SDL.h>
#include <gtest/gtest.h>

#include "runner/input/Input.h"
#include "tests/graphics/Graphics_Builtin_Fixture.h"

namespace graphics_test {
namespace {

class CursorTest : public GraphicsBuiltinTest {
 protected:
  static bool CursorShown() { return SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE; }
  input::InputSystem m_input;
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
