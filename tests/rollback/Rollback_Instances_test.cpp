// The managed instances of a rollback state: capture in room order, the restore cases (made after
// the snapshot, destroyed after it, a destroy queued before or after the frame restored, no list)
// in the saved blob's form and in the sync test's in-memory form, a blob that does not read whole,
// the comparison report (a number kept as bits printed as a number, a kind no state holds an
// error), and the reference check.
#include "runner/rollback/Rollback_Instances.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "runner/rollback/Rollback_Snapshot.h"
#include "runner/script/Script_Exception.h"
#include "runner/script/Script_Host.h"
#include "tests/rollback/Rollback_Young_Objects.h"
#include "tests/world/Room_Fixture.h"

namespace rollback {
namespace {

using world::CInstance;
using world::testing_support::kPlain;

// The forms of a state: the saved blob (its restore staged), the sync test's in-memory form, that
// form restored knowing the room's current state (captured just before), and restored after a
// capture of the current state told it (which begins the restore).
enum class Form { Blob, Memory, Current, Told };

// The fixture runs the same test body over any form of a state: m_form picks which capture
// function CaptureInto calls and which path Restore takes. A plain TEST_F keeps the blob form; the
// parameterized class below sets the others.
class RollbackInstancesTest : public world::testing_support::RoomTest {
 protected:
  // Spawn alone gives an instance outside the managed set, so the flag is set here by hand. Tests
  // that need an unmanaged instance call Spawn directly.
  CInstance* Managed(float p_x = 0) {
    CInstance* instance = Spawn(kPlain, p_x, 0);
    instance->flags |= world::kInstanceManaged;
    return instance;
  }
  struct Snapshot {
    std::vector<uint8_t> state;
    // An int32 count followed by the instance ids, four bytes each.
    std::vector<uint8_t> list;
    int32_t count = 0;
  };
  // The managed instances in the fixture's form, written over the writer's bytes.
  bool CaptureInto(StateWriter& r_writer, std::vector<uint8_t>& r_list, int32_t& r_count,
                   std::string* out_error) {
    if (m_form == Form::Blob) return CaptureManagedInstances(m_room, r_writer, r_list, r_count, out_error);
    const bool captured = CaptureSnapshotInstances(m_layouts, m_room, r_writer, r_list, out_error);
    // The in-memory capture has no count parameter, so the count comes from the first four bytes
    // of the list it wrote.
    std::memcpy(&r_count, r_list.data(), sizeof r_count);
    return captured;
  }
  Snapshot Capture() {
    Snapshot snapshot;
    StateWriter writer;
    std::string error;
    // An EXPECT and not an ASSERT, because gtest's ASSERT macros return without a value and this
    // function returns a snapshot.
    EXPECT_TRUE(CaptureInto(writer, snapshot.list, snapshot.count, &error)) << error;
    snapshot.state = writer.Bytes();
    return snapshot;
  }
  // Brings the room back to p_snapshot along the path of m_form. p_frame is the frame being
  // restored, which decides about queued destroys; p_with_list false passes an empty list.
  bool Restore(const Snapshot& p_snapshot, int64_t p_frame = 0, bool p_with_list = true) {
    platform::ByteReader reader(p_snapshot.state.data(), p_snapshot.state.size());
    std::string error;
    const std::span<const uint8_t> list =
        p_with_list ? std::span<const uint8_t>(p_snapshot.list) : std::span<const uint8_t>();
    if (m_form == Form::Memory)
      return RestoreSnapshotInstances(m_layouts, m_room, reader, list, p_frame, 0, &error);
    if (m_form == Form::Current) {
      // This Capture also goes through CaptureInto with the same form and m_layouts, so the
      // restore compares two states of one layout.
      const Snapshot now = Capture();
      const CurrentSnapshot current{now.state, now.list};
      return RestoreSnapshotInstances(m_layouts, m_room, reader, list, p_frame, 0, &error, &current);
    }
    if (m_form == Form::Told) {
      // A tail past the block, as a whole state has: the room a told capture may read past a record.
      std::vector<uint8_t> state = p_snapshot.state;
      // Grows a copy, so the caller's snapshot keeps its size and can be restored again. The 128
      // added bytes are zero.
      state.resize(state.size() + 128);
      // Made after the resize so that it covers the tail too.
      const CurrentSnapshot next{state, list};
      StateWriter writer;
      Snapshot now;
      // The capture receives the state that is about to be restored, so the restore below must
      // follow with the same state and list; a capture without that restore would leave it half
      // done.
      EXPECT_TRUE(CaptureSnapshotInstances(m_layouts, m_room, writer, now.list, &error, nullptr, &next))
          << error;
      now.state = writer.Bytes();
      const CurrentSnapshot current{now.state, now.list};
      // Reads the lengthened copy, the same bytes the capture was told of, instead of the reader
      // over the snapshot.
      platform::ByteReader told(state.data(), state.size());
      return RestoreSnapshotInstances(m_layouts, m_room, told, list, p_frame, 0, &error, &current);
    }
    // The blob path needs neither layouts nor a current snapshot.
    return RestoreManagedInstances(m_room, reader, list, p_frame, 0, false, &error);
  }
  static constexpr auto& Var = testing_support::InstanceVar;
  static std::string Id(CInstance* p_instance) { return std::to_string(p_instance->id); }

  // Stays Blob in the TEST_F cases; RollbackFormsTest overwrites it in SetUp.
  Form m_form = Form::Blob;
  // Shared by the captures and restores of one test, so a state is read with the layouts it was
  // written with.
  SnapshotLayouts m_layouts;
};

// The capture and restore cases, in both forms.
class RollbackFormsTest : public RollbackInstancesTest, public ::testing::WithParamInterface<Form> {
 protected:
  void SetUp() override {
    RollbackInstancesTest::SetUp();
    m_form = GetParam();
  }
};
std::string FormName(const ::testing::TestParamInfo<Form>& p_info) {
  constexpr const char* kNames[] = {"Blob", "Memory", "Current", "Told"};
  // Indexed by the enum's value, so the order must follow Form: Current is 2 and gives "Current".
  // A new form needs its name at the same place.
  return kNames[int(p_info.param)];
}
INSTANTIATE_TEST_SUITE_P(Forms, RollbackFormsTest,
                         ::testing::Values(Form::Blob, Form::Memory, Form::Current, Form::Told), FormName);

TEST_F(RollbackInstancesTest, CaptureKeepsManagedInstancesInRoomOrder) {
  CInstance* first = Managed();
  Spawn(kPlain);  // not managed
  CInstance* second = Managed();
  CInstance* queued = Managed();
  // Still in the room, but with its destroy queued, so the capture must leave it out: four
  // instances are spawned and two are captured.
  queued->flags |= world::kInstanceManagedDestroyPending;
  const Snapshot snapshot = Capture();
  EXPECT_EQ(snapshot.count, 2);
  const std::vector<int32_t> expected = {2, first->id, second->id};
  // Three int32 values make 12 bytes. The size is asserted first, since memcmp would otherwise
  // compare lists of different lengths.
  ASSERT_EQ(snapshot.list.size(), expected.size() * 4);
  EXPECT_EQ(0, std::memcmp(snapshot.list.data(), expected.data(), snapshot.list.size()));
}

// A text restored over each thing the variable may hold by then reads the saved text.
TEST_P(RollbackFormsTest, RestoredTextsReplaceWhateverTheVariableHolds) {
  CInstance* diver = Managed();
  script::RValueInitStringCopy(Var(diver, "label"), "coral reef");
  const Snapshot snapshot = Capture();
  // The changes run one after another on the same variable. Each successful restore puts "coral
  // reef" back, so every change starts from the saved text.
  const std::function<void(script::RValue*)> changes[] = {
      [](script::RValue*) {},  // the same text
      [](script::RValue* cell) { script::RValueSetStringCopy(cell, "kelp forest"); },
      [](script::RValue* cell) { script::RValueSetStringCopy(cell, "coral"); },  // a prefix
      [](script::RValue* cell) {
        // Releases the text before the cell becomes a real. The restore then has to change the
        // kind back as well as the text.
        script::RValueFree(cell);
        script::RValueInitReal(cell, 3);
      },
  };
  for (size_t c = 0; c < std::size(changes); ++c) {
    changes[c](Var(diver, "label"));
    ASSERT_TRUE(Restore(snapshot)) << "change " << c;
    const script::RValue* label = Var(diver, "label");
    // Asserted before the text is read, as StringText makes sense on a string alone.
    ASSERT_TRUE(script::IsKind(*label, script::ValueKind::String)) << "change " << c;
    EXPECT_STREQ(script::StringText(*label), "coral reef") << "change " << c;
  }
}

// A state written over the bytes of a larger and of a smaller earlier one holds exactly the bytes
// of a state written afresh.
TEST_P(RollbackFormsTest, CaptureOverAnEarlierStateGivesTheFreshBytes) {
  CInstance* first = Managed(1);
  Managed(2);
  script::RValueInitReal(Var(first, "energy"), 5);
  const Snapshot both = Capture();
  struct Case {
    std::vector<uint8_t> earlier;
    const char* what;
  };
  // The filler bytes are nonzero, so a byte that the capture skips or leaves behind shows up in
  // the comparison. The larger case is three times the fresh size, the smaller one 7 bytes.
  const Case cases[] = {{std::vector<uint8_t>(both.state.size() * 3, 0xAB), "a larger state"},
                        {std::vector<uint8_t>(7, 0xCD), "a smaller state"},
                        {{}, "nothing"}};
  for (const Case& c : cases) {
    StateWriter writer{std::vector<uint8_t>(c.earlier)};
    std::vector<uint8_t> list(c.earlier);
    int32_t count = 0;
    ASSERT_TRUE(CaptureInto(writer, list, count, nullptr)) << c.what;
    // Catches a tail of the larger state left in place, which would give three times the expected
    // size.
    EXPECT_EQ(writer.Size(), both.state.size()) << c.what;
    EXPECT_EQ(writer.Bytes(), both.state) << "over " << c.what;
    // The lists are compared by their ids and not byte by byte.
    EXPECT_EQ(ListIds(list), ListIds(both.list)) << "over " << c.what;
  }
}
TEST_P(RollbackFormsTest, InstanceMadeAfterTheSnapshotGoesWithCleanUpAndNoDestroy) {
  CInstance* kept = Managed(5);
  const Snapshot snapshot = Capture();
  kept->x = 99;
  CInstance* later = Managed();
  // Drops what was logged so far, so the next TakeLog holds just what the restore caused.
  TakeLog();
  ASSERT_TRUE(Restore(snapshot));
  // E12.0 is the Clean Up event. The whole vector is compared, so a Destroy entry for the same
  // instance would fail the test too.
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"E12.0#" + Id(later)}));
  EXPECT_TRUE(later->flags & world::kInstanceDeleted);
  EXPECT_FALSE(kept->flags & world::kInstanceDeleted);
  EXPECT_EQ(kept->x, 5.0f);
}

TEST_P(RollbackFormsTest, InstanceDestroyedAfterTheSnapshotComesBackWithItsId) {
  CInstance* gone = Managed(7);
  RValueInitReal(Var(gone, "hp"), 12);
  // Copied out before the removal, after which the old instance is no longer read; its pointer
  // serves for a comparison of addresses.
  const int32_t id = gone->id;
  const Snapshot snapshot = Capture();
  m_room.RemoveInstance(gone, true, true);  // destroyed and dropped by the room
  ASSERT_EQ(world::FindInstanceById(id), nullptr);
  ASSERT_TRUE(Restore(snapshot));
  CInstance* back = world::FindInstanceById(id);
  ASSERT_NE(back, nullptr);
  EXPECT_NE(back, gone) << "a new instance";
  EXPECT_EQ(back->object_index, kPlain);
  EXPECT_EQ(back->x, 7.0f);
  EXPECT_EQ(Var(back, "hp")->val, 12);
  EXPECT_TRUE(m_room.active.Contains(back));
}

TEST_P(RollbackFormsTest, QueuedDestroyAgainstTheFrameRestored) {
  struct Case {
    int64_t frame;
    bool removed;
  };
  // The destroy is queued at frame 10. Restoring frame 12 lands after that, so the instance stays
  // with its destroy pending; restoring frame 8 lands before it, so the instance goes.
  for (const Case c : {Case{12, false}, Case{8, true}}) {
    const Snapshot snapshot = Capture();  // before the instance existed
    CInstance* queued = Managed();
    queued->flags |= world::kInstanceManagedDestroyPending;
    queued->managed_destroy_frame = 10;
    ASSERT_TRUE(Restore(snapshot, c.frame));
    EXPECT_EQ(bool(queued->flags & world::kInstanceDeleted), c.removed) << "restored frame " << c.frame;
    // The restore to frame 12 keeps its instance, so it is marked deleted by hand and does not
    // stay live into the case of frame 8.
    queued->flags |= world::kInstanceDeleted;
  }
}

TEST_P(RollbackFormsTest, WithoutAListEveryManagedInstanceIsMadeAgain) {
  CInstance* a = Managed(1);
  CInstance* b = Managed(2);
  const Snapshot snapshot = Capture();
  TakeLog();
  ASSERT_TRUE(Restore(snapshot, 0, false));
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"E12.0#" + Id(a), "E12.0#" + Id(b)}))
      << "each goes with its Clean Up and without its Destroy";
  EXPECT_TRUE(a->flags & world::kInstanceDeleted);
  EXPECT_TRUE(b->flags & world::kInstanceDeleted);
  std::vector<float> xs;
  // The old pair is flagged deleted, so the two found here are the new ones, with their saved
  // positions and in their old order.
  for (CInstance* instance : ManagedInstances(m_room)) xs.push_back(instance->x);
  EXPECT_EQ(xs, (std::vector<float>{1, 2}));
  // Four zero bytes are a count of 0, in the state as in the list.
  const Snapshot empty{{0, 0, 0, 0}, {0, 0, 0, 0}, 0};
  ASSERT_TRUE(Restore(empty));
  EXPECT_TRUE(ManagedInstances(m_room).empty()) << "an empty snapshot removes every managed instance";
}

TEST_F(RollbackInstancesTest, AStateThatDoesNotReadWholeChangesNothing) {
  CInstance* kept = Managed(3);
  RValueInitReal(Var(kept, "hp"), 1);
  Snapshot snapshot = Capture();
  CInstance* later = Managed();
  kept->x = 50;
  // Cuts at 0, 7, 14 and so on, always short of the full size. The list stays whole, so the state
  // alone is at fault.
  for (size_t cut = 0; cut < snapshot.state.size(); cut += 7) {
    Snapshot shorter = snapshot;
    shorter.state.resize(cut);
    EXPECT_FALSE(Restore(shorter)) << "cut at " << cut;
    // A restore that went ahead would delete this instance, which the snapshot lacks, and move the
    // kept one from 50 back to 3.
    EXPECT_FALSE(later->flags & world::kInstanceDeleted) << "cut at " << cut;
    EXPECT_EQ(kept->x, 50.0f) << "cut at " << cut;
  }
}

TEST_F(RollbackInstancesTest, ComparisonNamesTheInstanceAndTheVariable) {
  CInstance* ship = Managed(4);
  RValueInitReal(Var(ship, "hp"), 40);
  // The comparison takes a whole state, while Capture gives the instance block alone, so these 12
  // bytes are put in front: eight for the frame and four for the room.
  std::vector<uint8_t> first = {1, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0};  // frame 1, room 2
  std::vector<uint8_t> second = first;
  const Snapshot a = Capture();
  // Writes the value in place, so the kind stays real and hp is the one thing that differs.
  Var(ship, "hp")->val = 41;
  const Snapshot b = Capture();
  first.insert(first.end(), a.state.begin(), a.state.end());
  second.insert(second.end(), b.state.begin(), b.state.end());
  const std::string report = CompareSnapshotsText(first, second);
  const std::string name = world::ObjectGetName(kPlain);
  // Searching backwards from position 0 can match only at the start, so this checks the report's
  // first lines.
  EXPECT_EQ(report.rfind("============= Diff =============\nDiff at byte position ", 0), 0u) << report;
  EXPECT_NE(report.find("Instance 0 (" + name + ") diff in varMap.hp: 40.000000 41.000000\n"),
            std::string::npos)
      << report;
  // A field equal on both sides gets no line.
  EXPECT_EQ(report.find("m_Instflags"), std::string::npos) << report;
  // The closing line is 33 characters long with its newline.
  EXPECT_EQ(report.substr(report.size() - 33), "=========== End Diff ===========\n");

  Managed();
  const Snapshot c = Capture();
  std::vector<uint8_t> third = {1, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0};
  third.insert(third.end(), c.state.begin(), c.state.end());
  const std::string counts = CompareSnapshotsText(first, third);
  EXPECT_NE(counts.find("Diff in number of instances: 1 != 2\n"), std::string::npos) << counts;
  // The ship's hp is 40 in the first state and 41 in the third, yet no instance line appears: when
  // the counts differ, the instances are not compared one by one.
  EXPECT_EQ(counts.find("Instance 0"), std::string::npos) << counts;
}

TEST_F(RollbackInstancesTest, ComparisonPrintsTheLastSequencePositionAsANumber) {
  struct Case {
    float first, second;
    const char* line;  // null: no line
  };
  const std::string name = world::ObjectGetName(kPlain);
  // The NaN pair has equal bits and still expects a line, because a NaN is unequal to itself; the
  // two -3 values expect none.
  for (const Case c : {Case{1.5f, 2.25f, "1.500000 2.250000"}, Case{-3.0f, -3.0f, nullptr},
                       Case{std::nanf(""), std::nanf(""), "nan nan"}}) {
    CInstance* a = Managed();
    CInstance* b = Managed();
    // The field holds the float's bits in an integer. Printed as an integer, 1.5 would read
    // 1069547520.
    a->sprite_sequence_word = std::bit_cast<uint32_t>(c.first);
    b->sprite_sequence_word = std::bit_cast<uint32_t>(c.second);
    // The 3 is just the index that the report prints after "Instance".
    const std::string report = CompareInstancesText(*a, *b, 3);
    const size_t at = report.find("Instance 3 (" + name + ") diff in i_lastSequencePos: ");
    if (c.line == nullptr) {
      EXPECT_EQ(at, std::string::npos) << report;
    } else {
      EXPECT_NE(report.find("diff in i_lastSequencePos: " + std::string(c.line) + "\n"), std::string::npos)
          << report;
    }
    a->flags |= world::kInstanceDeleted;
    b->flags |= world::kInstanceDeleted;
  }
}

TEST_F(RollbackInstancesTest, AValueOfAKindNoStateHoldsIsARuntimeError) {
  CInstance* a = Managed();
  CInstance* b = Managed();
  RValueInitReal(Var(a, "hp"), 1);
  RValueInitReal(Var(b, "hp"), 2);
  for (CInstance* instance : {a, b}) {
    // The cell is filled by hand, with equal contents in both instances, to give it a kind that a
    // state cannot hold.
    script::RValue* cell = Var(instance, "where");
    cell->v64 = 0;
    cell->flags = 0;
    cell->kind = uint32_t(script::ValueKind::Vec3);
  }
  // Without this the error would not arrive as an exception and the catch below would not run.
  script::GetErrorState().game_code_loaded = true;  // errors are thrown
  std::string message;
  try {
    (void)CompareInstancesText(*a, *b, 0);
  } catch (const script::VVTSLException& p_exception) {
    const script::RValue* text = p_exception.Value().pObj->FindVariableByName("message");
    ASSERT_NE(text, nullptr);
    message = script::StringText(*text);
  }
  // Also fails when nothing was thrown, as the message is then still empty.
  EXPECT_NE(message.find("Type unknown"), std::string::npos) << "the comparison raises the error";
}

TEST_F(RollbackInstancesTest, ReferencesIntoAnotherRoomAreWarnedOnce) {
  CInstance* keeper = Managed();
  keeper->flags |= world::kInstancePersistent;
  CInstance* friend_here = Managed();
  CInstance* elsewhere = Spawn(kPlain);  // not managed: not in the set
  script::RValueInitRef(Var(keeper, "near"), kInstanceRefTag, friend_here->id);
  // The target is in the same room; it counts as a foreign reference because it is missing from
  // the managed set given to the checker.
  script::RValueInitRef(Var(keeper, "far"), kInstanceRefTag, elsewhere->id);
  script::RValue list;
  script::RValueInitNewArray(&list, 2);
  script::RValue far_ref;
  script::RValueInitRef(&far_ref, kInstanceRefTag, elsewhere->id);
  script::ArraySetElement(&list, &far_ref, keeper, 0);
  script::RValueCopyConstruct(Var(keeper, "list"), &list);
  script::RValueCopyConstruct(Var(keeper, "same_list"), &list);  // one array, checked once
  const std::vector<CInstance*> managed = ManagedInstances(m_room);
  ReferenceChecker checker(managed);
  // The variable far gives one and the array's element 0 another. The reference near points into
  // the set, and same_list holds the array already checked, so the total is 2.
  EXPECT_EQ(checker.CheckInstanceReferences(*keeper), 2);
  // Gives up the test's own hold on the array.
  script::RValueFree(&list);
}

}  // namespace
}  // namespace rollback
