// A crash prints the script call stack, innermost first, with the running built-in, and ends
// the process with exit code 1.

#include "runner/host/Crash_Handler.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include "runner/script/Code_StackTrace.h"
#include "runner/script/Script.h"

namespace host {
namespace {

void CrashInsideScripts() {
  InstallFatalSignalHandler(STDERR_FILENO);
  script::FrameScope outer("tsl_Script_outer", 3);
  script::FrameScope inner("tsl_Object_o_probe_Step_0", 41);
  const script::BuiltinFunction entry{"probe_builtin", nullptr, 0};
  script::CurrentBuiltinScope running(&entry);
  raise(SIGSEGV);
}

TEST(CrashHandlerDeathTest, PrintsTheScriptStackAndExitsWithOne) {
  EXPECT_EXIT(CrashInsideScripts(), ::testing::ExitedWithCode(1),
              "TSL stack frame is!\ntsl_Object_o_probe_Step_0 \\(line 41\\)\ntsl_Script_outer \\(line 3\\)\n"
              "Failing function is\nprobe_builtin\nException happened code=0000000b address=0x");
}

}  // namespace
}  // namespace host
