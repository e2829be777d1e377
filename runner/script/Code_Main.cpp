#include "runner/script/Code_Main.h"

#include <cstdio>
#include <cstring>

#include "runner/script/Code_Bytecode.h"
#include "runner/script/Error_Report.h"
#include "runner/script/Memory_Manager.h"
#include "runner/script/Script_Interpreter.h"
#include "runner/script/Script_Main.h"
#include "runner/script/Script_Owner.h"
#include "runner/script/Script_State.h"
#include "runner/script/String_Record.h"

namespace script {

namespace {

detail::CodeTable& ScriptCode() {
  return ScriptSystem::State().code;
}

bool StartsWith(const char* p_text, const char* p_prefix) {
  return std::strncmp(p_text, p_prefix, std::strlen(p_prefix)) == 0;
}

}  // namespace

CompiledCodeLinkRecord* LinkRecord() {
  return ScriptCode().link;
}
void SetLinkRecord(CompiledCodeLinkRecord* p_record) {
  ScriptCode().link = p_record;
}

const CallSite* CallSiteAt(int32_t p_code_index) {
  const CompiledCodeLinkRecord* link = ScriptCode().link;
  if (!link || !link->call_sites || p_code_index < 0 || p_code_index >= link->code_count) return nullptr;
  return &link->call_sites[p_code_index];
}

CCode::CCode(int32_t p_code_index, int32_t p_code_kind) {
  RValueInitUnset(&m_value);
  m_kind = static_cast<uint8_t>(p_code_kind + 1);
  m_code_index = p_code_index & 0x7FFFFFFF;
  const CallSite* site = CallSiteAt(m_code_index);
  const bool compiled = site && (site->function || site->event_function);
  if (const BytecodeEntry* entry = compiled ? nullptr : BytecodeEntryAt(m_code_index)) {
    TakeBytecode(*entry, p_code_index < 0);
  } else if (site) {
    m_compiled = site;
    m_name = site->name ? site->name : "";
    m_is_script = StartsWith(m_name, "tsl_Script") || StartsWith(m_name, "tsl_GlobalScript");
  } else if (const CompiledCodeLinkRecord* link = LinkRecord(); link && p_code_index >= 0) {
    // Never read past the compiled code's table: the block refuses to run instead.
    m_outside_table = true;
    ReportRuntimeError("Code index %d is outside the compiled code table (%d entries)", m_code_index,
                       link->code_count);
  }
  if (p_code_index >= 0) {
    detail::CodeTable& table = ScriptCode();
    m_next = table.list_head;
    table.list_head = this;
    ++table.list_count;
  } else {
    m_unlisted = true;
  }
}

void CCode::TakeBytecode(const BytecodeEntry& p_entry, bool p_constructor) {
  m_bytecode = new VMBuffer(p_entry.code, p_entry.size, false);
  m_name = p_entry.name ? p_entry.name : "";
  m_display_text = m_name;
  m_locals = p_entry.locals;
  m_arguments = p_entry.arguments;
  m_code_flags = uint8_t(p_entry.flags | (p_constructor ? kCodeConstructor : 0));
  m_is_script = p_entry.is_script;
  m_start_offset = p_entry.start;
  m_line_table = p_entry.line_table;
  m_line_table_size = p_entry.line_table_size;
  m_source = p_entry.source;
}

CCode::~CCode() {
  if (!m_unlisted) {
    detail::CodeTable& table = ScriptCode();
    for (CCode** link = &table.list_head; *link; link = &(*link)->m_next)
      if (*link == this) {
        *link = m_next;
        --table.list_count;
        break;
      }
  }
  delete m_bytecode;
  m_bytecode = nullptr;
  RValueFree(&m_value);
}

int32_t CodeTableAdd(int32_t p_code_index, int32_t p_code_kind) {
  detail::CodeTable& table = ScriptCode();
  if (table.count == table.capacity) {
    const CompiledCodeLinkRecord* link = table.link;
    int32_t capacity =
        table.capacity ? (table.capacity * 3 + 1) / 2 : (link && link->code_count > 0 ? link->code_count : 8);
    auto* entries = static_cast<CCode**>(MemRealloc(table.entries, sizeof(CCode*) * size_t(capacity)));
    if (!entries) return -1;
    table.entries = entries;
    table.capacity = capacity;
  }
  table.entries[table.count] = p_code_index == -1 ? nullptr : new CCode(p_code_index, p_code_kind);
  return table.count++;
}

CCode* CodeTableGet(int32_t p_table_index) {
  const detail::CodeTable& table = ScriptCode();
  return p_table_index >= 0 && p_table_index < table.count ? table.entries[p_table_index] : nullptr;
}

int32_t CodeTableCount() {
  return ScriptCode().count;
}

void CodeTableFree() {
  detail::CodeTable& table = ScriptCode();
  for (int32_t i = 0; i < table.count; ++i) delete table.entries[i];
  MemFree(table.entries);
  table.entries = nullptr;
  table.count = table.capacity = 0;
  // The entries and strings point into the game data image, which goes after the code.
  table.bytecode.clear();
  table.strings.clear();
}

CCode* CodeListHead() {
  return ScriptCode().list_head;
}
int32_t CodeListCount() {
  return ScriptCode().list_count;
}

void SetCodeExecutionOff(bool p_off) {
  ScriptCode().execution_off = p_off;
}

bool ExecuteCode(VVObjectBase* p_self, VVObjectBase* p_other, CCode* p_code, RValue* r_result, int p_argc) {
  if (ScriptCode().execution_off) return true;
  ClearPendingError();
  if (p_code->m_kind == 3) {
    RValueAssign(r_result, &p_code->m_value);
    return true;
  }
  if (p_code->m_outside_table) {
    char text[128];
    std::snprintf(text, sizeof text, "Code index %d is outside the compiled code table",
                  p_code->m_code_index);
    SetCodeErrorText(text);
    return false;
  }
  const CallSite* site = p_code->m_compiled;
  if (!site) {
    if (p_code->m_bytecode && p_code->m_bytecode->m_size > 0) {
      const CurrentArguments& arguments = GetCurrentArguments();
      Interpreter().ExecuteCode(p_code, p_self, p_other, r_result, nullptr, arguments.count,
                                arguments.values);
    }
    return true;
  }
  if (p_code->m_is_script) {
    if (site->function) site->function(p_self, p_other, *r_result, 0, nullptr);
  } else if (site->event_function) {
    site->event_function(p_self, p_other);
  } else if (site->function) {
    site->function(p_self, p_other, *r_result, p_argc, nullptr);
  }
  return true;
}

CompiledEventFunction DirectEventFunction(const CCode* p_code) {
  if (!p_code || ScriptCode().execution_off || p_code->m_kind == 3 || p_code->m_outside_table ||
      p_code->m_is_script)
    return nullptr;
  const CallSite* site = p_code->m_compiled;
  return site ? site->event_function : nullptr;
}

bool ExecuteCodeReportingError(VVObjectBase* p_self, VVObjectBase* p_other, CCode* p_code, RValue* r_result,
                               int p_argc) {
  if (ExecuteCode(p_self, p_other, p_code, r_result, p_argc)) return true;
  ReportRuntimeError("%s", CodeErrorText());
  ClearPendingError();
  return false;
}

bool ExecuteCodeOrErrorText(VVObjectBase* p_self, VVObjectBase* p_other, CCode* p_code, RValue* r_result,
                            int p_argc) {
  if (ExecuteCode(p_self, p_other, p_code, r_result, p_argc)) return true;
  RValueSetStringCopy(r_result, "ERROR");
  return false;
}

}  // namespace script
