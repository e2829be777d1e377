// Secure map files: saved with a header bound to this machine and game, loaded back only there.
#include "runner/data/Ds_Map_Secure.h"

#include <string>

#include "runner/data/Base64.h"
#include "runner/data/Buffer_Manager.h"
#include "runner/data/Data.h"
#include "runner/data/Ds_Table.h"
#include "runner/data/File_State.h"
#include "runner/data/Host_Paths.h"
#include "tests/data/File_Area_Fixture.h"

namespace data {
namespace {

// Saves maps through the ds_map_secure_* built-ins and loads them back after one thing has
// changed: the identity, the project name, the key, the file's bytes or place, or the buffer
// position. A refused load shows up as index -1. The outcome depends on settings shared by the
// whole process, so the fixture sets them before a test and puts them back after it, and a test
// that changes one must restore it before it expects a load to succeed.
class SecureMapTest : public testing_support::FileAreaTest {
 protected:
  void SetUp() override {
    FileAreaTest::SetUp();
    RegisterBufferBuiltins();
    SetDeviceIdentity("machine-one");
    SetProjectName("SecureGame");
    ResetSecureMapKey();
  }
  void TearDown() override {
    // These settings are made through free functions and outlive the fixture object; left as they
    // are, they would reach the next test in the process.
    SetDeviceIdentity(SecureMapKey::kNoDeviceId);
    SetProjectName(nullptr);
    ResetSecureMapKey();
    FreeAllBuffers();
    FileAreaTest::TearDown();
  }
  RValue NewMap() { return Call("ds_map_create"); }
  int32_t Load(const char* p_name) { return Index(Call("ds_map_secure_load", {Str(p_name)})); }
};

TEST_F(SecureMapTest, SavedMapsLoadBackOnTheSameMachineAndGameOnly) {
  RValue map = NewMap();
  Call("ds_map_add", {map, Str("coins"), Num(12)});
  EXPECT_EQ(Real(Call("ds_map_secure_save", {map, Str("progress.dat")})), 0);
  const std::string saved = Saved("progress.dat");
  ASSERT_GT(saved.size(), kSecureMapHeaderLength);
  EXPECT_EQ(saved.substr(0, kSecureMapHeaderLength).find_first_not_of("0123456789abcdef"), std::string::npos);
  char decoded[256] = {};
  size_t length = Base64Decode(saved.c_str() + kSecureMapHeaderLength, sizeof decoded, decoded, true);
  // Guards the next line, which indexes decoded[length - 1] and would read before the array if
  // nothing had been decoded.
  ASSERT_GT(length, 0u);
  EXPECT_EQ(decoded[length - 1], '\0') << "the body ends with the JSON text's NUL";

  int32_t loaded = Load("progress.dat");
  ASSERT_GE(loaded, 0);
  EXPECT_EQ(Real(Call("ds_map_find_value", {Num(loaded), Str("coins")})), 12);

  Call("ds_map_secure_save", {map, Str("progress.dat")});
  EXPECT_EQ(Saved("progress.dat").substr(0, 80), saved.substr(0, 80)) << "one header a machine";

  // Each setting is put back before the next one changes, so a -1 has a single cause. The last
  // load, with all of them restored, shows that the file itself stayed good throughout.
  SetDeviceIdentity("machine-two");
  EXPECT_EQ(Load("progress.dat"), -1) << "copied to another machine";
  SetDeviceIdentity("machine-one");
  SetProjectName("OtherGame");
  EXPECT_EQ(Load("progress.dat"), -1) << "read by another game";
  SetProjectName("SecureGame");
  SetSecureMapKey(1, 2);
  EXPECT_EQ(Load("progress.dat"), -1) << "another key setting";
  ResetSecureMapKey();
  EXPECT_GE(Load("progress.dat"), 0);
}

TEST_F(SecureMapTest, DamagedShortMissingAndOutsideFilesLoadAsNoMap) {
  RValue map = NewMap();
  Call("ds_map_secure_save", {map, Str("empty.dat")});
  // An empty map still gives a loadable file, so a size of 0 and the index -1 stay distinct
  // results.
  int32_t empty = Load("empty.dat");
  ASSERT_GE(empty, 0);
  EXPECT_EQ(Real(Call("ds_map_size", {Num(empty)})), 0);
  const std::string saved = Saved("empty.dat");
  // The first, an inner and the last digit of the 80-digit header.
  for (size_t at : {size_t(0), size_t(37), size_t(79)}) {
    std::string altered = saved;
    // The new character differs from the old one and is still a hex digit, so the load has to
    // notice the changed value, not a malformed header.
    altered[at] = altered[at] == 'a' ? 'b' : 'a';
    Save("altered.dat", altered);
    EXPECT_EQ(Load("altered.dat"), -1) << at;
  }
  // One character short of a full header.
  Save("short.dat", saved.substr(0, 79));
  // The header is intact here, so the refusal must come from the body.
  Save("not_json.dat", saved.substr(0, 80) + "bm90IGpzb24A");
  // The planted file is an exact copy of one that loads, which leaves its place outside the save
  // area as the reason for -1.
  m_folder.Write("outside/planted.dat", saved);
  for (const char* name :
       {"short.dat", "not_json.dat", "missing.dat", "../outside/planted.dat", "/etc/passwd"})
    EXPECT_EQ(Load(name), -1) << name;
  Call("ds_map_secure_save", {map, Str("/etc/escape.dat")});
  // The planted file accounts for the one; the save to an absolute path must add nothing.
  EXPECT_EQ(OutsideCount(), 1u);
}

TEST_F(SecureMapTest, BufferFormsWriteAndReadAtThePosition) {
  RValue map = NewMap();
  Call("ds_map_add", {map, Str("name"), Str("Tessa")});
  // Sixteen bytes cannot hold even the header, so the save depends on the buffer growing.
  const RValue& buffer = Call("buffer_create", {Num(16), Num(1), Num(1)});
  EXPECT_EQ(Real(Call("ds_map_secure_save_buffer", {map, buffer})), 0);
  EXPECT_GT(Real(Call("buffer_tell", {buffer})), 80);
  // The save leaves the position behind the written data, and the load starts from the current
  // position, so the buffer has to be rewound first.
  Call("buffer_seek", {buffer, Num(0), Num(0)});
  int32_t loaded = Index(Call("ds_map_secure_load_buffer", {buffer}));
  ASSERT_GE(loaded, 0);
  EXPECT_EQ(Text(Call("ds_map_find_value", {Num(loaded), Str("name")})), "Tessa");
  EXPECT_EQ(Index(Call("ds_map_secure_load_buffer", {buffer})), -1) << "nothing left to read";
}

// A header of another machine stops the load after the header: only its 80 bytes are read.
TEST_F(SecureMapTest, BufferLoadWithAnotherHeaderReadsOnlyTheHeader) {
  RValue map = NewMap();
  Call("ds_map_add", {map, Str("name"), Str("Tessa")});
  const RValue& buffer = Call("buffer_create", {Num(16), Num(1), Num(1)});
  Call("ds_map_secure_save_buffer", {map, buffer});
  const double saved = Real(Call("buffer_tell", {buffer}));
  SetDeviceIdentity("machine-two");
  // Starting at 8 gives 80 bytes that straddle header and body. The position must then end at 88,
  // which shows that the read is counted from the start position and not from the buffer's
  // beginning.
  for (double start : {0.0, 8.0}) {
    Call("buffer_seek", {buffer, Num(0), Num(start)});
    EXPECT_EQ(Index(Call("ds_map_secure_load_buffer", {buffer})), -1);
    EXPECT_EQ(Real(Call("buffer_tell", {buffer})), start + 80) << "from " << start;
  }
  // Checks the premise of the loop: with 88 bytes or fewer in the buffer, stopping at 88 could
  // simply mean that the data had run out.
  EXPECT_GT(saved, 88);
}

TEST(SecureMapHeader, DependsOnlyOnTheIdentityAndIsEightyHexDigits) {
  const DataSystem owner;  // holds the key the header is built with
  EXPECT_EQ(BuildSecureMapHeader("a"), BuildSecureMapHeader("a"));
  EXPECT_NE(BuildSecureMapHeader("a"), BuildSecureMapHeader("b"));
  EXPECT_EQ(BuildSecureMapHeader("").size(), kSecureMapHeaderLength);
  // An empty identity is treated as this text, so machines that report no identity share one
  // header.
  EXPECT_EQ(BuildSecureMapHeader(""), BuildSecureMapHeader("NOT SUPPORTED"));
}

}  // namespace
}  // namespace data
