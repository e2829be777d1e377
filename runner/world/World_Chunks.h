#pragma once
// The world's readers of the game data: object definitions ("OBJT") and rooms ("ROOM"), with
// the load steps that empty their tables before a load. The room step also takes the room order
// and the instance and tile id counters from the general settings read in the first pass.
//
// Threads: main thread, at start-up.

namespace world {

// Registers the readers and load steps with the host's chunk registry, and installs the host
// services the room flow uses.
void RegisterWorldChunkReaders();

}  // namespace world
