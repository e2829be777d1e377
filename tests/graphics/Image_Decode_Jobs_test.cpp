// Decoding on a job thread: the completion runs once, on the job's thread, with the decoded and
// halved image or the reason it was refused; a call refused before queueing never completes.
#include "runner/graphics/Image_Decode_Jobs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "tests/graphics/Image_Fixtures.h"

namespace {

using graphics::DecodedImage;
using graphics::ImageDecodeJob;
using graphics::ImageResult;
using image_test::Words;

// A job service of one thread per job, joined by the test; it refuses when told to.
std::vector<std::thread> g_threads;
// While set, RunOnThread turns every job away. TearDown clears it, because a global left true
// would refuse the jobs of the next test.
bool g_refuse = false;

// Stands in for the submit callback of ImageDecodeJob. Its return value tells the decode call
// whether the job was taken.
bool RunOnThread(std::function<void()> p_job) {
  if (g_refuse) return false;
  g_threads.emplace_back(std::move(p_job));
  return true;
}

// Written by the completion on the job thread and read by the test after JoinJobs. The join orders
// those writes before the reads, so the test reads the fields without taking the lock.
struct Outcome {
  std::mutex lock;
  int calls = 0;
  std::thread::id thread;
  std::optional<ImageResult<DecodedImage>> result;
};

class ImageDecodeJobsTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // Joined before the fixture goes away: a running completion holds this and writes m_outcome.
    JoinJobs();
    g_refuse = false;
  }
  static void JoinJobs() {
    for (std::thread& thread : g_threads) thread.join();
    // Joining a thread twice throws, so the list is emptied and a second JoinJobs, such as the one
    // in TearDown, does nothing.
    g_threads.clear();
  }
  graphics::ImageDecodeCompletion Record() {
    return [this](ImageResult<DecodedImage> p_result) {
      std::scoped_lock guard(m_outcome.lock);
      ++m_outcome.calls;
      m_outcome.thread = std::this_thread::get_id();
      m_outcome.result = std::move(p_result);
    };
  }
  Outcome m_outcome;
};

TEST_F(ImageDecodeJobsTest, EachFormatDecodesOnTheJobThreadAndHalvesAsAsked) {
  const std::vector<uint32_t> source = image_test::Pattern(4, 4);
  const std::vector<uint8_t> png = image_test::Png(source, 4, 4);
  const std::vector<uint8_t> qoi = graphics::EncodeQoiImage(source.data(), 4, 4, false);
  const std::vector<uint8_t> qoi_bzip2 = graphics::EncodeQoiImage(source.data(), 4, 4, true);
  struct Case {
    const char* name;
    // The three decode functions share one signature, so a plain function pointer lets one loop
    // run them all.
    bool (*decode)(std::span<const uint8_t>, graphics::ImageDecodeCompletion, const ImageDecodeJob&);
    const std::vector<uint8_t>* data;
  } cases[] = {{"png", graphics::DecodePngAsync, &png},
               {"fioq", graphics::DecodeQoiImageAsync, &qoi},
               {"2zoq", graphics::DecodeQoiImageAsync, &qoi_bzip2},
               {"any container", graphics::DecodeImageAsync, &png}};
  for (const Case& c : cases) {
    for (int halvings : {0, 1}) {
      SCOPED_TRACE(testing::Message() << c.name << ", halvings " << halvings);
      // Cleared for each run, so that the count of 1 and the result checked below belong to this
      // decode alone.
      m_outcome.calls = 0;
      m_outcome.result.reset();
      ASSERT_TRUE(c.decode(*c.data, Record(), {.submit = RunOnThread, .halvings = halvings}));
      JoinJobs();
      ASSERT_EQ(m_outcome.calls, 1);
      EXPECT_NE(m_outcome.thread, std::this_thread::get_id());
      ASSERT_TRUE(m_outcome.result->Ok()) << m_outcome.result->error;
      const DecodedImage& image = *m_outcome.result->value;
      if (halvings == 0) {
        EXPECT_EQ(Words(image), source);
      } else {
        // Each pixel the floor of the mean of a 2x2 block: x and y 0.5 and 2.5 round down.
        ASSERT_EQ(image.width, 2);
        // The tag 0x40 and the alpha 0xFF are equal across a block, so averaging leaves them
        // alone. The block at x 2 to 3, y 0 to 1 gives 0xFF400002.
        ASSERT_EQ(image.height, 2);
        EXPECT_EQ(Words(image), (std::vector<uint32_t>{0xFF400000u, 0xFF400002u, 0xFF400200u, 0xFF400202u}));
      }
    }
  }
}

TEST_F(ImageDecodeJobsTest, ACorruptOrForeignImageCompletesWithTheReason) {
  const std::vector<uint32_t> source = image_test::Pattern(2, 2);
  const std::vector<uint8_t> qoi = graphics::EncodeQoiImage(source.data(), 2, 2, false);
  std::vector<uint8_t> truncated_png = image_test::Png(source, 2, 2);
  // Half of the file still holds the 8-byte PNG signature, so the container can be recognised
  // while its data ends early.
  truncated_png.resize(truncated_png.size() / 2);
  ASSERT_TRUE(graphics::DecodePngAsync(qoi, Record(), {.submit = RunOnThread}));
  JoinJobs();
  ASSERT_EQ(m_outcome.calls, 1);
  EXPECT_FALSE(m_outcome.result->Ok());
  EXPECT_FALSE(m_outcome.result->error.empty());
  ASSERT_TRUE(graphics::DecodeImageAsync(truncated_png, Record(), {.submit = RunOnThread}));
  JoinJobs();
  // The count is not reset between the two decodes, so 2 means one completion for each.
  ASSERT_EQ(m_outcome.calls, 2);
  EXPECT_FALSE(m_outcome.result->Ok());
}

TEST_F(ImageDecodeJobsTest, ACallRefusedBeforeQueueingNeverCompletes) {
  const std::vector<uint32_t> source = image_test::Pattern(2, 2);
  const std::vector<uint8_t> png = image_test::Png(source, 2, 2);
  EXPECT_FALSE(graphics::DecodePngAsync({}, Record(), {.submit = RunOnThread}));
  EXPECT_FALSE(graphics::DecodePngAsync(png, nullptr, {.submit = RunOnThread}));
  EXPECT_FALSE(graphics::DecodeQoiImageAsync(png, Record(), {.submit = nullptr}));
  // Set only for the last call: the three above are refused for empty data, no completion and no
  // submit function, this one by the submit function itself.
  g_refuse = true;
  EXPECT_FALSE(graphics::DecodeImageAsync(png, Record(), {.submit = RunOnThread}));
  // Had a job been queued after all, joining lets its completion run first, so the zero below does
  // not depend on timing.
  JoinJobs();
  EXPECT_EQ(m_outcome.calls, 0);
}

}  // namespace
