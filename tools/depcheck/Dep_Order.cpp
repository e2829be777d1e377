/*
 * Parses the text of a subsystem order into lookup tables and answers queries on them. Each line
 * is cut into words, the first word picks a handler, and the handler fills the order or adds a
 * finding, so a bad line does not stop the rest. The queries only read the tables. Paths are
 * compared as plain text, so the order must spell them from the root with forward slashes.
 */
#include "tools/depcheck/Dep_Order.h"

#include <cctype>
#include <sstream>

namespace depcheck {

namespace {

// The words of one line, a '#' and what follows it left out.
std::vector<std::string> Words(std::string_view p_line) {
  const size_t comment = p_line.find('#');
  if (comment != std::string_view::npos) p_line = p_line.substr(0, comment);
  std::istringstream stream{std::string(p_line)};
  std::vector<std::string> words;
  for (std::string word; stream >> word;) words.push_back(word);
  return words;
}

// The slash test keeps gamelib/x.cpp out of folder game. A folder is therefore written without a
// trailing slash, or it matches nothing.
bool StartsFolder(std::string_view p_path, std::string_view p_folder) {
  return p_path.size() > p_folder.size() && p_path.substr(0, p_folder.size()) == p_folder &&
         p_path[p_folder.size()] == '/';
}

struct LineReader {
  SubsystemOrder& order;
  const std::string& name;
  std::vector<Finding>& findings;
  // The rank for the next tier line. It moves on only after a line that names a subsystem, so a
  // refused line leaves no gap.
  int tier = 0;

  void Refuse(int p_line, const std::string& p_message) { findings.push_back({{name, p_line}, p_message}); }

  void Tier(int p_line, const std::vector<std::string>& p_words) {
    if (p_words.size() < 2) return Refuse(p_line, "a tier names no subsystem");
    for (size_t i = 1; i < p_words.size(); ++i) {
      // A repeated subsystem keeps its first rank.
      if (!order.rank.emplace(p_words[i], tier).second)
        Refuse(p_line, "subsystem " + p_words[i] + " stands in two tiers");
    }
    ++tier;
  }

  void Reach(int p_line, const std::vector<std::string>& p_words) {
    if (p_words.size() < 3) return Refuse(p_line, "a reach line names a folder and what it reaches");
    // Several reach lines for one folder add up to one set.
    std::set<std::string>& subsystems = order.reach[p_words[1]];
    subsystems.insert(p_words.begin() + 2, p_words.end());
  }

  void Allow(int p_line, const std::vector<std::string>& p_words) {
    if (p_words.size() != 3) return Refuse(p_line, "an allow line names one file and one header");
    order.allowed.push_back({p_words[1], p_words[2]});
  }

  void Public(int p_line, const std::vector<std::string>& p_words) {
    if (p_words.size() < 3) return Refuse(p_line, "a public line names a subsystem and its headers");
    const std::string folder = "runner/" + p_words[1] + "/";
    for (size_t i = 2; i < p_words.size(); ++i) {
      // The length test must come before the substr, where size minus 2 would wrap around for a
      // one-letter word. A slash is refused because the folder is put in front: Terrain.h under
      // world becomes runner/world/Terrain.h.
      if (p_words[i].find('/') != std::string::npos || p_words[i].size() < 3 ||
          p_words[i].substr(p_words[i].size() - 2) != ".h")
        Refuse(p_line, "public header " + p_words[i] + " is not a header's file name");
      else
        order.extra_public[p_words[1]].insert(folder + p_words[i]);
    }
  }

  void Read(int p_line, std::string_view p_text) {
    const std::vector<std::string> words = Words(p_text);
    if (words.empty()) return;
    if (words[0] == "tier") return Tier(p_line, words);
    if (words[0] == "reach") return Reach(p_line, words);
    if (words[0] == "allow") return Allow(p_line, words);
    if (words[0] == "public") return Public(p_line, words);
    Refuse(p_line, "unknown line \"" + words[0] + "\" (tier, public, reach or allow)");
  }
};

}  // namespace

std::optional<int> SubsystemOrder::RankOf(std::string_view p_subsystem) const {
  // An unknown name gives no value, which callers must keep apart from rank 0.
  auto found = rank.find(std::string(p_subsystem));
  if (found == rank.end()) return std::nullopt;
  return found->second;
}

bool SubsystemOrder::IsAllowed(std::string_view p_file, std::string_view p_header) const {
  for (const Allowance& allowance : allowed)
    if (allowance.file == p_file && allowance.header == p_header) return true;
  return false;
}

std::string PublicHeaderOf(const std::string& p_subsystem) {
  std::string name = p_subsystem;
  // Only the first letter is raised: world gives runner/world/World.h. The cast is needed because
  // toupper is undefined for negative char values.
  if (!name.empty()) name[0] = char(std::toupper(static_cast<unsigned char>(name[0])));
  return "runner/" + p_subsystem + "/" + name + ".h";
}

bool SubsystemOrder::IsPublic(const std::string& p_subsystem, const std::string& p_header) const {
  if (p_header == PublicHeaderOf(p_subsystem)) return true;
  auto found = extra_public.find(p_subsystem);
  return found != extra_public.end() && found->second.count(p_header) != 0;
}

// The result points into reach, so it holds only while the order lives unchanged. out_folder is
// left as it was when no line matches.
const std::set<std::string>* SubsystemOrder::ReachOf(std::string_view p_file, std::string* out_folder) const {
  const std::set<std::string>* best = nullptr;
  size_t best_length = 0;
  for (const auto& [folder, subsystems] : reach) {
    // For game/tsl/a.cpp both game (4) and game/tsl (8) match, and the longer one wins whatever
    // the map's order.
    if (!StartsFolder(p_file, folder) || folder.size() < best_length) continue;
    best = &subsystems;
    best_length = folder.size();
    if (out_folder) *out_folder = folder;
  }
  return best;
}

SubsystemOrder ParseOrder(std::string_view p_text, const std::string& p_name,
                          std::vector<Finding>& r_findings) {
  SubsystemOrder order;
  LineReader reader{order, p_name, r_findings};
  int line = 0;
  while (!p_text.empty()) {
    const size_t end = p_text.find('\n');
    // Without a newline, end is npos and substr takes all that is left. A newline at the very end
    // starts no further line.
    reader.Read(++line, p_text.substr(0, end));
    p_text = end == std::string_view::npos ? std::string_view() : p_text.substr(end + 1);
  }
  if (order.rank.empty()) r_findings.push_back({{p_name, 1}, "the order names no tier"});
  return order;
}

}  // namespace depcheck
