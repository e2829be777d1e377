// The input subsystem's owner: one at a time, and each test's owner (tests/support/Owner_Listener.h)
// starts from the defaults whatever the test before it left in the keyboard, mouse, virtual keys,
// installed services, dialogs, gamepad mappings and slots; an error that ends the process while it
// lives lets it print as it is freed.
#include <gtest/gtest.h>

#include "runner/input/Gamepad_Mapping.h"
#include "runner/input/Input.h"
#include "runner/script/Script.h"

namespace input {
namespace {

constexpr int32_t kMappedKey = 'A';
constexpr int32_t kMappedTo = 'B';
constexpr int32_t kPadSlotsSet = 3;
constexpr const char* kCaption = "a caption of the test's own";
constexpr const char* kMapping = "0300000000000000000000000000abcd,Test Pad,a:b0,platform:Windows,";

// A runner whose window has no focus.
class UnfocusedRunner final : public NoInputRunner {
 public:
  bool WindowHasFocus() override { return false; }
};
UnfocusedRunner g_unfocused;

// Every part of the owner changed from its default. The next test checks them all back.
void LeaveStateBehind() {
  KeyDownMessage(kMappedKey, 0, false);
  InputUpdate();
  KeyboardMapSet(kMappedKey, kMappedTo);
  VirtualKey* key = VirtualKeyAlloc();
  ASSERT_NE(key, nullptr);
  InputRunnerService().Install(g_unfocused);
  SetDialogCaption(kCaption);
  ASSERT_EQ(ParseGamepadMappings(kMapping), 1);
  SetGamepadCount(kPadSlotsSet);
}

void ExpectDefaults() {
  EXPECT_FALSE(KeyIsDown(kMappedKey));
  EXPECT_EQ(KeyboardMapGet(kMappedKey), kMappedKey);
  const VirtualKey* first = GetVirtualKey(0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->flags & kVirtualKeyInUse, 0);
  EXPECT_FALSE(InputRunnerService().IsInstalled());
  EXPECT_NE(DialogCaption(), kCaption);
  EXPECT_TRUE(GamepadMappings().empty());
  EXPECT_EQ(GamepadCount(), 0);
}

// Declared in this order, so that the second runs after the first in the same program.
TEST(InputOwnerTest, AChangedStateIsLeftByOneTest) {
  ExpectDefaults();
  LeaveStateBehind();
  EXPECT_TRUE(KeyIsDown(kMappedKey));
  EXPECT_EQ(KeyboardMapGet(kMappedKey), kMappedTo);
  EXPECT_EQ(DialogCaption(), kCaption);
  EXPECT_EQ(GamepadMappings().size(), 1u);
  EXPECT_EQ(GamepadCount(), kPadSlotsSet);
}

TEST(InputOwnerTest, TheNextTestsOwnerStartsFromTheDefaults) {
  ExpectDefaults();
}

TEST(InputOwnerDeathTest, ASecondOwnerWhileOneLivesIsRefused) {
  EXPECT_DEATH({ const InputSystem second; }, "the input subsystem's owner exists already");
}

// An error that ends the process while a test's owners live: exit() runs the static destructors,
// and the owners', freed with the test framework, still print (freeing the pads' slots logs on
// the debug console), so the consoles must outlive them.
TEST(InputOwnerDeathTest, AnErrorThatEndsTheProcessLetsTheOwnersPrintAsTheyAreFreed) {
  constexpr int32_t kExitCode = 3;
  EXPECT_EXIT(
      {
        SetGamepadCount(kPadSlotsSet);
        script::ErrorOutletService().Get().EndProcess(kExitCode);
      },
      testing::ExitedWithCode(kExitCode), "");
}

}  // namespace
}  // namespace input
