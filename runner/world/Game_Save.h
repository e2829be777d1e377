#pragma once
// Saved games: the whole running state of the game written into a buffer, and a queued load
// that rebuilds it at the start of the next frame.
//
// A saved game is five blocks, written with the buffer's typed writes (a buffer that game_save
// makes has alignment 1, so its blocks are packed): the game state (tag 854, the game id, the
// current room, the pending room change, the classic counters and captions, the frames drawn and
// the draw-events switch), the globals, the cameras, the rooms (every live room with its views,
// layers and instances) and the input block.
//
// A load changes the running game only when the whole saved game reads: every block is read and
// checked first (a wrong tag, another game's id, a block cut short, a count beyond what the
// buffer holds), and only then is it read again and applied. A refused load prints why and
// leaves the game as it was.
//
// Saves of whole files go through a temporary file renamed into place, so a run killed while it
// writes leaves the previous save whole.
//
// Threads: main thread only; a load takes effect only when the frame serves the queue, never
// during a step.

#include <cstdint>

namespace data {
class IBuffer;
}

namespace world {

class CInstance;
class CRoom;

inline constexpr int32_t kSavedGameTag = 854;

// game_save: the saved game as the whole file p_name of the save area. False when it could not
// be written (the previous file, if any, stays whole).
bool GameSaveToFile(const char* p_name);
// game_save_buffer: the saved game written into the buffer at its position; false for an index
// that names no buffer.
bool GameSaveToBuffer(int32_t p_buffer);
// game_load: reads the file (the save area first, then the game's own files) and queues it when
// it holds a whole saved game of this game; otherwise prints why and queues nothing.
bool GameLoadFromFile(const char* p_name);
// The load a pending room change of "load the saved game" asks for: game_load of the file that
// the last game_save or game_load named (a load without a name when none did). Refused, with a
// warning, when that file is the one this frame's load read and it is unchanged: its saved game,
// which asked for this load, is the game's already, and would ask for the same load every frame.
bool GameLoadNamedFile();
// game_load_buffer: queues the buffer, read from its start when the load is served.
bool GameLoadFromBuffer(int32_t p_buffer);
// The frame's start: carries out a queued load. False when none was queued or it was refused.
bool ServeQueuedGameLoad();

// The saved game written at the buffer's position.
void WriteSavedGame(data::IBuffer& r_buffer);
// Reads a saved game from the buffer's position: checked whole, then applied. False (the reason
// printed, nothing changed) when it does not read whole.
bool ReadSavedGame(data::IBuffer& r_buffer);

// --- Records (Room_Save.cpp) ------------------------------------------------------------------
// The rooms block: the live-room slots, the id counters, and each live room's record.
void WriteRoomsBlock(data::IBuffer& r_buffer);
// With p_apply false only reads and checks; with it true replaces every live room (the current
// room becomes p_current_room). False when the block does not read whole.
[[nodiscard]] bool ReadRoomsBlock(data::IBuffer& r_buffer, int32_t p_current_room, bool p_apply);
// One instance's record: its built-in state, path and timeline, layer and variables.
void WriteInstanceRecord(data::IBuffer& r_buffer, CInstance& r_instance);
// Reads a record into p_instance (null: read and drop). The instance joins its object's lists
// with p_add_to_object_list unless the record says it is deactivated. False when the record does
// not read whole.
[[nodiscard]] bool ReadInstanceRecord(data::IBuffer& r_buffer, CInstance* p_instance,
                                      bool p_add_to_object_list);

}  // namespace world
