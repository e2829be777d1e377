/*
 * Parses a language chunk into a table kept in the world state and answers lookups on it. The
 * payload holds counts and offsets; the strings are fetched from p_file by those offsets.
 * LanguageLoad fills a local table and moves it into the world only at the end, so a failed load
 * leaves the previous table in place. The text accessors return copies, or nullopt for an index
 * out of range.
 */
#include "runner/world/Language_Table.h"

#include "runner/platform/Platform.h"
#include "runner/world/World.h"
#include "runner/world/World_State.h"

namespace world {

namespace {

detail::LanguageTable& WorldLanguages() {
  return World::State().languages;
}

// The text at an offset of the file; nullopt for offset 0. False when it lies outside the file.
bool TextAt(platform::ByteReader& p_file, uint32_t p_offset, std::optional<std::string>* out_text) {
  // Succeeds without touching out_text, so a slot fresh from resize stays nullopt: a left-out text
  // is not an error.
  if (p_offset == 0) return true;
  std::string_view text = p_file.TextAt(p_offset);
  if (p_file.Failed()) return false;
  *out_text = std::string(text);
  return true;
}

std::optional<std::string> At(const std::vector<std::optional<std::string>>& p_texts, int32_t p_index) {
  return p_index >= 0 && size_t(p_index) < p_texts.size() ? p_texts[size_t(p_index)] : std::nullopt;
}

}  // namespace

bool LanguageLoad(platform::ByteReader& p_payload, platform::ByteReader& p_file) {
  const int32_t languages = p_payload.I32At(4);
  const int32_t entries = p_payload.I32At(8);
  if (p_payload.Failed()) return false;
  detail::LanguageTable table;
  if (languages <= 0 || entries <= 0) {
    // A chunk with no languages or no keys is valid and still replaces the table loaded before.
    WorldLanguages() = std::move(table);
    return true;
  }
  // Keys, then per language its name, second text and one text per key: (E + 2) words each.
  const uint64_t words = uint64_t(entries) + uint64_t(languages) * (uint64_t(entries) + 2);
  // The count at byte 8 was read, so the payload has at least 12 bytes and the subtraction cannot
  // wrap. With 3 keys and 2 languages, 3 + 2 * 5 = 13 words, or 52 bytes, must follow.
  if (words * 4 > p_payload.Size() - 12) return false;
  auto read = [&](size_t p_word, std::optional<std::string>* out_text) {
    const uint32_t offset = p_payload.U32At(12 + p_word * 4);
    return !p_payload.Failed() && TextAt(p_file, offset, out_text);
  };
  table.keys.resize(size_t(entries));
  for (int32_t k = 0; k < entries; ++k)
    if (!read(size_t(k), &table.keys[size_t(k)])) return false;
  table.languages.resize(size_t(languages));
  for (int32_t i = 0; i < languages; ++i) {
    detail::Language& language = table.languages[size_t(i)];
    // With 3 keys, language 1 starts at word 3 + 1 * 5 = 8: name at 8, second text at 9, key texts
    // at 10 to 12.
    const size_t first = size_t(entries) + size_t(i) * (size_t(entries) + 2);
    language.texts.resize(size_t(entries));
    if (!read(first, &language.name) || !read(first + 1, &language.second)) return false;
    for (int32_t k = 0; k < entries; ++k)
      if (!read(first + 2 + size_t(k), &language.texts[size_t(k)])) return false;
  }
  table.current = 0;
  WorldLanguages() = std::move(table);
  return true;
}

void LanguageFree() {
  WorldLanguages() = detail::LanguageTable{};
}

int32_t LanguageCount() {
  return int32_t(WorldLanguages().languages.size());
}

int32_t LanguageEntryCount() {
  return int32_t(WorldLanguages().keys.size());
}

int32_t LanguageCurrent() {
  return WorldLanguages().current;
}

std::optional<std::string> LanguageKey(int32_t p_entry) {
  return At(WorldLanguages().keys, p_entry);
}

std::optional<std::string> LanguageName(int32_t p_language) {
  const auto& languages = WorldLanguages().languages;
  return p_language >= 0 && size_t(p_language) < languages.size() ? languages[size_t(p_language)].name
                                                                  : std::nullopt;
}

std::optional<std::string> LanguageText(int32_t p_language, int32_t p_entry) {
  const auto& languages = WorldLanguages().languages;
  if (p_language < 0 || size_t(p_language) >= languages.size()) return std::nullopt;
  return At(languages[size_t(p_language)].texts, p_entry);
}

}  // namespace world
