#pragma once
// A fresh folder under the system's temporary directory for one test, removed with everything in
// it when the owner goes away (the end of the test or fixture). A folder that cannot be made fails
// the test. The folder of a test that failed is kept, and its path printed, so that what the test
// read (a run's dumps, screenshots and output) can be looked at after a failure seen only once.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <system_error>

namespace testing_support {

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "runner_test_XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
    m_path = pattern;
  }
  ~TempFolder() {
    if (::testing::Test::HasFailure()) {
      std::cout << "kept the failed test's folder " << m_path.string() << "\n";
      return;
    }
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  [[nodiscard]] std::string Root() const { return m_path.string(); }
  [[nodiscard]] std::string Path(const std::string& p_name) const { return (m_path / p_name).string(); }
  // Writes p_text to the file p_name in the folder; returns its path.
  std::string Write(const std::string& p_name, const std::string& p_text) const {
    std::ofstream(Path(p_name), std::ios::binary) << p_text;
    return Path(p_name);
  }
  [[nodiscard]] std::string Read(const std::string& p_name) const {
    std::ifstream in(Path(p_name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 private:
  std::filesystem::path m_path;
};

}  // namespace testing_support
