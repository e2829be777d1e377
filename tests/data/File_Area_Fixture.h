#pragma once
// A sandbox of two folders for tests of the file built-ins: "bundle" (the game's own files) and
// "save" (the save area), with the file group registered and a folder "outside" beside them that
// no built-in may touch.

#include <filesystem>
#include <string>

#include "runner/data/File_Builtins.h"
#include "runner/data/File_Sandbox.h"
#include "tests/data/Ds_Fixture.h"
#include "tests/support/Temp_Folder.h"

namespace data::testing_support {

class FileAreaTest : public DsTest {
 protected:
  void SetUp() override {
    DsTest::SetUp();
    data::RegisterFileBuiltins();
    for (const char* folder : {"bundle", "save", "outside"})
      std::filesystem::create_directories(m_folder.Path(folder));
    data::SetSandboxRoots((m_folder.Path("bundle") + "/").c_str(), (m_folder.Path("save") + "/").c_str());
  }
  void TearDown() override {
    data::CloseAllBinaryFiles();
    data::SetSandboxRoots(nullptr, nullptr);
    DsTest::TearDown();
  }

  std::string Bundle(const std::string& p_name, const std::string& p_text) {
    return m_folder.Write("bundle/" + p_name, p_text);
  }
  std::string Save(const std::string& p_name, const std::string& p_text) {
    return m_folder.Write("save/" + p_name, p_text);
  }
  std::string Saved(const std::string& p_name) { return m_folder.Read("save/" + p_name); }
  bool IsSaved(const std::string& p_name) { return std::filesystem::exists(m_folder.Path("save/" + p_name)); }
  // The names under "outside", which every test expects to stay as it made them.
  size_t OutsideCount() {
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::recursive_directory_iterator(m_folder.Path("outside")))
      ++count;
    return count;
  }

  ::testing_support::TempFolder m_folder;
};

}  // namespace data::testing_support
