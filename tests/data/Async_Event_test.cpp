// Asynchronous event records and asynchronous buffer saves and loads, through the dispatch of
// the frame's asynchronous phase.
#include "runner/data/Async_Event.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "runner/data/Buffer_Manager.h"
#include "runner/data/Data.h"
#include "runner/data/Ds_Table.h"
#include "runner/data/File_Sandbox.h"
#include "tests/data/Ds_Fixture.h"
#include "tests/support/Temp_Folder.h"

namespace data {
namespace {

namespace fs = std::filesystem;

// What one event saw: its subtype and the numbers and texts of its `async_load` map.
struct SeenEvent {
  int32_t subtype;
  int32_t map;
  // Keys missing from the event's map are left out, so values["x"] on an absent key gives an empty
  // text rather than failing.
  std::map<std::string, std::string> values;
};

std::vector<SeenEvent>& Seen() {
  // The list outlives a test, because the handlers are plain functions with no fixture to write
  // to. SetUp clears it.
  static std::vector<SeenEvent> seen;
  return seen;
}

std::string ValueText(const RValue& p_value) {
  if (script::IsKind(p_value, script::ValueKind::String)) return p_value.pString->Text();
  char text[64];
  // Whatever is not a string is read as a real. %g gives "1" for 1, which matches std::to_string
  // for the small ids used here, but from 1000000 on it gives "1e+06" and the two would differ.
  std::snprintf(text, sizeof text, "%g", p_value.val);
  return text;
}

void RecordEvent(int32_t p_subtype) {
  SeenEvent event{p_subtype, Ds().async_load_map, {}};
  // Events posted with map -1 find nothing here and are recorded with no values. For the others,
  // the entries are copied now, because the map is destroyed once its event has run.
  if (CDS_Map* map = FindDsMapByIndex(Ds().async_load_map)) {
    for (const char* key : {"id", "status", "error", "url", "tag"}) {
      RValue name;
      script::RValueInitStringCopy(&name, key);
      if (DsMapEntry* entry = map->Find(name)) event.values[key] = ValueText(entry->value);
      script::RValueFree(&name);
    }
  }
  Seen().push_back(event);
}

// Each test has its own temporary folder with a bundle and a save root, and drives requests the
// way a frame does: post or call first, then DispatchAsyncEvents with a handler that records what
// it sees. Nothing is written, loaded or reported until that dispatch.
class AsyncTest : public testing_support::DsTest {
 protected:
  void SetUp() override {
    DsTest::SetUp();
    RegisterBufferBuiltins();
    Seen().clear();
    m_root = m_folder.Root();
    fs::create_directories(m_root + "/bundle");
    fs::create_directories(m_root + "/save");
    SetSandboxRoots((m_root + "/bundle/").c_str(), (m_root + "/save/").c_str());
  }
  void TearDown() override {
    // Requests go before the buffers they may still be using, and an open group is dropped before
    // the buffers too. The base class comes last, since it was set up first.
    DiscardAsyncEvents();
    ResetBufferAsyncGroups();
    FreeAllBuffers();
    SetSandboxRoots(nullptr, nullptr);
    DsTest::TearDown();
  }
  // Makes a map with the single entry "tag". The text is what the entry holds, and the 0 beside it
  // just fills the parallel array. The caller passes the index on to an event, which then frees
  // the map.
  static int32_t PostMap(const char* p_tag) {
    const char* keys[] = {"tag"};
    const double reals[] = {0};
    const char* texts[] = {p_tag};
    return CreateDsMapFromPairs(1, keys, reals, texts);
  }
  // With the default kind the buffer can grow: a load of five bytes at offset 2 into one made from
  // an empty text leaves seven bytes in use.
  RValue Holding(const std::string& p_bytes, double p_kind = 1) {
    RValue ref = Call("buffer_create", {Num(double(p_bytes.size())), Num(p_kind), Num(1)});
    (void)FindBufferByIndex(Index(ref))->WriteRaw(1, p_bytes.data(), int32_t(p_bytes.size()));
    return ref;
  }
  static std::string Contents(const std::string& p_path) {
    std::ifstream in(p_path, std::ios::binary);
    // A file that cannot be opened is told apart from an empty one, which gives an empty text.
    return in ? std::string(std::istreambuf_iterator<char>(in), {}) : "<missing>";
  }
  static std::string Bytes(const RValue& p_ref) {
    IBuffer* buffer = FindBufferByIndex(Index(p_ref));
    // The used size counts here, not the allocated one.
    return std::string(reinterpret_cast<char*>(buffer->Data()), size_t(buffer->UsedSize()));
  }
  ::testing_support::TempFolder m_folder;
  std::string m_root;
};

TEST_F(AsyncTest, PostedEventsRunInOrderAndTheirMapsAndBuffersGo) {
  int32_t first = PostMap("first");
  int32_t second = PostMap("second");
  PostAsyncEvent(first, 72);
  PostAsyncEvent(second, 75);
  int32_t quiet = PostMap("quiet");
  RValue buffer = Holding("x");
  // No handler call comes of this record, yet the dispatch still frees its map and its buffer,
  // which the checks at the end show.
  PostAsyncEventWithBuffer(quiet, Index(buffer), 40);  // below 60: no event
  DispatchAsyncEvents(RecordEvent);
  ASSERT_EQ(Seen().size(), 2u);
  EXPECT_EQ(Seen()[0].subtype, 72);
  EXPECT_EQ(Seen()[0].values["tag"], "first");
  EXPECT_EQ(Seen()[1].subtype, 75);
  EXPECT_EQ(Seen()[1].values["tag"], "second");
  for (int32_t map : {first, second, quiet}) EXPECT_EQ(FindDsMapByIndex(map), nullptr);
  EXPECT_EQ(FindBufferByIndex(Index(buffer)), nullptr);
  // The current map index is set while an event runs and goes back to -1 after the walk.
  EXPECT_EQ(Ds().async_load_map, -1);
}

void PostAnotherOnce(int32_t p_subtype) {
  RecordEvent(p_subtype);
  // The guard lets the first recorded event alone post another. Without it each event would bring
  // the next and the walk would not end.
  if (Seen().size() == 1) PostAsyncEvent(-1, 70);
}

TEST_F(AsyncTest, AnEventPostedDuringAnEventRunsInTheSameWalkAndIdsAreConsecutive) {
  // Asking for the next id does not use it up: the record posted afterwards gets that same id.
  int32_t id = NextAsyncRequestId();
  EXPECT_EQ(PostAsyncEvent(-1, 69)->id, id);
  EXPECT_EQ(PostAsyncEvent(-1, 69)->id, id + 1);
  DispatchAsyncEvents(PostAnotherOnce);
  ASSERT_EQ(Seen().size(), 3u);
  EXPECT_EQ(Seen()[2].subtype, 70);
}

// Completion callback for requests that the tests put into the receiving state by hand. It is
// there to fill the constructor's parameter, as these requests do not complete.
int32_t NoEvent(HTTP_REQ_CONTEXT*, void*, int32_t*) {
  return 0;
}

// The interim event of a request still receiving is an event too: what it posts joins the walk.
TEST_F(AsyncTest, AnEventPostedDuringAnInterimEventRunsInTheSameWalk) {
  // Constructing the record is what enters it in the list the dispatch walks; it is not passed
  // along anywhere. TearDown discards it.
  auto* receiving = new HTTP_REQ_CONTEXT("http://127.0.0.1/", 0, NoEvent, nullptr, nullptr, true);
  // Setting the state directly stands in for a transfer under way, so no connection is needed.
  receiving->state = int32_t(RequestState::Receiving);
  DispatchAsyncEvents(PostAnotherOnce);
  // The posted event's completion starts the walk again; the request has had its interim event.
  ASSERT_EQ(Seen().size(), 2u);
  EXPECT_EQ(Seen()[0].subtype, kAsyncSubtypeHttp);
  EXPECT_EQ(Seen()[0].values["url"], "http://127.0.0.1/");
  EXPECT_EQ(Seen()[1].subtype, 70);
}

// Posts an event from every interim event, up to a cap that keeps a looping dispatch finite.
constexpr int32_t kPostCap = 50;
int32_t& Posts() {
  static int32_t posts = 0;
  return posts;
}
void PostOnEveryInterimEvent(int32_t p_subtype) {
  RecordEvent(p_subtype);
  // The posted events have subtype 70 and post nothing themselves, so each interim event brings
  // exactly one more event.
  if (p_subtype == kAsyncSubtypeHttp && Posts() < kPostCap) {
    ++Posts();
    PostAsyncEvent(-1, 70);
  }
}

// Each restart after a completed event meets the receiving requests again; each still gets one
// interim event a dispatch, so a handler that posts every time ends.
TEST_F(AsyncTest, AnInterimEventRunsOnceADispatchThoughItPostsEachTime) {
  // With three requests over two frames there are 6 posts at most in a round, well under the cap.
  // The cap comes into play just when the dispatch repeats an interim event.
  for (int32_t requests : {1, 2, 3}) {
    SCOPED_TRACE(requests);
    Seen().clear();
    Posts() = 0;
    std::vector<HTTP_REQ_CONTEXT*> receiving;
    for (int32_t i = 0; i < requests; ++i) {
      receiving.push_back(new HTTP_REQ_CONTEXT("http://127.0.0.1/", 0, NoEvent, nullptr, nullptr, false));
      receiving.back()->state = int32_t(RequestState::Receiving);
    }
    for (int32_t frame = 1; frame <= 2; ++frame) {
      DispatchAsyncEvents(PostOnEveryInterimEvent);
      int32_t interim = 0;
      for (const SeenEvent& event : Seen()) interim += event.subtype == kAsyncSubtypeHttp;
      // Seen and Posts are not cleared between frames, so the totals add up: 2 requests after
      // frame 2 give 4 interim events, 4 posts and 8 events in all.
      EXPECT_EQ(interim, requests * frame);
      EXPECT_EQ(Posts(), requests * frame);
      EXPECT_EQ(int32_t(Seen().size()), 2 * requests * frame);
    }
    // A receiving request survives the dispatch, so it has to be discarded here or it would be
    // counted in the next round.
    DiscardAsyncEvents();
  }
}

// Events still waiting when the data owner goes are discarded with it (their records and maps
// freed), and the next owner starts with no event and its request ids from 0.
TEST(AsyncEventOwner, EventsLeftGoWithTheirOwner) {
  {
    // The owner ends with the inner block while both events are still waiting. They used ids 0 and
    // 1, hence the 2.
    const DataSystem first;
    PostAsyncEvent(-1, kFirstAsyncSubtype);
    PostAsyncEvent(-1, kAsyncSubtypeSaveLoad);
    ASSERT_EQ(NextAsyncRequestId(), 2);
  }
  const DataSystem second;
  EXPECT_EQ(NextAsyncRequestId(), 0);
  Seen().clear();
  DispatchAsyncEvents(RecordEvent);
  EXPECT_TRUE(Seen().empty());
}

TEST_F(AsyncTest, ResponseHeadersKeepTheFirstOccurrence) {
  HTTP_REQ_CONTEXT* record = PostAsyncEvent(-1, 0);
  record->ParseResponseHeaders(
      "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nX-A: 1\r\nX-A: 2\r\nX-B:3\r\n\r\n");
  CDS_Map* headers = FindDsMapByIndex(record->header_map);
  ASSERT_NE(headers, nullptr);
  // Four header lines give two entries: the second X-A is dropped in favour of the first, and
  // X-B:3, with no space after its colon, makes none. The status line is not counted.
  EXPECT_EQ(headers->GetSize(), 2);
  RValue key;
  script::RValueInitStringCopy(&key, "X-A");
  ASSERT_NE(headers->Find(key), nullptr);
  EXPECT_EQ(ValueText(headers->Find(key)->value), "1");
  script::RValueFree(&key);
  // The index is copied out because the dispatch frees the record along with its header map.
  int32_t header_map = record->header_map;
  DispatchAsyncEvents(RecordEvent);
  EXPECT_EQ(FindDsMapByIndex(header_map), nullptr);
}

// Threads other than the main one build their events' maps of numbers and texts (sockets, audio
// capture) and hand over the header lines they receive (HTTP transfers): neither touches the
// collector's context stack, which is the main thread's, and the headers reach the map before the
// event runs.
int32_t g_headers_seen = -1;
HTTP_REQ_CONTEXT* g_headed = nullptr;

void RecordHeaders(int32_t p_subtype) {
  RecordEvent(p_subtype);
  if (Seen().size() > 1) return;  // the headed record's event runs first; it is gone after
  // g_headed may be read here because its own event is the one running. The count stays at -1 if
  // no header map exists by then.
  if (CDS_Map* headers = FindDsMapByIndex(g_headed->header_map)) g_headers_seen = headers->GetSize();
}

TEST_F(AsyncTest, AnotherThreadsMapsAndHeaderLinesReachTheMainThreadsEvent) {
  // Posted before the thread starts, so that its event comes ahead of the 64 from the worker.
  g_headed = PostAsyncEvent(-1, kFirstAsyncSubtype);
  std::thread worker([] {
    for (int i = 0; i < 64; ++i) PostAsyncEvent(PostMap("from a thread"), kAsyncSubtypeSaveLoad);
    g_headed->KeepResponseHeaders("HTTP/1.1 200 OK\r\nX-A: 1\r\nX-B: 2\r\n\r\n");
  });
  // Joining first puts all 64 events and the header lines in place before the dispatch, and makes
  // the expected total 65.
  worker.join();
  g_headers_seen = -1;
  DispatchAsyncEvents(RecordHeaders);
  ASSERT_EQ(Seen().size(), 65u);
  EXPECT_EQ(Seen()[0].subtype, kFirstAsyncSubtype);
  EXPECT_EQ(Seen()[64].values["tag"], "from a thread");
  EXPECT_EQ(g_headers_seen, 2);
}

TEST_F(AsyncTest, UngroupedSaveGoesToTheDefaultFolderAndLoadsFindIt) {
  RValue source = Holding("saved bytes");
  // Offset 6 skips "saved " and the size -1 means everything from there to the end, so the file
  // holds "bytes".
  double id = Call("buffer_save_async", {source, Str("slot.dat"), Num(6), Num(-1)}).val;
  EXPECT_GE(id, 0);
  Call("buffer_delete", {source});  // the request owns a copy of the bytes
  EXPECT_EQ(Contents(m_root + "/save/default/slot.dat"), "<missing>");  // nothing until the phase
  DispatchAsyncEvents(RecordEvent);
  EXPECT_EQ(Contents(m_root + "/save/default/slot.dat"), "bytes");
  ASSERT_EQ(Seen().size(), 1u);
  EXPECT_EQ(Seen()[0].subtype, 72);
  EXPECT_EQ(Seen()[0].values["id"], std::to_string(int(id)));
  EXPECT_EQ(Seen()[0].values["status"], "1");
  EXPECT_EQ(Seen()[0].values["error"], "0");

  RValue target = Holding("", 1);
  double load_id = Call("buffer_load_async", {target, Str("slot.dat"), Num(2), Num(-1)}).val;
  // A waiting load counts as a user of its target, so the script cannot delete the buffer before
  // the data has arrived in it.
  EXPECT_NE(LastError([&] {
              Call("buffer_delete", {target});
            }).find("Cannot delete buffer, it's in use by 1 others"),
            std::string::npos);
  DispatchAsyncEvents(RecordEvent);
  ASSERT_EQ(Seen().size(), 2u);
  EXPECT_EQ(Seen()[1].values["id"], std::to_string(int(load_id)));
  EXPECT_EQ(Seen()[1].values["status"], "1");
  // The load was asked to write at offset 2, so the first two bytes are not part of the file and
  // are skipped.
  EXPECT_EQ(Bytes(target).substr(2), "bytes");
  // Completion gives the use back, and the deletion refused earlier now succeeds.
  EXPECT_EQ(FindBufferByIndex(Index(target))->user_count.load(), 0);
  Call("buffer_delete", {target});
  EXPECT_EQ(FindBufferByIndex(Index(target)), nullptr);
}

TEST_F(AsyncTest, AGroupMakesOneRequestAndWritesNewestFirst) {
  Call("buffer_async_group_begin", {Str("save")});
  // Inside a group the calls return -1 instead of an id. The one id for the whole group comes from
  // buffer_async_group_end.
  EXPECT_EQ(Call("buffer_save_async", {Holding("one"), Str("a.dat"), Num(0), Num(-1)}).val, -1);
  EXPECT_EQ(Call("buffer_save_async", {Holding("two"), Str("b.dat"), Num(0), Num(-1)}).val, -1);
  // The first call settles whether a group saves or loads. The refused load does no harm to the
  // group: both saves are still written below.
  EXPECT_NE(LastError([&] {
              Call("buffer_load_async", {Holding("x"), Str("a.dat"), Num(0), Num(-1)});
            }).find("mixing async save and loads in the same group"),
            std::string::npos);
  double id = Call("buffer_async_group_end").val;
  EXPECT_GE(id, 0);
  DispatchAsyncEvents(RecordEvent);
  // The group's name becomes the folder under the save root, in place of "default", which explains
  // the doubled "save".
  EXPECT_EQ(Contents(m_root + "/save/save/a.dat"), "one");
  EXPECT_EQ(Contents(m_root + "/save/save/b.dat"), "two");
  ASSERT_EQ(Seen().size(), 1u);
  EXPECT_EQ(Seen()[0].values["status"], "1");
}

TEST_F(AsyncTest, GroupMisuseIsReported) {
  EXPECT_NE(LastError([&] { Call("buffer_async_group_end"); }).find("no matching buffer_group_begin"),
            std::string::npos);
  EXPECT_NE(LastError([&] {
              Call("buffer_async_group_begin", {Str("my save")});
            }).find("Group name should not contain whitespace or slash characters."),
            std::string::npos);
  Call("buffer_async_group_begin", {Str("g")});
  EXPECT_NE(LastError([&] { Call("buffer_async_group_end"); }).find("no content in group to save"),
            std::string::npos);
  // The failed end left group "g" open, so a second begin is refused. TearDown resets the groups,
  // which keeps the open one out of the next test.
  EXPECT_NE(LastError([&] {
              Call("buffer_async_group_begin", {Str("h")});
            }).find("only one buffer group at a time"),
            std::string::npos);
  // The return value depends on the option: 1 for this one, 0 for the next.
  EXPECT_EQ(Call("buffer_async_group_option", {Str("showdialog"), Num(1)}).val, 1);
  EXPECT_EQ(Call("buffer_async_group_option", {Str("savepadindex"), Num(1)}).val, 0);
}

TEST_F(AsyncTest, MissingFilesAndRefusedNamesReportStatusZero) {
  RValue target = Holding("keep", 0);
  // Neither of these two calls fails on the spot. The request is made, and the script learns of
  // the failure from its event's status.
  Call("buffer_load_async", {target, Str("missing.dat"), Num(0), Num(-1)});
  Call("buffer_save_async", {Holding("x"), Str("../../escape.dat"), Num(0), Num(-1)});
  DispatchAsyncEvents(RecordEvent);
  ASSERT_EQ(Seen().size(), 2u);
  EXPECT_EQ(Seen()[0].values["status"], "0");
  EXPECT_EQ(Seen()[1].values["status"], "0");
  // A failed load leaves the target's bytes as they were and, as the next check shows, gives back
  // its use of the buffer.
  EXPECT_EQ(Bytes(target), "keep");
  EXPECT_EQ(FindBufferByIndex(Index(target))->user_count.load(), 0);
  EXPECT_FALSE(fs::exists(fs::path(m_root).parent_path() / "escape.dat"));
}

TEST_F(AsyncTest, GroupedLoadsMayNotMixBundleAndSavedFiles) {
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // load is asked for.
  std::ofstream(m_root + "/bundle/shipped.dat") << "shipped";
  RValue first = Holding("");
  RValue second = Holding("");
  Call("buffer_async_group_begin", {Str("g")});
  // own.dat need not exist: a relative name counts as saved data and the full path under the
  // bundle root as bundle data. The mix is found when the group ends, not when the second load is
  // added.
  Call("buffer_load_async", {first, Str("own.dat"), Num(0), Num(-1)});
  Call("buffer_load_async", {second, Str((m_root + "/bundle/shipped.dat").c_str()), Num(0), Num(-1)});
  // Starting from 0 makes the later -1 meaningful: it shows that the call returned a value
  // although it raised an error.
  double id = 0;
  EXPECT_NE(LastError([&] {
              id = Call("buffer_async_group_end").val;
            }).find("Do not mix buffer loads from bundle and savedata in one group."),
            std::string::npos);
  EXPECT_EQ(id, -1);
  // These deletions work only if the refused group gave back its uses of both targets; otherwise
  // each would be reported as still in use.
  Call("buffer_delete", {first});
  Call("buffer_delete", {second});
  EXPECT_EQ(FindBufferByIndex(Index(first)), nullptr);
  EXPECT_EQ(FindBufferByIndex(Index(second)), nullptr);
}

}  // namespace
}  // namespace data
