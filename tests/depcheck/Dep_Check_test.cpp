// The layer check on small fixture trees: a clean tree passes, and each kind of planted
// violation is refused with a message naming its file and line.
#include "tools/depcheck/Dep_Check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/Temp_Folder.h"

namespace depcheck {
namespace {

// The rules that the fixture tree is checked against. A subsystem may include those in lower
// tiers, but not a peer in its own, such as gal and audio. A reach line limits which subsystems a
// folder outside the runner may include, with * for all of them; game/tsl has a line of its own,
// so it reaches world while the rest of game reaches only script. An allow line excuses one file's
// include of one header. The two # remarks check that comments are skipped, both on their own line
// and after values.
constexpr char kOrder[] = R"(# lowest first
tier platform
tier script    # values
tier gal audio
tier world
tier app
reach game/tsl *
reach game script
reach tests *
reach bench *
reach tools *
allow runner/app/main.cpp game/Names.h
)";

// A tree that keeps every rule: public headers across subsystems, private ones inside, a test
// using its own subsystem's private header, the facade above everything, links downwards.
class DepCheckTest : public ::testing::Test {
 protected:
  void SetUp() override { WriteCleanTree(); }

  void WriteCleanTree() {
    // Whole folders are removed, so a file planted by an earlier case cannot linger and cause
    // findings in the next. The order file lies in runner/ and goes with them, which is why it is
    // written again straight after.
    for (const char* top : {"runner", "tests", "game", "tools", "bench"})
      std::filesystem::remove_all(m_tree.Path(top));
    Write(kOrderFile, kOrder);
    Write("runner/platform/Platform.h", "#pragma once\n");
    // A header named after its folder, here Script.h, is the subsystem's public one. It may
    // include the private Value.h because both belong to script, and <vector> must be ignored as
    // no path in the tree.
    Write("runner/script/Script.h", "#pragma once\n#include \"runner/script/Value.h\"\n#include <vector>\n");
    Write("runner/script/Value.h", "#pragma once\n#include \"runner/platform/Platform.h\"\n");
    // Threads::Threads is no target of this tree and must pass without a finding.
    Write("runner/script/CMakeLists.txt",
          "add_library(runner_script STATIC Value.cpp)\n"
          "target_link_libraries(runner_script PUBLIC runner_platform Threads::Threads)\n");
    Write("runner/platform/CMakeLists.txt", "add_library(runner_platform STATIC Clock.cpp) # clock\n");
    Write("runner/gal/Gal.h", "#pragma once\n#include \"runner/script/Script.h\"\n");
    Write("runner/audio/Audio.h", "#pragma once\n#include \"runner/platform/Platform.h\"\n");
    Write("runner/world/World.h", "#pragma once\n#include \"runner/world/Room.h\"\n");
    Write("runner/world/Room.h",
          "#pragma once\n#include \"runner/script/Script.h\"\n#include \"runner/gal/Gal.h\"\n");
    Write("runner/world/Room.cpp",
          "#include \"runner/world/Room.h\"\n\n#include <cstdio>\n#include \"runner/audio/Audio.h\"\n");
    // Breaks the rule that the runner includes nothing outside runner/, and passes only through
    // the allow line in kOrder.
    Write("runner/app/main.cpp", "#include \"game/Names.h\"\n#include \"runner/world/World.h\"\n");
    // The calls span several lines and mix keywords, target names and a generator expression. The
    // check has to pick out runner_script and runner_gal and leave the rest alone.
    Write("runner/world/CMakeLists.txt",
          "add_library(runner_world STATIC\n  Room.cpp\n)\n"
          "target_link_libraries(runner_world\n  PUBLIC runner_script\n"
          "  PRIVATE runner_gal $<TARGET_OBJECTS:x>)\n");
    Write("runner/gal/CMakeLists.txt", "add_library(runner_gal STATIC Gal.cpp)\n");
    // A test in tests/world may use the private Room.h of world, but it must reach script through
    // the public Script.h. The angle brackets show that a rooted path is checked in either form of
    // include.
    Write("tests/world/Room_test.cpp",
          "#include \"runner/world/Room.h\"\n#include <runner/script/Script.h>\n"
          "#include \"tests/support/Fixture.h\"\n");
    Write("tests/support/Fixture.h", "#pragma once\n#include \"runner/world/World.h\"\n");
    // The tsl folder reaches world, and the object below goes through Tsl.h and script, which is
    // all that the rest of game may use.
    Write("game/tsl/Tsl.h", "#pragma once\n#include \"runner/world/World.h\"\n");
    Write("game/Names.h", "#pragma once\n");
    Write("game/objects/Object.cpp", "#include \"game/tsl/Tsl.h\"\n#include \"runner/script/Script.h\"\n");
    Write("tools/wad/Wad.h", "#pragma once\n#include \"runner/world/World.h\"\n#include \"game/Names.h\"\n");
    Write("bench/Room_bench.cpp", "#include \"tools/wad/Wad.h\"\n");
  }

  // Parent folders are made first, so a case can plant a file where the clean tree has no folder,
  // such as runner/net. An existing file is replaced as a whole.
  void Write(const std::string& p_path, const std::string& p_text) {
    std::filesystem::create_directories(std::filesystem::path(m_tree.Path(p_path)).parent_path());
    m_tree.Write(p_path, p_text);
  }

  // Checks the tree on disk afresh at each call, so a test can change files and ask again.
  [[nodiscard]] std::vector<std::string> Findings() const {
    std::vector<std::string> lines;
    for (const Finding& finding : CheckRoot(m_tree.Root())) lines.push_back(FormatFinding(finding));
    return lines;
  }

  // An empty list gives an empty string, so comparing with "" asserts that there are no findings
  // and prints them all when there are some.
  [[nodiscard]] static std::string Joined(const std::vector<std::string>& p_lines) {
    std::string text;
    for (const std::string& line : p_lines) text += line + "\n";
    return text;
  }

  testing_support::TempFolder m_tree;
};

// The baseline for the other tests: if the clean tree had findings of its own, a planted file
// could not be blamed for them.
TEST_F(DepCheckTest, CleanTree_HasNoFindings) {
  EXPECT_EQ(Joined(Findings()), "");
}

TEST_F(DepCheckTest, PlantedViolation_IsRefusedAtItsFileAndLine) {
  // One planted file with the finding it must cause. The second file is for violations that take
  // two, such as a cycle between tools/wad and tools/demo, or a link to game_tsl, whose library
  // has to be declared somewhere.
  struct Case {
    const char* name;
    const char* path;
    const char* text;
    const char* expected;              // the start of one finding line
    const char* other_path = nullptr;  // a second file the case needs
    const char* other_text = nullptr;
  };
  const Case cases[] = {
      {"private header of another subsystem", "runner/world/Stray.h",
       "#pragma once\n  #  include \"runner/script/Value.h\"\n",
       "runner/world/Stray.h:2: world includes runner/script/Value.h, a private header of script"},
      {"public header named in the wrong case", "game/Case.cpp", "#include \"runner/script/script.h\"\n",
       "game/Case.cpp:1: game includes runner/script/script.h, a private header of script"},
      {"a test of another subsystem's private header", "tests/world/Load_test.cpp",
       "\n#include <runner/script/Value.h>\n",
       "tests/world/Load_test.cpp:2: tests/world includes runner/script/Value.h, a private header of script"},
      {"a benchmark's private header", "bench/Step_bench.cpp", "#include \"runner/world/Room.h\"\n",
       "bench/Step_bench.cpp:1: bench includes runner/world/Room.h, a private header of world"},
      {"an upward include", "runner/script/Value.cpp",
       "#include \"runner/script/Value.h\"\n#include \"runner/world/World.h\"\n",
       "runner/script/Value.cpp:2: script includes runner/world/World.h: world stands above script"},
      {"a peer of one tier", "runner/gal/Gal.cpp", "#include \"runner/audio/Audio.h\"\n",
       "runner/gal/Gal.cpp:1: gal includes runner/audio/Audio.h: gal and audio stand in one tier"},
      {"a path that climbs out of its folder", "runner/world/Up.cpp", "#include \"../script/Script.h\"\n",
       "runner/world/Up.cpp:1: includes \"../script/Script.h\" by a relative path (runner/script/Script.h)"},
      {"a rooted path through another folder", "runner/world/Through.cpp",
       "#include \"runner/world/../script/Value.h\"\n",
       "runner/world/Through.cpp:1: world includes runner/script/Value.h, a private header of script"},
      {"a rooted path through another folder, said as relative", "runner/world/Through.cpp",
       "#include \"runner/world/../script/Value.h\"\n",
       "runner/world/Through.cpp:1: includes \"runner/world/../script/Value.h\" by a relative path"},
      {"a header found beside its includer", "runner/world/Beside.cpp", "#include \"Room.h\"\n",
       "runner/world/Beside.cpp:1: includes \"Room.h\" by a relative path (runner/world/Room.h)"},
      {"an include in a .def table", "runner/world/Event_Types.def",
       "X(Step)\n#include \"runner/script/Value.h\"\n",
       "runner/world/Event_Types.def:2: world includes runner/script/Value.h, a private header of script"},
      {"an include in a .inc part", "runner/script/Parts.inc", "#include \"runner/gal/Gal.h\"\n",
       "runner/script/Parts.inc:1: script includes runner/gal/Gal.h: gal stands above script"},
      {"an upward link", "runner/audio/CMakeLists.txt",
       "add_library(runner_audio STATIC Audio.cpp)\n# the mixer\ntarget_link_libraries(runner_audio PRIVATE\n"
       "  runner_platform runner_world)\n",
       "runner/audio/CMakeLists.txt:4: audio links runner_world: world stands above audio"},
      {"a runner library linking outside the runner", "runner/gal/CMakeLists.txt",
       "add_library(runner_gal STATIC Gal.cpp)\ntarget_link_libraries(runner_gal PUBLIC game_tsl)\n",
       "runner/gal/CMakeLists.txt:2: gal links game_tsl: a runner library links nothing outside runner/",
       "game/tsl/CMakeLists.txt", "add_library(game_tsl STATIC Tsl.cpp)\n"},
      {"the runner including a test", "runner/world/Test_Hook.cpp", "#include \"tests/support/Fixture.h\"\n",
       "runner/world/Test_Hook.cpp:1: world includes tests/support/Fixture.h: the runner includes nothing "
       "outside runner/"},
      {"the game reaching past its reach", "game/objects/Door.cpp", "#include \"runner/world/World.h\"\n",
       "game/objects/Door.cpp:1: game includes runner/world/World.h: game reaches only script"},
      {"the game including a tool", "game/objects/Door.cpp", "#include \"tools/wad/Wad.h\"\n",
       "game/objects/Door.cpp:1: game includes tools/wad/Wad.h: the game includes only game/ and the runner"},
      {"a subsystem missing from the order", "runner/net/Socket.cpp", "#include \"runner/script/Script.h\"\n",
       "runner/net/Socket.cpp:1: runner/net is not in the subsystem order"},
      {"a cycle among subsystems", "runner/script/Value.cpp", "#include \"runner/world/World.h\"\n",
       "runner/gal/Gal.h:2: zone cycle: runner/gal -> runner/script -> runner/world -> runner/gal "
       "(runner/gal/Gal.h:2 "
       "includes runner/script/Script.h; runner/script/Value.cpp:1 includes runner/world/World.h; "},
      {"a cycle of links", "runner/platform/CMakeLists.txt",
       "add_library(runner_platform STATIC Clock.cpp)\ntarget_link_libraries(runner_platform PUBLIC "
       "runner_script)\n",
       "runner/platform/CMakeLists.txt:2: zone cycle: runner/platform -> runner/script -> runner/platform"},
      {"a cycle among tools", "tools/wad/Wad_List.h", "#pragma once\n#include \"tools/demo/Demo.h\"\n",
       "tools/demo/Demo.h:2: zone cycle: tools/demo -> tools/wad -> tools/demo", "tools/demo/Demo.h",
       "#pragma once\n#include \"tools/wad/Wad_List.h\"\n"},
  };
  for (const Case& planted : cases) {
    SCOPED_TRACE(planted.name);
    // Undoes the previous case, including any file it replaced, such as runner/gal/CMakeLists.txt.
    WriteCleanTree();
    Write(planted.path, planted.text);
    if (planted.other_path) Write(planted.other_path, planted.other_text);
    const std::vector<std::string> findings = Findings();
    bool found = false;
    // rfind with position 0 tests for a prefix. One match is enough, since a plant may cause
    // several findings: script including World.h is both an upward include and part of a cycle.
    for (const std::string& line : findings) found = found || line.rfind(planted.expected, 0) == 0;
    EXPECT_TRUE(found) << "expected a line starting with:\n  " << planted.expected << "\nfound:\n"
                       << Joined(findings);
  }
}

TEST_F(DepCheckTest, HeaderCycle_IsRefusedInsideOneFolder) {
  // World.h already includes Room.h, so this closes a loop of two headers. Both lie in world,
  // where neither tiers nor private headers are at issue, so only a check between single files can
  // find it.
  Write("runner/world/Room.h", "#pragma once\n#include \"runner/world/World.h\"\n");
  const std::string findings = Joined(Findings());
  // The whole message is compared: the loop ends on the header it began with, and every step is
  // listed with the line of its include.
  EXPECT_NE(
      findings.find("runner/world/Room.h:2: header cycle: runner/world/Room.h -> runner/world/World.h -> "
                    "runner/world/Room.h (runner/world/Room.h:2 includes runner/world/World.h; "
                    "runner/world/World.h:2 includes runner/world/Room.h)"),
      std::string::npos)
      << findings;
}

TEST_F(DepCheckTest, AllowLine_LetsOnlyItsOwnIncludeThrough) {
  EXPECT_EQ(Joined(Findings()), "");  // runner/app/main.cpp includes game/Names.h by its allow line
  // The same header that main.cpp may include is refused here, because an allow line holds for the
  // file it names and not for the subsystem or the header in general.
  Write("runner/world/Room.cpp", "#include \"game/Names.h\"\n");
  EXPECT_NE(Joined(Findings())
                .find("runner/world/Room.cpp:1: world includes game/Names.h: the runner includes nothing"),
            std::string::npos);
}

TEST_F(DepCheckTest, PublicLine_OpensOnlyTheHeadersItNames) {
  Write("runner/script/Script_Host.h", "#pragma once\n#include \"runner/script/Script.h\"\n");
  Write("runner/script/Tables.h", "#pragma once\n");
  Write("runner/world/Room.cpp",
        "#include \"runner/script/Script_Host.h\"\n#include \"runner/script/Tables.h\"\n");
  const char* const refused_host =
      "runner/world/Room.cpp:1: world includes runner/script/Script_Host.h, a private header of script";
  const char* const refused_tables =
      "runner/world/Room.cpp:2: world includes runner/script/Tables.h, a private header";
  std::string findings = Joined(Findings());
  EXPECT_NE(findings.find(refused_host), std::string::npos) << findings;
  EXPECT_NE(findings.find(refused_tables), std::string::npos) << findings;

  std::string order = kOrder;
  // Names one of the two headers. Before this line both includes are refused; afterwards the first
  // refusal must be gone and the second must remain.
  order += "public script Script_Host.h\n";
  Write(kOrderFile, order);
  findings = Joined(Findings());
  EXPECT_EQ(findings.find(refused_host), std::string::npos) << findings;
  EXPECT_NE(findings.find(refused_tables), std::string::npos) << findings;

  // A public header still obeys the tiers: platform stands below script.
  Write("runner/platform/Clock.cpp", "#include \"runner/script/Script_Host.h\"\n");
  // Being public lifts the refusal for private headers but not the one for direction, so the
  // include from platform up to script is still reported.
  EXPECT_NE(
      Joined(Findings()).find("runner/platform/Clock.cpp:1: platform includes runner/script/Script_Host.h"),
      std::string::npos);
}

TEST_F(DepCheckTest, UnreadableOrder_IsRefused) {
  // The first line is sound and the six after it are each broken in a different way. All six must
  // be reported with their own line numbers, so reading has to go on past a bad line.
  Write(kOrderFile,
        "tier platform\ntier script platform\nlayer world\nreach game\nallow one\npublic script\n"
        "public script ../Value.h\n");
  const std::string findings = Joined(Findings());
  for (const char* expected :
       {"runner/Subsystem_Order.txt:2: subsystem platform stands in two tiers",
        "runner/Subsystem_Order.txt:3: unknown line \"layer\"",
        "runner/Subsystem_Order.txt:4: a reach line names a folder and what it reaches",
        "runner/Subsystem_Order.txt:5: an allow line names one file and one header",
        "runner/Subsystem_Order.txt:6: a public line names a subsystem and its headers",
        "runner/Subsystem_Order.txt:7: public header ../Value.h is not a header's file name"})
    EXPECT_NE(findings.find(expected), std::string::npos) << expected << "\n" << findings;
  std::filesystem::remove(m_tree.Path(kOrderFile));
  EXPECT_EQ(Joined(Findings()), "runner/Subsystem_Order.txt:1: the subsystem order cannot be read\n");
}

TEST(DepScanTest, NormalPathAndZones) {
  // The .. cancels the world before it and the . is dropped. A path that climbs above the root has
  // no place in the tree and gives an empty string, as the next check shows.
  EXPECT_EQ(NormalPath("runner/world/../script/./Value.h"), "runner/script/Value.h");
  EXPECT_EQ(NormalPath("../outside.h"), "");
  // A zone is the unit that the rules and cycles are told in. Under runner/ and tests/ it is the
  // first folder below, however deep the file lies, so gal/gl counts as gal. In game/ only tsl
  // shows up here as a zone of its own, while objects falls under game, and bench is a single
  // zone.
  EXPECT_EQ(ZoneOf("runner/gal/gl/Gl_Device.cpp"), "runner/gal");
  EXPECT_EQ(ZoneOf("game/objects/sea/o_fish.cpp"), "game");
  EXPECT_EQ(ZoneOf("game/tsl/Tsl.h"), "game/tsl");
  EXPECT_EQ(ZoneOf("tests/support/Temp_Folder.h"), "tests/support");
  EXPECT_EQ(ZoneOf("bench/step/Step_bench.cpp"), "bench");
  // Tables and parts that are pulled in by an include can hold includes themselves, so .def and
  // .inc files are scanned like other sources.
  EXPECT_TRUE(IsSourceName("Event_Types.def"));
  EXPECT_TRUE(IsSourceName("Parts.inc"));
  EXPECT_FALSE(IsSourceName("notes.txt"));
}

}  // namespace
}  // namespace depcheck
