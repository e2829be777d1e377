// The binary form of values (saved games and the saved global variables).
#include "runner/script/Array_Record.h"
#include "runner/script/Buffer_Grow.h"
#include "runner/script/GC_Collector.h"
#include "runner/script/Memory_Manager.h"
#include "runner/script/Object_Kinds.h"
#include "runner/script/String_Record.h"

namespace script {

namespace {
// Arrays nest in arrays; a saved form deeper than this is refused rather than recursed into.
constexpr int kMaxNesting = 256;

void ReadValue(RValue* p_value, ValueStream* p_buffer, int p_depth);

void WriteValue(const RValue* p_value, ValueStream* p_buffer, int p_depth) {
  p_buffer->WriteU32(p_value->kind);
  switch (KindOf(*p_value)) {
    case ValueKind::Real:
    case ValueKind::Bool:
      p_buffer->WriteF64(p_value->val);
      break;
    case ValueKind::String:
      p_buffer->WriteString(p_value->pString ? p_value->pString->m_text : nullptr);
      break;
    case ValueKind::Array: {
      int32_t length = p_depth < kMaxNesting ? ArrayLength(*p_value) : 0;
      p_buffer->WriteS32(length);
      for (int32_t i = 0; i < length; ++i) WriteValue(&p_value->pArray->m_elements[i], p_buffer, p_depth + 1);
      break;
    }
    case ValueKind::Ptr:
    case ValueKind::Int64:
    case ValueKind::Ref:
      p_buffer->WriteU64(uint64_t(p_value->v64));
      break;
    case ValueKind::Int32:
      p_buffer->WriteS32(p_value->v32);
      break;
    default:
      break;
  }
}

void ReadArray(RValue* p_value, ValueStream* p_buffer, int p_depth) {
  int32_t length = p_buffer->ReadS32();
  if (length < 0 || p_depth >= kMaxNesting) length = 0;
  RValueInitNewArray(p_value, 0);
  ArrayRecord* record = p_value->pArray;
  GcContextScope context(record->m_holder);
  for (int32_t i = 0; i < length; ++i) {
    // Every element takes bytes: a count larger than what the buffer holds stops at its end, or
    // at a read that ran past it (a read of fewer bytes than it needs leaves the position short
    // of the end).
    if (p_buffer->AtEnd() || p_buffer->Overran()) break;
    RValue element;
    ReadValue(&element, p_buffer, p_depth + 1);
    RValue* slot = ArrayGetElementForWrite(p_value, i);
    if (slot) RValueAssign(slot, &element);
    RValueFree(&element);
  }
}

void ReadValue(RValue* p_value, ValueStream* p_buffer, int p_depth) {
  auto kind = static_cast<uint32_t>(p_buffer->ReadS32());
  p_value->v64 = 0;
  p_value->flags = 0;
  p_value->kind = kind;
  switch (KindOf(*p_value)) {
    case ValueKind::Real:
    case ValueKind::Bool:
      p_value->val = p_buffer->ReadF64();
      break;
    case ValueKind::String: {
      char* text = p_buffer->ReadString();
      RValueInitStringCopy(p_value, text ? text : "");
      MemFree(text);
      break;
    }
    case ValueKind::Array:
      ReadArray(p_value, p_buffer, p_depth);
      break;
    case ValueKind::Ptr:
    case ValueKind::Int64:
    case ValueKind::Ref:
      p_value->v64 = int64_t(p_buffer->ReadU64());
      break;
    case ValueKind::Int32:
      p_value->v32 = p_buffer->ReadS32();
      break;
    default:
      break;
  }
}

}  // namespace

void RValueWriteToBuffer(const RValue* p_value, ValueStream* p_buffer) {
  WriteValue(p_value, p_buffer, 0);
}
void RValueReadFromBuffer(RValue* p_value, ValueStream* p_buffer) {
  ReadValue(p_value, p_buffer, 0);
}

}  // namespace script
