// The state check on small fixture trees: the allow-listed state passes, and a planted singleton
// or mutable g_ global, or an allow-list entry without a reason, is refused at its file and line.
#include "tools/depcheck/State_Check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/Temp_Folder.h"
#include "tools/depcheck/Dep_Check.h"

namespace depcheck {
namespace {

constexpr char kAllowList[] = R"(# what is left to move
singleton runner/host/Host.cpp table   # the host's owner does not exist yet
global runner/script/Gc.cpp g_heap     # the collector's heap, waiting for the script owner
global runner/script/Gone.cpp g_old    # removed already: a stale entry is no finding
)";

// A tree whose only process-wide state is on the allow-list, beside constants, externs, uses and
// comments that name g_ without defining mutable state.
class StateCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Write(kStateAllowFile, kAllowList);
    Write("runner/host/Host.cpp", "Table& Tables() {\n  static Table* table = new Table();\n  return *table;\n}\n");
    Write("runner/script/Gc.cpp",
          "namespace script {\nHeap g_heap;\nconstexpr int g_limit = 4;\nconst char* const g_name = \"gc\";\n"
          "extern int g_other;\nconstinit Pool* const g_pools[2] = {};\n// int g_commented = 0;\nvoid Use() { g_heap.Clear(); return; }\n"
          "int Read() {\n  return g_limit;\n}\n}\n");
    Write("runner/world/World.cpp", "static const Table* const kTable = nullptr;\nWorldState* s_state = nullptr;\n");
  }

  void Write(const std::string& p_path, const std::string& p_text) {
    std::filesystem::create_directories(std::filesystem::path(m_tree.Path(p_path)).parent_path());
    m_tree.Write(p_path, p_text);
  }

  [[nodiscard]] std::string Findings() const {
    std::string text;
    for (const Finding& finding : CheckState(m_tree.Root())) text += FormatFinding(finding) + "\n";
    return text;
  }

  testing_support::TempFolder m_tree;
};

TEST_F(StateCheckTest, AllowListedState_HasNoFindings) {
  EXPECT_EQ(Findings(), "");
}

TEST_F(StateCheckTest, PlantedState_IsRefusedAtItsFileAndLine) {
  struct Case {
    const char* name;
    const char* path;
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"a singleton made on first use", "runner/input/Pads.cpp",
       "Pads& All() {\n  static Pads* pads = new Pads();\n  return *pads;\n}\n",
       "runner/input/Pads.cpp:2: new process-wide singleton pads: keep it in its subsystem's owner\n"},
      {"a singleton of a template type through auto", "runner/data/Roots.cpp",
       "\nstatic auto* roots = new std::vector<std::string>();\n",
       "runner/data/Roots.cpp:2: new process-wide singleton roots: keep it in its subsystem's owner\n"},
      {"a mutable global", "runner/audio/Mixer.cpp", "namespace audio {\n\nstd::unique_ptr<Mixer> g_mixer;\n}\n",
       "runner/audio/Mixer.cpp:3: new process-wide global g_mixer: keep it in its subsystem's owner\n"},
      {"a static global with an initializer", "runner/vm/Vm.cpp", "static int g_depth = 0;  // calls deep\n",
       "runner/vm/Vm.cpp:1: new process-wide global g_depth: keep it in its subsystem's owner\n"},
      {"an inline global in a header", "runner/gal/Gal.h", "#pragma once\ninline Gal* g_gal{nullptr};\n",
       "runner/gal/Gal.h:2: new process-wide global g_gal: keep it in its subsystem's owner\n"},
      {"a pointer to const, itself mutable", "runner/audio/Capture.cpp", "const Backend* g_backend = &kSdl;\n",
       "runner/audio/Capture.cpp:1: new process-wide global g_backend: keep it in its subsystem's owner\n"},
      {"a view of constants, itself mutable", "runner/audio/Device.cpp", "std::span<const Backend> g_backends;\n",
       "runner/audio/Device.cpp:1: new process-wide global g_backends: keep it in its subsystem's owner\n"},
      {"an aligned buffer", "runner/host/Crash.cpp", "alignas(16) unsigned char g_stack[64];\n",
       "runner/host/Crash.cpp:1: new process-wide global g_stack: keep it in its subsystem's owner\n"},
      {"a listed name in another file", "runner/script/Heap.cpp", "Heap g_heap;\n",
       "runner/script/Heap.cpp:1: new process-wide global g_heap: keep it in its subsystem's owner\n"},
  };
  for (const Case& test_case : cases) {
    SCOPED_TRACE(test_case.name);
    Write(test_case.path, test_case.text);
    EXPECT_EQ(Findings(), test_case.expected);
    std::filesystem::remove(m_tree.Path(test_case.path));
  }
}

TEST_F(StateCheckTest, AllowListEntry_NeedsAKnownKindAndAReason) {
  Write(kStateAllowFile, std::string(kAllowList) + "global runner/x/X.cpp g_x\nstatic runner/x/X.cpp g_y  # why\n");
  EXPECT_EQ(Findings(),
            "runner/State_Allow.txt:5: the entry for g_x gives no reason\n"
            "runner/State_Allow.txt:6: an entry is \"singleton|global FILE NAME  # reason\"\n");
}

TEST_F(StateCheckTest, MissingAllowList_IsAFinding) {
  std::filesystem::remove(m_tree.Path(kStateAllowFile));
  EXPECT_NE(Findings().find("runner/State_Allow.txt:0: the allow-list cannot be read"), std::string::npos);
}

}  // namespace
}  // namespace depcheck
