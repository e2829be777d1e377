// The saved inputs of the fuzz targets (fuzz/regressions/<target>/), each run through its
// target's entry under the test build's sanitizers. A file named "refused-..." must be refused
// and one named "accepted-..." taken; any other (a crash input saved as found) must only pass
// without a fault. One block may take what the fuzz runs let it take.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/Fuzz_Entries.h"
#include "tests/support/Allocation_Limit.h"
#include "tests/support/Test_Paths.h"

namespace fuzz {
namespace {

// libFuzzer's default limit on one allocation, which the fuzz program gives the memory manager.
constexpr uint64_t kFuzzAllocationLimit = uint64_t{2048} << 20;

std::vector<uint8_t> ReadBytes(const std::filesystem::path& p_path) {
  std::ifstream file(p_path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

TEST(FuzzRegressions, EverySavedInputRunsThroughItsReaderAsItsNameExpects) {
  const std::filesystem::path root = test_paths::kFuzzRegressions;
  ASSERT_TRUE(std::filesystem::is_directory(root)) << root;
  const testing_support::AllocationLimit limit(kFuzzAllocationLimit);
  size_t replayed = 0;
  for (const std::filesystem::directory_entry& folder : std::filesystem::directory_iterator(root)) {
    const Target* target = FindTarget(folder.path().filename().string());
    ASSERT_NE(target, nullptr) << "no fuzz target reads " << folder.path();
    for (const std::filesystem::directory_entry& file : std::filesystem::directory_iterator(folder.path())) {
      const std::string name = file.path().filename().string();
      SCOPED_TRACE(std::string(target->name) + "/" + name);
      const Outcome outcome = target->entry(ReadBytes(file.path()));
      if (name.starts_with("refused-")) {
        EXPECT_EQ(outcome, Outcome::Refused);
      } else if (name.starts_with("accepted-")) {
        EXPECT_EQ(outcome, Outcome::Accepted);
      }
      ++replayed;
    }
  }
  EXPECT_GT(replayed, 0u) << "the saved inputs are missing";
}

// The fuzz build makes one program for each line of fuzz/targets: every line names an entry, and
// every entry has its line.
TEST(FuzzTargets, TheListOfProgramsAndTheEntriesAgree) {
  std::ifstream list(test_paths::kFuzzTargets);
  ASSERT_TRUE(list.is_open()) << test_paths::kFuzzTargets;
  std::vector<std::string> listed;
  for (std::string line; std::getline(list, line);) {
    if (line.empty()) continue;
    EXPECT_NE(FindTarget(line), nullptr) << "fuzz/targets names " << line << ", which has no entry";
    listed.push_back(line);
  }
  for (const Target& target : Targets())
    EXPECT_NE(std::find(listed.begin(), listed.end(), target.name), listed.end())
        << target.name << " is missing from fuzz/targets";
}

}  // namespace
}  // namespace fuzz
