// Every test starts with a clean error state: errors shown (not thrown) on the release
// console, no dialog, and no earlier fatal error silencing the next one.
#include <gtest/gtest.h>

#include "runner/script/Script.h"

namespace {

class ErrorStateReset final : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override {
    script::GetErrorState() = script::ErrorState{};
    script::GetErrorState().headless = true;
    script::GetErrorContext() = script::ErrorContext{};
    script::GetRunState() = script::RunState{};  // a fatal error of an earlier test ends its game only
  }
};

const bool g_registered = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new ErrorStateReset());
  return true;
}();

}  // namespace
