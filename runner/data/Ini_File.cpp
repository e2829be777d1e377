#include "runner/data/Ini_File.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "runner/data/File_Sandbox.h"
#include "runner/platform/Platform.h"
#include "runner/script/Script.h"

namespace data {

namespace {

constexpr std::string_view kIniByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kCommandSection = "SYSTEM_COMMAND";
constexpr std::string_view kFlushKey = "INI_FILE_FLUSH";
constexpr std::string_view kFlushValue = "NOW";

bool IsBlank(char p_character) {
  return p_character == ' ' || p_character == '\t' || p_character == '\r' || p_character == '\n';
}

bool IsLineEnd(char p_character) {
  return p_character == '\r' || p_character == '\n';
}

bool IsComment(char p_character) {
  return p_character == '#' || p_character == ';';
}

// One pass over the text. Positions only move forward, so the parse ends after at most one
// visit of each byte per step, and repetitions are found through hash sets: the whole parse is
// linear in the length of the text.
class Parser {
 public:
  explicit Parser(std::string_view p_text) : m_text(p_text) {
    if (m_text.size() > 2 && m_text.substr(0, 3) == kIniByteOrderMark) m_position = 3;
  }

  std::vector<IniFile::Section> Run() {
    // Everything before the first header is ignored.
    SkipBlanksAndComments();
    size_t first = m_text.find('[', m_position);
    if (first == std::string_view::npos) return std::move(m_sections);
    m_position = first;
    while (ReadHeader()) {
      for (;;) {
        Pair pair = ReadPair();
        if (pair == Pair::End) return std::move(m_sections);
        if (pair == Pair::None) break;
      }
      if (AtEnd() || m_text[m_position] != '[') break;
    }
    return std::move(m_sections);
  }

 private:
  enum class Pair {
    Stored,  // a pair was read (stored, or dropped as a repetition or for a missing value)
    None,    // no key here: the end of the text or a section header
    End,     // no '=' follows: nothing more can be read
  };

  bool AtEnd() const { return m_position >= m_text.size(); }

  // Skips blanks and comments; true when a line end was crossed.
  bool SkipBlanksAndComments() {
    bool crossed_line = false;
    while (!AtEnd()) {
      char character = m_text[m_position];
      if (IsBlank(character)) {
        crossed_line |= IsLineEnd(character);
        ++m_position;
      } else if (IsComment(character)) {
        while (!AtEnd() && !IsLineEnd(m_text[m_position])) ++m_position;
      } else {
        break;
      }
    }
    return crossed_line;
  }

  // At '[': the name runs to the next ']'. False when there is none (the parse ends).
  bool ReadHeader() {
    size_t close = m_text.find(']', m_position + 1);
    if (close == std::string_view::npos) return false;
    std::string_view name = m_text.substr(m_position + 1, close - m_position - 1);
    m_position = close + 1;
    m_current = nullptr;
    m_current_keys.clear();
    if (!m_section_names.insert(name).second) return true;  // a repeated header: its keys are dropped
    m_sections.push_back(IniFile::Section{std::string(name), {}});
    m_current = &m_sections.back();
    return true;
  }

  Pair ReadPair() {
    SkipBlanksAndComments();
    if (AtEnd() || m_text[m_position] == '[') return Pair::None;
    size_t equals = m_text.find('=', m_position);
    if (equals == std::string_view::npos) return Pair::End;
    std::string_view key = m_text.substr(m_position, equals - m_position);
    while (!key.empty() && (IsBlank(key.back()) || IsComment(key.back()))) key.remove_suffix(1);
    m_position = equals + 1;
    // A value must start on the key's line.
    if (SkipBlanksAndComments()) return Pair::Stored;
    Store(key, ReadValue());
    return Pair::Stored;
  }

  std::string_view ReadValue() {
    if (AtEnd()) return {};
    char quote = m_text[m_position];
    if (quote == '"' || quote == '\'') {
      size_t start = ++m_position;
      while (!AtEnd() && m_text[m_position] != quote && !IsLineEnd(m_text[m_position])) ++m_position;
      std::string_view value = m_text.substr(start, m_position - start);
      // After the closing quote the rest of the line is skipped.
      while (!AtEnd() && !IsLineEnd(m_text[m_position])) ++m_position;
      return value;
    }
    size_t start = m_position;
    while (!AtEnd() && !IsLineEnd(m_text[m_position]) && !IsComment(m_text[m_position])) ++m_position;
    std::string_view value = m_text.substr(start, m_position - start);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
    return value;
  }

  void Store(std::string_view p_key, std::string_view p_value) {
    if (!m_current || !m_current_keys.insert(p_key).second) return;  // the first occurrence wins
    m_current->entries.push_back(IniFile::Entry{std::string(p_key), std::string(p_value)});
  }

  std::string_view m_text;
  size_t m_position = 0;
  std::vector<IniFile::Section> m_sections;
  // The section that takes the pairs; null after a repeated header. Points into m_sections,
  // which only grows when a new header is read and m_current is set again.
  IniFile::Section* m_current = nullptr;
  // The names seen so far, as views into the text, so that each header and key is checked for
  // repetition in constant time: the parse stays linear in the size of the text.
  std::unordered_set<std::string_view> m_section_names;
  std::unordered_set<std::string_view> m_current_keys;
};

// The whole regular file, or none (a named pipe or a folder is not waited on).
std::optional<std::string> ReadWholeTextFile(const std::string& p_path) {
  platform::FileBytes file = platform::ReadRegularFile(p_path, IniFile::kMaximumFileSize);
  if (file.status != platform::FileReadStatus::Read) return std::nullopt;
  return std::string(file.bytes.begin(), file.bytes.end());
}

}  // namespace

const std::string* IniFile::Section::Find(std::string_view p_key) const {
  for (const Entry& entry : entries)
    if (entry.key == p_key) return &entry.value;
  return nullptr;
}

std::optional<IniFile> IniFile::Load(const std::string& p_path) {
  std::optional<std::string> text = ReadWholeTextFile(p_path);
  if (!text) return std::nullopt;
  IniFile ini;
  ini.OpenFromText(*text);
  return ini;
}

void IniFile::OpenFromText(std::string_view p_text) {
  m_sections = Parser(p_text).Run();
}

IniFile IniFile::OpenNamed(const char* p_name) {
  IniFile ini;
  ini.m_name = p_name ? p_name : "";
  int32_t size = 0;
  unsigned char* text =
      FileExistsInSaveArea(p_name) ? ReadSaveAreaFile(p_name, &size) : ReadBundleFile(p_name, &size);
  if (text) {
    ini.OpenFromText(std::string_view(reinterpret_cast<const char*>(text), size_t(size)));
    script::TrackedFree(text);
  }
  return ini;
}

bool IniFile::WriteValue(const char* p_section, const char* p_key, const char* p_value) {
  m_dirty = true;
  if (p_section && p_section == kCommandSection) {
    if (p_key && p_key == kFlushKey && p_value && p_value == kFlushValue) (void)ToText();
    return true;
  }
  if (!p_section || !p_key) return false;
  auto section = std::find_if(m_sections.begin(), m_sections.end(),
                              [&](const Section& p_found) { return p_found.name == p_section; });
  if (section == m_sections.end()) section = m_sections.insert(m_sections.end(), Section{p_section, {}});
  auto entry = std::find_if(section->entries.begin(), section->entries.end(),
                            [&](const Entry& p_found) { return p_found.key == p_key; });
  if (entry == section->entries.end())
    entry = section->entries.insert(section->entries.end(), Entry{p_key, {}});
  entry->value = p_value ? p_value : "";
  return true;
}

bool IniFile::DeleteKey(std::string_view p_section, std::string_view p_key) {
  for (Section& section : m_sections) {
    if (section.name != p_section) continue;
    auto entry = std::find_if(section.entries.begin(), section.entries.end(),
                              [&](const Entry& p_found) { return p_found.key == p_key; });
    if (entry == section.entries.end()) return false;
    section.entries.erase(entry);
    m_dirty = true;
    return true;
  }
  return false;
}

bool IniFile::DeleteSection(std::string_view p_section) {
  auto section = std::find_if(m_sections.begin(), m_sections.end(),
                              [&](const Section& p_found) { return p_found.name == p_section; });
  if (section == m_sections.end()) return false;
  m_sections.erase(section);
  m_dirty = true;
  return true;
}

std::string IniFile::ToText() {
  std::string text;
  for (const Section& section : m_sections) {
    text.append("[").append(section.name).append("]\r\n");
    for (const Entry& entry : section.entries)
      text.append(entry.key).append("=\"").append(entry.value).append("\"\r\n");
  }
  if (m_dirty && !m_name.empty()) {
    (void)WriteFileToSaveArea(m_name.c_str(), text.data(), int32_t(text.size()));
    m_dirty = false;
  }
  return text;
}

const IniFile::Section* IniFile::FindSection(std::string_view p_section) const {
  for (const Section& section : m_sections)
    if (section.name == p_section) return &section;
  return nullptr;
}

const char* IniFile::ReadValue(std::string_view p_section, std::string_view p_key) const {
  const Section* section = FindSection(p_section);
  const std::string* value = section ? section->Find(p_key) : nullptr;
  return value ? value->c_str() : nullptr;
}

}  // namespace data
