#pragma once
// Room flow: the game is always in one live room. Ending a room runs Room End (and Game End
// when the game ends), lets persistent instances travel on, and either puts a persistent room
// to sleep or tears the room down; starting a room makes its live copy the first time (later
// visits of a persistent room wake it), places the travellers, runs each new instance's
// Pre-Create, pre-create code, Create and creation code in creation order, then Game Start (the
// first room only), the room creation code and Room Start.
//
// Live rooms are kept by room index, apart from the definitions of the room table: a slot holds
// the room while it is current and keeps it afterwards when it is persistent. Travelling
// instances are held between EndRoom and the next StartRoom, kept alive by the object container.
//
// What the host calls, in order:
//   start-up      the object and room chunk readers (registered by the runner's start-up),
//                 InitGameStateVariables;
//                 after loading, ObjectListsBuild, then StartRoom(RoomOrderFirst(), true);
//   each step     StepInstanceImages first; ApplyDeferredInstanceChanges after every phase;
//                 FinishStep last; stop the step as soon as one answers RoomChangePending;
//   after a frame a pending room index: SwitchRoom; game end: EndRoom(true);
//   restart       EndRoom(true), FreeLiveRooms(Travellers::Kept), PreparePersistentInstances,
//                 then StartRoom(RoomOrderFirst(), true), which clears the input state as every
//                 start of the first room does;
//   shut-down     RoomModuleFree (Room_Table.h), FreeGameStateVariables.
// Script exceptions raised by the events of room start and end are not caught here.
//
// Threads: main thread only.

#include <cstdint>
#include <span>

namespace world {

class CInstance;
class CRoom;

// Whether the frame may go on with the step.
enum class StepStatus {
  Continue,           // no room change is pending
  RoomChangePending,  // a room change (or the end of the game) is pending: end the step now
};

// --- Room changes ------------------------------------------------------------------------------
// Makes room p_index current (see the header comment). A room that does not exist ends the game
// with "Unexisting room number: " and the index.
[[nodiscard]] StepStatus StartRoom(int32_t p_index, bool p_first_room);
// Ends the current room; nothing without one. Afterwards no room is current.
void EndRoom(bool p_game_ending);
// Logs the switch to the debug message log, then EndRoom(false) and StartRoom(p_index, false).
[[nodiscard]] StepStatus SwitchRoom(int32_t p_index);

// The index of the current room (the `room` variable); -1 before the first room.
[[nodiscard]] int32_t CurrentRoomIndex();
// The rooms started in this run (a visit of a persistent room included), in order.
[[nodiscard]] std::span<const int32_t> RoomsEntered();
// Set at the end of every room start.
bool& RoomStarted();
// The live room of an index, or null.
[[nodiscard]] CRoom* LiveRoom(int32_t p_index);
// The instances travelling from the room that ended to the next one.
[[nodiscard]] std::span<CInstance* const> TravellingInstances();
// What FreeLiveRooms does with the instances travelling from the room that ended.
enum class Travellers {
  Dropped,  // shut-down, a loaded game: they go with the rooms
  Kept,     // the game's end: the next start of the game decides (PreparePersistentInstances)
};
// Deletes every live room with its instances; no room is current.
void FreeLiveRooms(Travellers p_travellers = Travellers::Dropped);
// The start of a game: the instances still travelling from the game that ended. A first start
// drops them all; a restart drops those still flagged persistent and the others (the instances
// of the interface layers, which outlive rooms) go on into the first room. Logs "Doing
// Persistent Instances" and "Done Persistent Instances" to the start-up console when any travel.
void PreparePersistentInstances(bool p_restart);
// Frees the physics world of every live room (and of the current one), the bodies leaving their
// instances: before the provider of the rooms' physics goes.
void FreePhysicsWorlds();

// --- The step ----------------------------------------------------------------------------------
// Advances the instance's image by its speed and wraps it into its sprite's frames; a wrap
// raises Animation End.
void AdvanceImage(CInstance& p_instance);
// The start of a step: every live instance of the room records its previous position and
// advances its image.
[[nodiscard]] StepStatus StepInstanceImages();
// Completes the object changes and applies the activation changes queued by the last phase.
[[nodiscard]] StepStatus ApplyDeferredInstanceChanges();
// The end of a step: the deferred changes, then the purge of the instances destroyed in it.
[[nodiscard]] StepStatus FinishStep();

}  // namespace world
