#pragma once
// The high-score table: the ten best scores with a player name each, kept in the save area's
// "hiscore.dat", and the highscore_* built-ins.
//
// Invariants: entries are best first; a score enters above the first entry it beats strictly,
// so equal scores keep their arrival order. The file is read on the first use of a high-score
// built-in in the run (not after `highscore_clear`, which counts as that first use) and written
// at shut-down when an entry was added. The file is outside input: a damaged one is read only as
// far as it is sound, and the table keeps the rest.
//
// The table lives in the world; its file is reached through the world services' save-area hooks.
//
// Threads: main thread only.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace world {

inline constexpr int32_t kHighscoreEntries = 10;
inline constexpr const char* kHighscoreFileName = "hiscore.dat";

// Every entry "<nobody>" with 0 (the changed flag is kept).
void HighscoreClear();
// Inserts (name, score) above the first entry with a lower score; nothing when none is lower.
void HighscoreAdd(const char* p_name, int32_t p_score);
// Entry p_position from 1 (best) to 10; "" and 0 for other positions.
[[nodiscard]] const char* HighscoreGetName(int32_t p_position);
[[nodiscard]] int32_t HighscoreGetValue(int32_t p_position);
[[nodiscard]] bool HighscoreChanged();

// The file form: "HISC", the total size, then ten entries of a name length, the name padded
// with 0xF0 to a multiple of 4, and the score.
[[nodiscard]] std::vector<uint8_t> HighscoreSerialise();
// Reads the file form into the table as far as it is sound (see the header comment); false when
// it was not taken at all (no magic, or a stored size beyond the bytes).
bool HighscoreParse(std::span<const uint8_t> p_bytes);

// Reads the file on the first call of the run.
void HighscoreLoad();
// Writes the file when the table changed (shut-down).
void HighscoreSave();

// highscore_add, highscore_clear, highscore_name and highscore_value.
void RegisterHighscoreBuiltins();

}  // namespace world
