// Curves: sample builds and evaluation, the change stamps that drive rebuilds, the registry and
// its queries, the faces' refusals, and the curve chunk read from a wad-built file.
#include "runner/sequence/Anim_Curve.h"

#include <gtest/gtest.h>

#include <cstring>

#include "runner/sequence/Sequence.h"
#include "tests/sequence/Sequence_Fixture.h"
#include "tools/wad/Wad_Sequences.h"

namespace sequence {
namespace {

using testing_support::SequenceTest;

// Builds curves through the registry and reads or writes their members through the script
// interface, so the tests see the same change tracking and refusals as a script would.
class CurveTest : public SequenceTest {
 protected:
  // A registered curve with one channel of p_type through the points (posx, value).
  CAnimCurveChannel* Channel(int32_t p_type, std::initializer_list<std::pair<float, float>> p_points,
                             int32_t p_iterations = kDefaultIterations) {
    // Each call registers another curve, so the first channel a test makes belongs to curve 0,
    // which tests then fetch by that index.
    CAnimCurve* curve = Curves().CreateCurve();
    auto* channel = new CAnimCurveChannel();
    // The types used here are 0 for linear, 1 for smooth and 2 for bezier.
    channel->type = p_type;
    channel->iterations = p_iterations;
    std::vector<CCurvePoint*> points;
    for (auto [x, y] : p_points) {
      auto* point = new CCurvePoint();
      point->posx = x;
      point->value = y;
      points.push_back(point);
    }
    channel->SetPoints(std::move(points));
    curve->SetChannels({channel});
    return channel;
  }

  // Reads the "p_name" member of p_object as a script would.
  script::RValue Read(script::VVObjectBase* p_object, const char* p_name) {
    script::RValue value;
    // The value starts unset and is filled by the read. A caller that reads an array frees it when
    // done.
    script::RValueInitUnset(&value);
    EXPECT_TRUE(script::GetObjectVariable(p_object, script::VariableSlotFromName(p_name),
                                          script::kArrayWholeValue, &value, false, false));
    return value;
  }
  void Write(script::VVObjectBase* p_object, const char* p_name, const script::RValue& p_value) {
    (void)script::SetObjectVariable(p_object, script::VariableSlotFromName(p_name), script::kArrayWholeValue,
                                    &p_value);
  }
};

TEST_F(CurveTest, LinearChannelsInterpolateAndClamp) {
  CAnimCurveChannel* ramp = Channel(0, {{0, 0}, {1, 10}});
  // Inside the range the value is 10 * x, so 0.25 gives 2.5. Positions outside it clamp to the end
  // points: -3 gives 0 and 7 gives 10.
  const std::pair<float, float> cases[] = {{0.25f, 2.5f}, {-3, 0}, {7, 10}, {1, 10}, {0.5f, 5}};
  for (auto [x, expected] : cases) EXPECT_FLOAT_EQ(ramp->Evaluate(x), expected) << x;
  // Both points stand at the same position, so the span between them has no width to divide by;
  // the first value, 3, is expected everywhere.
  CAnimCurveChannel* step = Channel(0, {{0.5f, 3}, {0.5f, 8}});
  for (float x : {0.0f, 0.5f, 1.0f}) EXPECT_EQ(step->Evaluate(x), 3.0f) << x;
  // Fewer than two samples answer the one value there is, or 0.
  EXPECT_EQ(Channel(0, {{0.2f, 4}})->Evaluate(0.9f), 4.0f);
  EXPECT_EQ(Channel(0, {})->Evaluate(0.5f), 0.0f);
}

TEST_F(CurveTest, SmoothAndBezierSampleCounts) {
  CAnimCurveChannel* smooth = Channel(1, {{0, 0}, {0.5f, 4}, {1, -2}});
  (void)smooth->Evaluate(0.3f);
  // Samples are built by evaluating, so the call above has to come first.
  ASSERT_EQ(smooth->Samples().size(), 33u);
  EXPECT_EQ(smooth->Samples().back().x, 1.0f);
  EXPECT_EQ(smooth->Samples().back().y, -2.0f);  // the end point itself, not normalised
  // Positions may repeat but must not go backwards from one sample to the next.
  for (size_t i = 1; i < smooth->Samples().size(); ++i)
    EXPECT_GE(smooth->Samples()[i].x, smooth->Samples()[i - 1].x) << i;
  // A smooth curve through collinear points stays on the line.
  CAnimCurveChannel* line = Channel(1, {{0, 0}, {0.5f, 5}, {1, 10}});
  // At 0.25 the line has value 2.5; the tolerance allows for the curve being approximated by
  // samples.
  EXPECT_NEAR(line->Evaluate(0.25f), 2.5f, 0.05f);

  CAnimCurveChannel* bezier = Channel(2, {{0, 0}, {1, 1}});
  (void)bezier->Evaluate(0.5f);
  ASSERT_EQ(bezier->Samples().size(), 33u);
  // Sample 8 of 32 steps is t = 0.25, and x is 3 * t * t * (1 - t) + t * t * t = 0.140625 +
  // 0.015625 = 0.15625.
  EXPECT_FLOAT_EQ(bezier->Samples()[8].x, 0.15625f);  // t = 1/4 with both handles at their points
  EXPECT_EQ(bezier->Samples().back().x, 1.0f);

  // Too few points: a message and no samples, tried again at every evaluation.
  CAnimCurveChannel* lone = Channel(2, {{0, 1}});
  // A linear channel with one point answers that point's value, but a bezier one has no samples to
  // read and answers 0.
  EXPECT_EQ(lone->Evaluate(0.5f), 0.0f);
  EXPECT_TRUE(lone->Samples().empty());
  EXPECT_TRUE(lone->NeedsRebuild());
}

TEST_F(CurveTest, ChangedPointsOrSettingsRebuildTheSamples) {
  CAnimCurveChannel* ramp = Channel(0, {{0, 0}, {1, 10}});
  EXPECT_EQ(ramp->Evaluate(0.5f), 5.0f);
  // The evaluation above built the samples, so nothing is pending until something changes.
  EXPECT_FALSE(ramp->NeedsRebuild());
  CCurvePoint* end = ramp->points[1];
  // Written through the script interface rather than to the field, because that is the path that
  // has to record the change.
  Write(end, "value", [] {
    script::RValue v;
    script::RValueInitReal(&v, 20);
    return v;
  }());
  CAnimCurve* curve = Curves().GetCurve(0);
  // A change to a point must reach the curve that holds its channel; the stamp just before the
  // current one counts as older.
  EXPECT_TRUE(curve->HasChangedSince(curve->changeStamp - 1));
  // The end value is now 20, so halfway gives 10, which shows the old samples were not reused.
  EXPECT_EQ(ramp->Evaluate(0.5f), 10.0f);

  script::RValue two;
  script::RValueInitReal(&two, 2);
  Write(ramp, "iterations", two);
  // Changing a setting drops the samples at once, before any evaluation.
  EXPECT_TRUE(ramp->Samples().empty());
  Write(ramp, "type", two);  // bezier now
  EXPECT_TRUE(ramp->Samples().empty());
  (void)ramp->Evaluate(0.5f);
  // Two iterations give a bezier span 4 steps, and so 5 samples with the end point.
  EXPECT_EQ(ramp->Samples().size(), 5u);
}

TEST_F(CurveTest, FacesReadAndRefuse) {
  CAnimCurveChannel* ramp = Channel(0, {{0, 0}, {1, 10}});
  EXPECT_STREQ(ramp->ClassName(), "AnimationCurveChannel");
  EXPECT_STREQ(ramp->m_prototype->ClassName(), "AnimationCurveChannelPrototype");
  // The second channel is a separate object, yet both share one prototype.
  EXPECT_EQ(ramp->m_prototype, Channel(0, {})->m_prototype);
  script::RValue points = Read(ramp, "points");
  ASSERT_EQ(script::ArrayLength(points), 2);
  // The array holds the channel's own point objects, not copies of them.
  EXPECT_EQ(script::ArrayElementAt(&points, 1)->pObj, ramp->points[1]);

  // An array whose first element is a number is refused and the points stay.
  script::RValue bad;
  script::RValueInitNewArray(&bad, 1);
  script::RValueSetReal(script::ArrayElementAt(&bad, 0), 3);
  Write(ramp, "points", bad);
  EXPECT_NE(std::strstr(script::LastErrorText(), "Entry 0 in array passed to points property is not a point"),
            nullptr)
      << script::LastErrorText();
  // The refusal leaves the channel with its two earlier points, not emptied or partly replaced.
  EXPECT_EQ(ramp->points.size(), 2u);
  script::RValueFree(&bad);
  script::RValueFree(&points);
}

TEST_F(CurveTest, RegistryQueries) {
  AnimCurveManager& curves = Curves();
  CAnimCurve* first = curves.CreateCurve();
  CAnimCurve* second = curves.CreateCurve();
  CAnimCurve* third = curves.CreateCurve();
  EXPECT_EQ(third->index, 2);
  EXPECT_EQ(curves.Capacity(), 4);
  // The two names differ only in case, so a search that ignored case would return index 0 for
  // both.
  first->name = "Wave", first->has_name = true;
  third->name = "wave", third->has_name = true;
  EXPECT_EQ(AnimCurveFindIndexByName("wave"), 2);
  EXPECT_EQ(AnimCurveFindIndexByName("Wave"), 0);
  EXPECT_EQ(AnimCurveFindIndexByName(""), -1);  // the unnamed curve is skipped
  EXPECT_FALSE(AnimCurveGetName(1).has_value());
  curves.DestroyCurve(second);
  EXPECT_FALSE(AnimCurveExists(1));
  // Slot 1 lies below the highest index in use, so a new curve fills the gap before any is added
  // at the end.
  EXPECT_EQ(curves.CreateCurve()->index, 1);  // the free slot is taken again
  std::vector<int32_t> ids;
  AnimCurveGetIds(&ids);
  EXPECT_EQ(ids, (std::vector<int32_t>{0, 1, 2}));
}

TEST_F(CurveTest, AnUnregisteredCurveIsCollected) {
  CAnimCurve* curve = Curves().CreateCurve();
  Curves().DestroyCurve(curve);
  script::GCCollectAll();
  EXPECT_EQ(Curves().Count(), 0);
}

// --- The chunk ------------------------------------------------------------------------------------

struct CurveFile {
  // The payload is a view into these bytes. Moving the struct keeps the view valid, since a moved
  // vector hands over its buffer, but a copy's payload would still point into the original.
  std::vector<uint8_t> bytes;
  std::span<const uint8_t> payload;
};

CurveFile BuildCurveFile(const std::vector<std::optional<wad::AnimCurveDesc>>& p_slots) {
  wad::WadWriter writer;
  wad::AddAnimCurves(writer, p_slots);
  wad::WadFile file = writer.Finish();
  EXPECT_TRUE(file.Ok()) << file.error;
  CurveFile result{std::move(file.bytes), {}};
  const wad::ChunkPlace& place = file.chunks.front();
  // Taken from result.bytes, after the move, because file.bytes no longer holds the data. The 8
  // skips the chunk's header, so the view begins at its contents.
  result.payload = std::span<const uint8_t>(result.bytes).subspan(place.offset + 8, place.size);
  return result;
}

TEST_F(CurveTest, TheChunkRegistersItsCurvesAtTheirIndices) {
  // The first channel is named, linear, with 16 iterations and runs from 0 to 8, hence 4 at the
  // middle. The second is an unnamed bezier with 4 iterations.
  wad::AnimCurveDesc wave{"wave", {{"x", 0, 16, {{0, 0}, {1, 8}}}, {std::nullopt, 2, 4, {{0, 1}, {1, 1}}}}};
  const CurveFile file = BuildCurveFile({wave, std::nullopt, wad::AnimCurveDesc{}});
  std::string error;
  // The reader gets the whole file besides the chunk, because curve positions stored in the chunk
  // count from the start of the file.
  ASSERT_TRUE(ReadAnimCurveChunk(file.payload, file.bytes, &error)) << error;
  std::vector<int32_t> ids;
  AnimCurveGetIds(&ids);
  EXPECT_EQ(ids, (std::vector<int32_t>{0, 1, 2}));  // the empty entry keeps its index
  EXPECT_FALSE(AnimCurveGetName(1).has_value());
  CAnimCurve* read = Curves().GetCurve(0);
  EXPECT_TRUE(read->fromDataFile);
  EXPECT_EQ(AnimCurveGetName(0), "wave");
  ASSERT_EQ(read->channels.size(), 2u);
  EXPECT_EQ(read->channels[0]->Evaluate(0.5f), 4.0f);
  EXPECT_EQ(read->channels[1]->iterations, 4);
  EXPECT_FALSE(read->channels[1]->has_name);
}

TEST_F(CurveTest, AChunkCutShortRegistersNothing) {
  wad::AnimCurveDesc ramp{std::nullopt, {{std::nullopt, 0, 16, {{0, 0}, {0.5f, 3}, {1, 8}}}}};
  const CurveFile file = BuildCurveFile({ramp, ramp});
  uint32_t second = 0;
  // Reads the second curve's file position, stored 12 bytes into the chunk; memcpy works whatever
  // the alignment of those bytes.
  std::memcpy(&second, file.payload.data() + 12, 4);
  // The file ends inside the second curve's points, then inside its channel header.
  for (size_t cut : {size_t(second) + 40, size_t(second) + 14}) {
    std::string error;
    // The chunk itself is passed whole and only the file view is shortened, so the failure comes
    // from following a curve's position.
    EXPECT_FALSE(ReadAnimCurveChunk(file.payload, std::span(file.bytes.data(), cut), &error));
    EXPECT_EQ(error, "curve 1 does not fit in the file");
    // Curve 0 lies completely before the cut, yet it must not be registered either: the chunk is
    // taken as a whole or not at all.
    EXPECT_EQ(Curves().Count(), 0);
  }
  std::string error;
  // Twelve bytes end just before the second curve's position, so the chunk is too short for the
  // number of curves it announces.
  EXPECT_FALSE(ReadAnimCurveChunk(file.payload.subspan(0, 12), file.bytes, &error));
  EXPECT_EQ(error, "its curve count does not fit in the chunk");
  EXPECT_EQ(Curves().Count(), 0);
}

}  // namespace
}  // namespace sequence
