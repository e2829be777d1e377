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
//   restart       EndRoom(true), FreeLiveRooms, then StartRoom(RoomOrderFirst(), true), which
//                 clears the input state as every start of the first room does;
//   shut-down     RoomModuleFree (Room_Table.h), FreeGameStateVariables.
// Script exceptions raised by the events of room start and end are not caught here.
//
// Threads: main thread only.

#include <cstdint>
#include <span>
#include <vector>

namespace script {
struct RValue;
}

namespace data {
class IBuffer;
}

namespace world {

class CInstance;
class CRoom;
struct CLayer;
struct CParticleSystemElement;
struct RoomView;

// Whether the frame may go on with the step.
enum class StepStatus {
  Continue,           // no room change is pending
  RoomChangePending,  // a room change (or the end of the game) is pending: end the step now
};

// The cameras behind room views. Each hook may be null (nothing done, camera ids -1).
struct RoomCameraHooks {
  // A room definition read from the game data: a new camera for one of its views; its id.
  int32_t (*create_for_view)(const RoomView& p_view) = nullptr;
  // Every room of the game data has been read.
  void (*rooms_read)() = nullptr;
  // A room copy: the copy of camera p_id for the copy's view; -1 when there is none.
  int32_t (*clone)(int32_t p_id) = nullptr;
  // The room just became current (its views name their cameras).
  void (*start_room)() = nullptr;
  // The current room ends (still current, its views intact).
  void (*end_room)(const CRoom& p_room) = nullptr;
  // The inverse view-projection matrix of camera p_id (brought up to date first when its view
  // waits to be rebuilt) into out_matrix; false when there is no such camera.
  bool (*view_inverse)(int32_t p_id, float out_matrix[16]) = nullptr;
  // The cameras' block of a saved game: written whole; read, checked whole first and applied
  // only with p_apply (false: a block that does not read whole).
  void (*write_state)(data::IBuffer& r_buffer) = nullptr;
  bool (*read_state)(data::IBuffer& r_buffer, bool p_apply) = nullptr;
};

// The particle systems of the layer subsystem. Each hook may be null (rooms have no particles).
struct RoomParticleHooks {
  // A room's particle-system element gets its run-time part (a system made from its asset).
  void (*set_up_element)(CRoom* p_room, CLayer* p_layer, CParticleSystemElement* p_element) = nullptr;
  void (*room_starting)() = nullptr;     // before the next room is made current
  void (*room_started)() = nullptr;      // the new room's layers exist
  void (*room_ending)() = nullptr;       // after the end events, while the room is still current
  void (*deferred_changes)() = nullptr;  // with the deferred instance changes after each phase
  // The resource counts of debug_event: live records, highest live index (-1 for none) and slot
  // count of the systems and of the types; the live emitters.
  void (*system_counts)(int32_t* out_live, int32_t* out_highest, int32_t* out_slots) = nullptr;
  void (*type_counts)(int32_t* out_live, int32_t* out_highest, int32_t* out_slots) = nullptr;
  int32_t (*emitter_count)() = nullptr;
};

// What the room flow and the game commands need from the host; each is installed by its owner.
// Null means the fallback given beside it.
struct WorldServices {
  // Adds a line to the debugger's message log. Null: not logged.
  void (*debug_message_log)(int32_t p_level, const char* p_text) = nullptr;
  bool quiet = false;  // room switches are not logged
  // The game's frames per second. Null: the current room's speed.
  double (*frame_rate)() = nullptr;
  // Sets the game's frames per second. Null: the current room's speed is set.
  void (*set_frame_rate)(double p_speed) = nullptr;
  // Microseconds between the starts of the last two frames. Null: 0.
  int64_t (*delta_time)() = nullptr;
  // The code indices of the game-end scripts. Null: none.
  std::span<const int32_t> (*game_end_scripts)() = nullptr;
  // True while the debugger asks for a restart (the game-end scripts then do not run).
  bool (*debugger_stop_requested)() = nullptr;
  // Queues a message for the debugger link. Null: dropped.
  void (*debugger_message)(const char* p_text, int32_t p_kind) = nullptr;
  bool suppress_messages = false;
  // Reads a file of the save area whole; false when there is none. Null: no save area.
  bool (*read_save_file)(const char* p_name, std::vector<uint8_t>* out_bytes) = nullptr;
  // Writes a file of the save area whole or not at all. Null: nothing is written.
  bool (*write_save_file)(const char* p_name, std::span<const uint8_t> p_bytes) = nullptr;
  // The game's id (saved games carry it and refuse another game's). Null: 0.
  int32_t (*game_id)() = nullptr;
  // The frames drawn so far, as saved games keep them. Null: 0, and not restored.
  int32_t (*frames_drawn)() = nullptr;
  void (*set_frames_drawn)(int32_t p_frames) = nullptr;
  // The process's exit code (game_end). Null: not kept.
  void (*set_exit_code)(int32_t p_code) = nullptr;
  // Sleeps the thread for the microseconds (sleep). Null: no sleep.
  void (*sleep_microseconds)(int64_t p_microseconds) = nullptr;
  // The scheduler's timer period in milliseconds, set and read; -1 reads as none in force.
  void (*set_scheduler_resolution)(int32_t p_milliseconds) = nullptr;
  int32_t (*scheduler_resolution)() = nullptr;
  // The cameras of room views, kept by the layer subsystem. Null: views have no cameras.
  RoomCameraHooks cameras;
  // The function number behind a method value (script index + 100000, a built-in's index, or
  // -1). Null: methods name no function.
  int32_t (*method_function_index)(const script::RValue& p_method) = nullptr;
  RoomParticleHooks particles;
};
WorldServices& GetWorldServices();

// --- Room changes ------------------------------------------------------------------------------
// Makes room p_index current (see the header comment). A room that does not exist ends the game
// with "Unexisting room number: " and the index.
[[nodiscard]] StepStatus StartRoom(int32_t p_index, bool p_first_room);
// Ends the current room; nothing without one. Afterwards no room is current.
void EndRoom(bool p_game_ending);
// Logs the switch (unless quiet), then EndRoom(false) and StartRoom(p_index, false).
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
// Deletes every live room with its instances and drops the travellers; no room is current.
void FreeLiveRooms();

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
