// The test folder: made, read, written and removed (kept after a failure).
#include "tests/support/Temp_Folder.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <iostream>
#include <iterator>
#include <system_error>

namespace testing_support {

TempFolder::TempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "runner_test_XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
  m_path = pattern;
}

TempFolder::~TempFolder() {
  if (::testing::Test::HasFailure()) {
    std::cout << "kept the failed test's folder " << m_path.string() << "\n";
    return;
  }
  std::error_code ignored;
  std::filesystem::remove_all(m_path, ignored);
}

std::string TempFolder::Root() const {
  return m_path.string();
}

std::string TempFolder::Path(const std::string& p_name) const {
  return (m_path / p_name).string();
}

std::string TempFolder::Write(const std::string& p_name, const std::string& p_text) const {
  std::ofstream(Path(p_name), std::ios::binary) << p_text;
  return Path(p_name);
}

std::string TempFolder::Read(const std::string& p_name) const {
  std::ifstream in(Path(p_name), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace testing_support
