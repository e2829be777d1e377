#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>
#include <numeric>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "runner/platform/Platform.h"
#include "tests/support/Console_Owner.h"
#include "tests/support/Temp_Folder.h"

namespace platform {
namespace {

// What the debugger's queue and the overlay's log are handed.
class HeardTexts final : public NoConsoleHearer {
 public:
  void Hear(const char* p_text) override { texts.emplace_back(p_text); }
  std::vector<std::string> texts;
};
class ConsoleTest : public ::testing::Test {
 protected:
  // Each test with an owner of its own: a console reports a file it cannot write once an owner,
  // so a test that looks for the report must not follow one that had it made.
  void SetUp() override { FreshOwner(); }
  // The hearers' slots go with the test's owner, before the hearers do.
  void TearDown() override { FreshOwner(); }
  static void FreshOwner() { const ::testing_support::WithoutConsoleOwner fresh; }
  // The debugger's queue and the overlay's log, both heard from now on.
  void Listen() {
    GetConsoleSettings().debugger.Install(m_debugger);
    GetConsoleSettings().hearer.Install(m_overlay_log);
  }
  ::testing_support::TempFolder m_temp;
  std::string m_folder = m_temp.Root();
  HeardTexts m_debugger;
  HeardTexts m_overlay_log;
};

TEST_F(ConsoleTest, TextIsCutTo4095CharactersEverywhere) {
  GetConsoleSettings().output_file = m_folder + "/release.txt";
  Listen();
  std::string long_text(5000, 'a');
  testing::internal::CaptureStdout();
  ReleaseConsole().Output("%s", long_text.c_str());
  const std::vector<std::string> cut = {std::string(4095, 'a')};
  EXPECT_EQ(testing::internal::GetCapturedStdout(), cut[0]);
  EXPECT_EQ(m_temp.Read("release.txt"), cut[0]);
  EXPECT_EQ(m_debugger.texts, cut);
  EXPECT_EQ(m_overlay_log.texts, cut);
}

// A line cut short keeps its line end: the next line starts on a line of its own.
TEST_F(ConsoleTest, ALongLineIsCutWithItsLineEndKept) {
  GetConsoleSettings().debug_output_file = m_folder + "/debug.txt";
  std::string long_text(5000, 'a');
  testing::internal::CaptureStdout();
  DebugConsole().Output("%s\n", long_text.c_str());
  DebugConsole().Output("next\n");
  std::string expected(4094, 'a');
  expected += "\nnext\n";
  EXPECT_EQ(testing::internal::GetCapturedStdout(), expected);
  EXPECT_EQ(m_temp.Read("debug.txt"), expected);
}

// A log file that cannot be written is reported once on standard error; the log goes on.
TEST_F(ConsoleTest, ALogFileThatCannotBeWrittenIsReportedOnce) {
  GetConsoleSettings().output_file = m_folder;  // a folder
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  ReleaseConsole().Output("first\n");
  ReleaseConsole().Output("second\n");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "first\nsecond\n");
  const std::string warnings = testing::internal::GetCapturedStderr();
  EXPECT_EQ(warnings.find("The log file " + m_folder + " cannot be written"), 0u) << warnings;
  EXPECT_EQ(warnings.find("cannot be written", warnings.find('\n')), std::string::npos) << "only once";
}

// A log file that is a named pipe nobody reads is not waited on: it is reported as a file that
// cannot be written, and the log goes on.
TEST_F(ConsoleTest, ALogPipeWithNoReaderIsNotWaitedOn) {
  const std::string pipe = m_folder + "/log.pipe";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  GetConsoleSettings().debug_output_file = pipe;
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  DebugConsole().Output("first\n");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "first\n");
  const std::string warnings = testing::internal::GetCapturedStderr();
  EXPECT_EQ(warnings.find("The log file " + pipe + " cannot be written (No such device or address)"), 0u)
      << warnings;
}

TEST_F(ConsoleTest, LineBreakPairsFoldOnStandardOutputOnly) {
  GetConsoleSettings().debug_output_file = m_folder + "/debug.txt";
  Listen();
  testing::internal::CaptureStdout();
  DebugConsole().Output("a\r\nb\n\rc\n");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "a\nb\nc\n");
  const std::vector<std::string> unchanged = {"a\r\nb\n\rc\n"};
  EXPECT_EQ(m_temp.Read("debug.txt"), unchanged[0]);
  EXPECT_EQ(m_debugger.texts, unchanged);
  EXPECT_EQ(m_overlay_log.texts, unchanged);
}

TEST_F(ConsoleTest, WithoutOutputOptionsNoFileIsTouchedAndTheStartUpConsoleIsSilent) {
  GetConsoleSettings().output_file.clear();
  GetConsoleSettings().debug_output_file.clear();
  testing::internal::CaptureStdout();
  ReleaseConsole().Output("to stdout\n");
  StartupConsole().Output("silent\n");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "to stdout\n");
  GetConsoleSettings().debug_output_file = m_folder + "/debug.txt";
  testing::internal::CaptureStdout();
  StartupConsole().Output("now heard\n");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "now heard\n");
  EXPECT_EQ(m_temp.Read("debug.txt"), "now heard\n");
}

// An error goes to the log as any line does, and to standard error as well; a plain line does not.
TEST_F(ConsoleTest, ErrorsAlsoReachStandardError) {
  GetConsoleSettings().output_file = m_folder + "/release.txt";
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  ReleaseConsole().Output("a plain line\n");
  ReleaseConsole().OutputError("Error: %s\r\n", "it broke");
  DebugConsole().OutputError("Warning: debug\n");
  StartupConsole().OutputError("silent start-up console\n");
  const std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "a plain line\nError: it broke\nWarning: debug\n");
  EXPECT_EQ(errors, "Error: it broke\nWarning: debug\n");
  EXPECT_EQ(m_temp.Read("release.txt"), "a plain line\nError: it broke\r\n");
}

// Standard error and standard output on one file (a terminal, or `2>&1`): the error is written
// there once, not twice.
TEST_F(ConsoleTest, AnErrorIsWrittenOnceWhenStandardErrorIsStandardOutput) {
  std::fflush(stderr);
  const int saved_error = dup(STDERR_FILENO);
  ASSERT_GE(saved_error, 0);
  testing::internal::CaptureStdout();
  ASSERT_EQ(dup2(STDOUT_FILENO, STDERR_FILENO), STDERR_FILENO);
  ReleaseConsole().OutputError("Error: once\n");
  std::fflush(stderr);
  dup2(saved_error, STDERR_FILENO);
  close(saved_error);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error: once\n");
}

// Several threads logging at once: every line arrives whole, and each thread's lines in order.
TEST_F(ConsoleTest, LinesFromSeveralThreadsNeverInterleave) {
  GetConsoleSettings().output_file = m_folder + "/release.txt";
  constexpr int kThreads = 6;
  constexpr int kLines = 200;
  testing::internal::CaptureStdout();
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t] {
      for (int line = 0; line < kLines; ++line)
        ReleaseConsole().Output("thread %d line %d payload-payload\n", t, line);
    });
  for (std::thread& thread : threads) thread.join();
  std::string standard_output = testing::internal::GetCapturedStdout();
  for (const std::string& text : {standard_output, m_temp.Read("release.txt")}) {
    std::istringstream lines(text);
    std::string line;
    std::vector<int> next(kThreads, 0);
    int count = 0;
    while (std::getline(lines, line)) {
      int thread = -1, number = -1;
      char tail[32] = {};
      ASSERT_EQ(std::sscanf(line.c_str(), "thread %d line %d %31s", &thread, &number, tail), 3) << line;
      ASSERT_STREQ(tail, "payload-payload") << line;
      ASSERT_EQ(number, next[thread]++) << "lines of one thread stay in order";
      ++count;
    }
    EXPECT_EQ(count, kThreads * kLines);
  }
}

// A hearer that throws (as one short of memory does) comes after the file and the streams: the
// text reaches all of them whichever hearer throws.
class ThrowingHearer final : public NoConsoleHearer {
 public:
  void Hear(const char*) override { throw std::bad_alloc(); }
};

TEST_F(ConsoleTest, AHearerThatThrowsLosesNeitherTheFileNorTheStreams) {
  struct Case {
    const char* slot;
    ConsoleHearerSlot ConsoleSettings::*member;
  };
  const Case cases[] = {{"debugger", &ConsoleSettings::debugger},
                        {"listener", &ConsoleSettings::listener},
                        {"hearer", &ConsoleSettings::hearer}};
  ThrowingHearer thrower;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slot);
    const std::string file = std::string(c.slot) + ".txt";
    GetConsoleSettings().output_file = m_folder + "/" + file;
    ConsoleHearerSlot& slot = GetConsoleSettings().*c.member;
    slot.Install(thrower);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_THROW(ReleaseConsole().OutputError("Out of memory in %s\n", c.slot), std::bad_alloc);
    slot.Remove();
    const std::string errors = testing::internal::GetCapturedStderr();
    const std::string output = testing::internal::GetCapturedStdout();
    const std::string line = std::string("Out of memory in ") + c.slot + "\n";
    EXPECT_EQ(errors, line);
    EXPECT_EQ(output, line);
    EXPECT_EQ(m_temp.Read(file), line);
  }
}

// Before start-up and after shut-down (no owner) every console still prints, to the standard
// streams only: no file is written and no hearer hears, whatever the last owner had set.
TEST_F(ConsoleTest, WithoutAnOwnerTheConsolesWriteTheStandardStreamsOnly) {
  struct Case {
    const char* name;
    tagIConsole& console;
    bool error;
    const char* text;
    const char* output;  // standard output
    const char* errors;  // standard error
  };
  const Case cases[] = {
      {"release", ReleaseConsole(), false, "a line\r\n", "a line\n", ""},
      {"release error", ReleaseConsole(), true, "Error: release\n", "Error: release\n", "Error: release\n"},
      {"debug", DebugConsole(), false, "debug line\n", "debug line\n", ""},
      {"debug error", DebugConsole(), true, "Warning: debug\n", "Warning: debug\n", "Warning: debug\n"},
      {"start-up", StartupConsole(), false, "start-up line\n", "", ""},
      {"start-up error", StartupConsole(), true, "Error: start-up\n", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GetConsoleSettings().output_file = m_folder + "/release.txt";
    GetConsoleSettings().debug_output_file = m_folder + "/debug.txt";
    GetConsoleSettings().output_debug_string = true;
    Listen();
    {
      const ::testing_support::WithoutConsoleOwner without;
      ASSERT_FALSE(ConsoleOwner::Exists());
      testing::internal::CaptureStdout();
      testing::internal::CaptureStderr();
      if (c.error)
        c.console.OutputError("%s", c.text);
      else
        c.console.Output("%s", c.text);
      EXPECT_EQ(testing::internal::GetCapturedStderr(), c.errors);
      EXPECT_EQ(testing::internal::GetCapturedStdout(), c.output);
    }
    EXPECT_TRUE(m_temp.Read("release.txt").empty());
    EXPECT_TRUE(m_temp.Read("debug.txt").empty());
    EXPECT_TRUE(m_debugger.texts.empty());
    EXPECT_TRUE(m_overlay_log.texts.empty());
  }
}

// Each owner starts from the defaults: its settings, and whether a console has reported its file.
TEST_F(ConsoleTest, ANewOwnerStartsFromTheDefaults) {
  for (int owner = 0; owner < 2; ++owner) {
    SCOPED_TRACE(owner);
    EXPECT_TRUE(GetConsoleSettings().output_file.empty());
    EXPECT_FALSE(GetConsoleSettings().output_debug_string);
    EXPECT_FALSE(GetConsoleSettings().listener.IsInstalled());
    GetConsoleSettings().output_file = m_folder;  // a folder
    GetConsoleSettings().output_debug_string = true;
    GetConsoleSettings().listener.Install(m_debugger);
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    ReleaseConsole().Output("line\n");
    (void)testing::internal::GetCapturedStdout();
    const std::string warnings = testing::internal::GetCapturedStderr();
    EXPECT_NE(warnings.find("The log file " + m_folder + " cannot be written"), std::string::npos)
        << warnings;
    const ::testing_support::WithoutConsoleOwner without;  // the next owner comes as it goes
  }
}

// The numbers of p_text's lines "<p_word> N whole", in order; a line not of the form "<word> N
// whole" (cut short, or run together with another) fails the test.
std::vector<int> WholeLineNumbers(const std::string& p_text, const std::string& p_word) {
  std::vector<int> numbers;
  std::istringstream lines(p_text);
  std::string line;
  while (std::getline(lines, line)) {
    char word[16] = {};
    char tail[16] = {};
    int number = -1;
    int read = 0;
    if (std::sscanf(line.c_str(), "%15s %d %15s%n", word, &number, tail, &read) != 3 ||
        std::string_view(tail) != "whole" || static_cast<size_t>(read) != line.size()) {
      ADD_FAILURE() << "not a whole line: " << line;
      break;
    }
    if (p_word == word) numbers.push_back(number);
  }
  return numbers;
}

// 0, 1, ... p_count - 1.
std::vector<int> Count(int p_count) {
  std::vector<int> numbers(static_cast<size_t>(p_count));
  std::iota(numbers.begin(), numbers.end(), 0);
  return numbers;
}

// A thread prints all along while the owner is freed and made again: each print uses the owner
// whole or none (the sanitizer sees any print reach a freed owner), and no line is lost or cut.
TEST_F(ConsoleTest, AThreadPrintsWhileTheOwnerIsFreedAndMade) {
  constexpr int kRounds = 300;
  std::atomic<bool> stop{false};
  std::atomic<int> printed{0};
  testing::internal::CaptureStdout();
  std::thread printer([&] {
    while (!stop.load()) {
      ReleaseConsole().Output("printed %d whole\n", printed.load());
      printed.fetch_add(1);
    }
  });
  for (int round = 0; round < kRounds; ++round) {
    const int before = printed.load();
    while (printed.load() == before) std::this_thread::yield();  // a print meets this owner
    const ::testing_support::WithoutConsoleOwner without;
  }
  stop.store(true);
  printer.join();
  const std::vector<int> numbers = WholeLineNumbers(testing::internal::GetCapturedStdout(), "printed");
  EXPECT_EQ(numbers, Count(printed.load())) << "every line, in order";
  EXPECT_GE(numbers.size(), size_t{kRounds});
}

// A hearer that counts what it hears, dwelling in each hearing, and counts a hearing that goes on
// after the slot gave it up (its slot's Install or Remove returned).
class DwellingHearer final : public NoConsoleHearer {
 public:
  explicit DwellingHearer(std::atomic<int>& r_late) : m_late(r_late) {}
  void Hear(const char*) override {
    heard.fetch_add(1);
    inside.fetch_add(1);
    for (int i = 0; i < 20; ++i) std::this_thread::yield();
    if (given_up.load()) m_late.fetch_add(1);
    inside.fetch_sub(1);
  }
  std::atomic<int> heard{0};
  std::atomic<int> inside{0};  // hearings under way
  std::atomic<bool> given_up{false};

 private:
  std::atomic<int>& m_late;
};

// A thread prints all along, through the release console and the start-up console, while the main
// thread changes the settings (the copy to standard error on and off, the debug file renamed and
// dropped) and, in each slot, puts in a hearer, waits until it hears, and takes it out, by removing
// it or by putting another in its place, and frees it at once: no print reaches a hearer once its
// slot has given it up (the sanitizer sees any print reach a freed hearer or a freed file name;
// standard error is captured, so its report is read with ASAN_OPTIONS=log_path=FILE), and every
// line arrives whole.
TEST_F(ConsoleTest, AThreadPrintsWhileTheMainThreadChangesTheSettingsAndTheHearers) {
  struct Case {
    const char* slot;
    ConsoleHearerSlot ConsoleSettings::*member;
    bool replaced;  // taken out by another hearer put in its place, else removed
  };
  const Case cases[] = {{"debugger removed", &ConsoleSettings::debugger, false},
                        {"listener removed", &ConsoleSettings::listener, false},
                        {"hearer removed", &ConsoleSettings::hearer, false},
                        {"hearer replaced", &ConsoleSettings::hearer, true}};
  constexpr int kRounds = 100, kChanges = 60;  // changes of the settings a round
  std::atomic<int> late{0};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slot);
    ConsoleHearerSlot& slot = GetConsoleSettings().*c.member;
    std::atomic<bool> stop{false};
    std::atomic<int> printed{0};
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    std::thread printer([&] {
      while (!stop.load()) {
        ReleaseConsole().Output("printed %d whole\n", printed.fetch_add(1));
        StartupConsole().Output("start-up %d whole\n", printed.load());
      }
    });
    DwellingHearer last(late);  // the replacement left in at the end
    for (int round = 0; round < kRounds; ++round) {
      for (int step = 0; step < kChanges; ++step) {
        ConsoleSettingsChange change;
        change->output_debug_string = step % 2 == 0;
        change->debug_output_file =
            step % 3 == 0 ? std::string() : m_folder + "/debug-" + std::to_string(step);
      }
      auto hearer = std::make_unique<DwellingHearer>(late);
      slot.Install(*hearer);
      for (int wait = 0; hearer->heard.load() == 0 && wait < 1000000; ++wait) std::this_thread::yield();
      EXPECT_GT(hearer->heard.load(), 0) << "the printing thread goes on";
      if (c.replaced)
        slot.Install(last);
      else
        slot.Remove();
      hearer->given_up.store(true);
      hearer.reset();
    }
    stop.store(true);
    printer.join();
    slot.Remove();
    last.given_up.store(true);
    (void)testing::internal::GetCapturedStderr();
    EXPECT_EQ(WholeLineNumbers(testing::internal::GetCapturedStdout(), "printed"), Count(printed.load()))
        << "every release line, in order";
    EXPECT_EQ(late.load(), 0) << "hearings after the slot gave the hearer up";
  }
}

// Threads that hear without a pause, each dwelling in its hearings so that they overlap, while the
// main thread, each time the slot's hearer is heard, puts a new one in its place and frees the one
// taken out a round later: every replace returns (hearings of the new hearer do not hold it up),
// replaces find hearings to wait out, and no hearing reaches a hearer once the replace that took
// it out returned (its count stays put). A replace that never returned would hang the test: a
// watchdog ends the process with a failure instead.
TEST(ConsoleHearerSlot, ReplacingReturnsWhileThreadsHearWithoutPause) {
  constexpr int kReplaces = 200;
  constexpr auto kWatchdog = std::chrono::seconds(60);
  for (const int threads : {1, 2, 3, 4}) {
    SCOPED_TRACE(std::to_string(threads) + " hearing threads");
    ConsoleHearerSlot slot;
    std::atomic<int> late{0};
    std::atomic<bool> stop{false};
    std::atomic<int> replaced{0};
    auto hearer = std::make_unique<DwellingHearer>(late);
    slot.Install(*hearer);
    std::vector<std::thread> hearing;
    for (int t = 0; t < threads; ++t)
      hearing.emplace_back([&] {
        while (!stop.load()) slot.Hear("line");
      });
    std::mutex lock;
    std::condition_variable done_changed;
    bool done = false;
    std::thread watchdog([&] {
      std::unique_lock guard(lock);
      if (!done_changed.wait_for(guard, kWatchdog, [&] { return done; })) {
        std::fprintf(stderr, "replacing a hearer while %d threads hear never returned (%d of %d done)\n",
                     threads, replaced.load(), kReplaces);
        std::_Exit(EXIT_FAILURE);
      }
    });
    int waited_out = 0;   // replaces made while a hearing of the hearer taken out was under way
    int heard_since = 0;  // hearings a hearer got after the replace that took it out returned
    std::unique_ptr<DwellingHearer> taken_out;
    int heard_when_taken_out = 0;
    for (int round = 0; round < kReplaces; ++round) {
      while (hearer->heard.load() == 0) std::this_thread::yield();  // the threads are hearing it
      if (taken_out) heard_since += taken_out->heard.load() - heard_when_taken_out;
      auto next = std::make_unique<DwellingHearer>(late);
      if (hearer->inside.load() > 0) ++waited_out;
      slot.Install(*next);
      hearer->given_up.store(true);
      heard_when_taken_out = hearer->heard.load();
      taken_out = std::move(hearer);
      hearer = std::move(next);
      replaced.fetch_add(1);
    }
    slot.Remove();
    hearer->given_up.store(true);
    heard_since += taken_out->heard.load() - heard_when_taken_out;
    taken_out.reset();
    const int heard_when_removed = hearer->heard.load();
    {
      std::scoped_lock guard(lock);
      done = true;
    }
    done_changed.notify_one();
    watchdog.join();
    stop.store(true);
    for (std::thread& thread : hearing) thread.join();
    heard_since += hearer->heard.load() - heard_when_removed;
    EXPECT_EQ(heard_since, 0) << "hearings began on a hearer after the replace that took it out returned";
    EXPECT_GT(waited_out, 0) << "no replace had a hearing to wait out: the hearings did not overlap them";
    EXPECT_EQ(late.load(), 0) << "hearings after the slot gave the hearer up";
  }
}

TEST(StringConsole, GrowsKeepingItsTextAndReturnsEachPiece) {
  TErrStreamConsole console;
  // Pieces are cut at 16383 characters: fill the first block in pieces of 10 KB.
  std::string filler;
  while (filler.size() < TErrStreamConsole::kInitialCapacity - 10) {
    std::string piece(std::min<size_t>(10000, TErrStreamConsole::kInitialCapacity - 10 - filler.size()), 'f');
    console.Output("%s", piece.c_str());
    filler += piece;
  }
  EXPECT_EQ(console.Capacity(), TErrStreamConsole::kInitialCapacity);
  const char* piece = console.Append("%s", "0123456789");
  EXPECT_EQ(console.Capacity(), TErrStreamConsole::kInitialCapacity + 10 + 1024);
  EXPECT_STREQ(piece, "0123456789");
  EXPECT_EQ(std::string(console.GetText()), filler + "0123456789");
}

// A hearer that changes a slot from inside its Hear would wait for itself: the process stops with
// a message instead of hanging.
TEST(ConsoleDeathTest, ASlotChangedFromInsideAHearStopsTheProcess) {
  class Remover final : public NoConsoleHearer {
   public:
    void Hear(const char*) override { GetConsoleSettings().hearer.Remove(); }
  };
  EXPECT_DEATH(
      {
        Remover remover;
        GetConsoleSettings().hearer.Install(remover);
        ReleaseConsole().Output("line\n");
      },
      "a console hearer's slot was changed from inside a Hear");
}

}  // namespace
}  // namespace platform
