// The nine-slice struct: its accessor members read and written with and without an index, the
// tile modes as an array, the texts of its errors and warning, its dirty flag, and the built-ins
// that make, read, link and unlink it.
#include "runner/sprite/Sprite_NineSlice_Struct.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runner/graphics/Graphics.h"
#include "runner/sprite/Sprite.h"
#include "tests/support/Builtin_Call.h"

namespace sprite {
namespace {

using script::RValue;

// Drives a nine-slice struct the way a script does: built-ins make or fetch it, Get and Set go
// through the accessor found by name, and the tests then look at the C++ fields behind it. SetUp
// puts one 16 x 16 sprite in the table for the link test. Values read with Get collect in m_read
// and are freed in TearDown, before the sprites and the base fixture go, so tests must not free
// them. Raised errors and printed warnings are checked apart, the latter through Printed.
class NineSliceStructTest : public testing_support::BuiltinCallTest {
 protected:
  void SetUp() override {
    BuiltinCallTest::SetUp();
    RegisterSpriteBuiltins();
    auto made = std::make_unique<CSprite>();
    made->width = made->height = 16;
    m_sprite = SpriteAdd(std::move(made), "s_panel");
  }
  void TearDown() override {
    for (RValue& value : m_read) script::RValueFree(&value);
    Sprites_Free();
    BuiltinCallTest::TearDown();
  }
  // Reads member p_name through its accessor, with p_index (kArrayWholeValue: none).
  RValue Get(CNineSliceData* p_data, const char* p_name, int32_t p_index = script::kArrayWholeValue) {
    RValue result;
    script::RValueInitUndefined(&result);
    script::RValueReadThroughProperty(&result, p_data->FindVariableByName(p_name), p_data, p_index);
    // The list and the caller share one value; TearDown frees it through the list, so a caller
    // that freed it too would free it twice.
    m_read.push_back(result);
    return result;
  }
  void Set(CNineSliceData* p_data, const char* p_name, const RValue& p_value,
           int32_t p_index = script::kArrayWholeValue) {
    script::RValueStoreThroughProperty(p_data->FindVariableByName(p_name), &p_value, p_data, p_index);
  }
  std::vector<double> Modes(CNineSliceData* p_data) { return Contents(Get(p_data, "tilemode")); }
  // Googletest allows one stdout capture at a time, so p_work must not call Printed itself.
  template <typename Work>
  static std::string Printed(Work&& p_work) {
    ::testing::internal::CaptureStdout();
    p_work();
    return ::testing::internal::GetCapturedStdout();
  }
  CNineSliceData* Made() { return NineSliceOfValue(Call("sprite_nineslice_create")); }

  int32_t m_sprite = -1;
  std::vector<RValue> m_read;
  graphics::GraphicsSystem m_graphics;  // the sprite built-ins install their font services in it
  sprite::SpriteSystem m_sprites;       // an empty table for each test
};

TEST_F(NineSliceStructTest, BordersAndEnabledReadAndWriteThroughTheirAccessors) {
  CNineSliceData* data = Made();
  ASSERT_NE(data, nullptr);
  EXPECT_STREQ(data->ClassName(), "NineSlice");
  // Cleared by hand before the write, so that a true flag afterwards comes from the write itself.
  data->dirty = false;
  // The fraction is cut off, not rounded: 7.9 is stored as 7.
  Set(data, "left", Num(7.9));
  EXPECT_EQ(Real(Get(data, "left")), 7);
  EXPECT_TRUE(data->dirty);
  data->dirty = false;
  Set(data, "left", Num(7));
  EXPECT_TRUE(data->dirty) << "even the same value marks the cache";
  data->dirty = false;
  Set(data, "enabled", Num(1));
  EXPECT_EQ(Real(Get(data, "enabled")), 1);
  EXPECT_FALSE(data->dirty) << "enabling keeps the cache";
  // Index 0 still counts as an index on a plain number; leaving it out means kArrayWholeValue.
  EXPECT_EQ(Raised([&] { Get(data, "left", 0); }), "trying to index a property which is not an array");
  EXPECT_EQ(Raised([&] { Set(data, "bottom", Num(3), 0); }),
            "trying to index a property which is not an array");
  // The refused write of 3 left the border at 0.
  EXPECT_EQ(Real(Get(data, "bottom")), 0);
}

TEST_F(NineSliceStructTest, TileModesAsAnArrayAndByElement) {
  CNineSliceData* data = Made();
  // Five modes are kept, so the sixth item, 9, is dropped without an error.
  Set(data, "tilemode", Numbers({1, 2, 3, 4, 0, 9}));
  EXPECT_EQ(Modes(data), (std::vector<double>{1, 2, 3, 4, 0}));
  EXPECT_EQ(Printed([&] {
              // A bad mode in a whole array costs just its own element: 7 becomes 0 and the
              // leading 1 stays.
              Set(data, "tilemode", Numbers({1, 7, 0, 0, 0}));
            }),
            "Invalid mode (7) passed to tilemode property in nineslice, defaulting to stretch mode\n");
  EXPECT_EQ(Modes(data), (std::vector<double>{1, 0, 0, 0, 0}));
  Set(data, "tilemode", Num(7), 1);
  EXPECT_EQ(Real(Get(data, "tilemode", 1)), 7) << "one element is stored unchecked";
  // Element 1 still holds the 7 from the write above, which shows that nothing was replaced or
  // checked again.
  Set(data, "tilemode", Num(3));
  EXPECT_EQ(Modes(data), (std::vector<double>{1, 7, 0, 0, 0})) << "a number is ignored";
  EXPECT_EQ(Raised([&] { Get(data, "tilemode", 5); }),
            "trying to access index 5 from an array with 5 elements");
  // -1 is reported as a bad index, so kArrayWholeValue has to be a different number.
  EXPECT_EQ(Raised([&] { Get(data, "tilemode", -1); }),
            "trying to access index -1 from an array with 5 elements");
  EXPECT_EQ(Raised([&] {
              // Too few items raise an error, whereas the six items above were accepted.
              Set(data, "tilemode", Numbers({1, 2}));
            }),
            "Array passed to tilemode property is too small - should have 5 elements");
}

TEST_F(NineSliceStructTest, SpritesLinkReadAndUnlinkTheirStruct) {
  CSprite* sprite = FindSpriteByIndex(m_sprite);
  // Set before the first sprite_get_nineslice, because that call builds the struct from these
  // settings.
  sprite->nine_slice.left = 4;
  CNineSliceData* data = NineSliceOfValue(Call("sprite_get_nineslice", {Num(m_sprite)}));
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(Real(Get(data, "left")), 4) << "made from the sprite's settings";
  // Equal pointers matter here: a fresh copy for each call would take script writes that the
  // sprite never sees.
  EXPECT_EQ(NineSliceOfValue(Call("sprite_get_nineslice", {Num(m_sprite)})), data) << "the same struct again";
  Set(data, "right", Num(5));
  Set(data, "enabled", Num(1));
  EXPECT_EQ(sprite->NineSlice().right, 5) << "the sprite draws with its struct";
  EXPECT_TRUE(sprite->NineSlice().enabled);

  CNineSliceData* other = Made();
  Call("sprite_set_nineslice", {Num(m_sprite), Call("sprite_nineslice_create")});
  EXPECT_NE(sprite->NineSliceData(), data);
  // -1 is the value that unlinks; the string below is neither that nor a struct and gets a printed
  // warning.
  Call("sprite_set_nineslice", {Num(m_sprite), Num(-1)});
  EXPECT_EQ(sprite->NineSliceData(), nullptr);
  EXPECT_EQ(Printed([&] {
              Call("sprite_set_nineslice", {Num(m_sprite), Str("x")});
            }),
            "Invalid second argument passed to sprite_set_nineslice() - should be a nineslice object\n");
  // An unknown sprite id is printed, while a wrong argument count is raised, hence Printed here
  // and Raised below.
  EXPECT_EQ(Printed([&] { Call("sprite_get_nineslice", {Num(99)}); }), "Sprite id 99 not found\n");
  EXPECT_EQ(Raised([&] {
              Call("sprite_get_nineslice", {Num(m_sprite), Num(1)});
            }),
            "Invalid number of arguments to sprite_get_nineslice() - should be 1 argument");
  EXPECT_NE(other, nullptr);
}

}  // namespace
}  // namespace sprite
