// Game constants: static string values over the literals' own bytes, and switches over texts.

#include <gtest/gtest.h>

#include <string>

#include "game/tsl/Tsl_Constant.h"

namespace {

using tsl::Value;

constexpr char kIdle[] = "idle";
constexpr char kEmpty[] = "";
constexpr char kLines[] = "\n\n\n";
constexpr char kFolder[] = "localizations\\";
constexpr char kAccented[] = "\xC3\xBC";  // one character, two bytes

// Built during static initialisation, as the game's are; k_idle_elsewhere stands for the same
// text in another source unit.
const tsl::Constant k_idle{kIdle};
const tsl::Constant k_idle_elsewhere{"idle"};
const tsl::Constant k_move{"move"};
const tsl::Constant k_empty{kEmpty};
const tsl::Constant k_lines{kLines};
const tsl::Constant k_folder{kFolder};
const tsl::Constant k_accented{kAccented};

TEST(GameConstant, RefersToItsLiteralWithoutOwningItAndHoldsOneReference) {
  struct Case {
    const tsl::Constant* constant;
    const char* text;
    uint32_t bytes;
  };
  for (const Case& test : {Case{&k_idle, kIdle, 4}, Case{&k_empty, kEmpty, 0}, Case{&k_lines, kLines, 3},
                           Case{&k_folder, kFolder, 14}, Case{&k_accented, kAccented, 2}}) {
    const script::RValue& value = test.constant->Get();
    ASSERT_TRUE(script::IsKind(value, script::ValueKind::String)) << test.text;
    ASSERT_NE(value.pString, nullptr) << test.text;
    EXPECT_EQ(value.pString->m_text, test.text) << "the literal's own bytes, not a copy";
    EXPECT_EQ(value.pString->m_length, test.bytes | script::kStringNotOwned) << test.text;
    EXPECT_EQ(value.pString->m_count.load(), 1) << test.text;
    EXPECT_EQ(value.flags, 0u) << test.text;
  }
  EXPECT_TRUE(Value("") == k_empty);
}

TEST(GameConstant, CopiesAreCountedAndLeaveTheConstantAsItWas) {
  const script::StringRecord* record = k_move.Get().pString;
  {
    Value state = k_move;
    Value held = state;
    EXPECT_EQ(record->m_count.load(), 3);
    state = Value("idle");  // the variable is overwritten; the other copy goes at the block's end
    EXPECT_EQ(record->m_count.load(), 2);
    EXPECT_EQ(held.Text(), "move");
  }
  EXPECT_EQ(record->m_count.load(), 1);
  EXPECT_EQ(std::string(record->Text()), "move");
}

TEST(GameConstant, TextsCompareByContentAcrossUnits) {
  EXPECT_NE(k_idle.Get().pString, k_idle_elsewhere.Get().pString) << "one constant per unit";
  EXPECT_TRUE(Value(k_idle) == k_idle_elsewhere);
  EXPECT_TRUE(Value("idle") == k_idle);
  EXPECT_TRUE(Value("idle") != k_move);
  EXPECT_FALSE(Value(4) == k_idle);
}

TEST(GameConstant, ItsReleaseFreesTheRecordAndNeverTheText) {
  static constexpr char kText[] = "leave";
  Value copy;
  {
    tsl::Constant local{kText};
    copy = local;
  }
  // The copy keeps the record alive with the only reference left; the literal stays its text.
  ASSERT_NE(copy.pString, nullptr);
  EXPECT_EQ(copy.pString->m_count.load(), 1);
  EXPECT_EQ(copy.pString->m_text, kText);
  EXPECT_EQ(copy.Text(), "leave");
}

TEST(TextSwitch, GivesTheCaseOfTheFirstEqualLabelOrNone) {
  struct Case {
    Value value;
    int32_t expected;
  };
  {
    const tsl::TextSwitch states{&k_idle, &k_move, &k_idle_elsewhere, &k_empty};
    for (const Case& test : {Case{Value("idle"), 0}, Case{Value("move"), 1}, Case{Value(""), 3},
                             Case{Value("dead"), -1}, Case{Value(0), -1}, Case{Value(), -1}})
      EXPECT_EQ(states.Case(test.value), test.expected) << test.value.Text();
    EXPECT_EQ(k_idle.Get().pString->m_count.load(), 2) << "the table holds a copy of each label";
  }
  EXPECT_EQ(k_idle.Get().pString->m_count.load(), 1);
}

}  // namespace
