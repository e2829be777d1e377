// The fuzz entries of the input readers and of saved games: the input file -playback replays
// (its frames through the input step, the event phases and the gesture recognisers), the debug
// input recordings that debug_input_playback loads, the gamepad mapping text of
// "gamecontrollerdb.txt" and SDL_GAMECONTROLLERCONFIG, and saved games as game_load and
// game_load_buffer read them.
#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/Fuzz_Entries.h"
#include "fuzz/Fuzz_Runtime.h"
#include "runner/data/Data.h"
#include "runner/host/Host.h"
#include "runner/input/Gamepad_Mapping.h"
#include "runner/input/Input.h"
#include "runner/input/Input_Record.h"
#include "runner/script/Script.h"
#include "runner/world/Game_Save.h"
#include "runner/world/World_Host.h"
#include "tools/wad/Wad_Assets.h"
#include "tools/wad/Wad_File.h"
#include "tools/wad/Wad_Header.h"

namespace fuzz {

namespace {

constexpr int32_t kMostFramesReplayed = 64;
// The raw device state the mappings are read against: as many axes, buttons and hats as a
// mapping can name, with values spread over their ranges.
constexpr int32_t kRawAxes = 16;
constexpr int32_t kRawButtons = 32;
constexpr int32_t kRawHats = 4;

// Objects that listen to every input event, so that the event phases and the gesture
// recognisers run in full, and instances that receive none.
class ListeningEverywhere final : public input::IEventWorld {
 public:
  int64_t TakePhaseStamp() const override { return 1; }
  int32_t ListenerCount(input::InputEventKind, int32_t) const override { return 1; }
  void ForEachListed(input::InputEventKind, int32_t, int64_t, const Visit&) const override {}
  void RaiseOnListed(input::InputEventKind, int32_t, int64_t, const Filter&) const override {}
  void RaiseOnIds(input::InputEventKind, int32_t, int64_t, std::span<const int32_t>) const override {}
  void RaiseAsyncEvent(int32_t) const override {}
};

// The listening world as the input services' for the scope, and the input module started afresh
// (its files opened) and shut down around it.
class InputSession {
 public:
  InputSession() {
    input::EventWorldService().Install(m_world);
    input::IOInit();
  }
  ~InputSession() {
    input::IOShutdown();
    input::GestureFreeAll();
    input::EventWorldService().Remove();
  }
  InputSession(const InputSession&) = delete;
  InputSession& operator=(const InputSession&) = delete;

  // One frame's input step and its keyboard and mouse event phases (the gestures among them).
  static void Frame() {
    input::InputUpdate();
    input::KeyboardEventsPhase();
    input::MouseEventsPhase();
  }

 private:
  ListeningEverywhere m_world;
};

// The sandbox's roots in the scratch folder for the scope: the bundle is the folder, the save
// area its "save" folder.
void ScratchSandbox() {
  std::filesystem::create_directories(Scratch() + "/save");
  data::SetSandboxRoots((Scratch() + "/").c_str(), (Scratch() + "/save/").c_str());
}

// The game the saved games belong to: one object, and one room holding two of its instances.
std::vector<uint8_t> SavingWorldGame() {
  wad::WadWriter writer;
  wad::Gen8Desc general;
  general.project_name = "FuzzSaves";
  general.display_name = "FuzzSaves";
  general.room_order = {0};
  wad::AddGeneralSettings(writer, general);
  wad::AddOptions(writer, wad::OptionsDesc{});
  wad::ObjectDesc object;
  object.name = "o_saved";
  wad::AddObjects(writer, {object});
  wad::RoomDesc room;
  room.name = "rm_saved";
  for (int32_t i = 0; i < 2; ++i) {
    wad::RoomInstanceDesc instance;
    instance.object = 0;
    instance.id = 100001 + i;
    instance.x = 16 * i;
    room.instances.push_back(instance);
    room.creation_order.push_back(instance.id);
  }
  wad::AddRooms(writer, {room});
  writer.AddStringTable();
  const wad::WadFile file = writer.Finish();
  if (!file.Ok()) std::abort();
  return file.bytes;
}

// The saving game loaded into a world, and its first room started, for the scope: the live rooms
// (those a load made among them) and their instances are freed before the world goes, which keeps
// pointers into the game's data (names) until then.
class SavingWorld {
 public:
  SavingWorld() : m_data(SavingWorldGame()) {
    if (!host::PreloadGameChunks(m_data) || !host::ProcessGameChunks(m_data)) std::abort();
    world::ObjectListsBuild();
    (void)world::StartRoom(world::RoomOrderFirst(), true);
  }
  ~SavingWorld() {
    world::FreeLiveRooms();
    script::GCCollectAll();  // the rooms' instances are freed while the world they leave is there
  }
  SavingWorld(const SavingWorld&) = delete;
  SavingWorld& operator=(const SavingWorld&) = delete;

 private:
  std::vector<uint8_t> m_data;  // before the world scope's end, as the world points into it
  WorldScope m_world;
};

}  // namespace

Outcome InputFile(std::span<const uint8_t> p_input) {
  LoaderRuntime runtime;  // the maps the gestures raise
  const std::string path = Scratch() + "/input.rec";
  if (!WriteFile(path, p_input)) std::abort();
  input::SetInputFileOptions("", path);
  bool playing = false;
  {
    InputSession session;
    playing = input::InputFilePlaying();
    for (int32_t frame = 0; playing && frame < kMostFramesReplayed; ++frame) InputSession::Frame();
  }
  input::SetInputFileOptions("", "");
  // The same bytes as the saved-game block of the virtual keys.
  data::Buffer_Standard block(int32_t(p_input.size()), data::BufferKind::Grow, 1);
  if (!p_input.empty()) std::copy(p_input.begin(), p_input.end(), block.Data());
  block.SetUsedSize(int32_t(p_input.size()));
  const bool block_taken = input::ReadIOStateFromBuffer(block);
  return playing || block_taken ? Outcome::Accepted : Outcome::Refused;
}

Outcome DebugInputPlayback(std::span<const uint8_t> p_input) {
  LoaderRuntime runtime;
  ScratchSandbox();
  if (!WriteFile(Scratch() + "/save/recording.bin", p_input)) std::abort();
  bool played = false;
  {
    InputSession session;
    input::InputRecorderLoad("recording.bin");
    input::InputRecorderStartPlayback();
    for (int32_t frame = 0; frame < kMostFramesReplayed && input::InputRecorderPlaying(); ++frame) {
      InputSession::Frame();
      played = true;
    }
    input::InputRecorderReset();
  }
  return played ? Outcome::Accepted : Outcome::Refused;
}

Outcome GamepadMappings(std::span<const uint8_t> p_input) {
  const input::InputSystem input_tables;
  const std::string_view text(reinterpret_cast<const char*>(p_input.data()), p_input.size());
  // As "gamecontrollerdb.txt" is read, then as SDL_GAMECONTROLLERCONFIG is: the whole text one line.
  const int32_t added = input::ParseGamepadMappings(text);
  std::unique_ptr<input::GamepadMapping> variable = input::ParseGamepadMapping(text);
  const bool from_variable = variable != nullptr;
  if (variable) input::AddGamepadMapping(std::move(variable));
  std::vector<float> axes(kRawAxes), buttons(kRawButtons);
  std::vector<int32_t> hats(kRawHats);
  for (size_t i = 0; i < axes.size(); ++i) axes[i] = float(int32_t(i % 5) - 2) / 2.0f;
  for (size_t i = 0; i < buttons.size(); ++i) buttons[i] = float(i % 2);
  for (size_t i = 0; i < hats.size(); ++i) hats[i] = int32_t(1u << i);
  std::vector<uint8_t> flags(kRawButtons);
  for (const input::GamepadMapping* mapping : input::GamepadMappings()) {
    (void)mapping->ToText();
    for (int32_t code = -1; code <= input::kMappingKeyCount; ++code)
      (void)input::getMappedPadValueForMappingInput(*mapping, code, axes, buttons, hats);
    input::MarkMappedAxes(*mapping, std::span<uint8_t>(flags.data(), kRawAxes));
    input::MarkMappedButtons(*mapping, flags);
  }
  std::array<uint8_t, 16> guid{};
  std::copy_n(p_input.begin(), std::min(p_input.size(), guid.size()), guid.begin());
  (void)input::FindGamepadMapping(guid);
  input::ClearGamepadMappings();
  return added > 0 || from_variable ? Outcome::Accepted : Outcome::Refused;
}

Outcome SavedGame(std::span<const uint8_t> p_input) {
  LoaderRuntime runtime;
  ScratchSandbox();
  const SavingWorld world;
  // game_load_buffer: the buffer queued, read when the load is served.
  const int32_t index = data::CreateBuffer(int32_t(p_input.size()), int32_t(data::BufferKind::Grow), 1);
  data::IBuffer* buffer = data::FindBufferByIndex(index);
  if (!buffer) std::abort();
  if (!p_input.empty()) (void)buffer->WriteBlock(p_input.data(), 1, int32_t(p_input.size()));
  bool loaded = world::GameLoadFromBuffer(index) && world::ServeQueuedGameLoad();
  data::FreeBufferByIndex(index);
  // game_load: the same bytes as a file of the save area, checked whole before it is queued.
  if (!WriteFile(Scratch() + "/save/game.sav", p_input)) std::abort();
  if (world::GameLoadFromFile("game.sav")) loaded = world::ServeQueuedGameLoad() || loaded;
  return loaded ? Outcome::Accepted : Outcome::Refused;
}

std::vector<uint8_t> SavedGameSeed() {
  LoaderRuntime runtime;
  const SavingWorld world;
  data::Buffer_Standard buffer(0, data::BufferKind::Grow, 1);
  world::WriteSavedGame(buffer);
  return std::vector<uint8_t>(buffer.Data(), buffer.Data() + buffer.UsedSize());
}

}  // namespace fuzz
