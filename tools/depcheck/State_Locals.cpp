/*
 * Finds mutable statics inside functions by following braces instead of parsing C++. Blanker first
 * turns comments, literals and directives into spaces, keeping length and newlines, so an offset
 * in the blanked code is the same offset in the source. ReadLocalStatics then walks that code with
 * a stack of brace kinds: Classify names each brace from the text before it, and ReadStatic
 * examines a statement when the innermost brace is Code. SaysCache goes back to the comments
 * Blanker saved per line.
 */
#include "tools/depcheck/State_Locals.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <sstream>
#include <string>

namespace depcheck {

namespace {

// What a brace opens. Statements inside Code braces are a function's statements.
enum class BraceKind {
  Namespace,    // a namespace, extern "C", or the file itself
  Class,        // a class, struct, union or enum body
  Initializer,  // the braces of an initializer outside functions
  Code,         // a function body, a block or a lambda body
};

constexpr std::string_view kClassWords[] = {"class", "struct", "union", "enum"};
// Compared as whole words after template arguments are dropped, so both "std::unique_ptr<T>" and
// "unique_ptr<T>" match.
constexpr std::string_view kOwningPointers[] = {"unique_ptr", "shared_ptr"};
// Looked for inside lower-cased words, so "Cache", "caches" and "cached" all count.
constexpr std::string_view kCacheWord = "cache";
// A cache's comment says why: the word alone is not enough.
constexpr size_t kCacheCommentMinWords = 3;

bool IsIdentifierChar(char p_c) {
  return std::isalnum(static_cast<unsigned char>(p_c)) || p_c == '_';
}

// The source with comments, literals and preprocessor lines turned to spaces (newlines kept), and
// the text of the comments on each line (index = line number).
struct Blanked {
  std::string code;
  std::vector<std::string> comments;
};

// Steps m_at through the text once. The output starts as all spaces, so skipping a character
// blanks it and only kept characters are written. It holds a view, so the text must outlive it.
class Blanker {
 public:
  explicit Blanker(std::string_view p_text) : m_text(p_text) {
    m_out.code.assign(p_text.size(), ' ');
    // Lines count from 1 and index 0 stays unused: a text with 2 newlines has 3 lines and needs 4
    // entries.
    m_out.comments.resize(size_t(std::count(p_text.begin(), p_text.end(), '\n')) + 2);
  }

  Blanked Run() {
    bool line_start = true;
    while (m_at < m_text.size()) {
      const char c = m_text[m_at];
      if (c == '\n') {
        Newline();
        line_start = true;
        continue;
      }
      // '#' opens a directive only when nothing but whitespace stands before it on the line.
      if (line_start && c == '#') {
        SkipDirective();
        continue;
      }
      if (!std::isspace(static_cast<unsigned char>(c))) line_start = false;
      // Comments are tested before quotes, so a quote inside a comment opens nothing. A '"' after
      // R starts a raw string unless R ends a longer identifier; the prefixes u8, L, u and U are
      // let through. A single quote right after a digit is a separator, as in 1'000, and is copied
      // as code.
      if (Starts("//"))
        SkipLineComment();
      else if (Starts("/*"))
        SkipBlockComment();
      else if (c == '"' && m_at > 0 && m_text[m_at - 1] == 'R' &&
               (m_at < 2 || !IsIdentifierChar(m_text[m_at - 2]) ||
                std::string_view("8LuU").find(m_text[m_at - 2]) != std::string_view::npos))
        SkipRawString();
      else if (c == '"')
        SkipQuoted('"');
      else if (c == '\'' && !(m_at > 0 && std::isdigit(static_cast<unsigned char>(m_text[m_at - 1]))))
        SkipQuoted('\'');
      else
        m_out.code[m_at++] = c;
    }
    // Moves the result out, so Run works once per Blanker.
    return std::move(m_out);
  }

 private:
  bool Starts(std::string_view p_what) const { return m_text.substr(m_at, p_what.size()) == p_what; }
  // Newlines in skipped text come through here as well, which keeps m_line in step with the code.
  void Newline() {
    m_out.code[m_at++] = '\n';
    ++m_line;
  }
  // Blanks up to p_end (exclusive), keeping newlines; comment text goes to the lines' comments.
  void BlankTo(size_t p_end, bool p_is_comment) {
    for (; m_at < p_end && m_at < m_text.size();) {
      if (m_text[m_at] == '\n') {
        Newline();
        continue;
      }
      if (p_is_comment) m_out.comments[size_t(m_line)] += m_text[m_at];
      ++m_at;
    }
  }
  // Stops before the newline and leaves it to Run, which must see it to allow a directive on the
  // next line. Without a newline, min turns npos into the text's end.
  void SkipLineComment() { BlankTo(std::min(m_text.find('\n', m_at), m_text.size()), true); }
  void SkipBlockComment() {
    const size_t end = m_text.find("*/", m_at + 2);
    BlankTo(end == std::string_view::npos ? m_text.size() : end + 2, true);
  }
  void SkipRawString() {
    const size_t open = m_text.find('(', m_at);
    if (open == std::string_view::npos) return BlankTo(m_text.size(), false);
    // The closing mark repeats the delimiter between the quote and the parenthesis: R"x( ends at
    // )x" and not at a plain )".
    const std::string close = ")" + std::string(m_text.substr(m_at + 1, open - m_at - 1)) + "\"";
    const size_t end = m_text.find(close, open);
    BlankTo(end == std::string_view::npos ? m_text.size() : end + close.size(), false);
  }
  void SkipQuoted(char p_quote) {
    size_t end = m_at + 1;
    // A backslash takes the next character with it, so \" does not end the literal. Stopping at a
    // newline keeps an unclosed quote from blanking the rest of the file.
    while (end < m_text.size() && m_text[end] != p_quote && m_text[end] != '\n')
      end += m_text[end] == '\\' ? 2 : 1;
    BlankTo(std::min(end + 1, m_text.size()), false);
  }
  // A preprocessor line with its continuations.
  void SkipDirective() {
    size_t end = m_at;
    for (;;) {
      end = m_text.find('\n', end);
      if (end == std::string_view::npos) return BlankTo(m_text.size(), false);
      // A backslash right before the newline continues the directive, so the body of a multi-line
      // macro is blanked too and its braces do not reach the scope stack.
      if (end == 0 || m_text[end - 1] != '\\') break;
      ++end;
    }
    BlankTo(end, false);
  }

  std::string_view m_text;
  size_t m_at = 0;
  int m_line = 1;
  Blanked m_out;
};

// What the brace after p_before opens, inside p_outer.
BraceKind Classify(std::string_view p_before, BraceKind p_outer) {
  // p_before is the text since the last ';', '{' or '}'. At namespace level "struct Foo : Bar"
  // gives Class, "int Get()" Code, "int table[] =" Initializer, and "auto f = [](int x)" Code,
  // because its parenthesis outweighs the '='.
  const bool has_call = p_before.find('(') != std::string_view::npos;
  const bool has_assign = p_before.find('=') != std::string_view::npos;
  if (HasWord(p_before, "namespace") || HasWord(p_before, "extern")) return BraceKind::Namespace;
  // Drops template parameters, so the "class" in "template <class T>" does not make a class of
  // what follows.
  const std::string outer_text = WithoutTemplateArguments(p_before);
  if (!has_call && !has_assign &&
      std::any_of(std::begin(kClassWords), std::end(kClassWords),
                  [&](std::string_view p_word) { return HasWord(outer_text, p_word); }))
    return BraceKind::Class;
  switch (p_outer) {
    case BraceKind::Code:
      // Inside a function, initializer braces count as Code as well.
      return BraceKind::Code;
    case BraceKind::Initializer:
      return has_call ? BraceKind::Code : BraceKind::Initializer;
    case BraceKind::Namespace:
    case BraceKind::Class:
      return has_assign && !has_call ? BraceKind::Initializer : BraceKind::Code;
  }
  return BraceKind::Code;
}

// True when the comment on p_line, or the comment lines right above it, say it is a cache and why.
bool SaysCache(const Blanked& p_source, const std::vector<size_t>& p_line_starts, int p_line) {
  std::string text = p_source.comments[size_t(p_line)];
  for (int line = p_line - 1; line >= 1; --line) {
    const size_t start = p_line_starts[size_t(line)];
    const size_t end = p_source.code.find('\n', start);
    const std::string_view code = std::string_view(p_source.code).substr(start, end - start);
    // The climb ends at a line with code or without a comment, so a blank line cuts a comment off
    // from the static below it.
    if (code.find_first_not_of(" \t\r") != std::string_view::npos || p_source.comments[size_t(line)].empty())
      break;
    text += " " + p_source.comments[size_t(line)];
  }
  std::transform(text.begin(), text.end(), text.begin(),
                 [](char p_c) { return char(std::tolower(static_cast<unsigned char>(p_c))); });
  bool named = false;
  size_t words = 0;
  std::istringstream in(text);
  for (std::string word; in >> word;) {
    // Comment marks standing alone are not words: "// Cache of parsed names" counts 4 and passes,
    // "// cache" counts 1 and does not.
    if (word == "//" || word == "/*" || word == "*/") continue;
    ++words;
    named = named || word.find(kCacheWord) != std::string::npos;
  }
  return named && words >= kCacheCommentMinWords;
}

// p_statement (the code since the last ';', '{' or '}') when it declares a mutable static.
std::optional<LocalStatic> ReadStatic(std::string_view p_statement) {
  const size_t first = p_statement.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos || p_statement.substr(first, 6) != "static") return std::nullopt;
  // Keeps static_assert and static_cast from being read as "static".
  if (first + 6 < p_statement.size() && IsIdentifierChar(p_statement[first + 6])) return std::nullopt;
  // The head: the type and the name, up to the initializer, the arguments or the extent.
  std::string_view head = p_statement.substr(first + 6);
  // Inside angle brackets '(' and '=' do not end the head: "static std::function<void(int)> s_fn =
  // f" is cut before its '=', not at "(int)".
  int angle = 0;
  for (size_t i = 0; i < head.size(); ++i) {
    const char c = head[i];
    if (c == '<') ++angle;
    if (c == '>' && angle > 0) --angle;
    if (angle == 0 && (c == '=' || c == '(' || c == '[' || c == '{')) {
      head = head.substr(0, i);
      break;
    }
  }
  const size_t last = head.find_last_not_of(" \t\r\n");
  if (last == std::string_view::npos) return std::nullopt;
  // Reads the name backwards from the end of the head: " int s_count " gives the name "s_count"
  // and the type " int ".
  size_t name_start = last + 1;
  while (name_start > 0 && IsIdentifierChar(head[name_start - 1])) --name_start;
  const std::string name(head.substr(name_start, last + 1 - name_start));
  const std::string type = WithoutTemplateArguments(head.substr(0, name_start));
  if (name.empty() || type.find_first_not_of(" \t\r\n") == std::string::npos || HasWord(type, "constexpr"))
    return std::nullopt;
  const bool owning = std::any_of(std::begin(kOwningPointers), std::end(kOwningPointers),
                                  [&](std::string_view p_word) { return HasWord(type, p_word); });
  const size_t star = type.rfind('*');
  const bool constant = HasWord(
      star == std::string::npos ? std::string_view(type) : std::string_view(type).substr(star), "const");
  // A const smart pointer is still reported, since the object it owns lives as long as the
  // process; other constants are dropped.
  if (constant && !owning) return std::nullopt;
  LocalStatic found;
  found.name = name;
  found.is_singleton = owning || star != std::string::npos;
  return found;
}

}  // namespace

// An underscore or digit next to the match makes it part of a longer identifier: "const" is found
// neither in "constexpr" nor in "is_const".
bool HasWord(std::string_view p_text, std::string_view p_word) {
  for (size_t at = p_text.find(p_word); at != std::string_view::npos; at = p_text.find(p_word, at + 1)) {
    const size_t end = at + p_word.size();
    if ((at == 0 || !IsIdentifierChar(p_text[at - 1])) &&
        (end >= p_text.size() || !IsIdentifierChar(p_text[end])))
      return true;
  }
  return false;
}

// Counts nesting, so "std::map<int, std::vector<T>>*" becomes "std::map*". A '>' outside brackets
// is kept.
std::string WithoutTemplateArguments(std::string_view p_type) {
  std::string text;
  int depth = 0;
  for (char c : p_type) {
    if (c == '<') ++depth;
    if (depth == 0) text += c;
    if (c == '>' && depth > 0) --depth;
  }
  return text;
}

std::vector<LocalStatic> ReadLocalStatics(std::string_view p_text) {
  const Blanked source = Blanker(p_text).Run();
  // Index 0 is filler, so that line_starts[n] is where line n begins.
  std::vector<size_t> line_starts{0, 0};
  for (size_t i = 0; i < source.code.size(); ++i)
    if (source.code[i] == '\n') line_starts.push_back(i + 1);
  const auto line_of = [&](size_t p_at) {
    return int(std::upper_bound(line_starts.begin() + 1, line_starts.end(), p_at) - line_starts.begin()) - 1;
  };

  std::vector<LocalStatic> found;
  std::vector<BraceKind> scopes;
  size_t statement = 0;
  const auto take = [&](size_t p_end) {
    // Leaves out static members and statics at namespace level, whose innermost brace is not Code.
    if (scopes.empty() || scopes.back() != BraceKind::Code) return;
    const std::string_view text = std::string_view(source.code).substr(statement, p_end - statement);
    std::optional<LocalStatic> item = ReadStatic(text);
    if (!item) return;
    item->line = line_of(statement + text.find("static"));
    item->is_cache = !item->is_singleton && SaysCache(source, line_starts, item->line);
    found.push_back(std::move(*item));
  };
  for (size_t i = 0; i < source.code.size(); ++i) {
    const char c = source.code[i];
    if (c == '{') {
      // Runs before the new scope is pushed, so "static Foo x{1};" is judged by the scope it
      // stands in. The statement restarts after each brace, so the closing ';' does not report it
      // again.
      take(i);
      const std::string_view before = std::string_view(source.code).substr(statement, i - statement);
      scopes.push_back(Classify(before, scopes.empty() ? BraceKind::Namespace : scopes.back()));
      statement = i + 1;
    } else if (c == '}') {
      // A stray closing brace must not pop an empty stack.
      if (!scopes.empty()) scopes.pop_back();
      statement = i + 1;
    } else if (c == ';') {
      take(i);
      statement = i + 1;
    }
  }
  return found;
}

}  // namespace depcheck
