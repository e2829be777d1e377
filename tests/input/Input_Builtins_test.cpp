// The interaction built-ins over the input state: the none / any / one-key checks, clears,
// the keyboard map, and the blocking dialogs when dialogs are not shown.

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "runner/input/Input.h"
#include "runner/input/Input_Dialogs.h"
#include "runner/input/Input_Main.h"
#include "tests/support/Builtin_Call.h"

namespace input {
namespace {

// Calls the interaction built-ins by name and compares their answers with the state kept by the
// input module. Most tests follow one order: send a message such as KeyDownMessage, run
// InputUpdate as the game step would, then check. The direct key checks skip that update and
// follow SystemKeyChange at once. The input state belongs to the module and not to a test, so the
// fixture resets it with IOInit on both sides of each test. Variables are written through their
// setters and read back through the module's own getters.
class InputBuiltinsTest : public ::testing_support::BuiltinCallTest {
 protected:
  void SetUp() override {
    BuiltinCallTest::SetUp();
    IOInit();
    // With dialogs off, the blocking built-ins answer at once instead of starting a tool and
    // waiting for a player; the last test in this class rests on that.
    SetDialogsShown(false);
    RegisterInteractionFunctions();
  }
  void TearDown() override {
    IOInit();
    DialogsShutdown();
    BuiltinCallTest::TearDown();
  }
  // Fits only built-ins that take one number and answer with a number or a truth value; anything
  // but zero counts as true.
  bool Check(const char* p_name, double p_code) { return Real(Call(p_name, {Num(p_code)})) != 0; }
  // Stores into a variable of the input group as a script's assignment does.
  static void SetVariable(const char* p_name, const script::RValue& p_value) {
    // Searches the table by name and stops at the first match. The setter gets no instance and no
    // element index, as these are plain global variables. A name that is not in the table falls
    // through to ADD_FAILURE, so a misspelt name cannot pass unnoticed.
    for (const script::BuiltinVariableRow& row : InputVariableRows())
      if (std::strcmp(row.name, p_name) == 0) {
        EXPECT_TRUE(row.setter(nullptr, script::kNoElementIndex, &p_value)) << p_name;
        return;
      }
    ADD_FAILURE() << "no variable " << p_name;
  }
};

TEST_F(InputBuiltinsTest, KeyChecksTakeNoneAnyAndOneKey) {
  InputUpdate();
  struct Row {
    double code;
    bool idle;  // with no key held
    bool held;  // while 'A' is held
  };
  // Code 0 asks for no key and 1 for any key, so their answers swap once 'A' (65) goes down. 66
  // shows that another key is unaffected. 256 and -1 lie outside the key range and stay false in
  // both states; were 256 cut to eight bits it would become 0 and wrongly answer true while idle.
  const Row rows[] = {{0, true, false},   {1, false, true},    {65, false, true},
                      {66, false, false}, {256, false, false}, {-1, false, false}};
  for (const Row& row : rows) EXPECT_EQ(Check("keyboard_check", row.code), row.idle) << row.code;
  KeyDownMessage('A', 0, false);
  InputUpdate();
  for (const Row& row : rows) EXPECT_EQ(Check("keyboard_check", row.code), row.held) << row.code;
  EXPECT_TRUE(Check("keyboard_check_pressed", 1));
  EXPECT_FALSE(Check("keyboard_check_pressed", 0));
  // No message came in since the last update, so 'A' is still held but no longer newly pressed.
  // "No key pressed" is therefore true while a key is down.
  InputUpdate();
  EXPECT_FALSE(Check("keyboard_check_pressed", 1)) << "pressed only in the step the key went down";
  EXPECT_TRUE(Check("keyboard_check_pressed", 0));
  KeyUpMessage('A', 0);
  InputUpdate();
  EXPECT_TRUE(Check("keyboard_check_released", 65));
  EXPECT_TRUE(Check("keyboard_check_released", 1));
}

// Codes 5 and 255 sit just outside the range that the any-key question scans, yet each answers
// true when asked for by its own code. Code 9 lies inside the range and satisfies both.
TEST_F(InputBuiltinsTest, DirectChecksReadTheSystemsKeysFromEightTo254) {
  for (int32_t key : {5, 255}) {
    SystemKeyChange(key, true);
    EXPECT_FALSE(Check("keyboard_check_direct", 1)) << key;
    EXPECT_TRUE(Check("keyboard_check_direct", key)) << key;
    // Lets the key go, so that each pass and the check of code 9 start with no other key down.
    SystemKeyChange(key, false);
  }
  SystemKeyChange(9, true);
  EXPECT_TRUE(Check("keyboard_check_direct", 1));
}

TEST_F(InputBuiltinsTest, MouseChecksAndClears) {
  InputUpdate();
  EXPECT_TRUE(Check("mouse_check_button", 0));
  // For the mouse, "any" is -1 where the keyboard uses 1, because 1 already names a button.
  EXPECT_FALSE(Check("mouse_check_button", -1));
  MouseButtonDownMessage(1, 0, 0);  // the mouse holds touch slot 0, so the touch below is device 1
  MouseButtonDownMessage(2, 0, 0);
  ASSERT_TRUE(TouchPointerDown(4, 1, 1));
  InputUpdate();
  EXPECT_FALSE(Check("mouse_check_button", 0));
  EXPECT_TRUE(Check("mouse_check_button", -1));
  EXPECT_TRUE(Check("mouse_check_button_pressed", 2));
  // 6 is beyond the button codes 1 to 5 and answers false even while buttons are held.
  EXPECT_FALSE(Check("mouse_check_button", 6));
  (void)Call("mouse_clear", {Num(-1)});
  // The touch still holds device 1 at this point; the built-in answers "none" because it looks at
  // device 0.
  EXPECT_TRUE(Check("mouse_check_button", 0));
  EXPECT_TRUE(MouseButtonIsDown(1, 1)) << "mouse_clear(-1) clears device 0 only";
}

TEST_F(InputBuiltinsTest, KeyAndButtonVariablesTakeTheRoundedValue) {
  struct Case {
    const char* name;
    double value;
    uint32_t expected;
    uint32_t (*read)();
  };
  // The rows run in order on one state, and the refused values depend on that: 300 must leave the
  // 66 stored by the row before, and 7 must leave the 1. Rounding goes to the nearest whole number
  // with a tie going to the even one, so 65.6 gives 66, 0.6 gives 1 and 2.5 gives 2.
  const Case cases[] = {
      {"keyboard_lastkey", 65.6, 66, [] { return GetKeyboardLastKey(); }},
      {"keyboard_key", 65.6, 66, [] { return GetKeyboardKey(); }},
      {"keyboard_key", 300, 66, [] { return GetKeyboardKey(); }},  // 256 or more keeps the key
      {"mouse_button", 0.6, 1, [] { return GetMouseButton(0); }},
      {"mouse_button", 7, 1, [] { return GetMouseButton(0); }},  // only 1 to 5 are stored
      {"mouse_lastbutton", 2.5, 2, [] { return GetMouseLastButton(0); }},
      {"mouse_lastbutton", 4.6, 5, [] { return GetMouseLastButton(0); }},
  };
  for (const Case& test : cases) {
    SetVariable(test.name, Num(test.value));
    EXPECT_EQ(test.read(), test.expected) << test.name << " = " << test.value;
  }
}

TEST_F(InputBuiltinsTest, TextVariablesTakeOnlyTexts) {
  SetVariable("keyboard_lastchar", Str("hello"));
  EXPECT_EQ(GetKeyboardLastChar(), uint32_t('h')) << "the text's first byte";
  // The two text variables treat a number differently: this one keeps its old character, while
  // keyboard_string further down is emptied.
  SetVariable("keyboard_lastchar", Num(66));
  EXPECT_EQ(GetKeyboardLastChar(), uint32_t('h')) << "a number has no text: nothing changes";
  SetVariable("keyboard_lastchar", Str(""));
  EXPECT_EQ(GetKeyboardLastChar(), uint32_t('h')) << "nor does an empty text";
  SetVariable("keyboard_string", Str("typed"));
  EXPECT_EQ(GetKeyboardString(), "typed");
  SetVariable("keyboard_string", Num(5));
  EXPECT_EQ(GetKeyboardString(), "") << "a value without text empties it";
  const std::string long_text(2000, 'k');
  SetVariable("keyboard_string", Str(long_text.c_str()));
  // The stored text is cut to its first 1024 bytes, so 976 of the 2000 are dropped.
  EXPECT_EQ(GetKeyboardString(), long_text.substr(0, 1024));
}

TEST_F(InputBuiltinsTest, MapAndVirtualKeyboardAnswers) {
  (void)Call("keyboard_set_map", {Num(65), Num(66)});
  EXPECT_EQ(Real(Call("keyboard_get_map", {Num(65)})), 66);
  (void)Call("keyboard_unset_map");
  // A key without a mapping answers with its own code, not with 0.
  EXPECT_EQ(Real(Call("keyboard_get_map", {Num(65)})), 65);
  EXPECT_EQ(Real(Call("keyboard_virtual_height")), 0);
  EXPECT_EQ(Real(Call("keyboard_virtual_status")), 1) << "the on-screen keyboard starts shown";
  (void)Call("keyboard_virtual_hide");
  EXPECT_EQ(Real(Call("keyboard_virtual_status")), 0);
}

TEST_F(InputBuiltinsTest, AVirtualKeysEdgesAreItsCornerPlusItsSizeWrappedTo32Bits) {
  struct Row {
    double x, y, width, height;
    int32_t right, bottom;
  };
  // Worked sums: 2147483647 + 1 wraps to INT32_MIN; 2147483600 + 100 is 2147483700, and less
  // 4294967296 that is -2147483596; -2147483648 - 1 wraps to INT32_MAX. A double holds each of
  // these inputs exactly, so the wrap comes from the addition and not from passing the arguments.
  const Row rows[] = {{10, 20, 30, 40, 40, 60},
                      {2147483647, 2147483600, 1, 100, INT32_MIN, -2147483596},
                      {-2147483648.0, 0, -1, -5, INT32_MAX, -5}};
  for (const Row& row : rows) {
    const double handle =
        Real(Call("virtual_key_add", {Num(row.x), Num(row.y), Num(row.width), Num(row.height), Num(65)}));
    // The handle given to scripts is one more than the index GetVirtualKey takes, hence the
    // subtraction.
    const VirtualKey* key = GetVirtualKey(int32_t(handle) - 1);
    ASSERT_NE(key, nullptr) << row.x;
    EXPECT_EQ(key->right, row.right) << row.x;
    EXPECT_EQ(key->bottom, row.bottom) << row.x;
  }
}

TEST_F(InputBuiltinsTest, BlockingDialogsNotShownAnswerAsCancelAndClearTheInput) {
  // A held key is needed first; without it, the check that the dialog cleared the input would pass
  // trivially.
  KeyDownMessage('A', 0, false);
  InputUpdate();
  EXPECT_EQ(Text(Call("get_string", {Str("Name?"), Str("Bob")})), "");
  EXPECT_FALSE(KeyIsDown('A')) << "a dialog clears the input state";
  // The cancelled answer depends on the kind of question: empty text, undefined for an integer, 0
  // for a yes/no question. The defaults offered ("Bob", 3) are not returned.
  EXPECT_TRUE(script::IsKind(Call("get_integer", {Str("Age?"), Num(3)}), script::ValueKind::Undefined));
  EXPECT_EQ(Text(Call("get_open_filename", {Str("Text|*.txt"), Str("a.txt")})), "");
  EXPECT_EQ(Real(Call("show_question", {Str("Sure?")})), 0);
}

}  // namespace
}  // namespace input
