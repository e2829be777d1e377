// The file-system built-ins over the save area and the game's own files: walks by wildcard and
// attribute mask, copies, renames, deletions and folders, file-name parts, and names or links
// that would leave the sandbox.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/data/File_Area_Fixture.h"

namespace data {
namespace {

// Drives the built-ins by their script names through the fixture's Call, so argument unpacking is
// tested along with the file work. Save puts a file in the writable save area, Bundle one among
// the game's own read-only files.
class FileSystemTest : public testing_support::FileAreaTest {
 protected:
  // Every name file_find_first and file_find_next give for the pattern and mask.
  std::vector<std::string> Find(const char* p_pattern, double p_mask) {
    std::vector<std::string> names;
    // A walk has no count: an empty name is the end marker, so the loop tests the name before
    // storing it. file_find_next takes no arguments because the search started by file_find_first
    // is remembered between calls.
    for (std::string name = Text(Call("file_find_first", {Str(p_pattern), Num(p_mask)})); !name.empty();
         name = Text(Call("file_find_next")))
      names.push_back(name);
    // Ends the remembered search so that it can't leak into the next Find of the same test.
    Call("file_find_close");
    return names;
  }
  double Real1(const char* p_builtin, const char* p_name) { return Real(Call(p_builtin, {Str(p_name)})); }
  std::string Text1(const char* p_builtin, const char* p_name) {
    return Text(Call(p_builtin, {Str(p_name)}));
  }
};

// The save area's matches come first in name order, then those of the game files that the save
// area has not already given.
TEST_F(FileSystemTest, FindWalksTheSaveAreaThenTheGameFilesByMaskInOrder) {
  Save("b.txt", "");
  Save("a.txt", "");
  Save(".hidden.txt", "");
  // The same name as a saved file, so the lists below hold a.txt once, at its place among the save
  // area's names.
  Bundle("a.txt", "shadowed");
  Bundle("c.txt", "");
  Bundle("d.png", "");
  // A folder whose name fits *.txt, so only the mask can keep it out of the results.
  std::filesystem::create_directories(m_folder.Path("save/folder.txt"));
  const std::string read_only = Save("locked.txt", "");
  // Taking away the write bits is what makes the file count as read-only for mask 1.
  chmod(read_only.c_str(), 0444);
  struct FindCase {
    const char* pattern;
    double mask;
    std::vector<std::string> names;
  };
  // Mask 0 still gives the hidden and the read-only file but leaves out the folder, which 16 adds
  // in its sorted place. Masks 2 and 1 narrow the walk to the hidden and the read-only file alone.
  // No match and a missing folder both give an empty list.
  const FindCase cases[] = {
      {"*.txt", 0, {".hidden.txt", "a.txt", "b.txt", "locked.txt", "c.txt"}},
      {"*.txt", 16, {".hidden.txt", "a.txt", "b.txt", "folder.txt", "locked.txt", "c.txt"}},
      {"*.txt", 2, {".hidden.txt"}},
      {"*.txt", 1, {"locked.txt"}},
      {"?.png", 32, {"d.png"}},
      {"*.none", 0, {}},
      {"missing/*", 0, {}},
  };
  for (const FindCase& each : cases) EXPECT_EQ(Find(each.pattern, each.mask), each.names) << each.pattern;
}

TEST_F(FileSystemTest, FindNextAfterTheEndAndWithoutASearchGivesNothing) {
  // Nothing has called file_find_first yet, so this is the state before any search.
  EXPECT_EQ(Text(Call("file_find_next")), "");
  Save("only.txt", "");
  EXPECT_EQ(Text(Call("file_find_first", {Str("*.txt"), Num(0)})), "only.txt");
  // Asked repeatedly, because the end must hold and not wrap round to the first name.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Text(Call("file_find_next")), "");
  Call("file_find_close");
  EXPECT_EQ(Text(Call("file_find_next")), "");
}

TEST_F(FileSystemTest, AttributesExistenceAndFolders) {
  Save(".hidden", "x");
  Bundle("own.txt", "x");
  // The result is the file's attributes cut down to the bits asked for, so one bit works as a yes
  // or no test. With mask 63 the bundled file below gives 32 alone, and a missing file gives 0.
  EXPECT_EQ(Real(Call("file_attributes", {Str(".hidden"), Num(2)})), 2);
  EXPECT_EQ(Real(Call("file_attributes", {Str("own.txt"), Num(63)})), 32);
  EXPECT_EQ(Real(Call("file_attributes", {Str("missing"), Num(63)})), 0);
  // None of the three levels exists yet, so one call has to make the parents too.
  EXPECT_EQ(Real1("directory_create", "deep/er/folder"), 1);
  EXPECT_EQ(Real1("directory_exists", "deep/er"), 1);
  EXPECT_EQ(Real(Call("file_attributes", {Str("deep"), Num(16)})), 16);
  EXPECT_EQ(Real1("file_exists", "deep"), 0) << "folders are no files";
  Save("deep/er/locked.txt", "x");
  chmod(m_folder.Path("save/deep/er/locked.txt").c_str(), 0444);
  Call("directory_destroy", {Str("deep")});
  EXPECT_FALSE(IsSaved("deep")) << "read-only files inside go too";
  // "." names the save area itself, the one folder in it that must survive the call.
  Call("directory_destroy", {Str(".")});
  EXPECT_TRUE(std::filesystem::exists(m_folder.Path("save"))) << "never the save area itself";
}

TEST_F(FileSystemTest, CopyRenameAndDeleteChangeOnlyTheSaveArea) {
  Bundle("level.dat", "bytes");
  // file_copy reports 0 for success and -1 for failure, unlike rename and delete, which give 1 and
  // 0. The source comes from the game's files, and the folder "copies" is made on the way.
  EXPECT_EQ(Real(Call("file_copy", {Str("level.dat"), Str("copies/level.dat")})), 0);
  EXPECT_EQ(Saved("copies/level.dat"), "bytes");
  EXPECT_EQ(Real(Call("file_copy", {Str("missing.dat"), Str("x.dat")})), -1);
  EXPECT_EQ(Real(Call("file_rename", {Str("copies/level.dat"), Str("moved.dat")})), 1);
  EXPECT_EQ(Saved("moved.dat"), "bytes");
  // level.dat can be read, as the copy above showed, but renaming would change the game's own
  // files.
  EXPECT_EQ(Real(Call("file_rename", {Str("level.dat"), Str("x.dat")})), 0) << "only the save area's files";
  EXPECT_EQ(Real1("file_delete", "level.dat"), 0);
  EXPECT_TRUE(std::filesystem::exists(m_folder.Path("bundle/level.dat")));
  EXPECT_EQ(Real1("file_delete", "moved.dat"), 1);
  EXPECT_FALSE(IsSaved("moved.dat"));
}

TEST_F(FileSystemTest, NamesAndLinksLeavingTheSandboxAreRefused) {
  const std::string outside = m_folder.Path("outside");
  m_folder.Write("outside/secret.txt", "secret");
  // Both links sit inside the save area under harmless names, so checking the text of a name is
  // not enough: the target has to be looked at as well.
  ASSERT_EQ(symlink(outside.c_str(), m_folder.Path("save/link").c_str()), 0);
  ASSERT_EQ(symlink((outside + "/secret.txt").c_str(), m_folder.Path("save/file_link").c_str()), 0);
  // Counted after the secret is written, so the comparison at the end catches a file added outside
  // as well as one removed.
  const size_t before = OutsideCount();
  EXPECT_EQ(Real(Call("file_copy", {Str((outside + "/secret.txt").c_str()), Str("stolen.txt")})), -1);
  EXPECT_EQ(Real(Call("file_copy", {Str("link/secret.txt"), Str("stolen.txt")})), -1);
  EXPECT_EQ(Real(Call("file_copy", {Str("file_link"), Str("stolen.txt")})), -1);
  EXPECT_EQ(Real1("file_exists", "link/secret.txt"), 0);
  EXPECT_EQ(Real1("file_delete", "link/secret.txt"), 0);
  EXPECT_EQ(Real(Call("file_rename", {Str("file_link"), Str("link/renamed.txt")})), 0);
  EXPECT_EQ(Real1("directory_create", "link/made"), 0);
  // This copy has no source to read either; the next one, from a file that exists, shows that the
  // destination alone is enough for a refusal.
  EXPECT_EQ(Real(Call("file_copy", {Str("nothing"), Str("link/put.txt")})), -1);
  Save("real.txt", "x");
  EXPECT_EQ(Real(Call("file_copy", {Str("real.txt"), Str("link/put.txt")})), -1);
  EXPECT_EQ(Real(Call("file_copy", {Str("real.txt"), Str((outside + "/put.txt").c_str())})), -1);
  // Returns nothing to check; the outside count and the secret's text below show that the link was
  // not followed.
  Call("directory_destroy", {Str("link")});
  EXPECT_EQ(Find("link/*", 0), std::vector<std::string>{});
  EXPECT_EQ(OutsideCount(), before);
  EXPECT_EQ(m_folder.Read("outside/secret.txt"), "secret");
  EXPECT_FALSE(IsSaved("stolen.txt"));
}

TEST_F(FileSystemTest, FileNameParts) {
  struct PartCase {
    const char* builtin;
    const char* name;
    const char* expected;
  };
  Save("saved.txt", "");
  // Kept in a named string because the table stores its c_str(), which must stay valid until the
  // loop is done.
  const std::string save_area = m_folder.Path("save") + "/";
  // filename_path keeps the final separator and filename_dir drops it. A bare name gives the save
  // area's path only if the file exists there. filename_ext cuts at the last dot without regard to
  // slashes, so "dir.d/file" gives ".d/file".
  const PartCase cases[] = {
      {"filename_name", "C:\\games/save.txt", "save.txt"},
      {"filename_name", "plain", "plain"},
      {"filename_path", "a\\b\\c.txt", "a\\b\\"},
      {"filename_path", "missing.txt", ""},
      {"filename_path", "saved.txt", save_area.c_str()},
      {"filename_dir", "a/b/c.txt", "a/b"},
      {"filename_dir", "/c.txt", ""},
      {"filename_drive", "C:\\x", "C:"},
      {"filename_drive", "/x", ""},
      {"filename_ext", "dir.d/file", ".d/file"},
      {"filename_ext", "a.tar.gz", ".gz"},
      {"filename_ext", "none", ""},
  };
  for (const PartCase& each : cases)
    EXPECT_EQ(Text1(each.builtin, each.name), each.expected) << each.builtin << " " << each.name;
  EXPECT_EQ(Text1("filename_dir", "saved.txt"), m_folder.Path("save"));
  // Each row is name, new extension, result. The old extension goes with its dot and the new text
  // is put on as given, so "pic.png" with "txt" becomes "pictxt". A name that had no dot gets one,
  // unless the new text is empty or brings its own.
  const char* changes[][3] = {{"pic.png", ".txt", "pic.txt"},
                              {"pic.png", "txt", "pictxt"},
                              {"name", "txt", "name.txt"},
                              {"name", ".txt", "name.txt"},
                              {"name", "", "name"}};
  for (const auto& change : changes)
    EXPECT_EQ(Text(Call("filename_change_ext", {Str(change[0]), Str(change[1])})), change[2]) << change[0];
  // A number in place of the name raises an error that carries the built-in's own name.
  EXPECT_EQ(Raised([&] { Call("filename_dir", {Num(1)}); }), "null string passed to filename_dir");
  EXPECT_EQ(Raised([&] { Call("filename_path", {Num(1)}); }), "null string passed to filename_path");
}

}  // namespace
}  // namespace data
