#pragma once
// What the fuzz entries share: the runtimes an input runs in (each made and torn down around one
// input), a scratch folder of the process's own for the readers of files, and calls of built-ins
// by name.
//
// Threads: main thread only.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "runner/app/App.h"
#include "runner/audio/Audio.h"
#include "runner/data/Data.h"
#include "runner/host/Host.h"
#include "runner/input/Input.h"
#include "runner/layer/Layer.h"
#include "runner/script/Script.h"
#include "runner/script/Script_Host.h"
#include "runner/sequence/Sequence.h"
#include "runner/sprite/Sprite.h"
#include "runner/world/World_Host.h"
#include "tests/support/Loader_Runtime.h"

namespace fuzz {

// --- The runtime around one input -------------------------------------------------------------------

// A runtime ready for the loader for the scope (tests/support/Loader_Runtime.h), with errors
// reported as a headless run reports them; the owners of the data, audio and input subsystems and
// the host live as long, made in the runner's order.
class LoaderRuntime {
 public:
  LoaderRuntime() {
    testing_support::StartLoaderRuntime();
    script::GetErrorState().headless = true;
  }
  ~LoaderRuntime() { testing_support::EndLoaderRuntime(); }
  LoaderRuntime(const LoaderRuntime&) = delete;
  LoaderRuntime& operator=(const LoaderRuntime&) = delete;

 private:
  data::DataSystem m_data;
  audio::AudioLibrary m_audio;
  input::InputSystem m_input;
  host::HostSystem m_host;
};

// A world with the owners of the sprites and the cameras for the scope, with their readers of the game data
// registered; leaving deletes what the load made of them.
class WorldScope {
 public:
  WorldScope() {
    m_world_owner.emplace();
    m_particle_owner.emplace();
    app::RegisterWorldChunkReaders();
    app::RegisterParticleChunkReaders();
    app::RegisterSequenceChunkReaders();
  }
  ~WorldScope() {
    layer::ClearCameras();  // their proxies go to the collector
    m_particle_owner.reset();
    world::SetCurrentRoom(nullptr);
    world::RoomModuleFree();  // its rooms first, as the runner's shut-down frees them
    world::DeleteAllInstances();
    world::ForgetInstancePrototype();
    m_world_owner.reset();
  }
  WorldScope(const WorldScope&) = delete;
  WorldScope& operator=(const WorldScope&) = delete;

 private:
  sequence::SequenceSystem m_sequences;  // sprites' frame sequences and the sequence chunks
  sprite::SpriteSystem m_sprites;
  layer::CameraSystem m_cameras;
  std::optional<world::World> m_world_owner;         // made after the cameras, freed before them
  std::optional<layer::Particles> m_particle_owner;  // freed before the rooms and the world go
};

// A runtime with a global struct, as built-ins expect it, and the owners of the data, audio and
// input subsystems and the host, for the scope.
class BuiltinRuntime {
 public:
  BuiltinRuntime() {
    script::TrackedAllocInit();
    script::SetMainThread();
    script::GetGCSettings() = script::GCSettings{};
    script::GetGCSettings().multithreaded = false;
    script::GCSetLoadingGame(true);
    script::CreateGlobalStructWithContainer(0);
    script::GCSetLoadingGame(false);
    script::ClearBuiltinFunctions();
  }
  ~BuiltinRuntime() {
    script::ClearBuiltinFunctions();
    script::GCReleaseRoots();
    script::GCCollectAll();
    script::GCClearGenerations();
  }
  BuiltinRuntime(const BuiltinRuntime&) = delete;
  BuiltinRuntime& operator=(const BuiltinRuntime&) = delete;

 private:
  data::DataSystem m_data;
  audio::AudioLibrary m_audio;
  input::InputSystem m_input;
  host::HostSystem m_host;
};

// A folder of the process's own for the targets that read files, removed when the process ends.
class ScratchFolder {
 public:
  ScratchFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/runner_fuzz_XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!mkdtemp(name.data())) std::abort();
    m_path = name.data();
  }
  ~ScratchFolder() {
    std::error_code error;
    std::filesystem::remove_all(m_path, error);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  [[nodiscard]] const std::string& Path() const { return m_path; }

 private:
  std::string m_path;
};

// The scratch folder, made on first use (a cache of the process: every input shares it).
inline const std::string& Scratch() {
  static ScratchFolder folder;
  return folder.Path();
}

inline bool WriteFile(const std::string& p_path, std::span<const uint8_t> p_bytes) {
  FILE* file = std::fopen(p_path.c_str(), "wb");
  if (!file) return false;
  bool written = std::fwrite(p_bytes.data(), 1, p_bytes.size(), file) == p_bytes.size();
  return std::fclose(file) == 0 && written;
}

// Calls the built-in named p_name with the arguments; the result is left in r_result.
inline void CallBuiltin(const char* p_name, std::vector<script::RValue> p_args, script::RValue& r_result) {
  int32_t index = -1;
  if (!script::FindFunctionIndexByName(p_name, &index)) std::abort();  // the table lost a row
  const script::BuiltinFunction* entry = script::BuiltinFunctionAt(index);
  script::RValueInitUndefined(&r_result);
  {
    script::CurrentBuiltinScope current(entry);
    entry->function(r_result, nullptr, nullptr, int(p_args.size()), p_args.data());
  }
  for (script::RValue& arg : p_args) script::RValueFree(&arg);
}

inline script::RValue Number(double p_value) {
  script::RValue value;
  script::RValueInitReal(&value, p_value);
  return value;
}

}  // namespace fuzz
