/*
 * Keeps a fixed, best-first score table in the world state and moves it between memory, a
 * little-endian byte form and the save area. The script handlers that read, add to or draw the
 * table call HighscoreLoad first, so file contents are in place before use. HighscoreAdd raises
 * the changed flag, a successful parse or write lowers it, and HighscoreSave does nothing while it
 * is down. HighscoreSerialise and HighscoreParse must agree on layout, name limit and padding.
 */
#include "runner/world/Highscore_Table.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "runner/data/Data.h"
#include "runner/graphics/Graphics_Host.h"
#include "runner/script/Script.h"
#include "runner/world/Room_Flow.h"
#include "runner/world/World_Builtin_Rows.h"
#include "runner/world/World_State.h"

namespace world {

namespace {

constexpr uint8_t kMagic[4] = {'H', 'I', 'S', 'C'};
// Counted in bytes and inclusive: the writer cuts names to it, and the reader accepts 256 but
// stops at 257.
constexpr uint32_t kLongestName = 256;
constexpr uint8_t kPadding = 0xF0;

detail::HighscoreState& WorldHighscores() {
  return World::State().highscores;
}

void PutU32(std::vector<uint8_t>& r_bytes, uint32_t p_value) {
  for (int i = 0; i < 4; ++i) r_bytes.push_back(uint8_t(p_value >> (8 * i)));
}

// Reads little-endian words from the front of a byte range; false once the range is used up.
class WordReader {
 public:
  explicit WordReader(std::span<const uint8_t> p_bytes) : m_bytes(p_bytes) {}
  bool U32(uint32_t* out_value) {
    // m_at never passes the end, so this subtraction cannot wrap.
    if (m_bytes.size() - m_at < 4) return false;
    *out_value = uint32_t(m_bytes[m_at]) | uint32_t(m_bytes[m_at + 1]) << 8 |
                 uint32_t(m_bytes[m_at + 2]) << 16 | uint32_t(m_bytes[m_at + 3]) << 24;
    m_at += 4;
    return true;
  }
  bool Text(uint32_t p_length, std::string* out_text) {
    // Rounds up to the padded size on disk: 5 gives 8, 4 stays 4, 0 stays 0. Only p_length bytes
    // reach the text, but the position skips the padding too, so the next word is read from its
    // own start.
    const size_t padded = (size_t(p_length) + 3) & ~size_t(3);
    if (m_bytes.size() - m_at < padded) return false;
    out_text->assign(reinterpret_cast<const char*>(m_bytes.data() + m_at), p_length);
    m_at += padded;
    return true;
  }

 private:
  std::span<const uint8_t> m_bytes;
  size_t m_at = 0;
};

}  // namespace

// Leaves the changed flag alone, so a clear by itself gives HighscoreSave nothing to write.
void HighscoreClear() {
  for (detail::HighscoreEntry& entry : WorldHighscores().entries) entry = detail::HighscoreEntry{};
}

void HighscoreAdd(const char* p_name, int32_t p_score) {
  auto& entries = WorldHighscores().entries;
  for (int32_t at = 0; at < kHighscoreEntries; ++at) {
    // Equal scores are passed over as well: adding 40 to 50, 40, 40, 30 lands at index 3, and the
    // 30 moves to index 4.
    if (entries[size_t(at)].score >= p_score) continue;
    // Shifts from the bottom up so that no entry is overwritten before it has moved; the last one
    // drops out.
    for (int32_t i = kHighscoreEntries - 1; i > at; --i)
      entries[size_t(i)] = std::move(entries[size_t(i - 1)]);
    entries[size_t(at)] = detail::HighscoreEntry{p_name ? p_name : "", true, p_score};
    WorldHighscores().last_added = at;
    WorldHighscores().changed = true;
    return;
  }
}

// The pointer refers to the entry's own string, so it holds only until that entry changes.
const char* HighscoreGetName(int32_t p_position) {
  if (p_position < 1 || p_position > kHighscoreEntries) return "";
  const detail::HighscoreEntry& entry = WorldHighscores().entries[size_t(p_position - 1)];
  return entry.has_name ? entry.name.c_str() : "";
}

int32_t HighscoreGetValue(int32_t p_position) {
  if (p_position < 1 || p_position > kHighscoreEntries) return 0;
  return WorldHighscores().entries[size_t(p_position - 1)].score;
}

bool HighscoreChanged() {
  return WorldHighscores().changed;
}

std::vector<uint8_t> HighscoreSerialise() {
  std::vector<uint8_t> bytes(std::begin(kMagic), std::end(kMagic));
  PutU32(bytes, 0);  // the size, filled in below
  for (const detail::HighscoreEntry& entry : WorldHighscores().entries) {
    // A nameless entry keeps the score it was read with (an empty name reads back as none).
    if (!entry.has_name) {
      PutU32(bytes, 0);
      PutU32(bytes, uint32_t(entry.score));
      continue;
    }
    // A longer name would end the file's reading there: it is cut, at a character's start.
    size_t length = std::min(entry.name.size(), size_t(kLongestName));
    // If a three-byte UTF-8 character fills bytes 255 to 257, byte 256 is a continuation byte, so
    // the length steps back from 256 to 255 and the whole character is dropped.
    if (length < entry.name.size())
      while (length > 0 && (uint8_t(entry.name[length]) & 0xC0) == 0x80) --length;
    PutU32(bytes, uint32_t(length));
    // The buffer is a multiple of 4 long here, so padding its total size also pads the name. "Bob"
    // becomes a length of 3, three letters and one padding byte, then the score: 12 bytes in all.
    bytes.insert(bytes.end(), entry.name.begin(), entry.name.begin() + std::ptrdiff_t(length));
    while (bytes.size() % 4 != 0) bytes.push_back(kPadding);
    PutU32(bytes, uint32_t(entry.score));
  }
  const uint32_t size = uint32_t(bytes.size());
  for (int i = 0; i < 4; ++i) bytes[4 + size_t(i)] = uint8_t(size >> (8 * i));
  return bytes;
}

bool HighscoreParse(std::span<const uint8_t> p_bytes) {
  if (p_bytes.size() < 8 || std::memcmp(p_bytes.data(), kMagic, 4) != 0) return false;
  // Starts after the magic, so the first word read is the stored total size.
  WordReader reader(p_bytes.subspan(4));
  uint32_t size = 0;
  if (!reader.U32(&size) || size > p_bytes.size()) return false;
  for (detail::HighscoreEntry& entry : WorldHighscores().entries) {
    uint32_t length = 0;
    if (!reader.U32(&length)) break;
    // An overlong name ends the reading: this entry loses its name but keeps its score, and later
    // entries are untouched.
    if (length > kLongestName) {
      entry.has_name = false;
      entry.name.clear();
      break;
    }
    std::string name;
    uint32_t score = 0;
    // A file cut inside an entry leaves that entry and the later ones as they were.
    if (!reader.Text(length, &name) || !reader.U32(&score)) break;
    // A zero length reads back as nameless. The cast restores negative scores, which were written
    // as their unsigned bit pattern.
    entry = detail::HighscoreEntry{std::move(name), length != 0, int32_t(score)};
  }
  WorldHighscores().changed = false;
  return true;
}

void HighscoreLoad() {
  detail::HighscoreState& table = WorldHighscores();
  if (table.loaded) return;
  // Set before the read, so a missing file is not tried again and a later call cannot overwrite
  // scores added since.
  table.loaded = true;
  int32_t size = 0;
  unsigned char* data = data::ReadSaveAreaFile(kHighscoreFileName, &size);
  if (data == nullptr) return;
  // Copied into a vector so the returned buffer can be released before parsing.
  const std::vector<uint8_t> bytes(data, data + size);
  script::MemFree(data);
  (void)HighscoreParse(bytes);
}

void HighscoreSave() {
  // The world is tested first because the table is part of its state. The flag falls only after a
  // successful write, so a failed one stays pending.
  if (!World::Exists() || !WorldHighscores().changed) return;
  const std::vector<uint8_t> bytes = HighscoreSerialise();
  // The file is replaced whole or not at all.
  if (data::WriteFileToSaveArea(kHighscoreFileName, bytes.data(), int32_t(bytes.size())))
    WorldHighscores().changed = false;
}

namespace {

using script::RValue;
using script::VVObjectBase;

void HighscoreAddBuiltin(RValue&, VVObjectBase*, VVObjectBase*, int, RValue* p_args) {
  HighscoreLoad();
  HighscoreAdd(script::ArgumentToString(p_args, 0), script::ArgumentToInt32(p_args, 1));
}

// Clearing counts as the first use: the file is not read afterwards.
void HighscoreClearBuiltin(RValue&, VVObjectBase*, VVObjectBase*, int, RValue*) {
  WorldHighscores().loaded = true;
  HighscoreClear();
}

void HighscoreNameBuiltin(RValue& r_result, VVObjectBase*, VVObjectBase*, int, RValue* p_args) {
  HighscoreLoad();
  script::RValueFree(&r_result);
  script::RValueInitStringCopy(&r_result, HighscoreGetName(script::ArgumentToInt32(p_args, 0)));
}

void HighscoreValueBuiltin(RValue& r_result, VVObjectBase*, VVObjectBase*, int, RValue* p_args) {
  HighscoreLoad();
  script::RValueSetReal(&r_result, HighscoreGetValue(script::ArgumentToInt32(p_args, 0)));
}

constexpr int32_t kHighscoreRows = 10;

// The ten entries in rows of (y2 - y1) / 10 pixels from y1: each name at x1 and its score
// right-aligned to x2, in the current font and colour.
void DrawHighscore(RValue&, VVObjectBase*, VVObjectBase*, int, RValue* p_args) {
  HighscoreLoad();
  graphics::Graphics* graphics = graphics::Graphics::Get();
  if (!graphics) return;
  const int32_t x1 = script::ArgumentToInt32(p_args, 0), y1 = script::ArgumentToInt32(p_args, 1);
  const int32_t x2 = script::ArgumentToInt32(p_args, 2), y2 = script::ArgumentToInt32(p_args, 3);
  // Integer division drops the remainder: y1 = 10 and y2 = 215 give a step of 20, with rows at 10,
  // 30 and so on to 190.
  const int32_t step = (y2 - y1) / kHighscoreRows;
  int32_t y = y1;
  for (int32_t position = 1; position <= kHighscoreRows; ++position, y += step) {
    const char* name = HighscoreGetName(position);
    graphics::DrawText(*graphics, float(x1), float(y), name ? name : "", -1, -1);
    // The longest int32_t text, "-2147483648", takes 12 bytes with its terminator.
    char score[16];
    std::snprintf(score, sizeof score, "%d", HighscoreGetValue(position));
    const int32_t width = graphics::GetStringWidth(graphics->text.DrawFont(*graphics), score, -1);
    graphics::DrawText(*graphics, float(x2 - width), float(y), score, -1, -1);
  }
}

// The number in each row matches how many arguments its handler reads from p_args.
constexpr WorldBuiltinRow kHighscoreBuiltins[] = {
    {"highscore_clear", 0, HighscoreClearBuiltin}, {"highscore_add", 2, HighscoreAddBuiltin},
    {"highscore_value", 1, HighscoreValueBuiltin}, {"highscore_name", 1, HighscoreNameBuiltin},
    {"draw_highscore", 4, DrawHighscore},
};

}  // namespace

void RegisterHighscoreBuiltins() {
  RegisterWorldBuiltinRows(kHighscoreBuiltins);
}

}  // namespace world
