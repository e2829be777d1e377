// The faces "Sequence" and "SequenceInstance" as scripts use them: reads and writes by member
// name with the clamps and refusals, and the list properties taken whole (a refusal leaves the
// object as it was).
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "runner/script/Script_Host.h"
#include "runner/sequence/Sequence_Eval.h"
#include "runner/sequence/Sequence_Face_Lists.h"
#include "tests/host/Log_Capture.h"
#include "tests/sequence/Sequence_Test_World.h"

namespace sequence {
namespace {

using testing_support::PlaybackTest;

// The shared fixture for the face tests. It reaches objects the way a script does, by variable
// name through the host. Both accessors clear the error state first, so Raised speaks for the
// latest Read or Write alone, and a check on the error text must come before the next access.
class FaceTest : public PlaybackTest {
 protected:
  // Returns the value to the caller, who frees it when it holds an array. The default index asks
  // for the property as a whole, and any other index asks for one element. The value starts unset,
  // so a property that writes nothing does not hand back garbage.
  script::RValue Read(script::VVObjectBase* p_object, const char* p_name,
                      int32_t p_index = script::kArrayWholeValue) {
    Reset();
    script::RValue value;
    script::RValueInitUnset(&value);
    // The lookup has to report success even when the index is refused, as with index 0 of an empty
    // array. Such a refusal shows in the error text and not in the return value.
    EXPECT_TRUE(script::GetObjectVariable(p_object, script::VariableSlotFromName(p_name), p_index, &value,
                                          false, false));
    return value;
  }
  // The result is dropped on purpose, because many tests write values that must be refused. They
  // judge the outcome by the error text, the log or the object's state. The value is passed on by
  // address and still belongs to the caller, who frees it if it is an array.
  void Write(script::VVObjectBase* p_object, const char* p_name, const script::RValue& p_value,
             int32_t p_index = script::kArrayWholeValue) {
    Reset();
    (void)script::SetObjectVariable(p_object, script::VariableSlotFromName(p_name), p_index, &p_value);
  }
  // Headless is set after the error state is replaced, since the fresh state would overwrite it.
  // The text is emptied as well, so that an error raised earlier cannot satisfy a later Raised.
  static void Reset() {
    script::GetRunState() = script::RunState{};
    script::GetErrorState() = script::ErrorState{};
    script::GetErrorState().headless = true;
    script::SetLastErrorText("");
  }
  static script::RValue Num(double p_value) {
    script::RValue value;
    script::RValueInitReal(&value, p_value);
    return value;
  }
  // Searches for a part of the text, so a test can quote the telling words without the rest of the
  // message.
  static bool Raised(const char* p_text) {
    return std::string(script::LastErrorText()).find(p_text) != std::string::npos;
  }
};

TEST_F(FaceTest, SequencePropertiesClampAndRefuse) {
  CSequence* sequence = NewSequence(60, 1);
  struct Case {
    const char* property;
    double written, read;
  };
  // The cases run in order on one sequence, so each refused write shows the value left by the one
  // before. Loopmode starts at 1, and 3 and -1 leave it there, while 2.9 is cut to 2 and stored.
  // Length and volume stop at 0, but a negative playbackSpeed is kept. The refused
  // playbackSpeedType 5 leaves 0, and 1 is then accepted.
  const Case cases[] = {{"loopmode", 3, 1},          {"loopmode", -1, 1},         {"loopmode", 2.9, 2},
                        {"length", -4, 0},           {"volume", -0.5, 0},         {"playbackSpeed", -2, -2},
                        {"playbackSpeedType", 5, 0}, {"playbackSpeedType", 1, 1}, {"xorigin", 7.5, 7.5}};
  for (const Case& c : cases) {
    Write(sequence, c.property, Num(c.written));
    EXPECT_EQ(Read(sequence, c.property).val, c.read) << c.property << " = " << c.written;
  }
  (void)Read(sequence, "messageEventKeyframes", 0);
  // Indexing a plain property is an error of its own, separate from an index out of range.
  EXPECT_TRUE(Raised("trying to index a property which is not an array")) << script::LastErrorText();
  EXPECT_STREQ(sequence->ClassName(), "Sequence");
  EXPECT_STREQ(sequence->m_prototype->ClassName(), "SequencePrototype");
}

TEST_F(FaceTest, OutOfBoundsModesAreRefusedWithTheValueAsWritten) {
  CSequence* sequence = NewSequence(60, 1);
  CSequenceBaseTrack* real = CreateTrack(TrackType::Real);
  Keep("real", real);
  struct Case {
    script::VVObjectBase* object;
    const char* property;
    double written, kept;
    const char* line;
  };
  // The line must show the number before it is cut to an integer: 3.5 appears as 3.500000 and not
  // as 3. For interpolation 2.5 is already too large, whereas loopmode takes values that cut to 2,
  // as the test above shows with 2.9.
  const Case cases[] = {
      {sequence, "loopmode", 3.5, 1,
       "Trying to set loopmode property of sequence to out-of-bounds value 3.500000\n"},
      {sequence, "loopmode", -1, 1,
       "Trying to set loopmode property of sequence to out-of-bounds value -1.000000\n"},
      {sequence, "playbackSpeedType", -1.25, 0,
       "Trying to set playbackSpeedType property of sequence to out-of-bounds value -1.250000\n"},
      {real, "interpolation", 2.5, 0,
       "Trying to set interpolation property of track to out-of-bounds value 2.500000\n"},
  };
  for (const Case& c : cases) {
    // Each case gets its own capture, made before the write, so a line logged for an earlier case
    // cannot pass for this one.
    host::testing_support::LogCapture log;
    Write(c.object, c.property, Num(c.written));
    EXPECT_NE(log.Captured().find(c.line), std::string::npos) << c.property << " = " << c.written << ":\n"
                                                              << log.Captured();
    EXPECT_EQ(Read(c.object, c.property).val, c.kept) << c.property;
  }
}

TEST_F(FaceTest, TrackListsAreTakenWholeAndChecked) {
  CSequence* sequence = NewSequence(60);
  CSequenceBaseTrack* first = CreateTrack(TrackType::Group);
  CSequenceBaseTrack* second = CreateTrack(TrackType::Graphic);
  // Adding at the head reverses the order of the calls: second goes in first, so the list reads
  // first, second.
  sequence->AddTrackAtHead(second);
  sequence->AddTrackAtHead(first);
  // With an index the property yields the track itself and not an array of one.
  EXPECT_EQ(Read(sequence, "tracks", 0).pObj, first);
  script::RValue tracks = Read(sequence, "tracks");
  ASSERT_EQ(script::ArrayLength(tracks), 2);
  // The same array back, reversed: the list follows it.
  script::RValue reversed;
  // Three slots for two tracks: second, first, second. The repeat must not be linked again, or
  // first would point back to second and the list would become a ring. The null nextSibling
  // checked below rules that out.
  script::RValueInitNewArray(&reversed, 3);
  script::RValueSetObject(script::ArrayElementAt(&reversed, 0), second);
  script::RValueSetObject(script::ArrayElementAt(&reversed, 1), first);
  script::RValueSetObject(script::ArrayElementAt(&reversed, 2), second);  // twice: taken once
  Write(sequence, "tracks", reversed);
  EXPECT_EQ(sequence->firstTrack, second);
  EXPECT_EQ(sequence->lastTrack, first);
  EXPECT_EQ(first->nextSibling, nullptr);
  // A number among the tracks is refused, and so is a track that plays the sequence itself.
  script::RValueSetReal(script::ArrayElementAt(&reversed, 1), 3);
  // The array now holds second, 3, second. Entry 0 is valid, so the unchanged list afterwards
  // shows that the whole array is checked before the list is touched.
  Write(sequence, "tracks", reversed);
  EXPECT_TRUE(Raised("Entry 1 in array passed to tracks property is not a track")) << script::LastErrorText();
  EXPECT_EQ(sequence->firstTrack, second);
  // Builds a track that nests the very sequence it is about to join. The link is indirect: the key
  // on channel 0 stores the sequence's index, so the check has to look into the keyframes and not
  // just at the track.
  CSequenceBaseTrack* loop = CreateTrack(TrackType::Sequence);
  ChannelMap* channels = NewChannelMap();
  auto* key = new CSequenceTrackKey();
  key->sequence = sequence->index;
  channels->Insert(0, key);
  ASSERT_TRUE(loop->GetKeyframeStore()->AddKeyframe(0, 1, false, false, channels));
  script::RValue looping;
  script::RValueInitNewArray(&looping, 1);
  script::RValueSetObject(script::ArrayElementAt(&looping, 0), loop);
  Write(sequence, "tracks", looping);
  EXPECT_TRUE(Raised("plays the sequence itself")) << script::LastErrorText();
  EXPECT_EQ(sequence->firstTrack, second);
  // The same array with an index fails for another reason: elements cannot be set one at a time,
  // whatever the value.
  Write(sequence, "tracks", looping, 0);
  EXPECT_TRUE(Raised("Can't currently set an individual element of the tracks property"));
  // Arrays read from a property are freed here just like those the test built.
  for (script::RValue* value : {&tracks, &reversed, &looping}) script::RValueFree(value);
}

TEST_F(FaceTest, InstancePropertiesClampAndRefuse) {
  CSequence* sequence = NewSequence(30);
  CSequenceInstance* instance = Play(sequence);
  // The head is held between 0 and the sequence's length of 30, so -10 becomes 0 and 45 becomes
  // 30. The last position follows the write, so both fields read 30 afterwards.
  Write(instance, "headPosition", Num(-10));
  EXPECT_EQ(instance->headPosition, 0.0f);
  Write(instance, "headPosition", Num(45));
  EXPECT_EQ(instance->headPosition, 30.0f);
  EXPECT_EQ(instance->lastHeadPosition, 30.0f);
  // Only the sign counts: -0.2 becomes a full -1. Zero has no sign to take, so the direction stays
  // as it was.
  Write(instance, "headDirection", Num(-0.2));
  EXPECT_EQ(instance->headDirection, -1.0f);
  Write(instance, "headDirection", Num(0));
  EXPECT_EQ(instance->headDirection, -1.0f) << "zero leaves it";
  EXPECT_EQ(Read(instance, "sequence").pObj, sequence);
  Write(instance, "sequence", Num(999));  // no such sequence: a console line, nothing changed
  EXPECT_EQ(instance->sequence, sequence->index);
  EXPECT_EQ(Read(instance, "paused").val, 0);
  // Paused can be read by name but not written, so the write raises an error and the flag stays
  // false.
  Write(instance, "paused", Num(1));
  EXPECT_TRUE(Raised("Unable to set property")) << script::LastErrorText();
  EXPECT_FALSE(instance->paused);
  EXPECT_EQ(Read(instance, "event_data").val, -1);
  EXPECT_EQ(Read(instance, "elementID").val, -1);  // the test world has no layers to search
}

}  // namespace
}  // namespace sequence

namespace sequence {
namespace {

// Adds what tests of evaluated nodes need: a played sequence that has been stepped, so that a node
// exists to read and write.
class NodeFaceTest : public FaceTest {
 protected:
  // The node of a group track (p_type) evaluated once.
  TrackEvalNode* Node(TrackType p_type) {
    // Each call builds its own sequence and instance, so a test may ask for nodes of several kinds
    // without one disturbing another.
    CSequence* sequence = NewSequence(30);
    sequence->AddTrackAtHead(CreateTrack(p_type));
    CSequenceInstance* instance = Play(sequence);
    // A node exists only after an evaluation, hence the step before activeTracks is read. The
    // index names the last element in the world, which matters on a second call, when earlier
    // elements are already there.
    Step(1, m_world.elements.size() - 1);
    return instance->activeTracks;
  }
  // Frees the array it is given, so a caller can pass the result of Read straight in. An array
  // passed here must not be used or freed again by the caller.
  std::vector<double> Floats(script::RValue p_array) {
    std::vector<double> values;
    for (int32_t i = 0; i < script::ArrayLength(p_array); ++i)
      values.push_back(script::ArrayElementAt(&p_array, i)->val);
    script::RValueFree(&p_array);
    return values;
  }
};

TEST_F(NodeFaceTest, WritesSetTheirValueBitsAndRebuildTheTransform) {
  TrackEvalNode* node = Node(TrackType::Graphic);
  ASSERT_NE(node, nullptr);
  // One write has three effects: the field is stored, the matrix is rebuilt at once as a
  // translation by (10, 0), and the Position bit marks the value as set.
  Write(node, "posx", Num(10));
  EXPECT_EQ(node->posx, 10.0f);
  EXPECT_EQ(node->matrix, Matrix44::Translation(10, 0));
  EXPECT_TRUE(node->valueFlags & ParamBit(ParamKind::Position));
  // Gain has no part in the transform, so its write must set its own bit and leave the matrix
  // equal to this copy.
  const Matrix44 before = node->matrix;
  Write(node, "gain", Num(0.5));
  EXPECT_TRUE(node->valueFlags & ParamBit(ParamKind::Gain));
  EXPECT_EQ(node->matrix, before);
  // Clearing the bits first lets the check below compare the whole word, so a stray extra bit
  // would fail as well. A single matrix element sets rotation, position and scale together, since
  // the matrix stands for all three.
  node->valueFlags = 0;
  Write(node, "matrix", Num(7), 3);
  EXPECT_EQ(node->matrix.m[3], 7.0f);
  EXPECT_EQ(node->valueFlags,
            ParamBit(ParamKind::Rotation) | ParamBit(ParamKind::Position) | ParamBit(ParamKind::Scale));
  // Sixteen elements run from index 0 to 15, so 16 is the first index out of range.
  Write(node, "matrix", Num(7), 16);
  EXPECT_TRUE(Raised("Trying to access index 16 from an array with 16 elements")) << script::LastErrorText();
  // A plain number is taken as a packed colour with alpha in the top byte and blue in the lowest.
  // 255 is therefore alpha 0, red 0, green 0 and full blue, which reads back as 0, 0, 0, 1.
  Write(node, "colormultiply", Num(255));
  EXPECT_EQ(Floats(Read(node, "colormultiply")), (std::vector<double>{0, 0, 0, 1}));
  script::RValue add;
  script::RValueInitNewArray(&add, 4);
  // Fills the array as alpha 0.5 with red, green and blue at 1. An array is taken component by
  // component, without the unpacking a plain number gets.
  for (int32_t i = 0; i < 4; ++i) script::RValueSetReal(script::ArrayElementAt(&add, i), i == 0 ? 0.5 : 1);
  Write(node, "coloradd", add);
  EXPECT_EQ(Floats(Read(node, "coloradd")), (std::vector<double>{0.5, 1, 1, 1}));
  EXPECT_TRUE(node->valueFlags & ParamBit(ParamKind::ColourAdd));
  script::RValueSetReal(script::ArrayElementAt(&add, 3), 9);  // a bad array changes nothing: still 4 long
  script::RValueFree(&add);
}

TEST_F(NodeFaceTest, KindValuesAndTextPropertiesOfOtherNodes) {
  TrackEvalNode* graphic = Node(TrackType::Graphic);
  // These properties belong to other kinds of track. A graphic node still answers them, with a
  // fixed value for each: -1 for the frame size, 0 for the thickness and four zeros for the
  // colour.
  EXPECT_EQ(Read(graphic, "frameSizeX").val, -1);
  EXPECT_EQ(Read(graphic, "thickness").val, 0);
  EXPECT_EQ(Floats(Read(graphic, "coreColor")), (std::vector<double>{0, 0, 0, 0}));
  // A write to a property of another kind is dropped without a word: the field stays 0 and the
  // error text stays empty.
  Write(graphic, "frameSizeX", Num(40));
  EXPECT_EQ(graphic->frameSizeX, 0.0f);
  EXPECT_EQ(std::string(script::LastErrorText()), "");
  EXPECT_EQ(int32_t(Read(graphic, "instanceID").v64), -4);
  EXPECT_EQ(Read(graphic, "soundIndex").val, -1);
  EXPECT_EQ(script::ArrayLength(Read(graphic, "activeTracks")), 0);
  (void)Read(graphic, "activeTracks", 0);
  // The list is empty, so even index 0 is out of range. Reading it whole is no error and gives an
  // array of length 0.
  EXPECT_TRUE(Raised("trying to access index 0 from an array with 0 elements")) << script::LastErrorText();
  EXPECT_EQ(Read(graphic, "track").pObj, graphic->track);

  TrackEvalNode* text = Node(TrackType::Text);
  Write(text, "glowEnd", Num(12));
  EXPECT_EQ(text->textEffects.glowEnd, 12.0f);
  EXPECT_TRUE(text->valueFlags & ParamBit(ParamKind::GlowEnd));
  // Kept to compare after the switch is written. Glow values such as glowEnd mark themselves in
  // valueFlags, but turning the glow on must not.
  const uint64_t flags = text->valueFlags;
  Write(text, "glowEnabled", Num(1));
  EXPECT_TRUE(text->textEffects.glowEnabled);
  EXPECT_EQ(text->valueFlags, flags) << "a switch sets no bit";
  // The written number splits into alpha 0x40, red 0xFF, green 0 and blue 0. The node stores the
  // colour with red in the low byte, so 0xFF0000 turns into 0xFF, and keeps the alpha apart as a
  // fraction, 64 / 255.
  Write(text, "coreColour", Num(double(0x40FF0000u)));
  EXPECT_EQ(text->textEffects.coreColour, 0xFFu);  // red in the low byte
  EXPECT_FLOAT_EQ(text->textEffects.coreAlpha, 64.0f / 255);
}

}  // namespace
}  // namespace sequence

namespace sequence {
namespace {

using TrackFaceTest = FaceTest;

TEST_F(TrackFaceTest, TrackPropertiesSwitchesAndParts) {
  CSequenceBaseTrack* real = CreateTrack(TrackType::Real);
  Keep("real", real);
  script::RValue name;
  // The name of a built-in parameter also selects the track's subType, so a rename through the
  // face has to update both.
  script::RValueInitStringCopy(&name, "IMAGE_SPEED");
  Write(real, "name", name);
  script::RValueFree(&name);
  EXPECT_EQ(real->subType, int32_t(ParamKind::ImageSpeed));
  Write(real, "interpolation", Num(3));
  EXPECT_EQ(real->interpolation, 0) << "out of range: not stored";
  // Visible and enabled are separate switches, so hiding the track must leave enabled at 1.
  Write(real, "visible", Num(0));
  EXPECT_FALSE(real->IsVisible());
  EXPECT_EQ(Read(real, "visible").val, 0);
  EXPECT_EQ(Read(real, "enabled").val, 1);
  Write(real, "type", Num(5));
  EXPECT_TRUE(Raised("Unable to set property"));

  CSequenceBaseTrack* clip = CreateTrack(TrackType::ClipMask);
  Keep("clip", clip);
  CSequenceBaseTrack* subject = CreateTrack(TrackType::ClipMaskSubject);
  CSequenceBaseTrack* old_mask = CreateTrack(TrackType::ClipMaskMask);
  CSequenceBaseTrack* group = CreateTrack(TrackType::Group);
  // Each add goes to the head, so the list ends up as subject, old_mask, group. With the old mask
  // in the middle, the checks can tell replacing it in place from removing it and adding the new
  // one at an end.
  for (CSequenceBaseTrack* sub : {group, old_mask, subject}) clip->AddSubTrackAtHead(sub);
  CSequenceBaseTrack* new_mask = CreateTrack(TrackType::ClipMaskMask);
  script::RValue value;
  script::RValueInitObject(&value, new_mask);
  Write(clip, "mask", value);
  EXPECT_EQ((TrackList(clip->firstSubTrack)), (std::vector<CSequenceBaseTrack*>{subject, new_mask, group}));
  EXPECT_EQ(new_mask->parent, clip);
  // Offers the mask that was just accepted, so the refusal can only come from its type. The mask
  // is read again below to show that the failed write left it in place.
  Write(clip, "subject", value);  // a mask is no subject
  EXPECT_TRUE(Raised("Attempting to set subject track to an invalid value")) << script::LastErrorText();
  EXPECT_EQ(Read(clip, "mask").pObj, new_mask);
}

// A mask or subject that already stands in the clip mask's list moves to the place of the first
// of its type (the list stays a list), and one that holds the clip mask is refused.
TEST_F(TrackFaceTest, APartAlreadyInTheTreeKeepsTheListAList) {
  // The sub-tracks from the first along the next-sibling links, at most 8 (a ring shows as 8).
  auto walk = [](const CSequenceBaseTrack* p_track) {
    std::vector<const CSequenceBaseTrack*> listed;
    for (const CSequenceBaseTrack* sub = p_track->firstSubTrack; sub != nullptr && listed.size() < 8;
         sub = sub->nextSibling)
      listed.push_back(sub);
    return listed;
  };
  // Makes a script array of the given tracks, in their order. The caller frees it.
  auto array_of = [](std::initializer_list<CSequenceBaseTrack*> p_tracks) {
    script::RValue array;
    script::RValueInitNewArray(&array, int32_t(p_tracks.size()));
    int32_t i = 0;
    for (CSequenceBaseTrack* track : p_tracks)
      script::RValueSetObject(script::ArrayElementAt(&array, i++), track);
    return array;
  };
  CSequenceBaseTrack* clip = CreateTrack(TrackType::ClipMask);
  Keep("clip", clip);
  CSequenceBaseTrack* first_mask = CreateTrack(TrackType::ClipMaskMask);
  CSequenceBaseTrack* group = CreateTrack(TrackType::Group);
  CSequenceBaseTrack* second_mask = CreateTrack(TrackType::ClipMaskMask);
  CSequenceBaseTrack* subject = CreateTrack(TrackType::ClipMaskSubject);
  // The sub-tracks before the write, the track written, the property it goes to, and the list
  // expected afterwards.
  struct Case {
    std::initializer_list<CSequenceBaseTrack*> before;
    CSequenceBaseTrack* part;
    const char* property;
    std::vector<const CSequenceBaseTrack*> after;
  };
  // In the first case second_mask takes the place of first_mask at the head, first_mask drops out,
  // and the old place of second_mask closes up. In the second case the two masks are neighbours,
  // so unlinking one touches the other, and a single track is left. In the third the mask already
  // is the first of its type, so nothing moves.
  const Case cases[] = {
      {{first_mask, group, second_mask, subject}, second_mask, "mask", {second_mask, group, subject}},
      {{first_mask, second_mask}, second_mask, "mask", {second_mask}},
      {{subject, group, first_mask}, first_mask, "mask", {subject, group, first_mask}},
  };
  for (const Case& c : cases) {
    // Setting the whole list first gives each case a known start, whatever the case before it left
    // behind.
    script::RValue list = array_of(c.before);
    Write(clip, "tracks", list);
    script::RValueFree(&list);
    script::RValue part;
    script::RValueInitObject(&part, c.part);
    Write(clip, c.property, part);
    EXPECT_EQ(walk(clip), c.after);
    // The forward links, the last entry and the back links are checked separately, because a
    // relink can get one right and leave another stale.
    EXPECT_EQ(clip->lastSubTrack, c.after.back());
    const std::vector<const CSequenceBaseTrack*> listed = walk(clip);
    for (size_t i = 0; i < listed.size(); ++i)
      EXPECT_EQ(listed[i]->previousSibling, i == 0 ? nullptr : listed[i - 1]) << c.property << " " << i;
  }
  // A mask that holds the clip mask would put the tree inside itself.
  CSequenceBaseTrack* holder = CreateTrack(TrackType::ClipMaskMask);
  Keep("holder", holder);
  // Puts the clip mask under holder first, then gives the clip mask a known list of its own. After
  // the refusal that list must still be exactly the subject.
  script::RValue list = array_of({clip});
  Write(holder, "tracks", list);
  script::RValueFree(&list);
  list = array_of({subject});
  Write(clip, "tracks", list);
  script::RValueFree(&list);
  script::RValue part;
  script::RValueInitObject(&part, holder);
  Write(clip, "mask", part);
  EXPECT_TRUE(Raised("Attempting to set mask track to an invalid value")) << script::LastErrorText();
  EXPECT_EQ(walk(clip), (std::vector<const CSequenceBaseTrack*>{subject}));
}

// A track given to a list while it stands in another leaves the other one first, whether it is
// given as a clip mask's part or in a "tracks" list of a track or a sequence: listed twice, the
// old list would run on into the new one and the tree could hold itself.
TEST_F(TrackFaceTest, ATrackTakenFromAnotherListLeavesIt) {
  // A list from its first entry along the next-sibling links, at most 8 (a ring shows as 8),
  // checked against its back links and its last entry.
  auto walk = [](CSequenceBaseTrack* p_first, CSequenceBaseTrack* p_last) {
    std::vector<CSequenceBaseTrack*> listed;
    for (CSequenceBaseTrack* sub = p_first; sub != nullptr && listed.size() < 8; sub = sub->nextSibling) {
      EXPECT_EQ(sub->previousSibling, listed.empty() ? nullptr : listed.back());
      listed.push_back(sub);
    }
    EXPECT_EQ(p_last, listed.empty() ? nullptr : listed.back());
    return listed;
  };
  // Writes through the "tracks" property, so the same helper serves a sequence and a track. An
  // empty list of tracks clears the owner.
  auto set_list = [this](script::VVObjectBase* p_owner, std::initializer_list<CSequenceBaseTrack*> p_tracks) {
    script::RValue array;
    script::RValueInitNewArray(&array, int32_t(p_tracks.size()));
    int32_t i = 0;
    for (CSequenceBaseTrack* track : p_tracks)
      script::RValueSetObject(script::ArrayElementAt(&array, i++), track);
    Write(p_owner, "tracks", array);
    script::RValueFree(&array);
  };
  using List = std::vector<CSequenceBaseTrack*>;
  CSequence* sequence = Sequences().CreateSequence();
  CSequenceBaseTrack* clip = CreateTrack(TrackType::ClipMask);
  CSequenceBaseTrack* group = CreateTrack(TrackType::Group);
  CSequenceBaseTrack* first_mask = CreateTrack(TrackType::ClipMaskMask);
  CSequenceBaseTrack* second_mask = CreateTrack(TrackType::ClipMaskMask);
  CSequenceBaseTrack* x = CreateTrack(TrackType::Group);
  CSequenceBaseTrack* y = CreateTrack(TrackType::Group);
  Keep("clip", clip);
  for (CSequenceBaseTrack* track : {group, first_mask, second_mask, x, y}) Keep("part", track);
  // Each case starts from empty lists.
  auto reset = [&] {
    for (script::VVObjectBase* owner :
         {static_cast<script::VVObjectBase*>(sequence), static_cast<script::VVObjectBase*>(clip),
          static_cast<script::VVObjectBase*>(group)})
      set_list(owner, {});
  };
  // The mask stood in a group under the clip mask.
  reset();
  // The list of the clip mask is first_mask, group, and second_mask stands inside group. Writing
  // it as the mask must take it out of group, leaving that empty, and put it where first_mask
  // stood.
  set_list(clip, {first_mask, group});
  set_list(group, {second_mask});
  script::RValue part;
  script::RValueInitObject(&part, second_mask);
  Write(clip, "mask", part);
  EXPECT_EQ(walk(clip->firstSubTrack, clip->lastSubTrack), (List{second_mask, group}));
  EXPECT_EQ(walk(group->firstSubTrack, group->lastSubTrack), List{});
  // A "tracks" entry stood in a group that the same list holds.
  reset();
  // The new list names both x and the group that holds x. Taking x removes it from the group,
  // which keeps y and itself becomes an entry of the clip mask's list.
  set_list(group, {x, y});
  set_list(clip, {x, group});
  EXPECT_EQ(walk(clip->firstSubTrack, clip->lastSubTrack), (List{x, group}));
  EXPECT_EQ(walk(group->firstSubTrack, group->lastSubTrack), List{y});
  // An entry stood at the head of a sequence's top-level list, then in the middle of a track's.
  reset();
  // Removing x from the head means that firstTrack must move on to y and the back link of y must
  // be cleared.
  set_list(sequence, {x, y});
  set_list(group, {x});
  EXPECT_EQ(walk(sequence->firstTrack, sequence->lastTrack), List{y});
  // Here x stands between two masks, so when the sequence takes it they must be joined to each
  // other in both directions. The sequence already holds y, which keeps its place after x.
  set_list(group, {first_mask, x, second_mask});
  set_list(sequence, {x, y});
  EXPECT_EQ(walk(group->firstSubTrack, group->lastSubTrack), (List{first_mask, second_mask}));
  EXPECT_EQ(walk(sequence->firstTrack, sequence->lastTrack), (List{x, y}));
  // A lone entry of a sequence's list became a clip mask's mask.
  reset();
  // Taking the sole entry must clear both ends of the sequence's list, firstTrack and lastTrack,
  // which walk checks for an empty list too.
  set_list(sequence, {second_mask});
  script::RValueInitObject(&part, second_mask);
  Write(clip, "mask", part);
  EXPECT_EQ(walk(sequence->firstTrack, sequence->lastTrack), List{});
  EXPECT_EQ(walk(clip->firstSubTrack, clip->lastSubTrack), List{second_mask});
}

// A track whose sub-tracks reach a track cannot become that track's sub-track, also when the
// sub-track it reaches through was since given to another track (its parent link then names that
// one): the tree would hold itself.
TEST_F(TrackFaceTest, ASubTrackListThatWouldHoldTheTrackIsRefused) {
  auto array_of = [](CSequenceBaseTrack* p_track) {
    script::RValue array;
    script::RValueInitNewArray(&array, 1);
    script::RValueSetObject(script::ArrayElementAt(&array, 0), p_track);
    return array;
  };
  CSequenceBaseTrack* top = CreateTrack(TrackType::Group);
  CSequenceBaseTrack* shared = CreateTrack(TrackType::Group);
  CSequenceBaseTrack* other = CreateTrack(TrackType::Group);
  Keep("top", top);
  Keep("shared", shared);
  Keep("other", other);
  // Writes shared into top and then into other. The second write takes it away from top, which the
  // asserts below confirm before the refusal is tried.
  for (CSequenceBaseTrack* owner : {top, other}) {
    script::RValue list = array_of(shared);
    Write(owner, "tracks", list);
    script::RValueFree(&list);
  }
  // Given to a second list, the track left the first: a track stands in one list at a time.
  ASSERT_EQ(top->firstSubTrack, nullptr);
  ASSERT_EQ(other->firstSubTrack, shared);
  ASSERT_EQ(shared->parent, other);
  // Other holds shared, so giving other to shared would close a ring of two. The error names the
  // entry at fault, and shared stays without sub-tracks.
  script::RValue list = array_of(other);
  Write(shared, "tracks", list);
  script::RValueFree(&list);
  EXPECT_TRUE(Raised("Entry 0 in array passed to tracks property holds this track"))
      << script::LastErrorText();
  EXPECT_EQ(shared->firstSubTrack, nullptr);
  // As a clip mask's part too.
  CSequenceBaseTrack* clip = CreateTrack(TrackType::ClipMask);
  CSequenceBaseTrack* mask = CreateTrack(TrackType::ClipMaskMask);
  Keep("clip", clip);
  Keep("mask", mask);
  // The mask reaches the clip mask two lists down.
  for (auto [owner, sub] : {std::pair{mask, other}, std::pair{other, clip}}) {
    list = array_of(sub);
    Write(owner, "tracks", list);
    script::RValueFree(&list);
  }
  ASSERT_EQ(other->firstSubTrack, clip);
  ASSERT_EQ(clip->parent, other);
  script::RValue part;
  // Accepting mask here would close the ring clip, mask, other, clip. The check has to follow
  // sub-tracks more than one level down to see it.
  script::RValueInitObject(&part, mask);
  Write(clip, "mask", part);
  EXPECT_TRUE(Raised("Attempting to set mask track to an invalid value")) << script::LastErrorText();
  EXPECT_EQ(clip->firstSubTrack, nullptr);
}

TEST_F(TrackFaceTest, KeyframesAndTheirChannels) {
  CSequenceBaseTrack* graphic = CreateTrack(TrackType::Graphic);
  Keep("graphic", graphic);
  ChannelMap* channels = NewChannelMap();
  // The channels go in out of order on purpose. Reading them must give 1, 3, 5, which the loop
  // below checks as 1 + 2 * i.
  for (int32_t channel : {5, 1, 3}) {
    auto* key = new CGraphicTrackKey();
    key->channel = channel;
    channels->Insert(channel, key);
  }
  ASSERT_TRUE(graphic->GetKeyframeStore()->AddKeyframe(2, 4, false, false, channels));
  KeyframeBase* keyframe = graphic->GetKeyframeStore()->At(0);
  script::RValue listed = Read(graphic, "keyframes");
  ASSERT_EQ(script::ArrayLength(listed), 1);
  EXPECT_EQ(script::ArrayElementAt(&listed, 0)->pObj, keyframe);
  // The keyframe store is an object of its own to scripts and answers the same property name as
  // the track.
  script::RValue through_store = Read(graphic->GetKeyframeStore(), "keyframes");
  EXPECT_EQ(script::ArrayLength(through_store), 1);
  script::RValue sorted = Read(keyframe, "channels");
  ASSERT_EQ(script::ArrayLength(sorted), 3);
  for (int32_t i = 0; i < 3; ++i)
    EXPECT_EQ(static_cast<CTrackKeyBase*>(script::ArrayElementAt(&sorted, i)->pObj)->channel, 1 + 2 * i);
  Write(keyframe, "frame", Num(9));
  EXPECT_EQ(keyframe->frame, 9.0f);
  // An array holding a number where a channel key belongs. After the refusal the map must still
  // have its three channels.
  script::RValue bad;
  script::RValueInitNewArray(&bad, 1);
  script::RValueSetReal(script::ArrayElementAt(&bad, 0), 1);
  Write(keyframe, "channels", bad);
  EXPECT_TRUE(Raised("Entry 0 in array passed to channels property is not an keyframe channel"));
  EXPECT_EQ(keyframe->channels->Used(), 3u);
  for (script::RValue* value : {&listed, &through_store, &sorted, &bad}) script::RValueFree(value);
}

}  // namespace
}  // namespace sequence

namespace sequence {
namespace {

using KeyFaceTest = FaceTest;

TEST_F(KeyFaceTest, KeyValuesCurvesAndRefusals) {
  auto* colour = static_cast<CColorTrackKey*>(CreateKey(TrackType::Colour));
  Keep("colour", colour);
  CAnimCurve* curve = Curves().CreateCurve();
  script::RValue value;
  script::RValueInitObject(&value, curve);
  // The key takes a curve object but stores its index.
  Write(colour, "curve", value);
  EXPECT_EQ(colour->curveIndex, curve->index);
  script::RValue components;
  script::RValueInitNewArray(&components, 4);
  // Red is too large on purpose: 2 x 255 is 510, or 0x1FE, and its low 8 bits are 0xFE, which is
  // 254. It lands in the low byte of the stored colour, while alpha 1 fills the top byte with 255.
  const double written[4] = {1, 2, 0, 0};  // alpha, red, green, blue
  for (int32_t i = 0; i < 4; ++i) script::RValueSetReal(script::ArrayElementAt(&components, i), written[i]);
  Write(colour, "colour", components);
  EXPECT_EQ(colour->colour & 0xFF, 254u) << "2 x 255 keeps its low 8 bits";
  EXPECT_EQ(colour->colour >> 24, 255u);
  EXPECT_EQ(colour->curveIndex, -1) << "a colour drops the curve";
  script::RValueFree(&components);
  // No curve has this number, so the write is refused and the index stays at -1, where the colour
  // left it.
  Write(colour, "curve", Num(999));
  EXPECT_TRUE(Raised("Invalid curve passed to curve property of keyframe channel"));
  EXPECT_EQ(colour->curveIndex, -1);

  auto* text = static_cast<CTextTrackKey*>(CreateKey(TrackType::Text));
  Keep("text", text);
  // Both alignments share one field, the vertical in the high byte and the horizontal in the low
  // one. Writing the second must keep the first, giving 0x0201.
  Write(text, "alignmentV", Num(2));
  Write(text, "alignmentH", Num(1));
  EXPECT_EQ(text->alignment, 0x0201);
  auto* nested = static_cast<CSequenceTrackKey*>(CreateKey(TrackType::Sequence));
  Keep("nested", nested);
  Write(nested, "sequence", Num(42));
  EXPECT_TRUE(Raised("Invalid sequence passed to sequence property of keyframe channel"));
  EXPECT_EQ(nested->sequence, -1);
  auto* messages = static_cast<CMessageEventKey*>(CreateKey(TrackType::MessageEvents));
  Keep("messages", messages);
  script::RValue texts;
  script::RValueInitNewArray(&texts, 2);
  // The first entry is a valid string and the second is not. That events stays empty shows that no
  // part of a refused array is taken.
  script::RValueSetStringCopy(script::ArrayElementAt(&texts, 0), "a");
  script::RValueSetReal(script::ArrayElementAt(&texts, 1), 3);
  Write(messages, "events", texts);
  EXPECT_TRUE(Raised("Entry 1 in array passed to events property is not a string"));
  EXPECT_TRUE(messages->events.empty());
  script::RValueFree(&texts);
}

TEST_F(KeyFaceTest, AKeysNewValueIsSeenByItsTrack) {
  CSequenceBaseTrack* track = CreateTrack(TrackType::Real);
  Keep("track", track);
  auto* key = static_cast<CRealTrackKey*>(CreateKey(TrackType::Real));
  key->channel = 0;
  key->value = 2;
  ChannelMap* channels = NewChannelMap();
  channels->Insert(0, key);
  ASSERT_TRUE(track->GetKeyframeStore()->AddKeyframe(0, 10, false, false, channels));
  float value = 0;
  // This first evaluation matters: it makes the track work out its values from the old key.
  // Without it, the 7 below would not show that a later write makes them be worked out again.
  ASSERT_TRUE(EvaluateValue(track, 0, 5, 30, &value));
  EXPECT_EQ(value, 2.0f);
  Write(key, "value", Num(7));
  ASSERT_TRUE(EvaluateValue(track, 0, 5, 30, &value));
  EXPECT_EQ(value, 7.0f) << "baked again";
}

// A script's edit of a real track's keyframes, through the keyframe's own properties, its
// channels or the store's list, is what the track's value shows from then on.
TEST_F(KeyFaceTest, AKeyframesEditIsSeenByItsTrack) {
  // Where the track is sampled, and the value expected there before and after the edit that the
  // name selects.
  struct Case {
    const char* name;
    float at, before, after;
  };
  // Keyframes at 0 (value 2) and 20 (value 6), each 10 long, interpolated: points (0, 2), (10, 2),
  // (20, 6), (30, 6) until the edit.
  const Case cases[] = {
      {"frame", 25, 6, 4},      // the second keyframe moved to 40: 2 at 10 to 6 at 40
      {"length", 5, 2, 3},      // the first cut to 1 frame: 2 at 0 to 6 at 20
      {"stretch", 15, 4, 2},    // the first stretched: 2 held up to 20
      {"channels", 25, 6, 2},   // the second emptied of its key
      {"keyframes", 25, 6, 2},  // the store left with the first keyframe only
  };
  for (const Case& c : cases) {
    CSequenceBaseTrack* track = CreateTrack(TrackType::Real);
    Keep("track", track);
    // Without interpolation the value would not ramp between keyframes, and the expected values in
    // between would not come out.
    track->interpolation = 1;
    for (float frame : {0.0f, 20.0f}) {
      auto* key = static_cast<CRealTrackKey*>(CreateKey(TrackType::Real));
      key->channel = 0;
      key->value = frame == 0 ? 2 : 6;
      ChannelMap* channels = NewChannelMap();
      channels->Insert(0, key);
      ASSERT_TRUE(track->GetKeyframeStore()->AddKeyframe(frame, 10, false, false, channels));
    }
    IKeyframeStore* store = track->GetKeyframeStore();
    float value = 0;
    // Evaluating before the edit makes the track hold values from the old keyframes, so the edit
    // has to displace them and cannot pass just by coming first.
    ASSERT_TRUE(EvaluateValue(track, 0, c.at, 60, &value));
    EXPECT_EQ(value, c.before) << c.name;
    const std::string name = c.name;
    // Made for each case though just the last branch fills it, so it can be freed in one place
    // after the branches.
    script::RValue list;
    script::RValueInitNewArray(&list, 1);
    if (name == "frame") {
      Write(store->At(1), "frame", Num(40));
    } else if (name == "length") {
      Write(store->At(0), "length", Num(1));
    } else if (name == "stretch") {
      Write(store->At(0), "stretch", Num(1));
    } else if (name == "channels") {
      // An empty array is a valid list of channels: the keyframe stays in the store but carries no
      // value.
      script::RValue none;
      script::RValueInitNewArray(&none, 0);
      Write(store->At(1), "channels", none);
      script::RValueFree(&none);
    } else {
      script::RValueSetObject(script::ArrayElementAt(&list, 0), store->At(0));
      Write(track, "keyframes", list);
    }
    script::RValueFree(&list);
    // Sampled at the same frame as before, so the edit alone accounts for the difference.
    ASSERT_TRUE(EvaluateValue(track, 0, c.at, 60, &value));
    EXPECT_EQ(value, c.after) << c.name;
  }
}

}  // namespace
}  // namespace sequence
