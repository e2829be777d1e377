// The texture load manager: group records from the game file, page file names, loading a
// dynamic group at once and queued (decoded on a job), a missing file, cancelling, and the
// default group's messages.
#include <gtest/gtest.h>

#include <map>
#include <thread>

#include "runner/graphics/Texture_Load.h"
#include "tests/gal/Gal_Fixture.h"
#include "tests/graphics/Image_Fixtures.h"

namespace {

using graphics::GroupStatus;
using graphics::TextureLoadManager;

// The files the manager may read, by name.
std::map<std::string, std::vector<uint8_t>> g_files;
std::vector<std::function<void()>> g_jobs;

std::optional<std::vector<uint8_t>> ReadFile(const std::string& p_name) {
  auto found = g_files.find(p_name);
  if (found == g_files.end()) return std::nullopt;
  return found->second;
}

// Jobs wait until the test runs them, on a thread of their own.
bool QueueJob(std::function<void()> p_job) {
  g_jobs.push_back(std::move(p_job));
  return true;
}

void RunJobs() {
  std::thread worker([jobs = std::move(g_jobs)] {
    for (const auto& job : jobs) job();
  });
  worker.join();
  g_jobs.clear();
}

// A "TGIN" chunk inside a file: u32 version, u32 count, offsets of 32-byte group records.
struct GroupFile {
  std::vector<uint8_t> file = std::vector<uint8_t>(4, 0);  // offset 0 stays "none"
  size_t Text(const std::string& p_text) {
    const size_t at = file.size();
    file.insert(file.end(), p_text.begin(), p_text.end());
    file.push_back(0);
    return at;
  }
  void U32(std::vector<uint8_t>& p_out, uint32_t p_value) {
    for (int i = 0; i < 4; ++i) p_out.push_back(uint8_t(p_value >> (8 * i)));
  }
  size_t List(const std::vector<uint32_t>& p_values) {
    const size_t at = file.size();
    U32(file, uint32_t(p_values.size()));
    for (uint32_t value : p_values) U32(file, value);
    return at;
  }
  size_t Group(const std::string& p_name, const std::string& p_directory, const std::string& p_extension,
               uint32_t p_type, const std::vector<uint32_t>& p_pages) {
    const size_t name = Text(p_name), directory = p_directory.empty() ? 0 : Text(p_directory),
                 extension = Text(p_extension), pages = List(p_pages);
    const size_t at = file.size();
    for (size_t word : {name, directory, extension, size_t(p_type), pages, size_t(0), size_t(0), size_t(0)})
      U32(file, uint32_t(word));
    return at;
  }
  std::vector<uint8_t> Chunk(uint32_t p_version, const std::vector<size_t>& p_groups) {
    std::vector<uint8_t> chunk;
    U32(chunk, p_version);
    U32(chunk, uint32_t(p_groups.size()));
    for (size_t group : p_groups) U32(chunk, uint32_t(group));
    return chunk;
  }
};

struct LoadFixture {
  LoadFixture() {
    g_files.clear();
    g_jobs.clear();
    loads.services.read_file = ReadFile;
    loads.services.submit_job = QueueJob;
    // The file's texture list: pages 0 and 1 of group "level1", page 2 of the default group.
    for (int i = 0; i < 3; ++i) indices.push_back(r.graphics->texture_pages.CreateFromChunk(nullptr, 0, 0));
    for (int i = 0; i < 3; ++i) r.graphics->texture_pages.Find(indices[size_t(i)])->page_number = i;
    r.graphics->texture_pages.Find(indices[0])->file_number = 0;
    r.graphics->texture_pages.Find(indices[1])->file_number = 3;
    const size_t level1 = groups.Group("level1", "tex", ".png", 1, {0, 1});
    const size_t base = groups.Group("Default", "", "", 0, {2});
    const std::vector<uint8_t> chunk = groups.Chunk(1, {level1, base});
    std::string error;
    EXPECT_TRUE(loads.ReadGroups(chunk, groups.file, &error)) << error;
    loads.AssignPages(indices);
  }
  graphics::TexturePage& Page(int i) { return *r.graphics->texture_pages.Find(indices[size_t(i)]); }

  gal_test::Renderer r{"null"};
  TextureLoadManager& loads = r.graphics->texture_loads;
  GroupFile groups;
  std::vector<int32_t> indices;
};

const std::vector<uint32_t> kRed(4, 0xFF0000FF);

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
  g_files["tex/level1_0.png"] = image_test::Png(kRed, 2, 2);
  g_files["tex/level1_3.png"] = graphics::EncodeQoiImage(kRed.data(), 2, 2, false);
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
  g_files["tex/level1_0.png"] = image_test::Png(kRed, 2, 2);
  g_files["tex/level1_3.png"] = image_test::Png(kRed, 2, 2);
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
  g_files["tex/level1_0.png"] = image_test::Png(kRed, 2, 2);
  g_files["tex/level1_3.png"] = {0x89, 'P', 'N', 'G', 1, 2};  // broken: refused by the decoder
  EXPECT_FALSE(f.loads.LoadGroup(0, false, false));
  EXPECT_FALSE(f.Page(1).Ready());
  g_files.erase("tex/level1_3.png");
  EXPECT_FALSE(f.loads.LoadGroup(0, false, false));
  EXPECT_EQ(f.Page(1).load_failed, -1);
  EXPECT_TRUE(f.loads.Group(0)->failed);
  EXPECT_EQ(f.loads.GetGroupStatus(0), GroupStatus::Unloaded);
}

TEST(TextureLoad, CancelledLoadsBuildNothing) {
  LoadFixture f;
  g_files["tex/level1_0.png"] = image_test::Png(kRed, 2, 2);
  g_files["tex/level1_3.png"] = image_test::Png(kRed, 2, 2);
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
