// The interface languages (scr_language): the list built from the localisation files found, the
// choice by group code with English as the fallback, the font set at once, the file loaded into
// the text map through the controller's asynchronous completion, and the fall back to English
// when a language file is missing or damaged.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "runner/graphics/Graphics.h"
#include "runner/graphics/Graphics_Host.h"
#include "tests/game/Builtin_Names.h"
#include "tests/game/Game_Fixture.h"
#include "tests/support/File_Bytes.h"

namespace {

using namespace game::testing_support;
using tsl::Value;

inline constinit tsl::Function t_ds_map_size{"ds_map_size"};
inline constinit tsl::Function t_ds_map_find_value{"ds_map_find_value"};
inline constinit tsl::Function t_ds_exists{"ds_exists"};

// The fonts 0 to 5 of the game's font table (fnt_zh to fnt_base), all DejaVu Sans here.
constexpr int kGameFonts = 6;
constexpr char kFace[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

constexpr char kEnglish[] = R"({"play_button": "Play", "back_button": "Back"})";
constexpr char kFrench[] = R"({"play_button": "Jouer", "back_button": "Retour"})";
constexpr int kDsTypeMap = 1;

class LanguageTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    ASSERT_TRUE(tsl::ResolveNames({}, {&t_draw_get_font, &t_ds_map_size, &t_ds_map_find_value, &t_ds_exists})
                    .empty());
    LoadGame();
    AddFonts();
  }
  // The game's six fonts (the test reads the face itself), so that choosing one by index finds it.
  void AddFonts() {
    m_start_renderer.reset();
    m_start_renderer = std::make_unique<gal_test::Renderer>("null");
    graphics::FontTable& fonts = graphics::Graphics::Get()->fonts;
    fonts.read_font_file = ::testing_support::ReadFileBytes;
    fonts.EnsureLibrary();
    for (int32_t index = 0; index < kGameFonts; ++index)
      ASSERT_EQ(fonts.Add(kFace, 12, false, false, 32, 127), index);
  }
  // A table row's fresh runtime, with the fonts and no language file yet.
  void RestartWithoutFiles() {
    RestartRuntime();
    AddFonts();
    std::filesystem::remove_all(m_files.Path("localizations"));
  }
  void WriteLanguage(const std::string& p_name, const std::string& p_text) {
    std::filesystem::create_directories(m_files.Path("localizations"));
    m_files.Write("localizations/" + p_name, p_text);
  }
  // The game started with p_code as its saved language; both loads completed.
  void StartWithSavedLanguage(const std::string& p_code) {
    WriteSavedFile("Settings.json", "{\"language\": \"" + p_code + "\"}");
    StartGame();
    Frame();
    Frame();
  }
  static std::string Text(const char* p_key) {
    const Value text = t_ds_map_find_value(Global(v_string_map), p_key);
    return text.IsUndefined() ? "(undefined)" : text.Text();
  }
  static std::string CurrentFile() {
    return Value(Global(v_languages).At(Global(v_language_index).Int())[v_file_name]).Text();
  }
};

TEST_F(LanguageTest, TheList_HoldsTheFilesFoundWithTheirNamesAndGroupCodesInTheOrderFound) {
  WriteLanguage("english_en_language_file.json", kEnglish);
  WriteLanguage("chinesetw_zh_language_file.json", "{}");
  WriteLanguage("old_english_en_language_file.json", "{}");
  m_files.Write("localizations/readme.txt", "not a language");
  StartWithSavedLanguage("en");
  EXPECT_EQ(Canonical(Global(v_languages)),
            R"([{"file_name":"chinesetw_zh_language_file.json","group_name":"zh","name":"Chinesetw"},)"
            R"({"file_name":"english_en_language_file.json","group_name":"en","name":"English"},)"
            R"({"file_name":"old_english_en_language_file.json","group_name":"en","name":"Old"}])");
  EXPECT_EQ(Json(Global(v_languages_found)),
            R"(["chinesetw_zh_language_file.json","english_en_language_file.json",)"
            R"("old_english_en_language_file.json"])");
}

// A file both in the save area and beside the game is one language, listed once; its text is the
// save area's copy.
TEST_F(LanguageTest, AFileInTheSaveAreaAndBesideTheGame_IsListedOnceAndReadFromTheSaveArea) {
  WriteLanguage("english_en_language_file.json", kEnglish);
  WriteLanguage("french_fr_language_file.json", kFrench);
  std::filesystem::create_directories(m_files.Path("save_area/localizations"));
  m_files.Write("save_area/localizations/english_en_language_file.json", kFrench);
  StartWithSavedLanguage("en");
  ASSERT_EQ(Global(v_languages).Length(), 2);
  EXPECT_EQ(Value(Global(v_languages).At(0)[v_file_name]).Text(), "english_en_language_file.json");
  EXPECT_EQ(Value(Global(v_languages).At(1)[v_file_name]).Text(), "french_fr_language_file.json");
  EXPECT_EQ(CurrentFile(), "english_en_language_file.json");
  EXPECT_EQ(Text("play_button"), "Jouer") << "the save area's copy is read";
}

TEST_F(LanguageTest, ASavedCode_ChoosesItsFirstFile_AndACodeNoFileHasTheLastEnglishOne) {
  const struct {
    const char* code;
    const char* file;
  } cases[] = {
      {"zh", "chinesecn_zh_language_file.json"},
      {"fr", "french_fr_language_file.json"},
      {"xx", "old_english_en_language_file.json"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.code);
    RestartWithoutFiles();
    for (const char* name : {"chinesecn_zh", "chinesetw_zh", "english_en", "french_fr", "old_english_en"})
      WriteLanguage(std::string(name) + "_language_file.json", kEnglish);
    StartWithSavedLanguage(row.code);
    EXPECT_EQ(CurrentFile(), row.file);
    EXPECT_EQ(Global(v_language).Text(), std::string(row.code) == "xx" ? "en" : row.code);
  }
}

TEST_F(LanguageTest, LoadLanguage_SetsTheLanguagesFontAtOnceAndKeepsTheOldTextsUntilTheFileArrives) {
  for (const char* name : {"english_en", "japanese_ja", "polish_pl", "russian_ru"})
    WriteLanguage(std::string(name) + "_language_file.json", kEnglish);
  StartGame();
  EXPECT_TRUE(bool(t_ds_exists(Global(v_string_map), kDsTypeMap)));
  EXPECT_EQ(t_ds_map_size(Global(v_string_map)).Real(), 0)
      << "an empty map, not undefined, until the first file arrives";
  const struct {
    const char* code;
    int32_t font;
    bool non_orthodox;
  } cases[] = {
      {"ja", game::assets::fnt_ja, true},
      {"pl", game::assets::fnt_pl, true},
      {"ru", game::assets::fnt_base, false},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.code);
    tsl::global[v_language] = row.code;
    Run(tsl_Script_get_language_index);
    Run(tsl_Script_load_language);
    EXPECT_EQ(t_draw_get_font().Real(), row.font);
    EXPECT_EQ(bool(Global(v_is_non_orthodox_language)), row.non_orthodox);
    EXPECT_TRUE(bool(Global(v_language_loading)));
    EXPECT_EQ(Global(v_language_updating).Real(), 2);
  }
}

TEST_F(LanguageTest, TheChosenFile_FillsTheTextMapWhenItArrivesAndAChangeIsSavedWithTheSettings) {
  WriteLanguage("english_en_language_file.json", kEnglish);
  WriteLanguage("french_fr_language_file.json", kFrench);
  StartWithSavedLanguage("fr");
  EXPECT_EQ(Text("play_button"), "Jouer");
  EXPECT_EQ(Text("no_such_key"), "(undefined)");
  EXPECT_FALSE(bool(Global(v_language_loading)));
  // The options menu's change: the index, then load_language.
  tsl::global[v_language_index] = 0;
  Run(tsl_Script_load_language);
  EXPECT_EQ(Text("play_button"), "Jouer") << "the texts in use stay until the new file arrives";
  Frame();
  EXPECT_EQ(Text("play_button"), "Play");
  EXPECT_EQ(Global(v_language).Text(), "en");
  EXPECT_NE(SavedFile("Settings.json").find("\"language\":\"en\""), std::string::npos)
      << "the settings saved with the language: " << SavedFile("Settings.json");
}

TEST_F(LanguageTest, AMissingOrDamagedFile_FallsBackToEnglish) {
  const struct {
    const char* label;
    const char* french;  // nullptr: listed, then gone before the settings ask for it
  } cases[] = {
      {"not JSON", "{\"play_button\": \"Jouer\""},
      {"not an object", "[\"Jouer\"]"},
      {"empty", ""},
      {"missing", nullptr},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.label);
    RestartWithoutFiles();
    WriteLanguage("english_en_language_file.json", kEnglish);
    WriteLanguage("french_fr_language_file.json", row.french ? row.french : kFrench);
    WriteSavedFile("Settings.json", R"({"language": "fr"})");
    StartGame();  // the list is made: the French file is in it
    if (!row.french) std::filesystem::remove(m_files.Path("localizations/french_fr_language_file.json"));
    for (int frame = 0; frame < 4; ++frame) Frame();
    EXPECT_EQ(Global(v_language).Text(), "en");
    EXPECT_EQ(CurrentFile(), "english_en_language_file.json");
    EXPECT_EQ(Text("play_button"), "Play");
  }
}

// A file that arrives after another language was chosen, damaged or whole, leaves that choice
// alone: the newer file's texts and its code, saved with the settings, are what stay. (Loads that
// finish in the same frame complete newest first, so the older file is the later arrival.)
TEST_F(LanguageTest, AFileArrivingAfterANewerChoice_LeavesTheNewerChoice) {
  const struct {
    const char* label;
    const char* german;
  } cases[] = {
      {"damaged", "{\"play_button\""},
      {"whole", R"({"play_button": "Spielen", "back_button": "Zurueck"})"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.label);
    RestartWithoutFiles();
    WriteLanguage("english_en_language_file.json", kEnglish);
    WriteLanguage("french_fr_language_file.json", kFrench);
    WriteLanguage("german_de_language_file.json", row.german);
    StartWithSavedLanguage("en");
    tsl::global[v_language] = "de";
    Run(tsl_Script_get_language_index);
    Run(tsl_Script_load_language);
    tsl::global[v_language] = "fr";
    Run(tsl_Script_get_language_index);
    Run(tsl_Script_load_language);
    for (int frame = 0; frame < 4; ++frame) Frame();
    EXPECT_EQ(Global(v_language).Text(), "fr");
    EXPECT_EQ(CurrentFile(), "french_fr_language_file.json");
    EXPECT_EQ(Text("play_button"), "Jouer");
    EXPECT_NE(SavedFile("Settings.json").find("\"language\":\"fr\""), std::string::npos)
        << SavedFile("Settings.json");
  }
}

TEST_F(LanguageTest, ADamagedEnglishFile_KeepsTheTextsInUseAndLoadsNothingMore) {
  WriteLanguage("english_en_language_file.json", "{\"play_button\"");
  StartWithSavedLanguage("en");
  Frame();
  EXPECT_EQ(Global(v_language).Text(), "en");
  EXPECT_EQ(t_ds_map_size(Global(v_string_map)).Real(), 0);
  EXPECT_FALSE(bool(Global(v_language_loading)));
  EXPECT_EQ(Global(v_async_type).Real(), -1.0) << "no load left outstanding";
}

TEST_F(LanguageTest, WithNoLanguageFile_NoneIsChosenAndTheTextMapStaysEmpty) {
  StartWithSavedLanguage("en");
  EXPECT_EQ(Global(v_language_index).Real(), -1);
  EXPECT_EQ(t_ds_map_size(Global(v_string_map)).Real(), 0);
  EXPECT_FALSE(bool(Global(v_language_loading)));
}

TEST_F(LanguageTest, TheWebBuild_ListsTheFixedFilesWhateverTheFolderHolds) {
  WriteLanguage("english_en_language_file.json", kEnglish);
  StartGame();
  tsl::global[v_is_browser] = true;
  tsl::global[v_language] = "zh";
  Run(tsl_Script_language_scr_load);
  EXPECT_EQ(Json(Global(v_languages_found)), Json(Global(v_languages_fixed)));
  ASSERT_EQ(Global(v_languages).Length(), 11);
  EXPECT_EQ(CurrentFile(), "chinesecn_zh_language_file.json");
  EXPECT_EQ(Value(Global(v_languages).At(9)[v_name]).Text(), "Japanese");
  EXPECT_EQ(t_draw_get_font().Real(), game::assets::fnt_zh);
}

}  // namespace
