// The sync test's in-memory snapshots: their blob is byte for byte the blob writer's (every value
// kind, shared and cyclic structs, instance references, layouts shared and not), a restore puts
// back every variable whatever happened to the instance's variables since, a capture right after
// another holds the variables as they are now, a capture told the state restored next still
// writes the room and the restore gives that state (and a restore of another state after it, or
// after another capture, gives its own), a current state whose list carries no capture's serial
// stands for none, and a state cut short is refused without a crash or a leftover instance.
#include "runner/rollback/Rollback_Snapshot.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "runner/rollback/Rollback_Instances.h"
#include "runner/script/Script_Host.h"
#include "runner/world/World.h"
#include "tests/rollback/Rollback_Young_Objects.h"
#include "tests/world/Room_Fixture.h"

namespace rollback {
namespace {

using script::RValue;
using world::CInstance;
using world::testing_support::kKeeper;
using world::testing_support::kPlain;

// A whole state's head (frame 3, room 1) and a tail standing for the inputs and the random state.
const std::vector<uint8_t> kHead = {3, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0};
const std::vector<uint8_t> kTail = {0xA5, 0x5A, 0x00, 0xFF, 0x10};
// The bytes of a whole state's random state, which a state told to a capture carries as its tail.
constexpr size_t kWholeStateTail = sizeof(world::RandomState);

class RollbackSnapshotTest : public world::testing_support::RoomTest {
 protected:
  CInstance* Managed(int32_t p_object, float p_x = 0) {
    CInstance* instance = Spawn(p_object, p_x, 0);
    instance->flags |= world::kInstanceManaged;
    return instance;
  }
  static constexpr auto& Var = testing_support::InstanceVar;
  // A whole state of the room: the head, the block in either form, the tail. An in-memory capture
  // may be told the state restored next (p_next).
  std::vector<uint8_t> State(bool p_in_memory, std::vector<uint8_t>* out_list = nullptr,
                             const CurrentSnapshot* p_next = nullptr) {
    StateWriter writer;
    writer.Raw(kHead.data(), kHead.size());
    std::vector<uint8_t> list;
    int32_t count = 0;
    std::string error;
    const bool captured =
        p_in_memory ? CaptureSnapshotInstances(m_layouts, m_room, writer, list, &error, nullptr, p_next)
                    : CaptureManagedInstances(m_room, writer, list, count, &error);
    EXPECT_TRUE(captured) << error;
    writer.Raw(kTail.data(), kTail.size());
    if (out_list) *out_list = list;
    return writer.Bytes();
  }
  // Restores a whole in-memory state of State().
  bool Restore(const std::vector<uint8_t>& p_state, const std::vector<uint8_t>& p_list,
               std::string* out_error = nullptr, const CurrentSnapshot* p_current = nullptr) {
    platform::ByteReader reader(p_state.data(), p_state.size());
    if (!reader.Skip(kHead.size())) return false;
    return RestoreSnapshotInstances(m_layouts, m_room, reader, p_list, 0, kTail.size(), out_error, p_current);
  }

  SnapshotLayouts m_layouts;
};

// The arrays and structs a restore makes for an old instance are remembered by the collector and
// outlive a young collection.
TEST_F(RollbackSnapshotTest, ObjectsRestoredIntoAnOldInstanceSurviveAYoungCollection) {
  script::GCSetLoadingGame(true);
  CInstance* ship = Managed(kPlain);  // in the oldest generation, as the game's instances come to be
  script::GCSetLoadingGame(false);
  testing_support::HoldYoungListAndBag(ship);
  std::vector<uint8_t> ids;
  const std::vector<uint8_t> state = State(true, &ids);
  for (const char* name : {"list", "bag"}) {
    script::RValueFree(Var(ship, name));
    RValueInitReal(Var(ship, name), 0);
  }
  std::string error;
  ASSERT_TRUE(Restore(state, ids, &error)) << error;
  testing_support::ExpectListAndBagKeptThroughAYoungCollection(ship);
}

TEST_F(RollbackSnapshotTest, TheBlobOfASnapshotIsTheBlobWritersBytes) {
  CInstance* a = Managed(kPlain, 1);
  CInstance* b = Managed(kKeeper, 2);
  CInstance* c = Managed(kPlain, 3);  // a's variables: a's layout
  CInstance* d = Managed(kPlain, 4);  // fewer variables: a layout of its own
  CInstance* outside = Spawn(kPlain);
  RValueInitReal(Var(a, "hp"), -2.5);
  RValueInitInt32(Var(a, "count"), -7);
  RValueInitInt64(Var(a, "big"), int64_t(1) << 40);
  RValueInitBool(Var(a, "alive"), true);
  script::RValueInitStringCopy(Var(a, "name"), "k\xC3\xA9lp");
  script::RValueInitStringCopy(Var(a, "empty"), "");
  RValueInitUndefined(Var(a, "nothing"));
  RValue list;
  script::RValueInitNewArray(&list, 2);
  RValue element;
  script::RValueInitStringCopy(&element, "two");
  script::ArraySetElement(&list, &element, a, 1);
  script::RValueFree(&element);
  script::RValueCopyConstruct(Var(a, "list"), &list);
  script::RValueCopyConstruct(Var(a, "same_list"), &list);
  RValue shared;
  script::CreateStructValue(&shared);
  shared.pObj->SetMemberRValue("again", &shared);  // a cycle
  RValue self;
  RValueInitObject(&self, a);
  shared.pObj->SetMemberRValue("owner", &self);
  script::RValueCopyConstruct(Var(a, "link"), &shared);
  script::RValueCopyConstruct(Var(b, "link"), &shared);  // shared with another record
  script::RValueInitRef(Var(a, "friend"), kInstanceRefTag, b->id);
  script::RValueInitRef(Var(a, "stranger"), kInstanceRefTag, outside->id);
  RValueInitReal(Var(b, "speed"), 4);
  // Texts past the room a capture opens for a record: one longer than all of it, a few of a
  // middling length that use it up between numbers, and more long ones after them.
  script::RValueInitStringCopy(Var(b, "tale"), std::string(100, 't').c_str());
  for (int i = 0; i < 12; ++i) {
    const std::string text(i < 4 ? 20 : 150, char('a' + i));
    script::RValueInitStringCopy(Var(b, ("line" + std::to_string(i)).c_str()), text.c_str());
    RValueInitReal(Var(b, ("mark" + std::to_string(i)).c_str()), i);
  }
  for (const char* name : {"hp", "count", "big", "alive", "name", "empty", "nothing", "list", "same_list",
                           "link", "friend", "stranger"})
    script::RValueCopyConstruct(Var(c, name), Var(a, name));
  Var(c, "hp")->val = 9;
  RValueInitReal(Var(d, "hp"), 1);
  script::RValueFree(&list);
  script::RValueFree(&shared);

  // Captures one after another, the later ones finding the cells the one before found unless a
  // change between them says otherwise.
  struct Step {
    const char* what;
    std::function<void()> change;
  };
  const Step steps[] = {
      {"the first capture", [] {}},
      {"nothing changed", [] {}},
      {"values changed",
       [&] {
         Var(a, "hp")->val = 3;
         script::RValueSetStringCopy(Var(c, "name"), "reef");
       }},
      {"a variable unset in the first record of a layout another follows",
       [&] { RValueInitUnset(Var(a, "big")); }},
      {"a variable unset", [&] { RValueInitUnset(Var(c, "count")); }},
      {"a variable added", [&] { RValueInitReal(Var(d, "mp"), 2); }},
      {"a variable removed", [&] { ASSERT_TRUE(b->RemoveVariable(script::VariableSlotFromName("speed"))); }},
      {"an instance gone", [&] { m_room.RemoveInstance(d, true, true); }},
  };
  for (const Step& step : steps) {
    step.change();
    const std::vector<uint8_t> blob = State(false);
    const std::vector<uint8_t> snapshot = State(true);
    std::vector<uint8_t> converted;
    ASSERT_TRUE(SnapshotToBlob(snapshot, converted)) << step.what;
    EXPECT_EQ(converted, blob) << step.what;
    EXPECT_LT(snapshot.size(), blob.size()) << "each layout's names are left out";
  }
}

TEST_F(RollbackSnapshotTest, ARestorePutsBackEveryVariableWhateverHappenedToThem) {
  const auto remove = [](CInstance* p_instance, const char* p_name) {
    ASSERT_TRUE(p_instance->RemoveVariable(script::VariableSlotFromName(p_name)));
  };
  struct Case {
    const char* what;
    std::function<void(CInstance*, CInstance*)> change;
  };
  const Case cases[] = {
      {"values changed",
       [](CInstance* p_a, CInstance* p_b) {
         Var(p_a, "hp")->val = 0;
         script::RValueSetStringCopy(Var(p_b, "tag"), "changed");
       }},
      {"a variable removed", [&](CInstance* p_a, CInstance*) { remove(p_a, "hp"); }},
      {"a variable unset", [](CInstance* p_a, CInstance*) { RValueInitUnset(Var(p_a, "mp")); }},
      {"a text changed to another of its length",
       [](CInstance*, CInstance* p_b) { script::RValueSetStringCopy(Var(p_b, "tag"), "reeper"); }},
      {"a text made a number",
       [](CInstance*, CInstance* p_b) {
         script::RValueFree(Var(p_b, "tag"));
         RValueInitReal(Var(p_b, "tag"), 5);
       }},
  };
  for (const Case& c : cases) {
    CInstance* a = Managed(kPlain);
    CInstance* b = Managed(kKeeper);
    RValueInitReal(Var(a, "hp"), 30);
    RValueInitReal(Var(a, "mp"), 12);
    script::RValueInitStringCopy(Var(b, "tag"), "keeper");
    std::vector<uint8_t> list;
    const std::vector<uint8_t> snapshot = State(true, &list);
    const std::vector<uint8_t> before = State(false);
    c.change(a, b);
    std::string error;
    ASSERT_TRUE(Restore(snapshot, list, &error)) << c.what << ": " << error;
    EXPECT_EQ(State(false), before) << c.what;
    a->flags |= world::kInstanceDeleted;
    b->flags |= world::kInstanceDeleted;
  }
  // A variable made after the snapshot keeps its value.
  CInstance* a = Managed(kPlain);
  RValueInitReal(Var(a, "hp"), 30);
  std::vector<uint8_t> list;
  const std::vector<uint8_t> snapshot = State(true, &list);
  Var(a, "hp")->val = 1;
  RValueInitReal(Var(a, "later"), 8);
  ASSERT_TRUE(Restore(snapshot, list));
  EXPECT_EQ(Var(a, "hp")->val, 30);
  EXPECT_EQ(Var(a, "later")->val, 8);
}

// A capture right after another takes the cells that one found while they are still the
// instance's; a change to the variables between the two must show in the second all the same.
TEST_F(RollbackSnapshotTest, ACaptureRightAfterAnotherHoldsTheVariablesAsTheyAreNow) {
  struct Case {
    const char* what;
    std::function<void(CInstance*, CInstance*)> change;
  };
  const Case cases[] = {
      {"nothing changed", [](CInstance*, CInstance*) {}},
      {"a variable added to the first",
       [](CInstance* p_a, CInstance*) { RValueInitReal(Var(p_a, "later"), 8); }},
      {"a variable added to the last",
       [](CInstance*, CInstance* p_b) { RValueInitReal(Var(p_b, "later"), 8); }},
      {"a variable unset", [](CInstance* p_a, CInstance*) { RValueInitUnset(Var(p_a, "mp")); }},
      {"a number made a text",
       [](CInstance* p_a, CInstance*) { script::RValueInitStringCopy(Var(p_a, "hp"), "x"); }},
  };
  for (const Case& c : cases) {
    CInstance* a = Managed(kPlain);
    CInstance* b = Managed(kPlain);
    for (CInstance* instance : {a, b}) {
      RValueInitReal(Var(instance, "hp"), 30);
      RValueInitReal(Var(instance, "mp"), 12);
      RValueInitReal(Var(instance, "xp"), 1);
    }
    (void)State(true);
    (void)State(true);  // finds the cells the first found
    c.change(a, b);
    const std::vector<uint8_t> snapshot = State(true);
    std::vector<uint8_t> converted;
    ASSERT_TRUE(SnapshotToBlob(snapshot, converted)) << c.what;
    EXPECT_EQ(converted, State(false)) << c.what;
    a->flags |= world::kInstanceDeleted;
    b->flags |= world::kInstanceDeleted;
  }
}

// A text the room holds now of the restored text's length is compared, not copied: one byte apart
// anywhere, at every length a short or a long comparison takes, it is restored.
TEST_F(RollbackSnapshotTest, ATextOneByteApartFromTheRestoredOneIsRestored) {
  for (const size_t length : {1, 5, 8, 11, 16, 17, 40}) {
    for (const size_t apart : {size_t(0), length / 2, length - 1}) {
      std::string saved(length, 'k');
      for (size_t i = 0; i < length; ++i) saved[i] = char('a' + i % 26);
      std::string changed = saved;
      changed[apart] = '#';
      CInstance* a = Managed(kPlain);
      RValueInitReal(Var(a, "hp"), 1);
      script::RValueInitStringCopy(Var(a, "tag"), saved.c_str());
      std::vector<uint8_t> list;
      const std::vector<uint8_t> snapshot = State(true, &list);
      script::RValueSetStringCopy(Var(a, "tag"), changed.c_str());
      ASSERT_TRUE(Restore(snapshot, list));
      EXPECT_EQ(std::string(script::StringText(*Var(a, "tag")), script::StringLength(*Var(a, "tag"))), saved)
          << "length " << length << ", apart at " << apart;
      a->flags |= world::kInstanceDeleted;
    }
  }
}

// Told the room's current state, a restore writes what differs from it, and the room reads as the
// restored state whatever changed between the two: a fixed field, numbers, texts, values that are
// neither (arrays, a struct two records share), layouts.
TEST_F(RollbackSnapshotTest, ARestoreToldTheCurrentStateGivesTheRestoredState) {
  const auto array_of = [](CInstance* p_owner, double p_first) {
    RValue array;
    script::RValueInitNewArray(&array, 1);
    RValue element;
    RValueInitReal(&element, p_first);
    script::ArraySetElement(&array, &element, p_owner, 0);
    return array;
  };
  const auto hold = [](RValue* p_cell, RValue p_value) {
    script::RValueFree(p_cell);
    script::RValueCopyConstruct(p_cell, &p_value);
    script::RValueFree(&p_value);
  };
  struct Case {
    const char* what;
    std::function<void(CInstance*, CInstance*)> change;
  };
  const Case cases[] = {
      {"nothing changed", [](CInstance*, CInstance*) {}},
      {"moved", [](CInstance* p_a, CInstance*) { p_a->SetPosition(40, 50); }},
      {"numbers and a text changed",
       [](CInstance* p_a, CInstance* p_b) {
         Var(p_a, "hp")->val = 0;
         Var(p_b, "mp")->val = 1;
         script::RValueSetStringCopy(Var(p_b, "tag"), "a longer text than before");
       }},
      {"a text changed to another of its length",
       [](CInstance*, CInstance* p_b) { script::RValueSetStringCopy(Var(p_b, "tag"), "reeper"); }},
      {"a text made a number",
       [](CInstance*, CInstance* p_b) {
         script::RValueFree(Var(p_b, "tag"));
         RValueInitReal(Var(p_b, "tag"), 5);
       }},
      {"a number made an array, and a number after it changed",
       [&](CInstance* p_a, CInstance*) {
         hold(Var(p_a, "hp"), array_of(p_a, 2));
         Var(p_a, "zeal")->val = 8;
       }},
      {"an array changed, and the shared struct's record after it",
       [&](CInstance* p_a, CInstance* p_b) {
         hold(Var(p_a, "items"), array_of(p_a, 9));
         Var(p_b, "mp")->val = 6;
       }},
      {"a variable added", [](CInstance* p_a, CInstance*) { RValueInitReal(Var(p_a, "later"), 1); }},
      {"a variable unset", [](CInstance*, CInstance* p_b) { RValueInitUnset(Var(p_b, "mp")); }},
  };
  for (const Case& c : cases) {
    CInstance* a = Managed(kPlain, 1);
    CInstance* b = Managed(kKeeper, 2);
    RValueInitReal(Var(a, "hp"), 30);
    hold(Var(a, "items"), array_of(a, 4));
    RValue shared;
    script::CreateStructValue(&shared);
    shared.pObj->SetMemberReal("depth", 12);
    script::RValueCopyConstruct(Var(a, "link"), &shared);
    script::RValueCopyConstruct(Var(b, "link"), &shared);  // b's record names it as seen before
    script::RValueFree(&shared);
    RValueInitReal(Var(a, "zeal"), 3);
    RValueInitReal(Var(b, "mp"), 12);
    script::RValueInitStringCopy(Var(b, "tag"), "keeper");
    std::vector<uint8_t> list;
    const std::vector<uint8_t> snapshot = State(true, &list);
    const std::vector<uint8_t> before = State(false);
    c.change(a, b);
    std::vector<uint8_t> now_list;
    const std::vector<uint8_t> now = State(true, &now_list);
    const CurrentSnapshot current{now, now_list};
    std::string error;
    ASSERT_TRUE(Restore(snapshot, list, &error, &current)) << c.what << ": " << error;
    EXPECT_TRUE(error.empty()) << c.what << ": " << error;
    if (std::string_view(c.what) == "a variable added") {  // kept, as a restore keeps one made since
      EXPECT_EQ(Var(a, "later")->val, 1);
      EXPECT_EQ(Var(a, "hp")->val, 30);
    } else {
      EXPECT_EQ(State(false), before) << c.what;
    }
    EXPECT_EQ(Var(a, "link")->pObj, Var(b, "link")->pObj) << c.what << ": still one struct";
    a->flags |= world::kInstanceDeleted;
    b->flags |= world::kInstanceDeleted;
  }
}

// What both states hold alike is not written: the current state stands for the room. An instance
// whose record is alike in both is left whole; one that moved gets its fixed part and its values.
TEST_F(RollbackSnapshotTest, WhatBothStatesHoldAlikeIsLeftAsTheRoomHasIt) {
  CInstance* idle = Managed(kPlain, 1);
  CInstance* moved = Managed(kPlain, 2);
  for (CInstance* instance : {idle, moved}) {
    RValueInitReal(Var(instance, "hp"), 30);
    script::RValueInitStringCopy(Var(instance, "tag"), "reef");
  }
  std::vector<uint8_t> list, now_list;
  const std::vector<uint8_t> snapshot = State(true, &list);
  moved->SetPosition(5, 0);
  const std::vector<uint8_t> now = State(true, &now_list);
  // After the current state was taken, which the restore is not told.
  for (CInstance* instance : {idle, moved}) {
    instance->image_alpha = 0.5f;
    Var(instance, "hp")->val = 99;
  }
  const CurrentSnapshot current{now, now_list};
  ASSERT_TRUE(Restore(snapshot, list, nullptr, &current));
  EXPECT_EQ(idle->image_alpha, 0.5f) << "alike in both: left";
  EXPECT_EQ(Var(idle, "hp")->val, 99) << "alike in both: left";
  EXPECT_EQ(moved->x, 2);
  EXPECT_EQ(moved->image_alpha, 1.0f);
  EXPECT_EQ(Var(moved, "hp")->val, 30);
  ASSERT_TRUE(Restore(snapshot, list));
  EXPECT_EQ(idle->image_alpha, 1.0f) << "not told: written";
  EXPECT_EQ(Var(idle, "hp")->val, 30) << "not told: written";
}

// A number written back over a number keeps its cell's flags word (a variable copied from a
// struct's member carries its attribute bits), whichever way it is written back: by a restore
// into the cells its capture found or into cells it makes, or by a capture told the state.
TEST_F(RollbackSnapshotTest, ANumberWrittenBackOverANumberKeepsItsCellsFlagsWord) {
  enum class Way { kFoundCells, kMadeCells, kToldCapture };
  const std::pair<const char*, Way> cases[] = {
      {"a restore into the cells its capture found", Way::kFoundCells},
      {"a restore into cells it makes (a variable added since)", Way::kMadeCells},
      {"a capture told the state", Way::kToldCapture},
  };
  for (const auto& [what, way] : cases) {
    SCOPED_TRACE(what);
    CInstance* a = Managed(kPlain, 1);
    RValueInitReal(Var(a, "marked_hp"), 30);
    Var(a, "marked_hp")->flags = script::kMemberDefault;
    RValueInitReal(Var(a, "marked_mp"), 12);
    std::vector<uint8_t> list;
    std::vector<uint8_t> snapshot = State(true, &list);
    if (way == Way::kToldCapture) (void)State(true);  // the frame's own capture, which the next finds
    Var(a, "marked_hp")->val = 1;
    Var(a, "marked_mp")->val = 2;
    if (way == Way::kToldCapture) {
      snapshot.resize(snapshot.size() + kWholeStateTail);
      const CurrentSnapshot next{snapshot, list};
      std::vector<uint8_t> now_list;
      (void)State(true, &now_list, &next);
    } else {
      if (way == Way::kMadeCells) RValueInitReal(Var(a, "marked_later"), 3);
      std::string error;
      ASSERT_TRUE(Restore(snapshot, list, &error)) << error;
    }
    EXPECT_EQ(Var(a, "marked_hp")->val, 30);
    EXPECT_EQ(Var(a, "marked_hp")->flags, script::kMemberDefault);
    EXPECT_EQ(Var(a, "marked_mp")->val, 12);
    EXPECT_EQ(Var(a, "marked_mp")->flags, 0u);
    a->flags |= world::kInstanceDeleted;
  }
}

// A current state whose list carries no serial of a capture (a list in the blob's form, one cut
// short, one whose count is negative or names more ids than it holds) stands for no capture: the
// restore writes every record, as one told no current state does. The capture's own list is the
// row where what both states hold alike is left.
TEST_F(RollbackSnapshotTest, ACurrentListWithoutACapturesSerialStandsForNoCurrentState) {
  CInstance* idle = Managed(kPlain, 1);
  CInstance* moved = Managed(kPlain, 2);
  for (CInstance* instance : {idle, moved}) RValueInitReal(Var(instance, "hp"), 30);
  std::vector<uint8_t> list, now_list;
  const std::vector<uint8_t> snapshot = State(true, &list);
  moved->SetPosition(5, 0);
  const std::vector<uint8_t> now = State(true, &now_list);
  ASSERT_EQ(now_list.size(), ListIdsBytes(2) + sizeof(uint64_t)) << "the count, two ids, the serial";
  const auto with_count = [&](int32_t p_count) {
    std::vector<uint8_t> changed = now_list;
    std::memcpy(changed.data(), &p_count, sizeof p_count);
    return changed;
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> current_list;
    bool alike_left;
  };
  const Case cases[] = {
      {"the capture's list", now_list, true},
      {"without the serial", {now_list.begin(), now_list.begin() + ptrdiff_t(ListIdsBytes(2))}, false},
      {"cut inside the serial", {now_list.begin(), now_list.end() - 1}, false},
      {"cut inside the ids", {now_list.begin(), now_list.begin() + ptrdiff_t(ListIdsBytes(1)) + 2}, false},
      {"cut inside the count", {now_list.begin(), now_list.begin() + 3}, false},
      {"a negative count", with_count(-1), false},
      {"a count past the ids", with_count(3), false},
      {"no list", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (CInstance* instance : {idle, moved}) {  // after the current state was taken
      instance->image_alpha = 0.5f;
      Var(instance, "hp")->val = 99;
    }
    const CurrentSnapshot current{now, c.current_list};
    std::string error;
    ASSERT_TRUE(Restore(snapshot, list, &error, &current)) << error;
    EXPECT_EQ(idle->image_alpha, c.alike_left ? 0.5f : 1.0f);
    EXPECT_EQ(Var(idle, "hp")->val, c.alike_left ? 99 : 30);
    EXPECT_EQ(moved->x, 2);
    EXPECT_EQ(moved->image_alpha, 1.0f);
    EXPECT_EQ(Var(moved, "hp")->val, 30);
  }
}

// A capture told the state restored next writes the room as it is now, and the restore after it
// gives that state, whatever changed between the two: the capture restores each record it can
// (then, when it restored all, the room is that state before the restore) and puts back what it
// began of one it cannot (a variable unset since the last capture found its cells sends the
// capture back over the record's first values).
TEST_F(RollbackSnapshotTest, ACaptureToldTheNextStateWritesTheRoomAndTheRestoreGivesThatState) {
  const auto set_text = [](RValue* p_cell, const char* p_text) {
    script::RValueSetStringCopy(p_cell, p_text);
  };
  struct Case {
    const char* what;
    std::function<void(CInstance*, CInstance*, CInstance*)> change;
    bool whole;  // every record restored by the capture
  };
  const Case cases[] = {
      {"nothing changed", [](CInstance*, CInstance*, CInstance*) {}, true},
      {"numbers changed in every instance",
       [](CInstance* p_a, CInstance* p_b, CInstance* p_c) {
         for (CInstance* instance : {p_a, p_b, p_c}) Var(instance, "told_hp")->val += 7;
         Var(p_c, "told_zeal")->val = -1;
       },
       true},
      {"moved and turned",
       [](CInstance*, CInstance* p_b, CInstance*) {
         p_b->SetPosition(40, 50);
         p_b->image_angle = 30;
       },
       true},
      {"a text changed to another of its length",
       [&](CInstance*, CInstance* p_b, CInstance*) { set_text(Var(p_b, "told_tag"), "reeper"); }, false},
      {"a text made longer",
       [&](CInstance* p_a, CInstance*, CInstance*) { set_text(Var(p_a, "told_tag"), "keepers"); }, false},
      {"a number made a bool",
       [](CInstance*, CInstance* p_b, CInstance*) { RValueInitBool(Var(p_b, "told_hp"), true); }, false},
      {"a number made a text",
       [&](CInstance*, CInstance*, CInstance* p_c) {
         script::RValueFree(Var(p_c, "told_zeal"));
         script::RValueInitStringCopy(Var(p_c, "told_zeal"), "x");
       },
       false},
      {"a variable added to the middle one",
       [](CInstance*, CInstance* p_b, CInstance*) { RValueInitReal(Var(p_b, "told_later"), 1); }, false},
      {"numbers changed, then a variable after them unset",
       [](CInstance* p_a, CInstance* p_b, CInstance*) {
         Var(p_a, "told_hp")->val = 5;
         Var(p_b, "told_hp")->val = 6;
         RValueInitUnset(Var(p_b, "told_mp"));
       },
       false},
      {"numbers changed before a long text",
       [](CInstance*, CInstance*, CInstance* p_c) { Var(p_c, "told_hp")->val = 2; }, false},
  };
  for (const Case& c : cases) {
    CInstance* a = Managed(kPlain, 1);
    CInstance* b = Managed(kKeeper, 2);
    CInstance* third = Managed(kPlain, 3);
    for (CInstance* instance : {a, b, third}) {  // the slots in this order: numbers, a text, numbers
      RValueInitReal(Var(instance, "told_hp"), 30);
      RValueInitReal(Var(instance, "told_mp"), 12);
      script::RValueInitStringCopy(Var(instance, "told_tag"), "keeper");
      RValueInitReal(Var(instance, "told_zeal"), 3);
    }
    if (std::string_view(c.what) == "numbers changed before a long text")
      script::RValueSetStringCopy(Var(third, "told_tag"), std::string(200, 'r').c_str());
    std::vector<uint8_t> list;
    std::vector<uint8_t> snapshot = State(true, &list);  // the frame before
    snapshot.resize(snapshot.size() + kWholeStateTail);  // as long a tail as a whole state's
    (void)State(true);                                   // the frame's own capture, which the next finds
    const std::vector<uint8_t> before = State(false);
    c.change(a, b, third);
    const std::vector<uint8_t> now_blob = State(false);
    // The capture, told the snapshot, as the sync test's first run is: a whole state, its tail
    // after the block.
    StateWriter writer;
    writer.Raw(kHead.data(), kHead.size());
    std::vector<uint8_t> now_list;
    std::string error;
    const CurrentSnapshot next{snapshot, list};
    ASSERT_TRUE(CaptureSnapshotInstances(m_layouts, m_room, writer, now_list, &error, nullptr, &next))
        << c.what << ": " << error;
    writer.Raw(kTail.data(), kTail.size());
    const std::vector<uint8_t> now = writer.Bytes();
    std::vector<uint8_t> now_as_blob;
    ASSERT_TRUE(SnapshotToBlob(now, now_as_blob)) << c.what;
    EXPECT_EQ(now_as_blob, now_blob) << c.what << ": the capture holds the room as it was";
    if (c.whole) {
      EXPECT_EQ(State(false), before) << c.what << ": restored by the capture";
    }
    const CurrentSnapshot current{now, now_list};
    ASSERT_TRUE(Restore(snapshot, list, &error, &current)) << c.what << ": " << error;
    if (std::string_view(c.what) == "a variable added to the middle one") {  // kept, as a restore keeps it
      EXPECT_EQ(Var(b, "told_later")->val, 1);
      RValueInitUnset(Var(b, "told_later"));
    }
    EXPECT_EQ(State(false), before) << c.what;
    for (CInstance* instance : {a, b, third}) instance->flags |= world::kInstanceDeleted;
  }
}

// The room a capture told the state restored next leaves is that state's, not its own capture's:
// a restore of another state told the capture as current, or one after another capture, still
// gives the state it restores.
TEST_F(RollbackSnapshotTest, ARestoreAfterAToldCaptureGivesItsStateWhateverFollowed) {
  struct Case {
    const char* what;
    bool other_state;     // the state restored is not the one the capture was told
    bool capture_again;   // a capture between, told nothing
    bool told_current;    // the restore is told the last capture as current
    size_t list_cut = 0;  // bytes cut from the end of that capture's list (8: its serial)
  };
  const Case cases[] = {
      {"another state, told the capture as current", true, false, true},
      {"the told state, told nothing", false, false, false},
      {"the told state after another capture, told it", false, true, true},
      {"the told state, told the capture by a list without its serial", false, false, true, 8},
      {"the told state, told the capture by a list cut inside its ids", false, false, true, 10},
  };
  for (const Case& c : cases) {
    CInstance* a = Managed(kPlain, 1);
    CInstance* b = Managed(kKeeper, 2);
    const auto set = [&](double p_a_hp, double p_b_mp) {
      RValueInitReal(Var(a, "stale_hp"), p_a_hp);
      RValueInitReal(Var(b, "stale_hp"), 7);
      RValueInitReal(Var(b, "stale_mp"), p_b_mp);
    };
    set(30, 12);
    RValueInitReal(Var(a, "stale_mp"), 1);
    std::vector<uint8_t> told_list, other_list;
    std::vector<uint8_t> told = State(true, &told_list);
    told.resize(told.size() + kWholeStateTail);
    const std::vector<uint8_t> told_blob = State(false);
    set(40, 20);
    std::vector<uint8_t> other = State(true, &other_list);
    other.resize(other.size() + kWholeStateTail);
    const std::vector<uint8_t> other_blob = State(false);
    set(50, 20);  // b as the other state holds it, which the told one does not
    std::vector<uint8_t> now_list;
    const CurrentSnapshot next{told, told_list};
    std::vector<uint8_t> now = State(true, &now_list, &next);
    if (c.capture_again) now = State(true, &now_list);
    std::string error;
    ASSERT_GT(now_list.size(), c.list_cut);
    const CurrentSnapshot current{now,
                                  std::span<const uint8_t>(now_list).first(now_list.size() - c.list_cut)};
    ASSERT_TRUE(c.other_state ? Restore(other, other_list, &error, c.told_current ? &current : nullptr)
                              : Restore(told, told_list, &error, c.told_current ? &current : nullptr))
        << c.what << ": " << error;
    EXPECT_EQ(State(false), c.other_state ? other_blob : told_blob) << c.what;
    for (CInstance* instance : {a, b}) instance->flags |= world::kInstanceDeleted;
  }
}

TEST_F(RollbackSnapshotTest, AStateCutShortIsRefusedAndLeavesNoMadeInstance) {
  CInstance* kept = Managed(kPlain, 3);
  CInstance* gone = Managed(kKeeper, 4);
  RValueInitReal(Var(kept, "hp"), 1);
  script::RValueInitStringCopy(Var(gone, "tag"), "keeper");
  std::vector<uint8_t> list;
  const std::vector<uint8_t> snapshot = State(true, &list);
  m_room.RemoveInstance(gone, true, true);  // its record makes a new instance
  for (size_t cut = kHead.size(); cut < snapshot.size(); cut += 7) {
    const std::vector<uint8_t> shorter(snapshot.begin(), snapshot.begin() + std::ptrdiff_t(cut));
    std::string error;
    EXPECT_FALSE(Restore(shorter, list, &error)) << "cut at " << cut;
    EXPECT_FALSE(error.empty()) << "cut at " << cut;
    for (CInstance* instance : ManagedInstances(m_room))
      EXPECT_NE(instance->object_index, world::InternalObjectIndex()) << "cut at " << cut;
  }
  ASSERT_TRUE(Restore(snapshot, list));
  EXPECT_EQ(ManagedInstances(m_room).size(), 2u);
}

}  // namespace
}  // namespace rollback
