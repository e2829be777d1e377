// The C heap's thresholds set by the memory manager at start-up: large blocks stay in the heap and
// come back for reuse, and the environment's own settings stand.
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "runner/script/Memory_Manager.h"

namespace script {
namespace {

#if defined(__SANITIZE_ADDRESS__)
// GCC announces AddressSanitizer with this macro, Clang through __has_feature. The Clang test is
// nested in its own #if because a preprocessor without __has_feature could not parse the call,
// even behind a defined() check on the same line.
constexpr bool kSanitizerHeap = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitizerHeap = true;
#else
constexpr bool kSanitizerHeap = false;
#endif
#else
constexpr bool kSanitizerHeap = false;
#endif

// The saved values are matched to these names by position, so the constructor and the destructor
// must both walk this array in order.
constexpr const char* kHeapVariables[] = {"MALLOC_MMAP_THRESHOLD_", "MALLOC_TRIM_THRESHOLD_",
                                          "MALLOC_TOP_PAD_", "MALLOC_MMAP_MAX_", "GLIBC_TUNABLES"};

// Clears the C heap's variables for the test and puts back what was there.
class HeapEnvironment {
 public:
  HeapEnvironment() {
    for (const char* name : kHeapVariables) {
      const char* value = std::getenv(name);
      // An unset variable is kept as nullopt, apart from one set to empty text, so that the
      // destructor unsets the first and sets the second again.
      saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
      unsetenv(name);
    }
  }
  ~HeapEnvironment() {
    for (size_t i = 0; i < std::size(kHeapVariables); ++i) {
      if (saved_[i])
        setenv(kHeapVariables[i], saved_[i]->c_str(), 1);
      else
        unsetenv(kHeapVariables[i]);
    }
  }
  // A copy would put the saved values back a second time, at the end of its own life.
  HeapEnvironment(const HeapEnvironment&) = delete;
  HeapEnvironment& operator=(const HeapEnvironment&) = delete;

 private:
  std::vector<std::optional<std::string>> saved_;
};

TEST(MemoryHeapTest, TheEnvironmentTunesTheCHeapOnlyThroughItsMallocSettings) {
  struct Case {
    const char* name;
    const char* value;
    bool tuned;
  };
  // GLIBC_TUNABLES counts only when one of its colon-separated entries is a glibc.malloc one,
  // wherever it stands: the row with rtld first and malloc second is tuned, the row with rtld
  // alone is not.
  const Case cases[] = {
      {nullptr, nullptr, false},
      {"MALLOC_MMAP_THRESHOLD_", "1048576", true},
      {"MALLOC_TRIM_THRESHOLD_", "0", true},
      {"MALLOC_TOP_PAD_", "4096", true},
      {"MALLOC_MMAP_MAX_", "0", true},
      {"GLIBC_TUNABLES", "glibc.malloc.trim_threshold=1", true},
      {"GLIBC_TUNABLES", "glibc.rtld.optional_static_tls=512:glibc.malloc.mmap_threshold=4096", true},
      {"GLIBC_TUNABLES", "glibc.rtld.optional_static_tls=512", false},
      {"MALLOC_ARENA_MAX", "2", false},
  };
  for (const Case& c : cases) {
    HeapEnvironment clean;
    if (c.name) setenv(c.name, c.value, 1);
    EXPECT_EQ(CHeapTunedByEnvironment(), c.tuned)
        << (c.name ? c.name : "nothing set") << "=" << (c.value ? c.value : "");
    // MALLOC_ARENA_MAX is not in kHeapVariables, so the destructor of clean would leave it set for
    // the tests that follow.
    if (c.name) unsetenv(c.name);
  }
}

TEST(MemoryHeapTest, ALargeBlockComesFromTheCHeapAndIsReusedAfterItIsFreed) {
#if !defined(__GLIBC__)
  GTEST_SKIP() << "the thresholds are glibc's";
#endif
  if (kSanitizerHeap) GTEST_SKIP() << "the sanitizer's allocator stands in for the C heap";
  if (CHeapTunedByEnvironment()) GTEST_SKIP() << "the environment tunes the C heap";
  TrackedAllocInit();
  // Far above glibc's default mapping threshold (128 KB) and its trim threshold.
  constexpr uint64_t kSize = 8u << 20;
  // hblks counts the blocks mapped on their own. Some may exist already, so the rounds compare
  // with this count and not with zero.
  const size_t mapped_before = mallinfo2().hblks;
  size_t heap_bytes = 0;
  for (int round = 0; round < 3; ++round) {
    void* block = MemAlloc(kSize, false);
    ASSERT_NE(block, nullptr);
    std::memset(block, round + 1, kSize);
    const struct mallinfo2 held = mallinfo2();
    EXPECT_EQ(held.hblks, mapped_before) << "round " << round << ": the block was mapped on its own";
    // The first round may grow the heap to fit the 8 MiB block. Its arena size is then the mark
    // for the later rounds: a larger one means the freed block was not reused, and a smaller one
    // after MemFree means the heap was trimmed.
    if (round == 0)
      heap_bytes = held.arena;
    else
      EXPECT_EQ(held.arena, heap_bytes) << "round " << round << ": the heap grew again for the same block";
    MemFree(block);
    EXPECT_EQ(mallinfo2().arena, heap_bytes)
        << "round " << round << ": the freed block went back to the system";
  }
}

}  // namespace
}  // namespace script
