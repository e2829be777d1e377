#pragma once
// What the runner asks of the world (objects, instances, rooms): its services and chunk readers
// at start-up, the frame's hooks into its step and room flow, the preparation of its objects,
// and the release of its tables together with the collector's final pass at shut-down.
//
// Threads: main thread only.

namespace app {

// InitRunner: the world itself, its services to the script runtime, its chunk readers and load
// steps, its game state, and the frame hooks it fills.
void InstallWorld();
// The world's chunk readers ("OBJT", "ROOM") and load steps, registered with the host's loader
// (part of InstallWorld; tests that load rooms call it alone).
void RegisterWorldChunkReaders();
// PrepareGame's object step; false when an object's code could not be prepared.
[[nodiscard]] bool PrepareWorldObjects();
// StartGame: the per-event object lists.
void BuildWorldEventLists();
// ShutdownRunner, in order: the rooms and their instances, the per-event lists, the game state;
// later FinishCollection: the collector's roots, a full collection (not headless), the
// generations, every instance left in the id map, the recycled objects, then the object table
// and the sprites that instances pointed at, and last the world itself.
void FreeWorldRooms();
void FinishCollection();

}  // namespace app
