// The texture load manager: group records from the game file, page file names, loading a
// dynamic group at once and queued (read and decoded on jobs), the save area's copy of a page
// read first, missing, undecodable and too large files, fetching pages already loaded,
// cancelling and unloading while a read is on its way, and the default group's messages.
#include "runner/graphics/Texture_Load.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <new>
#include <semaphore>
#include <thread>

#include "runner/data/Data.h"
#include "runner/host/Host.h"
#include "runner/host/Job_Manager.h"
#include "tests/graphics/Image_Fixtures.h"
#include "tests/graphics/Texture_Load_Fixture.h"
#include "tests/support/Allocation_Limit.h"
#include "tests/support/Temp_Folder.h"

namespace texture_load_test {
namespace {

using graphics::GroupStatus;

TEST(TextureLoad, GroupsNamePagesAndLoadAtOnce) {
  LoadFixture f;
  ASSERT_EQ(f.loads.GroupCount(), 2);
  int32_t index = -1;
  ASSERT_NE(f.loads.FindGroupByName("LEVEL1", &index), nullptr);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(f.Page(1).group, 0);
  EXPECT_EQ(f.loads.PageFileName(f.indices[1]), "tex/level1_3.png");
  EXPECT_EQ(f.loads.GetGroupStatus(0), GroupStatus::Unloaded);
  EXPECT_EQ(f.loads.GetGroupStatus(1), GroupStatus::Loaded);  // a default group is in the file
  EXPECT_EQ(f.loads.GetGroupStatus(7), GroupStatus::Unknown);
  g_files["tex/level1_0.png"] = image_test::Png(kRedImage, 2, 2);
  g_files["tex/level1_3.png"] = graphics::EncodeQoiImage(kRedImage.data(), 2, 2, false);
  EXPECT_TRUE(f.loads.LoadGroup(0, false, false));
  EXPECT_TRUE(f.Page(0).Ready());
  EXPECT_EQ(f.Page(1).width, 2);
  EXPECT_EQ(f.loads.GetGroupStatus(0), GroupStatus::Fetched);  // built on the device at once
  EXPECT_TRUE(f.loads.UnloadGroup(0));
  EXPECT_FALSE(f.Page(0).Ready());
  EXPECT_EQ(f.loads.GetGroupStatus(0), GroupStatus::Unloaded);
}

TEST(TextureLoad, QueuedLoadDecodesOnAJobAndFinishesOnUpdate) {
  LoadFixture f;
  g_files["tex/level1_0.png"] = image_test::Png(kRedImage, 2, 2);
  g_files["tex/level1_3.png"] = image_test::Png(kRedImage, 2, 2);
  EXPECT_TRUE(f.loads.LoadGroup(0, false, true));
  EXPECT_EQ(f.loads.GetGroupStatus(0), GroupStatus::Loading);
  f.loads.Update();  // the reads are queued
  ASSERT_EQ(g_jobs.size(), 2u);
  RunJobs();
  f.loads.Update();  // the files are in
  f.loads.Update();  // the decodes are queued
  EXPECT_FALSE(f.Page(0).Ready());
  ASSERT_EQ(g_jobs.size(), 2u);
  RunJobs();
  for (int i = 0; i < 8 && f.loads.PendingRequests() > 0; ++i) f.loads.Update();
  EXPECT_EQ(f.loads.PendingRequests(), 0u);
  EXPECT_TRUE(f.Page(0).Ready());
  EXPECT_TRUE(f.Page(1).Ready());
  EXPECT_EQ(f.loads.GetGroupStatus(0), GroupStatus::Fetched);
}

TEST(TextureLoad, MissingOrBrokenFilesFailTheGroup) {
  LoadFixture f;
  g_files["tex/level1_0.png"] = image_test::Png(kRedImage, 2, 2);
  g_files["tex/level1_3.png"] = {0x89, 'P', 'N', 'G', 1, 2};  // broken: refused by the decoder
  EXPECT_FALSE(f.loads.LoadGroup(0, false, false));
  EXPECT_FALSE(f.Page(1).Ready());
  g_files.erase("tex/level1_3.png");
  EXPECT_FALSE(f.loads.LoadGroup(0, false, false));
  EXPECT_EQ(f.Page(1).load_failed, -1);
  EXPECT_TRUE(f.loads.Group(0)->failed);
  EXPECT_EQ(f.loads.GetGroupStatus(0), GroupStatus::Unloaded);
}

// Runs Update until nothing is pending, at most p_frames times.
void UpdateUntilIdle(TextureLoadManager& r_loads, int p_frames = 12) {
  for (int i = 0; i < p_frames && r_loads.PendingRequests() > 0; ++i) r_loads.Update();
}

// Runs the queued jobs, then a frame, until nothing is pending, at most p_frames times.
void FinishLoads(TextureLoadManager& r_loads, int p_frames = 12) {
  for (int i = 0; i < p_frames && r_loads.PendingRequests() > 0; ++i) {
    RunJobs();
    r_loads.Update();
  }
}

// Nothing is left pending, page p_page failed, and so did group 0, which reads unloaded.
void ExpectFailedPage(LoadFixture& r_f, int p_page) {
  EXPECT_EQ(r_f.loads.PendingRequests(), 0u);
  EXPECT_FALSE(r_f.Page(p_page).Ready());
  EXPECT_EQ(r_f.Page(p_page).load_failed, -1);
  EXPECT_TRUE(r_f.loads.Group(0)->failed);
  EXPECT_EQ(r_f.loads.GetGroupStatus(0), GroupStatus::Unloaded);
}

// A page whose file does not decode fails its group like a missing file: the queued group load
// ends (it does not wait for ever) and a later load is not refused as already under way.
TEST(TextureLoad, UndecodablePageFailsTheGroupAndEndsTheLoad) {
  const std::vector<std::vector<uint8_t>> broken = {
      {0x89, 'P', 'N', 'G', 1, 2},  // a PNG signature and nothing more
      {'f', 'i', 'o', 'q', 0, 0},   // a QOI header cut short
      {1, 2, 3, 4, 5, 6},           // no image at all
  };
  for (const bool asynchronous : {false, true}) {
    for (size_t i = 0; i < broken.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "asynchronous " << asynchronous << ", case " << i);
      LoadFixture f;
      g_files["tex/level1_0.png"] = image_test::Png(kRedImage, 2, 2);
      g_files["tex/level1_3.png"] = broken[i];
      (void)f.loads.LoadGroup(0, false, asynchronous);
      FinishLoads(f.loads);
      ExpectFailedPage(f, 1);
      if (asynchronous) {
        EXPECT_TRUE(f.loads.LoadGroup(0, false, true));  // a new load starts
      }
    }
  }
}

// A fetching load of a group whose pages are loaded but no longer on the device puts them back
// there and ends, at once or queued.
TEST(TextureLoad, FetchingLoadOfLoadedPagesPutsThemOnTheDevice) {
  for (const bool asynchronous : {false, true}) {
    SCOPED_TRACE(testing::Message() << "asynchronous " << asynchronous);
    LoadFixture f;
    g_files["tex/level1_0.png"] = image_test::Png(kRedImage, 2, 2);
    g_files["tex/level1_3.png"] = image_test::Png(kRedImage, 2, 2);
    ASSERT_TRUE(f.loads.LoadGroup(0, false, false));
    for (int i = 0; i < 2; ++i) f.r.graphics->textures.UnbindTexture(f.Page(i).texture);
    f.loads.PrefetchGroup(0);
    ASSERT_EQ(f.loads.GetGroupStatus(0), GroupStatus::Loaded);
    const bool answer = f.loads.LoadGroup(0, true, asynchronous);
    if (!asynchronous) {
      EXPECT_TRUE(answer);
    }
    UpdateUntilIdle(f.loads);
    EXPECT_EQ(f.loads.PendingRequests(), 0u);
    EXPECT_EQ(f.loads.GetGroupStatus(0), GroupStatus::Fetched);
    for (int i = 0; i < 2; ++i) EXPECT_NE(f.Page(i).texture->device, nullptr) << "page " << i;
  }
}

// A load cancelled after its texture was built, while it waits to put it on the device, does
// not put it there (texture_flush of the page took it off).
TEST(TextureLoad, CancelledFetchLeavesTheTextureOffTheDevice) {
  LoadFixture f;
  g_files["tex/level1_0.png"] = image_test::Png(kRedImage, 2, 2);
  g_files["tex/level1_3.png"] = image_test::Png(kRedImage, 2, 2);
  EXPECT_TRUE(f.loads.LoadGroup(0, true, true));
  f.loads.Update();  // the reads are queued
  RunJobs();
  f.loads.Update();  // the files are in
  f.loads.Update();  // the decodes are queued
  RunJobs();
  for (int i = 0; i < 4 && !f.Page(0).Ready(); ++i) f.loads.Update();
  ASSERT_TRUE(f.Page(0).Ready());
  f.loads.CancelTextureLoads(f.indices[0], false);
  f.r.graphics->textures.UnbindTexture(f.Page(0).texture);
  UpdateUntilIdle(f.loads);
  EXPECT_EQ(f.Page(0).texture->device, nullptr);
  EXPECT_NE(f.Page(1).texture->device, nullptr);  // not cancelled: fetched
}

// A fetching load asked for while a load that does not fetch is on its way is taken and ends
// with the group fetched; a load is refused only while one of the same kind (or, for a load that
// does not fetch, any load) is under way.
TEST(TextureLoad, FetchingLoadIsTakenWhileALoadThatDoesNotFetchRuns) {
  LoadFixture f;
  g_files["tex/level1_0.png"] = image_test::Png(kRedImage, 2, 2);
  g_files["tex/level1_3.png"] = image_test::Png(kRedImage, 2, 2);
  const struct {
    bool fetch;
    bool taken;
  } asked[] = {{false, true}, {false, false}, {true, true}, {true, false}, {false, false}};
  for (size_t i = 0; i < std::size(asked); ++i)
    EXPECT_EQ(f.loads.LoadGroup(0, asked[i].fetch, true), asked[i].taken) << "load " << i;
  for (int frame = 0; frame < 12 && f.loads.PendingRequests() > 0; ++frame) {
    RunJobs();
    f.loads.Update();
  }
  EXPECT_EQ(f.loads.PendingRequests(), 0u);
  EXPECT_EQ(f.loads.GetGroupStatus(0), GroupStatus::Fetched);
}

// A fetching load taken beside one that does not fetch makes its own fetching request for each
// page the other is loading: a page already built but taken off the device goes back on it, the
// group ends fetched, and nothing is left waiting to refuse a later fetching load. Pages that are
// still to be built are covered as well as one that is built.
TEST(TextureLoad, FetchingLoadBesideOneThatDoesNotFetchPutsBuiltPagesOnTheDevice) {
  for (const bool page_built : {true, false}) {
    SCOPED_TRACE(testing::Message() << "page 0 built first " << page_built);
    LoadFixture f;
    g_files["tex/level1_0.png"] = image_test::Png(kRedImage, 2, 2);
    g_files["tex/level1_3.png"] = image_test::Png(kRedImage, 2, 2);
    if (page_built) {
      ASSERT_TRUE(f.loads.LoadPage(f.indices[0], true));
      f.r.graphics->textures.UnbindTexture(f.Page(0).texture);
    }
    ASSERT_TRUE(f.loads.LoadGroup(0, false, true));
    ASSERT_TRUE(f.loads.LoadGroup(0, true, true));
    for (int frame = 0; frame < 30 && f.loads.PendingRequests() > 0; ++frame) {
      RunJobs();
      f.loads.Update();
    }
    EXPECT_EQ(f.loads.PendingRequests(), 0u);
    EXPECT_EQ(f.loads.GetGroupStatus(0), GroupStatus::Fetched);
    for (int i = 0; i < 2; ++i) {
      ASSERT_TRUE(f.Page(i).Ready()) << "page " << i;
      EXPECT_NE(f.Page(i).texture->device, nullptr) << "page " << i;
    }
    // A later fetching load is taken (the group is fetched, so it is done at once).
    EXPECT_TRUE(f.loads.LoadGroup(0, true, true));
  }
}

TEST(TextureLoad, CancelledLoadsBuildNothing) {
  LoadFixture f;
  g_files["tex/level1_0.png"] = image_test::Png(kRedImage, 2, 2);
  g_files["tex/level1_3.png"] = image_test::Png(kRedImage, 2, 2);
  EXPECT_TRUE(f.loads.LoadGroup(0, false, true));
  f.loads.Update();
  f.loads.Update();
  f.loads.CancelGroupLoads(0, true);
  RunJobs();
  for (int i = 0; i < 8; ++i) f.loads.Update();
  EXPECT_EQ(f.loads.PendingRequests(), 0u);
  EXPECT_FALSE(f.Page(0).Ready());
  EXPECT_FALSE(f.Page(1).Ready());
}

// Reads of the game folder's files: how many, and on which thread the last one ran.
int g_game_reads = 0;
std::thread::id g_reader;

std::optional<std::vector<uint8_t>> CountedRead(const std::string& p_name) {
  ++g_game_reads;
  g_reader = std::this_thread::get_id();
  return ReadFile(p_name);
}

// A queued page is read on a job, not on the main thread: it waits frame after frame until the
// job has run, takes the file as it is when the job reads it, and is decoded only then.
TEST(TextureLoad, QueuedPageIsReadOnAJobAndArrivesOnALaterFrame) {
  LoadFixture f;
  g_game_reads = 0;
  g_reader = {};
  f.loads.services.read_file = CountedRead;
  ASSERT_TRUE(f.loads.LoadPage(f.indices[0], false));
  f.loads.Update();  // the read is queued
  ASSERT_EQ(g_jobs.size(), 1u);
  for (int frame = 0; frame < 3; ++frame) f.loads.Update();
  EXPECT_EQ(g_game_reads, 0);
  EXPECT_EQ(g_jobs.size(), 1u) << "nothing to decode before the file is in";
  EXPECT_EQ(f.loads.PendingRequests(), 1u);
  EXPECT_EQ(f.Page(0).load_failed, 0);
  g_files["tex/level1_0.png"] = image_test::Png(kRedImage, 2, 2);  // there by the time it is read
  RunJobs();
  EXPECT_EQ(g_game_reads, 1);
  EXPECT_NE(g_reader, std::this_thread::get_id());
  FinishLoads(f.loads);
  EXPECT_EQ(f.loads.PendingRequests(), 0u);
  EXPECT_TRUE(f.Page(0).Ready());
  EXPECT_EQ(f.Page(0).width, 2);
}

// A page file that is missing, or empty, fails its page and group once its read has come back,
// not before.
TEST(TextureLoad, MissingFileFailsThePageWhenItsReadComesBack) {
  for (const bool empty : {false, true}) {
    SCOPED_TRACE(testing::Message() << "empty file " << empty);
    LoadFixture f;
    g_files["tex/level1_0.png"] = image_test::Png(kRedImage, 2, 2);
    if (empty) g_files["tex/level1_3.png"] = {};
    ASSERT_TRUE(f.loads.LoadGroup(0, false, true));
    f.loads.Update();  // the reads are queued
    ASSERT_EQ(g_jobs.size(), 2u);
    EXPECT_EQ(f.Page(1).load_failed, 0);
    EXPECT_EQ(f.loads.GetGroupStatus(0), GroupStatus::Loading);
    FinishLoads(f.loads);
    ExpectFailedPage(f, 1);
  }
}

bool RefuseJob(std::function<void()>) {
  return false;
}

// When the job queue refuses a read or a decode, a queued load does it at once instead of
// failing: the page and the group load, each file read once, and no page is marked failed.
TEST(TextureLoad, RefusedJobsReadAndDecodeAtOnce) {
  for (const bool group : {false, true}) {
    SCOPED_TRACE(testing::Message() << (group ? "queued group" : "queued page"));
    LoadFixture f;
    g_game_reads = 0;
    f.loads.services.read_file = CountedRead;
    f.loads.services.submit_job = RefuseJob;
    f.PutRedPages();
    if (group) {
      ASSERT_TRUE(f.loads.LoadGroup(0, false, true));
    } else {
      ASSERT_TRUE(f.loads.LoadPage(f.indices[0], false));
    }
    UpdateUntilIdle(f.loads);
    EXPECT_EQ(f.loads.PendingRequests(), 0u);
    const int pages = group ? 2 : 1;
    EXPECT_EQ(g_game_reads, pages);
    for (int i = 0; i < pages; ++i) {
      EXPECT_TRUE(f.Page(i).Ready()) << "page " << i;
      EXPECT_EQ(f.Page(i).load_failed, 0) << "page " << i;
    }
    if (group) {
      EXPECT_FALSE(f.loads.Group(0)->failed);
      EXPECT_EQ(f.loads.GetGroupStatus(0), GroupStatus::Fetched);
    }
  }
}

// The save area's copy of a page file is taken before the game folder's, at once or queued; the
// game folder is not read for it.
TEST(TextureLoad, SaveAreaCopyOfAPageIsReadFirst) {
  const std::vector<uint32_t> big(16, 0xFF00FF00);
  for (const bool synchronous : {true, false}) {
    SCOPED_TRACE(testing::Message() << "synchronous " << synchronous);
    LoadFixture f;
    g_game_reads = 0;
    f.loads.services.read_file = CountedRead;
    g_files["tex/level1_0.png"] = image_test::Png(kRedImage, 2, 2);
    g_save_files["tex/level1_0.png"] = image_test::Png(big, 4, 4);
    ASSERT_TRUE(f.loads.LoadPage(f.indices[0], synchronous));
    FinishLoads(f.loads);
    EXPECT_EQ(f.loads.PendingRequests(), 0u);
    ASSERT_TRUE(f.Page(0).Ready());
    EXPECT_EQ(f.Page(0).width, 4);
    EXPECT_EQ(g_game_reads, 0);
  }
}

// The save area's reader finds a page file there by its relative name, and nothing that a name
// could reach outside it: a climbing name, an absolute one, or a link out of it.
TEST(TextureLoad, SaveAreaPageFilesStayInsideTheSaveArea) {
  const data::DataSystem data_tables;  // the sandbox the save area is read through
  const testing_support::TempFolder folder;
  data::SetSandboxRoots((folder.Root() + "/bundle/").c_str(), (folder.Root() + "/save/").c_str());
  std::filesystem::create_directories(folder.Path("bundle/tex"));
  std::filesystem::create_directories(folder.Path("save/tex"));
  folder.Write("save/tex/level1_0.png", "inside");
  folder.Write("outside.png", "outside");
  folder.Write("bundle/tex/level1_3.png", "game folder");
  std::filesystem::create_symlink(folder.Path("outside.png"), folder.Path("save/tex/link.png"));
  const std::optional<std::vector<uint8_t>> inside = graphics::ReadSaveAreaPageFile("tex/level1_0.png");
  ASSERT_TRUE(inside.has_value());
  EXPECT_EQ(std::string(inside->begin(), inside->end()), "inside");
  for (const std::string& name :
       {std::string("../outside.png"), std::string("tex/../../outside.png"), folder.Path("outside.png"),
        std::string("tex/link.png"), std::string("tex/level1_3.png"), std::string("")})
    EXPECT_FALSE(graphics::ReadSaveAreaPageFile(name).has_value()) << name;
  data::SetSandboxRoots("", "");
}

// Without a save area no page file is taken from one: not even a file of the current directory
// that the write allow-list admits, which is where the sandbox would map the name.
TEST(TextureLoad, WithoutASaveAreaNoPageFileIsRead) {
  const data::DataSystem data_tables;
  const testing_support::TempFolder folder;
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(folder.Root());
  data::SetSandboxRoots((folder.Root() + "/bundle/").c_str(), "");
  std::filesystem::create_directories(folder.Path("tex"));
  folder.Write("tex/level1_0.png", "current directory");
  data::PathListAdd(&data::WriteAllowList(), std::filesystem::current_path().c_str(), true);
  EXPECT_FALSE(graphics::ReadSaveAreaPageFile("tex/level1_0.png").has_value());
  data::SetSandboxRoots("", "");
  std::filesystem::current_path(previous);
}

// A page file larger than the largest page file, or one whose bytes the memory manager refuses,
// is not read, from the save area or from the game's folder: the page is then missing, and no
// allocation failure leaves the read (on a job thread nothing would catch it). The large files
// are sparse: they take no disk.
TEST(TextureLoad, PageFilesTooLargeToReadAreMissing) {
  const data::DataSystem data_tables;
  const testing_support::TempFolder folder;
  data::SetSandboxRoots((folder.Root() + "/bundle/").c_str(), (folder.Root() + "/save/").c_str());
  data::SetGameFileName(folder.Path("bundle/game.win").c_str());
  struct Case {
    const char* what;
    uint64_t size;
    uint64_t largest_allocation;  // 0: the machine's
    const char* outcome;
  };
  const Case cases[] = {
      {"a small file", 16, 0, "read"},
      {"one byte over the largest page file", graphics::kLargestPageFile + 1, 0, "missing"},
      {"more bytes than may be allocated", 2 << 20, 1 << 20, "missing"},
  };
  using Reader = std::optional<std::vector<uint8_t>> (*)(const std::string&);
  const auto outcome = [](Reader p_read) -> std::string {
    try {
      const std::optional<std::vector<uint8_t>> file = p_read("tex/page.png");
      return file ? "read" : "missing";
    } catch (const std::bad_alloc&) {
      return "allocation failure";
    }
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* area : {"bundle", "save"}) {
      std::filesystem::create_directories(folder.Path(std::string(area) + "/tex"));
      const std::string path = folder.Path(std::string(area) + "/tex/page.png");
      std::filesystem::remove(path);
      folder.Write(std::string(area) + "/tex/page.png", "");
      ASSERT_EQ(truncate(path.c_str(), off_t(c.size)), 0) << path;
    }
    const testing_support::AllocationLimit limit(c.largest_allocation ? c.largest_allocation
                                                                      : script::LargestAllocation());
    EXPECT_EQ(outcome(graphics::ReadSaveAreaPageFile), c.outcome) << "save area";
    EXPECT_EQ(outcome(graphics::ReadGameFolderFile), c.outcome) << "game folder";
  }
  data::SetGameFileName(nullptr);
  data::SetSandboxRoots("", "");
}

// Unloading a group while its reads are on their way ends its loads at once; the reads that come
// back later are dropped (they neither build a page nor feed a later load), and a manager gone
// before its reads come back leaves them somewhere harmless to land.
TEST(TextureLoad, UnloadOrManagerGoneWhileReadsAreInFlight) {
  {
    LoadFixture f;
    f.PutRedPages();
    ASSERT_TRUE(f.loads.LoadGroup(0, false, true));
    f.loads.Update();  // the reads are queued
    ASSERT_EQ(g_jobs.size(), 2u);
    EXPECT_TRUE(f.loads.UnloadGroup(0));
    UpdateUntilIdle(f.loads);
    EXPECT_EQ(f.loads.PendingRequests(), 0u) << "the loads do not wait for their reads";
    RunJobs();  // the reads come back to no one
    UpdateUntilIdle(f.loads);
    EXPECT_FALSE(f.Page(0).Ready());
    EXPECT_FALSE(f.Page(1).Ready());
    EXPECT_EQ(f.loads.GetGroupStatus(0), GroupStatus::Unloaded);
    // A later load reads its files again and ends loaded.
    g_files["tex/level1_3.png"] = image_test::Png(std::vector<uint32_t>(16, 0xFF00FF00), 4, 4);
    ASSERT_TRUE(f.loads.LoadGroup(0, false, true));
    FinishLoads(f.loads);
    EXPECT_EQ(f.loads.PendingRequests(), 0u);
    EXPECT_EQ(f.loads.GetGroupStatus(0), GroupStatus::Fetched);
    EXPECT_EQ(f.Page(1).width, 4);
  }
  auto f = std::make_unique<LoadFixture>();
  g_files["tex/level1_0.png"] = image_test::Png(kRedImage, 2, 2);
  ASSERT_TRUE(f->loads.LoadGroup(0, false, true));
  f->loads.Update();
  ASSERT_EQ(g_jobs.size(), 2u);
  f.reset();
  RunJobs();  // the sanitizer build catches a read that lands in freed memory
}

// Reads and decodes that come back after their requests were unloaded wait in the mailbox only
// until the next frame, which drops them.
TEST(TextureLoad, LateResultsOfRequestsThatAreGoneAreDroppedAtTheNextFrame) {
  for (const bool decoding : {false, true}) {
    SCOPED_TRACE(testing::Message() << (decoding ? "decodes" : "reads") << " in flight");
    LoadFixture f;
    f.PutRedPages();
    ASSERT_TRUE(f.loads.LoadGroup(0, false, true));
    f.loads.Update();  // the reads are queued
    if (decoding) {
      RunJobs();
      f.loads.Update();  // the files are in
      f.loads.Update();  // the decodes are queued
    }
    ASSERT_EQ(g_jobs.size(), 2u);
    EXPECT_TRUE(f.loads.UnloadGroup(0));
    UpdateUntilIdle(f.loads);
    ASSERT_EQ(f.loads.PendingRequests(), 0u);
    RunJobs();
    EXPECT_EQ(f.loads.MailboxEntries(), 2u);
    f.loads.Update();
    EXPECT_EQ(f.loads.MailboxEntries(), 0u);
  }
}

// A read or decode job still queued when the runner's job manager goes (at the end of each
// cycle) is freed with what it holds, not leaked. The manager has one worker, and each job holds
// it until the test lets that job go: none before the manager is on its way, then one at a time,
// each once the job before it has let the worker take the next. So the worker is running a job
// when it is told to stop, and the jobs queued behind that one are dropped without running.
TEST(TextureLoad, BackgroundJobsStillQueuedWhenTheJobManagerGoesAreFreed) {
  constexpr int kJobs = 1000;
  const data::DataSystem data_tables;
  const host::HostSystem host;
  (void)host::JobManager::Create({.worker_count = 1});
  std::atomic<uint32_t> events{0};  // jobs started, then the manager gone
  std::atomic<int> started{0};
  std::counting_semaphore<> let_go(0);
  const auto held = std::make_shared<int>(0);
  // No early return while a job holds the worker: the manager could not end.
  int queued = 0;
  for (int i = 0; i < kJobs; ++i)
    queued += graphics::SubmitBackgroundJob([held, &started, &events, &let_go] {
      ++started;
      ++events;
      events.notify_all();
      let_go.acquire();
    });
  EXPECT_EQ(queued, kJobs);
  ASSERT_GT(queued, 0) << "no job holds the worker: the wait below would never end";
  events.wait(0);  // the worker holds the first job
  std::atomic<bool> ending{false};
  std::atomic<bool> gone{false};
  std::thread manager_end([&] {
    ending = true;
    ending.notify_all();
    host::DestroyJobManager();
    gone = true;
    ++events;
    events.notify_all();
  });
  ending.wait(false);
  for (;;) {
    const uint32_t seen = events.load();
    if (gone) break;
    let_go.release();  // the job the worker holds ends; it takes the next one or stops
    events.wait(seen);
  }
  manager_end.join();
  EXPECT_LT(started.load(), kJobs) << "the worker stopped with jobs queued behind the one it ran";
  EXPECT_EQ(held.use_count(), 1) << "every job, run or dropped, let go of what it held";
}

TEST(TextureLoad, DefaultGroupsAndBadIndicesAreRefusedWithTheirMessages) {
  LoadFixture f;
  EXPECT_TRUE(f.loads.LoadGroup(1, true, false));  // a default group: message, answer true
  EXPECT_FALSE(f.loads.UnloadGroup(1));
  EXPECT_FALSE(f.loads.LoadGroup(9, true, false));
  EXPECT_FALSE(f.loads.UnloadGroup(-1));
  GroupFile bad;
  std::string error;
  EXPECT_FALSE(f.loads.ReadGroups(bad.Chunk(2, {}), bad.file, &error));
  EXPECT_FALSE(f.loads.ReadGroups(bad.Chunk(1, {9999}), bad.file, &error));
  EXPECT_EQ(f.loads.GroupCount(), 2);  // unchanged
}

}  // namespace
}  // namespace texture_load_test
