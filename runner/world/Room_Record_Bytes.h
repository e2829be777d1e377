#pragma once
// What the room records read from a game data file claim of it: the fewest bytes their lists
// take. The room chunk's reader adds these up over its rooms: records that lie apart add up to no
// more than the chunk, while rooms sharing one huge list would each read it again.
//
// Threads: pure functions, any thread.

#include <cstdint>

namespace world {

struct RoomRecord;
struct StoredLayer;

// Four bytes for each element (its record's offset), each effect property's record, and the
// coded cells of the layer's tilemap.
[[nodiscard]] uint64_t StoredLayerListBytes(const StoredLayer& p_layer);
// Four bytes for each view, instance, creation-order entry and layer, and the layers'
// StoredLayerListBytes.
[[nodiscard]] uint64_t RoomRecordListBytes(const RoomRecord& p_room);

}  // namespace world
