/*
 * Checks how the runner forms, creates, caches and removes its host folders: the save area, the
 * temporary folder and the cache folder, along with the game's and the program's own paths. A test
 * points environment variables into its private temporary folder, sets a project name or game file
 * name where one is needed, and then asks for the path. The save area's prefix is kept once it has
 * been formed, so a test that wants it formed again must call ResetSaveAreaPrefix and then set the
 * project name anew. The temporary folder instead has an explicit creation and deletion. Results
 * are compared both as text and against what is really on disk.
 */
#include "runner/data/Host_Paths.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "runner/data/Data.h"
#include "runner/data/Path_Allow.h"
#include "runner/platform/Platform.h"
#include "runner/script/Script.h"
#include "tests/host/Log_Capture.h"
#include "tests/support/Temp_Folder.h"

namespace data {
namespace {

namespace fs = std::filesystem;

// Each test gets its own folder and its own environment: XDG_DATA_HOME, XDG_CACHE_HOME and
// HOME are saved and restored, and the caches are the test's own data owner's.
class HostPathsTest : public ::testing::Test {
 protected:
  // Leaves HOME inside the test folder and the XDG variables unset, so a test that sets nothing
  // gets the home fallbacks without touching the user's real folders. TMPDIR is saved here too,
  // though only some tests change it.
  void SetUp() override {
    for (const char* name : kVariables) {
      const char* value = std::getenv(name);
      // The value is copied because later setenv calls may invalidate the pointer from getenv. An
      // empty optional stands for unset, which has to be told apart from a variable set to an
      // empty text.
      m_saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    setenv("HOME", (m_root + "/home").c_str(), 1);
    unsetenv("XDG_DATA_HOME");
    unsetenv("XDG_CACHE_HOME");
  }

  void TearDown() override {
    for (auto& [name, value] : m_saved) {
      // A variable that was unset must be unset again; setting it to an empty text would be a
      // different environment for the next test.
      if (value) {
        setenv(name, value->c_str(), 1);
      } else {
        unsetenv(name);
      }
    }
  }

  static constexpr const char* kVariables[] = {"XDG_DATA_HOME", "XDG_CACHE_HOME", "HOME", "TMPDIR"};
  DataSystem m_data;
  // Filled by SetUp and read back by TearDown. The names can stay plain pointers because they come
  // from the static list above.
  std::vector<std::pair<const char*, std::optional<std::string>>> m_saved;
  ::testing_support::TempFolder m_temp;
  // Members are initialised in order of declaration, so this has to stay below m_temp, whose
  // folder it names.
  std::string m_root = m_temp.Root();
};

// Gives only the permission bits, without the file type. A path that can't be examined gives 0,
// which equals none of the modes the tests expect.
unsigned ModeOf(const std::string& p_path) {
  struct stat info;
  if (stat(p_path.c_str(), &info) != 0) return 0;
  return info.st_mode & 0777;
}

TEST_F(HostPathsTest, SaveAreaLivesUnderXdgDataHomeAndIsCreated) {
  // The trailing slash is deliberate: the prefix must join with one slash, not two.
  setenv("XDG_DATA_HOME", (m_root + "/data/").c_str(), 1);
  SetProjectName("Abyss");
  std::string expected = m_root + "/data/Abyss/";
  EXPECT_EQ(std::string(GetSaveAreaPrefix()), expected);
  EXPECT_TRUE(fs::is_directory(expected));
  EXPECT_EQ(ModeOf(expected), 0700u);
  // The data home did not exist either, so parents made on the way must be as private as the save
  // area itself.
  EXPECT_EQ(ModeOf(m_root + "/data"), 0700u);
}

// The temporary files a save stopped between naming its written file and renaming it leaves are
// removed when the save area is first formed, at any depth, once the process that named them has
// ended; a running process's, and every other file (links included), stay.
TEST_F(HostPathsTest, SaveAreaLosesTheTemporaryFilesOfEndedRuns) {
  const pid_t ended = fork();
  ASSERT_GE(ended, 0);
  // _exit ends the child without running exit handlers or flushing buffers it copied from the
  // parent, which would otherwise be done twice.
  if (ended == 0) _exit(0);
  // Reaping the child matters: until then its process number still belongs to a zombie and would
  // count as existing.
  ASSERT_EQ(waitpid(ended, nullptr, 0), ended);
  const std::string area = m_root + "/data/Abyss/";
  fs::create_directories(area + "save");
  const std::string gone = std::to_string(ended);
  // The parent process is alive for as long as it waits for this test, which gives the number of a
  // running process other than our own.
  const std::string running = std::to_string(getppid());
  // Apart from the two leftovers, each row breaks one condition: a live process, no marker, no
  // part after the number, no name before the marker, extra text at the end, or a letter before
  // the digits.
  const struct {
    std::string name;
    bool stays;
  } files[] = {
      {"save/Game.json.tmp-" + gone + "-7", false},  // the unnamed file's name, from a descriptor
      {"slot.dat.tmp-" + gone + "-aZ09qx", false},   // the named fallback's
      {"save/Game.json.tmp-" + running + "-7", true},
      {"save/Game.json", true},
      {"notes.tmp-" + gone, true},
      {".tmp-" + gone + "-3", true},
      {"save/Game.json.tmp-" + gone + "-7.bak", true},
      {"save/Game.json.tmp-x" + gone + "-7", true},
  };
  // All files have to exist before GetSaveAreaPrefix is called, since the clean-up runs only when
  // the area is first formed.
  for (const auto& file : files) std::ofstream(area + file.name) << "bytes";
  // Its name fits the pattern of a leftover, so only being a link keeps it. It is checked with
  // is_symlink, because fs::exists would look through it at Game.json.
  fs::create_symlink(area + "save/Game.json", area + "link.tmp-" + gone + "-4");
  setenv("XDG_DATA_HOME", (m_root + "/data").c_str(), 1);
  SetProjectName("Abyss");
  EXPECT_EQ(std::string(GetSaveAreaPrefix()), area);
  for (const auto& file : files) EXPECT_EQ(fs::exists(area + file.name), file.stays) << file.name;
  EXPECT_TRUE(fs::is_symlink(area + "link.tmp-" + gone + "-4")) << "a link is not its target";
}

TEST_F(HostPathsTest, SaveAreaFallsBackToTheHomeFolder) {
  // Unset, empty and relative values all leave the data home to $HOME/.local/share.
  const std::optional<std::string> values[] = {std::nullopt, "", "relative/data"};
  for (const auto& value : values) {
    if (value) {
      setenv("XDG_DATA_HOME", value->c_str(), 1);
    } else {
      unsetenv("XDG_DATA_HOME");
    }
    // Without the reset the second and third rounds would just get the first round's cached
    // prefix. The reset also forgets the project name, so it is set again after it.
    ResetSaveAreaPrefix();
    SetProjectName("Abyss");
    std::string expected = m_root + "/home/.local/share/Abyss/";
    EXPECT_EQ(std::string(GetSaveAreaPrefix()), expected) << value.value_or("(unset)");
    EXPECT_TRUE(fs::is_directory(expected));
  }
  // A relative value taken at its word would have made this folder in the working directory.
  EXPECT_FALSE(fs::exists("relative"));
}

TEST_F(HostPathsTest, SaveAreaIsComputedOnceUntilARelaunchEmptiesIt) {
  setenv("XDG_DATA_HOME", (m_root + "/first").c_str(), 1);
  SetProjectName("Abyss");
  std::string first = GetSaveAreaPrefix();
  setenv("XDG_DATA_HOME", (m_root + "/second").c_str(), 1);
  // The changed variable has no effect yet, so files of one run can't be split between two save
  // areas.
  EXPECT_EQ(std::string(GetSaveAreaPrefix()), first);

  // A relaunch forgets the prefix and the project name: the next game brings its own.
  ResetSaveAreaPrefix();
  // The data home is valid here; the prefix is empty only because the project name has gone. That
  // empty answer is not kept, so the name set next works without another reset.
  EXPECT_STREQ(GetSaveAreaPrefix(), "");
  SetProjectName("Reef");
  EXPECT_EQ(std::string(GetSaveAreaPrefix()), m_root + "/second/Reef/");
}

TEST_F(HostPathsTest, SaveAreaNeedsAPlainProjectName) {
  setenv("XDG_DATA_HOME", (m_root + "/data").c_str(), 1);
  EXPECT_STREQ(GetSaveAreaPrefix(), "");  // no project name yet
  // The name becomes one folder under the data home, so empty and dot names and either kind of
  // slash are refused, even a backslash that Linux would allow in a file name.
  const char* refused[] = {"", ".", "..", "a/b", "../escape", "a\\b", "/abs"};
  for (const char* name : refused) {
    SetProjectName(name);
    EXPECT_STREQ(GetSaveAreaPrefix(), "") << name;
  }
  // This is where "../escape" would have landed from the data folder; the next line looks for the
  // first level of "a/b". A refusal has to come before any folder is made.
  EXPECT_FALSE(fs::exists(m_root + "/escape"));
  EXPECT_FALSE(fs::exists(m_root + "/data/a"));
  SetProjectName("Abyss Deep (2)");
  EXPECT_EQ(std::string(GetSaveAreaPrefix()), m_root + "/data/Abyss Deep (2)/");
}

TEST_F(HostPathsTest, SaveAreaThatCannotBeMadeIsEmpty) {
  // A plain file in the middle of the path makes creating folders below it fail, whatever user
  // runs the test.
  std::ofstream(m_root + "/file") << "not a folder";
  setenv("XDG_DATA_HOME", (m_root + "/file/data").c_str(), 1);
  SetProjectName("Abyss");
  EXPECT_STREQ(GetSaveAreaPrefix(), "");
  // Nothing was cached: once the folder can be made, it is.
  setenv("XDG_DATA_HOME", (m_root + "/data").c_str(), 1);
  EXPECT_EQ(std::string(GetSaveAreaPrefix()), m_root + "/data/Abyss/");
}

TEST_F(HostPathsTest, SaveAreaIsLoggedToTheStartupConsoleOnlyWithDebugOutput) {
  setenv("XDG_DATA_HOME", (m_root + "/data").c_str(), 1);
  SetProjectName("Abyss");
  // A reference to settings shared by the whole process, so the old file name is kept and put back
  // by hand at the end.
  platform::ConsoleSettings& settings = platform::GetConsoleSettings();
  std::string saved_debug_file = settings.debug_output_file;
  {
    host::testing_support::LogCapture log;
    // An empty file name means that debug output is off.
    settings.debug_output_file.clear();
    (void)GetSaveAreaPrefix();
    EXPECT_EQ(log.CountOf("SavePrePend"), 0u);
  }
  // The line is written when the prefix is formed, so the prefix cached by the first block has to
  // go before the second can log anything.
  ResetSaveAreaPrefix();
  SetProjectName("Abyss");
  {
    host::testing_support::LogCapture log;
    settings.debug_output_file = m_root + "/debug.txt";
    std::string prefix = GetSaveAreaPrefix();
    (void)GetSaveAreaPrefix();  // cached: logged once
    EXPECT_EQ(log.CountOf("SavePrePend = " + prefix + "\n"), 1u) << log.Captured();
  }
  settings.debug_output_file = saved_debug_file;
}

// A game file name and the directory text that GetGameDirectory must give for it.
struct DirectoryCase {
  const char* game_file;
  const char* directory;
};

TEST_F(HostPathsTest, GameDirectoryIsTheDirectoryPartWithATrailingSlash) {
  // A name without a separator gives "./". A backslash counts only when there is no slash, and the
  // result ends in a slash all the same: "C:\games\data.win" is cut after "games" and becomes
  // "C:\games/".
  const DirectoryCase cases[] = {
      {"/games/abyss/data.win", "/games/abyss/"},
      {"games/abyss/data.win", "games/abyss/"},
      {"/data.win", "/"},
      {"data.win", "./"},
      {"", "./"},
      {"C:\\games\\data.win", "C:\\games/"},
      {"a\\b/c.win", "a\\b/"},  // the last '/' wins over any '\\'
  };
  for (const DirectoryCase& c : cases) {
    SetGameFileName(c.game_file);
    EXPECT_STREQ(GetGameDirectory(), c.directory) << c.game_file;
  }
}

TEST_F(HostPathsTest, ExecutablePathNamesThisProgram) {
  std::string path = GetExecutablePath();
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path[0], '/');
  // The name of the test program itself, so renaming that program means changing this line.
  EXPECT_EQ(fs::path(path).filename(), "test_data");
  EXPECT_TRUE(fs::is_regular_file(path));
  EXPECT_EQ(GetExecutablePath(), GetExecutablePath()) << "cached: the same text each time";
}

TEST_F(HostPathsTest, EnvironmentVariablesAreCopied) {
  unsetenv("HOST_PATHS_TEST_VALUE");
  // Unset gives null, while a variable set to an empty text gives an empty copy, the first case of
  // the loop below.
  EXPECT_EQ(GetEnvironmentVariableUTF8("HOST_PATHS_TEST_VALUE"), nullptr);
  const char* values[] = {"", "plain", "Tiefsee \xC3\xBC\xE2\x82\xAC/\xF0\x9F\x90\x9F"};
  for (const char* value : values) {
    setenv("HOST_PATHS_TEST_VALUE", value, 1);
    char* copy = GetEnvironmentVariableUTF8("HOST_PATHS_TEST_VALUE");
    ASSERT_NE(copy, nullptr) << value;
    EXPECT_STREQ(copy, value);
    EXPECT_NE(copy, std::getenv("HOST_PATHS_TEST_VALUE")) << "a copy, not the environment's text";
    // The caller owns the copy and gives it back through the script allocator, not with free or
    // delete.
    script::MemFree(copy);
  }
  unsetenv("HOST_PATHS_TEST_VALUE");
}

TEST_F(HostPathsTest, XdgBaseDirectoriesHonourTheirVariables) {
  // The result carries no trailing slash, however many the variable has: "/cache//" comes back as
  // "/cache".
  setenv("XDG_CACHE_HOME", (m_root + "/cache//").c_str(), 1);
  EXPECT_EQ(XdgBaseDirectory(XdgBase::Cache), m_root + "/cache");
  unsetenv("XDG_CACHE_HOME");
  EXPECT_EQ(XdgBaseDirectory(XdgBase::Cache), m_root + "/home/.cache");
  // A relative value counts as unset and leads to the same folder as the line above.
  setenv("XDG_CACHE_HOME", "cache", 1);
  EXPECT_EQ(XdgBaseDirectory(XdgBase::Cache), m_root + "/home/.cache");
  EXPECT_EQ(XdgBaseDirectory(XdgBase::Data), m_root + "/home/.local/share");

  // Without HOME the password database names the home folder.
  unsetenv("HOME");
  passwd* entry = getpwuid(getuid());
  // The account may have no entry or no absolute home folder, as in some containers; the check is
  // then skipped instead of failing.
  if (entry && entry->pw_dir && entry->pw_dir[0] == '/') {
    std::string home = entry->pw_dir;
    // With "/" as the home folder the expected path is "/.local/share", not one with two slashes.
    if (home == "/") home.clear();
    EXPECT_EQ(XdgBaseDirectory(XdgBase::Data), home + "/.local/share");
  }
}

TEST_F(HostPathsTest, MakeDirectoriesCreatesMissingParents) {
  std::string nested = m_root + "/a/b/c/";
  EXPECT_TRUE(MakeDirectories(nested, 0700));
  EXPECT_TRUE(fs::is_directory(nested));
  EXPECT_TRUE(MakeDirectories(nested, 0700)) << "an existing folder is fine";
  std::ofstream(m_root + "/plain") << "x";
  // Something already exists under this name, but it is no folder, so it must not pass as the
  // harmless case above. Nothing can be made below it either, and an empty path fails.
  EXPECT_FALSE(MakeDirectories(m_root + "/plain", 0700));
  EXPECT_FALSE(MakeDirectories(m_root + "/plain/below", 0700));
  EXPECT_FALSE(MakeDirectories("", 0700));
}

TEST_F(HostPathsTest, TempDirectoryIsNamedAfterTheProjectAndCountsPastFoldersThatExist) {
  setenv("TMPDIR", (m_root + "/tmp/").c_str(), 1);
  ASSERT_TRUE(MakeDirectories(m_root + "/tmp", 0700));
  EXPECT_EQ(GetTempDirectory(), nullptr) << "none before start-up makes it";
  // Another run of the same second holds the first counters.
  const long long now = static_cast<long long>(std::time(nullptr));
  // Takes three counters, so if now were 1000, the folders 1000 to 1002 exist and 1003 is the
  // first free one. The same answer comes out if the clock moves on by up to three seconds before
  // CreateTempDirectory runs.
  for (long long counter = now; counter < now + 3; ++counter)
    ASSERT_TRUE(MakeDirectories(m_root + "/tmp/Deep." + std::to_string(counter), 0700));
  SetProjectName("Deep");
  ASSERT_TRUE(CreateTempDirectory());
  // Copied because GetTempDirectory gives null after the deletion, while the old path is still
  // needed to check that the folder has gone.
  const std::string path = GetTempDirectory();
  EXPECT_EQ(path, m_root + "/tmp/Deep." + std::to_string(now + 3) + "/");
  EXPECT_EQ(ModeOf(path), 0700u);
  // The allow lists match by path alone: neither notes.txt nor the folder "sub" exists.
  EXPECT_TRUE(PathListMatches(ReadAllowList(), (path + "notes.txt").c_str()));
  EXPECT_TRUE(PathListMatches(WriteAllowList(), (path + "sub/notes.txt").c_str()));
  EXPECT_TRUE(CreateTempDirectory());
  EXPECT_EQ(GetTempDirectory(), path) << "made once a run";
  DeleteTempDirectory();
  EXPECT_EQ(GetTempDirectory(), nullptr);
  EXPECT_FALSE(fs::exists(path));
  EXPECT_TRUE(fs::exists(m_root + "/tmp/Deep." + std::to_string(now))) << "other runs' folders stay";

  // A name that can't serve as a folder name is replaced by a fixed one, where the save area would
  // refuse it.
  for (const char* project : {"", "../up"}) {
    SetProjectName(project);
    ASSERT_TRUE(CreateTempDirectory());
    const std::string named = GetTempDirectory();
    // rfind from position 0 tests for a prefix; the counter after it depends on the clock and is
    // left open.
    EXPECT_EQ(named.rfind(m_root + "/tmp/Tessarine.", 0), 0u) << project << ": " << named;
    DeleteTempDirectory();
  }
}

TEST_F(HostPathsTest, TempDirectoryGoesWithEverythingInItButNothingALinkPointsAt) {
  setenv("TMPDIR", m_root.c_str(), 1);
  SetProjectName("Deep");
  ASSERT_TRUE(CreateTempDirectory());
  const std::string path = GetTempDirectory();
  std::ofstream(m_root + "/outside.txt") << "keep";
  ASSERT_TRUE(MakeDirectories(m_root + "/outside_dir", 0700));
  std::ofstream(m_root + "/outside_dir/inner.txt") << "keep";
  // Everything below is written before the permissions are taken away, since a folder without its
  // write bit accepts no new files.
  ASSERT_TRUE(MakeDirectories(path + "nested/locked", 0700));
  std::ofstream(path + "read_only.txt") << "x";
  std::ofstream(path + "nested/locked/deep.txt") << "x";
  fs::permissions(path + "read_only.txt", fs::perms::owner_read);
  // An ordinary user can't remove entries from a folder that lacks its write bit, so the deletion
  // has to restore that permission before it can empty this one.
  fs::permissions(path + "nested/locked", fs::perms::owner_read | fs::perms::owner_exec);
  fs::create_symlink(m_root + "/outside.txt", path + "file_link");
  // One link to a file and one to a folder: the links must go, but the walk must not step through
  // them and empty what they point at.
  fs::create_symlink(m_root + "/outside_dir", path + "nested/folder_link");
  DeleteTempDirectory();
  EXPECT_FALSE(fs::exists(path));
  EXPECT_EQ(m_temp.Read("outside.txt"), "keep");
  EXPECT_EQ(m_temp.Read("outside_dir/inner.txt"), "keep");
}

TEST_F(HostPathsTest, CacheDirectoryIsOnBothAllowListsAndKept) {
  setenv("XDG_CACHE_HOME", (m_root + "/cache").c_str(), 1);
  SetProjectName("Deep");
  const char* cache = GetCacheDirectory();
  ASSERT_NE(cache, nullptr);
  EXPECT_EQ(std::string(cache), m_root + "/cache/Deep/");
  EXPECT_TRUE(PathListMatches(ReadAllowList(), (std::string(cache) + "a.bin").c_str()));
  EXPECT_TRUE(PathListMatches(WriteAllowList(), (std::string(cache) + "a.bin").c_str()));
  std::ofstream(std::string(cache) + "a.bin") << "x";
  // Unlike the temporary folder, the cache outlives the run. The check below builds its path from
  // m_root instead of using the pointer obtained before the release.
  ReleaseHostPaths();
  EXPECT_TRUE(fs::exists(m_root + "/cache/Deep/a.bin"));
}

}  // namespace
}  // namespace data
