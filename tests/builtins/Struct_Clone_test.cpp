// Deep clone: cycles and shared parts, the depth limit, constructor links and method rebinding.
#include <string>

#include "runner/builtins/Builtins.h"
#include "runner/script/Script.h"
#include "tests/support/Builtin_Call.h"
#include "tests/world/World_Fixture.h"

namespace builtins {
namespace {

using script::RValue;
using script::VVObjectBase;

// Each test builds a small graph of structs and arrays, hands it to variable_clone by name and
// compares addresses: a different pointer means the part was copied, an equal one means it is
// shared with the source.
class CloneTest : public testing_support::BuiltinCallTestOn<world::testing_support::WorldTest> {
 protected:
  void SetUp() override {
    BuiltinCallTestOn::SetUp();
    RegisterMiscFunctions();
  }
  static RValue Obj(VVObjectBase* p_object) {
    RValue value;
    script::RValueInitObject(&value, p_object);
    return value;
  }
  static RValue* Member(VVObjectBase* p_object, const char* p_name) {
    return p_object->FindVariableByName(p_name);
  }
  // A method value bound to p_self, kept reachable by the global struct.
  RValue BoundMethod(VVObjectBase* p_self, const char* p_keep_as) {
    // Function index 0 is enough because the tests compare the bound self and don't call the
    // method.
    RValue method;
    script::RValueInitFunctionMethod(&method, 0, p_self);
    m_global->SetMemberRValue(p_keep_as, &method);
    return method;
  }
  static VVObjectBase* BoundSelf(const RValue& p_method) {
    // The cast holds for method values alone, whose object is a CScriptRef. A plain struct passed
    // here would be read as the wrong type.
    return static_cast<script::CScriptRef*>(p_method.pObj)->m_bound_self.pObj;
  }
};

TEST_F(CloneTest, CyclesAndSharedChildren_AreReproducedNotRepeated) {
  VVObjectBase* source = KeptStruct("source");
  RValue me = Obj(source);
  // The struct now holds itself, so a clone that kept no record of the parts already copied would
  // not come to an end.
  source->SetMemberRValue("me", &me);
  VVObjectBase* child = KeptStruct("child");
  child->SetMemberReal("n", 1);
  // Both elements point to one child. Copying them separately would give two structs where the
  // source has one, and a write through one element would no longer show in the other.
  RValue pair = Array({Obj(child), Obj(child)});
  source->SetMemberRValue("pair", &pair);

  const RValue& copy = Call("variable_clone", {Obj(source)});
  ASSERT_TRUE(script::IsKind(copy, script::ValueKind::Object));
  VVObjectBase* clone = copy.pObj;
  EXPECT_NE(clone, source);
  EXPECT_EQ(Member(clone, "me")->pObj, clone) << "the cycle closes on the clone";
  RValue* pair_copy = Member(clone, "pair");
  ASSERT_EQ(script::ArrayLength(*pair_copy), 2);
  EXPECT_NE(pair_copy->pArray, pair.pArray);
  VVObjectBase* first = pair_copy->pArray->m_elements[0].pObj;
  EXPECT_NE(first, child);
  EXPECT_EQ(pair_copy->pArray->m_elements[1].pObj, first) << "one copy of the shared child";
  EXPECT_EQ(Member(first, "n")->val, 1);
  script::CheckHeap();  // the copies were linked through the write barrier
}

TEST_F(CloneTest, DepthLimit_SharesWhatLiesBelowIt) {
  VVObjectBase* leaf = KeptStruct("leaf");
  RValue inner = Array({Obj(leaf)});
  RValue outer = Array({inner});
  // At depth 0 the outer array is new, but its element still points to the source's inner array.
  const RValue& shallow = Call("variable_clone", {outer, Num(0)});
  EXPECT_NE(shallow.pArray, outer.pArray);
  EXPECT_EQ(shallow.pArray->m_elements[0].pArray, inner.pArray);
  EXPECT_EQ(Call("variable_clone", {outer, Num(-3)}).pArray->m_elements[0].pArray, inner.pArray)
      << "below 1 is 0";

  // Depth 1 goes one level further: outer and inner are copied, while the leaf, two levels below
  // outer, stays the source's own.
  const RValue& one = Call("variable_clone", {outer, Num(1)});
  RValue& inner_copy = one.pArray->m_elements[0];
  EXPECT_NE(inner_copy.pArray, inner.pArray);
  EXPECT_EQ(inner_copy.pArray->m_elements[0].pObj, leaf) << "the third level is shared at depth 1";

  // With no depth argument the leaf is copied as well, so the default reaches at least this third
  // level.
  const RValue& deep = Call("variable_clone", {outer});
  EXPECT_NE(deep.pArray->m_elements[0].pArray->m_elements[0].pObj, leaf);
}

// The depth limit sizes nothing by itself: the largest limits clone as the default one does,
// with no storage asked for that the memory manager refuses. (A limit sized up front stops at the
// first case, before the one that never returned.)
TEST_F(CloneTest, HugeDepthLimits_CloneLikeTheDefault) {
  VVObjectBase* leaf = KeptStruct("leaf");
  leaf->SetMemberReal("n", 7);
  RValue outer = Array({Array({Obj(leaf)})});
  // 2147483647 is the largest int32_t, so a level count made by adding one to it in that type
  // would overflow.
  for (double depth : {1e9, 2147483647.0, 65536.0}) {
    // The result has to leave the lambda through a pointer, because LastError wraps the call. The
    // assertion on an empty error text ends the test before a null pointer could be read.
    const RValue* cloned = nullptr;
    ASSERT_EQ(LastError([&] { cloned = &Call("variable_clone", {outer, Num(depth)}); }), "") << depth;
    const RValue& copy = *cloned;
    ASSERT_TRUE(script::IsKind(copy, script::ValueKind::Array)) << depth;
    VVObjectBase* leaf_copy = copy.pArray->m_elements[0].pArray->m_elements[0].pObj;
    EXPECT_NE(leaf_copy, leaf) << depth;
    EXPECT_EQ(Member(leaf_copy, "n")->val, 7) << depth;
  }
}

TEST_F(CloneTest, ConstructedStruct_KeepsItsClassAndStatics) {
  VVObjectBase* statics = KeptStruct("statics");
  statics->SetMemberReal("count", 3);
  VVObjectBase* made = KeptStruct("made");
  made->SetClassName("Vector");
  // This is a bare pointer store, so the collector has to be told of the new link by the barrier
  // call that follows.
  made->m_prototype = statics;
  script::GCWriteBarrier(made, statics);
  const RValue& copy = Call("variable_clone", {Obj(made)});
  EXPECT_STREQ(copy.pObj->ClassName(), "Vector");
  EXPECT_EQ(copy.pObj->m_prototype, statics);
  // FindVariableByName looks at the struct's own variables, not at its prototype's. Null therefore
  // shows that count was not copied into the clone, although the clone's prototype still holds it.
  EXPECT_EQ(copy.pObj->FindVariableByName("count"), nullptr) << "statics are shared, not copied";
}

TEST_F(CloneTest, Methods_BoundToTheClonedStructFollowTheClone) {
  VVObjectBase* holder = KeptStruct("holder");
  VVObjectBase* stranger = KeptStruct("stranger");
  RValue own = BoundMethod(holder, "own");
  RValue foreign = BoundMethod(stranger, "foreign");
  // The holder contains a method whose self is the holder, which is a cycle through the binding.
  // The foreign method has a self outside the cloned graph, so that one must keep its binding.
  holder->SetMemberRValue("own", &own);
  holder->SetMemberRValue("foreign", &foreign);

  VVObjectBase* clone = Call("variable_clone", {Obj(holder)}).pObj;
  RValue* own_copy = Member(clone, "own");
  EXPECT_NE(own_copy->pObj, own.pObj) << "the method itself is copied";
  EXPECT_EQ(BoundSelf(*own_copy), clone);
  EXPECT_EQ(BoundSelf(*Member(clone, "foreign")), stranger);
  EXPECT_EQ(BoundSelf(own), holder) << "the source is untouched";

  // At depth 0 the holder is the last level copied. The clone's member therefore still runs with
  // the source as its self.
  VVObjectBase* top_only = Call("variable_clone", {Obj(holder), Num(0)}).pObj;
  EXPECT_EQ(BoundSelf(*Member(top_only, "own")), holder) << "no rebinding at the last copied level";
}

TEST_F(CloneTest, PlainValues_Instances_StaticStructsAndUnset) {
  EXPECT_EQ(Real(Call("variable_clone", {Num(2.5)})), 2.5);
  EXPECT_EQ(Text(Call("variable_clone", {Str("text")})), "text");

  ASSERT_TRUE(LoadObjects({Named("o_thing")}));
  world::CInstance* instance = Spawn(0);
  ::testing::internal::CaptureStdout();
  // An instance is not an error: the call prints a notice and returns the same instance, so the
  // output is captured around this one call instead of going through LastError.
  const RValue& shared = Call("variable_clone", {Obj(instance)});
  std::string printed = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(shared.pObj, instance);
  EXPECT_NE(
      printed.find(
          "variable_clone(): Trying to clone unsupported object type - object will only be shallow copied"),
      std::string::npos);

  // The static struct is refused with a script error, unlike the instance above, which is handed
  // back.
  EXPECT_NE(LastError([&] {
              Call("variable_clone", {Obj(script::StructPrototype())});
            }).find("variable_clone(): Unable to clone a static structure"),
            std::string::npos);
  RValue unset;
  script::RValueInitUnset(&unset);
  EXPECT_NE(LastError([&] { Call("variable_clone", {unset}); }).find("variable_clone :: argument is unset"),
            std::string::npos);
}

}  // namespace
}  // namespace builtins
