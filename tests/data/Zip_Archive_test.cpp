// Archives unpacked into the save area, and a corpus of hostile ones: names that climb out,
// links, sizes claimed beyond the limits or beyond the bytes held, and truncated archives. Each
// is refused with nothing written outside the target folder and no partial file left.
#include "runner/data/Zip_Archive.h"

#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "runner/data/Async_Event.h"
#include "runner/data/Buffer_Manager.h"
#include "runner/data/Ds_Containers.h"
#include "runner/data/Ds_Table.h"
#include "tests/data/File_Area_Fixture.h"

namespace data {
namespace {

// One member for MakeArchive to write. The flags come last and default to false, so a plain file
// is {"a.txt", "alpha"}, a link adds true, and a stored entry adds false, true.
struct Entry {
  std::string name;
  std::string bytes;
  // For a link, bytes holds the path it points to, since a zip archive keeps a symbolic link's
  // target as the entry's data.
  bool is_link = false;
  bool is_stored = false;
};

// A zip archive of the entries, built in memory by libzip.
std::string MakeArchive(const std::vector<Entry>& p_entries) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
  // The empty buffer is no valid archive yet, so ZIP_TRUNCATE tells libzip to start afresh instead
  // of parsing it.
  zip_t* archive = zip_open_from_source(target, ZIP_TRUNCATE, &error);
  EXPECT_NE(archive, nullptr);
  // Closing the archive gives up its hold on the target. This extra reference keeps the buffer
  // alive so that the finished bytes can be read back, and zip_source_free below releases it.
  zip_source_keep(target);
  for (const Entry& entry : p_entries) {
    // libzip neither copies nor frees these bytes (the last argument is 0) and reads them during
    // zip_close, so p_entries must stay unchanged until then.
    zip_source_t* source = zip_source_buffer(archive, entry.bytes.data(), entry.bytes.size(), 0);
    zip_int64_t index = zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_RAW);
    EXPECT_GE(index, 0) << entry.name;
    if (entry.is_stored) zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_STORE, 0);
    // The upper 16 bits of the external attributes hold the Unix mode. Without S_IFLNK there, the
    // entry would read as an ordinary file with a path for its text.
    if (entry.is_link)
      zip_file_set_external_attributes(archive, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX,
                                       (S_IFLNK | 0777) << 16);
  }
  // Entries are compressed and headers written only here, so the size has to be asked for after
  // the close.
  EXPECT_EQ(zip_close(archive), 0);
  zip_stat_t stat;
  zip_source_stat(target, &stat);
  std::string bytes(stat.size, '\0');
  zip_source_open(target);
  zip_source_read(target, bytes.data(), stat.size);
  zip_source_close(target);
  zip_source_free(target);
  zip_error_fini(&error);
  return bytes;
}

// Sets the uncompressed size of every local and central header of a one-entry archive.
std::string ClaimSize(std::string p_archive, uint32_t p_size) {
  // The uncompressed size lies 22 bytes into a local header and 24 bytes into a central one. The
  // compressed size and checksum stay as they were, which is what makes the claim disagree with
  // the data. The search goes by signature alone, so the entry's own bytes must not contain one.
  const std::pair<const char*, size_t> fields[] = {{"PK\x03\x04", 22}, {"PK\x01\x02", 24}};
  for (const auto& [signature, offset] : fields)
    for (size_t at = p_archive.find(signature); at != std::string::npos;
         at = p_archive.find(signature, at + 4))
      std::memcpy(p_archive.data() + at + offset, &p_size, sizeof p_size);
  return p_archive;
}

class ZipTest : public testing_support::FileAreaTest {
 protected:
  // Goes through the script function, so the tests cover how the archive and folder names are
  // resolved as well as the unpacking. The result is a count of entries, or 0 when nothing could
  // be opened.
  double Unzip(const char* p_archive, const char* p_folder) {
    return Real(Call("zip_unzip", {Str(p_archive), Str(p_folder)}));
  }
  // The regular files under the save area's folder, by relative name.
  std::vector<std::string> FilesIn(const std::string& p_folder) {
    std::vector<std::string> names;
    const std::string root = m_folder.Path("save/" + p_folder);
    // A folder that was never created gives the same empty list as one with no files, so a refused
    // archive may leave either.
    if (!std::filesystem::exists(root)) return names;
    // Symbolic links are listed too, even dangling ones, so a link that was unpacked by mistake
    // would show up in the comparison.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
      if (entry.is_regular_file() || entry.is_symlink())
        names.push_back(std::filesystem::relative(entry.path(), root).string());
    // Directory iteration has no fixed order; sorting lets tests compare against a literal list.
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(ZipTest, UnpacksEveryEntryIntoTheTargetFolder) {
  Save("pack.zip", MakeArchive({{"a.txt", "alpha"},
                                {"sub/b.txt", std::string(10000, 'b')},
                                {"dir/", ""},
                                {"empty.txt", ""},
                                {"win\\style.txt", "w"}}));
  // The count is of entries, not of files on disk: five are counted while three files appear,
  // because dir/ and the zero-byte empty.txt leave no file. The backslash in win\style.txt acts as
  // a folder separator.
  EXPECT_EQ(Unzip("pack.zip", "out"), 5);
  EXPECT_EQ(FilesIn("out"), (std::vector<std::string>{"a.txt", "sub/b.txt", "win/style.txt"}));
  EXPECT_EQ(Saved("out/sub/b.txt"), std::string(10000, 'b'));
  Bundle("own.zip", MakeArchive({{"c.txt", "gamma"}}));
  EXPECT_EQ(Unzip("own.zip", "from_game"), 1);
  EXPECT_EQ(Saved("from_game/c.txt"), "gamma");
  // An absent archive and a file that is no archive both give 0 instead of raising a script error.
  EXPECT_EQ(Unzip("missing.zip", "out"), 0);
  Save("not.zip", "this is no archive");
  EXPECT_EQ(Unzip("not.zip", "out"), 0);
}

TEST_F(ZipTest, HostileNamesAndLinksAreSkippedTheRestUnpacked) {
  // The names cover parent steps at the start and in the middle, rooted paths, drive letters with
  // and without a slash, and the same tricks spelled with backslashes or a mix of both separators.
  const char* hostile[] = {"../escape.txt",      "../../outside/escape.txt",
                           "a/../../escape.txt", "/tmp/escape.txt",
                           "\\escape.txt",       "C:/escape.txt",
                           "C:escape.txt",       "a\\..\\..\\x.txt",
                           "a/..\\../x.txt"};
  std::vector<Entry> entries;
  for (const char* name : hostile) entries.push_back({name, "evil"});
  // Seen from save/target, this link would lead to the folder beside the save area.
  entries.push_back({"link", "../../outside/secret.txt", true});
  entries.push_back({"good.txt", "fine"});
  Save("hostile.zip", MakeArchive(entries));
  const size_t before = OutsideCount();
  // Skipped entries are counted as well: nine names, the link and good.txt make 11, though one
  // file is written. The return value therefore does not tell whether everything was unpacked.
  EXPECT_EQ(Unzip("hostile.zip", "target"), double(entries.size()));
  EXPECT_EQ(FilesIn("target"), std::vector<std::string>{"good.txt"});
  // The whole save area is listed because ../escape.txt would land in save/escape.txt, which is
  // outside the target but would not change OutsideCount.
  EXPECT_EQ(FilesIn(""), (std::vector<std::string>{"hostile.zip", "target/good.txt"}));
  EXPECT_EQ(OutsideCount(), before);
  for (const char* name : hostile) EXPECT_FALSE(IsSafeEntryName(name)) << name;
  // Two dots matter only as a whole path component; b..c and ..d are ordinary names and must stay
  // allowed.
  EXPECT_TRUE(IsSafeEntryName("a/b..c/..d"));
}

TEST_F(ZipTest, TargetsThroughLinksOrOutsideTheSandboxAreRefused) {
  const std::string outside = m_folder.Path("outside");
  // Two links lead outside: out_link is itself given as the target folder, while target/sub lies
  // below a proper target and is met only when the entry sub/x.txt is unpacked.
  ASSERT_EQ(symlink(outside.c_str(), m_folder.Path("save/out_link").c_str()), 0);
  std::filesystem::create_directories(m_folder.Path("save/target"));
  ASSERT_EQ(symlink(outside.c_str(), m_folder.Path("save/target/sub").c_str()), 0);
  Save("pack.zip", MakeArchive({{"sub/x.txt", "x"}, {"y.txt", "y"}}));
  const size_t before = OutsideCount();
  EXPECT_EQ(Unzip("pack.zip", "out_link"), 0);
  EXPECT_EQ(Unzip("pack.zip", outside.c_str()), 0);
  EXPECT_EQ(Unzip("pack.zip", ""), 0);
  EXPECT_EQ(Unzip("pack.zip", "target"), 2) << "the entry under the link is refused, the other written";
  EXPECT_EQ(Saved("target/y.txt"), "y");
  EXPECT_EQ(OutsideCount(), before);
}

TEST_F(ZipTest, SizesBeyondTheLimitsOrTheBytesHeldLeaveNoFile) {
  // Storing the ten bytes uncompressed makes the claims easy to compare: 14 is more than is held,
  // 6 is less. The fixed 30-byte local header and the 5-byte name take 35 bytes, so a cut at 40
  // cannot hold all the data. Dropping the last 10 bytes breaks the 22-byte record that ends the
  // archive.
  const std::string small = MakeArchive({{"a.txt", "0123456789", false, true}});
  struct SizeCase {
    const char* what;
    std::string archive;
  };
  const SizeCase cases[] = {
      {"an entry claiming a gigabyte", ClaimSize(small, 1u << 30)},
      {"an entry claiming more than it holds", ClaimSize(small, 14)},
      {"an entry claiming less than it holds", ClaimSize(small, 6)},
      {"cut in its central directory", small.substr(0, small.size() - 10)},
      {"cut in its data", small.substr(0, 40)},
  };
  for (const SizeCase& each : cases) {
    const std::vector<uint8_t> bytes(each.archive.begin(), each.archive.end());
    // Calls the unpacker directly, past the script function, so damaged bytes and chosen limits
    // can be handed to it.
    UnpackResult result = UnpackArchive(bytes, m_folder.Path("save/sizes"), each.what);
    EXPECT_EQ(result.written, 0) << each.what;
    EXPECT_EQ(FilesIn("sizes"), std::vector<std::string>{}) << each.what;
  }
  const std::string bomb =
      MakeArchive({{"zeros", std::string(200000, '\0')}, {"more", std::string(200000, '\0')}});
  // Proves that the archive itself is tiny, so the refusals below must come from the unpacked
  // sizes and the entry count.
  ASSERT_LT(bomb.size(), 2000u);
  const std::vector<uint8_t> bytes(bomb.begin(), bomb.end());
  // Each call tightens one limit and leaves the others at their defaults: 200000 bytes exceed
  // 100000 for one entry, 400000 together exceed 300000 although each entry fits, and two entries
  // exceed one. The archive is refused as a whole, so not even the first entry is written.
  EXPECT_FALSE(UnpackArchive(bytes, m_folder.Path("save/bomb"), "bomb", {.max_entry_bytes = 100000}).opened);
  EXPECT_FALSE(UnpackArchive(bytes, m_folder.Path("save/bomb"), "bomb", {.max_total_bytes = 300000}).opened);
  EXPECT_FALSE(UnpackArchive(bytes, m_folder.Path("save/bomb"), "bomb", {.max_entries = 1}).opened);
  EXPECT_EQ(FilesIn("bomb"), std::vector<std::string>{});
  // The same bytes unpack under the default limits, which shows that the limits caused the
  // refusals and not the archive.
  EXPECT_EQ(UnpackArchive(bytes, m_folder.Path("save/bomb"), "bomb").written, 2);
}

// The (id, status) of each save/load event the asynchronous phase runs.
std::vector<std::pair<double, double>> g_save_load_events;
// Handed to DispatchAsyncEvents as a callback, it reads the event's map while the event is
// running. The value -100 stands for a missing map or key and cannot be mistaken for the statuses
// 0 and -1. Results gather in a global, so a test must clear it before it dispatches.
void RecordSaveLoadEvent(int32_t p_subtype) {
  EXPECT_EQ(p_subtype, kAsyncSubtypeSaveLoad);
  double values[2] = {-100, -100};
  if (CDS_Map* map = FindDsMapByIndex(Ds().async_load_map)) {
    const char* keys[] = {"id", "status"};
    for (int i = 0; i < 2; ++i) {
      RValue name;
      script::RValueInitStringCopy(&name, keys[i]);
      if (DsMapEntry* entry = map->Find(name)) values[i] = entry->value.val;
      script::RValueFree(&name);
    }
  }
  g_save_load_events.emplace_back(values[0], values[1]);
}

TEST_F(ZipTest, AsynchronousUnzipReportsOneEventAndRefusesInsideAGroup) {
  RegisterBufferBuiltins();
  g_save_load_events.clear();
  Save("pack.zip", MakeArchive({{"a.txt", "alpha"}, {"../b.txt", "evil"}}));
  Save("good.zip", MakeArchive({{"a.txt", "alpha"}}));
  const double hostile = Real(Call("zip_unzip_async", {Str("pack.zip"), Str("later")}));
  const double good = Real(Call("zip_unzip_async", {Str("good.zip"), Str("fine")}));
  const double missing = Real(Call("zip_unzip_async", {Str("missing.zip"), Str("none")}));
  EXPECT_FALSE(IsSaved("later/a.txt")) << "nothing happens before the asynchronous phase";
  DispatchAsyncEvents(RecordSaveLoadEvent);
  std::sort(g_save_load_events.begin(), g_save_load_events.end());  // requests are served newest first
  // One refused entry makes the status -1 for the whole request, even though a.txt beside it is
  // still unpacked, as the next check shows. The sorted comparison also relies on ids growing in
  // the order of the requests.
  EXPECT_EQ(g_save_load_events,
            (std::vector<std::pair<double, double>>{{hostile, -1}, {good, 0}, {missing, -1}}));
  EXPECT_EQ(Saved("later/a.txt"), "alpha");
  EXPECT_FALSE(IsSaved("b.txt"));
  EXPECT_EQ(Saved("fine/a.txt"), "alpha");

  Call("buffer_async_group_begin", {Str("group")});
  EXPECT_EQ(
      Raised([&] {
        Call("zip_unzip_async", {Str("good.zip"), Str("fine")});
      }),
      "zip_unzip_async() not supported within buffer_async_group_begin()/buffer_async_group_end() block");
  // Group state and queued events outlive a single call, so both are cleared before the next test.
  ResetBufferAsyncGroups();
  DiscardAsyncEvents();
}

TEST_F(ZipTest, ScriptsBuildArchivesThatUnpackBackAndAMissingSourceWritesNone) {
  RegisterBufferBuiltins();
  g_save_load_events.clear();
  Save("save.json", "{\"coins\": 3}");
  Bundle("level.txt", "level one");
  const RValue& zip = Call("zip_create", {Num(12)});  // a bad level reverts to the default
  ASSERT_TRUE(script::IsKind(zip, script::ValueKind::Object));
  EXPECT_EQ(Real(Call("zip_add_file", {zip, Str("data/save.json"), Str("save.json")})), 0);
  Call("zip_add_file", {zip, Str("level.txt"), Str("level.txt")});
  const double id = Real(Call("zip_save", {zip, Str("backup/pack.zip")}));
  EXPECT_GE(id, 0);
  // From zip_save until its event has run, the object is locked: a second save and a new entry
  // both raise an error. The dispatch below unlocks it, which lets the same object be used again
  // further down.
  EXPECT_EQ(Raised([&] {
              Call("zip_save", {zip, Str("other.zip")});
            }),
            "zip_save() - can't trigger save as a save of the specified zip file is currently in progress");
  EXPECT_EQ(Raised([&] {
              Call("zip_add_file", {zip, Str("x"), Str("y")});
            }),
            "zip_add_file() - can't add new file as specified zip file is currently being saved");
  DispatchAsyncEvents(RecordSaveLoadEvent);
  EXPECT_EQ(g_save_load_events, (std::vector<std::pair<double, double>>{{id, 0}}));
  EXPECT_EQ(Unzip("backup/pack.zip", "restored"), 2);
  EXPECT_EQ(Saved("restored/data/save.json"), "{\"coins\": 3}");
  EXPECT_EQ(Saved("restored/level.txt"), "level one");

  g_save_load_events.clear();
  // The missing source comes to light in the event and not as a script error. The object still
  // holds the two good entries from before, yet one unreadable source fails the whole archive and
  // no broken.zip appears.
  Call("zip_add_file", {zip, Str("gone.txt"), Str("missing.txt")});
  const double failed = Real(Call("zip_save", {zip, Str("broken.zip")}));
  DispatchAsyncEvents(RecordSaveLoadEvent);
  EXPECT_EQ(g_save_load_events, (std::vector<std::pair<double, double>>{{failed, -1}}));
  EXPECT_FALSE(IsSaved("broken.zip"));

  const RValue& empty = Call("zip_create");
  // Since -1 means that no save was started, no event follows, and real ids are 0 or greater.
  EXPECT_EQ(Real(Call("zip_save", {empty, Str("empty.zip")})), -1) << "no entries: nothing started";
  EXPECT_EQ(Raised([&] {
              Call("zip_add_file", {Num(1), Str("x"), Str("y")});
            }),
            "zip_add_file() - first argument should be zip file object");
  DiscardAsyncEvents();
}

// Sources and archives go through the save-area sandbox: a source outside both roots is never
// read, and an archive aimed outside the save area is never written there. Every save ends in
// one event with its own id, and the whole-file writer leaves no temporary file behind.
TEST_F(ZipTest, SavesStayInsideTheSaveAreaAndEachEndsInItsOwnEvent) {
  RegisterBufferBuiltins();
  g_save_load_events.clear();
  m_folder.Write("outside/secret.txt", "secret");
  Save("note.txt", "note");
  // Counted after secret.txt was planted, so the later comparisons see only what the saves
  // themselves add.
  const size_t before = OutsideCount();
  struct SaveCase {
    const char* what;
    std::string source;
    std::string output;
  };
  // The first two cases test where a source may be read from, the third where the archive may be
  // written. Each has its own output name, so a stray file would point to its case.
  const SaveCase refused[] = {
      {"a source named by its absolute path outside", m_folder.Path("outside/secret.txt"), "a.zip"},
      {"a source climbing out of the game's folder", "../outside/secret.txt", "b.zip"},
      {"an archive aimed at a folder outside", "note.txt", m_folder.Path("outside/c.zip")},
  };
  for (const SaveCase& each : refused) {
    g_save_load_events.clear();
    const RValue& zip = Call("zip_create");
    Call("zip_add_file", {zip, Str("entry.txt"), Str(each.source.c_str())});
    // A refused path still yields an id here, and the refusal arrives as status -1 in the event
    // carrying that id.
    const double id = Real(Call("zip_save", {zip, Str(each.output.c_str())}));
    DispatchAsyncEvents(RecordSaveLoadEvent);
    EXPECT_EQ(g_save_load_events, (std::vector<std::pair<double, double>>{{id, -1}})) << each.what;
  }
  EXPECT_EQ(OutsideCount(), before);
  EXPECT_EQ(FilesIn(""), std::vector<std::string>{"note.txt"});

  g_save_load_events.clear();
  const RValue& zip = Call("zip_create", {Num(9)});
  Call("zip_add_file", {zip, Str("n.txt"), Str("note.txt")});
  const double first = Real(Call("zip_save", {zip, Str("../../climbing.zip")}));
  DispatchAsyncEvents(RecordSaveLoadEvent);
  // The object whose save was just refused is saved again under a good name, so a failure must
  // leave its entries intact and the object unlocked.
  const double second = Real(Call("zip_save", {zip, Str("again.zip")}));
  DispatchAsyncEvents(RecordSaveLoadEvent);
  EXPECT_NE(first, second);
  // No sorting is needed here, because each save is dispatched before the next one starts.
  EXPECT_EQ(g_save_load_events, (std::vector<std::pair<double, double>>{{first, -1}, {second, 0}}))
      << "a name climbing out of the save area is refused";
  EXPECT_EQ(OutsideCount(), before);
  EXPECT_FALSE(std::filesystem::exists(m_folder.Path("climbing.zip")));
  EXPECT_EQ(FilesIn(""), (std::vector<std::string>{"again.zip", "note.txt"}));
  EXPECT_EQ(Unzip("again.zip", "back"), 1);
  EXPECT_EQ(Saved("back/n.txt"), "note");

  Call("buffer_async_group_begin", {Str("group")});
  EXPECT_EQ(Raised([&] {
              Call("zip_save", {zip, Str("grouped.zip")});
            }),
            "zip_save() not supported within buffer_async_group_begin()/buffer_async_group_end() block");
  ResetBufferAsyncGroups();
  EXPECT_EQ(Raised([&] {
              Call("zip_save", {zip, Num(3)});
            }),
            "zip_save() - second argument should be output path");
  EXPECT_EQ(Raised([&] {
              Call("zip_add_file", {zip, Str("x"), Num(1)});
            }),
            "zip_add_file() - third argument should be path to source file");
  DiscardAsyncEvents();
}

}  // namespace
}  // namespace data
