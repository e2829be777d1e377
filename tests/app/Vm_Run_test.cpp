// Bytecode in the real runner (a runner carrying the compiled half of the test game,
// vm/Vm_Game_Main.cpp): object events and scripts written as assembly into the data file, `with`
// over an object with its child object's instances (three) and over the child object (two), calls
// between bytecode and compiled scripts, a method value of a bytecode script, a try block taking an
// error that crossed a compiled frame, and the unhandled-exception report of an error no script
// catches.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "runner/graphics/Graphics_Host.h"
#include "tests/app/Bytecode_Game.h"
#include "tests/app/Runner_Process.h"
#include "tests/support/Temp_Folder.h"
#include "tests/support/Test_Paths.h"
#include "tools/wad/Wad_Assets.h"
#include "tools/wad/Wad_Bytecode.h"
#include "tools/wad/Wad_File.h"
#include "tools/wad/Wad_Header.h"

namespace app {
namespace {

using testing_support::RunnerRun;

constexpr const char kProgram[] = R"asm(
.code tsl_Object_o_parent_Create_0
  push.s "parent"
  conv.s.v
  pop.v.v $tag$ self
.end
.code tsl_Object_o_child_Create_0
  push.s "child"
  conv.s.v
  pop.v.v $tag$ self
.end
.code bc_inc script args=1
  push.v $argument0$ arg
  push.e 1
  conv.i.v
  add.v.v
  ret.v
.end
.code bc_fail script
.source "function bc_fail() {"
.source "  return missing_thing;"
.line 2
  push.v $missing_thing$ self
  ret.v
.end
.code bc_handler script args=1
  push.s "handler got "
  conv.s.v
  push.v $argument0$ arg
  push.s "message"
  conv.s.v
  push.v $unused$ container
  add.v.v
  call.i show_debug_message 1
  popz.v
  push.e 3
  conv.i.v
  ret.v
.end
.code bc_show script
  push.s "with "
  conv.s.v
  push.v $tag$ self
  add.v.v
  push.s " "
  conv.s.v
  add.v.v
  push.v $x$ self
  call.i string 1
  add.v.v
  call.i show_debug_message 1
  popz.v
.end
.code tsl_Object_o_runner_Create_0 locals=1
  push.s "runner"
  conv.s.v
  pop.v.v $tag$ self
  push.i 0
  pushenv pend
pbody:
  call.i bc_show 0
  popz.v
pend:
  popenv pbody
  push.i 1
  pushenv cend
cbody:
  call.i bc_show 0
  popz.v
cend:
  popenv cbody
  push.i 0
  pushenv xend
xbody:
  call.i bc_show 0
  popz.v
  popenv exit
  b xafter
xend:
  popenv xbody
xafter:
  call.i bc_show 0
  popz.v
  push.e 7
  conv.i.v
  pop.v.v $points$ global
  push.v $points$ global
  call.i show_debug_message 1
  popz.v
  push.d 20
  conv.d.v
  call.i native_double 1
  call.i show_debug_message 1
  popz.v
  push.d 1
  conv.d.v
  push.e 0
  conv.i.v
  pushref bc_inc
  call.v 1
  call.i show_debug_message 1
  popz.v
  push.i -1
  conv.i.v
  push.i catch
  conv.i.v
  call.i @@try_hook@@ 2
  popz.v
  call.i native_pass 0
  popz.v
  call.i @@try_unhook@@ 0
  popz.v
  b done
catch:
  pop.v.v $e$ local
  call.i @@finish_catch@@ 0
  popz.v
  call.i @@try_unhook@@ 0
  popz.v
  push.s "caught "
  conv.s.v
  push.l.v $e$
  push.s "message"
  conv.s.v
  push.v $unused$ container
  add.v.v
  call.i show_debug_message 1
  popz.v
done:
  exit.i
.end
.code tsl_Object_o_runner_Step_0
.source "step"
.source "  x = 1 div 0;"
.line 2
  push.i 1
  push.i 0
  div.i.i
  popz.i
.end
.code set_handler
  pushref bc_handler
  call.i exception_unhandled_handler 1
  popz.v
.end
)asm";

// A room of one instance of each of p_objects, created in that order, with ids from 100001.
wad::RoomDesc RoomOf(const char* p_name, const std::vector<int32_t>& p_objects) {
  wad::RoomDesc room;
  room.name = p_name;
  for (int32_t object : p_objects) {
    wad::RoomInstanceDesc instance;
    instance.object = object;
    instance.id = 100001 + int32_t(room.instances.size());
    room.instances.push_back(instance);
    room.creation_order.push_back(instance.id);
  }
  return room;
}

// The test game: o_parent (0) and its child o_child (1), one o_parent instance at x 10 and two
// o_child instances at x 20 and 30, then o_runner (2), whose Create runs last. With p_handler,
// o_runner's Create first installs bc_handler as the unhandled-exception handler.
wad::WadFile VmGame(bool p_handler) {
  testing_support::BytecodeGame game(kProgram, "Bytecode");
  auto index_of = [&](const std::string& p_name) { return game.IndexOf(p_name); };
  wad::ObjectDesc parent;
  parent.name = "o_parent";
  parent.events = {{world::EventKind::Create, 0, index_of("tsl_Object_o_parent_Create_0")}};
  wad::ObjectDesc child;
  child.name = "o_child";
  child.parent = 0;
  child.events = {{world::EventKind::Create, 0, index_of("tsl_Object_o_child_Create_0")}};
  wad::ObjectDesc runner;
  runner.name = "o_runner";
  runner.events = {{world::EventKind::Create, 0, index_of("tsl_Object_o_runner_Create_0")},
                   {world::EventKind::Step, 0, index_of("tsl_Object_o_runner_Step_0")}};
  wad::AddObjects(game.writer, {parent, child, runner});
  wad::RoomDesc room = RoomOf("rm_bytecode", {0, 1, 1, 2});
  for (size_t i = 0; i < room.instances.size(); ++i) {
    wad::RoomInstanceDesc& instance = room.instances[i];
    instance.x = 10 * int32_t(i + 1);
    if (instance.object == 2 && p_handler) instance.creation_code = index_of("set_handler");
  }
  wad::AddRooms(game.writer, {room});
  return game.Finish();
}

class VmRunTest : public ::testing::Test {
 protected:
  RunnerRun Run(bool p_handler) {
    wad::WadFile file = VmGame(p_handler);
    EXPECT_TRUE(file.Ok()) << file.error;
    const std::string path = m_folder + "/data.win";
    EXPECT_TRUE(wad::WriteFileBytes(path, file.bytes));
    // The run's temporary folder is made in a folder of the test's own, which the run leaves empty.
    std::filesystem::create_directories(TempRoot());
    RunnerRun run = testing_support::RunProgram(test_paths::kVmGame,
                                                {"-game", path, "-virtualclock", "-headless", "-frames", "3"},
                                                m_folder + "/output.txt", {"TMPDIR=" + TempRoot()});
    EXPECT_TRUE(std::filesystem::is_empty(TempRoot())) << "the run's temporary folder is left behind";
    return run;
  }
  std::string TempRoot() const { return m_folder + "/tmp"; }

  // Writes p_file into the test's folder and runs p_program on it for p_frames frames.
  RunnerRun RunFile(const wad::WadFile& p_file, const char* p_program, int p_frames) {
    EXPECT_TRUE(p_file.Ok()) << p_file.error;
    const std::string path = m_folder + "/data.win";
    EXPECT_TRUE(wad::WriteFileBytes(path, p_file.bytes));
    return testing_support::RunProgram(
        p_program, {"-game", path, "-virtualclock", "-headless", "-frames", std::to_string(p_frames)},
        m_folder + "/output.txt");
  }

  // A game of one painter object in one room: its Create, and with p_restarts its Step, run for
  // p_frames frames.
  RunnerRun RunPainter(const char* p_program, const wad::OptionsDesc& p_options, uint32_t p_window_flags,
                       bool p_restarts, int p_frames) {
    testing_support::BytecodeGame game(p_program, "Painter", p_options, false, p_window_flags);
    wad::ObjectDesc painter;
    painter.name = "o_painter";
    painter.events = {{world::EventKind::Create, 0, game.IndexOf("tsl_Object_o_painter_Create_0")}};
    if (p_restarts)
      painter.events.push_back({world::EventKind::Step, 0, game.IndexOf("tsl_Object_o_painter_Step_0")});
    wad::AddObjects(game.writer, {painter});
    wad::AddRooms(game.writer, {RoomOf("rm_paint", {0})});
    wad::WadFile file = game.Finish();
    EXPECT_TRUE(file.Ok()) << file.error;
    const std::string path = m_folder + "/data.win";
    EXPECT_TRUE(wad::WriteFileBytes(path, file.bytes));
    RunnerRun run = testing_support::RunProgram(
        test_paths::kVmGame,
        {"-game", path, "-virtualclock", "-headless", "-frames", std::to_string(p_frames)},
        m_folder + "/output.txt");
    EXPECT_EQ(run.exit_code, 0) << run.output;
    return run;
  }

  // The texts after p_tag in the lines a restarting painter printed over three frames: its Create
  // (p_create, the program) prints, its Step restarts the game.
  std::vector<std::string> PrintedOverRestarts(const char* p_create, const std::string& p_tag,
                                               const wad::OptionsDesc& p_options, uint32_t p_window_flags) {
    const std::string program =
        std::string(p_create) +
        ".code tsl_Object_o_painter_Step_0\n  call.i game_restart 0\n  popz.v\n.end\n";
    const RunnerRun run = RunPainter(program.c_str(), p_options, p_window_flags, true, 3);
    std::vector<std::string> printed;
    for (size_t at = run.output.find(p_tag); at != std::string::npos; at = run.output.find(p_tag, at + 1)) {
      const size_t start = at + p_tag.size();
      printed.push_back(run.output.substr(start, run.output.find('\n', start) - start));
    }
    EXPECT_GE(printed.size(), 2u) << "the first run and at least one restart\n" << run.output;
    return printed;
  }

  ::testing_support::TempFolder m_temp;
  std::string m_folder = m_temp.Root();
};

TEST_F(VmRunTest, EventsScriptsWithAndTryBlocksRunAsBytecode) {
  RunnerRun run = Run(false);
  EXPECT_NE(run.output.find("with child 30\nwith child 20\nwith parent 10\nwith child 20\nwith child 30\n"
                            "with child 30\nwith runner 40\n7\n"),
            std::string::npos)
      << "with over an object takes its children's, each once; three run from the last gathered to the "
         "first, two in the order gathered; a with over three left in its first pass puts self back\n"
      << run.output;
  EXPECT_NE(run.output.find("\n7\n"), std::string::npos) << "a global variable\n" << run.output;
  EXPECT_NE(run.output.find("\n41\n"), std::string::npos) << "bytecode, compiled, bytecode\n" << run.output;
  EXPECT_NE(run.output.find("\n2\n"), std::string::npos) << "a method value of a bytecode script\n"
                                                         << run.output;
  EXPECT_NE(run.output.find("caught Variable o_runner.missing_thing("), std::string::npos)
      << "the error crossed the compiled frame to the try block\n"
      << run.output;
  // The step's error reaches no handler: the framed report, and exit code 1.
  EXPECT_EQ(run.exit_code, 1) << run.output;
  const std::string rule(92, '#');
  const size_t report = run.output.find(rule + "\n");
  ASSERT_NE(report, std::string::npos) << run.output;
  EXPECT_NE(
      run.output.find("DoDiv :: Divide by zero\n at tsl_Object_o_runner_Step_0 (line 2) -   x = 1 div 0;\n",
                      report),
      std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find(rule + "\ntsl_Object_o_runner_Step_0 (line 2)\n", report), std::string::npos)
      << "the stack follows the second rule\n"
      << run.output;
}

TEST_F(VmRunTest, TheGamesHandlerDecidesTheExitCode) {
  RunnerRun run = Run(true);
  EXPECT_NE(run.output.find("handler got DoDiv :: Divide by zero\n"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find(std::string(92, '#')), std::string::npos) << "no report beside the handler";
  EXPECT_EQ(run.exit_code, 3) << run.output;
}

// An o_item instance deactivated and activated again in the same event is in o_item's list and in
// the activation-change list. A with over o_item gathers it twice and runs it once: with two
// members, first where it was first gathered; with three, from the last gathered (it, moved to the
// end) to the first.
TEST_F(VmRunTest, AWithRunsAnInstanceGatheredTwiceOnce) {
  constexpr const char kProgram[] = R"asm(
.code tsl_Object_o_runner_Create_0
  push.i 100001
  conv.i.v
  call.i instance_deactivate_object 1
  popz.v
  push.i 100001
  conv.i.v
  call.i instance_activate_object 1
  popz.v
  push.i 0
  pushenv wend
wbody:
  push.s "with "
  conv.s.v
  push.v $x$ self
  call.i string 1
  add.v.v
  call.i show_debug_message 1
  popz.v
wend:
  popenv wbody
.end
)asm";
  struct Case {
    int32_t items;  // o_item instances at x 10, 20, ..., ids from 100001
    const char* printed;
  };
  for (const Case& c : {Case{2, "with 10\nwith 20\n"}, Case{3, "with 10\nwith 30\nwith 20\n"}}) {
    SCOPED_TRACE(c.items);
    testing_support::BytecodeGame game(kProgram, "Gathered");
    wad::ObjectDesc item;
    item.name = "o_item";
    wad::ObjectDesc runner;
    runner.name = "o_runner";
    runner.events = {{world::EventKind::Create, 0, game.IndexOf("tsl_Object_o_runner_Create_0")}};
    wad::AddObjects(game.writer, {item, runner});
    std::vector<int32_t> objects(size_t(c.items), 0);
    objects.push_back(1);
    wad::RoomDesc room = RoomOf("rm_gathered", objects);
    for (size_t i = 0; i < room.instances.size(); ++i) room.instances[i].x = 10 * int32_t(i + 1);
    wad::AddRooms(game.writer, {room});
    const RunnerRun run = RunFile(game.Finish(), test_paths::kVmGame, 1);
    EXPECT_EQ(run.exit_code, 0) << run.output;
    const size_t first = run.output.find("with ");
    ASSERT_NE(first, std::string::npos) << run.output;
    EXPECT_EQ(run.output.substr(first, std::strlen(c.printed)), c.printed) << run.output;
  }
}

// A game whose code is all bytecode, run by a runner carrying no compiled game (no link record):
// its object's Create and Step events run their bytecode, which calls a bytecode script.
TEST_F(VmRunTest, TheEventsOfAGameWithoutCompiledCodeRunTheirBytecode) {
  constexpr const char kProgram[] = R"asm(
.code show_x script args=1
  push.v $argument0$ arg
  push.v $x$ self
  call.i string 1
  add.v.v
  call.i show_debug_message 1
  popz.v
  exit.i
.end
.code tsl_Object_o_probe_Create_0
  push.d 5
  conv.d.v
  pop.v.v $x$ self
  push.s "create "
  conv.s.v
  call.i show_x 1
  popz.v
.end
.code tsl_Object_o_probe_Step_0
  push.v $x$ self
  push.e 1
  conv.i.v
  add.v.v
  pop.v.v $x$ self
  push.s "step "
  conv.s.v
  call.i show_x 1
  popz.v
.end
)asm";
  const wad::AssembledProgram program = wad::Assemble(kProgram);
  ASSERT_TRUE(program.Ok()) << program.error_line << ": " << program.error;
  wad::WadWriter writer;
  wad::Gen8Desc general;
  general.project_name = "BytecodeOnly";
  general.display_name = "BytecodeOnly";
  general.room_order = {0};
  general.game_speed = testing_support::kFramesPerSecond;
  wad::AddGeneralSettings(writer, general);
  wad::AddOptions(writer, {});
  wad::AddScripts(writer, {wad::ScriptDesc{"show_x", 0}});
  wad::ObjectDesc probe;
  probe.name = "o_probe";
  probe.events = {{world::EventKind::Create, 0, 1}, {world::EventKind::Step, 0, 2}};
  wad::AddObjects(writer, {probe});
  wad::AddRooms(writer, {RoomOf("rm_probe", {0})});
  wad::AddProgram(writer, program.blocks);
  writer.AddStringTable();
  const RunnerRun run = RunFile(writer.Finish(), test_paths::kBytecodeOnlyGame, 2);
  EXPECT_EQ(run.exit_code, 0) << run.output;
  // Each line in turn, the runner's own lines between them.
  size_t at = 0;
  for (const char* line : {"\ncreate 5\n", "\nstep 6\n", "\nstep 7\n"}) {
    at = run.output.find(line, at);
    ASSERT_NE(at, std::string::npos) << line << run.output;
  }
}

// A game whose options give a draw colour draws in it from its first step: its one object's
// Create prints the draw colour.
TEST_F(VmRunTest, TheOptionsDrawColourHoldsFromTheGamesStart) {
  constexpr const char kPainter[] = R"asm(
.code tsl_Object_o_painter_Create_0
  push.s "draw colour "
  conv.s.v
  call.i draw_get_colour 0
  call.i string 1
  add.v.v
  call.i show_debug_message 1
  popz.v
.end
)asm";
  wad::OptionsDesc options;
  options.constants = {{"@@DrawColour", "0x00FF00"}};
  const RunnerRun run = RunPainter(kPainter, options, 0, false, 1);
  EXPECT_NE(run.output.find("draw colour 65280\n"), std::string::npos) << run.output;
}

// The first run and every run after game_restart start in the same draw colour: the options' one,
// else white. The painter's Create prints the colour and then changes it; its Step restarts the game.
TEST_F(VmRunTest, EveryRunStartsInTheSameDrawColour) {
  constexpr const char kRestarter[] = R"asm(
.code tsl_Object_o_painter_Create_0
  push.s "draw colour "
  conv.s.v
  call.i draw_get_colour 0
  call.i string 1
  add.v.v
  call.i show_debug_message 1
  popz.v
  push.e 255
  conv.i.v
  call.i draw_set_colour 1
  popz.v
.end
)asm";
  struct Case {
    const char* draw_colour;  // the "@@DrawColour" constant, or none
    const char* printed;
  };
  for (const Case& c : {Case{nullptr, "16777215"}, Case{"0x00FF00", "65280"}}) {
    SCOPED_TRACE(c.draw_colour ? c.draw_colour : "no draw colour");
    wad::OptionsDesc options;
    if (c.draw_colour) options.constants = {{"@@DrawColour", c.draw_colour}};
    for (const std::string& colour : PrintedOverRestarts(kRestarter, "draw colour ", options, 0))
      EXPECT_EQ(colour, c.printed);
  }
}

// A texture filter a script sets does not outlive game_restart: every run starts with the filter of
// the game's interpolation setting. The painter's Create prints the filter and then sets the other
// one; its Step restarts the game.
TEST_F(VmRunTest, EveryRunStartsWithTheOptionsTextureFilter) {
  constexpr const char kRestarter[] = R"asm(
.code tsl_Object_o_painter_Create_0
  push.s "tex filter "
  conv.s.v
  call.i gpu_get_tex_filter 0
  call.i string 1
  add.v.v
  call.i show_debug_message 1
  popz.v
  push.e 1
  conv.i.v
  call.i gpu_get_tex_filter 0
  sub.v.v
  call.i gpu_set_tex_filter 1
  popz.v
.end
)asm";
  struct Case {
    uint32_t window_flags;
    const char* printed;
  };
  for (const Case& c : {Case{0, "0"}, Case{graphics::kOptionInterpolate, "1"}}) {
    SCOPED_TRACE(c.window_flags);
    for (const std::string& filter : PrintedOverRestarts(kRestarter, "tex filter ", {}, c.window_flags))
      EXPECT_EQ(filter, c.printed);
  }
}

}  // namespace
}  // namespace app
