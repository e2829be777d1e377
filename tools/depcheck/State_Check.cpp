/*
 * Finds mutable process-wide state in source text and reports what the allow-list does not name.
 * CheckState loads the allow-list, then looks up each item from ScanState by kind, file and name.
 * ScanState gathers the source files of both trees and passes their texts to ReadState. ReadState
 * joins two readers: regexes run line by line, blind to scope, and ReadLocalStatics, which follows
 * the braces and finds statics inside functions. Both can find the same singleton, so ReadState
 * drops the second copy.
 */
#include "tools/depcheck/State_Check.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <system_error>
#include <tuple>

#include "tools/depcheck/Dep_Scan.h"
#include "tools/depcheck/State_Locals.h"

namespace depcheck {

namespace {

// The trees whose process-wide state is checked: the runner and the game compiled into it.
constexpr std::string_view kStateCheckedTops[] = {"runner", "game"};

// Pairs a kind with its word in the allow-list. The table is searched by word in ReadAllowList and
// by kind in StateKindName, so a new StateKind needs a row here to be listed and printed.
struct KindName {
  StateKind kind;
  std::string_view name;
};
constexpr KindName kKindNames[] = {
    {StateKind::Singleton, "singleton"}, {StateKind::Global, "global"}, {StateKind::Local, "local"}};

// "static T* name = new", "static auto* name = new", "static ns::T<U>* name = new".
const std::regex& SingletonPattern() {
  // Cache of a compiled pattern: building it is costly and it never changes.
  static const std::regex pattern(
      R"(\bstatic\s+(?:[A-Za-z_][\w:]*(?:<[^=;]*>)?\s*)\*\s*([A-Za-z_]\w*)\s*=\s*new\b)");
  return pattern;
}

// A definition of g_name: specifiers and a type, then the name, then its initializer or the end.
const std::regex& GlobalPattern() {
  // Cache of a compiled pattern, as above.
  static const std::regex pattern(
      R"(^\s*(?:alignas\s*\([^)]*\)\s*)?((?:[A-Za-z_][\w:]*(?:<[^=;()]*>)?[\s*&]+)+)(g_\w+)\s*(?:=|;|\{|\[|)"
      R"(\())");
  return pattern;
}

// Words that start a statement, not a type, before a name.
constexpr std::string_view kStatementWords[] = {"return", "delete", "case",     "throw",
                                                "else",   "goto",   "co_return"};
// Words that make a definition something other than mutable state.
constexpr std::string_view kNotStateWords[] = {"constexpr", "extern", "using", "typedef"};

// False for statements and constants. A pointer is constant only when const follows its last '*'.
bool IsMutableDefinition(std::string_view p_type) {
  // The global pattern takes any words before the name as a type, so "return g_x;" arrives here
  // with "return " as its type. The character after the word is tested too, so a type named
  // "returned" is not taken for a statement.
  const size_t first = p_type.find_first_not_of(" \t");
  for (std::string_view word : kStatementWords)
    if (first != std::string_view::npos && p_type.substr(first, word.size()) == word &&
        (first + word.size() == p_type.size() ||
         !std::isalnum(static_cast<unsigned char>(p_type[first + word.size()]))))
      return false;
  // A const inside template arguments says nothing about the variable: "std::vector<const Foo*>
  // g_list" is still mutable.
  const std::string type = WithoutTemplateArguments(p_type);
  if (std::any_of(std::begin(kNotStateWords), std::end(kNotStateWords),
                  [&](std::string_view p_word) { return HasWord(type, p_word); }))
    return false;
  // "const char* g_name" leaves "* " to search, so it is mutable; "const char* const g_name"
  // leaves "* const " and is constant. Without a '*' the whole type is searched.
  const size_t star = type.rfind('*');
  return !HasWord(star == std::string::npos ? std::string_view(type) : std::string_view(type).substr(star),
                  "const");
}

// The line without a trailing "//" comment; empty for a comment line.
std::string_view CodeOf(std::string_view p_line) {
  const size_t comment = p_line.find("//");
  return comment == std::string_view::npos ? p_line : p_line.substr(0, comment);
}

// Adds at most one item for a line. The singleton test comes first and returns, so "static Foo*
// g_foo = new Foo;", which fits both patterns, is reported as a singleton and not again as a
// global.
void ReadLine(std::string_view p_line, int p_number, const std::string& p_path,
              std::vector<StateItem>& r_items) {
  const std::string code(CodeOf(p_line));
  std::smatch match;
  // The plain searches spare most lines the much slower regex.
  if (code.find("new") != std::string::npos && code.find("static") != std::string::npos &&
      std::regex_search(code, match, SingletonPattern())) {
    r_items.push_back({StateKind::Singleton, match[1].str(), {p_path, p_number}});
    return;
  }
  // Group 1 is the specifiers and type, group 2 the name: "static int g_count = 0;" gives "static
  // int " and "g_count". An assignment such as "g_count = 5;" has no type before the name and does
  // not match.
  if (code.find("g_") != std::string::npos && std::regex_search(code, match, GlobalPattern()) &&
      IsMutableDefinition(match[1].str()))
    r_items.push_back({StateKind::Global, match[2].str(), {p_path, p_number}});
}

// A file that cannot be opened yields an empty string, and so no items.
std::string ReadWholeFile(const std::filesystem::path& p_path) {
  std::ifstream in(p_path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

using Key = std::tuple<StateKind, std::string, std::string>;  // kind, file, name

// The entries of the allow-list; bad lines become findings.
std::set<Key> ReadAllowList(const std::filesystem::path& p_root, std::vector<Finding>& r_findings) {
  std::set<Key> allowed;
  std::ifstream in(p_root / kStateAllowFile);
  if (!in) {
    r_findings.push_back({{kStateAllowFile, 0}, "the allow-list cannot be read"});
    return allowed;
  }
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') continue;
    // The first '#' splits entry from reason: "global runner/A.cpp g_x  # moves later" gives three
    // words and " moves later". Without a '#' the whole line is read as words and the reason stays
    // empty.
    const size_t hash = line.find('#');
    const std::string reason = hash == std::string::npos ? "" : line.substr(hash + 1);
    std::istringstream words(line.substr(0, hash));
    std::string kind_word, file, name, extra;
    words >> kind_word >> file >> name >> extra;
    const auto* kind = std::find_if(std::begin(kKindNames), std::end(kKindNames),
                                    [&](const KindName& p_kind) { return p_kind.name == kind_word; });
    // A fourth word is refused, so a reason written without its '#' is caught here as a malformed
    // entry.
    if (kind == std::end(kKindNames) || name.empty() || !extra.empty()) {
      r_findings.push_back(
          {{kStateAllowFile, number}, "an entry is \"singleton|global|local FILE NAME  # reason\""});
    } else if (reason.find_first_not_of(" \t") == std::string::npos) {
      r_findings.push_back({{kStateAllowFile, number}, "the entry for " + name + " gives no reason"});
    } else {
      allowed.insert({kind->kind, file, name});
    }
  }
  return allowed;
}

}  // namespace

std::string_view StateKindName(StateKind p_kind) {
  for (const KindName& entry : kKindNames)
    if (entry.kind == p_kind) return entry.name;
  return "?";
}

std::vector<StateItem> ReadState(std::string_view p_text, const std::string& p_path) {
  std::vector<StateItem> items;
  int number = 1;
  // The bound includes the text's size so that a last line without a newline is read too; start
  // then becomes size + 1 and the loop ends.
  for (size_t start = 0; start <= p_text.size(); ++number) {
    size_t end = p_text.find('\n', start);
    if (end == std::string_view::npos) end = p_text.size();
    ReadLine(p_text.substr(start, end - start), number, p_path, items);
    start = end + 1;
  }
  // Function-local statics: singletons (unless the line reading found the same one) and mutable
  // statics that do not say they are caches.
  for (const LocalStatic& local : ReadLocalStatics(p_text)) {
    // A cache comment excuses plain statics but not singletons, for which ReadLocalStatics leaves
    // is_cache false.
    if (local.is_cache) continue;
    const StateKind kind = local.is_singleton ? StateKind::Singleton : StateKind::Local;
    // The line reading has already added "static T* x = new T" inside a function. Kind, name and
    // line must all agree for the local to count as the same item.
    const bool known = std::any_of(items.begin(), items.end(), [&](const StateItem& p_item) {
      return p_item.kind == kind && p_item.name == local.name && p_item.place.line == local.line;
    });
    if (!known) items.push_back({kind, local.name, {p_path, local.line}});
  }
  // The locals were appended after the line reading's items, so the two runs are merged by line
  // here.
  std::stable_sort(items.begin(), items.end(), [](const StateItem& p_a, const StateItem& p_b) {
    return p_a.place.line < p_b.place.line;
  });
  return items;
}

// Walks with the error_code overloads, so a folder that cannot be read does not throw.
std::vector<StateItem> ScanState(const std::filesystem::path& p_root) {
  std::vector<std::filesystem::path> files;
  std::error_code error;
  for (std::string_view top : kStateCheckedTops) {
    if (!std::filesystem::is_directory(p_root / top, error)) continue;
    for (std::filesystem::recursive_directory_iterator it(p_root / top, error), end; it != end;
         it.increment(error)) {
      if (error) break;
      if (it->is_regular_file(error) && IsSourceName(it->path().filename().string()))
        files.push_back(it->path());
    }
  }
  // Directory iteration has no fixed order; sorting makes the output the same from run to run.
  std::sort(files.begin(), files.end());
  std::vector<StateItem> items;
  for (const std::filesystem::path& file : files) {
    // The item's file is the path from the root with '/' on any platform, the form an allow-list
    // entry has to use.
    std::vector<StateItem> found =
        ReadState(ReadWholeFile(file), file.lexically_relative(p_root).generic_string());
    items.insert(items.end(), found.begin(), found.end());
  }
  return items;
}

std::vector<Finding> CheckState(const std::filesystem::path& p_root) {
  std::vector<Finding> findings;
  const std::set<Key> allowed = ReadAllowList(p_root, findings);
  for (const StateItem& item : ScanState(p_root)) {
    // The key holds no line number, so an entry still fits after its item moves within the file.
    // It also covers further items of the same kind and name in that file.
    if (allowed.count({item.kind, item.place.file, item.name})) continue;
    findings.push_back(
        {item.place, item.kind == StateKind::Local
                         ? "new mutable function-local static " + item.name +
                               ": keep it in its subsystem's owner, or say in its comment why it is a cache"
                         : std::string("new process-wide ") + std::string(StateKindName(item.kind)) + " " +
                               item.name + ": keep it in its subsystem's owner"});
  }
  // Bad allow-list entries were added before the state findings; sorting puts both in one order by
  // file and line.
  std::sort(findings.begin(), findings.end(), [](const Finding& p_a, const Finding& p_b) {
    return std::tie(p_a.place.file, p_a.place.line) < std::tie(p_b.place.file, p_b.place.line);
  });
  return findings;
}

}  // namespace depcheck
