// The name table generated from the game's sources, the link record built from it, and the
// generator run on sources written here.

#include "game/Name_Table.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "game/Game_Names.h"
#include "runner/world/World.h"
#include "tests/game/Game_Tools.h"
#include "tests/support/Test_Paths.h"

namespace game {
namespace {

using testing_support::OneSpaced;
using testing_support::RunProcess;
using testing_support::TempFolder;

// Walks a link table up to the null pointer that ends it. A null table gives the same empty list
// as a table holding only its end. The result holds the table's own pointers, so comparing two
// lists compares which objects they name, not the text of the names.
std::vector<script::LinkName*> Names(script::LinkName** p_table) {
  std::vector<script::LinkName*> names;
  for (; p_table && *p_table; ++p_table) names.push_back(*p_table);
  return names;
}

// Compares the text of the names, unlike a comparison of two Names() lists.
bool Declares(script::LinkName** p_table, const std::string& p_name) {
  for (script::LinkName* name : Names(p_table))
    if (p_name == name->name) return true;
  return false;
}

TEST(NameTable, HoldsTheObjectsEventsWithTheirNamesKindsAndEntryPoints) {
  struct Expected {
    const char* name;
    const char* object;
    script::CompiledEventFunction function;
  };
  for (const Expected& expected :
       {Expected{"tsl_Object_o_control_Create_0", "o_control", tsl_Object_o_control_Create_0},
        Expected{"tsl_Object_o_input_Create_0", "o_input", tsl_Object_o_input_Create_0}}) {
    // The index is signed because -1 means not found. The assertion below must come before the
    // cast to size_t, which would turn -1 into a huge index.
    int32_t index = CodeIndexOf(expected.name);
    ASSERT_GE(index, 0) << expected.name;
    const CodeEntry& entry = CodeTable()[size_t(index)];
    EXPECT_STREQ(entry.name, expected.name);
    EXPECT_EQ(entry.kind, CodeKind::ObjectEvent) << expected.name;
    EXPECT_STREQ(entry.owner, expected.object);
    // The expected number is asked of the runner, so the table and the runner cannot drift apart
    // unnoticed.
    EXPECT_EQ(entry.event_type, world::EventTypeNumber(world::EventKind::Create)) << expected.name;
    EXPECT_EQ(entry.event_subtype, 0) << expected.name;
    EXPECT_EQ(entry.event_function, expected.function) << expected.name;
    // An entry fills one of its two function fields: events use event_function and leave function
    // null.
    EXPECT_EQ(entry.function, nullptr) << expected.name;
  }
  // One of these names is a real one cut short and the other a real one made longer, so a lookup
  // that matched on a prefix would fail here.
  EXPECT_EQ(CodeIndexOf("tsl_Object_o_control_Create"), -1);
  EXPECT_EQ(CodeIndexOf("tsl_Object_o_control_Create_00"), -1);
}

TEST(NameTable, IsInByteOrderOfNamesWithEachNameOnce) {
  std::span<const CodeEntry> entries = CodeTable();
  // Strictly less checks two rules at once: the order, and that no name repeats, since equal names
  // would be neighbours in a sorted table. The names are made into std::string because comparing
  // the bare char pointers would compare addresses.
  for (size_t i = 1; i < entries.size(); ++i)
    EXPECT_LT(std::string(entries[i - 1].name), std::string(entries[i].name)) << "at code index " << i;
}

TEST(NameTable, FillsTheLinkRecordInCodeIndexOrderWithTheFacadesTables) {
  script::CompiledCodeLinkRecord record{};
  // A value that FillLinkRecord has to overwrite. Left at the 0 that record{} gives, the check for
  // 0 further down would pass even if the field were never touched.
  record.global_slot_count = 7;
  FillLinkRecord(&record);
  std::span<const CodeEntry> entries = CodeTable();
  // Stops the test on a wrong count, since call_sites is a bare pointer and the loop below would
  // read past its end.
  ASSERT_EQ(record.code_count, int32_t(entries.size()));
  ASSERT_NE(record.call_sites, nullptr);
  for (size_t i = 0; i < entries.size(); ++i) {
    // Row i must describe the same function in both tables, because the code index is the position
    // in either.
    const script::CallSite& site = record.call_sites[i];
    EXPECT_STREQ(site.name, entries[i].name) << "code index " << i;
    EXPECT_EQ(site.function, entries[i].function) << site.name;
    EXPECT_EQ(site.event_function, entries[i].event_function) << site.name;
    // Scripts and constructors are called by number through their target, which the link fills.
    if (entries[i].kind == CodeKind::Script || entries[i].kind == CodeKind::Constructor) {
      // Asserted before the target is read in the next two lines.
      ASSERT_NE(site.target, nullptr) << site.name;
      // The target carries the owner, which is the name without its prefix: scr_b_helper for
      // tsl_Script_scr_b_helper.
      EXPECT_STREQ(site.target->name, entries[i].owner);
      EXPECT_EQ(site.target->index, -1);
    } else {
      // Global scripts come here too, although they fill function as scripts do.
      EXPECT_EQ(site.target, nullptr) << site.name;
    }
  }
  EXPECT_EQ(record.global_slot_count, 0) << "variables are bound by name";
  // Compared by pointer, so the record must list the very objects of the facade's tables; copies
  // with equal names would fail.
  EXPECT_EQ(Names(record.variable_table), Names(VariableTable()));
  EXPECT_EQ(Names(record.function_table), Names(FunctionTable()));
  for (const char* used : {"game_initialized", "delay_browser_view_first_update", "keyboard_and_mouse_map",
                           "was_dir_move_presssing", "jr_right_pressed"})
    EXPECT_TRUE(Declares(record.variable_table, used)) << used;
}

// --- The generator ---------------------------------------------------------------------------------

struct Generated {
  // Tests look at this before the texts below and print output when it is not what they expect.
  int exit_code;
  std::string output;  // the generator's messages, each run of white space made one space
  std::string table;   // the generated source
  std::string header;  // the generated names header
  std::string unit;    // the unit made of the first source
};

// Writes the sources as game/source_0.cpp, game/source_1.cpp and so on, lists their paths one to a
// line, and runs the generator as a CMake script. The result gathers the exit code, the messages
// and the text of the written files.
Generated Generate(const TempFolder& p_folder, const std::vector<std::string>& p_sources) {
  std::filesystem::create_directories(p_folder.Path("game"));
  std::string list;
  for (size_t i = 0; i < p_sources.size(); ++i)
    list += p_folder.Write("game/source_" + std::to_string(i) + ".cpp", p_sources[i]) + "\n";
  std::string list_file = p_folder.Write("sources.txt", list);
  // CMake takes -D definitions for a script only when they stand before -P, so -P and the script
  // come last.
  testing_support::ProcessResult run = RunProcess(
      {test_paths::kCmakeCommand, "-DSOURCE_LIST=" + list_file, "-DOUTPUT=" + p_folder.Path("table.cpp"),
       "-DHEADER=" + p_folder.Path("names.h"), "-DUNIT_DIR=" + p_folder.Path("units"),
       "-DSOURCE_ROOT=" + p_folder.Root(), "-P", test_paths::kNameTableGenerator});
  // The values follow the field order of Generated. Only the first source's unit is read back, so
  // a test about units must put its code in p_sources[0].
  return {run.exit_code, OneSpaced(run.output), p_folder.Read("table.cpp"), p_folder.Read("names.h"),
          p_folder.Read("units/game/source_0.cpp")};
}

// Starts at the parameter list, so the caller puts the name in front, and ends with a line break,
// so the next definition begins on a line of its own.
constexpr const char* kEvent = "(script::VVObjectBase* self, script::VVObjectBase* other) {\n}\n";
// The parameter list runs over two lines, so the generator has to recognise a definition that is
// broken across lines.
constexpr const char* kScript =
    "(VVObjectBase* self, VVObjectBase* other, RValue& result, int argc,\n"
    "    RValue** args) {\n  return result;\n}\n";

TEST(NameTableGenerator, FindsEveryKindOfDefinitionAndSortsThem) {
  TempFolder folder;
  // Two things here must get no row: the definition behind //, whose closing brace is left over on
  // the next line as plain text, and the declaration that ends in a semicolon. Draw stands before
  // Create, so source order differs from sorted order. The tsl-name comment supplies a name with
  // '@', which a C++ identifier cannot hold.
  std::string first = std::string("// void tsl_Object_o_commented_Create_0") + kEvent +
                      "RValue& tsl_Script_declared(VVObjectBase*, VVObjectBase*, RValue&, int, RValue**);\n" +
                      "void tsl_Object_o_a_Draw_64(VVObjectBase* self,\n    VVObjectBase* other) {\n}\n" +
                      "void tsl_Object_o_a_Create_0" + kEvent +
                      "// tsl-name: tsl_Script_anon@120@tsl_Object_o_a_Create_0\n" +
                      "RValue& tsl_Script_anon_120_o_a_Create_0" + kScript;
  // Return types appear with script::, with tsl:: and, in the first source, bare; each must be
  // accepted. The object par_b_02 has underscores of its own, so the event and number have to be
  // split off from the right: par_b_02, PreCreate, 0.
  std::string second = std::string("script::RValue& tsl_GlobalScript_scr_b") + kScript +
                       "void tsl_RoomCC_rm_b" + kEvent + "void tsl_Object_par_b_02_PreCreate_0" + kEvent +
                       "void tsl_Object_o_a_Step_2" + kEvent + "tsl::RValue& tsl_Script_scr_b_helper" +
                       kScript;
  Generated generated = Generate(folder, {first, second});
  ASSERT_EQ(generated.exit_code, 0) << generated.output;
  // Each row reads name, kind, owner, event type, event subtype, function, event function. For
  // example tsl_Object_o_a_Draw_64 becomes owner o_a, type 8, subtype 64 and a null function.
  // Kinds without an event have -1 for both numbers, and a room's creation code fills the event
  // function all the same.
  const std::vector<std::string> rows = {
      R"({"tsl_GlobalScript_scr_b", CodeKind::GlobalScript, "scr_b", -1, -1, tsl_GlobalScript_scr_b,)"
      R"( nullptr})",
      R"({"tsl_Object_o_a_Create_0", CodeKind::ObjectEvent, "o_a", 0, 0, nullptr, tsl_Object_o_a_Create_0})",
      R"({"tsl_Object_o_a_Draw_64", CodeKind::ObjectEvent, "o_a", 8, 64, nullptr, tsl_Object_o_a_Draw_64})",
      R"({"tsl_Object_o_a_Step_2", CodeKind::ObjectEvent, "o_a", 3, 2, nullptr, tsl_Object_o_a_Step_2})",
      R"({"tsl_Object_par_b_02_PreCreate_0", CodeKind::ObjectEvent, "par_b_02", 14, 0, nullptr,)"
      R"( tsl_Object_par_b_02_PreCreate_0})",
      R"({"tsl_RoomCC_rm_b", CodeKind::RoomCreation, "rm_b", -1, -1, nullptr, tsl_RoomCC_rm_b})",
      R"({"tsl_Script_anon@120@tsl_Object_o_a_Create_0", CodeKind::Script,)"
      R"( "anon@120@tsl_Object_o_a_Create_0", -1, -1, tsl_Script_anon_120_o_a_Create_0, nullptr})",
      R"({"tsl_Script_scr_b_helper", CodeKind::Script, "scr_b_helper", -1, -1, tsl_Script_scr_b_helper,)"
      R"( nullptr})",
  };
  size_t at = 0;
  for (const std::string& row : rows) {
    // Each search starts behind the row found before it, so a row that is present but out of order
    // counts as missing.
    size_t found = generated.table.find(row, at);
    ASSERT_NE(found, std::string::npos) << row << "\nin order in\n" << generated.table;
    at = found + row.size();
  }
  // The loop would not notice an extra row; the array size does, as it must equal the 8 rows
  // listed.
  EXPECT_NE(generated.table.find("std::array<CodeEntry, 8>"), std::string::npos);
  // The header writes its own parameter names and the script:: prefix, whatever the source used;
  // this source says self and other.
  EXPECT_NE(generated.header.find(
                "void tsl_RoomCC_rm_b(script::VVObjectBase* p_self, script::VVObjectBase* p_other);"),
            std::string::npos);
  for (const char* left_out : {"o_commented", "tsl_Script_declared"})
    EXPECT_EQ(generated.table.find(left_out), std::string::npos) << left_out;
}

TEST(NameTableGenerator, ReadsTheOpeningsAndMakesEachSourcesUnitWithItsScriptsEntryPoints) {
  TempFolder folder;
  // Mixes openings inside and outside a namespace, one that is indented, and two that are
  // commented out, one in each comment style. The name comment for odd_name holds a '.', which
  // makes the generator refuse the whole source.
  const std::string source =
      "TSL_EVENT(o_a, Create, 0) {\n}\n"
      "namespace game::a_file {\n"
      "TSL_EVENT_IN(game::a_file, o_a, Step, 2) {\n}\n"
      "TSL_SCRIPT_IN(game::a_file, a_helper, x) { return x; }\n"
      "TSL_CONSTRUCTOR_IN(game::a_file, a_shape, w) {}\n"
      "TSL_GLOBAL_SCRIPT_IN(game::a_file, scr_b) {}\n"
      "TSL_ROOM_CREATION_IN(game::a_file, rm_b) {}\n"
      "TSL_INSTANCE_PRE_CREATE_IN(game::a_file, rm_b, 1) {}\n"
      "}  // namespace game::a_file\n"
      "TSL_SCRIPT(input_check, input, kind) { return 1; }\n"
      "  TSL_SCRIPT(anon_40_3_40_tsl_Object_o_a_Create_0) {}\n"
      "TSL_CONSTRUCTOR(___struct___4_40_tsl_Object_o_a_Create_0, x) {}\n"
      "TSL_CONSTRUCTOR(point, x, y) {}\n"
      "TSL_GLOBAL_SCRIPT(scr_a) {}\n"
      "TSL_ROOM_CREATION(rm_a) {}\n"
      "TSL_INSTANCE_PRE_CREATE(rm_a, 3) {}\n"
      "// tsl-name: tsl_Script_odd.name\n"
      "TSL_SCRIPT(odd_name) {}\n"
      "// TSL_SCRIPT(commented) {}\n"
      "/*\nTSL_SCRIPT(blocked) {}\n*/\n";
  Generated generated = Generate(folder, {source});
  ASSERT_NE(generated.exit_code, 0) << "a name with '.' is refused";
  // The message must quote the refused name, so that it can be found in the sources.
  EXPECT_NE(generated.output.find("tsl_Script_odd.name"), std::string::npos) << generated.output;

  // Keeps everything before the refused name comment, puts in one with '@', and goes on from the
  // opening it belongs to, which drops the old comment.
  std::string accepted = source.substr(0, source.find("// tsl-name")) + "// tsl-name: tsl_Script_odd@name\n" +
                         source.substr(source.find("TSL_SCRIPT(odd_name)"));
  // Uses the same folder again, so source_0.cpp is overwritten with the accepted text.
  generated = Generate(folder, {accepted});
  ASSERT_EQ(generated.exit_code, 0) << generated.output;
  // In an opening's name _40_ stands for '@': anon_40_3_40_tsl_Object_o_a_Create_0 gets the name
  // anon@3@tsl_Object_o_a_Create_0, while its function keeps the C++ spelling. An instance's
  // pre-create row has event type -1 and the instance's number as subtype, so (rm_a, 3) gives -1,
  // 3. In byte order '_' comes before the small letters, which puts ___struct___4 ahead of
  // a_helper.
  const std::vector<std::string> rows = {
      R"({"tsl_GlobalScript_scr_a", CodeKind::GlobalScript, "scr_a", -1, -1, tsl_GlobalScript_scr_a,)"
      R"( nullptr})",
      R"({"tsl_GlobalScript_scr_b", CodeKind::GlobalScript, "scr_b", -1, -1, tsl_GlobalScript_scr_b,)"
      R"( nullptr})",
      R"({"tsl_Object_o_a_Create_0", CodeKind::ObjectEvent, "o_a", 0, 0, nullptr, tsl_Object_o_a_Create_0})",
      R"({"tsl_Object_o_a_Step_2", CodeKind::ObjectEvent, "o_a", 3, 2, nullptr, tsl_Object_o_a_Step_2})",
      R"({"tsl_RoomCC_rm_a", CodeKind::RoomCreation, "rm_a", -1, -1, nullptr, tsl_RoomCC_rm_a})",
      R"({"tsl_RoomCC_rm_a_3_PreCreate", CodeKind::InstancePreCreate, "rm_a", -1, 3, nullptr,)"
      R"( tsl_RoomCC_rm_a_3_PreCreate})",
      R"({"tsl_RoomCC_rm_b", CodeKind::RoomCreation, "rm_b", -1, -1, nullptr, tsl_RoomCC_rm_b})",
      R"({"tsl_RoomCC_rm_b_1_PreCreate", CodeKind::InstancePreCreate, "rm_b", -1, 1, nullptr,)"
      R"( tsl_RoomCC_rm_b_1_PreCreate})",
      R"({"tsl_Script____struct___4@tsl_Object_o_a_Create_0", CodeKind::Constructor,)"
      R"( "___struct___4@tsl_Object_o_a_Create_0", -1, -1,)"
      R"( tsl_Script____struct___4_40_tsl_Object_o_a_Create_0, nullptr})",
      R"({"tsl_Script_a_helper", CodeKind::Script, "a_helper", -1, -1, tsl_Script_a_helper, nullptr})",
      R"({"tsl_Script_a_shape", CodeKind::Constructor, "a_shape", -1, -1, tsl_Script_a_shape, nullptr})",
      R"({"tsl_Script_anon@3@tsl_Object_o_a_Create_0", CodeKind::Script, "anon@3@tsl_Object_o_a_Create_0",)"
      R"( -1, -1, tsl_Script_anon_40_3_40_tsl_Object_o_a_Create_0, nullptr})",
      R"({"tsl_Script_input_check", CodeKind::Script, "input_check", -1, -1, tsl_Script_input_check,)"
      R"( nullptr})",
      R"({"tsl_Script_odd@name", CodeKind::Script, "odd@name", -1, -1, tsl_Script_odd_name, nullptr})",
      R"({"tsl_Script_point", CodeKind::Constructor, "point", -1, -1, tsl_Script_point, nullptr})",
  };
  size_t at = 0;
  for (const std::string& row : rows) {
    size_t found = generated.table.find(row, at);
    ASSERT_NE(found, std::string::npos) << row << "\nin order in\n" << generated.table;
    at = found + row.size();
  }
  // 2 global scripts, 2 object events, 2 room creations, 2 instance pre-creates, 4 scripts and 3
  // constructors make 15.
  EXPECT_NE(generated.table.find("std::array<CodeEntry, 15>"), std::string::npos) << "nothing commented out";
  // Scripts and constructors with a plain name are called by it.
  for (const char* callable : {"inline constexpr tsl::Script input_check{tsl_Script_input_check};",
                               "inline constexpr tsl::Script point{tsl_Script_point};",
                               "inline constexpr tsl::Script a_shape{tsl_Script_a_shape};"})
    EXPECT_NE(generated.header.find(callable), std::string::npos) << callable << "\nin\n" << generated.header;
  // A name with '@' gets no callable constant. That holds for odd_name too: its C++ name is plain,
  // but its table name is odd@name.
  EXPECT_EQ(generated.header.find("tsl::Script anon"), std::string::npos);
  EXPECT_EQ(generated.header.find("tsl::Script odd"), std::string::npos);
  // The unit: the source, then the entry point of each TSL_SCRIPT function and of each function
  // opened in a namespace (no others).
  const std::string unit_tail =
      "#include \"game/source_0.cpp\"\n\n"
      "TSL_EVENT_ENTRY_IN(game::a_file, o_a, Step, 2)\n"
      "TSL_SCRIPT_ENTRY_IN(game::a_file, a_helper, \"tsl_Script_a_helper\")\n"
      "TSL_CONSTRUCTOR_ENTRY_IN(game::a_file, a_shape, \"tsl_Script_a_shape\")\n"
      "TSL_GLOBAL_SCRIPT_ENTRY_IN(game::a_file, scr_b)\n"
      "TSL_ROOM_CREATION_ENTRY_IN(game::a_file, rm_b)\n"
      "TSL_INSTANCE_PRE_CREATE_ENTRY_IN(game::a_file, rm_b, 1)\n"
      "TSL_SCRIPT_ENTRY(input_check, \"tsl_Script_input_check\")\n"
      "TSL_SCRIPT_ENTRY(anon_40_3_40_tsl_Object_o_a_Create_0, "
      "\"tsl_Script_anon@3@tsl_Object_o_a_Create_0\")\n"
      "TSL_SCRIPT_ENTRY(odd_name, \"tsl_Script_odd@name\")\n";
  // Searched as one block, so the entry lines must follow each other with nothing between them.
  // They stand in the order of the source, not in the table's sorted order.
  EXPECT_NE(generated.unit.find(unit_tail), std::string::npos) << generated.unit;
  // The constructor point is opened outside a namespace, so it gets no entry line, and the unit
  // takes in its source by #include rather than by copying the text.
  EXPECT_EQ(generated.unit.find("point"), std::string::npos) << generated.unit;
}

// The generator takes its event words and numbers from the runner's table of event types.
TEST(NameTableGenerator, NumbersEveryEventTypeAsTheRunnerDoes) {
  struct Type {
    // The event's word as it stands in a function name, made from the same macro argument as the
    // kind beside it, so the two cannot disagree.
    const char* word;
    world::EventKind kind;
  };
  constexpr Type kTypes[] = {
#define EVENT_TYPE(p_name, p_number) {#p_name, world::EventKind::p_name},
#undef EVENT_TYPE
  };
  TempFolder folder;
  std::string source;
  // All the functions share the object o_a and subtype 1, so their rows differ by the event alone.
  for (const Type& type : kTypes) source += std::string("void tsl_Object_o_a_") + type.word + "_1" + kEvent;
  Generated generated = Generate(folder, {source});
  ASSERT_EQ(generated.exit_code, 0) << generated.output;
  for (const Type& type : kTypes) {
    // The number in the expected row comes from EventTypeNumber, not from a list kept here. The
    // row is cut off after the subtype, as the function fields are not the matter of this test.
    std::string row = std::string("{\"tsl_Object_o_a_") + type.word +
                      "_1\", CodeKind::ObjectEvent, \"o_a\", " +
                      std::to_string(world::EventTypeNumber(type.kind)) + ", 1, ";
    EXPECT_NE(generated.table.find(row), std::string::npos) << row << "\nin\n" << generated.table;
  }
}

TEST(NameTableGenerator, DeclaresEveryNameTheCodeUsesOnceAndLeavesCommentsAndLiteralsOut) {
  TempFolder folder;
  // Each line sets a trap for the scan. Code follows the end of a block comment on the same line,
  // so v_count must still be seen. The escaped quote must not end the string, or f_after_escape
  // would be taken for a name. The two '"' literals must not open a string, or v_quoted between
  // them would be lost. my_v_inside and buf_len contain v_inside and f_len, which are not names of
  // their own.
  const std::string first =
      std::string("void tsl_Object_o_a_Create_0(VVObjectBase* p_self, VVObjectBase* p_other) {\n") +
      "  self[v_hp] = f_min(self[v_hp], self[v_max_hp]);  // v_in_line_comment\n"
      "  /* v_in_block\n     comment f_in_block */ ++self[v_count];\n"
      "  f_print(\"v_in_text \\\" f_after_escape\", '\"', v_quoted, '\"');\n"
      "  my_v_inside = buf_len + v_hp;\n}\n";
  // Uses v_count and f_min again, to show that a name shared by two sources is declared once. The
  // names stand in a helper that gets no row in the table, so the scan must cover all code and not
  // only entry points. v_alpha is met last yet must be sorted first.
  const std::string second = std::string("void tsl_Object_o_b_Step_0") + kEvent + "// f_commented_out\n" +
                             "int helper() { return f_abs(v_count) + f_min(v_alpha); }\n";
  Generated generated = Generate(folder, {first, second});
  ASSERT_EQ(generated.exit_code, 0) << generated.output;

  // Each name once, in byte order, in the header's declarations and in the link tables alike.
  const std::vector<std::string> in_order = {
      "extern tsl::Variable v_alpha;",
      "extern tsl::Variable v_count;",
      "extern tsl::Variable v_hp;",
      "extern tsl::Variable v_max_hp;",
      "extern tsl::Variable v_quoted;",
      "extern tsl::Function f_abs;",
      "extern tsl::Function f_min;",
      "extern tsl::Function f_print;",
      "void tsl_Object_o_a_Create_0(script::VVObjectBase* p_self, script::VVObjectBase* p_other);"};
  // As each search starts behind the last hit, this also checks that variables come before
  // functions, and both before the entry points.
  size_t at = 0;
  for (const std::string& line : in_order) {
    size_t found = generated.header.find(line, at);
    ASSERT_NE(found, std::string::npos) << line << "\nin order in\n" << generated.header;
    at = found + line.size();
  }
  // The defined object holds the name without its prefix, so v_max_hp is given "max_hp". Both
  // lists end in nullptr, the mark at which a walk such as Names() stops.
  for (const char* defined :
       {"constinit tsl::Variable v_max_hp{\"max_hp\"};", "constinit tsl::Function f_print{\"print\"};",
        "v_alpha.Link(),\n    v_count.Link(),\n    v_hp.Link(),\n    v_max_hp.Link(),\n    "
        "v_quoted.Link(),\n    nullptr",
        "f_abs.Link(),\n    f_min.Link(),\n    f_print.Link(),\n    nullptr"})
    EXPECT_NE(generated.table.find(defined), std::string::npos) << defined << "\nin\n" << generated.table;
  // Some of these are parts of names, so that in_block covers both v_in_block and f_in_block.
  for (const char* left_out : {"in_line_comment", "in_block", "in_text", "after_escape", "commented_out",
                               "v_inside", "f_len", "v_v"}) {
    EXPECT_EQ(generated.header.find(left_out), std::string::npos) << left_out;
    EXPECT_EQ(generated.table.find(left_out), std::string::npos) << left_out;
  }
  // The ordered search above has already found v_hp, so first_hp is a real position and the search
  // from one past it can only meet a second declaration. v_max_hp does not match, as its text does
  // not contain "v_hp;".
  size_t first_hp = generated.header.find("v_hp;");
  EXPECT_EQ(generated.header.find("v_hp;", first_hp + 1), std::string::npos) << "declared once";
}

TEST(NameTableGenerator, StopsTheBuildForNamesItCannotPlace) {
  struct Case {
    const char* what;
    std::vector<std::string> sources;
    // A part of the expected message, looked up in output whose white space has been made single
    // spaces, so it matches even where CMake wraps the message over several lines.
    const char* message;
  };
  const std::string ok = std::string("void tsl_Object_o_a_Create_0") + kEvent;
  // Some cases turn on small differences. The misplaced name comment is parted from its definition
  // by one empty line. In the last case TSL_SCRIPT(s) and TSL_SCRIPT(s, a) have different
  // parameters, yet they clash, because the name alone identifies a script.
  const std::vector<Case> cases = {
      {"unknown event", {std::string("void tsl_Object_o_a_Jump_0") + kEvent}, "names the event 'Jump'"},
      {"unknown kind", {std::string("void tsl_Timeline_t_a_0") + kEvent}, "is not an object event, script"},
      {"event returning a value",
       {std::string("RValue& tsl_Object_o_a_Create_0") + kScript},
       "its kind returns void"},
      {"script returning nothing", {std::string("void tsl_Script_s") + kEvent}, "its kind returns RValue&"},
      {"name given twice", {ok, ok}, "is defined twice"},
      {"name of another kind",
       {std::string("// tsl-name: tsl_Object_o_b_Create_0\nRValue& tsl_Script_s") + kScript},
       "a name of another kind"},
      {"name comment away from its definition",
       {std::string("// tsl-name: tsl_Script_anon@1@x\n\nRValue& tsl_Script_anon_1_x") + kScript},
       "does not stand on the line right above a definition"},
      {"character a name cannot hold",
       {std::string("// tsl-name: tsl_Script_a-b\nRValue& tsl_Script_a_b") + kScript},
       "holds a character"},
      {"event opening without its number",
       {"TSL_EVENT(o_a, Create) {}\n"},
       "does not name an object, an event and a number"},
      {"event opening naming no event", {"TSL_EVENT(o_a, Jump, 0) {}\n"}, "names the event 'Jump'"},
      {"event opening in a namespace without its namespace",
       {"TSL_EVENT_IN(o_a, Create, 0) {}\n"},
       "does not name a namespace, an object, an event and a number"},
      {"room opening in a namespace without its namespace",
       {"TSL_ROOM_CREATION_IN(rm_a) {}\n"},
       "does not name a namespace first"},
      {"opening given twice", {"TSL_SCRIPT(s) {}\n", "TSL_SCRIPT(s, a) {}\n"}, "is defined twice"},
  };
  for (const Case& test : cases) {
    // A new folder for each case, so no file written for another case can be read back as this
    // one's output.
    TempFolder folder;
    Generated generated = Generate(folder, test.sources);
    // EXPECT rather than ASSERT, so one failing case does not keep the others from running;
    // test.what tells which one failed.
    EXPECT_NE(generated.exit_code, 0) << test.what;
    EXPECT_NE(generated.output.find(test.message), std::string::npos) << test.what << ":\n"
                                                                      << generated.output;
    // The generator has to check all sources before it writes its first file, or a refused run
    // could leave a table without its matching header or units.
    EXPECT_EQ(generated.table, "") << test.what << ": nothing is written";
    EXPECT_EQ(generated.header, "") << test.what << ": nothing is written";
    EXPECT_EQ(generated.unit, "") << test.what << ": nothing is written";
  }
}

}  // namespace
}  // namespace game
