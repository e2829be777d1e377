#pragma once
// Bytecode as the code table holds it: the code entries the game data file carries, and the
// buffer each bytecode block runs from.
//
// The loader records the code entries of the data file (`SetBytecodeEntries`); a code block
// made for a code index that has no compiled function takes its bytecode, counts, flags, line
// table and source text from the entry of that index. A `VMBuffer` holds a block's code bytes
// (inside the game data image, or a copy it owns) and, once the interpreter has decoded them,
// the interpreter's prepared form, which buffers over the same bytes share.
//
// Invariant: a buffer's prepared form is the interpreter's and is released through its own
// interface when the buffer goes, so this layer never needs to know the interpreter.
//
// Threads: main thread only.

#include <cstdint>
#include <span>

namespace script {

// The interpreter's decoded form of some code bytes, shared by the buffers over them.
class IPreparedCode {
 public:
  virtual ~IPreparedCode() = default;
  // A buffer takes and drops its share; the last drop frees the form.
  virtual void AddUser() = 0;
  virtual void DropUser() = 0;
};

class VMBuffer {
 public:
  // Over p_size bytes at p_code; a buffer that owns them frees them (RuntimeFree) when it goes.
  VMBuffer(uint8_t* p_code, int32_t p_size, bool p_owns);
  ~VMBuffer();
  VMBuffer(const VMBuffer&) = delete;
  VMBuffer& operator=(const VMBuffer&) = delete;

  // Drops this buffer's share of the prepared form.
  void ReleasePrepared();

  uint8_t* m_code;  // written only by the debugger's breakpoints
  int32_t m_size;
  bool m_owns_code;
  IPreparedCode* m_prepared = nullptr;
};

// The code-block flags of a bytecode entry.
inline constexpr uint8_t kCodeUsesArguments = 0x1;  // makes the "Arguments" object
inline constexpr uint8_t kCodeKeepsLocals = 0x2;    // keeps its locals object at return
inline constexpr uint8_t kCodeWithoutLocals = 0x4;  // runs without a locals object
inline constexpr uint8_t kCodeConstructor = 0x80;   // may only run under `new`

// One code entry of the data file that carries bytecode. The pointers lie inside the game data
// image, which outlives the code table.
struct BytecodeEntry {
  int32_t code_index = -1;
  const char* name = "";
  uint8_t* code = nullptr;
  int32_t size = 0;
  int32_t start = 0;  // the offset execution begins at
  uint16_t locals = 0;
  uint16_t arguments = 0;
  uint8_t flags = 0;  // kCode*
  bool is_script = false;
  const uint8_t* line_table = nullptr;  // pairs {u32 code offset, u32 source position}
  int32_t line_table_size = 0;          // in bytes
  const char* source = nullptr;         // UTF-8, NUL-terminated, or none
};

// Replaces the recorded entries (the loader's commit); code indices need not be dense.
void SetBytecodeEntries(std::span<const BytecodeEntry> p_entries);
// The entry of a code index that carries bytecode, or null.
[[nodiscard]] const BytecodeEntry* BytecodeEntryAt(int32_t p_code_index);
void ClearBytecodeEntries();
// Whether the loaded game carries any bytecode.
[[nodiscard]] bool HasBytecodeEntries();

// The bytecode's constant strings (the data file's string table): texts inside the game data
// image, or null for an entry whose text is not there.
void SetStringConstants(std::span<const char* const> p_texts);
[[nodiscard]] const char* StringConstantAt(int32_t p_index);
[[nodiscard]] int32_t StringConstantCount();

}  // namespace script
