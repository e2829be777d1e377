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
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  [[nodiscard]] std::string Root() const;
  [[nodiscard]] std::string Path(const std::string& p_name) const;
  // Writes p_text to the file p_name in the folder; returns its path.
  std::string Write(const std::string& p_name, const std::string& p_text) const;
  [[nodiscard]] std::string Read(const std::string& p_name) const;

 private:
  std::filesystem::path m_path;
};

}  // namespace testing_support
