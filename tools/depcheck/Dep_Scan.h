#pragma once
// What the layer check reads of a source tree: every include line of every C and C++ source and
// header (.def, .inc and .inl files too) under runner/, game/, tools/, tests/, bench/ and fuzz/,
// and the libraries the CMake lists there define and link.
//
// A file belongs to a zone: runner/<sub> for a subsystem of the runner, game/tsl (the facade),
// game, tools/<tool>, tests/<folder>, bench or fuzz. Paths are kept from the tree's root with '/'.
//
// Threads: plain data and pure functions, any thread.

#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tools/depcheck/Dep_Order.h"

namespace depcheck {

// The folders read, from the tree's root.
inline constexpr std::string_view kCheckedTops[] = {"runner", "game", "tools", "tests", "bench", "fuzz"};

struct Include {
  int line = 0;
  std::string text;  // as written between the quotes or angle brackets
  bool quoted = false;
};

struct SourceFile {
  std::string path;
  std::vector<Include> includes;
};

// A library a CMake list defines (add_library), and the zone of the list.
struct Library {
  std::string name;
  std::string zone;
  Place place;
};

// One item of a target_link_libraries call.
struct Link {
  std::string target;
  std::string item;
  Place place;
};

struct Tree {
  std::vector<SourceFile> sources;
  std::set<std::string> paths;  // every source's path
  std::vector<Library> libraries;
  std::vector<Link> links;
};

// The zone of a path from the root ("runner/world/X.cpp" -> "runner/world").
[[nodiscard]] std::string ZoneOf(std::string_view p_path);
// The runner subsystem of a zone ("runner/world" -> "world"), or empty.
[[nodiscard]] std::string SubsystemOf(std::string_view p_zone);
// p_path with "." and ".." parts taken out; empty when it climbs above the root.
[[nodiscard]] std::string NormalPath(std::string_view p_path);
// True for the file names the check reads as sources.
[[nodiscard]] bool IsSourceName(std::string_view p_name);

// The include lines of a source text.
[[nodiscard]] std::vector<Include> ReadIncludes(std::string_view p_text);
// Adds the libraries and links of one CMake list's text.
void ReadCMakeList(std::string_view p_text, const std::string& p_path, Tree& r_tree);
// Reads the checked folders under p_root.
[[nodiscard]] Tree ScanTree(const std::filesystem::path& p_root);

}  // namespace depcheck
