// Variables by name and slot id on structs, instances and the global struct; struct walks and
// static structs.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "runner/builtins/Builtins.h"
#include "runner/script/Script.h"
#include "tests/support/Builtin_Call.h"
#include "tests/world/World_Fixture.h"

namespace builtins {
namespace {

using script::RValue;
using script::VVObjectBase;

// Storage behind the built-in variable "room". It sits at namespace scope because the accessor
// lambdas capture nothing, and it keeps its value from one test to the next, so a test must write
// it before relying on it.
double g_room = 0;
// Filled by Collect, which has no other way to hand its findings to the test. Clear it before each
// walk.
std::vector<std::pair<std::string, double>> g_visited;

// The fixture starts from an emptied built-in variable table and registers one variable on each
// side of the instance mark: "x" belongs to instances and "room" to the global struct. Tests then
// reach variables by name or by hash through the script functions, and check the result against
// the C++ objects.
class VariableTest : public testing_support::BuiltinCallTestOn<world::testing_support::WorldTest> {
 protected:
  void SetUp() override {
    script::VariableNamesResize(0, 8);
    BuiltinCallTestOn::SetUp();
    script::ResetBuiltinVariableTable();
    // This variable has a getter but no setter, and reads 12 for whatever object is asked. A 12
    // therefore proves that the value came through the getter and not from a stored member.
    script::RegisterBuiltinVariable(
        "x",
        [](VVObjectBase*, int32_t, RValue* r_out) {
          script::RValueInitReal(r_out, 12);
          return true;
        },
        nullptr);
    // The position of this call decides the kind of each variable: those registered before it are
    // instance variables, those after it global ones. Moving it below "room" would make that
    // variable unreachable through the variable_global functions.
    script::MarkBuiltinInstanceVariablesEnd();
    script::RegisterBuiltinVariable(
        "room",
        [](VVObjectBase*, int32_t, RValue* r_out) {
          script::RValueInitReal(r_out, g_room);
          return true;
        },
        [](VVObjectBase*, int32_t, const RValue* p_value) {
          g_room = p_value->val;
          return true;
        });
    RegisterMiscFunctions();
  }
  void TearDown() override {
    BuiltinCallTestOn::TearDown();
    script::ResetBuiltinVariableTable();
  }

  static RValue Obj(VVObjectBase* p_object) {
    RValue value;
    script::RValueInitObject(&value, p_object);
    return value;
  }
  std::vector<std::string> Names(const RValue& p_target) {
    const RValue& names = Call("struct_get_names", {p_target});
    std::vector<std::string> texts;
    for (int32_t i = 0; i < script::ArrayLength(names); ++i)
      texts.push_back(Text(names.pArray->m_elements[i]));
    // Sorted so that the expectations do not depend on the order in which the struct lists its
    // names.
    std::sort(texts.begin(), texts.end());
    return texts;
  }
  std::string ErrorOf(const char* p_name, std::initializer_list<RValue> p_args) {
    // The text is empty when the call raises nothing. A search in it then gives npos, and the
    // EXPECT_NE checks fail as they should.
    return LastError([&] { Call(p_name, p_args); });
  }
};

TEST_F(VariableTest, Struct_SetGetListCountAndRemoveByNameAndHash) {
  RValue s = Obj(KeptStruct("s"));
  // The short and the variable_struct_ names are mixed throughout this test, since both must work
  // on the same members.
  Call("struct_set", {s, Str("hp"), Num(5)});
  Call("variable_struct_set", {s, Str("mp"), Num(2)});
  EXPECT_EQ(Real(Call("struct_get", {s, Str("hp")})), 5);
  EXPECT_TRUE(Call("variable_struct_exists", {s, Str("mp")}).val);
  EXPECT_FALSE(Call("struct_exists", {s, Str("never_used_name")}).val);
  // Asking for an unknown name gives undefined and adds nothing: the list checked next still holds
  // just hp and mp.
  EXPECT_TRUE(script::IsUndefined(Call("struct_get", {s, Str("never_used_name")})));
  EXPECT_EQ(Names(s), (std::vector<std::string>{"hp", "mp"}));
  EXPECT_EQ(Real(Call("struct_names_count", {s})), 2);

  // The hash stands for the name in the _from_hash calls. It must be the same each time it is
  // asked for, because scripts may keep it.
  double hash = Real(Call("variable_get_hash", {Str("hp")}));
  EXPECT_EQ(Real(Call("variable_get_hash", {Str("hp")})), hash);
  EXPECT_EQ(Real(Call("struct_get_from_hash", {s, Num(hash)})), 5);
  Call("struct_set_from_hash", {s, Num(hash), Num(8)});
  EXPECT_EQ(Real(Call("struct_get", {s, Str("hp")})), 8);
  EXPECT_TRUE(Call("struct_exists_from_hash", {s, Num(hash)}).val);
  // -1 is the hash that stands for no variable, so it exists on no struct. The name in the next
  // check yields it too.
  EXPECT_FALSE(Call("struct_exists_from_hash", {s, Num(-1)}).val);
  EXPECT_EQ(Real(Call("variable_get_hash", {Str("@@Dispose@@")})), -1);

  // Removing a name the struct lacks, or the hash -1, is no error and leaves the count at 2.
  Call("struct_remove", {s, Str("missing")});
  Call("struct_remove_from_hash", {s, Num(-1)});
  EXPECT_EQ(Real(Call("struct_names_count", {s})), 2);
  Call("struct_remove", {s, Str("hp")});
  EXPECT_EQ(Real(Call("struct_names_count", {s})), 1);
  EXPECT_FALSE(Call("struct_exists", {s, Str("hp")}).val);
  Call("struct_remove_from_hash", {s, Num(Real(Call("variable_get_hash", {Str("mp")})))});
  EXPECT_EQ(Real(Call("variable_struct_names_count", {s})), 0);
  EXPECT_TRUE(Names(s).empty());
}

TEST_F(VariableTest, Set_RefusesInternalAndEmptyNames_PrePostGiveNewAndOld) {
  RValue s = Obj(KeptStruct("s"));
  EXPECT_NE(ErrorOf("struct_set", {s, Str("@@x"), Num(1)})
                .find("illegal to use internal names (names that start with @@)"),
            std::string::npos);
  EXPECT_NE(
      ErrorOf("struct_set", {s, Str(""), Num(1)}).find("variable_struct_set: illegal to use empty names"),
      std::string::npos);
  // The _pre form raises the same complaint without the function name in front, so the second
  // check wants the prefix to be absent.
  std::string pre_error = ErrorOf("variable_struct_set_pre", {s, Str(""), Num(1)});
  EXPECT_NE(pre_error.find("illegal to use empty names"), std::string::npos);
  EXPECT_EQ(pre_error.find("variable_struct_set:"), std::string::npos);

  // The _post form returns what the member held before: undefined on the first write, then 1 when
  // 2 is written. The _pre form below returns the value just stored, 3.
  EXPECT_TRUE(script::IsUndefined(Call("variable_struct_set_post", {s, Str("k"), Num(1)})));
  EXPECT_EQ(Real(Call("variable_struct_set_post", {s, Str("k"), Num(2)})), 1);
  EXPECT_EQ(Real(Call("variable_struct_set_pre", {s, Str("k"), Num(3)})), 3);
  EXPECT_EQ(Real(Call("struct_get", {s, Str("k")})), 3);
}

TEST_F(VariableTest, PrototypeVariables_ExistButAreNotListed_StaticSetRefusesLoops) {
  VVObjectBase* statics = KeptStruct("statics");
  VVObjectBase* object = KeptStruct("object");
  VVObjectBase* other_statics = KeptStruct("other_statics");
  statics->SetMemberReal("shared", 4);
  Call("static_set", {Obj(object), Obj(statics)});
  ASSERT_EQ(object->m_prototype, statics);
  EXPECT_EQ(Call("static_get", {Obj(object)}).pObj, statics);
  EXPECT_TRUE(Call("struct_exists", {Obj(object), Str("shared")}).val);
  EXPECT_EQ(Real(Call("struct_get", {Obj(object), Str("shared")})), 4);
  // Reading follows the prototype, but listing and counting cover the struct's own variables. A
  // name can therefore exist and yet be missing from the list.
  EXPECT_TRUE(Names(Obj(object)).empty());
  EXPECT_EQ(Real(Call("struct_names_count", {Obj(object)})), 0);

  // Remembered because a refused static_set must leave the old link in place, not clear it.
  VVObjectBase* statics_before = statics->m_prototype;
  // The object already has statics as its prototype. The reverse link would make statics -> object
  // -> statics, and a lookup climbing the prototypes would not end.
  EXPECT_NE(ErrorOf("static_set", {Obj(statics), Obj(object)})
                .find("static_set :: infinite loop detected, unable to set"),
            std::string::npos);
  EXPECT_EQ(statics->m_prototype, statics_before);
  // A struct as its own prototype is the shortest such loop.
  EXPECT_NE(ErrorOf("static_set", {Obj(object), Obj(object)}).find("infinite loop"), std::string::npos);
  EXPECT_EQ(object->m_prototype, statics);
  // Replacing an existing prototype is allowed as long as it closes no loop.
  Call("static_set", {Obj(object), Obj(other_statics)});
  EXPECT_EQ(object->m_prototype, other_statics);
  EXPECT_TRUE(script::IsUndefined(Call("static_get", {Num(5)})));
}

TEST_F(VariableTest, Instances_ByIdObjectIndexAndSelf) {
  // The position in the list is the object index: 0 for o_a, which gets two instances, and 1 for
  // o_b, which gets one.
  ASSERT_TRUE(LoadObjects({Named("o_a"), Named("o_b")}));
  world::CInstance* first = Spawn(0);
  world::CInstance* second = Spawn(0);
  Spawn(1);
  // The same argument takes an instance id or an object index. Here the id puts hp on the second
  // instance alone, so the checks below can tell the instances apart.
  Call("variable_instance_set", {Num(second->id), Str("hp"), Num(3)});
  EXPECT_TRUE(Call("variable_instance_exists", {Num(0), Str("hp")}).val) << "any instance of the object";
  EXPECT_FALSE(Call("variable_instance_exists", {Num(1), Str("hp")}).val);
  // The two functions treat an object index differently: exists searches all its instances, while
  // get reads the first one, which has no hp.
  EXPECT_TRUE(script::IsUndefined(Call("variable_instance_get", {Num(0), Str("hp")})))
      << "the first instance";

  Call("variable_instance_set", {Num(0), Str("mp"), Num(7)});
  EXPECT_EQ(Real(Call("variable_instance_get", {Num(first->id), Str("mp")})), 7);
  EXPECT_FALSE(Call("variable_instance_exists", {Num(second->id), Str("mp")}).val)
      << "only the first is assigned";
  // -1 means the calling instance and -2 the other one. CallAs makes second the self and first the
  // other, which gives 3 for hp and 7 for mp.
  EXPECT_EQ(Real(CallAs(second, first, "variable_instance_get", {Num(-1), Str("hp")})), 3);
  EXPECT_EQ(Real(CallAs(second, first, "variable_instance_get", {Num(-2), Str("mp")})), 7);

  // hp exists on this instance alone, so hiding it turns the earlier answer from true to false.
  second->flags |= world::kInstanceDeactivated;
  EXPECT_FALSE(Call("variable_instance_exists", {Num(0), Str("hp")}).val)
      << "deactivated instances are skipped";
  second->flags &= ~world::kInstanceDeactivated;

  // Built-in instance variables read through their getters but are not listed.
  EXPECT_TRUE(Call("variable_instance_exists", {Num(first->id), Str("x")}).val);
  EXPECT_EQ(Real(Call("variable_instance_get", {Num(first->id), Str("x")})), 12);
  EXPECT_EQ(Names(Num(first->id)), std::vector<std::string>{"mp"});
  // An id with no instance gives a count of -1, which tells it apart from an instance without
  // variables. The list of names is simply empty.
  EXPECT_EQ(Real(Call("variable_instance_names_count", {Num(99999)})), -1);
  EXPECT_EQ(script::ArrayLength(Call("variable_instance_get_names", {Num(99999)})), 0);
}

TEST_F(VariableTest, Global_ScriptAndBuiltinVariables) {
  Call("variable_global_set", {Str("lives_left"), Num(4)});
  EXPECT_TRUE(Call("variable_global_exists", {Str("lives_left")}).val);
  EXPECT_EQ(Real(Call("variable_global_get", {Str("lives_left")})), 4);
  // -5 as the target stands for the global struct.
  EXPECT_EQ(Real(Call("struct_get", {Num(-5), Str("lives_left")})), 4);
  EXPECT_FALSE(Call("variable_global_exists", {Str("not_a_global")}).val);
  EXPECT_TRUE(script::IsUndefined(Call("variable_global_get", {Str("x")}))) << "an instance built-in";
  // The write is not an error, but it makes no global variable of that name either.
  Call("variable_global_set", {Str("x"), Num(1)});
  EXPECT_FALSE(Call("variable_global_exists", {Str("x")}).val);
  // The value goes through the setter into g_room and comes back through the getter, so the
  // variable is not stored as a member of the global struct.
  Call("variable_global_set", {Str("room"), Num(6)});
  EXPECT_EQ(g_room, 6);
  EXPECT_EQ(Real(Call("variable_global_get", {Str("room")})), 6);
}

void Collect(RValue& r_result, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  // The assertion macro returns from the function on failure, so with a wrong count the arguments
  // below are not read.
  ASSERT_EQ(p_argc, 2);
  g_visited.emplace_back(script::StringText(p_args[0]), p_args[1].val);
  script::RValueSetReal(&r_result, 0);
}

TEST_F(VariableTest, StructForeach_CallsBackWithEachNameAndValue) {
  VVObjectBase* object = KeptStruct("s");
  object->SetMemberReal("a", 1);
  object->SetMemberReal("b", 2);
  script::RegisterBuiltinFunction("collect", Collect, 2);
  int32_t index = -1;
  ASSERT_TRUE(script::FindFunctionIndexByName("collect", &index));
  RValue method;
  script::RValueInitFunctionMethod(&method, index, nullptr);
  m_global->SetMemberRValue("kept_method", &method);
  g_visited.clear();
  Call("struct_foreach", {Obj(object), method});
  // The order of the visits is left open, so the pairs are sorted before they are compared.
  std::sort(g_visited.begin(), g_visited.end());
  EXPECT_EQ(g_visited, (std::vector<std::pair<std::string, double>>{{"a", 1}, {"b", 2}}));
  // Unlike the get functions, the walk refuses a target that is no struct with an error.
  EXPECT_NE(ErrorOf("struct_foreach", {Num(1), method})
                .find("struct_foreach :: argument 0 should be of type struct"),
            std::string::npos);
}

}  // namespace
}  // namespace builtins
