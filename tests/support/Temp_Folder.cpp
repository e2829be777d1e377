// The test folder: made, read, written and removed (kept after a failure).
#include "tests/support/Temp_Folder.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <iostream>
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
  // One read of the whole size: a stream iterator's character-by-character copy, unoptimised and
  // instrumented in this build, cost tens of milliseconds for each state dump the demo tests read.
  std::ifstream in(Path(p_name), std::ios::binary | std::ios::ate);
  const std::streamoff size = in ? std::streamoff(in.tellg()) : -1;
  if (size < 0) return {};
  std::string text(size_t(size), '\0');
  in.seekg(0);
  in.read(text.data(), std::streamsize(size));
  text.resize(size_t(in.gcount()));
  return text;
}

}  // namespace testing_support
