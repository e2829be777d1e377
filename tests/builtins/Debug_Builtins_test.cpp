// Debug messages, debug commands, the overlay's switches and the collector's controls.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "runner/builtins/Builtins.h"
#include "runner/data/Data.h"
#include "runner/graphics/Graphics.h"
#include "runner/host/Host.h"
#include "runner/platform/Platform.h"
#include "runner/script/GC_State.h"
#include "runner/script/Script.h"
#include "runner/ui/Ui.h"
#include "runner/world/World_Builtins.h"
#include "tests/gal/Gal_Fixture.h"
#include "tests/support/Builtin_Call.h"
#include "tests/support/Temp_Folder.h"
#include "tests/world/World_Fixture.h"

namespace builtins {
namespace {

using script::RValue;

// Runs the debugging and collector built-ins by name and compares what they return, print and log
// with the state of the modules behind them. The fixture stands on the world fixture, so tests can
// also spawn instances to be counted. Printed text is caught from standard output, while switches
// are read straight from the settings the other modules use. Much of that state belongs to the
// process, not to the fixture, so tests that change console or interpreter settings save them
// first and put them back at the end.
class DebugTest : public testing_support::BuiltinCallTestOn<world::testing_support::WorldTest> {
 protected:
  void SetUp() override {
    BuiltinCallTestOn::SetUp();
    RegisterMathFunctions();
    RegisterMiscFunctions();
    data::RegisterDsFunctions();
  }
  void TearDown() override {
    // Structures left by one test would shift the indices and counts of the next, and the resource
    // count test relies on its first list getting index 0. They go before the base fixture is
    // taken down.
    data::DestroyAllDataStructures();
    BuiltinCallTestOn::TearDown();
  }
  BuiltinsSystem m_builtins;
  ui::UiSystem m_ui;  // the overlay's switches start at their defaults in each test

  // Returns what the call wrote to standard output and drops its result. Google Test allows one
  // capture of standard output at a time, so this can't be used while a test is capturing by
  // itself.
  std::string Printed(const char* p_name, std::initializer_list<RValue> p_args) {
    ::testing::internal::CaptureStdout();
    Call(p_name, p_args);
    return ::testing::internal::GetCapturedStdout();
  }
  // The value must hold a struct, because its object pointer is followed unchecked. A null return
  // means the struct has no variable of that name; otherwise the pointer refers to the struct's
  // own value, not to a copy.
  static const RValue* Member(const RValue& p_struct, const char* p_name) {
    return p_struct.pObj->FindVariableByName(p_name);
  }
};

TEST_F(DebugTest, Messages_FormatAndLongTextsInPieces) {
  // A text given alone is printed as it is, with its placeholder untouched. Formatting begins when
  // values follow it.
  EXPECT_EQ(Printed("show_debug_message", {Str("a {0} b")}), "a {0} b\n");
  // Placeholders pick values by position, starting at 0 after the format, so they may appear in
  // another order than the values.
  EXPECT_EQ(Printed("show_debug_message", {Str("{1}-{0}"), Num(1), Str("x")}), "x-1\n");
  // An array is turned into text, where the whole number has no decimals and the fraction gets
  // two.
  EXPECT_EQ(Printed("show_debug_message", {Numbers({1, 2.5})}), "[ 1,2.50 ]\n");
  EXPECT_EQ(Printed("show_debug_message_ext", {Str("{0}+{1}"), Strings({"p", "q"})}), "p+q\n");
  // Two characters more than the 1023 that fit in one piece, so the text has to be split.
  std::string long_text(1025, 'z');
  std::string printed = Printed("show_debug_message", {Str(long_text.c_str())});
  EXPECT_EQ(printed, long_text + "\n") << "the pieces add up to the text";
  // In both error checks the other argument is of the right kind, so the message can come from
  // just the one that is wrong.
  EXPECT_NE(LastError([&] {
              Call("show_debug_message_ext", {Num(1), Strings({})});
            }).find("show_debug_message_ext :: argument 0 is not a string"),
            std::string::npos);
  EXPECT_NE(LastError([&] {
              Call("show_debug_message_ext", {Str("f"), Num(2)});
            }).find("show_debug_message_ext :: argument 1 is not an array"),
            std::string::npos);
}

// A long message reaches the release console in pieces of 1023 characters, the last with the line
// end; only then is it added to the debugger's log (which, with -debugoutput, echoes its first 511
// characters on the start-up console).
TEST_F(DebugTest, Messages_PrintedInPiecesThenAddedToTheDebuggersLog) {
  platform::ConsoleSettings& consoles = platform::GetConsoleSettings();
  // A full copy, taken before the first change, since these settings outlive the test.
  const platform::ConsoleSettings saved = consoles;
  ::testing_support::TempFolder folder;
  // Naming an output file stands in for -debugoutput, which brings the echo into play. The file
  // goes to the temporary folder.
  consoles.debug_output_file = folder.Root() + "/debug.txt";
  // Keeps the pieces as separate texts, so the test sees where the cuts fall and not just their
  // sum.
  struct Heard final : platform::NoConsoleHearer {
    void Hear(const char* p_text) override { texts.emplace_back(p_text); }
    std::vector<std::string> texts;
  } heard;
  // Remembered before Install replaces it. The slot must not keep referring to the local hearer
  // once the test has returned.
  platform::ConsoleHearer* previous = consoles.debugger.IsInstalled() ? &consoles.debugger.Get() : nullptr;
  consoles.debugger.Install(heard);
  platform::DebugMessageLogClear();
  platform::DebugMessageLogSetEnabled(true);
  // 2050 is two full pieces of 1023 and a rest of 4.
  std::string text(2050, ' ');
  // The running alphabet shows a wrong cut or a swapped piece: 1023 is not a multiple of 26, so
  // the pieces begin with a, j and s.
  for (size_t i = 0; i < text.size(); ++i) text[i] = char('a' + i % 26);
  (void)Printed("show_debug_message", {Str(text.c_str())});
  platform::DebugMessageLogSetEnabled(false);
  // The entries are copied out before the log is cleared.
  const std::vector<platform::MessageLogEntry> entries = platform::DebugMessageLogEntries();
  platform::DebugMessageLogClear();
  consoles = saved;
  if (previous)
    consoles.debugger.Install(*previous);
  else
    consoles.debugger.Remove();
  // In order: two full pieces without a line end, the last 4 characters with one, and then the
  // echo, which starts again from the beginning of the text.
  const std::vector<std::string> expected = {text.substr(0, 1023), text.substr(1023, 1023),
                                             text.substr(2046) + "\n", text.substr(0, 511) + "\n"};
  EXPECT_EQ(heard.texts, expected);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].text, text.substr(0, 511));
}

TEST_F(DebugTest, Collector_SwitchesBudgetAndForcedCollection) {
  EXPECT_EQ(Real(Call("gc_is_enabled")), 1);
  Call("gc_enable", {Num(0)});
  EXPECT_EQ(Real(Call("gc_is_enabled")), 0);
  EXPECT_FALSE(script::GetGCSettings().automatic);
  // The budget comes back as a 64-bit integer, so v64 is read and not the real number.
  EXPECT_EQ(Call("gc_get_target_frame_time", {Num(0)}).v64, 100);
  // A negative budget is raised to 0, not refused.
  Call("gc_target_frame_time", {Num(-5)});
  EXPECT_EQ(Call("gc_get_target_frame_time", {Num(0)}).v64, 0);
  Call("gc_target_frame_time", {Num(250)});
  EXPECT_EQ(script::GetGCSettings().time_budget_us, 250);

  // The statistics count collections since before this test, so the checks compare with this
  // figure instead of a fixed number.
  int32_t before = script::GCGetStats().collection_count;
  script::GCRunCollection(-1);
  EXPECT_EQ(script::GCGetStats().collection_count, before) << "disabled: the frame's step does nothing";
  // The call leaves a request which the next step carries out, even with the automatic collector
  // switched off. The earlier step added nothing, so the total grows by exactly one.
  Call("gc_collect");
  script::GCRunCollection(-1);
  EXPECT_EQ(script::GCGetStats().collection_count, before + 1) << "a request collects even while disabled";
  EXPECT_EQ(script::GCGetStats().last_completed_generation, 3);
}

TEST_F(DebugTest, CollectorStats_CountTheLiveObjectsOfEachGeneration) {
  KeptStruct("a");
  KeptStruct("b");
  const RValue& stats = Call("gc_get_stats");
  EXPECT_EQ(Member(stats, "num_generations")->val, 5);
  const RValue* counts = Member(stats, "num_objects_in_generation");
  // Checked with ASSERT because the loop below reads five elements directly.
  ASSERT_EQ(script::ArrayLength(*counts), 5);
  double total = 0;
  for (int32_t g = 0; g < 5; ++g) total += counts->pArray->m_elements[g].val;
  // An object belongs to one generation, so the five counts must add up to the used places of the
  // object table, with none missed or counted twice.
  EXPECT_EQ(total, script::GCObjectTableUsed());
  // These figures vary from run to run, so their presence is checked and not their values.
  for (const char* name : {"objects_touched", "objects_collected", "traversal_time", "collection_time",
                           "gc_frame", "generation_collected"})
    EXPECT_NE(Member(stats, name), nullptr) << name;
}

TEST_F(DebugTest, CollectorStats_CollectionTimeIsTheThreadsLastBatch) {
  // An automatic collection hands a large sweep to the collector thread; the forced collection
  // that follows frees on the main thread and leaves the thread's figure as it was.
  script::GCSettings& settings = script::GetGCSettings();
  // Saved because the last line of the test puts it back.
  const bool multithreaded = settings.multithreaded;
  settings.multithreaded = true;
  // The budget is in microseconds, so this is 1000 seconds: time can't cut the collection short.
  Call("gc_target_frame_time", {Num(1e9)});
  // Freeing the value drops the reference but leaves the object in the table for the collector, so
  // the loop leaves 20000 dead structs to sweep.
  for (int i = 0; i < 20000; ++i) {
    RValue garbage;
    script::CreateStructValue(&garbage);
    script::RValueFree(&garbage);
  }
  // One step need not finish an automatic collection, so steps are repeated until this count
  // changes.
  const int32_t before = script::GCGetStats().collection_count;
  while (script::GCGetStats().collection_count == before) script::GCRunCollection(-1);
  // New objects start in generation 0. Other dead objects may be swept along with the structs, so
  // 20000 is a lower bound.
  ASSERT_GE(script::GCGetGenerationStats(0).objects_collected, 20000);
  Call("gc_collect");
  script::GCRunCollection(-1);
  // The last generation's recorded traversal is made to differ from the thread's batch, so that
  // each figure can only come from its own record.
  const int64_t thread_us = script::GCGetStats().thread_work_time_us;
  script::GC().generations[script::GCGetStats().last_completed_generation].traversal_time_us =
      thread_us + 12345;
  const RValue& stats = Call("gc_get_stats");
  EXPECT_EQ(Member(stats, "collection_time")->val, double(thread_us));
  // Compared with the record of generation 3 and then with the planted figure. Both can hold only
  // if the forced collection recorded 3 as its last generation.
  EXPECT_EQ(Member(stats, "traversal_time")->val, double(script::GCGetGenerationStats(3).traversal_time_us));
  EXPECT_EQ(Member(stats, "traversal_time")->val, double(thread_us + 12345));
  settings.multithreaded = multithreaded;
}

TEST_F(DebugTest, Overlay_WindowAndCollapsedWords) {
  Call("show_debug_overlay", {Num(1)});
  EXPECT_TRUE(Call("is_debug_overlay_open").val);
  // With the second argument left out, bit 1 is set beside bit 30.
  EXPECT_EQ(ui::DebugOverlaySwitches().collapsed_mask, (1u << 30) | 2u);
  Call("show_debug_log", {Num(0)});
  EXPECT_FALSE(Call("is_debug_overlay_open").val) << "hiding the log hides the overlay";
  // An undefined second argument counts as one left out, which lets the call reach the scale. The
  // scale of 10 is cut to 4.
  Call("show_debug_overlay", {Num(1), Undefined(), Num(10)});
  EXPECT_EQ(ui::DebugOverlaySwitches().collapsed_mask, (1u << 30) | 2u);
  EXPECT_EQ(ui::DebugOverlaySwitches().scale, 4.0f);
  // An explicit 0 leaves just bit 30 in the collapsed word. The scale of 0.1 is raised to 0.5, and
  // the alpha of -3 to 0.
  Call("show_debug_overlay", {Num(1), Num(0), Num(0.1), Num(-3)});
  EXPECT_EQ(ui::DebugOverlaySwitches().collapsed_mask, 1u << 30);
  EXPECT_EQ(ui::DebugOverlaySwitches().scale, 0.5f);
  EXPECT_EQ(ui::DebugOverlaySwitches().alpha, 0.0f);
  Call("show_debug_log", {Num(1)});
  // Showing the log adds its own bit, 4, and keeps the bits of the overlay that is already open.
  EXPECT_EQ(ui::DebugOverlaySwitches().window_mask, (1u << 30) | 2u | 4u);
}

TEST_F(DebugTest, DebugEvent_CommandsByPrefix) {
  std::string printed;
  ::testing::internal::CaptureStdout();
  // The command is recognised by its beginning, so the extra word does no harm. The second
  // argument of 1 suppresses the printing but not the struct.
  const RValue& memory = Call("debug_event", {Str("DumpMemoryPlease"), Num(1)});
  printed = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(printed, "") << "silent";
  // A struct without variables may have no table at all, so this is checked before the table is
  // used.
  ASSERT_NE(memory.pObj->Variables(), nullptr);
  EXPECT_GT(memory.pObj->Variables()->Used(), 0u) << "the figures that are not 0";
  memory.pObj->Variables()->ForEach([](int32_t, RValue*& p_figure) { EXPECT_GT(p_figure->v64, 0); });
  Call("debug_event", {Str("MultithreadGCOn")});
  EXPECT_TRUE(script::GetGCSettings().multithreaded);
  Call("debug_event", {Str("MultithreadGCOff")});
  EXPECT_FALSE(script::GetGCSettings().multithreaded);
  const RValue& unknown = Call("debug_event", {Str("NoSuchCommand")});
  EXPECT_TRUE(script::IsKind(unknown, script::ValueKind::Object));
  // An unknown command gives an empty struct, not undefined. Either a missing table or one without
  // entries counts as empty.
  EXPECT_EQ(unknown.pObj->Variables() ? unknown.pObj->Variables()->Used() : 0u, 0u);
  const RValue& used = Call("debug_event", {Str("GetUsedMem")});
  EXPECT_GT(Member(used, "usedMem")->v64, 0);
}

TEST_F(DebugTest, DebugEvent_SwitchesTheFlagsOtherPartsRead) {
  script::InterpreterSwitches& interpreter = script::GetInterpreterSwitches();
  platform::ConsoleSettings& consoles = platform::GetConsoleSettings();
  const script::InterpreterSwitches saved_interpreter = interpreter;
  const bool saved_copy = consoles.output_debug_string;
  // The flag pointers lead into the live settings, so the loop reads the value other modules would
  // see right after the command.
  const struct {
    const char* command;
    const bool* flag;
    bool after;
  } rows[] = {
      {"VMTraceOn", &interpreter.trace, true},
      {"VMTraceOff", &interpreter.trace, false},
      {"VMTraceOnPlease", &interpreter.trace, true},  // compared as a prefix
      {"VMTraceOffNow", &interpreter.trace, false},
      {"VMBadRefsIgnore", &interpreter.ignore_bad_references, true},
      {"VMBadRefsCrash", &interpreter.ignore_bad_references, false},
      {"OutputDebugOn", &consoles.output_debug_string, true},
      {"OutputDebugOff", &consoles.output_debug_string, false},
      {"BreakOnError", &script::GetErrorState().break_on_error, true},
  };
  // The order of the rows matters: a row that switches a flag off follows one that switched it on,
  // so a command that did nothing would be noticed.
  for (const auto& row : rows) {
    const RValue& result = Call("debug_event", {Str(row.command)});
    EXPECT_EQ(*row.flag, row.after) << row.command;
    EXPECT_TRUE(script::IsKind(result, script::ValueKind::Object)) << row.command;
  }
  // A word shorter than its compared length is no command.
  interpreter.trace = false;
  Call("debug_event", {Str("VMTrace")});
  EXPECT_FALSE(interpreter.trace);
  // The last row switched this on, and it is not covered by the two saved copies.
  script::GetErrorState().break_on_error = false;
  interpreter = saved_interpreter;
  consoles.output_debug_string = saved_copy;
}

TEST_F(DebugTest, DebuggerLog_HearsEveryCommandAndMessageWhileItIsOn) {
  // The log outlives a single test, so entries left by another one are dropped first.
  platform::DebugMessageLogClear();
  platform::DebugMessageLogSetEnabled(true);
  Call("debug_event", {Str("NoSuchCommand")});
  (void)Printed("show_debug_message", {Str("hello {0}"), Num(7)});
  platform::DebugMessageLogSetEnabled(false);
  // Sent after the log was switched off, so it must not appear: of three commands and messages,
  // two are kept.
  Call("debug_event", {Str("GetUsedMem")});
  const std::vector<platform::MessageLogEntry> entries = platform::DebugMessageLogEntries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].level, 1);
  // The command is logged before or regardless of being recognised, since this one is unknown.
  EXPECT_EQ(entries[0].text, "NoSuchCommand");
  EXPECT_EQ(entries[1].level, 1);
  // The log holds the formatted text without the line end that the console gets.
  EXPECT_EQ(entries[1].text, "hello 7");
  platform::DebugMessageLogClear();
}

TEST_F(DebugTest, ResourceCounts_FamiliesAndInstances) {
  ASSERT_TRUE(LoadObjects({Named("o_crate")}));
  Spawn(0);
  Spawn(0);
  Call("ds_list_create");
  Call("ds_list_create");
  // Destroys the first of two lists. One is left, at index 1, so the count and the highest index
  // are both 1 and the table needs at least 2 places.
  Call("ds_list_destroy", {Num(0)});
  ::testing::internal::CaptureStdout();
  const RValue& counts = Call("debug_event", {Str("ResourceCounts")});
  std::string printed = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(Member(counts, "listCount")->val, 1);
  EXPECT_EQ(Member(counts, "listMaxIndex")->val, 1);
  EXPECT_GE(Member(counts, "listArrayAllocatedSize")->val, 2);
  EXPECT_EQ(Member(counts, "mapCount")->val, 0);
  // A family with nothing in it reports -1, as 0 would be a real index.
  EXPECT_EQ(Member(counts, "mapMaxIndex")->val, -1);
  EXPECT_EQ(Member(counts, "instanceCount")->val, 2);
  // The expected line stops before the allocated size, which depends on how the table grows.
  EXPECT_NE(printed.find("Resource Counts\nDS Lists: 1 (Max Index 1 Allocated Size "), std::string::npos)
      << printed;
  EXPECT_NE(printed.find("MPGrids : 0 (Max Index -1 Allocated Size 0)\n"), std::string::npos);
  EXPECT_NE(printed.find("Instances: 2\n"), std::string::npos);

  ::testing::internal::CaptureStdout();
  Call("debug_event", {Str("ResourceCounts"), Num(1)});
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "") << "silent";
}

// Every table the counts name is read from its owner: buffers, motion grids, vertex buffers,
// surfaces and paths made by their built-ins are counted, in the struct and in the printed lines.
TEST_F(DebugTest, ResourceCounts_ReadEveryTableTheRunnerKeeps) {
  // Surfaces and vertex buffers are made through the graphics module, so a renderer has to be
  // ready first; the null one draws nothing.
  gal_test::Renderer renderer("null");
  ASSERT_TRUE(renderer.Ready());
  data::RegisterBufferBuiltins();
  graphics::RegisterGraphicsBuiltins();
  world::RegisterGameFunctions();
  world::RegisterPathBuiltins();
  // Deleting the first of two buffers leaves one at index 1, which tells the live count apart from
  // the number ever made.
  RValue doomed = Call("buffer_create", {Num(16), Num(1), Num(1)});
  (void)Call("buffer_create", {Num(16), Num(1), Num(1)});
  (void)Call("buffer_delete", {doomed});
  for (int i = 0; i < 2; ++i)
    (void)Call("mp_grid_create", {Num(0), Num(0), Num(4), Num(4), Num(16), Num(16)});
  (void)Call("vertex_create_buffer");
  for (int i = 0; i < 2; ++i) (void)Call("surface_create", {Num(4), Num(4)});
  for (int i = 0; i < 3; ++i) (void)Call("path_add");

  ::testing::internal::CaptureStdout();
  const RValue& counts = Call("debug_event", {Str("ResourceCounts")});
  const std::string printed = ::testing::internal::GetCapturedStdout();
  const struct {
    const char* prefix;
    const char* label;
    double live;
    double highest;
  } families[] = {
      {"buffer", "Buffers : ", 1, 1},
      {"mpGrid", "MPGrids : ", 2, 1},
      {"vertexBuffer", "VertexBuffers : ", 1, 0},
  };
  for (const auto& family : families) {
    const std::string prefix = family.prefix;
    ASSERT_NE(Member(counts, (prefix + "Count").c_str()), nullptr) << prefix;
    EXPECT_EQ(Member(counts, (prefix + "Count").c_str())->val, family.live) << prefix;
    EXPECT_EQ(Member(counts, (prefix + "MaxIndex").c_str())->val, family.highest) << prefix;
    // The size is taken from the struct and put into the expected line, so the struct and the
    // printed text have to agree. It exceeds the highest index because indices start at 0.
    const double slots = Member(counts, (prefix + "ArrayAllocatedSize").c_str())->val;
    EXPECT_GT(slots, family.highest) << prefix;
    char line[128];
    std::snprintf(line, sizeof line, "%s%d (Max Index %d Allocated Size %d)\n", family.label,
                  int(family.live), int(family.highest), int(slots));
    EXPECT_NE(printed.find(line), std::string::npos) << line << printed;
  }
  EXPECT_EQ(Member(counts, "surfaceCount")->val, 2);
  EXPECT_EQ(Member(counts, "pathCount")->val, 3);
  EXPECT_NE(printed.find("Surfaces: 2\n"), std::string::npos) << printed;
  EXPECT_NE(printed.find("Paths: 3\n"), std::string::npos) << printed;
  // One buffer is still live, and the fixture's own teardown names just the data structures, so
  // the test frees it.
  data::FreeAllBuffers();
}

using DebugDeathTest = DebugTest;

// The block runs in a child process, so the handler and the crash leave the test program alone.
// The handler has to turn the signal into an ordinary exit with code 1; a process killed by the
// signal itself would not match.
TEST_F(DebugDeathTest, CrashNow_TakesTheCrashPath) {
  EXPECT_EXIT(
      {
        host::InstallFatalSignalHandler(STDERR_FILENO);
        Call("debug_event", {Str("CrashNow")});
      },
      ::testing::ExitedWithCode(1), "Exception detected during headless!\n(.|\n)*code=0000000b");
}

}  // namespace
}  // namespace builtins
