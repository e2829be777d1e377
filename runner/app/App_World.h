#pragma once
// What the runner asks of the world (objects, instances, rooms): its installation at start-up (the
// chunk readers it registers are declared in App.h), the preparation of its objects, the end of
// its rooms when the game ends, and the release of its tables together with the collector's final
// pass at shut-down.
//
// Threads: main thread only.

namespace app {

// InitRunner: the world itself and the particle owner, their chunk readers and load steps, and
// the game state (their services are installed with the others, App_Services.h).
void InstallWorld();
// PrepareGame's object step; false when an object's code could not be prepared.
[[nodiscard]] bool PrepareWorldObjects();
// StartGame: the per-event object lists.
void BuildWorldEventLists();
// EndGame: the game's time sources end, the current room ends with its Game End, every room is
// deleted and the spatial index emptied; no room is current after.
void EndWorldRooms();
// ShutdownRunner, in order: the particle owner, the rooms and their instances, the per-event
// lists, the game state;
// later FinishCollection: the collector's roots, a full collection (not headless), the
// generations, every instance left in the id map or to the collector, the recycled objects, then
// the object table and the sprites that instances pointed at, and last the world itself.
void FreeWorldRooms();
void FinishCollection();

}  // namespace app
