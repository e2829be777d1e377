#include "runner/world/Event_Class.h"

#include "runner/platform/Platform.h"
#include "runner/script/Script.h"
#include "runner/script/Script_Host.h"
#include "runner/world/Event_Dispatch.h"

namespace world {

CEvent::~CEvent() {
  delete m_code;
}

bool CEvent::LoadFromData(platform::ByteReader& p_file, uint32_t p_offset) {
  uint32_t count = p_file.U32At(p_offset);
  if (p_file.Failed()) return false;
  if (count == 0) return true;
  uint32_t action = p_file.U32At(size_t(p_offset) + 4);
  if (action == 0) return !p_file.Failed();
  int32_t code_index = p_file.I32At(size_t(action) + 32);
  if (p_file.Failed()) return false;
  // The game carries code as compiled functions (its link record) or as bytecode.
  if (code_index != -1 && (script::LinkRecord() || script::HasBytecodeEntries()))
    m_code = new script::CCode(code_index, 0);
  return true;
}

void CEvent::Execute(script::VVObjectBase* p_self, script::VVObjectBase* p_other) {
  ArgumentRelativeCleared relative;
  if (!m_code) return;
  script::ScopedRValue result;
  script::ExecuteCodeReportingError(p_self, p_other, m_code, result.Get(), 0);
}

}  // namespace world
