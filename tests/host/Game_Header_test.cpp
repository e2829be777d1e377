// The header chunks by format version, the bytecode references and the old code renumbering,
// and the debug-information file.

#include "runner/host/Game_Header.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "runner/data/Data.h"
#include "runner/host/Game_Load.h"
#include "runner/script/Script.h"
#include "runner/script/Script_Host.h"
#include "tests/host/Game_Load_Fixture.h"
#include "tests/host/Log_Capture.h"
#include "tools/wad/Wad_Debug.h"
#include "tools/wad/Wad_Header.h"

namespace host {
namespace {

using testing_support::GameLoadTest;
using testing_support::GetU32;
using testing_support::LogCapture;
using testing_support::RegisterTestBuiltins;

// Builds small game files with the wad writer, loads them through the fixture's LoadGame, and
// compares what the loader publishes or patches with values worked out by hand. Code is written as
// 32-bit words, lowest byte first, and read back from GameData() at label offsets taken from a
// finished copy of the same file, so both must come from one writer in the same state. Refusals
// are told apart by the captured log, since LoadGame itself only answers true or false. A test
// that loads more than once calls ReleaseGameData between loads, so that nothing read from one
// file can answer for the next.
std::vector<uint8_t> Words(std::initializer_list<uint32_t> p_words) {
  std::vector<uint8_t> bytes;
  for (uint32_t word : p_words)
    for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(word >> (8 * i)));
  return bytes;
}

// Copies the whole span first because GetU32 takes a vector. GetU32 reads with at(), so a range
// past the end throws instead of reading stray memory.
std::vector<uint32_t> WordsAt(std::span<const uint8_t> p_file, size_t p_at, size_t p_count) {
  std::vector<uint8_t> bytes(p_file.begin(), p_file.end());
  std::vector<uint32_t> words;
  for (size_t i = 0; i < p_count; ++i) words.push_back(GetU32(bytes, p_at + 4 * i));
  return words;
}

class HeaderTest : public GameLoadTest {
 protected:
  void SetUp() override {
    GameLoadTest::SetUp();
    // The loader calls this during the load, so it must be set before LoadGame. Its registration
    // order makes "noop" 0 and "test_twice" 1, and the patched words expected below rely on that
    // 1.
    m_runner.register_all_builtins = RegisterTestBuiltins;
  }
};

// --- General settings by version ----------------------------------------------------------------------

TEST_F(HeaderTest, GeneralSettingsReadTheFieldsTheirVersionHas) {
  // Apart from the tag, each row's file is described to the writer alike, so a differing result
  // comes from the version. The mask 0x5 is read from version 12 on and all bits are set in the
  // older rows; the display name is read from 11 on, the game speed only in the row for 14.
  struct Case {
    uint8_t version;
    const char* tag;
    bool display_name;
    uint64_t feature_mask;
    bool game_speed;
  } cases[] = {
      {7, "GEN7", false, ~uint64_t{0}, false}, {9, "GEN8", false, ~uint64_t{0}, false},
      {11, "GENL", true, ~uint64_t{0}, false}, {12, "GEN8", true, 0x5, false},
      {14, "GEN8", true, 0x5, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.version});
    wad::WadWriter writer(c.version);
    wad::Gen8Desc general;
    general.tag = c.tag;
    general.display_name = "Shown";
    general.feature_mask = 0x5;
    general.room_order = {3, 1};
    general.game_speed = 50.0f;
    general.flags = wad::kGen8StartFullScreen | wad::kGen8NoExternalCalls;
    general.project_name = "../Up";
    wad::AddGeneralSettings(writer, general);
    GetGameLoadSwitches().in_a_window = true;
    LogCapture log;
    ASSERT_TRUE(LoadGame(Write(writer))) << log.Captured();
    const GeneralSettings& read = GetGeneralSettings();
    EXPECT_EQ(read.version, c.version);
    EXPECT_EQ(read.has_display_name, c.display_name);
    EXPECT_EQ(read.display_name, c.display_name ? "Shown" : "");
    EXPECT_EQ(read.feature_mask, c.feature_mask);
    EXPECT_EQ(read.room_order, (std::vector<int32_t>{3, 1}));
    EXPECT_EQ(read.has_game_speed, c.game_speed);
    // Only the version 7 row skips this. The description sets both the full-screen and the
    // no-external-calls flag, so comparing the whole value shows that one was cleared and the
    // other kept.
    if (c.version >= 8) {
      EXPECT_EQ(read.window_flags, kGameNoExternalCalls) << "-inawindow clears the full-screen flag";
      EXPECT_TRUE(read.external_calls_off);
    }
    EXPECT_STREQ(data::GetSaveAreaPrefix(), "") << "a project name that leaves its folder makes no save area";
    ReleaseGameData();
  }
}

// --- Bytecode references ---------------------------------------------------------------------------------

TEST_F(HeaderTest, EveryUseOfAFunctionOrVariableLearnsItsIndexOrSlot) {
  wad::WadWriter writer;
  wad::AddGeneralSettings(writer, wad::Gen8Desc{});
  wad::Label code = writer.NewLabel();
  // Function uses point at their argument; the first follows the call-method marker 0xFFF5 and
  // holds the distance 8 to the second. Variable uses point at their instruction; the first
  // argument (at 28) holds the distance -8 in its low 28 bits, leading back to the use at 16.
  wad::AddCode(writer, {{"code", Words({0x0000FFF5, 8, 0, 0x12340000, 0, 0xA8000000, 0, 0xFFFFFFF8}), code}});
  wad::AddFunctionRefs(writer, {{"test_twice", 2, wad::Offset::At(code, 4)}});
  wad::VariableRefsDesc variables;
  variables.entries = {{"depth_charge", 1, -6, 2, wad::Offset::At(code, 24)}};
  wad::AddVariableRefs(writer, variables);
  // Write finishes the same writer again, so the label's offset here is also its place in the
  // loaded file. The writer must not change between the two.
  wad::WadFile built = writer.Finish();
  LogCapture log;
  ASSERT_TRUE(LoadGame(Write(writer))) << log.Captured();
  const int32_t slot = script::VariableSlotLookup("depth_charge");
  EXPECT_EQ(slot, script::kFirstScriptVariableSlot) << "the variable table starts the names afresh";
  // The function's chain runs from 4 to 4 + 8 = 12. The use behind the marker gets 0x05 in its top
  // byte, while the plain one is replaced whole: 0x12340000 becomes 1. The variable's chain runs
  // from 24 to 24 - 8 = 16, patching the arguments at 28 and 20; their top five bits stay
  // (0xFFFFFFF8 keeps 0xF8000000) and the slot fills the rest.
  EXPECT_EQ(WordsAt(GameData(), built.LabelOffset(code), 8),
            (std::vector<uint32_t>{0x0000FFF5, 0x05000001, 0, 1, 0, 0xA8000000 | uint32_t(slot), 0,
                                   0xF8000000 | uint32_t(slot)}));
  EXPECT_EQ(GetVariableTableInfo().instance_count, 2u) << "an instance count of 0 reads as 2";
}

// Each global and instance variable has its entry in the table: a count beyond the entries is
// refused before the name tables are sized for it.
TEST_F(HeaderTest, AVariableCountBeyondTheTablesEntriesIsRefused) {
  // The file has two entries, so 3 is the smallest count refused. The row {2, 2} loads although
  // its sum is 4: each count is held against the entries by itself, not added to the other.
  struct Case {
    uint32_t global_count;
    uint32_t instance_count;
    bool loads;
  } cases[] = {{0xFFFFFFFF, 0, false}, {10000000, 0, false}, {0, 0xFFFFFFFF, false},
               {0, 10000000, false},   {3, 3, false},        {2, 2, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.global_count << " globals, " << c.instance_count << " instance");
    wad::WadWriter writer;
    wad::AddGeneralSettings(writer, wad::Gen8Desc{});
    wad::VariableRefsDesc variables;
    variables.global_count = c.global_count;
    variables.instance_count = c.instance_count;
    variables.entries = {{"tide", -5, 0, 0, wad::Offset::None()}, {"depth", -1, 0, 0, wad::Offset::None()}};
    wad::AddVariableRefs(writer, variables);
    LogCapture log;
    EXPECT_EQ(LoadGame(Write(writer)), c.loads) << log.Captured();
    if (!c.loads) {
      // Only the start of the message is compared, because the rows are refused for different
      // counts.
      EXPECT_NE(log.Captured().find("Chunk VARI refused: its "), std::string::npos) << log.Captured();
    }
    ReleaseGameData();
  }
}

// Every use is a distinct instruction: all chains of a table together hold at most a quarter of
// the file's bytes. Entries that each claim most of the file by stepping on one use again and
// again would otherwise cost the square of the file's size.
TEST_F(HeaderTest, ReferenceChainsClaimingMoreUsesThanTheFileHoldsAreRefused) {
  for (const char* table : {"VARI", "FUNC"}) {
    SCOPED_TRACE(table);
    wad::WadWriter writer;
    wad::AddGeneralSettings(writer, wad::Gen8Desc{});
    wad::Label code = writer.NewLabel();
    wad::AddCode(writer, {{"code", Words({0, 0, 0, 0}), code}});  // every distance 0: the same use
    // Measured before the reference table is added, so the loaded file is somewhat larger. If this
    // copy had 400 bytes, most would be 92: one chain stays under the quarter of 100, but two
    // claim 184, far more than the table's own bytes add to the limit.
    const wad::WadFile sized = writer.Finish();
    const int32_t most = int32_t(sized.bytes.size() / 4) - 8;  // one chain alone would be allowed
    // Both tables end up on the word at 4: a function use names its argument directly, a variable
    // use names the instruction at 0 whose argument follows. That word's distance of 0 leads back
    // to the same use, so a chain never leaves the file and only the total can refuse it.
    if (std::string(table) == "FUNC") {
      wad::AddFunctionRefs(
          writer, {{"test_twice", most, wad::Offset::At(code, 4)}, {"noop", most, wad::Offset::At(code, 4)}});
    } else {
      wad::VariableRefsDesc variables;
      variables.entries = {{"tide", -1, 0, most, wad::Offset::At(code, 0)},
                           {"depth", -1, 0, most, wad::Offset::At(code, 0)}};
      wad::AddVariableRefs(writer, variables);
    }
    LogCapture log;
    // VARI is refused in the first pass and FUNC in the second; LoadGame runs both and stops at
    // the first failure.
    EXPECT_FALSE(LoadGame(Write(writer))) << log.Captured();
    EXPECT_NE(log.Captured().find(std::string("Chunk ") + table + " refused: the uses of "),
              std::string::npos)
        << log.Captured();
    ReleaseGameData();
  }
}

TEST_F(HeaderTest, OldFormatCodeIsRenumberedWhenItsInstructionSizesAreKnown) {
  wad::WadWriter writer(14);
  wad::AddGeneralSettings(writer, wad::Gen8Desc{});
  wad::Label renumbered = writer.NewLabel();
  wad::Label uses = writer.NewLabel();
  // Opcode 1, opcode 18 with extra data of argument type 6 (4 bytes), the extra data, opcode 31.
  wad::AddCode(writer, {{"old", Words({0x01000000, 0x52060000, 0xDEADBEEF, 0x9F000000}), renumbered},
                        {"uses", Words({0, 0, 0, 0}), uses}});
  // Old layouts: uses point at their instruction, the argument follows.
  wad::AddFunctionRefs(writer, {{"test_twice", 1, wad::Offset::At(uses, 0)}});
  wad::VariableRefsDesc variables;
  // The first two have no uses, so their missing offsets are never followed. They only put names
  // ahead of "old_c", whose slot is later looked up by name.
  variables.entries = {{"old_a", 0, 0, 0, wad::Offset::None()},
                       {"old_b", 0, 0, 0, wad::Offset::None()},
                       {"old_c", 0, 0, 1, wad::Offset::At(uses, 8)}};
  wad::AddVariableRefs(writer, variables);
  wad::WadFile built = writer.Finish();
  const std::string path = Write(writer);

  LogCapture log;
  // No size function is set yet, so the runner answers -1 for argument type 6 and the walk cannot
  // tell where the next instruction starts.
  EXPECT_FALSE(LoadGame(path));
  EXPECT_NE(log.Captured().find(
                "Chunk CODE refused: code entry 0: an instruction's extra data has no known size\n"),
            std::string::npos)
      << log.Captured();
  // Even the first word, which precedes the instruction of unknown size, is unchanged: a refused
  // table must not be left half renumbered.
  EXPECT_EQ(WordsAt(GameData(), built.LabelOffset(renumbered), 4),
            (std::vector<uint32_t>{0x01000000, 0x52060000, 0xDEADBEEF, 0x9F000000}));

  // The same path is loaded again, so the second attempt starts from the file's own bytes.
  ReleaseGameData();
  m_runner.instruction_extra_size = [](uint32_t p_type) { return p_type == 6 ? 4 : -1; };
  ASSERT_TRUE(LoadGame(path)) << log.Captured();
  // The opcode is the low five bits of the top byte. 0x52 is 0x40 + 18 and becomes 0x55, which is
  // 0x40 + 21; the type 6 stays and the byte below it gains 0x42. Opcode 1 becomes 5 and 31 stays.
  // 0xDEADBEEF must come through whole, since it is data to step over.
  EXPECT_EQ(WordsAt(GameData(), built.LabelOffset(renumbered), 4),
            (std::vector<uint32_t>{0x05000000, 0x55064200, 0xDEADBEEF, 0x9F000000}));
  const int32_t slot = script::VariableIndexAtLoad("old_c");
  // In the old layout the argument follows the instruction for functions too: the use at 0 puts
  // index 1 at 4, and the use at 8 puts the slot at 12. Here the slot makes up the whole word.
  EXPECT_EQ(WordsAt(GameData(), built.LabelOffset(uses), 4),
            (std::vector<uint32_t>{0, 1, 0, uint32_t(slot)}));
  EXPECT_STREQ(script::VariableNameFromSlot(slot), "old_c");
}

// An old-format code table's offset 0 names no entry: nothing of the file is renumbered.
TEST_F(HeaderTest, OldFormatCodeEntryAtOffsetZeroIsNoEntry) {
  wad::WadWriter writer(14);
  wad::AddGeneralSettings(writer, wad::Gen8Desc{});
  wad::Blob code;
  // A count of one entry, then that entry's offset, 0. Taken as a real offset, it would point at
  // the start of the file itself.
  code.U32(1);
  code.U32(0);
  writer.AddChunk("CODE", std::move(code));
  const wad::WadFile built = writer.Finish();
  const std::string path = Write(writer);
  // Each size is known here, so an unknown size cannot be what stops the renumbering.
  m_runner.instruction_extra_size = [](uint32_t) { return 4; };
  LogCapture log;
  ASSERT_TRUE(LoadGame(path)) << log.Captured();
  // The file has no function or variable table, whose patches would also change bytes. Passing
  // both ends makes a difference in length fail as well.
  EXPECT_TRUE(std::equal(built.bytes.begin(), built.bytes.end(), GameData().begin(), GameData().end()))
      << "the file was rewritten";
}

// --- Debug information -----------------------------------------------------------------------------------

TEST_F(HeaderTest, TheDebugFileGivesEachCodeIndexItsRecord) {
  wad::WadWriter game;
  wad::AddGeneralSettings(game, wad::Gen8Desc{});
  wad::WadWriter debug;
  // The first list maps a code index to a record number: index 0 takes record 1, index 2 takes
  // record 0. Index 1 holds -1 and index 3 holds 7, beyond the two records, so neither has one; 4
  // and -1 fall outside the list.
  wad::AddDebugInfo(debug, {{1, -1, 0, 7}, {{0xAA, 0xBB, 0xCC, 0xDD}, {0x11, 0x22, 0x33, 0x44}}});
  wad::AddDebugScripts(debug, {9, {5, 6, 7}});
  wad::AddDebugInstances(debug, {2, {8, 8}});
  // The loader looks for the game file's name with its extension replaced, so this must be in
  // place before the game is loaded.
  Write(debug, "game.vvdebug");
  LogCapture log;
  ASSERT_TRUE(LoadGame(Write(game, "game.win"))) << log.Captured();
  EXPECT_NE(log.Captured().find("Process Chunk: DBGI   "), std::string::npos);
  struct Case {
    int32_t code_index;
    std::vector<uint8_t> record;  // empty: none
  } cases[] = {
      {0, {0x11, 0x22, 0x33, 0x44}}, {1, {}}, {2, {0xAA, 0xBB, 0xCC, 0xDD}}, {3, {}}, {4, {}}, {-1, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code_index);
    platform::ByteReader record = GetCodeDebugInfo(c.code_index);
    if (c.record.empty()) {
      EXPECT_EQ(record.Data(), nullptr);
      continue;
    }
    // The reader may extend beyond the record, so only its first bytes are compared.
    ASSERT_GE(record.Size(), c.record.size());
    EXPECT_EQ(std::vector<uint8_t>(record.Data(), record.Data() + c.record.size()), c.record);
  }
  platform::ByteReader scripts = ScriptDebugTable();
  EXPECT_EQ(std::vector<uint8_t>(scripts.Data(), scripts.Data() + scripts.Size()),
            (std::vector<uint8_t>{5, 6, 7}));
  EXPECT_EQ(InstanceDebugCount(), 2u);

  // A '.' in a folder's name starts no extension: "sub.d/game" has no debug file "sub.vvdebug".
  ReleaseGameData();
  std::filesystem::create_directory(m_folder + "/sub.d");
  // This decoy holds a record for code index 0. Cutting the path at its last '.' would find it,
  // and the lookup below would then not be null.
  Write(debug, "sub.vvdebug");
  ASSERT_TRUE(LoadGame(Write(game, "sub.d/game"))) << log.Captured();
  EXPECT_EQ(GetCodeDebugInfo(0).Data(), nullptr);
}

TEST_F(HeaderTest, TheDebugFileNamesInstanceCreationCodesByNumber) {
  wad::WadWriter game;
  wad::AddGeneralSettings(game, wad::Gen8Desc{});
  const std::string game_path = Write(game, "game.win");
  struct Case {
    const char* what;
    void (*build)(wad::WadWriter& r_debug);
    // May be longer than the table, so that the last number asks for a name past its end.
    std::vector<const char*> names;  // by number, null: none
  } cases[] = {
      {"named, a gap, named",
       [](wad::WadWriter& r_debug) {
         wad::AddDebugInstanceNames(r_debug, {{"inst_first", std::nullopt, "inst_third"}});
       },
       {"inst_first", nullptr, "inst_third", nullptr}},
      // A name past the end of the file, and a count larger than the entries that follow it.
      {"forged",
       [](wad::WadWriter& r_debug) {
         // Number 0 has an offset far outside the file, as has number 1, and number 2 is within
         // the count of 3 but has no word behind it. Each must answer null while the game still
         // loads.
         wad::AddDebugInstances(r_debug, {3, Words({0xFFFFFF00u, 0x7FFFFFFFu})});
       },
       {nullptr, nullptr, nullptr}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ReleaseGameData();
    wad::WadWriter debug;
    c.build(debug);
    // Replaces the previous row's debug file under the same name; the game file is written once
    // and stays the same.
    Write(debug, "game.vvdebug");
    LogCapture log;
    ASSERT_TRUE(LoadGame(game_path)) << log.Captured();
    for (uint32_t number = 0; number < c.names.size(); ++number) {
      if (c.names[number]) {
        EXPECT_STREQ(InstanceDebugName(number), c.names[number]) << number;
      } else {
        EXPECT_EQ(InstanceDebugName(number), nullptr) << number;
      }
    }
  }
}

}  // namespace
}  // namespace host
