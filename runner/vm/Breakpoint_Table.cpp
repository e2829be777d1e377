/*
 * Keeps the breakpoint table in the VM's state and patches the break instruction into bytecode and
 * back out. Adding, removing and clearing edit only the table, while arming and disarming write
 * the code, so an edit belongs between a disarm and the next arm. Edits and stepping changes also
 * raise an epoch, by which cached answers of VMBreakpointsWithin can be recognised as stale.
 */
#include "runner/vm/Breakpoint_Table.h"

#include <cstdlib>
#include <span>

#include "runner/vm/Vm_Debug.h"
#include "runner/vm/Vm_State.h"

namespace vm {

namespace {

// With entries 0 to 254 searched, at most 255 breakpoints can be live; a further add is refused.
constexpr int32_t kSearchedEntries = kBreakpointEntries - 1;

std::span<VMBreakpoint, kBreakpointEntries> Entries() {
  return VmSystem::State().breakpoints;
}

uint64_t AddressOf(const uint32_t* p_word) {
  return reinterpret_cast<uintptr_t>(p_word);
}
uint32_t* WordAt(uint64_t p_address) {
  return reinterpret_cast<uint32_t*>(uintptr_t(p_address));
}

void TableChanged() {
  ++VmSystem::State().breakpoint_epoch;
}

// The pointer is nulled after the free, so releasing the same entry twice does no harm: freeing
// null does nothing.
void ReleaseCondition(VMBreakpoint& p_entry) {
  std::free(p_entry.condition);
  p_entry.condition = nullptr;
  p_entry.condition_length = 0;
}

}  // namespace

void VMBreakpointsClear() {
  for (VMBreakpoint& entry : Entries()) {
    if (entry.address != kFreeBreakpoint) ReleaseCondition(entry);
    entry.address = kFreeBreakpoint;
    entry.saved_word = 0;
  }
  TableChanged();
}

void VMBreakpointAdd(uint32_t* p_word, int32_t p_condition_length, uint8_t* p_condition) {
  const std::span<VMBreakpoint, kBreakpointEntries> table = Entries();
  uint64_t address = AddressOf(p_word);
  VMBreakpoint* free_entry = nullptr;
  // The search goes on after a free entry is found, because a removal can leave a hole before a
  // live entry. If entry 0 is free and entry 1 holds this address, stopping at 0 would store the
  // address twice.
  for (int32_t i = 0; i < kSearchedEntries; ++i) {
    if (table[i].address == address) {
      // The block belongs to the table from the call on, even when the add is refused, so the
      // caller must not use or free it afterwards. The entry already present keeps its own
      // condition.
      std::free(p_condition);
      return;
    }
    if (!free_entry && table[i].address == kFreeBreakpoint) free_entry = &table[i];
  }
  if (!free_entry) {
    std::free(p_condition);
    return;
  }
  free_entry->address = address;
  free_entry->condition_length = p_condition_length;
  free_entry->condition = p_condition;
  // The word is read from the code itself, so the code must be disarmed here; otherwise the break
  // instruction would be saved as the original and disarming would restore nothing.
  free_entry->saved_word = *p_word;
  TableChanged();
}

void VMBreakpointRemove(uint32_t* p_word) {
  const std::span<VMBreakpoint, kBreakpointEntries> table = Entries();
  uint64_t address = AddressOf(p_word);
  for (int32_t i = 0; i < kSearchedEntries; ++i) {
    if (table[i].address != address) continue;
    table[i].address = kFreeBreakpoint;
    table[i].saved_word = 0;
    ReleaseCondition(table[i]);
    TableChanged();
    return;
  }
}

void VMBreakpointsArm() {
  if (VmSystem::State().stepping) return;
  bool armed = false;
  for (const VMBreakpoint& entry : Entries())
    if (entry.address != kFreeBreakpoint) {
      *WordAt(entry.address) = kBreakInstruction;
      armed = true;
    }
  // The frames are told only after every word is written, and not at all when the table holds no
  // live entry.
  if (armed) VMRecheckRunningFrames();
}

// Stepping is not tested here, unlike in arming, so words patched before stepping began can still
// be put back.
void VMBreakpointsDisarm() {
  const std::span<VMBreakpoint, kBreakpointEntries> table = Entries();
  for (int32_t i = kBreakpointEntries - 1; i >= 0; --i)
    if (table[i].address != kFreeBreakpoint) *WordAt(table[i].address) = table[i].saved_word;
}

const VMBreakpoint* VMBreakpointFind(const uint32_t* p_word) {
  const std::span<VMBreakpoint, kBreakpointEntries> table = Entries();
  uint64_t address = AddressOf(p_word);
  for (int32_t i = 0; i < kSearchedEntries; ++i)
    if (table[i].address == address) return &table[i];
  return nullptr;
}

const VMBreakpoint& VMBreakpointAt(int32_t p_index) {
  return Entries()[size_t(p_index)];
}
void SetDebuggerStepping(bool p_stepping) {
  // Setting the same state again leaves the epoch alone, so caches are not dropped for nothing.
  if (VmSystem::State().stepping == p_stepping) return;
  VmSystem::State().stepping = p_stepping;
  TableChanged();
}

uint64_t VMBreakpointsEpoch() {
  return VmSystem::State().breakpoint_epoch;
}

// While stepping the answer is false, since arming would write nothing. The range is half open: 8
// bytes from 0x1000 cover breakpoints at 0x1000 and 0x1004 but not at 0x1008.
bool VMBreakpointsWithin(const uint8_t* p_bytes, int32_t p_size) {
  if (VmSystem::State().stepping || p_size <= 0) return false;
  const uint64_t start = AddressOf(reinterpret_cast<const uint32_t*>(p_bytes));
  const uint64_t end = start + uint64_t(p_size);
  for (const VMBreakpoint& entry : Entries())
    if (entry.address != kFreeBreakpoint && entry.address >= start && entry.address < end) return true;
  return false;
}

}  // namespace vm
