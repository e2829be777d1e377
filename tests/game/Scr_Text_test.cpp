// The game's text drawing (scr_text): the outlined text's thirteen copies with their defaults,
// the measuring sizes, and the markup layout (placeholders, colour spans, hidden groups, wrapping,
// alignment and the character reveal), read from the text draws it makes.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/game/Builtin_Names.h"
#include "tests/game/Game_Fixture.h"
#include "tests/game/Test_Colours.h"
#include "tests/support/Test_Paths.h"

namespace {

using namespace game::testing_support;
using tsl::Value;

// Runs the text scripts through Run and judges them by the draw calls they make. SetUp swaps the
// builtin draw_text_transformed_colour for a recorder that appends to g_draws, a list shared by
// the whole file. An outlined text leaves thirteen entries with the text's own copy last, and
// Pieces keeps just those last copies, so the markup tests compare one entry a piece. A test that
// draws more than once has to clear g_draws in between. Expected positions come from string_width
// and string_height under the same font, so no pixel widths are written down here.
inline constinit tsl::Function t_string_width{"string_width"};
inline constinit tsl::Function t_string_height{"string_height"};
inline constinit tsl::Function t_make_colour_hsv{"make_colour_hsv"};

// One text draw as the outline makes it.
struct TextDraw {
  double x, y;
  std::string text;
  double xscale, yscale, angle;
  int32_t colour;  // the low 24 bits of the first corner's colour
  double alpha;
};
std::vector<TextDraw> g_draws;  // the draws of the running test

// Takes the builtin's place, so its arguments arrive in the builtin's order: x, y, text, the two
// scales, angle, four corner colours (6 to 9) and alpha (10). Only the first corner's colour is
// kept, turned into an integer first because the mask needs one.
void RecordTextDraw(script::RValue& r_result, script::VVObjectBase*, script::VVObjectBase*, int,
                    script::RValue* p_args) {
  g_draws.push_back(
      {script::RValueAsReal(p_args[0]), script::RValueAsReal(p_args[1]), script::ArgumentToString(p_args, 2),
       script::RValueAsReal(p_args[3]), script::RValueAsReal(p_args[4]), script::RValueAsReal(p_args[5]),
       int32_t(int64_t(script::RValueAsReal(p_args[6])) & 0xFFFFFF), script::RValueAsReal(p_args[10])});
  script::RValueInitUndefined(&r_result);
}

// Twelve outline and shadow copies, then the text itself. Pieces steps through g_draws by this
// number, so it must match what one outlined draw makes.
constexpr int kCopies = 13;
// Colours hold blue in the high byte and red in the low one: 0x3128D1 is red 0xD1, green 0x28,
// blue 0x31.
constexpr int32_t kTagRed = 0x3128D1;  // the "[red]" tag's colour
constexpr int32_t kBlue = 0xE75B46;
constexpr int32_t kVariable = 0x22FF00;

class TextTest : public GameTest {
 protected:
  TextTest() { m_runner_variables = true; }  // current_time, for the rainbow
  void SetUp() override {
    GameTest::SetUp();
    // The tests call these builtins themselves, so their names are bound first. A fatal failure in
    // SetUp keeps the test body from running.
    ASSERT_TRUE(tsl::ResolveNames({}, {&t_string_width, &t_string_height, &t_draw_get_halign,
                                       &t_draw_get_valign, &t_make_colour_hsv})
                    .empty());
    m_start_renderer = std::make_unique<gal_test::Renderer>("null");  // the draw state and the font
    script::ReplaceBuiltinFunction("draw_text_transformed_colour", RecordTextDraw);
    // The list outlives the fixture, so the draws of an earlier test are dropped here.
    g_draws.clear();
    // At scale 1 the offsets and line heights are plain pixels; tests about scaling set their own
    // value before Run.
    tsl::global[v_ui_scale] = 1;
  }
  // The pieces a markup draw made: the last copy (the text's own) of each outlined draw.
  static std::vector<TextDraw> Pieces() {
    std::vector<TextDraw> pieces;
    // Takes entries 12, 25, 38 and so on: 26 draws give two pieces. A group short of thirteen
    // gives none.
    for (size_t i = kCopies - 1; i < g_draws.size(); i += kCopies) pieces.push_back(g_draws[i]);
    return pieces;
  }
  static double Width(const char* p_text) { return t_string_width(p_text).Real(); }
  // Four less than the font's own height, the same reduction that real_string_height makes; the
  // markup moves down by this much a line.
  static double LineHeight() { return t_string_height("a").Real() - 4; }
};

TEST_F(TextTest, Outline_DrawsOutlineShadowAndTextCopiesAroundThePointInUnitsOfTheScale) {
  // A scale other than 1 tells units from pixels: the copy at (-1, -1) must land on (98, 48), not
  // (99, 49).
  tsl::global[v_ui_scale] = 2;
  Run(tsl_Script_draw_text_outline, 100, 50, "A");
  ASSERT_EQ(g_draws.size(), size_t(kCopies));
  // Listed in drawing order, which matters because later copies cover earlier ones: three rows
  // around the point, a further row two units down, and last the white text on the point itself.
  const struct {
    int dx, dy;
    int32_t colour;
  } copies[kCopies] = {{-1, -1, 0}, {0, -1, 0}, {1, -1, 0},          {-1, 0, 0}, {0, 0, 0},
                       {1, 0, 0},   {-1, 1, 0}, {0, 1, 0},           {1, 1, 0},  {-1, 2, 0},
                       {0, 2, 0},   {1, 2, 0},  {0, 0, kScriptWhite}};
  for (int i = 0; i < kCopies; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(g_draws[i].x, 100 + 2 * copies[i].dx);
    EXPECT_EQ(g_draws[i].y, 50 + 2 * copies[i].dy);
    EXPECT_EQ(g_draws[i].colour, copies[i].colour);
    EXPECT_EQ(g_draws[i].text, "A");
    EXPECT_EQ(g_draws[i].xscale, 2);
    EXPECT_EQ(g_draws[i].yscale, 2);
    EXPECT_EQ(g_draws[i].alpha, 1);
    EXPECT_EQ(g_draws[i].angle, 0);
  }
}

TEST_F(TextTest, Outline_ScalesDefaultInOrderAndColoursAlphaAndAngleReachEveryCopy) {
  tsl::global[v_ui_scale] = 2;
  Run(tsl_Script_draw_text_outline, 0, 0, "A", 3);
  EXPECT_EQ(g_draws.back().yscale, 3) << "yscale takes xscale";
  g_draws.clear();
  // An undefined xscale falls back to the interface scale, 2, while the given yscale stays 1.
  Run(tsl_Script_draw_text_outline, 0, 0, "A", undefined, 1);
  EXPECT_EQ(g_draws.back().xscale, 2);
  EXPECT_EQ(g_draws.back().yscale, 1);
  // Copy 9 is the first of the row two units down: 2 * 1 = 2 by yscale, where xscale would give 4.
  EXPECT_EQ(g_draws[9].y, 2) << "the vertical offsets in units of yscale";
  g_draws.clear();
  // Three different colours show which copies each argument reaches: the outline colour takes
  // copies 0 to 5, the shadow colour 6 to 11 (the rows one and two units down), the text colour
  // the last. With the defaults the first two are both black and can't be told apart.
  Run(tsl_Script_draw_text_outline, 0, 0, "A", 1, 1, kTagRed, kBlue, 0.5, 30, kVariable);
  ASSERT_EQ(g_draws.size(), size_t(kCopies));
  for (int i = 0; i < kCopies; ++i) {
    EXPECT_EQ(g_draws[i].alpha, 0.5);
    EXPECT_EQ(g_draws[i].angle, 30);
    EXPECT_EQ(g_draws[i].colour, i < 6 ? kBlue : i < 12 ? kVariable : kTagRed) << i;
  }
}

TEST_F(TextTest, TheMeasures_AreOnePixelWiderAndFourShorterAndAlignSetsBoth) {
  // An empty text still measures 1, since the extra pixel is added to a width of 0.
  EXPECT_EQ(Run(tsl_Script_real_string_width, "").Real(), 1);
  EXPECT_EQ(Run(tsl_Script_real_string_width, "Coins").Real(), Width("Coins") + 1);
  EXPECT_EQ(Run(tsl_Script_real_string_height, "Coins").Real(), t_string_height("Coins").Real() - 4);
  Run(tsl_Script_draw_set_align, 1, 2);
  EXPECT_EQ(t_draw_get_halign().Real(), 1);
  EXPECT_EQ(t_draw_get_valign().Real(), 2);
}

TEST_F(TextTest, TagColours_AreLookedUpExactlyAndTheRainbowFollowsTheClock) {
  // The lookup respects case, so "RED" is as unknown as "nothing", and an unknown name gives
  // white.
  const struct {
    const char* name;
    int32_t colour;
  } cases[] = {{"red", kTagRed},       {"variable", kVariable}, {"stats_pe", 0x22D7FF},   {"magma", 0x4976BA},
               {"obsidian", 0xFF347E}, {"RED", kScriptWhite},   {"nothing", kScriptWhite}};
  for (const auto& row : cases)
    EXPECT_EQ(Run(tsl_Script_text_mode_get_color, row.name).Real(), row.colour) << row.name;
  // The clock runs on between the reads: the colour is the hue of some moment between them.
  const double before = Global(v_current_time).Real();
  const double rainbow = Run(tsl_Script_text_mode_get_color, "rainbow").Real();
  const double after = Global(v_current_time).Real();
  bool seen = false;
  // Tries each millisecond between the two clock reads. The hue is the time over 18, wrapped at
  // 255, so a full turn takes 18 * 255 = 4590 ms.
  for (double now = before; now <= after; ++now)
    seen = seen || rainbow == t_make_colour_hsv(std::fmod(now / 18, 255), 255, 255).Real();
  EXPECT_TRUE(seen) << rainbow << " is not the hue of a moment between " << before << " and " << after;
}

TEST_F(TextTest, Info_MeasuresTheShownTextWithoutTagsAndGroups) {
  // Placeholders are filled in before measuring, and tags and groups count for nothing. In the
  // last row a "]" stands before the first "[", and the whole text counts as shown, "[c]"
  // included.
  const struct {
    const char* text;
    const char* values;
    const char* shown;
  } cases[] = {
      {"go [red]fast[] now", "[]", "go fast now"},
      {"{0} (hidden)coins [gold]{1}[]", "[12, \"x\"]", "12 coins x"},
      {"a]b[c]", "[]", "a]b[c]"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.text);
    const Value info = Run(tsl_Script_text_mod_info, row.text, Parse(row.values));
    // Comparing the whole canonical text also proves that the struct has no other fields. "go fast
    // now" has length 11, and its width carries the same extra pixel as real_string_width.
    EXPECT_EQ(Canonical(info), "{\"length\":" + Json(Value(double(std::string(row.shown).size()))) +
                                   ",\"width\":" + Json(Value(Width(row.shown) + 1)) + "}");
  }
}

TEST_F(TextTest, Markup_DrawsEachPieceInItsSpansColourSideBySide) {
  // A piece ends after a space or at a tag, so "go [red]fast[] now" makes four. "[]" returns to
  // the colour of the enclosing span, and one with no span open changes nothing. Brackets with a
  // space inside, as in "[red b", are drawn as text.
  const struct {
    const char* text;
    bool variables;
    std::vector<std::pair<std::string, int32_t>> pieces;
    std::optional<int32_t> colour = std::nullopt;  // the default colour, left out when none
  } cases[] = {
      {"go [red]fast[] now",
       false,
       {{"go ", kScriptWhite}, {"fast", kTagRed}, {" ", kScriptWhite}, {"now", kScriptWhite}}},
      {"ab[red]cd[]ef", false, {{"ab", kScriptWhite}, {"cd", kTagRed}, {"ef", kScriptWhite}}},
      {"[blue]a [red]b[] c[] d",
       false,
       {{"a ", kBlue}, {"b", kTagRed}, {" ", kBlue}, {"c", kBlue}, {" ", kScriptWhite}, {"d", kScriptWhite}}},
      {"{0} coins", true, {{"3", kVariable}, {" ", kScriptWhite}, {"coins", kScriptWhite}}},
      {"(hidden) shown", false, {{" ", kScriptWhite}, {"shown", kScriptWhite}}},
      {"a[] [red b",
       false,
       {{"a", kScriptWhite}, {" ", kScriptWhite}, {"[red ", kScriptWhite}, {"b", kScriptWhite}}},
      // A hidden group before a colour tag in the same piece is only hidden: it opens no span of
      // its own name, and "()" closes none.
      {"(note)[red]a[] b", false, {{"a", kTagRed}, {" ", kVariable}, {"b", kVariable}}, kVariable},
      {"[blue][red]a ()[]b[] c",
       false,
       {{"a ", kTagRed}, {"b", kBlue}, {" ", kScriptWhite}, {"c", kScriptWhite}}},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.text);
    g_draws.clear();
    const Value y = Run(tsl_Script_draw_text_mod, 10, 20, row.text, Parse("[3]"), undefined, undefined,
                        undefined, undefined, row.colour ? Value(*row.colour) : undefined, row.variables);
    // The script returns the y below the last line it drew, here one line down.
    EXPECT_EQ(y.Real(), 20 + LineHeight());
    const std::vector<TextDraw> pieces = Pieces();
    ASSERT_EQ(pieces.size(), row.pieces.size());
    double x = 10;
    for (size_t i = 0; i < pieces.size(); ++i) {
      EXPECT_EQ(pieces[i].text, row.pieces[i].first) << i;
      EXPECT_EQ(pieces[i].colour, row.pieces[i].second) << i;
      EXPECT_DOUBLE_EQ(pieces[i].x, x) << i;
      // Pieces advance by the plain width; the extra pixel of the measures doesn't enter the
      // positions.
      x += Width(row.pieces[i].first.c_str());
    }
  }
}

TEST_F(TextTest, Markup_WrapsAPieceWhoseWordPassesTheWidthAndCentredPiecesStillStartAtX) {
  const double first = Width("aaaa ");
  const double word = Width("bbbb");  // the second piece "bbbb " is measured without its space
  for (const bool wraps : {true, false}) {
    SCOPED_TRACE(wraps);
    g_draws.clear();
    // A line that exactly reaches the width still fits: the measured word ends at first + word +
    // 1, which passes the narrower limit and equals the wider one.
    const double max_width = first + word + (wraps ? 0 : 1);  // the word is measured one pixel wider
    const Value y = Run(tsl_Script_draw_text_mod, 10, 20, "aaaa bbbb ", undefined, max_width);
    EXPECT_EQ(y.Real(), 20 + LineHeight() * (wraps ? 2 : 1));
    const std::vector<TextDraw> pieces = Pieces();
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[1].x, wraps ? 10 : 10 + first);
    EXPECT_EQ(pieces[1].y, wraps ? 20 + LineHeight() : 20);
  }
  g_draws.clear();
  Run(tsl_Script_draw_set_align, 1, 0);
  Run(tsl_Script_draw_text_mod, 10, 20, "aaaa bbbb", undefined, undefined, undefined, 2);
  const std::vector<TextDraw> pieces = Pieces();
  ASSERT_EQ(pieces.size(), 2u);
  // Centred text is drawn around its x, so each piece is given its left edge plus half its scaled
  // width. At scale 2 the first piece is first * 2 wide and its centre lies half of that past 10.
  EXPECT_DOUBLE_EQ(pieces[0].x, 10 + first * 2 / 2);
  EXPECT_DOUBLE_EQ(pieces[1].x, 10 + first * 2 + word * 2 / 2);
}

// An opening tag's space that no longer fits its line starts the next one, and the span opens
// once: its "[]" returns to the default colour.
TEST_F(TextTest, Markup_ATagsSpaceThatWrapsOpensItsSpanOnce) {
  // The limit is the width of "aaaa " itself, so the first piece fills the line and the space
  // after the tag can't fit.
  const double first = Width("aaaa ");
  const Value y = Run(tsl_Script_draw_text_mod, 10, 20, "aaaa [red] b[] c", undefined, first);
  EXPECT_EQ(y.Real(), 20 + LineHeight() * 2);
  const std::vector<TextDraw> pieces = Pieces();
  ASSERT_EQ(pieces.size(), 5u);
  EXPECT_EQ(pieces[1].text, " ");
  EXPECT_EQ(pieces[1].x, 10) << "the tag's space starts the next line";
  EXPECT_EQ(pieces[1].y, 20 + LineHeight());
  // If the wrapped space opened the span twice, the single "[]" would close just one of them and
  // the last two pieces would stay red.
  const int32_t colours[] = {kScriptWhite, kTagRed, kTagRed, kScriptWhite, kScriptWhite};
  for (size_t i = 0; i < pieces.size(); ++i) EXPECT_EQ(pieces[i].colour, colours[i]) << pieces[i].text;
}

// Every text of the game's localisation files, drawn with its values plain and as variables,
// shows each character its author wrote outside the colour tags (no tag drawn as text, nothing
// hidden as a group), and measures as long as it draws, so a reveal has one value a character.
TEST_F(TextTest, TheGamesTexts_DrawEveryCharacterOutsideTheirTagsAndMeasureAsTheyDraw) {
  const std::filesystem::path folder =
      std::filesystem::path(test_paths::kAssetGenerator).parent_path() / "localizations";
  // Matches "[red]" and "[]", but not brackets holding a space or another "[", which the markup
  // draws as text.
  const std::regex tag(R"(\[[^\] \[]*\])");
  const Value values = Parse("[7, 8, 9]");
  int texts = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::ifstream file(entry.path());
    std::stringstream json;
    json << file.rdbuf();
    const Value map = Parse(json.str().c_str());
    const Value keys = t_struct_get_names(map);
    for (int32_t k = 0; k < keys.Length(); ++k) {
      const Value text = t_variable_struct_get(map, keys.At(k));
      // Entries that aren't plain strings have nothing to draw.
      if (!bool(f_is_string(text))) continue;
      ++texts;
      // Placeholders are filled before the tags are cut, so the expected text holds the values as
      // drawn.
      const std::string shown = std::regex_replace(f_string_ext(text, values).Text(), tag, "");
      for (const bool variables : {false, true}) {
        SCOPED_TRACE(entry.path().filename().string() + " " + keys.At(k).Text() +
                     (variables ? " variables" : ""));
        g_draws.clear();
        // Without a maximum width nothing wraps, and joining the pieces gives back the text in
        // order.
        Run(tsl_Script_draw_text_mod, 0, 0, text, values, undefined, undefined, 1, undefined, undefined,
            variables);
        std::string drawn;
        for (const TextDraw& piece : Pieces()) drawn += piece.text;
        EXPECT_EQ(drawn, shown);
        // Both sides count characters rather than bytes, which differ for accented or non-Latin
        // letters.
        EXPECT_EQ(Value(Run(tsl_Script_text_mod_info, text, values)[v_length]).Real(),
                  f_string_length(Value(drawn.c_str())).Real());
      }
    }
  }
  // Without this, a folder with no texts would pass with nothing compared.
  EXPECT_GT(texts, 0) << folder;
}

TEST_F(TextTest, Markup_RevealDrawsEachCharacterSlidingAndFadingByItsValue) {
  // The last argument holds one reveal value a character, and with it each character is drawn on
  // its own instead of by the word.
  Run(tsl_Script_draw_text_mod, 10, 20, "ab", undefined, undefined, undefined, 1, undefined, undefined,
      undefined, undefined, undefined, undefined, undefined, Parse("[1, 0]"));
  const std::vector<TextDraw> chars = Pieces();
  ASSERT_EQ(chars.size(), 2u);
  EXPECT_EQ(chars[0].text, "a");
  EXPECT_EQ(chars[0].x, 10);
  EXPECT_EQ(chars[0].y, 20);
  EXPECT_EQ(chars[0].alpha, 1);
  EXPECT_EQ(chars[0].angle, 0);
  EXPECT_EQ(chars[1].text, "b");
  // A value of 0 puts the character 2 to the right and 5 above its place (20 becomes 15), turned
  // by -10 and fully transparent; a value of 1 puts it exactly in place.
  EXPECT_DOUBLE_EQ(chars[1].x, 10 + Width("a") + 2);
  EXPECT_EQ(chars[1].y, 15);
  EXPECT_EQ(chars[1].alpha, 0);
  EXPECT_EQ(chars[1].angle, -10);
}

}  // namespace
