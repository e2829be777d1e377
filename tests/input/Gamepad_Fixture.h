#pragma once
// A script runtime with the gamepad built-ins and an empty mapping database; the test starts the
// drivers over the host it wants, and everything is freed afterwards.

#include "runner/input/Gamepad_Class.h"
#include "runner/input/Gamepad_Drivers.h"
#include "runner/input/Gamepad_Mapping.h"
#include "runner/input/Input.h"
#include "runner/input/Input_Events.h"
#include "runner/input/Input_Main.h"
#include "tests/input/Gamepad_Events.h"
#include "tests/support/Builtin_Call.h"

namespace input::testing_support {

class GamepadTest : public ::testing_support::BuiltinCallTest {
 protected:
  void SetUp() override {
    BuiltinCallTest::SetUp();
    EventWorldService().Remove();
    ClearGamepadMappings();
    RegisterGamepadBuiltins();
  }
  void TearDown() override {
    FreeGamepads();
    EventWorldService().Remove();
    ClearGamepadMappings();
    data::DiscardAsyncEvents();
    BuiltinCallTest::TearDown();
  }
  // A gamepad built-in's numeric result.
  double Pad(const char* p_name, double p_slot, double p_code) {
    return Real(Call(p_name, {Num(p_slot), Num(p_code)}));
  }
  double Pad(const char* p_name, double p_slot) { return Real(Call(p_name, {Num(p_slot)})); }
};

}  // namespace input::testing_support
