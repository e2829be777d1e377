#pragma once
// The language table of the data file: a list of keys and, per language, its name, a second text
// and one text per key, with the current language's index. Read once with the game data; nothing
// else in the runner reads it.
//
// Invariants: every language has exactly one text per key (null for an offset of 0); with no
// languages or no keys the table is empty and the current language is -1. A malformed chunk
// changes nothing.
//
// The table lives in the world. Threads: main thread only.

#include <cstdint>
#include <optional>
#include <string>

namespace platform {
class ByteReader;
}

namespace world {

void LanguageFree();
[[nodiscard]] int32_t LanguageCount();
[[nodiscard]] int32_t LanguageEntryCount();
[[nodiscard]] int32_t LanguageCurrent();
// Texts of the table; nullopt out of range or for a text the file leaves out.
[[nodiscard]] std::optional<std::string> LanguageKey(int32_t p_entry);
[[nodiscard]] std::optional<std::string> LanguageName(int32_t p_language);
[[nodiscard]] std::optional<std::string> LanguageText(int32_t p_language, int32_t p_entry);

}  // namespace world
