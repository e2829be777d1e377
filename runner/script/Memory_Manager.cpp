#include "runner/script/Memory_Manager.h"

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "runner/platform/Platform.h"
#include "runner/script/Error_Report.h"
#include "runner/script/Memory_NoDestroy.h"
#include "runner/script/Memory_Pool.h"
#include "runner/script/Memory_RecordPool.h"
#include "runner/script/Memory_ThreadCache.h"
#include "runner/script/Variable_Map.h"

// Under AddressSanitizer its allocator stands in for the C heap, which mallinfo2 then no longer
// sees: the heap's figure is the allocator's own count.
#if defined(__SANITIZE_ADDRESS__)
#define RUNNER_SANITIZER_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RUNNER_SANITIZER_HEAP 1
#endif
#endif
#if defined(RUNNER_SANITIZER_HEAP)
// The sanitizer runtime's count of the bytes its allocator holds for the program (GCC ships the
// runtime without its interface headers).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace script {

namespace {

// The guarded header in front of every heap block. The size's upper half lives in the first
// word, which stays 0 for any block under 4 GiB.
struct GuardHeader {
  uint32_t zero0;
  uint32_t size_high;
  uint32_t size;
  uint32_t marker1;
  uint32_t marker2;
  uint32_t zero1[2];
  uint32_t unused;
};
static_assert(sizeof(GuardHeader) == kGuardHeaderSize, "the header is 32 bytes");

constexpr uint64_t kMaxRequest = uint64_t{1} << 48;

// --- Process-wide state, constant-initialised so that it works during static initialisation.
constinit std::mutex g_heap_lock;
constinit uint64_t g_held_bytes = 0;
// Per thread, so that a reading is not disturbed by the collector's or the workers' blocks.
constinit thread_local uint64_t t_allocations = 0;
// Set while this thread reports an exhaustion: the report allocates, and an allocation failing
// inside it returns null without a second report.
constinit thread_local bool t_reporting_exhaustion = false;
// Set when an allocation failed inside this thread's report: its text may have been lost.
constinit thread_local bool t_report_starved = false;
// While a thread holds a release stripe lock, an exhaustion report is kept here and made once
// the lock is let go: the report allocates and frees, and a heap block it frees can need the same
// stripe.
struct DeferredExhaustion {
  bool failed = false;
  uint64_t size = 0;
};
constinit thread_local DeferredExhaustion* t_deferred_exhaustion = nullptr;
constinit uint64_t g_peak_bytes = 0;
constinit std::atomic<bool> g_initialised{false};
constinit std::atomic<bool> g_poison_freed{false};
constexpr unsigned char kFreedFill = 0xDD;
constinit std::mutex g_stripe_locks[32];
constinit platform::LazyMutex g_memory_manager_mutex("MemoryManagerMutex");
// The largest block one request may take, as set; 0 stands for the machine's memory.
constinit std::atomic<uint64_t> g_largest_request{0};

// The machine's physical memory, or the format's largest request when the system does not say.
uint64_t MachineMemory() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long page_size = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || page_size <= 0) return kMaxRequest;
  return uint64_t(pages) * uint64_t(page_size);
}

// True when a block of p_size bytes may be asked of the C heap at all.
bool WithinLargestRequest(uint64_t p_size) {
  return p_size <= LargestAllocation();
}

// The size class index of a request (PoolClassFor, without its loop), or -1 for the heap route.
int ClassIndexFor(uint64_t p_size) {
  if (p_size <= 8) return 0;
  if (p_size <= 512) return std::bit_width(p_size - 1) - 3;
  return p_size == 16384 ? detail::kSizeClassCount - 1 : -1;
}
static_assert(detail::SizeClassIndex(PoolClassFor(100)) == 4 && detail::SizeClassIndex(PoolClassFor(9)) == 1);

bool UsePools() {
  return !kPlainMalloc && g_initialised.load(std::memory_order_acquire);
}

GuardHeader* HeaderOf(void* p_block) {
  return reinterpret_cast<GuardHeader*>(static_cast<char*>(p_block) - kGuardHeaderSize);
}

bool HasMarkers(const GuardHeader* p_header) {
  return p_header->marker1 == kHeaderMarker1 && p_header->marker2 == kHeaderMarker2;
}

uint64_t HeaderSize(const GuardHeader* p_header) {
  return (uint64_t{p_header->size_high} << 32) | p_header->size;
}

// For an aligned block: the distance back to the underlying block, or 0 when there is no marker.
uint32_t AlignedDistance(const void* p_block) {
  const auto* words = static_cast<const uint32_t*>(p_block);
  uint32_t distance = words[-1];
  if ((distance & 0x80000000u) == 0 || words[-2] != kAlignedMarker) return 0;
  return distance & 0x7FFFFFFFu;
}

void* HeapAllocate(uint64_t p_size, bool p_clear) {
  if (!WithinLargestRequest(p_size)) return nullptr;
  size_t total = static_cast<size_t>(p_size) + kGuardHeaderSize;
  void* raw = p_clear ? std::calloc(1, total) : std::malloc(total);
  if (!raw) return nullptr;
  auto* header = static_cast<GuardHeader*>(raw);
  header->zero0 = 0;
  header->size_high = static_cast<uint32_t>(p_size >> 32);
  header->size = static_cast<uint32_t>(p_size);
  header->marker1 = kHeaderMarker1;
  header->marker2 = kHeaderMarker2;
  header->zero1[0] = header->zero1[1] = 0;
  {
    std::scoped_lock guard(g_heap_lock);
    g_held_bytes += p_size;
    if (g_held_bytes > g_peak_bytes) g_peak_bytes = g_held_bytes;
  }
  return static_cast<char*>(raw) + kGuardHeaderSize;
}

void PrintFigures(const MemoryFigures& p_figures) {
  auto line = [](const char* p_format, uint64_t p_value) {
    if (p_value == 0) return;
    platform::ReleaseConsole().Output(p_format, static_cast<long long>(p_value),
                                      static_cast<unsigned long long>(p_value), double(p_value) / 1048576.0);
  };
  line("Total memory used = %lld (0x%08llx) bytes %.2fMB\n", p_figures.total_used);
  line("Free memory = %lld (0x%08llx) bytes %.2fMB\n", p_figures.free);
  line("Peak memory used = %lld (0x%08llx) bytes %.2fMB\n", p_figures.peak);
}

// Marks the thread as reporting for the scope, so that the report's own failed allocations stay
// silent; let go on every exit, the report's thrown script error included.
class ExhaustionReportScope {
 public:
  ExhaustionReportScope() {
    t_reporting_exhaustion = true;
    t_report_starved = false;
  }
  ~ExhaustionReportScope() { t_reporting_exhaustion = false; }
  ExhaustionReportScope(const ExhaustionReportScope&) = delete;
  ExhaustionReportScope& operator=(const ExhaustionReportScope&) = delete;
};

// Keeps the thread's exhaustion reports in p_deferred for the scope (the one made last wins).
class DeferredExhaustionScope {
 public:
  explicit DeferredExhaustionScope(DeferredExhaustion& p_deferred) : m_previous(t_deferred_exhaustion) {
    t_deferred_exhaustion = &p_deferred;
  }
  ~DeferredExhaustionScope() { t_deferred_exhaustion = m_previous; }
  DeferredExhaustionScope(const DeferredExhaustionScope&) = delete;
  DeferredExhaustionScope& operator=(const DeferredExhaustionScope&) = delete;

 private:
  DeferredExhaustion* m_previous;
};

std::mutex& StripeLockFor(const void* p_block) {
  auto address = reinterpret_cast<uintptr_t>(p_block);
  return g_stripe_locks[(((address >> 8) ^ address) * 7) % 32];
}

// Gives a block to the pool that owns its page: a size class's through the thread's cache.
// False when the page is no pool's, or its pool refuses the block.
bool ReleaseToPool(const PageHit& p_page, void* p_block) {
  const bool poison = g_poison_freed.load(std::memory_order_relaxed);
  if (p_page.size_class >= 0) {
    if (poison) std::memset(p_block, kFreedFill, detail::kClassBlockSize[p_page.size_class]);
    detail::ClassRelease(p_page.size_class, p_block);
    return true;
  }
  if (p_page.page_start == 0) return false;
  CBucketBase* pool = PageOwner(p_page.page_start);
  if (poison) std::memset(p_block, kFreedFill, pool->BlockSize());
  return pool->Release(p_block);
}

// Releases a block that no pool owns: a guarded heap block, or one the C heap made directly.
void ReleaseHeapBlock(void* p_block) {
  std::scoped_lock guard(g_heap_lock);
  uint32_t distance = AlignedDistance(p_block);
  void* underlying = static_cast<char*>(p_block) - distance;
  GuardHeader* header = HeaderOf(underlying);
  if (HasMarkers(header)) {
    g_held_bytes -= HeaderSize(header);
    if (g_poison_freed.load(std::memory_order_relaxed))
      std::memset(p_block, kFreedFill, HeaderSize(header) - distance);
    std::free(header);
  } else {
    std::free(p_block);  // a block the C allocator made directly
  }
}

// The usable size of a block made here, or nothing when the block is not ours.
bool FindBlockSize(void* p_block, uint64_t& out_size) {
  if (CBucketBase* pool = PageTableFind(p_block)) {
    out_size = pool->BlockSize();
    return true;
  }
  std::scoped_lock guard(g_heap_lock);
  uint32_t distance = AlignedDistance(p_block);
  const GuardHeader* header = HeaderOf(static_cast<char*>(p_block) - distance);
  if (!HasMarkers(header)) return false;
  out_size = HeaderSize(header) - distance;
  return true;
}

// A large block growing by at least a quarter is moved by copying rather than resized by the C
// heap: the C heap remaps such blocks, and on virtualised machines the first touch of each
// remapped page costs many times what copying it does (a collection's first walk of a grown
// array or table paid that for every page). Smaller steps keep the C heap's resize, so that a
// block grown a little at a time is not copied each time.
constexpr uint64_t kCopyGrowthFrom = uint64_t{128} * 1024;
bool GrowsByCopy(uint64_t p_old_size, uint64_t p_new_size) {
  return p_new_size >= kCopyGrowthFrom && p_new_size >= p_old_size + p_old_size / 4;
}

// A heap block that stays a heap block is resized by the C heap, which can often grow it in
// place instead of copying. Null when this block or size does not qualify or the C heap refused
// (the caller then takes the general path, which reports exhaustion).
void* ResizeHeapBlock(void* p_block, uint64_t p_old_size, uint64_t p_new_size) {
  if (!WithinLargestRequest(p_new_size) || (UsePools() && PoolClassFor(p_new_size) != 0)) return nullptr;
  if (GrowsByCopy(p_old_size, p_new_size)) return nullptr;
  if (PageTableFind(p_block) || AlignedDistance(p_block) != 0) return nullptr;
  GuardHeader* header = HeaderOf(p_block);
  void* raw = std::realloc(header, static_cast<size_t>(p_new_size) + kGuardHeaderSize);
  if (!raw) return nullptr;
  header = static_cast<GuardHeader*>(raw);
  header->size_high = static_cast<uint32_t>(p_new_size >> 32);
  header->size = static_cast<uint32_t>(p_new_size);
  auto* block = static_cast<char*>(raw) + kGuardHeaderSize;
  if (p_new_size > p_old_size)
    std::memset(block + p_old_size, 0, static_cast<size_t>(p_new_size - p_old_size));
  std::scoped_lock guard(g_heap_lock);
  g_held_bytes = g_held_bytes - p_old_size + p_new_size;
  if (g_held_bytes > g_peak_bytes) g_peak_bytes = g_held_bytes;
  return block;
}

// The heap route of an allocation (and every route before start-up): the whole of the request,
// out of line so that the pool route needs no stack frame.
[[gnu::noinline]] void* AllocateFromHeap(uint64_t p_size, bool p_clear) {
  void* block = HeapAllocate(p_size, p_clear);
  if (!block) ReportExhaustion(p_size);
  return block;
}

// A release that the common path does not take: a block of another pool or of the heap, or any
// block while freed blocks are being poisoned. The stripe lock serialises only the heap route.
[[gnu::noinline]] void ReleaseUncommon(void* p_block, bool p_internal) {
  if (ReleaseToPool(PageTableLookup(p_block), p_block)) return;
  if (p_internal) {
    ReleaseHeapBlock(p_block);
    return;
  }
  std::scoped_lock stripe(StripeLockFor(p_block));
  ReleaseHeapBlock(p_block);
}

}  // namespace

namespace {

constexpr const char kExhaustionFormat[] = "Memory allocation failed: Attempting to allocate %llu bytes\n";

// The failure's line when the report could not be made whole (the memory its text needs is what
// ran out): formatted on the stack by the console, which takes no memory manager block for it.
void PrintExhaustionLine(uint64_t p_size) {
  if (GetErrorState().quiet) return;
  try {
    platform::ReleaseConsole().OutputError(kExhaustionFormat, static_cast<unsigned long long>(p_size));
  } catch (const std::bad_alloc&) {
    // A listener of the console (the debugger's queue, the overlay's log) found no memory.
  }
}

}  // namespace

void ReportExhaustion(uint64_t p_size) {
  if (t_reporting_exhaustion) {
    t_report_starved = true;
    return;
  }
  if (DeferredExhaustion* deferred = t_deferred_exhaustion) {
    *deferred = {true, p_size};
    return;
  }
  const ExhaustionReportScope reporting;
  try {
    PrintFigures(DebugGetMemoryStats());
    ReportRuntimeError(kExhaustionFormat, static_cast<unsigned long long>(p_size));
  } catch (const std::bad_alloc&) {
    // The report itself found no memory: its line is printed alone, and the failed allocation
    // still returns null.
    PrintExhaustionLine(p_size);
  } catch (...) {
    // Raised as a script error: one built short of memory may have lost its text.
    if (t_report_starved) PrintExhaustionLine(p_size);
    throw;
  }
}

void* AllocatePoolPage(uint64_t p_size) {
  ++t_allocations;
  return HeapAllocate(p_size, false);
}

void* TrackedAlloc(uint64_t p_size, const char* p_file, int p_line, bool p_clear) {
  if (p_size == 0) return nullptr;
  ++t_allocations;
  const int class_index = UsePools() ? ClassIndexFor(p_size) : -1;
  if (class_index >= 0) [[likely]]
    return detail::ClassAllocate(class_index, p_clear);  // a failed page was reported
  return AllocateFromHeap(p_size, p_clear);
}

void* TrackedAllocAligned(uint64_t p_size, uint64_t p_alignment, const char* p_file, int p_line) {
  if (p_size == 0) return nullptr;
  RUNNER_ASSERT(p_alignment && (p_alignment & (p_alignment - 1)) == 0, "alignment is a power of two");
  if (!WithinLargestRequest(p_size) || p_alignment > 0x40000000u) {
    ReportExhaustion(p_size);
    return nullptr;
  }
  void* block = TrackedAlloc(p_size + p_alignment - 1, p_file, p_line, false);
  if (!block) return nullptr;
  auto address = reinterpret_cast<uintptr_t>(block);
  uintptr_t rounded = (address + p_alignment - 1) & ~uintptr_t(p_alignment - 1);
  if (rounded != address) {
    uintptr_t distance = rounded - address;
    // Blocks are at least 16-aligned, so a moved address has room for its 8-byte marker.
    RUNNER_ASSERT(distance >= 8, "aligned marker does not fit");
    auto* words = reinterpret_cast<uint32_t*>(rounded);
    words[-2] = kAlignedMarker;
    words[-1] = static_cast<uint32_t>(distance) | 0x80000000u;
  }
  return reinterpret_cast<void*>(rounded);
}

uint64_t LargestAllocation() {
  // Read once: the machine's memory does not change while the process runs.
  static const uint64_t kMachineMemory = MachineMemory();
  const uint64_t set = g_largest_request.load(std::memory_order_relaxed);
  return std::min(set ? set : kMachineMemory, kMaxRequest);
}

void SetLargestAllocation(uint64_t p_bytes) {
  g_largest_request.store(p_bytes, std::memory_order_relaxed);
}

uint64_t ThreadAllocationCount() {
  return t_allocations;
}

void NoteThreadAllocation() {
  ++t_allocations;
}

void TrackedFree(void* p_block, bool p_internal) {
  if (!p_block) return;
  // A size class's block takes no lock and makes no call here: the page table is read without
  // one and the thread's cache takes the block.
  const int32_t size_class = PageTableSizeClass(p_block);
  if (size_class >= 0 && !g_poison_freed.load(std::memory_order_relaxed)) [[likely]] {
    detail::ClassRelease(size_class, p_block);
    return;
  }
  ReleaseUncommon(p_block, p_internal);
}

namespace {

// The body of a resize of p_block, made while its release stripe is held.
void* ReallocUnderStripe(void* p_block, uint64_t p_new_size, const char* p_file, int p_line) {
  uint64_t old_size = 0;
  if (!FindBlockSize(p_block, old_size)) {
    platform::DebugConsole().Output("Why are we reallocing a block that we didn't alloc?!\n");
    std::abort();
  }
  if (p_new_size == old_size) return p_block;
  if (p_new_size == 0) {
    TrackedFree(p_block, true);
    return nullptr;
  }
  if (void* resized = ResizeHeapBlock(p_block, old_size, p_new_size)) {
    ++t_allocations;
    return resized;
  }
  void* moved = TrackedAlloc(p_new_size, p_file, p_line, true);
  if (!moved) return nullptr;
  std::memcpy(moved, p_block, static_cast<size_t>(old_size < p_new_size ? old_size : p_new_size));
  TrackedFree(p_block, true);
  return moved;
}

}  // namespace

void* TrackedRealloc(void* p_block, uint64_t p_new_size, const char* p_file, int p_line) {
  if (!p_block) return TrackedAlloc(p_new_size, p_file, p_line, true);
  DeferredExhaustion failure;
  void* resized;
  {
    const DeferredExhaustionScope deferred(failure);
    std::scoped_lock stripe(StripeLockFor(p_block));
    resized = ReallocUnderStripe(p_block, p_new_size, p_file, p_line);
  }
  if (failure.failed) ReportExhaustion(failure.size);  // the stripe is let go
  return resized;
}

void TrackedReallocInPlace(void** p_block_variable, uint64_t p_new_size, const char* p_file, int p_line) {
  *p_block_variable = TrackedRealloc(*p_block_variable, p_new_size, p_file, p_line);
}

bool IsTrackedBlock(const void* p_block) {
  if (!p_block || PageTableFind(p_block)) return false;
  std::scoped_lock guard(g_heap_lock);
  uint32_t distance = AlignedDistance(p_block);
  const char* underlying = static_cast<const char*>(p_block) - distance;
  return HasMarkers(reinterpret_cast<const GuardHeader*>(underlying - kGuardHeaderSize));
}

namespace {

#if defined(__GLIBC__) && !defined(RUNNER_SANITIZER_HEAP)
// The C heap's thresholds. By default glibc maps blocks from 128 KB up on their own and hands the
// free memory at its top back to the system once 128 KB lie there, so a large block that is made
// and freed again and again (an array grown anew each frame) faults its pages in every time.
// Blocks up to 32 MB (glibc's largest mapping threshold) come from the heap instead, and up to
// 256 MB may lie free at its top before it is trimmed.
constexpr int kHeapMappingThreshold = 32 * 1024 * 1024;
constexpr int kHeapTrimThreshold = 256 * 1024 * 1024;

void SetHeapThresholds() {
  if (CHeapTunedByEnvironment()) return;
  mallopt(M_MMAP_THRESHOLD, kHeapMappingThreshold);
  mallopt(M_TRIM_THRESHOLD, kHeapTrimThreshold);
}
#else
void SetHeapThresholds() {}
#endif

}  // namespace

bool CHeapTunedByEnvironment() {
  for (const char* name :
       {"MALLOC_MMAP_THRESHOLD_", "MALLOC_TRIM_THRESHOLD_", "MALLOC_TOP_PAD_", "MALLOC_MMAP_MAX_"})
    if (std::getenv(name)) return true;
  const char* tunables = std::getenv("GLIBC_TUNABLES");
  return tunables && std::strstr(tunables, "glibc.malloc.");
}

void TrackedAllocInit() {
  g_memory_manager_mutex.Get();
  if (!g_initialised.exchange(true, std::memory_order_acq_rel)) SetHeapThresholds();
}

bool IsTrackedAllocInitialised() {
  return g_initialised.load(std::memory_order_acquire);
}

HeapCounters GetHeapCounters() {
  std::scoped_lock guard(g_heap_lock);
  return {g_held_bytes, g_peak_bytes};
}

uint64_t GetPoolMemoryInUse() {
  return detail::ClassFreeBytes() + StackPoolFreeBytes() + RecordPoolFreeBytes();
}

namespace {

// The bytes of the C heap's blocks in use.
uint64_t HeapBytesInUse() {
#if defined(RUNNER_SANITIZER_HEAP)
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}

}  // namespace

MemoryFigures DebugGetMemoryStats() {
  // Free variable cells are free memory as well, the pool's and those on the main list.
  uint64_t pool_free = GetPoolMemoryInUse() + GetVariableCellMemoryInUse();
  uint64_t heap_used = HeapBytesInUse();
  MemoryFigures figures{};
  figures.total_used = heap_used > pool_free ? heap_used - pool_free : 0;
  figures.free = pool_free;
  std::scoped_lock guard(g_heap_lock);
  if (figures.total_used > g_peak_bytes) g_peak_bytes = figures.total_used;
  figures.peak = g_peak_bytes;
  return figures;
}

void ReportMemoryStats(MemoryStatCallback p_callback, void* p_user, bool p_quiet) {
  MemoryFigures figures = DebugGetMemoryStats();
  if (p_callback) {
    if (figures.total_used) p_callback(p_user, "totalUsed", int64_t(figures.total_used));
    if (figures.free) p_callback(p_user, "free", int64_t(figures.free));
    if (figures.peak) p_callback(p_user, "peakUsage", int64_t(figures.peak));
  }
  if (!p_quiet) PrintFigures(figures);
}

void SetPoisonFreedBlocks(bool p_on) {
  g_poison_freed.store(p_on, std::memory_order_relaxed);
}
bool PoisoningFreedBlocks() {
  return g_poison_freed.load(std::memory_order_relaxed);
}

void MemoryManagerLock() {
  g_memory_manager_mutex.Get().Lock();
}
void MemoryManagerUnlock() {
  g_memory_manager_mutex.Get().Unlock();
}

}  // namespace script

// ---------------------------------------------------------------------------------------------
// The process's global new and delete: zeroed blocks from the memory manager, never null.
// ---------------------------------------------------------------------------------------------

namespace {

void* GlobalNew(std::size_t p_size) {
  void* block = script::TrackedAlloc(p_size ? p_size : 1, __FILE__, __LINE__, true);
  if (!block) throw std::bad_alloc();
  return block;
}

void* GlobalNewAligned(std::size_t p_size, std::align_val_t p_alignment) {
  auto alignment = static_cast<std::size_t>(p_alignment);
  void* block = script::TrackedAllocAligned(p_size ? p_size : 1, alignment, __FILE__, __LINE__);
  if (!block) throw std::bad_alloc();
  std::memset(block, 0, p_size);
  return block;
}

}  // namespace

void* operator new(std::size_t p_size) {
  return GlobalNew(p_size);
}
void* operator new[](std::size_t p_size) {
  return GlobalNew(p_size);
}
void* operator new(std::size_t p_size, const std::nothrow_t&) noexcept {
  try {
    return GlobalNew(p_size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t p_size, const std::nothrow_t&) noexcept {
  try {
    return GlobalNew(p_size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new(std::size_t p_size, std::align_val_t p_alignment) {
  return GlobalNewAligned(p_size, p_alignment);
}
void* operator new[](std::size_t p_size, std::align_val_t p_alignment) {
  return GlobalNewAligned(p_size, p_alignment);
}
void* operator new(std::size_t p_size, std::align_val_t p_alignment, const std::nothrow_t&) noexcept {
  try {
    return GlobalNewAligned(p_size, p_alignment);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t p_size, std::align_val_t p_alignment, const std::nothrow_t&) noexcept {
  try {
    return GlobalNewAligned(p_size, p_alignment);
  } catch (...) {
    return nullptr;
  }
}

void operator delete(void* p_block) noexcept {
  script::TrackedFree(p_block);
}
void operator delete[](void* p_block) noexcept {
  script::TrackedFree(p_block);
}
void operator delete(void* p_block, std::size_t) noexcept {
  script::TrackedFree(p_block);
}
void operator delete[](void* p_block, std::size_t) noexcept {
  script::TrackedFree(p_block);
}
void operator delete(void* p_block, const std::nothrow_t&) noexcept {
  script::TrackedFree(p_block);
}
void operator delete[](void* p_block, const std::nothrow_t&) noexcept {
  script::TrackedFree(p_block);
}
void operator delete(void* p_block, std::align_val_t) noexcept {
  script::TrackedFree(p_block);
}
void operator delete[](void* p_block, std::align_val_t) noexcept {
  script::TrackedFree(p_block);
}
void operator delete(void* p_block, std::size_t, std::align_val_t) noexcept {
  script::TrackedFree(p_block);
}
void operator delete[](void* p_block, std::size_t, std::align_val_t) noexcept {
  script::TrackedFree(p_block);
}
void operator delete(void* p_block, std::align_val_t, const std::nothrow_t&) noexcept {
  script::TrackedFree(p_block);
}
void operator delete[](void* p_block, std::align_val_t, const std::nothrow_t&) noexcept {
  script::TrackedFree(p_block);
}
