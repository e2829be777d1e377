// Buffers: the methods that act on a region as a whole (copies, fill, base64, hashes,
// compression, surfaces). None aligns; none moves the position but the surface read-backs.
#include <zlib.h>

#include <climits>
#include <cstring>

#include "runner/data/Base64.h"
#include "runner/data/Buffer_Object.h"
#include "runner/data/Data.h"
#include "runner/data/Data_State.h"
#include "runner/data/Hash_Digest.h"
#include "runner/platform/Platform.h"
#include "runner/script/Script.h"

namespace data {

namespace {

// Carries out whole-region work on buffers: clip or wrap the asked range, then copy, fill, encode,
// hash, compress or transfer it. Offsets are widened to 64 bits before they are added, so sums
// near the int32 limit do not overflow. Copies share one piece loop that splits at the end of a
// wrapping block, and base64 decoding ends in the same copy routine. Saving-style methods work on
// the used bytes, while hashes, fills and surface uploads go by the full size. Temporary blocks
// from the script allocator are freed before return, except those handed to the caller as the
// result.
int64_t Mod(int64_t p_value, int64_t p_modulus) {
  return ((p_value % p_modulus) + p_modulus) % p_modulus;
}
int64_t Min(int64_t p_a, int64_t p_b) {
  return p_a < p_b ? p_a : p_b;
}
int64_t Max(int64_t p_a, int64_t p_b) {
  return p_a > p_b ? p_a : p_b;
}

// The source side of a copy: offset brought into range and the count clipped (without wrap).
void PrepareSource(int32_t p_source_length, bool p_source_wrap, int64_t* r_offset, int64_t* r_count) {
  // For a source of 10 bytes, offset -3 becomes 7 when wrapping and 0 when not. Offset 12 without
  // wrap becomes 9, which leaves one byte to copy. The length must be above zero, which both
  // callers check first.
  if (p_source_wrap) {
    *r_offset = Mod(*r_offset, p_source_length);
  } else {
    *r_offset = Min(Max(*r_offset, 0), p_source_length - 1);
    *r_count = Min(*r_count, p_source_length - *r_offset);
  }
}

// Moves p_count bytes in pieces, continuing each wrapping side at its start. p_after_piece
// (destination end of the piece) runs after each piece. The destination offset after the last.
template <typename AfterPiece>
int64_t CopyPieces(unsigned char* p_destination, int64_t p_destination_length, int64_t p_destination_offset,
                   bool p_destination_wrap, const unsigned char* p_source, int64_t p_source_length,
                   int64_t p_source_offset, bool p_source_wrap, int64_t p_count, AfterPiece&& p_after_piece) {
  // Five bytes to offset 8 of a wrapping 10-byte destination go as two pieces, 2 bytes at 8 and 3
  // at 0, and the result is 3. A side that does not wrap must already have been clipped by the
  // caller, as the loop does not check it.
  while (p_count > 0) {
    int64_t piece = p_count;
    if (p_destination_wrap) piece = Min(piece, p_destination_length - p_destination_offset);
    if (p_source_wrap) piece = Min(piece, p_source_length - p_source_offset);
    // memmove keeps a piece correct when source and destination overlap.
    std::memmove(p_destination + p_destination_offset, p_source + p_source_offset, size_t(piece));
    p_count -= piece;
    p_destination_offset += piece;
    p_source_offset += piece;
    // Runs before the offset returns to 0, so the callback sees the true end of the piece and the
    // used size can reach the full size.
    p_after_piece(p_destination_offset);
    // Reset only while bytes remain: a copy that ends exactly at the end of a 10-byte block
    // returns 10, not 0. The source offset is not returned and needs no such condition.
    if (p_count > 0 && p_destination_wrap && p_destination_offset == p_destination_length)
      p_destination_offset = 0;
    if (p_source_wrap && p_source_offset == p_source_length) p_source_offset = 0;
  }
  return p_destination_offset;
}

// The used region: [start, start + length) within the used bytes. The length never runs past
// the used size, whatever size is asked for.
struct Region {
  int64_t start = 0;
  int64_t length = 0;
};
// With 10 used bytes, offset 8 and size 5 give start 8 and length 2; offset 20 gives the last byte
// alone. A negative size means up to the used end, and an empty buffer gives length 0.
Region UsedRegion(int32_t p_used, int32_t p_offset, int32_t p_size) {
  if (p_used <= 0) return {};
  int64_t start = Min(Max(p_offset, 0), p_used - 1);
  int64_t length = p_size < 0 ? p_used - start : Min(p_size, p_used - start);
  return {start, length};
}

// Callers pass a stack array or a block they free right afterwards, so the value must get its own
// copy of the text.
void SetOwnedString(RValue* r_out, const char* p_text) {
  script::RValueFree(r_out);
  script::RValueInitStringCopy(r_out, p_text);
}

}  // namespace

BufferGraphicsSlot& BufferGraphicsService() {
  return DataSystem::State().services.graphics;
}

// --- Copies ----------------------------------------------------------------------------------------

int32_t CopyMemoryIntoBuffer(IBuffer* p_destination, const unsigned char* p_source, int32_t p_source_length,
                             int32_t p_source_offset, int32_t p_source_size, int32_t p_destination_offset,
                             bool p_grow, bool p_destination_wrap, bool p_source_wrap) {
  if (!p_destination || !p_source || p_source_length <= 0) return -1;
  int64_t count = p_source_size < 0 ? p_source_length : p_source_size;
  int64_t source_offset = p_source_offset;
  PrepareSource(p_source_length, p_source_wrap, &source_offset, &count);
  int64_t offset = p_destination_offset;
  bool wrap = false;
  // Both the flag and the kind must allow growth. CopyTo and Base64DecodeInto also set the flag
  // for a buffer of size 0, but any kind other than grow still ends at the size check below.
  if (p_grow && p_destination->Kind() == BufferKind::Grow) {
    offset = Max(offset, 0);
    if (offset + count > p_destination->Size()) {
      // Checked before the cast to int32, and it leaves headroom below INT32_MAX for the largest
      // alignment.
      if (offset + count > INT32_MAX - kBufferMaxAlignment) return -1;
      p_destination->Resize(int32_t(offset + count));
      // The size is read again because the resize may not have succeeded; copying on would then
      // write past the block.
      if (offset + count > p_destination->Size()) return -1;
    }
  } else {
    int64_t size = p_destination->Size();
    if (size <= 0) return -1;
    if (p_destination_wrap) {
      // The count is not clipped here: 25 bytes into a wrapping buffer of 10 go round more than
      // twice, and later bytes replace earlier ones.
      offset = Mod(offset, size);
      wrap = true;
    } else {
      offset = Max(offset, 0);
      if (offset >= size) return -1;
      count = Min(count, size - offset);
    }
  }
  // Data() is fetched only now because the resize may have moved the block.
  return int32_t(CopyPieces(p_destination->Data(), p_destination->Size(), offset, wrap, p_source,
                            p_source_length, source_offset, p_source_wrap, count,
                            [&](int64_t p_end) { p_destination->UpdateUsedSize(p_end); }));
}

int32_t CopyMemoryRegion(unsigned char* p_destination, int32_t p_destination_length,
                         const unsigned char* p_source, int32_t p_source_length, int32_t p_source_offset,
                         int32_t p_source_size, int32_t p_destination_offset, bool p_destination_wrap,
                         bool p_source_wrap) {
  if (!p_destination || !p_source || p_source_length <= 0 || p_destination_length <= 0) return -1;
  int64_t count = p_source_size < 0 ? p_source_length : p_source_size;
  int64_t source_offset = p_source_offset;
  PrepareSource(p_source_length, p_source_wrap, &source_offset, &count);
  int64_t offset = p_destination_offset;
  if (p_destination_wrap) {
    offset = Mod(offset, p_destination_length);
  } else {
    // Unlike CopyMemoryIntoBuffer, a negative offset is refused here instead of being raised to 0.
    if (offset < 0 || offset >= p_destination_length) return -1;
    count = Min(count, p_destination_length - offset);
  }
  return int32_t(CopyPieces(p_destination, p_destination_length, offset, p_destination_wrap, p_source,
                            p_source_length, source_offset, p_source_wrap, count, [](int64_t) {}));
}

void IBuffer::CopyTo(int32_t p_offset, int32_t p_size, IBuffer* p_destination, int32_t p_destination_offset,
                     bool p_only_if_used) {
  if (!p_destination) return;
  if (p_only_if_used) {
    // Decides only whether to copy at all. With 10 used bytes, offset 10 and size 4 leave nothing
    // and return; offset 8 and size 4 go on, and all 4 bytes are copied if the size allows.
    int32_t from = p_offset < m_used_size ? p_offset : m_used_size;
    if (Min(p_size, int64_t{m_used_size} - from) == 0) return;
  }
  bool grow = p_destination->Kind() == BufferKind::Grow || p_destination->Size() == 0;
  if (p_destination == this && m_size > 0) {
    // Growing the destination would move the source block: copy from a snapshot.
    auto* snapshot = static_cast<unsigned char*>(script::MemAlloc(uint64_t(m_size), false));
    if (!snapshot) return;
    // The whole block is copied, not just the range, because a wrapping source may continue at its
    // start.
    std::memcpy(snapshot, m_data, size_t(m_size));
    CopyMemoryIntoBuffer(this, snapshot, m_size, p_offset, p_size, p_destination_offset, grow,
                         m_kind == BufferKind::Wrap, m_kind == BufferKind::Wrap);
    script::MemFree(snapshot);
    return;
  }
  CopyMemoryIntoBuffer(p_destination, m_data, m_size, p_offset, p_size, p_destination_offset, grow,
                       p_destination->Kind() == BufferKind::Wrap, m_kind == BufferKind::Wrap);
}

// --- Fill ----------------------------------------------------------------------------------------

void IBuffer::Fill(int32_t p_offset, int32_t p_size, int32_t p_type, const RValue& p_value, int32_t p_stride,
                   bool p_zero_gaps) {
  if (m_size <= 0 || p_type < 1 || p_type > 13) return;
  // The value's bytes through a scratch buffer over the typed encoder, with the fill's rules:
  // 16- and 32-bit types take the int32 conversion.
  unsigned char fixed[8] = {};
  const unsigned char* value = fixed;
  int64_t n = BufferTypeSize(p_type);
  RValue converted;
  script::RValueInitUndefined(&converted);
  if (p_type == 3 || p_type == 5) {
    // The memcpy below keeps the first n bytes in memory, which on a little-endian machine are the
    // low ones: with n = 2, 65537 is stored as 1.
    uint32_t bits = uint32_t(script::ArgumentToInt32(&p_value, 0));
    std::memcpy(fixed, &bits, size_t(n));
  } else if (n > 0) {
    // The encoder is exactly n bytes long and unaligned, so the poke at 0 fills it and the fill
    // value gets the same encoding as a normal typed write.
    Buffer_Standard encoder(int32_t(n), BufferKind::Fixed, 1);
    encoder.Poke(0, p_type, p_value);
    std::memcpy(fixed, encoder.Data(), size_t(n));
  } else {
    const char* text = script::ArgumentToString(&p_value, 0);
    if (!text) return;
    script::RValueInitStringCopy(&converted, text);  // the scratch text may not outlive a call
    value = reinterpret_cast<const unsigned char*>(converted.pString->Text());
    // Type 11 includes the closing zero in each repetition, so "ab" takes 3 bytes; the other text
    // type takes 2.
    n = int64_t(std::strlen(converted.pString->Text())) + (p_type == 11 ? 1 : 0);
  }
  int64_t size = p_size < 0 ? m_size : p_size;
  int64_t offset = p_offset;
  if (m_kind == BufferKind::Wrap) {
    offset = Mod(offset, m_size);
  } else {
    if (offset < 0 || offset >= m_size) return script::RValueFree(&converted);
    size = Min(size, m_size - offset);
  }
  // A value longer than the stride is cut to it, so that one repetition cannot run into the next
  // slot.
  if (p_stride > 0) n = Min(n, p_stride);
  // An empty text has n = 0. The loop below would then make no progress and not end, so it must
  // leave here.
  if (n <= 0) return script::RValueFree(&converted);
  // In a wrap buffer `offset` and `end` may pass the size. They keep counting upwards, so
  // alignment and stride continue across the wrap, and only `p` is brought back into the block.
  int64_t end = offset + size;
  int64_t filled = 0;
  int64_t slot_start = offset;
  // Value steps and gap steps take turns. A stride starts with a value; without one, an unaligned
  // offset starts with a gap up to the next aligned position.
  bool value_step = p_stride > 0 ? n <= size : (offset % m_alignment == 0 && n <= size);
  // A rest shorter than the value is left alone: size 7 with a 4-byte value and alignment 1 writes
  // one value and leaves 3 bytes. With alignment 4, a 2-byte value and size 8 from offset 0,
  // values go to 0 and 4 and gaps cover 2..3 and 6..7.
  while (size - filled >= n) {
    int64_t p = offset % m_size;
    if (value_step) {
      if (p + n > m_size) {
        // The value crosses the end: at 8 in a block of 10, 4 bytes go to 8, 9, 0 and 1. The last
        // byte is then written, so the whole block counts as used.
        CopyPieces(m_data, m_size, p, true, value, n, 0, false, n, [&](int64_t) { m_used_size = m_size; });
      } else {
        std::memcpy(m_data + p, value, size_t(n));
        UpdateUsedSize(p + n);
      }
      filled += n;
      offset += n;
      value_step = false;
      continue;
    }
    // A stride counts from the start of the slot, not from the end of the value: stride 5 with a
    // 2-byte value at 3 gives a gap from 5 to 8.
    int64_t gap_end =
        p_stride > 0 ? slot_start + p_stride : (offset + m_alignment - 1) / m_alignment * m_alignment;
    // Keeps the last gap inside the asked region, so zeroing does not reach bytes beyond it.
    gap_end = Min(gap_end, end);
    slot_start = gap_end;
    int64_t gap = gap_end - offset;
    if (p_zero_gaps) {
      for (int64_t left = gap, at = p; left > 0;) {
        // A gap may also cross the end of a wrap buffer, so it is cleared in pieces.
        int64_t piece = Min(left, m_size - at);
        std::memset(m_data + at, 0, size_t(piece));
        UpdateUsedSize(at + piece);
        left -= piece;
        at = 0;
      }
    } else {
      // Skipped bytes keep their contents but still count as used.
      UpdateUsedSize(p + gap);
    }
    filled += gap;
    offset = gap_end;
    value_step = n + filled <= size;
  }
  script::RValueFree(&converted);
}

// --- Base64 ------------------------------------------------------------------------------------

void IBuffer::Base64EncodeRegion(RValue* r_out, int32_t p_offset, int32_t p_size) {
  if (!r_out) return;
  Region region = UsedRegion(m_used_size, p_offset, p_size);
  // Ten bytes give 40 / 3 + 4 = 17: 16 base64 characters and the closing zero.
  size_t capacity = size_t(4 * region.length / 3 + 4);
  auto* text = static_cast<char*>(script::MemAlloc(capacity, true));
  if (!text) return;
  // When encoding fails, r_out keeps its former value.
  if (data::Base64Encode(m_data + region.start, size_t(region.length), text, capacity))
    SetOwnedString(r_out, text);
  script::MemFree(text);
}

bool IBuffer::Base64DecodeInto(const char* p_text, int32_t p_offset, int32_t p_size) {
  if (!p_text) return false;
  size_t length = data::Base64DecodedLength(p_text);
  // Text that decodes to no bytes is reported as failure. The upper bound keeps the length within
  // int32 for the copy.
  if (length == 0 || length > size_t(INT32_MAX - kBufferMaxAlignment)) return false;
  auto* bytes = static_cast<unsigned char*>(script::MemAlloc(length, true));
  if (!bytes) return false;
  (void)data::Base64Decode(p_text, length, bytes, false);
  bool grow = m_kind == BufferKind::Grow || m_size == 0;
  CopyMemoryIntoBuffer(this, bytes, int32_t(length), 0, p_size, p_offset, grow, m_kind == BufferKind::Wrap,
                       false);
  script::MemFree(bytes);
  // True means the text was decoded; the result of the copy, which may clip or place nothing, is
  // not part of it.
  return true;
}

// --- Hashes over the whole-buffer region ----------------------------------------------------------

namespace {

// Feeds the region's bytes to p_feed, continuing at the start of a wrap buffer.
template <typename Feed>
void ForEachHashPiece(const unsigned char* p_data, int32_t p_size, bool p_wrap, int32_t p_offset,
                      int32_t p_length, Feed&& p_feed) {
  // An empty buffer feeds nothing, so the caller's digest stays that of no input.
  if (p_size <= 0) return;
  int64_t length = p_length < 0 ? p_size : p_length;
  int64_t start;
  // With 10 bytes, offset 8 and length 5, a wrap buffer feeds 8..9 and then 0..2, while other
  // kinds feed 8..9 only. A wrapping length above the size feeds bytes more than once.
  if (p_wrap) {
    start = Mod(p_offset, p_size);
  } else {
    start = Min(Max(p_offset, 0), p_size - 1);
    length = Min(length, p_size - start);
  }
  while (length > 0) {
    int64_t piece = Min(length, p_size - start);
    p_feed(p_data + start, size_t(piece));
    length -= piece;
    start = 0;
  }
}

}  // namespace

void IBuffer::Md5Region(RValue* r_out, int32_t p_offset, int32_t p_size) {
  // An empty buffer leaves r_out untouched here, whereas the SHA-1 and CRC methods still store a
  // result for it.
  if (!r_out || m_size == 0) return;
  Md5Context context;
  ForEachHashPiece(m_data, m_size, m_kind == BufferKind::Wrap, p_offset, p_size,
                   [&](const unsigned char* p_bytes, size_t p_length) { context.Update(p_bytes, p_length); });
  context.Final();
  char text[33];
  FormatMd5(context, text);
  SetOwnedString(r_out, text);
}

void IBuffer::Sha1Region(RValue* r_out, int32_t p_offset, int32_t p_size) {
  if (!r_out) return;
  Sha1Context context;
  ForEachHashPiece(m_data, m_size, m_kind == BufferKind::Wrap, p_offset, p_size,
                   [&](const unsigned char* p_bytes, size_t p_length) { context.Update(p_bytes, p_length); });
  (void)context.Finish();  // the state words are formatted whatever the result
  char text[41];
  FormatSha1(context, text);
  SetOwnedString(r_out, text);
}

void IBuffer::Crc32Region(RValue* r_out, int32_t p_offset, int32_t p_size) {
  if (!r_out) return;
  // With nothing fed, this start value is itself the result, 4294967295. A double holds every
  // 32-bit value exactly.
  uint32_t crc = 0xFFFFFFFFu;
  ForEachHashPiece(
      m_data, m_size, m_kind == BufferKind::Wrap, p_offset, p_size,
      [&](const unsigned char* p_bytes, size_t p_length) { crc = Crc32Update(crc, p_bytes, p_length); });
  script::RValueFree(r_out);
  script::RValueInitReal(r_out, double(crc));
}

// --- Compression ----------------------------------------------------------------------------------

unsigned char* IBuffer::CompressRegion(int32_t p_offset, int32_t p_size, int32_t* out_length) {
  Region region = UsedRegion(m_used_size, p_offset, p_size);
  if (region.length <= 0) return nullptr;
  // compressBound gives the worst case, so one compress2 call has enough room even for data that
  // does not shrink. That call then replaces `capacity` with the real length.
  uLongf capacity = compressBound(uLong(region.length));
  auto* block = static_cast<unsigned char*>(script::MemAlloc(capacity, false));
  if (!block) return nullptr;
  if (compress2(block, &capacity, m_data + region.start, uLong(region.length), Z_DEFAULT_COMPRESSION) !=
      Z_OK) {
    script::MemFree(block);
    return nullptr;
  }
  auto* shrunk = static_cast<unsigned char*>(script::MemRealloc(block, capacity));
  // A failed shrink is no error: the larger block is returned with the same length. The caller
  // frees it.
  if (shrunk) block = shrunk;
  if (out_length) *out_length = int32_t(capacity);
  return block;
}

// The output block starts at twice the input (8192 bytes at least) and doubles each time it
// fills, up to p_limit, so a stream at deflate's largest ratio costs a few dozen reallocations,
// not one for every few kilobytes of output.
unsigned char* IBuffer::Decompress(int32_t* out_length, int64_t p_limit) {
  if (!m_data || m_used_size <= 0) return nullptr;
  z_stream stream{};
  int status = inflateInit(&stream);
  if (status != Z_OK) {
    platform::ReleaseConsole().OutputError("inflateInit failed with error:%d\n", status);
    return nullptr;
  }
  // 3000 used bytes start with 8192, 10000 with 20000. A smaller p_limit caps both.
  int64_t capacity = Min(Max(int64_t{m_used_size} * 2, 8192), p_limit);
  auto* block = static_cast<unsigned char*>(script::MemAlloc(uint64_t(capacity), false));
  stream.next_in = m_data;
  stream.avail_in = uInt(m_used_size);
  while (block) {
    // Set again on every pass because the reallocation may have moved the block; total_out is the
    // number of bytes already written.
    stream.next_out = block + stream.total_out;
    stream.avail_out = uInt(capacity - int64_t(stream.total_out));
    status = inflate(&stream, Z_NO_FLUSH);
    if (status == Z_STREAM_END) break;
    const bool full = stream.avail_out == 0;
    if (status == Z_OK && !full && stream.avail_in == 0) status = Z_DATA_ERROR;  // ended before its end mark
    if (status == Z_OK && full && capacity >= p_limit) status = Z_MEM_ERROR;     // more than the limit
    if (status != Z_OK) {
      platform::ReleaseConsole().OutputError("inflate failed with error:%d %s\n", status,
                                             stream.msg && status != Z_MEM_ERROR ? stream.msg : "");
      script::MemFree(block);
      // The null block keeps out_length unwritten and still lets control reach inflateEnd, which
      // releases zlib's state.
      block = nullptr;
      break;
    }
    if (!full) continue;  // inflate stops when either side runs out; this keeps the loop honest
    capacity = Min(capacity * 2, p_limit);
    auto* grown = static_cast<unsigned char*>(script::MemRealloc(block, uint64_t(capacity)));
    // The old block is still held when growing fails, so it is freed here; the null then ends the
    // loop.
    if (!grown) script::MemFree(block);
    block = grown;
  }
  if (block && out_length) *out_length = int32_t(stream.total_out);
  inflateEnd(&stream);
  return block;
}

// --- Surfaces ----------------------------------------------------------------------------------

void IBuffer::GetSurface(int32_t p_surface) {
  BufferGraphics& graphics = BufferGraphicsService().Get();
  int32_t width = 0, height = 0, bytes_per_pixel = 0;
  if (!graphics.SurfaceExists(p_surface) ||
      !graphics.SurfaceShape(p_surface, false, &width, &height, &bytes_per_pixel))
    return;
  unsigned char* pixels = graphics.ReadBack(p_surface, false);
  if (!pixels) return;
  int32_t row = width * bytes_per_pixel;
  // Rows go in at the current position and advance it. The buffer's kind decides what happens at
  // the end, and a refused row does not stop the loop. The row offset is computed in 64 bits for
  // large surfaces.
  for (int32_t y = 0; y < height; ++y) (void)WriteRaw(1, pixels + int64_t{y} * row, row);
  script::MemFree(pixels);
}

bool IBuffer::GetSurfaceDepth(int32_t p_surface) {
  BufferGraphics& graphics = BufferGraphicsService().Get();
  int32_t width = 0, height = 0, bytes_per_pixel = 0;
  if (!graphics.SurfaceExists(p_surface) ||
      !graphics.SurfaceShape(p_surface, true, &width, &height, &bytes_per_pixel))
    return false;
  unsigned char* values = graphics.ReadBack(p_surface, true);
  if (!values) return false;
  int32_t row = width * bytes_per_pixel;
  for (int32_t y = 0; y < height; ++y) (void)WriteRaw(1, values + int64_t{y} * row, row);
  script::MemFree(values);
  // True means the depth values were read back, not that every row found room.
  return true;
}

namespace {

bool UploadSurface(const IBuffer& p_buffer, int32_t p_surface, int32_t p_offset, bool p_depth) {
  BufferGraphics& graphics = BufferGraphicsService().Get();
  int32_t width = 0, height = 0, bytes_per_pixel = 0;
  if (!graphics.SurfaceExists(p_surface) ||
      !graphics.SurfaceShape(p_surface, p_depth, &width, &height, &bytes_per_pixel) || p_offset < 0)
    return false;
  // The whole texture must lie in the buffer from the offset on, even for a wrap buffer: 64 x 64
  // pixels of 4 bytes at offset 16 need a size of 16400. Without this check the upload could read
  // past the block. The used size does not matter.
  if (int64_t{p_buffer.Size()} < int64_t{p_offset} + int64_t{width} * height * bytes_per_pixel) return false;
  return graphics.Upload(p_surface, p_depth, p_buffer.Data() + p_offset);
}

}  // namespace

// A missing surface or a buffer that is too small leaves the surface unchanged without any report;
// the depth variant returns that result instead.
void IBuffer::SetSurface(int32_t p_surface, int32_t p_offset) {
  (void)UploadSurface(*this, p_surface, p_offset, false);
}

bool IBuffer::SetSurfaceDepth(int32_t p_surface, int32_t p_offset) {
  return UploadSurface(*this, p_surface, p_offset, true);
}

}  // namespace data
