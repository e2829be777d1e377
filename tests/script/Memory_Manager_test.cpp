#include "runner/script/Memory_Manager.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>
#include <new>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "runner/platform/Platform.h"
#include "runner/script/Error_Report.h"
#include "runner/script/Memory_Pool.h"
#include "runner/script/Memory_ThreadCache.h"
#include "runner/script/Runtime_State.h"
#include "runner/script/Script_Owner.h"
#include "runner/script/Script_State.h"
#include "runner/script/Variable_Map.h"
#include "tests/support/Allocation_Limit.h"
#include "tests/support/Show_Every_Error.h"

namespace script {
namespace {

class MemoryManagerTest : public ::testing::Test {
 protected:
  void SetUp() override { TrackedAllocInit(); }
};

// The pool class that owns p_block, or 0 for a heap block.
uint32_t RouteOf(void* p_block) {
  CBucketBase* pool = PageTableFind(p_block);
  return pool ? pool->BlockSize() : 0;
}

bool AllZero(const void* p_block, size_t p_size) {
  const auto* bytes = static_cast<const unsigned char*>(p_block);
  for (size_t i = 0; i < p_size; ++i)
    if (bytes[i] != 0) return false;
  return true;
}

TEST_F(MemoryManagerTest, ZeroSizeAndNullAreNoOps) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(TrackedAlloc(0, __FILE__, __LINE__, true), nullptr);
  EXPECT_EQ(TrackedAllocAligned(0, 64, __FILE__, __LINE__), nullptr);
  TrackedFree(nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(MemoryManagerTest, RequestsTakeTheirSizeClassOrTheHeap) {
  if (kPlainMalloc) GTEST_SKIP() << "pools are off in plain-malloc builds";
  struct Case {
    uint64_t size;
    uint32_t route;  // 0: heap with header
  };
  const Case cases[] = {{1, 8},   {8, 8},    {9, 16},    {17, 32},       {129, 256}, {512, 512},
                        {513, 0}, {1000, 0}, {16383, 0}, {16384, 16384}, {16385, 0}, {32768, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    void* block = TrackedAlloc(c.size, __FILE__, __LINE__, true);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(RouteOf(block), c.route);
    EXPECT_EQ(IsTrackedBlock(block), c.route == 0);
    if (c.route) {
      EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % c.route, 0u) << "aligned to its class";
    }
    EXPECT_TRUE(AllZero(block, c.size));
    TrackedFree(block);
  }
}

TEST_F(MemoryManagerTest, HeapBlocksCarryTheirHeaderAndCountHeldBytes) {
  HeapCounters before = GetHeapCounters();
  auto* block = static_cast<unsigned char*>(TrackedAlloc(1000, __FILE__, __LINE__, false));
  ASSERT_NE(block, nullptr);
  uint32_t words[5];
  std::memcpy(words, block - kGuardHeaderSize, sizeof words);
  EXPECT_EQ(words[0], 0u);
  EXPECT_EQ(words[2], 1000u);
  EXPECT_EQ(words[3], kHeaderMarker1);
  EXPECT_EQ(words[4], kHeaderMarker2);
  HeapCounters during = GetHeapCounters();
  EXPECT_EQ(during.held_bytes, before.held_bytes + 1000);
  EXPECT_GE(during.peak_bytes, during.held_bytes);
  TrackedFree(block);
  EXPECT_EQ(GetHeapCounters().held_bytes, before.held_bytes);
}

// The error reports' string-building console keeps its text in a block of the memory manager, as
// it grows and until it goes.
TEST_F(MemoryManagerTest, TheStringConsolesTextIsCountedAsItGrowsAndUntilItGoes) {
  const std::string piece(10000, 'p');
  const uint64_t before = GetHeapCounters().held_bytes;
  {
    platform::TErrStreamConsole console;
    EXPECT_EQ(GetHeapCounters().held_bytes, before + platform::TErrStreamConsole::kInitialCapacity);
    while (console.Capacity() == platform::TErrStreamConsole::kInitialCapacity)
      console.Output("%s", piece.c_str());
    EXPECT_EQ(GetHeapCounters().held_bytes, before + console.Capacity());
  }
  EXPECT_EQ(GetHeapCounters().held_bytes, before);
}

TEST_F(MemoryManagerTest, ReallocStaysWhenTheSizeIsUnchanged) {
  if (kPlainMalloc) GTEST_SKIP() << "pool classes are off in plain-malloc builds";
  // A 10-byte request holds a 16-byte block: reallocating to 16 keeps it.
  void* block = TrackedAlloc(10, __FILE__, __LINE__, true);
  EXPECT_EQ(TrackedRealloc(block, 16, __FILE__, __LINE__), block);
  TrackedFree(block);

  void* heap_block = TrackedAlloc(1000, __FILE__, __LINE__, true);
  EXPECT_EQ(TrackedRealloc(heap_block, 1000, __FILE__, __LINE__), heap_block);
  TrackedFree(heap_block);
}

TEST_F(MemoryManagerTest, ReallocKeepsTheContentsAndZeroesTheTail) {
  struct Case {
    uint64_t from, to;
  };
  // Large blocks: grown by a quarter or more (moved by copying), grown a little (resized by the C
  // heap) and shrunk.
  constexpr uint64_t kLarge = uint64_t{1} << 20;
  for (const Case c : {Case{10, 17}, Case{16, 600}, Case{1000, 3000}, Case{3000, 200},
                       Case{kLarge, 4 * kLarge}, Case{kLarge, kLarge + 4096}, Case{4 * kLarge, kLarge}}) {
    SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
    HeapCounters before = GetHeapCounters();
    void* block = TrackedAlloc(c.from, __FILE__, __LINE__, true);
    // Fill the whole usable block: a pool block's class may be larger than the request.
    uint64_t usable = kPlainMalloc || PoolClassFor(c.from) == 0 ? c.from : PoolClassFor(c.from);
    std::memset(block, 0xAB, usable);
    void* moved = block;
    TrackedReallocInPlace(&moved, c.to, __FILE__, __LINE__);
    ASSERT_NE(moved, nullptr);
    uint64_t kept = usable < c.to ? usable : c.to;
    const auto* bytes = static_cast<const unsigned char*>(moved);
    for (uint64_t i = 0; i < kept; ++i) ASSERT_EQ(bytes[i], 0xAB) << i;
    EXPECT_TRUE(AllZero(bytes + kept, c.to - kept));
    TrackedFree(moved);
    EXPECT_EQ(GetHeapCounters().held_bytes, before.held_bytes);
  }
}

TEST_F(MemoryManagerTest, ReallocOfNullAllocatesAndToZeroReleases) {
  HeapCounters before = GetHeapCounters();
  void* block = TrackedRealloc(nullptr, 2000, __FILE__, __LINE__);
  ASSERT_NE(block, nullptr);
  EXPECT_TRUE(AllZero(block, 2000));
  EXPECT_EQ(TrackedRealloc(block, 0, __FILE__, __LINE__), nullptr);
  EXPECT_EQ(GetHeapCounters().held_bytes, before.held_bytes);
}

TEST_F(MemoryManagerTest, AlignedBlocksFreeThroughTheirMarker) {
  for (uint64_t alignment : {16u, 64u, 256u, 4096u}) {
    SCOPED_TRACE(alignment);
    HeapCounters before = GetHeapCounters();
    void* block = TrackedAllocAligned(3000, alignment, __FILE__, __LINE__);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % alignment, 0u);
    EXPECT_TRUE(IsTrackedBlock(block));
    std::memset(block, 1, 3000);
    // The usable size of an aligned block survives a reallocation.
    void* moved = TrackedRealloc(block, 5000, __FILE__, __LINE__);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(static_cast<unsigned char*>(moved)[2999], 1);
    TrackedFree(moved);
    EXPECT_EQ(GetHeapCounters().held_bytes, before.held_bytes);
  }
  // Heap blocks are 16-aligned already: no marker, and the ordinary header sits in front.
  void* plain = TrackedAllocAligned(3000, 16, __FILE__, __LINE__);
  uint32_t marker_words[2];
  std::memcpy(marker_words, static_cast<char*>(plain) - 8, sizeof marker_words);
  EXPECT_NE(marker_words[0], kAlignedMarker);
  TrackedFree(plain);
}

TEST_F(MemoryManagerTest, ExhaustionIsReportedAndReturnsNull) {
  testing::internal::CaptureStdout();
  void* block = TrackedAlloc(uint64_t{1} << 60, __FILE__, __LINE__, false);
  std::string output = testing::internal::GetCapturedStdout();
  EXPECT_EQ(block, nullptr);
  EXPECT_NE(output.find("Memory allocation failed: Attempting to allocate 1152921504606846976 bytes"),
            std::string::npos)
      << output;
}

// Every route to the C heap refuses a block past the largest request with the exhaustion
// report, and a refused resize keeps the old block whole.
TEST_F(MemoryManagerTest, RequestsPastTheLargestAllocationAreReportedAndRefused) {
  constexpr uint64_t kLimit = uint64_t{16} << 20;  // above a pool's page, which the pools still take
  const ::testing_support::AllocationLimit limit(kLimit);
  const ::testing_support::ShowEveryError shown;
  void* at_limit = TrackedAlloc(kLimit, __FILE__, __LINE__, true);
  EXPECT_NE(at_limit, nullptr);
  TrackedFree(at_limit);

  auto* kept = static_cast<unsigned char*>(TrackedAlloc(4096, __FILE__, __LINE__, false));
  ASSERT_NE(kept, nullptr);
  std::memset(kept, 0x5A, 4096);
  const struct {
    const char* route;
    void* (*request)(void* p_kept);
  } kRoutes[] = {
      {"alloc", [](void*) { return TrackedAlloc(kLimit + 1, __FILE__, __LINE__, true); }},
      {"aligned", [](void*) { return TrackedAllocAligned(kLimit + 1, 64, __FILE__, __LINE__); }},
      {"realloc", [](void* p_kept) { return TrackedRealloc(p_kept, kLimit + 1, __FILE__, __LINE__); }},
  };
  for (const auto& route : kRoutes) {
    SCOPED_TRACE(route.route);
    testing::internal::CaptureStdout();
    void* block = route.request(kept);
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(block, nullptr);
    EXPECT_NE(output.find("Memory allocation failed: Attempting to allocate 16777217 bytes"),
              std::string::npos)
        << output;
  }
  for (int i = 0; i < 4096; ++i) ASSERT_EQ(kept[i], 0x5A) << i;
  TrackedFree(kept);
}

// A resize refused past the largest request holds the block's release stripe while it asks for
// the moved block; its report frees heap blocks of its own (here: the shown error's outlet frees
// heap blocks on every stripe). Made under the stripe, that report locked it a second time and
// the thread waited on itself: the suite's entry has a short time limit.
class ReallocExhaustionTest : public MemoryManagerTest {};

// Forwards to the outlet it replaces; each shown error first frees the heap blocks it holds.
class FreeingOutlet final : public ErrorOutlet {
 public:
  FreeingOutlet() : m_previous(ErrorOutletService().Get()) { ErrorOutletService().Install(*this); }
  ~FreeingOutlet() override {
    ErrorOutletService().Install(m_previous);
    for (void* block : held) TrackedFree(block);
  }
  FreeingOutlet(const FreeingOutlet&) = delete;
  FreeingOutlet& operator=(const FreeingOutlet&) = delete;
  bool ShowDialog(const char* p_text, bool p_allow_ignore) override {
    return m_previous.ShowDialog(p_text, p_allow_ignore);
  }
  void ClearInput() override {
    ++shown;
    for (void* block : held) TrackedFree(block);
    held.clear();
    m_previous.ClearInput();
  }
  void PostQuit() override { m_previous.PostQuit(); }
  void EndProcess(int32_t p_exit_code) override { m_previous.EndProcess(p_exit_code); }

  std::vector<void*> held;  // heap blocks, freed at the next shown error
  int shown = 0;

 private:
  ErrorOutlet& m_previous;
};

TEST_F(ReallocExhaustionTest, TheReportIsMadeAfterTheStripeIsLetGo) {
  constexpr uint64_t kLimit = uint64_t{16} << 20;
  constexpr uint64_t kHeapBlock = 4096;  // past every size class: the heap route
  constexpr int kBlocksFreed = 256;      // addresses enough to meet every stripe
  constexpr int kResizes = 8;
  const ::testing_support::AllocationLimit limit(kLimit);
  const ::testing_support::ShowEveryError shown;
  FreeingOutlet outlet;
  std::vector<unsigned char*> kept;
  for (int i = 0; i < kResizes; ++i) {
    kept.push_back(static_cast<unsigned char*>(TrackedAlloc(kHeapBlock, __FILE__, __LINE__, false)));
    ASSERT_NE(kept.back(), nullptr);
    ASSERT_EQ(RouteOf(kept.back()), 0u);
    std::memset(kept.back(), 0x5A, kHeapBlock);
  }
  testing::internal::CaptureStdout();
  std::vector<void*> results;
  for (unsigned char* block : kept) {
    outlet.held.reserve(kBlocksFreed);
    for (int i = 0; i < kBlocksFreed; ++i)
      outlet.held.push_back(TrackedAlloc(kHeapBlock, __FILE__, __LINE__, false));
    results.push_back(TrackedRealloc(block, kLimit + 1, __FILE__, __LINE__));
  }
  const std::string output = testing::internal::GetCapturedStdout();
  EXPECT_EQ(outlet.shown, kResizes) << output;
  for (size_t i = 0; i < kept.size(); ++i) {
    EXPECT_EQ(results[i], nullptr);
    for (uint64_t at = 0; at < kHeapBlock; ++at) ASSERT_EQ(kept[i][at], 0x5A) << i << " " << at;
    TrackedFree(kept[i]);
  }
}

// By default no block larger than the machine's memory is asked of the C heap, which could hand
// one out that the process never backs (or, under a sanitizer, end the process).
TEST_F(MemoryManagerTest, NoBlockLargerThanTheMachineIsAskedFor) {
  const ::testing_support::AllocationLimit defaults(0);
  const uint64_t machine = uint64_t(sysconf(_SC_PHYS_PAGES)) * uint64_t(sysconf(_SC_PAGESIZE));
  testing::internal::CaptureStdout();
  void* block = TrackedAlloc(machine + 1, __FILE__, __LINE__, true);
  (void)testing::internal::GetCapturedStdout();
  EXPECT_EQ(block, nullptr);
  TrackedFree(block);
}

// Pools whose next page the heap refuses (the limit is below every pool's page). The report
// reads every pool's figures, so it is made once the pool's lock is let go; and it allocates, so
// an allocation failing inside it returns null without a second report. Before both, the first
// test waited for ever on the lock its own thread held: its entry has a short time limit.
class PoolPageExhaustionTest : public MemoryManagerTest {};

constexpr uint64_t kBelowAPage = uint64_t{64} << 10;
constexpr size_t kDrainCap = size_t{1} << 16;  // blocks taken at most from one size class
constexpr const char* kFailureLine = "Memory allocation failed: Attempting to allocate";
constexpr const char* kFiguresLine = "Total memory used = ";

// Takes blocks of p_size into out_held (room reserved by the caller, so that it does not
// allocate meanwhile) until one is refused or p_cap are held; true when one was refused.
bool TakeUntilRefused(uint64_t p_size, std::vector<void*>& out_held, size_t p_cap) {
  for (size_t i = 0; i < p_cap; ++i) {
    void* block = TrackedAlloc(p_size, __FILE__, __LINE__, false);
    if (!block) return true;
    out_held.push_back(block);
  }
  return false;
}

size_t OccurrencesOf(const std::string& p_text, const std::string& p_part) {
  size_t count = 0;
  for (size_t at = p_text.find(p_part); at != std::string::npos; at = p_text.find(p_part, at + 1)) ++count;
  return count;
}

void ReleaseAll(std::vector<void*>& p_held) {
  for (void* block : p_held) TrackedFree(block);
  p_held.clear();
}

// What a request printed: the figures go to standard output, the error to both streams.
struct Printed {
  std::string out;
  std::string err;
};

// Runs p_request with the limit below every pool's page.
template <typename Request>
Printed PrintedWithoutPages(Request&& p_request) {
  const ::testing_support::ShowEveryError shown;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  {
    const ::testing_support::AllocationLimit limit(kBelowAPage);
    p_request();
  }
  Printed printed;
  printed.err = testing::internal::GetCapturedStderr();
  printed.out = testing::internal::GetCapturedStdout();
  return printed;
}

// The 512-byte class, whose pages are 2 MiB: the request is refused with one report (its
// figures; its error text too when the blocks that text needs can still be had).
TEST_F(PoolPageExhaustionTest, AFailedPageIsReportedOnceAndTheAllocationIsNull) {
  if constexpr (kPlainMalloc) GTEST_SKIP() << "every block takes the heap route in this build";
  std::vector<void*> held;
  held.reserve(kDrainCap);
  bool refused = false;
  const Printed printed = PrintedWithoutPages([&] { refused = TakeUntilRefused(512, held, kDrainCap); });
  ReleaseAll(held);
  EXPECT_TRUE(refused);
  EXPECT_EQ(OccurrencesOf(printed.out, kFiguresLine), 1u) << printed.out;
  EXPECT_LE(OccurrencesOf(printed.err, kFailureLine), 1u) << printed.err;
  // The pool's lock was let go: it serves again.
  void* again = TrackedAlloc(512, __FILE__, __LINE__, false);
  EXPECT_NE(again, nullptr);
  TrackedFree(again);
}

// With every size class out of pages the report's own allocations fail too: they return null
// without reporting, and each failed request still ends with null.
TEST_F(PoolPageExhaustionTest, AReportWithEveryPoolDryDoesNotReportItself) {
  if constexpr (kPlainMalloc) GTEST_SKIP() << "every block takes the heap route in this build";
  std::vector<void*> held;
  held.reserve(kDrainCap * detail::kSizeClassCount);
  size_t refused = 0;
  void* last = nullptr;
  const Printed printed = PrintedWithoutPages([&] {
    for (uint32_t size : detail::kClassBlockSize) refused += TakeUntilRefused(size, held, kDrainCap);
    last = TrackedAlloc(8, __FILE__, __LINE__, false);
  });
  ReleaseAll(held);
  EXPECT_EQ(refused, size_t{detail::kSizeClassCount});
  EXPECT_EQ(last, nullptr);
  // At most one report for each refused request: none raised from inside a report.
  EXPECT_LE(OccurrencesOf(printed.out, kFiguresLine), refused + 1) << printed.out;
  EXPECT_LE(OccurrencesOf(printed.err, kFailureLine), refused + 1) << printed.err;
}

// The runner's side of an error shown with a window: the dialogs and quits it was asked for.
class CountingOutlet final : public NoErrorOutlet {
 public:
  bool ShowDialog(const char*, bool) override {
    ++dialogs;
    return false;
  }
  void PostQuit() override { ++quits; }
  int dialogs = 0;
  int quits = 0;
};

// Memory ran out in a run with a window: the out-of-memory error's dialog text finds no memory
// either, so the dialog is never shown. The error's line is printed from its constant instead,
// and the game ends all the same; nothing escapes the handler, and the earlier dialog's text is
// kept whole (it was freed before its successor was laid out, and freed again at the end).
TEST_F(PoolPageExhaustionTest, AnOutOfMemoryErrorWhoseDialogFindsNoMemoryIsPrintedAndEndsTheGame) {
  if constexpr (kPlainMalloc) GTEST_SKIP() << "every block takes the heap route in this build";
  constexpr const char* kShown = "ERROR!!! :: Out of memory: the game could not get the memory it needed\n";
  constexpr const char* kEarlier = "an earlier error shown in its dialog";
  CountingOutlet outlet;
  ErrorOutletService().Install(outlet);
  (void)ShowErrorForm(kEarlier, true);
  std::vector<void*> held;
  held.reserve(kDrainCap * detail::kSizeClassCount);
  size_t refused = 0;
  bool escaped = false;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  {
    const ::testing_support::AllocationLimit limit(kBelowAPage);
    for (uint32_t size : detail::kClassBlockSize) refused += TakeUntilRefused(size, held, kDrainCap);
    // The drain's own refusals are reported headless; the error below is the first with a window.
    GetErrorState().headless = false;
    GetErrorState().show_errors = true;
    GetErrorState().fatal_shown = false;
    outlet.dialogs = outlet.quits = 0;
    try {
      throw std::bad_alloc();
    } catch (...) {
      try {
        HandleUncaughtException();
      } catch (...) {
        escaped = true;
      }
    }
  }
  const std::string errors = testing::internal::GetCapturedStderr();
  const std::string output = testing::internal::GetCapturedStdout();
  ReleaseAll(held);
  ErrorOutletService().Remove();
  const int32_t room_change = GetRunState().pending_room_change;
  GetRunState().pending_room_change = kNoRoomChange;
  EXPECT_EQ(refused, size_t{detail::kSizeClassCount});
  EXPECT_FALSE(escaped) << "an exception left the handler";
  EXPECT_EQ(outlet.dialogs, 0) << "the dialog's text was laid out: memory was left";
  EXPECT_EQ(OccurrencesOf(output, kShown), 1u) << output;
  EXPECT_EQ(OccurrencesOf(errors, kShown), 1u) << errors;
  EXPECT_TRUE(GetErrorState().fatal_shown);
  EXPECT_EQ(room_change, kRoomChangeEndGameError);
  EXPECT_EQ(outlet.quits, 1);
  const char* form = ScriptSystem::State().errors.form_text;
  ASSERT_NE(form, nullptr);
  EXPECT_NE(std::string(form).find(kEarlier), std::string::npos) << form;
}

// The report's text takes blocks of some size classes. Whichever ran dry (one class, or all of
// them), a refused request's failure line reaches the console, naming its size.
TEST_F(PoolPageExhaustionTest, TheFailureLineReachesTheConsoleWhicheverClassRanDry) {
  if constexpr (kPlainMalloc) GTEST_SKIP() << "every block takes the heap route in this build";
  constexpr uint64_t kRefused = kBelowAPage + 1;  // past the limit: the heap route refuses it
  const std::string expected = std::string(kFailureLine) + " " + std::to_string(kRefused) + " bytes";
  std::vector<std::vector<uint32_t>> rows;
  for (uint32_t size : detail::kClassBlockSize) rows.push_back({size});
  rows.emplace_back(std::begin(detail::kClassBlockSize), std::end(detail::kClassBlockSize));
  for (const std::vector<uint32_t>& dry : rows) {
    SCOPED_TRACE(dry.size() == 1 ? std::to_string(dry[0]) + "-byte class dry" : "every class dry");
    std::vector<void*> held;
    held.reserve(kDrainCap * dry.size());
    size_t refused = 0;
    void* block = nullptr;
    const Printed printed = PrintedWithoutPages([&] {
      for (uint32_t size : dry) refused += TakeUntilRefused(size, held, kDrainCap);
      block = TrackedAlloc(kRefused, __FILE__, __LINE__, false);
    });
    ReleaseAll(held);
    EXPECT_EQ(refused, dry.size());
    EXPECT_EQ(block, nullptr);
    EXPECT_NE(printed.err.find(expected), std::string::npos) << printed.err;
  }
}

// Tells the optimiser that the block may be read: an optimised build may otherwise leave out a
// new-expression whose result goes nowhere but its delete (with its call to the allocator), and
// the stores into a block that is released next.
void KeepBlock(const void* p_block) {
  asm volatile("" : : "r"(p_block) : "memory");
}

TEST_F(MemoryManagerTest, GlobalNewIsZeroedNeverNullAndAligned) {
  for (size_t size : {size_t{24}, size_t{700}}) {
    auto* first = new unsigned char[size];
    std::memset(first, 0xCD, size);
    KeepBlock(first);
    delete[] first;
    auto* second = new unsigned char[size];  // often the block just released
    EXPECT_TRUE(AllZero(second, size));
    delete[] second;
  }
  void* empty = ::operator new(0);
  EXPECT_NE(empty, nullptr);
  ::operator delete(empty);

  struct alignas(128) Wide {
    char bytes[300];
  };
  auto* wide = new Wide;
  EXPECT_EQ(reinterpret_cast<uintptr_t>(wide) % 128, 0u);
  EXPECT_TRUE(AllZero(wide, sizeof(Wide)));
  delete wide;

  EXPECT_THROW((void)::operator new (size_t{1} << 60), std::bad_alloc);
}

TEST_F(MemoryManagerTest, TheThreadCountsEveryBlockItAsksFor) {
  // Each route once: a pool block, a heap block, the global new, a reallocation that moves. The
  // first round may also take pool pages; the second finds them there.
  uint64_t asked = 0;
  for (int round = 0; round < 2; ++round) {
    const uint64_t before = ThreadAllocationCount();
    void* pooled = MemAlloc(24);
    void* heaped = MemAlloc(4096);
    auto* made = new int(7);
    KeepBlock(made);
    void* moved = MemRealloc(pooled, 2048);
    asked = ThreadAllocationCount() - before;
    MemFree(moved);
    MemFree(heaped);
    delete made;
    if (round == 1) {
      EXPECT_EQ(ThreadAllocationCount() - before, asked) << "releases are not counted";
    }
  }
  EXPECT_EQ(asked, 4u);
  // Another thread's blocks are its own (starting the thread takes a block or two here).
  const uint64_t before = ThreadAllocationCount();
  uint64_t counted_there = 0;
  std::thread([&counted_there] {
    const uint64_t start = ThreadAllocationCount();
    for (int i = 0; i < 1000; ++i) MemFree(MemAlloc(16));
    counted_there = ThreadAllocationCount() - start;
  }).join();
  EXPECT_EQ(counted_there, 1000u);
  EXPECT_LT(ThreadAllocationCount() - before, 10u);
}

TEST_F(MemoryManagerTest, StatsCallbackSeesOnlyNonZeroFigures) {
  struct Seen {
    std::vector<std::string> names;
    std::vector<int64_t> values;
  } seen;
  ReportMemoryStats(
      [](void* p_user, const char* p_name, int64_t p_value) {
        auto* s = static_cast<Seen*>(p_user);
        s->names.emplace_back(p_name);
        s->values.push_back(p_value);
      },
      &seen, true);
  MemoryFigures figures = DebugGetMemoryStats();
  for (size_t i = 0; i < seen.names.size(); ++i) EXPECT_NE(seen.values[i], 0) << seen.names[i];
  // The peak never falls below what was in use when it was read.
  EXPECT_GE(figures.peak, figures.total_used);
}

// Free variable cells (in the cell pool and on the main list) are free memory in the figures,
// beside the memory manager's own pools.
TEST_F(MemoryManagerTest, TheFiguresCountFreeVariableCellsAsFree) {
  RValue* cell = AllocVariableCell();  // the cell pool has a page from here on
  ASSERT_NE(cell, nullptr);
  FreeVariableCell(cell);
  const uint64_t cells_free = GetVariableCellMemoryInUse();
  ASSERT_GT(cells_free, 0u);
  const MemoryFigures figures = DebugGetMemoryStats();
  EXPECT_EQ(figures.free, GetPoolMemoryInUse() + cells_free);
}

// The figure in use follows the heap's blocks, whichever allocator serves them (the sanitizer's
// here): holding many small blocks raises it by about their size, and freeing them lowers it again.
TEST_F(MemoryManagerTest, TheMemoryInUseFollowsTheHeapsBlocks) {
  constexpr size_t kBlocks = 4096, kBlockBytes = 4096, kHeld = kBlocks * kBlockBytes;
  const uint64_t before = DebugGetMemoryStats().total_used;
  std::vector<void*> blocks;
  blocks.reserve(kBlocks);
  for (size_t i = 0; i < kBlocks; ++i) blocks.push_back(std::malloc(kBlockBytes));
  const uint64_t holding = DebugGetMemoryStats().total_used;
  for (void* block : blocks) std::free(block);
  const uint64_t after = DebugGetMemoryStats().total_used;
  EXPECT_GE(holding, before + kHeld) << "before " << before;
  EXPECT_LE(after + kHeld, holding) << "before " << before;
}

// Many threads allocate and release mixed pool and heap blocks; each block keeps its own pattern.
TEST_F(MemoryManagerTest, ConcurrentAllocateAndFreeKeepBlocksApart) {
  std::atomic<int> corrupted{0};
  auto worker = [&](unsigned p_seed) {
    std::mt19937 random(p_seed);
    std::vector<std::pair<unsigned char*, size_t>> held;
    for (int step = 0; step < 20000; ++step) {
      if (held.size() < 64 && (random() % 3 != 0 || held.empty())) {
        size_t size = 1 + random() % (random() % 8 == 0 ? 20000 : 520);
        auto* block = static_cast<unsigned char*>(TrackedAlloc(size, __FILE__, __LINE__, false));
        std::memset(block, static_cast<int>(p_seed), size);
        held.emplace_back(block, size);
      } else {
        size_t at = random() % held.size();
        auto [block, size] = held[at];
        for (size_t i = 0; i < size; ++i)
          if (block[i] != static_cast<unsigned char>(p_seed)) {
            ++corrupted;
            break;
          }
        TrackedFree(block);
        held[at] = held.back();
        held.pop_back();
      }
    }
    for (auto [block, size] : held) TrackedFree(block);
  };
  std::vector<std::thread> threads;
  for (unsigned t = 1; t <= 8; ++t) threads.emplace_back(worker, t);
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(corrupted.load(), 0);
}

// Blocks a thread keeps for reuse count as free, and go back to the pools when the thread ends:
// the free figure drops by exactly the blocks still held and returns once they are released.
TEST_F(MemoryManagerTest, BlocksHeldForReuseCountAsFreeAndOutliveTheirThread) {
  if (kPlainMalloc) GTEST_SKIP() << "pools are off in plain-malloc builds";
  constexpr int kBlocks = 3000;
  constexpr uint64_t kSize = 64;
  // Give every class its first page (starting a thread allocates too), and this one room for
  // all the blocks below, so that the figures move by blocks only.
  for (uint64_t size : {8, 16, 32, 64, 128, 256, 512, 16384})
    TrackedFree(TrackedAlloc(size, __FILE__, __LINE__, false));
  std::vector<void*> warm(2 * kBlocks);
  for (void*& block : warm) block = TrackedAlloc(kSize, __FILE__, __LINE__, false);
  for (void* block : warm) TrackedFree(block);
  const uint64_t free_before = GetPoolMemoryInUse();

  std::vector<void*> kept;
  kept.reserve(kBlocks);
  int64_t change_in_thread = 0;
  std::thread worker([&] {
    std::vector<void*> made(kBlocks);
    const uint64_t free_at_start = GetPoolMemoryInUse();
    for (void*& block : made) block = TrackedAlloc(kSize, __FILE__, __LINE__, true);
    for (int i = 0; i < kBlocks; i += 2) TrackedFree(made[i]);
    for (int i = 1; i < kBlocks; i += 2) kept.push_back(made[i]);
    change_in_thread = static_cast<int64_t>(GetPoolMemoryInUse() - free_at_start);
  });
  worker.join();
  EXPECT_EQ(change_in_thread, -int64_t{kBlocks / 2 * kSize});
  EXPECT_EQ(GetPoolMemoryInUse(), free_before - kBlocks / 2 * kSize);
  for (void* block : kept) TrackedFree(block);  // released on another thread than they were made
  EXPECT_EQ(GetPoolMemoryInUse(), free_before);
}

// Releases a block when its thread ends; made on first use, before anything else on the thread.
struct LateRelease {
  void* block = nullptr;
  ~LateRelease() { TrackedFree(block); }
};
thread_local LateRelease t_late_release;

// A thread whose cache is not serving yet, or no longer, releases at the pools: a block released
// as a thread's first request, and one released by a thread-local destructor that runs after the
// thread's blocks went back, both count as free once the thread is gone.
TEST_F(MemoryManagerTest, ReleasesBeforeAThreadsCacheStartsAndAfterItEndsReachThePools) {
  if (kPlainMalloc) GTEST_SKIP() << "pools are off in plain-malloc builds";
  constexpr uint64_t kSize = 64;
  // Every class has its first page (starting a thread allocates too), so that the figures move
  // by blocks only.
  for (uint64_t size : {8, 16, 32, 64, 128, 256, 512, 16384})
    TrackedFree(TrackedAlloc(size, __FILE__, __LINE__, false));
  void* first = TrackedAlloc(kSize, __FILE__, __LINE__, false);
  void* last = TrackedAlloc(kSize, __FILE__, __LINE__, false);
  const uint64_t free_before = GetPoolMemoryInUse();
  std::thread([first, last] {
    t_late_release.block = last;  // made before the cache starts, so destroyed after it retires
    TrackedFree(first);
  }).join();
  EXPECT_EQ(GetPoolMemoryInUse(), free_before + 2 * kSize);
}

// Blocks made on one thread and released on another are handed out again, never to two owners.
TEST_F(MemoryManagerTest, BlocksReleasedOnAnotherThreadAreReusedOnce) {
  constexpr int kRounds = 20000;
  std::mutex lock;
  std::set<void*> live;
  std::vector<unsigned char*> passed;
  std::atomic<bool> producing{true};
  std::atomic<int> faults{0};
  auto claim = [&](void* p_block) {
    std::scoped_lock guard(lock);
    if (!live.insert(p_block).second) ++faults;
  };
  auto drop = [&](void* p_block) {
    std::scoped_lock guard(lock);
    live.erase(p_block);
  };
  std::thread producer([&] {
    for (int i = 0; i < kRounds; ++i) {
      auto* block = static_cast<unsigned char*>(TrackedAlloc(24 + i % 40, __FILE__, __LINE__, false));
      claim(block);
      std::memset(block, 0x5A, 24);
      std::scoped_lock guard(lock);
      passed.push_back(block);
    }
    producing = false;
  });
  std::thread consumer([&] {
    std::vector<void*> own;
    while (true) {
      std::vector<unsigned char*> batch;
      {
        std::scoped_lock guard(lock);
        batch.swap(passed);
      }
      if (batch.empty() && !producing) break;
      for (unsigned char* block : batch) {
        for (int i = 0; i < 24; ++i)
          if (block[i] != 0x5A) ++faults;
        drop(block);
        TrackedFree(block);
        void* mine = TrackedAlloc(32, __FILE__, __LINE__, false);  // often one the producer made
        claim(mine);
        own.push_back(mine);
      }
      for (void* block : own) {
        drop(block);
        TrackedFree(block);
      }
      own.clear();
    }
  });
  producer.join();
  consumer.join();
  EXPECT_EQ(faults.load(), 0);
}

}  // namespace
}  // namespace script
