#pragma once
// The parts of the world owner's state (World_State.h) that the table modules keep: timelines,
// high scores, asset tags and languages, motion grids and the potential planner's settings,
// backgrounds, and the saved-game queue. Only the world's own files include this; each module
// keeps its part's invariants as its file says.
//
// Threads: main thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "runner/world/Background_Table.h"
#include "runner/world/Motion_Grid.h"
#include "runner/world/Timeline.h"

namespace world {

// --- Timelines (Timeline.cpp) ------------------------------------------------------------------------
namespace detail {
struct TimelineTable {
  std::vector<std::unique_ptr<CTimeLine>> slots;  // by timeline index; a slot may be empty
  std::vector<std::string> names;                 // parallel to the slots
};
}  // namespace detail

// --- High scores (Highscore_Table.cpp) -----------------------------------------------------------------
namespace detail {
struct HighscoreEntry {
  std::string name = "<nobody>";
  bool has_name = true;
  int32_t score = 0;
};
struct HighscoreState {
  HighscoreEntry entries[10];
  bool changed = false;
  bool loaded = false;  // the file was read, or needs no reading any more
  int32_t last_added = 0;
};
}  // namespace detail

// --- Asset tags (Asset_Tags.cpp) and languages (Language_Table.cpp) -----------------------------------
namespace detail {
struct TagStore {
  std::set<std::string, std::less<>> known;                    // nodes stay put: tags point at them
  std::map<uint32_t, std::vector<const std::string*>> assets;  // by asset key
};
struct Language {
  std::optional<std::string> name;
  std::optional<std::string> second;
  std::vector<std::optional<std::string>> texts;  // one per key
};
struct LanguageTable {
  std::vector<std::optional<std::string>> keys;
  std::vector<Language> languages;
  int32_t current = -1;
};
}  // namespace detail

// --- Motion grids (Motion_Grid.cpp) and motion planning (Motion_Planning.cpp) ------------------------
namespace detail {
// The flood's ring of cell indices, kept between searches.
struct GridQueue {
  std::vector<int32_t> cells;
  int32_t head = 0;
  int32_t tail = 0;
  int32_t count = 0;
};
struct MotionGridState {
  std::vector<std::unique_ptr<CGrid>> grids;  // by id; a slot may be empty
  GridQueue queue;
};
// The potential planner's settings (mp_potential_settings).
struct PotentialSettings {
  float max_rotation = 30;  // degrees a try may turn away; also the turn on the spot
  float rotation_step = 10;
  float ahead = 3;  // steps a direction must stay free
  bool on_the_spot = true;
};
}  // namespace detail

// --- Backgrounds (Background_Table.cpp) and the instance directory (Instance_Iterator.cpp) ------------
namespace detail {
struct BackgroundTable {
  std::vector<std::unique_ptr<CBackground>> items;  // by background index; a slot may be empty
  std::vector<std::string> names;                   // parallel to the items
};
}  // namespace detail

// --- Saved games (Game_Save.cpp) ----------------------------------------------------------------------
namespace detail {
struct SaveQueue {
  int32_t buffer = -1;                    // the buffer a queued load reads, -1 when none is queued
  int32_t file_buffer = -1;               // the buffer game_load made for its file, freed once served
  std::optional<std::string> named_file;  // the file the last game_save or game_load named
  std::string file_name;                  // the file file_buffer holds
  // The file the frame's served load read and the bytes it applied, when that saved game's pending
  // change asks for the named saved game (served_file empty otherwise). They are kept until the
  // named load takes them or the next served load drops them, also when the frame replaces that
  // change first.
  std::string served_file;
  std::vector<uint8_t> served_bytes;
};
}  // namespace detail

}  // namespace world
