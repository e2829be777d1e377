#pragma once
// Value to text: the one text form every value has (printing, string conversion, built-ins that
// take text, error messages), the growable texts it is built in, and the shortest decimal form
// of a double.
//
// Text forms: numbers as integers when they have no fraction, else with two decimals; strings
// bare at the top level and in double quotes inside containers; arrays as "[ a,b ]"; structs
// through their "toString" member; refs as "ref <type> <index or asset name>". Numbers are
// written without the C locale.
//
// Invariants: the quoting depth is above 0 exactly while container contents are rendered (a
// struct's "toString" runs at depth 0); the visited set holds the containers being rendered,
// sorted by address, so a container met again inside itself prints a recursion warning instead
// of recursing. Both are restored by scope guards on every exit, unwinding included. Nesting
// deeper than kMaxTextNesting is cut short with "..." so that deep data cannot exhaust the stack.
//
// Text buffer triple: (write position, start, capacity) held by the caller; the block comes from
// the memory manager and holds a NUL after every append. A null start with capacity 0 is an
// empty triple; the first append allocates.
//
// Threads: main thread only (the state is runtime-wide and unlocked).

#include <cstddef>
#include <cstdint>

#include "runner/script/Value.h"

namespace script {

inline constexpr int32_t kMaxTextNesting = 256;

// The runtime-wide rendering state.
struct TextFormState {
  int32_t quoting_depth = 0;
  int32_t nesting = 0;
  const void** visited = nullptr;  // sorted by address
  int32_t visited_count = 0;
  int32_t visited_capacity = 0;
};
TextFormState& GetTextFormState();

// --- Visited set -------------------------------------------------------------------------------
[[nodiscard]] bool IsInVisitedSet(const void* p_container);
// Inserts in address order (the capacity starts at 10 and grows by half); returns the position.
int32_t VisitedSetInsert(const void* p_container);
// Removes p_container; one that is not in the set is logged and changes nothing.
void VisitedSetRemove(const void* p_container);
// Frees the set's storage (shut-down).
void VisitedSetClear();

// Holds a container in the visited set for a scope.
class VisitedScope {
 public:
  explicit VisitedScope(const void* p_container) : m_container(p_container) { VisitedSetInsert(p_container); }
  ~VisitedScope() { VisitedSetRemove(m_container); }
  VisitedScope(const VisitedScope&) = delete;
  VisitedScope& operator=(const VisitedScope&) = delete;

 private:
  const void* m_container;
};

// Sets the quoting depth to p_depth for a scope.
class QuotingDepthScope {
 public:
  explicit QuotingDepthScope(int32_t p_depth) : m_saved(GetTextFormState().quoting_depth) {
    GetTextFormState().quoting_depth = p_depth;
  }
  ~QuotingDepthScope() { GetTextFormState().quoting_depth = m_saved; }
  QuotingDepthScope(const QuotingDepthScope&) = delete;
  QuotingDepthScope& operator=(const QuotingDepthScope&) = delete;

 private:
  int32_t m_saved;
};

// --- Text buffer triple --------------------------------------------------------------------------

// Appends p_value's text form.
void RValueAppendText(char*& r_position, char*& r_start, size_t& r_capacity, const RValue& p_value);
// Appends a NUL-terminated text (null appends nothing).
void TextAppend(char*& r_position, char*& r_start, size_t& r_capacity, const char* p_text);

// A triple that frees its block on every exit.
class TextTriple {
 public:
  explicit TextTriple(size_t p_initial_capacity);
  ~TextTriple();
  TextTriple(const TextTriple&) = delete;
  TextTriple& operator=(const TextTriple&) = delete;

  void AppendValue(const RValue& p_value) { RValueAppendText(m_position, m_start, m_capacity, p_value); }
  [[nodiscard]] const char* Text() const { return m_start ? m_start : ""; }
  [[nodiscard]] size_t Length() const { return m_start ? size_t(m_position - m_start) : 0; }
  [[nodiscard]] size_t Capacity() const { return m_capacity; }

 private:
  char* m_position = nullptr;
  char* m_start = nullptr;
  size_t m_capacity = 0;
};

// --- TextBuffer ----------------------------------------------------------------------------------

// A growable text for building messages. The data is null until the first reservation.
struct TextBuffer {
  char* m_data = nullptr;
  uint32_t m_capacity = 0;
  uint32_t m_length = 0;

  TextBuffer() = default;
  ~TextBuffer();
  TextBuffer(const TextBuffer&) = delete;
  TextBuffer& operator=(const TextBuffer&) = delete;

  // Room for p_count more bytes; returns the write address (after the current text), or null
  // when the text would pass 2 GB (reported).
  [[nodiscard]] char* Reserve(uint32_t p_count);
  void AppendText(const char* p_text);
  void AppendValue(const RValue& p_value);
  [[nodiscard]] const char* Text() const { return m_data ? m_data : ""; }
};

// --- Numbers -------------------------------------------------------------------------------------

// The decimal text of p_value into p_buffer (p_size bytes): with p_digits <= 0 the shortest text
// that reads back as the same double, else p_digits significant digits, correctly rounded.
// Returns the position after the text (a NUL is written there), or null when the buffer is
// smaller than max(p_digits, 0) + 10 bytes or the text does not fit.
char* FormatShortestDouble(char* p_buffer, double p_value, int32_t p_digits, size_t p_size);

// --- Consoles and reports --------------------------------------------------------------------------

// Formats (C library formatting, 1024 bytes at most) and writes to the debug console.
void DebugConsolePrintf(const char* p_format, ...) __attribute__((format(printf, 1, 2)));
// Reports a finished text as a runtime error (the text is never taken as a format).
void ReportErrorText(const char* p_text);

}  // namespace script
