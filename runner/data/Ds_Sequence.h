#pragma once
// The sequence containers: CDS_Stack (slot 0 the bottom), CDS_Queue (slots head to tail - 1,
// compacted instead of wrapped) and CDS_Priority (value and priority pairs in storage order,
// extremes found by a scan; a deletion moves the last pair into the gap).
//
// All three grow 16 slots at a time and never shrink except by clearing and copying. Storage
// rules as for every container (Ds_Containers.h). Main thread only.

#include <cstdint>

#include "runner/data/Ds_Containers.h"

namespace data {

// A growable run of value slots: `capacity` slots belong to the container, `allocated` exist.
// Slots past the capacity hold no reference (zeroed bytes, or undefined after ReleaseKeep).
struct ValueSlots {
  RValue* slots = nullptr;
  int32_t capacity = 0;
  int32_t allocated = 0;

  // Makes at least p_count slots exist (zero-filled), leaving the capacity; false when the memory
  // manager refuses the storage (it reports it), and nothing changes.
  bool Reserve(int32_t p_count);
  // Makes the capacity p_capacity, growing the storage zero-filled; slots cut off must have
  // been released by the caller. False, and nothing changes, when the storage is refused.
  bool Resize(int32_t p_capacity);
  // Releases every slot and frees the storage.
  void ReleaseAll();
  // Releases every slot, leaving undefined behind; the capacity becomes 0, the storage stays.
  void ReleaseKeep();
  // Copies p_source's slots (after releasing the old ones) into storage of the same size; false,
  // and nothing changes, when the storage is refused.
  bool CopyFrom(const ValueSlots& p_source);
};

class CDS_Stack {
 public:
  CDS_Stack() = default;
  virtual ~CDS_Stack();
  CDS_Stack(const CDS_Stack&) = delete;
  CDS_Stack& operator=(const CDS_Stack&) = delete;

  void Push(const RValue& p_value);
  // The popped slot, past the new top (the caller moves the value out); null when empty.
  [[nodiscard]] RValue* Pop();
  [[nodiscard]] RValue* Top();
  [[nodiscard]] int32_t GetSize() const { return m_count; }
  [[nodiscard]] bool IsEmpty() const { return m_count == 0; }
  void Clear();
  void Assign(const CDS_Stack* p_source);
  // Empties the stack and makes exactly p_count slots for the text reader to fill (null when the
  // storage is refused).
  RValue* ResetForRead(int32_t p_count);

  [[nodiscard]] const RValue* Slots() const { return m_slots.slots; }
  // Stores a copy of p_value at the entry p_depth below the top (0 to size - 1; the debugger's edit).
  void ReplaceAt(int32_t p_depth, const RValue& p_value);
  [[nodiscard]] const ProxyHolder& Proxy() const { return m_proxy; }
  void NoteValue(const RValue& p_value) { m_proxy.NoteValue(p_value, DsKind::Stack, this); }

 private:
  int32_t m_count = 0;
  ValueSlots m_slots;
  ProxyHolder m_proxy;
};

class CDS_Queue {
 public:
  CDS_Queue() = default;
  virtual ~CDS_Queue();
  CDS_Queue(const CDS_Queue&) = delete;
  CDS_Queue& operator=(const CDS_Queue&) = delete;

  void Enqueue(const RValue& p_value);
  // The slot of the old head (compaction never reaches it); null when empty.
  [[nodiscard]] RValue* Dequeue();
  [[nodiscard]] RValue* Head();
  [[nodiscard]] RValue* Tail();
  [[nodiscard]] int32_t GetSize() const { return m_tail - m_head; }
  [[nodiscard]] bool IsEmpty() const { return m_head == m_tail; }
  void Clear();
  void Assign(const CDS_Queue* p_source);
  // Empties the queue and makes p_slot_count slots for the text reader; head and tail are
  // taken as read when 0 <= head <= tail <= slot count, otherwise the queue is left empty.
  RValue* ResetForRead(int32_t p_tail, int32_t p_head, int32_t p_slot_count);

  [[nodiscard]] int32_t HeadIndex() const { return m_head; }
  [[nodiscard]] int32_t TailIndex() const { return m_tail; }
  [[nodiscard]] int32_t Capacity() const { return m_slots.capacity; }
  [[nodiscard]] const RValue* Slots() const { return m_slots.slots; }
  // Stores a copy of p_value at the entry p_place after the head (0 to size - 1; the debugger's edit).
  void ReplaceAt(int32_t p_place, const RValue& p_value);
  [[nodiscard]] const ProxyHolder& Proxy() const { return m_proxy; }
  void NoteValue(const RValue& p_value) { m_proxy.NoteValue(p_value, DsKind::Queue, this); }

 private:
  int32_t m_tail = 0;
  int32_t m_head = 0;
  ValueSlots m_slots;
  ProxyHolder m_proxy;
};

class CDS_Priority {
 public:
  CDS_Priority() = default;
  virtual ~CDS_Priority();
  CDS_Priority(const CDS_Priority&) = delete;
  CDS_Priority& operator=(const CDS_Priority&) = delete;

  void Add(const RValue& p_value, const RValue& p_priority);
  void ChangePriority(const RValue& p_value, const RValue& p_priority);
  void DeleteValue(const RValue& p_value);
  // r_result starts as the real 0 and becomes the extreme pair's value, which leaves the queue.
  void DeleteMax(RValue* r_result) { DeleteExtreme(r_result, true); }
  void DeleteMin(RValue* r_result) { DeleteExtreme(r_result, false); }
  [[nodiscard]] RValue* FindMax() {
    return ExtremeIndex(true) < 0 ? nullptr : &m_values.slots[ExtremeIndex(true)];
  }
  [[nodiscard]] RValue* FindMin() {
    return ExtremeIndex(false) < 0 ? nullptr : &m_values.slots[ExtremeIndex(false)];
  }
  [[nodiscard]] RValue* FindPriority(const RValue& p_value);
  [[nodiscard]] int32_t GetSize() const { return m_count; }
  [[nodiscard]] bool IsEmpty() const { return m_count == 0; }
  void Clear();
  void Assign(const CDS_Priority* p_source);
  // Empties the queue and makes exactly p_count pairs for the text reader; returns the values
  // and writes the priorities' storage to out_priorities.
  RValue* ResetForRead(int32_t p_count, RValue** out_priorities);

  [[nodiscard]] const RValue* Values() const { return m_values.slots; }
  [[nodiscard]] const RValue* Priorities() const { return m_priorities.slots; }
  // Stores a copy of p_value as the value (not the priority) of pair p_index in storage order
  // (0 to size - 1; the debugger's edit).
  void ReplaceValueAt(int32_t p_index, const RValue& p_value);
  [[nodiscard]] const ProxyHolder& Proxy() const { return m_proxy; }
  void NoteValue(const RValue& p_value) { m_proxy.NoteValue(p_value, DsKind::Priority, this); }

 private:
  [[nodiscard]] int32_t FindValueIndex(const RValue& p_value) const;
  [[nodiscard]] int32_t ExtremeIndex(bool p_maximum) const;
  void DeleteExtreme(RValue* r_result, bool p_maximum);
  // Releases pair p_index and moves the last pair into its place.
  void RemovePair(int32_t p_index);

  int32_t m_count = 0;
  ValueSlots m_values;
  ValueSlots m_priorities;
  ProxyHolder m_proxy;
};

}  // namespace data
