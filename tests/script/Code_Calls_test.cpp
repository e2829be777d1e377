#include "runner/script/Code_Calls.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runner/script/Builtin_Types.h"
#include "runner/script/Code_Main.h"
#include "runner/script/Code_StackTrace.h"
#include "runner/script/Runtime_State.h"
#include "runner/script/Script.h"
#include "runner/script/Script_Main.h"
#include "runner/script/String_Record.h"
#include "tests/script/Value_Test_Support.h"
#include "tests/support/Link_Record.h"
#include "tests/support/Runtime_Fixture.h"

namespace script {
namespace {

// Records what the last call saw.
struct Seen {
  VVObjectBase* self = nullptr;
  VVObjectBase* other = nullptr;
  std::vector<double> arguments;
  std::string builtin;
  std::vector<std::string> stack;
  int calls = 0;
};
Seen g_seen;

void RecordingBuiltin(RValue& r_result, VVObjectBase* p_self, VVObjectBase* p_other, int p_argc,
                      RValue* p_args) {
  ++g_seen.calls;
  g_seen.self = p_self;
  g_seen.other = p_other;
  g_seen.arguments.clear();
  for (int i = 0; i < p_argc; ++i) g_seen.arguments.push_back(p_args[i].val);
  g_seen.builtin = CurrentBuiltinName();
  g_seen.stack.clear();
  for (StackTraceFrame* frame = StackTraceInnermost(); frame; frame = frame->previous)
    g_seen.stack.push_back(std::string(frame->name) + ":" + std::to_string(frame->line));
}

void SilentBuiltin(RValue&, VVObjectBase*, VVObjectBase*, int, RValue*) {}

RValue& RecordingScript(VVObjectBase* p_self, VVObjectBase* p_other, RValue& r_result, int p_argc,
                        RValue** p_args) {
  ++g_seen.calls;
  g_seen.self = p_self;
  g_seen.other = p_other;
  g_seen.arguments.clear();
  for (int i = 0; i < p_argc; ++i) g_seen.arguments.push_back(p_args[i]->val);
  RValueSetReal(&r_result, 42);
  return r_result;
}

RValue& OtherScript(VVObjectBase*, VVObjectBase*, RValue& r_result, int, RValue**) {
  return r_result;
}

void EventFunction(VVObjectBase* p_self, VVObjectBase* p_other) {
  ++g_seen.calls;
  g_seen.self = p_self;
  g_seen.other = p_other;
}

// A game image with a script chunk, built by hand: scripts named and bound to code indices.
class ScriptImage {
 public:
  explicit ScriptImage(const std::vector<std::pair<std::string, int32_t>>& p_scripts) {
    // Layout: [payload: count, offsets][entries][names]
    uint32_t count = uint32_t(p_scripts.size());
    size_t entries_at = 4 + 4 * count;
    size_t names_at = entries_at + 8 * count;
    m_bytes.resize(names_at);
    Put(0, count);
    for (uint32_t i = 0; i < count; ++i) {
      const auto& [name, code_index] = p_scripts[i];
      if (name.empty()) continue;  // an empty slot
      Put(4 + 4 * i, uint32_t(entries_at + 8 * i));
      Put(entries_at + 8 * i, uint32_t(m_bytes.size()));
      Put(entries_at + 8 * i + 4, uint32_t(code_index));
      m_bytes.insert(m_bytes.end(), name.begin(), name.end());
      m_bytes.push_back(0);
    }
    m_payload_size = entries_at;
  }
  bool Load() const {
    return ScriptTableLoad(m_bytes.data(), m_payload_size, m_bytes.data(), m_bytes.size());
  }
  std::vector<uint8_t>& Bytes() { return m_bytes; }
  size_t PayloadSize() const { return m_payload_size; }

 private:
  void Put(size_t p_at, uint32_t p_value) { std::memcpy(&m_bytes[p_at], &p_value, 4); }
  std::vector<uint8_t> m_bytes;
  size_t m_payload_size = 0;
};

class CallsTest : public testing_support::RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    g_seen = Seen{};
    ClearBuiltinFunctions();
    RegisterBuiltinFunction("record", RecordingBuiltin, -1);
    RegisterBuiltinFunction("silent", SilentBuiltin, 0);
    m_sites[0] = CallSite{"tsl_Script_record", RecordingScript, nullptr, nullptr};
    m_sites[1] = CallSite{"tsl_Script_other", OtherScript, nullptr, nullptr};
    m_sites[2] = CallSite{"tsl_Object_o_thing_Create_0", nullptr, EventFunction, nullptr};
    m_link.Install(m_sites);
    m_image = std::make_unique<ScriptImage>(std::vector<std::pair<std::string, int32_t>>{
        {"tsl_Script_record", 0}, {"", 0}, {"tsl_Script_other", int32_t(1 | 0x80000000u)}});
    ASSERT_TRUE(m_image->Load());
    ASSERT_TRUE(Script_Prepare(nullptr, 0));
  }
  void TearDown() override {
    Script_Free();
    ForgetScriptStaticStructs();
    ForgetMethodPrototype();
    ClearBuiltinFunctions();
    PendingConstructions() = 0;
    RuntimeTest::TearDown();
  }
  CallSite m_sites[3];
  ::testing_support::TestLinkRecord m_link;
  std::unique_ptr<ScriptImage> m_image;
};

TEST_F(CallsTest, ABuiltinSeesItsArgumentsSideBySideAndNamesItself) {
  RValue a, b, result;
  RValueInitReal(&a, 1);
  RValueInitReal(&b, 2);
  RValueInitReal(&result, 9);
  RValue* args[] = {&a, &b};
  CallBuiltinByIndex(m_global, nullptr, result, 2, 0, args);
  EXPECT_EQ(g_seen.arguments, (std::vector<double>{1, 2}));
  EXPECT_EQ(g_seen.builtin, "record");
  EXPECT_TRUE(IsUndefined(result)) << "a built-in that sets nothing leaves undefined";
  EXPECT_STREQ(CurrentBuiltinName(), "") << "the running built-in is restored";
}

TEST_F(CallsTest, TheBuiltinTableGrowsBy500AndFindsTheFirstOfTwoNames) {
  ClearBuiltinFunctions();
  for (int i = 0; i < 501; ++i) RegisterBuiltinFunction(i == 3 || i == 7 ? "foo" : "x", SilentBuiltin, 0);
  EXPECT_EQ(BuiltinFunctionCapacity(), 1000);
  for (int i = 501; i < 2801; ++i) RegisterBuiltinFunction("x", SilentBuiltin, 0);
  EXPECT_EQ(BuiltinFunctionCapacity(), 3000);
  int32_t index = -2;
  EXPECT_TRUE(FindFunctionIndexByName("foo", &index));
  EXPECT_EQ(index, 3);
  RegisterBuiltinFunction("late", SilentBuiltin, 0);
  RegisterBuiltinFunction("foo", SilentBuiltin, 0);
  EXPECT_TRUE(FindFunctionIndexByName("late", &index)) << "a name registered after a search";
  EXPECT_EQ(index, 2801);
  EXPECT_TRUE(FindFunctionIndexByName("foo", &index));
  EXPECT_EQ(index, 3) << "still the first of its name";
  ReplaceBuiltinFunction("foo", RecordingBuiltin);
  EXPECT_EQ(BuiltinFunctionAt(3)->function, &RecordingBuiltin);
  EXPECT_EQ(BuiltinFunctionAt(7)->function, &SilentBuiltin);
  EXPECT_FALSE(FindFunctionIndexByName("", &index));
  EXPECT_EQ(index, -1);
  EXPECT_FALSE(FindFunctionIndexByName(nullptr, &index));
  const char* name = "kept";
  BuiltinRoutine function = nullptr;
  int32_t count = 77;
  GetBuiltinFunctionInfo(BuiltinFunctionCount(), &name, &function, &count);
  GetBuiltinFunctionInfo(-1, &name, &function, &count);
  EXPECT_STREQ(name, "kept");
  EXPECT_EQ(count, 77);
  ClearBuiltinFunctions();
  EXPECT_FALSE(FindFunctionIndexByName("foo", &index));
  RegisterBuiltinFunction("again", SilentBuiltin, 0);
  EXPECT_EQ(BuiltinFunctionCapacity(), 500);
  EXPECT_TRUE(FindFunctionIndexByName("again", &index));
  EXPECT_EQ(index, 0);
}

TEST_F(CallsTest, CallingANumberRunsTheFunctionItNames) {
  RValue result, number, argument;
  RValueInitUndefined(&result);
  RValueInitReal(&argument, 5);
  RValue* args[] = {&argument};
  RValueInitReal(&number, 0);  // the built-in "record"
  CallMethodOrFunction(m_global, nullptr, result, 1, number, args);
  EXPECT_EQ(g_seen.calls, 1);
  EXPECT_EQ(g_seen.arguments, std::vector<double>{5});

  RValueInitReal(&number, kFirstScriptFunction + 0);  // the script "record"
  CallMethodOrFunction(m_global, nullptr, result, 1, number, args);
  EXPECT_EQ(g_seen.calls, 2);
  EXPECT_EQ(result.val, 42.0);

  std::string output = testing_support::CapturedOutput([&] {
    RValueInitReal(&number, 99999);
    CallMethodOrFunction(m_global, nullptr, result, 0, number, args);
    RValueInitRef(&number, 0x1000001, 0);  // a sprite ref is no function
    CallMethodOrFunction(m_global, nullptr, result, 0, number, args);
  });
  EXPECT_NE(output.find("attempting to call invalid function with script index 99999"), std::string::npos);
  EXPECT_NE(output.find("argument is not a method, unable to call"), std::string::npos);
  EXPECT_EQ(g_seen.calls, 2);
}

TEST_F(CallsTest, ABoundMethodRunsWithItsSelfAndTheCallerAsOther) {
  VVObjectBase* bound = KeptStruct("bound");
  VVObjectBase* caller = KeptStruct("caller");
  RValue method, result;
  RValueInitMethod(&method, RecordingScript, bound);
  m_global->SetMemberRValue("method", &method);
  RValueInitUndefined(&result);
  CallMethodOrFunction(caller, m_global, result, 0, method, nullptr);
  EXPECT_EQ(g_seen.self, bound);
  EXPECT_EQ(g_seen.other, caller);
  GetRunState().method_call_other_is_self = false;
  CallMethodOrFunction(caller, m_global, result, 0, method, nullptr);
  EXPECT_EQ(g_seen.other, m_global);
  GetRunState().method_call_other_is_self = true;
}

TEST_F(CallsTest, MethodsOfConstructorsAndTheirStaticStructs) {
  RValue plain, constructor;
  RValueInitMethod(&plain, RecordingScript, nullptr);
  RValueInitMethod(&constructor, OtherScript, nullptr);
  EXPECT_EQ(plain.pObj->m_flags & kObjectConstructor, 0u);
  EXPECT_NE(constructor.pObj->m_flags & kObjectConstructor, 0u) << "bit 31 of the code index";
  VVObjectBase* statics = GetScriptStaticStruct(kFirstScriptFunction + 2);
  ASSERT_NE(statics, nullptr);
  EXPECT_EQ(GetScriptStaticStruct(kFirstScriptFunction + 2), statics);
  EXPECT_EQ(constructor.pObj->m_prototype, statics);
  EXPECT_EQ(GetScriptStaticStruct(99999), nullptr);
}

TEST_F(CallsTest, ConstructorsCalledWithoutNewAreReported) {
  VVObjectBase* made = KeptStruct("made");
  VVObjectBase* statics = GetScriptStaticStruct(kFirstScriptFunction + 2);
  testing::internal::CaptureStdout();
  ConstructorPrologue(made, statics);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("calling a constructor directly"), std::string::npos);
  EXPECT_EQ(made->m_prototype, statics) << "the prologue carries on";
  ++PendingConstructions();
  testing::internal::CaptureStdout();
  ConstructorPrologue(made, statics);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(PendingConstructions(), 0);
}

// Writes 7 as its result; takes two arguments.
void MakingBuiltin(RValue& r_result, VVObjectBase*, VVObjectBase*, int, RValue*) {
  RValueFree(&r_result);
  RValueInitReal(&r_result, 7);
}

// A short call whose result slot is one of its given arguments (as a caller handing one array
// for both may): the result is the routine's, the given value released once.
TEST_F(CallsTest, AShortBuiltinCallIntoItsOwnArgumentKeepsTheResult) {
  RValue args[1];
  RValueInitUndefined(&args[0]);
  RValueSetStringCopy(&args[0], "given");
  CallBuiltinRoutine(MakingBuiltin, 2, args[0], nullptr, nullptr, 1, args);
  ASSERT_TRUE(IsKind(args[0], ValueKind::Real));
  EXPECT_EQ(args[0].val, 7);
  RValueFree(&args[0]);
}

TEST_F(CallsTest, ScriptArgumentsPadWithUndefined) {
  RValue a, b, c;
  RValueInitReal(&a, 1);
  RValueInitStringCopy(&b, "two");
  RValueInitReal(&c, 3);
  RValue* passed[] = {&a, &b, &c};
  {
    ScriptArguments fewer(1, 3, passed);
    ASSERT_EQ(fewer.Count(), 3);
    EXPECT_EQ(fewer[0].val, 1.0);
    EXPECT_TRUE(IsUndefined(fewer[1]) && IsUndefined(fewer[2]));
  }
  {
    ScriptArguments more(3, 1, passed);
    ASSERT_EQ(more.Count(), 3);
    EXPECT_STREQ(StringText(more[1]), "two");
    EXPECT_EQ(b.pString->m_count.load(), 2);
  }
  EXPECT_EQ(b.pString->m_count.load(), 1) << "the block's copies are released";
  RValueFree(&b);
}

TEST_F(CallsTest, ScriptLookupsByIndexNameAndFunction) {
  EXPECT_EQ(GetScriptCount(), 3);
  EXPECT_TRUE(ScriptExists(2));
  EXPECT_TRUE(ScriptExists(kFirstScriptFunction + 2));
  EXPECT_FALSE(ScriptExists(1)) << "an empty slot";
  EXPECT_EQ(GetScriptByIndex(kFirstScriptFunction + 2), nullptr);
  EXPECT_EQ(FindScriptIndexByFullName("tsl_Script_other"), 2);
  EXPECT_EQ(FindScriptIndexByName("other"), kFirstScriptFunction + 2);
  EXPECT_EQ(FindScriptIndexByName("missing"), -1);
  EXPECT_STREQ(GetScriptName(2), "other");
  EXPECT_STREQ(GetScriptName(kFirstScriptFunction + 1), "<undefined>");
  EXPECT_EQ(FindScriptByFunction(OtherScript), GetScriptByIndex(2));
  auto stranger = [](VVObjectBase*, VVObjectBase*, RValue& r_result, int, RValue**) -> RValue& {
    return r_result;
  };
  EXPECT_EQ(FindScriptByFunction(stranger), nullptr);
  EXPECT_EQ(FindScriptByFunction(stranger), nullptr) << "the miss is cached and answered again";
}

TEST_F(CallsTest, ScriptByFunction_LowestIndexWins_AndAnswersEndWithTheScripts) {
  EXPECT_EQ(FindScriptByFunction(OtherScript), GetScriptByIndex(2));
  Script_Free();
  ScriptImage shared({{"tsl_Script_first", 1}, {"tsl_Script_second", 1}});
  ASSERT_TRUE(shared.Load());
  ASSERT_TRUE(Script_Prepare(nullptr, 0));
  EXPECT_EQ(FindScriptByFunction(OtherScript), GetScriptByIndex(0)) << "not the released script of before";
  EXPECT_EQ(FindScriptByFunction(OtherScript), GetScriptByIndex(0));
  EXPECT_EQ(FindScriptByFunction(RecordingScript), nullptr);
  struct Case {
    uintptr_t address;
    uint32_t hash;
  } cases[] = {{0x1200, 0x13},
               {0xFF, 1},
               {0x7FFFFFFF00, 0x80000000u},
               {uintptr_t(-256), 0},
               {uintptr_t(-512), 0xFFFFFFFFu}};
  for (const Case& c : cases)
    EXPECT_EQ(ScriptByFunctionHash(reinterpret_cast<const void*>(c.address)), c.hash)
        << std::hex << c.address;
}

TEST_F(CallsTest, ScriptNamesPreferTheHighestIndex) {
  ScriptImage image({{"move", 0}, {"tsl_Script_move", 1}});
  ASSERT_TRUE(image.Load());
  EXPECT_EQ(FindScriptIndexByName("move"), kFirstScriptFunction + 1);
  EXPECT_STREQ(GetScriptName(0), "move");
  EXPECT_STREQ(GetScriptName(1), "move");
}

// A name finds the last script whose name is it, with or without the prefix, in whichever order
// the two kinds come; and a table loaded anew answers for its own scripts only.
TEST_F(CallsTest, ScriptNamesFindTheLastScriptOfEitherSpelling) {
  ScriptImage image({{"tsl_Script_jump", 0},
                     {"jump", 1},
                     {"tsl_Script_tsl_Script_swim", 2},
                     {"tsl_Script_", 3},
                     {"tsl_Script_swim", 4},
                     {"walk", 5}});
  ASSERT_TRUE(image.Load());
  const struct {
    const char* name;
    int32_t script;  // -1: none
  } cases[] = {{"jump", 1}, {"tsl_Script_jump", 0}, {"swim", 4}, {"tsl_Script_swim", 4},
               {"", 3},     {"tsl_Script_", 3},     {"walk", 5}, {"tsl_Script_walk", -1},
               {"run", -1}};
  for (const auto& c : cases)
    EXPECT_EQ(FindScriptIndexByName(c.name), c.script < 0 ? -1 : kFirstScriptFunction + c.script) << c.name;
  ScriptImage other({{"run", 0}});
  ASSERT_TRUE(other.Load());
  EXPECT_EQ(FindScriptIndexByName("run"), kFirstScriptFunction);
  EXPECT_EQ(FindScriptIndexByName("jump"), -1) << "not a script of the table before";
}

TEST_F(CallsTest, AMalformedScriptChunkChangesNothing) {
  ScriptImage good({{"one", 0}, {"two", 1}});
  auto put = [](ScriptImage& p_image, size_t p_at, uint32_t p_value) {
    std::memcpy(&p_image.Bytes()[p_at], &p_value, 4);
  };
  ScriptImage far_entry = good;
  put(far_entry, 4 + 4, 0x7FFFFFF0);  // the second entry lies outside the file
  EXPECT_FALSE(far_entry.Load());
  EXPECT_EQ(GetScriptCount(), 3) << "the table as it was";
  ScriptImage huge_count = good;
  put(huge_count, 0, 0xFFFFFFFF);
  EXPECT_FALSE(huge_count.Load());
  ScriptImage unterminated = good;
  unterminated.Bytes().back() = 'x';  // the last name no longer ends inside the file
  EXPECT_FALSE(unterminated.Load());
  EXPECT_EQ(GetScriptCount(), 3);
  EXPECT_TRUE(good.Load());
  EXPECT_EQ(GetScriptCount(), 2);
}

TEST_F(CallsTest, CallFunctionByIndexRestoresTheCurrentArguments) {
  RValue result, argument;
  RValueInitUndefined(&result);
  RValueInitReal(&argument, 8);
  GetCurrentArguments() = CurrentArguments{&argument, 1};
  EXPECT_FALSE(CallFunctionByIndex(-1, m_global, m_global, 0, &result, nullptr));
  EXPECT_FALSE(CallFunctionByIndex(kFirstScriptFunction + 3, m_global, m_global, 0, &result, nullptr));
  EXPECT_EQ(GetCurrentArguments().values, &argument);
  {
    FrameScope caller("tsl_Script_caller", 12);
    EXPECT_TRUE(CallFunctionByIndex(0, m_global, m_global, 1, &result, &argument));
  }
  EXPECT_EQ(g_seen.stack, (std::vector<std::string>{"record:-1", "tsl_Script_caller:12"}));
  EXPECT_TRUE(CallFunctionByIndex(kFirstScriptFunction, m_global, m_global, 1, &result, &argument));
  EXPECT_EQ(g_seen.arguments, std::vector<double>{8});
  EXPECT_EQ(GetCurrentArguments().values, &argument);
  GetCurrentArguments() = CurrentArguments{};
}

TEST_F(CallsTest, CodeBlocksRunScriptsWithAResultAndEventsWithSelfAndOther) {
  CCode script_code(0, 0);
  CCode event_code(2, 0);
  EXPECT_TRUE(script_code.m_is_script);
  EXPECT_FALSE(event_code.m_is_script);
  RValue result;
  RValueInitUndefined(&result);
  VVObjectBase* other = KeptStruct("other");
  EXPECT_TRUE(ExecuteCode(m_global, other, &script_code, &result, 0));
  EXPECT_EQ(result.val, 42.0);
  EXPECT_TRUE(g_seen.arguments.empty());
  EXPECT_TRUE(ExecuteCode(m_global, other, &event_code, &result, 0));
  EXPECT_EQ(g_seen.self, m_global);
  EXPECT_EQ(g_seen.other, other);
  SetCodeExecutionOff(true);
  EXPECT_TRUE(ExecuteCode(m_global, other, &event_code, &result, 0));
  EXPECT_EQ(g_seen.calls, 2) << "with code execution off nothing runs";
  SetCodeExecutionOff(false);
}

TEST_F(CallsTest, TheCodeTableAndTheCodeList) {
  int32_t listed = CodeListCount();
  int32_t empty = CodeTableAdd(-1, 0);
  EXPECT_EQ(CodeTableGet(empty), nullptr);
  int32_t real = CodeTableAdd(1, 0);
  ASSERT_NE(CodeTableGet(real), nullptr);
  EXPECT_EQ(CodeListHead(), CodeTableGet(real));
  EXPECT_EQ(CodeListCount(), listed + 1);
  CodeTableFree();
  EXPECT_EQ(CodeListCount(), listed);
  EXPECT_EQ(CodeTableGet(0), nullptr);
}

TEST_F(CallsTest, AGlobalScriptThatEndsTheGameStopsTheRest) {
  Script_Free();
  static int ran;
  ran = 0;
  m_sites[0].function = [](VVObjectBase*, VVObjectBase*, RValue& r_result, int, RValue**) -> RValue& {
    ++ran;
    GetRunState().pending_room_change = kRoomChangeEndGame;
    return r_result;
  };
  m_sites[1].function = [](VVObjectBase*, VVObjectBase*, RValue& r_result, int, RValue**) -> RValue& {
    ++ran;
    return r_result;
  };
  m_sites[0].name = "tsl_GlobalScript_first";
  m_sites[1].name = "tsl_GlobalScript_second";
  int32_t globals[] = {0, 1};
  EXPECT_TRUE(Script_Prepare(globals, 2));
  EXPECT_EQ(ran, 1);
  GetRunState().pending_room_change = kNoRoomChange;
}

}  // namespace
}  // namespace script

namespace script {
namespace {

TEST_F(CallsTest, ABlockOutsideTheCompiledCodeTableRefusesToRun) {
  testing::internal::CaptureStdout();
  CCode outside(57, 0);
  RValue result;
  RValueInitUndefined(&result);
  EXPECT_FALSE(ExecuteCodeReportingError(m_global, m_global, &outside, &result, 0));
  std::string output = testing::internal::GetCapturedStdout();
  EXPECT_NE(output.find("Code index 57 is outside the compiled code table (3 entries)"), std::string::npos)
      << output;
  EXPECT_EQ(g_seen.calls, 0);
}

TEST_F(CallsTest, AScriptWhoseBlockFailsNamesItselfInTheCodeError) {
  CScript* script = GetScriptByIndex(0);
  ASSERT_NE(script, nullptr);
  testing::internal::CaptureStdout();
  script->m_code = new CCode(57, 0);
  RValue result, argument;
  RValueInitUndefined(&result);
  RValueInitStringCopy(&argument, "kept until the call");
  EXPECT_FALSE(CallFunctionByIndex(kFirstScriptFunction, m_global, m_global, 1, &result, &argument));
  testing::internal::GetCapturedStdout();
  EXPECT_STREQ(CodeErrorText(),
               "In script tsl_Script_record:\nCode index 57 is outside the compiled code table");
  EXPECT_TRUE(IsUndefined(argument)) << "the arguments are released either way";
  EXPECT_EQ(g_seen.calls, 0);
}

// A built-in may be handed one of its own arguments as the result: it still reads the argument.
TEST_F(CallsTest, ABuiltinWhoseResultIsItsArgumentReadsTheArgument) {
  static std::string read;
  ClearBuiltinFunctions();
  RegisterBuiltinFunction(
      "echo",
      [](RValue& r_result, VVObjectBase*, VVObjectBase*, int, RValue* p_args) {
        read = StringText(p_args[0]);
        RValueSetStringCopy(&r_result, "replaced");
      },
      1);
  RValue value;
  RValueInitStringCopy(&value, "argument");
  RValue* args[] = {&value};
  CallBuiltinByIndex(m_global, m_global, value, 1, 0, args);
  EXPECT_EQ(read, "argument");
  EXPECT_STREQ(StringText(value), "replaced");
  RValueFree(&value);
}

}  // namespace
}  // namespace script
