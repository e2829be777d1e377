// Members, elements and calls through the facade's references: `value[v_name]` on structs,
// instances, ids and object indices, with assignments, compound assignments and chains;
// elements of arrays held in values and variables; method values called through references.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "game/tsl/Tsl.h"
#include "runner/script/GC_Control.h"
#include "runner/script/Script.h"
#include "runner/world/World.h"
#include "runner/world/World_Builtins.h"
#include "tests/game/Builtin_Names.h"
#include "tests/world/World_Fixture.h"

namespace {

using tsl::Value;

constinit tsl::Variable v_a{"a"};
constinit tsl::Variable v_b{"b"};
constinit tsl::Variable v_inner{"inner"};
constinit tsl::Variable v_grid{"grid"};
constinit tsl::Variable v_menu{"menu"};
constinit tsl::Variable v_call{"call"};
constinit tsl::Variable v_p{"p"};
// The fixture's objects as the game's asset constants name them.
constexpr tsl::ObjectIndex o_first{0};
constexpr tsl::ObjectIndex o_second{1};

// function(x, y) { return (x ?? 0) * 10 + (y ?? 0) + self.hp; } with self the caller's or the
// method's bound self.
script::RValue& Combine(script::VVObjectBase* p_self, script::VVObjectBase* p_other, script::RValue& r_result,
                        int p_argc, script::RValue** p_args) {
  TSL_SCRIPT_SCOPE(Combine, 2);
  const Value x = arguments[0].IsUndefined() ? Value(0) : arguments[0];
  const Value y = arguments[1].IsUndefined() ? Value(0) : arguments[1];
  return tsl::Return(r_result, x * 10 + y + (self.Get() ? Value(self[t_hp]) : Value(0)));
}

class TslRefTest : public world::testing_support::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    // The names start afresh, as at the link: a suite run before in this process that had no
    // built-in variables gave x a script slot, which would otherwise shadow the built-in here.
    script::VariableNamesResize(0, 0);
    (void)tsl::ResolveNames({&v_a, &v_b, &v_inner, &t_list, &v_grid, &v_menu, &v_call, &t_hp, &v_p}, {});
    ASSERT_TRUE(LoadObjects({Named("o_first"), Named("o_second")}));
  }

  // Makes p_object's member p a property: its setter keeps the number given in s_property_store,
  // its getter answers that number plus 1000.
  static void AddProperty(script::VVObjectBase* p_object) {
    s_property_store = 0;
    auto getter = [](script::RValue& r_result, script::VVObjectBase*, script::VVObjectBase*, int,
                     script::RValue*) { script::RValueInitReal(&r_result, s_property_store + 1000); };
    auto setter = [](script::RValue&, script::VVObjectBase*, script::VVObjectBase*, int p_argc,
                     script::RValue* p_args) {
      if (p_argc >= 1) s_property_store = p_args[0].val;
    };
    Value property;
    script::RValueInitObject(&property, script::CreatePropertyObject(p_object, getter, setter));
    script::SetObjectVariable(p_object, v_p.Slot(), script::kNoElementIndex, &property);
  }

  // Runs p_store with p_instance's object managed and the rollback checks read-only; true when
  // the store reported an error. The checks and the error state are put back after.
  static bool RefusedWhileReadOnly(world::CInstance* p_instance, const std::function<void()>& p_store) {
    p_instance->object->flags |= world::kObjectManaged;
    script::RollbackChecks& rollback = script::GetRollbackChecks();
    script::ErrorState& errors = script::GetErrorState();
    rollback.enabled = true;
    rollback.read_only_depth = 1;
    errors.suppressed = true;
    errors.pending = false;
    p_store();
    const bool refused = errors.pending;
    errors.suppressed = false;
    errors.pending = false;
    rollback = script::RollbackChecks{};
    p_instance->object->flags &= ~world::kObjectManaged;
    return refused;
  }

  static inline double s_property_store = 0;
};

// One operation on a struct member, from a starting value to the value it leaves and the value
// the expression gives.
struct MemberCase {
  const char* what;
  Value start;
  std::function<Value(const Value&)> operation;
  Value stored;
  Value given;
};

TEST_F(TslRefTest, MembersOfAStructValueTakeAssignmentsCompoundAssignmentsAndIncrements) {
  const std::vector<MemberCase> cases = {
      {"=", 1, [](const Value& s) { return Value(s[v_a] = 5); }, 5, 5},
      {"+= number", 10, [](const Value& s) { return Value(s[v_a] += 4); }, 14, 14},
      {"+= text", "ab", [](const Value& s) { return Value(s[v_a] += "cd"); }, "abcd", "abcd"},
      {"-=", 10, [](const Value& s) { return Value(s[v_a] -= 2.5); }, 7.5, 7.5},
      {"*=", 3, [](const Value& s) { return Value(s[v_a] *= 4); }, 12, 12},
      {"/=", 9, [](const Value& s) { return Value(s[v_a] /= 2); }, 4.5, 4.5},
      {"%=", 9, [](const Value& s) { return Value(s[v_a] %= 4); }, 1, 1},
      {"pre ++", 1, [](const Value& s) { return Value(++s[v_a]); }, 2, 2},
      {"post --", 1, [](const Value& s) { return s[v_a]--; }, 0, 1},
      {"truth", 0.6, [](const Value& s) { return Value(bool(s[v_a])); }, 0.6, true},
      {"compare", 3, [](const Value& s) { return Value(s[v_a] > 2 && s[v_a] != 4); }, 3, true},
  };
  for (const MemberCase& test : cases) {
    const Value record = tsl::NewStruct({{v_a, test.start}});
    const Value given = test.operation(record);
    const Value stored = record[v_a];
    EXPECT_TRUE(stored == test.stored) << test.what << ": stored " << stored.Text();
    EXPECT_TRUE(given == test.given) << test.what << ": gave " << given.Text();
  }
}

TEST_F(TslRefTest, ChainsReachMembersOfMembersAndElementsOfArrayMembers) {
  tsl::Context context("chains", m_global, nullptr);
  tsl::global[v_menu] = tsl::NewStruct({{v_a, 1}, {v_inner, tsl::NewStruct({{v_b, 2}})}});
  tsl::global[v_menu][v_a] += 4;
  tsl::global[v_menu][v_inner][v_b] *= 10;
  EXPECT_EQ(Value(tsl::global[v_menu][v_a]).Real(), 5.0);
  EXPECT_EQ(Value(tsl::global[v_menu][v_inner][v_b]).Real(), 20.0);

  // An element of an array member: the variable's array made and grown in place.
  const Value record = tsl::NewStruct();
  record[t_list][2] = 7;
  record[t_list][0] += 3;
  const Value list = record[t_list];
  ASSERT_EQ(list.Length(), 3);
  EXPECT_EQ(list.At(0).Real(), 3.0);
  EXPECT_EQ(list.At(1).Real(), 0.0) << "the grown tail reads as 0";
  EXPECT_EQ(list.At(2).Real(), 7.0);

  // An element of an element, and a member of an element.
  record[v_grid] = tsl::NewArray({tsl::NewArray({1, 2}), tsl::NewStruct({{v_b, 1}})});
  record[v_grid][0][1] = 20;
  record[v_grid][1][v_b] += 1;
  EXPECT_EQ(Value(record[v_grid]).At(0).At(1).Real(), 20.0);
  EXPECT_EQ(Value(record[v_grid][1][v_b]).Real(), 2.0);
}

TEST_F(TslRefTest, TargetsAreResolvedAsTheRuntimeResolvesInstanceIdsAndObjectIndices) {
  world::CInstance* first = Spawn(0);
  world::CInstance* second_a = Spawn(1);
  world::CInstance* second_b = Spawn(1);
  tsl::Context context("targets", first, nullptr);
  const Value id = tsl::Holder(first)[t_hp].Get();  // unset yet: undefined
  EXPECT_TRUE(id.IsUndefined());

  // An instance id names that instance.
  const Value first_id(double(first->id));
  first_id[t_hp] = 10;
  first_id[t_hp] += 5;
  EXPECT_EQ(Value(tsl::Holder(first)[t_hp]).Real(), 15.0);
  // An object index writes every instance of the object and reads the first.
  const Value second_object(1);
  second_object[t_hp] = 3;
  EXPECT_EQ(Value(tsl::Holder(second_a)[t_hp]).Real(), 3.0);
  EXPECT_EQ(Value(tsl::Holder(second_b)[t_hp]).Real(), 3.0);
  EXPECT_EQ(Value(second_object[t_hp]).Real(), 3.0);
  // An instance held as an object value, and `self` as a value.
  const Value held = context.Self();
  EXPECT_EQ(held.Object(), first);
  EXPECT_EQ(Value(held[t_hp]).Real(), 15.0);
  // noone reads undefined.
  EXPECT_TRUE(Value(Value(script::kTargetNone)[t_hp]).IsUndefined());
}

// An object constant as game code names one: its members are those of the object's instances,
// and it stands for its index wherever a number does.
TEST_F(TslRefTest, ObjectConstantsReadTheFirstInstanceAndWriteEveryInstance) {
  tsl::Context context("objects", m_global, nullptr);
  EXPECT_TRUE(Value(o_second[t_hp]).IsUndefined()) << "no instance: reads undefined";
  o_second[t_hp] = 5;  // no instance: writes nothing
  world::CInstance* second_a = Spawn(1);
  world::CInstance* second_b = Spawn(1);
  EXPECT_TRUE(Value(tsl::Holder(second_a)[t_hp]).IsUndefined());

  tsl::Holder{second_a}[t_hp] = 10;
  tsl::Holder{second_b}[t_hp] = 20;
  EXPECT_EQ(Value(o_second[t_hp]).Real(), 10.0) << "the first instance";
  o_second[t_hp] += 1;
  EXPECT_EQ(Value(tsl::Holder(second_a)[t_hp]).Real(), 11.0);
  EXPECT_EQ(Value(tsl::Holder(second_b)[t_hp]).Real(), 11.0)
      << "the first's value plus one, on every instance";
  o_second[v_b] = tsl::NewStruct({{v_a, 2}});
  o_second[v_b][v_a] *= 3;
  EXPECT_EQ(Value(tsl::Holder(second_b)[v_b][v_a]).Real(), 6.0) << "a member of a member";
  EXPECT_TRUE(Value(o_first[t_hp]).IsUndefined()) << "another object's instances are apart";

  // As an index: a number value, a switch label, a table index; two objects compare by index.
  EXPECT_TRUE(Value(o_second) == Value(1));
  const int32_t counts[] = {7, 9};
  EXPECT_EQ(counts[o_second], 9);
  const auto label = [](int32_t p_object) {
    switch (p_object) {
      case o_first:
        return "first";
      case o_second:
        return "second";
      default:
        return "none";
    }
  };
  EXPECT_STREQ(label(1), "second");
  EXPECT_FALSE(o_first == o_second);
}

TEST_F(TslRefTest, ElementsOfNamedArraysAreWrittenInPlaceAndOthersOnlyRead) {
  Value list = tsl::NewArray({1, 2});
  list[1] += 40;
  list[3] = "four";
  ++list[0];
  list[Value(2)] = true;
  ASSERT_EQ(list.Length(), 4);
  EXPECT_EQ(list.At(0).Real(), 2.0);
  EXPECT_EQ(list.At(1).Real(), 42.0);
  EXPECT_TRUE(bool(list.At(2)));
  EXPECT_EQ(list.At(3).Text(), "four");
  const Value& constant = list;
  EXPECT_EQ(constant[1].Real(), 42.0);
  EXPECT_EQ(tsl::NewArray({5, 6})[1].Real(), 6.0) << "an element of a temporary is read";
}

TEST_F(TslRefTest, AReferenceMadeFromATemporaryKeepsItsValue) {
  // The struct exists only in the reference, which must keep it through later work.
  tsl::VariableRef member = tsl::NewStruct({{v_a, "kept"}})[v_a];
  const tsl::VariableRef copy = member;
  const Value other_work = tsl::NewStruct({{v_a, "other"}});
  member += "!";
  EXPECT_EQ(Value(member).Text(), "kept!");
  EXPECT_EQ(Value(copy).Text(), "kept!") << "a copy names the same struct";
  tsl::VariableRef owned_element = tsl::VariableRef::OfElement(tsl::NewArray({1, 2}), 1);
  owned_element *= 21;
  EXPECT_EQ(Value(owned_element).Real(), 42.0);
}

TEST_F(TslRefTest, MethodValuesAreCalledThroughVariablesMembersAndValues) {
  world::CInstance* instance = Spawn(0);
  tsl::Holder{instance}[t_hp] = 100;
  tsl::Context context("calls", instance, nullptr);
  tsl::global[v_call] = tsl::Method(Combine, nullptr);
  EXPECT_EQ(tsl::global[v_call](1, 2).Real(), 112.0) << "unbound: the caller's self";
  const Value owner = tsl::NewStruct({{t_hp, 1000}});
  const Value record = tsl::NewStruct({{v_call, tsl::Method(Combine, owner.Object())}});
  EXPECT_EQ(record[v_call](3).Real(), 1030.0) << "bound: the method's own self";
  const Value method = tsl::Method(Combine, instance);
  EXPECT_EQ(method(4, 5).Real(), 145.0);
  EXPECT_EQ(tsl::Call(method).Real(), 100.0);
}

// Runs the world's built-in p_name with p_self as self and other.
void RunInstanceBuiltin(const char* p_name, script::VVObjectBase* p_self, std::vector<Value> p_arguments) {
  for (const world::WorldBuiltinRow& row : world::InstanceBuiltins()) {
    if (std::string_view(row.name) != p_name) continue;
    Value result;
    row.function(result, p_self, p_self, int(p_arguments.size()), p_arguments.data());
    return;
  }
  ADD_FAILURE() << p_name << " is not an instance built-in";
}

// A value of the given kind for the store table.
Value Int32Value(int32_t p_number) {
  Value value;
  script::RValueInitInt32(&value, p_number);
  return value;
}

// A variable of an instance read and overwritten through `self[v_name]`: numbers over numbers
// keep the stored kind, and every other pair of kinds comes out as the runtime's entries leave it.
// A store over a variable holding start: the value and kind it leaves.
struct StoreCase {
  const char* what;
  Value start;
  Value stored;
  script::ValueKind kind;
};
std::vector<StoreCase> KindStoreCases() {
  return {
      {"real over real", 1.5, 2.25, script::ValueKind::Real},
      {"int64 over real", 1.5, int64_t(1) << 40, script::ValueKind::Int64},
      {"int32 over int64", int64_t(3), Int32Value(-7), script::ValueKind::Int32},
      {"bool over int32", Int32Value(4), true, script::ValueKind::Bool},
      {"real over bool", false, -0.5, script::ValueKind::Real},
      {"text over real", 2.0, "two", script::ValueKind::String},
      {"real over text", "two", 2.0, script::ValueKind::Real},
      {"array over real", 2.0, tsl::NewArray({1, 2}), script::ValueKind::Array},
      {"real over array", tsl::NewArray({1, 2}), 3.0, script::ValueKind::Real},
      {"undefined over real", 2.0, Value(), script::ValueKind::Undefined},
  };
}

TEST_F(TslRefTest, AnInstancesVariablesKeepTheKindAndValueOfEachStore) {
  const std::vector<StoreCase> cases = KindStoreCases();
  world::CInstance* instance = Spawn(0);
  tsl::Context context("stores", instance, nullptr);
  tsl::Holder& self = context.Self();
  for (const StoreCase& test : cases) {
    self[t_hp] = test.start;
    self[t_hp] = test.stored;
    const Value read = self[t_hp];
    EXPECT_EQ(script::KindOf(read), test.kind) << test.what;
    EXPECT_EQ(read.Text(), test.stored.Text()) << test.what;
    // The runtime's own entry reads the same cell.
    Value entry;
    script::GetObjectVariable(instance, t_hp.Slot(), script::kNoElementIndex, &entry, false, false);
    EXPECT_EQ(script::KindOf(entry), test.kind) << test.what << ": the runtime's read";
    EXPECT_EQ(entry.Text(), test.stored.Text()) << test.what << ": the runtime's read";
  }
  // A number read and written in one compound assignment.
  self[t_hp] = 40;
  self[t_hp] += 2;
  EXPECT_EQ(Value(self[t_hp]).Real(), 42.0);
}

// Reads and stores that go straight to an instance's cell stay right while the instance gains
// variables (its map grows and moves), changes object, and after it is destroyed and another
// instance is made.
TEST_F(TslRefTest, AnInstancesNumbersStayRightAsItGainsVariablesChangesObjectOrIsDestroyed) {
  world::CInstance* instance = Spawn(0);
  world::CInstance* neighbour = Spawn(0);
  tsl::Holder self(instance);
  self[t_hp] = 1;
  self[v_a] = 2;
  tsl::Holder{neighbour}[t_hp] = 100;

  // Enough new variables to turn the small map into a hash map.
  for (int i = 0; i < 24; ++i) {
    const std::string name = "gained_" + std::to_string(i);
    script::RValueSetReal(instance->GetOrCreateVariableByName(name.c_str()), double(i));
    self[t_hp] += 1;
  }
  EXPECT_EQ(Value(self[t_hp]).Real(), 25.0);
  EXPECT_EQ(Value(self[v_a]).Real(), 2.0);
  EXPECT_EQ(instance->FindVariableByName("gained_23")->val, 23.0);
  EXPECT_EQ(Value(tsl::Holder(neighbour)[t_hp]).Real(), 100.0) << "another instance's cell is its own";

  // Another object: the variables go with the instance.
  RunInstanceBuiltin("instance_change", instance, {Value(1), Value(false)});
  ASSERT_EQ(instance->object_index, 1);
  self[t_hp] = 7;
  EXPECT_EQ(Value(self[t_hp]).Real(), 7.0);
  EXPECT_EQ(Value(self[v_a]).Real(), 2.0);
  EXPECT_EQ(Value(tsl::Holder(neighbour)[t_hp]).Real(), 100.0);

  // Destroyed: a new instance starts without the old one's variables.
  RunInstanceBuiltin("instance_destroy", instance, {});
  EXPECT_FALSE(instance->IsLive());
  world::CInstance* next = Spawn(0);
  tsl::Holder fresh(next);
  EXPECT_TRUE(Value(fresh[t_hp]).IsUndefined());
  fresh[t_hp] = 3;
  fresh[t_hp] *= 2;
  EXPECT_EQ(Value(fresh[t_hp]).Real(), 6.0);
  EXPECT_EQ(Value(tsl::Holder(neighbour)[t_hp]).Real(), 100.0);
}

// Members of a struct or an instance held in a value: numbers are read and stored in the
// object's own cell, and what the target entries do besides (an inherited member, a property, a
// read-only instance, a struct's fixed slots) still happens.
TEST_F(TslRefTest, MembersOfHeldStructsAndInstancesReadAndStoreAsTheTargetEntriesDo) {
  world::CInstance* instance = Spawn(0);
  const Value held_instance = tsl::Holder(instance);
  const Value record = tsl::NewStruct({{v_a, 1.5}, {v_b, "text"}});
  const std::vector<StoreCase> cases = KindStoreCases();
  for (const Value* target : {&record, &held_instance}) {
    for (const StoreCase& test : cases) {
      (*target)[v_a] = test.start;
      (*target)[v_a] = test.stored;
      const Value read = (*target)[v_a];
      EXPECT_EQ(script::KindOf(read), test.kind) << test.what;
      EXPECT_EQ(read.Text(), test.stored.Text()) << test.what;
      Value entry;
      script::GetTargetVariable(*target, v_a.Slot(), script::kNoElementIndex, &entry, false, false);
      EXPECT_EQ(script::KindOf(entry), test.kind) << test.what << ": the runtime's read";
      EXPECT_EQ(entry.Text(), test.stored.Text()) << test.what << ": the runtime's read";
    }
    (*target)[v_a] = 40;
    (*target)[v_a] += 2;
    EXPECT_EQ(Value((*target)[v_a]).Real(), 42.0);
  }
  EXPECT_EQ(Value(tsl::Holder(instance)[v_a]).Real(), 42.0)
      << "the held instance's member is the instance's own";
  EXPECT_EQ(Value(record[v_b]).Text(), "text") << "the other member is untouched";
  // A variable made but never written reads as undefined.
  script::RValueInitUnset(record.Object()->GetOrCreateVariable(v_call.Slot()));
  EXPECT_TRUE(Value(record[v_call]).IsUndefined());

  // A member the struct inherits is read from its prototype; a store makes the struct's own.
  const Value prototype = tsl::NewStruct({{v_inner, 5}});
  record.Object()->m_prototype = prototype.Object();
  EXPECT_EQ(Value(record[v_inner]).Real(), 5.0);
  record[v_inner] = 6;
  EXPECT_EQ(Value(record[v_inner]).Real(), 6.0);
  EXPECT_EQ(Value(prototype[v_inner]).Real(), 5.0) << "the prototype keeps its own";
  record.Object()->m_prototype = nullptr;

  // A property member answers through its getter and setter.
  AddProperty(record.Object());
  record[v_p] = 8;
  EXPECT_EQ(s_property_store, 8.0) << "the property's setter took the number";
  EXPECT_EQ(Value(record[v_p]).Real(), 1008.0) << "the property's getter answered";

  // An object with fixed slots is stored in its slot, even beside a map cell of the same id.
  Value slotted;
  script::RValueInitObject(&slotted,
                           script::VVObjectBase::AllocFromPool(1, uint32_t(script::ValueKind::Undefined),
                                                               script::ObjectKind::Struct, true));
  script::VVObjectBase* object = slotted.Object();
  object->m_flags |= script::kObjectExtensible;
  const Value slot_value(3.0);
  ASSERT_TRUE(object->SetSlotGrowing(v_a.Slot(), &slot_value));
  script::RValueSetReal(object->GetOrCreateMapVariable(v_a.Slot()), 1.0);
  slotted[v_a] = 9;
  EXPECT_EQ(object->m_slots[v_a.Slot()].val, 9.0) << "the store went to the fixed slot";
  EXPECT_EQ(object->FindVariable(v_a.Slot())->val, 1.0) << "the map's cell kept its number";
  // So is a text stored through the holder, which the facade's own text store leaves to the entry.
  const Value map_text("map text");
  script::RValueAssign(object->GetOrCreateMapVariable(v_a.Slot()), &map_text);
  tsl::Holder{object}[v_a] = Value("slot text");
  EXPECT_EQ(Value::Copy(object->m_slots[v_a.Slot()]).Text(), "slot text")
      << "the text went to the fixed slot";
  EXPECT_EQ(Value::Copy(*object->FindVariable(v_a.Slot())).Text(), "map text")
      << "the map's cell kept its text";

  // A managed instance made read-only, reached through a held value: the store is refused.
  held_instance[t_hp] = 1;
  EXPECT_TRUE(RefusedWhileReadOnly(instance, [&] { held_instance[t_hp] = 2; }))
      << "the store reported its error";
  EXPECT_EQ(Value(held_instance[t_hp]).Real(), 1.0) << "the refused store left the value";
}

// What a read of a holder's variable leaves behind: the value's bits, the reference counts of the
// text or array it holds, the array's copy-on-write owner, and which generations remember the
// holder and the value's collected object.
struct ReadTrace {
  uint32_t kind = 0;
  uint32_t flags = 0;
  int64_t bits = 0;
  int32_t text_count = 0;
  int32_t array_count = 0;
  int64_t array_owner = 0;
  uint32_t remembered = 0;  // bit g: the holder in generation g; bit 8 + g: the referent

  bool operator==(const ReadTrace&) const = default;
};

// A non-number held in a variable, read through `holder[v_a]` and through the runtime's object
// variable entry: both must leave the same value, counts, owner stamp and remembered sets.
struct CellReadCase {
  const char* what;
  std::function<Value()> make;
  bool copy_on_write;
};

TEST_F(TslRefTest, NonNumbersInAHoldersOwnCellReadAsTheObjectVariableEntryReadsThem) {
  script::GCSetLoadingGame(true);
  const Value old_holder = tsl::NewStruct({{v_b, 0}});
  script::GCSetLoadingGame(false);
  script::VVObjectBase* holder = old_holder.Object();
  ASSERT_EQ(holder->m_generation, script::kGenerationCount - 1) << "the holder is of the oldest generation";
  const std::vector<CellReadCase> cases = {
      {"text", [] { return Value("words"); }, false},
      {"young struct",
       [] {
         return tsl::NewStruct({{v_b, 2}});
       },
       false},
      {"young array",
       [] {
         return tsl::NewArray({1, "two"});
       },
       false},
      {"array shared on write", [] { return tsl::NewArray({3}); }, true},
      {"undefined", [] { return Value(); }, false},
      {"pointer",
       [] {
         Value pointer;
         script::RValueInitPtr(&pointer, &s_property_store);
         return pointer;
       },
       false},
      {"unset",
       [] {
         Value unset;
         script::RValueInitUnset(&unset);
         return unset;
       },
       false},
  };
  script::ArrayRuntime& arrays = script::GetArrayRuntime();
  const script::ArrayRuntime arrays_before = arrays;
  for (const CellReadCase& test : cases) {
    const Value stored = test.make();
    script::RValue* cell = holder->GetOrCreateVariable(v_a.Slot());
    script::RValueAssign(cell, &stored);
    script::VVObjectBase* referent = script::IsKind(*cell, script::ValueKind::Array) ? cell->pArray->m_holder
                                     : script::IsKind(*cell, script::ValueKind::Object) ? cell->pObj
                                                                                        : nullptr;
    if (referent) {
      ASSERT_EQ(referent->m_generation, 0) << test.what;
    }
    arrays.copy_on_write = test.copy_on_write;
    arrays.current_owner = 77;
    const auto trace = [&](const std::function<Value()>& p_read) {
      script::GCRemoveFromRememberedSets(holder);
      if (referent) script::GCRemoveFromRememberedSets(referent);
      if (script::IsKind(*cell, script::ValueKind::Array)) cell->pArray->m_owner = 0;
      const Value read = p_read();
      ReadTrace result{read.kind, read.flags, read.v64};
      if (script::IsKind(*cell, script::ValueKind::String)) result.text_count = cell->pString->m_count;
      if (script::IsKind(*cell, script::ValueKind::Array)) {
        result.array_count = cell->pArray->m_count;
        result.array_owner = cell->pArray->m_owner;
      }
      for (int32_t g = 0; g < script::kGenerationCount; ++g) {
        if (script::GCIsRemembered(g, holder)) result.remembered |= 1u << g;
        if (referent && script::GCIsRemembered(g, referent)) result.remembered |= 1u << (8 + g);
      }
      return result;
    };
    const ReadTrace by_entry = trace([&] {
      Value value;
      script::GetObjectVariable(holder, v_a.Slot(), script::kNoElementIndex, &value, false, false);
      // The facade reads a variable never written as undefined.
      if (script::IsUnset(value)) script::RValueInitUndefined(&value);
      return value;
    });
    const ReadTrace by_reference = trace([&] { return Value(tsl::Holder(holder)[v_a]); });
    arrays = arrays_before;
    EXPECT_EQ(by_reference, by_entry) << test.what;
    EXPECT_EQ(by_reference.kind,
              script::IsUnset(stored) ? uint32_t(script::ValueKind::Undefined) : stored.kind)
        << test.what;
    EXPECT_EQ((by_reference.remembered >> 8) & 1u, referent ? 1u : 0u)
        << test.what << ": a young referent is remembered, against the old holder";
    EXPECT_EQ(by_reference.array_owner, test.copy_on_write ? 77 : 0)
        << test.what << ": an array shared on write is stamped with the reader's owner";
  }

  // A property found in the cell still answers through its getter.
  AddProperty(holder);
  EXPECT_EQ(Value(tsl::Holder(holder)[v_p]).Real(), 1000.0);
}

// A built-in instance variable, a property and a store refused by the rollback checks still go
// through the runtime's entries when the value is a number.
TEST_F(TslRefTest, NumberStoresToBuiltInsPropertiesAndReadOnlyInstancesTakeTheRuntimesChecks) {
  world::CInstance* instance = nullptr;
  float moved_to = 0;
  double read_back = 0;
  {
    const InstanceBuiltinsForTest builtins;
    (void)tsl::ResolveNames({&t_x}, {});
    ASSERT_LT(t_x.Slot(), script::BuiltinInstanceVariableCount()) << "x names the built-in";
    instance = Spawn(0, 5, 6);
    tsl::Holder self(instance);
    self[t_x] = 12;
    moved_to = instance->x;
    read_back = Value(self[t_x]).Real();
  }
  EXPECT_EQ(moved_to, 12.0f) << "the built-in's setter moved the instance";
  EXPECT_EQ(read_back, 12.0);
  tsl::Holder self(instance);

  AddProperty(instance);
  self[v_p] = 8;
  EXPECT_EQ(s_property_store, 8.0) << "the property's setter took the number";
  EXPECT_EQ(Value(self[v_p]).Real(), 1008.0) << "the property's getter answered";
  self[v_p] += 1;
  EXPECT_EQ(s_property_store, 1009.0)
      << "a compound assignment reads through the getter and stores through the setter";

  // A managed instance made read-only: the number store is refused with an error.
  self[t_hp] = 1;
  EXPECT_TRUE(RefusedWhileReadOnly(instance, [&] { self[t_hp] = 2; })) << "the store reported its error";
  EXPECT_EQ(Value(self[t_hp]).Real(), 1.0) << "the refused store left the value";
  EXPECT_TRUE(RefusedWhileReadOnly(instance, [&] { self[t_hp] += 2; })) << "so is a compound assignment's";
  EXPECT_EQ(Value(self[t_hp]).Real(), 1.0);
  self[t_hp] += 2;
  EXPECT_EQ(Value(self[t_hp]).Real(), 3.0) << "and taken once the checks are off";
}

}  // namespace
