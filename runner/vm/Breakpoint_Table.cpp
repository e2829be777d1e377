#include "runner/vm/Breakpoint_Table.h"

#include <cstdlib>

namespace vm {

namespace {

constexpr int32_t kSearchedEntries = kBreakpointEntries - 1;

VMBreakpoint g_table[kBreakpointEntries] = {};
bool g_stepping = false;

uint64_t AddressOf(const uint32_t* p_word) { return reinterpret_cast<uintptr_t>(p_word); }
uint32_t* WordAt(uint64_t p_address) { return reinterpret_cast<uint32_t*>(uintptr_t(p_address)); }

void ReleaseCondition(VMBreakpoint& p_entry) {
  std::free(p_entry.condition);
  p_entry.condition = nullptr;
  p_entry.condition_length = 0;
}

}  // namespace

void VMBreakpointsClear() {
  for (VMBreakpoint& entry : g_table) {
    if (entry.address != kFreeBreakpoint) ReleaseCondition(entry);
    entry.address = kFreeBreakpoint;
    entry.saved_word = 0;
  }
}

void VMBreakpointAdd(uint32_t* p_word, int32_t p_condition_length, uint8_t* p_condition) {
  uint64_t address = AddressOf(p_word);
  VMBreakpoint* free_entry = nullptr;
  for (int32_t i = 0; i < kSearchedEntries; ++i) {
    if (g_table[i].address == address) {
      std::free(p_condition);
      return;
    }
    if (!free_entry && g_table[i].address == kFreeBreakpoint) free_entry = &g_table[i];
  }
  if (!free_entry) {
    std::free(p_condition);
    return;
  }
  free_entry->address = address;
  free_entry->condition_length = p_condition_length;
  free_entry->condition = p_condition;
  free_entry->saved_word = *p_word;
}

void VMBreakpointRemove(uint32_t* p_word) {
  uint64_t address = AddressOf(p_word);
  for (int32_t i = 0; i < kSearchedEntries; ++i) {
    if (g_table[i].address != address) continue;
    g_table[i].address = kFreeBreakpoint;
    g_table[i].saved_word = 0;
    ReleaseCondition(g_table[i]);
    return;
  }
}

void VMBreakpointsArm() {
  if (g_stepping) return;
  for (const VMBreakpoint& entry : g_table)
    if (entry.address != kFreeBreakpoint) *WordAt(entry.address) = kBreakInstruction;
}

void VMBreakpointsDisarm() {
  for (int32_t i = kBreakpointEntries - 1; i >= 0; --i)
    if (g_table[i].address != kFreeBreakpoint) *WordAt(g_table[i].address) = g_table[i].saved_word;
}

const VMBreakpoint* VMBreakpointFind(const uint32_t* p_word) {
  uint64_t address = AddressOf(p_word);
  for (int32_t i = 0; i < kSearchedEntries; ++i)
    if (g_table[i].address == address) return &g_table[i];
  return nullptr;
}

const VMBreakpoint& VMBreakpointAt(int32_t p_index) { return g_table[p_index]; }
void SetDebuggerStepping(bool p_stepping) { g_stepping = p_stepping; }

}  // namespace vm
