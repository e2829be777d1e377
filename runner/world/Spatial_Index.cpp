#include "runner/world/Spatial_Index.h"

#include "runner/world/Instance_Class.h"

namespace world {

namespace {

// The refresh list: a ring threaded through each instance's `bbox_link`.
struct RefreshList {
  InstanceLink head{&head, &head, nullptr, nullptr};
  int32_t count = 0;
};

RefreshList& Refresh() {
  static RefreshList list;
  return list;
}

void Unlink(InstanceLink& p_link) {
  if (!p_link.owner) return;
  p_link.previous->next = p_link.next;
  p_link.next->previous = p_link.previous;
  p_link.next = p_link.previous = &p_link;
  p_link.owner = nullptr;
  --Refresh().count;
}

}  // namespace

void QueueBBoxRefresh(CInstance* p_instance) {
  RefreshList& list = Refresh();
  InstanceLink& link = p_instance->bbox_link;
  if (link.owner == &list) return;
  Unlink(link);
  link.owner = &list;
  link.previous = list.head.previous;
  link.next = &list.head;
  list.head.previous->next = &link;
  list.head.previous = &link;
  ++list.count;
}

void RemoveFromSpatialIndex(CInstance* p_instance) {
  Unlink(p_instance->bbox_link);
  p_instance->flags &= ~kInstanceInSpatialIndex;
}

bool AllObjectsInSpatialIndex() { return false; }

void FlushBBoxRefreshList() {
  RefreshList& list = Refresh();
  while (list.head.next != &list.head) Unlink(*list.head.next);
}

int32_t BBoxRefreshCount() { return Refresh().count; }

}  // namespace world
