/*
 * Writes the running game into a buffer as consecutive blocks and restores it in two passes: one
 * that only checks, then, after a seek back, one that applies. Asking for a load does not perform
 * it: GameLoadFromFile and GameLoadFromBuffer put a buffer index in the save queue held by the
 * world state, and ServeQueuedGameLoad takes it out and reads it. The queue also keeps the last
 * file name and the bytes of a served file, which lets GameLoadNamedFile recognise a saved game
 * that would reload itself. Values are found by position, so the write, check and apply paths must
 * keep the same order of blocks and fields.
 */
#include "runner/world/Game_Save.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "runner/data/Data.h"
#include "runner/graphics/Graphics_Host.h"
#include "runner/host/Host.h"
#include "runner/input/Input.h"
#include "runner/platform/Platform.h"
#include "runner/script/Script.h"
#include "runner/script/Script_Host.h"
#include "runner/world/Game_State.h"
#include "runner/world/Room_Flow.h"
#include "runner/world/World_Services.h"
#include "runner/world/World_State.h"

namespace world {

namespace {

using data::IBuffer;

// The starting size, 128 * 1024 bytes; what reaches the file is the buffer's used size, not this.
constexpr int32_t kSaveBufferSize = 131072;
constexpr int32_t kDebugLogLevel = 2;
constexpr char kRefusedLoad[] =
    "WARNING: Game load failed, the saved game is cut short, damaged or of another game\n";

detail::SaveQueue& Queue() {
  return World::State().save_queue;
}

// The text goes in as an argument of "%s", so a percent sign in it is not taken as a format.
void LogToDebugger(const char* p_text) {
  platform::DebugMessageLogAdd(kDebugLogLevel, "%s", p_text);
}

// --- The game-state block ------------------------------------------------------------------------

int32_t GameId() {
  // Narrowed the same way for writing and for the check in ReadGameState, so the two compare equal
  // for the same game.
  return int32_t(host::GetGeneralSettings().game_id);
}

// A caption that holds no string, as after FreeGameStateVariables, is handed to the writer as a
// null pointer.
void WriteCaption(IBuffer& r_buffer, Caption p_which) {
  script::ScopedRValue caption;
  GetCaption(p_which, caption.Get());
  r_buffer.WriteString(script::IsKind(*caption.Get(), script::ValueKind::String)
                           ? script::StringText(*caption.Get())
                           : nullptr);
}

// The field order must match ReadGameState. Switches are stored as 32-bit 0 or 1, and health as a
// double because it may have a fraction.
void WriteGameState(IBuffer& r_buffer) {
  const GameStateVariables& state = GetGameState();
  const graphics::Graphics* graphics = graphics::Graphics::Get();
  for (int32_t value :
       {kSavedGameTag, GameId(), CurrentRoomIndex(), script::GetRunState().pending_room_change,
        state.transition_kind, state.score, int32_t(state.show_score), int32_t(state.show_score_set)})
    r_buffer.WriteS32(value);
  WriteCaption(r_buffer, Caption::Score);
  r_buffer.WriteS32(state.lives);
  r_buffer.WriteS32(state.show_lives ? 1 : 0);
  WriteCaption(r_buffer, Caption::Lives);
  r_buffer.WriteF64(state.health);
  r_buffer.WriteS32(state.show_health ? 1 : 0);
  WriteCaption(r_buffer, Caption::Health);
  r_buffer.WriteS32(state.cursor_sprite);
  r_buffer.WriteS32(int32_t(host::GetFrameCounts().frames_drawn));
  // Without a graphics object the switch is written as 1, the value of a game that draws.
  r_buffer.WriteS32(graphics && !graphics->draw.draw_event_enabled ? 0 : 1);
}

// The block as read; applied only once the whole saved game has read.
struct GameStateRecord {
  // The room is not set by ApplyGameState; it is passed to ReadRoomsBlock as the room to make
  // current.
  int32_t room = -1;
  int32_t pending = -1;
  int32_t transition_kind = 0;
  int32_t score = 0;
  bool show_score = true;
  bool show_score_set = false;
  // In the order score, lives, health; ApplyGameState pairs the indices with the captions in that
  // order.
  std::string captions[3];
  int32_t lives = -1;
  bool show_lives = false;
  double health = 0;
  bool show_health = false;
  int32_t cursor_sprite = -1;
  int32_t frames_drawn = 0;
  bool draw_events = true;
};

// The buffer hands over a block that this function must release, so the text is copied before
// MemFree. A null result becomes an empty string.
std::string ReadText(IBuffer& r_buffer) {
  char* text = r_buffer.ReadString();
  std::string result = text ? text : "";
  script::MemFree(text);
  return result;
}

// False for a block cut short, without the tag, or of another game.
bool ReadGameState(IBuffer& r_buffer, GameStateRecord* out_record) {
  // A wrong tag stops the read after one value, before any string is taken from data that is not a
  // saved game.
  if (r_buffer.ReadS32() != kSavedGameTag || r_buffer.Overran()) return false;
  if (r_buffer.ReadS32() != GameId()) return false;
  GameStateRecord& record = *out_record;
  // The reads from here on are not checked one by one; the overrun test at the end covers them
  // all. On false the record may be partly filled and must not be applied.
  record.room = r_buffer.ReadS32();
  record.pending = r_buffer.ReadS32();
  record.transition_kind = r_buffer.ReadS32();
  record.score = r_buffer.ReadS32();
  record.show_score = r_buffer.ReadS32() != 0;
  record.show_score_set = r_buffer.ReadS32() != 0;
  record.captions[0] = ReadText(r_buffer);
  record.lives = r_buffer.ReadS32();
  record.show_lives = r_buffer.ReadS32() != 0;
  record.captions[1] = ReadText(r_buffer);
  record.health = r_buffer.ReadF64();
  record.show_health = r_buffer.ReadS32() != 0;
  record.captions[2] = ReadText(r_buffer);
  record.cursor_sprite = r_buffer.ReadS32();
  record.frames_drawn = r_buffer.ReadS32();
  record.draw_events = r_buffer.ReadS32() != 0;
  return !r_buffer.Overran();
}

// Lives and health are stored directly, not through SetLives and SetHealth, so going from 3 lives
// to a saved 0 raises no event.
void ApplyGameState(const GameStateRecord& p_record) {
  GameStateVariables& state = GetGameState();
  script::GetRunState().pending_room_change = p_record.pending;
  state.transition_kind = p_record.transition_kind;
  state.score = p_record.score;
  state.show_score = p_record.show_score;
  state.show_score_set = p_record.show_score_set;
  state.lives = p_record.lives;
  state.show_lives = p_record.show_lives;
  state.health = p_record.health;
  state.show_health = p_record.show_health;
  state.cursor_sprite = p_record.cursor_sprite;
  const Caption captions[3] = {Caption::Score, Caption::Lives, Caption::Health};
  for (int32_t i = 0; i < 3; ++i) {
    script::ScopedRValue text;
    // SetCaption accepts only string values, so the text is first wrapped in one; an empty caption
    // is applied as an empty string.
    script::RValueSetStringCopy(text.Get(), p_record.captions[i].c_str());
    SetCaption(captions[i], *text.Get());
  }
  host::GetFrameCounts().frames_drawn = p_record.frames_drawn;
  if (graphics::Graphics* graphics = graphics::Graphics::Get())
    graphics->draw.draw_event_enabled = p_record.draw_events;
}

// --- The cameras' block --------------------------------------------------------------------------

void WriteCameras(IBuffer& r_buffer) {
  ViewCameras().WriteState(r_buffer);
}

bool ReadCameras(IBuffer& r_buffer, bool p_apply) {
  return ViewCameras().ReadState(r_buffer, p_apply);
}

// Every block read and checked, nothing applied.
bool CheckSavedGame(IBuffer& r_buffer, GameStateRecord* out_record) {
  // Each block starts where the one before it stopped, so the order of the operands matters.
  // ReadGameState also has to come first because it fills the room that ReadRoomsBlock takes.
  return ReadGameState(r_buffer, out_record) && script::CheckGlobalsInBuffer(&r_buffer) &&
         ReadCameras(r_buffer, false) && ReadRoomsBlock(r_buffer, out_record->room, false) &&
         input::CheckIOStateInBuffer(r_buffer);
}

// A file of the save area, else of the game's own files; false when neither has it.
bool ReadWholeFile(const char* p_name, std::vector<uint8_t>* out_bytes) {
  // The save area is tried first, so a file the game has written hides one of the same name among
  // its own files.
  int32_t size = 0;
  unsigned char* bytes = data::ReadSaveAreaFile(p_name, &size);
  if (!bytes) bytes = data::ReadBundleFile(p_name, &size);
  if (!bytes) return false;
  out_bytes->assign(bytes, bytes + size);
  script::MemFree(bytes);
  return true;
}

// Whether p_name is the file the frame's served load read, still holding the bytes it applied. The
// kept record is taken either way, so its bytes go back before a load that goes ahead reads the file.
bool TakeServedFileUnchanged(detail::SaveQueue& r_queue, const std::optional<std::string>& p_name) {
  const std::string served_file = std::exchange(r_queue.served_file, {});
  const std::vector<uint8_t> served_bytes = std::exchange(r_queue.served_bytes, {});
  if (!p_name || served_file.empty() || *p_name != served_file) return false;
  std::vector<uint8_t> bytes;
  // The file is read again and compared byte for byte, so one saved anew under the same name with
  // other contents is loaded normally.
  return ReadWholeFile(p_name->c_str(), &bytes) && bytes == served_bytes;
}

// Frees only a buffer that GameLoadFromFile made. One queued by GameLoadFromBuffer is never
// recorded in file_buffer and stays with its owner.
void DropFileBuffer() {
  detail::SaveQueue& queue = Queue();
  if (queue.file_buffer >= 0) data::FreeBufferByIndex(queue.file_buffer);
  queue.file_buffer = -1;
}

}  // namespace

void WriteSavedGame(IBuffer& r_buffer) {
  WriteGameState(r_buffer);
  script::WriteGlobalsToBuffer(&r_buffer);
  WriteCameras(r_buffer);
  WriteRoomsBlock(r_buffer);
  input::WriteIOStateToBuffer(r_buffer);
}

bool ReadSavedGame(IBuffer& r_buffer) {
  // The position is remembered because a saved game need not begin at offset 0 of its buffer.
  const size_t start = r_buffer.Tell();
  GameStateRecord record;
  if (!CheckSavedGame(r_buffer, &record)) {
    platform::DebugConsole().OutputError("%s", kRefusedLoad);
    return false;
  }
  // The second pass reads the state block again mainly to move past it to the globals; the first
  // pass has already proved that it reads.
  r_buffer.Seek(start);
  (void)ReadGameState(r_buffer, &record);
  const bool read = script::ReadGlobalsFromBuffer(&r_buffer) && ReadCameras(r_buffer, true) &&
                    ReadRoomsBlock(r_buffer, record.room, true) && input::ReadIOStateFromBuffer(r_buffer);
  // Applied last, so the saved counters and pending room change replace whatever rebuilding the
  // rooms may have set.
  ApplyGameState(record);
  return read;
}

bool GameSaveToFile(const char* p_name) {
  // Kept before the write, so the name stands even when the save fails; a null name leaves the
  // earlier one.
  if (p_name) Queue().named_file = p_name;
  data::Buffer_Standard buffer(kSaveBufferSize, data::BufferKind::Grow, 1);
  WriteSavedGame(buffer);
  LogToDebugger("Save game");
  return p_name && data::WriteFileToSaveArea(p_name, buffer.Data(), buffer.UsedSize());
}

bool GameSaveToBuffer(int32_t p_buffer) {
  IBuffer* buffer = data::FindBufferByIndex(p_buffer);
  if (!buffer) return false;
  WriteSavedGame(*buffer);
  LogToDebugger("Save game");
  return true;
}

bool GameLoadFromFile(const char* p_name) {
  if (!p_name) {
    platform::DebugConsole().OutputError("WARNING: Game load failed, null filename passed\n");
    return false;
  }
  Queue().named_file = p_name;
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(p_name, &bytes)) {
    platform::DebugConsole().OutputError("WARNING: Game load failed, %s not found\n", p_name);
    return false;
  }
  // file_buffer stays set until the queue is served, so the first file load of a frame wins and
  // later ones are refused.
  if (Queue().file_buffer >= 0) {
    platform::DebugConsole().OutputError(
        "WARNING: Load game being ignored due to load game already queued\n");
    return false;
  }
  const int32_t index = data::CreateBuffer(int32_t(bytes.size()), int32_t(data::BufferKind::Grow), 1);
  IBuffer* buffer = data::FindBufferByIndex(index);
  if (!buffer) {
    platform::DebugConsole().OutputError("WARNING: No buffer available for %d\n", index);
    return false;
  }
  (void)buffer->WriteBlock(bytes.data(), 1, int32_t(bytes.size()));
  // Writing left the position at the end; the check has to start at the tag.
  buffer->Seek(size_t(0));
  // A file that is not a whole saved game of this game is refused now, not when it is served.
  GameStateRecord record;
  if (!CheckSavedGame(*buffer, &record)) {
    // Not yet in the queue, so ServeQueuedGameLoad would never free this buffer.
    data::FreeBufferByIndex(index);
    platform::DebugConsole().OutputError("%s", kRefusedLoad);
    return false;
  }
  // Equal indices in both fields tell ServeQueuedGameLoad that the load came from a file. A buffer
  // load queued earlier is replaced here.
  Queue().buffer = index;
  Queue().file_buffer = index;
  Queue().file_name = p_name;
  LogToDebugger("Load game");
  return true;
}

bool GameLoadNamedFile() {
  detail::SaveQueue& queue = Queue();
  const std::optional<std::string> name = queue.named_file;  // a copy: the load names it again
  // The file this frame's load read, unchanged: its saved game is the game's already, and loading
  // it again would only ask for it again, every frame.
  if (TakeServedFileUnchanged(queue, name)) {
    platform::DebugConsole().OutputError(
        "WARNING: Load game being ignored, %s is the saved game already loaded and unchanged\n",
        name->c_str());
    return false;
  }
  return GameLoadFromFile(name ? name->c_str() : nullptr);
}

bool GameLoadFromBuffer(int32_t p_buffer) {
  // Only a file load blocks this one; a buffer queued earlier is simply replaced.
  if (Queue().file_buffer >= 0) {
    platform::DebugConsole().OutputError(
        "WARNING: Load game being ignored due to load game already queued\n");
    return false;
  }
  if (!data::FindBufferByIndex(p_buffer)) {
    platform::DebugConsole().OutputError("WARNING: No buffer available for %d\n", p_buffer);
    return false;
  }
  // Just the index is queued: the buffer must live until the load is served, and its contents at
  // that time are what is read.
  Queue().buffer = p_buffer;
  LogToDebugger("Load game");
  return true;
}

bool ServeQueuedGameLoad() {
  detail::SaveQueue& queue = Queue();
  if (queue.buffer < 0) return false;
  const int32_t index = queue.buffer;
  // Emptied before the read, so a load is tried once even when it is refused.
  queue.buffer = -1;
  // Looked up again because the buffer may have been freed since it was queued; then nothing is
  // loaded.
  IBuffer* buffer = data::FindBufferByIndex(index);
  bool loaded = false;
  queue.served_file.clear();
  queue.served_bytes = std::vector<uint8_t>();  // its block goes back
  if (buffer) {
    if (buffer->UsedSize() > 0) buffer->Seek(size_t(0));
    loaded = ReadSavedGame(*buffer);
    // A file's saved game that asks for the named saved game: kept for that load (GameLoadNamedFile).
    if (index == queue.file_buffer &&
        script::GetRunState().pending_room_change == script::kRoomChangeLoadGame) {
      queue.served_file = queue.file_name;
      // Copied because DropFileBuffer frees the buffer just below.
      queue.served_bytes.assign(buffer->Data(), buffer->Data() + buffer->UsedSize());
    }
  }
  // Runs after a refused load too; otherwise file_buffer would block every later file load.
  DropFileBuffer();
  return loaded;
}

}  // namespace world
