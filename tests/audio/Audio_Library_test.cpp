#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "runner/audio/Audio.h"
#include "tests/audio/Audio_Fixture.h"

namespace audio {
namespace {

// Each test's own owner (Owners_Each_Test.cpp) gives it the library's defaults.
class AudioLibraryTest : public ::testing::Test {};

void* Alloc(size_t p_size) {
  return std::calloc(1, p_size);
}
// Uses calloc like Alloc, so that Free can release a block from either one.
void* AllocAligned(size_t, size_t p_size) {
  return std::calloc(1, p_size);
}
void Free(void* p) {
  std::free(p);
}
// Used only in a record that must be refused, so no mutex is ever asked of it.
void* MutexCreate() {
  return nullptr;
}
void MutexOp(void*) {}
void LogNothing(int32_t, const char*, ...) {}
// Starts nothing and leaves the handle unwritten. The record holding it is installed as the test's
// last step, so nothing in the test depends on a thread running.
void ThreadCreate(void**, void (*)(void*), void*) {}
void ThreadJoin(void*) {}
void ThreadSleep(uint32_t) {}
bool ThreadShouldStop(void*) {
  return true;
}

TEST_F(AudioLibraryTest, CallbackRecordWithAMissingFunctionIsRefusedAndKeepsThePreviousRecord) {
  const AllocatorFunctions allocator{Alloc, AllocAligned, Free};
  ASSERT_EQ(VVAL_SetAllocatorFunctions(&allocator), AudioResult::Ok);
  EXPECT_EQ(Library().allocator.allocate, &Alloc);

  // The attempts capture nothing, which is what lets each lambda convert to a plain function
  // pointer.
  struct Case {
    const char* message;
    AudioResult (*attempt)();
  };
  const Case cases[] = {
      {"Required allocator function was not supplied\n",
       [] {
         AllocatorFunctions r{Alloc, AllocAligned, nullptr};
         return VVAL_SetAllocatorFunctions(&r);
       }},
      {"Required filesystem function was not supplied\n",
       [] {
         // Starts from the installed record so that read is the only function missing.
         FilesystemFunctions r = Library().filesystem;
         r.read = nullptr;
         return VVAL_SetFilesystemFunctions(&r);
       }},
      {"Required logging function was not supplied\n",
       [] {
         LoggingFunctions r{nullptr};
         return VVAL_SetLoggingFunctions(&r);
       }},
      {"Required mutex function was not supplied\n",
       [] {
         MutexFunctions r{MutexCreate, MutexOp, nullptr, MutexOp};
         return VVAL_SetMutexFunctions(&r);
       }},
      {"Required thread function was not supplied\n",
       [] {
         ThreadFunctions r{ThreadCreate, ThreadJoin, nullptr, ThreadShouldStop};
         return VVAL_SetThreadFunctions(&r);
       }},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.attempt(), AudioResult::MissingArgument) << c.message;
    // All five refusals share one result code, so the text is what shows which record was refused.
    // It must be read before the next attempt replaces it.
    EXPECT_STREQ(VVAL_GetErrorString(), c.message);
  }
  // The refused allocator record held the same Alloc and AllocAligned but a null free, so free is
  // the member that would reveal a partial copy.
  EXPECT_EQ(Library().allocator.free, &Free) << "the refused record left the installed one alone";

  // Null installs the defaults again; a complete record is taken whole.
  ASSERT_EQ(VVAL_SetAllocatorFunctions(nullptr), AudioResult::Ok);
  EXPECT_NE(Library().allocator.allocate, &Alloc);
  const LoggingFunctions logging{LogNothing};
  ASSERT_EQ(VVAL_SetLoggingFunctions(&logging), AudioResult::Ok);
  EXPECT_EQ(Library().logging.log, &LogNothing);
  const ThreadFunctions threads{ThreadCreate, ThreadJoin, ThreadSleep, ThreadShouldStop};
  ASSERT_EQ(VVAL_SetThreadFunctions(&threads), AudioResult::Ok);
}

TEST_F(AudioLibraryTest, LastErrorSurvivesASuccessfulCall) {
  // The failure comes first on purpose: its text must still be there after the successful
  // conversion below. A caller therefore learns whether a call failed from its result, not from
  // the error string.
  EXPECT_EQ(VVAL_DbToLin(0, nullptr), AudioResult::MissingArgument);
  double linear = 0;
  ASSERT_EQ(VVAL_DbToLin(-6, &linear), AudioResult::Ok);
  // Decibels of amplitude: 10^(-6/20) is about 0.501.
  EXPECT_NEAR(linear, 0.501, 0.001);
  EXPECT_STREQ(VVAL_GetErrorString(), "A given parameter was nullptr\n");

  double db = 0;
  // Zero has no finite level, yet it is not an error: the call succeeds and gives minus infinity.
  ASSERT_EQ(VVAL_LinToDb(0, &db), AudioResult::Ok);
  EXPECT_TRUE(std::isinf(db) && db < 0);
  ASSERT_EQ(VVAL_LinToDb(10, &db), AudioResult::Ok);
  EXPECT_DOUBLE_EQ(db, 20.0);
  EXPECT_EQ(VVAL_LinToDb(1, nullptr), AudioResult::MissingArgument);
}

TEST_F(AudioLibraryTest, ErrorTextIsCutToItsBufferAndCodesComeBack) {
  const std::string long_text(3000, 'x');
  // The reporting functions hand back the code they are given, so a caller can report and return
  // in one statement.
  EXPECT_EQ(ReportAudioError(AudioResult::OutOfRange, "%s", long_text.c_str()), AudioResult::OutOfRange);
  // 1023 characters and the terminator fill a buffer of 1024 bytes.
  EXPECT_EQ(std::strlen(VVAL_GetErrorString()), 1023u);
  EXPECT_EQ(ReportNoSuchInstance(), AudioResult::NoSuchInstance);
  EXPECT_STREQ(VVAL_GetErrorString(), "Index did not map to an existing sound instance\n");
  EXPECT_EQ(ReportNoSuchHandle("Index did not map to an existing audio queue\n"), AudioResult::NoSuchHandle);
  EXPECT_STREQ(VVAL_GetErrorString(), "Index did not map to an existing audio queue\n");
}

TEST_F(AudioLibraryTest, InstanceHandlesStartAbove400000AndAreNeverReused) {
  // The counter steps before it is returned, so 400000 itself is never handed out here, although
  // the range check below accepts it as its lower bound.
  EXPECT_EQ(NextInstanceHandle(), 400001);
  EXPECT_EQ(NextInstanceHandle(), 400002);
  EXPECT_TRUE(IsInstanceHandle(400000));
  EXPECT_FALSE(IsInstanceHandle(399999));
}

TEST_F(AudioLibraryTest, DistanceModelFollowsTheFalloffModel) {
  // Model 0 maps to plain 0, not to 0xD000; the other two models tested are added to 0xD000, as 8
  // gives 0xD008.
  EXPECT_EQ(GetSourceDistanceModel(), 0u);
  Library().falloff_model = 2;
  EXPECT_EQ(GetSourceDistanceModel(), 0xD002u);
  Library().falloff_model = 8;
  EXPECT_EQ(GetSourceDistanceModel(), 0xD008u);
}

// The device-error report names the code, its name and the call site, and clears the error.
TEST_F(AudioLibraryTest, DeviceErrorIsLoggedOnceAndCleared) {
  const LoggingFunctions logging{CaptureLog};
  ASSERT_EQ(VVAL_SetLoggingFunctions(&logging), AudioResult::Ok);
  // The captured text is shared by the whole test program, and the comparison below is for the
  // exact text, so earlier output has to go first.
  CapturedLog().clear();
  SetDeviceError(nullptr, DeviceError::InvalidValue);
  EXPECT_EQ(CheckDeviceError("Setting source gain", "VVAL/src/Audio_Main", "SetGain", 7), 0xA003);
  // The leading "2:" is the level put there by CaptureLog. The code is logged in decimal: 40963 is
  // the 0xA003 returned above.
  EXPECT_EQ(CapturedLog(),
            "2:OpenAL Error: 40963 (Invalid value)\n    After: Setting source gain\n    In file: "
            "VVAL/src/Audio_Main\n    In function: SetGain\n    On line: 7\n");
  // Zero means no error is pending: the first check took it.
  EXPECT_EQ(CheckDeviceError("again", "m", "f", 1), 0);
  EXPECT_STREQ(vvalGetErrorName(0xA001), "Invalid name");
  // An unlisted code gets a fallback text.
  EXPECT_STREQ(vvalGetErrorName(0x1234), "Unknown error");
}

}  // namespace
}  // namespace audio
