// Every test program holds the script subsystem's owner for its whole run, as the runner's entry
// holds it for a run, and every test starts with a clean error state: errors shown (not thrown) on
// the release console, no dialog, and no earlier fatal error silencing the next one.
#include <gtest/gtest.h>

#include <optional>

#include "runner/script/Script.h"
#include "runner/script/Script_Host.h"

namespace {

// Made before the first test and freed after the last, before the program's static destructors.
class ScriptOwnerEnvironment final : public ::testing::Environment {
 public:
  void SetUp() override { m_owner.emplace(); }
  void TearDown() override { m_owner.reset(); }

 private:
  std::optional<script::ScriptSystem> m_owner;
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
  ::testing::AddGlobalTestEnvironment(new ScriptOwnerEnvironment());
  ::testing::UnitTest::GetInstance()->listeners().Append(new ErrorStateReset());
  return true;
}();

}  // namespace
