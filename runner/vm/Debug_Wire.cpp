/*
 * Builds debugger replies as one growing byte vector and takes strings and counts out of requests.
 * The multi-byte writers all go through ReplyWriter::Raw, so fields land in call order and in the
 * host's byte order. The two readers report trouble by failing the shared request reader, so a
 * caller tests that reader, not the empty or zero result. WriteInstanceOrValue falls back on
 * WriteValue, whose leading kind word tells the receiver which payload follows.
 */
#include "runner/vm/Debug_Wire.h"

#include <cstring>

namespace vm {

namespace {

constexpr const char kNullText[] = "<null>";
constexpr uint32_t kNotAnInstance = 0xFFFFFFFFu;

}  // namespace

void ReplyWriter::Raw(const void* p_bytes, size_t p_size) {
  const auto* bytes = static_cast<const uint8_t*>(p_bytes);
  m_bytes.insert(m_bytes.end(), bytes, bytes + p_size);
}

// A null text goes out as count 7 and "<null>" with its NUL; an empty text has count 1.
void ReplyWriter::String(const char* p_text) {
  const char* text = p_text ? p_text : kNullText;
  const size_t length = std::strlen(text);
  U32(uint32_t(length + 1));
  Raw(text, length + 1);
}

size_t ReplyWriter::Placeholder() {
  const size_t at = m_bytes.size();
  U32(0);
  return at;
}

// p_position must come from Placeholder since the last Clear; memcpy copes with an unaligned
// offset.
void ReplyWriter::Patch(size_t p_position, uint32_t p_value) {
  std::memcpy(m_bytes.data() + p_position, &p_value, sizeof p_value);
}

std::string_view ReadDebugString(platform::ByteReader& r_request) {
  const uint32_t count = r_request.U32();
  if (r_request.Failed() || count == 0 || !r_request.Fits(count, 1)) {
    r_request.Fail();
    return {};
  }
  const size_t at = r_request.Position();
  const uint8_t* bytes = r_request.BytesAt(at, count);
  // The final NUL is checked before strlen below, which keeps that scan inside the string's own
  // bytes.
  if (!bytes || bytes[count - 1] != 0 || !r_request.Skip(count)) {
    r_request.Fail();
    return {};
  }
  // The view borrows the request's bytes. An inner NUL ends it early, although all count bytes are
  // consumed.
  return std::string_view(reinterpret_cast<const char*>(bytes),
                          std::strlen(reinterpret_cast<const char*>(bytes)));
}

uint32_t ReadCount(platform::ByteReader& r_request, size_t p_entry_size) {
  const uint32_t count = r_request.U32();
  if (r_request.Failed() || count > kMaxRequestEntries || !r_request.Fits(count, p_entry_size)) {
    r_request.Fail();
    return 0;
  }
  return count;
}

void WriteValue(ReplyWriter& r_reply, const script::RValue& p_value) {
  using script::ValueKind;
  r_reply.U32(p_value.kind);
  switch (script::KindOf(p_value)) {
    case ValueKind::Real:
    case ValueKind::Bool:
      r_reply.F64(p_value.val);
      break;
    case ValueKind::String:
      r_reply.String(p_value.pString ? script::StringText(p_value) : nullptr);
      break;
    case ValueKind::Array:
    case ValueKind::Ptr:
    case ValueKind::Int64:
    case ValueKind::Ref:
      r_reply.U64(p_value.v64);
      break;
    case ValueKind::Object:
      r_reply.U64(uint64_t(uintptr_t(p_value.pObj)));
      // A null object still writes a kind, 0, so the payload stays 12 bytes.
      r_reply.S32(p_value.pObj ? int32_t(p_value.pObj->m_kind) : 0);
      break;
    case ValueKind::Int32:
      r_reply.S32(p_value.v32);
      break;
    default:
      break;
  }
}

void WriteInstanceOrValue(ReplyWriter& r_reply, script::VVObjectBase* p_object) {
  if (p_object && p_object->m_kind == script::ObjectKind::Instance) {
    r_reply.U32(uint32_t(script::InstanceDirectory().InstanceId(p_object)));
    return;
  }
  r_reply.U32(kNotAnInstance);
  script::RValue value{};
  if (p_object) {
    value.pObj = p_object;
    value.kind = uint32_t(script::ValueKind::Object);
  } else {
    value.kind = uint32_t(script::ValueKind::Unset);
  }
  WriteValue(r_reply, value);
}

}  // namespace vm
