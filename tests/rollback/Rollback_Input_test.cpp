// Rollback inputs: the widths and round trips of every packed kind, the bit order, the default
// definition's bits read from the keyboard, pressed and released across frames, labels of several
// keys, the definition's errors, and the read of a player out of range.
#include "runner/rollback/Rollback_Input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runner/input/Input.h"
#include "runner/script/Script_Host.h"
#include "tests/support/Builtin_Call.h"
#include "tests/world/World_Fixture.h"

namespace rollback {
namespace {

using script::RValue;

class RollbackInputTest : public ::testing_support::BuiltinCallTestOn<world::testing_support::WorldTest> {
 protected:
  // A struct whose members are given in order, each a code or an array of codes.
  RValue Definition(const std::vector<std::pair<const char*, std::vector<int32_t>>>& p_members) {
    RValue value;
    script::CreateStructValue(&value);
    for (const auto& [label, codes] : p_members) {
      if (codes.size() == 1) {
        value.pObj->SetMemberReal(label, codes[0]);
        continue;
      }
      RValue list;
      script::RValueInitNewArray(&list, int32_t(codes.size()));
      for (size_t i = 0; i < codes.size(); ++i) RValueInitReal(&list.pArray->m_elements[i], codes[i]);
      value.pObj->SetMemberRValue(label, &list);
      script::RValueFree(&list);
    }
    m_structs.push_back(value);
    return value;
  }
  void TearDown() override {
    for (RValue& value : m_structs) script::RValueFree(&value);
    BuiltinCallTestOn::TearDown();
  }
  // One frame of one player whose local input is what the devices hold now.
  void Frame(RollbackInputs& r_inputs) {
    input::InputUpdate();
    const std::span<const uint8_t> local = r_inputs.GatherLocal();
    std::copy(local.begin(), local.end(), r_inputs.Synchronized().begin());
    r_inputs.Distribute();
  }
  static double Member(const RValue& p_struct, const char* p_name) {
    const RValue* member = p_struct.pObj->FindVariableByName(p_name);
    return member ? member->val : -999;
  }

  std::vector<RValue> m_structs;
};

TEST(RollbackInputPacking, WidthsAndRoundTrips) {
  EXPECT_EQ(InputWidth(kCodeTriggerLeft), 8);
  EXPECT_EQ(InputWidth(kCodeFirstAxis), 9);
  EXPECT_EQ(InputWidth(kCodeMouseWindowX), 14);
  EXPECT_EQ(InputWidth(kCodeMouseRoomY), 32);
  EXPECT_EQ(InputWidth(65), 1);
  struct AxisCase {
    float value;
    uint32_t packed;
    double back;
  };
  for (const AxisCase c : {AxisCase{0, 250, 0}, AxisCase{-1, 0, -1}, AxisCase{1, 500, 1}}) {
    EXPECT_EQ(PackedAxis(c.value), c.packed) << c.value;
    EXPECT_EQ(AxisFromPacked(c.packed), c.back) << c.value;
  }
  EXPECT_EQ(PackedTrigger(0.5f), 125u);
  EXPECT_EQ(TriggerFromPacked(125), 0.5);
  EXPECT_EQ(TriggerFromPacked(PackedTrigger(1.0f)), 1.0);
}

TEST(RollbackInputPacking, BitsGoMostSignificantFirstAndAreCut) {
  std::vector<uint8_t> block(4, 0);
  WriteBits(block, 3, 4, 0b1011);  // bits 3, 5, 6 set: byte 0 = 0b01101000
  EXPECT_EQ(block[0], 0x68);
  EXPECT_EQ(ReadBits(block, 3, 4), 0b1011u);
  struct Case {
    uint32_t written;
    uint32_t read;
  };
  for (const Case c : {Case{16383, 16383}, Case{uint32_t(-1), 16383}, Case{16384, 0}, Case{0, 0}}) {
    std::vector<uint8_t> window(2, 0);
    WriteBits(window, 0, 14, c.written);
    EXPECT_EQ(ReadBits(window, 0, 14), c.read) << c.written;
  }
  std::vector<uint8_t> wide(5, 0);
  WriteBits(wide, 4, 32, uint32_t(-1234));
  EXPECT_EQ(int32_t(ReadBits(wide, 4, 32)), -1234);
}

TEST_F(RollbackInputTest, DefaultDefinitionFromTheKeyboard) {
  RollbackInputs inputs;
  inputs.InstallDefault();
  ASSERT_EQ(inputs.InputSize(), 2);
  std::vector<std::string> order;
  for (const InputEntry& entry : inputs.Entries()) order.push_back(entry.label);
  EXPECT_EQ(order, (std::vector<std::string>{"space", "left", "up", "right", "down", "a", "c", "d", "s", "w",
                                             "x", "z"}));
  inputs.SizeBuffers(1);
  input::KeyDownMessage(32, 0, false);
  input::KeyDownMessage(37, 0, false);
  Frame(inputs);
  EXPECT_EQ(inputs.LastFrame()[0], 0x03);
  RValue first;
  inputs.InputStruct(0, false, first);
  EXPECT_EQ(Member(first, "space"), 1);
  EXPECT_EQ(Member(first, "space_pressed"), 1);
  EXPECT_EQ(Member(first, "w"), 0);
  Frame(inputs);
  RValue second;
  inputs.InputStruct(0, false, second);
  EXPECT_EQ(Member(second, "space"), 1);
  EXPECT_EQ(Member(second, "space_pressed"), 0) << "held, not pressed again";
  input::KeyUpMessage(32, 0);
  Frame(inputs);
  RValue third;
  inputs.InputStruct(0, false, third);
  EXPECT_EQ(Member(third, "space"), 0);
  EXPECT_EQ(Member(third, "space_released"), 1);
  for (RValue* value : {&first, &second, &third}) script::RValueFree(value);
  input::KeyUpMessage(37, 0);
}

TEST_F(RollbackInputTest, ALabelOfSeveralKeysReadsEither) {
  RollbackInputs inputs;
  inputs.Define(Definition({{"jump", {32, 87}}, {"fire", {70}}}).pObj);
  ASSERT_EQ(inputs.InputSize(), 1);
  inputs.SizeBuffers(1);
  input::KeyDownMessage(87, 0, false);
  Frame(inputs);
  RValue read;
  inputs.InputStruct(0, false, read);
  EXPECT_EQ(Member(read, "jump"), 1) << "the second key of the label is held";
  EXPECT_EQ(Member(read, "fire"), 0);
  script::RValueFree(&read);
  input::KeyUpMessage(87, 0);
}

TEST_F(RollbackInputTest, DefinitionErrors) {
  RollbackInputs inputs;
  EXPECT_EQ(Raised([&] {
              inputs.Define(Definition({{"a", {65}}, {"b", {65}}}).pObj);
            }),
            "Input definition contains constant 65 twice which is not allowed.");
  RValue empty;
  script::CreateStructValue(&empty);
  m_structs.push_back(empty);
  EXPECT_EQ(Raised([&] { inputs.Define(empty.pObj); }), "Empty input definition.");
  RValue text = Definition({});
  text.pObj->SetMemberString("name", "x");
  EXPECT_EQ(Raised([&] { inputs.Define(text.pObj); }),
            "Input definition with label name is not a real value or array of reals.");
  inputs.Define(Definition({{"ok", {70}}}).pObj);
  inputs.SizeBuffers(2);
  RValue out;
  EXPECT_EQ(Raised([&] { inputs.InputStruct(2, false, out); }), "Input player_id 2 is out of range.");
  script::RValueFree(&out);
}

// A session carries a player's input whole only up to its fixed size: a definition of exactly that
// many bits is taken, one bit more is refused with an error, and the definition before stays.
TEST_F(RollbackInputTest, ADefinitionLargerThanAPlayersInputIsRefused) {
  const auto keys = [](int32_t p_count) {
    std::vector<int32_t> codes;
    for (int32_t i = 0; i < p_count; ++i) codes.push_back(6 + i);  // one-bit keyboard keys
    return codes;
  };
  RollbackInputs inputs;
  EXPECT_EQ(Raised([&] { inputs.Define(Definition({{"keys", keys(kMostInputBits)}}).pObj); }), "");
  EXPECT_EQ(inputs.InputSize(), int32_t(net::kGameInputMaxBytes));
  inputs.Define(Definition({{"jump", {32}}, {"fire", {70}}}).pObj);
  for (const auto& members :
       {std::vector<std::pair<const char*, std::vector<int32_t>>>{{"keys", keys(kMostInputBits + 1)}},
        {{"x", {kCodeMouseRoomX}}, {"keys", keys(kMostInputBits - 31)}}}) {
    EXPECT_EQ(Raised([&] { inputs.Define(Definition(members).pObj); }),
              "Input definition needs more than the 240 bits a player's input holds.");
    ASSERT_EQ(inputs.Entries().size(), 2u);
    EXPECT_EQ(inputs.Entries()[0].label, "jump");
    EXPECT_EQ(inputs.InputSize(), 1);
  }
}

}  // namespace
}  // namespace rollback
