#pragma once
// Texture groups for tests: a "TGIN" chunk built in memory, the files the load manager may read
// (the game folder's and the save area's) and the jobs it queues, and a renderer whose manager
// holds two groups: "level1" (dynamic, pages 0 and 1 of the file's texture list, read from
// "tex/level1_<n>.png") and "Default" (page 2, in the game file).

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "runner/graphics/Graphics_Host.h"
#include "runner/graphics/Texture_Load.h"
#include "tests/gal/Gal_Fixture.h"
#include "tests/graphics/Image_Fixtures.h"

namespace texture_load_test {

using graphics::TextureLoadManager;

// The files the manager may read, by name: the game folder's and the save area's.
inline std::map<std::string, std::vector<uint8_t>> g_files;
inline std::map<std::string, std::vector<uint8_t>> g_save_files;
inline std::vector<std::function<void()>> g_jobs;

// A 2 x 2 red image's pixels, for the page files.
inline const std::vector<uint32_t> kRedImage(4, 0xFF0000FF);

inline std::optional<std::vector<uint8_t>> ReadFrom(
    const std::map<std::string, std::vector<uint8_t>>& p_files, const std::string& p_name) {
  auto found = p_files.find(p_name);
  if (found == p_files.end()) return std::nullopt;
  return found->second;
}
inline std::optional<std::vector<uint8_t>> ReadFile(const std::string& p_name) {
  return ReadFrom(g_files, p_name);
}
inline std::optional<std::vector<uint8_t>> ReadSaveFile(const std::string& p_name) {
  return ReadFrom(g_save_files, p_name);
}

// Jobs wait until the test runs them, on a thread of their own.
inline bool QueueJob(std::function<void()> p_job) {
  g_jobs.push_back(std::move(p_job));
  return true;
}

inline void RunJobs() {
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
  explicit LoadFixture(std::string_view p_backend = "null") : r(p_backend) {
    g_files.clear();
    g_save_files.clear();
    g_jobs.clear();
    loads.services.read_file = ReadFile;
    loads.services.read_save_file = ReadSaveFile;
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
  // Both page files of "level1" in the game folder, 2 x 2 red images.
  void PutRedPages() {
    for (const char* name : {"tex/level1_0.png", "tex/level1_3.png"})
      g_files[name] = image_test::Png(kRedImage, 2, 2);
  }

  gal_test::Renderer r;
  TextureLoadManager& loads = r.graphics->texture_loads;
  GroupFile groups;
  std::vector<int32_t> indices;
};

}  // namespace texture_load_test
