#pragma once
// Rooms: the room that is running holds its active instances in one list and its deactivated
// instances in another, both linked through each instance's `room_list_next` / `room_list_prev`.
// Main thread only.

#include <cstdint>

namespace world {

class CInstance;

struct RoomInstanceList {
  CInstance* first = nullptr;
  CInstance* last = nullptr;
  int32_t count = 0;

  void Append(CInstance* p_instance);
  void Remove(CInstance* p_instance);
};

class CRoom {
 public:
  CRoom() = default;
  CRoom(const CRoom&) = delete;
  CRoom& operator=(const CRoom&) = delete;

  // Appends a newly built instance to the active list and enters it in the id map.
  void AddInstance(CInstance* p_instance);
  // Moves instances whose activation changed between the active and deactivated lists.
  void SyncActiveLists();

  RoomInstanceList active;
  RoomInstanceList deactivated;
  int32_t index = -1;
  const char* name = nullptr;
  int32_t width = 0;
  int32_t height = 0;
};

// The room being run, or null before the first room starts.
CRoom* CurrentRoom();
void SetCurrentRoom(CRoom* p_room);

}  // namespace world
