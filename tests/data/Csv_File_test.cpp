// CSV files cut into lines and fields, and read into grids by load_csv.
#include "runner/data/Csv_File.h"

#include <string>
#include <vector>

#include "runner/data/Ds_Table.h"
#include "tests/data/File_Area_Fixture.h"

namespace data {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// The text is a std::string and not a C string because the NUL case must carry bytes past its NUL:
// with the explicit length 6 it holds a, line feed, b, NUL, c, line feed, and only the first two
// lines may come back.
struct CsvCase {
  const char* what;
  std::string text;
  Rows rows;
};

TEST(CsvFile, ParsesQuotesSeparatorsLineEndsAndEmptyFields) {
  const CsvCase cases[] = {
      {"CRLF lines", "a,b\r\nc\r\n", {{"a", "b"}, {"c"}}},
      {"a trailing comma adds an empty field", "a,b,\n", {{"a", "b", ""}}},
      {"empty fields", ",,x\n", {{"", "", "x"}}},
      {"blank lines of every kind are skipped", "a\r\n\r\n\n\rb\n\r\r\nc", {{"a"}, {"b"}, {"c"}}},
      {"a quoted comma", "\"x,y\",z\n", {{"x,y", "z"}}},
      {"a quoted line break", "\"one\r\ntwo\",3\n", {{"one\r\ntwo", "3"}}},
      {"a doubled quote", "\"say \"\"hi\"\"\"\n", {{"say \"hi\""}}},
      {"one quoted field a line", "\"a\"\n\"b\"\n", {{"a"}, {"b"}}},
      {"no final line break", "a\nb", {{"a"}, {"b"}}},
      {"a NUL ends the text", std::string("a\nb\0c\n", 6), {{"a"}, {"b"}}},
      {"only line breaks", "\r\n\n\r", {}},
      {"empty", "", {}},
      {"an unclosed quote runs to the end", "\"a,b\nc", {{"a,b\nc"}}},
  };
  for (const CsvCase& each : cases) EXPECT_EQ(ParseCsv(each.text), each.rows) << each.what;
}

// The cut is at the last separator of either kind, so "a/b\c" gives "a/b". A name with no
// separator has an empty directory even when the separator is to be kept.
TEST(CsvFile, DirectoryPartKeepsOrDropsTheSeparator) {
  EXPECT_EQ(ExtractFileDirectory("C:\\games\\save.txt", false), "C:\\games");
  EXPECT_EQ(ExtractFileDirectory("C:\\games\\save.txt", true), "C:\\games\\");
  EXPECT_EQ(ExtractFileDirectory("save.txt", true), "");
  EXPECT_EQ(ExtractFileDirectory("/save.txt", false), "");
  EXPECT_EQ(ExtractFileDirectory("/save.txt", true), "/");
  EXPECT_EQ(ExtractFileDirectory("a/b\\c", false), "a/b");
}

// Zero has two meanings: the answer for 0 itself, and the answer above 0x80000000, where the next
// power, 2^32, does not fit in 32 bits.
TEST(CsvFile, NextPowerOfTwoRoundsUpOrGivesZeroWhenItCannot) {
  struct Case {
    uint32_t value, expected;
  };
  for (const Case& c :
       {Case{0, 0}, Case{1, 1}, Case{2, 2}, Case{3, 4}, Case{5, 8}, Case{64, 64}, Case{65, 128},
        Case{0x80000000u, 0x80000000u}, Case{0x80000001u, 0}, Case{0xFFFFFFFFu, 0}})
    EXPECT_EQ(NextPowerOfTwo(c.value), c.expected) << c.value;
}

class LoadCsvTest : public testing_support::FileAreaTest {
 protected:
  // The text of cell (x, y), "0" for the real 0, "?" for anything else.
  std::string Cell(int32_t p_grid, int32_t p_x, int32_t p_y) {
    const RValue* cell = DsGridCell(p_grid, p_x, p_y);
    if (!cell) return "?";
    if (script::IsKind(*cell, script::ValueKind::String)) return cell->pString->Text();
    return script::IsKind(*cell, script::ValueKind::Real) && cell->val == 0 ? "0" : "?";
  }
  // The low 32 bits are read as a signed integer, so a grid's index and the -1 of a failed load
  // both come out directly.
  int32_t Load(const char* p_name) { return int32_t(Call("load_csv", {Str(p_name)}).v64 & 0xFFFFFFFF); }
};

TEST_F(LoadCsvTest, FillsAGridFromTheSaveAreaFirst) {
  // Both areas hold the name with different contents; the bundled text would make a 1 by 1 grid,
  // so the size 2 by 3 shows which one was read.
  Bundle("table.csv", "bundle\n");
  Save("table.csv", "a,b\r\nc\r\nd,e,f\r\n");
  int32_t grid = Load("table.csv");
  int32_t width = 0, height = 0;
  ASSERT_TRUE(DsGridSize(grid, &width, &height));
  // The first line, "a,b", fixes the width at 2, and the later lines are fitted to it.
  EXPECT_EQ(width, 2);
  EXPECT_EQ(height, 3);
  EXPECT_EQ(Cell(grid, 0, 0), "a");
  EXPECT_EQ(Cell(grid, 1, 0), "b");
  EXPECT_EQ(Cell(grid, 0, 1), "c");
  EXPECT_EQ(Cell(grid, 1, 1), "0") << "a short line leaves the real 0";
  EXPECT_EQ(Cell(grid, 1, 2), "e") << "extra fields are dropped";

  Bundle("own.csv", "x\n");
  EXPECT_EQ(Cell(Load("own.csv"), 0, 0), "x");
}

TEST_F(LoadCsvTest, RefusesMissingEmptyHugeAndNonTextNames) {
  Save("breaks.csv", "\r\n\r\n");
  // 5001 columns and 4,001 rows would be 20 million cells from 21 KB.
  std::string huge(5000, ',');
  huge += "\n";
  // Each two-byte line costs a whole row of 5001 cells.
  for (int i = 0; i < 4000; ++i) huge += "x\n";
  Save("huge.csv", huge);
  // This file is really written, so the -1 for its name is not just that of a missing file.
  m_folder.Write("outside/escape.csv", "a\n");
  for (const char* name : {"missing.csv", "breaks.csv", "huge.csv", "../outside/escape.csv", "/etc/hostname"})
    EXPECT_EQ(Load(name), -1) << name;
  EXPECT_EQ(Raised([&] { Call("load_csv", {Num(3)}); }), "load_csv - parameter should be a filename");
}

}  // namespace
}  // namespace data
