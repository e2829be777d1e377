#pragma once
// A scratch home for one benchmark program: fresh folders under the system's temporary directory
// named by XDG_DATA_HOME, XDG_CACHE_HOME, XDG_CONFIG_HOME and XDG_STATE_HOME for as long as the
// owner lives, removed with everything in them afterwards. The games a benchmark runs keep their
// save areas there instead of in the real home folder. Programs the benchmark starts inherit it.
//
// Threads: made and destroyed on the main thread, before and after the benchmarks run.

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace bench {

class ScratchHome {
 public:
  ScratchHome() {
    std::string pattern = (std::filesystem::temp_directory_path() / "runner_bench_XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      std::perror("bench: no scratch home (mkdtemp)");
      return;
    }
    m_root = pattern;
    for (const Base& base : kBases) {
      std::filesystem::path folder = m_root / base.folder;
      std::error_code error;
      std::filesystem::create_directory(folder, error);
      setenv(base.variable, folder.c_str(), 1);
    }
  }
  ~ScratchHome() {
    if (m_root.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(m_root, ignored);
  }
  ScratchHome(const ScratchHome&) = delete;
  ScratchHome& operator=(const ScratchHome&) = delete;

  // The scratch folder, for a benchmark's own files; empty when it could not be made.
  [[nodiscard]] std::string Path() const { return m_root.string(); }

 private:
  struct Base {
    const char* variable;
    const char* folder;
  };
  static constexpr Base kBases[] = {
      {"XDG_DATA_HOME", "data"},
      {"XDG_CACHE_HOME", "cache"},
      {"XDG_CONFIG_HOME", "config"},
      {"XDG_STATE_HOME", "state"},
  };

  std::filesystem::path m_root;
};

}  // namespace bench
