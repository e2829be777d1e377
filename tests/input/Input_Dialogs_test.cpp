// Dialog requests end as Dialog events (Other 63) whose async_load map carries the answer. A
// stand-in "zenity" on PATH answers with the text and exit status a test gives it, and writes
// down the words it was started with, so the whole road runs: the queue, the child process, its
// answer, the completion and the event.

#include "runner/input/Input_Dialogs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "runner/data/Data.h"
#include "runner/data/Ds_Containers.h"
#include "runner/input/Input.h"
#include "runner/world/World.h"
#include "tests/support/Link_Record.h"
#include "tests/support/Temp_Folder.h"
#include "tests/world/World_Fixture.h"

namespace input {
namespace {

using world::EventKind;

// The async_load maps delivered, as key -> text form.
std::vector<std::map<std::string, std::string>> g_events;

// Event code of the listening instance. It runs while the event is being delivered, which is when
// async_load names the map, and copies the entries out as text for the test to compare later. A
// key missing from the map gets no entry at all, so comparing a whole recorded map also proves
// which of these six keys were absent.
void RecordDialog(script::VVObjectBase*, script::VVObjectBase*) {
  std::map<std::string, std::string> entries;
  data::CDS_Map* map = data::FindDsMapByIndex(data::AsyncLoadMap());
  // Leaves only this callback, not the test. No event is recorded then, so the size checks in the
  // tests fail as well.
  ASSERT_NE(map, nullptr);
  for (const char* key : {"id", "status", "result", "value", "username", "password"}) {
    script::RValue name;
    script::RValueInitStringCopy(&name, key);
    if (data::DsMapEntry* entry = map->Find(name)) {
      script::TextTriple text(16);
      text.AppendValue(entry->value);
      entries[key] = text.Text();
    }
    // The name owns a copied string and is made anew on each pass, so it has to be freed here
    // whether or not the key was found.
    script::RValueFree(&name);
  }
  g_events.push_back(entries);
}

// Gives every test one instance that listens for the Dialog event, and a PATH that can be pointed
// at a fake tool. Dialogs start switched off; a test that wants the real process path calls
// FakeTool, which switches them on, and then DeliverUntil to wait for the answers.
class DialogTest : public world::testing_support::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    // The log is a global and outlives a test, so earlier events would otherwise count towards
    // this one.
    g_events.clear();
    m_sites[0] = {"dialog", nullptr, RecordDialog, nullptr};
    m_link.Install(m_sites);
    wad::ObjectDesc listener = Named("o_listener");
    listener.events = {{EventKind::Other, uint32_t(kDialogAsyncEvent), 0}};
    ASSERT_TRUE(LoadObjects({listener}));
    world::ObjectListsBuild();
    // Events run on instances, so the object alone would receive nothing.
    Spawn(0);
    const char* path = std::getenv("PATH");
    // getenv returns null when PATH is unset, and a std::string must not be built from null. The
    // text is copied because later setenv calls may invalidate the pointer.
    m_saved_path = path ? path : "";
    SetDialogsShown(false);
  }
  void TearDown() override {
    // Comes first, so that dialogs are ended before the PATH is restored and the world their
    // events go to is torn down.
    DialogsShutdown();
    SetDialogsShown(false);
    setenv("PATH", m_saved_path.c_str(), 1);
    world::ObjectListsFree();
    WorldTest::TearDown();
  }

  // Installs the stand-in tool: it writes its words to "args" and answers p_output with p_exit.
  void FakeTool(const std::string& p_output, int p_exit) {
    const std::string folder = m_temp.Root();
    // The temporary stream is destroyed at the end of this statement, so the answer is written and
    // closed before any tool can read it.
    std::ofstream(folder + "/answer", std::ios::binary) << p_output;
    std::ofstream script(folder + "/zenity");
    // The script appends each argument on its own line and then a "--" line, which makes the
    // number of "--" lines the number of runs. It then prints the answer file and exits with the
    // given status.
    script << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '" << folder << "/args'\n"
           << "echo '--' >> '" << folder << "/args'\ncat '" << folder << "/answer'\nexit " << p_exit << "\n";
    // Closed explicitly, because the script must be complete before it is run, and the system can
    // refuse to start a file that is still open for writing.
    script.close();
    chmod((folder + "/zenity").c_str(), 0755);
    // The folder goes in front so that this tool is found before an installed one. The list is
    // built from the saved PATH, not the current one, so repeated calls do not make it grow.
    setenv("PATH", (folder + ":" + m_saved_path).c_str(), 1);
    SetDialogsShown(true);
  }
  // Returns the words of all runs since the file was last emptied, and an empty list when no tool
  // has run yet.
  std::vector<std::string> ToolWords() {
    std::ifstream file(m_temp.Root() + "/args");
    std::vector<std::string> words;
    for (std::string line; std::getline(file, line);) words.push_back(line);
    return words;
  }
  // Runs the asynchronous phase until p_count events arrived (the tool is a real process).
  static void DeliverUntil(size_t p_count) {
    // Gives up after 500 passes of 10 ms, about five seconds, without reporting a failure. Callers
    // therefore check the size of g_events themselves before they index it.
    for (int i = 0; i < 500 && g_events.size() < p_count; ++i) {
      DialogAsyncEvents();
      if (g_events.size() < p_count) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  script::CallSite m_sites[1];
  ::testing_support::TestLinkRecord m_link;
  ::testing_support::TempFolder m_temp;
  std::string m_saved_path;
};

TEST_F(DialogTest, HeadlessRequestsArriveAsCancelledEvents) {
  const int32_t first = DialogRequestInput("Game", "Name?", "Bob");
  const int32_t second = DialogRequestLogin("me", "secret");
  EXPECT_NE(first, second);
  // No process is involved while dialogs are off, so a single pass delivers both events, in the
  // order of the requests.
  DialogAsyncEvents();
  ASSERT_EQ(g_events.size(), 2u);
  EXPECT_EQ(g_events[0]["id"], std::to_string(first));
  EXPECT_EQ(g_events[0]["status"], "0");
  EXPECT_EQ(g_events[0]["result"], "");
  EXPECT_EQ(g_events[1]["id"], std::to_string(second));
  EXPECT_EQ(g_events[1]["status"], "0");
  EXPECT_EQ(g_events[1]["username"], "");
}

TEST_F(DialogTest, RequestsTakeTurnsAndEachEventCarriesItsOwnId) {
  FakeTool("42 apples\n", 0);
  const int32_t first = DialogRequestInput("Game", "--help", "1");
  const int32_t second = DialogRequestInput("Game", "How many?", "2");
  // Long enough for the first tool to have run and ended. The second still must not start, because
  // the first answer is only taken up when DialogAsyncEvents runs, and that has not been called
  // yet.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const auto dialogs_started = [&] {
    std::vector<std::string> words = ToolWords();
    return std::count(words.begin(), words.end(), "--");
  };
  EXPECT_EQ(dialogs_started(), 1) << "the second dialog waits for the first answer";
  DeliverUntil(2);
  ASSERT_EQ(g_events.size(), 2u);
  EXPECT_EQ(g_events[0]["id"], std::to_string(first));
  EXPECT_EQ(g_events[1]["id"], std::to_string(second));
  EXPECT_EQ(g_events[0]["status"], "1");
  // The newline that the tool prints after its answer is not part of the result.
  EXPECT_EQ(g_events[0]["result"], "42 apples");
  EXPECT_EQ(g_events[0]["value"], "42") << "the number at the start of the answer";
  std::vector<std::string> words = ToolWords();
  EXPECT_NE(std::find(words.begin(), words.end(), "--text=--help"), words.end())
      << "a prompt is one word, never an option of its own";
  EXPECT_NE(std::find(words.begin(), words.end(), "--entry-text=1"), words.end());
}

TEST_F(DialogTest, AnswersOfEachKind) {
  struct Row {
    const char* name;
    int32_t (*request)();
    const char* output;
    int exit;
    std::map<std::string, std::string> expected;
  };
  // The exit status decides between confirmed and cancelled: 1 makes the question's status 0. For
  // a login, status is the user name's length plus one, so "bob" gives 4, while an empty user name
  // gives 0 even though a password was entered. The message row lists only status because its
  // event carries neither a result nor a value.
  const Row rows[] = {
      {"question answered No",
       [] { return DialogRequestQuestion("Game", "Sure?"); },
       "",
       1,
       {{"status", "0"}, {"result", ""}, {"value", "0"}}},
      {"question answered Yes",
       [] { return DialogRequestQuestion("Game", "Sure?"); },
       "",
       0,
       {{"status", "1"}, {"result", "1"}, {"value", "1"}}},
      {"message", [] { return DialogRequestMessage("Game", "Hello"); }, "", 0, {{"status", "1"}}},
      {"login with a # in the password",
       [] { return DialogRequestLogin("", ""); },
       "bob\npa#ss\n",
       0,
       {{"status", "4"}, {"username", "bob"}, {"password", "pa#ss"}}},
      {"login without a user name",
       [] { return DialogRequestLogin("", ""); },
       "\nsecret\n",
       0,
       {{"status", "0"}, {"username", ""}, {"password", "secret"}}},
      {"text that is no number",
       [] { return DialogRequestInput("Game", "?", ""); },
       "abc\n",
       0,
       {{"status", "1"}, {"result", "abc"}, {"value", "0"}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // DeliverUntil counts the events in the log; with the previous row's event still there it
    // would return at once.
    g_events.clear();
    FakeTool(row.output, row.exit);
    const int32_t id = row.request();
    DeliverUntil(1);
    ASSERT_EQ(g_events.size(), 1u);
    std::map<std::string, std::string> expected = row.expected;
    // The id is known only once the request is made, so it is added to a copy of the row's map.
    // The comparison below then covers the whole map, including entries that should not exist.
    expected["id"] = std::to_string(id);
    EXPECT_EQ(g_events[0], expected);
  }
}

// kdialog asks a login in two boxes: the user name (offered the one given), then the password,
// which is read from the tool's output and never put among its words. Cancelling the first box
// cancels the login without a second.
TEST_F(DialogTest, KdialogAsksTheUserNameThenThePassword) {
  const std::string folder = m_temp.Root();
  std::ofstream script(folder + "/kdialog");
  // The password case is tested first and exits by itself, so the "cancel" file affects only the
  // user name box. With that file present the box exits 1; otherwise it answers "alice".
  script << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '" << folder << "/args'\n"
         << "echo '--' >> '" << folder << "/args'\n"
         << "case \"$*\" in *--password*) echo 'pa ss'; exit 0;; esac\n"
         << "[ -e '" << folder << "/cancel' ] && exit 1\necho alice\n";
  script.close();
  chmod((folder + "/kdialog").c_str(), 0755);
  setenv("PATH", (folder + ":" + m_saved_path).c_str(), 1);
  SetDialogsShown(true);
  const int32_t id = DialogRequestLogin("bob", "old secret");
  DeliverUntil(1);
  ASSERT_EQ(g_events.size(), 1u);
  // The status follows the name that was typed, not the one offered: "alice" has five letters,
  // giving 6, where "bob" would have given 4.
  EXPECT_EQ(g_events[0],
            (std::map<std::string, std::string>{
                {"id", std::to_string(id)}, {"status", "6"}, {"username", "alice"}, {"password", "pa ss"}}));
  const std::vector<std::string> words = ToolWords();
  EXPECT_EQ(std::count(words.begin(), words.end(), "--password"), 1);
  EXPECT_NE(std::find(words.begin(), words.end(), "bob"), words.end()) << "the user name is offered";
  EXPECT_EQ(std::find(words.begin(), words.end(), "old secret"), words.end());

  g_events.clear();
  std::ofstream(folder + "/cancel") << "";
  // Empties the word list, so that the count below sees only the second login and not the password
  // box of the first.
  std::ofstream(folder + "/args", std::ios::trunc) << "";
  (void)DialogRequestLogin("bob", "");
  DeliverUntil(1);
  ASSERT_EQ(g_events.size(), 1u);
  EXPECT_EQ(g_events[0]["status"], "0");
  const std::vector<std::string> cancelled = ToolWords();
  EXPECT_EQ(std::count(cancelled.begin(), cancelled.end(), "--password"), 0);
}

// Counts the modal dialogs the runner is told of (around which it serves the debugger).
class ModalCounter final : public NoInputRunner {
 public:
  void ModalDialogOpens() override { ++opened; }
  void ModalDialogCloses() override { ++closed; }
  int opened = 0;
  int closed = 0;
};

// The text entry dialog is a modal one the debugger is served around; the file dialogs are not.
TEST_F(DialogTest, OnlyTheBlockingAsksAreModalForTheDebugger) {
  ModalCounter counter;
  InputRunnerService().Install(counter);
  FakeTool("/tmp/saves/slot1\n", 0);
  std::string answer;
  // The modal call returns the answer directly and tells the runner once before and once after; no
  // event is involved.
  EXPECT_TRUE(InputQueryModal("Game", "Name?", "", &answer));
  EXPECT_EQ(counter.opened, 1);
  EXPECT_EQ(counter.closed, 1);
  EXPECT_TRUE(OpenFileDialog("Text files|*.txt", "slot1", "/tmp/saves", "Open").has_value());
  EXPECT_TRUE(SaveFileDialog("Text files|*.txt", "slot1", "/tmp/saves", "Save").has_value());
  // The service works on the local counter itself, as the counts read from it show, so it has to
  // be removed before the counter goes out of scope.
  InputRunnerService().Remove();
  EXPECT_EQ(counter.opened, 1) << "the file dialogs run without the debugger's thread";
  EXPECT_EQ(counter.closed, 1);
}

TEST_F(DialogTest, FileDialogsAddTheFiltersExtensionAndCancelGivesNone) {
  // Only the first pattern of the first filter counts: "*.png;*.jpg" gives "png" and the later
  // "*.*" is ignored. A wildcard extension or a text without a separator gives none.
  EXPECT_EQ(DefaultSaveExtension("Text files|*.txt|All files|*.*"), "txt");
  EXPECT_EQ(DefaultSaveExtension("Images|*.png;*.jpg"), "png");
  EXPECT_EQ(DefaultSaveExtension("Anything|*.*"), "");
  EXPECT_EQ(DefaultSaveExtension("no separator"), "");
  FakeTool("/tmp/saves/slot1\n", 0);
  EXPECT_EQ(SaveFileDialog("Text files|*.txt|All files|*.*", "slot1", "/tmp/saves", "Save"),
            "/tmp/saves/slot1.txt");
  // This name already has an extension and comes back as it is, apart from the tool's newline.
  FakeTool("/tmp/saves/slot1.dat\n", 0);
  EXPECT_EQ(OpenFileDialog("Data|*.dat", "", "", "Open"), "/tmp/saves/slot1.dat");
  FakeTool("", 1);
  EXPECT_EQ(OpenFileDialog("Data|*.dat", "", "", "Open"), std::nullopt);
}

// A file the player chose may be read (open) or written (save) by the game afterwards, wherever
// it lies; the other list does not admit it.
TEST_F(DialogTest, ChosenFilesAreAllowedForTheirUse) {
  struct Row {
    bool save;
    const char* name;
  };
  // Each pass checks both lists against opposite expectations: an opened file must be in the read
  // list and absent from the write list, a saved one the reverse.
  for (const Row& row : {Row{false, "opened.dat"}, Row{true, "saved.dat"}}) {
    const std::string path = m_temp.Root() + "/chosen/" + row.name;
    FakeTool(path + "\n", 0);
    const std::optional<std::string> chosen = row.save ? SaveFileDialog("Data|*.dat", "", "", "Save")
                                                       : OpenFileDialog("Data|*.dat", "", "", "Open");
    ASSERT_EQ(chosen, path);
    EXPECT_EQ(data::PathListMatches(data::ReadAllowList(), path.c_str()), !row.save) << path;
    EXPECT_EQ(data::PathListMatches(data::WriteAllowList(), path.c_str()), row.save) << path;
  }
  // Cancelling allows nothing.
  const std::string cancelled = m_temp.Root() + "/chosen/cancelled.dat";
  // The tool prints a path and still exits with 1, so this also shows that the exit status
  // outweighs the output.
  FakeTool(cancelled + "\n", 1);
  EXPECT_EQ(OpenFileDialog("Data|*.dat", "", "", "Open"), std::nullopt);
  EXPECT_FALSE(data::PathListMatches(data::ReadAllowList(), cancelled.c_str()));
}

TEST_F(DialogTest, AModalQueryLeavesTheWaitingRequestAlone) {
  FakeTool("typed\n", 0);
  // Still unanswered when the modal dialog opens. Both dialogs get the same text from the tool, so
  // it is the id checked at the end that shows the event belongs to this request.
  const int32_t waiting = DialogRequestInput("Game", "Async?", "");
  std::string answer;
  EXPECT_TRUE(InputQueryModal("Game", "Modal?", "", &answer));
  EXPECT_EQ(answer, "typed");
  DeliverUntil(1);
  // Two dialogs ran but one event arrived; the modal one gave its answer through the return value
  // and the string.
  ASSERT_EQ(g_events.size(), 1u);
  EXPECT_EQ(g_events[0]["id"], std::to_string(waiting));
}

}  // namespace
}  // namespace input
