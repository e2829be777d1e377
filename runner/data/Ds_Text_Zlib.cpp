// Inflating a zlib block out of a memory stream (sprite data and other packed blocks).
#include <zlib.h>

#include <memory>

#include "runner/data/Ds_Text.h"
#include "runner/platform/Platform.h"
#include "runner/script/Script.h"

namespace data {

namespace {

constexpr int64_t kChunk = 16384;

voidpf ZAlloc(voidpf, uInt p_items, uInt p_size) {
  return script::MemAlloc(uint64_t(p_items) * p_size, false);
}
void ZFree(voidpf, voidpf p_block) {
  script::MemFree(p_block);
}

// Ends the inflate state on every exit.
class InflateScope {
 public:
  explicit InflateScope(z_stream* p_stream) : m_stream(p_stream) {}
  ~InflateScope() { inflateEnd(m_stream); }
  InflateScope(const InflateScope&) = delete;
  InflateScope& operator=(const InflateScope&) = delete;

 private:
  z_stream* m_stream;
};

}  // namespace

CMemoryStream* ZDecompressStream(CMemoryStream* p_input) {
  int32_t length = p_input->Remaining() >= 4 ? p_input->ReadInt32() : 0;
  const uint8_t* block;
  int64_t block_size;
  if (length != 0) {
    // The block lies in the input, never past its end.
    block = p_input->Data() + p_input->Position();
    block_size = std::min<int64_t>(uint32_t(length), p_input->Remaining());
    p_input->Seek(block_size, 1);
  } else {
    block = p_input->Data();
    block_size = p_input->Capacity();
    p_input->Seek(0, 2);
  }
  platform::DebugConsole().Output("ZDecompressStream %d\n", length);

  z_stream zs{};
  zs.zalloc = ZAlloc;
  zs.zfree = ZFree;
  if (inflateInit(&zs) != Z_OK) return nullptr;
  InflateScope scope(&zs);
  auto output = std::make_unique<CMemoryStream>();
  int64_t consumed = 0;
  uint8_t chunk[kChunk];
  int status = Z_OK;
  while (status != Z_STREAM_END) {
    if (zs.avail_in == 0) {
      if (consumed >= block_size) return nullptr;  // the input ran out before the stream's end
      int64_t take = std::min(kChunk, block_size - consumed);
      zs.next_in = const_cast<Bytef*>(block + consumed);
      zs.avail_in = uInt(take);
      consumed += take;
    }
    zs.next_out = chunk;
    zs.avail_out = uInt(kChunk);
    status = inflate(&zs, Z_NO_FLUSH);
    if (status == Z_NEED_DICT || status == Z_DATA_ERROR || status == Z_MEM_ERROR || status == Z_STREAM_ERROR)
      return nullptr;
    const int64_t produced = kChunk - int64_t(zs.avail_out);
    if (output->WriteBytes(chunk, produced) != produced) return nullptr;  // no room: a memory error
  }
  platform::DebugConsole().Output("Done ZDecompressStream\n");
  output->SetPosition(0);
  return output.release();
}

}  // namespace data
