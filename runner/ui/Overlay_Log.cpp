// The log text, the command console and the Log tool window.
#include "runner/ui/Overlay_Log.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>
#include <unordered_set>

#include "runner/script/Script.h"
#include "runner/script/Script_Exception.h"
#include "runner/script/Script_Host.h"
#include "runner/ui/Overlay_Host.h"
#include "runner/ui/Ui_Owner.h"

namespace ui {

namespace {

using script::RValue;

// The position just after the line end at p_at ("\r\n" and "\n\r" are one line end), or p_at
// when no line end starts there.
size_t AfterLineEnd(const std::string& p_text, size_t p_at) {
  // Reads the character at p_at without a check, so p_at must lie inside the text. "\r\n" moves on
  // by 2, while "\n\n" moves by 1, so an empty line counts as a line of its own.
  const char c = p_text[p_at];
  if (c != '\r' && c != '\n') return p_at;
  const char next = p_at + 1 < p_text.size() ? p_text[p_at + 1] : '\0';
  const bool pair = (c == '\r' && next == '\n') || (c == '\n' && next == '\r');
  return p_at + (pair ? 2 : 1);
}

// The text of a value, as the console prints it.
std::string ConsoleValueText(const RValue& p_value) {
  script::TextTriple text(64);
  text.AppendValue(p_value);
  return text.Text();
}

// A console token as an argument value.
void TokenValue(const char* p_token, RValue* r_value) {
  // The order of the tests decides what a token means. An asset's name wins over "true", "false"
  // and numbers, and only a token that none of the tests takes becomes a plain string.
  const size_t length = std::strlen(p_token);
  if (p_token[0] == '"') {
    // The first and last characters are dropped, so the five characters "abc" with their quotes
    // give abc. A lone quote has length 1 and gives an empty string rather than a wrapped-around
    // count.
    const std::string inner(p_token + 1, length >= 2 ? length - 2 : 0);
    script::RValueSetStringCopy(r_value, inner.c_str());
    return;
  }
  if (std::strcmp(p_token, "global") == 0) {
    script::RValueSetObject(r_value, script::GCGlobalStruct());
    return;
  }
  int32_t kind = -1;
  const int32_t asset = script::AssetFindByName(p_token, &kind);
  if (asset >= 0) {
    script::RValueInitRef(r_value, script::kAssetTagBase | uint32_t(kind), asset);
    return;
  }
  if (std::strcmp(p_token, "true") == 0 || std::strcmp(p_token, "false") == 0) {
    script::RValueSetBool(r_value, p_token[0] == 't');
    return;
  }
  double number = 0;
  if (script::ParseRealFromString(p_token, &number)) {
    script::RValueSetReal(r_value, number);
    return;
  }
  script::RValueSetStringCopy(r_value, p_token);
}

// The outcome of a thrown script error: its message, then its stack lines.
std::string ExceptionText(const script::VVTSLException& p_error) {
  std::string out = "ERROR : ";
  const RValue& value = p_error.Value();
  // A script can throw something other than an object; then there is no message or stack to look
  // up, and the prefix stands alone.
  if (!script::IsKind(value, script::ValueKind::Object) || value.pObj == nullptr) return out + "\n";
  if (const RValue* message = value.pObj->FindVariableByName("message")) out += ConsoleValueText(*message);
  out += "\n";
  const RValue* stack = value.pObj->FindVariableByName("stacktrace");
  if (stack != nullptr && script::IsKind(*stack, script::ValueKind::Array)) {
    for (int32_t i = 0; i < script::ArrayLength(*stack); ++i)
      out += ConsoleValueText(stack->pArray->m_elements[i]) + "\n";
  }
  return out;
}

// Orders names that start with p_word before those that only contain it, then shorter before
// longer, then by bytes. For "draw" this gives draw_self, draw_text, withdraw, although withdraw
// is the shortest.
bool CompareCompletions(const char* p_word, const char* p_a, const char* p_b) {
  const size_t word = std::strlen(p_word);
  const bool a_starts = std::strncmp(p_a, p_word, word) == 0;
  const bool b_starts = std::strncmp(p_b, p_word, word) == 0;
  if (a_starts != b_starts) return a_starts;
  const size_t a_length = std::strlen(p_a), b_length = std::strlen(p_b);
  if (a_length != b_length) return a_length < b_length;
  // The lengths are equal here, so comparing a_length bytes stays inside both names.
  return std::memcmp(p_a, p_b, a_length) < 0;  // unsigned bytes
}

}  // namespace

// --- Log text -------------------------------------------------------------------------------------

void OverlayLog::Hear(const char* p_text) {
  // Text printed before Start() is dropped, not kept for later. The flag is atomic because
  // printing threads read it without the lock.
  if (m_started.load()) Append(p_text);
}

// Adds the text and trims under one lock, so a reader sees the text either before or after the
// whole change, not between the two.
void OverlayLog::Append(const char* p_text) {
  std::scoped_lock guard(m_mutex);
  m_text += p_text;
  if (m_text.size() <= kLogTextCap) return;
  const size_t excess = m_text.size() - kLogTextCap;
  for (size_t at = 0; at < m_text.size();) {
    const size_t after = AfterLineEnd(m_text, at);
    if (after == at) {
      ++at;
      continue;
    }
    // Cuts at the first line end beyond the excess. With 10250 bytes the excess is 10; if lines
    // end at 6 and 13, the cut is at 13 and 10237 bytes stay. Cutting at 6 would leave 10244,
    // still over the cap.
    if (after > excess) {
      m_text.erase(0, after);
      return;
    }
    at = after;
  }
}

void OverlayLog::Clear() {
  std::scoped_lock guard(m_mutex);
  m_text.clear();
}

std::string OverlayLog::Text() const {
  // The copy is made while the lock is held, so the caller may use it afterwards without locking.
  std::scoped_lock guard(m_mutex);
  return m_text;
}

OverlayLog& DebugOverlayLog() {
  return UiSystem::State().log;
}

void StartLogCapture() {
  DebugOverlayLog().Start();
}

void DebugOverlayLogText(const char* p_text) {
  // The log lives in the UI owner's state, so the owner has to exist before DebugOverlayLog() may
  // be asked for it.
  if (!UiSystem::Exists()) return;
  DebugOverlayLog().Hear(p_text);
}

// --- Commands -------------------------------------------------------------------------------------

std::vector<char*> SplitCommandLine(char* r_text) {
  // The tokens point into r_text and are valid only as long as that buffer lives and stays
  // unmoved.
  std::vector<char*> tokens;
  char* at = r_text;
  while (*at != '\0') {
    while (*at != '\0' && std::isspace(static_cast<unsigned char>(*at))) ++at;
    // White space at the end of the line stops here; without this check it would add an empty
    // token.
    if (*at == '\0') break;
    tokens.push_back(at);
    while (*at != '\0' && !std::isspace(static_cast<unsigned char>(*at))) ++at;
    // Ends the token by overwriting the white space after it and steps past. At the end of the
    // text the terminator is left in place, so the outer loop sees it and stops.
    if (*at != '\0') *at++ = '\0';
  }
  return tokens;
}

// Looks the first token up as a function, then as a script, then as a built-in variable. A
// variable's value is simply printed; functions and scripts both run through script_execute with
// the remaining tokens as arguments.
std::string RunConsoleCommand(const std::vector<char*>& p_tokens, bool p_quiet) {
  if (p_tokens.empty()) return {};
  platform::TConsole& console = platform::DebugConsole();
  const char* name = p_tokens[0];
  int32_t function = -1;
  const bool found = script::FindFunctionIndexByName(name, &function) && function >= 0;
  const int32_t script_index = found ? -1 : script::FindScriptIndexByName(name);
  if (!found && script_index < 0) {
    std::string out;
    const int32_t slot = script::FindBuiltinVariable(name);
    if (slot >= 0) {
      RValue value;
      script::RValueInitUndefined(&value);
      (void)script::GetBuiltinVariable(script::GCGlobalStruct(), slot, script::kArrayWholeValue, &value);
      out = ConsoleValueText(value);
      script::RValueFree(&value);
      if (!p_quiet) console.Output("%s\n", out.c_str());
    } else {
      out = "ERROR : unknown command \"" + std::string(name) + "\"";
      console.Output("%s\n", out.c_str());
    }
    return out;
  }
  // script_execute takes functions and scripts as one range of numbers, in which scripts begin at
  // kFirstScriptFunction.
  if (!found) function = script_index + script::kFirstScriptFunction;
  // One value per token: slot 0, the command's name, becomes the function number. "foo 1 2"
  // therefore passes three values to script_execute: the number of foo, 1 and 2.
  std::vector<RValue> values(p_tokens.size());
  for (RValue& value : values) script::RValueInitUndefined(&value);
  script::RValueSetReal(&values[0], double(function));
  for (size_t i = 1; i < p_tokens.size(); ++i) TokenValue(p_tokens[i], &values[i]);
  std::string out;
  int32_t execute = -1;
  RValue result;
  script::RValueInitUndefined(&result);
  try {
    // If script_execute is not found, result stays undefined and its text is the outcome.
    if (script::FindFunctionIndexByName("script_execute", &execute)) {
      script::VVObjectBase* global = script::GCGlobalStruct();
      (void)script::CallFunctionByIndex(execute, global, global, int(values.size()), &result, values.data());
    }
    out = ConsoleValueText(result);
  } catch (const script::VVTSLException& error) {
    out = ExceptionText(error);
  } catch (...) {
    out = "ERROR : unhandled exception";
  }
  // Both handlers fall through to this point, so the result and the arguments are released after a
  // failed call too.
  script::RValueFree(&result);
  for (RValue& value : values) script::RValueFree(&value);
  if (!p_quiet) console.Output("%s\n", out.c_str());
  return out;
}

// The returned pointers are borrowed from the script tables, not copied. The match may be anywhere
// in a name and is case-sensitive; an empty p_word matches every name.
std::vector<const char*> BuildCompletionList(const char* p_word) {
  std::vector<const char*> names;
  for (int32_t i = 0; i < script::BuiltinFunctionCount(); ++i) {
    const script::BuiltinFunction* entry = script::BuiltinFunctionAt(i);
    if (entry == nullptr || entry->name == nullptr) continue;
    // Skips names with '@' as first or second character. Testing for an empty name first keeps the
    // second read inside the string.
    if (entry->name[0] == '@' || (entry->name[0] != '\0' && entry->name[1] == '@')) continue;
    if (std::strstr(entry->name, p_word) != nullptr) names.push_back(entry->name);
  }
  for (int32_t i = 0; i < script::BuiltinVariableCount(); ++i) {
    const script::BuiltinVariable* variable = script::BuiltinVariableAt(i);
    if (variable != nullptr && variable->name != nullptr && std::strstr(variable->name, p_word) != nullptr)
      names.push_back(variable->name);
  }
  for (int32_t i = 0; i < script::GetScriptCount(); ++i) {
    const char* name = script::GetScriptName(i);
    if (name != nullptr && std::strstr(name, p_word) != nullptr) names.push_back(name);
  }
  // The game data's strings that read as one word, once each.
  std::unordered_set<std::string_view> listed(names.begin(), names.end());
  for (int32_t i = 0; i < script::StringConstantCount(); ++i) {
    const char* text = script::StringConstantAt(i);
    if (text == nullptr || std::strpbrk(text, " \r\n@") != nullptr || std::strstr(text, p_word) == nullptr)
      continue;
    // The set compares characters, not addresses, so a string constant spelling an already listed
    // function, variable or script name is left out.
    if (listed.insert(text).second) names.push_back(text);
  }
  std::sort(names.begin(), names.end(),
            [p_word](const char* p_a, const char* p_b) { return CompareCompletions(p_word, p_a, p_b); });
  return names;
}

// --- Command line ---------------------------------------------------------------------------------

void ConsoleInput::UpdateCompletion(int32_t p_cursor) {
  const int32_t cursor = std::clamp(p_cursor, 0, int32_t(std::strlen(line)));
  int32_t start = cursor;
  while (start > 0 && !std::isspace(static_cast<unsigned char>(line[start - 1]))) --start;
  if (start > 0) --start;  // the white space before the word belongs to it
  const int32_t length = cursor - start;
  // The window calls this again on each frame while the popup is open. Without the length test the
  // list would be rebuilt each time and selected would jump back to 0, undoing the arrow keys.
  if (length < 2 || length == last_word_length) return;
  last_word_length = length;
  const std::string word(line + start, size_t(length));
  completions = BuildCompletionList(word.c_str());
  if (completions.empty()) return;
  popup_open = true;
  selected = 0;
  reclaim_focus = true;
}

const char* ConsoleInput::HistoryStep(bool p_up) {
  if (popup_open && !completions.empty()) {
    const int32_t count = int32_t(completions.size());
    // Adding count - 1 steps back without going negative: with 3 entries, Up from 0 gives (0 + 2)
    // % 3 = 2, the last one.
    selected = ((selected < 0 ? 0 : selected) + (p_up ? count - 1 : 1)) % count;
    scroll_request = true;
    return nullptr;
  }
  if (history.empty()) return nullptr;
  const int32_t count = int32_t(history.size());
  // The first step recalls the newest line for either key. After that both directions wrap: with 3
  // lines, Up from 2 goes to 1 and Down from 2 goes to 0.
  if (recalled < 0)
    recalled = count - 1;
  else
    recalled = (recalled + (p_up ? count - 1 : 1)) % count;
  std::snprintf(line, sizeof line, "%s", history[size_t(recalled)].c_str());
  return line;
}

void ConsoleInput::Submit() {
  // With the popup open, Enter only marks the entry; the window's input callback puts it into the
  // line, and nothing runs yet.
  if (popup_open) {
    chosen = selected;
    return;
  }
  scroll_to_bottom = true;
  std::string entered = line;
  // Splitting writes terminators into its buffer, so it works on a copy and entered stays whole
  // for the history and the echo.
  std::vector<char> scratch(entered.begin(), entered.end());
  scratch.push_back('\0');
  const std::vector<char*> tokens = SplitCommandLine(scratch.data());
  if (!tokens.empty()) {
    history.push_back(entered);
    platform::DebugConsole().Output(">%s\n", entered.c_str());
    (void)RunConsoleCommand(tokens, false);
  }
  line[0] = '\0';
  reclaim_focus = true;
  // The next Up or Down starts again from the newest line, which is the one just entered.
  recalled = -1;
  popup_open = false;
  selected = -1;
}

void ConsoleInput::Escape() {
  popup_open = false;
  chosen = -1;
  selected = -1;
  line[0] = '\0';
}

}  // namespace ui
