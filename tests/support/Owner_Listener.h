#pragma once
// Owners for each test of a program, made before the test's fixture and freed after it, as the
// runner's entry holds them around a run: every test starts from the subsystems' defaults. The
// owners are made in the order named and freed in the reverse order. A program registers them
// once, from a source of its own folder:
//
//   const bool g_owners = testing_support::AddOwnersForEachTest<input::InputSystem, host::HostSystem>();

#include <gtest/gtest.h>

#include <optional>
#include <tuple>

namespace testing_support {

template <typename... Owners>
class OwnersForEachTest final : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override { m_owners.emplace(); }
  void OnTestEnd(const ::testing::TestInfo&) override { m_owners.reset(); }

  std::optional<std::tuple<Owners...>> m_owners;
};

template <typename... Owners>
bool AddOwnersForEachTest() {
  ::testing::UnitTest::GetInstance()->listeners().Append(new OwnersForEachTest<Owners...>());
  return true;
}

}  // namespace testing_support
