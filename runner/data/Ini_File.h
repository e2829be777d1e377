#pragma once
// Ini files: one ini text held in memory as sections of key and value pairs.
//
// What it holds: the sections in order of first appearance, each with its entries in order of
// first appearance. Names are compared byte by byte (case-sensitive). A value is never absent:
// a key written without a value holds the empty text.
//
// Invariants:
// - Section names are unique within a file and keys are unique within a section: on parsing,
//   the first occurrence wins and later repetitions (a repeated section header with every key
//   under it, a repeated key) are dropped.
// - Parsing never fails: text that does not fit the grammar is skipped, and the parse ends at
//   the first place where no further pair can be found.
//
// The grammar is forgiving: blanks are space, tab, carriage return and line feed; a comment
// runs from '#' or ';' to the end of its line; text before the first "[name]" header is
// ignored; "key = value" pairs follow a header; a value in double or single quotes keeps its
// spaces and ends at the closing quote or the line end; an unquoted value ends at a line end or
// a comment and loses its trailing spaces and tabs. A leading UTF-8 byte-order mark is skipped.
//
// The runner host reads `options.ini` through it; the ini built-ins also write values, delete
// keys and sections, and write the whole text back (in order of first appearance, every value
// quoted, CR LF line ends) into the save area when the ini has a name and was changed. Lookups
// walk the sections and keys in order.
//
// Threads: an IniFile is a plain value; no state is shared between objects.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace data {

class IniFile {
 public:
  struct Entry {
    std::string key;
    std::string value;
  };
  struct Section {
    std::string name;
    std::vector<Entry> entries;

    // The entry's value, or null when the section has no such key.
    [[nodiscard]] const std::string* Find(std::string_view p_key) const;
  };

  // Files above this size are not read: an options file is a few hundred bytes.
  static constexpr size_t kMaximumFileSize = 16u << 20;

  IniFile() = default;

  // Reads and parses the whole file at p_path. None when the file cannot be opened, is not a
  // regular file, cannot be read whole, or is larger than kMaximumFileSize.
  [[nodiscard]] static std::optional<IniFile> Load(const std::string& p_path);
  // The ini of a script's file name: its text from the save area when the save area has the
  // file, else from the game's own files; empty when neither has it. Saves go to the save area.
  [[nodiscard]] static IniFile OpenNamed(const char* p_name);
  // Parses p_text (replacing whatever the ini held).
  void OpenFromText(std::string_view p_text);

  // Stores p_value under p_section and p_key (created at the end when absent) and marks the ini
  // changed. The section "SYSTEM_COMMAND" stores nothing: its key "INI_FILE_FLUSH" with the
  // value "NOW" saves the ini at once. False for an absent section or key name.
  bool WriteValue(const char* p_section, const char* p_key, const char* p_value);
  // Remove a key or a whole section; true (and the ini changed) when something was removed.
  bool DeleteKey(std::string_view p_section, std::string_view p_key);
  bool DeleteSection(std::string_view p_section);
  // The whole text: "[name]" and key="value" lines, CR LF ends, in order of first appearance.
  // A changed ini with a name is written whole into the save area first (a refused or failed
  // write is not reported; the ini counts as saved all the same).
  std::string ToText();
  [[nodiscard]] bool IsDirty() const { return m_dirty; }

  // The value of p_key in p_section, or null when either is absent. The pointer stays valid
  // until the ini is parsed again or destroyed.
  [[nodiscard]] const char* ReadValue(std::string_view p_section, std::string_view p_key) const;
  [[nodiscard]] const Section* FindSection(std::string_view p_section) const;
  [[nodiscard]] const std::vector<Section>& Sections() const { return m_sections; }

 private:
  std::vector<Section> m_sections;
  std::string m_name;  // the script's file name, unmapped; empty for an ini opened from text
  bool m_dirty = false;
};

}  // namespace data
