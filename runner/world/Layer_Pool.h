#pragma once
// Free-list pools of layer records: one for layers and one for each element kind. Creating and
// destroying layers and elements during play then allocates only when a pool runs dry.
//
// A pool starts with its initial number of records and, whenever it is empty, grows by a batch
// whose size doubles each time (the first growth adds as many records as it started with). Reuse
// is last in, first out. Records live until the pool dies (the world's end); a record handed
// back is reset to its defaults first.
//
// Threads: main thread only.

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace world {

template <typename Record>
class LayerObjectPool {
 public:
  explicit LayerObjectPool(int32_t p_initial_size) : m_next_batch(p_initial_size) {
    AddBatch(p_initial_size);
  }
  LayerObjectPool(const LayerObjectPool&) = delete;
  LayerObjectPool& operator=(const LayerObjectPool&) = delete;

  // A record in its default state, unlinked.
  Record* Take() {
    if (!m_free) Grow();
    Record* record = m_free;
    m_free = static_cast<Record*>(record->next);
    record->next = nullptr;
    --m_free_count;
    return record;
  }
  // Resets p_record and pushes it on the free list. It must be unlinked from every list.
  void Give(Record* p_record) {
    if constexpr (requires { p_record->Reset(); })
      p_record->Reset();
    else
      *p_record = Record();
    Push(p_record);
  }

  [[nodiscard]] int32_t FreeCount() const { return m_free_count; }
  [[nodiscard]] int32_t Capacity() const { return m_capacity; }

 private:
  void Push(Record* p_record) {
    p_record->prev = nullptr;
    p_record->next = m_free;
    m_free = p_record;
    ++m_free_count;
  }
  void Grow() {
    AddBatch(m_next_batch);
    m_next_batch *= 2;
  }
  void AddBatch(int32_t p_count) {
    const int32_t count = p_count;
    m_batches.push_back(std::make_unique<Record[]>(size_t(count)));
    Record* batch = m_batches.back().get();
    for (int32_t i = count - 1; i >= 0; --i) Push(&batch[i]);
    m_capacity += count;
  }

  std::vector<std::unique_ptr<Record[]>> m_batches;
  Record* m_free = nullptr;
  int32_t m_free_count = 0;
  int32_t m_capacity = 0;
  int32_t m_next_batch;
};

}  // namespace world
