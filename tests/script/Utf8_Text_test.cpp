// The UTF-8 text functions the whole runner shares.
#include "runner/script/Utf8_Text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>

namespace script {
namespace {

// The runner's character classes, as start-up sets them.
class Utf8TextTest : public ::testing::Test {
 protected:
  void SetUp() override { std::setlocale(LC_CTYPE, "C.UTF-8"); }
  void TearDown() override { std::setlocale(LC_CTYPE, "C"); }
};

TEST_F(Utf8TextTest, StepsDecodesAndCompares) {
  char buffer[4];
  EXPECT_EQ(Utf8Encode(buffer, 0xE9), 2);
  EXPECT_EQ(std::string(buffer, 2), "\xC3\xA9");
  EXPECT_EQ(Utf8Encode(buffer, 0x1F600), 4);
  EXPECT_EQ(std::string(buffer, 4), "\xF0\x9F\x98\x80");
  const char* euro = "\xE2\x82\xAC!";
  EXPECT_EQ(Utf8DecodeNext(&euro), 0x20ACu);
  EXPECT_EQ(*euro, '!');
  EXPECT_EQ(Utf8Length("\xF0\x9F\x98\x80"), 1);
  EXPECT_EQ(Utf8CompareNoCase("ABC", "abc"), 0);
  EXPECT_LT(Utf8CompareNoCase("ab", "abc"), 0);
  EXPECT_EQ(Utf8CompareN("abcX", "abcY", 3), 0);
  EXPECT_LT(Utf8CompareN("abcX", "abcY", 4), 0);
  const char* path = "dir/sub\\file.txt";
  EXPECT_EQ(Utf8FindLast(path, '\\', '/'), std::strchr(path, '\\'));
  EXPECT_EQ(Utf8FindLast("\xC4\x80o", '\x80', '\x80'), nullptr);  // no match inside a character
  EXPECT_TRUE(IsUnicodeWhitespace("\xE2\x80\x8B"));
  EXPECT_FALSE(IsUnicodeWhitespace("\x1C"));
  // A character cut short by the end stops at the terminating zero.
  const char* cut = "a\xE2\x82";
  EXPECT_EQ(Utf8Next(cut + 1), cut + 3);
}

}  // namespace
}  // namespace script
