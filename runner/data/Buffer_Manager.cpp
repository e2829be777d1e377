// The buffer table: slots, creation, lookup and deletion.
#include "runner/data/Buffer_Manager.h"

#include <atomic>
#include <memory>
#include <vector>

#include "runner/data/Data.h"
#include "runner/data/Data_State.h"
#include "runner/script/Script.h"

namespace data {

namespace {

using detail::BufferTable;
using SlotArray = detail::BufferSlotArray;

// Maps slot indices to buffer pointers held in an array of atomics, itself reached through one
// atomic pointer. Creation builds the buffer first, then reserves a slot under the lock and
// publishes the pointer into it. Growth fills a larger array and swaps it in, while `arrays` keeps
// ownership of the old ones for readers still holding them. The write helpers resolve their index
// through the same lookup that scripts depend on.
BufferTable& Table() {
  return DataSystem::State().buffers;
}

// The non-null mark of a slot handed out whose buffer is not stored yet.
IBuffer* TakenMark() {
  static char mark;
  return reinterpret_cast<IBuffer*>(&mark);
}

[[nodiscard]] bool IsLive(IBuffer* p_buffer) {
  return p_buffer && p_buffer != TakenMark();
}

void StoreInSlot(int32_t p_index, IBuffer* p_buffer) {
  // The release store pairs with the acquire load in FindBufferByIndex: a thread that sees the
  // pointer also sees the finished buffer behind it.
  Table().current.load(std::memory_order_acquire)->slots[p_index].store(p_buffer, std::memory_order_release);
}

}  // namespace

platform::Mutex& BufferAllocMutex() {
  return Table().alloc_lock;
}

int32_t AllocateBufferSlot() {
  platform::MutexLock lock(BufferAllocMutex());
  BufferTable& table = Table();
  SlotArray* array = table.current.load(std::memory_order_acquire);
  int32_t old_capacity = array ? array->capacity : 0;
  for (int32_t i = 0; i < old_capacity; ++i) {
    // Only null counts as free here. A taken mark is passed over, so two callers cannot be given
    // the same index.
    if (!array->slots[i].load(std::memory_order_relaxed)) {
      array->slots[i].store(TakenMark(), std::memory_order_release);
      return i;
    }
  }
  auto grown = std::make_unique<SlotArray>();
  // With 32 slots all in use the new array has 64, and the caller gets index 32, the first one
  // added.
  grown->capacity = old_capacity == 0 ? 32 : old_capacity * 2;
  grown->slots = std::make_unique<std::atomic<IBuffer*>[]>(size_t(grown->capacity));
  for (int32_t i = 0; i < grown->capacity; ++i)
    grown->slots[i].store(i < old_capacity ? array->slots[i].load() : nullptr, std::memory_order_relaxed);
  grown->slots[old_capacity].store(TakenMark(), std::memory_order_relaxed);
  // Published only after every slot is filled, since lookups may use the array at once. Moving the
  // owner into `arrays` afterwards leaves the array's address unchanged.
  table.current.store(grown.get(), std::memory_order_release);
  table.arrays.push_back(std::move(grown));
  return old_capacity;
}

int32_t AdoptBuffer(IBuffer* p_buffer) {
  int32_t index = AllocateBufferSlot();
  StoreInSlot(index, p_buffer);
  return index;
}

int32_t CreateBuffer(int32_t p_size, int32_t p_kind, int32_t p_alignment) {
  auto kind = static_cast<BufferKind>(p_kind);
  switch (kind) {
    case BufferKind::Fixed:
    case BufferKind::Grow:
    case BufferKind::Wrap:
    case BufferKind::VBuffer:
      return AdoptBuffer(new Buffer_Standard(p_size, kind, p_alignment));
    case BufferKind::Fast:
      return AdoptBuffer(new Buffer_Fast(p_size, p_alignment));
  }
  script::ReportRuntimeError(
      "Unknown buffer type, should be one of buffer_fixed, buffer_grow, buffer_wrap, buffer_fast, "
      "buffer_vbuffer");
  return -1;
}

int32_t BufferCreate(void* p_memory, int32_t p_size, bool p_owns, int32_t p_kind, int32_t p_alignment) {
  auto kind = static_cast<BufferKind>(p_kind);
  IBuffer* buffer;
  if (kind == BufferKind::Fast) {
    // The bytes are copied into the buffer's own block, so p_owns plays no part for this kind.
    buffer = new Buffer_Fast(p_size, p_alignment);
    (void)buffer->WriteRaw(1, p_memory, p_size);
  } else {
    buffer = new Buffer_Standard(p_memory, p_size, kind, p_alignment, p_owns);
  }
  // Without this, saving and compressing, which stop at the used size, could miss the contents
  // handed in.
  buffer->SetUsedSize(p_size);
  return AdoptBuffer(buffer);
}

IBuffer* FindBufferByIndex(int32_t p_index) {
  SlotArray* array = Table().current.load(std::memory_order_acquire);
  if (!array || p_index < 0 || p_index >= array->capacity) return nullptr;
  IBuffer* buffer = array->slots[p_index].load(std::memory_order_acquire);
  return IsLive(buffer) ? buffer : nullptr;
}

void FreeBufferByIndex(int32_t p_index) {
  platform::MutexLock lock(BufferAllocMutex());
  SlotArray* array = Table().current.load(std::memory_order_acquire);
  if (!array || p_index < 0 || p_index >= array->capacity) return;
  // The slot is emptied before the delete, so a second call for the same index gets null and
  // deletes nothing. user_count is not looked at, so callers must check it beforehand.
  IBuffer* buffer = array->slots[p_index].exchange(nullptr);
  if (IsLive(buffer)) delete buffer;
}

// Takes no lock, so no other thread may use the table meanwhile. Only the current array is walked,
// because replaced arrays still hold copies of the same pointers.
void FreeAllBuffers() {
  BufferTable& table = Table();
  SlotArray* array = table.current.load(std::memory_order_acquire);
  for (int32_t i = 0; array && i < array->capacity; ++i) {
    IBuffer* buffer = array->slots[i].exchange(nullptr);
    if (IsLive(buffer)) delete buffer;
  }
  // Cleared before the arrays go, as `current` points into them. The next allocation starts again
  // from an empty table.
  table.current.store(nullptr, std::memory_order_release);
  table.arrays.clear();
}

int32_t CountBuffers(int32_t* out_last, int32_t* out_capacity) {
  SlotArray* array = Table().current.load(std::memory_order_acquire);
  int32_t capacity = array ? array->capacity : 0;
  int32_t live = 0, last = -1;
  // With live buffers in slots 0 and 5, the count is 2 and the last index 5.
  for (int32_t i = 0; i < capacity; ++i) {
    if (IsLive(array->slots[i].load(std::memory_order_acquire))) {
      ++live;
      last = i;
    }
  }
  if (out_last) *out_last = last;
  if (out_capacity) *out_capacity = capacity;
  return live;
}

int32_t BufferTableCapacity() {
  SlotArray* array = Table().current.load(std::memory_order_acquire);
  return array ? array->capacity : 0;
}

int32_t BufferWrite(int32_t p_index, int32_t p_type, const RValue& p_value) {
  IBuffer* buffer = FindBufferByIndex(p_index);
  if (!buffer) {
    script::ReportRuntimeError("Illegal Buffer Index %d", p_index);
    return -1;
  }
  return buffer->Write(p_type, p_value);
}

int32_t BufferWriteRawByIndex(int32_t p_index, const void* p_bytes, int32_t p_count) {
  IBuffer* buffer = FindBufferByIndex(p_index);
  if (!buffer) {
    script::ReportRuntimeError("Illegal Buffer Index %d", p_index);
    return -1;
  }
  return buffer->WriteRaw(1, p_bytes, p_count);
}

void InitBufferRef(RValue* p_value, int32_t p_index) {
  script::RValueInitRef(p_value, kTagBuffer, p_index);
}

}  // namespace data
