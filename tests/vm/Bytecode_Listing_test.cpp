// The code listing, the assembler whose text it is, and the source lines of code positions.

#include "runner/vm/Bytecode_Listing.h"

#include <gtest/gtest.h>

#include <string>

#include "runner/vm/Vm_Lines.h"
#include "tests/vm/Vm_Fixture.h"
#include "tools/wad/Wad_Bytecode.h"

namespace vm {
namespace {

std::string Spaces(size_t p_count) {
  return std::string(p_count, ' ');
}

wad::AssembledProgram Program(const std::string& p_lines) {
  wad::AssembledProgram program = wad::Assemble(".code t\n" + p_lines + "\n.end\n");
  EXPECT_TRUE(program.Ok()) << program.error_line << ": " << program.error;
  return program;
}

std::string Listing(const std::string& p_lines, uint64_t p_address = 0) {
  wad::AssembledProgram program = Program(p_lines);
  return program.Ok() ? wad::ListAssembled(program, program.blocks[0], p_address) : "";
}

TEST(BytecodeListing, LinesFollowTheColumnsAndNameTheOperands) {
  EXPECT_EQ(Listing("push.b true"),
            "[00000000] 00000000 : 000004c001000000" + Spaces(9) + "push.b" + Spaces(40) + "true\n")
      << "a boolean operand of 1 prints true and nothing after it";
  EXPECT_EQ(Listing("add.v.d", 0x12345678),
            "[12345678] 00000000 : 0000050c" + Spaces(17) + "add.v.d" + Spaces(39) + "\n")
      << "two suffixes, the first type then the second";
  EXPECT_EQ(Listing("push.e -3"),
            "[00000000] 00000000 : fdff0fc0" + Spaces(17) + "push.e" + Spaces(40) + "-3\n");
  EXPECT_EQ(Listing("b 0x10"),
            "[00000000] 00000000 : 040000b6" + Spaces(17) + "b" + Spaces(45) + "0x00000010\n");
  // A built-in's name for a call below 100000, the number for a script.
  const std::string calls = Listing("call.i show 2\ncall.i 100003 0");
  EXPECT_NE(calls.find("call.i" + Spaces(40) + "show\n"), std::string::npos) << calls;
  EXPECT_NE(calls.find("call.i" + Spaces(40) + "100003\n"), std::string::npos) << calls;
  const std::string variables = Listing("push.v $score$ global\npush.v $score$ stack");
  EXPECT_NE(variables.find("$score$\n"), std::string::npos) << variables;
  EXPECT_NE(variables.find("$unknown$\n"), std::string::npos) << "an instance from the stack: " << variables;
  EXPECT_NE(Listing("push.s \"hi there\"").find("\"hi there\"\n"), std::string::npos);
  EXPECT_NE(Listing("chkindex\npushref 3 7").find("pushref" + Spaces(39) + "50331655\n"), std::string::npos);
}

TEST(BytecodeListing, AListingAssemblesBackToItself) {
  const std::string text =
      "push.v $hp$ self index\n"
      "push.s \"ouch\"\n"
      "call.i show_debug_message 1\n"
      "popz.v\n"
      "push.i 7\n"
      "conv.i.v\n"
      "pop.v.v $hp$ other\n"
      "top:\n"
      "push.l 9000000000\n"
      "popz.l\n"
      "push.e 1\n"
      "bt top\n"
      "set.v.v ge\n"
      "ret.v";
  wad::AssembledProgram first = Program(text);
  ASSERT_TRUE(first.Ok());
  const std::string listing = wad::ListAssembled(first, first.blocks[0], 0x40000);
  wad::AssembledProgram second = Program(listing);
  ASSERT_TRUE(second.Ok());
  EXPECT_EQ(second.blocks[0].bytecode, first.blocks[0].bytecode);
  EXPECT_EQ(wad::ListAssembled(second, second.blocks[0], 0x40000), listing);
  ASSERT_EQ(second.blocks[0].uses.size(), first.blocks[0].uses.size()) << "the names it binds";
  for (size_t i = 0; i < first.blocks[0].uses.size(); ++i)
    EXPECT_EQ(second.blocks[0].uses[i].name, first.blocks[0].uses[i].name);
}

TEST(BytecodeListing, TheAssemblerNamesTheLineOfItsErrors) {
  struct Case {
    const char* text;
    int32_t line;
    const char* error;
  } cases[] = {
      {".code a\npush.q 1\n.end", 2, "unknown instruction push.q"},
      {".code a\nb nowhere\n.end", 2, "no label nowhere"},
      {".code a\npush.v x\n.end", 2, "a variable operand is $name$"},
      {"push.i 1", 1, "an instruction outside a block"},
      {".code a\n", 2, "a block without .end"},
      {".code a\n[00000000] 00000004 : 00000d0c    add.d.v\n.end", 2,
       "a listing line's offset is not the instruction's"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    wad::AssembledProgram program = wad::Assemble(c.text);
    EXPECT_EQ(program.error, c.error);
    EXPECT_EQ(program.error_line, c.line);
  }
}

class SourceLinesTest : public testing_support::VmTest {};

TEST_F(SourceLinesTest, LinesCountNewlinesAndFollowLineDirectives) {
  const char* one_line = "solo";
  LineTable* table = BuildLineTable(one_line);
  ASSERT_EQ(table->entries.size(), 2u);
  EXPECT_EQ(table->entries[0].start, 0);
  EXPECT_EQ(table->entries[1].start, 4);
  EXPECT_EQ(table->entries[1].line, 1);
  DeleteLineTable(table);
  const LinePair anywhere{0, 3};
  EXPECT_EQ(LineOfPosition(&anywhere, one_line), 1);

  // The directive counts from the line's second character, as the code's compiler writes it.
  const char* directed = "top\nX#line a 10\nnext\n#line b 50\nlast";
  std::string file;
  const LinePair second{0, 6};
  EXPECT_EQ(LineOfPosition(&second, directed, &file), 10);
  EXPECT_EQ(file, "a");
  file.clear();
  const LinePair third{0, 17};
  EXPECT_EQ(LineOfPosition(&third, directed, &file), 11);
  EXPECT_EQ(file, "a");
  const LinePair fourth{0, 23};
  EXPECT_EQ(LineOfPosition(&fourth, directed), 12) << "a directive at the very start of a line is not one";
  EXPECT_EQ(SourceLineText(&fourth, directed), "#line b 50");
  const LinePair past{0, 1000};
  EXPECT_EQ(LineOfPosition(&past, directed), -1);
  EXPECT_EQ(LineOfPosition(nullptr, directed), -1);
  EXPECT_EQ(SourceLineText(nullptr, directed), "<unknown source line>");
  EXPECT_EQ(SourceLineText(&past, directed), "last") << "a position past the end holds to the last line";
  const LinePair far{0, 0x80000000u};
  EXPECT_EQ(SourceLineText(&far, directed), "last") << "positions are unsigned";
  EXPECT_EQ(LineOfPosition(&far, directed), -1);

  // Positions and the directive's place count code points: a line's first character may take
  // several bytes.
  const char* wide = "top\n\xc3\xa9#line a 10\nnext";
  const LinePair wide_second{0, 5};
  file.clear();
  EXPECT_EQ(LineOfPosition(&wide_second, wide, &file), 10);
  EXPECT_EQ(file, "a");
  EXPECT_EQ(SourceLineText(&wide_second, wide), "\xc3\xa9#line a 10");

  // A line's text is cut at 255 bytes between code points, never inside one.
  std::string long_line(254, 'a');
  long_line += "\xc3\xa9";  // a two-byte code point across the cut
  long_line += 'b';
  const LinePair start{0, 0};
  EXPECT_EQ(SourceLineText(&start, long_line.c_str()), long_line.substr(0, 256)) << "the b goes";
  const std::string ascii_line(300, 'z');
  EXPECT_EQ(SourceLineText(&start, ascii_line.c_str()), std::string(255, 'z'));

  const uint32_t pairs[] = {0, 0, 8, 4, 20, 9};
  LinePair found{};
  EXPECT_TRUE(FindLineEntry(reinterpret_cast<const uint8_t*>(pairs), sizeof pairs, 12, &found));
  EXPECT_EQ(found.source_position, 4u);
  EXPECT_TRUE(FindLineEntry(reinterpret_cast<const uint8_t*>(pairs), sizeof pairs, 99, &found));
  EXPECT_EQ(found.source_position, 9u);
  const uint32_t late[] = {8, 1};
  EXPECT_FALSE(FindLineEntry(reinterpret_cast<const uint8_t*>(late), sizeof late, 4, &found));
  EXPECT_FALSE(FindLineEntry(nullptr, 0, 4, &found));
}

// A directive's number is read from its own line, after blanks; one that is missing, stands on
// a later line or lies outside int32 leaves the line uncounted by the directive. The count stops at
// int32's largest number.
TEST_F(SourceLinesTest, ADirectiveTakesItsNumberFromItsOwnLine) {
  struct Case {
    const char* source;  // the directive's line is the second
    int32_t directive_line;
    int32_t next_line;
  };
  const Case cases[] = {
      {"top\nX#line a 10\nnext", 10, 11},
      {"top\nX#line a\t\t7\nnext", 7, 8},
      {"top\nX#line a \nnext", 2, 3},
      {"top\nX#line a   \n10\nnext", 2, 3},
      {"top\nX#line a \r\n10\nnext", 2, 3},
      {"top\nX#line a\n10\nnext", 2, 3},
      {"top\nX#line a -\n10\nnext", 2, 3},
      {"top\nX#line a 12", 12, 12},
      // Numbers outside int32 are refused rather than wrapped (4294967306 is 10 past 2^32).
      {"top\nX#line a 4294967306\nnext", 2, 3},
      {"top\nX#line a -2147483649\nnext", 2, 3},
      {"top\nX#line a 99999999999999999999999\nnext", 2, 3},
      {"top\nX#line a -2147483648\nnext", INT32_MIN, INT32_MIN + 1},
      {"top\nX#line a 2147483647\nnext", INT32_MAX, INT32_MAX},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const std::string text = c.source;
    const LinePair directive{0, 5};
    EXPECT_EQ(LineOfPosition(&directive, c.source), c.directive_line);
    const size_t end = text.find('\n', 5);
    const LinePair next{0, uint32_t(end == std::string::npos ? text.size() - 1 : end + 1)};
    EXPECT_EQ(LineOfPosition(&next, c.source), c.next_line);
  }
}

// A line's text comes back as well-formed UTF-8: each ill-formed part of the source becomes one
// replacement character, and well-formed text is copied as it stands.
TEST_F(SourceLinesTest, ALinesTextIsReencodedAsUtf8) {
  const std::string replacement = "\xEF\xBF\xBD";
  struct Case {
    const char* source;
    std::string text;  // of the first line
  };
  const Case cases[] = {
      {"h\xC3\xA9llo \xE2\x82\xAC \xF0\x9D\x84\x9E", "h\xC3\xA9llo \xE2\x82\xAC \xF0\x9D\x84\x9E"},
      {"a\x80"
       "b",
       "a" + replacement + "b"},
      {"ab\xE2\x82", "ab" + replacement},
      {"\xF0\x9F\x98\nnext", replacement},
      {"\xC0\xAF", replacement + replacement},
      {"\xE0\x80\xAF", replacement + replacement + replacement},
      {"\xED\xA0\x80", replacement + replacement + replacement},
      {"\xF4\x90\x80\x80", replacement + replacement + replacement + replacement},
      {"x\xFF", "x" + replacement},
  };
  const LinePair start{0, 0};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(SourceLineText(&start, c.source), c.text);
  }
  // The limit counts the re-encoded bytes: a line of ill-formed bytes stops at the first
  // replacement to reach 255.
  const std::string broken(200, '\x80');
  EXPECT_EQ(SourceLineText(&start, broken.c_str()), [&] {
    std::string expected;
    for (int i = 0; i < 85; ++i) expected += replacement;
    return expected;
  }());
}

}  // namespace
}  // namespace vm
