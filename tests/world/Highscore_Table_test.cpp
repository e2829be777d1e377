// The high-score table: ordering, the file form both ways, damaged files, and when the built-ins
// read and write the file.
#include "runner/world/Highscore_Table.h"

#include <string>
#include <vector>

#include "runner/data/Data.h"
#include "runner/world/Room_Flow.h"
#include "tests/gal/Gal_Fixture.h"
#include "tests/graphics/Font_Fixtures.h"
#include "tests/support/Builtin_Call.h"
#include "tests/support/Temp_Folder.h"
#include "tests/world/World_Fixture.h"

namespace world {
namespace {

// The table's file in the save area.
constexpr char kFileName[] = "hiscore.dat";

class HighscoreTest : public ::testing_support::BuiltinCallTestOn<testing_support::WorldTest> {
 protected:
  void SetUp() override {
    BuiltinCallTestOn::SetUp();
    RegisterHighscoreBuiltins();
    const std::string root = m_folder.Root() + "/";
    data::SetSandboxRoots(root.c_str(), root.c_str());
  }
  void TearDown() override {
    data::SetSandboxRoots("", "");
    BuiltinCallTestOn::TearDown();
  }
  static void PutFile(const std::vector<uint8_t>& p_bytes) {
    ASSERT_TRUE(data::WriteFileToSaveArea(kFileName, p_bytes.data(), int32_t(p_bytes.size())));
  }
  // The file's bytes; empty when there is none.
  static std::vector<uint8_t> FileBytes() {
    int32_t size = 0;
    unsigned char* bytes = data::ReadSaveAreaFile(kFileName, &size);
    if (bytes == nullptr) return {};
    std::vector<uint8_t> copy(bytes, bytes + size);
    script::MemFree(bytes);
    return copy;
  }
  static std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (int32_t i = 1; i <= kHighscoreEntries; ++i) names.push_back(HighscoreGetName(i));
    return names;
  }

  ::testing_support::TempFolder m_folder;
};

TEST_F(HighscoreTest, ScoresEnterBelowEqualOnesAndTheFileRoundTrips) {
  HighscoreAdd("ada", 100);
  EXPECT_EQ(HighscoreGetName(1), std::string("ada"));
  EXPECT_EQ(HighscoreGetName(2), std::string("<nobody>"));
  EXPECT_EQ(HighscoreGetValue(2), 0);
  HighscoreAdd("grace", 100);
  HighscoreAdd("linus", 250);
  HighscoreAdd("zero", 0);  // beats nobody: not entered
  EXPECT_EQ(Names()[0] + "," + Names()[1] + "," + Names()[2] + "," + Names()[3], "linus,ada,grace,<nobody>");
  EXPECT_TRUE(HighscoreChanged());

  const std::vector<uint8_t> bytes = HighscoreSerialise();
  // "linus": length 5, five bytes, three 0xF0; "<nobody>" (8) has no padding.
  const std::vector<uint8_t> first(bytes.begin() + 8, bytes.begin() + 24);
  EXPECT_EQ(first,
            (std::vector<uint8_t>{5, 0, 0, 0, 'l', 'i', 'n', 'u', 's', 0xF0, 0xF0, 0xF0, 250, 0, 0, 0}));
  EXPECT_EQ(bytes[4] | bytes[5] << 8, int(bytes.size()));

  HighscoreClear();
  ASSERT_TRUE(HighscoreParse(bytes));
  EXPECT_EQ(HighscoreGetName(3), std::string("grace"));
  EXPECT_EQ(HighscoreGetValue(1), 250);
  EXPECT_FALSE(HighscoreChanged());
  EXPECT_EQ(HighscoreGetName(0), std::string(""));
  EXPECT_EQ(HighscoreGetValue(11), 0);
}

TEST_F(HighscoreTest, DamagedFilesAreReadOnlyAsFarAsTheyAreSound) {
  HighscoreAdd("ada", 300);
  HighscoreAdd("bob", 200);
  const std::vector<uint8_t> good = HighscoreSerialise();
  HighscoreClear();
  HighscoreAdd("kept", 7);

  std::vector<uint8_t> bad_magic = good;
  bad_magic[0] = 'X';
  std::vector<uint8_t> long_size = good;
  long_size[4] = uint8_t(good.size() + 1);
  EXPECT_FALSE(HighscoreParse(bad_magic));
  EXPECT_FALSE(HighscoreParse(long_size));
  EXPECT_FALSE(HighscoreParse(std::vector<uint8_t>(good.begin(), good.begin() + 6)));
  EXPECT_EQ(HighscoreGetName(1), std::string("kept"));

  // Cut inside the second entry: the first is read, the rest keep what they held.
  std::vector<uint8_t> cut(good.begin(), good.begin() + 8 + 12 + 6);
  cut[4] = uint8_t(cut.size());
  ASSERT_TRUE(HighscoreParse(cut));
  EXPECT_EQ(HighscoreGetName(1), std::string("ada"));
  EXPECT_EQ(HighscoreGetName(2), std::string("<nobody>"));

  // A name longer than 256 ends the reading; that entry loses its name.
  HighscoreClear();
  std::vector<uint8_t> too_long = good;
  too_long[8 + 12] = 0x01;
  too_long[8 + 12 + 1] = 0x01;  // length 257
  ASSERT_TRUE(HighscoreParse(too_long));
  EXPECT_EQ(HighscoreGetName(1), std::string("ada"));
  EXPECT_EQ(HighscoreGetName(2), std::string(""));
  EXPECT_EQ(HighscoreGetName(3), std::string("<nobody>"));
}

TEST_F(HighscoreTest, BuiltinsReadTheFileOnceAndSaveOnlyChanges) {
  HighscoreAdd("file", 42);
  PutFile(HighscoreSerialise());
  HighscoreClear();
  HighscoreAdd("later", 43);
  const std::vector<uint8_t> later = HighscoreSerialise();
  HighscoreClear();

  EXPECT_EQ(Text(Call("highscore_name", {Num(1)})), "file");
  PutFile(later);
  EXPECT_EQ(Real(Call("highscore_value", {Num(1)})), 42) << "the file is read at the first use only";
  ASSERT_TRUE(data::DeleteSaveAreaFile(kFileName));
  HighscoreSave();
  EXPECT_TRUE(FileBytes().empty()) << "nothing changed: nothing written";

  Call("highscore_add", {Str("new"), Num(50)});
  HighscoreSave();
  const std::vector<uint8_t> saved = FileBytes();
  HighscoreClear();
  ASSERT_TRUE(HighscoreParse(saved));
  EXPECT_EQ(HighscoreGetName(1), std::string("new"));
  EXPECT_EQ(HighscoreGetName(2), std::string("file"));
}

// The file holds no empty name: a score entered with one reads back nameless. A nameless entry is
// written with its own score, not with 0: a zero would lose the score at the next save and rank
// it above lower scores.
TEST_F(HighscoreTest, ANamelessEntryIsWrittenWithItsScoreNotZero_ThroughRepeatedSaves) {
  HighscoreAdd("", 500);
  for (int cycle = 0; cycle < 2; ++cycle) {
    const std::vector<uint8_t> bytes = HighscoreSerialise();
    HighscoreClear();
    ASSERT_TRUE(HighscoreParse(bytes));
    EXPECT_EQ(HighscoreGetValue(1), 500) << "cycle " << cycle;
    EXPECT_EQ(HighscoreGetName(1), std::string("")) << "cycle " << cycle;
  }
  EXPECT_EQ(HighscoreGetValue(2), 0);
}

// A name the file's reader would refuse (over 256 bytes) is saved cut to 256, back to the start
// of a character, so that it and the entries below it read back.
TEST_F(HighscoreTest, ALongNameIsSavedCutSoTheEntriesBelowItSurvive) {
  struct Case {
    std::string name;
    std::string saved;
  };
  const Case cases[] = {
      {std::string(300, 'a'), std::string(256, 'a')},
      {std::string(255, 'a') + "\xC3\xA9", std::string(255, 'a')},  // the two bytes of one letter
      {std::string(256, 'b'), std::string(256, 'b')},
  };
  for (const Case& c : cases) {
    HighscoreClear();
    HighscoreAdd(c.name.c_str(), 500);
    HighscoreAdd("bob", 100);
    const std::vector<uint8_t> bytes = HighscoreSerialise();
    HighscoreClear();
    ASSERT_TRUE(HighscoreParse(bytes));
    EXPECT_EQ(HighscoreGetName(1), c.saved) << c.name.size() << " bytes";
    EXPECT_EQ(HighscoreGetValue(1), 500);
    EXPECT_EQ(HighscoreGetName(2), std::string("bob"));
    EXPECT_EQ(HighscoreGetValue(2), 100);
  }
}

TEST_F(HighscoreTest, ClearCountsAsTheFirstUseAndIsNotSaved) {
  HighscoreAdd("file", 42);
  const std::vector<uint8_t> file = HighscoreSerialise();
  PutFile(file);
  HighscoreClear();
  ASSERT_TRUE(HighscoreParse(HighscoreSerialise()));  // an empty table, unchanged since read
  Call("highscore_clear");
  EXPECT_EQ(Text(Call("highscore_name", {Num(1)})), "<nobody>") << "the file is not read";
  HighscoreSave();
  EXPECT_EQ(FileBytes(), file) << "the file stays as it was";
}

// The table drawn on llvmpipe in a font of 2 x 2 blocks, advance 3: ten rows of (y2 - y1) / 10
// pixels, each name from x1 and its score ending at x2.
TEST_F(HighscoreTest, DrawHighscoreWritesTenRowsOfNamesAndRightAlignedScores) {
  constexpr uint32_t kClear = 0xFF000000;
  gal_test::Renderer r{"sdl"};
  if (!r.Ready()) GTEST_SKIP() << "no GL device";
  graphics::Graphics& g = *r.graphics;
  std::vector<font_test::Glyph> glyphs;
  for (char ch : std::string("<>abdnoy0123456789")) glyphs.push_back({ch, 3, 2, 2});
  font_test::FontFile font(g, glyphs, 3);
  g.text.SetCurrentFont(0, g.fonts);
  ASSERT_TRUE(g.BeginFrame());
  g.targets.Clear(kClear, 1.0f, 0, graphics::kClearColour);
  g.draw.SetColour(0xFFFFFF);
  Call("highscore_clear");
  Call("highscore_add", {Str("ada"), Num(250)});

  Call("draw_highscore", {Num(2), Num(0), Num(62), Num(30)});
  const std::vector<uint32_t> frame = r.Frame();
  auto lit_columns = [&](int32_t p_y) {
    std::vector<int32_t> lit;
    for (int32_t x = 0; x < gal_test::kWidth; ++x)
      if (frame[size_t(p_y) * gal_test::kWidth + size_t(x)] != kClear) lit.push_back(x);
    return lit;
  };
  auto blocks = [](int32_t p_x, int32_t p_count) {
    std::vector<int32_t> columns;
    for (int32_t i = 0; i < p_count; ++i) columns.insert(columns.end(), {p_x + 3 * i, p_x + 3 * i + 1});
    return columns;
  };
  auto join = [](std::vector<int32_t> p_a, const std::vector<int32_t>& p_b) {
    p_a.insert(p_a.end(), p_b.begin(), p_b.end());
    return p_a;
  };
  EXPECT_EQ(lit_columns(0), join(blocks(2, 3), blocks(53, 3))) << "ada, 250 ending at x2";
  for (int32_t row = 1; row < 10; ++row)
    EXPECT_EQ(lit_columns(3 * row + 1), join(blocks(2, 8), blocks(59, 1))) << "<nobody>, 0 in row " << row;
  EXPECT_TRUE(lit_columns(2).empty()) << "rows are three pixels apart, glyphs two high";
}

}  // namespace
}  // namespace world
