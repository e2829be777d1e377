// The ini built-ins: one open ini, read and changed in memory, written whole into the save area.
#include <filesystem>
#include <string>

#include "runner/data/Ini_File.h"
#include "tests/data/File_Area_Fixture.h"

namespace data {
namespace {

// The open ini is state kept between calls, so the order of the calls in a test matters: open,
// read or change, then close. Each test starts with none open.
class IniBuiltinsTest : public testing_support::FileAreaTest {
 protected:
  // The default "none" shows that a key was not found, which an empty result would leave unclear.
  std::string ReadString(const char* p_section, const char* p_key, const char* p_default = "none") {
    return Text(Call("ini_read_string", {Str(p_section), Str(p_key), Str(p_default)}));
  }
  void WriteString(const char* p_section, const char* p_key, const char* p_value) {
    Call("ini_write_string", {Str(p_section), Str(p_key), Str(p_value)});
  }
};

TEST_F(IniBuiltinsTest, ReadsSectionsCommentsMissingKeysAndDefaults) {
  struct ReadCase {
    const char* section;
    const char* key;
    const char* expected;
  };
  // Holds a byte order mark, a key before any section, comments, a quoted value with outer spaces,
  // a second [main] and a last line without an end. The mark is a literal of its own because a hex
  // escape would otherwise swallow the "e" of "early".
  Bundle("game.ini",
         "\xEF\xBB\xBF"
         "early=ignored\r\n[main]\r\nname = Tessa  ; a comment\r\n# whole line\r\n"
         "quoted=\"  spaced  \"\r\nempty=\r\nMain=case\r\n[main]\r\nrepeat=lost\r\n[last]\r\nend=");
  Call("ini_open", {Str("game.ini")});
  // Section and key names are case-sensitive, and a repeated section adds nothing to the first.
  // "empty=" with a line end after it counts as no key at all, while "end=" at the very end of the
  // text is a key with an empty value.
  const ReadCase reads[] = {
      {"main", "name", "Tessa"},   {"main", "quoted", "  spaced  "},
      {"main", "empty", "none"},   {"main", "Main", "case"},
      {"Main", "name", "none"},    {"main", "repeat", "none"},
      {"main", "early", "none"},   {"last", "end", ""},
      {"missing", "name", "none"},
  };
  for (const ReadCase& read : reads) EXPECT_EQ(ReadString(read.section, read.key), read.expected) << read.key;
  EXPECT_EQ(Text(Call("ini_read_string", {Str("main"), Str("missing"), Num(2.5)})), "2.50")
      << "the default's text";
  EXPECT_EQ(Real(Call("ini_key_exists", {Str("main"), Str("quoted")})), 1);
  EXPECT_EQ(Real(Call("ini_key_exists", {Str("main"), Str("empty")})), 0);
  EXPECT_EQ(Real(Call("ini_section_exists", {Str("last")})), 1);
  EXPECT_EQ(Real(Call("ini_section_exists", {Str("LAST")})), 0);
  // Closing returns the ini as it would be written: values quoted, lines ended with CR LF, and
  // comments, the early key and the second [main] gone.
  EXPECT_EQ(Text(Call("ini_close")),
            "[main]\r\nname=\"Tessa\"\r\nquoted=\"  spaced  \"\r\nMain=\"case\"\r\n"
            "[last]\r\nend=\"\"\r\n");
  EXPECT_FALSE(IsSaved("game.ini")) << "an unchanged ini is not written";
}

TEST_F(IniBuiltinsTest, NumbersAreWrittenWithSixDecimalsAndReadWithAtof) {
  Call("ini_open_from_string", {Str("[n]\nmixed=12abc\nword=abc\n")});
  // Like atof, the reading takes the leading number, so "12abc" gives 12. "abc" gives 0 and not
  // the default 7, which is only for a missing key.
  EXPECT_EQ(Real(Call("ini_read_real", {Str("n"), Str("mixed"), Num(7)})), 12);
  EXPECT_EQ(Real(Call("ini_read_real", {Str("n"), Str("word"), Num(7)})), 0);
  EXPECT_EQ(Real(Call("ini_read_real", {Str("n"), Str("missing"), Num(7)})), 7);
  Call("ini_write_real", {Str("n"), Str("half"), Num(0.5)});
  EXPECT_EQ(ReadString("n", "half"), "0.500000");
  EXPECT_EQ(Text(Call("ini_close")), "[n]\r\nmixed=\"12abc\"\r\nword=\"abc\"\r\nhalf=\"0.500000\"\r\n");
  EXPECT_EQ(Text(Call("ini_close")), "") << "nothing open";
}

TEST_F(IniBuiltinsTest, ChangesAreSavedOnCloseInFirstAppearanceOrder) {
  Call("ini_open", {Str("settings.ini")});
  WriteString("b", "one", "1  ");
  WriteString("a", "two", "2");
  WriteString("b", "three", "3");
  Call("ini_key_delete", {Str("b"), Str("one")});
  // A deleted key loses its place: written again, "one" comes after "three". Section b still comes
  // before a, because it appeared first.
  WriteString("b", "one", "again");
  EXPECT_FALSE(IsSaved("settings.ini")) << "changes stay in memory until the close";
  Call("ini_close");
  EXPECT_EQ(Saved("settings.ini"), "[b]\r\nthree=\"3\"\r\none=\"again\"\r\n[a]\r\ntwo=\"2\"\r\n");

  Call("ini_open", {Str("settings.ini")});
  Call("ini_section_delete", {Str("b")});
  // The deletion shows in reads at once, before anything has been written.
  EXPECT_EQ(ReadString("b", "three"), "none");
  Call("ini_open", {Str("settings.ini")});  // a new open saves the old one
  EXPECT_EQ(Saved("settings.ini"), "[a]\r\ntwo=\"2\"\r\n");
  Call("ini_close");
}

TEST_F(IniBuiltinsTest, FlushCommandWritesAtOnceAndTextInisAreNeverWritten) {
  Call("ini_open", {Str("flush.ini")});
  WriteString("s", "k", "v");
  // This section and key are a command, not data: the write saves the file immediately and leaves
  // no such section behind.
  WriteString("SYSTEM_COMMAND", "INI_FILE_FLUSH", "NOW");
  EXPECT_EQ(Saved("flush.ini"), "[s]\r\nk=\"v\"\r\n");
  EXPECT_EQ(Real(Call("ini_section_exists", {Str("SYSTEM_COMMAND")})), 0);
  EXPECT_EQ(ReadString("s", "k"), "v") << "the ini stays open";
  Call("ini_close");

  // An ini opened from text has no file name, so its changes can only be had from the text that
  // ini_close returns.
  Call("ini_open_from_string", {Str("[s]\nk=1\n")});
  WriteString("s", "k", "2");
  EXPECT_EQ(Text(Call("ini_close")), "[s]\r\nk=\"2\"\r\n");
}

TEST_F(IniBuiltinsTest, WithoutAnOpenIniEachKindOfCallRaisesItsError) {
  const std::pair<const char*, const char*> calls[] = {
      {"ini_read_string", "Trying to read from undefined INI file"},
      {"ini_key_exists", "Trying to read from undefined INI file"},
      {"ini_write_string", "Trying to write to undefined INI file"},
      {"ini_key_delete", "Trying to change undefined INI file"},
      {"ini_section_delete", "Trying to change undefined INI file"},
  };
  // All five get the same three arguments, including those that need only one or two; the missing
  // ini is what they must report.
  for (const auto& [name, error] : calls)
    EXPECT_EQ(Raised([&] { Call(name, {Str("s"), Str("k"), Str("v")}); }), error) << name;
  // Unlike the calls above, this one is checked for its value: the default has to come back even
  // with no ini open.
  EXPECT_EQ(Real(Call("ini_read_real", {Str("s"), Str("k"), Num(4)})), 4) << "the default all the same";
}

TEST_F(IniBuiltinsTest, NamesOutsideTheSaveAreaAreNeverWritten) {
  // One name climbs out with "..", the other is absolute. Opening and writing go through as usual;
  // it is the save at the close that must put nothing there.
  for (const char* name : {"../outside/escape.ini", "/etc/escape.ini"}) {
    Call("ini_open", {Str(name)});
    WriteString("s", "k", "v");
    Call("ini_close");
  }
  EXPECT_EQ(OutsideCount(), 0u);
  EXPECT_FALSE(std::filesystem::exists("/etc/escape.ini"));
}

}  // namespace
}  // namespace data
