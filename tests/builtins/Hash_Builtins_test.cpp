// The digest and base64 built-ins: texts as UTF-8 bytes and as 16-bit units, files from the
// save area before the game's own, and base64 of texts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "runner/builtins/Builtins.h"
#include "runner/data/Data.h"
#include "tests/support/Builtin_Call.h"
#include "tests/support/Temp_Folder.h"

namespace builtins {
namespace {

// Checks the digest and base64 built-ins against known results. Each test calls a built-in by name
// and compares the text it returns. The text digests depend on how characters become bytes, the
// file digests on which of two folders is searched first, and the base64 results on where a
// decoded text ends.
class HashTest : public testing_support::BuiltinCallTest {
 protected:
  void SetUp() override {
    BuiltinCallTest::SetUp();
    RegisterHashBuiltins();
  }
};

TEST_F(HashTest, TextDigestsTakeUtf8BytesOrSixteenBitUnits) {
  struct Case {
    const char* builtin;
    const char* text;
    const char* digest;
  };
  // The same "abc" gives two digests because the unicode forms hash 16-bit units, low byte first:
  // 61 00 62 00 63 00 instead of 61 62 63.
  const Case cases[] = {
      {"md5_string_utf8", "", "d41d8cd98f00b204e9800998ecf8427e"},
      {"md5_string_utf8", "abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"sha1_string_utf8", "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"md5_string_unicode", "abc", "ce1473cf80c6b3fda8e3dfc006adc315"},
      {"sha1_string_unicode", "abc", "9f04f41a848514162050e3d68c1a7abb441dc2b5"},
      // U+1F419 as the units F419 and 0001, not as the surrogate pair (whose digest is
      // aa86649c6c62dd974a7edb81580bb372).
      {"md5_string_unicode", "\xF0\x9F\x90\x99", "4bd343ac8a4693b8b636f9cc60fb1a41"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Text(Call(c.builtin, {Str(c.text)})), c.digest) << c.builtin << " " << c.text;
}

TEST_F(HashTest, FileDigestsPreferTheSaveAreaAndAreEmptyForNoFile) {
  ::testing_support::TempFolder temp;
  const std::string root = temp.Root();
  std::filesystem::create_directories(root + "/bundle");
  std::filesystem::create_directories(root + "/save");
  // Each stream is a temporary that closes at the end of its statement, so the bytes are on disk
  // before a digest is taken.
  std::ofstream(root + "/bundle/tide.txt") << "tide file";
  std::ofstream(root + "/bundle/both.txt") << "bundle";
  std::ofstream(root + "/save/both.txt") << "tide file";
  data::SetSandboxRoots((root + "/bundle/").c_str(), (root + "/save/").c_str());
  EXPECT_EQ(Text(Call("md5_file", {Str("tide.txt")})), "61dd047f60be585664df1edfe6c89753");
  // The two copies of both.txt differ, so the digest tells which one was read.
  EXPECT_EQ(Text(Call("sha1_file", {Str("both.txt")})), "8aa0c5dad663249eb2a2766dd643ac44f59b324e");
  EXPECT_EQ(Text(Call("md5_file", {Str("absent.txt")})), "");
  // The roots are cleared before the temporary folder goes out of scope.
  data::SetSandboxRoots(nullptr, nullptr);
}

TEST_F(HashTest, Base64OfTextsStopsAtTheFirstZeroByte) {
  EXPECT_EQ(Text(Call("base64_encode", {Str("abc")})), "YWJj");
  EXPECT_EQ(Text(Call("base64_decode", {Str("YWJjZA==")})), "abcd");
  // YQBi decodes to 61 00 62, and the returned text ends before the zero.
  EXPECT_EQ(Text(Call("base64_decode", {Str("YQBi")})), "a") << "the bytes a, 0, b";
}

}  // namespace
}  // namespace builtins
