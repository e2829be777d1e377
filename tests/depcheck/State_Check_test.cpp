// The state check on small fixture trees: the allow-listed state passes, and a planted singleton,
// mutable g_ global or mutable function-local static that is no cache, or an allow-list entry
// without a reason, is refused at its file and line.
#include "tools/depcheck/State_Check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/Temp_Folder.h"
#include "tools/depcheck/Dep_Check.h"

namespace depcheck {
namespace {

// The finding for a mutable function-local static named p_name, after its "file:line: ".
std::string LocalMessage(const std::string& p_name) {
  // The closing newline is part of the expected text because Findings() ends each finding with
  // one, so a table entry can append this to "file:line: " and compare the whole string.
  return "new mutable function-local static " + p_name +
         ": keep it in its subsystem's owner, or say in its comment why it is a cache\n";
}

constexpr char kAllowList[] = R"(# what is left to move
singleton runner/host/Host.cpp table   # the host's owner does not exist yet
global runner/script/Gc.cpp g_heap     # the collector's heap, waiting for the script owner
global runner/script/Gone.cpp g_old    # removed already: a stale entry is no finding
)";

// A tree whose only process-wide state is on the allow-list, beside constants, externs, uses and
// comments that name g_ without defining mutable state.
class StateCheckTest : public ::testing::Test {
 protected:
  // Runs before each test, so each begins with the same tree. That tree must yield no findings by
  // itself, because the tests compare the complete output and would otherwise see the extra lines.
  void SetUp() override {
    Write(kStateAllowFile, kAllowList);
    // The entry names the variable, table, and not the function Tables() around it.
    Write("runner/host/Host.cpp",
          "Table& Tables() {\n  static Table* table = new Table();\n  return *table;\n}\n");
    // Only g_heap needs its entry. The other names are a constexpr, a const pointer, an extern
    // declaration, an array of const pointers and a comment. The line "return g_limit;" matters
    // too: it has the word, name, semicolon shape of a definition such as "Heap g_heap;" and must
    // not be taken for one.
    Write("runner/script/Gc.cpp",
          "namespace script {\nHeap g_heap;\nconstexpr int g_limit = 4;\nconst char* const g_name = \"gc\";\n"
          "extern int g_other;\nconstinit Pool* const g_pools[2] = {};\n// int g_commented = 0;\nvoid Use() "
          "{ g_heap.Clear(); return; }\n"
          "int Read() {\n  return g_limit;\n}\n}\n");
    // Neither line is on the allow-list. s_state is mutable but lacks the g_ prefix, so the empty
    // result expected of this tree pins that such a name at namespace scope is not reported.
    Write("runner/world/World.cpp",
          "static const Table* const kTable = nullptr;\nWorldState* s_state = nullptr;\n");
  }

  // Takes a path relative to the tree's root and makes its folders first, so a test can plant a
  // file in a folder the tree does not have yet. Folders that already exist are no error.
  void Write(const std::string& p_path, const std::string& p_text) {
    std::filesystem::create_directories(std::filesystem::path(m_tree.Path(p_path)).parent_path());
    m_tree.Write(p_path, p_text);
  }

  // Runs the check afresh on each call, so it reports the tree as it stands at that moment. The
  // result has one line per finding, in the order CheckState gives them, and is empty when there
  // are none.
  [[nodiscard]] std::string Findings() const {
    std::string text;
    for (const Finding& finding : CheckState(m_tree.Root())) text += FormatFinding(finding) + "\n";
    return text;
  }

  testing_support::TempFolder m_tree;
};

// Covers the stale entry as well: the list names runner/script/Gone.cpp, which SetUp never writes,
// and that must not produce a finding.
TEST_F(StateCheckTest, AllowListedState_HasNoFindings) {
  EXPECT_EQ(Findings(), "");
}

// Each case adds one file to the accepted tree and compares the complete output, so a missed
// finding, a second one or a wrong line number all fail.
TEST_F(StateCheckTest, PlantedState_IsRefusedAtItsFileAndLine) {
  struct Case {
    const char* name;
    const char* path;
    const char* text;
    // A std::string, unlike the other fields, because some cases build it by joining a path with
    // LocalMessage().
    std::string expected;
  };
  const Case cases[] = {
      {"a singleton made on first use", "runner/input/Pads.cpp",
       "Pads& All() {\n  static Pads* pads = new Pads();\n  return *pads;\n}\n",
       "runner/input/Pads.cpp:2: new process-wide singleton pads: keep it in its subsystem's owner\n"},
      {"a singleton of a template type through auto", "runner/data/Roots.cpp",
       "\nstatic auto* roots = new std::vector<std::string>();\n",
       "runner/data/Roots.cpp:2: new process-wide singleton roots: keep it in its subsystem's owner\n"},
      {"a mutable global", "runner/audio/Mixer.cpp",
       "namespace audio {\n\nstd::unique_ptr<Mixer> g_mixer;\n}\n",
       "runner/audio/Mixer.cpp:3: new process-wide global g_mixer: keep it in its subsystem's owner\n"},
      {"a static global with an initializer", "runner/vm/Vm.cpp", "static int g_depth = 0;  // calls deep\n",
       "runner/vm/Vm.cpp:1: new process-wide global g_depth: keep it in its subsystem's owner\n"},
      {"an inline global in a header", "runner/gal/Gal.h", "#pragma once\ninline Gal* g_gal{nullptr};\n",
       "runner/gal/Gal.h:2: new process-wide global g_gal: keep it in its subsystem's owner\n"},
      {"a pointer to const, itself mutable", "runner/audio/Capture.cpp",
       "const Backend* g_backend = &kSdl;\n",
       "runner/audio/Capture.cpp:1: new process-wide global g_backend: keep it in its subsystem's owner\n"},
      {"a view of constants, itself mutable", "runner/audio/Device.cpp",
       "std::span<const Backend> g_backends;\n",
       "runner/audio/Device.cpp:1: new process-wide global g_backends: keep it in its subsystem's owner\n"},
      {"an aligned buffer", "runner/host/Crash.cpp", "alignas(16) unsigned char g_stack[64];\n",
       "runner/host/Crash.cpp:1: new process-wide global g_stack: keep it in its subsystem's owner\n"},
      {"a listed name in another file", "runner/script/Heap.cpp", "Heap g_heap;\n",
       "runner/script/Heap.cpp:1: new process-wide global g_heap: keep it in its subsystem's owner\n"},
      {"a function-local owning pointer", "runner/audio/Engine.cpp",
       "std::unique_ptr<E>& Slot() {\n  static std::unique_ptr<E> engine;\n  return engine;\n}\n",
       "runner/audio/Engine.cpp:2: new process-wide singleton engine: keep it in its subsystem's owner\n"},
      {"a function-local pointer a lambda makes", "runner/script/Handler.cpp",
       "State& Get() {\n  static State* state = [] {\n    return new State();\n  }();\n  return *state;\n}\n",
       "runner/script/Handler.cpp:2: new process-wide singleton state: keep it in its subsystem's owner\n"},
      {"a mutable function-local counter", "runner/audio/Bus.cpp",
       "namespace audio {\nint Next() {\n  static int counter = 0;\n  return counter++;\n}\n}\n",
       "runner/audio/Bus.cpp:3: " + LocalMessage("counter")},
      {"a lock made on first use in a member function", "runner/data/Http.cpp",
       "struct Http {\n  static Mutex& Lock() {\n    static LazyMutex lock(\"HttpMutex\");\n    return "
       "lock.Get();\n  }\n};\n",
       "runner/data/Http.cpp:3: " + LocalMessage("lock")},
      {"a static inside a lambda inside a function", "runner/layer/Draw.cpp",
       "void Draw() {\n  auto each = [](int p_x) {\n    static std::vector<int> seen;\n    "
       "seen.push_back(p_x);\n  };\n}\n",
       "runner/layer/Draw.cpp:3: " + LocalMessage("seen")},
      {"a static after braces in a raw string and a comment", "runner/data/Json.cpp",
       "const char* const kText = R\"x({ \"a\": [1, 2] )x\";  // } {\nvoid F() {\n  static State "
       "state{};\n}\n",
       "runner/data/Json.cpp:3: " + LocalMessage("state")},
      {"a cache whose comment gives no reason", "runner/sprite/Slices.cpp",
       "Slices& Get() {\n  // cache\n  static Slices slices;\n  return slices;\n}\n",
       "runner/sprite/Slices.cpp:3: " + LocalMessage("slices")},
      {"a singleton in the game's code", "game/Names.cpp",
       "Tables& Get() {\n  static Tables* tables = [] { return new Tables(); }();\n  return *tables;\n}\n",
       "game/Names.cpp:2: new process-wide singleton tables: keep it in its subsystem's owner\n"},
  };
  for (const Case& test_case : cases) {
    SCOPED_TRACE(test_case.name);
    Write(test_case.path, test_case.text);
    // A failed EXPECT lets the loop go on, so the removal below still runs and the later cases are
    // still tested.
    EXPECT_EQ(Findings(), test_case.expected);
    // Without this the next case would also report this file and fail its exact comparison. The
    // emptied folder may stay, since Write() accepts existing ones.
    std::filesystem::remove(m_tree.Path(test_case.path));
  }
}

// Function-local statics that are no state: constants, caches that say why, class members and
// other uses of the word.
TEST_F(StateCheckTest, ConstantsCachesAndMembers_AreNoFindings) {
  // Several lines resemble a mutable static without being one: the macro body, the member
  // functions, static_assert with a brace in its string, and static_cast. The two real mutable
  // statics, pattern and glyphs, pass because a comment says why they are caches, once on the line
  // above and once at the end of the same line. The bare "// cache" in the Slices.cpp case above
  // is refused.
  Write("runner/graphics/Shapes.cpp",
        "#define MAKE(x) static int x##_count = 0;\n"
        "struct Shapes {\n"
        "  static int Count();\n"
        "  static void Reset() { Count(); }\n"
        "};\n"
        "const Table& Rows() {\n"
        "  static const Table rows = Build();\n"
        "  static constexpr int kLimit = 4;\n"
        "  static const char* const kName = \"rows\";\n"
        "  static_assert(kLimit > 0, \"{\");\n"
        "  static_cast<void>(kName);\n"
        "  // Cache of the compiled pattern: building it is costly and it never changes.\n"
        "  static std::regex pattern(\"[a-z]+\");\n"
        "  static Glyphs glyphs;  // cache of the glyph boxes, rebuilt when the font changes\n"
        "  /* static int commented = 0; */\n"
        "  return rows;\n"
        "}\n");
  EXPECT_EQ(Findings(), "");
}

TEST_F(StateCheckTest, AllowListEntry_NeedsAKnownKindAndAReason) {
  std::string allow_list = kAllowList;
  // The first entry has a known kind but no # reason; the second has a reason, but "static" is not
  // one of the three kinds. Neither file exists in the tree, so the entries are judged by their
  // form alone.
  allow_list += "global runner/x/X.cpp g_x\nstatic runner/x/X.cpp g_y  # why\n";
  Write(kStateAllowFile, allow_list);
  // The two well-formed entries that are in use keep working beside the bad ones: table and g_heap
  // do not appear in the output.
  EXPECT_EQ(Findings(),
            "runner/State_Allow.txt:5: the entry for g_x gives no reason\n"
            "runner/State_Allow.txt:6: an entry is \"singleton|global|local FILE NAME  # reason\"\n");
}

TEST_F(StateCheckTest, MissingAllowList_IsAFinding) {
  std::filesystem::remove(m_tree.Path(kStateAllowFile));
  EXPECT_NE(Findings().find("runner/State_Allow.txt:0: the allow-list cannot be read"), std::string::npos);
}

}  // namespace
}  // namespace depcheck
