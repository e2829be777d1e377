// Track evaluation and parameter tracks: the node list, local matrices and the combination with
// the parent node, initial-only parameters, baking and reading a channel table (real and colour),
// integration, the kinds that names select, and the frames of a sprite-frames track.
#include "runner/sequence/Sequence_Eval.h"

#include <gtest/gtest.h>

#include "tests/sequence/Sequence_Test_World.h"

namespace sequence {
namespace {

using testing_support::PlaybackTest;

struct ParamKeySpec {
  float frame, length;
  std::vector<double> values;  // one per channel (a colour track: one colour word)
  bool stretch = false;
};

class EvalTest : public PlaybackTest {
 protected:
  // A parameter track of p_type driving p_kind, with keys of one value per channel.
  CSequenceBaseTrack* Param(TrackType p_type, ParamKind p_kind, std::initializer_list<ParamKeySpec> p_keys,
                            int32_t p_interpolation = 0) {
    CSequenceBaseTrack* track = CreateTrack(p_type);
    track->subType = int32_t(p_kind);
    track->interpolation = p_interpolation;
    for (const ParamKeySpec& spec : p_keys) {
      ChannelMap* channels = NewChannelMap();
      // The position in values is the channel number, stored in the key and used as its place in
      // the map; the two must agree.
      for (size_t c = 0; c < spec.values.size(); ++c) {
        CTrackKeyBase* key = CreateKey(p_type);
        key->channel = int32_t(c);
        // Every type other than Colour is treated as a real key here, so this helper suits only
        // those two track types.
        if (p_type == TrackType::Colour)
          static_cast<CColorTrackKey*>(key)->colour = uint32_t(spec.values[c]);
        else
          static_cast<CRealTrackKey*>(key)->value = float(spec.values[c]);
        channels->Insert(int32_t(c), key);
      }
      EXPECT_TRUE(
          track->GetKeyframeStore()->AddKeyframe(spec.frame, spec.length, spec.stretch, false, channels));
    }
    return track;
  }
  // Reads one channel and expects a value to exist. The start value of -999 makes a read that
  // wrote nothing stand out in the failure text. The length matters for keys that run to the
  // sequence's end.
  float Value(CSequenceBaseTrack* p_track, float p_position, int32_t p_channel = 0, float p_length = 30) {
    float value = -999;
    EXPECT_TRUE(EvaluateValue(p_track, p_channel, p_position, p_length, &value)) << p_position;
    return value;
  }
  // Evaluates the sequence once at p_head and returns the instance.
  CSequenceInstance* EvaluateAt(CSequence* p_sequence, float p_head) {
    // Pausing keeps the head at p_head during the step. The newest element is the one stepped, so
    // the helper can be called more than once in a test.
    CSequenceInstance* instance = Play(p_sequence, p_head);
    instance->Pause();
    Step(1, m_world.elements.size() - 1);
    return instance;
  }
};

TEST_F(EvalTest, OneNodePerEnabledNonParameterTrackInListOrder) {
  CSequence* sequence = NewSequence(30);
  CSequenceBaseTrack* second_group = CreateTrack(TrackType::Group);
  CSequenceBaseTrack* first_group = CreateTrack(TrackType::Group);
  CSequenceBaseTrack* disabled = CreateTrack(TrackType::Graphic);
  disabled->SetTag(TagKind::Disable, true);
  // Each track goes to the head, so the list ends up reversed: real, disabled, first_group,
  // second_group. The first two get no node and leave no gap in the chain.
  for (CSequenceBaseTrack* track : {second_group, first_group, disabled, CreateTrack(TrackType::Real)})
    sequence->AddTrackAtHead(track);
  CSequenceInstance* instance = EvaluateAt(sequence, 0);
  TrackEvalNode* node = instance->activeTracks;
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->track, first_group);
  ASSERT_NE(node->nextNode, nullptr);
  EXPECT_EQ(node->nextNode->track, second_group);
  EXPECT_EQ(node->nextNode->nextNode, nullptr);
  EXPECT_STREQ(node->ClassName(), "SequenceEvalNode");
}

TEST_F(EvalTest, MatricesAndTheParentCombination) {
  CSequence* sequence = NewSequence(30);
  CSequenceBaseTrack* parent = CreateTrack(TrackType::Group);
  parent->AddSubTrackAtHead(Param(TrackType::Real, ParamKind::Position, {{0, 30, {10, 20}}}));
  parent->AddSubTrackAtHead(Param(TrackType::Real, ParamKind::Rotation, {{0, 30, {90}}}));
  parent->AddSubTrackAtHead(Param(TrackType::Real, ParamKind::Origin, {{0, 30, {5, 5}}}));
  parent->AddSubTrackAtHead(Param(TrackType::Real, ParamKind::ImageIndex, {{0, 30, {2}}}));
  // Alpha 255, blue 128, green 128, red 128: a half colour multiply.
  parent->AddSubTrackAtHead(
      Param(TrackType::Colour, ParamKind::ColourMultiply, {{0, 30, {double(0xFF808080u)}}}));
  CSequenceBaseTrack* child = CreateTrack(TrackType::Group);
  // Alpha, blue and green are 255 and red is 128, so under the half-colour parent red becomes 0.5
  // x 0.5 = 0.25 while green stays at 0.5.
  child->AddSubTrackAtHead(
      Param(TrackType::Colour, ParamKind::ColourMultiply, {{0, 30, {double(0xFFFFFF80u)}}}));
  child->AddSubTrackAtHead(Param(TrackType::Real, ParamKind::ImageIndex, {{0, 30, {3}}}));
  CSequenceBaseTrack* plain = CreateTrack(TrackType::Group);
  parent->AddSubTrackAtHead(plain);
  // Added after plain, so child comes first in the list and its node is the parent's
  // firstChildNode.
  parent->AddSubTrackAtHead(child);
  sequence->AddTrackAtHead(parent);

  TrackEvalNode* node = EvaluateAt(sequence, 0)->activeTracks;
  Matrix44 expected = Matrix44::Identity();
  // Position 10, 20, angle 90 and origin 5, 5 come from the tracks; the scale of 1, 1 is the
  // default, as the parent has no scale track.
  BuildLocalMatrix(&expected, 10, 20, 1, 1, 90, 5, 5);
  EXPECT_EQ(node->matrix, expected);
  TrackEvalNode* own = node->firstChildNode;
  TrackEvalNode* inherited = own->nextNode;
  ASSERT_EQ(inherited->track, plain);
  EXPECT_EQ(inherited->matrix, Matrix44::Translation(5, 5)) << "the parent's origin is put back";
  EXPECT_NEAR(inherited->colourMultiply[0], 0.5, 0.01);
  // Colour channels run red, green, blue, alpha in the node, and the parent's alpha of 255 becomes
  // exactly 1.
  EXPECT_EQ(inherited->colourMultiply[3], 1.0f);
  EXPECT_NEAR(own->colourMultiply[0], 0.25, 0.01);  // multiplied by the parent's
  EXPECT_NEAR(own->colourMultiply[1], 0.5, 0.01);
  // The child's own 3 plus the parent's 2.
  EXPECT_EQ(own->imageIndex, 5.0f);  // image indices add
  // With this trait on the parent, its origin is no longer added to the children, so the child
  // without parameters ends with an identity matrix.
  parent->traits = 1;
  node->lastPosition = -1;
  // A second instance has nodes of its own, so the result is read from it and not from node.
  CSequenceInstance* again = EvaluateAt(sequence, 0);
  EXPECT_EQ(again->activeTracks->firstChildNode->nextNode->matrix, Matrix44::Identity());
}

TEST_F(EvalTest, TheLaterOrdinaryTrackWinsAndTheFirstInitialOnlyIsHeld) {
  CSequence* sequence = NewSequence(30);
  CSequenceBaseTrack* group = CreateTrack(TrackType::Group);
  group->AddSubTrackAtHead(Param(TrackType::Real, ParamKind::Position, {{0, 30, {1, 1}}}));
  group->AddSubTrackAtHead(Param(TrackType::Real, ParamKind::Position, {{0, 30, {2, 2}}}));
  CSequenceBaseTrack* first_scale =
      Param(TrackType::Real, ParamKind::Scale, {{0, 10, {3, 3}}, {10, 20, {4, 4}}});
  CSequenceBaseTrack* second_scale = Param(TrackType::Real, ParamKind::Scale, {{0, 30, {9, 9}}});
  // Initial-only tracks follow the opposite rule to the positions: the first one in the list sets
  // the value, and the 9 of the one after it is not applied.
  first_scale->initialOnly = second_scale->initialOnly = true;
  group->AddSubTrackAtHead(second_scale);
  group->AddSubTrackAtHead(first_scale);
  sequence->AddTrackAtHead(group);
  CSequenceInstance* instance = Play(sequence);
  Step();
  TrackEvalNode* node = instance->activeTracks;
  // The list runs from the head: the track added last is first, so the first-added position is
  // applied last and wins.
  EXPECT_EQ(node->posx, 1.0f);
  EXPECT_EQ(node->scalex, 3.0f);
  // The flag marks a value applied in this evaluation, not one that is merely held; the last check
  // finds it cleared while the scale is still 3.
  EXPECT_TRUE(node->valueFlags & ParamBit(ParamKind::Scale));
  // Inside the second key of first_scale, which would give 4 if the track were read again.
  instance->headPosition = 15;
  Step();
  EXPECT_EQ(node->scalex, 3.0f) << "held from the first evaluation";
  EXPECT_FALSE(node->valueFlags & ParamBit(ParamKind::Scale));
}

TEST_F(EvalTest, RealChannelsBakeAndRead) {
  // Before the first key, the track gives that key's value.
  EXPECT_EQ(Value(Param(TrackType::Real, ParamKind::Gain, {{10, 1, {5}}}), 0), 5.0f);
  CSequenceBaseTrack* held = Param(TrackType::Real, ParamKind::Gain, {{0, 10, {2}}, {20, 1, {6}}});
  // Frame 15 lies in the gap between the keys; without interpolation the earlier value holds until
  // the next key starts.
  EXPECT_EQ(Value(held, 15), 2.0f);
  ASSERT_EQ(held->channelSamples[0].size(), 3u);
  CSequenceBaseTrack* ramp = Param(TrackType::Real, ParamKind::Gain, {{0, 10, {2}}, {20, 1, {6}}}, 1);
  // The blend starts at the first key's end, not at its start: from 2 at frame 10 to 6 at frame
  // 20, frame 15 gives 2 + 4 x 0.5 = 4. Measured from frame 0 it would be 5.
  EXPECT_EQ(Value(ramp, 15), 4.0f);
  CSequenceBaseTrack* stretched =
      Param(TrackType::Real, ParamKind::Gain, {{0, 1, {1}, true}, {8, 1, {3}, true}});
  // The last key starts exactly at the sequence's end and must still be reached there.
  EXPECT_EQ(Value(stretched, 8, 0, 8), 3.0f);
  // A keyframe added to the store is seen at the next read.
  ChannelMap* channels = NewChannelMap();
  auto* key = new CRealTrackKey();
  key->value = 7;
  channels->Insert(0, key);
  ASSERT_TRUE(held->GetKeyframeStore()->AddKeyframe(12, 1, false, false, channels));
  // The table was baked by the read above, so this read has to rebuild it. The new key covers only
  // frames 12 to 13, and its 7 is held through the rest of the gap.
  EXPECT_EQ(Value(held, 15), 7.0f);
  float none = 0;
  // A track without keyframes reports failure instead of supplying a default.
  EXPECT_FALSE(EvaluateValue(CreateTrack(TrackType::Real), 0, 1, 30, &none));
}

TEST_F(EvalTest, ColourChannelsBakeAFrameEarlierAndPack) {
  CSequenceBaseTrack* colour =
      Param(TrackType::Colour, ParamKind::ColourMultiply,
            {{0, 1, {double(0xFF0000FFu)}, true}, {8, 1, {double(0xFF000000u)}, true}}, 1);
  float red = 0;
  // Channel 1 is red, as a fraction of 255. The first colour holds until frame 7, one frame before
  // the next key, and then fades from 1 to 0 by frame 8, so 7.5 gives 0.5.
  ASSERT_TRUE(EvaluateChannel(colour, 1, 7.5f, 8, &red));
  EXPECT_FLOAT_EQ(red, 0.5f);
  // The samples exist only once the channel has been evaluated.
  const std::vector<BakedPoint>& points = colour->channelSamples[1];
  ASSERT_EQ(points.size(), 3u);
  EXPECT_EQ(points[1].position, 7.0f);
  CSequenceBaseTrack* packed =
      Param(TrackType::Colour, ParamKind::ColourMultiply, {{0, 10, {double(0x80FF0000u)}}});
  uint32_t word = 0;
  ASSERT_TRUE(EvaluateColour(packed, 3, 30, &word));
  // Splitting the colour into channels and packing it again must return the same word, with no
  // rounding loss.
  EXPECT_EQ(word, 0x80FF0000u);
  float alpha = 0;
  ASSERT_TRUE(EvaluateChannel(packed, 0, 3, 30, &alpha));
  EXPECT_FLOAT_EQ(alpha, 128.0f / 255);
}

TEST_F(EvalTest, Integration) {
  CSequenceBaseTrack* constant = Param(TrackType::Real, ParamKind::ImageSpeed, {{0, 20, {2}}});
  CSequenceBaseTrack* ramp = Param(TrackType::Real, ParamKind::ImageSpeed, {{0, 1, {0}}, {10, 1, {10}}}, 1);
  (void)Value(constant, 0);
  (void)Value(ramp, 0);
  // The two reads above fill the channel tables before they are integrated. The constant gives (7
  // - 3) x 2 = 8. A key of length 1 adds no flat part, so the ramp equals the frame number: 10 x
  // 10 / 2 = 50 over the whole, and 2 x 5 = 10 from 4 to 6. Reversed bounds give 0, not -10.
  struct Case {
    CSequenceBaseTrack* track;
    float from, to, area;
  };
  for (const Case& c :
       {Case{constant, 3, 7, 8}, Case{ramp, 0, 10, 50}, Case{ramp, 4, 6, 10}, Case{ramp, 6, 4, 0}}) {
    // Starts at -1 so that the expected 0 has to be written by the call.
    float area = -1;
    ASSERT_TRUE(IntegrateChannel(c.track, 0, c.from, c.to, &area));
    EXPECT_FLOAT_EQ(area, c.area) << c.from << " to " << c.to;
  }
}

TEST_F(EvalTest, KindsFromNames) {
  // Upper and lower case both match, image_angle is another name for rotation, and the whole name
  // must match: position2 is not taken for position.
  EXPECT_EQ(ParameterKindFromName("IMAGE_SPEED"), ParamKind::ImageSpeed);
  EXPECT_EQ(ParameterKindFromName("image_angle"), ParamKind::Rotation);
  EXPECT_EQ(ParameterKindFromName("frame_size"), ParamKind::FrameSize);
  EXPECT_EQ(ParameterKindFromName("position2"), ParamKind::None);
  EXPECT_EQ(ParameterKindFromName(""), ParamKind::None);
}

TEST_F(EvalTest, SpriteFramesTrackGivesTheFrame) {
  CSequenceBaseTrack* frames = CreateTrack(TrackType::SpriteFrames);
  for (auto [frame, image, length] : {std::tuple{0.0f, 2, 1.0f}, std::tuple{10.0f, 7, 1.0f}}) {
    ChannelMap* channels = NewChannelMap();
    auto* key = new CSpriteFramesTrackKey();
    key->imageIndex = image;
    channels->Insert(0, key);
    ASSERT_TRUE(frames->GetKeyframeStore()->AddKeyframe(frame, length, true, false, channels));
  }
  // Blends towards the next key's image: halfway from 2 to 7 is 4.5.
  EXPECT_FLOAT_EQ(EvaluateFramesAt(frames, 5), 4.5f);
  // A position before the first key gives -1, which stands for no frame.
  EXPECT_FLOAT_EQ(EvaluateFramesAt(frames, -1), -1);
  CSequenceBaseTrack* last = CreateTrack(TrackType::SpriteFrames);
  ChannelMap* channels = NewChannelMap();
  auto* key = new CSpriteFramesTrackKey();
  key->imageIndex = 3;
  channels->Insert(0, key);
  ASSERT_TRUE(last->GetKeyframeStore()->AddKeyframe(10, 4, false, false, channels));
  // Without a next key the value climbs by one image over the key's own length: 3 + (12 - 10) / 4
  // = 3.5.
  EXPECT_FLOAT_EQ(EvaluateFramesAt(last, 12), 3.5f);
}

}  // namespace
}  // namespace sequence

namespace sequence {
namespace {

// A world with one sprite (index 3, origin (4, 6), two frames) whose frames are a sequence of
// one message keyframe at frame 1.
class SpriteWorld final : public testing_support::TestWorld {
 public:
  bool FindSprite(int32_t p_sprite, SpriteView* out_view) override {
    // An unknown sprite leaves out_view untouched, so the caller must go by the return value.
    if (p_sprite != 3) return false;
    *out_view = {4, 6, 2, frames};
    return true;
  }
  CSequence* frames = nullptr;
};

class GraphicTest : public EvalTest {
 protected:
  void SetUp() override {
    EvalTest::SetUp();
    // Replaces the world installed by the base fixture, so it has to come after the base SetUp.
    SequenceWorldService().Install(m_sprites);
  }
  void TearDown() override {
    // The base fixture's world goes back before its TearDown runs, and m_sprites is no longer
    // installed when it is destroyed.
    SequenceWorldService().Install(m_world);
    EvalTest::TearDown();
  }
  SpriteWorld m_sprites;
};

TEST_F(GraphicTest, TheKeyAtTheHeadShowsItsSpriteWithItsOrigin) {
  CSequence* sequence = NewSequence(30);
  CSequenceBaseTrack* graphic = CreateTrack(TrackType::Graphic);
  // Sprite 3 exists in this world and sprite 7 does not; their keys meet at frame 10.
  for (auto [frame, sprite] : {std::pair{0.0f, 3}, std::pair{10.0f, 7}}) {
    ChannelMap* channels = NewChannelMap();
    auto* key = new CGraphicTrackKey();
    key->spriteIndex = sprite;
    channels->Insert(0, key);
    ASSERT_TRUE(graphic->GetKeyframeStore()->AddKeyframe(frame, 10, false, false, channels));
  }
  sequence->AddTrackAtHead(graphic);
  CSequenceInstance* instance = Play(sequence, 2);
  instance->Pause();
  for (int32_t i = 0; i < 3; ++i) {
    // Play registered the element in m_world, while the lookup goes to m_sprites, so the elements
    // are copied over first.
    m_sprites.elements = m_world.elements;
    SequenceElementView view;
    // The instance is paused, so its element must be marked as changed before each update to be
    // evaluated again.
    ASSERT_TRUE(m_sprites.FindSequenceElement(0, &view));
    *view.changed = 1;
    UpdateSequenceInstance(view, true);
  }
  TrackEvalNode* node = instance->activeTracks;
  EXPECT_EQ(node->spriteIndex, 3);
  EXPECT_EQ(node->xorigin, 4.0f) << "added once, not at every evaluation";
  EXPECT_EQ(node->yorigin, 6.0f);
  Matrix44 expected = Matrix44::Identity();
  // No position, scale or rotation track exists, so the sprite's origin is the only part that is
  // not a default.
  BuildLocalMatrix(&expected, 0, 0, 1, 1, 0, 4, 6);
  EXPECT_EQ(node->matrix, expected);
  // Within the second key, which covers frames 10 to 20. The failed lookup must clear the node's
  // sprite and not leave the earlier 3 in place.
  instance->headPosition = 12;
  m_sprites.elements[0].changed = 1;
  SequenceElementView view;
  ASSERT_TRUE(m_sprites.FindSequenceElement(0, &view));
  UpdateSequenceInstance(view, true);
  EXPECT_EQ(node->spriteIndex, -1) << "sprite 7 does not exist";
}

}  // namespace
}  // namespace sequence
