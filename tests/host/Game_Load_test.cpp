// Loading a game data file built with the wad library: finding and reading it, the two chunk
// passes, the header chunks, refusals, and the link of the compiled game code.

#include "runner/host/Game_Load.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "runner/data/Data.h"
#include "runner/host/Game_Header.h"
#include "runner/input/Input.h"
#include "runner/script/Script.h"
#include "runner/script/Script_Host.h"
#include "tests/host/Game_Load_Fixture.h"
#include "tests/host/Log_Capture.h"
#include "tests/support/Temp_Folder.h"
#include "tools/wad/Wad_Assets.h"
#include "tools/wad/Wad_Header.h"
#include "tools/wad/Wad_Placeholder.h"

namespace host {
namespace {

using testing_support::GameLoadTest;
using testing_support::GetU32;
using testing_support::LogCapture;
using testing_support::PayloadOf;
using testing_support::PutU32;
using testing_support::RegisterTestBuiltins;

// --- The compiled game of these tests ---------------------------------------------------------------

// Its link record's tables: a script and a global script, the variables and functions its code
// names. Made afresh by each test that links it.
struct TestGame {
  script::CallSiteTarget add_target{"add", -1};
  script::CallSite sites[2] = {};
  script::LinkName oxygen{"oxygen", 0};               // a global
  script::LinkName hit_points{"hit_points", 100003};  // instance slot 3
  script::LinkName depth{"depth", 0};                 // resolved at load
  script::LinkName unplaced{"unplaced", -1};          // a name the record left for the link to place
  script::LinkName* variables[5] = {&oxygen, &hit_points, &depth, &unplaced, nullptr};
  script::LinkName add{"add", 0};
  script::LinkName twice{"test_twice", 0};
  script::LinkName missing{"no_such_function", 7};
  script::LinkName* functions[4] = {&add, &twice, &missing, nullptr};
  script::StackTraceFrame* frame_head = nullptr;
  int global_script_runs = 0;
};
std::unique_ptr<TestGame> g_game;

script::RValue& AddScript(script::VVObjectBase*, script::VVObjectBase*, script::RValue& r_result, int p_argc,
                          script::RValue** p_args) {
  double sum = 0;
  for (int i = 0; i < p_argc; ++i) sum += p_args[i]->val;
  script::RValueSetReal(&r_result, sum);
  return r_result;
}

script::RValue& InitGlobalScript(script::VVObjectBase*, script::VVObjectBase*, script::RValue& r_result, int,
                                 script::RValue**) {
  ++g_game->global_script_runs;
  return r_result;
}

void FillLinkRecord(script::CompiledCodeLinkRecord* r_record) {
  TestGame& game = *g_game;
  game.sites[0] = script::CallSite{"tsl_Script_add", AddScript, nullptr, &game.add_target};
  game.sites[1] = script::CallSite{"tsl_GlobalScript_init", InitGlobalScript, nullptr, nullptr};
  r_record->global_slot_count = 1;
  r_record->instance_slot_count = 4;
  r_record->code_count = 2;
  r_record->variable_table = game.variables;
  r_record->function_table = game.functions;
  r_record->call_sites = game.sites;
  r_record->stack_frame_head = &game.frame_head;
}

// --- The game file ---------------------------------------------------------------------------------------

// A bytecode with one use of a function and one of a variable (format version 15 on): a call
// whose argument follows the call-method marker, then an instruction and its argument.
constexpr uint32_t kFunctionUseAt = 4;
constexpr uint32_t kVariableUseAt = 8;  // the instruction; its argument is 4 bytes further
std::vector<uint8_t> UseBytecode() {
  return {0xF5, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF8};
}

// The game every test starts from. The variant differs in every list a refusal must not touch.
// out_code, when given, receives the label of the first code entry's bytecode; without
// p_variable_chunk the file has no variable chunk (its counts then come from the link record).
wad::WadWriter GameFile(bool p_variant = false, wad::Label* out_code = nullptr,
                        bool p_variable_chunk = true) {
  wad::WadWriter writer;
  wad::Gen8Desc general;
  general.project_name = "Tide";
  general.display_name = "Tide Deep";
  general.config_name = "Release";
  general.game_id = 77;
  general.window_width = 800;
  general.window_height = 600;
  general.flags = wad::kGen8StartFullScreen | wad::kGen8Resizable;
  general.room_order = {2, 0, 1};
  general.game_speed = 30.0f;
  wad::AddGeneralSettings(writer, general);
  wad::OptionsDesc options;
  if (!p_variant) options.flags |= uint64_t{1} << wad::kOptnCopyOnWriteArrays;
  wad::AddOptions(writer, options);
  wad::Label code = writer.NewLabel();
  if (out_code) *out_code = code;
  wad::AddCode(writer,
               {{"tsl_Script_add", UseBytecode(), code}, {"tsl_GlobalScript_init", {}, std::nullopt}});
  wad::AddFunctionRefs(writer, {{"test_twice", 1, wad::Offset::At(code, kFunctionUseAt)}});
  wad::VariableRefsDesc variables;
  variables.entries = {{"depth_charge", 0, 0, 1, wad::Offset::At(code, kVariableUseAt)}};
  if (p_variable_chunk) wad::AddVariableRefs(writer, variables);
  wad::AddScripts(writer, {wad::ScriptDesc{"tsl_Script_add", 0}});
  wad::AddGlobalScripts(writer, {p_variant ? std::vector<int32_t>{7, 8} : std::vector<int32_t>{1}});
  wad::AddFeatures(writer, {p_variant ? std::vector<std::string>{"b-only"}
                                      : std::vector<std::string>{"arrays", "structs"}});
  wad::TexturePageEntryDesc first, second, third;
  first.page = 1;
  third.page = 5;
  wad::AddTexturePageEntries(writer, {first, second, third});
  wad::TexturePageDesc image;
  image.image = {1, 2, 3, 4};
  wad::TexturePageDesc outside;
  outside.width = p_variant ? 99 : 64;
  outside.height = 32;
  wad::AddTexturePages(writer, {image, outside});
  return writer;
}

class LoadTest : public GameLoadTest {
 protected:
  void SetUp() override {
    GameLoadTest::SetUp();
    g_game = std::make_unique<TestGame>();
    m_runner.register_all_builtins = RegisterTestBuiltins;
  }
  void TearDown() override {
    GameLoadTest::TearDown();
    g_game.reset();
  }
};

// --- A whole game --------------------------------------------------------------------------------------

TEST_F(LoadTest, AWadBuiltGameArrivesWithItsSettingsStringsGlobalsAndScripts) {
  m_runner.fill_link_record = FillLinkRecord;
  wad::WadWriter writer = GameFile();
  std::string path = Write(writer);
  LogCapture log;
  ASSERT_TRUE(LoadGame(path)) << log.Captured();

  const GeneralSettings& general = GetGeneralSettings();
  EXPECT_EQ(general.version, wad::kDefaultFormatVersion);
  EXPECT_EQ(general.project_name, "Tide");
  EXPECT_EQ(general.display_name, "Tide Deep");
  EXPECT_EQ(general.config_name, "Release");
  EXPECT_EQ(general.game_id, 77u);
  EXPECT_EQ(general.window_width, 800u);
  EXPECT_EQ(general.window_height, 600u);
  EXPECT_EQ(general.window_flags, kWindowStartFullScreen | kWindowResizable);
  EXPECT_EQ(general.room_order, (std::vector<int32_t>{2, 0, 1}));
  EXPECT_FLOAT_EQ(general.game_speed, 30.0f);
  EXPECT_TRUE(general.new_layouts);
  EXPECT_EQ(GetStringTableInfo().count, writer.Finish().text_offsets.size());
  EXPECT_EQ(std::vector<int32_t>(GlobalScriptCodeIndices().begin(), GlobalScriptCodeIndices().end()),
            std::vector<int32_t>{1});
  EXPECT_EQ(std::vector<std::string_view>(GameFeatures().begin(), GameFeatures().end()),
            (std::vector<std::string_view>{"arrays", "structs"}));
  ASSERT_EQ(script::GetScriptCount(), 1);
  EXPECT_STREQ(script::GetScriptName(script::kFirstScriptFunction), "add");
  EXPECT_TRUE(script::GetArrayRuntime().copy_on_write) << "the options chunk was read";
  for (const char* line :
       {"RunnerLoadGame: ", "VVG Game launching. Game file: ", "ID_STRG\n", "Get Header Information\n",
        "InitTSLFunctions\n", "LoadGameData()\n", "Process Chunk: GLOB   8  (0.00MB)\n",
        "Compiled code names functions that do not exist: no_such_function\n"})
    EXPECT_NE(log.Captured().find(line), std::string::npos) << line;

  // The global struct holds the object container and has the root prototype.
  script::VVObjectBase* global = script::GCGlobalStruct();
  ASSERT_NE(global, nullptr);
  script::RValue* container = global->FindVariableByName("@@ObjectContainer@@");
  ASSERT_NE(container, nullptr);
  EXPECT_EQ(container->pObj, script::GlobalObjectContainer());
  EXPECT_EQ(global->m_prototype, script::ObjectPrototype());
  EXPECT_NE(global->m_flags & script::kObjectGlobalTables, 0u) << "the game declares variables";

  // The link: functions by name, call-site targets, variables by slot.
  TestGame& game = *g_game;
  EXPECT_EQ(game.add.id, script::kFirstScriptFunction);
  EXPECT_EQ(game.twice.id, 1);
  EXPECT_EQ(game.missing.id, -1);
  EXPECT_EQ(game.add_target.index, script::kFirstScriptFunction);
  EXPECT_EQ(game.oxygen.id, script::kFirstScriptVariableSlot);
  EXPECT_EQ(game.hit_points.id, script::kFirstScriptVariableSlot + 3);
  EXPECT_STREQ(script::VariableNameFromSlot(game.hit_points.id), "hit_points");
  EXPECT_EQ(script::VariableSlotLookup("hit_points"), game.hit_points.id);
  EXPECT_GE(game.depth.id, script::kFirstScriptVariableSlot);
  EXPECT_EQ(game.depth.id, script::VariableIndexAtLoad("depth"));
  EXPECT_STREQ(script::VariableNameFromSlot(game.unplaced.id), "unplaced") << "its slot names it back";
  EXPECT_EQ(CompiledStackFrameHead(), &game.frame_head);
  EXPECT_TRUE(script::GetErrorState().game_code_loaded);

  // The global script runs when the scripts are prepared, and the script runs by its number.
  ASSERT_TRUE(
      script::Script_Prepare(GlobalScriptCodeIndices().data(), int32_t(GlobalScriptCodeIndices().size())));
  EXPECT_EQ(game.global_script_runs, 1);
  script::RValue arguments[2];
  script::RValueInitReal(&arguments[0], 2);
  script::RValueInitReal(&arguments[1], 3.5);
  script::RValue result;
  script::RValueInitUndefined(&result);
  EXPECT_TRUE(script::CallFunctionByIndex(game.add_target.index, global, global, 2, &result, arguments));
  EXPECT_EQ(result.val, 5.5);
}

// A link record declaring some globals, some instance variables or both: the global struct is
// sized by the larger count, so it uses the global tables whenever either is declared. The file's
// counted variable chunk declares no instance variables, and its 0 reads as 2, so a file with that
// chunk always gives the tables; only a game with neither chunk counts nor link counts goes
// without them.
struct DeclaredCounts {
  int32_t globals;
  int32_t instance_variables;
  bool variable_chunk;
  bool tables;
};
DeclaredCounts g_declared{};

void FillLinkRecordWithCounts(script::CompiledCodeLinkRecord* r_record) {
  FillLinkRecord(r_record);
  r_record->global_slot_count = g_declared.globals;
  r_record->instance_slot_count = g_declared.instance_variables;
}

class DeclaredCountsTest : public LoadTest, public testing::WithParamInterface<DeclaredCounts> {};

TEST_P(DeclaredCountsTest, TheGlobalStructUsesTheGlobalTablesWhenTheGameDeclaresVariables) {
  g_declared = GetParam();
  m_runner.fill_link_record = FillLinkRecordWithCounts;
  wad::WadWriter writer = GameFile(false, nullptr, g_declared.variable_chunk);
  std::string path = Write(writer);
  LogCapture log;
  ASSERT_TRUE(LoadGame(path)) << log.Captured();
  script::VVObjectBase* global = script::GCGlobalStruct();
  ASSERT_NE(global, nullptr);
  EXPECT_EQ((global->m_flags & script::kObjectGlobalTables) != 0, g_declared.tables);
}

INSTANTIATE_TEST_SUITE_P(Rows, DeclaredCountsTest,
                         testing::Values(DeclaredCounts{1, 4, true, true}, DeclaredCounts{3, 1, true, true},
                                         DeclaredCounts{0, 4, true, true}, DeclaredCounts{3, 0, true, true},
                                         DeclaredCounts{0, 0, true, true}, DeclaredCounts{0, 0, false, false},
                                         DeclaredCounts{0, 3, false, true},
                                         DeclaredCounts{2, 0, false, true}),
                         [](const testing::TestParamInfo<DeclaredCounts>& p_info) {
                           return "globals" + std::to_string(p_info.param.globals) + "_instance" +
                                  std::to_string(p_info.param.instance_variables) +
                                  (p_info.param.variable_chunk ? "_chunk" : "_noChunk");
                         });

TEST_F(LoadTest, TexturePagesAndTheirEntriesAreKeptForTheGraphics) {
  wad::WadWriter writer = GameFile();
  wad::WadFile built = writer.Finish();
  std::string path = Write(writer);
  LogCapture log;
  ASSERT_TRUE(LoadGame(path)) << log.Captured();
  std::span<const TexturePageRecord> pages = TexturePages();
  ASSERT_EQ(pages.size(), 2u);
  ASSERT_NE(pages[0].data, nullptr);
  EXPECT_EQ(std::vector<uint8_t>(pages[0].data, pages[0].data + pages[0].data_size),
            (std::vector<uint8_t>{1, 2, 3, 4}));
  EXPECT_EQ(pages[1].data, nullptr);
  EXPECT_EQ(pages[1].width, 64u);
  EXPECT_EQ(pages[1].height, 32u);

  // The graphics rewrite each entry's page index to the texture made for that page.
  RewriteTexturePageIndices(std::vector<int32_t>{40, 41});
  std::vector<uint8_t> data(GameData().begin(), GameData().end());
  std::span<const uint32_t> entries = TexturePageEntryOffsets();
  ASSERT_EQ(entries.size(), 3u);
  auto page_of = [&](size_t p_entry) {
    return GetU32(data, entries[p_entry] + kTexturePageIndexAt) & 0xFFFF;
  };
  EXPECT_EQ(page_of(0), 41u);
  EXPECT_EQ(page_of(1), 40u);
  EXPECT_EQ(page_of(2), 5u) << "an index without a texture stays";
  EXPECT_EQ(log.CountOf("what!!!!\n"), 1u);
}

std::vector<uint8_t> g_embedded;

void FillEmbeddedLinkRecord(script::CompiledCodeLinkRecord* r_record) {
  r_record->embedded_data = g_embedded.data();
  r_record->embedded_size = uint32_t(g_embedded.size());
}

TEST_F(LoadTest, AGameCompiledIntoTheExecutableLoadsFromACopyOfItsData) {
  wad::Label code;
  wad::WadFile built = GameFile(false, &code).Finish();
  g_embedded = built.bytes;
  m_runner.fill_link_record = FillEmbeddedLinkRecord;
  LogCapture log;
  ASSERT_TRUE(LoadGame("")) << log.Captured();
  EXPECT_EQ(GameFileName(), data::GetExecutablePath());
  EXPECT_EQ(GetGeneralSettings().project_name, "Tide");
  const size_t use = built.LabelOffset(code) + kFunctionUseAt;
  EXPECT_EQ(GetU32(g_embedded, use), 0u) << "the executable's own bytes are not patched";
  EXPECT_EQ(GetU32(std::vector<uint8_t>(GameData().begin(), GameData().end()), use), 0x05000001u);
}

// --- Finding the file -------------------------------------------------------------------------------------

// A stand-in "zenity" on PATH: a file dialog that answers with p_answer (a path and a line break)
// and p_exit, as the desktop's tool would; with p_shown false no dialog is shown at all.
class StandInDialog {
 public:
  explicit StandInDialog(const std::string& p_folder) : m_folder(p_folder) {
    const char* path = std::getenv("PATH");
    m_saved_path = path ? path : "";
  }
  ~StandInDialog() {
    input::SetDialogsShown(false);
    setenv("PATH", m_saved_path.c_str(), 1);
  }
  StandInDialog(const StandInDialog&) = delete;
  StandInDialog& operator=(const StandInDialog&) = delete;

  void Answer(bool p_shown, const std::string& p_answer, int p_exit) {
    std::ofstream(m_folder + "/answer", std::ios::binary) << p_answer;
    std::ofstream script(m_folder + "/zenity");
    script << "#!/bin/sh\ncat '" << m_folder << "/answer'\nexit " << p_exit << "\n";
    script.close();
    chmod((m_folder + "/zenity").c_str(), 0755);
    setenv("PATH", (m_folder + ":" + m_saved_path).c_str(), 1);
    input::SetDialogsShown(p_shown);
  }

 private:
  std::string m_folder;
  std::string m_saved_path;
};

TEST_F(LoadTest, NoGameEndsThroughTheEntryWithExitCodeOne) {
  std::string existing = Write(GameFile(), "chosen.win");
  struct Case {
    const char* name;
    std::string game_file;
    bool headless;
    bool with_dialog;
    std::string dialog_answer;
    std::string message;
  } cases[] = {
      {"a named file that is missing", m_folder + "/missing.win", false, false, "",
       "Unable to find game!!: " + m_folder + "/missing.win"},
      {"headless without a name", "", true, true, existing, ""},
      {"no dialog", "", false, false, "", ""},
      {"the dialog cancelled", "", false, true, "", ""},
  };
  const ::testing_support::TempFolder tool_folder;
  StandInDialog dialog(tool_folder.Root());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dialog.Answer(c.with_dialog, c.dialog_answer.empty() ? "" : c.dialog_answer + "\n",
                  c.dialog_answer.empty() ? 1 : 0);
    GetGameLoadSwitches().game_file = c.game_file;
    GetGameLoadSwitches().headless = c.headless;
    LogCapture log;
    GameFileResult result = RunnerLoadGame();
    EXPECT_FALSE(result.loaded);
    EXPECT_EQ(result.message, c.message);
    EXPECT_EQ(ReportGameFileFailure(result), 1);
    if (!c.message.empty()) {
      EXPECT_NE(log.Captured().find(c.message + "\n"), std::string::npos) << "told to the player";
      EXPECT_NE(log.Captured().find("FAILED to load File " + c.game_file), std::string::npos);
    }
  }
  // The dialog's answer names the game.
  GetGameLoadSwitches() = GameLoadSwitches{};
  dialog.Answer(true, existing + "\n", 0);
  EXPECT_TRUE(RunnerLoadGame().loaded);
  EXPECT_EQ(GameFileName(), existing);

  // A named file is made absolute; without a name only "data.win" beside the executable counts.
  EXPECT_EQ(FindGameFile("some/game.win"), (std::filesystem::current_path() / "some/game.win").string());
  EXPECT_EQ(FindGameFile(""), "") << "the test executable has no data.win beside it";
}

// --- Refusals ---------------------------------------------------------------------------------------------

// A container size one byte short, one byte long, or a file cut inside its last chunk: the
// runtime error names both sizes, shown in the runtime error's own form (no message box), and
// no chunk is read.
TEST_F(LoadTest, AContainerSizeThatIsNotTheFileSizeLessEightIsARuntimeErrorBeforeAnyChunk) {
  const std::vector<uint8_t> whole = GameFile().Finish().bytes;
  struct Case {
    const char* name;
    size_t size;
    uint32_t container_size;
  } cases[] = {
      {"one byte short", whole.size(), uint32_t(whole.size() - 9)},
      {"one byte long", whole.size(), uint32_t(whole.size() - 7)},
      {"cut inside a chunk", whole.size() - 3, uint32_t(whole.size() - 8)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes(whole.begin(), whole.begin() + ptrdiff_t(c.size));
    PutU32(bytes, 4, c.container_size);
    ASSERT_TRUE(wad::WriteFileBytes(m_folder + "/data.win", bytes));
    const std::string expected = "Error attempting to load wad file with unexpected size " +
                                 std::to_string(c.size) + " szFORM " + std::to_string(c.container_size) +
                                 "\n";
    LogCapture log;
    script::SetLastErrorText("");
    GetGameLoadSwitches().game_file = m_folder + "/data.win";
    GameFileResult found = RunnerLoadGame();
    EXPECT_FALSE(found.loaded);
    EXPECT_EQ(ReportGameFileFailure(found), 1);
    const std::string shown = log.Captured();
    const size_t form = shown.find("ERROR!!! :: ERROR in action number 1\nof ");
    ASSERT_NE(form, std::string::npos) << shown;
    EXPECT_NE(shown.find(" for object <undefined>:\n" + expected + "\n", form), std::string::npos) << shown;
    EXPECT_NE(std::string(script::LastErrorText()).find(expected), std::string::npos);
    EXPECT_TRUE(found.is_runtime_error) << "the error's own form, not the missing game's box";
    EXPECT_EQ(log.CountOf("Process Chunk"), 0u);
    // Data that reaches the first pass (a game compiled into the executable) is checked there.
    EXPECT_FALSE(PreloadGameChunks(bytes));
    EXPECT_NE(log.Captured().find(expected, form + 1), std::string::npos);
    EXPECT_FALSE(GetGeneralSettings().read) << "no chunk is read";
    EXPECT_FALSE(ProcessGameChunks(GameData()));
    EXPECT_EQ(log.CountOf("Process Chunk"), 0u);
  }
}

// The size message names the file's own bytes: a file of the kernel's (whose size reads 0 or a
// page whatever it holds) is measured by what it holds, and a file too short for a container size
// says so rather than print one that is not in it.
TEST_F(LoadTest, TheSizeMessageNamesTheFilesOwnBytes) {
  std::ifstream kernel_file("/proc/version", std::ios::binary);
  const std::string version((std::istreambuf_iterator<char>(kernel_file)), std::istreambuf_iterator<char>());
  ASSERT_GE(version.size(), 8u) << "no /proc/version to read";
  const uint32_t container = uint32_t(uint8_t(version[4])) | uint32_t(uint8_t(version[5])) << 8 |
                             uint32_t(uint8_t(version[6])) << 16 | uint32_t(uint8_t(version[7])) << 24;
  const std::vector<uint8_t> three_bytes = {'F', 'O', 'R'};
  ASSERT_TRUE(wad::WriteFileBytes(m_folder + "/short.win", three_bytes));
  const struct {
    std::string file;
    std::string message;
  } cases[] = {
      {"/proc/version", "Error attempting to load wad file with unexpected size " +
                            std::to_string(version.size()) + " szFORM " + std::to_string(container)},
      {m_folder + "/short.win", "The game file " + m_folder +
                                    "/short.win holds 3 bytes, too few for a game data file's 8-byte header"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    GetGameLoadSwitches().game_file = c.file;
    GameFileResult found = RunnerLoadGame();
    EXPECT_FALSE(found.loaded);
    EXPECT_EQ(found.message.substr(0, found.message.find('\n')), c.message);
  }
}

// Files of 4 GiB and more, made sparse so that they take no room: the sizes are reported whole,
// a file above the container's reach is called too large, and neither is read whole.
TEST_F(LoadTest, FilesOfFourGigabytesAreRefusedWithTheirWholeSize) {
  struct Case {
    uint64_t size;
    std::string message;
  } cases[] = {
      {uint64_t{1} << 32, "Error attempting to load wad file with unexpected size 4294967296 szFORM 0"},
      {(uint64_t{1} << 32) + 9, "is too large: 4294967305 bytes, at most 4294967303"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    const std::string path = m_folder + "/zeros.win";
    std::filesystem::remove(path);
    { std::ofstream touch(path); }
    std::filesystem::resize_file(path, c.size);
    GetGameLoadSwitches().game_file = path;
    GameFileResult found = RunnerLoadGame();
    EXPECT_FALSE(found.loaded);
    EXPECT_NE(found.message.find(c.message), std::string::npos) << found.message;
    EXPECT_TRUE(GameData().empty());
    ReleaseGameData();
  }
}

// What a refused chunk must leave as the first game left it.
enum class Kept { NothingRead, GlobalScripts, Features, TexturePages, CopyOnWrite, FunctionUse, VariableUse };

struct Corruption {
  const char* tag;
  int64_t at;  // relative to the chunk's payload (-4: its size field)
  uint32_t value;
  const char* message;
  Kept kept;
};

TEST_F(LoadTest, AChunkWhoseSizeCountOrOffsetPointsPastTheEndIsRefusedAndChangesNothing) {
  const std::string path = Write(GameFile());
  wad::Label code;
  const wad::WadFile variant = GameFile(true, &code).Finish();
  const size_t code_at = variant.LabelOffset(code);
  const uint32_t past_end = uint32_t(variant.bytes.size()) + 16;
  const Corruption corruptions[] = {
      {"GLOB", -4, 4000000, "Game data file refused: chunk GLOB at offset", Kept::NothingRead},
      {"GEN8", 128, 100000,
       "Chunk GEN8 refused: its room order of 100000 rooms (or the game speed behind it) points past the end "
       "of "
       "the chunk",
       Kept::NothingRead},
      {"VARI", 28, past_end, "Chunk VARI refused: the uses of variable depth_charge lead outside the file",
       Kept::VariableUse},
      {"GLOB", 0, 1000, "Chunk GLOB refused: its global script count 1000 points past the end of the chunk",
       Kept::GlobalScripts},
      {"FEAT", 4, past_end, "Chunk FEAT refused: feature 0 has a text offset outside the file",
       Kept::Features},
      {"TXTR", 4, past_end - 20, "Chunk TXTR refused: texture page 0 or its image lies outside the file",
       Kept::TexturePages},
      {"OPTN", 60, 100000, "Chunk OPTN refused: its constant count 100000 points past the end of the chunk",
       Kept::CopyOnWrite},
      {"FUNC", 12, past_end, "Chunk FUNC refused: the uses of function test_twice lead outside the file",
       Kept::FunctionUse},
  };
  for (const Corruption& c : corruptions) {
    SCOPED_TRACE(c.message);
    LogCapture log;
    // The first game is loaded afresh; the corrupted variant is then walked over it.
    ASSERT_TRUE(LoadGame(path)) << log.Captured();
    std::vector<uint8_t> bytes = variant.bytes;
    PutU32(bytes, size_t(int64_t(PayloadOf(variant, c.tag)) + c.at), c.value);
    const std::vector<uint8_t> before = bytes;
    const int32_t script_names = script::VariableNamesScriptCount();
    const size_t chunks_logged = log.CountOf("Process Chunk");
    bool first = PreloadGameChunks(bytes);
    bool loaded = first && ProcessGameChunks(bytes);
    EXPECT_FALSE(loaded);
    EXPECT_EQ(first, c.kept != Kept::NothingRead && c.kept != Kept::VariableUse);
    EXPECT_NE(log.Captured().find(c.message), std::string::npos) << log.Captured();
    switch (c.kept) {
      case Kept::NothingRead:
        EXPECT_FALSE(GetGeneralSettings().read);
        EXPECT_EQ(log.CountOf("Process Chunk"), chunks_logged);
        break;
      case Kept::VariableUse:
        EXPECT_EQ(GetU32(bytes, code_at + kVariableUseAt + 4), GetU32(before, code_at + kVariableUseAt + 4));
        EXPECT_EQ(script::VariableNamesScriptCount(), script_names);
        break;
      case Kept::GlobalScripts:
        EXPECT_EQ(std::vector<int32_t>(GlobalScriptCodeIndices().begin(), GlobalScriptCodeIndices().end()),
                  std::vector<int32_t>{1});
        break;
      case Kept::Features:
        EXPECT_EQ(std::vector<std::string_view>(GameFeatures().begin(), GameFeatures().end()),
                  (std::vector<std::string_view>{"arrays", "structs"}));
        break;
      case Kept::TexturePages:
        ASSERT_EQ(TexturePages().size(), 2u);
        EXPECT_EQ(TexturePages()[1].width, 64u);
        break;
      case Kept::CopyOnWrite:
        EXPECT_TRUE(script::GetArrayRuntime().copy_on_write);
        EXPECT_TRUE(GetGameOptions().constants.empty());
        break;
      case Kept::FunctionUse:
        EXPECT_EQ(GetU32(bytes, code_at + kFunctionUseAt), GetU32(before, code_at + kFunctionUseAt));
        break;
    }
    // The records may point into the variant's bytes: release them before the bytes go.
    ReleaseGameData();
  }
}

// --- Registered readers
// -------------------------------------------------------------------------------------

struct SeenObjects {
  std::string tag;
  uint32_t slot_count = 0;
  bool payload_inside_file = false;
  std::string steps;
};
SeenObjects g_seen;

ChunkStatus ReadTestObjects(ChunkInput& p_chunk) {
  g_seen.tag = p_chunk.Tag();
  platform::ByteReader payload = p_chunk.Payload();
  g_seen.slot_count = payload.U32();
  g_seen.payload_inside_file = p_chunk.File().Data() + p_chunk.PayloadOffset() == payload.Data() &&
                               p_chunk.File().Size() == GameData().size();
  return ChunkStatus::Read;
}

ChunkStatus RefuseTestObjects(ChunkInput& p_chunk) {
  return p_chunk.Refuse("object %d is broken", 0);
}

TEST_F(LoadTest, RegisteredReadersGetTheirChunksAndUnknownTagsFailTheLoad) {
  g_seen = SeenObjects{};
  RegisterChunkReader("OBJT", ReadTestObjects);
  RegisterLoadStep(LoadStep::Rooms, [] { g_seen.steps += "rooms;"; });
  RegisterLoadStep(LoadStep::Sprites, [] { g_seen.steps += "sprites;"; });
  RegisterLoadStep(LoadStep::AfterChunks, [] { g_seen.steps += "after;"; });
  RegisterLoadStep(LoadStep::Objects, [] { g_seen.steps += "objects;"; });
  wad::WadWriter writer;
  wad::AddGeneralSettings(writer, wad::Gen8Desc{});
  wad::AddObjects(writer, {wad::ObjectDesc{}, std::nullopt});
  writer.AddChunk("EMPT", wad::Blob{});
  wad::AddGlobalScripts(writer, {{4}});
  LogCapture log;
  ASSERT_TRUE(LoadGame(Write(writer))) << log.Captured();
  EXPECT_EQ(g_seen.tag, "OBJT");
  EXPECT_EQ(g_seen.slot_count, 2u);
  EXPECT_TRUE(g_seen.payload_inside_file);
  EXPECT_EQ(g_seen.steps, "sprites;objects;rooms;after;");
  EXPECT_NE(log.Captured().find("Process Chunk: EMPT   0  (0.00MB)\n"), std::string::npos);
  EXPECT_EQ(log.CountOf("unknown Chunk"), 0u) << "a chunk of size 0 is not dispatched";

  RegisterChunkReader("OBJT", RefuseTestObjects);
  EXPECT_FALSE(ProcessGameChunks(GameData()));
  EXPECT_NE(log.Captured().find("Chunk OBJT refused: object 0 is broken\n"), std::string::npos);

  // Without a reader the tag is unknown; the chunks after it still load.
  UnregisterChunkReader("OBJT");
  g_seen = SeenObjects{};
  EXPECT_FALSE(ProcessGameChunks(GameData()));
  char expected[64];
  std::snprintf(expected, sizeof expected, "unknown Chunk OBJT:%d\n", int32_t(ChunkTagValue("OBJT")));
  EXPECT_NE(log.Captured().find(expected), std::string::npos) << log.Captured();
  EXPECT_EQ(g_seen.tag, "");
  EXPECT_EQ(std::vector<int32_t>(GlobalScriptCodeIndices().begin(), GlobalScriptCodeIndices().end()),
            std::vector<int32_t>{4});
}

ChunkStatus ReadTestCurves(ChunkInput& p_chunk) {
  g_seen.tag = p_chunk.Tag();
  return ChunkStatus::Read;
}

// A listed kind whose reader is not built yet ("ACRV" here) is skipped and the load succeeds; a
// reader registered for it ends the skip; a tag the table does not list still fails the load.
TEST_F(LoadTest, ListedKindsWithoutAReaderAreSkippedAndUnlistedTagsFailTheLoad) {
  g_seen = SeenObjects{};
  wad::WadWriter writer;
  wad::AddGeneralSettings(writer, wad::Gen8Desc{});
  ASSERT_TRUE(wad::AddPlaceholderChunk(writer, "ACRV"));
  wad::AddGlobalScripts(writer, {{4}});
  LogCapture log;
  ASSERT_TRUE(LoadGame(Write(writer))) << log.Captured();
  EXPECT_EQ(log.CountOf("Chunk ACRV not read yet\n"), 1u) << log.Captured();
  EXPECT_EQ(log.CountOf("unknown Chunk"), 0u);
  EXPECT_EQ(std::vector<int32_t>(GlobalScriptCodeIndices().begin(), GlobalScriptCodeIndices().end()),
            std::vector<int32_t>{4})
      << "the chunks after it are read";

  RegisterChunkReader("ACRV", ReadTestCurves);
  EXPECT_TRUE(ProcessGameChunks(GameData()));
  EXPECT_EQ(g_seen.tag, "ACRV");
  EXPECT_EQ(log.CountOf("Chunk ACRV not read yet\n"), 1u) << "not skipped once a reader is registered";

  wad::WadWriter unlisted;
  wad::AddGeneralSettings(unlisted, wad::Gen8Desc{});
  EXPECT_FALSE(wad::AddPlaceholderChunk(unlisted, "ZZZZ"));
  wad::Blob payload;
  payload.U32(0);
  unlisted.AddChunk("ZZZZ", std::move(payload));
  EXPECT_FALSE(LoadGame(Write(unlisted, "unlisted.win")));
  char expected[64];
  std::snprintf(expected, sizeof expected, "unknown Chunk ZZZZ:%d\n", int32_t(ChunkTagValue("ZZZZ")));
  EXPECT_EQ(log.CountOf(expected), 1u) << log.Captured();
}

}  // namespace
}  // namespace host
