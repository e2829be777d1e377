// The desktop's dialog tool as a child process: the argument vectors of each tool, the start
// with posix_spawn (standard output into a pipe, standard error discarded), and the answer.
#include "runner/platform/Dialog_Tool.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

// Turns a dialog request into a running child process and its output into an answer.
// StartDialogTool finds a tool on PATH, builds its argument vector and hands both to SpawnTool,
// which wraps the child and the read end of a pipe in a ToolProcess. Poll or Wait then collects
// the output and exit status and passes them to ParseDialogToolAnswer. A login under kdialog goes
// through KdialogLogin instead, which runs two such processes one after the other.
extern char** environ;

namespace platform {

namespace {

// In order of preference: FindDialogTool looks through the whole of PATH for one name before it
// tries the next.
constexpr std::string_view kTools[] = {"zenity", "kdialog"};
// Between a login's user name and password in the tool's output.
constexpr char kLoginSeparator = '\n';

// Folders usually carry the execute bit too, so access alone would accept a folder named like a
// tool; the regular-file test rules that out.
bool IsExecutable(const std::string& p_path) {
  struct stat info {};
  return stat(p_path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(p_path.c_str(), X_OK) == 0;
}

std::string_view ToolName(std::string_view p_path) {
  size_t slash = p_path.rfind('/');
  return slash == std::string_view::npos ? p_path : p_path.substr(slash + 1);
}

// The filter's (description, patterns) pairs; patterns separated by ';' become spaces.
struct FilterEntry {
  std::string description;
  std::string patterns;
};
std::vector<FilterEntry> SplitFilter(std::string_view p_filter) {
  std::vector<std::string> parts;
  size_t start = 0;
  // The test is <= so that the part after the last '|' is taken even when it is empty; start then
  // becomes size + 1 and ends the loop.
  while (start <= p_filter.size()) {
    size_t bar = p_filter.find('|', start);
    if (bar == std::string_view::npos) bar = p_filter.size();
    parts.emplace_back(p_filter.substr(start, bar - start));
    start = bar + 1;
  }
  std::vector<FilterEntry> entries;
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    std::string patterns = parts[i + 1];
    for (char& c : patterns)
      if (c == ';') c = ' ';
    entries.push_back({parts[i], patterns});
  }
  return entries;
}

// Joins folder and name with exactly one slash added when needed: "/home/u" and "a.txt" give
// "/home/u/a.txt". With a folder alone the result ends in '/', and with neither it is empty, which
// both callers test for.
std::string StartPath(const DialogToolRequest& p_request) {
  if (p_request.directory.empty()) return p_request.file_name;
  std::string path = p_request.directory;
  if (path.back() != '/') path += '/';
  return path + p_request.file_name;
}

// Each text is joined to its option as "--name=value" in a single argument, so a text that starts
// with a dash cannot be taken for an option.
std::vector<std::string> ZenityArguments(const DialogToolRequest& p_request) {
  std::vector<std::string> args{"zenity", "--title=" + p_request.title};
  switch (p_request.kind) {
    case DialogToolKind::TextEntry:
      args.insert(args.end(),
                  {"--entry", "--text=" + p_request.prompt, "--entry-text=" + p_request.default_text});
      break;
    case DialogToolKind::Question:
      args.insert(args.end(), {"--question", "--no-markup", "--text=" + p_request.prompt});
      break;
    case DialogToolKind::Message:
      args.insert(args.end(), {"--info", "--no-markup", "--text=" + p_request.prompt});
      break;
    case DialogToolKind::Login:
      // The newline separator replaces zenity's default '|', which a user name or password may
      // well contain. ParseDialogToolAnswer splits at the same constant, so the two must change
      // together.
      args.insert(args.end(), {"--forms", "--text=" + p_request.prompt, "--add-entry=Username",
                               "--add-password=Password", std::string("--separator=") + kLoginSeparator});
      break;
    case DialogToolKind::OpenFile:
    case DialogToolKind::SaveFile:
      args.push_back("--file-selection");
      if (p_request.kind == DialogToolKind::SaveFile)
        args.insert(args.end(), {"--save", "--confirm-overwrite"});
      if (std::string start = StartPath(p_request); !start.empty()) args.push_back("--filename=" + start);
      for (const FilterEntry& entry : SplitFilter(p_request.filter))
        args.push_back("--file-filter=" + entry.description + " | " + entry.patterns);
      break;
  }
  return args;
}

// kdialog takes its texts as separate words: "--" ends the options, so a text that starts with
// a dash stays a text.
std::vector<std::string> KdialogArguments(const DialogToolRequest& p_request) {
  std::vector<std::string> args{"kdialog", "--title", p_request.title};
  switch (p_request.kind) {
    case DialogToolKind::TextEntry:
      args.insert(args.end(), {"--inputbox", "--", p_request.prompt, p_request.default_text});
      return args;
    case DialogToolKind::Question:
      args.insert(args.end(), {"--yesno", "--", p_request.prompt});
      return args;
    case DialogToolKind::Message:
      args.insert(args.end(), {"--msgbox", "--", p_request.prompt});
      return args;
    case DialogToolKind::Login:
      return {};  // no two-field form: StartDialogTool asks in two boxes
    case DialogToolKind::OpenFile:
    case DialogToolKind::SaveFile: {
      // kdialog wants one filter per line, as in "Text (*.txt *.md)", a newline, then "All (*.*)".
      std::string filter;
      for (const FilterEntry& entry : SplitFilter(p_request.filter))
        filter += (filter.empty() ? "" : "\n") + entry.description + " (" + entry.patterns + ")";
      std::string start = StartPath(p_request);
      // The start path and the filter are positional, so an empty start path is given as "." to
      // keep the filter in second place.
      args.insert(args.end(),
                  {p_request.kind == DialogToolKind::SaveFile ? "--getsavefilename" : "--getopenfilename",
                   "--", start.empty() ? "." : start, filter});
      return args;
    }
  }
  return {};
}

// Owns one child and the read end of its pipe. Once the child has been reaped, Poll and Wait
// return the same answer again from the stored text and exit status.
class ToolProcess final : public DialogProcess {
 public:
  ToolProcess(pid_t p_pid, int p_output, std::string p_tool, DialogToolKind p_kind)
      : m_pid(p_pid), m_output(p_output), m_tool(std::move(p_tool)), m_kind(p_kind) {}
  // Destroying the object while the dialog is open ends the tool, and waitpid collects it so that
  // no zombie remains. After Finish m_pid is 0, so a process number the system may have given to
  // another process is not signalled.
  ~ToolProcess() override {
    if (m_pid > 0) {
      kill(m_pid, SIGTERM);
      int status = 0;
      waitpid(m_pid, &status, 0);
    }
    if (m_output >= 0) close(m_output);
  }
  ToolProcess(const ToolProcess&) = delete;
  ToolProcess& operator=(const ToolProcess&) = delete;

  std::optional<DialogToolAnswer> Poll() override {
    if (m_pid <= 0) return Answer();
    // Emptying the pipe on each call keeps a tool with much output from blocking on a full pipe
    // and never exiting.
    ReadAvailable();
    int status = 0;
    pid_t done = waitpid(m_pid, &status, WNOHANG);
    if (done == 0) return std::nullopt;
    // A waitpid error arrives here as -1 and ends as an answer that is not accepted.
    Finish(done == m_pid ? status : -1);
    return Answer();
  }

  DialogToolAnswer Wait() override {
    if (m_pid > 0) {
      // SpawnTool made the pipe non-blocking for Poll; here the flag is cleared so that the read
      // sleeps until the tool closes its output. Reading comes before waitpid because a child
      // stuck on a full pipe would never exit.
      int flags = fcntl(m_output, F_GETFL);
      fcntl(m_output, F_SETFL, flags & ~O_NONBLOCK);
      ReadAvailable();
      int status = 0;
      pid_t done = waitpid(m_pid, &status, 0);
      Finish(done == m_pid ? status : -1);
    }
    return Answer();
  }

 private:
  // Returns at end of file, on an error, or, while the pipe is non-blocking, as soon as nothing is
  // waiting.
  void ReadAvailable() {
    char buffer[4096];
    for (;;) {
      ssize_t count = read(m_output, buffer, sizeof buffer);
      if (count > 0) {
        // A tool's answer is short; a flood is cut rather than held.
        if (m_text.size() < kMaxOutput) m_text.append(buffer, size_t(count));
        continue;
      }
      if (count < 0 && errno == EINTR) continue;
      return;
    }
  }
  // Reads once more because the tool may have written between the last read and its exit. A tool
  // ended by a signal gets -1, which no real exit status equals.
  void Finish(int p_status) {
    ReadAvailable();
    m_pid = 0;
    m_exit = p_status >= 0 && WIFEXITED(p_status) ? WEXITSTATUS(p_status) : -1;
  }
  DialogToolAnswer Answer() const { return ParseDialogToolAnswer(m_tool, m_kind, m_exit, m_text); }

  static constexpr size_t kMaxOutput = 65536;
  pid_t m_pid;
  int m_output;
  std::string m_tool;
  DialogToolKind m_kind;
  std::string m_text;
  int m_exit = -1;
};

}  // namespace

// With zenity in /usr/bin and kdialog in /opt/bin, zenity wins even if /opt/bin comes first in
// PATH. An empty PATH entry means the current folder and is skipped along with relative ones.
std::string FindDialogTool() {
  const char* path = std::getenv("PATH");
  if (!path) return {};
  std::string_view folders(path);
  for (std::string_view tool : kTools) {
    size_t start = 0;
    while (start <= folders.size()) {
      size_t colon = folders.find(':', start);
      if (colon == std::string_view::npos) colon = folders.size();
      std::string_view folder = folders.substr(start, colon - start);
      start = colon + 1;
      if (folder.empty() || folder.front() != '/') continue;  // only absolute folders
      std::string candidate = std::string(folder) + "/" + std::string(tool);
      if (IsExecutable(candidate)) return candidate;
    }
  }
  return {};
}

std::vector<std::string> DialogToolArguments(std::string_view p_tool, const DialogToolRequest& p_request) {
  std::string_view name = ToolName(p_tool);
  if (name == "zenity") return ZenityArguments(p_request);
  if (name == "kdialog") return KdialogArguments(p_request);
  return {};
}

DialogToolAnswer ParseDialogToolAnswer(std::string_view p_tool, DialogToolKind p_kind, int p_exit_status,
                                       std::string_view p_output) {
  (void)p_tool;
  DialogToolAnswer answer;
  answer.accepted = p_exit_status == 0;
  if (!answer.accepted) return answer;
  std::string_view text = p_output;
  // Removes only the newline the tool adds at the end; further ones belong to the text.
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  if (p_kind == DialogToolKind::Login) {
    // "ann\nsecret\n" has lost its last newline by now and splits into "ann" and "secret". The
    // first separator decides, so later ones stay in the password; without one the whole text is
    // the user name.
    size_t split = text.find(kLoginSeparator);
    answer.text = std::string(text.substr(0, split));
    if (split != std::string_view::npos) answer.password = std::string(text.substr(split + 1));
    return answer;
  }
  if (p_kind != DialogToolKind::Question && p_kind != DialogToolKind::Message)
    answer.text = std::string(text);
  return answer;
}

namespace {

// Runs the tool with p_args, its standard output read as the answer to a p_kind dialog.
std::unique_ptr<DialogProcess> SpawnTool(const std::string& p_tool, std::vector<std::string> p_args,
                                         DialogToolKind p_kind) {
  // An empty vector means that the tool cannot show this kind of dialog.
  if (p_args.empty()) return nullptr;
  int pipe_ends[2];
  // Close-on-exec keeps both pipe ends out of the tool; the copy that dup2 makes as standard
  // output does not carry the flag and stays open.
  if (pipe2(pipe_ends, O_CLOEXEC) != 0) return nullptr;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  // The pointers refer into p_args, which is taken by value to be writable and outlives the
  // posix_spawn call.
  std::vector<char*> argv;
  for (std::string& arg : p_args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int failed = posix_spawn(&pid, p_tool.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop its write end, or the pipe would never reach end of file and Wait would
  // block for good.
  close(pipe_ends[1]);
  if (failed != 0) {
    close(pipe_ends[0]);
    return nullptr;
  }
  fcntl(pipe_ends[0], F_SETFL, fcntl(pipe_ends[0], F_GETFL) | O_NONBLOCK);
  return std::make_unique<ToolProcess>(pid, pipe_ends[0], p_tool, p_kind);
}

// kdialog has no two-field form: a login is an input box for the user name and, once that is
// accepted, a password box. The password comes back on the pipe, never on a command line.
class KdialogLogin final : public DialogProcess {
 public:
  KdialogLogin(std::string p_tool, std::string p_title, std::unique_ptr<DialogProcess> p_user)
      : m_tool(std::move(p_tool)), m_title(std::move(p_title)), m_stage(std::move(p_user)) {}

  std::optional<DialogToolAnswer> Poll() override {
    // A null m_stage means that the login is over and m_result is final. After an accepted user
    // name the loop goes round at once to poll the new password box.
    while (m_stage) {
      std::optional<DialogToolAnswer> answer = m_stage->Poll();
      if (!answer) return std::nullopt;
      if (std::optional<DialogToolAnswer> done = Advance(*answer)) return done;
    }
    return m_result;
  }
  DialogToolAnswer Wait() override {
    while (m_stage)
      if (std::optional<DialogToolAnswer> done = Advance(m_stage->Wait())) return *done;
    return m_result;
  }

 private:
  // The answer once the login is over; none while the password box is still to answer.
  std::optional<DialogToolAnswer> Advance(const DialogToolAnswer& p_answer) {
    // Read before anything changes, since m_asked_password tells which box p_answer belongs to.
    const bool asking_user = !m_asked_password;
    m_stage.reset();
    // A cancelled box also clears a user name already stored, and later calls return this same
    // empty answer.
    if (!p_answer.accepted) return m_result = DialogToolAnswer{};
    if (!asking_user) {
      m_result.accepted = true;
      m_result.password = p_answer.text;
      return m_result;
    }
    m_result.text = p_answer.text;
    m_asked_password = true;
    // Started as a TextEntry so that the parser puts the typed password in the answer's text, from
    // where the next Advance moves it to the password field.
    m_stage = SpawnTool(m_tool, {"kdialog", "--title", m_title, "--password", "--", "Password"},
                        DialogToolKind::TextEntry);
    if (!m_stage) return m_result = DialogToolAnswer{};
    return std::nullopt;
  }

  std::string m_tool;
  std::string m_title;
  std::unique_ptr<DialogProcess> m_stage;
  bool m_asked_password = false;
  DialogToolAnswer m_result;
};

}  // namespace

std::unique_ptr<DialogProcess> StartDialogTool(const DialogToolRequest& p_request) {
  const std::string tool = FindDialogTool();
  if (tool.empty()) return nullptr;
  // DialogToolArguments gives an empty vector for this pair, so it has to be caught before the
  // general path. The request's default text is offered as the user name.
  if (ToolName(tool) == "kdialog" && p_request.kind == DialogToolKind::Login) {
    std::unique_ptr<DialogProcess> user = SpawnTool(
        tool, {"kdialog", "--title", p_request.title, "--inputbox", "--", "Username", p_request.default_text},
        DialogToolKind::TextEntry);
    if (!user) return nullptr;
    return std::make_unique<KdialogLogin>(tool, p_request.title, std::move(user));
  }
  return SpawnTool(tool, DialogToolArguments(tool, p_request), p_request.kind);
}

}  // namespace platform
