#pragma once
// A live room's instance list: the instances linked through `room_list_next` /
// `room_list_prev`, with their count, and an array of the same instances in list order that the
// per-step passes walk.
//
// The array is a cache: every change of the list raises `version`, and the array is made again
// from the links when it is asked for after a change. Walking the array lets the processor load
// many instances at once, where following the links waits for each instance before the next;
// the walk is the links' walk all the same (see Walk).
//
// Invariants: `count` is the number of linked instances; while `m_order_version == version`,
// `m_order` holds exactly the linked instances, first to last.
//
// Threads: main thread only.

#include <cstdint>
#include <span>
#include <vector>

namespace world {

class CInstance;

struct RoomInstanceList {
  CInstance* first = nullptr;
  CInstance* last = nullptr;
  int32_t count = 0;
  uint64_t version = 0;  // raised by every change of the links

  void Append(CInstance* p_instance);
  void InsertHead(CInstance* p_instance);
  // Unlinks p_instance when this list holds it; false (nothing changed) otherwise.
  bool Remove(CInstance* p_instance);
  [[nodiscard]] bool Contains(const CInstance* p_instance) const;

  // The linked instances in order, made again from the links after a change.
  [[nodiscard]] std::span<CInstance* const> Order();

  // Calls p_visit(instance) for each instance from the first, as the walk along the links does:
  // the next instance is read before the visit, and the walk ends after p_stop (null: at the end
  // of the list, instances appended during the walk included). While no visit changes the list
  // the instances come from the array; after a change the walk goes on along the links from the
  // next instance read before that visit. Defined in Room_Instance_Walk.h, which its callers
  // include (this header does not need the instance's fields).
  template <typename Visit>
  void Walk(CInstance* p_stop, Visit&& p_visit);

 private:
  static constexpr size_t kLoadAhead = 8;  // instances fetched ahead of the visit

  template <typename Visit>
  static void WalkLinks(CInstance* p_from, CInstance* p_stop, Visit& p_visit);
  // Starts loading the fields the passes read, from the flags to the speeds.
  static void LoadAhead(const CInstance* p_instance);

  std::vector<CInstance*> m_order;
  uint64_t m_order_version = 0;
};

}  // namespace world
