#include "runner/script/Memory_ThreadCache.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "runner/script/Memory_NoDestroy.h"
#include "runner/script/Memory_Pool.h"

namespace script::detail {

namespace {

constinit NoDestroy<CBucket<8, 128 * 1024, true, 0>> g_pool8;
constinit NoDestroy<CBucket<16, 256 * 1024, true, 1>> g_pool16;
constinit NoDestroy<CBucket<32, 256 * 1024, true, 2>> g_pool32;
constinit NoDestroy<CBucket<64, 512 * 1024, true, 3>> g_pool64;
constinit NoDestroy<CBucket<128, 512 * 1024, true, 4>> g_pool128;
constinit NoDestroy<CBucket<256, 1024 * 1024, true, 5>> g_pool256;
constinit NoDestroy<CBucket<512, 2048 * 1024, true, 6>> g_pool512;
constinit NoDestroy<CBucket<16384, 256 * 1024, true, 7>> g_pool16384;

constinit CBucketBase* const g_class_pools[kSizeClassCount] = {
    &g_pool8.Get(),   &g_pool16.Get(),  &g_pool32.Get(),  &g_pool64.Get(),
    &g_pool128.Get(), &g_pool256.Get(), &g_pool512.Get(), &g_pool16384.Get()};
constexpr const uint32_t (&kBlockSize)[kSizeClassCount] = kClassBlockSize;

// Blocks a thread keeps per class: about 16 KB of small blocks (fewer of the larger ones); a
// stack that runs dry takes half its limit from the pool, a full one gives half back.
constexpr uint32_t kStackCapacity = 256;
constexpr uint32_t kStackLimit[kSizeClassCount] = {256, 256, 256, 128, 64, 32, 16, 2};
static_assert(kStackLimit[0] <= kStackCapacity, "limits fit the stacks");

struct ClassStack {
  std::atomic<uint32_t> count{0};  // written by the owning thread only
  void* blocks[kStackCapacity] = {};
};

enum class CacheState : uint8_t {
  Unused,    // the thread has not allocated yet
  Starting,  // arming the thread-exit hook; allocations meanwhile go to the pools
  Active,    // the stacks serve the thread
  Retired,   // the thread is ending: the stacks went back, the pools serve it directly
};

struct ThreadCache {
  CacheState state = CacheState::Unused;
  ThreadCache* next = nullptr;  // the registry's list
  ClassStack stacks[kSizeClassCount];
};

// The live caches, for the figures.
struct CacheRegistry {
  std::mutex lock;
  ThreadCache* first = nullptr;
};

constinit CacheRegistry g_registry;
// Trivially destructible, so it stays usable until the thread is gone; the retirer below runs
// the thread-end work.
constinit thread_local ThreadCache t_cache;

void Unlink(ThreadCache& p_cache) {
  for (ThreadCache** link = &g_registry.first; *link; link = &(*link)->next) {
    if (*link == &p_cache) {
      *link = p_cache.next;
      return;
    }
  }
}

// Gives every stack back to its pool and leaves the thread to the pools.
void Retire(ThreadCache& p_cache) {
  std::scoped_lock guard(g_registry.lock);
  for (int index = 0; index < kSizeClassCount; ++index) {
    ClassStack& stack = p_cache.stacks[index];
    g_class_pools[index]->GiveBatch(stack.blocks, stack.count.load(std::memory_order_relaxed));
    stack.count.store(0, std::memory_order_relaxed);
  }
  Unlink(p_cache);
  p_cache.state = CacheState::Retired;
}

struct CacheRetirer {
  CacheRetirer() {
    std::scoped_lock guard(g_registry.lock);
    t_cache.next = g_registry.first;
    g_registry.first = &t_cache;
  }
  ~CacheRetirer() { Retire(t_cache); }
  CacheRetirer(const CacheRetirer&) = delete;
  CacheRetirer& operator=(const CacheRetirer&) = delete;
  bool armed = false;
};

thread_local CacheRetirer t_retirer;

// First use on a thread: arms the thread-end hook. Null while the pools serve the thread directly.
[[gnu::noinline]] ThreadCache* StartCache(ThreadCache& p_cache) {
  if (p_cache.state != CacheState::Unused) return nullptr;
  p_cache.state = CacheState::Starting;  // the first touch of the retirer may allocate
  t_retirer.armed = true;
  p_cache.state = CacheState::Active;
  return &p_cache;
}

// The thread's cache once it serves, or null while the pools serve the thread directly.
inline ThreadCache* ActiveCache() {
  ThreadCache& cache = t_cache;
  if (cache.state == CacheState::Active) [[likely]]
    return &cache;
  return StartCache(cache);
}

// The allocation's slow path: a thread whose cache does not serve (yet), or an empty stack.
[[gnu::noinline]] void* AllocateRefilling(int p_index) {
  void* block = nullptr;
  if (ThreadCache* cache = ActiveCache()) {
    ClassStack& stack = cache->stacks[p_index];
    uint32_t count = stack.count.load(std::memory_order_relaxed);
    if (count == 0) count = g_class_pools[p_index]->TakeBatch(stack.blocks, kStackLimit[p_index] / 2);
    if (count == 0) return nullptr;
    block = stack.blocks[--count];
    stack.count.store(count, std::memory_order_relaxed);
  } else if (g_class_pools[p_index]->TakeBatch(&block, 1) == 0) {
    return nullptr;
  }
  return block;
}

// The release's slow path: a thread whose cache does not serve (yet), or a full stack.
[[gnu::noinline]] void ReleaseSpilling(int p_index, void* p_block) {
  ThreadCache* cache = ActiveCache();
  if (!cache) {
    g_class_pools[p_index]->GiveBatch(&p_block, 1);
    return;
  }
  ClassStack& stack = cache->stacks[p_index];
  uint32_t count = stack.count.load(std::memory_order_relaxed);
  if (count == kStackLimit[p_index]) {
    // The older half goes back; the blocks released last stay, warm, on top.
    const uint32_t give = count / 2;
    g_class_pools[p_index]->GiveBatch(stack.blocks, give);
    std::memmove(stack.blocks, stack.blocks + give, (count - give) * sizeof(void*));
    count -= give;
  }
  stack.blocks[count++] = p_block;
  stack.count.store(count, std::memory_order_relaxed);
}

}  // namespace

// The common cases touch only this thread's stack: no call, no lock.
void* ClassAllocate(int p_index, bool p_clear) {
  ThreadCache& cache = t_cache;
  ClassStack& stack = cache.stacks[p_index];
  uint32_t count = stack.count.load(std::memory_order_relaxed);
  void* block;
  if (cache.state == CacheState::Active && count != 0) [[likely]] {
    block = stack.blocks[--count];
    stack.count.store(count, std::memory_order_relaxed);
  } else {
    block = AllocateRefilling(p_index);
    if (!block) return nullptr;
  }
  UnpoisonPoolBlock(block, kBlockSize[p_index]);
  if (p_clear) std::memset(block, 0, kBlockSize[p_index]);
  return block;
}

void ClassRelease(int p_index, void* p_block) {
  PoisonPoolBlock(p_block, kBlockSize[p_index]);
  ThreadCache& cache = t_cache;
  ClassStack& stack = cache.stacks[p_index];
  uint32_t count = stack.count.load(std::memory_order_relaxed);
  if (cache.state == CacheState::Active && count != kStackLimit[p_index]) [[likely]] {
    stack.blocks[count] = p_block;
    stack.count.store(count + 1, std::memory_order_relaxed);
    return;
  }
  ReleaseSpilling(p_index, p_block);
}


uint64_t ClassFreeBytes() {
  uint64_t bytes = 0;
  for (CBucketBase* pool : g_class_pools) bytes += pool->FreeBytes();
  std::scoped_lock guard(g_registry.lock);
  for (const ThreadCache* cache = g_registry.first; cache; cache = cache->next) {
    for (int index = 0; index < kSizeClassCount; ++index)
      bytes += uint64_t{cache->stacks[index].count.load(std::memory_order_relaxed)} * kBlockSize[index];
  }
  return bytes;
}

}  // namespace script::detail
