#pragma once
// The world's instances as input's event phases reach them: the world's implementation of
// input::IEventWorld, installed with the world's services and withdrawn with the world.
//
// Threads: main thread only.

namespace input {
class IEventWorld;
}

namespace world {

// The world's one implementation; it holds no state of its own.
[[nodiscard]] const input::IEventWorld& InstanceInputEvents();

}  // namespace world
