#pragma once
// A test with the runner's SDL window (under SDL's dummy video driver) and a fresh input state:
// input put into SDL's queue takes the real path through the window procedure.

#include <gtest/gtest.h>

#include "runner/host/Host.h"
#include "runner/input/Input.h"
#include "runner/platform/Platform.h"
#include "runner/platform/Window_System.h"
#include "runner/script/Script.h"
#include "runner/script/Script_Host.h"

namespace input::testing_support {

class SdlWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    script::SetMainThread();
    host::GetHostState() = host::HostState{};
    host::GetHostState().running = true;
    ASSERT_TRUE(host::CreateMainWindow(platform::CreatePlatformWindow("sdl"), 320, 240));
    host::ProcessMessages();  // what the platform reported about the new window itself
    IOInit();
  }
  void TearDown() override {
    host::DestroyMainWindow();
    IOInit();
  }
  // One frame: the pump, then the update.
  static void Frame() {
    host::ProcessMessages();
    InputUpdate();
  }
};

}  // namespace input::testing_support
