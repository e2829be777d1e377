// The sequence element family: elements made on a layer of the current room with their playing
// instance, head, direction and playback through the element, and the fallbacks and warnings of
// ids that name no sequence element.
#include <gtest/gtest.h>

#include "runner/sequence/Sequence.h"
#include "runner/world/World_Host.h"
#include "tests/layer/Layer_Fixture.h"

namespace layer {
namespace {

// Drives the layer_sequence built-ins by name on a layer of the test's room, then reads the
// element and its playing instance directly, so that both the answer of a call and the state
// behind it are checked. Set-up makes the layer and a sequence of length 30; Create puts that
// sequence on the layer and gives back the element id. From the id, Element finds the element in
// the room, and Instance goes on through its instance_index to the sequence system. An id has to
// come from Create before either lookup is of use, and Instance has to be called before the
// element is destroyed.
class SequenceElementsTest : public testing_support::LayerTest {
 protected:
  void SetUp() override {
    LayerTest::SetUp();
    m_layer = MakeLayer(0, "Things");
    m_sequence = sequence::Sequences().CreateSequence();
    // The head tests rest on this length: position 99 is clamped to 30, and a backwards restart
    // lands on 29.
    m_sequence->length = 30;
  }
  int32_t Create() {
    script::RValue sequence;
    script::RValueInitObject(&sequence, m_sequence);
    const RValue& made = Call("layer_sequence_create", {LayerRef(m_layer), Num(4), Num(5), sequence});
    // The function returns a value, so a fatal assertion cannot be used here; a failed creation is
    // reported and its negative id still goes to the caller.
    EXPECT_GE(made.val, 0);
    return int32_t(made.val);
  }
  world::CSequenceElement* Element(int32_t p_id) {
    // The cast does not check the kind of element, so pass only ids of sequence elements.
    return static_cast<world::CSequenceElement*>(world::CRoom::FindElementById(&m_room, p_id));
  }
  sequence::CSequenceInstance* Instance(int32_t p_id) {
    return sequence::Sequences().GetSequenceInstance(Element(p_id)->instance_index);
  }

  sequence::SequenceSystem m_sequences;
  int32_t m_layer = -1;
  sequence::CSequence* m_sequence = nullptr;
};

TEST_F(SequenceElementsTest, TheHeadIsClampedAndMarksTheElementOnce) {
  const int32_t id = Create();
  ASSERT_NE(Instance(id), nullptr) << "made with its instance in the current room";
  EXPECT_EQ(Real(Call("layer_sequence_get_x", {Num(id)})), 4);
  EXPECT_EQ(Call("layer_sequence_get_sequence", {Num(id)}).pObj, m_sequence);
  Call("layer_sequence_headpos", {Num(id), Num(-5)});
  EXPECT_EQ(Real(Call("layer_sequence_get_headpos", {Num(id)})), 0);
  Call("layer_sequence_headpos", {Num(id), Num(99)});
  EXPECT_EQ(Instance(id)->headPosition, 30.0f);
  EXPECT_EQ(Instance(id)->lastHeadPosition, 30.0f);
  // The marks left by the calls above are wiped, so that the check after the repeated call sees
  // only what that call marks.
  Element(id)->changed = 0;
  Call("layer_sequence_headpos", {Num(id), Num(99)});
  EXPECT_EQ(Element(id)->changed, 0u) << "the same position again marks nothing";
  Call("layer_sequence_angle", {Num(id), Num(45)});
  // The whole word is compared, not one bit: starting from 0, the angle call must set bit 8 (256)
  // and no other.
  EXPECT_EQ(Element(id)->changed, uint64_t{1} << 8);
}

TEST_F(SequenceElementsTest, DirectionPlayAndPause) {
  const int32_t id = Create();
  Call("layer_sequence_headdir", {Num(id), Num(0)});
  EXPECT_EQ(Instance(id)->headDirection, 1.0f);
  // Only the sign counts: 0 was taken as forwards (1), and -0.1 becomes a full -1.
  Call("layer_sequence_headdir", {Num(id), Num(-0.1)});
  EXPECT_EQ(Real(Call("layer_sequence_get_headdir", {Num(id)})), -1);
  Call("layer_sequence_pause", {Num(id)});
  EXPECT_EQ(Real(Call("layer_sequence_is_paused", {Num(id)})), 1);
  // The flag is set by hand instead of playing to the end. With the direction still -1, play then
  // has to move the head to 30 - 1 = 29 and clear both the finished and the paused state.
  Instance(id)->finished = true;
  Call("layer_sequence_play", {Num(id)});
  EXPECT_EQ(Instance(id)->headPosition, 29.0f)
      << "a finished instance playing backwards restarts at length - 1";
  EXPECT_EQ(Real(Call("layer_sequence_is_finished", {Num(id)})), 0);
  EXPECT_EQ(Real(Call("layer_sequence_is_paused", {Num(id)})), 0);
}

// The sequence, the fourth argument, may come as its index or as a reference; the layer before
// it is no sequence.
TEST_F(SequenceElementsTest, TheSequenceIsReadFromTheFourthArgument) {
  // A second sequence with another index shows that the argument is really read; with one
  // sequence, a fixed answer would pass too.
  sequence::CSequence* other = sequence::Sequences().CreateSequence();
  ASSERT_NE(other->index, m_sequence->index);
  for (sequence::CSequence* wanted : {m_sequence, other}) {
    const RValue given[] = {
        Num(wanted->index),
        script::testing_support::Ref(script::AssetTag(script::AssetKind::Sequence), wanted->index)};
    for (const RValue& argument : given) {
      const double made = Call("layer_sequence_create", {LayerRef(m_layer), Num(1), Num(2), argument}).val;
      ASSERT_GE(made, 0) << "sequence " << wanted->index;
      EXPECT_EQ(Call("layer_sequence_get_sequence", {Num(made)}).pObj, wanted)
          << "sequence " << wanted->index;
    }
  }
}

TEST_F(SequenceElementsTest, MissingElementsAnswerTheirFallbacks) {
  EXPECT_EQ(Real(Call("layer_sequence_get_headdir", {Num(12345)})), 1);
  EXPECT_EQ(Real(Call("layer_sequence_get_x", {Num(12345)})), -1);
  script::RValue undefined;
  script::RValueInitUndefined(&undefined);
  EXPECT_EQ(Real(Call("layer_sequence_exists", {LayerRef(m_layer), undefined})), 0);
  const int32_t sprite =
      int32_t(Call("layer_sprite_create", {LayerRef(m_layer), Num(0), Num(0), Num(0)}).val);
  // This id does name an element, but one of another kind, so the setter answers -1 just as the
  // getter does for an unknown id.
  EXPECT_EQ(Real(Call("layer_sequence_x", {Num(sprite), Num(3)})), -1);
  const int32_t id = Create();
  EXPECT_EQ(Real(Call("layer_sequence_exists", {LayerRef(m_layer), Num(id)})), 1);
  // The index is copied first, because the element that holds it is gone after the destroy call.
  const int32_t instance = Element(id)->instance_index;
  Call("layer_sequence_destroy", {Num(id)});
  EXPECT_EQ(sequence::Sequences().GetSequenceInstance(instance), nullptr)
      << "the instance goes with its element";
  EXPECT_EQ(Real(Call("layer_sequence_exists", {LayerRef(m_layer), Num(id)})), 0);
}

}  // namespace
}  // namespace layer
