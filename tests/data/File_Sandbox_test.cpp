// The save-area sandbox: name mapping, refusals, allowed paths and whole-file writes.
#include "runner/data/File_Sandbox.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "runner/data/Data.h"
#include "runner/data/Path_Allow.h"
#include "runner/platform/Platform.h"
#include "runner/script/Script.h"
#include "tests/host/Log_Capture.h"
#include "tests/support/File_Size_Limit.h"
#include "tests/support/Temp_Folder.h"

namespace data {
namespace {

namespace fs = std::filesystem;

// A bundle directory and a save area in a fresh temporary folder, set as the roots of the test's
// own sandbox.
class SandboxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    script::TrackedAllocInit();
    m_root = m_folder.Root();
    fs::create_directories(m_root + "/bundle");
    fs::create_directories(m_root + "/save");
    fs::create_directories(m_root + "/outside");
    SetSandboxRoots((m_root + "/bundle/").c_str(), (m_root + "/save/").c_str());
  }
  std::string Write(const char* p_name) {
    char path[kMappedPathSize];
    EXPECT_EQ(MapPathForWrite(path, kMappedPathSize, p_name), 0);
    return path;
  }
  std::string Read(const char* p_name) {
    char path[kMappedPathSize];
    EXPECT_EQ(MapPathForRead(path, kMappedPathSize, p_name), 0);
    return path;
  }
  static std::string Contents(const std::string& p_path) {
    std::ifstream in(p_path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  ::testing_support::TempFolder m_folder;
  DataSystem m_data;
  std::string m_root;
};

TEST_F(SandboxTest, RelativeNamesLandInTheirRoot) {
  EXPECT_EQ(Write("settings.json"), m_root + "/save/settings.json");
  EXPECT_EQ(Write("saves\\first.dat"), m_root + "/save/saves/first.dat");
  EXPECT_EQ(Write((m_root + "/save/./a/../b.txt").c_str()), m_root + "/save/b.txt");
  EXPECT_EQ(Read("data.txt"), m_root + "/bundle/data.txt");
  EXPECT_EQ(Read((m_root + "/bundle/sub/x.png").c_str()), m_root + "/bundle/sub/x.png");
  // A name aimed at the game's own folder is redirected into the save area.
  SetSandboxWorkingDirectory((m_root + "/bundle/").c_str());
  EXPECT_EQ(Write((m_root + "/bundle/options.ini").c_str()), m_root + "/save/options.ini");
  // Null and empty names.
  char path[16] = "x";
  EXPECT_EQ(MapPathForWrite(path, sizeof path, nullptr), -1);
  EXPECT_EQ(MapPathForWrite(path, sizeof path, ""), -1);
  EXPECT_EQ(MapPathForRead(path, sizeof path, nullptr), -1);
  EXPECT_EQ(MapPathForRead(path, sizeof path, ""), 0);
  EXPECT_STREQ(path, "");
}

TEST_F(SandboxTest, EscapeAttemptsAreRefused) {
  fs::create_directory_symlink(m_root + "/outside", m_root + "/save/link");
  fs::create_directory_symlink(m_root + "/outside", m_root + "/bundle/link");
  fs::create_directories(m_root + "/saved");
  const std::string long_name(3000, 'a');
  const std::string cases[] = {
      "../escape.txt",
      "saves/../../escape.txt",
      "..\\..\\escape.txt",
      "/etc/passwd",
      "\\etc\\passwd",
      m_root + "/outside/x.txt",
      m_root + "/save/../outside/x.txt",
      m_root + "/saved/x.txt",  // shares the save area's prefix, not its folder
      "link/x.txt",
      "link/../link/x.txt",
      long_name,
  };
  host::testing_support::LogCapture log;
  for (const std::string& name : cases) {
    EXPECT_EQ(Write(name.c_str()), "") << name;
    EXPECT_EQ(Read(name.c_str()), "") << name;
    EXPECT_FALSE(WriteFileToSaveArea(name.c_str(), "x", 1)) << name;
  }
  EXPECT_GE(log.CountOf("Error! not allowing file operation with filename"), 8u);
  EXPECT_TRUE(fs::is_empty(m_root + "/outside"));
  // A NUL ends the name: what follows it never reaches a path.
  const char with_nul[] = "a.txt\0/../../../etc/passwd";
  EXPECT_EQ(Write(with_nul), m_root + "/save/a.txt");
  // The save area itself cannot be deleted.
  EXPECT_FALSE(DeleteSaveAreaFile((m_root + "/save").c_str()));
  EXPECT_TRUE(fs::exists(m_root + "/save"));
}

TEST_F(SandboxTest, AllowedPathsPassTheSandbox) {
  std::string chosen = m_root + "/outside/Chosen.txt";
  PathListAdd(&WriteAllowList(), chosen.c_str(), false);
  PathListAdd(&ReadAllowList(), (m_root + "/outside/dir").c_str(), true);
  host::testing_support::LogCapture log;
  EXPECT_EQ(Write((m_root + "/outside/chosen.TXT").c_str()), m_root + "/outside/chosen.TXT");
  EXPECT_EQ(Read((m_root + "/outside/dir/a.txt").c_str()), m_root + "/outside/dir/a.txt");
  EXPECT_EQ(Read((m_root + "/outside/dirt/a.txt").c_str()), "");
  EXPECT_EQ(Read((m_root + "/outside/Dir/a.txt").c_str()), "");
  EXPECT_EQ(log.CountOf("Warning! Save location"), 0u);
  // An allowed file that lies in the save area stays there, with the warning.
  PathListAdd(&WriteAllowList(), (m_root + "/save/picked.txt").c_str(), false);
  EXPECT_EQ(Write((m_root + "/save/picked.txt").c_str()), m_root + "/save/picked.txt");
  EXPECT_EQ(log.CountOf("Warning! Save location - redirected to:"), 1u);
}

TEST(PathListTest, DirectoriesMatchExactlyAndFilesWithoutCase) {
  static PathList list{nullptr};  // entries live until the process ends
  PathListAdd(&list, "C:/Games/", true);
  PathListAdd(&list, "C:/a.txt", false);
  PathListAdd(&list, "/srv/data", true);
  EXPECT_TRUE(PathListMatches(list, "C:/Games/save.txt"));
  EXPECT_FALSE(PathListMatches(list, "c:/games/save.txt"));
  EXPECT_TRUE(PathListMatches(list, "c:/A.TXT"));
  EXPECT_FALSE(PathListMatchesDirectory(list, "c:/A.TXT"));
  EXPECT_TRUE(PathListMatches(list, "/srv/data/x"));
  EXPECT_FALSE(PathListMatches(list, "/srv/database"));
}

// The lists belong to the data owner: what one owner allowed, the next one does not.
TEST(PathListTest, ANewDataOwnerAllowsNoneOfTheLastOnesPaths) {
  {
    const DataSystem first;
    PathListAdd(&ReadAllowList(), "/srv/chosen", true);
    PathListAdd(&WriteAllowList(), "/srv/picked.txt", false);
    ASSERT_TRUE(PathListMatches(ReadAllowList(), "/srv/chosen/a.txt"));
    ASSERT_TRUE(PathListMatches(WriteAllowList(), "/srv/picked.txt"));
  }
  const DataSystem second;
  EXPECT_FALSE(PathListMatches(ReadAllowList(), "/srv/chosen/a.txt"));
  EXPECT_FALSE(PathListMatches(WriteAllowList(), "/srv/picked.txt"));
}

TEST_F(SandboxTest, WholeFilesAreWrittenAndReadBack) {
  ASSERT_TRUE(WriteFileToSaveArea("deep/dir/file.bin", "abc", 3));
  EXPECT_EQ(Contents(m_root + "/save/deep/dir/file.bin"), "abc");
  EXPECT_TRUE(FileExistsInSaveArea("deep/dir/file.bin"));
  EXPECT_FALSE(FileExistsInBundle("deep/dir/file.bin"));
  EXPECT_FALSE(FileExistsUtf8((m_root + "/save/deep").c_str()));  // a directory is not a file
  int32_t size = -1;
  unsigned char* data = ReadSaveAreaFile("deep/dir/file.bin", &size);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(size, 3);
  EXPECT_EQ(data[3], 0);
  script::MemFree(data);
  ASSERT_TRUE(WriteFileToSaveArea("empty.bin", nullptr, 0));
  data = ReadSaveAreaFile("empty.bin", &size);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(size, 0);
  EXPECT_EQ(data[0], 0);
  script::MemFree(data);
  EXPECT_TRUE(DeleteSaveAreaFile("empty.bin"));
  EXPECT_FALSE(FileExistsInSaveArea("empty.bin"));
  // Only the final files remain: no temporary files are left behind.
  int files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(m_root + "/save"))
    files += entry.is_regular_file();
  EXPECT_EQ(files, 1);
}

// A write that cannot be made is logged with the file and the reason, returns false, and leaves
// the old file whole and no temporary file beside it: a full disk, and a folder in the file's
// place.
TEST_F(SandboxTest, AFailedWriteIsLoggedWithTheFileAndTheReasonAndKeepsTheOldFile) {
  const std::string old_contents = "the old save";
  const std::string new_contents(4096, 'n');
  const struct {
    const char* name;
    bool full_disk;
    const char* reason;
  } cases[] = {{"slot.dat", true, "File too large"}, {"folder", false, "Is a directory"}};
  fs::create_directories(m_root + "/save/folder/inside");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = m_root + "/save/" + c.name;
    if (c.full_disk) {
      ASSERT_TRUE(WriteFileToSaveArea(c.name, old_contents.data(), int32_t(old_contents.size())));
    }
    host::testing_support::LogCapture log;
    bool written = true;
    {
      std::optional<::testing_support::FileSizeLimit> full;
      if (c.full_disk) full.emplace(old_contents.size());
      written = WriteFileToSaveArea(c.name, new_contents.data(), int32_t(new_contents.size()));
    }
    EXPECT_FALSE(written);
    EXPECT_NE(log.Captured().find("Unable to write file " + path + ": " + c.reason + "\n"), std::string::npos)
        << log.Captured();
    if (c.full_disk) {
      EXPECT_EQ(Contents(path), old_contents);
    }
    for (const auto& entry : fs::directory_iterator(m_root + "/save"))
      EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
  }
}

// A device, named pipe or socket in a file's place is written in place, never renamed over: a
// device node takes the bytes and stays a device, a pipe with no reader fails at once and stays
// a pipe.
TEST_F(SandboxTest, ASpecialFileIsWrittenInPlaceNeverReplaced) {
  const std::string pipe = m_root + "/outside/dump.pipe";
  const std::string device = m_root + "/outside/null";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  const bool has_device = mknod(device.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;  // as /dev/null
  const struct {
    const std::string* path;
    bool written;
    fs::file_type kind;
  } cases[] = {{&pipe, false, fs::file_type::fifo}, {&device, true, fs::file_type::character}};
  for (const auto& c : cases) {
    if (c.path == &device && !has_device) continue;
    SCOPED_TRACE(*c.path);
    host::testing_support::LogCapture log;
    EXPECT_EQ(WriteWholeFileUtf8(c.path->c_str(), "dump", 4), c.written);
    EXPECT_EQ(fs::symlink_status(*c.path).type(), c.kind);
    if (!c.written) {
      EXPECT_NE(log.Captured().find("Unable to write file " + *c.path + ": No such device or address"),
                std::string::npos)
          << log.Captured();
    }
  }
}

// A queue that holds its jobs until the test runs or drops them, or refuses every job.
class HeldJobs final : public platform::IJobQueue {
 public:
  explicit HeldJobs(bool p_accepts) : m_accepts(p_accepts) {}
  bool QueueBackgroundJob(platform::JobFunction p_function, void* p_user_data,
                          platform::JobFunction p_discard) override {
    if (!m_accepts) return false;
    m_jobs.push_back({p_function, p_user_data, p_discard});
    return true;
  }
  void RunAll() {
    for (const HeldJob& job : m_jobs) job.function(job.user_data);
    m_jobs.clear();
  }
  // Drops every job unrun, as a queue that goes first does; the number given to a discard.
  size_t DropAll() {
    size_t discarded = 0;
    for (const HeldJob& job : m_jobs) {
      if (job.discard == nullptr) continue;
      job.discard(job.user_data);
      ++discarded;
    }
    m_jobs.clear();
    return discarded;
  }
  [[nodiscard]] size_t Count() const { return m_jobs.size(); }

 private:
  struct HeldJob {
    platform::JobFunction function;
    void* user_data;
    platform::JobFunction discard;
  };
  bool m_accepts;
  std::vector<HeldJob> m_jobs;
};

struct ReadResult {
  std::string text;
  int32_t size = -1;
  bool called = false;
  bool had_data = false;
};

void KeepRead(unsigned char* p_data, int32_t p_size, void* p_user) {
  auto* result = static_cast<ReadResult*>(p_user);
  result->called = true;
  result->size = p_size;
  result->had_data = p_data != nullptr;
  if (p_data) result->text.assign(reinterpret_cast<const char*>(p_data), size_t(p_size));
  script::MemFree(p_data);
}

TEST_F(SandboxTest, BundleFilesAreReadThroughTheJobQueueTheyAreGiven) {
  std::ofstream(m_root + "/bundle/level.txt") << "tides";
  HeldJobs jobs(true);
  ReadResult found, missing;
  ASSERT_TRUE(ReadBundleFileAsync(jobs, "level.txt", KeepRead, &found));
  ASSERT_TRUE(ReadBundleFileAsync(jobs, "absent.txt", KeepRead, &missing));
  EXPECT_FALSE(ReadBundleFileAsync(jobs, nullptr, KeepRead, &found));
  EXPECT_FALSE(ReadBundleFileAsync(jobs, "level.txt", nullptr, &found));
  EXPECT_EQ(jobs.Count(), 2u);
  EXPECT_FALSE(found.called);  // nothing is read before the queue runs the job
  jobs.RunAll();
  EXPECT_TRUE(found.called);
  EXPECT_EQ(found.text, "tides");
  EXPECT_EQ(found.size, 5);
  EXPECT_TRUE(missing.called);
  EXPECT_FALSE(missing.had_data);
  EXPECT_EQ(missing.size, 0);
  // A queue that takes nothing: the read is refused and its job freed, the callback never runs.
  HeldJobs full(false);
  ReadResult refused;
  EXPECT_FALSE(ReadBundleFileAsync(full, "level.txt", KeepRead, &refused));
  EXPECT_FALSE(refused.called);
}

// A read still queued when its queue goes is freed by the queue without running: its callback is
// never called.
TEST_F(SandboxTest, BundleReadsDroppedByTheirQueueAreFreedUnrun) {
  std::ofstream(m_root + "/bundle/level.txt") << "tides";
  HeldJobs jobs(true);
  const char* const names[] = {"level.txt", "absent.txt"};
  std::vector<ReadResult> results(std::size(names));
  for (size_t i = 0; i < results.size(); ++i)
    ASSERT_TRUE(ReadBundleFileAsync(jobs, names[i], KeepRead, &results[i])) << names[i];
  EXPECT_EQ(jobs.DropAll(), results.size()) << "each read gives the queue a way to free it unrun";
  for (const ReadResult& result : results) EXPECT_FALSE(result.called);
}

// A writer killed at any moment leaves the old file whole: readers see the old or the new
// contents, never a mixture or a shorter file.
TEST_F(SandboxTest, KilledWriterLeavesTheOldFileWhole) {
  const std::string path = m_root + "/save/slot.dat";
  const std::string old_contents(4 << 20, 'A');
  ASSERT_TRUE(WriteWholeFileUtf8(path.c_str(), old_contents.data(), int32_t(old_contents.size())));
  for (int round = 0; round < 5; ++round) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const std::string new_contents(4 << 20, 'B');
      for (;;) (void)WriteWholeFileUtf8(path.c_str(), new_contents.data(), int32_t(new_contents.size()));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5 + 7 * round));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    std::string contents = Contents(path);
    ASSERT_EQ(contents.size(), old_contents.size()) << "round " << round;
    EXPECT_TRUE(contents.find_first_not_of(contents[0]) == std::string::npos)
        << "a torn file in round " << round;
  }
}

}  // namespace
}  // namespace data
