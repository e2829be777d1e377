#include "runner/script/Error_Report.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <string>

#include "runner/platform/Native_Debugger.h"
#include "runner/platform/Platform.h"
#include "runner/script/Code_StackTrace.h"
#include "runner/script/Runtime_State.h"
#include "runner/script/Script_Exception.h"
#include "runner/script/Script_Interpreter.h"
#include "runner/script/Script_Owner.h"
#include "runner/script/Script_State.h"
#include "runner/script/String_Record.h"

namespace script {

namespace {

constexpr size_t kMessageSize = 1024;
constexpr size_t kHeaderSize = 32768;
constexpr const char kFormRule[] = "___________________________________________";
// What the player reads when memory ran out under the runner's own code; the memory manager has
// printed the failed request's size before it.
constexpr const char kOutOfMemoryText[] = "Out of memory: the game could not get the memory it needed";

using detail::ErrorRecords;

ErrorRecords& Records() {
  return ScriptSystem::State().errors;
}

const char* OrDefault(const char* p_name, const char* p_default) {
  return p_name ? p_name : p_default;
}

// The number a compiled event function's name ends with ("tsl_Object_o_x_Step_2" gives 2), or -1.
int32_t TrailingNumber(const char* p_name) {
  const char* end = p_name + std::strlen(p_name);
  const char* digits = end;
  while (digits > p_name && digits[-1] >= '0' && digits[-1] <= '9') --digits;
  if (digits == end || end - digits > 9) return -1;
  return int32_t(std::strtol(digits, nullptr, 10));
}

// The header naming where the game was, with the message. Running bytecode of an object event
// names the event's action by its code's trailing number.
std::string ComposeHeader(const char* p_message, const BytecodeLocation* p_bytecode) {
  const ErrorRecords& records = Records();
  const ErrorContext& where = records.context;
  // Without a world the neutral directory gives no names.
  IInstanceDirectory& names = InstanceDirectory();
  char header[kHeaderSize];
  int action = where.action_index + 1;
  if (p_bytecode && std::strncmp(p_bytecode->code_name, "tsl_Object", 10) == 0) {
    int32_t number = TrailingNumber(p_bytecode->code_name);
    if (number >= 0) action = number;
  }
  switch (where.event_type) {
    case kEventRoomCreationCode:
      std::snprintf(header, sizeof header, "FATAL ERROR in Room Creation Code for room %s\n\n\n%s\n",
                    OrDefault(names.RoomName(where.room_index), "<undefined>"), p_message);
      break;
    case kEventShaderCompile:
      std::snprintf(header, sizeof header, "%s%s\n\n\n%s\n",
                    where.fragment_shader ? "FATAL ERROR in Fragment Shader compilation\n\nShaderName: "
                                          : "FATAL ERROR in Vertex Shader compilation\n\nShaderName: ",
                    where.shader_name ? where.shader_name : "", p_message);
      break;
    case kEventTimelineMoment:
      std::snprintf(header, sizeof header, "ERROR in action number %d\nat time step%d of time line %s:\n%s",
                    action, where.event_subtype,
                    OrDefault(names.TimelineName(where.object_index), "<undefined>"), p_message);
      break;
    default: {
      const char* event = names.EventName(where.event_type, where.event_subtype);
      std::snprintf(header, sizeof header, "ERROR in action number %d\nof %s for object %s:\n%s", action,
                    event ? event : "<Unknown Event>",
                    OrDefault(names.ObjectName(where.object_index), "<undefined>"), p_message);
      break;
    }
  }
  return header;
}

// A frame's text: "name (line n)", or the bare name.
void FrameText(const StackTraceFrame& p_frame, char (&out_line)[512]) {
  if (p_frame.line >= 0)
    std::snprintf(out_line, sizeof out_line, "%s (line %d)", p_frame.name, p_frame.line);
  else
    std::snprintf(out_line, sizeof out_line, "%s", p_frame.name);
}

// One text per frame of the chain, innermost first.
int32_t CollectStack(char** out_lines, int32_t p_capacity) {
  int32_t count = 0;
  for (StackTraceFrame* frame = StackTraceInnermost(); frame && count < p_capacity; frame = frame->previous) {
    char line[512];
    FrameText(*frame, line);
    out_lines[count++] = DuplicateCString(line);
  }
  return count;
}

int32_t StackDepth() {
  int32_t depth = 0;
  for (StackTraceFrame* frame = StackTraceInnermost(); frame; frame = frame->previous) ++depth;
  return depth;
}

}  // namespace

std::string CallStackText() {
  std::string text;
  for (StackTraceFrame* frame = StackTraceInnermost(); frame; frame = frame->previous) {
    char line[512];
    FrameText(*frame, line);
    if (!text.empty()) text += '\n';
    text += line;
  }
  return text;
}

ErrorState& GetErrorState() {
  return Records().state;
}
ErrorContext& GetErrorContext() {
  return Records().context;
}
void NoErrorOutlet::EndProcess(int32_t p_exit_code) {
  std::fflush(stdout);
  std::exit(p_exit_code);
}

ErrorOutletSlot& ErrorOutletService() {
  return Records().outlet;
}
const char* LastErrorText() {
  return StringText(Records().last_error);
}
void SetLastErrorText(const char* p_text) {
  RValueSetStringCopy(&Records().last_error, p_text ? p_text : "");
}

SuppressErrorsScope::SuppressErrorsScope()
    : m_suppressed(GetErrorState().suppressed), m_pending(GetErrorState().pending) {
  GetErrorState().suppressed = true;
}

SuppressErrorsScope::~SuppressErrorsScope() {
  GetErrorState().suppressed = m_suppressed;
  GetErrorState().pending = m_pending;
}

void ReportRuntimeError(const char* p_format, ...) {
  ErrorState& state = GetErrorState();
  if (state.suppressed) {
    state.pending = true;
    return;
  }
  char message[kMessageSize];
  va_list args;
  va_start(args, p_format);
  std::vsnprintf(message, sizeof message, p_format, args);
  va_end(args);
  if (!state.suppressed) ThrowRuntimeError(message, true, false);
}

void ThrowRuntimeError(const char* p_message, bool p_fatal, bool p_show_only) {
  const char* message = p_message ? p_message : "";
  BytecodeLocation location;
  const bool in_bytecode = Interpreter().RunningLocation(&location);
  std::string long_message = ComposeHeader(message, in_bytecode ? &location : nullptr) + "\n";
  if (in_bytecode) {
    char line[kMessageSize];
    if (location.line >= 0)
      std::snprintf(line, sizeof line, " at %s (line %d) - %s\n", location.code_name, location.line,
                    location.source_line.c_str());
    else
      std::snprintf(line, sizeof line, "at %s\n", location.code_name);
    long_message += line;
  }
  if (!p_show_only && GetErrorState().game_code_loaded) {
    int32_t depth = StackDepth();
    char** lines = static_cast<char**>(RuntimeAlloc(sizeof(char*) * size_t(depth > 0 ? depth : 1)));
    // Short of memory (the exhaustion report) the exception goes without its stack.
    int32_t count = lines ? CollectStack(lines, depth) : 0;
    StackTraceFrame* innermost = StackTraceInnermost();
    RValue exception;
    RValueInitUndefined(&exception);
    const char* script = in_bytecode ? location.code_name : innermost ? innermost->name : "unknown";
    const int32_t line = in_bytecode && location.line >= 0 ? location.line : 0;
    MakeScriptExceptionStruct(&exception, message, long_message.c_str(), script, line, lines, count);
    RuntimeFree(lines);
    VVTSLException thrown(exception);
    RValueFree(&exception);
    throw thrown;
  }
  ShowErrorMessage(long_message.c_str(), p_fatal);
}

namespace {

// A fatal error has been shown: the game ends after this frame, once.
void EndGameForFatalError(ErrorState& r_state, ErrorOutlet& r_outlet) {
  r_state.fatal_shown = true;
  GetRunState().pending_room_change = kRoomChangeEndGameError;
  r_outlet.PostQuit();
}

}  // namespace

void ShowErrorMessage(const char* p_text, bool p_fatal) {
  ErrorRecords& records = Records();
  ErrorState& state = records.state;
  ErrorOutlet& outlet = records.outlet.Get();
  if (state.fatal_shown) return;
  bool fatal = state.always_fatal || p_fatal;
  if (!state.headless) {
    if (state.show_errors) {
      if (fatal)
        (void)ShowErrorForm(p_text, false);
      else
        fatal = ShowErrorForm(p_text, true);
    }
  }
  outlet.ClearInput();
  SetLastErrorText(p_text);
  if (!state.suppressed && !state.quiet) platform::ReleaseConsole().OutputError("ERROR!!! :: %s\n", p_text);
  state.shown = true;
  if (!fatal) return;
  EndGameForFatalError(state, outlet);
}

char* LayoutErrorFormText(const char* p_text) {
  size_t length = std::strlen(p_text);
  size_t limit = length * 2 + 256;
  // Appended piece by piece: an operator+ chain here draws a false -Warray-bounds from GCC 12.
  std::string dialog = "\r\n";
  dialog.append(kFormRule).append("\r\n");
  std::string line;
  auto append = [&](std::string& r_text, const std::string& p_piece) {
    if (r_text.size() < limit) r_text.append(p_piece, 0, limit - r_text.size());
  };
  for (size_t i = 0; i < length; ++i) {
    char character = p_text[i];
    if (character == '\t') {
      append(line, "       ");
    } else if (character == '\r' || character == '\n') {
      append(dialog, line + "\r\n");
      line.clear();
      if (p_text[i + 1] == '\r' || p_text[i + 1] == '\n') ++i;
    } else {
      append(line, std::string(1, character));
    }
  }
  append(dialog, line);
  return DuplicateCString(dialog.c_str());
}

bool ShowErrorForm(const char* p_text, bool p_allow_ignore) {
  ErrorRecords& records = Records();
  // Laid out before the earlier text goes: a layout short of memory leaves that one as it was.
  char* text = LayoutErrorFormText(p_text);
  RuntimeFree(records.form_text);
  records.form_text = text;
  records.form_allows_ignore = p_allow_ignore;
  if (records.state.break_on_error) platform::BreakIntoNativeDebugger();
  return records.outlet.Get().ShowDialog(records.form_text, p_allow_ignore);
}

namespace {

// A fatal out-of-memory error. Showing it takes memory as well: when that fails too, its line is
// printed from the constant and the game ends all the same.
void ShowOutOfMemory() {
  try {
    ShowErrorMessage(kOutOfMemoryText, true);
    return;
  } catch (const std::bad_alloc&) {
  }
  ErrorRecords& records = Records();
  try {
    if (!records.state.quiet) platform::ReleaseConsole().OutputError("ERROR!!! :: %s\n", kOutOfMemoryText);
  } catch (const std::bad_alloc&) {
    // A listener of the console found no memory.
  }
  records.state.shown = true;
  EndGameForFatalError(records.state, records.outlet.Get());
}

}  // namespace

void HandleUncaughtException() {
  try {
    throw;
  } catch (const VVTSLException& p_exception) {
    ReportUnhandledException(p_exception.Value());
  } catch (const std::bad_alloc&) {
    ShowOutOfMemory();
  } catch (const std::exception& p_error) {
    ShowErrorMessage(p_error.what(), true);
  } catch (...) {
    ShowErrorMessage("unknown exception", true);
  }
}

}  // namespace script
