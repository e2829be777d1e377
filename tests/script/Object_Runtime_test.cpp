/*
 * Checks how objects store, find, guard and call their members: attribute bits, prototypes,
 * property pairs, deletion, arguments and array objects, and bound methods. Tests put a member in
 * place directly with chosen flags, then act on it through the runtime's checked paths and look at
 * the object's own cells. Calls are observed through a recording routine that writes what it saw
 * into one global record. That record is cleared before each test, so call counts add up within a
 * test and the order of its steps matters.
 */
#include "runner/script/Object_Runtime.h"

#include <gtest/gtest.h>

#include <string>

#include "runner/script/Script_Main.h"
#include "tests/script/Object_Fixture.h"

namespace script {
namespace {

using testing_support::CapturedOutput;
using testing_support::ErrorLine;
using testing_support::OwnedValue;
using testing_support::Real;

// What the last call of Recorder saw.
struct RuntimeSeen {
  VVObjectBase* self = nullptr;
  VVObjectBase* other = nullptr;
  // Counts calls since the test began, so a test can also prove that a refused operation ran
  // nothing.
  int calls = 0;
  double argument = 0;
};
RuntimeSeen g_runtime_seen;

// Serves as getter, setter and plain method alike. Its answer of 42 marks a value that came from a
// call and not from a stored member.
void Recorder(RValue& r_result, VVObjectBase* p_self, VVObjectBase* p_other, int p_argc, RValue* p_args) {
  g_runtime_seen.self = p_self;
  g_runtime_seen.other = p_other;
  ++g_runtime_seen.calls;
  // The number is read without looking at the kind, so callers must pass a Real first. A call
  // without arguments records -1, which differs from the cleared record's 0.
  g_runtime_seen.argument = p_argc > 0 ? p_args[0].val : -1;
  RValueSetReal(&r_result, 42);
}

// The base class has the same name in another namespace, so it has to be written with its
// qualifier here and in SetUp.
class ObjectRuntimeTest : public testing_support::ObjectRuntimeTest {
 protected:
  void SetUp() override {
    testing_support::ObjectRuntimeTest::SetUp();
    g_runtime_seen = RuntimeSeen{};
  }
  // Places a member with exactly these flags. Tests use it to build the starting state, including
  // members that an assignment would refuse to touch.
  static void StoreNumber(VVObjectBase* p_object, const char* p_name, double p_value, uint32_t p_flags) {
    RValue value = Real(p_value);
    StoreOwnMember(p_object, VariableSlotFromName(p_name), &value, p_flags);
  }
  // Takes the path of a script's assignment: setters, writable bits and the extensible bit apply.
  // A strict assignment that is refused prints an error, while a loose one is silent.
  static void AssignNumber(VVObjectBase* p_object, const char* p_name, double p_value,
                           bool p_strict = false) {
    RValue value = Real(p_value);
    SetPropertyByName(p_object, &value, p_name, p_strict);
  }
};

TEST_F(ObjectRuntimeTest, PrototypesCarryHiddenToStringFunctions) {
  VVObjectBase* object = KeptPlain("o");
  VVObjectBase* root = object->m_prototype;
  ASSERT_EQ(root, ObjectPrototype());
  EXPECT_EQ(root->m_kind, ObjectKind::SharedPrototype);
  EXPECT_TRUE(HasClassName(root, "Object"));
  EXPECT_EQ(root->m_prototype, nullptr);

  // Member looks in the object's own map and not along the prototypes, so finding toString here
  // proves that the root itself holds it.
  const RValue* to_string = Member(root, "toString");
  ASSERT_TRUE(to_string && IsMethodValue(*to_string));
  EXPECT_EQ(to_string->flags, kMemberHidden);
  auto* function = static_cast<CScriptRef*>(to_string->pObj);
  EXPECT_TRUE(HasClassName(function, "Function"));
  EXPECT_EQ(function->m_prototype, MethodPrototype());
  EXPECT_EQ(function->m_has_instance, &FunctionHasInstance);
  EXPECT_EQ(function->m_construct, nullptr);
  const RValue* length = Member(function, "length");
  ASSERT_NE(length, nullptr);
  EXPECT_EQ(length->val, 0.0);
  EXPECT_EQ(length->flags, 0u) << "a Function's length carries no attribute";

  const RValue* struct_to_string = Member(StructPrototype(), "toString");
  ASSERT_TRUE(struct_to_string && IsMethodValue(*struct_to_string));
  EXPECT_EQ(struct_to_string->flags, kMemberHidden);
  const RValue* method_to_string = Member(MethodPrototype(), "toString");
  ASSERT_TRUE(method_to_string && IsMethodValue(*method_to_string));
  EXPECT_EQ(method_to_string->flags, kMemberHidden);

  // The text lists "a" but not the inherited toString.
  StoreNumber(object, "a", 1, kMemberDefault);
  EXPECT_EQ(TextOf(ObjectValue(object)), "{ a : 1 }");
  int32_t typeof_index = -1;
  ASSERT_TRUE(FindFunctionIndexByName("@@typeof@@", &typeof_index));
  OwnedValue typeof_method;
  // This method value names a built-in by its table index instead of holding a function object,
  // and its text is built from the built-in's name.
  RValueInitFunctionMethod(typeof_method.Get(), typeof_index, nullptr);
  EXPECT_EQ(TextOf(*typeof_method), "function @@typeof@@");
  // A struct with nothing to show leaves two spaces between its braces.
  EXPECT_EQ(TextOf(*Call("@@NewObject@@", {})), "{  }");
}

TEST_F(ObjectRuntimeTest, DefineOwnMemberFollowsTheAttributeBits) {
  OwnedValue pair = Call("@@NewProperty@@", {});
  OwnedValue other_pair = Call("@@NewProperty@@", {});
  // One row is one attempt to define "m" over an existing member or none. The existing value and
  // flags are stored just when exists is true, and stored_flags counts just when stored is true.
  struct Case {
    const char* what;
    bool exists;
    uint32_t existing_flags;
    OwnedValue existing;
    uint32_t request_flags;
    OwnedValue request;
    bool stored;
    uint32_t stored_flags;
  };
  // In the flags, 1 is enumerable, 2 is configurable and 4 is writable. Without bit 2, a request
  // may not add bit 2, change bit 1 or turn data into an accessor, and without bit 4 as well the
  // value may not change. Repeating the same frozen value is accepted. Turning data into an
  // accessor keeps the bits common to both sides: 6 and 7 give 6.
  const Case cases[] = {
      {"a new member", false, 0, Real(0), 6, Real(2), true, 6},
      {"a plain member", true, 7, Real(1), 6, Real(2), true, 6},
      {"non-configurable made configurable", true, 5, Real(1), 7, Real(2), false, 0},
      {"non-configurable made enumerable", true, 4, Real(1), 5, Real(2), false, 0},
      {"non-configurable but writable", true, 4, Real(1), 4, Real(2), true, 4},
      {"frozen, same value", true, 0, Real(1), 0, Real(1), true, 0},
      {"frozen, other value", true, 0, Real(1), 0, Real(2), false, 0},
      {"frozen, made writable", true, 0, Real(1), 4, Real(1), false, 0},
      {"data to accessor keeps only existing bits", true, 6, Real(1), 7, pair, true, 6},
      {"non-configurable data to accessor", true, 5, Real(1), 5, pair, false, 0},
  };
  for (const Case& test : cases) {
    // A new object takes the place of the last one under the same name, so no row sees the members
    // of the row before.
    VVObjectBase* object = KeptPlain("target");
    int32_t slot = VariableSlotFromName("m");
    if (test.exists) StoreOwnMember(object, slot, &*test.existing, test.existing_flags);
    // The flags travel in the request cell itself, so they are set on a copy and the row's own
    // value stays as written.
    RValue request = *test.request;
    request.flags = test.request_flags;
    DefineOwnMember(object, "m", &request, false);
    const RValue* member = object->FindVariable(slot);
    ASSERT_NE(member, nullptr) << test.what;
    // A refused definition must leave both the old value and the old flags, so the expected side
    // switches to the existing member.
    const RValue& expected = test.stored ? *test.request : *test.existing;
    EXPECT_TRUE(SameValue(*member, expected)) << test.what;
    EXPECT_EQ(member->flags, test.stored ? test.stored_flags : test.existing_flags) << test.what;
  }

  VVObjectBase* closed = KeptPlain("closed");
  // Clearing the extensible bit stops new members, whatever flags the request carries.
  closed->m_flags &= ~kObjectExtensible;
  RValue three = Real(3);
  DefineOwnMember(closed, "m", &three, false);
  EXPECT_EQ(Member(closed, "m"), nullptr) << "a closed object takes no new member";

  VVObjectBase* accessors = KeptPlain("accessors");
  StoreOwnMember(accessors, VariableSlotFromName("m"), &*pair, 7);
  // Replacing one pair by another is not carried out even when the member is configurable: an
  // error line is printed and the first pair stays.
  RValue replacement = *other_pair;
  replacement.flags = 7;
  EXPECT_EQ(CapturedOutput([&] { DefineOwnMember(accessors, "m", &replacement, false); }),
            ErrorLine("these are both accessors i guess??"));
  EXPECT_EQ(Member(accessors, "m")->pObj, pair.Get()->pObj);
}

TEST_F(ObjectRuntimeTest, DeletingHonoursTheConfigurableBit) {
  VVObjectBase* object = KeptPlain("o");
  StoreNumber(object, "loose", 1, 7);
  // Flags 5 lack bit 2, the configurable bit, which is what protects this member from deletion.
  StoreNumber(object, "fixed", 2, 5);
  OwnedValue result;
  DefaultDeleteMember(object, result.Get(), "loose", true);
  EXPECT_TRUE(IsKind(*result, ValueKind::Bool) && result.Get()->val == 1.0);
  // Deleting leaves the cell in the map and makes its value unset, which is why Member can still
  // be dereferenced here.
  EXPECT_TRUE(IsUnset(*Member(object, "loose")));
  DefaultDeleteMember(object, result.Get(), "never_a_member_d1", false);
  EXPECT_EQ(result.Get()->val, 1.0) << "a missing member is gone already";

  // A refused deletion answers false in both modes. Strictness decides whether an error line is
  // printed as well.
  std::string output = CapturedOutput([&] { DefaultDeleteMember(object, result.Get(), "fixed", false); });
  EXPECT_EQ(output, "");
  EXPECT_EQ(result.Get()->val, 0.0);
  output = CapturedOutput([&] { DefaultDeleteMember(object, result.Get(), "fixed", true); });
  EXPECT_EQ(output, ErrorLine("Trying to delete a non-configurable variable in a strict mode script."));
  EXPECT_EQ(Member(object, "fixed")->val, 2.0);
}

// A plain "Object" deletes and defines its members through the default hooks, whether it is made
// new or from a recycled struct whose last class had other hooks.
TEST_F(ObjectRuntimeTest, APlainObjectCarriesTheDefaultMemberHooks) {
  // Gives a struct a class with no definer or deleter hook and then recycles it, so that the next
  // plain object may receive a block still marked by those hooks.
  VVObjectBase* other = VVObjectBase::AllocFromPool(0, uint32_t(ValueKind::Unset), ObjectKind::Struct, false);
  other->SetClass("Thing", DefaultGetMember, nullptr, nullptr);
  VVObjectBase::FreeAndRecycle(other, false);
  // The first pass should draw the recycled block and the second needs another one, because the
  // first object is kept alive.
  for (const char* name : {"from_the_pool", "made_new"}) {
    VVObjectBase* object = KeptPlain(name);
    // Reuse of the block is expected on the first pass alone, and not under the collector's stress
    // setting. Just the address of the recycled struct is compared.
    if (name[0] == 'f' && !GetGCSettings().stress) {
      EXPECT_EQ(object, other) << "the recycled block";
    }
    EXPECT_EQ(object->MemberGetter(), &DefaultGetMember) << name;
    EXPECT_EQ(object->MemberDefiner(), &DefineOwnMember) << name;
    // What a game's delete sees: the member goes, and the answer is true.
    StoreNumber(object, "gone", 1, 7);
    OwnedValue answer;
    // The deletion goes through the hook read from the object, as a caller that knows nothing of
    // the class would do it.
    DeleteMemberHook remove = object->MemberDeleter();
    ASSERT_EQ(remove, &DefaultDeleteMember) << name;
    remove(object, answer.Get(), "gone", false);
    EXPECT_TRUE(IsKind(*answer, ValueKind::Bool) && answer.Get()->val == 1.0) << name;
    EXPECT_TRUE(IsUnset(*Member(object, "gone"))) << name;
  }
}

TEST_F(ObjectRuntimeTest, PropertyPairsRunTheirGetterAndSetterWithTheReceiver) {
  OwnedValue setter = KeptFunction("setter", Recorder);
  OwnedValue getter = KeptFunction("getter", Recorder);
  OwnedValue pair = Call("@@NewProperty@@", {setter, getter});
  VVObjectBase* pair_object = pair.Get()->pObj;
  ASSERT_EQ(pair_object->m_kind, ObjectKind::PropertyPair);
  EXPECT_TRUE(IsKind(pair_object->m_slots[0], ValueKind::Accessor));
  // Slot order is the reverse of argument order: the built-in takes the setter first, but the pair
  // keeps the getter in slot 0.
  EXPECT_EQ(pair_object->m_slots[0].pObj, getter.Get()->pObj) << "slot 0 is the getter (the second argument)";
  EXPECT_EQ(pair_object->m_slots[1].pObj, setter.Get()->pObj);

  VVObjectBase* object = KeptPlain("o");
  // No "p" exists yet, so the pair itself is stored and becomes an accessor; later assignments to
  // "p" go to its setter.
  SetPropertyByName(object, &*pair, "p", false);
  ASSERT_TRUE(IsAccessorMember(*Member(object, "p")));
  EXPECT_EQ(Member(object, "p")->flags, kMemberDefault);

  AssignNumber(object, "p", 5, true);
  EXPECT_EQ(g_runtime_seen.calls, 1);
  EXPECT_EQ(g_runtime_seen.self, object);
  EXPECT_EQ(g_runtime_seen.argument, 5.0);
  EXPECT_TRUE(IsAccessorMember(*Member(object, "p"))) << "the setter ran; the member is still the pair";

  VVObjectBase* child = KeptPlain("child");
  // The child has no "p" of its own, so the read finds the pair on its prototype.
  child->m_prototype = object;
  OwnedValue got;
  EXPECT_EQ(GetPropertyResolvingAccessor(child, got.Get(), "p"), ObjectCallStatus::Done);
  EXPECT_EQ(got.Get()->val, 42.0);
  EXPECT_EQ(g_runtime_seen.self, child) << "an inherited accessor runs for the receiver";

  // A pair without a setter makes the property read-only, even though the member's flags are the
  // default ones.
  OwnedValue read_only = Call("@@NewProperty@@", {testing_support::Undefined(), getter});
  StoreOwnMember(object, VariableSlotFromName("r"), &*read_only, kMemberDefault);
  EXPECT_FALSE(CanPutProperty(object, "r"));
  EXPECT_EQ(CapturedOutput([&] { AssignNumber(object, "r", 1, true); }), ErrorLine("NoMessage"));
  EXPECT_EQ(CapturedOutput([&] { AssignNumber(object, "r", 1, false); }), "");
  // The two calls are the setter for 5 and the getter for the child; neither refused assignment
  // reached the recorder.
  EXPECT_EQ(g_runtime_seen.calls, 2);
}

TEST_F(ObjectRuntimeTest, AssignmentsFollowWritableAndExtensibleBits) {
  VVObjectBase* base = KeptPlain("base");
  VVObjectBase* object = KeptPlain("o");
  object->m_prototype = base;
  // Flags 3 leave out 4, the writable bit. The block carries over to objects that inherit from
  // base, so the assignment below does not create a member of their own.
  StoreNumber(base, "locked", 1, 3);
  AssignNumber(object, "locked", 2);
  EXPECT_EQ(Member(object, "locked"), nullptr) << "an inherited non-writable member refuses the store";

  AssignNumber(object, "fresh", 2);
  EXPECT_EQ(Member(object, "fresh")->val, 2.0);
  EXPECT_EQ(Member(object, "fresh")->flags, kMemberDefault);
  StoreNumber(object, "hidden", 1, kMemberHidden);
  AssignNumber(object, "hidden", 3);
  EXPECT_EQ(Member(object, "hidden")->val, 3.0);
  EXPECT_EQ(Member(object, "hidden")->flags, kMemberHidden) << "an existing member keeps its flags";

  object->m_flags &= ~kObjectExtensible;
  AssignNumber(object, "later", 4);
  EXPECT_EQ(Member(object, "later"), nullptr);
  // The search follows the prototypes: "locked" lives on base alone and is found, while "later"
  // was refused by the closed object.
  EXPECT_TRUE(HasPropertyByName(object, "locked"));
  EXPECT_FALSE(HasPropertyByName(object, "later"));
}

TEST_F(ObjectRuntimeTest, ArgumentsObjectsReachTheirElementsByDigits) {
  OwnedValue method = KeptFunction("f", Recorder);
  auto* function = static_cast<CScriptRef*>(method.Get()->pObj);
  // The function's length stands for its declared parameters and must be set before the arguments
  // object is made. With 3 declared and 2 passed, the elements get 3 slots and the last stays
  // undefined.
  StoreNumber(function, "length", 3, 0);
  OwnedValue first = OwnedValue::Text("one");
  RValue passed[] = {*first, Real(2)};
  OwnedValue arguments;
  CreateArgumentsObject(arguments.Get(), function, 2, passed, false);
  // The global struct holds the arguments object for the rest of the test, as it does the
  // function.
  m_global->SetMemberRValue("arguments", arguments.Get());
  VVObjectBase* object = arguments.Get()->pObj;
  EXPECT_TRUE(HasClassName(object, "Arguments"));
  EXPECT_EQ(Member(object, "length")->val, 2.0);
  EXPECT_EQ(Member(object, "length")->flags, kMemberHidden);
  EXPECT_EQ(Member(object, "callee")->pObj, function);
  EXPECT_EQ(Member(object, "callee")->flags, kMemberHidden);
  VVObjectBase* inner = InnerObjectOf(object);
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->SlotCount(), 3u) << "room for the declared parameters";
  EXPECT_TRUE(IsUndefined(inner->m_slots[2]));

  OwnedValue element;
  GetPropertyByName(object, element.Get(), "0");
  EXPECT_STREQ(StringText(*element), "one");
  EXPECT_EQ(element.Get()->flags, kMemberDefault);
  // Index 1 lies within the 3 element slots, so the store goes to the inner object and not to the
  // map.
  AssignNumber(object, "1", 9);
  EXPECT_EQ(inner->m_slots[1].val, 9.0);
  // Index 3 is one past the last slot. An arguments object does not grow its elements, unlike an
  // array, so the name becomes an ordinary member.
  AssignNumber(object, "3", 7);
  EXPECT_EQ(Member(object, "3")->val, 7.0) << "past the elements a digit name is a member";
  // Deleting an element makes its slot undefined and leaves the slots after it where they are.
  DefaultDeleteMember(object, element.Get(), "0", false);
  EXPECT_TRUE(IsUndefined(inner->m_slots[0]));

  // Named stores by the runner's setters reach the map, not past the two fixed slots.
  ASSERT_NE(object->SetMemberReal("extra", 5), nullptr);
  EXPECT_EQ(object->FindVariableByName("extra")->val, 5.0);
  EXPECT_EQ(Member(object, "extra")->val, 5.0);
  // A named store that landed in the object's slots could have overwritten the link to the
  // elements, so the link is compared again.
  EXPECT_EQ(InnerObjectOf(object), inner);

  // With no arguments, a null argument array is accepted. A strict arguments object has no
  // "callee".
  OwnedValue strict;
  CreateArgumentsObject(strict.Get(), function, 0, nullptr, true);
  EXPECT_EQ(Member(strict.Get()->pObj, "callee"), nullptr);
}

TEST_F(ObjectRuntimeTest, ArrayObjectsGrowTheirInnerObject) {
  VVObjectBase* array = KeptPlain("array");
  // As the interpreter makes them: elements in the inner object, stores through the array set.
  array->SetClassName("Array");
  array->SetMemberDefiner(ArraySetMember);
  VVObjectBase* inner = KeptPlain("inner");
  RValue inner_value = ObjectValue(inner);
  // Slot 1 is where an array keeps the object with its elements; storing there also creates slot 0
  // below it.
  ASSERT_TRUE(array->SetSlotGrowing(1, &inner_value));
  EXPECT_EQ(array->SlotCount(), 2u);
  EXPECT_TRUE(IsUndefined(array->m_slots[0])) << "unset slots below the index become undefined";
  EXPECT_EQ(array->m_slots[1].flags, kMemberHidden);

  // Writing element 4 stretches the empty inner object to 5 slots, with the gap below filled by
  // undefined.
  AssignNumber(array, "4", 5);
  ASSERT_EQ(inner->SlotCount(), 5u);
  EXPECT_EQ(inner->m_slots[4].val, 5.0);
  EXPECT_TRUE(IsUndefined(inner->m_slots[3]));
  EXPECT_EQ(inner->SlotCapacity(), 5u);
  RValue filler = Real(1);
  // Index 5 no longer fits a capacity of 5, so the room grows by half, rounded down: 5 + 2 = 7.
  ASSERT_TRUE(inner->SetSlotGrowing(5, &filler));
  EXPECT_EQ(inner->SlotCapacity(), 7u) << "half again as much room";
  EXPECT_FALSE(inner->SetSlotGrowing(-1, &filler));

  OwnedValue read;
  GetObjectElement(ObjectValue(array), Real(4), read.Get());
  EXPECT_EQ(read.Get()->val, 5.0);
  // Reading does not grow the array: 40 is past the 5 elements and gives undefined.
  GetObjectElement(ObjectValue(array), Real(40), read.Get());
  EXPECT_TRUE(IsUndefined(*read));
  GetObjectElement(ObjectValue(array), testing_support::Undefined(), read.Get());
  EXPECT_TRUE(IsUndefined(*read));
  // A missing name gives false, where a missing index gives undefined, so callers must tell the
  // two apart by kind.
  GetObjectElement(ObjectValue(array), OwnedValue::Text("absent"), read.Get());
  EXPECT_TRUE(IsKind(*read, ValueKind::Bool) && read.Get()->val == 0.0);
  // A name that is not digits is stored as a member of the array and is read back through the same
  // element reader.
  AssignNumber(array, "name", 6);
  GetObjectElement(ObjectValue(array), OwnedValue::Text("name"), read.Get());
  EXPECT_EQ(read.Get()->val, 6.0);
}

TEST_F(ObjectRuntimeTest, BoundMethodsRunWithTheirSelf) {
  VVObjectBase* bound = KeptPlain("bound");
  VVObjectBase* caller = KeptPlain("caller");
  OwnedValue method = KeptFunction("f", Recorder);
  OwnedValue result;
  // An unbound function runs with the self and other that the caller passes.
  EXPECT_EQ(InvokeMethod(caller, m_global, result.Get(), *method, 0, nullptr), ObjectCallStatus::Done);
  EXPECT_EQ(g_runtime_seen.self, caller);
  EXPECT_EQ(g_runtime_seen.other, m_global);
  auto* function = static_cast<CScriptRef*>(method.Get()->pObj);
  // Binding is a field of the function object, so it affects later calls through any value that
  // refers to this function.
  RValueInitObject(&function->m_bound_self, bound);
  EXPECT_EQ(InvokeMethodOnSelf(caller, result.Get(), *method, 0, nullptr), ObjectCallStatus::Done);
  EXPECT_EQ(g_runtime_seen.self, bound);
  // The bound object takes the place of self, and the object that made the call moves to other.
  EXPECT_EQ(g_runtime_seen.other, caller);
  EXPECT_EQ(result.Get()->val, 42.0);
  // A plain object is not a method: the call fails before any routine runs, and the count below
  // stays at 2.
  EXPECT_EQ(InvokeMethod(caller, caller, result.Get(), ObjectValue(caller), 0, nullptr),
            ObjectCallStatus::Failed);
  EXPECT_EQ(g_runtime_seen.calls, 2);
}

}  // namespace
}  // namespace script
