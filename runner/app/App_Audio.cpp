// The audio engine's owner and the runner's services it runs on: memory through the memory
// manager (zero-filled blocks), one line of the debug console per message, recursive named locks,
// and the runner's threads with a stop request read under the thread record's "TermMutex".
#include "runner/app/App_Audio.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "runner/audio/Audio.h"
#include "runner/host/Host.h"
#include "runner/host/Thread.h"
#include "runner/platform/Platform.h"
#include "runner/script/Script.h"

namespace app {

namespace {

constexpr const char kAudioMemorySource[] = "Platform/MemoryManager";
constexpr size_t kLogLineSize = 1024;

void* AudioAllocate(size_t p_size) {
  return script::TrackedAlloc(p_size, kAudioMemorySource, __LINE__, true);
}
void* AudioAllocateAligned(size_t p_alignment, size_t p_size) {
  return script::TrackedAllocAligned(p_size, p_alignment, kAudioMemorySource, __LINE__);
}
void AudioFree(void* p_block) {
  script::TrackedFree(p_block);
}

// The level is not shown: every level prints alike. Longer texts are cut to the line.
void AudioLog(int32_t, const char* p_format, ...) {
  char text[kLogLineSize] = {};
  va_list arguments;
  va_start(arguments, p_format);
  std::vsnprintf(text, sizeof(text), p_format, arguments);
  va_end(arguments);
  platform::DebugConsole().Output("%s", text);
}

void* AudioMutexCreate() {
  return new platform::Mutex();
}
void AudioMutexDestroy(void* p_mutex) {
  delete static_cast<platform::Mutex*>(p_mutex);
}
void AudioMutexLock(void* p_mutex) {
  (void)static_cast<platform::Mutex*>(p_mutex)->Lock();
}
void AudioMutexUnlock(void* p_mutex) {
  static_cast<platform::Mutex*>(p_mutex)->Unlock();
}

// What a library thread runs: its entry and user data, handed over once.
struct ThreadStart {
  void (*entry)(void* p_user);
  void* user;
};

void RunAudioThread(void* p_start) {
  const std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(p_start));
  start->entry(start->user);
}

// The record stays in *out_thread even when the start failed (not running).
void AudioThreadCreate(void** out_thread, void (*p_entry)(void* p_user), void* p_user) {
  auto* thread = new host::Thread();
  *out_thread = thread;
  auto start = std::make_unique<ThreadStart>(ThreadStart{p_entry, p_user});
  if (thread->Start(RunAudioThread, start.get(), "", host::ThreadPriority::Normal)) (void)start.release();
}
void AudioThreadJoin(void* p_thread) {
  auto* thread = static_cast<host::Thread*>(p_thread);
  thread->Signal();
  thread->RequestStop();
  thread->Join();
  thread->Close();
  delete thread;
}
void AudioThreadSleep(uint32_t p_milliseconds) {
  host::SleepMilliseconds(p_milliseconds);
}
bool AudioThreadShouldStop(void* p_thread) {
  return static_cast<host::Thread*>(p_thread)->IsStopRequested();
}

constexpr audio::AllocatorFunctions kAllocator{AudioAllocate, AudioAllocateAligned, AudioFree};
constexpr audio::LoggingFunctions kLogging{AudioLog};
constexpr audio::MutexFunctions kMutex{AudioMutexCreate, AudioMutexDestroy, AudioMutexLock, AudioMutexUnlock};
constexpr audio::ThreadFunctions kThread{AudioThreadCreate, AudioThreadJoin, AudioThreadSleep,
                                         AudioThreadShouldStop};

// The runner's clock in nanoseconds: on the virtual clock the silent device keeps game time.
constexpr const char kRecordVariable[] = "RUNNER_AUDIO_WAV";

int64_t RunnerClockNanoseconds() {
  return host::GetTimeMicroseconds() * 1000;
}

}  // namespace

void CreateAudio() {
  const host::HostOptions& options = host::GetHostOptions();
  audio::AudioOptions audio_options;
  audio_options.no_audio = options.no_audio;
  audio_options.silent_output = options.headless;
  audio_options.wallpaper = options.wallpaper;
  // RUNNER_AUDIO_WAV: a headless run also writes what it mixes into that WAV file (tests).
  if (const char* record = std::getenv(kRecordVariable); record != nullptr && options.headless)
    audio_options.record_path = record;
  if (host::IsVirtualClock()) {
    audio_options.clock = RunnerClockNanoseconds;
    audio_options.mix_in_tick = true;
  }
  audio::AudioSystem::Create(audio_options);
}

void StartAudio() {
  audio::AudioSystem* system = audio::AudioSystem::Get();
  if (system == nullptr || system->NoAudio()) return;
  (void)audio::VVAL_SetAllocatorFunctions(&kAllocator);
  (void)audio::VVAL_SetLoggingFunctions(&kLogging);
  (void)audio::VVAL_SetMutexFunctions(&kMutex);
  (void)audio::VVAL_SetThreadFunctions(&kThread);
  audio::Audio_Init();
  audio::Audio_SetThrowOnError(host::GetGameOptions().audio_errors_as_runtime_errors);
}

void StopAudio() {
  audio::AudioSystem* system = audio::AudioSystem::Get();
  if (system != nullptr && system->IsRunning()) audio::Audio_Quit();
}

void DestroyAudio() {
  audio::AudioSystem::Destroy();
}

}  // namespace app
