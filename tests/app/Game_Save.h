#pragma once
// The demo game's saved progress (save/Game.json in its save area) as tests read and write it:
// a one-item list in the text form of the data structures, a header of four little-endian words
// (version, count, the item's kind, its length) and the JSON text of the progress, all in hex.

#include <cstdint>
#include <cstdio>
#include <string>

namespace game_save {

constexpr size_t kListHeaderDigits = 32;

// The JSON text of the progress the file holds.
inline std::string ProgressOf(const std::string& p_file) {
  std::string text;
  for (size_t at = kListHeaderDigits; at + 1 < p_file.size(); at += 2)
    text += char(std::stoi(p_file.substr(at, 2), nullptr, 16));
  return text;
}

// The file that holds the JSON text p_progress.
inline std::string FileOf(const std::string& p_progress) {
  const auto word = [](uint32_t p_value) {
    char hex[9];
    std::snprintf(hex, sizeof hex, "%02X%02X%02X%02X", p_value & 0xFF, (p_value >> 8) & 0xFF,
                  (p_value >> 16) & 0xFF, (p_value >> 24) & 0xFF);
    return std::string(hex);
  };
  std::string file = word(0x12F) + word(1) + word(1) + word(uint32_t(p_progress.size()));
  for (unsigned char c : p_progress) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", c);
    file += hex;
  }
  return file;
}

}  // namespace game_save
