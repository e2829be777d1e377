#pragma once
// A runtime with the interpreter installed and programs of bytecode written as assembly text:
// each block of the text becomes the code entry of its position (code index 0, 1, ...), bound to
// the runtime's variable slots, function numbers and constant strings as the loader binds them;
// every block is also script 0, 1, ... (so that scripts call each other by name), and compiled
// scripts follow at the next code indices.

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "runner/host/Host.h"
#include "runner/script/Script.h"
#include "runner/script/Script_Host.h"
#include "runner/vm/Profiler.h"
#include "runner/vm/Vm.h"
#include "tests/script/Object_Fixture.h"
#include "tools/wad/Wad_Bytecode.h"

namespace vm::testing_support {

using script::RValue;
using script::VVObjectBase;
using script::testing_support::OwnedValue;

// A value as a test reads it: its kind and its payload ("real 8", "int32 3", "string \"ab\"").
inline std::string Describe(const RValue& p_value) {
  char text[128];
  switch (script::KindOf(p_value)) {
    case script::ValueKind::Real:
      std::snprintf(text, sizeof text, "real %.17g", p_value.val);
      return text;
    case script::ValueKind::Int32:
      return "int32 " + std::to_string(p_value.v32);
    case script::ValueKind::Int64:
      return "int64 " + std::to_string(p_value.v64);
    case script::ValueKind::Bool:
      std::snprintf(text, sizeof text, "bool %g", p_value.val);
      return text;
    case script::ValueKind::String:
      return "string \"" + std::string(script::StringText(p_value)) + "\"";
    case script::ValueKind::Undefined:
      return "undefined";
    default:
      return "kind " + std::to_string(p_value.kind);
  }
}

// A method value of the script p_name, bound to p_bound (unbound when null).
inline OwnedValue MethodOf(const char* p_name, VVObjectBase* p_bound) {
  int32_t index = -1;
  EXPECT_TRUE(script::FindFunctionIndexByName(p_name, &index)) << p_name;
  RValue method;
  script::RValueInitFunctionMethod(&method, index, p_bound);
  OwnedValue owned(method);
  script::RValueFree(&method);
  return owned;
}

// A compiled script that takes `x` out of self (its cell is given back), then gives self `y`
// (which takes that cell again) and a new `x` of 100.
inline RValue& Reshape(VVObjectBase* p_self, VVObjectBase*, RValue& r_result, int, RValue**) {
  p_self->RemoveVariable(script::VariableSlotLookup("x"));
  p_self->SetMemberReal("y", 7);
  p_self->SetMemberReal("x", 100);
  return r_result;
}

// A compiled script that widens the comparison epsilon to 0.5.
inline RValue& Widen(VVObjectBase*, VVObjectBase*, RValue& r_result, int, RValue**) {
  script::SetCompareEpsilon(0.5);
  return r_result;
}

// A profiler enabled and inside its first frame, on the host's virtual clock.
struct RunningProfiler {
  RunningProfiler() {
    host::ClockStart(true);
    Profiling().Init({});
    Profiling().SetEnabled(true);
    Profiling().StartFrame();
  }
  host::HostSystem host;  // the virtual clock the profiler reads
  ProfilerSystem profiler;
};

class VmTest : public script::testing_support::ScriptedObjectTest {
 protected:
  void SetUp() override {
    ScriptedObjectTest::SetUp();
    m_vm.emplace();
    script::GetErrorState().game_code_loaded = true;
    m_global->m_flags |= script::kObjectGlobalTables;  // globals go through their tables
    // The running script's argument variables, as the runner registers them.
    script::ResetBuiltinVariableTable();
    script::MarkBuiltinInstanceVariablesEnd();
    script::RegisterBuiltinVariableRows(script::ScriptVariableRows());
  }

  void TearDown() override {
    script::Script_Free();
    script::CodeTableFree();
    m_vm.reset();
    script::ClearBuiltinVariables();
    ScriptedObjectTest::TearDown();
  }

  // Assembles and binds p_text; false (with the assembler's error recorded as a failure) when it
  // does not assemble. Compiled scripts (name, function) come after the program's own.
  bool Load(const std::string& p_text,
            std::initializer_list<std::pair<const char*, script::CompiledFunction>> p_compiled = {}) {
    wad::AssembledProgram program = wad::Assemble(p_text);
    if (!program.Ok()) {
      ADD_FAILURE() << "line " << program.error_line << ": " << program.error;
      return false;
    }
    // The blocks of an earlier program go before its bytes do.
    script::Script_Free();
    script::CodeTableFree();
    m_program = std::move(program);
    const wad::AssembledProgram& loaded = m_program;
    m_code.clear();
    m_sources.clear();
    m_line_tables.clear();
    std::vector<script::BytecodeEntry> entries;
    std::vector<Script> scripts;
    for (size_t i = 0; i < loaded.blocks.size(); ++i) {
      const wad::CodeDesc& block = loaded.blocks[i];
      m_code.push_back(block.bytecode);
      m_sources.push_back(block.source.value_or(""));
      m_line_tables.emplace_back();
      for (const auto& [offset, position] : block.lines) {
        m_line_tables.back().push_back(offset);
        m_line_tables.back().push_back(position);
      }
    }
    for (size_t i = 0; i < loaded.blocks.size(); ++i) {
      const wad::CodeDesc& block = loaded.blocks[i];
      script::BytecodeEntry entry;
      entry.code_index = int32_t(i);
      entry.name = block.name.c_str();
      entry.code = m_code[i].data();
      entry.size = int32_t(m_code[i].size());
      entry.start = int32_t(block.start);
      entry.locals = block.locals;
      entry.arguments = block.arguments;
      entry.flags = block.code_flags;
      entry.is_script = block.is_script;
      if (block.source) entry.source = m_sources[i].c_str();
      if (!block.lines.empty()) {
        entry.line_table = reinterpret_cast<const uint8_t*>(m_line_tables[i].data());
        entry.line_table_size = int32_t(m_line_tables[i].size() * sizeof(uint32_t));
      }
      entries.push_back(entry);
      // Every block is a script entry too, so that the link's call sites follow the code indices.
      scripts.push_back(Script{block.name.c_str(), int32_t(i), nullptr});
    }
    int32_t next = int32_t(loaded.blocks.size());
    for (const auto& [name, function] : p_compiled) scripts.push_back(Script{name, next++, function});
    script::SetBytecodeEntries(entries);
    std::vector<const char*> strings;
    for (const std::string& text : m_program.strings) strings.push_back(text.c_str());
    script::SetStringConstants(strings);
    if (!scripts.empty()) LoadScripts(scripts);
    // Names bind once every script has its number, in place: the entries point at these bytes.
    for (size_t i = 0; i < loaded.blocks.size(); ++i) Bind(loaded.blocks[i], m_code[i]);
    m_blocks.clear();
    for (size_t i = 0; i < loaded.blocks.size(); ++i) {
      int32_t table_index = script::CodeTableAdd(int32_t(i), 0);
      m_blocks.push_back(script::CodeTableGet(table_index));
    }
    return true;
  }

  // The code block of the program's block p_name.
  script::CCode* Block(const std::string& p_name) {
    for (script::CCode* code : m_blocks)
      if (code && p_name == code->m_name) return code;
    ADD_FAILURE() << "no block " << p_name;
    return nullptr;
  }

  // Runs a block with self and other (the global struct when null) and the arguments given.
  OwnedValue Run(const std::string& p_name, std::initializer_list<OwnedValue> p_args = {},
                 VVObjectBase* p_self = nullptr, VVObjectBase* p_other = nullptr) {
    std::vector<RValue> arguments;
    for (const OwnedValue& argument : p_args) arguments.push_back(*argument);
    RValue result;
    script::RValueInitUndefined(&result);
    script::Interpreter().ExecuteCode(Block(p_name), p_self ? p_self : m_global, p_other ? p_other : m_global,
                                      &result, nullptr, int32_t(arguments.size()), arguments.data());
    OwnedValue owned(result);
    script::RValueFree(&result);
    return owned;
  }

  // A struct kept for the test (KeptStruct), its field p_field holding p_value, as a value.
  RValue StructWith(const char* p_name, const char* p_field, double p_value) {
    VVObjectBase* kept = KeptStruct(p_name);
    kept->SetMemberReal(p_field, p_value);
    RValue value;
    script::RValueInitObject(&value, kept);
    return value;
  }

  // The message of the script exception a run throws ("<nothing thrown>" when none).
  std::string RunError(const std::string& p_name, std::initializer_list<OwnedValue> p_args = {}) {
    return script::testing_support::ThrownMessage([&] { (void)Run(p_name, p_args); });
  }

  // Runs the lines of p_body as a block of two arguments (args=2 locals=4).
  OwnedValue Eval(const std::string& p_body, std::initializer_list<OwnedValue> p_args = {}) {
    if (!Load(".code t args=2 locals=4\n" + p_body + "\n.end\n")) return OwnedValue();
    return Run("t", p_args);
  }
  // The message of the exception that running p_body throws.
  std::string EvalError(const std::string& p_body, std::initializer_list<OwnedValue> p_args = {}) {
    if (!Load(".code t args=2 locals=4\n" + p_body + "\n.end\n")) return "<does not assemble>";
    return RunError("t", p_args);
  }

  wad::AssembledProgram m_program;
  std::optional<VmSystem> m_vm;

 private:
  // The runtime's numbers in place of the assembler's in a block's bytes.
  static void Bind(const wad::CodeDesc& p_block, std::vector<uint8_t>& r_bytes) {
    std::vector<uint8_t>& bytes = r_bytes;
    for (const wad::CodeUse& use : p_block.uses) {
      uint32_t operand = 0;
      std::memcpy(&operand, &bytes[use.offset + 4], 4);
      if (use.kind == wad::CodeUseKind::Variable) {
        // `$#N$` keeps the slot id N as it is (an argument scope's packed scope and number).
        int32_t slot = use.name[0] == '#' ? std::stoi(use.name.substr(1))
                                          : script::FindBuiltinVariable(use.name.c_str());
        if (slot < 0) slot = script::VariableSlotFromName(use.name.c_str());
        operand = (operand & ~0x07FFFFFFu) | (uint32_t(slot) & 0x07FFFFFFu);
      } else if (use.kind == wad::CodeUseKind::Function) {
        int32_t index = -1;
        EXPECT_TRUE(script::FindFunctionIndexByName(use.name.c_str(), &index)) << use.name;
        uint32_t word = 0;
        std::memcpy(&word, &bytes[use.offset], 4);
        operand = uint32_t(index) | ((word & 0xFFFF) == 0xFFF5 ? 0x05000000u : 0);
      }
      std::memcpy(&bytes[use.offset + 4], &operand, 4);
    }
  }

  std::vector<std::vector<uint8_t>> m_code;
  std::vector<std::string> m_sources;
  std::vector<std::vector<uint32_t>> m_line_tables;
  std::vector<script::CCode*> m_blocks;
};

}  // namespace vm::testing_support
