#pragma once
// The spatial index of instance bounding boxes and the refresh of out-of-date boxes.
//
// Writers of an instance's geometry mark its box out of date and queue it on the refresh list;
// the list is flushed (boxes recomputed, index entries moved) before anything searches the
// index. Main thread only.

#include <cstdint>

namespace world {

class CInstance;

// Queues p_instance for a box and index refresh (once).
void QueueBBoxRefresh(CInstance* p_instance);
// Takes p_instance off the refresh list and out of the index.
void RemoveFromSpatialIndex(CInstance* p_instance);
// True once every object's instances are entered in the index.
bool AllObjectsInSpatialIndex();
// Recomputes every queued box and updates the index.
void FlushBBoxRefreshList();
int32_t BBoxRefreshCount();

}  // namespace world
