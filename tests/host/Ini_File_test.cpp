// The ini reader's forgiving grammar, as `options.ini` is read with it.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "runner/data/Data.h"
#include "tests/support/Temp_Folder.h"

namespace data {
namespace {

// One query against the parsed text. An empty optional expects a null pointer from ReadValue,
// while "" expects a key that is present with nothing after its equals sign, so the two must not
// be swapped in the table.
struct Lookup {
  const char* section;
  const char* key;
  std::optional<std::string> value;  // none: absent
};

struct Case {
  const char* name;
  const char* text;
  std::vector<Lookup> lookups;
};

TEST(IniFile, ParsesSectionsKeysAndValuesForgivingly) {
  const Case cases[] = {
      {"a key before any section is ignored", "early=1\n[S]\nk=v\n", {{"S", "k", "v"}, {"S", "early", {}}}},
      {"blanks around keys and values",
       "[S]\n  key one  =   spaced value \t\n",
       {{"S", "key one", "spaced value"}}},
      {"comments end values and lines",
       "; top\n[S] # after\nk=v ; note\n#k2=x\nk3=y#z\n",
       {{"S", "k", "v"}, {"S", "k2", {}}, {"S", "k3", "y"}}},
      {"a value on the next line is not the key's",
       "[S]\nk=\nother=2\n",
       {{"S", "k", {}}, {"S", "other", "2"}}},
      {"an empty value at the very end is kept", "[S]\nk=", {{"S", "k", ""}}},
      {"quoted values keep spaces and end at their quote",
       "[S]\na=\" x ; y \" tail\nb='q'\nc=\"open\n",
       {{"S", "a", " x ; y "}, {"S", "b", "q"}, {"S", "c", "open"}}},
      {"the first of two keys wins", "[S]\nk=1\nk=2\n", {{"S", "k", "1"}}},
      {"a repeated section loses its keys",
       "[S]\na=1\n[T]\nb=2\n[S]\na=3\nc=4\n",
       {{"S", "a", "1"}, {"S", "c", {}}, {"T", "b", "2"}}},
      {"names are case-sensitive", "[S]\nKey=1\n", {{"S", "key", {}}, {"s", "Key", {}}, {"S", "Key", "1"}}},
      {"a byte-order mark is skipped", "\xEF\xBB\xBF[S]\nk=v\n", {{"S", "k", "v"}}},
      {"an unclosed header ends the parse", "[S]\nk=v\n[T\nm=1\n", {{"S", "k", "v"}, {"T", "m", {}}}},
      {"Windows line ends", "[S]\r\nk=v\r\nj=w\r\n", {{"S", "k", "v"}, {"S", "j", "w"}}},
  };
  for (const Case& c : cases) {
    // Names the table row in a failure message, since all the rows share the same assertions.
    SCOPED_TRACE(c.name);
    IniFile ini;
    ini.OpenFromText(c.text);
    for (const Lookup& lookup : c.lookups) {
      const char* value = ini.ReadValue(lookup.section, lookup.key);
      if (lookup.value) {
        // Must be the fatal form: building a std::string from a null pointer on the next line
        // would be undefined. It also ends the whole test, so later rows are not tried.
        ASSERT_NE(value, nullptr) << lookup.section << "." << lookup.key;
        EXPECT_EQ(std::string(value), *lookup.value);
      } else {
        EXPECT_EQ(value, nullptr) << lookup.section << "." << lookup.key;
      }
    }
  }
}

// A million short lines over 200,000 sections, every section and key written twice: the first
// of each is kept. Finding the repetitions must not grow with the square of the entries.
TEST(IniFile, AMillionLinesOfRepeatedSectionsAndKeysKeepTheFirstOfEach) {
  // Each pass writes 100,000 blocks of five lines, so two passes make the million. For s0 the text
  // holds k0=0, k0=9, k1=0, k1=9 and, in the second pass, k0=1, k0=9 and so on.
  std::string text;
  for (int pass = 0; pass < 2; ++pass)
    for (int section = 0; section < 100000; ++section) {
      text += "[s" + std::to_string(section) + "]\n";
      for (int key = 0; key < 2; ++key) {
        text += "k" + std::to_string(key) + "=" + std::to_string(pass) + "\n";
        text += "k" + std::to_string(key) + "=9\n";
      }
    }
  IniFile ini;
  ini.OpenFromText(text);
  // The 200,000 headers name 100,000 distinct sections. This also guards front() and back() below,
  // which need a list that is not empty.
  ASSERT_EQ(ini.Sections().size(), 100000u);
  for (const IniFile::Section& section : {ini.Sections().front(), ini.Sections().back()}) {
    SCOPED_TRACE(section.name);
    ASSERT_EQ(section.entries.size(), 2u);
    // A "9" here would mean a later key in the same block won, and a "1" that the repeated section
    // replaced the first.
    EXPECT_EQ(section.entries[0].value, "0");
    EXPECT_EQ(section.entries[1].value, "0");
  }
  EXPECT_STREQ(ini.ReadValue("s99999", "k1"), "0");
}

TEST(IniFile, LoadsOnlyARegularFileThatExists) {
  ::testing_support::TempFolder temp;
  const std::string folder = temp.Root();
  std::string path = folder + "/options.ini";
  FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::fputs("[DEFAULT]\nDebug=1\n", file);
  // Closing flushes the buffered text to disk; loading before this could find an empty file.
  std::fclose(file);
  std::optional<IniFile> ini = IniFile::Load(path);
  ASSERT_TRUE(ini.has_value());
  EXPECT_STREQ(ini->ReadValue("DEFAULT", "Debug"), "1");
  EXPECT_FALSE(IniFile::Load(folder + "/missing.ini").has_value());
  // The folder does exist, so a check for existence alone would not be enough to pass.
  EXPECT_FALSE(IniFile::Load(folder).has_value()) << "a folder is not read";
}

}  // namespace
}  // namespace data
