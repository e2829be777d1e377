// statecheck ROOT: prints every never-freed singleton, mutable g_ global and mutable function-local
// static that is no cache under ROOT/runner and ROOT/game that the allow-list (runner/State_Allow.txt) does
// not name, as "file:line: message". Exits with 1 when it finds any, 2 on a wrong command line. "statecheck
// --list ROOT" prints every item found, one allow-list line each (reason left to write).
#include <cstdio>
#include <cstring>

#include "tools/depcheck/Dep_Check.h"
#include "tools/depcheck/State_Check.h"

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--list") == 0) {
    for (const depcheck::StateItem& item : depcheck::ScanState(argv[2]))
      std::printf("%.*s %s %s  #\n", int(depcheck::StateKindName(item.kind).size()),
                  depcheck::StateKindName(item.kind).data(), item.place.file.c_str(), item.name.c_str());
    return 0;
  }
  if (argc != 2) {
    std::fprintf(stderr, "usage: statecheck [--list] ROOT\n");
    return 2;
  }
  const std::vector<depcheck::Finding> findings = depcheck::CheckState(argv[1]);
  for (const depcheck::Finding& finding : findings)
    std::printf("%s\n", depcheck::FormatFinding(finding).c_str());
  if (!findings.empty()) {
    std::printf("%zu findings against %s\n", findings.size(), depcheck::kStateAllowFile);
    return 1;
  }
  std::printf("process-wide state: only what the allow-list names\n");
  return 0;
}
