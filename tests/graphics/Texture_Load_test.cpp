// The texture load manager: group records from the game file, page file names, loading a
// dynamic group at once and queued (decoded on a job), missing and undecodable files, fetching
// pages already loaded, cancelling, and the default group's messages.
#include "runner/graphics/Texture_Load.h"

#include <gtest/gtest.h>

#include <map>
#include <thread>

#include "tests/graphics/Image_Fixtures.h"
#include "tests/graphics/Texture_Load_Fixture.h"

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
  f.loads.Update();  // the files are read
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
      for (int frame = 0; frame < 12 && f.loads.PendingRequests() > 0; ++frame) {
        RunJobs();
        f.loads.Update();
      }
      EXPECT_EQ(f.loads.PendingRequests(), 0u);
      EXPECT_FALSE(f.Page(1).Ready());
      EXPECT_EQ(f.Page(1).load_failed, -1);
      EXPECT_TRUE(f.loads.Group(0)->failed);
      EXPECT_EQ(f.loads.GetGroupStatus(0), GroupStatus::Unloaded);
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
  f.loads.Update();  // the files are read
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
