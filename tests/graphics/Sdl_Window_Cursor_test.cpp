// The cursor the window built-ins leave shown, read back from SDL and from the window's record of
// its cursor table entry: the kinds that show none, kinds that are no cursor, the mouse lock and
// the game's option that shows the cursor.
#include <SDL.h>
#include <gtest/gtest.h>

#include "runner/input/Input.h"
#include "tests/graphics/Graphics_Builtin_Fixture.h"

namespace graphics_test {
namespace {

class CursorTest : public GraphicsBuiltinTest {
 protected:
  static bool CursorShown() { return SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE; }
  platform::CursorEntry Entry() const { return G().WindowRecord().cursor_entry; }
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

// Each row starts from the arrow (kind 0), or from the kind it names, and sets one kind: the entry
// the window shows then. A kind that is no cursor keeps the hand it starts from.
TEST_F(CursorTest, EachKindShowsItsEntryOfTheTable) {
  using platform::CursorEntry;
  const struct {
    double kind;
    CursorEntry entry;
    double start = 0;
  } cases[] = {
      {-3, CursorEntry::Cross},    {-4, CursorEntry::IBeam},    {-6, CursorEntry::SizeNeSw},
      {-7, CursorEntry::SizeNS},   {-8, CursorEntry::SizeNwSe}, {-9, CursorEntry::SizeWE},
      {-10, CursorEntry::UpArrow}, {-11, CursorEntry::Wait},    {-12, CursorEntry::Hand},
      {-21, CursorEntry::Hand},    {-16, CursorEntry::No},      {-19, CursorEntry::AppStarting},
      {-22, CursorEntry::SizeAll}, {-5, CursorEntry::None},     {-20, CursorEntry::Hand, -12},
  };
  for (const auto& c : cases) {
    Call("window_set_cursor", {Num(c.start)});
    Call("window_set_cursor", {Num(c.kind)});
    EXPECT_EQ(Entry(), c.entry) << c.start << " then " << c.kind;
  }
  Call("window_set_cursor", {Num(-12)});
  Call("window_mouse_set_locked", {Num(1)});
  EXPECT_EQ(Entry(), CursorEntry::None);
  Call("window_mouse_set_locked", {Num(0)});
  EXPECT_EQ(Entry(), CursorEntry::Hand) << "the unlock brings the kind's entry back";
  input::IOShutdown();
}

// A game whose options hide the cursor keeps each kind given but never changes the cursor.
TEST_F(CursorTest, TheGamesOptionKeepsTheCursorAsItIs) {
  Call("window_set_cursor", {Num(0)});
  ASSERT_TRUE(CursorShown());
  G().WindowRecord().show_cursor = false;
  for (double kind : {-1.0, -12.0, -5.0}) {
    Call("window_set_cursor", {Num(kind)});
    EXPECT_EQ(Real(Call("window_get_cursor")), kind);
    EXPECT_TRUE(CursorShown()) << kind;
    EXPECT_EQ(Entry(), platform::CursorEntry::Arrow) << kind;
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
