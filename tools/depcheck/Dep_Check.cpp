/*
 * Judges a scanned tree's includes and links against a subsystem order and turns each breach into
 * a finding. An include is resolved to a path from the root and reduced to a zone, then judged by
 * one set of rules when the including file is in a runner subsystem and by another when it is not.
 * The same pass gathers edges between zones and between headers, so the cycle search has to wait
 * until all includes and links are done. Sorting comes last, which frees the checks to report in
 * whatever order they run.
 */
#include "tools/depcheck/Dep_Check.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <set>

namespace depcheck {

namespace {

// A reach of one zone for another: an include (or a link) from a place.
struct Edge {
  std::string from;
  std::string to;
  Place place;
  std::string what;  // "includes runner/x/X.h", "links runner_x"
};

// An include resolved to a normalised path from the root. The path need not name a scanned file:
// only the lookup beside the including file tests for that.
struct Target {
  std::string path;
  bool relative = false;  // not written as the path from the root
};

// Compares the whole first part of the path, so gamelib/x.h does not pass for game.
bool IsCheckedTop(std::string_view p_path) {
  const std::string_view top = p_path.substr(0, p_path.find('/'));
  return std::find(std::begin(kCheckedTops), std::end(kCheckedTops), top) != std::end(kCheckedTops);
}

// Gives an empty string for a file in no folder; Resolve then builds a path with a leading slash,
// which NormalPath drops.
std::string FolderOf(const std::string& p_path) {
  const size_t slash = p_path.rfind('/');
  return slash == std::string::npos ? std::string() : p_path.substr(0, slash);
}

// The project file an include names, as the compiler finds it: beside the including file first
// (quoted includes only), then from the root. None for a header from outside the project.
std::optional<Target> Resolve(const SourceFile& p_file, const Include& p_include,
                              const std::set<std::string>& p_paths) {
  if (p_include.quoted) {
    // In runner/world/World.cpp, "../script/Value.h" becomes runner/script/Value.h here. A path
    // already written from the root becomes runner/world/runner/script/Value.h, which the scan
    // does not hold, so it falls through to the rooted case.
    const std::string beside = NormalPath(FolderOf(p_file.path) + "/" + p_include.text);
    if (!beside.empty() && p_paths.count(beside)) return Target{beside, true};
  }
  // This path is not looked up in p_paths: a header under a checked top is judged by its zone even
  // when the scan did not find it. A spelling that normalising changes, such as
  // runner//script/Value.h, also counts as relative.
  const std::string rooted = NormalPath(p_include.text);
  if (rooted.empty() || !IsCheckedTop(rooted)) return std::nullopt;
  return Target{rooted, rooted != p_include.text};
}

// Strongly connected parts of a graph (Tarjan), each listed with its nodes sorted.
class Components {
 public:
  // The whole search runs here, so parts is complete once the object exists. Each key not yet
  // visited starts a new walk, because one walk finds only what its start can reach.
  explicit Components(const std::map<std::string, std::set<std::string>>& p_graph) : m_graph(p_graph) {
    for (const auto& entry : m_graph)
      if (!m_index.count(entry.first)) Visit(entry.first);
  }
  std::vector<std::vector<std::string>> parts;

 private:
  // Depth-first step. The index is the order of visiting; low is the smallest index found
  // reachable among nodes still on the stack. For a -> b -> a, a gets 0 and b gets 1; b sees a on
  // the stack and lowers its low to 0, so b closes no part and a pops both. p_node must refer into
  // the graph and not into m_stack, whose elements move as it grows.
  void Visit(const std::string& p_node) {
    m_index[p_node] = m_low[p_node] = m_next++;
    m_stack.push_back(p_node);
    m_on_stack.insert(p_node);
    // A node that only receives edges has no key in the graph; it ends up as a part of its own.
    auto found = m_graph.find(p_node);
    if (found != m_graph.end()) {
      for (const std::string& next : found->second) {
        if (!m_index.count(next)) {
          Visit(next);
          m_low[p_node] = std::min(m_low[p_node], m_low[next]);
        } else if (m_on_stack.count(next)) {
          // A visited node that has left the stack belongs to a finished part and cannot lead back
          // here, so it must not lower the value.
          m_low[p_node] = std::min(m_low[p_node], m_index[next]);
        }
      }
    }
    // Equality means nothing below this node reaches further up, so it was the first visited of
    // its part and all that lies above it on the stack belongs to that part.
    if (m_low[p_node] != m_index[p_node]) return;
    std::vector<std::string> part;
    std::string node;
    do {
      node = m_stack.back();
      m_stack.pop_back();
      m_on_stack.erase(node);
      part.push_back(node);
    } while (node != p_node);
    // ReportCycles starts its cycle at the front, so sorting makes the reported cycle independent
    // of the visiting order.
    std::sort(part.begin(), part.end());
    parts.push_back(std::move(part));
  }

  const std::map<std::string, std::set<std::string>>& m_graph;
  std::map<std::string, int> m_index;
  std::map<std::string, int> m_low;
  std::vector<std::string> m_stack;
  std::set<std::string> m_on_stack;
  int m_next = 0;
};

// The state of one check. The tree and the order are held by reference and must outlive it, and
// Run moves the findings out, so an object serves for a single run.
class Checker {
 public:
  Checker(const Tree& p_tree, const SubsystemOrder& p_order) : m_tree(p_tree), m_order(p_order) {
    // A library name that occurs twice keeps the zone of its first entry.
    for (const Library& library : m_tree.libraries) m_library_zone.emplace(library.name, library.zone);
  }

  std::vector<Finding> Run() {
    CheckUnknownSubsystems();
    for (const SourceFile& file : m_tree.sources)
      for (const Include& include : file.includes) CheckInclude(file, include);
    for (const Link& link : m_tree.links) CheckLink(link);
    ReportCycles(m_zone_edges, "zone");
    ReportCycles(m_header_edges, "header");
    // The message is the last key, so several findings on one line come out in a fixed order.
    std::sort(m_findings.begin(), m_findings.end(), [](const Finding& p_a, const Finding& p_b) {
      if (p_a.place.file != p_b.place.file) return p_a.place.file < p_b.place.file;
      if (p_a.place.line != p_b.place.line) return p_a.place.line < p_b.place.line;
      return p_a.message < p_b.message;
    });
    return std::move(m_findings);
  }

 private:
  void Refuse(const Place& p_place, std::string p_message) {
    m_findings.push_back({p_place, std::move(p_message)});
  }

  void CheckUnknownSubsystems() {
    std::set<std::string> reported;
    for (const SourceFile& file : m_tree.sources) {
      const std::string subsystem = SubsystemOf(ZoneOf(file.path));
      // RankOf gives an optional, so a subsystem of tier 0 counts as known. The insert is reached
      // only for unknown subsystems and fails on the second file of the same one, which leaves one
      // finding each, placed at the first file.
      if (subsystem.empty() || m_order.RankOf(subsystem) || !reported.insert(subsystem).second) continue;
      Refuse({file.path, 1}, "runner/" + subsystem + " is not in the subsystem order (" + kOrderFile + ")");
    }
  }

  // The order between two subsystems, said for a reach of p_verb ("includes", "links").
  void CheckRanks(const Place& p_place, const std::string& p_from, const std::string& p_to,
                  const std::string& p_what) {
    // Callers rule out p_from equal to p_to beforehand, since the equal-rank case would refuse a
    // subsystem reaching itself. With base in tier 0 and script in tier 1, script may reach base
    // (0 < 1), while base reaching script is refused.
    const std::optional<int> from = m_order.RankOf(p_from);
    const std::optional<int> to = m_order.RankOf(p_to);
    if (!from) return;  // reported once for the folder
    if (!to)
      return Refuse(p_place, p_from + " " + p_what + ": runner/" + p_to + " is not in the subsystem order");
    if (*to > *from)
      Refuse(p_place,
             p_from + " " + p_what + ": " + p_to + " stands above " + p_from + " in the subsystem order");
    else if (*to == *from)
      Refuse(p_place, p_from + " " + p_what + ": " + p_from + " and " + p_to +
                          " stand in one tier of the subsystem order and do not reach each other");
  }

  // Edges are recorded before the allow lines are asked, so an allowed include still counts
  // towards cycles. The finding about a relative path is not waived by an allow line either.
  void CheckInclude(const SourceFile& p_file, const Include& p_include) {
    const std::optional<Target> target = Resolve(p_file, p_include, m_tree.paths);
    if (!target) return;
    const Place place{p_file.path, p_include.line};
    if (target->relative)
      Refuse(place, "includes \"" + p_include.text + "\" by a relative path (" + target->path +
                        "); write it from the repository root");
    const std::string from = ZoneOf(p_file.path);
    const std::string to = ZoneOf(target->path);
    // Includes inside one zone add no edge; with them, a zone would be reported as a cycle with
    // itself.
    if (from != to) m_zone_edges.push_back({from, to, place, "includes " + target->path});
    // A target the scan does not hold has no known includes to follow, so it could never close a
    // cycle.
    if (m_tree.paths.count(target->path))
      m_header_edges.push_back({p_file.path, target->path, place, "includes " + target->path});
    if (m_order.IsAllowed(p_file.path, target->path)) return;
    const std::string from_subsystem = SubsystemOf(from);
    if (!from_subsystem.empty()) return CheckRunnerInclude(place, from_subsystem, target->path);
    CheckOutsideInclude(place, from, target->path);
  }

  // One include can give two findings: a private header of a higher subsystem is refused for being
  // private and again for its rank.
  void CheckRunnerInclude(const Place& p_place, const std::string& p_from, const std::string& p_target) {
    const std::string to = SubsystemOf(ZoneOf(p_target));
    if (to.empty())
      return Refuse(p_place,
                    p_from + " includes " + p_target + ": the runner includes nothing outside runner/");
    if (to == p_from) return;
    if (!m_order.IsPublic(to, p_target))
      Refuse(p_place, p_from + " includes " + p_target + ", a private header of " + to +
                          " (its public header is " + PublicHeaderOf(to) + ")");
    CheckRanks(p_place, p_from, to, "includes " + p_target);
  }

  // Judges files that lie in no subsystem. Targets outside the subsystems are settled first, then
  // a subsystem's own tests leave before the public and reach rules apply.
  void CheckOutsideInclude(const Place& p_place, const std::string& p_from, const std::string& p_target) {
    const std::string to = SubsystemOf(ZoneOf(p_target));
    // ZoneOf folds every game folder except tsl into "game", so these two zones cover all files
    // under game/.
    const bool from_game = p_from == "game" || p_from == "game/tsl";
    if (to.empty()) {
      if (from_game && p_target.substr(0, 5) != "game/")
        Refuse(p_place, p_from + " includes " + p_target + ": the game includes only game/ and the runner");
      return;
    }
    if (p_from == "tests/" + to) return;  // a subsystem's own tests see all of it
    if (!m_order.IsPublic(to, p_target))
      Refuse(p_place, p_from + " includes " + p_target + ", a private header of " + to +
                          " (its public header is " + PublicHeaderOf(to) + ")");
    std::string folder;
    // The lookup goes by the file's path and not by its zone, so a reach line may name a folder
    // deeper than a zone. The folder of the line that applied is kept for the message below.
    const std::set<std::string>* reach = m_order.ReachOf(p_place.file, &folder);
    if (!reach)
      return Refuse(p_place,
                    p_from + " includes " + p_target + ": no reach line of the order covers " + p_from);
    if (reach->count("*") || reach->count(to)) return;
    std::string reached;
    for (const std::string& subsystem : *reach) reached += (reached.empty() ? "" : ", ") + subsystem;
    Refuse(p_place, p_from + " includes " + p_target + ": " + folder + " reaches only " + reached);
  }

  // A name with no library entry in the tree, such as a system library, has no zone and is passed
  // over. Links from outside the runner still add zone edges, but the rank rules bind only runner
  // libraries.
  void CheckLink(const Link& p_link) {
    const auto from = m_library_zone.find(p_link.target);
    const auto to = m_library_zone.find(p_link.item);
    if (from == m_library_zone.end() || to == m_library_zone.end()) return;
    if (from->second != to->second)
      m_zone_edges.push_back({from->second, to->second, p_link.place, "links " + p_link.item});
    const std::string from_subsystem = SubsystemOf(from->second);
    if (from_subsystem.empty()) return;
    const std::string to_subsystem = SubsystemOf(to->second);
    if (to_subsystem.empty())
      return Refuse(p_link.place, from_subsystem + " links " + p_link.item +
                                      ": a runner library links nothing outside runner/");
    if (to_subsystem != from_subsystem)
      CheckRanks(p_link.place, from_subsystem, to_subsystem, "links " + p_link.item);
  }

  // One finding for each strongly connected part of the graph: a shortest cycle through its first
  // node, with the include or link that makes each step.
  void ReportCycles(const std::vector<Edge>& p_edges, const std::string& p_kind) {
    std::map<std::string, std::set<std::string>> graph;
    // Keeps the first edge of each pair as the one to cite. The pointers refer into p_edges, which
    // must not change until the messages are built.
    std::map<std::pair<std::string, std::string>, const Edge*> first_edge;
    for (const Edge& edge : p_edges) {
      graph[edge.from].insert(edge.to);
      first_edge.emplace(std::make_pair(edge.from, edge.to), &edge);
    }
    // The range refers directly to a member of the temporary, which keeps the whole object alive
    // for the loop.
    for (const std::vector<std::string>& part : Components(graph).parts) {
      // Each node lands in some part, so a lone node matters only with an edge to itself, as when
      // a header includes itself.
      const bool self_loop = part.size() == 1 && graph[part[0]].count(part[0]);
      if (part.size() < 2 && !self_loop) continue;
      const std::vector<std::string> cycle = ShortestCycle(graph, part);
      std::string path = cycle.front();
      std::string steps;
      // The cycle repeats its first node at the end: a, b, a gives the two steps a to b and b to
      // a.
      for (size_t i = 0; i + 1 < cycle.size(); ++i) {
        const Edge& edge = *first_edge.at({cycle[i], cycle[i + 1]});
        path += " -> " + cycle[i + 1];
        steps += (steps.empty() ? "" : "; ") + edge.place.file + ":" + std::to_string(edge.place.line) + " " +
                 edge.what;
      }
      const Edge& first = *first_edge.at({cycle[0], cycle[1]});
      Refuse(first.place, p_kind + " cycle: " + path + " (" + steps + ")");
    }
  }

  // The shortest way from the part's first node back to itself, inside the part.
  static std::vector<std::string> ShortestCycle(const std::map<std::string, std::set<std::string>>& p_graph,
                                                const std::vector<std::string>& p_part) {
    const std::string& start = p_part.front();
    const std::set<std::string> members(p_part.begin(), p_part.end());
    // Maps a node to the one it was first reached from. The start is never entered, so the walk
    // back ends there.
    std::map<std::string, std::string> came_from;
    std::vector<std::string> frontier{start};
    // Each round holds the nodes one step further from the start, so the first edge found back to
    // it closes a shortest cycle.
    while (!frontier.empty()) {
      std::vector<std::string> next_frontier;
      for (const std::string& node : frontier) {
        // The key exists: a node on a cycle has at least one edge leaving it.
        for (const std::string& next : p_graph.at(node)) {
          // A way that leaves the part cannot come back to the start.
          if (!members.count(next)) continue;
          if (next == start) {
            std::vector<std::string> cycle{start};
            // Walks from the last node backwards, putting each one right after the start, which
            // restores forward order. For a -> b -> c -> a the list grows from a to a c, then a b
            // c, and the start is added again at the end.
            for (std::string at = node; at != start; at = came_from.at(at))
              cycle.insert(cycle.begin() + 1, at);
            cycle.push_back(start);
            return cycle;
          }
          if (came_from.emplace(next, node).second) next_frontier.push_back(next);
        }
      }
      frontier = std::move(next_frontier);
    }
    return {start, start};
  }

  const Tree& m_tree;
  const SubsystemOrder& m_order;
  // Library name to the zone of the CMake list that adds it.
  std::map<std::string, std::string> m_library_zone;
  std::vector<Edge> m_zone_edges;
  std::vector<Edge> m_header_edges;
  std::vector<Finding> m_findings;
};

}  // namespace

std::vector<Finding> CheckTree(const Tree& p_tree, const SubsystemOrder& p_order) {
  return Checker(p_tree, p_order).Run();
}

// Findings about the order come first and are not sorted in with those of the tree. Order lines
// that were refused do not stop the tree check, which goes by what could be read.
std::vector<Finding> CheckRoot(const std::filesystem::path& p_root) {
  std::ifstream in(p_root / kOrderFile, std::ios::binary);
  if (!in) return {{{kOrderFile, 1}, "the subsystem order cannot be read"}};
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<Finding> findings;
  const SubsystemOrder order = ParseOrder(text, kOrderFile, findings);
  // The scanned tree is a temporary that lives until the end of this statement, long enough for
  // the reference the checker holds.
  std::vector<Finding> tree_findings = CheckTree(ScanTree(p_root), order);
  findings.insert(findings.end(), tree_findings.begin(), tree_findings.end());
  return findings;
}

std::string FormatFinding(const Finding& p_finding) {
  return p_finding.place.file + ":" + std::to_string(p_finding.place.line) + ": " + p_finding.message;
}

}  // namespace depcheck
