// The test program's paths, read from the "name=value" lines of the file the build writes beside
// it (its own path with ".paths" added).
#include "tests/support/Test_Paths.h"

#include <unistd.h>

#include <climits>
#include <fstream>
#include <map>
#include <string>

namespace test_paths {
namespace {

using PathTable = std::map<std::string, std::string>;

PathTable ReadPathTable() {
  PathTable table;
  char own_path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", own_path, sizeof own_path - 1);
  if (length <= 0) return table;
  std::ifstream file(std::string(own_path, static_cast<size_t>(length)) + ".paths");
  std::string line;
  while (std::getline(file, line)) {
    const size_t equals = line.find('=');
    if (equals != std::string::npos) table[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return table;
}

// Read once, on the first lookup; the texts live until the program ends.
const PathTable& Table() {
  static const PathTable table = ReadPathTable();
  return table;
}

const char* Lookup(const char* p_name) {
  // Texts naming the paths this program was not given, made as they are asked for.
  static PathTable missing;
  const auto found = Table().find(p_name);
  if (found != Table().end()) return found->second.c_str();
  std::string& text = missing[p_name];
  text = std::string("<no path ") + p_name + " given to this test program>";
  return text.c_str();
}

}  // namespace

#define TEST_PATH(name) const char* const name = Lookup(#name);
TEST_PATH(kRunner)
TEST_PATH(kFrameGame)
TEST_PATH(kVmGame)
TEST_PATH(kBytecodeOnlyGame)
TEST_PATH(kSequenceGame)
TEST_PATH(kPhysicsGame)
TEST_PATH(kFacadeGame)
TEST_PATH(kTransitionGame)
TEST_PATH(kSavingGame)
TEST_PATH(kCycleGame)
TEST_PATH(kDemoData)
TEST_PATH(kPlaythroughSteps)
TEST_PATH(kWadtool)
TEST_PATH(kDemoWad)
TEST_PATH(kCmakeCommand)
TEST_PATH(kNameTableGenerator)
TEST_PATH(kAssetGenerator)
TEST_PATH(kTestExtension)
TEST_PATH(kAudioTestData)
TEST_PATH(kFuzzRegressions)
TEST_PATH(kFuzzTargets)
TEST_PATH(kNetGame)
TEST_PATH(kNetPeers)
TEST_PATH(kPeerPython)
TEST_PATH(kOpenssl)
TEST_PATH(kRollbackGame)
TEST_PATH(kFlexCases)
#undef TEST_PATH

}  // namespace test_paths
