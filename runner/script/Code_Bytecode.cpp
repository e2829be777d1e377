/*
 * Holds the loaded game's bytecode entries and constant strings, and manages the lifetime of the
 * buffers that code runs from. Entries sit in a vector at their own code index, so a lookup is a
 * bounds check and a test for a gap.
 */
#include "runner/script/Code_Bytecode.h"

#include "runner/script/Script_Owner.h"
#include "runner/script/Script_State.h"
#include "runner/script/String_Record.h"

namespace script {

namespace {

std::vector<BytecodeEntry>& Entries() {
  return ScriptSystem::State().code.bytecode;
}

}  // namespace

VMBuffer::VMBuffer(uint8_t* p_code, int32_t p_size, bool p_owns)
    : m_code(p_code), m_size(p_size), m_owns_code(p_owns) {}

VMBuffer::~VMBuffer() {
  ReleasePrepared();
  if (m_owns_code) RuntimeFree(m_code);
}

void VMBuffer::ReleasePrepared() {
  if (!m_prepared) return;
  // The member is cleared before the share is dropped, so a repeated call finds nothing left to
  // drop.
  IPreparedCode* prepared = m_prepared;
  m_prepared = nullptr;
  prepared->DropUser();
}

void SetBytecodeEntries(std::span<const BytecodeEntry> p_entries) {
  std::vector<BytecodeEntry>& entries = Entries();
  entries.clear();
  for (const BytecodeEntry& entry : p_entries) {
    if (entry.code_index < 0) continue;
    // Entries for codes 0 and 5 give six slots; 1 to 4 keep the default code index -1, which
    // BytecodeEntryAt reads as no entry. Of two entries with one index the later stays.
    if (size_t(entry.code_index) >= entries.size()) entries.resize(size_t(entry.code_index) + 1);
    entries[size_t(entry.code_index)] = entry;
  }
}

const BytecodeEntry* BytecodeEntryAt(int32_t p_code_index) {
  const std::vector<BytecodeEntry>& entries = Entries();
  if (p_code_index < 0 || size_t(p_code_index) >= entries.size()) return nullptr;
  const BytecodeEntry& entry = entries[size_t(p_code_index)];
  return entry.code_index >= 0 ? &entry : nullptr;
}

void ClearBytecodeEntries() {
  Entries().clear();
}

bool HasBytecodeEntries() {
  return !Entries().empty();
}

void SetStringConstants(std::span<const char* const> p_texts) {
  ScriptSystem::State().code.strings.assign(p_texts.begin(), p_texts.end());
}

const char* StringConstantAt(int32_t p_index) {
  const std::vector<const char*>& strings = ScriptSystem::State().code.strings;
  return p_index >= 0 && size_t(p_index) < strings.size() ? strings[size_t(p_index)] : nullptr;
}

int32_t StringConstantCount() {
  return int32_t(ScriptSystem::State().code.strings.size());
}

}  // namespace script
