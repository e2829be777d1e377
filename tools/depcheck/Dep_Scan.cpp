/*
 * Reads a source tree into includes, libraries and links, and defines how a path maps to a zone
 * and a subsystem. The scan takes the files of each checked top folder in sorted order, sends
 * sources to a line reader and CMake lists to a small tokenizer, and collects both results in one
 * tree. Both work on the text alone: no macro is expanded and no variable evaluated. Line numbers
 * start at 1 and travel with each item so that a finding can name its place.
 */
#include "tools/depcheck/Dep_Scan.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <system_error>

namespace depcheck {

namespace {

constexpr std::string_view kSourceExtensions[] = {".h",   ".hh",  ".hpp", ".hxx", ".c",   ".cc",
                                                  ".cpp", ".cxx", ".inl", ".inc", ".def", ".ipp"};
constexpr std::string_view kLinkKeywords[] = {"PUBLIC",      "PRIVATE",      "INTERFACE",
                                              "LINK_PUBLIC", "LINK_PRIVATE", "LINK_INTERFACE_LIBRARIES",
                                              "debug",       "optimized",    "general"};

// The length test leaves out a file named just .cmake.
bool IsCMakeListName(std::string_view p_name) {
  return p_name == "CMakeLists.txt" || (p_name.size() > 6 && p_name.substr(p_name.size() - 6) == ".cmake");
}

// A file that cannot be opened reads as empty text, so it adds no includes or commands.
std::string ReadWhole(const std::filesystem::path& p_path) {
  std::ifstream in(p_path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// --- Include lines ---------------------------------------------------------------------------------

void SkipBlanks(std::string_view p_line, size_t& r_at) {
  while (r_at < p_line.size() && (p_line[r_at] == ' ' || p_line[r_at] == '\t')) ++r_at;
}

// The include a line holds ("#include", spaces allowed around '#'), or false.
bool IncludeOfLine(std::string_view p_line, Include* out_include) {
  size_t at = 0;
  SkipBlanks(p_line, at);
  if (at >= p_line.size() || p_line[at] != '#') return false;
  ++at;
  SkipBlanks(p_line, at);
  constexpr std::string_view kWord = "include";
  if (p_line.substr(at, kWord.size()) != kWord) return false;
  at += kWord.size();
  SkipBlanks(p_line, at);
  // Only a quote or an angle bracket may follow, which turns away include_next and an include
  // given by a macro.
  if (at >= p_line.size() || (p_line[at] != '"' && p_line[at] != '<')) return false;
  const char close = p_line[at] == '"' ? '"' : '>';
  const size_t end = p_line.find(close, at + 1);
  if (end == std::string_view::npos || end == at + 1) return false;
  // In #include "a/b.h" the opening quote is at 9 and the closing one at 15, so 15 - 9 - 1 = 5
  // characters are taken from 10 on.
  out_include->text = std::string(p_line.substr(at + 1, end - at - 1));
  out_include->quoted = close == '"';
  return true;
}

// --- CMake lists -------------------------------------------------------------------------------------

struct Token {
  std::string text;
  int line = 0;
};

struct Command {
  std::string name;
  int line = 0;
  std::vector<Token> arguments;
};

// Splits a CMake list into its commands: names with their arguments (quotes taken off, comments
// left out). Nested parentheses stay inside one command.
class CMakeReader {
 public:
  explicit CMakeReader(std::string_view p_text) : m_text(p_text) {}

  // A word counts as a command only when an opening parenthesis follows, with blanks or line
  // breaks allowed between; other words are dropped. Every branch moves m_at forward, which is
  // what ends the loop.
  std::vector<Command> Commands() {
    std::vector<Command> commands;
    while (m_at < m_text.size()) {
      const char c = m_text[m_at];
      if (c == '#') {
        SkipComment();
      } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
        // Braces evaluate in order, and a word holds no newline, so m_line is the line of the
        // name.
        Command command{Word(), m_line, {}};
        SkipSpace();
        if (m_at < m_text.size() && m_text[m_at] == '(') {
          ++m_at;
          command.arguments = Arguments();
          commands.push_back(std::move(command));
        }
      } else {
        Step();
      }
    }
    return commands;
  }

 private:
  // The one place that counts lines. Whatever may pass over a newline has to advance through here,
  // or later line numbers fall behind.
  void Step() {
    if (m_text[m_at] == '\n') ++m_line;
    ++m_at;
  }
  void SkipSpace() {
    while (m_at < m_text.size() && std::isspace(static_cast<unsigned char>(m_text[m_at]))) Step();
  }
  void SkipComment() {
    if (m_text.substr(m_at, 3) == "#[[") {
      const size_t end = m_text.find("]]", m_at);
      // A bracket comment with no end runs to the end of the text.
      const size_t stop = end == std::string_view::npos ? m_text.size() : end + 2;
      while (m_at < stop) Step();
      return;
    }
    while (m_at < m_text.size() && m_text[m_at] != '\n') ++m_at;
  }
  std::string Word() {
    const size_t start = m_at;
    while (m_at < m_text.size() &&
           (std::isalnum(static_cast<unsigned char>(m_text[m_at])) || m_text[m_at] == '_'))
      ++m_at;
    return std::string(m_text.substr(start, m_at - start));
  }
  Token Quoted() {
    Token token{"", m_line};
    ++m_at;
    while (m_at < m_text.size() && m_text[m_at] != '"') {
      // Drops the backslash and takes the next character as it is, so an escaped quote does not
      // end the argument.
      if (m_text[m_at] == '\\' && m_at + 1 < m_text.size()) ++m_at;
      token.text += m_text[m_at];
      Step();
    }
    if (m_at < m_text.size()) ++m_at;
    return token;
  }
  // The caller has ruled out the characters that stop the loop, so at least one is taken and the
  // caller's loop moves on.
  Token Unquoted() {
    Token token{"", m_line};
    while (m_at < m_text.size()) {
      const char c = m_text[m_at];
      if (std::isspace(static_cast<unsigned char>(c)) || c == '(' || c == ')' || c == '#' || c == '"') break;
      token.text += c;
      ++m_at;
    }
    return token;
  }
  // Starts just after the opening parenthesis, hence depth 1. Text that ends early gives the
  // arguments read so far.
  std::vector<Token> Arguments() {
    std::vector<Token> arguments;
    int depth = 1;
    while (m_at < m_text.size()) {
      const char c = m_text[m_at];
      // The decrement happens for each closing parenthesis, also when it does not reach 0, so the
      // branch below adds nothing for one. In (a (b) c) the depth goes 1, 2, 1, 0.
      if (c == ')' && --depth == 0) {
        ++m_at;
        break;
      }
      if (c == '(' || c == ')') {
        depth += c == '(' ? 1 : 0;
        ++m_at;
      } else if (c == '#') {
        SkipComment();
      } else if (c == '"') {
        arguments.push_back(Quoted());
      } else if (std::isspace(static_cast<unsigned char>(c))) {
        Step();
      } else {
        arguments.push_back(Unquoted());
      }
    }
    return arguments;
  }

  std::string_view m_text;
  size_t m_at = 0;
  int m_line = 1;
};

bool IsLinkKeyword(std::string_view p_word) {
  return std::find(std::begin(kLinkKeywords), std::end(kLinkKeywords), p_word) != std::end(kLinkKeywords);
}

void ScanFolder(const std::filesystem::path& p_root, std::string_view p_top, Tree& r_tree) {
  std::error_code error;
  const std::filesystem::path top = p_root / p_top;
  // The error_code form makes a missing top folder a plain skip instead of an exception.
  if (!std::filesystem::is_directory(top, error)) return;
  std::vector<std::filesystem::path> files;
  for (std::filesystem::recursive_directory_iterator it(top, error), end; it != end; it.increment(error)) {
    if (error) break;
    if (it->is_regular_file(error)) files.push_back(it->path());
  }
  // Directory order is not fixed, and the order of the tree's entries decides which duplicate
  // library or first edge later counts.
  std::sort(files.begin(), files.end());
  for (const std::filesystem::path& file : files) {
    const std::string name = file.filename().string();
    // The generic form has forward slashes on each platform, as the zone functions expect.
    const std::string path = file.lexically_relative(p_root).generic_string();
    if (IsSourceName(name)) {
      r_tree.sources.push_back({path, ReadIncludes(ReadWhole(file))});
      r_tree.paths.insert(path);
    } else if (IsCMakeListName(name)) {
      ReadCMakeList(ReadWhole(file), path, r_tree);
    }
  }
}

}  // namespace

// Examples: runner/world/a/B.h gives runner/world, game/ui/A.cpp gives game, game/tsl/A.cpp gives
// game/tsl, bench/x/A.cpp gives bench.
std::string ZoneOf(std::string_view p_path) {
  const size_t first = p_path.find('/');
  if (first == std::string_view::npos) return std::string(p_path);
  const std::string_view top = p_path.substr(0, first);
  if (top == "bench" || top == "fuzz") return std::string(top);
  const size_t second = p_path.find('/', first + 1);
  if (second == std::string_view::npos) return std::string(top);  // a file of the top folder itself
  const std::string_view folder = p_path.substr(first + 1, second - first - 1);
  if (top == "game" && folder != "tsl") return "game";
  return std::string(top) + "/" + std::string(folder);
}

// Takes a zone, not a path: runner/world gives world, while a file path would keep its file name.
// The zone runner, for files directly in that folder, gives an empty string.
std::string SubsystemOf(std::string_view p_zone) {
  constexpr std::string_view kRunner = "runner/";
  if (p_zone.substr(0, kRunner.size()) != kRunner) return {};
  return std::string(p_zone.substr(kRunner.size()));
}

// Works on the text without touching the disk. With runner/world/../script/Value.h, ".." removes
// world and leaves runner/script/Value.h. A path that climbs above its start gives an empty
// string, which callers read as no path.
std::string NormalPath(std::string_view p_path) {
  std::vector<std::string_view> parts;
  while (!p_path.empty()) {
    const size_t slash = p_path.find('/');
    const std::string_view part = p_path.substr(0, slash);
    p_path = slash == std::string_view::npos ? std::string_view() : p_path.substr(slash + 1);
    // Skipping empty parts also drops a leading slash and doubled ones.
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (parts.empty()) return {};
      parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  std::string path;
  for (std::string_view part : parts) {
    if (!path.empty()) path += '/';
    path += part;
  }
  return path;
}

bool IsSourceName(std::string_view p_name) {
  for (std::string_view extension : kSourceExtensions) {
    // The name must be longer than the extension, so a file called just .h is no source.
    if (p_name.size() > extension.size() && p_name.substr(p_name.size() - extension.size()) == extension)
      return true;
  }
  return false;
}

// Each line is read on its own, and conditions are not evaluated: includes in both branches of an
// #if are taken.
std::vector<Include> ReadIncludes(std::string_view p_text) {
  std::vector<Include> includes;
  int line = 0;
  while (!p_text.empty()) {
    const size_t end = p_text.find('\n');
    ++line;
    Include include;
    if (IncludeOfLine(p_text.substr(0, end), &include)) {
      include.line = line;
      includes.push_back(std::move(include));
    }
    p_text = end == std::string_view::npos ? std::string_view() : p_text.substr(end + 1);
  }
  return includes;
}

void ReadCMakeList(std::string_view p_text, const std::string& p_path, Tree& r_tree) {
  const std::string zone = ZoneOf(p_path);
  for (const Command& command : CMakeReader(p_text).Commands()) {
    // The first argument is read below, and front() on an empty list is undefined.
    if (command.arguments.empty()) continue;
    const Token& first = command.arguments.front();
    if (command.name == "add_library") {
      r_tree.libraries.push_back({first.text, zone, {p_path, first.line}});
    } else if (command.name == "target_link_libraries") {
      for (size_t i = 1; i < command.arguments.size(); ++i) {
        const Token& item = command.arguments[i];
        // An item with a dollar sign holds a variable or a generator expression, whose value is
        // not known from the text.
        if (IsLinkKeyword(item.text) || item.text.find('$') != std::string::npos) continue;
        // The place is the item's own line, so in a call spread over several lines a finding
        // points at the library named.
        r_tree.links.push_back({first.text, item.text, {p_path, item.line}});
      }
    }
  }
}

Tree ScanTree(const std::filesystem::path& p_root) {
  Tree tree;
  for (std::string_view top : kCheckedTops) ScanFolder(p_root, top, tree);
  return tree;
}

}  // namespace depcheck
