/*
 * Builds and tears down the machine's shared state: the constructor installs the interpreter and
 * the debugger console, and the destructor stops the debugger link before removing them.
 */
#include "runner/vm/Vm_Owner.h"

#include "runner/vm/Debug_Link.h"
#include "runner/vm/Vm.h"
#include "runner/vm/Vm_Lines.h"
#include "runner/vm/Vm_Prepare.h"
#include "runner/vm/Vm_State.h"

namespace vm {

VmState::VmState() {
  for (VMBreakpoint& entry : breakpoints) entry = VMBreakpoint{0, kFreeBreakpoint, 0, nullptr};
}

VmState::~VmState() {
  // The cache holds bare pointers from BuildLineTable, so each table is deleted here.
  line_tables.ForEach([](const void*, LineTable* p_table) { DeleteLineTable(p_table); });
}

VmSystem::VmSystem() {
  m_state->interpreter = MakeInterpreter();
  script::InterpreterService().Install(*m_state->interpreter);
  platform::GetConsoleSettings().debugger.Install(m_state->console);
}

VmSystem::~VmSystem() {
  StopDebuggerLink();
  platform::GetConsoleSettings().debugger.Remove();
  script::InterpreterService().Remove();
  VMBreakpointsClear();
}

}  // namespace vm
