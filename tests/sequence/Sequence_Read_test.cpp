// The sequence chunk read from wad-built files: settings, tracks in reverse file order with ids
// in file order, keys of each layout, event keyframes snapped to the end, owned curves; and the
// refusals that register nothing: a chunk cut short anywhere, a count past the chunk, a sequence
// that plays itself.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/sequence/Sequence_Test_World.h"
#include "tools/wad/Wad_Sequences.h"

namespace sequence {
namespace {

using testing_support::SequenceTest;

// The payload is kept as an offset and a size, not as a span, so a BuiltFile can be moved and its
// bytes patched in place. A span from Payload holds only while bytes is neither resized nor
// destroyed.
struct BuiltFile {
  std::vector<uint8_t> bytes;
  size_t payload_at = 0, payload_size = 0;
  [[nodiscard]] std::span<const uint8_t> Payload() const { return {bytes.data() + payload_at, payload_size}; }
};

BuiltFile Build(const std::vector<std::optional<wad::SequenceDesc>>& p_slots) {
  wad::WadWriter writer;
  wad::AddSequences(writer, p_slots);
  wad::WadFile file = writer.Finish();
  EXPECT_TRUE(file.Ok()) << file.error;
  const wad::ChunkPlace& place = file.chunks.front();
  // The payload begins 8 bytes past the chunk's offset. Moving the bytes out leaves file.chunks
  // alone, so place is still valid for the size.
  return {std::move(file.bytes), place.offset + 8, place.size};
}

wad::SequenceTrackDesc Track(const char* p_type, const char* p_name, int32_t p_sub_type = 0) {
  wad::SequenceTrackDesc track;
  track.type = p_type;
  track.name = p_name;
  track.sub_type = p_sub_type;
  return track;
}

wad::SequenceKeyDesc Key(std::vector<int32_t> p_words, float p_value = 0) {
  wad::SequenceKeyDesc key;
  key.words = std::move(p_words);
  key.value = p_value;
  return key;
}

// One sequence with something for each check of the full read: a message near the end, a sub-track
// with an owned curve, a repeated frame, packed text settings, a tagged group and a moment naming
// an unknown function.
wad::SequenceDesc Sample() {
  wad::SequenceDesc sequence;
  sequence.name = "intro";
  sequence.loop_mode = 1;
  sequence.length = 60;
  sequence.xorigin = 4;
  wad::SequenceKeyDesc hello;
  hello.texts = {"one", "two", "three"};
  // Just short of the end at 60 and with a length of 5: the read has to give frame 60 and length
  // 0.
  sequence.messages.push_back({59.9999f, 5, false, false, {hello}});
  wad::SequenceTrackDesc position = Track("RealTrack", "position", 14);
  position.interpolation = 1;
  position.keyframes.push_back({0, 10, false, false, {Key({-1}, 3), Key({-1}, 4)}});
  // The two values need channels of their own, so the second key is moved to channel 1; the read
  // must then find two channels in use.
  position.keyframes.back().keys[1].channel = 1;
  position.owned_curves.push_back({{std::nullopt, 0, 16, {{0, 0}, {1, 1}}}});
  wad::SequenceTrackDesc graphic = Track("GraphicTrack", "sprite");
  graphic.sub_tracks.push_back(position);
  graphic.keyframes.push_back({0, 30, false, false, {Key({7})}});
  graphic.keyframes.push_back({0, 5, false, false, {Key({8})}});  // a repeated frame: dropped
  wad::SequenceTrackDesc text = Track("TextTrack", "caption");
  // The second word packs both alignments: in 0x0102 the low byte 2 is the horizontal one and the
  // high byte 1 the vertical one. The first word turns wrapping on and the third is the font.
  wad::SequenceKeyDesc line = Key({1, 0x0102, 5});
  line.text = "hello";
  text.keyframes.push_back({0, 30, false, false, {line}});
  wad::SequenceTrackDesc group = Track("GroupTrack", "group");
  // Together the tags hide the group and link it to track 0, the graphic track, whose one keyframe
  // the group then reports as its own.
  group.tags = {{1, -1}, {0, 0}};
  sequence.tracks = {graphic, group, text};
  sequence.event_scripts = {{3, "no_such_function"}, {4, ""}};
  wad::SequenceKeyDesc moment;
  moment.text = "no_such_function";
  sequence.moments.push_back({12, 3, false, false, {moment}});
  return sequence;
}

TEST_F(SequenceTest, TheChunkBuildsEverySequence) {
  const BuiltFile file = Build({Sample(), std::nullopt});
  std::string error;
  ASSERT_TRUE(ReadSequenceChunk(file.Payload(), file.bytes, &error)) << error;
  SequenceManager& manager = Sequences();
  CSequence* sequence = manager.GetSequence(0);
  ASSERT_NE(sequence, nullptr);
  EXPECT_EQ(sequence->name, "intro");
  EXPECT_TRUE(sequence->fromDataFile);
  EXPECT_EQ(sequence->xorigin, 4.0f);
  ASSERT_NE(manager.GetSequence(1), nullptr) << "an empty entry still takes its index";
  EXPECT_TRUE(manager.GetSequence(1)->fromDataFile);

  // File order graphic, group, text; the list runs text, group, graphic.
  CSequenceBaseTrack* text = sequence->firstTrack;
  ASSERT_EQ(text->Type(), TrackType::Text);
  CSequenceBaseTrack* group = text->nextSibling;
  CSequenceBaseTrack* graphic = group->nextSibling;
  ASSERT_EQ(graphic->Type(), TrackType::Graphic);
  EXPECT_EQ(sequence->lastTrack, graphic);
  EXPECT_EQ(graphic->trackId, 0);  // constructed in file order
  EXPECT_FALSE(group->IsVisible());
  EXPECT_EQ(group->GetLinkedTrack(), graphic);
  EXPECT_EQ(group->GetKeyframeCount(), 1) << "through the link";
  EXPECT_EQ(graphic->GetKeyframeStore()->GetKeyframeCount(), 1);
  auto* sprite = static_cast<CGraphicTrackKey*>(graphic->GetKeyframeStore()->At(0)->FirstKey());
  // Of the two keyframes at frame 0, the first in the file stays, so the sprite is 7 and not 8.
  EXPECT_EQ(sprite->spriteIndex, 7);

  CSequenceBaseTrack* position = graphic->firstSubTrack;
  ASSERT_NE(position, nullptr);
  EXPECT_EQ(position->parent, graphic);
  EXPECT_EQ(position->interpolation, 1);
  EXPECT_EQ(position->subType, 14);
  ASSERT_EQ(position->ownedCurves.size(), 1u);
  EXPECT_TRUE(Curves().Contains(position->ownedCurves[0]));
  ASSERT_EQ(position->GetKeyframeStore()->At(0)->channels->Used(), 2u);

  auto* caption = static_cast<CTextTrackKey*>(text->GetKeyframeStore()->At(0)->FirstKey());
  EXPECT_EQ(caption->text, "hello");
  EXPECT_TRUE(caption->wrap);
  EXPECT_EQ(caption->AlignmentH(), 2);
  EXPECT_EQ(caption->AlignmentV(), 1);
  EXPECT_EQ(caption->fontIndex, 5);

  KeyframeBase* message = sequence->messageEventKeyframes->At(0);
  EXPECT_EQ(message->frame, 60.0f);
  EXPECT_EQ(message->length, 0.0f);
  EXPECT_EQ(static_cast<CMessageEventKey*>(message->FirstKey())->events.size(), 3u);
  EXPECT_EQ(sequence->eventScriptCount, 1);

  // Runs before the checks on the moment's function: a name that matches nothing must leave
  // has_event false and the event variable at -1.
  PrepareSequences();
  auto* moment = static_cast<CMomentEventKey*>(sequence->momentKeyframes->At(0)->FirstKey());
  EXPECT_FALSE(moment->has_event) << "an unknown function loses its name";
  EXPECT_EQ(moment->FindVariableByName("event")->val, -1.0);
  EXPECT_EQ(sequence->FindVariableByName("event_step")->val, -1.0);
}

TEST_F(SequenceTest, AChunkCutAnywhereRegistersNothing) {
  const BuiltFile file = Build({Sample(), Sample()});
  // The sample owns a curve, so a refused read must also give back the curves it had made by then.
  // The count before the first read is what each refusal is compared with.
  const size_t curves = Curves().Count();
  int32_t refused = 0;
  // The first cut leaves 8 bytes of payload. Steps of 97 bytes, an odd number, let the cuts fall
  // at differing places inside the four-byte fields.
  for (size_t cut = file.payload_at + 8; cut < file.bytes.size(); cut += 97) {
    std::string error;
    const std::span<const uint8_t> bytes(file.bytes.data(), cut);
    // The payload is shortened along with the file, so neither span reaches past the cut.
    const size_t payload = std::min(file.payload_size, cut - file.payload_at);
    if (ReadSequenceChunk({file.bytes.data() + file.payload_at, payload}, bytes, &error)) {
      // Only a cut inside the string table that no record reaches can read whole.
      Sequences().Clear();
      continue;
    }
    ++refused;
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(Sequences().SequenceCount(), 0) << cut;
    EXPECT_EQ(size_t(Curves().Count()), curves) << cut;
  }
  // Keeps the test from passing when nearly all cuts were read as whole and the checks in the loop
  // hardly ran.
  EXPECT_GT(refused, 3);
}

TEST_F(SequenceTest, ATrackCountPastTheChunkIsRefused) {
  BuiltFile file = Build({Sample()});
  uint32_t record = 0;
  // The word 8 bytes into the payload places sequence 0's record, counted from the start of the
  // file and not of the payload. It is copied out because the bytes need not be aligned for a
  // uint32_t.
  std::memcpy(&record, file.Payload().data() + 8, 4);
  // The top-level track count follows the 44-byte head and the one message keyframe (20 bytes,
  // then channel, count and three texts).
  const size_t count_at = record + 44 + 20 + 20;
  // 1 << 28 is 268435456, the number in the expected error. It is still positive as an int32_t, so
  // the refusal is about size and not sign.
  const int32_t huge = 1 << 28;
  std::memcpy(file.bytes.data() + count_at, &huge, 4);
  std::string error;
  EXPECT_FALSE(ReadSequenceChunk(file.Payload(), file.bytes, &error));
  EXPECT_EQ(error, "sequence 0: its track count 268435456 runs past the end of the file");
  EXPECT_EQ(Sequences().SequenceCount(), 0);
}

TEST_F(SequenceTest, ASequenceThatPlaysItselfIsRefused) {
  wad::SequenceDesc looping;
  wad::SequenceTrackDesc nested = Track("SequenceTrack", "nested");
  nested.keyframes.push_back({0, 10, false, false, {Key({1})}});
  looping.tracks.push_back(nested);
  wad::SequenceDesc back = looping;
  // Sequence 0 plays 1 and this copy, sequence 1, plays 0. Neither names itself, so the loop shows
  // only when the nested sequence's own tracks are followed.
  back.tracks[0].keyframes[0].keys[0].words = {0};
  const BuiltFile file = Build({looping, back});
  std::string error;
  EXPECT_FALSE(ReadSequenceChunk(file.Payload(), file.bytes, &error));
  EXPECT_EQ(error, "sequence 0 plays itself through its sequence tracks");
  EXPECT_EQ(Sequences().SequenceCount(), 0);
}

}  // namespace
}  // namespace sequence
