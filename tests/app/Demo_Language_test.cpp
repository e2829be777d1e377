// The demo game's languages in the real runner: the localisation files beside the data file are
// listed and the saved language's texts loaded after start-up; a damaged or missing file falls
// back to English with one logged line.

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <filesystem>
#include <string>

#include "tests/app/Runner_Process.h"
#include "tests/app/State_Dump_Lookup.h"
#include "tests/app/State_Dump_Reader.h"
#include "tests/support/Temp_Folder.h"
#include "tests/support/Test_Paths.h"

namespace app {
namespace {

constexpr char kFallbackLine[] =
    "Language file french_fr_language_file.json is missing or damaged: falling back to English";

using state_dump::Member;

// The number of times p_line stands in p_text.
int Count(const std::string& p_text, const std::string& p_line) {
  int count = 0;
  for (size_t at = p_text.find(p_line); at != std::string::npos; at = p_text.find(p_line, at + 1)) ++count;
  return count;
}

// The demo's data file and localisation files copied into a folder of the test's own, with the
// French file replaced by p_french (unchanged when empty), the saved settings choosing p_code.
struct DemoCopy {
  ::testing_support::TempFolder folder;
  std::string data;

  DemoCopy(const std::string& p_code, const std::string& p_french) {
    const std::filesystem::path demo = std::filesystem::path(test_paths::kDemoData).parent_path();
    data = folder.Path("game/data.win");
    std::filesystem::create_directories(folder.Path("game"));
    std::filesystem::copy_file(test_paths::kDemoData, data);
    std::filesystem::copy(demo / "localizations", folder.Path("game/localizations"));
    if (!p_french.empty()) folder.Write("game/localizations/french_fr_language_file.json", p_french);
    std::filesystem::create_directories(folder.Path("home/Tessarine/save"));
    folder.Write("home/Tessarine/save/Settings.json", "{\"language\": \"" + p_code + "\"}");
  }
  // A headless run of 30 frames; its state dump.
  json_object* Run(testing_support::RunnerRun* out_run) {
    *out_run =
        testing_support::RunRunner({"-game", data, "-headless", "-frames", "30", "-virtualclock",
                                    "-statedump", folder.Path("state.json")},
                                   folder.Path("output.txt"), {"XDG_DATA_HOME=" + folder.Path("home")});
    return state_dump::Parse(folder.Read("state.json"));
  }
};

TEST(DemoLanguageTest, TheDemoShipsEnglishAndFrenchAndLoadsTheSavedOne) {
  DemoCopy copy("fr", "");
  testing_support::RunnerRun run;
  json_object* root = copy.Run(&run);
  ASSERT_EQ(run.exit_code, 0) << run.output;
  ASSERT_NE(root, nullptr);
  json_object* globals = Member(root, "globals");
  EXPECT_STREQ(json_object_to_json_string_ext(Member(globals, "languages_found"), JSON_C_TO_STRING_PLAIN),
               R"(["english_en_language_file.json","french_fr_language_file.json"])");
  EXPECT_STREQ(json_object_get_string(Member(globals, "language")), "fr");
  EXPECT_EQ(json_object_get_int(Member(globals, "language_index")), 1);
  EXPECT_FALSE(json_object_get_boolean(Member(globals, "language_loading"))) << "the file has arrived";
  EXPECT_EQ(Count(run.output, "falling back to English"), 0) << run.output;
  json_object_put(root);
}

// The French file chosen by the saved settings but unusable when it is read: damaged (its JSON cut
// short), or listed by the folder's search but missing when it is opened (a link to nothing).
TEST(DemoLanguageTest, AMissingOrDamagedLanguageFile_FallsBackToEnglishWithOneLoggedLine) {
  struct Case {
    const char* name;
    const char* damaged_text;  // null: the file is a link to a file that does not exist
  };
  for (const Case& each : {Case{"damaged", "{\"play_button\": "}, Case{"missing", nullptr}}) {
    SCOPED_TRACE(each.name);
    DemoCopy copy("fr", each.damaged_text ? each.damaged_text : "");
    if (!each.damaged_text) {
      const std::string french = copy.folder.Path("game/localizations/french_fr_language_file.json");
      std::filesystem::remove(french);
      std::filesystem::create_symlink(copy.folder.Path("game/localizations/gone.json"), french);
    }
    testing_support::RunnerRun run;
    json_object* root = copy.Run(&run);
    ASSERT_EQ(run.exit_code, 0) << run.output;
    ASSERT_NE(root, nullptr);
    json_object* globals = Member(root, "globals");
    EXPECT_STREQ(json_object_get_string(Member(globals, "language")), "en");
    EXPECT_EQ(json_object_get_int(Member(globals, "language_index")), 0);
    EXPECT_FALSE(json_object_get_boolean(Member(globals, "language_loading"))) << "English has arrived";
    EXPECT_EQ(Count(run.output, kFallbackLine), 1) << run.output;
    EXPECT_EQ(Count(run.output, "falling back to English"), 1) << "English itself loaded without a word";
    EXPECT_EQ(run.output.find("ERROR"), std::string::npos) << run.output;
    json_object_put(root);
  }
}

}  // namespace
}  // namespace app
