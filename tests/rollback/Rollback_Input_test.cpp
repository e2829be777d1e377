// Rollback inputs: the widths and round trips of every packed kind, the bit order, the default
// definition's bits read from the keyboard (each key's own bit), pressed and released across
// frames, labels of several keys (the first held one wins), window coordinates through the block,
// mock inputs and their errors, the definition's errors, the read of a player out of range, and a
// next game's first frame, which inherits nothing of the last game's.
#include "runner/rollback/Rollback_Input.h"

#include <gtest/gtest.h>

#include <limits>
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

// Device values outside their range pack as the range's ends, a NaN as the value at rest (0).
TEST(RollbackInputPacking, OutOfRangeValuesPackToTheEnds) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float value;
    uint32_t trigger, axis;
  } kCases[] = {{2, 250, 500}, {-3, 0, 0}, {inf, 250, 500}, {-inf, 0, 0}, {nan, 0, 250}};
  for (const Case& c : kCases) {
    EXPECT_EQ(PackedTrigger(c.value), c.trigger) << c.value;
    EXPECT_EQ(PackedAxis(c.value), c.axis) << c.value;
  }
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

// Each key of the default definition alone sets only its own bit of the two bytes, bit n being
// bit n mod 8 of byte n / 8.
TEST_F(RollbackInputTest, EachDefaultKeyHasItsOwnBit) {
  RollbackInputs inputs;
  inputs.InstallDefault();
  inputs.SizeBuffers(1);
  const struct {
    const char* label;
    int32_t key;
    int32_t bit;
  } kBits[] = {{"space", 32, 0}, {"left", 37, 1}, {"up", 38, 2}, {"right", 39, 3},
               {"down", 40, 4},  {"a", 65, 5},    {"c", 67, 6},  {"d", 68, 7},
               {"s", 83, 8},     {"w", 87, 9},    {"x", 88, 10}, {"z", 90, 11}};
  for (const auto& c : kBits) {
    input::KeyDownMessage(c.key, 0, false);
    Frame(inputs);
    const std::span<const uint8_t> block = inputs.LastFrame();
    ASSERT_EQ(block.size(), 2u);
    for (size_t byte = 0; byte < 2; ++byte)
      EXPECT_EQ(block[byte], byte == size_t(c.bit / 8) ? 1u << (c.bit % 8) : 0u)
          << c.label << " byte " << byte;
    RValue read;
    inputs.InputStruct(0, false, read);
    EXPECT_EQ(Member(read, c.label), 1) << c.label;
    script::RValueFree(&read);
    input::KeyUpMessage(c.key, 0);
    Frame(inputs);
  }
}

// A label of several keys reads 1 when any of them is held: a later key that is up does not
// undo an earlier one that is down.
TEST_F(RollbackInputTest, TheFirstHeldKeyOfALabelWins) {
  RollbackInputs inputs;
  inputs.Define(Definition({{"jump", {32, 87}}}).pObj);
  inputs.SizeBuffers(1);
  const struct {
    std::vector<int32_t> held;
    double jump, pressed;
  } kCases[] = {{{}, 0, 0}, {{32}, 1, 1}, {{87}, 1, 1}, {{32, 87}, 1, 1}};
  for (const auto& c : kCases) {
    for (int32_t key : c.held) input::KeyDownMessage(key, 0, false);
    Frame(inputs);
    RValue read;
    inputs.InputStruct(0, false, read);
    EXPECT_EQ(Member(read, "jump"), c.jump) << c.held.size();
    EXPECT_EQ(Member(read, "jump_pressed"), c.pressed) << c.held.size();
    EXPECT_EQ(Member(read, "jump_released"), 0) << c.held.size();
    script::RValueFree(&read);
    for (int32_t key : c.held) input::KeyUpMessage(key, 0);
    Frame(inputs);
  }
}

// Window coordinates travel in 14 bits: 16383 is the largest that survives, -1 reads back as it.
TEST_F(RollbackInputTest, WindowCoordinatesThroughTheBlock) {
  RollbackInputs inputs;
  inputs.Define(Definition({{"my", {kCodeMouseWindowY}}, {"mx", {kCodeMouseWindowX}}}).pObj);
  ASSERT_EQ(inputs.InputSize(), 4);
  inputs.SizeBuffers(1);
  const struct {
    int32_t x, y;
    double read_x, read_y;
  } kCases[] = {{0, 0, 0, 0}, {300, 200, 300, 200}, {16383, 16383, 16383, 16383}, {-1, 16384, 16383, 0}};
  for (const auto& c : kCases) {
    input::MouseMoveMessage(c.x, c.y);
    Frame(inputs);
    RValue read;
    inputs.InputStruct(0, false, read);
    EXPECT_EQ(Member(read, "mx"), c.read_x) << c.x;
    EXPECT_EQ(Member(read, "my"), c.read_y) << c.y;
    EXPECT_EQ(Member(read, "mx_pressed"), -999) << "a wide input has no pressed member";
    script::RValueFree(&read);
  }
  input::MouseMoveMessage(0, 0);
}

// A sync test's mock inputs are read from the devices for their player, in place of the block's
// members; without the mock the block's members stay.
TEST_F(RollbackInputTest, MockInputsReadTheDevicesForTheirPlayer) {
  RollbackInputs inputs;
  inputs.Define(Definition({{"fire", {70}}}).pObj);
  inputs.DefineMock(1, Definition({{"fire", {71}}, {"extra", {72}}}).pObj);
  inputs.SizeBuffers(2);
  input::KeyDownMessage(71, 0, false);
  Frame(inputs);
  RValue mocked, plain, other;
  inputs.InputStruct(1, true, mocked);
  inputs.InputStruct(1, false, plain);
  inputs.InputStruct(0, true, other);
  EXPECT_EQ(Member(mocked, "fire"), 1) << "key 71 drives player 1's fire";
  EXPECT_EQ(Member(mocked, "fire_pressed"), 1);
  EXPECT_EQ(Member(mocked, "extra"), 0);
  EXPECT_EQ(Member(plain, "fire"), 0) << "without the mock, the block";
  EXPECT_EQ(Member(plain, "extra"), -999);
  EXPECT_EQ(Member(other, "fire"), 0) << "player 0 has no mock";
  for (RValue* value : {&mocked, &plain, &other}) script::RValueFree(value);
  input::KeyUpMessage(71, 0);
  RValue empty;
  script::CreateStructValue(&empty);
  m_structs.push_back(empty);
  EXPECT_EQ(Raised([&] { inputs.DefineMock(3, empty.pObj); }),
            "Empty mock input definition for player_id 3.");
  // A text is an error, and then taken as the number it reads as.
  RValue text = Definition({});
  text.pObj->SetMemberString("shield", "72");
  EXPECT_EQ(Raised([&] { inputs.DefineMock(1, text.pObj); }), "Mock definition contains non-real value.");
  input::KeyDownMessage(72, 0, false);
  Frame(inputs);
  RValue converted;
  inputs.InputStruct(1, true, converted);
  EXPECT_EQ(Member(converted, "shield"), 1);
  EXPECT_EQ(Member(converted, "extra"), -999) << "the new mock list replaced the old";
  script::RValueFree(&converted);
  input::KeyUpMessage(72, 0);
  inputs.ClearPlayers();
  EXPECT_EQ(inputs.PlayerCount(), 0);
}

// A game after the players were cleared starts from no input: the last game's inputs are not the
// first frame's previous ones, whether the key held at its end is still held or was let go.
TEST_F(RollbackInputTest, ANextGameDoesNotInheritTheLastGamesInput) {
  struct Case {
    bool held_again;
    double held, pressed, released;
  };
  for (const Case& c : {Case{true, 1, 1, 0}, Case{false, 0, 0, 0}}) {
    SCOPED_TRACE(c.held_again ? "held again" : "let go");
    RollbackInputs inputs;
    inputs.InstallDefault();
    inputs.SizeBuffers(1);
    input::KeyDownMessage(32, 0, false);
    Frame(inputs);
    Frame(inputs);
    inputs.ClearPlayers();
    if (!c.held_again) input::KeyUpMessage(32, 0);
    inputs.SizeBuffers(1);
    EXPECT_EQ(inputs.LastFrame()[0], 0) << "the new game's last frame";
    Frame(inputs);
    RValue first;
    inputs.InputStruct(0, false, first);
    EXPECT_EQ(Member(first, "space"), c.held);
    EXPECT_EQ(Member(first, "space_pressed"), c.pressed);
    EXPECT_EQ(Member(first, "space_released"), c.released);
    script::RValueFree(&first);
    input::KeyUpMessage(32, 0);
    input::InputUpdate();
  }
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
