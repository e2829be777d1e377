// The sequence construction built-ins: sequences by struct, name or reference, the refusals and
// their texts, what each type number makes, and the objects a sequence's instance tracks name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runner/script/Script_Host.h"
#include "runner/sequence/Sequence.h"
#include "tests/sequence/Sequence_Fixture.h"

namespace sequence {
namespace {

using testing_support::SequenceTest;

class SequenceBuiltinsTest : public SequenceTest {
 protected:
  void SetUp() override {
    SequenceTest::SetUp();
    // The table is emptied first so that it holds just the sequence built-ins, and emptied again
    // in TearDown before the base fixture goes, in the reverse order of this set-up.
    script::ClearBuiltinFunctions();
    RegisterSequenceBuiltins();
  }
  void TearDown() override {
    script::ClearBuiltinFunctions();
    SequenceTest::TearDown();
  }
  // Runs a built-in by its script name with no self or other. The result belongs to the caller,
  // who frees it when it holds a string or an array.
  script::RValue Call(const char* p_name, std::vector<script::RValue> p_args) {
    int32_t index = -1;
    EXPECT_TRUE(script::FindFunctionIndexByName(p_name, &index)) << p_name;
    // Run state, error state and error text start clean on every call, so an error from an earlier
    // call cannot be taken for one of this call.
    script::GetRunState() = script::RunState{};
    script::GetErrorState() = script::ErrorState{};
    // Must follow the reset above, which would overwrite it.
    script::GetErrorState().headless = true;
    script::SetLastErrorText("");
    script::RValue result;
    script::RValueInitUndefined(&result);
    script::BuiltinFunctionAt(index)->function(result, nullptr, nullptr, int32_t(p_args.size()),
                                               p_args.data());
    return result;
  }
  static script::RValue Num(double p_value) {
    script::RValue value;
    script::RValueInitReal(&value, p_value);
    return value;
  }
  static script::RValue Obj(script::VVObjectBase* p_object) {
    script::RValue value;
    script::RValueInitObject(&value, p_object);
    return value;
  }
  // Looks for a part of the text left by the latest Call; the next Call empties it, so check
  // before calling again.
  static bool Raised(const char* p_text) {
    return std::string(script::LastErrorText()).find(p_text) != std::string::npos;
  }
};

TEST_F(SequenceBuiltinsTest, MadeByTypeNumber) {
  struct Case {
    const char* builtin;
    int32_t type;
    bool made;
    // The expected class when the object is made, otherwise a part of the expected error text.
    const char* class_name;
  };
  // The built-ins accept different numbers: 8 makes a track but no keyframe, 15 a keyframe but no
  // track. The refused numbers next to accepted ones, such as 18 and 19 for keyframe data, pin the
  // upper limits.
  const Case cases[] = {
      {"sequence_track_new", 3, true, "SequenceRealTrack"},
      {"sequence_track_new", 8, true, "SequenceClipMaskTrack"},
      {"sequence_track_new", 11, true, "SequenceTrack"},
      {"sequence_track_new", 12, false, "Unsupported track type"},
      {"sequence_track_new", 15, false, "Unsupported track type"},
      {"sequence_keyframe_new", 15, true, "SequenceKeyframe"},
      {"sequence_keyframe_new", 19, false, "Unsupported keyframe type"},
      {"sequence_keyframe_new", 8, false, "Unsupported keyframe type"},
      {"sequence_keyframedata_new", 16, true, "SequenceKeyframeData"},
      {"sequence_keyframedata_new", 18, true, "SequenceParticleKeyframeData"},
      {"sequence_keyframedata_new", 19, false, "Unsupported keyframe type"},
  };
  for (const Case& c : cases) {
    script::RValue made = Call(c.builtin, {Num(c.type)});
    if (c.made) {
      // Asserted rather than expected, because the next line follows the object pointer.
      ASSERT_TRUE(script::IsKind(made, script::ValueKind::Object)) << c.builtin << " " << c.type;
      EXPECT_STREQ(made.pObj->ClassName(), c.class_name) << c.builtin << " " << c.type;
    } else {
      // A refusal returns the number -1 besides raising the error.
      EXPECT_EQ(made.val, -1) << c.builtin << " " << c.type;
      EXPECT_TRUE(Raised(c.class_name)) << c.builtin << " " << c.type << ": " << script::LastErrorText();
    }
  }
}

TEST_F(SequenceBuiltinsTest, SequencesFoundDestroyedAndRefused) {
  script::RValue made = Call("sequence_create", {});
  auto* sequence = static_cast<CSequence*>(made.pObj);
  Keep("sequence", sequence);
  // The name is set after creation, so the lookup by name has to use the sequence's current name.
  sequence->name = "intro", sequence->has_name = true;
  script::RValue name;
  script::RValueInitStringCopy(&name, "intro");
  EXPECT_EQ(Call("sequence_get", {name}).pObj, sequence);
  EXPECT_EQ(Call("sequence_exists", {Obj(sequence)}).val, 1);
  EXPECT_EQ(Call("sequence_exists", {Num(sequence->index)}).val, 1);
  CSequence* loaded = Sequences().CreateSequence();
  // This flag alone makes sequence_destroy refuse: it raises the error and leaves the sequence
  // registered.
  loaded->fromDataFile = true;
  (void)Call("sequence_destroy", {Obj(loaded)});
  EXPECT_TRUE(Raised("sequence_destroy() - can't delete a sequence created in the IDE"));
  EXPECT_TRUE(Sequences().IsSequenceRegistered(loaded));
  (void)Call("sequence_destroy", {name});
  // Destroyed by name and looked up by object: both forms lead to the same registration. For a
  // sequence that is gone, sequence_exists quietly gives 0, while sequence_get raises an error.
  EXPECT_EQ(Call("sequence_exists", {Obj(sequence)}).val, 0);
  (void)Call("sequence_get", {name});
  EXPECT_TRUE(Raised("sequence_get() - specified sequence not valid"));
  // Freed only after the last call that passes it.
  script::RValueFree(&name);
}

TEST_F(SequenceBuiltinsTest, ObjectsOfTheInstanceTracksInOrderOfFirstAppearance) {
  CSequence* nested = Sequences().CreateSequence();
  CSequence* outer = Sequences().CreateSequence();
  auto instance_track = [](std::initializer_list<int32_t> p_objects) {
    CSequenceBaseTrack* track = CreateTrack(TrackType::Instance);
    float frame = 0;
    for (int32_t object : p_objects) {
      ChannelMap* channels = NewChannelMap();
      auto* key = new CInstanceTrackKey();
      key->objectIndex = object;
      channels->Insert(0, key);
      // The frame advances with each object, because a second keyframe on the same frame would be
      // refused.
      EXPECT_TRUE(track->GetKeyframeStore()->AddKeyframe(frame++, 1, false, false, channels));
    }
    return track;
  };
  nested->AddTrackAtHead(instance_track({9, 4}));
  CSequenceBaseTrack* into = CreateTrack(TrackType::Sequence);
  ChannelMap* channels = NewChannelMap();
  auto* key = new CSequenceTrackKey();
  // The key names the nested sequence by its index, not by a pointer.
  key->sequence = nested->index;
  channels->Insert(0, key);
  ASSERT_TRUE(into->GetKeyframeStore()->AddKeyframe(0, 1, false, false, channels));
  outer->AddTrackAtHead(into);
  // Added at the head, so this track is visited before the nested sequence. It gives 4 and 7, with
  // -1 dropped; the nested 9 and 4 then add only 9, since 4 is already listed.
  outer->AddTrackAtHead(instance_track({4, -1, 7}));
  script::RValue objects = Call("sequence_get_objects", {Obj(outer)});
  ASSERT_EQ(script::ArrayLength(objects), 3);
  std::vector<int32_t> indices;
  // The indices are read from v64, unlike the plain numeric results above, which are read from
  // val.
  for (int32_t i = 0; i < 3; ++i) indices.push_back(int32_t(script::ArrayElementAt(&objects, i)->v64));
  EXPECT_EQ(indices, (std::vector<int32_t>{4, 7, 9}));
  script::RValueFree(&objects);
}

}  // namespace
}  // namespace sequence
