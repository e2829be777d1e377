#pragma once
// The typed byte stream script values serialise through (`ValueStream`: saved games, saved
// globals) and the growing in-memory buffer that implements it. The binary buffers scripts create
// (data::IBuffer, the data subsystem's) implement it too; this stream is not that interface.
//
// Typed reads and writes move a position through the bytes; a typed access first aligns the
// position to the buffer's alignment. Reading past the end gives 0 (or a null text) and leaves
// the position at the end. Data types are numbered as scripts see them.
//
// Threads: a buffer has no lock; one thread uses it at a time.

#include <cstddef>
#include <cstdint>

namespace script {

enum class BufferType : int32_t {
  U8 = 1,
  S8 = 2,
  U16 = 3,
  S16 = 4,
  U32 = 5,
  S32 = 6,
  F16 = 7,
  F32 = 8,
  F64 = 9,
  Bool = 10,
  String = 11,  // NUL-terminated
  U64 = 12,
  Text = 13,  // without terminator
};

class ValueStream {
 public:
  virtual ~ValueStream() = default;

  virtual void WriteU32(uint32_t p_value) = 0;
  virtual void WriteS32(int32_t p_value) = 0;
  virtual void WriteF64(double p_value) = 0;
  virtual void WriteU64(uint64_t p_value) = 0;
  // A null text is written as the one-character text whose byte is 0x04.
  virtual void WriteString(const char* p_text) = 0;

  virtual uint32_t ReadU32() = 0;
  virtual int32_t ReadS32() = 0;
  virtual double ReadF64() = 0;
  virtual uint64_t ReadU64() = 0;
  // A copy of the NUL-terminated text at the position (memory manager), or null when nothing
  // could be read. The caller frees it.
  virtual char* ReadString() = 0;

  virtual size_t Tell() const = 0;
  virtual void Seek(size_t p_position) = 0;
  // True when nothing is left to read.
  virtual bool AtEnd() const = 0;
  // True once a read asked for more than was left (sticky until the next Seek).
  virtual bool Overran() const = 0;
};

// A buffer that grows as it is written (alignment 1).
class GrowBuffer final : public ValueStream {
 public:
  GrowBuffer() = default;
  ~GrowBuffer() override;
  GrowBuffer(const GrowBuffer&) = delete;
  GrowBuffer& operator=(const GrowBuffer&) = delete;

  void WriteU32(uint32_t p_value) override { WriteBytes(&p_value, sizeof p_value); }
  void WriteS32(int32_t p_value) override { WriteBytes(&p_value, sizeof p_value); }
  void WriteF64(double p_value) override { WriteBytes(&p_value, sizeof p_value); }
  void WriteU64(uint64_t p_value) override { WriteBytes(&p_value, sizeof p_value); }
  void WriteString(const char* p_text) override;

  uint32_t ReadU32() override { return ReadScalar<uint32_t>(); }
  int32_t ReadS32() override { return ReadScalar<int32_t>(); }
  double ReadF64() override { return ReadScalar<double>(); }
  uint64_t ReadU64() override { return ReadScalar<uint64_t>(); }
  char* ReadString() override;

  size_t Tell() const override { return m_position; }
  bool AtEnd() const override { return m_position >= m_used; }
  void Seek(size_t p_position) override {
    m_position = p_position < m_used ? p_position : m_used;
    m_overran = false;
  }
  bool Overran() const override { return m_overran; }
  // Writes raw bytes at the position.
  void Append(const void* p_bytes, size_t p_count) { WriteBytes(p_bytes, p_count); }
  size_t Size() const { return m_used; }
  const unsigned char* Data() const { return m_data; }

 private:
  void WriteBytes(const void* p_bytes, size_t p_count);
  bool ReadBytes(void* p_out, size_t p_count);
  template <typename T>
  T ReadScalar() {
    T value{};
    ReadBytes(&value, sizeof value);
    return value;
  }

  unsigned char* m_data = nullptr;
  size_t m_used = 0;
  size_t m_capacity = 0;
  size_t m_position = 0;
  bool m_overran = false;
};

}  // namespace script
