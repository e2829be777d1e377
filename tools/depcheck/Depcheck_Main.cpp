// depcheck ROOT: checks the source tree under ROOT against its subsystem order and prints every
// include or link that goes against it, and every cycle, as "file:line: message". Exits with 1
// when it finds any, 2 on a wrong command line.
#include <cstdio>

#include "tools/depcheck/Dep_Check.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: depcheck ROOT\n");
    return 2;
  }
  const std::vector<depcheck::Finding> findings = depcheck::CheckRoot(argv[1]);
  for (const depcheck::Finding& finding : findings)
    std::printf("%s\n", depcheck::FormatFinding(finding).c_str());
  if (!findings.empty()) {
    std::printf("%zu findings against %s\n", findings.size(), depcheck::kOrderFile);
    return 1;
  }
  std::printf("subsystem order: clean\n");
  return 0;
}
