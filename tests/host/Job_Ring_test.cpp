#include "runner/host/Job_Ring.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace host {
namespace {

std::vector<Job> MakeJobs(int p_count) {
  std::vector<Job> jobs(static_cast<size_t>(p_count));
  for (int i = 0; i < p_count; ++i) jobs[static_cast<size_t>(i)].id = i;
  return jobs;
}

std::vector<int64_t> Drain(JobRing& p_ring) {
  std::vector<int64_t> ids;
  while (Job* job = p_ring.TakeFirst([](Job*) { return true; })) ids.push_back(job->id);
  return ids;
}

TEST(JobRing, GrowingAWrappedRingUnwrapsItInOrder) {
  std::vector<Job> jobs = MakeJobs(16);
  JobRing ring;
  ASSERT_EQ(ring.Capacity(), 8u);
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(ring.Push(&jobs[i]));
  for (int i = 0; i < 4; ++i) ASSERT_EQ(ring.TakeFirst([](Job*) { return true; })->id, i);
  for (int i = 5; i < 11; ++i) ASSERT_TRUE(ring.Push(&jobs[i]));
  // Seven queued in eight entries, wrapped: the write index is below the read index.
  EXPECT_EQ(ring.Count(), 7u);
  EXPECT_EQ(ring.Capacity(), 8u);
  EXPECT_EQ(ring.ReadIndex(), 4u);
  EXPECT_EQ(ring.WriteIndex(), 3u);

  ASSERT_TRUE(ring.Push(&jobs[11]));
  EXPECT_EQ(ring.Capacity(), 16u);
  EXPECT_EQ(ring.ReadIndex(), 4u);
  EXPECT_EQ(ring.WriteIndex(), 12u);  // the wrapped three moved behind the old end
  EXPECT_EQ(ring.Peak(), 8u);
  EXPECT_EQ(Drain(ring), (std::vector<int64_t>{4, 5, 6, 7, 8, 9, 10, 11}));
  EXPECT_EQ(ring.Count(), 0u);
}

TEST(JobRing, OneEntryAlwaysStaysFree) {
  std::vector<Job> jobs = MakeJobs(100);
  JobRing ring;
  for (int i = 0; i < 100; ++i) {
    ASSERT_TRUE(ring.Push(&jobs[i]));
    EXPECT_LE(ring.Count(), ring.Capacity() - 1);
  }
  EXPECT_EQ(ring.Capacity(), 128u);
  EXPECT_EQ(ring.Peak(), 100u);
  std::vector<int64_t> expected(100);
  for (int i = 0; i < 100; ++i) expected[static_cast<size_t>(i)] = i;
  EXPECT_EQ(Drain(ring), expected);
}

TEST(JobRing, TakingALaterJobMovesTheFirstIntoItsPlace) {
  std::vector<Job> jobs = MakeJobs(4);
  JobRing ring;
  for (Job& job : jobs) ASSERT_TRUE(ring.Push(&job));
  Job* taken = ring.TakeFirst([](Job* p_job) { return p_job->id == 2; });
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(taken->id, 2);
  EXPECT_EQ(ring.TakeFirst([](Job* p_job) { return p_job->id == 7; }), nullptr);
  EXPECT_EQ(Drain(ring), (std::vector<int64_t>{1, 0, 3}));
}

// Random pushes and takes against a plain model of the same rule, through many growths and
// with the indices wrapping at every size.
TEST(JobRing, MatchesAModelUnderLoad) {
  std::vector<Job> jobs = MakeJobs(5000);
  std::mt19937 random(2024);
  JobRing ring;
  std::vector<int64_t> model;  // queued ids from the read index on
  size_t next = 0;
  uint32_t peak = 0;
  for (int step = 0; step < 20000; ++step) {
    bool push = next < jobs.size() && (model.empty() || random() % 100 < 55);
    if (!push && model.empty()) break;  // every job pushed and taken
    if (push) {
      ASSERT_TRUE(ring.Push(&jobs[next]));
      model.push_back(jobs[next].id);
      ++next;
      peak = std::max<uint32_t>(peak, static_cast<uint32_t>(model.size()));
    } else {
      // Ask for a queued job at a random place, sometimes for one that is not there.
      int64_t wanted = random() % 8 == 0 ? -5 : model[random() % model.size()];
      Job* taken = ring.TakeFirst([&](Job* p_job) { return p_job->id == wanted; });
      auto found = std::find(model.begin(), model.end(), wanted);
      if (found == model.end()) {
        ASSERT_EQ(taken, nullptr);
      } else {
        ASSERT_NE(taken, nullptr);
        ASSERT_EQ(taken->id, wanted);
        *found = model.front();
        model.erase(model.begin());
      }
    }
    ASSERT_EQ(ring.Count(), model.size());
    ASSERT_LE(ring.Count(), ring.Capacity() - 1);
  }
  EXPECT_EQ(ring.Peak(), peak);
  EXPECT_EQ(Drain(ring), model);
}

}  // namespace
}  // namespace host
