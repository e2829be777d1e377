// The user's locale as scripts see it: os_get_language, the ISO 639 code of the default locale's
// language, taken from the locale variables in the order the C library reads them.
#include <cctype>
#include <cstdlib>
#include <string>

#include "runner/builtins/Builtins.h"
#include "runner/builtins/Builtins_Table.h"
#include "runner/script/Script.h"

namespace builtins {

namespace {

// The longest language code handed out, in bytes.
constexpr size_t kLanguageLimit = 15;

// The language code of a locale name such as "pt_BR.UTF-8" ("pt"), at most kLanguageLimit
// letters; empty for the C and POSIX locales and for a name that starts with no letters.
std::string LanguageOfLocale(const char* p_locale) {
  std::string code;
  for (const char* c = p_locale;
       *c && std::isalpha(static_cast<unsigned char>(*c)) && code.size() < kLanguageLimit; ++c)
    code += char(std::tolower(static_cast<unsigned char>(*c)));
  if (code == "c" || code == "posix") code.clear();
  return code;
}

}  // namespace

std::string UserLanguage() {
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* locale = std::getenv(variable);
    if (!locale || !*locale) continue;
    std::string code = LanguageOfLocale(locale);
    // A set variable decides, as it does for the C library; one that names no language means English.
    return code.empty() ? "en" : code;
  }
  return "en";
}

namespace {

void OsGetLanguage(script::RValue& r_result, script::VVObjectBase*, script::VVObjectBase*, int,
                   script::RValue*) {
  script::RValueSetStringCopy(&r_result, UserLanguage().c_str());
}

constexpr BuiltinRow kLocale[] = {
    {"os_get_language", 0, OsGetLanguage},
};

}  // namespace

std::span<const BuiltinRow> LocaleBuiltins() {
  return kLocale;
}

}  // namespace builtins
