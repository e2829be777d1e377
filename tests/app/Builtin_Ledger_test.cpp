// The ledger of unbuilt built-ins and the catalogue of every built-in against the built-in table
// the runner registers: a listed name is never registered; every catalogued name and every name
// of a group's order table is registered or listed; what is registered or listed keeps the
// catalogue's argument count, and what is listed its section.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "runner/app/App_Startup.h"
#include "runner/graphics/Graphics.h"
#include "runner/layer/Layer.h"
#include "runner/script/Script.h"
#include "runner/world/World.h"
#include "runner/world/World_Builtins.h"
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
    for (const CatalogueBuiltin& entry : BuiltinCatalogue()) m_catalogued.emplace(entry.name, &entry);
  }
  // The catalogue's entry of a name, or null.
  const CatalogueBuiltin* Catalogued(const std::string& p_name) const {
    auto found = m_catalogued.find(p_name);
    return found == m_catalogued.end() ? nullptr : found->second;
  }
  void TearDown() override {
    script::ClearBuiltinFunctions();
    WorldTest::TearDown();
  }
  std::set<std::string> m_registered;
  std::set<std::string> m_listed;
  std::map<std::string, const CatalogueBuiltin*> m_catalogued;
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

TEST_F(LedgerTest, EveryCataloguedNameIsRegisteredOrListed) {
  for (const CatalogueBuiltin& entry : BuiltinCatalogue())
    EXPECT_TRUE(m_registered.count(entry.name) || m_listed.count(entry.name))
        << entry.name << " (" << entry.section
        << ") has no implementation: list it in runner/app/Unbuilt_Builtins.inc";
}

// What the runner registers and the group tables name is what the design names: a name outside
// the catalogue is misspelt or made up.
TEST_F(LedgerTest, EveryRegisteredOrGroupNameIsCatalogued) {
  const char* const kHint =
      " but not catalogued: check its spelling against the design, or give scripts/builtin-catalogue the "
      "rule "
      "(or the EXTRA_BUILTINS entry) that finds it and run it again";
  for (const std::string& name : m_registered)
    EXPECT_NE(Catalogued(name), nullptr) << name << " is registered" << kHint;
  for (std::span<const char* const> order : {world::GameGroupNames(), layer::LayerGroupNames()})
    for (const char* name : order)
      EXPECT_NE(Catalogued(name), nullptr) << name << " is in a group's order" << kHint;
  for (const graphics::GroupEntry& entry : graphics::GraphicsGroupOrder())
    EXPECT_NE(Catalogued(entry.name), nullptr) << entry.name << " is in the graphics group's order" << kHint;
}

// Registered, listed and graphics-group names carry the catalogue's argument count, so the
// listing the testing aids print holds what the design registers; a listed name waits for the
// catalogue's section.
TEST_F(LedgerTest, CountsAndSectionsFollowTheCatalogue) {
  for (int32_t index = 0; index < script::BuiltinFunctionCount(); ++index) {
    const script::BuiltinFunction* entry = script::BuiltinFunctionAt(index);
    if (const CatalogueBuiltin* catalogued = Catalogued(entry->name)) {
      EXPECT_EQ(entry->argument_count, catalogued->argument_count)
          << entry->name << " (" << catalogued->section << ")";
    }
  }
  for (const UnbuiltBuiltin& listed : UnbuiltBuiltins()) {
    const CatalogueBuiltin* catalogued = Catalogued(listed.name);
    ASSERT_NE(catalogued, nullptr) << listed.name << " is listed but not catalogued";
    EXPECT_EQ(listed.argument_count, catalogued->argument_count) << listed.name;
    EXPECT_STREQ(listed.waits_for, catalogued->section) << listed.name;
  }
  for (const graphics::GroupEntry& entry : graphics::GraphicsGroupOrder()) {
    if (const CatalogueBuiltin* catalogued = Catalogued(entry.name)) {
      EXPECT_EQ(entry.argument_count, catalogued->argument_count) << entry.name;
    }
  }
}

TEST_F(LedgerTest, TheCatalogueNamesEachBuiltinOnceWithASection) {
  EXPECT_EQ(m_catalogued.size(), BuiltinCatalogue().size()) << "a name is catalogued twice";
  for (const CatalogueBuiltin& entry : BuiltinCatalogue()) {
    EXPECT_GE(entry.argument_count, -1) << entry.name;
    EXPECT_NE(std::string(entry.section).find('.'), std::string::npos) << entry.name << ": " << entry.section;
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
    const std::string line =
        std::string(entry.name) + " " + std::to_string(entry.argument_count) + " unbuilt\n";
    EXPECT_NE(text.find(line), std::string::npos) << line;
  }
}

}  // namespace
}  // namespace app
