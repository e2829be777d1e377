/*
 * Supplies the built-in host callbacks, replaces them with the host's records on request, and
 * gives the rest of the audio code one route to memory, logging, locks and error text. Shared
 * state is fetched through Library() from the current owner, so an owner must exist first. A
 * setter passes its record to Install, which replaces the whole slot or reports an error and
 * leaves the slot alone. Log, AllocateBytes and FreeBytes look up the installed record on each
 * call, while a LibraryMutex keeps the copy it was built with.
 */
#include "runner/audio/Audio_Library.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "runner/audio/Audio_Bus.h"
#include "runner/audio/Audio_Device.h"
#include "runner/audio/Audio_Engine.h"
#include "runner/audio/Audio_Events.h"
#include "runner/audio/Audio_Owner.h"
#include "runner/audio/Audio_Playback.h"
#include "runner/audio/Audio_System.h"
#include "runner/platform/Platform.h"

namespace audio {

namespace {

// ---- Default callbacks -------------------------------------------------------------------

void* DefaultAllocate(size_t p_size) {
  // calloc supplies the zero fill that the allocator record promises. A size of 0 is raised to 1,
  // so a null result means that the allocation failed and not that the request was empty.
  return std::calloc(1, p_size == 0 ? 1 : p_size);
}
void* DefaultAllocateAligned(size_t, size_t p_size) {
  return DefaultAllocate(p_size);
}
void DefaultFree(void* p_block) {
  std::free(p_block);
}

// Calls exactly one of the two callbacks, and does so before returning, so the context only has to
// live as long as this call. On success the opened file belongs to the receiver, which must hand
// it to the close callback.
void DefaultOpen(const char* p_path, void* p_context, void (*p_on_opened)(void*, void*),
                 void (*p_on_failed)(void*)) {
  FILE* file = std::fopen(p_path, "rb");
  if (file != nullptr)
    p_on_opened(file, p_context);
  else
    p_on_failed(p_context);
}
void DefaultClose(void* p_file) {
  std::fclose(static_cast<FILE*>(p_file));
}
// Returns the number of whole elements read, not bytes; a short count means end of file or a read
// error.
size_t DefaultRead(void* p_buffer, size_t p_size, size_t p_count, void* p_file) {
  return std::fread(p_buffer, p_size, p_count, static_cast<FILE*>(p_file));
}
// The origin goes straight to fseek, so callers must use the SEEK_ constants. The result is 0 on
// success.
int32_t DefaultSeek(void* p_file, int32_t p_offset, int32_t p_origin) {
  return std::fseek(static_cast<FILE*>(p_file), p_offset, p_origin);
}
int32_t DefaultTell(void* p_file) {
  return static_cast<int32_t>(std::ftell(static_cast<FILE*>(p_file)));
}

// The level is dropped, and the text goes to standard output whatever its severity.
void DefaultLog(int32_t, const char* p_format, ...) {
  va_list args;
  va_start(args, p_format);
  std::vprintf(p_format, args);
  va_end(args);
}

// The handle is owned by the caller until DefaultMutexDestroy.
void* DefaultMutexCreate() {
  return std::make_unique<std::recursive_mutex>().release();
}
void DefaultMutexDestroy(void* p_mutex) {
  std::unique_ptr<std::recursive_mutex> owned(static_cast<std::recursive_mutex*>(p_mutex));
}
// std::recursive_mutex::lock raises a system error when it fails.
void DefaultMutexLock(void* p_mutex) {
  static_cast<std::recursive_mutex*>(p_mutex)->lock();
}
// Must run on the thread that holds the lock, once for each lock call, because the mutex is
// recursive and is released only by the last unlock.
void DefaultMutexUnlock(void* p_mutex) {
  static_cast<std::recursive_mutex*>(p_mutex)->unlock();
}

// One record per thread, used as the opaque handle of the thread callbacks. The stop flag is
// atomic because the joining thread sets it while the running thread polls it.
struct DefaultThread {
  std::thread thread;
  std::thread::id id;
  std::atomic<bool> stop{false};
};

void DefaultThreadCreate(void** out_thread, void (*p_entry)(void*), void* p_user) {
  auto record = std::make_unique<DefaultThread>();
  record->thread = std::thread(p_entry, p_user);
  record->id = record->thread.get_id();
  *out_thread = record.release();  // owned by the caller until DefaultThreadJoin
}

// Joining the calling thread itself raises a system error (std::thread refuses a self-join)
// and leaves the record in place.
void DefaultThreadJoin(void* p_thread) {
  auto* record = static_cast<DefaultThread*>(p_thread);
  // The flag has to be set before the join; a thread that loops until should_stop is true would
  // otherwise never end and the join would wait forever.
  record->stop.store(true);
  record->thread.join();
  // Ownership is taken only after the join has returned, so the record outlives the thread's last
  // look at the stop flag and is freed on leaving the scope.
  std::unique_ptr<DefaultThread> owned(record);
}

// Sleeps until the clock reaches now + ms, in steps of at most 10 days.
void DefaultThreadSleep(uint32_t p_milliseconds) {
  constexpr int64_t kMaxStep = 864000000000000;
  const int64_t now = platform::NowNanoseconds();
  const int64_t wait = int64_t(p_milliseconds) * 1000000;
  // Saturates instead of overflowing when the clock is near the top of its range. The wait itself
  // always fits: the largest 32-bit count of milliseconds is about 4.3e15 ns.
  const int64_t deadline = now > INT64_MAX - wait ? INT64_MAX : now + wait;
  for (int64_t t = now; t < deadline; t = platform::NowNanoseconds())
    std::this_thread::sleep_for(std::chrono::nanoseconds(std::min(deadline - t, kMaxStep)));
}

// Stopping is cooperative: the thread has to poll this. The handle is valid only until join frees
// the record.
bool DefaultThreadShouldStop(void* p_thread) {
  return static_cast<DefaultThread*>(p_thread)->stop.load();
}

// The default records are filled by position, so the order here must follow the field order of
// each struct in the header.
constexpr AllocatorFunctions kDefaultAllocator{DefaultAllocate, DefaultAllocateAligned, DefaultFree};
constexpr FilesystemFunctions kDefaultFilesystem{DefaultOpen, DefaultClose, DefaultRead, DefaultSeek,
                                                 DefaultTell};
constexpr LoggingFunctions kDefaultLogging{DefaultLog};
constexpr MutexFunctions kDefaultMutex{DefaultMutexCreate, DefaultMutexDestroy, DefaultMutexLock,
                                       DefaultMutexUnlock};
constexpr ThreadFunctions kDefaultThread{DefaultThreadCreate, DefaultThreadJoin, DefaultThreadSleep,
                                         DefaultThreadShouldStop};

// Formats into the shared error buffer, cutting at 1023 characters plus the terminator. The
// arguments must not point into that buffer, since source and destination would overlap. The
// caller keeps the duty to call va_end.
void WriteLastError(const char* p_format, va_list p_args) {
  char* text = Library().last_error;
  std::vsnprintf(text, sizeof Library().last_error, p_format, p_args);
}

// Installs a record when every function is present; the message names the record's kind.
template <typename Record, typename... Members>
AudioResult Install(Record& r_slot, const Record* p_record, const Record& p_defaults, const char* p_message,
                    Members... p_members) {
  if (p_record == nullptr) {
    r_slot = p_defaults;
    return AudioResult::Ok;
  }
  // The fold tests each listed member pointer and stops at the first null one. A field added to a
  // record is checked only if its setter lists it too.
  if (((p_record->*p_members == nullptr) || ...))
    return ReportAudioError(AudioResult::MissingArgument, "%s", p_message);
  r_slot = *p_record;
  return AudioResult::Ok;
}

}  // namespace

LibraryState::LibraryState()
    : allocator(kDefaultAllocator),
      filesystem(kDefaultFilesystem),
      logging(kDefaultLogging),
      mutex(kDefaultMutex),
      thread(kDefaultThread),
      devices(std::make_unique<DeviceLayerState>()),
      events(std::make_unique<SourceEventQueue>()),
      sounds(std::make_unique<SoundLibrary>()) {}

// Defined here because the header only forward-declares the types held by unique_ptr, and deleting
// them needs their full definitions. Members go in reverse order of declaration, so the engine is
// destroyed before its state, the buses and the sounds.
LibraryState::~LibraryState() = default;

LibraryState& Library() {
  return AudioLibrary::State();
}

platform::DebugOverlayMasksSlot& OverlayMasksService() {
  return Library().overlay_masks;
}

AudioResult VVAL_SetAllocatorFunctions(const AllocatorFunctions* p_record) {
  using R = AllocatorFunctions;
  return Install(Library().allocator, p_record, kDefaultAllocator,
                 "Required allocator function was not supplied\n", &R::allocate, &R::allocate_aligned,
                 &R::free);
}

AudioResult VVAL_SetFilesystemFunctions(const FilesystemFunctions* p_record) {
  using R = FilesystemFunctions;
  return Install(Library().filesystem, p_record, kDefaultFilesystem,
                 "Required filesystem function was not supplied\n", &R::open, &R::close, &R::read, &R::seek,
                 &R::tell);
}

AudioResult VVAL_SetLoggingFunctions(const LoggingFunctions* p_record) {
  return Install(Library().logging, p_record, kDefaultLogging, "Required logging function was not supplied\n",
                 &LoggingFunctions::log);
}

AudioResult VVAL_SetMutexFunctions(const MutexFunctions* p_record) {
  using R = MutexFunctions;
  return Install(Library().mutex, p_record, kDefaultMutex, "Required mutex function was not supplied\n",
                 &R::create, &R::destroy, &R::lock, &R::unlock);
}

AudioResult VVAL_SetThreadFunctions(const ThreadFunctions* p_record) {
  using R = ThreadFunctions;
  return Install(Library().thread, p_record, kDefaultThread, "Required thread function was not supplied\n",
                 &R::create, &R::join, &R::sleep, &R::should_stop);
}

const char* VVAL_GetErrorString() {
  return Library().last_error;
}

// 0 dB gives 1.0, 20 dB gives 10.0 and -20 dB gives 0.1.
AudioResult VVAL_DbToLin(double p_db, double* out_linear) {
  if (out_linear == nullptr) return ReportNullParameter();
  *out_linear = std::pow(10.0, p_db / 20.0);
  return AudioResult::Ok;
}

// 1.0 gives 0 dB and 0.1 gives -20 dB. Zero gives minus infinity and a negative input gives NaN,
// both still with Ok, so callers that need a finite value must check the input.
AudioResult VVAL_LinToDb(double p_linear, double* out_db) {
  if (out_db == nullptr) return ReportNullParameter();
  *out_db = 20.0 * std::log10(p_linear);
  return AudioResult::Ok;
}

// Returns the code it was given, so a failing function can record its text and leave in a single
// return statement.
AudioResult ReportAudioError(AudioResult p_code, const char* p_format, ...) {
  va_list args;
  va_start(args, p_format);
  WriteLastError(p_format, args);
  va_end(args);
  return p_code;
}

AudioResult ReportNoSuchHandle(const char* p_message) {
  return ReportAudioError(AudioResult::NoSuchHandle, "%s", p_message);
}

AudioResult ReportNoSuchInstance() {
  return ReportAudioError(AudioResult::NoSuchInstance, "Index did not map to an existing sound instance\n");
}

AudioResult ReportNullParameter() {
  return ReportAudioError(AudioResult::MissingArgument, "A given parameter was nullptr\n");
}

void Log(LogLevel p_level, const char* p_format, ...) {
  char text[1024];
  va_list args;
  va_start(args, p_format);
  std::vsnprintf(text, sizeof text, p_format, args);
  va_end(args);
  // The finished text is passed as an argument of "%s", so percent signs in it are not read as
  // format specifiers again. It lives on this stack frame, so a callback that keeps it must copy
  // it.
  Library().logging.log(static_cast<int32_t>(p_level), "%s", text);
}

int32_t CheckDeviceError(const char* p_step, const char* p_module, const char* p_operation, int32_t p_line) {
  const int32_t code = static_cast<int32_t>(vvalGetError());
  if (code != 0) {
    Log(LogLevel::Error,
        "OpenAL Error: %d (%s)\n    After: %s\n    In file: %s\n    In function: %s\n    On line: %d\n", code,
        vvalGetErrorName(code), p_step, p_module, p_operation, p_line);
  }
  return code;
}

// Falloff model 3, for example, gives 0xD003. Model 0 is kept apart because it maps to plain 0 and
// not to 0xD000.
uint32_t GetSourceDistanceModel() {
  const int32_t model = Library().falloff_model;
  return model == 0 ? 0u : 0xD000u + static_cast<uint32_t>(model);
}

int32_t NextInstanceHandle() {
  return Library().next_instance_handle++;
}

// m_functions is declared before m_handle and so is copied first, which the create call relies on.
// Keeping the copy means that a later VVAL_SetMutexFunctions cannot pair this handle with foreign
// functions.
LibraryMutex::LibraryMutex() : m_functions(Library().mutex), m_handle(m_functions.create()) {}
LibraryMutex::~LibraryMutex() {
  m_functions.destroy(m_handle);
}

void* AllocateBytes(size_t p_size) {
  return Library().allocator.allocate(p_size);
}
// Null is filtered here, so a host's free function never receives it from this path. The allocator
// record must still be the one that the block came from.
void FreeBytes(void* p_block) {
  if (p_block != nullptr) Library().allocator.free(p_block);
}

}  // namespace audio
