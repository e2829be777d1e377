#pragma once
// The function-local statics of one source text, for the state check. A light reader of C++: it
// blanks comments, string and character literals (raw strings included) and preprocessor lines,
// then follows the braces, telling namespace, class and initializer braces from code braces, and
// takes each statement that starts with `static` inside code as a function-local static.
//
// What it reports of each: its name and line; whether it is a singleton (a mutable pointer,
// `std::unique_ptr` or `std::shared_ptr`, which a function makes on first use and the process
// never frees in order); whether it is mutable (neither const nor constexpr); and whether the
// comment beside it or directly above it says it is a cache (names the word "cache" among at least
// three words). Constants are not reported.
//
// Threads: pure functions, any thread.

#include <string>
#include <string_view>
#include <vector>

namespace depcheck {

struct LocalStatic {
  std::string name;
  int line = 0;
  bool is_singleton = false;  // a mutable pointer or an owning smart pointer
  bool is_cache = false;      // its comment says it is a cache and why
};

// The mutable function-local statics of p_text, in order of their lines.
[[nodiscard]] std::vector<LocalStatic> ReadLocalStatics(std::string_view p_text);

// True when p_word stands in p_text as a whole word (not inside a longer identifier).
[[nodiscard]] bool HasWord(std::string_view p_text, std::string_view p_word);
// The type without its template arguments ("std::span<const T>" -> "std::span").
[[nodiscard]] std::string WithoutTemplateArguments(std::string_view p_type);

}  // namespace depcheck
