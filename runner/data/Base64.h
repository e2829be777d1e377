#pragma once
// The base64 codec: the standard alphabet ("A-Z a-z 0-9 + /"), '=' padding, no line breaks.
// It works on caller buffers and allocates nothing. Serves the base64 built-ins, extension
// option values, secure map files, buffers, sprite data and network messages.
//
// Decoding is lenient: it reads groups of four characters and stops at the end of the text,
// at the first '=' or at the first character outside the alphabet (a line break included);
// a final group of k < 4 characters gives k - 1 bytes.
//
// Threads: any; no state.

#include <cstddef>
#include <cstdint>

namespace data {

// 4 x ceil(p_count / 3): the encoded length of p_count bytes, without the terminator.
[[nodiscard]] constexpr size_t Base64EncodedLength(size_t p_count) {
  return (p_count + 2) / 3 * 4;
}

// Encodes p_count bytes of p_source into p_destination as a NUL-terminated text, which needs
// Base64EncodedLength(p_count) + 1 bytes. When p_destination_size is smaller, the runtime
// error "base64_encode:: error too small a buffer ..." is reported, p_destination holds an
// empty text (when it has room for one) and false is returned.
[[nodiscard]] bool Base64Encode(const void* p_source, size_t p_count, char* p_destination,
                                size_t p_destination_size);

// Decodes the NUL-terminated p_text into p_destination. With p_terminate at most
// p_destination_size - 1 bytes are written, followed by a NUL; without it at most
// p_destination_size bytes and no NUL. Bytes that do not fit are dropped. Returns the number
// of bytes written (the NUL not counted).
size_t Base64Decode(const char* p_text, size_t p_destination_size, void* p_destination, bool p_terminate);

// The number of bytes p_text decodes to: exact for well-formed text, never less than what
// `Base64Decode` gives for any text, so a buffer of this size (plus one to terminate) holds
// the whole result.
[[nodiscard]] size_t Base64DecodedLength(const char* p_text);

}  // namespace data
