// Mapping lines: parsing, the text form, the database's order and platform filter, and the value
// of a standard input computed from raw device state.
#include "runner/input/Gamepad_Mapping.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "runner/data/Data.h"
#include "tests/host/Log_Capture.h"
#include "tests/support/Temp_Folder.h"

namespace input {
namespace {

// The fields stand in alphabetical order with the platform last, unlike the text form, so a round
// trip shows the reordering.
constexpr const char* kTellingRow =
    "03000000300f00000a01000000000000,3 In 1 Conversion "
    "Box,a:b2,b:b1,back:b9,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,"
    "dpup:h0.1,leftshoulder:b6,leftstick:b10,lefttrigger:b4,leftx:a0,lefty:a1,rightshoulder:b7,rightstick:"
    "b11,"
    "righttrigger:b5,rightx:a3,righty:a2,start:b8,x:b3,y:b0,platform:Windows,";
// The GUID of the row above as raw bytes, the form in which lookups take it.
constexpr uint8_t kTellingGuid[16] = {0x03, 0, 0, 0, 0x30, 0x0f, 0, 0, 0x0a, 0x01, 0, 0, 0, 0, 0, 0};

// The database is shared by the whole process, so it is emptied before and after each test.
class GamepadMappingTest : public ::testing::Test {
 protected:
  void SetUp() override { ClearGamepadMappings(); }
  void TearDown() override { ClearGamepadMappings(); }
};

TEST_F(GamepadMappingTest, LinesRoundTripOrAreRefused) {
  struct Row {
    const char* line;
    const char* text;  // null: the line does not parse
  };
  // The text form writes the GUID, name and platform, then the inputs in a fixed order, whole ones
  // before the signed halves. Platform names match without regard to case and come out in the
  // known spelling; an absent or unknown one becomes Windows. Unknown keys and empty values are
  // skipped, and keys ignore case: from "nokey:b3,a:,B:b4,a:b1,a:b9" only a:b9 and b:b4 remain.
  const Row rows[] = {
      {"abc,Pad", nullptr},  // no comma after the name
      {"abc", nullptr},
      {"abc,Pad,", "abc,Pad,platform:Windows,"},
      {"ABC,Pad,b:b1,a:b0", "ABC,Pad,platform:Windows,a:b0,b:b1,"},  // the last field ends the line
      {"g,n,+leftx:+a0,-leftx:-a0,lefttrigger:a2~,righttrigger:a12~,dpup:h0.1",
       "g,n,platform:Windows,lefttrigger:a2~,righttrigger:a12,dpup:h0.1,+leftx:+a0,-leftx:-a0,"},
      {"g,n,platform:linux,a:b0", "g,n,platform:linux,a:b0,"},
      {"g,n,platform:MAC OS X,a:b0", "g,n,platform:Mac OS X,a:b0,"},
      {"g,n,platform:Android,", "g,n,platform:android,"},
      {"g,n,platform:Amiga,a:b0", "g,n,platform:Windows,a:b0,"},
      {"g,n,a:b0,,b:b1", "g,n,platform:Windows,a:b0,"},      // an empty field ends the list
      {"g,n,a:b0,junk,b:b1", "g,n,platform:Windows,a:b0,"},  // so does a field without a colon
      {"g,n,nokey:b3,a:,B:b4,a:b1,a:b9", "g,n,platform:Windows,a:b9,b:b4,"},  // later fields win
      {"g,n,x:z5,y:b3", "g,n,platform:Windows,y:b3,"},                        // a bad value leaves no input
      {"g,n,+leftx:h0.2,-leftx:b4", "g,n,platform:Windows,+leftx:h0.2,-leftx:b4,"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    std::unique_ptr<GamepadMapping> mapping = ParseGamepadMapping(row.line);
    if (!row.text) {
      EXPECT_EQ(mapping, nullptr);
      continue;
    }
    ASSERT_NE(mapping, nullptr);
    // Parsing alone does not enter a mapping in the database.
    EXPECT_FALSE(mapping->in_database);
    EXPECT_EQ(mapping->ToText(), row.text);
    std::unique_ptr<GamepadMapping> again = ParseGamepadMapping(mapping->ToText());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->ToText(), row.text) << "the text form parses back to the same mapping";
  }
}

TEST_F(GamepadMappingTest, TellingRowListsItsKeysInCodeOrder) {
  std::unique_ptr<GamepadMapping> mapping = ParseGamepadMapping(kTellingRow);
  ASSERT_NE(mapping, nullptr);
  // The platform moves from the end to just after the name, and "back" goes from third place to
  // last.
  EXPECT_EQ(mapping->ToText(),
            "03000000300f00000a01000000000000,3 In 1 Conversion Box,platform:Windows,a:b2,b:b1,x:b3,y:b0,"
            "leftshoulder:b6,rightshoulder:b7,lefttrigger:b4,righttrigger:b5,start:b8,leftstick:b10,"
            "rightstick:b11,dpup:h0.1,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,leftx:a0,lefty:a1,rightx:a3,"
            "righty:a2,back:b9,");
}

TEST_F(GamepadMappingTest, BadLinesAndValuesAreLoggedAndSkipped) {
  host::testing_support::LogCapture log;
  // Of the four lines only the last counts. Its value q1 is refused, but the line still has a GUID
  // and a name, so it becomes a mapping without inputs.
  EXPECT_EQ(ParseGamepadMappings("# comment\r\n\r\nonlyguid\na,b,x:q1,\n"), 1);
  EXPECT_NE(log.Captured().find("Unable to parse mapping string - onlyguid\n"), std::string::npos);
  EXPECT_NE(log.Captured().find("Unable to parse gamepad mapping value - q1\n"), std::string::npos);
  EXPECT_EQ(log.CountOf("Unable to parse mapping string"), 1u) << "comments and blank runs are not lines";
}

TEST_F(GamepadMappingTest, LookupFindsTheNewestWindowsMappingIgnoringCase) {
  // With an empty database a lookup gives null rather than some default mapping.
  EXPECT_EQ(FindGamepadMapping(kTellingGuid), nullptr);
  EXPECT_EQ(ParseGamepadMappings(BuiltinGamepadMappingText()), 1);
  const GamepadMapping* builtin = FindGamepadMapping(kTellingGuid);
  ASSERT_NE(builtin, nullptr);
  EXPECT_EQ(builtin->name, "3 In 1 Conversion Box");
  EXPECT_TRUE(builtin->in_database);

  // Both lines have the GUID of the built-in row, one of them with a capital F. The return value
  // counts the lines stored, including the one for another platform.
  EXPECT_EQ(ParseGamepadMappings("03000000300F00000A01000000000000,Upper,a:b0,\n"
                                 "03000000300f00000a01000000000000,Penguin,a:b0,platform:linux\n"),
            2);
  const GamepadMapping* found = FindGamepadMapping(kTellingGuid);
  ASSERT_NE(found, nullptr);
  // The search goes from the newest entry to the oldest. Penguin is met first but is not for
  // Windows, so Upper wins over the older built-in row.
  EXPECT_EQ(found->name, "Upper") << "the Linux line is stored but never found";
  std::vector<const GamepadMapping*> all = GamepadMappings();
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0]->name, "Penguin");
  // The same pointer as before the two additions: new mappings do not move the existing ones, so a
  // pad may keep pointing at its entry.
  EXPECT_EQ(all[2], builtin);
}

TEST_F(GamepadMappingTest, FileAndEnvironmentJoinTheDatabaseInOrder) {
  const data::DataSystem data_tables;  // the sandbox the file is read through
  ::testing_support::TempFolder folder;
  data::SetSandboxRoots((folder.Root() + "/bundle/").c_str(), (folder.Root() + "/save/").c_str());
  std::filesystem::create_directories(folder.Path("bundle"));
  folder.Write("bundle/gamecontrollerdb.txt", "03000000300f00000a01000000000000,From File,a:b0,\n");
  // A missing file adds nothing and counts as zero mappings.
  EXPECT_EQ(LoadGamepadMappingsFromFile("missing.txt"), 0);
  // The line ends without a comma or line break, which the parser must accept here as well.
  setenv("SDL_GAMECONTROLLERCONFIG", "03000000300f00000a01000000000000,From Environment,a:b1", 1);
  LoadGamepadMappingDatabase();
  // Removed before the assertions, since a failing ASSERT leaves the test and would pass the
  // variable on to later ones.
  unsetenv("SDL_GAMECONTROLLERCONFIG");
  // All three rows share one GUID. The list is newest first, so loading ran built-in, file,
  // environment, and a lookup would pick the environment's row.
  std::vector<const GamepadMapping*> all = GamepadMappings();
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0]->name, "From Environment");
  EXPECT_EQ(all[1]->name, "From File");
  EXPECT_EQ(all[2]->name, "3 In 1 Conversion Box");
}

TEST_F(GamepadMappingTest, StandardInputValuesFromRawState) {
  struct Row {
    const char* fields;
    MappingKey key;
    std::vector<float> axes;
    std::vector<float> buttons;
    std::vector<int32_t> hats;
    float expected;
  };
  // A whole axis feeding a trigger or a half is moved from -1..1 to 0..1: (0.3 + 1) / 2 = 0.65,
  // and -1 gives 0. Hats are tested by bit: 9 & 1 is set, so up counts as pressed, while 4 & 1 is
  // not. A button feeding a negative half runs from -1 when up to 0 when down. Missing buttons,
  // hats and keys read as 0.
  const Row rows[] = {
      {"leftx:a0", MappingKey::LeftX, {0.5f}, {}, {}, 0.5f},
      {"+leftx:+a0,-leftx:-a0", MappingKey::LeftX, {0.3f}, {}, {}, 0.3f},
      {"+leftx:+a0,-leftx:-a0", MappingKey::LeftX, {-0.3f}, {}, {}, -0.3f},
      {"+leftx:a0", MappingKey::LeftX, {0.3f}, {}, {}, 0.65f},  // a whole axis feeding a half
      {"lefttrigger:a2", MappingKey::LeftTrigger, {0, 0, -1}, {}, {}, 0.0f},
      {"lefttrigger:a2", MappingKey::LeftTrigger, {0, 0, 1}, {}, {}, 1.0f},
      {"lefttrigger:a7", MappingKey::LeftTrigger, {0, 0, 1}, {}, {}, 0.0f},  // beyond the device: d = 0
      {"dpup:h0.1", MappingKey::DpUp, {}, {}, {9}, 1.0f},
      {"dpup:h0.1", MappingKey::DpUp, {}, {}, {4}, 0.0f},
      {"dpup:h1.1", MappingKey::DpUp, {}, {}, {1}, 0.0f},
      {"+leftx:h0.2,-leftx:h0.8", MappingKey::LeftX, {}, {}, {8}, 0.0f},  // the '+' hat always decides
      {"+leftx:h0.2,-leftx:h0.8", MappingKey::LeftX, {}, {}, {2}, 1.0f},
      {"-lefty:b0", MappingKey::LeftY, {}, {0}, {}, -1.0f},
      {"-lefty:b0", MappingKey::LeftY, {}, {1}, {}, 0.0f},
      {"a:b3", MappingKey::A, {}, {0, 0, 0, 1}, {}, 1.0f},
      {"a:b4", MappingKey::A, {}, {0, 0, 0, 1}, {}, 0.0f},
      {"righty:a1~", MappingKey::RightY, {0, 0.5f}, {}, {}, 0.5f},  // inversion plays no part
      {"", MappingKey::B, {1}, {1}, {1}, 0.0f},
      {"a:b0", MappingKey::End, {}, {1}, {}, 0.0f},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.fields);
    // The prefix supplies the GUID, the name and the comma that must follow it, so even the row
    // with no fields parses.
    std::unique_ptr<GamepadMapping> mapping = ParseGamepadMapping(std::string("g,n,") + row.fields);
    ASSERT_NE(mapping, nullptr);
    EXPECT_NEAR(getMappedPadValueForMappingInput(*mapping, int32_t(row.key), row.axes, row.buttons, row.hats),
                row.expected, 1e-6f);
  }
}

TEST_F(GamepadMappingTest, MarksOnlyInRangeIndicesOfTheKind) {
  // b40 lies past the four buttons and must be ignored, and the hat input must mark neither a
  // button nor an axis.
  std::unique_ptr<GamepadMapping> mapping = ParseGamepadMapping("g,n,a:b0,b:b3,x:b40,leftx:a1,dpup:h0.1");
  ASSERT_NE(mapping, nullptr);
  // Filled with ones so that the zeros in the results show that unmapped entries are cleared, not
  // merely left alone.
  std::vector<uint8_t> buttons(4, 1), axes(3, 1);
  MarkMappedButtons(*mapping, buttons);
  MarkMappedAxes(*mapping, axes);
  EXPECT_EQ(buttons, (std::vector<uint8_t>{1, 0, 0, 1}));
  EXPECT_EQ(axes, (std::vector<uint8_t>{0, 1, 0}));
}

}  // namespace
}  // namespace input
