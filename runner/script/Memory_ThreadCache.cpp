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

// The live caches, for the figures.
struct CacheRegistry {
  std::mutex lock;
  ThreadCache* first = nullptr;
};

constinit CacheRegistry g_registry;
}  // namespace

constinit thread_local ThreadCache t_thread_cache;

namespace {

void Unlink(ThreadCache& p_cache) {
  for (ThreadCache** link = &g_registry.first; *link; link = &(*link)->next) {
    if (*link == &p_cache) {
      *link = p_cache.next;
      return;
    }
  }
}

// Gives every stack back to its pool and leaves the thread to the pools. The limits go to zero
// first, so that the common paths send every later request of the thread to the slow paths.
void Retire(ThreadCache& p_cache) {
  std::scoped_lock guard(g_registry.lock);
  for (int index = 0; index < kSizeClassCount; ++index) {
    p_cache.limits[index] = 0;
    g_class_pools[index]->GiveBatch(p_cache.blocks[index],
                                    p_cache.counts[index].load(std::memory_order_relaxed));
    p_cache.counts[index].store(0, std::memory_order_relaxed);
  }
  Unlink(p_cache);
  p_cache.state = CacheState::Retired;
}

struct CacheRetirer {
  CacheRetirer() {
    std::scoped_lock guard(g_registry.lock);
    t_thread_cache.next = g_registry.first;
    g_registry.first = &t_thread_cache;
  }
  ~CacheRetirer() { Retire(t_thread_cache); }
  CacheRetirer(const CacheRetirer&) = delete;
  CacheRetirer& operator=(const CacheRetirer&) = delete;
  bool armed = false;
};

thread_local CacheRetirer t_retirer;

// First use on a thread: arms the thread-end hook, then opens the stacks (their limits). Null
// while the pools serve the thread directly.
[[gnu::noinline]] ThreadCache* StartCache(ThreadCache& p_cache) {
  if (p_cache.state != CacheState::Unused) return nullptr;
  p_cache.state = CacheState::Starting;  // the first touch of the retirer may allocate
  t_retirer.armed = true;
  for (int index = 0; index < kSizeClassCount; ++index) p_cache.limits[index] = kStackLimit[index];
  p_cache.state = CacheState::Active;
  return &p_cache;
}

// The thread's cache once it serves, or null while the pools serve the thread directly.
inline ThreadCache* ActiveCache() {
  ThreadCache& cache = t_thread_cache;
  if (cache.state == CacheState::Active) [[likely]]
    return &cache;
  return StartCache(cache);
}

}  // namespace

void* AllocateRefilling(int p_index, bool p_clear) {
  void* block = nullptr;
  if (ThreadCache* cache = ActiveCache()) {
    uint32_t count = cache->counts[p_index].load(std::memory_order_relaxed);
    if (count == 0)
      count = g_class_pools[p_index]->TakeBatch(cache->blocks[p_index], kStackLimit[p_index] / 2);
    if (count == 0) return nullptr;
    block = cache->blocks[p_index][--count];
    cache->counts[p_index].store(count, std::memory_order_relaxed);
  } else if (g_class_pools[p_index]->TakeBatch(&block, 1) == 0) {
    return nullptr;
  }
  return HandOut(p_index, block, p_clear);
}

void ReleaseSpilling(int p_index, void* p_block) {
  ThreadCache* cache = ActiveCache();
  if (!cache) {
    g_class_pools[p_index]->GiveBatch(&p_block, 1);
    return;
  }
  void** stack = cache->blocks[p_index];
  uint32_t count = cache->counts[p_index].load(std::memory_order_relaxed);
  if (count == kStackLimit[p_index]) {
    // The older half goes back; the blocks released last stay, warm, on top.
    const uint32_t give = count / 2;
    g_class_pools[p_index]->GiveBatch(stack, give);
    std::memmove(stack, stack + give, (count - give) * sizeof(void*));
    count -= give;
  }
  stack[count++] = p_block;
  cache->counts[p_index].store(count, std::memory_order_relaxed);
}

uint64_t ClassFreeBytes() {
  uint64_t bytes = 0;
  for (CBucketBase* pool : g_class_pools) bytes += pool->FreeBytes();
  std::scoped_lock guard(g_registry.lock);
  for (const ThreadCache* cache = g_registry.first; cache; cache = cache->next) {
    for (int index = 0; index < kSizeClassCount; ++index)
      bytes += uint64_t{cache->counts[index].load(std::memory_order_relaxed)} * kBlockSize[index];
  }
  return bytes;
}

}  // namespace script::detail
