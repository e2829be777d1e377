// Every test program holds the consoles' and the script subsystem's owners for its whole run, as
// the runner's entry holds them for a run, and every test starts with a clean error state: errors
// shown (not thrown) on the release console, no dialog, and no earlier fatal error silencing the
// next one.
#include <gtest/gtest.h>

#include <optional>

#include "runner/platform/Platform.h"
#include "runner/script/Script.h"
#include "runner/script/Script_Host.h"
#include "tests/support/Console_Owner.h"

namespace {

// The program's consoles' owner: made first and freed last.
std::optional<platform::ConsoleOwner> g_console_owner;

// Made before the first test and freed after the last, before the program's static destructors.
class ProcessOwnersEnvironment final : public ::testing::Environment {
 public:
  void SetUp() override {
    g_console_owner.emplace();
    m_script.emplace();
  }
  void TearDown() override {
    m_script.reset();
    g_console_owner.reset();
  }

 private:
  std::optional<script::ScriptSystem> m_script;
};

class ErrorStateReset final : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override {
    script::GetErrorState() = script::ErrorState{};
    script::GetErrorState().headless = true;
    script::GetErrorContext() = script::ErrorContext{};
    script::GetRunState() = script::RunState{};  // a fatal error of an earlier test ends its game only
  }
};

const bool g_registered = [] {
  ::testing::AddGlobalTestEnvironment(new ProcessOwnersEnvironment());
  ::testing::UnitTest::GetInstance()->listeners().Append(new ErrorStateReset());
  return true;
}();

}  // namespace

namespace testing_support {

WithoutConsoleOwner::WithoutConsoleOwner() {
  g_console_owner.reset();
}

WithoutConsoleOwner::~WithoutConsoleOwner() {
  g_console_owner.emplace();
}

}  // namespace testing_support
