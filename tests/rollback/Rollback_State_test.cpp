// The bytes of a rollback state: every value kind, shared and cyclic structs, methods, instance
// references kept, mapped and dropped, the kinds that cannot be written, instance records with and
// without a path and each fixed field at its place, the flags word a read value keeps, preferences
// blobs, every blob cut short or damaged refused without a change, the message of each malformed
// value, and the compare of bytes with expected ones as they are written.
#include "runner/rollback/Rollback_State.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "runner/script/Script_Host.h"
#include "runner/sequence/Anim_Curve.h"
#include "runner/sequence/Sequence.h"
#include "tests/rollback/Rollback_Young_Objects.h"
#include "tests/world/World_Fixture.h"

namespace rollback {
namespace {

using script::RValue;
using script::ValueKind;
using world::CInstance;

// Object index 0 is o_ship and 1 is o_rock, which is what Spawn(0) and Spawn(1) refer to. A test
// writes with Records, then reads with Restore, usually into other instances than those it wrote,
// so that what it checks must have come out of the bytes. RoundTrip does the same for a lone value
// that belongs to no instance.
class RollbackStateTest : public world::testing_support::WorldTest {
 protected:
  // The base set-up runs first because loading objects needs the world it prepares. The order of
  // the names fixes the indices, and one expected message below quotes "object 1 (o_rock)", so
  // swapping them breaks that test.
  void SetUp() override {
    WorldTest::SetUp();
    ASSERT_TRUE(LoadObjects({Named("o_ship"), Named("o_rock")}));
  }

  // A value written alone (no instances, no self) and read back.
  static bool RoundTrip(const RValue& p_value, RValue& r_back, std::string* out_error = nullptr) {
    // With an empty instance list no reference is turned into a list position, so an instance id
    // such as 100123 is written and read back as the id itself.
    RollbackSerializer serializer({});
    StateWriter writer;
    if (!WriteRollbackValue(serializer, writer, nullptr, p_value)) {
      if (out_error) *out_error = serializer.Error();
      return false;
    }
    RollbackDeserializer deserializer;
    platform::ByteReader reader(writer.Bytes().data(), writer.Size());
    const bool read = ReadRollbackValue(deserializer, reader, nullptr, r_back);
    if (!read && out_error) *out_error = deserializer.Error();
    // Bytes left over count as a failure too, which catches a writer and a reader that disagree on
    // a value's length. In that case out_error stays as it was, since the read itself reported
    // nothing.
    return read && reader.Remaining() == 0;
  }

  // The records of p_instances in one blob, as a state writes them.
  static std::vector<uint8_t> Records(std::vector<CInstance*> p_instances) {
    // One serializer serves all the records, so a struct met in the first record is known when the
    // second one holds it. The same list gives the mapping of references: in Records({a, b}) a
    // reference to b is written as position 1.
    RollbackSerializer serializer(p_instances);
    StateWriter writer;
    for (CInstance* instance : p_instances) EXPECT_TRUE(WriteInstanceRecord(serializer, writer, *instance));
    return writer.Bytes();
  }

  // Reads the records of p_bytes into staging and, when all read, resolves their references and
  // applies them to p_targets. The deserializer's error, empty on success.
  static std::string Restore(const std::vector<uint8_t>& p_bytes, std::vector<CInstance*> p_targets,
                             std::vector<int32_t> p_ids) {
    // The lists run in parallel: p_targets[i] receives record i, and a written position i becomes
    // the id p_ids[i]. The caller passes both in the order given to Records. An empty id list will
    // do when no value of the records is a mapped reference.
    RollbackDeserializer deserializer(p_ids);
    platform::ByteReader reader(p_bytes.data(), p_bytes.size());
    std::vector<StagedInstance> staged(p_targets.size());
    for (size_t i = 0; i < p_targets.size(); ++i) {
      // Set before the record is read, so the deserializer knows which record the values it meets
      // belong to.
      deserializer.current_record = int32_t(i);
      // Returning here leaves all targets as they were, because up to this point the records went
      // into staging alone. The tests on cut and damaged blobs depend on that.
      if (!ReadInstanceRecord(deserializer, reader, staged[i])) return deserializer.Error();
    }
    // Resolving waits until the last record is read, since a record may name an instance whose own
    // record comes later. It also comes before the first apply, so a reference that can't be
    // resolved leaves no target half restored.
    if (!ResolvePendingInstanceRefs(deserializer, p_targets)) return deserializer.Error();
    for (size_t i = 0; i < p_targets.size(); ++i) ApplyInstanceRecord(staged[i], *p_targets[i], false);
    return {};
  }

  // p_bytes (p_records records) cut at every 7th byte: each cut is refused, and the instances it
  // was read into keep their position and their variables.
  void ExpectEveryCutRefused(const std::vector<uint8_t>& p_bytes, size_t p_records, const char* p_label) {
    // The targets are new instances at (1, 2) with a variable "mark" of 9, values the blobs under
    // test don't give them, so a partial apply would show. They are reused for all the cuts, so a
    // change made by one cut can't hide behind a fresh instance.
    std::vector<CInstance*> targets;
    std::vector<int32_t> ids;
    for (size_t i = 0; i < p_records; ++i) {
      targets.push_back(Spawn(0, 1, 2));
      ids.push_back(targets.back()->id);
      RValueInitReal(Var(targets.back(), "mark"), 9);
    }
    // The first cut is the empty blob. As 7 is no multiple of 4, the cuts 0, 7, 14 and 21 fall at
    // offsets 0, 3, 2 and 1 within a four-byte word, so fields are split in the middle as well as
    // between each other.
    for (size_t cut = 0; cut < p_bytes.size(); cut += 7) {
      const std::vector<uint8_t> shorter(p_bytes.begin(), p_bytes.begin() + long(cut));
      EXPECT_NE(Restore(shorter, targets, ids), "") << p_label << ", cut at " << cut;
      for (CInstance* target : targets) {
        EXPECT_EQ(target->x, 1.0f) << p_label << ", cut at " << cut;
        EXPECT_EQ(Var(target, "mark")->val, 9) << p_label << ", cut at " << cut;
      }
    }
  }

  // Gives the cell of an instance's variable by name, making it when the instance has none. A test
  // that must see whether a variable exists therefore asks FindVariableByName instead.
  static constexpr auto& Var = testing_support::InstanceVar;
  // The caller owns the returned value and frees it with RValueFree once it has been copied to
  // where the test needs it.
  static RValue NewStruct() {
    RValue value;
    script::CreateStructValue(&value);
    return value;
  }
};

TEST_F(RollbackStateTest, EveryWritableKindKeepsItsKindAndPayload) {
  struct Case {
    const char* label;
    RValue value;
  };
  // The count must match the entries filled in below by index: a surplus case would be compared
  // with no label and no value of its own, and an index past the end would write outside the
  // vector.
  std::vector<Case> cases(11);
  cases[0].label = "number", RValueInitReal(&cases[0].value, -2.75);
  cases[1].label = "bool", RValueInitBool(&cases[1].value, true);
  cases[2].label = "int32", RValueInitInt32(&cases[2].value, -123456);
  // The shift binds before the or, so this is 2^53 + 7 = 9007199254740999. A double can't hold
  // that odd number (it would round to 9007199254741000), so a path that went through a double
  // would be caught.
  cases[3].label = "int64", RValueInitInt64(&cases[3].value, int64_t(1) << 53 | 7);
  cases[4].label = "undefined", RValueInitUndefined(&cases[4].value);
  cases[5].label = "null", cases[5].value = {{0}, 0, uint32_t(ValueKind::Null)};
  // An arbitrary address that the test compares as bits and doesn't follow.
  cases[6].label = "pointer", RValueInitPtr(&cases[6].value, reinterpret_cast<void*>(uintptr_t(0x1234)));
  cases[7].label = "string", script::RValueInitStringCopy(&cases[7].value, "k\xC3\xA9lp");
  cases[8].label = "empty string", script::RValueInitStringCopy(&cases[8].value, "");
  cases[9].label = "object value without an object", RValueInitObject(&cases[9].value, nullptr);
  cases[10].label = "instance reference without mapping",
  script::RValueInitRef(&cases[10].value, kInstanceRefTag, 100123);
  for (Case& c : cases) {
    RValue back;
    ASSERT_TRUE(RoundTrip(c.value, back)) << c.label;
    EXPECT_EQ(back.kind, c.value.kind) << c.label;
    // Texts are compared by content, since a string read back need not share storage with the one
    // written. Undefined and null are checked by kind alone because their payload carries no
    // meaning. The rest compare all 64 bits, which for an object value without an object means a
    // null pointer again.
    if (script::IsKind(c.value, ValueKind::String)) {
      EXPECT_STREQ(script::StringText(back), script::StringText(c.value)) << c.label;
    } else if (!script::IsUndefined(c.value) && !script::IsKind(c.value, ValueKind::Null)) {
      EXPECT_EQ(back.v64, c.value.v64) << c.label;
    }
    script::RValueFree(&back);
    script::RValueFree(&c.value);
  }
}

TEST_F(RollbackStateTest, UnwritableKindsAreNamedInTheError) {
  // Built by hand with a zero payload: the kind alone decides that the value is refused, so no
  // real vector is needed.
  RValue vec3{{0}, 0, uint32_t(ValueKind::Vec3)};
  RValue back;
  std::string error;
  // The refusal comes from the write half of RoundTrip, so the message is the serializer's and
  // nothing is read.
  EXPECT_FALSE(RoundTrip(vec3, back, &error));
  EXPECT_EQ(error, "Can't serialize RValue with kind=4 (vec3).");
  // The error names the whole kind word as a signed number; only the kind word is written.
  const struct {
    // The last two rows set bits above the kind itself. The name still comes from the low part,
    // while the number is the whole word: 0x01000000 | 4 is 16777220, and 0x80000000 | 4 read as a
    // signed 32-bit number is -2147483648 + 4 = -2147483644.
    uint32_t kind_word;
    const char* error;
  } kCases[] = {
      {uint32_t(ValueKind::Vec4), "Can't serialize RValue with kind=8 (vec4)."},
      {uint32_t(ValueKind::Vec44), "Can't serialize RValue with kind=9 (vec44)."},
      {uint32_t(ValueKind::Accessor), "Can't serialize RValue with kind=11 (accessor)."},
      {uint32_t(ValueKind::Iterator), "Can't serialize RValue with kind=14 (iterator)."},
      {0x01000000u | uint32_t(ValueKind::Vec3), "Can't serialize RValue with kind=16777220 (vec3)."},
      {0x80000000u | uint32_t(ValueKind::Vec3), "Can't serialize RValue with kind=-2147483644 (vec3)."},
  };
  for (const auto& c : kCases) {
    const RValue value{{0}, 0, c.kind_word};
    RollbackSerializer serializer({});
    StateWriter writer;
    EXPECT_FALSE(WriteRollbackValue(serializer, writer, nullptr, value)) << c.error;
    EXPECT_EQ(serializer.Error(), c.error);
    // The kind word goes out before the kind is refused, and no payload follows it, hence exactly
    // four bytes. A caller that goes on after a failed write would find them in its buffer.
    ASSERT_EQ(writer.Size(), sizeof c.kind_word) << c.error;
    platform::ByteReader reader(writer.Bytes().data(), writer.Size());
    EXPECT_EQ(reader.U32At(0), c.kind_word) << c.error;
  }
}

TEST_F(RollbackStateTest, SharedStructsAndCyclesStayShared) {
  CInstance* a = Spawn(0);
  CInstance* b = Spawn(1);
  RValue shared = NewStruct();
  shared.pObj->SetMemberReal("hp", 40);
  // The writer has to note the struct as seen before it writes the members, or this one would send
  // it round without end. The reader likewise has to register the new struct before reading the
  // members that refer back to it.
  shared.pObj->SetMemberRValue("again", &shared);  // a struct that holds itself
  script::RValueCopyConstruct(Var(a, "link"), &shared);
  script::RValueCopyConstruct(Var(b, "link"), &shared);
  const std::vector<uint8_t> bytes = Records({a, b});
  ExpectEveryCutRefused(bytes, 2, "a shared struct in a cycle");

  // New instances, so that "link" can't be the value a and b already held.
  CInstance* ra = Spawn(0);
  CInstance* rb = Spawn(1);
  ASSERT_EQ(Restore(bytes, {ra, rb}, {ra->id, rb->id}), "");
  RValue* la = Var(ra, "link");
  RValue* lb = Var(rb, "link");
  ASSERT_TRUE(script::IsKind(*la, ValueKind::Object));
  // The source struct is still held by this test, by a and by b, so its address can't have been
  // reused and a different pointer does mean a new object.
  EXPECT_NE(la->pObj, shared.pObj) << "read back as a new struct";
  EXPECT_EQ(la->pObj, lb->pObj) << "one struct shared by both instances";
  RValue* again = la->pObj->FindVariableByName("again");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->pObj, la->pObj) << "the cycle is the same struct";
  // The member written before the cycle is checked as well: a struct registered early must still
  // get its values.
  EXPECT_EQ(la->pObj->FindVariableByName("hp")->val, 40);
  script::RValueFree(&shared);
}

TEST_F(RollbackStateTest, InstanceReferencesSelfMappedAndOutsideTheList) {
  CInstance* a = Spawn(0);
  CInstance* b = Spawn(1);
  CInstance* outside = Spawn(1);
  RValue holder = NewStruct();
  // An object value that points at an instance, as opposed to the reference values below that hold
  // an id. The two take different ways through the record: an id is mapped by the list, an object
  // is looked up as an instance.
  RValue self_object;
  RValueInitObject(&self_object, a);
  holder.pObj->SetMemberRValue("owner", &self_object);  // the instance whose record holds it
  script::RValueCopyConstruct(Var(a, "holder"), &holder);
  script::RValueInitRef(Var(a, "friend"), kInstanceRefTag, b->id);
  // This instance is not passed to Records, so it has no position to be written as and is read
  // back as undefined instead of as a stale id.
  script::RValueInitRef(Var(a, "stranger"), kInstanceRefTag, outside->id);
  RValue other_object;
  RValueInitObject(&other_object, b);
  // An instance other than the record's owner held as an object: the reader notes it as pending,
  // and Restore resolves it after both records are read.
  script::RValueCopyConstruct(Var(a, "partner"), &other_object);
  const std::vector<uint8_t> bytes = Records({a, b});
  ExpectEveryCutRefused(bytes, 2, "instance references");

  // The records go back into a and b themselves, so the variable is emptied first. Otherwise the
  // checks on "holder" could pass on the struct it held before the restore.
  script::RValueFree(Var(a, "holder"));
  RValueInitUndefined(Var(a, "holder"));
  ASSERT_EQ(Restore(bytes, {a, b}, {a->id, b->id}), "");
  RValue* restored = Var(a, "holder");
  ASSERT_TRUE(script::IsKind(*restored, ValueKind::Object));
  // The owner is found two levels down, inside a struct, and is the instance itself, not a copy of
  // it.
  EXPECT_EQ(restored->pObj->FindVariableByName("owner")->pObj, a);
  EXPECT_TRUE(script::IsKind(*Var(a, "friend"), ValueKind::Ref));
  EXPECT_EQ(Var(a, "friend")->v32, b->id) << "the position maps back to the id";
  EXPECT_TRUE(script::IsUndefined(*Var(a, "stranger"))) << "an instance outside the saved list";
  EXPECT_EQ(Var(a, "partner")->pObj, b);
  script::RValueFree(&holder);
}

// A function with no effect, registered to have an index that a method value can name; the test
// doesn't call it.
void RbNoOp(RValue&, script::VVObjectBase*, script::VVObjectBase*, int, RValue*) {}

// Method values keep their function and their bound self: none, a struct the instance also holds
// (one struct again after reading), or the instance whose record holds the method.
TEST_F(RollbackStateTest, MethodsKeepTheirFunctionAndBoundSelf) {
  script::RegisterBuiltinFunction("rb_no_op", RbNoOp, 0);
  int32_t function = -1;
  // The index is looked up after the registration, not assumed, since it depends on what else is
  // registered.
  ASSERT_TRUE(script::FindFunctionIndexByName("rb_no_op", &function));
  enum class Bound { None, Struct, Self };
  for (Bound bound : {Bound::None, Bound::Struct, Bound::Self}) {
    CInstance* source = Spawn(0);
    RValue bag = NewStruct();
    bag.pObj->SetMemberReal("hp", 8);
    script::RValueCopyConstruct(Var(source, "bag"), &bag);
    // For Struct the bound self is the very struct the variable "bag" holds, so the record has to
    // write it once and refer to it the second time.
    script::VVObjectBase* self = bound == Bound::Struct ? bag.pObj : bound == Bound::Self ? source : nullptr;
    script::RValueInitFunctionMethod(Var(source, "act"), function, self);
    // The case wants a method whose bound self is unset, not one holding whatever the init call
    // stores for a null self, so the field is set to unset by hand.
    if (bound == Bound::None)
      RValueInitUnset(&static_cast<script::CScriptRef*>(Var(source, "act")->pObj)->m_bound_self);
    const std::vector<uint8_t> bytes = Records({source});
    ExpectEveryCutRefused(bytes, 1, "a method");
    CInstance* target = Spawn(0);
    ASSERT_EQ(Restore(bytes, {target}, {target->id}), "") << int(bound);
    const RValue* act = Var(target, "act");
    ASSERT_TRUE(script::IsKind(*act, ValueKind::Object) && act->pObj->m_kind == script::ObjectKind::ScriptRef)
        << int(bound);
    EXPECT_NE(act->pObj, Var(source, "act")->pObj) << "a new method";
    EXPECT_EQ(script::MethodFunctionIndex(*act), function) << int(bound);
    // The cast is allowed because the check above has found the object to be a script reference;
    // were that check an EXPECT, a wrong kind would be read here as one.
    const RValue& read_self = static_cast<const script::CScriptRef*>(act->pObj)->m_bound_self;
    if (bound == Bound::None) {
      EXPECT_TRUE(script::IsUnset(read_self));
    } else {
      ASSERT_TRUE(script::IsKind(read_self, ValueKind::Object)) << int(bound);
      // The bound self follows the record to where it is read. A method bound to the source
      // instance comes back bound to the target, and one bound to the bag comes back bound to the
      // target's own bag, not the source's.
      EXPECT_EQ(read_self.pObj,
                bound == Bound::Self ? static_cast<script::VVObjectBase*>(target) : Var(target, "bag")->pObj)
          << int(bound);
    }
    script::RValueFree(&bag);
  }
}

TEST_F(RollbackStateTest, RecordLayoutWithAndWithoutPath) {
  CInstance* plain = Spawn(0, 3, 4);
  // Being in the spatial index is a fact of the running room and not of the saved state, so the
  // bit is set here to show that the record leaves it out.
  plain->flags |= world::kInstanceInSpatialIndex;
  const std::vector<uint8_t> without = Records({plain});
  // The reads below are at fixed offsets, so a record too short for the path flag ends the test
  // before them.
  ASSERT_GT(without.size(), kRecordPathFlagOffset + 4);
  platform::ByteReader reader(without.data(), without.size());
  EXPECT_EQ(reader.U32At(0) & world::kInstanceInSpatialIndex, 0u);
  EXPECT_EQ(reader.I32At(4), 0);
  // The x given to Spawn, 3, at the offset the table of fixed fields further down uses as well.
  EXPECT_EQ(reader.F32At(60), 3.0f);
  EXPECT_EQ(reader.I32At(kRecordPathFlagOffset), 0);
  CInstance* on_path = Spawn(0, 3, 4);
  on_path->EnsurePathState().path_speed = 2.5f;
  const std::vector<uint8_t> with = Records({on_path});
  // Both instances hold the same otherwise, so the path block accounts for the whole difference in
  // length.
  EXPECT_EQ(with.size(), without.size() + kRecordPathBytes);
  platform::ByteReader path_reader(with.data(), with.size());
  EXPECT_EQ(path_reader.I32At(kRecordPathFlagOffset), 1);
  // The path block starts right after its four-byte flag, and the speed lies 12 bytes into it,
  // behind three other words.
  EXPECT_EQ(path_reader.F32At(kRecordPathFlagOffset + 4 + 12), 2.5f);
}

// A record's variables are the set ones, by slot id ascending whatever order the instance made
// them in, and its count says how many.
TEST_F(RollbackStateTest, RecordVariablesAreTheSetOnesBySlot) {
  // By name the order would be a, b, c, and by creation below it is b, c, a. The expected c, a, b
  // matches neither, so a record sorted by anything but slot id fails.
  const char* const kNames[] = {"rb_order_c", "rb_order_a", "rb_order_b"};  // slots in this order
  std::vector<int32_t> slots;
  for (const char* name : kNames) slots.push_back(script::VariableSlotFromName(name));
  // Slot ids are given out when a name is first asked for. Had another test asked for these names
  // earlier in a different order, the expectations would not hold, so this is checked first.
  ASSERT_TRUE(std::is_sorted(slots.begin(), slots.end()));
  CInstance* source = Spawn(0);
  source->flags &= ~world::kInstanceBBoxDirty;
  for (int n : {2, 0, 1}) RValueInitReal(Var(source, kNames[n]), n);  // made out of slot order
  // Its cell exists but is unset: four variables were made and the record must count three.
  RValueInitUnset(Var(source, "rb_order_unset"));
  const std::vector<uint8_t> bytes = Records({source});
  platform::ByteReader reader(bytes.data(), bytes.size());
  // This offset holds for a record without a path; one with a path has kRecordPathBytes more in
  // between.
  constexpr size_t kCountAt = kRecordPathFlagOffset + 4 + 2 + 4;
  ASSERT_EQ(reader.I32At(kCountAt), 3);
  size_t at = kCountAt + 4;
  // An entry is the name, a zero byte, the four-byte kind and, for a number, eight bytes of value.
  // With names of 10 characters that makes 10 + 1 + 4 + 8 = 23 bytes an entry, 69 for the three.
  for (int n = 0; n < 3; ++n) {
    const std::string_view name = reader.TextAt(at);
    EXPECT_EQ(name, kNames[n]) << "entry " << n;
    at += name.size() + 1;
    EXPECT_EQ(reader.U32At(at), uint32_t(ValueKind::Real)) << kNames[n];
    at += 4 + 8;
  }
  // Ending exactly at the last byte shows that nothing follows the third entry.
  EXPECT_EQ(at, bytes.size()) << "no entry for the unset variable";
}

// Reading a record into an instance: the instance keeps its own UI-layer bit, the persistent word
// decides the persistent bit, a record with a path gives a pathless instance one, and a record
// without a path leaves the instance's path as it is.
TEST_F(RollbackStateTest, ReadingARecordKeepsTheOwnLayerBitAndAPathTheRecordLacks) {
  constexpr uint32_t kLayer = world::kInstanceOnLayer;
  constexpr uint32_t kPersistent = world::kInstancePersistent;
  // The two bits go separate ways. In "persistent cleared" the target has both and the source
  // neither: the persistent bit goes, as the record says, and the layer bit stays, as it is the
  // target's own. A record that has the layer bit doesn't hand it on.
  const struct {
    const char* label;
    float source_path_speed;  // -1: no path
    float target_path_speed;
    uint32_t source_flags, target_flags;
    float path_speed_after;  // -1: no path
    uint32_t flags_after;    // of kLayer and kPersistent
  } kCases[] = {
      {"path into none", 2.5f, -1, 0, 0, 2.5f, 0},
      {"none into a path", -1, 7, 0, 0, 7, 0},
      {"path over a path", 2.5f, 7, 0, 0, 2.5f, 0},
      {"own layer bit kept", -1, -1, 0, kLayer, -1, kLayer},
      {"record's layer bit dropped", -1, -1, kLayer, 0, -1, 0},
      {"persistent set", -1, -1, kPersistent, 0, -1, kPersistent},
      {"persistent cleared", -1, -1, 0, kPersistent | kLayer, -1, kLayer},
  };
  for (const auto& c : kCases) {
    // The source is object 0 and the target object 1, so the last check can tell whether the
    // record's object index was taken over.
    CInstance* source = Spawn(0);
    CInstance* target = Spawn(1);
    if (c.source_path_speed >= 0) source->EnsurePathState().path_speed = c.source_path_speed;
    if (c.target_path_speed >= 0) target->EnsurePathState().path_speed = c.target_path_speed;
    // Both bits are cleared before the case's are set, because a spawned instance may already
    // carry either one.
    source->flags = (source->flags & ~(kLayer | kPersistent)) | c.source_flags;
    target->flags = (target->flags & ~(kLayer | kPersistent)) | c.target_flags;
    ASSERT_EQ(Restore(Records({source}), {target}, {target->id}), "") << c.label;
    EXPECT_EQ(target->flags & (kLayer | kPersistent), c.flags_after) << c.label;
    // A pathless target must stay pathless when the record has no path, so the pointer is checked
    // in both directions before the speed is read.
    ASSERT_EQ(target->path_state != nullptr, c.path_speed_after >= 0) << c.label;
    if (target->path_state) {
      EXPECT_EQ(target->path_state->path_speed, c.path_speed_after) << c.label;
    }
    EXPECT_EQ(target->object_index, 1) << c.label << ": an existing instance keeps its object";
  }
}

// A record's value read back into a variable: a number over a number and a text over the same
// text keep the variable's flags word (its attribute bits, which the record does not hold); a
// value of another kind, or a variable the record makes, starts from flags 0.
TEST_F(RollbackStateTest, ARecordsValueKeepsTheFlagsWordOnlyOverItsOwnKind) {
  // kOtherText is "reef", as long as "tide", so that a reader comparing lengths alone would
  // wrongly keep the flags.
  enum class Before { kNumber, kSameText, kOtherText, kNone };
  const struct {
    const char* label;
    bool text;  // the record's value: a text ("tide") or the number 30
    Before before;
    uint32_t flags_after;
  } kCases[] = {
      {"number over a number", false, Before::kNumber, script::kMemberDefault},
      {"text over the same text", true, Before::kSameText, script::kMemberDefault},
      {"number over a text", false, Before::kSameText, 0},
      {"text over a number", true, Before::kNumber, 0},
      {"text over another text", true, Before::kOtherText, 0},
      {"number into a variable the record makes", false, Before::kNone, 0},
  };
  for (const auto& c : kCases) {
    CInstance* source = Spawn(0);
    CInstance* target = Spawn(0);
    RValue* from = Var(source, "rb_flagged");
    if (c.text) {
      script::RValueInitStringCopy(from, "tide", 4);
    } else {
      RValueInitReal(from, 30);
    }
    // For kNone the cell is not even asked for, since asking would make the variable and turn the
    // case into another one.
    if (c.before != Before::kNone) {
      RValue* cell = Var(target, "rb_flagged");
      if (c.before == Before::kNumber) RValueInitReal(cell, 1);
      if (c.before == Before::kSameText) script::RValueInitStringCopy(cell, "tide", 4);
      if (c.before == Before::kOtherText) script::RValueInitStringCopy(cell, "reef", 4);
      // Set after the value, as the init calls above write the cell. The word is not zero, so
      // "kept" and "started anew" give different results.
      cell->flags = script::kMemberDefault;
    }
    ASSERT_EQ(Restore(Records({source}), {target}, {target->id}), "") << c.label;
    // Found by name and not through Var, which would make an absent variable and hide that the
    // record failed to.
    const RValue* after = target->FindVariableByName("rb_flagged");
    ASSERT_NE(after, nullptr) << c.label;
    if (c.text) {
      ASSERT_TRUE(script::IsKind(*after, ValueKind::String)) << c.label;
      EXPECT_EQ(std::string_view(script::StringText(*after), script::StringLength(*after)), "tide")
          << c.label;
    } else {
      ASSERT_TRUE(script::IsKind(*after, ValueKind::Real)) << c.label;
      EXPECT_EQ(after->val, 30) << c.label;
    }
    EXPECT_EQ(after->flags, c.flags_after) << c.label;
  }
}

// A fixed float field of an instance, for the table below (the position lies in the instance's
// record of walked fields).
template <float CInstance::*kMember>
float* SlotOf(CInstance& r_instance) {
  return &(r_instance.*kMember);
}
// The position is no plain float member, so no member pointer to it fits the template above; Slot
// gives the float itself.
float* SlotOfX(CInstance& r_instance) {
  return r_instance.x.Slot();
}
float* SlotOfY(CInstance& r_instance) {
  return r_instance.y.Slot();
}

// Every field of a record's fixed part sits at its place in the bytes, and reading the record
// into another instance puts each back into its own field: one field set at a time to a value no
// other field holds.
TEST_F(RollbackStateTest, EachFixedFieldHasItsPlaceInTheRecord) {
  struct Case {
    const char* field;
    size_t offset;
    // Gives the address of the field in any instance, so one entry serves both to set the source
    // and to check the target.
    float* (*slot)(CInstance&);
  };
  const Case cases[] = {
      {"sprite_sequence_position", 12, &SlotOf<&CInstance::sprite_sequence_position>},
      {"sprite_sequence_speed", 20, &SlotOf<&CInstance::sprite_sequence_speed>},
      {"image_index", 24, &SlotOf<&CInstance::image_index>},
      {"image_speed", 28, &SlotOf<&CInstance::image_speed>},
      {"image_xscale", 32, &SlotOf<&CInstance::image_xscale>},
      {"image_yscale", 36, &SlotOf<&CInstance::image_yscale>},
      {"image_angle", 40, &SlotOf<&CInstance::image_angle>},
      {"image_alpha", 44, &SlotOf<&CInstance::image_alpha>},
      {"depth", 56, &SlotOf<&CInstance::depth>},
      {"x", 60, &SlotOfX},
      {"y", 64, &SlotOfY},
      {"xstart", 68, &SlotOf<&CInstance::xstart>},
      {"ystart", 72, &SlotOf<&CInstance::ystart>},
      {"xprevious", 76, &SlotOf<&CInstance::xprevious>},
      {"yprevious", 80, &SlotOf<&CInstance::yprevious>},
      {"direction", 84, &SlotOf<&CInstance::direction>},
      {"speed", 88, &SlotOf<&CInstance::speed>},
      {"friction", 92, &SlotOf<&CInstance::friction>},
      {"gravity_direction", 96, &SlotOf<&CInstance::gravity_direction>},
      {"gravity", 100, &SlotOf<&CInstance::gravity>},
      {"hspeed", 104, &SlotOf<&CInstance::hspeed>},
      {"vspeed", 108, &SlotOf<&CInstance::vspeed>},
  };
  // A float holds 1234.5 exactly, so the compares need no tolerance, and it is far from the
  // positions 3 and 4 and from usual defaults.
  constexpr float kMark = 1234.5f;
  for (const Case& c : cases) {
    CInstance* source = Spawn(0, 3, 4);
    source->flags &= ~world::kInstanceBBoxDirty;  // the box as it is: x and y written alone
    *c.slot(*source) = kMark;
    const std::vector<uint8_t> bytes = Records({source});
    platform::ByteReader reader(bytes.data(), bytes.size());
    EXPECT_EQ(reader.F32At(c.offset), kMark) << c.field;
    // Goes over the 25 words from offset 12 to 108. A mark found at a second offset would mean
    // that two places are written from one field. The words at 16 and 48 hold no float and get
    // their own check after the loop.
    for (size_t at = 12; at < 112; at += 4) {
      if (at == c.offset) continue;
      EXPECT_NE(reader.F32At(at), kMark) << c.field << " also at " << at;
    }
    CInstance* target = Spawn(0, 0, 0);
    // No id list is needed, as the records hold no references.
    ASSERT_EQ(Restore(bytes, {target}, {}), "") << c.field;
    EXPECT_EQ(*c.slot(*target), kMark) << c.field;
  }
  CInstance* source = Spawn(0, 3, 4);
  // The four bytes all differ, so a swapped or dropped byte can't go unnoticed.
  source->sprite_sequence_word = 0xA1B2C3D4u;
  source->image_blend = 0x123456u;
  const std::vector<uint8_t> bytes = Records({source});
  platform::ByteReader reader(bytes.data(), bytes.size());
  EXPECT_EQ(reader.U32At(16), 0xA1B2C3D4u);
  EXPECT_EQ(reader.U32At(48), 0x123456u);
  CInstance* target = Spawn(0, 0, 0);
  ASSERT_EQ(Restore(bytes, {target}, {}), "");
  EXPECT_EQ(target->sprite_sequence_word, 0xA1B2C3D4u);
  EXPECT_EQ(target->image_blend, 0x123456u);
}

TEST_F(RollbackStateTest, CutAndDamagedBlobsAreRefusedAndChangeNothing) {
  CInstance* a = Spawn(0, 10, 20);
  RValue list;
  // Three elements of which one is set below, so the record also has to carry elements that were
  // never given a value.
  script::RValueInitNewArray(&list, 3);
  RValue text;
  script::RValueInitStringCopy(&text, "coral");
  script::ArraySetElement(&list, &text, a, 1);
  script::RValueFree(&text);
  script::RValueCopyConstruct(Var(a, "items"), &list);
  RValue nested = NewStruct();
  // The same array as in "items", so the record contains a reference to an array already seen.
  nested.pObj->SetMemberRValue("items", &list);
  script::RValueCopyConstruct(Var(a, "nested"), &nested);
  script::RValueInitRef(Var(a, "me"), kInstanceRefTag, a->id);
  const std::vector<uint8_t> bytes = Records({a});

  CInstance* target = Spawn(1, 1, 2);
  // The sentinel that has to outlast all the refused reads. It sits in a variable the record also
  // writes, so a partial apply would replace it.
  Var(target, "items")->val = 9;
  for (size_t cut = 0; cut < bytes.size(); cut += 7) {
    const std::vector<uint8_t> shorter(bytes.begin(), bytes.begin() + long(cut));
    EXPECT_NE(Restore(shorter, {target}, {target->id}), "") << "cut at " << cut;
    EXPECT_EQ(target->x, 1.0f) << "cut at " << cut;
    EXPECT_EQ(Var(target, "items")->val, 9) << "cut at " << cut;
  }
  std::vector<uint8_t> bad_kind = bytes;
  // The damage below is aimed by offset, so it depends on "items" being the first entry, which
  // means its slot id has to be lower than those of "nested" and "me". The offset also assumes a
  // record without a path.
  const size_t vars_at = kRecordPathFlagOffset + 4 + 2 + 4 + 4;  // the first entry's name
  // Five characters and the zero byte after them, so the value's kind word begins 6 bytes after
  // the name does.
  const size_t value_at = vars_at + std::string("items").size() + 1;
  // Changes the low byte of the kind word to a number that is no known kind.
  bad_kind[value_at] = 0x63;
  EXPECT_EQ(Restore(bad_kind, {target}, {target->id}), "Invalid RValue in deserialisation.");
  std::vector<uint8_t> bad_reference = bytes;
  bad_reference[value_at + 4] = 9;  // the array's reference kind
  EXPECT_EQ(Restore(bad_reference, {target}, {target->id}), "Invalid ReferenceKind 9 (malformed input?).");
  std::vector<uint8_t> bad_seen = bytes;
  // The reference kind is the single byte after the four-byte kind word, and the id follows it.
  // Setting the id's low byte is enough, as its upper three bytes are zero here and the message
  // reads 77. Far fewer objects have been read at this point, so the lookup must fail.
  bad_seen[value_at + 4] = uint8_t(ReferenceKind::Seen);
  bad_seen[value_at + 5] = 77;
  EXPECT_EQ(Restore(bad_seen, {target}, {target->id}), "RefID 77 has no object (malformed input?).");
  EXPECT_EQ(target->x, 1.0f);
  // The undamaged bytes are then accepted by the same target, which shows that the refusals were
  // due to the damage and that they left nothing behind to block a later restore.
  ASSERT_EQ(Restore(bytes, {target}, {target->id}), "");
  EXPECT_EQ(target->x, 10.0f);
  script::RValueFree(&list);
  script::RValueFree(&nested);
}

// Each way a value's bytes can be wrong has its own message; the pending instance references of a
// value are looked up once every instance is there.
TEST_F(RollbackStateTest, EachMalformedValueHasItsMessage) {
  // A blob spelled out field by field, where the width counts: a reference kind is one byte and
  // the other fields are four. The first word is the value's kind, 15 for a reference and 6 for an
  // object, and an object has its object kind as the third.
  struct Word {
    enum { U8, I32 } type;
    int64_t value;
  };
  const struct {
    const char* label;
    std::vector<Word> words;
    // Where the list has entries, a reference's payload is a position in it. With {100123},
    // position 0 gives 100123 and position 1 is already refused; the upper number in the message
    // is the list's size, not the last valid position.
    std::vector<int32_t> ids;  // the deserializer's instance list
    const char* error;         // after reading the value and resolving its references
  } kCases[] = {
      {"mapped position", {{Word::I32, 15}, {Word::I32, 0}}, {100123}, ""},
      {"position past the list",
       {{Word::I32, 15}, {Word::I32, 1}},
       {100123},
       "Instance mapping is enabled but we tried to deserialise an out of range index. 1 is not in [0, 1]."},
      {"negative position",
       {{Word::I32, 15}, {Word::I32, -1}},
       {100123, 100124},
       "Instance mapping is enabled but we tried to deserialise an out of range index. -1 is not in [0, 2]."},
      {"unknown kind", {{Word::I32, 0x63}}, {}, "Invalid RValue in deserialisation."},
      {"unknown object kind",
       {{Word::I32, 6}, {Word::I32, 0}, {Word::I32, 7}},
       {},
       "No idea how to create OBJECT_KIND=7."},
      {"unknown reference kind",
       {{Word::I32, 6}, {Word::I32, 0}, {Word::I32, kRecordStruct}, {Word::U8, 7}},
       {},
       "Invalid ReferenceKind 7 (malformed input?)."},
      {"unseen struct",
       {{Word::I32, 6}, {Word::I32, 0}, {Word::I32, kRecordStruct}, {Word::U8, 1}, {Word::I32, 4}},
       {},
       "RefID 4 has no object (malformed input?)."},
      {"missing instance",
       {{Word::I32, 6}, {Word::I32, 0}, {Word::I32, kRecordInstance}, {Word::I32, 999999}, {Word::I32, 1}},
       {},
       "Couldn't find instance 999999 of object 1 (o_rock) referenced in rollback data."},
  };
  for (const auto& c : kCases) {
    StateWriter writer;
    for (const Word& word : c.words) {
      if (word.type == Word::U8)
        writer.U8(uint8_t(word.value));
      else
        writer.I32(int32_t(word.value));
    }
    RollbackDeserializer deserializer(c.ids);
    platform::ByteReader reader(writer.Bytes().data(), writer.Size());
    RValue value;
    // Resolving runs only after a successful read. The row with instance 999999 reads well and
    // fails in this second step, because no such instance is among the targets or in the world.
    const bool read = ReadRollbackValue(deserializer, reader, nullptr, value) &&
                      ResolvePendingInstanceRefs(deserializer, {});
    // An empty expected message stands for success, so one column decides both the result and the
    // text.
    EXPECT_EQ(read, *c.error == 0) << c.label;
    EXPECT_EQ(deserializer.Error(), c.error) << c.label;
    if (read) {
      // Reached by the mapped row alone, whose id list has an entry to compare with; a further row
      // expected to succeed needs one too, and a reference as its value.
      EXPECT_TRUE(script::IsKind(value, ValueKind::Ref)) << c.label;
      EXPECT_EQ(value.v32, c.ids[0]) << c.label;
    }
    script::RValueFree(&value);
  }
}

// Values read into an old instance are new objects: a young collection after the restore keeps
// each of them, arrays as well as structs.
TEST_F(RollbackStateTest, ObjectsReadIntoAnOldInstanceSurviveAYoungCollection) {
  CInstance* source = Spawn(0);
  testing_support::HoldYoungListAndBag(source);
  const std::vector<uint8_t> bytes = Records({source});
  // The flag is on for this one spawn. It must be off again before the restore, or the objects
  // made there would be old as well and a young collection would not put them at risk.
  script::GCSetLoadingGame(true);
  CInstance* target = Spawn(0);  // in the oldest generation, as the game's instances come to be
  script::GCSetLoadingGame(false);
  ASSERT_EQ(Restore(bytes, {target}, {target->id}), "");
  // The target is the sole holder of the new objects, so they outlive the collection only if
  // storing them into an old instance was made known to the collector.
  testing_support::ExpectListAndBagKeptThroughAYoungCollection(target);
}

TEST_F(RollbackStateTest, AnimationCurvesKeepTheirChannelsAndPoints) {
  // Made only when no sequence system exists yet, and declared first so that it outlives the
  // curves the test uses.
  std::optional<sequence::SequenceSystem> sequences;
  if (!sequence::SequenceSystem::Exists()) sequences.emplace();
  sequence::CAnimCurve* curve = sequence::Curves().CreateCurve();
  curve->name = "wave";
  curve->has_name = true;
  curve->fromDataFile = true;  // the curve's one flag: made by the game data file
  std::vector<sequence::CAnimCurveChannel*> channels;
  for (int c = 0; c < 2; ++c) {
    auto* channel = new sequence::CAnimCurveChannel();
    channel->name = c == 0 ? "x" : "y";
    channel->type = c;
    // Values differ by channel and by point so that a mix-up shows: channel 1 has 9 iterations,
    // and its point 2 has the value 1 * 10 + 2 = 12, which the checks at the end look for.
    channel->iterations = 8 + c;
    std::vector<sequence::CCurvePoint*> points;
    for (int p = 0; p < 3; ++p) {
      auto* point = new sequence::CCurvePoint();
      point->posx = float(p) / 2;
      point->value = float(c * 10 + p);
      point->out_dy = 0.25f;
      points.push_back(point);
    }
    channel->SetPoints(std::move(points));
    channels.push_back(channel);
  }
  curve->SetChannels(std::move(channels));
  CInstance* a = Spawn(0);
  RValueInitObject(Var(a, "curve"), curve);
  RValueInitObject(Var(a, "channel"), curve->channels[1]);  // a channel of it, held on its own
  const std::vector<uint8_t> bytes = Records({a});
  ExpectEveryCutRefused(bytes, 1, "an animation curve");
  CInstance* target = Spawn(0);
  ASSERT_EQ(Restore(bytes, {target}, {target->id}), "");
  const RValue* read = Var(target, "curve");
  // The kind is asserted before the cast below, which does no check of its own.
  ASSERT_TRUE(script::IsKind(*read, ValueKind::Object) && read->pObj->m_kind == sequence::kCurveKind);
  const auto& copy = static_cast<const sequence::CAnimCurve&>(*read->pObj);
  EXPECT_NE(&copy, curve);
  EXPECT_EQ(copy.name, "wave");
  EXPECT_TRUE(copy.fromDataFile) << "the flag travels";
  EXPECT_TRUE(copy.has_name);
  // A curve that was read but not registered would hold the right values and still be unknown to
  // the curve manager.
  EXPECT_TRUE(sequence::Curves().Contains(&copy)) << "registered as script-made curves are";
  ASSERT_EQ(copy.channels.size(), 2u);
  EXPECT_EQ(copy.channels[1]->name, "y");
  EXPECT_EQ(copy.channels[1]->iterations, 9);
  ASSERT_EQ(copy.channels[1]->points.size(), 3u);
  EXPECT_EQ(copy.channels[1]->points[2]->value, 12.0f);
  EXPECT_EQ(copy.channels[1]->points[2]->out_dy, 0.25f);
  // A curve's channels travel inside its record: a channel held on its own comes back as a copy.
  const RValue* channel = Var(target, "channel");
  ASSERT_TRUE(script::IsKind(*channel, ValueKind::Object) && channel->pObj->m_kind == sequence::kChannelKind);
  EXPECT_EQ(static_cast<const sequence::CAnimCurveChannel*>(channel->pObj)->points.size(), 3u);
  std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 30);
  EXPECT_NE(Restore(cut, {target}, {target->id}), "");
}

TEST_F(RollbackStateTest, PreferencesRoundTrip) {
  RValue prefs = NewStruct();
  prefs.pObj->SetMemberString("colour", "teal");
  RValue sizes;
  script::RValueInitNewArray(&sizes, 2);
  RValue four;
  RValueInitReal(&four, 4);
  // Element 1 is set and element 0 is not, so the length has to come from the array itself and not
  // from the number of values given. There is no owner instance, as preferences belong to none.
  script::ArraySetElement(&sizes, &four, nullptr, 1);
  prefs.pObj->SetMemberRValue("sizes", &sizes);
  std::string error;
  const PlayerPrefsBlob blob = SerializePlayerPrefs(prefs, &error);
  // Validity is asserted first, as the cuts below copy this blob and would otherwise be refused
  // for another reason.
  ASSERT_TRUE(blob.valid) << error;
  RValue back;
  DeserializePlayerPrefs(blob, back, &error);
  ASSERT_TRUE(script::IsKind(back, ValueKind::Object)) << error;
  EXPECT_STREQ(script::StringText(*back.pObj->FindVariableByName("colour")), "teal");
  const RValue* read_sizes = back.pObj->FindVariableByName("sizes");
  ASSERT_TRUE(read_sizes && script::IsKind(*read_sizes, ValueKind::Array));
  ASSERT_EQ(read_sizes->pArray->m_length, 2);
  EXPECT_EQ(read_sizes->pArray->m_elements[1].val, 4);
  for (size_t at = 0; at < blob.data.size(); at += 7) {
    // The copy keeps its valid mark and loses data alone, so the refusal has to come from reading
    // the bytes.
    PlayerPrefsBlob shorter = blob;
    shorter.data.resize(at);
    RValue refused;
    // Cleared each time, so that the message found afterwards belongs to this cut and not to the
    // one before.
    error.clear();
    DeserializePlayerPrefs(shorter, refused, &error);
    EXPECT_TRUE(script::IsUndefined(refused)) << "cut at " << at;
    EXPECT_FALSE(error.empty()) << "cut at " << at;
  }
  PlayerPrefsBlob cut = blob;
  cut.data.resize(cut.data.size() / 2);
  RValue refused;
  DeserializePlayerPrefs(cut, refused, &error);
  EXPECT_TRUE(script::IsUndefined(refused));
  EXPECT_FALSE(error.empty());
  script::RValueFree(&back);
  script::RValueFree(&sizes);
  script::RValueFree(&prefs);
}

// Bytes written in pieces, compared after some of them and at the end: alike only when every
// byte is, and a rewind below the bytes compared is never taken for alike.
TEST(RollbackWrittenCheck, AlikeOnlyWhenEveryByteIs) {
  // One step of the writer: go back if asked, write the bytes, then compare if asked. Leaving out
  // the compare lets bytes pile up unchecked, which is what sets a permitted rewind apart from a
  // refused one.
  struct Piece {
    std::string bytes;
    bool compare_after = true;
    size_t rewind_to = SIZE_MAX;  // the writer goes back to here before the piece
  };
  struct Case {
    const char* name;
    std::vector<Piece> pieces;
    std::string expected;
    bool same;
  };
  // 31 bytes: "head-" is 5, each record 11 and "tail" 4. A rewind to k.size() - 1 = 30 thus falls
  // below the 31 bytes already compared. In the last case 5 bytes were compared and the writer
  // goes back to 8, dropping "XXX" and keeping "head-rec", so the check may still say alike.
  const std::string k = "head-record one-record two-tail";
  const Case cases[] = {
      {"alike, compared after each piece", {{"head-"}, {"record one-"}, {"record two-"}, {"tail"}}, k, true},
      {"alike, compared at the end only", {{"head-", false}, {"record one-record two-tail", false}}, k, true},
      {"the first byte differs", {{"Head-"}, {"record one-record two-tail"}}, k, false},
      {"a middle piece differs", {{"head-"}, {"record One-"}, {"record two-"}, {"tail"}}, k, false},
      {"the last byte differs", {{"head-record one-record two-"}, {"taiL"}}, k, false},
      {"the last byte differs, compared at the end only",
       {{"head-record one-record two-tai", false}, {"X", false}},
       k,
       false},
      {"written short", {{"head-record one-record two-tai"}}, k, false},
      {"written long", {{"head-record one-record two-tail!"}}, k, false},
      {"written empty", {}, k, false},
      {"both empty", {}, "", true},
      {"rewound below the bytes compared, written to the same length otherwise",
       {{"head-record one-record two-tail"}, {"X", true, k.size() - 1}},
       k,
       false},
      {"rewound below the bytes compared, no compare before the end",
       {{"head-record one-record two-tail"}, {"X", false, k.size() - 1}},
       k,
       false},
      {"rewound within what was not compared yet, then alike",
       {{"head-"}, {"recXXX", false}, {"ord one-record two-tail", true, 8}},
       k,
       true},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> expected(c.expected.begin(), c.expected.end());
    StateWriter writer;
    WrittenCheck check(expected);
    for (const Piece& piece : c.pieces) {
      // The rewind comes before the write, so the piece replaces what stood from that position on.
      // In the rewound cases the length is 31 again afterwards, and the size can't give the change
      // away.
      if (piece.rewind_to != SIZE_MAX) writer.Rewind(piece.rewind_to);
      writer.Raw(piece.bytes.data(), piece.bytes.size());
      if (piece.compare_after) check.Check(writer);
    }
    // Covers the bytes that were written without a compare. Same is asked after it, so the pieces
    // marked false are judged as well.
    check.Check(writer);
    EXPECT_EQ(check.Same(writer), c.same) << c.name;
  }
}

}  // namespace
}  // namespace rollback
