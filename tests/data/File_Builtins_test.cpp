// Buffered files and the text and binary file built-ins over a bundle folder and a save area.
#include "runner/data/File_Builtins.h"

#include <filesystem>
#include <string>

#include "runner/data/Buffer_Object.h"
#include "runner/data/Buffered_File.h"
#include "runner/data/File_Sandbox.h"
#include "runner/script/Script.h"
#include "tests/data/Ds_Fixture.h"
#include "tests/support/Temp_Folder.h"

namespace data {
namespace {

using script::RValue;

// Checks buffered files and the text and binary file built-ins against real folders on disk. The
// fixture makes a bundle and a save folder in a temporary place and sets them as the sandbox
// roots. Tests then plant input in the bundle, drive the built-ins through Call with the handle
// each open returns, and compare the bytes left in the save folder. Written content is checked
// after the close, since that is when it reaches the disk.
class FileTest : public testing_support::DsTest {
 protected:
  void SetUp() override {
    DsTest::SetUp();
    RegisterFileBuiltins();
    std::filesystem::create_directories(m_folder.Path("bundle"));
    std::filesystem::create_directories(m_folder.Path("save"));
    // Both roots are passed with a trailing slash. The pointers come from temporary strings, so
    // they are valid only until this statement ends.
    SetSandboxRoots((m_folder.Path("bundle") + "/").c_str(), (m_folder.Path("save") + "/").c_str());
  }
  // Undoes SetUp in reverse: binary handles a test left open, for example after a failed ASSERT,
  // are closed while the roots are still set, and the base fixture goes last.
  void TearDown() override {
    CloseAllBinaryFiles();
    SetSandboxRoots(nullptr, nullptr);
    DsTest::TearDown();
  }

  // This helper and the two below reach the disk directly instead of through the built-ins, so a
  // wrong path mapping shows up as a mismatch.
  std::string Bundle(const std::string& p_name, const std::string& p_text) {
    return m_folder.Write("bundle/" + p_name, p_text);
  }
  std::string Saved(const std::string& p_name) { return m_folder.Read("save/" + p_name); }
  bool IsSaved(const std::string& p_name) { return std::filesystem::exists(m_folder.Path("save/" + p_name)); }
  // Fits the built-ins that take just a name; file_bin_open also needs a mode, so the binary tests
  // call it themselves. A failed open comes back as -1.
  double Open(const char* p_builtin, const char* p_name) { return Real(Call(p_builtin, {Str(p_name)})); }

  ::testing_support::TempFolder m_folder;
};

TEST_F(FileTest, BufferedFile_ModesLineEndsAndNumbers) {
  EXPECT_EQ(BufferedFileOpen("missing.txt", "r"), nullptr);
  Bundle("bom.txt", "\xEF\xBB\xBFhi");
  auto text = BufferedFileOpen("bom.txt", "rt");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(BufferedFileGetByte(*text), 'h');  // the mark is skipped in text mode
  auto binary = BufferedFileOpen("bom.txt", "rb");
  EXPECT_EQ(BufferedFileGetByte(*binary), 0xEF);
  EXPECT_FALSE(BufferedFileClose(std::move(binary)));  // read only: nothing written

  auto written = BufferedFileOpen("out.txt", "w");
  // The count is of bytes written, not characters given: the lone \n grows to \r\n, so 3
  // characters become 4 bytes. The next call's \r\n is already complete and stays as it is, which
  // brings the position to 8.
  EXPECT_EQ(BufferedFileWriteText(*written, "a\nb"), 4);
  EXPECT_EQ(BufferedFileWriteText(*written, "c\r\nd"), 4);
  EXPECT_EQ(BufferedFileWriteText(*written, ""), 0);
  EXPECT_EQ(BufferedFileSeek(*written, 0, 3), 8) << "an unknown origin does not move";
  EXPECT_TRUE(BufferedFileClose(std::move(written)));
  EXPECT_EQ(Saved("out.txt"), "a\r\nbc\r\nd");

  Bundle("numbers.txt", "  12.5x");
  auto numbers = BufferedFileOpen("numbers.txt", "r");
  double number = 0;
  // The two leading spaces are skipped and not counted, so the result is 4 for "12.5", and reading
  // stops in front of the x.
  EXPECT_EQ(BufferedFileReadNumber(*numbers, &number), 4);
  EXPECT_EQ(number, 12.5);
  EXPECT_EQ(BufferedFileGetByte(*numbers), 'x');
  // The file has 7 bytes, all consumed once x is read. This read past the end yields 0xFF and
  // still moves the position from 7 to 8.
  EXPECT_EQ(BufferedFileGetByte(*numbers), 0xFF);
  EXPECT_EQ(BufferedFileTell(*numbers), 8) << "past the end the position still moves";
  EXPECT_TRUE(BufferedFileAtEnd(*numbers));
}

TEST_F(FileTest, TextFiles_ReadLinesAndWriteInTheSaveArea) {
  Bundle("level.txt", "first line\r\n3.5 7\nlast");
  double handle = Open("file_text_open_read", "level.txt");
  ASSERT_GE(handle, 1);
  EXPECT_EQ(Text(Call("file_text_read_string", {Num(handle)})), "first line");
  EXPECT_EQ(Text(Call("file_text_read_string", {Num(handle)})), "") << "the line end stays unread";
  EXPECT_EQ(Real(Call("file_text_eoln", {Num(handle)})), 1);
  EXPECT_EQ(Text(Call("file_text_readln", {Num(handle)})), "\r\n");
  EXPECT_EQ(Real(Call("file_text_read_real", {Num(handle)})), 3.5);
  EXPECT_EQ(Real(Call("file_text_read_real", {Num(handle)})), 7);
  // Reading 7 stopped before the \n, so this call consumes the rest of that line; without it the
  // next readln would return the line end instead of "last".
  Call("file_text_readln", {Num(handle)});
  EXPECT_EQ(Text(Call("file_text_readln", {Num(handle)})), "last");
  EXPECT_EQ(Text(Call("file_text_readln", {Num(handle)})), "");
  EXPECT_EQ(Real(Call("file_text_eof", {Num(handle)})), 1);
  EXPECT_EQ(Real(Call("file_text_close", {Num(handle)})), 0) << "a read file is not written";

  double out = Open("file_text_open_write", "notes/out.txt");
  Call("file_text_write_string", {Num(out), Str("one\ntwo")});
  Call("file_text_writeln", {Num(out)});
  Call("file_text_write_real", {Num(out), Num(3.14159265)});
  EXPECT_FALSE(IsSaved("notes/out.txt")) << "nothing reaches the disk before the close";
  EXPECT_EQ(Real(Call("file_text_close", {Num(out)})), 1);
  // The \n inside the string and the one from writeln both end up as \r\n. The real keeps six
  // significant digits and is followed by a space. The notes folder did not exist before and is
  // made along the way.
  EXPECT_EQ(Saved("notes/out.txt"), "one\r\ntwo\r\n3.14159 ");

  // Appending to a file only the game's folder has copies it into the save area first.
  Bundle("log.txt", "old\r\n");
  double appended = Open("file_text_open_append", "log.txt");
  Call("file_text_write_string", {Num(appended), Str("new")});
  Call("file_text_close", {Num(appended)});
  EXPECT_EQ(Saved("log.txt"), "old\r\nnew");
  EXPECT_EQ(m_folder.Read("bundle/log.txt"), "old\r\n");
  // With copies in both places, reading takes the save area's.
  double both = Open("file_text_open_read", "log.txt");
  EXPECT_EQ(Text(Call("file_text_readln", {Num(both)})), "old\r\n");
  EXPECT_EQ(Text(Call("file_text_readln", {Num(both)})), "new");
  Call("file_text_close", {Num(both)});

  double from_text = Real(Call("file_text_open_from_string", {Str("a b")}));
  EXPECT_EQ(Text(Call("file_text_read_string", {Num(from_text)})), "a b");
  Call("file_text_close", {Num(from_text)});
}

TEST_F(FileTest, TextFiles_ErrorsAndTheHandleLimit) {
  EXPECT_EQ(Open("file_text_open_read", "absent.txt"), -1);
  // A number in place of the string gives -1, the same result as a missing file.
  EXPECT_EQ(Real(Call("file_text_open_from_string", {Num(3)})), -1);
  double written = Open("file_text_open_write", "w.txt");
  EXPECT_NE(LastError([&] {
              Call("file_text_read_string", {Num(written)});
            }).find("File is not opened for reading."),
            std::string::npos);
  EXPECT_NE(LastError([&] { Call("file_text_writeln", {Num(30)}); }).find("File not opened for writing."),
            std::string::npos);
  EXPECT_NE(LastError([&] {
              Call("file_text_close", {Num(32)});
            }).find("Trying to close text file that has not been opened."),
            std::string::npos);
  // The file opened above holds handle 1, so these opens must hand out 2 to 31 in order. That
  // fills the table, and the next open raises the error.
  for (int i = 2; i <= 31; ++i) EXPECT_EQ(Open("file_text_open_write", "w.txt"), i);
  EXPECT_NE(LastError([&] {
              Open("file_text_open_write", "w.txt");
            }).find("Cannot open another file (maximum exceeded)."),
            std::string::npos);
  // TearDown closes binary files by name but not text files, so the test gives back all 31 text
  // handles itself.
  for (int i = 1; i <= 31; ++i) Call("file_text_close", {Num(i)});
}

TEST_F(FileTest, BinaryFiles_ModesPositionsAndEnd) {
  EXPECT_EQ(Real(Call("file_bin_open", {Str("absent.bin"), Num(0)})), -1);
  double out = Real(Call("file_bin_open", {Str("data.bin"), Num(1)}));
  ASSERT_GE(out, 1);
  // Only the low byte of a value is stored: 0x1FF is saved as 0xFF.
  for (int byte : {1, 2, 0x1FF}) Call("file_bin_write_byte", {Num(out), Num(byte)});
  EXPECT_EQ(Real(Call("file_bin_size", {Num(out)})), 3);
  EXPECT_NE(LastError([&] { Call("file_bin_read_byte", {Num(out)}); }).find("Error reading byte."),
            std::string::npos);
  EXPECT_EQ(Real(Call("file_bin_close", {Num(out)})), 1);
  EXPECT_EQ(Saved("data.bin"), std::string("\x01\x02\xFF", 3));

  double both = Real(Call("file_bin_open", {Str("data.bin"), Num(2)}));
  EXPECT_EQ(Real(Call("file_bin_position", {Num(both)})), 0);
  Call("file_bin_seek", {Num(both), Num(1)});
  EXPECT_EQ(Real(Call("file_bin_read_byte", {Num(both)})), 2);
  // Reads and writes share one position. The seek to 1 and the read of 2 leave it at 2, so 9
  // replaces the 0xFF there, and the read that follows is at the end and fails.
  Call("file_bin_write_byte", {Num(both), Num(9)});
  EXPECT_NE(LastError([&] { Call("file_bin_read_byte", {Num(both)}); }).find("Error reading byte."),
            std::string::npos);
  Call("file_bin_close", {Num(both)});
  EXPECT_EQ(Saved("data.bin"), std::string("\x01\x02\x09", 3));

  double reader = Real(Call("file_bin_open", {Str("data.bin"), Num(0)}));
  Call("file_bin_write_byte", {Num(reader), Num(7)});  // read only: nothing happens
  // Rewrite empties the file and makes a handle opened for reading writable, so the ignored 7
  // leaves no trace and the 5 becomes the whole file.
  Call("file_bin_rewrite", {Num(reader)});
  Call("file_bin_write_byte", {Num(reader), Num(5)});
  EXPECT_EQ(Real(Call("file_bin_close", {Num(reader)})), 1);
  EXPECT_EQ(Saved("data.bin"), "\x05");
  EXPECT_NE(LastError([&] { Call("file_bin_close", {Num(reader)}); }).find("Trying to close unopened file."),
            std::string::npos);
  EXPECT_NE(LastError([&] { Call("file_bin_size", {Num(0)}); }).find("File is not opened."),
            std::string::npos);
}

// The runner may start in a folder above the game's: a game file written through a binary handle
// must still land where the next open of the same name looks, and the game's copy stays as it was.
TEST_F(FileTest, BinaryFiles_AGameFileWrittenIsReadBackFromTheSaveAreaWhereverTheRunnerStarts) {
  struct Case {
    const char* what;
    double mode;
    bool rewrite;
    std::string expected;
  };
  // Mode 1 starts from an empty file, so the seek to its size goes to 0 and "xy" is all there is.
  // Mode 2 keeps "abc", so the seek goes to 3 and gives "abcxy". Mode 0 followed by a rewrite is
  // empty again.
  const Case cases[] = {
      {"write", 1, false, "xy"},
      {"read and write", 2, false, "abcxy"},
      {"rewritten after reading", 0, true, "xy"},
  };
  // The runner's start: above both the game folder and the save area, the game folder known.
  struct StartFolder {
    // Initialised before the constructor body runs, so it holds the folder from before the change.
    std::filesystem::path previous = std::filesystem::current_path();
    explicit StartFolder(const std::string& p_folder) { std::filesystem::current_path(p_folder); }
    // Runs however the test body ends, including an early return from ASSERT_GE, so later tests do
    // not inherit this current folder.
    ~StartFolder() {
      SetSandboxWorkingDirectory(nullptr);
      std::filesystem::current_path(previous);
    }
  } start(m_folder.Root());
  SetSandboxWorkingDirectory((m_folder.Path("bundle") + "/").c_str());
  for (const Case& c : cases) {
    // Each case needs a clean save area: a copy left by the case before would be opened in
    // preference to the bundle's "abc".
    std::filesystem::remove_all(m_folder.Path("save"));
    std::filesystem::create_directories(m_folder.Path("save"));
    std::filesystem::create_directories(m_folder.Path("bundle/sub"));
    Bundle("sub/data.bin", "abc");
    double handle = Real(Call("file_bin_open", {Str("sub/data.bin"), Num(c.mode)}));
    ASSERT_GE(handle, 1) << c.what;
    if (c.rewrite) Call("file_bin_rewrite", {Num(handle)});
    Call("file_bin_seek", {Num(handle), Num(Real(Call("file_bin_size", {Num(handle)})))});
    for (int byte : {'x', 'y'}) Call("file_bin_write_byte", {Num(handle), Num(byte)});
    EXPECT_EQ(Real(Call("file_bin_close", {Num(handle)})), 1) << c.what;
    // Checking for the file first makes a write that landed elsewhere fail with a readable text.
    EXPECT_EQ(IsSaved("sub/data.bin") ? Saved("sub/data.bin") : "<not in the save area>", c.expected)
        << c.what;
    // Opens the same name afresh. If the lookup still found the bundle's copy, this would read
    // "abc" instead of the expected bytes.
    double reader = Real(Call("file_bin_open", {Str("sub/data.bin"), Num(0)}));
    std::string read;
    for (int i = 0, size = int(Real(Call("file_bin_size", {Num(reader)}))); i < size; ++i)
      read += char(Real(Call("file_bin_read_byte", {Num(reader)})));
    Call("file_bin_close", {Num(reader)});
    EXPECT_EQ(read, c.expected) << c.what;
    EXPECT_EQ(m_folder.Read("bundle/sub/data.bin"), "abc") << c.what;
  }
}
}  // namespace
}  // namespace data
