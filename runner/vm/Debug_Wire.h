#pragma once
// The debugger link's wire forms (private to runner/vm): the reply being built, the request being
// read, and one script value's encoding.
//
// Replies are little-endian with no padding. A count known only later is written as 0 and patched
// (Placeholder, Patch). Requests are read through the bounds-checked view: a read past the end
// fails the whole request (the link then closes the connection), and a count a request carries is
// taken only when that many entries of their least size fit in what is left and it is within
// kMaxRequestEntries.
//
// Threads: the thread that polls the debug server.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runner/platform/Platform.h"
#include "runner/script/Script.h"

namespace vm {

// A request may name at most this many entries (instances, structs, watches, breakpoints, ...).
inline constexpr uint32_t kMaxRequestEntries = 4096;

class ReplyWriter {
 public:
  void U8(uint8_t p_value) { m_bytes.push_back(p_value); }
  void U16(uint16_t p_value) { Raw(&p_value, sizeof p_value); }
  void U32(uint32_t p_value) { Raw(&p_value, sizeof p_value); }
  void S32(int32_t p_value) { Raw(&p_value, sizeof p_value); }
  void U64(uint64_t p_value) { Raw(&p_value, sizeof p_value); }
  void F32(float p_value) { Raw(&p_value, sizeof p_value); }
  void F64(double p_value) { Raw(&p_value, sizeof p_value); }
  // A string: its length plus one, the text and its NUL; "<null>" for a missing text.
  void String(const char* p_text);
  void Raw(const void* p_bytes, size_t p_size);
  // A u32 0 to patch later; its position.
  [[nodiscard]] size_t Placeholder();
  void Patch(size_t p_position, uint32_t p_value);

  void Clear() { m_bytes.clear(); }
  [[nodiscard]] size_t Size() const { return m_bytes.size(); }
  [[nodiscard]] const std::vector<uint8_t>& Bytes() const { return m_bytes; }
  // For writers that append to a byte vector themselves (the profiler's section).
  [[nodiscard]] std::vector<uint8_t>& Buffer() { return m_bytes; }

 private:
  std::vector<uint8_t> m_bytes;
};

// A request's string (u32 count n, n bytes ending in a NUL): the text, or failed when n is 0,
// the bytes do not fit or the last one is not the NUL.
[[nodiscard]] std::string_view ReadDebugString(platform::ByteReader& r_request);
// A count of entries of at least p_entry_size bytes each: the count, or failed (and 0) when it
// passes kMaxRequestEntries or what remains.
[[nodiscard]] uint32_t ReadCount(platform::ByteReader& r_request, size_t p_entry_size);

// One value: its whole kind word, then by kind a real, a string, a 64-bit payload, an object's
// address and kind, an int32, or nothing.
void WriteValue(ReplyWriter& r_reply, const script::RValue& p_value);
// An instance as its id; anything else as 0xFFFFFFFF and its value as a struct (unset when none).
void WriteInstanceOrValue(ReplyWriter& r_reply, script::VVObjectBase* p_object);

}  // namespace vm
