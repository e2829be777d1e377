/*
 * Calls the background, sprite, text item and tile element built-ins by name and checks what they
 * store, answer and print. SetUp gives each test a layer and a four-frame sprite; a test then
 * usually creates an element through a built-in and passes the returned id to the family's setters
 * and getters. Where a built-in does not show enough, the test finds the element in m_room by the
 * same id and works on its fields directly. Printed captures console text, so one call can be
 * checked for both its answer and its message.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "runner/sequence/Sequence.h"
#include "runner/sprite/Sprite.h"
#include "runner/world/World_Host.h"
#include "tests/layer/Layer_Fixture.h"
#include "tests/sequence/Frame_Sequence_Builder.h"

namespace layer {
namespace {

using script::testing_support::Bool;
using ::testing::HasSubstr;

class ElementBuiltinsTest : public testing_support::LayerTest {
 protected:
  // The base goes first: it registers the layer built-ins, and MakeLayer already calls one of
  // them.
  void SetUp() override {
    LayerTest::SetUp();
    // The capital letter matters: tests look this layer up as "THINGS" and "things", which shows
    // that layer names match without regard to case.
    m_layer = MakeLayer(0, "Things");
    m_four_frames = AddSprite({.frames = 4});
  }
  // Takes the id out of a create call's answer. A failed create answers -1 and is reported here,
  // but EXPECT_GE does not stop the test, so the lines after it still run with the negative id.
  int32_t Made(const RValue& p_id) {
    EXPECT_GE(p_id.val, 0);
    return int32_t(p_id.val);
  }

  int32_t m_layer = -1;
  int32_t m_four_frames = -1;
};

TEST_F(ElementBuiltinsTest, BackgroundsStoreTheirFieldsAndWrapTheirFrame) {
  const int32_t bg = Made(Call("layer_background_create", {Str("THINGS"), Num(m_four_frames)}));
  EXPECT_EQ(Real(Call("layer_background_exists", {LayerRef(m_layer), Num(bg)})), 1);
  // A new background's blend has all 32 bits set and is read back unsigned, hence 4294967295 and
  // not -1.
  EXPECT_EQ(Real(Call("layer_background_get_blend", {Num(bg)})), 4294967295.0);
  EXPECT_EQ(Real(Call("layer_background_get_visible", {Num(bg)})), 1);
  Call("layer_background_blend", {Num(bg), Num(16777215)});
  Call("layer_background_alpha", {Num(bg), Num(3)});
  Call("layer_background_htiled", {Num(bg), Bool(true)});
  EXPECT_EQ(Real(Call("layer_background_get_blend", {Num(bg)})), 16777215);
  EXPECT_EQ(Real(Call("layer_background_get_alpha", {Num(bg)})), 3) << "alpha is not clamped";
  EXPECT_EQ(Real(Call("layer_background_get_htiled", {Num(bg)})), 1);

  struct IndexCase {
    double asked;
    double stored;
  };
  // With four frames the index wraps into the range from 0 up to 4: 5.5 - 4 = 1.5 keeps its
  // fraction, -1 + 4 = 3, and 2 is left as it is.
  for (const IndexCase& test : {IndexCase{5.5, 1.5}, IndexCase{-1, 3}, IndexCase{2, 2}}) {
    Call("layer_background_index", {Num(bg), Num(test.asked)});
    EXPECT_EQ(Real(Call("layer_background_get_index", {Num(bg)})), test.stored) << test.asked;
  }
  Call("layer_background_change", {Num(bg), Num(999)});
  EXPECT_EQ(Real(Call("layer_background_get_sprite", {Num(bg)})), 999) << "no test that the sprite exists";
  Call("layer_background_index", {Num(bg), Num(5.5)});
  EXPECT_EQ(Real(Call("layer_background_get_index", {Num(bg)})), 5.5) << "no frames to wrap into";

  EXPECT_EQ(Real(Call("layer_background_get_id", {LayerRef(m_layer)})), -1)
      << "created backgrounds carry no name";
  // layer_background_get_id is given just a layer and goes by the element's name, so the name is
  // set by hand here. The lower-case "things" still matches the layer's "Things".
  world::CLayerElement* named = world::CRoom::FindElementById(&m_room, bg);
  named->name = "things";
  EXPECT_EQ(Real(Call("layer_background_get_id", {LayerRef(m_layer)})), bg)
      << "a room's background is named after its layer";
}

// A getter of a missing element, or of an element of another kind, answers its fallback; a
// setter changes nothing.
TEST_F(ElementBuiltinsTest, MissingOrForeignElementsGiveTheFallbacks) {
  const int32_t sprite =
      Made(Call("layer_sprite_create", {LayerRef(m_layer), Num(1), Num(2), Num(m_four_frames)}));
  const int32_t tile = Made(Call("layer_tile_create", {LayerRef(m_layer), Num(0), Num(0), Num(m_four_frames),
                                                       Num(1), Num(2), Num(3), Num(4)}));
  struct Case {
    const char* getter;
    double fallback;
  };
  // Fallbacks have to be listed getter by getter, since they differ between families: a missing
  // background reads as visible (1), a missing tile as not visible (0). Text and region getters
  // fall back to a plain number, not to an empty string or array.
  const Case cases[] = {
      {"layer_background_get_alpha", 0},   {"layer_background_get_index", -1},
      {"layer_background_get_visible", 1}, {"layer_background_get_xscale", 1},
      {"layer_sprite_get_index", -1},      {"layer_sprite_get_x", 0},
      {"layer_sprite_get_xscale", 1},      {"layer_sprite_get_blend", 0},
      {"layer_text_get_blend", 16777215},  {"layer_text_get_alpha", 1},
      {"layer_text_get_font", 0},          {"layer_text_get_text", 0},
      {"layer_text_get_framew", -1},       {"layer_tile_get_visible", 0},
      {"layer_tile_get_xscale", 1},        {"layer_tile_get_sprite", -1},
      {"layer_tile_get_region", -1},       {"layer_tile_get_alpha", 0},
  };
  for (const Case& test : cases) {
    // Sprite getters are tried on the tile and the others on the sprite, so the first id names a
    // live element of the wrong kind, while 9999 names no element.
    const int32_t foreign = std::string(test.getter).starts_with("layer_sprite") ? tile : sprite;
    for (int32_t id : {foreign, 9999}) {
      const RValue& got = Call(test.getter, {Num(id)});
      // The kind is checked as well as the number, because layer_text_get_text and
      // layer_tile_get_region answer other kinds when their element exists.
      EXPECT_TRUE(script::IsKind(got, script::ValueKind::Real)) << test.getter;
      EXPECT_EQ(Real(got), test.fallback) << test.getter << " of " << id;
    }
  }
  Call("layer_background_alpha", {Num(sprite), Num(0.25)});
  EXPECT_EQ(Real(Call("layer_sprite_get_alpha", {Num(sprite)})), 1) << "a setter of another family leaves it";
  EXPECT_EQ(Real(Call("layer_sprite_exists", {LayerRef(m_layer), Num(tile)})), 0);
  EXPECT_EQ(Real(Call("layer_tile_exists", {Num(sprite)})), 1) << "one argument: any element of that id";
  // With a layer as first argument the element's kind counts too, so the id that answered 1 just
  // above now answers 0.
  EXPECT_EQ(Real(Call("layer_tile_exists", {LayerRef(m_layer), Num(sprite)})), 0);
  // A destroyer removes whatever element has the id.
  Call("layer_sprite_destroy", {Num(tile)});
  // The one-argument form accepts an element of any kind, so 0 means that nothing holds this id
  // any more.
  EXPECT_EQ(Real(Call("layer_tile_exists", {Num(tile)})), 0);
  EXPECT_EQ(Real(Call("layer_tile_get_xscale", {Num(tile)})), 1);
}

// Compares two sprites with four frames each, where just timed has a sequence. The plain element
// keeps the frame it is given; the sequenced one wraps it and also keeps the matching position on
// the sequence.
TEST_F(ElementBuiltinsTest, SpriteFramesFollowTheSpritesOwnSequence) {
  sequence::SequenceSystem sequences;
  const int32_t timed = AddSprite({.frames = 4});
  // The keys start at 0, 2, 4 and 6, so frame n stands at position 2n.
  sprite::FindSpriteByIndex(timed)->sequence =
      sequence::testing_support::BuildFrameSequence({{0, 2}, {2, 2}, {4, 2}, {6, 2}});
  const int32_t plain =
      Made(Call("layer_sprite_create", {LayerRef(m_layer), Num(0), Num(0), Num(m_four_frames)}));
  const int32_t sequenced =
      Made(Call("layer_sprite_create", {LayerRef(m_layer), Num(0), Num(0), Num(timed)}));
  // The cast holds because the id comes from layer_sprite_create. The element is read directly to
  // see frame_position next to image_index.
  auto* element = static_cast<world::CSpriteElement*>(world::CRoom::FindElementById(&m_room, sequenced));

  EXPECT_EQ(Real(Call("layer_sprite_index", {Num(plain), Num(7)})), 0) << "the frame setter answers 0";
  EXPECT_EQ(Real(Call("layer_sprite_get_index", {Num(plain)})), 7) << "no wrapping without a sequence";
  struct FrameCase {
    double asked;
    float index;
    float position;
  };
  // 7 wraps to 3, at position 6. 2.5 stays and lies halfway through the key that starts at 4, so
  // at 5. -1 wraps to 3, at position 6 again.
  for (const FrameCase& test : {FrameCase{7, 3, 6}, FrameCase{2.5, 2.5, 5}, FrameCase{-1, 3, 6}}) {
    Call("layer_sprite_index", {Num(sequenced), Num(test.asked)});
    EXPECT_EQ(element->image_index, test.index) << test.asked;
    EXPECT_EQ(element->frame_position, test.position) << test.asked;
  }
  // The 6 expected here is what the last case above left behind, so adding or reordering cases
  // changes this number.
  Call("layer_sprite_index", {Num(sequenced), Num(std::numeric_limits<double>::quiet_NaN())});
  EXPECT_EQ(element->frame_position, 6) << "a NaN frame names no key";
  EXPECT_EQ(Real(Call("layer_sprite_index", {Num(9999), Num(1)})), 0);
  // Detaches the sequence while sequences still exists: that local is destroyed at the end of this
  // body, before the fixture's TearDown runs.
  sprite::FindSpriteByIndex(timed)->sequence = nullptr;
}

TEST_F(ElementBuiltinsTest, TextItemsKeepTextAlignmentAndFont) {
  // No font is loaded: the creator's font is refused by the converter, which names the creator.
  double made = -1;
  // The refused font is reported but does not stop the creation. The id is therefore taken out of
  // the lambda through made, which stays -1 if the call gives none.
  EXPECT_THAT(Printed([&] {
                made = Call("layer_text_create", {Str("things"), Num(4), Num(5), Num(0), Str("Hello")}).val;
              }),
              HasSubstr("argument 4 invalid reference to (font) - requested 0 max is 0"));
  const auto text = int32_t(made);
  ASSERT_GE(text, 0);
  EXPECT_EQ(Text(Call("layer_text_get_text", {Num(text)})), "Hello");
  EXPECT_EQ(Real(Call("layer_text_get_x", {Num(text)})), 4);
  EXPECT_EQ(Real(Call("layer_text_get_blend", {Num(text)})), 16777215);
  // The getter answers a font reference, and its index is the refused 0: the item keeps the number
  // it was created with.
  const RValue& font = Call("layer_text_get_font", {Num(text)});
  EXPECT_EQ(script::RefTag(font), kRefTagFont);
  EXPECT_EQ(script::RefIndex(font), 0);

  Call("layer_text_valign", {Num(text), Num(2)});
  // 257 is 256 + 1, so its low 8 bits give 1. The vertical alignment is set beforehand so that a
  // horizontal write reaching past its own bits would show in it.
  Call("layer_text_halign", {Num(text), Num(257)});
  const RValue& halign = Call("layer_text_get_halign", {Num(text)});
  EXPECT_TRUE(script::IsKind(halign, script::ValueKind::Int32));
  EXPECT_EQ(halign.v32, 1) << "only the low 8 bits";
  EXPECT_EQ(Call("layer_text_get_valign", {Num(text)}).v32, 2) << "the other alignment stays";
  Call("layer_text_valign", {Num(text), Num(1)});
  EXPECT_EQ(Call("layer_text_get_halign", {Num(text)}).v32, 1);

  EXPECT_EQ(Real(Call("layer_text_text", {Num(text), Str("Bye")})), 0);
  EXPECT_EQ(Text(Call("layer_text_get_text", {Num(text)})), "Bye");
  EXPECT_EQ(Real(Call("layer_text_get_id", {Str("things"), Str("none")})), -1);
  EXPECT_EQ(Printed([&] {
              Call("layer_text_font", {Num(9999), Num(5)});
            }),
            "")
      << "the font is checked only for an element that exists";
  EXPECT_THAT(Printed([&] {
                Call("layer_text_font", {Num(text), Num(0)});
              }),
              HasSubstr("invalid reference to (font)"));
}

TEST_F(ElementBuiltinsTest, TilesKeepTheirRegionAndVisibility) {
  EXPECT_EQ(Printed([&] {
              // The inner check runs inside the capture, so a single call gives both the answer
              // and the text. Comparing the whole output also shows that nothing else is printed.
              EXPECT_EQ(Real(Call("layer_tile_create",
                                  {Str("none"), Num(0), Num(0), Num(0), Num(0), Num(0), Num(8), Num(8)})),
                        -1);
            }),
            "layer_tile_create() - could not find specified layer in current room\n")
      << "only a warning";
  const int32_t tile = Made(Call("layer_tile_create", {LayerRef(m_layer), Num(10), Num(20),
                                                       Num(m_four_frames), Num(1), Num(2), Num(3), Num(4)}));
  // The creator's last four arguments are the region, in the order the getter lists them. Four
  // different numbers make a swapped pair show up.
  EXPECT_EQ(Contents(Call("layer_tile_get_region", {Num(tile)})), (std::vector<double>{1, 2, 3, 4}));
  Call("layer_tile_region", {Num(tile), Num(5), Num(6), Num(7), Num(8)});
  EXPECT_EQ(Contents(Call("layer_tile_get_region", {Num(tile)})), (std::vector<double>{5, 6, 7, 8}));
  struct VisibleCase {
    double value;
    double visible;
  };
  // The value is not rounded or cut to an integer, or 0.5 would hide the tile. NaN counts as
  // visible, as it is not equal to 0.
  for (const VisibleCase& test : {VisibleCase{0.5, 1}, VisibleCase{0, 0}, VisibleCase{std::nan(""), 1}}) {
    Call("layer_tile_visible", {Num(tile), Num(test.value)});
    EXPECT_EQ(Real(Call("layer_tile_get_visible", {Num(tile)})), test.visible) << test.value;
  }
  Call("layer_tile_blend", {Num(tile), Num(-1)});
  EXPECT_EQ(Real(Call("layer_tile_get_blend", {Num(tile)})), 4294967295.0) << "colours read unsigned";
}

TEST_F(ElementBuiltinsTest, CountErrorsNameTheirMember) {
  struct Case {
    const char* name;
    int argc;
    const char* text;
  };
  // The printed name is not always the called one: layer_background_change reports
  // layer_background_sprite, layer_text_create reports layer_textitem_create, and layer_tile_alpha
  // prints its name in quotes.
  const Case cases[] = {
      {"layer_sprite_x", 1, "layer_sprite_x() - wrong number of arguments"},
      {"layer_background_change", 1, "layer_background_sprite() - wrong number of arguments"},
      {"layer_text_create", 2, "layer_textitem_create() - wrong number of arguments"},
      {"layer_tile_alpha", 1, "\"layer_tile_alpha\"() - wrong number of arguments"},
      {"layer_tile_get_region", 2, "layer_tile_get_region() - wrong number of arguments"},
      {"layer_tile_exists", 3, "layer_tile_exists() - takes one or two parameters"},
  };
  for (const Case& test : cases) {
    std::vector<RValue> args(size_t(test.argc), Num(0));
    double result = 0;
    EXPECT_THAT(Printed([&] { result = CallWith(nullptr, nullptr, test.name, args).val; }),
                HasSubstr(test.text));
    // layer_tile_exists answers 0 on a wrong count, the others -1. Making one side a std::string
    // compares the characters and not two pointers.
    EXPECT_EQ(result, test.name == std::string("layer_tile_exists") ? 0 : -1) << test.name;
  }
  // Here the argument count is right and the layer lookup fails, which gives a different message.
  EXPECT_THAT(Printed([&] {
                Call("layer_sprite_create", {Num(999), Num(0), Num(0), Num(0)});
              }),
              HasSubstr("layer_sprite_create() - could not find specified layer in current room\n"));
}

// The last element of a dynamic layer takes the layer with it; a layer made by a script stays.
TEST_F(ElementBuiltinsTest, DestroyingTheLastElementOfADynamicLayer) {
  // Adding by depth instead of by layer puts the element on a dynamic layer at depth 300, apart
  // from m_layer at depth 0.
  auto* element = world::TakeElement<world::CSpriteElement>();
  const int32_t sprite = world::CRoom::AddElementAtDepth(&m_room, 300, element, true, true);
  // Read before the destroy call, since afterwards the element can no longer tell its layer.
  const int32_t dynamic = int32_t(Real(Call("layer_get_element_layer", {Num(sprite)})));
  Call("layer_sprite_destroy", {Num(sprite)});
  EXPECT_EQ(world::CRoom::FindLayerById(&m_room, dynamic), nullptr);
  // m_layer is new in this test and holds just this sprite, so destroying it empties the layer,
  // and the layer must still exist.
  const int32_t made = Made(Call("layer_sprite_create", {LayerRef(m_layer), Num(0), Num(0), Num(0)}));
  Call("layer_sprite_destroy", {Num(made)});
  EXPECT_EQ(Real(Call("layer_exists", {LayerRef(m_layer)})), 1);
}

}  // namespace
}  // namespace layer
