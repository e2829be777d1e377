#pragma once
// The runner's CRC-32: reflected polynomial 0xEDB88320, initial value 0xFFFFFFFF and no final
// complement (the value is the common CRC-32 with every bit inverted; an empty input gives
// 0xFFFFFFFF). Map keys, network packets and buffer checksums depend on this form.
//
// Threads: any; the table is built once, before first use.

#include <cstddef>
#include <cstdint>

namespace data {

// Builds the table on its first call; later calls do nothing.
void Crc32InitTable();
[[nodiscard]] uint32_t Crc32Bytes(const void* p_bytes, size_t p_length);
// Over the bytes before the terminating NUL; 0xFFFFFFFF for a null text.
[[nodiscard]] uint32_t Crc32CString(const char* p_text);

}  // namespace data
