#pragma once
// The debugger's breakpoints: one fixed table of 256 entries, each the address of a 32-bit
// instruction word in bytecode, the word that stood there and an optional condition.
//
// Only entries 0 to 254 are searched (lookup, add, remove); sweeps (clear, arm, disarm) cover all
// 256, so the last entry always stays free. No two live entries hold one address. The table is
// changed only while it is disarmed (the code holds its own instructions).
//
// Arming tells the running frames (VMRecheckRunningFrames, Vm_Debug.h), so that a frame of the
// fast loop whose code now holds a breakpoint word leaves for the debug-aware loop before it reads
// that word.
//
// The table lives in the bytecode side's owner (Vm_Owner.h), which starts it with every entry free.
//
// Conditions: the table owns a condition block from the add on (allocated with the memory
// manager) and frees it when the entry is removed or cleared, or at once when the add is refused.
//
// Threads: one thread at a time (the main thread, or the debugger thread while a modal dialog
// holds the main thread).

#include <cstdint>

namespace vm {

inline constexpr int32_t kBreakpointEntries = 256;
inline constexpr uint64_t kFreeBreakpoint = 0xFFFFFFFFull;
inline constexpr uint32_t kBreakInstruction = 0xFFFF0000u;

struct VMBreakpoint {
  uint32_t saved_word;
  uint64_t address;  // of the instruction word; kFreeBreakpoint when free
  int32_t condition_length;
  uint8_t* condition;
};

void VMBreakpointsClear();
// Adds a live entry for p_word unless its address is present or no entry is free.
void VMBreakpointAdd(uint32_t* p_word, int32_t p_condition_length, uint8_t* p_condition);
// Frees the first entry with that address; the code is not written.
void VMBreakpointRemove(uint32_t* p_word);
// Writes the break instruction at every live entry (unless stepping), or every saved word back.
void VMBreakpointsArm();
void VMBreakpointsDisarm();
// The live entry for an address among entries 0 to 254, or null.
const VMBreakpoint* VMBreakpointFind(const uint32_t* p_word);
const VMBreakpoint& VMBreakpointAt(int32_t p_index);
// While set, arming does nothing (the debugger is stepping).
void SetDebuggerStepping(bool p_stepping);
// A number that changes whenever what arming writes changes (an entry added, removed or cleared,
// arming suspended or let go), for the caches of VMBreakpointsWithin.
[[nodiscard]] uint64_t VMBreakpointsEpoch();
// Whether arming writes a breakpoint into the p_size bytes from p_bytes.
[[nodiscard]] bool VMBreakpointsWithin(const uint8_t* p_bytes, int32_t p_size);

}  // namespace vm
