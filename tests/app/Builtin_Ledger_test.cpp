// The ledger of unbuilt built-ins against the built-in table the runner registers: a listed name
// is never registered, and every name of a group's order table is registered or listed.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "runner/app/App_Startup.h"
#include "runner/graphics/Graphics.h"
#include "runner/layer/Layer.h"
#include "runner/script/Script.h"
#include "runner/world/World.h"
#include "tests/world/World_Fixture.h"

namespace app {
namespace {

class LedgerTest : public world::testing_support::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    script::ClearBuiltinFunctions();
    RegisterAllBuiltins();
    for (int32_t index = 0; index < script::BuiltinFunctionCount(); ++index)
      m_registered.insert(script::BuiltinFunctionAt(index)->name);
    for (const UnbuiltBuiltin& entry : UnbuiltBuiltins()) m_listed.insert(entry.name);
  }
  void TearDown() override {
    script::ClearBuiltinFunctions();
    WorldTest::TearDown();
  }
  std::set<std::string> m_registered;
  std::set<std::string> m_listed;
};

TEST_F(LedgerTest, NoListedNameIsRegistered) {
  for (const UnbuiltBuiltin& entry : UnbuiltBuiltins())
    EXPECT_EQ(m_registered.count(entry.name), 0u)
        << entry.name << " is built: delete its line from runner/app/Unbuilt_Builtins.inc";
}

TEST_F(LedgerTest, EveryNameOfTheGroupOrdersIsRegisteredOrListed) {
  for (std::span<const char* const> order : {world::GameGroupNames(), layer::LayerGroupNames()})
    for (const char* name : order)
      EXPECT_TRUE(m_registered.count(name) || m_listed.count(name))
          << name << " has no implementation: list it in runner/app/Unbuilt_Builtins.inc";
  for (const graphics::GroupEntry& entry : graphics::GraphicsGroupOrder())
    EXPECT_TRUE(m_registered.count(entry.name) || m_listed.count(entry.name))
        << entry.name << " has no implementation: list it in runner/app/Unbuilt_Builtins.inc";
}

// A graphics name waiting in the ledger is listed with the argument count of the group's table,
// so the listing the testing aids print matches what the group will register.
TEST_F(LedgerTest, ListedGraphicsNamesKeepTheGroupsCounts) {
  for (const graphics::GroupEntry& entry : graphics::GraphicsGroupOrder())
    for (const UnbuiltBuiltin& listed : UnbuiltBuiltins()) {
      if (std::string(listed.name) == entry.name) {
        EXPECT_EQ(listed.argument_count, entry.argument_count) << entry.name;
      }
    }
}

TEST_F(LedgerTest, EntriesAreWholeAndListedOnce) {
  EXPECT_EQ(m_listed.size(), UnbuiltBuiltins().size()) << "a name is listed twice";
  for (const UnbuiltBuiltin& entry : UnbuiltBuiltins()) {
    EXPECT_GE(entry.argument_count, -1) << entry.name;
    EXPECT_STRNE(entry.waits_for, "") << entry.name;
    EXPECT_STRNE(entry.built_by, "") << entry.name;
  }
}

TEST_F(LedgerTest, TheListingNamesRegisteredThenUnbuiltBuiltins) {
  const std::string text = BuiltinListText();
  EXPECT_NE(text.find("\nroom_goto 1\n"), std::string::npos);
  EXPECT_NE(text.find("\ninstance_destroy -1\n"), std::string::npos);
  for (const UnbuiltBuiltin& entry : UnbuiltBuiltins()) {
    const std::string line = std::string(entry.name) + " " + std::to_string(entry.argument_count) + " unbuilt\n";
    EXPECT_NE(text.find(line), std::string::npos) << line;
  }
}

}  // namespace
}  // namespace app
