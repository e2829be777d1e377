/*
 * Checks Base64 encoding, decoding and the length functions against fixed tables and against each
 * other. The tables pin exact texts, padding, early stops and how much a short buffer may receive,
 * and two seeded random tests add many lengths and malformed texts. The table tests fill their
 * buffers with '#' first, so that a byte the codec wrote can be told from one it left alone. The
 * tests share only constant tables and can run in any order.
 */
#include "runner/data/Base64.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tests/host/Log_Capture.h"

namespace data {
namespace {

struct CodecCase {
  std::string bytes;
  std::string text;
};

// The test vectors of the standard alphabet: padding of two, one and no '='.
const CodecCase kCodecCases[] = {
    {"", ""},
    {"f", "Zg=="},
    {"fo", "Zm8="},
    {"foo", "Zm9v"},
    {"foob", "Zm9vYg=="},
    {"fooba", "Zm9vYmE="},
    {"foobar", "Zm9vYmFy"},
    {std::string("\x00\xFF\xFE", 3), "AP/+"},
    {std::string("\xFB\xEF\xBE", 3), "++++"},
    {std::string("\xFF\xFF\xFF", 3), "////"},
};

TEST(Base64, EncodesTheStandardVectors) {
  for (const CodecCase& c : kCodecCases) {
    // The smallest size the encoder accepts: the text and its NUL. Reading the result back as a C
    // string also proves that the NUL was written over the '#' fill.
    std::vector<char> text(Base64EncodedLength(c.bytes.size()) + 1, '#');
    ASSERT_TRUE(Base64Encode(c.bytes.data(), c.bytes.size(), text.data(), text.size()));
    EXPECT_EQ(std::string(text.data()), c.text) << "bytes " << c.bytes.size();
  }
}

TEST(Base64, DecodesTheStandardVectorsWithTheirExactLength) {
  for (const CodecCase& c : kCodecCases) {
    EXPECT_EQ(Base64DecodedLength(c.text.c_str()), c.bytes.size()) << c.text;
    std::vector<char> bytes(c.bytes.size() + 8, '#');
    // Without termination the result must be cut by the returned count, since decoded bytes may
    // include zeros, as in the "AP/+" case.
    size_t written = Base64Decode(c.text.c_str(), bytes.size(), bytes.data(), false);
    EXPECT_EQ(std::string(bytes.data(), written), c.bytes) << c.text;
  }
}

TEST(Base64, ATooSmallBufferIsReportedAndNothingIsWrittenPastItsEnd) {
  host::testing_support::LogCapture log;
  // "foob" needs 8 characters and a NUL; offer 8 with a guard byte behind them.
  char buffer[9];
  std::memset(buffer, '#', sizeof buffer);
  EXPECT_FALSE(Base64Encode("foob", 4, buffer, 8));
  EXPECT_EQ(buffer[8], '#');
  // A refused call still leaves an empty C string behind when there is room for one character.
  EXPECT_STREQ(buffer, "");
  EXPECT_NE(log.Captured().find("base64_encode:: error too small a buffer passed in to base64_encode, "
                                "encoded size 8, buffer size 8\n"),
            std::string::npos)
      << log.Captured();

  char none = '#';
  EXPECT_FALSE(Base64Encode("f", 1, &none, 0));
  EXPECT_EQ(none, '#');
}

struct DecodeCase {
  const char* text;
  std::string bytes;      // what decoding into a large buffer gives
  // Reckoned from the text's length and padding, so it is an upper bound: the 9 characters of
  // "QUJD\nREVG" give 6, though decoding stops after 3 bytes.
  size_t decoded_length;  // Base64DecodedLength
};

const DecodeCase kDecodeCases[] = {
    {"", "", 0},
    {"QQ==", "A", 1},  // two characters and "==": one byte
    {"QUI=", "AB", 2},
    {"QQ", "A", 1},  // padding may be left out
    {"QUI", "AB", 2},
    {"Q", "", 0},              // one character gives no byte
    {"QUJD\nREVG", "ABC", 6},  // a line break ends the text
    {"QUJD=REVG", "ABC", 6},   // so does the first '='
    {"QU*JREVG", "A", 6},      // and any character outside the alphabet
    {"QUJDRA==", "ABCD", 4},
    {"QUJDREVG", "ABCDEF", 6},
};

TEST(Base64, DecodingStopsAtTheFirstCharacterOutsideTheAlphabet) {
  for (const DecodeCase& c : kDecodeCases) {
    std::vector<char> bytes(16, '#');
    size_t written = Base64Decode(c.text, bytes.size(), bytes.data(), true);
    EXPECT_EQ(std::string(bytes.data(), written), c.bytes) << c.text;
    EXPECT_EQ(bytes[written], '\0') << c.text;
    EXPECT_EQ(Base64DecodedLength(c.text), c.decoded_length) << c.text;
  }
}

struct RoomCase {
  size_t size;
  // When set, the NUL takes one of the size bytes: size 6 keeps five characters, size 1 keeps
  // none, and size 0 leaves no room even for the NUL.
  bool terminate;
  std::string kept;
  bool terminated;
};

TEST(Base64, DecodingWritesOnlyWhileRoomIsLeft) {
  // "ABCDEF" in base64: six bytes' worth of text.
  const RoomCase cases[] = {
      {6, true, "ABCDE", true},  {7, true, "ABCDEF", true}, {6, false, "ABCDEF", false},
      {4, false, "ABCD", false}, {1, true, "", true},       {0, true, "", false},
      {0, false, "", false},
  };
  for (const RoomCase& c : cases) {
    char buffer[12];
    std::memset(buffer, '#', sizeof buffer);
    size_t written = Base64Decode("QUJDREVG", c.size, buffer, c.terminate);
    EXPECT_EQ(std::string(buffer, written), c.kept) << c.size << " " << c.terminate;
    if (c.terminated) {
      EXPECT_EQ(buffer[written], '\0') << c.size;
    } else if (written < c.size) {
      EXPECT_EQ(buffer[written], '#') << c.size;
    }
    EXPECT_EQ(buffer[c.size], '#') << "written past the end: " << c.size << " " << c.terminate;
  }
}

TEST(Base64, RoundTripsEveryLengthAndByte) {
  std::mt19937 random(12345);
  // Consecutive counts pass through all three remainders modulo 3, and so through each padding
  // form. The fixed seed repeats the same bytes on each run.
  for (size_t count = 0; count < 200; ++count) {
    std::string bytes(count, '\0');
    for (char& b : bytes) b = static_cast<char>(random() & 0xFF);
    std::vector<char> text(Base64EncodedLength(count) + 1);
    ASSERT_TRUE(Base64Encode(bytes.data(), count, text.data(), text.size()));
    EXPECT_EQ(std::strlen(text.data()), Base64EncodedLength(count));
    ASSERT_EQ(Base64DecodedLength(text.data()), count);
    std::vector<char> back(count + 1);
    size_t written = Base64Decode(text.data(), back.size(), back.data(), true);
    ASSERT_EQ(written, count);
    EXPECT_EQ(std::string(back.data(), written), bytes);
  }
}

TEST(Base64, DecodedLengthIsNeverLessThanWhatDecodingGives) {
  // Callers size their buffers with it, whatever the text.
  const char kCharacters[] = "ABCxyz019+/=\n*";
  std::mt19937 random(777);
  for (int round = 0; round < 3000; ++round) {
    std::string text(random() % 14, 'A');
    // The array's own NUL is left out of the draw, because it would end the text early for the
    // functions under test.
    for (char& c : text) c = kCharacters[random() % (sizeof kCharacters - 1)];
    std::vector<char> bytes(text.size() + 1);
    size_t written = Base64Decode(text.c_str(), bytes.size(), bytes.data(), false);
    // Not an equality: a '=', line break or '*' in the middle ends decoding early, while the
    // length may still count what follows.
    EXPECT_GE(Base64DecodedLength(text.c_str()), written) << '"' << text << '"';
  }
}

}  // namespace
}  // namespace data
