// os_get_language: the language of the user's locale, from the variables the C library reads.
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "runner/builtins/Builtins.h"
#include "runner/script/Script.h"
#include "tests/support/Builtin_Call.h"

namespace builtins {
namespace {

// Checks how os_get_language picks a language from the environment. Each row of the test sets or
// unsets all three variables and then calls the built-in. The environment belongs to the whole
// process, so the fixture records it in SetUp and puts it back in TearDown.
class LocaleTest : public testing_support::BuiltinCallTest {
 protected:
  void SetUp() override {
    BuiltinCallTest::SetUp();
    RegisterMiscFunctions();
    for (const char* name : kVariables) {
      const char* value = std::getenv(name);
      // The value is copied because a later setenv may invalidate the pointer from getenv.
      m_saved.push_back(value ? std::optional<std::string>(value) : std::nullopt);
    }
  }
  void TearDown() override {
    for (size_t i = 0; i < m_saved.size(); ++i)
      Set(kVariables[i], m_saved[i] ? m_saved[i]->c_str() : nullptr);
    BuiltinCallTest::TearDown();
  }
  // Null unsets the variable, which differs from setting it to an empty text.
  static void Set(const char* p_name, const char* p_value) {
    if (p_value)
      setenv(p_name, p_value, 1);
    else
      unsetenv(p_name);
  }

  // m_saved keeps this order, and TearDown pairs the two by index.
  static constexpr const char* kVariables[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
  std::vector<std::optional<std::string>> m_saved;
};

TEST_F(LocaleTest, TheFirstSetVariableGivesTheLanguage) {
  // An empty LC_ALL is passed over like an unset one, and the 26-letter name is cut to 15.
  const struct {
    const char* all;
    const char* messages;
    const char* lang;
    const char* language;
  } cases[] = {{nullptr, nullptr, "pt_BR.UTF-8", "pt"},
               {nullptr, "de_DE", "pt_BR.UTF-8", "de"},
               {"fr_CA.UTF-8", "de_DE", "pt_BR", "fr"},
               {nullptr, nullptr, "C.UTF-8", "en"},
               {nullptr, nullptr, "POSIX", "en"},
               {nullptr, nullptr, nullptr, "en"},
               {"", nullptr, "ja_JP", "ja"},
               {nullptr, nullptr, "abcdefghijklmnopqrstuvwxyz_US", "abcdefghijklmno"}};
  for (const auto& row : cases) {
    Set("LC_ALL", row.all);
    Set("LC_MESSAGES", row.messages);
    Set("LANG", row.lang);
    EXPECT_EQ(Text(Call("os_get_language")), row.language) << (row.lang ? row.lang : "(unset)");
  }
}

}  // namespace
}  // namespace builtins
