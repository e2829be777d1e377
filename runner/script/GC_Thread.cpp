// The collector thread and the deferred release of what it could not release itself.
//
// Hand-over: after a sweep the main thread moves its work list (swept objects, PreFree already
// run) and the array holders queued by the previous batch into the batch record, and raises
// `requested`. The thread runs ThreadFree on each object (strings and arrays they held go to the
// deferred list, cells to the collector's cell list, recycled kinds to its recycled lists),
// then raises `done`. The main thread touches the deferred list, the cell list and the recycled
// lists again only once done == requested, and then releases the deferred values itself
// (GCFlushDeferredFrees). Waits block on a condition variable instead of spinning.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "runner/platform/Platform.h"
#include "runner/script/Array_Record.h"
#include "runner/script/GC_Control.h"
#include "runner/script/GC_State.h"
#include "runner/script/Script_Owner.h"
#include "runner/script/Script_State.h"
#include "runner/script/String_Record.h"

namespace script {

namespace {

using detail::CollectorThread;

CollectorThread& Worker() {
  return ScriptSystem::State().collector_thread;
}

void DeleteStaleArrays(CollectorThread& p_worker) {
  for (int32_t i = p_worker.stale_count - 1; i >= 0; --i) {
    GCArrayThing* holder = p_worker.stale_arrays[i];
    if (!holder) {
      platform::DebugConsole().Output("NULL array found in free list\n");
      continue;
    }
    if (!holder->m_array) platform::DebugConsole().Output("Array in free list is malformed\n");
    delete holder;
  }
  p_worker.stale_count = 0;
}

// The holders the last batch queued become the next batch's to delete.
void MoveDeferredArrays(CollectorThread& p_worker) {
  GCFreeList& deferred = GC().deferred;
  bool grown = GrowDoubling(p_worker.stale_arrays, p_worker.stale_capacity,
                            p_worker.stale_count + deferred.array_count);
  RUNNER_ASSERT(grown, "array list could not grow");
  for (int32_t i = 0; i < deferred.array_count; ++i)
    p_worker.stale_arrays[p_worker.stale_count++] = deferred.arrays[i];
  deferred.array_count = 0;
}

void PushRecycled(RecycledLists& p_lists, VVObjectBase* p_object) {
  auto kind = static_cast<int32_t>(p_object->m_kind);
  p_object->m_next = p_lists.head[kind];
  p_lists.head[kind] = p_object;
  if (!p_lists.tail[kind]) p_lists.tail[kind] = p_object;
}

// One batch on the collector thread; the deferred list and recycled lists are the thread's
// until `done` is raised.
void RunBatch(CollectorThread& p_worker) {
  int64_t start = platform::NowMicroseconds();
  DeleteStaleArrays(p_worker);
  Collector& gc = GC();
  for (int32_t i = 0; i < p_worker.batch_count; ++i) {
    VVObjectBase* object = p_worker.batch[i];
    bool recycled = IsRecycledKind(object->m_kind);
    object->ThreadFree(false, &gc.deferred);
    if (recycled) PushRecycled(gc.thread_recycled, object);
  }
  p_worker.batch_count = 0;
  p_worker.work_time_us.store(platform::NowMicroseconds() - start, std::memory_order_relaxed);
}

void ThreadMain(CollectorThread* p_worker) {
  std::unique_lock guard(p_worker->lock);
  for (;;) {
    p_worker->wake.wait(guard, [&] { return p_worker->exit || p_worker->done != p_worker->requested; });
    if (p_worker->done == p_worker->requested) break;  // exit with nothing left to do
    // The main thread leaves the batch alone until `done` moves, so it runs unlocked.
    guard.unlock();
    RunBatch(*p_worker);
    guard.lock();
    ++p_worker->done;
    p_worker->finished.notify_all();
  }
}

}  // namespace

void GCFreeList::Push(RValue* p_value, bool p_return_cell) {
  bool grown = GrowDoubling(values, value_capacity, value_count + 1);
  RUNNER_ASSERT(grown, "deferred release list could not grow");
  values[value_count++] = Deferred{p_value, uint8_t(p_return_cell ? 1 : 0)};
}

void GCFreeList::PushHeld(const RValue& p_value) {
  bool grown = GrowDoubling(held, held_capacity, held_count + 1);
  RUNNER_ASSERT(grown, "deferred release list could not grow");
  held[held_count++] = p_value;
}

void GCFreeList::PushArray(GCArrayThing* p_holder) {
  bool grown = GrowDoubling(arrays, array_capacity, array_count + 1);
  RUNNER_ASSERT(grown, "deferred array list could not grow");
  arrays[array_count++] = p_holder;
}

void GCThreadStart() {
  CollectorThread& worker = Worker();
  std::scoped_lock guard(worker.lock);
  if (worker.thread.joinable()) return;
  worker.exit = false;
  worker.thread = std::thread(ThreadMain, &worker);
  pthread_setname_np(worker.thread.native_handle(), "GC Thread");
}

void GCThreadStop() {
  CollectorThread& worker = Worker();
  {
    std::scoped_lock guard(worker.lock);
    if (!worker.thread.joinable()) return;
  }
  GCWaitForThread();
  {
    std::scoped_lock guard(worker.lock);
    worker.exit = true;
  }
  worker.wake.notify_all();
  worker.thread.join();
  MoveDeferredArrays(worker);
  DeleteStaleArrays(worker);
}

namespace detail {

// Stops the thread (finishing its batch) and frees the batch's and the stale holders' lists.
void ReleaseCollectorThread(CollectorThread& p_worker) {
  GCThreadStop();
  MemFree(p_worker.batch);
  MemFree(p_worker.stale_arrays);
  p_worker.batch = nullptr;
  p_worker.stale_arrays = nullptr;
  p_worker.batch_count = p_worker.batch_capacity = 0;
  p_worker.stale_count = p_worker.stale_capacity = 0;
}

}  // namespace detail

bool GCThreadBusy() {
  CollectorThread& worker = Worker();
  std::scoped_lock guard(worker.lock);
  return worker.done != worker.requested;
}

void GCHandOverWork() {
  Collector& gc = GC();
  CollectorThread& worker = Worker();
  bool has_work = gc.work_count > 0 || gc.deferred.array_count > 0;
  if (!has_work) {
    worker.work_time_us.store(0, std::memory_order_relaxed);
    return;
  }
  {
    std::scoped_lock guard(worker.lock);
    bool grown = GrowDoubling(worker.batch, worker.batch_capacity, worker.batch_count + gc.work_count);
    RUNNER_ASSERT(grown, "collector batch could not grow");
    for (int32_t i = 0; i < gc.work_count; ++i) worker.batch[worker.batch_count++] = gc.work[i];
    gc.work_count = 0;
    MoveDeferredArrays(worker);
    ++worker.requested;
  }
  worker.wake.notify_all();
  // Without a thread (never started, or headless tests) the batch runs here and now.
  if (!worker.thread.joinable()) {
    std::scoped_lock guard(worker.lock);
    RunBatch(worker);
    worker.done = worker.requested;
  }
}

void GCWaitForThread() {
  CollectorThread& worker = Worker();
  {
    std::unique_lock guard(worker.lock);
    worker.finished.wait(guard, [&] { return worker.done == worker.requested; });
  }
  GCFlushDeferredFrees();
}

namespace {

// Releases a deferred string or array; the value becomes unset.
void ReleaseDeferred(RValue* p_value) {
  switch (KindOf(*p_value)) {
    case ValueKind::Array:
      if (GetArrayRuntime().copy_on_write && p_value->pArray) --p_value->pArray->m_count;
      break;
    case ValueKind::String:
      RValueReleasePayload(p_value);
      break;
    default:
      platform::DebugConsole().OutputError("Invalid rval found in decref list\n");
      break;
  }
  RValueInitUnset(p_value);
}

}  // namespace

void GCFlushDeferredFrees() {
  Collector& gc = GC();
  GCFreeList& list = gc.deferred;
  SpliceRecycledLists(&gc.thread_recycled);
  for (int32_t i = list.value_count - 1; i >= 0; --i) {
    RValue* value = list.values[i].value;
    ReleaseDeferred(value);
    if (list.values[i].return_cell) FreeVariableCell(value, &list.cells);
  }
  list.value_count = 0;
  for (int32_t i = list.held_count - 1; i >= 0; --i) ReleaseDeferred(&list.held[i]);
  list.held_count = 0;
  SpliceVariableCells(&list.cells);
}

int64_t GCThreadWorkTime() {
  return Worker().work_time_us.load(std::memory_order_relaxed);
}

}  // namespace script
